#include "screen.h"

#include <gtest/gtest.h>

#include "tui_app.h"
#include "util/text.h"

namespace kovalith {
namespace {

// The text padded with blanks to `width` characters (every test text is one column per character).
std::string pad(const std::string& text, size_t width = 80) {
    const size_t n = utf8_char_count(text);
    return n >= width ? text : text + std::string(width - n, ' ');
}

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string list_row(const std::string& text) { return "│" + pad(text, 78) + "│"; }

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

CellBuffer render(TuiApp& app) {
    CellBuffer frame(80, 24);
    draw(app, frame);
    return frame;
}

TEST(Screen, FiveBandsAt80By24) {
    TuiApp app = fixture_app();
    const CellBuffer frame = render(app);
    std::vector<std::string> want = {
        pad("Kovalith by orsaley  /home/u/belgeler"),
        " Kopyalar (2, 78.1 KB) │ Gereksiz dosyalar (1, 2.0 KB) │ Eski indirmeler (0, 0 B",
        "┌" + repeat("─", 78) + "┐",
        list_row("[ ]    39.1 KB  #12   /d/a.bin"),
        list_row("[x]    39.1 KB  #12   /d/b.bin"),
    };
    for (int y = 5; y < 21; ++y) want.push_back(list_row(""));
    want.push_back("└" + repeat("─", 78) + "┘");
    want.push_back(pad("Seçili: 2 dosya — Kazanılacak alan: 41.1 KB   "));
    want.push_back("↑↓ gezin  boşluk seç  a/n tümü/hiçbiri  ←→ kategori  d temizle  D hepsini kalıcı");
    for (int y = 0; y < 24; ++y) EXPECT_EQ(frame.row_text(y), want[y]) << "row " << y;

    EXPECT_EQ(frame.at(0, 0).attrs, kAttrBold);
    EXPECT_EQ(frame.at(2, 1).attrs, kAttrReversed);  // the selected tab's title
    EXPECT_EQ(frame.at(0, 1).attrs, kAttrNone);
    EXPECT_EQ(frame.at(26, 1).attrs, kAttrNone);
    EXPECT_EQ(frame.at(1, 3).attrs, kAttrReversed);  // the cursor row, across the box
    EXPECT_EQ(frame.at(78, 3).attrs, kAttrReversed);
    EXPECT_EQ(frame.at(79, 3).attrs, kAttrNone);
    EXPECT_EQ(frame.at(1, 4).attrs, kAttrNone);
    EXPECT_EQ(frame.at(0, 22).attrs, kAttrBold);
    EXPECT_EQ(frame.at(0, 23).attrs, kAttrDim);
}

TEST(Screen, OtherTabsRowsWithoutGroupAndStatusText) {
    TuiApp app = fixture_app();
    app.tab = 1;
    app.status = "Vazgeçildi";
    CellBuffer frame = render(app);
    EXPECT_EQ(frame.row_text(3), list_row("[x]     2.0 KB  /t/cache"));
    EXPECT_EQ(frame.row_text(4), list_row(""));
    EXPECT_EQ(frame.row_text(22), pad("Seçili: 2 dosya — Kazanılacak alan: 41.1 KB   Vazgeçildi"));
    EXPECT_EQ(frame.at(3, 1).attrs, kAttrNone);
    EXPECT_EQ(frame.at(26, 1).attrs, kAttrReversed);

    // An empty category: an empty box and no cursor.
    app.tab = 2;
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
    EXPECT_EQ(frame.row_text(22), pad("Seçili: 0 dosya — Kazanılacak alan: 0 B   ", 60));
    // The three blanks are part of the bold status text.
    EXPECT_EQ(frame.at(41, 22).attrs, kAttrBold);
    EXPECT_EQ(frame.at(42, 22).attrs, kAttrNone);
}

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

    app.folder = "/" + repeat("uzun-klasör/", 8);
    EXPECT_EQ(render(app).row_text(0), "Kovalith by orsaley  /" + repeat("uzun-klasör/", 4) + "uzun-klasö");
}

TEST(Screen, ConsentPopupIsCutToThreeLinesOn80Columns) {
    TuiApp app = fixture_app();
    app.dialog = TuiDialog::Consent;
    const CellBuffer frame = render(app);
    const std::string side = "│" + std::string(11, ' ');
    const std::string other_side = std::string(11, ' ') + "│";
    EXPECT_EQ(frame.row_text(8), list_row(""));
    EXPECT_EQ(frame.row_text(9), side + "┌ Onay " + repeat("─", 48) + "┐" + other_side);
    EXPECT_EQ(frame.row_text(10), side + "│" + pad("Anonim kullanım istatistikleri (dosya sayısı, boyut,", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(11), side + "│" + pad("işletim sistemi) ve donanım bilgileri", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(12), side + "│" + pad("(işlemci, bellek, disk, ekran kartı, pil: marka,", 54) + "│" + other_side);
    EXPECT_EQ(frame.row_text(13), side + "└" + repeat("─", 54) + "┘" + other_side);
    EXPECT_EQ(frame.row_text(14), list_row(""));
    // The rows under the pop-up are still drawn.
    EXPECT_EQ(frame.row_text(3), list_row("[ ]    39.1 KB  #12   /d/a.bin"));
}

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
    const Case cases[] = {
        {{"/a/ölçü.bin", 40000, 12, true, Category::Duplicate}, "[x]    39.1 KB  #12   /a/ölçü.bin"},
        {{"/a/b", 5, 0, false, Category::Junk}, "[ ]        5 B  /a/b"},
        {{"/a/b", 7, 123456, false, Category::Duplicate}, "[ ]        7 B  #123456 /a/b"},
        {{std::string("/a/\xff.txt"), 1023, 0, false, Category::Large}, "[ ]     1023 B  /a/\uFFFD.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(row_text(c.item), c.text);
}

TEST(Screen, CursorScrollsTheListAndARowTooLongIsCut) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    for (int i = 0; i < 30; ++i)
        app.items.append({{"/f/" + std::to_string(i) + std::string(80, 'x'), 1, 0, false, Category::Junk}});
    app.tab = 1;
    app.cursor = 25;
    const CellBuffer frame = render(app);
    EXPECT_EQ(app.list_offset, 8u);  // 18 visible rows, the cursor on the last one
    EXPECT_EQ(frame.row_text(3), "│" + ("[ ]        1 B  /f/8" + std::string(80, 'x')).substr(0, 78) + "│");
    EXPECT_EQ(frame.at(1, 20).attrs, kAttrReversed);
}

// 6 rows show of 34 with the cursor on the last; the console grows to 40 lines.
TEST(Screen, TheListFillsAGrownConsoleAndKeepsTheCursorInView) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    std::vector<FoundItem> rows;
    for (int i = 0; i < 34; ++i) rows.push_back({"/f/" + std::to_string(i), 1, 0, false, Category::Junk});
    app.items.append(std::move(rows));
    app.tab = 1;
    app.cursor = 33;
    CellBuffer small(80, 12);
    draw(app, small);
    EXPECT_EQ(app.list_offset, 28u);  // 6 rows show
    CellBuffer grown(80, 40);
    draw(app, grown);
    EXPECT_EQ(app.list_offset, 0u);
    EXPECT_EQ(grown.row_text(3), list_row("[ ]        1 B  /f/0"));
    EXPECT_EQ(grown.row_text(36), list_row("[ ]        1 B  /f/33"));
    EXPECT_EQ(grown.at(1, 36).attrs, kAttrReversed);
    EXPECT_EQ(grown.row_text(37).substr(0, 3), "└");
}

TEST(Screen, ARowWithAJoinedEmojiKeepsItsRightBorder) {
    TuiApp app("/f", Telemetry{"id", ConsentState::Declined});
    app.items = {{"/f/👨‍👩‍👧 aile.jpg", 1, 0, false, Category::Junk}};
    app.tab = 1;
    const CellBuffer frame = render(app);
    // 16 columns before the path, 14 for it (the family takes 2): 48 blanks up to the border.
    EXPECT_EQ(frame.row_text(3), "│[ ]        1 B  /f/👨‍👩‍👧 aile.jpg" + std::string(48, ' ') + "│");
    EXPECT_EQ(frame.at(79, 3).symbol, "│");
}

}  // namespace
}  // namespace kovalith

namespace kovalith {
namespace {

TEST(Screen, TinyConsolesDrawWithoutLeavingTheBuffer) {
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
