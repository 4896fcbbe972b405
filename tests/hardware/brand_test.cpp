// Brand recognition: whole-word matching over the fixed brand table.
#include "hardware/brand.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace kovalith {
namespace {

struct BrandCase {
    std::string text;
    const char* expected;  // nullptr: no brand
};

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

}  // namespace
}  // namespace kovalith
