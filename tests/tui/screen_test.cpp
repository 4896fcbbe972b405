/*
 * Checks what draw() puts into a CellBuffer for a TuiApp: the title row, the category tabs, the
 * boxed list, the status row, the key hints and the confirmation pop-ups. It compares whole rows
 * as text and single cells' attributes. Most tests start from fixture_app(), whose four items give
 * known counts and sizes. pad, repeat and list_row build the rows a test expects, and find_popup,
 * trimmed and joined read a pop-up's text back out of a frame. draw() also writes cursor and
 * list_offset back into the app, so tests read those only after drawing.
 */
#include "screen.h"

#include <gtest/gtest.h>

#include "grapheme.h"
#include "tui_app.h"
#include "util/text.h"

namespace kovalith {
namespace {

// The text padded with blanks to `width` characters (every test text is one column per character).
std::string pad(const std::string& text, size_t width = 80) {
    // Counts UTF-8 characters, not bytes, so "ö" or "─" count as one. Text already at or past
    // `width` comes back unchanged and is never cut: pad("ab", 5) is "ab   ", pad("abcdef", 5) is
    // "abcdef".
    const size_t n = utf8_char_count(text);
    return n >= width ? text : text + std::string(width - n, ' ');
}

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// One row inside the list box of an 80-column frame: a border, 78 columns of content and a border,
// 1 + 78 + 1 = 80.
std::string list_row(const std::string& text) { return "│" + pad(text, 78) + "│"; }

// Two duplicates of group 12 at 40000 B each, of which only b.bin is selected, a selected 2048 B
// junk folder, and an unselected large file. The duplicates tab sums to 80000 B, shown as 78.1 KB.
// The selection sums to 40000 + 2048 = 42048 B, shown as 41.1 KB.
TuiApp fixture_app() {
    TuiApp app("/home/u/belgeler", Telemetry{"id", ConsentState::Declined});
    app.items = {
        {"/d/a.bin", 40000, 12, false, Category::Duplicate},
        {"/t/cache", 2048, 0, true, Category::Junk},
        {"/d/b.bin", 40000, 12, true, Category::Duplicate},
        {"/l/big.iso", 629145600, 0, false, Category::Large},
    };
    app.cursor = 0;
    return app;
}

// Takes the app by non-const reference because draw() may change its cursor and list_offset.
CellBuffer render(TuiApp& app) {
    CellBuffer frame(80, 24);
    draw(app, frame);
    return frame;
}

TEST(Screen, FiveBandsAt80By24) {
    TuiApp app = fixture_app();
    const CellBuffer frame = render(app);
    // 24 rows: the title at 0, the tabs at 1, the box top at 2, 17 list rows from 3 to 19, the box
    // bottom at 20, the status at 21 and the hints at 22 and 23. The tab row is cut at column 80
    // in the middle of the third title. Only tab 0, the duplicates, is listed.
    std::vector<std::string> want = {
        pad("Kovalith by orsaley  /home/u/belgeler"),
        " Kopyalar (2, 78.1 KB) │ Gereksiz dosyalar (1, 2.0 KB) │ Eski indirmeler (0, 0 B",
        "┌" + repeat("─", 78) + "┐",
        list_row("[ ]    39.1 KB  #12   /d/a.bin"),
        list_row("[x]    39.1 KB  #12   /d/b.bin"),
    };
    // Rows 5 to 19 are empty: the 17 list rows less the two duplicates.
    for (int y = 5; y < 20; ++y) want.push_back(list_row(""));
    want.push_back("└" + repeat("─", 78) + "┘");
    want.push_back(pad("Seçili: 2 dosya — Kazanılacak alan: 41.1 KB   "));
    // The help text takes two rows at 80 columns.
    want.push_back(pad("↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle"));
    want.push_back(pad("D hepsini kalıcı sil  r yeniden tara  t istatistik  q çık"));
    for (int y = 0; y < 24; ++y) EXPECT_EQ(frame.row_text(y), want[y]) << "row " << y;

    // at() takes the column first, then the row. Column 26 of row 1 falls in the second tab's
    // title, which stays plain while tab 0 is selected.
    EXPECT_EQ(frame.at(0, 0).attrs, kAttrBold);
    EXPECT_EQ(frame.at(2, 1).attrs, kAttrReversed);  // the selected tab's title
    EXPECT_EQ(frame.at(0, 1).attrs, kAttrNone);
    EXPECT_EQ(frame.at(26, 1).attrs, kAttrNone);
    // The reversed cursor row runs from column 1 to 78; the borders at 0 and 79 keep no attribute.
    EXPECT_EQ(frame.at(1, 3).attrs, kAttrReversed);  // the cursor row, across the box
    EXPECT_EQ(frame.at(78, 3).attrs, kAttrReversed);
    EXPECT_EQ(frame.at(79, 3).attrs, kAttrNone);
    EXPECT_EQ(frame.at(1, 4).attrs, kAttrNone);
    // The status row is bold and both hint rows are dim.
    EXPECT_EQ(frame.at(0, 21).attrs, kAttrBold);
    EXPECT_EQ(frame.at(0, 22).attrs, kAttrDim);
    EXPECT_EQ(frame.at(0, 23).attrs, kAttrDim);
}

TEST(Screen, OtherTabsRowsWithoutGroupAndStatusText) {
    TuiApp app = fixture_app();
    app.tab = 1;
    app.status = "Vazgeçildi";
    CellBuffer frame = render(app);
    // Junk rows have no group field, so the path follows the size directly. A status message is
    // appended after the three trailing blanks.
    EXPECT_EQ(frame.row_text(3), list_row("[x]     2.0 KB  /t/cache"));
    EXPECT_EQ(frame.row_text(4), list_row(""));
    EXPECT_EQ(frame.row_text(21), pad("Seçili: 2 dosya — Kazanılacak alan: 41.1 KB   Vazgeçildi"));
    EXPECT_EQ(frame.at(3, 1).attrs, kAttrNone);
    EXPECT_EQ(frame.at(26, 1).attrs, kAttrReversed);

    // An empty category: an empty box and no cursor.
    app.tab = 2;
    // Tab 2 has no items. Drawing clears the cursor to nullopt and sets list_offset to 0, which is
    // why the app is checked after render.
    frame = render(app);
    EXPECT_EQ(frame.row_text(3), list_row(""));
    EXPECT_EQ(frame.at(1, 3).attrs, kAttrNone);
    EXPECT_EQ(app.cursor, std::nullopt);
    EXPECT_EQ(app.list_offset, 0u);
}

TEST(Screen, NothingSelectedShowsZeroAndThreeTrailingBlanks) {
    TuiApp app = fixture_app();
    for (size_t i = 0; i < app.items.size(); ++i) app.items.set_selected(i, false);
    CellBuffer frame(60, 24);
    draw(app, frame);
    // The status text is 42 columns: "Seçili: 0 dosya — Kazanılacak alan: 0 B" is 39, plus three
    // blanks. It fills columns 0 to 41, hence bold at 41 and plain at 42.
    EXPECT_EQ(frame.row_text(21), pad("Seçili: 0 dosya — Kazanılacak alan: 0 B   ", 60));
    // The three blanks are part of the bold status text.
    EXPECT_EQ(frame.at(41, 21).attrs, kAttrBold);
    EXPECT_EQ(frame.at(42, 21).attrs, kAttrNone);
}

// A clean job shows its counter over the total it was given, 1/3. Once a scan job is also set, the
// scan's text replaces it. Done and Listing both show the file count; Comparing shows the
// comparison text instead.
TEST(Screen, TitleSuffixFollowsTheRunningJob) {
    auto [scan_tx, scan_rx] = make_channel<ScanMsg>();
    auto [clean_tx, clean_rx] = make_channel<CleanResult>();
    TuiApp app = fixture_app();
    app.clean_job = CleanJob{std::move(clean_rx), make_counter(), 3};
    app.clean_job->progress->store(1);
    EXPECT_EQ(render(app).row_text(0), pad("Kovalith by orsaley  /home/u/belgeler  — siliniyor… 1/3"));

    app.scan_job = ScanJob{std::move(scan_rx), make_counter()};
    app.scan_job->files_seen->store(42);
    app.phase = ScanPhase::Done;  // not reset when a scan starts
    EXPECT_EQ(render(app).row_text(0), pad("Kovalith by orsaley  /home/u/belgeler  — taranıyor… 42 dosya"));
    app.phase = ScanPhase::Listing;
    EXPECT_EQ(render(app).row_text(0), pad("Kovalith by orsaley  /home/u/belgeler  — taranıyor… 42 dosya"));
    app.phase = ScanPhase::Comparing;
    EXPECT_EQ(render(app).row_text(0), pad("Kovalith by orsaley  /home/u/belgeler  — kopyalar karşılaştırılıyor…"));

    // The title is cut at 80 columns and the job suffix is pushed off the row. The prefix up to
    // "/" is 22 columns, four "uzun-klasör/" take 48 more to reach 70, and "uzun-klasö" fills the
    // last 10.
    app.folder = "/" + repeat("uzun-klasör/", 8);
    EXPECT_EQ(render(app).row_text(0), "Kovalith by orsaley  /" + repeat("uzun-klasör/", 4) + "uzun-klasö");
}

// The pop-up's box as drawn: its inner lines without the blanks at their ends, from the row of its
// top border (found by the title) down to its bottom border.
struct Popup {
    // Both stay -1 when no title is found; bottom also stays -1 when no bottom border follows.
    int top = -1, bottom = -1;
    std::vector<std::string> lines;
};

// Strips only ASCII blanks, at both ends.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// The top row is the first whose text holds "┌ Onay ". Its left border is the cell with "┌" that
// has "O" two columns to its right, and the right border is the next "┐". Rows are then read until
// the left column holds "└". Without such a row, bottom stays -1 and the lines run to the frame's
// last row.
Popup find_popup(const CellBuffer& frame) {
    Popup popup;
    for (int y = 0; y < frame.height() && popup.top < 0; ++y)
        if (frame.row_text(y).find("┌ Onay ") != std::string::npos) popup.top = y;
    if (popup.top < 0) return popup;
    int left = 0;
    while (left + 2 < frame.width() &&
           !(frame.at(left, popup.top).symbol == "┌" && frame.at(left + 2, popup.top).symbol == "O"))
        ++left;
    int right = left + 1;
    while (right < frame.width() && frame.at(right, popup.top).symbol != "┐") ++right;
    for (int y = popup.top + 1; y < frame.height(); ++y) {
        if (frame.at(left, y).symbol == "└") {
            popup.bottom = y;
            break;
        }
        std::string inner;
        // Symbols are concatenated cell by cell; a wide character's second cell holds an empty
        // symbol and adds nothing.
        for (int x = left + 1; x < right; ++x) inner += frame.at(x, y).symbol;
        popup.lines.push_back(trimmed(inner));
    }
    return popup;
}

// Empty lines are skipped and the rest are joined with one blank, so a line break counts as a
// single space.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        if (!l.empty()) out += (out.empty() ? "" : " ") + l;
    return out;
}

// The question of a dialog must show whole, its keys included, on a standard console and on a small
// one: the box grows with its text instead of cutting it at three lines.
TEST(Screen, PopupsShowTheirWholeTextAt80By24And40By10) {
    const std::string consent =
        "Anonim kullanım istatistikleri (dosya sayısı, boyut, işletim sistemi) ve donanım bilgileri "
        "(işlemci, bellek, disk, ekran kartı, pil: marka, model, doluluk) gönderilsin mi? "
        "Dosya adları, yollar, seri numaraları ve kullanıcı adı asla gönderilmez.  [e]vet / [h]ayır";
    const std::string clean = "2 öğe (41.1 KB) temizlenecek: gereksiz dosyalar kalıcı silinir, diğerleri çöp "
                              "kutusuna taşınır. Emin misiniz? [e/h]";
    const std::string permanent = "2 dosya (41.1 KB) KALICI olarak silinecek, geri alınamaz! Emin misiniz? [e/h]";
    struct Case {
        TuiDialog dialog;
        int width, height;
        const std::string& text;
    };
    const Case cases[] = {
        {TuiDialog::Consent, 80, 24, consent},      {TuiDialog::Consent, 60, 16, consent},
        {TuiDialog::ConfirmClean, 80, 24, clean},   {TuiDialog::ConfirmClean, 40, 10, clean},
        {TuiDialog::ConfirmPermanent, 80, 24, permanent}, {TuiDialog::ConfirmPermanent, 40, 10, permanent},
    };
    for (const Case& c : cases) {
        TuiApp app = fixture_app();
        app.dialog = c.dialog;
        CellBuffer frame(c.width, c.height);
        draw(app, frame);
        const Popup popup = find_popup(frame);
        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " dialog " +
                                  std::to_string(static_cast<int>(c.dialog));
        ASSERT_GE(popup.top, 0) << where;
        ASSERT_GT(popup.bottom, popup.top) << where;
        // "  [e]vet" keeps its two blanks inside a line; between lines one blank stands for the break.
        std::string want = c.text;
        std::string got = joined(popup.lines);
        // Each pass erases one blank of a pair until no pair remains, so any run of blanks becomes
        // one in both texts.
        for (std::string* text : {&want, &got})
            for (size_t at; (at = text->find("  ")) != std::string::npos;) text->erase(at, 1);
        EXPECT_EQ(got, want) << where;
    }
    // On 80 columns the confirmations keep their five-row box at 70 % of the width.
    TuiApp app = fixture_app();
    app.dialog = TuiDialog::ConfirmClean;
    const CellBuffer frame = render(app);
    // The sides are the list border plus 11 blanks, 12 columns each. The pop-up is 1 + "┌ Onay " +
    // 48 dashes + "┐" = 56 columns, that is 70 % of 80, with 54 inner columns. Its rows 9 to 13
    // are the top border, three text lines and the bottom border.
    const std::string side = "│" + std::string(11, ' ');
    const std::string other_side = std::string(11, ' ') + "│";
    EXPECT_EQ(frame.row_text(9), side + "┌ Onay " + repeat("─", 48) + "┐" + other_side);
    EXPECT_EQ(frame.row_text(13), side + "└" + repeat("─", 54) + "┘" + other_side);
    // The rows under the pop-up are still drawn.
    EXPECT_EQ(frame.row_text(3), list_row("[ ]    39.1 KB  #12   /d/a.bin"));
}

// Where not even the rows above the key hints hold the text, its last line, with the keys, still
// shows, and so do the hints.
TEST(Screen, APopupTooSmallForItsTextKeepsItsLastLine) {
    struct Case {
        TuiDialog dialog;
        int width, height;
        std::string first, last, hints;
    };
    // At 24x8 and 40x10 the text cannot fit, so only its start and its final line, which carries
    // the keys, are checked.
    const Case cases[] = {
        {TuiDialog::ConfirmPermanent, 24, 8, "2 dosya (41.1 KB)", "misiniz? [e/h]", "başka bir tuş vazgeç"},
        {TuiDialog::Consent, 40, 10, "Anonim kullanım", "gönderilmez.  [e]vet / [h]ayır", "e evet  h hayır"},
    };
    for (const Case& c : cases) {
        TuiApp app = fixture_app();
        app.dialog = c.dialog;
        CellBuffer frame(c.width, c.height);
        draw(app, frame);
        const Popup popup = find_popup(frame);
        ASSERT_FALSE(popup.lines.empty()) << c.width;
        EXPECT_EQ(popup.lines.front().substr(0, c.first.size()), c.first);
        EXPECT_EQ(popup.lines.back(), c.last);
        // The frame's last row holds the key hints, still visible below the pop-up.
        EXPECT_EQ(trimmed(frame.row_text(c.height - 1)).substr(0, c.hints.size()), c.hints);
    }
}

// The key hints fit the console: the whole help text in one row when it can, else in two rows, else
// shorter texts without the keys that can be spared; a dialog shows its own keys.
TEST(Screen, KeyHintsFitTheWidthAndDialogsShowTheirOwnKeys) {
    struct Case {
        TuiDialog dialog;
        int width;
        std::vector<std::string> rows;
    };
    // The full help text is exactly 121 columns. At 100 columns the first row ends with "r yeniden
    // tara" at exactly 100. At 80, the next item after "d temizle" (62 columns) would reach 84, so
    // it goes to the second row. At 40, shortened texts are used.
    const Case cases[] = {
        {TuiDialog::Closed, 121,
         {"↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle  D hepsini kalıcı sil  r yeniden tara"
          "  t istatistik  q çık"}},
        {TuiDialog::Closed, 100,
         {"↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle  D hepsini kalıcı sil  r yeniden tara",
          "t istatistik  q çık"}},
        {TuiDialog::Closed, 80,
         {"↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle",
          "D hepsini kalıcı sil  r yeniden tara  t istatistik  q çık"}},
        {TuiDialog::Closed, 40, {"↑↓ gezin  boşluk seç  a/n tümü/hiç", "d temizle  D kalıcı sil  q çık"}},
        {TuiDialog::Consent, 80, {"e evet  h hayır"}},
        {TuiDialog::ConfirmClean, 40, {"e evet  başka bir tuş vazgeç"}},
        {TuiDialog::ConfirmPermanent, 20, {"e evet", "başka bir tuş vazgeç"}},
        {TuiDialog::ConfirmPermanent, 16, {"e evet", "başka tuş vazgeç"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(help_lines(c.dialog, c.width), c.rows) << c.width;
        // Each expected row is also checked to fit within the width as text_width measures it.
        for (const std::string& row : c.rows) EXPECT_LE(text_width(row), c.width) << row;
    }
    // On the screen: the rows at the bottom, dim, under the status row.
    TuiApp app = fixture_app();
    app.dialog = TuiDialog::Consent;
    CellBuffer frame(40, 10);
    draw(app, frame);
    EXPECT_EQ(frame.row_text(9), pad("e evet  h hayır", 40));
    EXPECT_EQ(frame.at(0, 9).attrs, kAttrDim);
    app.dialog = TuiDialog::Closed;
    frame = CellBuffer(40, 10);
    draw(app, frame);
    // The 42-column status does not fit 40 columns. pad leaves it whole, so only its leading
    // bytes, as many as the drawn row has, are compared.
    EXPECT_EQ(frame.row_text(7), pad("Seçili: 2 dosya — Kazanılacak alan: 41.1 KB   ", 40).substr(0, frame.row_text(7).size()));
    EXPECT_EQ(frame.row_text(8), pad("↑↓ gezin  boşluk seç  a/n tümü/hiç", 40));
    EXPECT_EQ(frame.row_text(9), pad("d temizle  D kalıcı sil  q çık", 40));
}

// The totals count b.bin from the duplicates and the junk folder together: 2 items, 41.1 KB. The
// text wraps at word boundaries within 54 inner columns over rows 10 to 12.
TEST(Screen, ConfirmationTextsCountTheSelectedItemsOfAllCategories) {
    TuiApp app = fixture_app();
    app.dialog = TuiDialog::ConfirmClean;
    CellBuffer frame = render(app);
    const std::string side = "│" + std::string(11, ' ');
    const std::string other_side = std::string(11, ' ') + "│";
    EXPECT_EQ(frame.row_text(10), side + "│" + pad("2 öğe (41.1 KB) temizlenecek: gereksiz dosyalar kalıcı", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(11), side + "│" + pad("silinir, diğerleri çöp kutusuna taşınır. Emin misiniz?", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(12), side + "│" + pad("[e/h]", 54) + "│" + other_side);

    app.dialog = TuiDialog::ConfirmPermanent;
    frame = render(app);
    EXPECT_EQ(frame.row_text(10), side + "│" + pad("2 dosya (41.1 KB) KALICI olarak silinecek, geri", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(11), side + "│" + pad("alınamaz! Emin misiniz? [e/h]", 54) + "│" + other_side);
}

TEST(RowText, FieldsCountCharactersAndGroupsArePadded) {
    struct Case {
        FoundItem item;
        std::string text;
    };
    // The size is right-aligned to end at column 14: "[x]" plus blanks plus "39.1 KB". A
    // duplicate's group shows as "#12" followed by three blanks, while "#123456" keeps one blank.
    // 1023 B stays in bytes, and the invalid byte 0xFF is shown as U+FFFD.
    const Case cases[] = {
        {{"/a/ölçü.bin", 40000, 12, true, Category::Duplicate}, "[x]    39.1 KB  #12   /a/ölçü.bin"},
        {{"/a/b", 5, 0, false, Category::Junk}, "[ ]        5 B  /a/b"},
        {{"/a/b", 7, 123456, false, Category::Duplicate}, "[ ]        7 B  #123456 /a/b"},
        {{std::string("/a/\xff.txt"), 1023, 0, false, Category::Large}, "[ ]     1023 B  /a/\uFFFD.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(row_text(c.item), c.text);
}

// Thirty junk items whose names exceed the row. With 17 visible rows and the cursor on item 25,
// the offset is 25 - 17 + 1 = 9. Item 9 is drawn on row 3 and the cursor on row 3 + 16 = 19, and
// each row is cut to 78 columns.
TEST(Screen, CursorScrollsTheListAndARowTooLongIsCut) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    for (int i = 0; i < 30; ++i)
        app.items.append({{"/f/" + std::to_string(i) + std::string(80, 'x'), 1, 0, false, Category::Junk}});
    app.tab = 1;
    app.cursor = 25;
    const CellBuffer frame = render(app);
    EXPECT_EQ(app.list_offset, 9u);  // 17 visible rows, the cursor on the last one
    EXPECT_EQ(frame.row_text(3), "│" + ("[ ]        1 B  /f/9" + std::string(80, 'x')).substr(0, 78) + "│");
    EXPECT_EQ(frame.at(1, 19).attrs, kAttrReversed);
}

// 6 rows show of 34 with the cursor on the last; the console grows to 41 lines.
TEST(Screen, TheListFillsAGrownConsoleAndKeepsTheCursorInView) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    std::vector<FoundItem> rows;
    for (int i = 0; i < 34; ++i) rows.push_back({"/f/" + std::to_string(i), 1, 0, false, Category::Junk});
    app.items.append(std::move(rows));
    app.tab = 1;
    app.cursor = 33;
    // A 13-row frame leaves 13 - 7 = 6 list rows, seven rows going to the title, tabs, two box
    // borders, status and two hint rows, so the offset is 33 - 6 + 1 = 28. At 41 rows the 34 list
    // rows hold every item: the offset falls to 0, item 33 lands on row 36 and the bottom border
    // on row 37.
    CellBuffer small(80, 13);
    draw(app, small);
    EXPECT_EQ(app.list_offset, 28u);  // 6 rows show
    CellBuffer grown(80, 41);
    draw(app, grown);
    EXPECT_EQ(app.list_offset, 0u);
    EXPECT_EQ(grown.row_text(3), list_row("[ ]        1 B  /f/0"));
    EXPECT_EQ(grown.row_text(36), list_row("[ ]        1 B  /f/33"));
    EXPECT_EQ(grown.at(1, 36).attrs, kAttrReversed);
    // Compares three bytes because "└" is three bytes in UTF-8.
    EXPECT_EQ(grown.row_text(37).substr(0, 3), "└");
}

TEST(Screen, ARowWithAJoinedEmojiKeepsItsRightBorder) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    app.items = {{"/f/👨‍👩‍👧 aile.jpg", 1, 0, false, Category::Junk}};
    app.tab = 1;
    const CellBuffer frame = render(app);
    // 16 columns before the path, 14 for it (the family takes 2): 48 blanks up to the border.
    EXPECT_EQ(frame.row_text(3), "│[ ]        1 B  /f/👨‍👩‍👧 aile.jpg" + std::string(48, ' ') + "│");
    // The border stays in column 79 because the family is counted as 2 columns, as graphemes()
    // gives it.
    EXPECT_EQ(frame.at(79, 3).symbol, "│");
}

}  // namespace
}  // namespace kovalith

namespace kovalith {
namespace {

TEST(Screen, TinyConsolesDrawWithoutLeavingTheBuffer) {
    // The sizes include an empty frame, single cells and extreme shapes. For each dialog, drawing
    // must stay inside the buffer. The title is checked only when no dialog is open and the width
    // can hold the 8 columns of "Kovalith".
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {2, 2}, {5, 3}, {20, 6}, {3, 40}, {200, 2}};
    for (TuiDialog dialog : {TuiDialog::Closed, TuiDialog::Consent, TuiDialog::ConfirmPermanent}) {
        for (const auto& [width, height] : sizes) {
            TuiApp app = fixture_app();
            app.dialog = dialog;
            app.cursor = 1;
            CellBuffer frame(width, height);
            draw(app, frame);
            if (dialog == TuiDialog::Closed && height >= 1 && width >= 8) {
                EXPECT_EQ(frame.row_text(0).substr(0, 8), "Kovalith");
            }
        }
    }
}

}  // namespace
}  // namespace kovalith
