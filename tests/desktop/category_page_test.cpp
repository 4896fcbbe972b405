// Headless frames of the category page, its result list, the footer and the clean confirmation: the texts
// they show, what clicks change, and the pure pieces (row list, header text, text shortening).
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "desktop.h"
#include "desktop_fixture.h"
#include "drawn_text.h"
#include "emoji.h"
#include "emoji_sequences.h"
#include "fonts.h"
#include "glyphs_in_use.h"
#include "page_widgets.h"
#include "result_list.h"
#include "platform/path_text.h"
#include "util/size_text.h"

namespace kovalith {
namespace {

using namespace std::chrono_literals;

FoundItem item(std::string path, Category category, bool selected, uint64_t size = 1024, uint64_t group = 0) {
    return FoundItem{std::move(path), size, group, selected, category};
}

// A started App with the statistics question answered, its frames run headless with ImGui's text log on,
// so that every frame returns the texts it drew.
class CategoryPage : public test::DesktopTest {
protected:
    CategoryPage() : DesktopTest(true) {}
    App app;

    void SetUp() override {
        DesktopTest::SetUp();
        app = start();
        app.telemetry.consent_state = ConsentState::Declined;
        frame();  // new windows are hidden on their first frame and placed on their second
        frame();
    }

    // One frame; the texts it drew.
    std::string frame() {
        ImGui::NewFrame();
        app.ui();
        ImGui::Render();
        return drawn_text();
    }

    // The texts of the last frame, joined in drawing order, blanks left out.
    static std::string drawn_text() {
        std::string out;
        for (const test::DrawnText& t : test::drawn_texts()) out += t.text;
        return out;
    }

    // The results as a finished scan leaves them.
    void show_results(std::vector<FoundItem> items, Category category, ScanPhase phase = ScanPhase::Done) {
        app.items = std::move(items);
        app.has_results = true;
        app.phase = phase;
        app.category = category;
    }

    // The centre of the widget with the id `id` (the part after "###") in the window `in`, found by pointing
    // at a grid over the window until ImGui reports it hovered; disabled widgets are found too.
    std::optional<ImVec2> locate(const std::string& in, const std::string& id) {
        frame();  // the window where this state places it
        ImGuiWindow* w = window(in);
        if (w == nullptr) return std::nullopt;
        const ImGuiID wanted = w->GetID(("###" + id).c_str());
        const ImVec2 pos = w->Pos, size = w->Size;
        ImVec2 sum(0, 0);
        int hits = 0;
        for (float y = pos.y + 3; y < pos.y + size.y; y += 6) {
            for (float x = pos.x + 3; x < pos.x + size.x; x += 12) {
                ImGui::GetIO().MousePos = ImVec2(x, y);
                ImGui::NewFrame();
                app.ui();
                ImGui::Render();
                if (ImGui::GetCurrentContext()->HoveredId == wanted) {
                    sum.x += x, sum.y += y;
                    ++hits;
                }
            }
            if (hits > 0 && ImGui::GetCurrentContext()->HoveredId != wanted && sum.y / hits < y - 40) break;
        }
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        if (hits == 0) return std::nullopt;
        return ImVec2(sum.x / hits, sum.y / hits);
    }

    // Presses and releases the left button at `at`; the texts of the frame after the release.
    std::string click(ImVec2 at) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        std::string log = frame();
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return log;
    }

    // Clicks the widget `id` of the window `in`; fails the test when it is not on screen.
    std::string click(const std::string& in, const std::string& id) {
        const std::optional<ImVec2> at = locate(in, id);
        EXPECT_TRUE(at) << id << " is not on screen";
        return at ? click(*at) : std::string();
    }

    // The centre of row `k` of the result list.
    ImVec2 row_centre(size_t k, float from_left = 200.0f) {
        ImGuiWindow* list = window("result_list");
        EXPECT_NE(list, nullptr) << "no result list";
        if (list == nullptr) return ImVec2(0, 0);
        return ImVec2(list->Pos.x + from_left, list->Pos.y + kRowHeight * (static_cast<float>(k) + 0.5f) - list->Scroll.y);
    }
};

// Whether `text` (blanks ignored) was drawn.
bool has(const std::string& drawn, const std::string& text) {
    return drawn.find(test::squeeze(text)) != std::string::npos;
}

// ---- The pure pieces.

TEST(ResultRows, HeadersStandBeforeEachNewGroupAndOnlyTheCategoryIsListed) {
    const std::vector<FoundItem> items{
        item("/a1", Category::Duplicate, false, 10, 1), item("/j", Category::Junk, true),
        item("/a2", Category::Duplicate, true, 10, 1),  item("/b1", Category::Duplicate, false, 5, 2),
        item("/b2", Category::Duplicate, true, 5, 2),   item("/a3", Category::Duplicate, false, 10, 1),
    };
    using K = ListRow::Kind;
    EXPECT_EQ(category_rows(items, Category::Duplicate),
              (std::vector<ListRow>{{K::GroupHeader, 1}, {K::Item, 0}, {K::Item, 2}, {K::GroupHeader, 2}, {K::Item, 3},
                                    {K::Item, 4}, {K::GroupHeader, 1}, {K::Item, 5}}))
        << "a copy that came back at the end gets a header of its own";
    EXPECT_EQ(category_rows(items, Category::Junk), (std::vector<ListRow>{{K::Item, 1}})) << "no headers outside groups";
    EXPECT_TRUE(category_rows(items, Category::Large).empty());
}

TEST(ResultRows, GroupHeaderCountsTheCopiesAndTheSpaceTheLaterOnesTake) {
    const uint64_t mib10 = 10ull << 20;
    std::vector<FoundItem> items{item("/a", Category::Duplicate, false, mib10, 1),
                                 item("/b", Category::Duplicate, true, mib10, 1),
                                 item("/c", Category::Duplicate, true, mib10, 1),
                                 item("/d", Category::Duplicate, false, 2048, 2)};
    EXPECT_EQ(group_header_text(items, 1), "GRUP 1  ·  3 kopya  ·  her biri " + format_size(mib10) + "  ·  " +
                                               format_size(2 * mib10) + " kazanılabilir");
    EXPECT_EQ(group_header_text(items, 2), "GRUP 2  ·  1 kopya  ·  her biri 2.0 KB  ·  0 B kazanılabilir")
        << "a single copy left gives nothing";
}

TEST(ResultRows, OnlyTheRowsInViewAreLaidOutAndTheWindowEndsWithTheLastRow) {
    struct Case {
        float top, bottom;
        size_t rows;
        std::pair<size_t, size_t> expected;
    } cases[] = {
        {0, 460, 1000, {0, 11}},            // ten rows in view, one more
        {46 * 100 + 10, 46 * 110 + 10, 1000, {100, 112}},
        {46 * 95, 46 * 105, 100, {89, 100}},  // past the end: moved back, same length
        {0, 460, 3, {0, 3}},                // fewer rows than the view holds
        {0, 460, 0, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible_rows(c.top, c.bottom, c.rows), c.expected) << c.top << ".." << c.bottom << " of " << c.rows;
}

// Every character 10 wide, the ellipsis too.
float ten_per_char(std::string_view s) {
    float w = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) w += 10;
    return w;
}

TEST(TextShortening, NamesAreCutAtTheEndAndFoldersFromTheFront) {
    EXPECT_EQ(cut_end("short.txt", 200, ten_per_char), "short.txt");
    EXPECT_EQ(cut_end("abcdefghij.iso", 60, ten_per_char), "abcde…") << "cut between any characters";
    EXPECT_EQ(cut_end("şğüİıçöŞĞÜ", 40, ten_per_char), "şğü…") << "whole characters";
    EXPECT_EQ(cut_end("a\xff" "bcdef", 40, ten_per_char), "a\xff" "b…") << "a stray byte is one character";
    EXPECT_EQ(cut_end("", 40, ten_per_char), "");
    EXPECT_EQ(cut_end("abc", 5, ten_per_char), "…");

    EXPECT_EQ(cut_front("/home/u/docs", 200, ten_per_char), "/home/u/docs");
    const std::string shown = cut_front("/home/user/projects/deep/folder", 100, ten_per_char);
    EXPECT_EQ(shown.rfind("…", 0), 0u) << shown;
    EXPECT_LE(ten_per_char(shown), 100) << shown;
    EXPECT_EQ(std::string_view(shown).substr(3), std::string_view("/deep/folder").substr(12 - (shown.size() - 3)))
        << "the tail of the folder text stays: " << shown;
    EXPECT_EQ(cut_front("/", 5, ten_per_char), "/") << "one character is never shortened";
    EXPECT_EQ(cut_front("", 5, ten_per_char), "");
}

// A right-to-left name is cut at its logical end: "…" follows the last letter kept, and drawn from left to
// right it stands at the name's left.
TEST(TextShortening, ARightToLeftNameIsCutAtItsLogicalEnd) {
    const auto drawn_width = [](std::string_view s) { return ten_per_char(remap(s)); };
    const std::string cut = cut_end("אבגדהו.txt", 60, drawn_width);
    EXPECT_EQ(cut, "אבגדה…");
    EXPECT_EQ(remap(cut), "…הדגבא");
}

// ---- The category page.

TEST_F(CategoryPage, FirstStartShowsEmptyCardsAndTheStartScreen) {
    const std::string log = frame();
    for (const char* text : {"Bulunan", "0 B", "0 dosya", "Kazanılacak alan", "0 dosya seçili", "Taranan dosya",
                             "toplam", "Diskinizde yer açın", "Ana klasör", "Gözat…", "🔍  Tara",
                             "Bir klasör seçip Tara'ya basın. Silmeden önce ne kadar yer kazanacağınızı göreceksiniz."})
        EXPECT_TRUE(has(log, text)) << text << "\n" << log;
    EXPECT_FALSE(has(log, "İndirilenler")) << "no Downloads folder is configured in the fake home";
    // The sparkles take the accent colour: drawn from their monochrome twin.
    const std::vector<test::DrawnText> texts = test::drawn_texts();
    const test::DrawnText* sparkles = test::find_text(texts, remap_tinted("✨"), "central");
    ASSERT_NE(sparkles, nullptr);
    EXPECT_EQ(sparkles->colour, rgba(kAccent));
    EXPECT_FLOAT_EQ(sparkles->size, 56.0f);
}

// The names of a scan message in scripts and with emoji sequences that this process has not drawn yet.
const std::vector<std::string> kScriptNames = {
    "/h/Документы/Отчёт Ελληνικά.txt",
    "/h/中文文件夹/报告 日本語ファイル.doc",
    "/h/한국어/사진 파일.png",
    "/h/سلام.txt",
    "/h/שלום.txt",
    "/h/ไฟล์ภาษาไทย.txt",
    "/h/aile 👨‍👩‍👧‍👦.jpg",
    "/h/bayrak 🇹🇷.png",
    "/h/el 👍🏽.jpg",
    "/h/🏳️‍🌈 1️⃣.png",
};

// The frame that applies a scan message with names in new scripts already draws every one of them with
// its own glyphs: nothing a font covers comes out as U+FFFD, each emoji sequence is one coloured glyph of
// the font the list draws names with, and no later frame builds anything again.
TEST_F(CategoryPage, NamesInNewScriptsAreDrawnWithTheirGlyphsFromTheFirstFrame) {
    ImGui::GetIO().DisplaySize = ImVec2(1080, 1200);  // every row in view
    frame();
    auto [tx, rx] = make_channel<ScanMsg>();
    app.scan_job.emplace(ScanJob{std::move(rx), make_counter()});
    app.category = Category::Large;
    std::vector<FoundItem> items;
    for (const std::string& name : kScriptNames) items.push_back(item(name, Category::Large, false));
    tx.send(ScanMsg{ScanPhase::Done, items});
    const std::string log = frame();
    EXPECT_FALSE(has(log, "\uFFFD")) << "no replacement glyph in the first frame:\n" << log;
    for (const std::string& name : kScriptNames)
        EXPECT_TRUE(has(log, remap(file_name_string(name)))) << name << " is shown\n" << log;
    EXPECT_FALSE(glyphs_waiting()) << "nothing is left for a later frame";

    const ImFont* name_font = app.fonts.get(FontFamily::Proportional, 14.0f);
    struct Sequence {
        std::u32string text;
        const char* what;
    };
    for (const Sequence& s : {Sequence{U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", "family"},
                              Sequence{U"\U0001F1F9\U0001F1F7", "flag"},
                              Sequence{U"\U0001F44D\U0001F3FD", "skin tone"},
                              Sequence{U"\U0001F3F3\uFE0F\u200D\U0001F308", "rainbow flag"},
                              Sequence{U"1\uFE0F\u20E3", "keycap"}}) {
        const unsigned font_glyph = emoji_sequence_glyph(s.text);
        ASSERT_NE(font_glyph, 0u) << s.what << ": the colour emoji font has it";
        const ImWchar glyph = use_emoji_sequence(s.text, font_glyph);
        const ImFontGlyph* g = name_font->FindGlyphNoFallback(glyph);
        ASSERT_NE(g, nullptr) << s.what << " is in the atlas";
        EXPECT_TRUE(g->Colored) << s.what;
        std::string drawn;
        append_utf8(drawn, glyph);
        EXPECT_TRUE(has(log, drawn)) << s.what << " is drawn as its one glyph";
    }
}

// Right-to-left names read as a file manager shows them: the paragraph takes the direction of the name's
// first letter, the Arabic letters are joined (lam and alef into their ligature), and "txt." stands at the
// left of an Arabic or Hebrew name.
TEST_F(CategoryPage, RightToLeftNamesAreDrawnInVisualOrderAndArabicJoined) {
    show_results({item("/h/سلام.txt", Category::Large, false), item("/h/שלום.txt", Category::Large, false),
                  item("/h/Rapor 2024 سنوي.pdf", Category::Large, false)},
                 Category::Large);
    frame();
    const std::vector<test::DrawnText> texts = test::drawn_texts();
    // seen initial, lam-alef final, meem isolated, from right to left.
    EXPECT_NE(test::find_text(texts, "txt.\uFEE1\uFEFC\uFEB3", "result_list"), nullptr);
    EXPECT_NE(test::find_text(texts, "txt.םולש", "result_list"), nullptr);
    // A Latin first letter keeps the name left to right; the Arabic word in it is joined and reversed:
    // seen initial, noon medial, waw final, yeh isolated.
    EXPECT_NE(test::find_text(texts, "Rapor2024\uFEF1\uFEEE\uFEE8\uFEB3.pdf", "result_list"), nullptr);
}

// A character that no installed font has keeps the replacement glyph, in the script's place and above;
// an emoji sequence the font has no glyph for shows its parts, with the joiner drawing nothing.
TEST_F(CategoryPage, WhatNoFontHasIsDrawnAsTheReplacementCharacterOrAsItsParts) {
    show_results({item("/h/a\u0378b.txt", Category::Large, false), item("/h/\U0001D400.txt", Category::Large, false),
                  item("/h/x\U0001F44D\u200D\U0001F41Fy.txt", Category::Large, false)},
                 Category::Large);
    const std::string log = frame();
    const ImFont* body = app.fonts.get(FontFamily::Proportional, 14.0f);
    for (char32_t c : {U'\u0378', U'\U0001D400'}) {
        const ImWchar glyph = use_character(c);
        EXPECT_EQ(body->FindGlyphNoFallback(glyph), nullptr) << std::hex << uint32_t(c);
        ASSERT_NE(body->FindGlyph(glyph), nullptr);
        EXPECT_EQ(body->FindGlyph(glyph)->Codepoint, 0xFFFDu);
    }
    std::string parts = "x";
    append_utf8(parts, use_character(U'\U0001F44D'));
    append_utf8(parts, use_character(U'\U0001F41F'));
    EXPECT_TRUE(has(log, parts + "y.txt")) << log;
}

TEST_F(CategoryPage, ScanButtonStartsAScanAndTheWaitingPanelCountsFiles) {
    app.folder = "  " + home.dir.path.string() + " ";
    app.items = {item("/old", Category::Junk, true)};
    app.has_results = true;
    click("central", "scan");
    // The scan of the empty home may already have finished within the frames of the click.
    EXPECT_TRUE(app.status.empty()) << app.status;
    for (const FoundItem& i : app.items) EXPECT_NE(i.path, "/old") << "the list emptied when the scan started";
    EXPECT_TRUE(app.scan_job || app.has_results);
    // Hold the counter still by replacing the job with one the test drives.
    auto [tx, rx] = make_channel<ScanMsg>();
    Counter seen = make_counter();
    seen->store(17);
    app.scan_job.emplace(ScanJob{std::move(rx), seen});
    app.phase = ScanPhase::Done;
    std::string log = frame();
    EXPECT_TRUE(has(log, "17 dosya incelendi. Sonuçlar birazdan görünecek.")) << log;
    EXPECT_TRUE(has(log, "Taranıyor…"));
    EXPECT_TRUE(has(log, "tarama sürüyor…"));
    EXPECT_FALSE(has(log, "🔍  Tara")) << "the button reads Taranıyor… meanwhile";

    // While it runs, the scan button, "Gözat…" and the quick folders do nothing.
    const std::string before = app.folder;
    click("central", "Ana klasör");
    EXPECT_EQ(app.folder, before) << "quick folder disabled while busy";

    // A Listing snapshot without duplicates: the banner and the busy panel of the duplicates.
    tx.send(ScanMsg{ScanPhase::Listing, {}});
    app.category = Category::Duplicate;
    log = frame();
    EXPECT_TRUE(has(log, "Taranıyor… Bulunanlar geldikçe listeye ekleniyor. Temizlik tarama bitince açılır.")) << log;
    EXPECT_TRUE(has(log, "Kopyalar aranıyor…"));
    app.category = Category::Large;
    log = frame();
    EXPECT_TRUE(has(log, "Bu kategoride henüz bir şey bulunmadı, tarama sürüyor."));
    tx.send(ScanMsg{ScanPhase::Comparing, {}});
    log = frame();
    EXPECT_TRUE(has(log, "Dosyalar listelendi, kopyalar karşılaştırılıyor… Temizlik tarama bitince açılır."));
    tx.send(ScanMsg{ScanPhase::Done, {}});
    log = frame();
    EXPECT_FALSE(app.scan_job);
    EXPECT_TRUE(has(log, "Bu kategoride temizlenecek dosya yok")) << log;
    EXPECT_TRUE(has(log, "17")) << "the third card keeps the finished count";
    EXPECT_TRUE(has(log, "Büyük dosyalar"));
}

TEST_F(CategoryPage, ScanOfAMissingFolderOnlyReportsItInTheFooter) {
    app.folder = "  /no/such/folder ";
    show_results({item("/kept.log", Category::Junk, true)}, Category::Junk);
    const std::string log = click("central", "scan");
    EXPECT_FALSE(app.scan_job);
    EXPECT_EQ(app.items.size(), 1u) << "the results stay";
    EXPECT_TRUE(has(log, "Klasör bulunamadı: /no/such/folder")) << log;
}

TEST_F(CategoryPage, QuickFolderButtonFillsTheFieldWithoutScanning) {
    app.folder = "/elsewhere";
    click("central", "Ana klasör");
    EXPECT_EQ(app.folder, home.dir.path.string());
    EXPECT_FALSE(app.scan_job);
}

TEST_F(CategoryPage, SelectionButtonsActOnTheShownCategoryOnly) {
    show_results({item("/a1", Category::Duplicate, false, 10, 1), item("/a2", Category::Duplicate, false, 10, 1),
                  item("/a3", Category::Duplicate, false, 10, 1), item("/b1", Category::Duplicate, false, 5, 2),
                  item("/b2", Category::Duplicate, false, 5, 2), item("/j", Category::Junk, true)},
                 Category::Duplicate);
    std::string log = frame();
    EXPECT_TRUE(has(log, "📋  Kopyalar")) << log;
    EXPECT_TRUE(has(log, "İçeriği birebir aynı dosyalar. Her grubun ilk kopyası korunur, fazlası seçilir."));
    EXPECT_TRUE(has(log, "GRUP 1  ·  3 kopya  ·  her biri 10 B  ·  20 B kazanılabilir")) << log;

    // During a deletion both stay usable.
    auto [tx, rx] = make_channel<CleanResult>();
    app.clean_job.emplace(CleanJob{std::move(rx), make_counter(), 1});
    click("central", "all");
    std::vector<bool> flags;
    for (const FoundItem& i : app.items) flags.push_back(i.selected);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, true, false, true, true})) << "first copies stay unselected";
    app.items.set_selected(0, true);
    click("central", "clear");
    flags.clear();
    for (const FoundItem& i : app.items) flags.push_back(i.selected);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, false, true})) << "junk untouched";
}

TEST_F(CategoryPage, RowClickFlipsOnlyItsItemAndTheFolderButtonRevealsInstead) {
    // The reveal goes to a stand-in opener: no file manager on a bus that does not exist.
    test::TempDir bin;
    const std::filesystem::path record = bin / "opened";
    test::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (bin.path.string() + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (bin / "no-bus").string()).c_str(), 1);
    ImGui::GetIO().DisplaySize = ImVec2(1080, 1000);  // room for every row

    show_results({item("/d/first", Category::Duplicate, false, 10, 1), item("/d/second", Category::Duplicate, true, 10, 1),
                  item("/data/f\xff" "older/na\xfeme.bin", Category::Duplicate, false, 10, 2)},
                 Category::Duplicate);
    std::string log = frame();
    log = frame();
    ASSERT_NE(window("result_list"), nullptr);
    EXPECT_TRUE(has(log, "first"));
    // Bytes without a text form become U+FFFD, which the font draws as the replacement character.
    EXPECT_TRUE(has(log, "na\uFFFDme.bin")) << "a name that is not UTF-8 shows lossily: " << log;
    EXPECT_TRUE(has(log, "/data/f\uFFFDolder"));

    click(row_centre(1));  // the first copy of group 1
    EXPECT_TRUE(app.items[0].selected) << "the first copy can be selected like any other";
    EXPECT_TRUE(app.items[1].selected) << "the other copies stay as they are";
    click(row_centre(2));
    EXPECT_FALSE(app.items[1].selected);

    // The folder button sits 118 from the row's right edge; clicking it keeps the selection.
    app.items.set_selected(1, true);
    ImGuiWindow* list = window("result_list");
    const ImVec2 reveal(list->Pos.x + list->Size.x - list->ScrollbarSizes.x - 118.0f, row_centre(2).y);
    log = click(reveal);
    EXPECT_TRUE(app.items[1].selected) << "revealing does not change the selection";
    for (int i = 0; i < 3000 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(test::read_file(record), "/d\n") << "the containing folder is opened";
}

// The hover text of the folder button is a tooltip of the theme, with its padding: the list's own zero
// padding stays inside the list and does not squeeze the tooltip onto the size text.
TEST_F(CategoryPage, FolderButtonHoverTextKeepsTheThemePadding) {
    show_results({item("/d/first", Category::Large, false)}, Category::Large);
    frame();
    frame();
    ImGuiWindow* list = window("result_list");
    ASSERT_NE(list, nullptr);
    ImGui::GetIO().MousePos = ImVec2(list->Pos.x + list->Size.x - list->ScrollbarSizes.x - 118.0f, row_centre(0).y);
    std::string log = frame();
    log = frame();
    log = frame();
    EXPECT_TRUE(has(log, "Klasördegöster")) << log;
    ImGuiWindow* tip = window("##Tooltip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->WindowPadding.x, ImGui::GetStyle().WindowPadding.x);
    EXPECT_EQ(tip->WindowPadding.y, ImGui::GetStyle().WindowPadding.y);
    EXPECT_GT(ImGui::GetStyle().WindowPadding.y, 0.0f);
}

TEST_F(CategoryPage, ManyRowsLayOutOnlyTheViewAndScroll) {
    std::vector<FoundItem> items;
    for (int i = 0; i < 20000; ++i) items.push_back(item("/big/file" + std::to_string(i), Category::Large, false));
    show_results(std::move(items), Category::Large);
    std::string log = frame();
    log = frame();
    EXPECT_TRUE(has(log, "file0/big"));
    EXPECT_FALSE(has(log, "file100/big")) << "rows out of view are not drawn";
    ImGuiWindow* list = window("result_list");
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->ContentSize.y, 20000 * kRowHeight);
    ImGui::SetScrollY(list, 46.0f * 15000);
    frame();
    log = frame();
    EXPECT_TRUE(has(log, "file15000")) << "the rows at the scroll position";
    EXPECT_FALSE(has(log, "file0/big"));
}

TEST_F(CategoryPage, NarrowWindowKeepsEverythingOnScreenWithoutCrashing) {
    ImGui::GetIO().DisplaySize = ImVec2(760, 480);
    show_results({item(std::string(300, 'x'), Category::Junk, true, 1, 0),
                  item("/" + std::string(400, 'y') + "/z", Category::Junk, false)},
                 Category::Junk);
    frame();
    const std::string log = frame();
    EXPECT_TRUE(has(log, "…")) << "long texts are cut: " << log;
    EXPECT_TRUE(has(log, "Hepsini seç"));
}

// Turns the mouse wheel over `at` until `scrolled`, the window it scrolls, moves no further in that
// direction (two still frames, at most 40 notches).
void wheel_to_end(const std::function<void()>& frame, const ImGuiWindow* scrolled, ImVec2 at, float notches) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    for (int i = 0, still = 0; i < 40 && still < 2; ++i) {
        const float before = scrolled->Scroll.y;
        io.MouseWheel = notches;
        frame();
        still = scrolled->Scroll.y == before ? still + 1 : 0;
    }
    io.MouseWheel = 0;
    frame();
}

// Whether the run `t` lies whole inside the visible part of `w`.
bool inside(const ImGuiWindow* w, const test::DrawnText& t) {
    return w != nullptr && t.min.y >= w->Pos.y - 0.5f && t.max.y <= w->Pos.y + w->Size.y + 0.5f;
}

TEST_F(CategoryPage, EverySizeFromTheMinimumShowsThreeRowsAndReachesTheSidebar) {
    std::vector<FoundItem> items;
    // Copies without groups: the shortest title gets the pill, so that every title is drawn whole.
    for (int i = 0; i < 40; ++i) items.push_back(item("/h/copies/f" + std::to_string(i), Category::Duplicate, true));
    show_results(std::move(items), Category::Duplicate);
    const char* entries[] = {"Kopyalar", "Gereksiz dosyalar", "Eski indirmeler", "Büyük dosyalar", "Donanım",
                             "Disk haritası", "Anonim istatistik gönder"};
    struct Case {
        ImVec2 size;
        bool fits;  // everything fits: nothing scrolls
    } cases[] = {{{760, 480}, false}, {{760, 584}, false}, {{1280, 480}, false}, {{1080, 700}, true}};
    const auto run = [this] { frame(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y);
        ImGui::GetIO().DisplaySize = c.size;
        frame();
        frame();
        ImGuiWindow* central = window("central");
        ImGuiWindow* sidebar = window("sidebar");
        ImGuiWindow* list = window("result_list");
        ASSERT_TRUE(central && sidebar && list);
        if (c.fits) {
            EXPECT_FALSE(central->ScrollbarY);
            EXPECT_FALSE(sidebar->ScrollbarY);
        }
        EXPECT_GE(list->Size.y, 3 * kRowHeight - 0.5f) << "the list has room for three rows";

        // The page scrolls down until the whole list is in view, with the wheel in the page's margin.
        const ImVec2 page_margin(central->Pos.x + 10, central->Pos.y + 60);
        wheel_to_end(run, central, page_margin, -1);
        EXPECT_LE(list->Pos.y + list->Size.y, central->Pos.y + central->Size.y + 0.5f) << "the list's end in view";
        EXPECT_GE(list->Pos.y, central->Pos.y - 0.5f) << "and its start";
        int rows_shown = 0;
        for (const test::DrawnText& t : test::drawn_texts())
            if (t.window.find("result_list") != std::string::npos && t.text.rfind("f", 0) == 0 && inside(list, t))
                ++rows_shown;
        EXPECT_GE(rows_shown, 3) << "three file names in view";

        // Every sidebar entry is in view at the top or at the bottom of the sidebar's scroll.
        std::set<std::string> seen;
        for (float notches : {1.0f, -1.0f}) {
            wheel_to_end(run, sidebar, ImVec2(sidebar->Pos.x + 100, sidebar->Pos.y + 100), notches);
            for (const char* entry : entries)
                for (const test::DrawnText& t : test::drawn_texts())
                    if (t.text == test::squeeze(entry) && t.window == "sidebar" && inside(sidebar, t)) seen.insert(entry);
        }
        for (const char* entry : entries) EXPECT_TRUE(seen.count(entry)) << entry << " is out of reach";

        // The checkbox works where the sidebar's scroll brings it.
        const std::vector<test::DrawnText> texts = test::drawn_texts();
        const test::DrawnText* box = test::find_text(texts, "Anonim istatistik gönder", "sidebar");
        ASSERT_NE(box, nullptr);
        const ConsentState before = app.telemetry.consent_state;
        click(ImVec2(box->min.x - 12, box->centre().y));
        EXPECT_NE(app.telemetry.consent_state, before) << "the checkbox took the click";
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        wheel_to_end(run, sidebar, ImVec2(sidebar->Pos.x + 100, sidebar->Pos.y + 100), 1);
        wheel_to_end(run, central, page_margin, 1);
    }
}

// ---- The footer and the confirmation.

TEST_F(CategoryPage, FooterCountsTheSelectionAndItsButtonsFollowTheJobs) {
    std::string log = frame();
    EXPECT_TRUE(has(log, "0 dosya seçildi")) << log;
    EXPECT_TRUE(has(log, "🗑  0 B temizle"));
    EXPECT_TRUE(has(log, "Gereksiz dosyalar kalıcı silinir, diğerleri çöp kutusuna taşınır."));
    click("footer", "clean");
    EXPECT_FALSE(app.confirm_open) << "nothing selected: disabled";
    click("footer", "select_all");
    EXPECT_TRUE(app.items.empty()) << "empty list: nothing happens";

    show_results({item("/a1", Category::Duplicate, false, 10, 1), item("/a2", Category::Duplicate, false, 10, 1),
                  item("/a3", Category::Duplicate, false, 10, 1), item("/l", Category::Large, false, 2048)},
                 Category::Large);
    // During a scan: cleaning is off, selecting all works, in every category.
    auto [scan_tx, scan_rx] = make_channel<ScanMsg>();
    app.scan_job.emplace(ScanJob{std::move(scan_rx), make_counter()});
    app.phase = ScanPhase::Listing;
    click("footer", "select_all");
    std::vector<bool> flags;
    for (const FoundItem& i : app.items) flags.push_back(i.selected);
    EXPECT_EQ(flags, (std::vector<bool>{false, true, true, true}));
    log = frame();
    EXPECT_TRUE(has(log, "3 dosya seçildi")) << log;
    EXPECT_TRUE(has(log, "🗑  2.0 KB temizle")) << "20 B + 2048 B";
    click("footer", "clean");
    EXPECT_FALSE(app.confirm_open) << "no clean while a scan runs";
    app.scan_job.reset();
    app.phase = ScanPhase::Done;

    // During a deletion: the progress in place of the button, "select all" off.
    auto [tx, rx] = make_channel<CleanResult>();
    Counter progress = make_counter();
    progress->store(3);
    app.clean_job.emplace(CleanJob{std::move(rx), progress, 10});
    for (size_t i = 0; i < app.items.size(); ++i) app.items.set_selected(i, false);
    log = frame();
    EXPECT_TRUE(has(log, "Siliniyor… 3/10")) << log;
    EXPECT_FALSE(has(log, "🗑  0 B temizle")) << "no clean button meanwhile";
    click("footer", "select_all");
    for (const FoundItem& i : app.items) EXPECT_FALSE(i.selected) << "select all is off while deleting";

    app.status = "✔ 2 öğe temizlendi, 2.0 KB yer açıldı";
    log = frame();
    EXPECT_TRUE(has(log, app.status)) << "the status replaces the hint";
    EXPECT_FALSE(has(log, "Gereksiz dosyalar kalıcı silinir"));
}

TEST_F(CategoryPage, ConfirmationSplitsPermanentAndRecycleBinAndCancelChangesNothing) {
    struct Case {
        std::vector<FoundItem> items;
        bool red_line, bin_line;
        const char* total;
    } cases[] = {
        {{item("/j1", Category::Junk, true, 1000), item("/j2", Category::Junk, true, 24)}, true, false,
         "2 öğe, toplam 1.0 KB."},
        {{item("/l", Category::Large, true, 2048), item("/j", Category::Junk, false)}, false, true,
         "1 öğe, toplam 2.0 KB."},
        {{item("/l", Category::Large, true, 2048), item("/j", Category::Junk, true, 1024)}, true, true,
         "2 öğe, toplam 3.0 KB."},
    };
    for (const Case& c : cases) {
        show_results(c.items, Category::Large);
        click("footer", "clean");
        ASSERT_TRUE(app.confirm_open);
        const std::string log = frame();
        EXPECT_TRUE(has(log, "🗑  Dosyalar temizlensin mi?")) << log;
        EXPECT_TRUE(has(log, c.total)) << log;
        EXPECT_EQ(has(log, "kalıcı olarak silinecek. Önbellekler gerektiğinde yeniden oluşur."), c.red_line) << log;
        EXPECT_EQ(has(log, "çöp kutusuna taşınacak, geri alınabilir."), c.bin_line) << log;
        ImGuiWindow* dialog = window("confirm");
        ASSERT_NE(dialog, nullptr);
        EXPECT_LT(dialog->Size.y, 320.0f) << "the dialog is as high as its contents";
        EXPECT_NEAR(dialog->Size.x, 380.0f + 2 * 24.0f, 2.0f);
        click("confirm", "cancel_clean");
        EXPECT_FALSE(app.confirm_open);
        EXPECT_EQ(app.items.all(), c.items) << "cancel changes nothing";
        EXPECT_FALSE(app.clean_job);
    }
    show_results({item("/l", Category::Large, true, 2048), item("/j", Category::Junk, true, 1024)}, Category::Large);
    // Sized right on its first shown frame: the window waits for no further frames to settle.
    app.confirm_open = true;
    frame();
    const std::string log = frame();
    ASSERT_NE(window("confirm"), nullptr);
    EXPECT_LT(window("confirm")->Size.y, 320.0f);
    EXPECT_TRUE(has(log, "• 1 gereksiz öğe (1.0 KB) kalıcı olarak silinecek. Önbellekler gerektiğinde yeniden oluşur."));
    EXPECT_TRUE(has(log, "• 1 dosya (2.0 KB) çöp kutusuna taşınacak, geri alınabilir."));
}

TEST_F(CategoryPage, TemizleHandsTheSelectionToTheDeletionJobAndTheOutcomeComesBack) {
    test::TempDir dir;
    test::write_file(dir / "cache.tmp", std::string(300, 'x'));
    test::write_file(dir / "keep.tmp", "k");
    show_results({item((dir / "cache.tmp").string(), Category::Junk, true, 300),
                  item((dir / "keep.tmp").string(), Category::Junk, false, 1)},
                 Category::Junk);
    click("footer", "clean");
    ASSERT_TRUE(app.confirm_open);
    click("confirm", "confirm_clean");
    EXPECT_FALSE(app.confirm_open);
    ASSERT_EQ(app.items.size(), 1u) << "only the unselected items stay in the list";
    EXPECT_EQ(app.items[0].path, dir / "keep.tmp");
    for (int i = 0; i < 3000 && app.clean_job; ++i) {
        std::this_thread::sleep_for(20ms);
        frame();
    }
    EXPECT_FALSE(app.clean_job) << "the outcome arrived";
    EXPECT_GE(gui->immediate(), 1) << "the worker asked for a repaint";
    EXPECT_FALSE(std::filesystem::exists(dir / "cache.tmp")) << "junk is deleted for good";
    EXPECT_TRUE(std::filesystem::exists(dir / "keep.tmp"));
    EXPECT_TRUE(has(frame(), "✔ 1 öğe temizlendi, 300 B yer açıldı"));
}

TEST_F(CategoryPage, AFailureReasonCutShortInTheFooterShowsWholeOnHover) {
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    const std::string reason = "/home/user/Belgeler/arşiv/çok uzun bir klasör adı/rapor-2024.pdf: Permission denied";
    app.status = "✔ 2 öğe temizlendi, 2.0 KB yer açıldı · 1 öğe tamamen silinemedi: " + reason;
    frame();
    frame();
    const std::vector<test::DrawnText> texts = test::drawn_texts();
    const test::DrawnText* line = nullptr;
    for (const test::DrawnText& t : texts)
        if (t.window == "footer" && t.text.rfind(test::squeeze("✔ 2 öğe"), 0) == 0) line = &t;
    ASSERT_NE(line, nullptr) << "the status line is in the footer";
    EXPECT_EQ(line->text.find(test::squeeze(reason)), std::string::npos) << "cut short: " << line->text;
    EXPECT_TRUE(has(line->text, "…"));
    EXPECT_EQ(test::joined_text(texts, "Tooltip"), "") << "no hover text before the pointer comes";

    ImGui::GetIO().MousePos = line->centre();
    frame();
    frame();
    EXPECT_TRUE(has(test::joined_text(test::drawn_texts(), "Tooltip"), app.status)) << "the whole text on hover";
}

// Another category's list opens at its top in the first frame it is shown, wherever the list was scrolled.
TEST_F(CategoryPage, TheListStartsAtItsTopWhenTheCategoryChanges) {
    std::vector<FoundItem> items;
    for (int i = 0; i < 60; ++i) {
        items.push_back(item("/h/j" + std::to_string(i) + ".log", Category::Junk, false));
        items.push_back(item("/h/d" + std::to_string(i) + ".zip", Category::OldDownload, false));
    }
    show_results(std::move(items), Category::Junk);
    frame();
    frame();
    ImGuiWindow* list = window("result_list");
    ASSERT_NE(list, nullptr);
    ImGui::SetScrollY(list, list->ScrollMax.y / 2);
    frame();
    ASSERT_GT(window("result_list")->Scroll.y, 0.0f);
    app.category = Category::OldDownload;  // as a click on its sidebar entry sets it
    const std::string log = frame();
    EXPECT_EQ(window("result_list")->Scroll.y, 0.0f);
    EXPECT_TRUE(has(log, "d0.zip")) << "the first row is drawn in that frame";
}

// After a window too low for the sidebar grows high enough, the sidebar has no scroll bar in the first
// frame at the new size.
TEST_F(CategoryPage, TheSidebarDropsItsScrollBarInTheFirstFrameItFits) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(760, 420);
    for (int i = 0; i < 3; ++i) frame();
    ImGuiWindow* sidebar = window("sidebar");
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(sidebar->ScrollbarY) << "the sidebar does not fit 420 points";
    ImGui::SetScrollY(sidebar, sidebar->ScrollMax.y);
    frame();
    io.DisplaySize = ImVec2(1080, 700);
    frame();
    EXPECT_FALSE(window("sidebar")->ScrollbarY);
    EXPECT_EQ(window("sidebar")->Scroll.y, 0.0f);
    io.DisplaySize = ImVec2(760, 420);
    frame();
    frame();
    EXPECT_TRUE(window("sidebar")->ScrollbarY) << "and it scrolls again when it no longer fits";
}

TEST_F(CategoryPage, LightStyleDrawsTheSamePage) {
    app.dark = false;
    show_results({item("/a", Category::Junk, true)}, Category::Junk);
    frame();
    const std::string log = frame();
    EXPECT_TRUE(has(log, "Gereksiz dosyalar"));
    EXPECT_TRUE(has(log, "1 dosya seçildi"));
}

}  // namespace
}  // namespace kovalith
