// Finding the file of an installed font by its family name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// The file of the installed font whose family is exactly `family` in its regular style, or nothing when no
// such font is installed (a look-alike substitute does not count). On Linux: fontconfig.
std::optional<std::filesystem::path> font_file(const std::string& family);

}  // namespace kovalith
