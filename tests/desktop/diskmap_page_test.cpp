// The disk-map page: its three states, the header buttons, the path row and the treemap's tiles, clicks
// and the path a right click reveals.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diskmap_page.h"
#include "emoji.h"
#include "panels.h"
#include "desktop_fixture.h"
#include "theme.h"
#include "turkish_locale.h"
#include "workers.h"

namespace kovalith {
namespace {

using namespace std::chrono_literals;
using test::contains;

// A leaf node: no children, the given size, and false in the last field, which `folder` sets to
// true.
DirNode file(std::string name, uint64_t size) { return DirNode{std::move(name), {}, size, false}; }
// A folder's size is the sum of its children's sizes, so a folder with no children weighs 0 B.
DirNode folder(std::string name, std::vector<DirNode> children) {
    uint64_t size = 0;
    for (const DirNode& c : children) size += c.size;
    return DirNode{std::move(name), std::move(children), size, true};
}

// The stack holds child indices from the root. With {0, 0} the path is /r, sub, deep. With {0, 5,
// 0} sub has no child 5, so the path stops at sub and the stack is cut to {0}. With {1, 0} the
// entry c is a file, so the stack is cut to {1}.
TEST(DiskMapPieces, NavigationPathFollowsTheStackAndCutsWhatDoesNotFit) {
    const DirNode root = folder("/r", {folder("sub", {folder("deep", {file("x", 1)})}), file("c", 1)});
    std::vector<size_t> stack{0, 0};
    std::vector<const DirNode*> nav = navigation_path(root, stack);
    ASSERT_EQ(nav.size(), 3u);
    EXPECT_EQ(nav.back()->name, "deep");

    stack = {0, 5, 0};
    nav = navigation_path(root, stack);
    EXPECT_EQ(nav.size(), 2u);
    EXPECT_EQ(stack, std::vector<size_t>{0}) << "cut at the index that fits no child";
    stack = {1, 0};  // a file has no children
    EXPECT_EQ(navigation_path(root, stack).size(), 2u);
    EXPECT_EQ(stack, std::vector<size_t>{1});
}

// The fill scales each channel by the factor, rounds it and caps it at 255. For example 0x39 = 57
// × 0.22 ≈ 12.5 gives 13, and 0x46 = 70 × 2.0 gives 140.
TEST(DiskMapPieces, TileLookAndHoverText) {
    EXPECT_EQ(tile_fill(0x39FF14FF, 0.22), IM_COL32(13, 56, 4, 56));
    EXPECT_EQ(tile_fill(0x39FF14FF, 0.45), IM_COL32(26, 115, 9, 115));
    EXPECT_EQ(tile_fill(0xFF4646FF, 2.0), IM_COL32(255, 140, 140, 255)) << "kept within 255";

    const DirNode sub = folder("sub", {file("a", 3)});
    EXPECT_TRUE(enterable(sub));
    EXPECT_FALSE(enterable(folder("empty", {}))) << "an empty or unreadable folder";
    EXPECT_FALSE(enterable(file("12 küçük öğe", 900))) << "the fold node";
    // The percentage is the node's share of the given total: 3 of 12 is 25.0 and 2048 of 6144 is
    // 33.3. Only an enterable folder gets the line about clicking.
    EXPECT_EQ(tile_hover_text(sub, 12), "sub\n3 B · %25.0\nTıkla: içine gir · Sağ tık: klasörde göster");
    EXPECT_EQ(tile_hover_text(file("a.bin", 2048), 6144), "a.bin\n2.0 KB · %33.3\nSağ tık: klasörde göster");
    EXPECT_EQ(tile_hover_text(file("z", 0), 0), "z\n0 B · %0.0\nSağ tık: klasörde göster") << "no division by 0";
}

// The Turkish locale writes decimals with a comma, yet the hover text must still show 33.3 with a
// point.
TEST(DiskMapPieces, HoverTextKeepsItsPointUnderATurkishLocale) {
    ASSERT_TRUE(test::use_turkish_locale()) << "tr_TR.UTF-8 is not installed (scripts/bootstrap makes it)";
    EXPECT_EQ(tile_hover_text(file("a.bin", 2048), 6144), "a.bin\n2.0 KB · %33.3\nSağ tık: klasörde göster");
}

// A.bin and top.txt exist on disk, while gone.bin and the fold node do not. An entry that is
// missing from disk falls back to the folder shown.
TEST(DiskMapPieces, RevealTargetIsTheEntryOrElseTheShownFolder) {
    test::TempDir dir;
    test::write_file(dir / "sub/a.bin", "abc");
    test::write_file(dir / "top.txt", "x");
    const DirNode root = folder(dir.path.string(), {folder("sub", {file("a.bin", 3), file("gone.bin", 5),
                                                                   file("3 küçük öğe", 7)}),
                                                    file("top.txt", 1)});
    std::vector<size_t> at_root, in_sub{0};
    const std::vector<const DirNode*> top = navigation_path(root, at_root);
    const std::vector<const DirNode*> sub = navigation_path(root, in_sub);
    EXPECT_EQ(reveal_target(dir.path, top, root.children[1]), dir / "top.txt");
    EXPECT_EQ(reveal_target(dir.path, top, root.children[0]), dir / "sub");
    EXPECT_EQ(reveal_target(dir.path, sub, sub.back()->children[0]), dir / "sub/a.bin");
    EXPECT_EQ(reveal_target(dir.path, sub, sub.back()->children[1]), dir / "sub") << "removed since the measurement";
    EXPECT_EQ(reveal_target(dir.path, sub, sub.back()->children[2]), dir / "sub") << "the fold node";
}

// The treemap alone, drawn in a window of its own.
class Treemap : public test::DesktopTest {
protected:
    // A default-built App is enough here. `clicks` keeps what the last call of `frame` returned.
    App app;
    TreemapClicks clicks;

    std::string frame(const DirNode& shown, ImVec2 size = ImVec2(600, 400)) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size);
        // With zero padding, the map starts at the window corner, so screen points equal positions
        // inside the map. The padding is read by Begin, so it is popped only after Begin.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        ImGui::LogToBuffer();
        clicks = diskmap_treemap(app, shown, 0, ImGui::GetFont());
        std::string log = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::End();
        ImGui::Render();
        return log;
    }
    // Presses and releases `button` at `at`; the clicks of the release frame.
    TreemapClicks click(const DirNode& shown, ImVec2 at, int button) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(shown);
        io.MouseDown[button] = true;
        frame(shown);
        TreemapClicks pressed = clicks;
        io.MouseDown[button] = false;
        frame(shown);
        // A reveal is reported in the press frame, so the release frame alone would lose it.
        if (pressed.revealed) clicks.revealed = pressed.revealed;  // the right click counts on the press
        return clicks;
    }
};

TEST_F(Treemap, OnlyTilesLargeEnoughCarryTextsAndEmptyOnesAreSkipped) {
    const DirNode shown = folder("/r", {folder("big", {file("x", 9000)}), file("speck.bin", 2), file("empty", 0)});
    // Only the capture of the second frame is checked.
    frame(shown);
    const std::string log = frame(shown);
    EXPECT_TRUE(contains(log, "big")) << log;
    // 9000 bytes / 1024 ≈ 8.79, shown as 8.8 KB.
    EXPECT_TRUE(contains(log, "8.8 KB")) << log;
    EXPECT_FALSE(contains(log, "speck")) << "a tile too small for texts";
    EXPECT_FALSE(contains(log, "empty"));

    // One child fills the whole area, less the margin.
    const DirNode one = folder("/r", {file("only.iso", 5)});
    // Points 3 px from the corners hit the only tile and a point 1 px in does not. This puts the
    // margin at more than 1 px and at most 3 px on each side.
    EXPECT_EQ(click(one, ImVec2(3, 3), 1).revealed, std::optional<size_t>(0));
    EXPECT_EQ(click(one, ImVec2(597, 397), 1).revealed, std::optional<size_t>(0));
    EXPECT_FALSE(click(one, ImVec2(1, 1), 1).revealed) << "the margin is no tile";
}

TEST_F(Treemap, PrimaryClickEntersFoldersSecondaryRevealsAnyTile) {
    // Sizes 3 : 1 in a wide area: the first child takes the left three quarters.
    const DirNode shown = folder("/r", {folder("sub", {file("x", 3)}), file("f.bin", 1)});
    // In 600 px, a 3 : 1 split gives the folder roughly x 0 to 450, so x 100 hits the folder and x
    // 580 hits the file.
    EXPECT_EQ(click(shown, ImVec2(100, 200), 0).entered, std::optional<size_t>(0));
    EXPECT_FALSE(click(shown, ImVec2(580, 200), 0).entered) << "a file is not entered";
    EXPECT_EQ(click(shown, ImVec2(580, 200), 1).revealed, std::optional<size_t>(1));
    const TreemapClicks right = click(shown, ImVec2(100, 200), 1);
    EXPECT_EQ(right.revealed, std::optional<size_t>(0));
    EXPECT_FALSE(right.entered) << "a right click does not enter";
}

// A name that is not UTF-8 is drawn, not dropped; areas too narrow or too low for a tile's texts draw
// none, and an empty folder draws nothing and has no tile to click.
TEST_F(Treemap, NarrowAreasAndOddNamesDrawWithoutFailing) {
    std::vector<DirNode> many;
    // Forty names, each with an invalid 0xFF byte, sized 1000 down to 961 B. The first one is the
    // largest.
    for (int i = 0; i < 40; ++i) many.push_back(file("f\xFF" + std::to_string(i), 1000 - i));
    many.push_back(file("160 küçük öğe", 10));
    const DirNode shown = folder("/r", std::move(many));
    frame(shown);
    const std::string log = frame(shown);
    // The odd byte is drawn as the replacement character.
    EXPECT_TRUE(contains(log, "f\uFFFD" "0\n1000 B")) << "the largest tile's name and size: " << log;
    // An area 3 px wide, one 2 px high and an empty one must each give an empty capture.
    for (ImVec2 size : {ImVec2(3, 400), ImVec2(600, 2), ImVec2(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        frame(shown, size);
        EXPECT_EQ(frame(shown, size), "");
    }
    const DirNode none = folder("/r", {});
    frame(none);
    EXPECT_EQ(frame(none), "");
    // A folder without children has no tile, so a right click reveals nothing.
    EXPECT_FALSE(click(none, ImVec2(300, 200), 1).revealed);
}

class DiskMapPage : public test::PageFrames {
protected:
    void draw_page() override { diskmap_frame(app, gui); }
    // Running one frame here makes the page's windows exist, so `window` and `locate` can find
    // them in each test.
    void SetUp() override {
        PageFrames::SetUp();
        app.page = Page::DiskMap;
        frame();
    }
    ImGuiWindow* terminal() { return window("diskmap_terminal"); }
    // The screen height of the header row's middle.
    float header_middle() { return terminal()->Pos.y + 16 + 16; }
    // A point over the first crumb of the path row.
    ImVec2 root_crumb() { return ImVec2(terminal()->Pos.x + 16 + 4, terminal()->Pos.y + 16 + 32 + 6 + 6); }
    // The label goes through `remap_tinted` before its ID is looked up, and the search points
    // along the header row.
    std::optional<ImVec2> header_button(const char* label) {
        return locate("diskmap_terminal", remap_tinted(label), header_middle());
    }
};

TEST_F(DiskMapPage, TheFrameLoopDrawsThePageInTheCentralPanel) {
    EXPECT_TRUE(central_panel_shows("diskmap_terminal"));
}

TEST_F(DiskMapPage, WithoutAMapTheFailureLineShowsTheStatus) {
    std::string log = frame();
    EXPECT_TRUE(contains(log, "root@kovalith:~$ du --map")) << log;
    EXPECT_TRUE(contains(log, "[FAIL] ")) << "an empty status: the bare failure line";
    // The blanks around the path are trimmed: the failure line shows /no/such/folder without them.
    app.folder = "  /no/such/folder ";
    const std::optional<ImVec2> map = header_button("▶ Haritala");
    ASSERT_TRUE(map);
    log = click(*map);
    // A folder that does not exist starts no measuring job.
    EXPECT_FALSE(app.diskmap_job);
    EXPECT_TRUE(contains(log, "[FAIL] Klasör bulunamadı: /no/such/folder")) << log;
}

TEST_F(DiskMapPage, MeasuresTheTrimmedFolderAndOpensTheMapAtItsRoot) {
    test::write_file(home.dir / "m/sub/a.bin", std::string(3000, 'a'));
    test::write_file(home.dir / "m/b.bin", std::string(1000, 'b'));
    app.folder = " " + (home.dir / "m").string() + "\t";
    // A stale stack, which opening a new map must clear.
    app.diskmap_stack = {7};
    const std::optional<ImVec2> map = header_button("▶ Haritala");
    ASSERT_TRUE(map);
    click(*map);
    // The job may finish before this check, so either a running job or a finished map passes.
    ASSERT_TRUE(app.diskmap_job || app.diskmap);
    EXPECT_EQ(app.diskmap_folder, home.dir / "m");
    // This waits up to 6000 × 10 ms = 60 s. Each `poll` runs a whole App frame, which takes in the
    // worker's result.
    for (int i = 0; i < 6000 && app.diskmap_job; ++i) {
        std::this_thread::sleep_for(10ms);
        poll();
    }
    ASSERT_FALSE(app.diskmap_job);
    const std::string log = frame();
    // 3000 + 1000 bytes = 4000 / 1024 ≈ 3.9 KB.
    EXPECT_TRUE(contains(log, (home.dir / "m").string() + "  [3.9 KB]")) << log;
    EXPECT_TRUE(contains(log, "sub")) << log;
    EXPECT_TRUE(contains(log, "b.bin")) << log;
    EXPECT_TRUE(app.diskmap_stack.empty());
}

TEST_F(DiskMapPage, WhileMeasuringOnlyTheFieldReacts) {
    // The test keeps `tx` alive and never sends, so the job stays running for the whole test.
    auto [tx, rx] = make_channel<DirNode>();
    const Counter measured = make_counter();
    measured->store(17);
    app.diskmap_job.emplace(DiskmapJob{std::move(rx), measured});
    app.folder = "/tmp";
    std::string log;
    bool on = false, off = false;
    // Forty frames at 1/60 s cover about 0.67 s of the input clock. That is long enough to see the
    // block both shown and hidden.
    for (int i = 0; i < 40; ++i) {
        log = frame();
        ASSERT_TRUE(contains(log, "[....] 17 dosya ölçüldü")) << log;
        (contains(log, "ölçüldü █") ? on : off) = true;
    }
    EXPECT_TRUE(on && off) << "the block blinks; " << log;

    for (const char* label : {"▶ Haritala", "Gözat…"}) {
        const std::optional<ImVec2> button = header_button(label);
        ASSERT_TRUE(button) << label;
        click(*button);
        ASSERT_TRUE(app.diskmap_job);
        // The same counter still in the job shows that no new job replaced it.
        EXPECT_EQ(app.diskmap_job->files_measured, measured) << label << " started nothing";
    }
    const std::optional<ImVec2> field = header_button("##diskmap_folder");
    ASSERT_TRUE(field);
    click(*field);
    // The field was focused by the click, so the typed characters go into `app.folder`.
    ImGui::GetIO().AddInputCharactersUTF8("/x");
    frame();
    frame();
    EXPECT_TRUE(contains(app.folder, "/x") && contains(app.folder, "/tmp")) << "the field still accepts typing: "
                                                                             << app.folder;
}

TEST_F(DiskMapPage, TilesEnterFoldersAndCrumbsGoBackUp) {
    app.diskmap_folder = "/r";
    // Sub weighs 3000 against 1000 for c, and inside sub deep weighs 2000 against 1000 for y. The
    // point at 20 % of the width therefore lands on sub first and on deep next.
    app.diskmap = folder("/r", {folder("sub", {folder("deep", {file("x", 2000)}), file("y", 1000)}), file("c", 1000)});
    frame();
    const ImRect area = terminal()->Rect();
    // Both points sit 60 px above the window's bottom, inside the map.
    const ImVec2 left(area.Min.x + area.GetWidth() * 0.2f, area.Max.y - 60);
    const ImVec2 right(area.Max.x - 30, area.Max.y - 60);

    click(right);
    EXPECT_TRUE(app.diskmap_stack.empty()) << "a file is not entered";
    click(left);
    ASSERT_EQ(app.diskmap_stack, std::vector<size_t>{0});
    std::string log = frame();
    // 3000 / 1024 ≈ 2.93, shown as 2.9 KB. Deep's 2000 / 1024 ≈ 1.95 shows as 2.0 KB.
    EXPECT_TRUE(contains(log, "/r / sub  [2.9 KB]")) << log;
    click(left);
    ASSERT_EQ(app.diskmap_stack, (std::vector<size_t>{0, 0}));
    log = frame();
    EXPECT_TRUE(contains(log, "/r / sub / deep  [2.0 KB]")) << log;

    // The shown folder's own crumb changes nothing; the root's returns to the root.
    click(left);
    // Inside deep, the left point falls on the file x, which cannot be entered.
    EXPECT_EQ(app.diskmap_stack, (std::vector<size_t>{0, 0})) << "the file x is not entered";
    click(root_crumb());
    EXPECT_TRUE(app.diskmap_stack.empty());
    log = frame();
    EXPECT_TRUE(contains(log, "/r  [3.9 KB]")) << log;
    // A click on the root crumb while already at the root keeps the stack empty.
    click(root_crumb());
    EXPECT_TRUE(app.diskmap_stack.empty());

    // Leaving the page and coming back keeps the shown folder.
    click(left);
    app.page = Page::Hardware;
    // `poll` draws the category page whatever page is set, then restores Hardware. The stack
    // survives a frame spent on another page.
    poll();
    app.page = Page::DiskMap;
    EXPECT_TRUE(contains(frame(), "/r / sub  [2.9 KB]"));
}

TEST_F(DiskMapPage, AnEmptyFolderShowsItsPathAndZeroBytes) {
    app.diskmap = folder("/leer", {});
    frame();
    const std::string log = frame();
    EXPECT_TRUE(contains(log, "/leer  [0 B]")) << log;
    // An invalid byte in the root's path and a broken UTF-8 name need only be drawn without
    // failing. Nothing about their text is checked.
    app.diskmap = folder("/bad\xFF", {file("\xC3(", 5)});
    frame();
    frame();
}

}  // namespace
}  // namespace kovalith
