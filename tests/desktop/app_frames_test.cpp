// Headless frames of the desktop App: what each frame applies from the workers, the events it sends, the
// repaints it asks for, the panels and the modal dialogs.
#include <algorithm>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "app.h"
#include "desktop_fixture.h"
#include "telemetry/sender.h"
#include "workers.h"

// Exact comparison of both coordinates, so EXPECT_EQ can check panel corners, which land on whole
// numbers here; PrintTo below makes gtest print a failing ImVec2 as "(x, y)" instead of raw bytes.
inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }
inline void PrintTo(const ImVec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }

namespace kovalith {
namespace {

using namespace std::chrono_literals;

// A started App in a fake home, its frames run headless; statistics events are recorded, never sent.
class AppFrames : public test::DesktopTest {
protected:
    // The "kind" of each recorded statistics event in the order sent, "" where the field is
    // absent; comparing the whole vector catches a second send of the same event as well as a
    // missing one.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.value("kind", ""));
        return out;
    }
    // Looks through ImGui's stack of open popups for a window whose name contains `name`. The
    // match is on a substring, so "consent" finds any open popup window with that text anywhere in
    // its name. Entries with no window yet are skipped.
    static bool popup_open(const char* name) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiPopupData& p : g.OpenPopupStack)
            if (p.Window != nullptr && std::string(p.Window->Name).find(name) != std::string::npos) return true;
        return false;
    }
};

// Without a folder argument the folder is the fake home and no scan is requested, so even a full
// frame starts no scan job.
TEST_F(AppFrames, StartsWithTheProfileFolderAndNoScan) {
    App app = start();
    EXPECT_EQ(app.folder, home.dir.path.string());
    EXPECT_FALSE(app.scan_requested);
    EXPECT_EQ(app.phase, ScanPhase::Done);
    EXPECT_EQ(app.category, Category::Duplicate);
    EXPECT_EQ(app.page, Page::Categories);
    EXPECT_EQ(app.telemetry.consent_state, ConsentState::NotAsked);
    EXPECT_TRUE(app.applock_config.locked_apps.empty());
    EXPECT_FALSE(app.applock_state) << "no app-lock service exists";
    EXPECT_FALSE(app.logo) << "no renderer, no texture";
    imgui.frame(app);
    EXPECT_FALSE(app.scan_job);
}

// Only argv[1] counts, stored exactly as typed: blanks are kept and an empty argument still
// requests a scan. Trimming and the folder check wait for the first frame.
TEST_F(AppFrames, TheFirstArgumentAloneReplacesTheFolderAsTyped) {
    App app = start({"kovalith", " /some where ", "/ignored"});
    EXPECT_EQ(app.folder, " /some where ");
    EXPECT_TRUE(app.scan_requested);
    App empty = start({"kovalith", ""});
    EXPECT_EQ(empty.folder, "");
    EXPECT_TRUE(empty.scan_requested);
}

// The icon reaches the texture callback as 256 × 256 RGBA, 256·256·4 = 262144 bytes, and the
// callback runs once, inside create. The texture id it returns only needs to be carried into
// app.logo.
TEST_F(AppFrames, TheLogoTextureIsMadeFromTheIcon) {
    int calls = 0;
    App app = App::create(gui, icon, {"kovalith"}, [&](const RgbaImage& image) -> std::optional<Texture> {
        ++calls;
        EXPECT_EQ(image.width, 256);
        EXPECT_EQ(image.pixels.size(), 256u * 256u * 4u);
        return Texture{reinterpret_cast<ImTextureID>(intptr_t(7)), image.width, image.height};
    });
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(app.logo);
    EXPECT_EQ(app.logo->width, 256);
}

// With consent declined, the hardware list is still stored and its receiver dropped, but nothing
// is sent. Once consent is granted, the first frame sends "open" and open_sent stops the second
// frame from sending it again.
TEST_F(AppFrames, OpenEventWaitsForConsentAndHardwareAndGoesOutOnce) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Declined;
    hardware_tx->send({HwComponent{"İşlemci", "Intel", "Core i5", "4 çekirdek"}});
    imgui.frame(app);
    ASSERT_TRUE(app.hardware);
    EXPECT_FALSE(app.hardware_rx) << "the list ends the pending inventory";
    EXPECT_TRUE(events.empty()) << "declined: no event";

    // Agreed later in the run: the first frame with both sends it, later frames do not.
    app.telemetry.consent_state = ConsentState::Granted;
    imgui.frame(app);
    imgui.frame(app);
    EXPECT_EQ(kinds(), std::vector<std::string>{"open"});
    EXPECT_EQ(events[0]["client"], "gui");
    EXPECT_EQ(events[0]["specs"].size(), 1u);
    EXPECT_TRUE(app.open_sent);
}

// Consent alone is not enough: "open" waits for the hardware list, and an empty list counts as
// arrived.
TEST_F(AppFrames, OpenEventWaitsForTheHardwareListWhenConsentIsThere) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Granted;
    imgui.frame(app);
    EXPECT_TRUE(events.empty()) << "no hardware list yet";
    hardware_tx->send({});
    imgui.frame(app);
    EXPECT_EQ(kinds(), std::vector<std::string>{"open"});
}

// Two frames are needed before the popup shows. The mouse is pressed and released over two frames
// at (5, 5), outside the dialog, and it stays; it closes on the first frame after the state
// changes.
TEST_F(AppFrames, ConsentDialogShowsUntilAnswered) {
    App app = start();
    imgui.frame(app);
    imgui.frame(app);
    EXPECT_TRUE(popup_open("consent"));
    // A click outside does not close it.
    ImGui::GetIO().MousePos = ImVec2(5, 5);
    ImGui::GetIO().MouseDown[0] = true;
    imgui.frame(app);
    ImGui::GetIO().MouseDown[0] = false;
    imgui.frame(app);
    EXPECT_TRUE(popup_open("consent"));
    app.telemetry.consent_state = ConsentState::Granted;
    imgui.frame(app);
    EXPECT_FALSE(popup_open("consent")) << "gone on the first frame after an answer";
}

TEST_F(AppFrames, ConfirmDialogClosesOnEscapeOrAClickOutside) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Declined;
    ImGuiIO& io = ImGui::GetIO();
    // The same check runs twice: pass 0 closes with Escape, pass 1 with a press at (5, 5) outside
    // the dialog. Both inputs are released after the frame that reads them, so the next pass
    // starts with nothing held.
    for (int way = 0; way < 2; ++way) {
        app.confirm_open = true;
        imgui.frame(app);
        imgui.frame(app);
        ASSERT_TRUE(popup_open("confirm"));
        imgui.frame(app);
        EXPECT_TRUE(app.confirm_open) << "stays open without a request";
        if (way == 0) {
            // This uses ImGui's KeysDown/KeyMap input arrays, with Escape mapped through KeyMap.
            io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
        } else {
            io.MousePos = ImVec2(5, 5);
            io.MouseDown[0] = true;
        }
        imgui.frame(app);
        io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
        io.MouseDown[0] = false;
        // The flag clears in the frame that takes the input. The popup window itself is checked
        // only one frame later.
        EXPECT_FALSE(app.confirm_open) << (way == 0 ? "Escape" : "click outside");
        imgui.frame(app);
        EXPECT_FALSE(popup_open("confirm"));
    }
}

// Three frames bring up both popups: the confirm dialog and, with consent still NotAsked, the
// consent dialog stacked above it. Escape goes only to the consent dialog, so confirm_open
// survives.
TEST_F(AppFrames, ConsentShowsAboveAnOpenConfirmDialog) {
    App app = start();
    app.confirm_open = true;
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < 3; ++i) imgui.frame(app);
    EXPECT_TRUE(popup_open("confirm"));
    EXPECT_TRUE(popup_open("consent"));
    // Escape reaches only the topmost dialog, which ignores it.
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
    imgui.frame(app);
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
    EXPECT_TRUE(app.confirm_open);
}

// Staying on the AppLock page keeps the unlock. The first frame on any other page clears
// settings_unlocked and empties the typed password.
TEST_F(AppFrames, LeavingTheAppLockPageLocksItsSettingsAgain) {
    App app = start();
    app.page = Page::AppLock;
    app.settings_unlocked = true;
    app.password_input = "geheim";
    imgui.frame(app);
    EXPECT_TRUE(app.settings_unlocked) << "still on the page";
    app.page = Page::Hardware;
    imgui.frame(app);
    EXPECT_FALSE(app.settings_unlocked);
    EXPECT_EQ(app.password_input, "");
}

// Helper for a found item. The 0 is its duplicate group, so none of these items is grouped.
FoundItem item(const char* path, Category category, bool selected, uint64_t size = 100) {
    return FoundItem{path, size, 0, selected, category};
}

// Both waiting messages are drained in one frame. Each is a full snapshot, so the items come from
// the last one (2 items, not 1 + 2), and so does the phase.
TEST_F(AppFrames, EveryWaitingScanMessageIsAppliedInOneFrame) {
    App app = start();
    auto [tx, rx] = make_channel<ScanMsg>();
    app.scan_job.emplace(ScanJob{std::move(rx), make_counter()});
    tx.send(ScanMsg{ScanPhase::Listing, {item("/h/a.log", Category::Junk, true)}});
    tx.send(ScanMsg{ScanPhase::Comparing,
                    {item("/h/a.log", Category::Junk, true), item("/h/big.iso", Category::Large, false, 600u << 20)}});
    imgui.frame(app);
    EXPECT_EQ(app.items.size(), 2u);
    EXPECT_EQ(app.phase, ScanPhase::Comparing);
    EXPECT_TRUE(app.has_results);
    EXPECT_TRUE(app.scan_job) << "still running";
}

// The counter is read once, when Done arrives: it reads 42 then. The 99 stored afterwards is never
// read because the job is already gone. take_delayed() first clears the repaint requests left over
// from start, so the final check sees only what came after Done.
TEST_F(AppFrames, DoneTakesTheCounterEndsTheJobAndSendsTheScanEventOnce) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Granted;
    Counter seen = make_counter();
    auto [tx, rx] = make_channel<ScanMsg>();
    app.scan_job.emplace(ScanJob{std::move(rx), seen});
    seen->store(42);
    tx.send(ScanMsg{ScanPhase::Done, {item("/h/a.log", Category::Junk, true, 2048)}});
    gui->take_delayed();
    imgui.frame(app);
    seen->store(99);  // a late count changes nothing
    imgui.frame(app);
    EXPECT_FALSE(app.scan_job);
    EXPECT_EQ(app.files_scanned, 42u);
    EXPECT_EQ(app.phase, ScanPhase::Done);
    ASSERT_EQ(kinds(), std::vector<std::string>{"scan"});
    EXPECT_EQ(events[0]["client"], "gui");
    EXPECT_TRUE(gui->take_delayed().empty()) << "no job runs: no repaint asked for";
}

// While the clean job runs, each frame asks for a repaint 100 ms later. In the outcome the failed
// item is put back next to kept.iso, giving 2 items. The 3 handed to the job minus the one failure
// gives the 2 cleaned in the status, and the 2048 freed bytes show as 2.0 KB.
TEST_F(AppFrames, CleanOutcomeSetsTheStatus) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Granted;
    app.items = {item("/h/kept.iso", Category::Large, false)};
    auto [tx, rx] = make_channel<CleanResult>();
    app.clean_job.emplace(CleanJob{std::move(rx), make_counter(), 3});
    gui->take_delayed();
    imgui.frame(app);
    EXPECT_EQ(gui->take_delayed(), std::vector<std::chrono::milliseconds>{100ms}) << "repaints while it runs";
    tx.send(CleanResult{{item("/h/locked.log", Category::Junk, true)},
                        "/h/locked.log: Permission denied (os error 13)", 2048});
    imgui.frame(app);
    EXPECT_FALSE(app.clean_job);
    EXPECT_EQ(app.status, "✔ 2 öğe temizlendi, 2.0 KB yer açıldı · 1 öğe tamamen silinemedi: "
                          "/h/locked.log: Permission denied (os error 13)");
    EXPECT_EQ(app.items.size(), 2u) << "the failed item is back";
    ASSERT_EQ(kinds(), std::vector<std::string>{"clean"});
    EXPECT_EQ(events[0]["client"], "gui");

    // A second job with a count of 1, no failure and 500 bytes: the status has no failure clause,
    // and sizes under 1 KB stay in bytes.
    auto [tx2, rx2] = make_channel<CleanResult>();
    app.clean_job.emplace(CleanJob{std::move(rx2), make_counter(), 1});
    tx2.send(CleanResult{{}, std::nullopt, 500});
    imgui.frame(app);
    EXPECT_EQ(app.status, "✔ 1 öğe temizlendi, 500 B yer açıldı");
}

// The argument loses its surrounding blanks and tab before the check on the first frame. A missing
// folder only sets the status and clears scan_requested; the old list is kept.
TEST_F(AppFrames, FolderArgumentThatIsNotAFolderIsReportedOnTheFirstFrame) {
    App app = start({"kovalith", "  /no/such/folder\t"});
    app.items = {item("/h/a.log", Category::Junk, true)};
    imgui.frame(app);
    EXPECT_FALSE(app.scan_requested);
    EXPECT_FALSE(app.scan_job);
    EXPECT_EQ(app.status, "Klasör bulunamadı: /no/such/folder") << "trimmed";
    EXPECT_EQ(app.items.size(), 1u) << "the list stays";
}

// A real scan: old.log (300 bytes) ends up as the one junk item and notes.txt is counted but not
// listed. The loop polls for up to 6000 frames at 10 ms each, about a minute.
TEST_F(AppFrames, FolderArgumentIsScannedFromTheFirstFrameToDone) {
    test::write_file(home.dir / "scan/old.log", std::string(300, 'x'));
    test::write_file(home.dir / "scan/notes.txt", "keep");
    App app = start({"kovalith", " " + (home.dir / "scan").string() + " "});
    app.status = "earlier";
    app.items = {item("/h/a.log", Category::Junk, true)};
    imgui.frame(app);
    // The scan of two files may already be finished inside this first frame, so either state is
    // accepted.
    ASSERT_TRUE(app.scan_job || app.has_results) << app.status;
    EXPECT_EQ(app.status, "");
    for (int i = 0; i < 6000 && app.scan_job; ++i) {
        std::this_thread::sleep_for(10ms);
        imgui.frame(app);
    }
    ASSERT_FALSE(app.scan_job);
    EXPECT_EQ(app.phase, ScanPhase::Done);
    EXPECT_EQ(app.files_scanned, 2u);
    ASSERT_EQ(app.items.size(), 1u);
    EXPECT_EQ(app.items[0].path, home.dir / "scan/old.log");
    EXPECT_EQ(app.category, Category::Junk) << "switched from the empty Duplicate category";
    EXPECT_GE(gui->immediate(), 1);
}

// start_diskmap trims the folder and keeps the old map until the new one arrives. Each frame while
// the job runs asks for exactly one 100 ms repaint. When the map arrives it replaces the
// navigation stack with an empty one.
TEST_F(AppFrames, DiskMapArrivesAndEndsItsJobAndItsRepaints) {
    App app = start();
    test::write_file(home.dir / "map/a.bin", std::string(3000, 'x'));
    app.folder = "  " + (home.dir / "map").string() + " ";
    app.diskmap = DirNode{"old", {}, 1, true};
    app.diskmap_stack = {0, 2};
    start_diskmap(app, gui);
    ASSERT_TRUE(app.diskmap_job);
    EXPECT_EQ(app.diskmap_folder, home.dir / "map");
    EXPECT_EQ(app.diskmap->name, "old") << "the old map stays until the new one arrives";
    for (int i = 0; i < 6000 && app.diskmap_job; ++i) {
        gui->take_delayed();
        imgui.frame(app);
        if (app.diskmap_job) {
            EXPECT_EQ(gui->take_delayed(), std::vector<std::chrono::milliseconds>{100ms});
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_FALSE(app.diskmap_job);
    EXPECT_EQ(app.diskmap->size, 3000u);
    EXPECT_TRUE(app.diskmap_stack.empty());
    EXPECT_GE(gui->immediate(), 1) << "the worker asks for a repaint after its send";
    gui->take_delayed();
    imgui.frame(app);
    EXPECT_TRUE(gui->take_delayed().empty()) << "nothing runs: no repaint requested";
}

// A missing folder sets only the notice: no job starts and diskmap_folder stays empty.
TEST_F(AppFrames, DiskMapOfAMissingFolderOnlyReportsIt) {
    App app = start();
    app.folder = " /no/such ";
    start_diskmap(app, gui);
    EXPECT_FALSE(app.diskmap_job);
    EXPECT_EQ(app.status, "Klasör bulunamadı: /no/such");
    EXPECT_TRUE(app.diskmap_folder.empty());
}

// A folder-not-found notice stays only until the next action: a measurement that starts, or the end of a
// scan during which it was given.
TEST_F(AppFrames, ANoticeGivesWayToTheNextMeasurementOrTheFinishedScan) {
    App app = start();
    app.folder = "/no/such";
    start_diskmap(app, gui);
    ASSERT_EQ(app.status, "Klasör bulunamadı: /no/such");
    app.folder = home.dir.path.string();
    start_diskmap(app, gui);
    EXPECT_TRUE(app.diskmap_job);
    EXPECT_EQ(app.status, "") << "the measurement that runs replaces the notice";

    // A notice given while a scan runs survives the Comparing snapshot and clears only when Done
    // is applied.
    auto [tx, rx] = make_channel<ScanMsg>();
    app.scan_job.emplace(ScanJob{std::move(rx), make_counter()});
    app.folder = "/no/such";
    start_diskmap(app, gui);  // from the sidebar while the scan runs
    tx.send(ScanMsg{ScanPhase::Comparing, {item("/h/a.log", Category::Junk, true)}});
    imgui.frame(app);
    EXPECT_EQ(app.status, "Klasör bulunamadı: /no/such") << "kept while the scan runs";
    tx.send(ScanMsg{ScanPhase::Done, {item("/h/a.log", Category::Junk, true)}});
    imgui.frame(app);
    EXPECT_EQ(app.status, "");
}

// The error outcome is stored as its text, which shows that error 28 is rendered with the "(os
// error N)" suffix. A later outcome replaces it; the second figure of SpeedTestResult is the read
// rate.
TEST_F(AppFrames, SpeedTestOutcomeIsStoredAsFiguresOrAsErrorText) {
    App app = start();
    auto [tx, rx] = make_channel<SpeedTestOutcome>();
    app.speed_job.emplace(SpeedJob{std::move(rx), make_counter()});
    imgui.frame(app);
    EXPECT_TRUE(app.speed_job);
    tx.send(SpeedTestOutcome{std::nullopt, SystemError(28)});
    imgui.frame(app);
    EXPECT_FALSE(app.speed_job);
    ASSERT_TRUE(app.speed_result);
    EXPECT_EQ(std::get<std::string>(*app.speed_result), "No space left on device (os error 28)");

    auto [tx2, rx2] = make_channel<SpeedTestOutcome>();
    app.speed_job.emplace(SpeedJob{std::move(rx2), make_counter()});
    tx2.send(SpeedTestOutcome{SpeedTestResult{2e9, 3e9}, std::nullopt});
    imgui.frame(app);
    EXPECT_EQ(std::get<SpeedTestResult>(*app.speed_result).read_bps, 3e9);
}

// At the fixture's 1080 × 700 display: a 58-high top bar across the top, a 230-wide sidebar below
// it, and a footer from x 230 to the bottom-right corner. The central panel fills the space
// between them, with 24 points of padding.
TEST_F(AppFrames, PanelsTileTheWindow) {
    App app = start();
    app.telemetry.consent_state = ConsentState::Declined;
    imgui.frame(app);
    imgui.frame(app);
    auto rect = [](const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? ImRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y)) : ImRect();
    };
    const ImRect top = rect("topbar"), side = rect("sidebar"), foot = rect("footer"), centre = rect("central");
    EXPECT_EQ(top.Min, ImVec2(0, 0));
    EXPECT_EQ(top.Max, ImVec2(1080, 58));
    EXPECT_EQ(side.Min, ImVec2(0, 58));
    EXPECT_EQ(side.Max, ImVec2(230, 700));
    EXPECT_EQ(foot.Max, ImVec2(1080, 700));
    EXPECT_EQ(foot.Min.x, 230);
    EXPECT_GE(foot.GetHeight(), 20);
    EXPECT_EQ(centre.Min, ImVec2(230, 58));
    EXPECT_EQ(centre.Max, ImVec2(1080, foot.Min.y));
    EXPECT_EQ(ImGui::FindWindowByName("central")->WindowPadding, ImVec2(24, 24));
}

}  // namespace
}  // namespace kovalith
