/*
 * Checks the terminal widget layer: `split` divides a `Rect` into bands by constraints,
 * `CellBuffer` keeps one cell per display column, and the `render_` functions draw blocks, tabs,
 * lists and paragraphs into it. Results are read back with `row_text` and `at`. In `row_text`
 * blank cells read as spaces, and the second cell of a wide character adds nothing to the text.
 * `render_list` itself brings a `ListState` offset back into range before drawing.
 */
#include "widgets.h"

#include <gtest/gtest.h>

namespace kovalith {
namespace {

// Only the heights are kept, so a whole vertical layout compares as one vector.
std::vector<int> heights(const std::vector<Rect>& bands) {
    std::vector<int> out;
    for (const Rect& r : bands) out.push_back(r.height);
    return out;
}

TEST(Split, BandsFollowTheirConstraintsAndNeverLeaveTheArea) {
    const std::vector<Constraint> screen = {Constraint::length(1), Constraint::length(1), Constraint::fill(),
                                            Constraint::length(1), Constraint::length(1)};
    EXPECT_EQ(heights(split({0, 0, 80, 24}, Direction::Vertical, screen)), (std::vector<int>{1, 1, 20, 1, 1}));
    // With 3 rows, the fixed bands are served in order while room lasts: 1, 1, then the fill gets
    // 0, the next band 1, and the last band is left with nothing.
    EXPECT_EQ(heights(split({0, 0, 80, 3}, Direction::Vertical, screen)), (std::vector<int>{1, 1, 0, 1, 0}));

    const std::vector<Rect> popup = split({0, 0, 80, 24}, Direction::Vertical,
                                          {Constraint::fill(), Constraint::length(5), Constraint::fill()});
    // The two fills share the 19 rows left after the fixed 5; here the odd row goes to the second
    // fill, which is why the popup starts at y 9.
    EXPECT_EQ(heights(popup), (std::vector<int>{9, 5, 10}));
    EXPECT_EQ(popup[1].y, 9);

    const std::vector<Rect> columns = split({0, 0, 80, 24}, Direction::Horizontal,
                                            {Constraint::percentage(15), Constraint::percentage(70),
                                             Constraint::fill()});
    // 15% of 80 is 12 and 70% is 56; the fill takes the remaining 12 columns, starting at 12 + 56
    // = 68.
    EXPECT_EQ(columns[0], (Rect{0, 0, 12, 24}));
    EXPECT_EQ(columns[1], (Rect{12, 0, 56, 24}));
    EXPECT_EQ(columns[2], (Rect{68, 0, 12, 24}));
}

TEST(CellBuffer, TextKeepsDisplayWidthsAndCutsAtTheEdge) {
    CellBuffer buf(10, 1);
    // The result is 6 columns: a and b take one each, and each CJK character takes two.
    EXPECT_EQ(buf.put_text(0, 0, "a日本b", kAttrBold, 10), 6);
    EXPECT_EQ(buf.row_text(0), "a日本b    ");
    EXPECT_EQ(buf.at(1, 0).symbol, "日");
    // The right half of a wide character holds an empty symbol, so `row_text` still spans 10
    // columns with only 8 characters.
    EXPECT_EQ(buf.at(2, 0).symbol, "");
    EXPECT_EQ(buf.at(1, 0).attrs, kAttrBold);

    // A wide character that would straddle the limit is left out with the rest.
    CellBuffer cut(10, 1);
    // With a limit of 4, abc uses columns 0 to 2; 日 would need columns 3 and 4, so it and the x
    // after it are dropped and 3 is returned.
    EXPECT_EQ(cut.put_text(0, 0, "abc日x", 0, 4), 3);
    EXPECT_EQ(cut.row_text(0), "abc       ");

    // Overwriting half of a wide character blanks its other half.
    buf.put_text(2, 0, "z", 0, 10);
    // The z at column 2 overwrites the right half of 日, which sat at columns 1 and 2, so column 1
    // turns blank.
    EXPECT_EQ(buf.row_text(0), "a z本b    ");
}

TEST(CellBuffer, ControlCharactersAndBadBytesNeverReachTheTerminal) {
    CellBuffer buf(12, 1);
    buf.put_text(0, 0, std::string("a\x1b[2Jb\tc\xff") + "e\xcc\x81", 0, 12);
    // ESC, the tab and the byte 0xff each become one U+FFFD cell, and `[2J` is left as plain text,
    // so no escape sequence can form. 'e' plus the accent fills cell 9, and columns 10 and 11 stay
    // blank.
    EXPECT_EQ(buf.row_text(0), "a\uFFFD[2Jb\uFFFDc\uFFFDe\u0301  ");
    EXPECT_EQ(buf.at(9, 0).symbol, "e\xcc\x81");  // the combining accent stays with its letter
}

TEST(CellBuffer, ClearBlanksWideCharactersCutByItsEdges) {
    CellBuffer buf(6, 1);
    buf.put_text(0, 0, "日本語", kAttrReversed, 6);
    // Clearing columns 1 and 2 cuts into 日 at 0 to 1 and 本 at 2 to 3, so both are blanked whole;
    // only 語 at 4 to 5 is left.
    buf.clear({1, 0, 2, 1});
    EXPECT_EQ(buf.row_text(0), "    語");
    buf.clear({5, 0, 1, 1});
    EXPECT_EQ(buf.row_text(0), "      ");
    // Cleared cells also lose the reversed attribute.
    EXPECT_EQ(buf.at(2, 0).attrs, kAttrNone);
}

TEST(Widgets, BlockDrawsBordersAndItsTitleOnTheTopBorder) {
    CellBuffer buf(10, 3);
    render_block(buf, buf.area(), " Onay ");
    EXPECT_EQ(buf.row_text(0), "┌ Onay ──┐");
    EXPECT_EQ(buf.row_text(1), "│        │");
    EXPECT_EQ(buf.row_text(2), "└────────┘");
    // The inner area is the block less one cell on every side.
    EXPECT_EQ(block_inner(buf.area()), (Rect{1, 1, 8, 1}));
}

TEST(Widgets, TabsPadTitlesAndReverseTheSelectedOne) {
    CellBuffer buf(20, 1);
    render_tabs(buf, buf.area(), {"Bir", "İki", "Üçüncü"}, 1);
    EXPECT_EQ(buf.row_text(0), " Bir │ İki │ Üçüncü ");
    // Column 7 holds the İ of the selected title at index 1.
    EXPECT_EQ(buf.at(7, 0).attrs, kAttrReversed);
    EXPECT_EQ(buf.at(6, 0).attrs, kAttrNone);  // the padding is not part of the title
    EXPECT_EQ(buf.at(1, 0).attrs, kAttrNone);
}

TEST(ListState, CursorAndOffsetComeBackIntoRange) {
    struct Case {
        std::optional<size_t> cursor;
        size_t offset;
        size_t count;
        size_t visible;
        std::optional<size_t> want_cursor;
        size_t want_offset;
    };
    const size_t kMax = static_cast<size_t>(-1);
    const Case cases[] = {
        {3, 2, 0, 10, std::nullopt, 0},  // no rows: no cursor, offset 0
        {kMax, 0, 50, 10, 49, 40},       // past the end: the last row, scrolled into view
        {12, 0, 50, 10, 12, 3},          // below the window: scroll down just enough
        {12, 11, 50, 10, 12, 11},        // inside the window: offset stays
        {4, 11, 50, 10, 4, 4},           // above the window: scroll up to it
        {std::nullopt, 30, 5, 10, std::nullopt, 0},  // a list that shrank starts at its top again
        {33, 27, 34, 34, 33, 0},         // the area grew: every row shows again
        {33, 27, 34, 30, 33, 4},         // grew, but not enough for all: no empty lines below
        {30, 27, 34, 7, 30, 27},         // no growth: the offset stays
        {29, 27, 34, 0, 29, 27},         // no room at all
    };
    for (const Case& c : cases) {
        ListState state{c.cursor, c.offset};
        // Worked case: cursor 12 with 10 visible rows gives offset 12 - 10 + 1 = 3, the smallest
        // offset whose window 3..12 still holds row 12.
        adjust_list_state(state, c.count, c.visible);
        // An absent cursor prints as 0 here.
        const std::string what = "cursor " + std::to_string(c.cursor.value_or(0)) + " offset " +
                                 std::to_string(c.offset) + " count " + std::to_string(c.count) + " visible " +
                                 std::to_string(c.visible);
        EXPECT_EQ(state.selected, c.want_cursor) << what;
        EXPECT_EQ(state.offset, c.want_offset) << what;
    }
}

TEST(Widgets, ListShowsRowsFromItsOffsetAndReversesTheCursorRow) {
    CellBuffer buf(6, 2);
    ListState state{2, 0};
    render_list(buf, buf.area(), {"r0", "r1", "r2-long-row"}, state);
    // Only 2 rows show, so cursor 2 moves the offset to 1. The long row is cut at 6 columns, and
    // the cursor row is reversed up to its last column.
    EXPECT_EQ(state.offset, 1u);
    EXPECT_EQ(buf.row_text(0), "r1    ");
    EXPECT_EQ(buf.row_text(1), "r2-lon");
    EXPECT_EQ(buf.at(5, 1).attrs, kAttrReversed);
    EXPECT_EQ(buf.at(0, 0).attrs, kAttrNone);
}

TEST(Wrap, BreaksAtWordsAndDropsLeadingBlanksOfWrappedLines) {
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaa   bbb", 4, {"aaa", "bbb"}},
        {"  girinti korunur", 20, {"  girinti korunur"}},
        {"bir\niki üç", 10, {"bir", "iki üç"}},
        {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
        {"öğe çöp şey", 7, {"öğe çöp", "şey"}},
        {"", 5, {""}},
    };
    // A blank run where a line breaks is dropped ("aaa   bbb" at 4), but leading blanks of the
    // text itself stay. A word longer than the width is cut into width-sized pieces. Widths count
    // characters, not bytes ("öğe çöp" is 7). Empty text gives one empty line.
    for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

TEST(Widgets, ParagraphIsCutAtTheBottomOfItsArea) {
    CellBuffer buf(5, 2);
    // "one two" needs 7 columns, so each word gets its own line; three and four would fall below
    // the 2 rows and are not drawn.
    render_paragraph(buf, buf.area(), "one two three four");
    EXPECT_EQ(buf.row_text(0), "one  ");
    EXPECT_EQ(buf.row_text(1), "two  ");
}

}  // namespace
}  // namespace kovalith
