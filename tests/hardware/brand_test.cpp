// Brand recognition: whole-word matching over the fixed brand table.
#include "hardware/brand.h"

#include <gtest/gtest.h>
#include <cctype>
#include <set>
#include <string>

#include "turkish_locale.h"

namespace kovalith {
namespace {

struct BrandCase {
    std::string text;
    const char* expected;  // nullptr: no brand
};

template <size_t N>
void expect_brands(const BrandCase (&cases)[N]) {
    for (const auto& c : cases) {
        const auto brand = detect_brand(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(brand.has_value()) << "'" << c.text << "' gave " << brand->name;
        } else {
            ASSERT_TRUE(brand.has_value()) << "'" << c.text << "' gave no brand";
            EXPECT_STREQ(brand->name, c.expected) << "'" << c.text << "'";
        }
    }
}

TEST(DetectBrand, MatchesWholeWordsInTableOrder) {
    const BrandCase cases[] = {
        {"", nullptr},
        {"  .-()/,  ", nullptr},
        {"ASUSTeK COMPUTER INC.", "ASUS"},
        {"G.SKILL", "G.Skill"},
        {"GSKILL", nullptr},
        {"80CE000080CE", nullptr},
        {"80CE", "Samsung"},
        {"Advanced Micro Devices, Inc.", nullptr},
        {"AMD Radeon RX 6600", "AMD"},
        {"Intel(R) UHD Graphics NVIDIA GeForce RTX 3060", "Intel"},
        {"NVIDIA GeForce RTX 3060 Intel(R) UHD Graphics", "Intel"},
        {"Microsoft Windows 11 Pro", "Microsoft"},
        {"GenuineIntel Intel(R) Core(TM) i7", "Intel"},
        {"GenuineIntel", nullptr},
        {" WDC WD10EZEX-08WN4A0", "Western Digital"},
        {"Western-Digital", "Western Digital"},
        {"Micro-Star International", "MSI"},
        {"Hewlett Packard", "HP"},
        {"HPE ProLiant", nullptr},
        {"LGE", nullptr},
        {"lenovo", "Lenovo"},
        {"LENOVO", "Lenovo"},
        {"LeNoVo", "Lenovo"},
        {"Kingston 0198", "Kingston"},
        {"VMware, Inc. VMware Virtual Platform", "VMware"},
        {"Debian GNU/Linux Debian GNU/Linux 12 (bookworm)", nullptr},
    };
    expect_brands(cases);
}

TEST(DetectBrand, UsesUnicodeLowerCaseAndAlphanumerics) {
    // Full-width letters lower-case to full-width letters: no ASCII match.
    EXPECT_FALSE(detect_brand("ＩＮＴＥＬ").has_value());
    // The dotted capital İ lower-cases to i + combining dot, which is not alphanumeric, so the word
    // splits; the dotless ı stays a letter of its own.
    EXPECT_FALSE(detect_brand("İNTEL").has_value());
    EXPECT_FALSE(detect_brand("ıntel").has_value());
    EXPECT_STREQ(detect_brand("İ INTEL")->name, "Intel");
    // Non-ASCII letters join a word instead of separating it; a non-ASCII separator separates.
    EXPECT_FALSE(detect_brand("éintel").has_value());
    ASSERT_TRUE(detect_brand("Şirket·Intel").has_value());
    EXPECT_STREQ(detect_brand("Şirket·Intel")->name, "Intel");
    EXPECT_STREQ(detect_brand("Xiaomi\u00A0Mi")->name, "Xiaomi");
}

TEST(DetectBrand, SurvivesIllFormedBytesAndNul) {
    EXPECT_STREQ(detect_brand(std::string("\xff\xfeintel\xc3", 8))->name, "Intel");
    EXPECT_STREQ(detect_brand(std::string("foo\0dell", 8))->name, "Dell");
    EXPECT_FALSE(detect_brand(std::string("\x80\x80", 2)).has_value());
}

TEST(DetectBrand, GivesTheRowColour) {
    const auto intel = detect_brand("intel");
    ASSERT_TRUE(intel.has_value());
    EXPECT_EQ(intel->rgb, (std::array<uint8_t, 3>{0x00, 0xAE, 0xEF}));
    EXPECT_EQ(detect_brand("kioxia")->rgb, (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(detect_brand("vmware")->rgb, (std::array<uint8_t, 3>{0x78, 0xBE, 0x1E}));
}

TEST(DetectBrand, EveryNeedleFindsItsOwnRowOrAnEarlierOneOfTheSameName) {
    // Each needle is well-formed (lower-case words joined by single blanks) and reachable.
    std::set<std::string> needles;
    for (const BrandRule& rule : kBrandRules) {
        EXPECT_TRUE(needles.insert(rule.needle).second) << "duplicate needle " << rule.needle;
        const auto brand = detect_brand(rule.needle);
        ASSERT_TRUE(brand.has_value()) << rule.needle;
        EXPECT_STREQ(brand->name, rule.name) << rule.needle;
        EXPECT_EQ(brand->rgb, rule.rgb) << rule.needle;
    }
}

// A Turkish locale lower-cases "I" to the dotless "ı" in the C library and GLib; the match must not follow it.
TEST(DetectBrand, UpperCaseNamesUnderATurkishLocale) {
    ASSERT_TRUE(test::use_turkish_locale()) << "tr_TR.UTF-8 is not installed (scripts/bootstrap makes it)";
    for (const BrandRule& rule : kBrandRules) {
        std::string upper(rule.needle);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto brand = detect_brand(upper);
        ASSERT_TRUE(brand.has_value()) << upper;
        EXPECT_STREQ(brand->name, rule.name) << upper;
    }
    const BrandCase cases[] = {
        {"GenuineIntel INTEL(R) CORE(TM) I7-8550U", "Intel"},
        {"G.SKILL F4-3200C16-8GIS", "G.Skill"},
        {"MICRO-STAR INTERNATIONAL CO., LTD", "MSI"},
        {"İNTEL", nullptr},  // still the full mapping: "i" and a combining dot, which splits the word
        {"ıntel", nullptr},
    };
    expect_brands(cases);
}

}  // namespace
}  // namespace kovalith
