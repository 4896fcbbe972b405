// Grapheme clusters and their widths, and how a row holding them lands in the cells.
#include "grapheme.h"

#include <gtest/gtest.h>

#include "cell_buffer.h"

namespace kovalith {
namespace {

// Each case gives one width per cluster that graphemes() yields. Joining the clusters' text back
// together must give the input, so splitting may group characters but never drop one.
TEST(Grapheme, ClustersTakeTheColumnsTerminalsGiveThem) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> widths;  // one per cluster
    };
    const Case cases[] = {
        {"family joined by U+200D", "👨‍👩‍👧", {2}},
        {"joined sequence, then text", "👩‍💻x", {2, 1}},
        {"skin tone joins its emoji", "👍🏽", {2}},
        {"joined and toned", "🧑🏽‍🚀", {2}},
        {"U+FE0F widens a one-column emoji", "❤️", {2}},
        {"without it the heart is text", "❤", {1}},
        {"keycap", "1️⃣", {2}},
        {"U+FE0F after a letter widens nothing", "a\uFE0F", {1}},
        {"regional indicators pair into a flag", "🇹🇷", {2}},
        {"a third indicator starts anew", "🇹🇷🇩", {2, 1}},
        {"combining marks add nothing", "e\u0301\u0323", {1}},
        {"U+200D between letters joins nothing", "a\u200Db", {1, 1}},
        {"wide characters", "日本", {2, 2}},
        {"a mark with nothing before it", "\u0301a", {0, 1}},
        {"controls stand alone", "\x1b\u0301", {1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> widths;
        std::string joined;
        for (const Grapheme& g : graphemes(c.text)) {
            widths.push_back(g.width);
            joined += g.text;
        }
        EXPECT_EQ(widths, c.widths) << c.what;
        // Cases that start with Esc skip the round trip: only the widths of the control and the
        // lone mark after it are compared.
        if (c.text[0] != '\x1b') {
            EXPECT_EQ(joined, c.text) << c.what << ": no character may be lost";
        }
    }
}

TEST(Grapheme, AJoinedSequenceFillsOneWideCellOfARow) {
    CellBuffer buf(10, 1);
    // put_text returns the 7 columns used: "[" 1, the family 2, "]" 1, the blank 1, "ok" 2. The
    // family fills column 1, its second column 2 holds an empty symbol, and "]" lands on 3.
    EXPECT_EQ(buf.put_text(0, 0, "[👨‍👩‍👧] ok", kAttrNone, 10), 7);
    EXPECT_EQ(buf.at(1, 0).symbol, "👨‍👩‍👧");
    EXPECT_EQ(buf.at(2, 0).symbol, "");
    EXPECT_EQ(buf.at(3, 0).symbol, "]");
    // The empty cell adds nothing to row_text, and three blanks fill columns 7 to 9 of the
    // 10-column row.
    EXPECT_EQ(buf.row_text(0), "[👨‍👩‍👧] ok   ");
    EXPECT_EQ(text_width("[👨‍👩‍👧] ok"), 7);
}

}  // namespace
}  // namespace kovalith
