// Brand recognition: the fixed table of brands with their colours and the whole-word search over it.
#include "hardware/brand.h"

#include "platform/text_words.h"

#include <string>

namespace kovalith {

// Rows are tried from top to bottom and the first hit wins, so order decides for text that names
// two brands: "Lenovo ThinkPad Intel" gives Intel, whose row comes before Lenovo's. Several rows
// share one name and colour so that different words lead to the same brand. Needles match whole
// words only, so "asustek" after "asus" still matches only its own word.
const std::array<BrandRule, 46> kBrandRules = {{
    {"apple", "Apple", {0xEB, 0xEB, 0xF0}},
    {"intel", "Intel", {0x00, 0xAE, 0xEF}},
    {"amd", "AMD", {0xED, 0x1C, 0x24}},
    {"ryzen", "AMD", {0xED, 0x1C, 0x24}},
    {"radeon", "AMD", {0xED, 0x1C, 0x24}},
    {"nvidia", "NVIDIA", {0x76, 0xB9, 0x00}},
    {"geforce", "NVIDIA", {0x76, 0xB9, 0x00}},
    {"qualcomm", "Qualcomm", {0x32, 0x64, 0xFF}},
    {"snapdragon", "Qualcomm", {0x32, 0x64, 0xFF}},
    {"samsung", "Samsung", {0x50, 0x82, 0xFF}},
    {"80ce", "Samsung", {0x50, 0x82, 0xFF}},
    {"hynix", "SK hynix", {0xFF, 0x3C, 0x5A}},
    {"80ad", "SK hynix", {0xFF, 0x3C, 0x5A}},
    {"micron", "Micron", {0x00, 0xA0, 0xDC}},
    {"802c", "Micron", {0x00, 0xA0, 0xDC}},
    {"crucial", "Crucial", {0x00, 0xA0, 0xDC}},
    {"kingston", "Kingston", {0xE6, 0x28, 0x32}},
    {"0198", "Kingston", {0xE6, 0x28, 0x32}},
    {"corsair", "Corsair", {0xFF, 0xD2, 0x00}},
    {"g skill", "G.Skill", {0xDC, 0x1E, 0x28}},
    {"western digital", "Western Digital", {0x00, 0x96, 0xFF}},
    {"wdc", "Western Digital", {0x00, 0x96, 0xFF}},
    {"seagate", "Seagate", {0x6E, 0xC8, 0x46}},
    {"toshiba", "Toshiba", {0xFF, 0x28, 0x28}},
    {"kioxia", "Kioxia", {0xFF, 0xFF, 0xFF}},
    {"sandisk", "SanDisk", {0xE6, 0x1E, 0x28}},
    {"adata", "ADATA", {0xFF, 0x3C, 0x3C}},
    {"lenovo", "Lenovo", {0xE6, 0x1E, 0x28}},
    {"dell", "Dell", {0x00, 0x8C, 0xFF}},
    {"hp", "HP", {0x00, 0x96, 0xD6}},
    {"hewlett packard", "HP", {0x00, 0x96, 0xD6}},
    {"asus", "ASUS", {0x00, 0xAA, 0xFF}},
    {"asustek", "ASUS", {0x00, 0xAA, 0xFF}},
    {"acer", "Acer", {0x83, 0xB8, 0x1A}},
    {"msi", "MSI", {0xFF, 0x00, 0x00}},
    {"micro star", "MSI", {0xFF, 0x00, 0x00}},
    {"gigabyte", "Gigabyte", {0xFF, 0x78, 0x00}},
    {"microsoft", "Microsoft", {0x00, 0xA4, 0xEF}},
    {"huawei", "Huawei", {0xFF, 0x32, 0x32}},
    {"xiaomi", "Xiaomi", {0xFF, 0x69, 0x00}},
    {"razer", "Razer", {0x44, 0xD6, 0x2C}},
    {"lg", "LG", {0xFF, 0x28, 0x5A}},
    {"benq", "BenQ", {0x8C, 0x64, 0xFF}},
    {"sony", "Sony", {0xEB, 0xEB, 0xF0}},
    {"realtek", "Realtek", {0x46, 0x82, 0xFF}},
    {"vmware", "VMware", {0x78, 0xBE, 0x1E}},
}};

namespace {

// The text lower-cased, its alphanumeric runs joined by single spaces, with one space on each side.
std::string padded_words(std::string_view text) { return " " + lower_case_words(text) + " "; }

}  // namespace

std::optional<Brand> detect_brand(std::string_view text) {
    // With a space on each side of both the text and the needle, a plain substring search finds
    // whole words only: "Intel(R) Core" becomes " intel r core ", which holds " intel ", while "
    // intelligent " does not.
    const std::string padded = padded_words(text);
    // The padding alone is two characters, so a shorter result holds no word; empty text or text
    // of separators only ends here.
    if (padded.size() < 3) return std::nullopt;
    std::string needle;
    for (const BrandRule& rule : kBrandRules) {
        // One needle buffer is reused for every row. A multi-word needle such as "western digital"
        // also matches "Western-Digital", since separators in the text collapse to single spaces.
        needle.assign(" ").append(rule.needle).append(" ");
        if (padded.find(needle) != std::string::npos) return Brand{rule.name, rule.rgb};
    }
    return std::nullopt;
}

}  // namespace kovalith
