// Brand recognition: the fixed table of brands with their colours and the whole-word search over it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kovalith {

// One row of the brand table.
struct BrandRule {
    const char* needle;            // lower-case word, or words joined by single spaces
    const char* name;              // brand name to show
    std::array<uint8_t, 3> rgb;    // brand colour: red, green, blue
};

// A recognised brand: the matching row's name and colour.
struct Brand {
    const char* name = "";
    std::array<uint8_t, 3> rgb{};

    bool operator==(const Brand& o) const { return std::string_view(name) == o.name && rgb == o.rgb; }
};

// The brand table in its fixed order; the first matching row wins.
extern const std::array<BrandRule, 46> kBrandRules;

// Finds the first brand of the table whose needle occurs as whole words in `text`, after full Unicode
// lower-casing and splitting at every character that is not alphanumeric. Nothing when no row matches
// (also for empty text or separators only). Pure; ill-formed UTF-8 is read lossily.
std::optional<Brand> detect_brand(std::string_view text);

}  // namespace kovalith
