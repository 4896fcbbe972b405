/*
 * Tests the UTF-8 helpers and a few text utilities. Decoding replaces each maximal ill-formed part
 * with one U+FFFD. `lossy_utf8`, `utf8_decode`, `utf8_char_count` and `is_valid_utf8` must agree
 * on these parts, and encoding never writes a surrogate or a value past U+10FFFF.
 */
#include "platform/path_text.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace kovalith {

TEST(Utf8, LossyReplacesEachInvalidPart) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"T\xC3\xBCrk\xC3\xA7\x65", "T\xC3\xBCrk\xC3\xA7\x65"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong form
        {"\xF0\x9F\x93\x8B", "\xF0\x9F\x93\x8B"},              // emoji above U+FFFF
    };
    // Example: ED accepts only 80..9F as its second byte, so the surrogate bytes ED A0 80 split
    // into three parts and three replacements. E2 82 is a valid but cut-off prefix, so it gives
    // one.
    for (const auto& c : cases) {
        EXPECT_EQ(lossy_utf8(c.in), c.out) << "for " << testing::PrintToString(c.in);
        // Text is valid exactly when the lossy conversion leaves it unchanged.
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    }
}

TEST(Utf8, DecodesOneCharacterOrTheMaximalInvalidPart) {
    const struct {
        std::string in;
        char32_t code_point;
        size_t length;
        bool valid;
    } cases[] = {
        {"A", 0x41, 1, true},
        {std::string(1, '\0'), 0x00, 1, true},
        {"\xC2\x80", 0x80, 2, true},                   // smallest two-byte value
        {"\xC4\xB1", 0x131, 2, true},                  // ı
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xE0\xA0\x80", 0x800, 3, true},              // smallest three-byte value
        {"\xED\x9F\xBF", 0xD7FF, 3, true},             // just below the surrogates
        {"\xEE\x80\x80", 0xE000, 3, true},             // just above them
        {"\xEF\xBF\xBD", 0xFFFD, 3, true},             // a real U+FFFD is well-formed
        {"\xF0\x90\x80\x80", 0x10000, 4, true},        // smallest four-byte value
        {"\xF0\x9F\x93\x8B" "x", 0x1F4CB, 4, true},     // emoji, followed by more text
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},       // the largest code point
        {"\xC0\xAF", 0xFFFD, 1, false},                // overlong forms: the lead alone
        {"\xC1\xBF", 0xFFFD, 1, false},
        {"\xE0\x80\xAF", 0xFFFD, 1, false},
        {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
        {"\xED\xA0\x80", 0xFFFD, 1, false},            // surrogates
        {"\xED\xBF\xBF", 0xFFFD, 1, false},
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},        // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xFF", 0xFFFD, 1, false},
        {"\x80", 0xFFFD, 1, false},                    // stray continuation bytes
        {"\xBF\x80", 0xFFFD, 1, false},
        {"\xC3", 0xFFFD, 1, false},                    // truncated: what there is, as one part
        {"\xE2\x82", 0xFFFD, 2, false},
        {"\xF0\x9F\x93", 0xFFFD, 3, false},
        {"\xE2\x82" "A", 0xFFFD, 2, false},             // interrupted: the next character stays
        {"\xF0\x9F" "\xC3\xBC", 0xFFFD, 2, false},
    };
    // An invalid part is the lead alone when its second byte is out of range for that lead. A
    // cut-off but valid prefix is one part of its full length. A new lead byte ends the part
    // before it and is not consumed.
    for (const auto& c : cases) {
        const Utf8Char ch = utf8_decode_one(c.in);
        EXPECT_EQ(ch.code_point, c.code_point) << "for " << testing::PrintToString(c.in);
        EXPECT_EQ(ch.length, c.length) << "for " << testing::PrintToString(c.in);
        EXPECT_EQ(ch.valid, c.valid) << "for " << testing::PrintToString(c.in);
    }
    EXPECT_EQ(utf8_decode_one("").length, 0u) << "empty input must not claim a byte";
}

TEST(Utf8, DecodesWholeTextsLikeTheLossyConversion) {
    const struct {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"", U""},
        {"T\xC3\xBCrk\xC3\xA7\x65 \xF0\x9F\x93\x8B", U"Türkçe 📋"},
        {"a\xE2\x82" "b", U"a\uFFFDb"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"\x80\x80", U"\uFFFD\uFFFD"},
        {"\xF0\x9F\x93", U"\uFFFD"},
        {"\xC5\x9F\xFF\xC5\x9Fx\xE2\x82", U"ş\uFFFDşx\uFFFD"},  // well-formed runs between ill-formed parts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_decode(c.in), c.out) << "for " << testing::PrintToString(c.in);
        // A replacement counts as one character, the same as in the decoded text.
        EXPECT_EQ(utf8_char_count(c.in), c.out.size()) << "for " << testing::PrintToString(c.in);
        std::string encoded;
        for (const char32_t cp : c.out) append_utf8(encoded, cp);
        // Re-encoding the decoded code points must reproduce the lossy conversion byte for byte,
        // which ties the two paths together.
        EXPECT_EQ(encoded, lossy_utf8(c.in)) << "for " << testing::PrintToString(c.in);
    }
}

TEST(Utf8, EncodesScalarsAndReplacesTheRest) {
    const struct {
        char32_t in;
        std::string out;
    } cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x15F, "\xC5\x9F"},                  // ş
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},             // surrogates and values past U+10FFFF have no UTF-8 form
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_encode(c.in), c.out) << "for U+" << std::hex << static_cast<uint32_t>(c.in);
        // Every encoded result is valid, because out-of-range values become U+FFFD.
        EXPECT_TRUE(is_valid_utf8(utf8_encode(c.in)));
    }
}

TEST(SplitLines, FeedsEndLinesAndCarriageReturnsAsAsked) {
    using Lines = std::vector<std::string_view>;
    const struct {
        std::string in;
        Lines kept, dropped;  // with CarriageReturns::Kept and ::DroppedBeforeFeed
    } cases[] = {
        {"", {}, {}},
        {"\n", {""}, {""}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a"}, {"a"}},              // no empty line after the final feed
        {"a\n\n", {"a", ""}, {"a", ""}},
        {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"a\r\nb", {"a\r", "b"}, {"a", "b"}},
        {"a\r\n", {"a\r"}, {"a"}},
        {"\r\n", {"\r"}, {""}},
        {"a\r\r\n", {"a\r\r"}, {"a\r"}},    // only the one return before the feed goes
        {"a\rb\n", {"a\rb"}, {"a\rb"}},
        {"a\r", {"a\r"}, {"a\r"}},          // a final return without a feed stays
    };
    // Kept leaves every return in the line. DroppedBeforeFeed removes only the one return right
    // before a feed. A final feed adds no empty line, and empty input gives no lines. The views
    // point into c.in, which lives through each comparison.
    for (const auto& c : cases) {
        EXPECT_EQ(split_lines(c.in, CarriageReturns::Kept), c.kept) << "for " << testing::PrintToString(c.in);
        EXPECT_EQ(split_lines(c.in, CarriageReturns::DroppedBeforeFeed), c.dropped)
            << "for " << testing::PrintToString(c.in);
    }
}

TEST(HexLower, TwoLowerCaseDigitsPerByteHighHalfFirst) {
    const struct {
        std::vector<unsigned char> in;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{0x00}, "00"},
        {{0x0F, 0xF0}, "0ff0"},
        {{0xDE, 0xAD, 0xBE, 0xEF}, "deadbeef"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, "0123456789abcdef"},
    };
    // Each byte gives two digits, the high half first: 0x0F gives "0f".
    for (const auto& c : cases) EXPECT_EQ(hex_lower(c.in), c.out);
}

TEST(FileNameString, LastComponent) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/ayse/belge.txt", "belge.txt"},
        {"/home/ayse/Müzik", "Müzik"},
        {"/home/ayse/Müzik/", "Müzik"},
        {"/home/ayse/.", "ayse"},
        {"/", ""},
        {"/home/..", ""},
        {"", ""},
        {"/tmp/bad\xFFname", "bad\xEF\xBF\xBDname"},
    };
    // A trailing slash is ignored and a final "." names its parent, unlike
    // `std::filesystem::path::filename`, which would give "." here. The root, ".." and empty paths
    // give an empty name, and invalid bytes become U+FFFD.
    for (const auto& c : cases) EXPECT_EQ(file_name_string(c.path), c.name) << "for " << c.path;
}

}  // namespace kovalith
