// Finding the files of installed fonts: by family name, and the fallbacks for characters a family lacks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalith {

enum class FontWeight { Regular, Bold };

// The file of the installed font whose family is exactly `family` in the upright style of `weight`, or
// nothing when no such font is installed (a look-alike substitute does not count). On Linux: fontconfig.
std::optional<std::filesystem::path> font_file(const std::string& family, FontWeight weight = FontWeight::Regular);

// One installed outline font and the characters taken from it.
struct FontCover {
    std::filesystem::path file;
    int index = 0;  // the face inside a font collection
    std::vector<char32_t> chars;
};

// For each of `chars` that the font `family` lacks, the installed outline font (no colour bitmap font)
// that the system's font fallback draws it from, grouped by font in the order they were first needed.
// Characters that no outline font has, and those `family` has, are in none of the groups.
std::vector<FontCover> fallback_fonts(const std::string& family, const std::vector<char32_t>& chars);

}  // namespace kovalith
