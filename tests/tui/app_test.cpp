/*
 * Drives TuiApp directly: key presses go through handle_key, scan and deletion results arrive
 * through channels and are pulled in by apply_scan_messages and apply_clean_outcome, and drawing
 * brings an out-of-range cursor back onto a real row. Two fake terminals feed keys to run(), one
 * by script and one on a clock of its own, to check when the loop draws, when it ends and which
 * typed-ahead keys it drops. Worker tests scan real temporary folders, often in a child process
 * with HOME and the XDG folders set. EventLog captures the statistics events sent from any thread,
 * and statuses are compared as the exact texts the app shows.
 */
#include "tui_app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <thread>

#include "platform/errors.h"
#include "platform/path_text.h"
#include "scan/walk.h"
#include "screen.h"
#include "telemetry/sender.h"
#include "test_support.h"

namespace kovalith {
namespace {

using std::chrono::milliseconds;

// Cursor moves saturate at this value rather than wrap around.
constexpr size_t kMax = std::numeric_limits<size_t>::max();
const Key kLeft{KeyCode::Left}, kRight{KeyCode::Right}, kUp{KeyCode::Up}, kDown{KeyCode::Down};
const Key kPageUp{KeyCode::PageUp}, kPageDown{KeyCode::PageDown}, kEsc{KeyCode::Esc}, kEnter{KeyCode::Enter};
const Key kTab{KeyCode::Tab}, kBackTab{KeyCode::BackTab};
Key ch(char32_t c) { return Key::character(c); }

// Declined by default, so no consent question opens and no statistics are sent; NotAsked makes the
// app open the consent question on construction. The list is put in directly, with the cursor on
// row 0, so no scan is needed.
TuiApp app_with(std::vector<FoundItem> items, ConsentState consent = ConsentState::Declined) {
    TuiApp app("/f", Telemetry{"11111111-2222-4333-8444-555555555555", consent});
    app.items = std::move(items);
    app.cursor = 0;
    return app;
}

// Three unselected junk items of 10, 20 and 30 bytes. As the tests below show, tab 1 lists the
// junk and tab 0 the duplicates.
std::vector<FoundItem> three_junk() {
    return {{"/f/a.tmp", 10, 0, false, Category::Junk},
            {"/f/b.tmp", 20, 0, false, Category::Junk},
            {"/f/c.tmp", 30, 0, false, Category::Junk}};
}

void draw_once(TuiApp& app) {
    // An 80×24 frame; drawing is what pulls an out-of-range cursor back to the last row of the
    // shown tab.
    CellBuffer frame(80, 24);
    draw(app, frame);
}

// Polls the deletion outcome the way the loop does, for at most a minute.
void wait_for_clean(TuiApp& app) {
    // 6000 turns of 10 ms make the minute. Each apply_clean_outcome drains what the deletion
    // thread has sent and clears clean_job once the outcome is in.
    for (int i = 0; i < 6000 && app.clean_job; ++i) {
        app.apply_clean_outcome();
        if (app.clean_job) std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_FALSE(app.clean_job) << "the deletion sent no outcome";
}

// Collects the statistics events that pass the consent check, from any thread.
struct EventLog {
    Sender<std::string> tx;
    Receiver<std::string> rx;
    EventLog() : EventLog(make_channel<std::string>()) {}
    explicit EventLog(std::pair<Sender<std::string>, Receiver<std::string>> ends)
        : tx(std::move(ends.first)), rx(std::move(ends.second)) {
        // The observer may run on a worker thread, so it forwards each dumped event through the
        // channel, using its own copy of tx.
        set_event_observer([tx = tx](const nlohmann::json& event) { tx.send(event.dump()); });
    }
    // The observer is unset before tx and rx are destroyed, so no later event can reach this log.
    ~EventLog() { set_event_observer({}); }
};

TEST(Keys, RefusalsWhileAScanRuns) {
    auto [tx, rx] = make_channel<ScanMsg>();
    TuiApp app = app_with(three_junk());
    app.items.set_selected(0, true);
    // The scan is still in the Listing phase, so duplicates are not yet compared and deleting must
    // wait.
    app.scan_job = ScanJob{std::move(rx), make_counter()};
    app.phase = ScanPhase::Listing;
    for (Key key : {ch('d'), ch('D')}) {
        app.status.clear();
        EXPECT_FALSE(app.handle_key(key));
        EXPECT_EQ(app.status, "Kopyalar hâlâ karşılaştırılıyor, tarama bitince silebilirsiniz.");
        EXPECT_EQ(app.dialog, TuiDialog::Closed);
    }
    // r while a scan runs does nothing and shows nothing: the same scan stays.
    app.status = "eski";
    EXPECT_FALSE(app.handle_key(ch('r')));
    EXPECT_EQ(app.status, "eski");
    EXPECT_EQ(app.items.size(), 3u);
    // The refusals left the channel working: the next message moves the phase on.
    tx.send(ScanMsg{ScanPhase::Comparing, {}});
    app.apply_scan_messages();
    EXPECT_EQ(app.phase, ScanPhase::Comparing);
}

TEST(Keys, WhileADeletionRunsOnlyMovesSelectionAndStatisticsWork) {
    auto [tx, rx] = make_channel<CleanResult>();
    TuiApp app = app_with(three_junk());
    app.tab = 1;
    // Nothing is ever sent on tx, so the deletion stays in progress for every key below.
    app.clean_job = CleanJob{std::move(rx), make_counter(), 2};
    for (Key key : {ch('d'), ch('D'), ch('r'), ch('q'), kEsc}) {
        app.status.clear();
        // false keeps the loop going, so q and Esc, which end it at other times, are held back as
        // well.
        EXPECT_FALSE(app.handle_key(key)) << "the loop must not end while a deletion runs";
        EXPECT_EQ(app.status, "Silme sürüyor, lütfen bekleyin…");
        EXPECT_EQ(app.dialog, TuiDialog::Closed);
    }
    app.handle_key(kDown);
    EXPECT_EQ(app.cursor, 1u);
    app.handle_key(ch(' '));
    EXPECT_TRUE(app.items[1].selected);
    app.handle_key(ch('a'));
    EXPECT_TRUE(app.items[0].selected && app.items[2].selected);
    app.handle_key(ch('n'));
    EXPECT_FALSE(app.items[0].selected || app.items[1].selected || app.items[2].selected);
    // Statistics start out Declined, so t turns them on; toggling is allowed during a deletion.
    app.handle_key(ch('t'));
    EXPECT_EQ(app.status, "Anonim istatistik: açık");
}

TEST(Keys, QuitAndNothingSelected) {
    TuiApp app = app_with(three_junk());
    app.status = "önceki";
    EXPECT_FALSE(app.handle_key(ch('d')));  // nothing selected: nothing happens
    EXPECT_FALSE(app.handle_key(ch('D')));
    EXPECT_EQ(app.dialog, TuiDialog::Closed);
    EXPECT_EQ(app.status, "önceki");
    // Only a lower-case q and Esc end the loop; Q, Enter, other letters and a non-ASCII letter
    // change nothing, the status included.
    for (Key key : {kEnter, Key{KeyCode::Other}, ch('x'), ch('Q'), ch(U'ş')}) EXPECT_FALSE(app.handle_key(key));
    EXPECT_EQ(app.status, "önceki");
    EXPECT_TRUE(app.handle_key(ch('q')));
    EXPECT_TRUE(app.handle_key(kEsc));
}

TEST(Keys, ConfirmationDialogClosesFirst) {
    TuiApp app = app_with(three_junk());
    app.items.set_selected(1, true);
    EXPECT_FALSE(app.handle_key(ch('d')));
    EXPECT_EQ(app.dialog, TuiDialog::ConfirmClean);
    // Any key other than yes cancels, arrows and Esc included, and does nothing else.
    for (Key key : {kLeft, kEsc, ch('q'), ch('h'), kEnter}) {
        app.dialog = TuiDialog::ConfirmClean;
        // Every key here is something other than a yes. Left does not switch tabs and q does not
        // quit while the question is open.
        EXPECT_FALSE(app.handle_key(key));
        EXPECT_EQ(app.dialog, TuiDialog::Closed);
        EXPECT_EQ(app.status, "Vazgeçildi");
        EXPECT_EQ(app.tab, 0u);
        EXPECT_FALSE(app.clean_job);
    }
    // The dialog is closed again and item 1 is still selected, so D opens the permanent-deletion
    // question.
    app.handle_key(ch('D'));
    EXPECT_EQ(app.dialog, TuiDialog::ConfirmPermanent);
}

TEST(Keys, ConfirmedCleanRemovesAndReportsFailures) {
    test::TempDir dir;
    std::vector<FoundItem> items;
    for (int i = 0; i < 5; ++i) {
        const auto path = dir / ("f" + std::to_string(i) + ".tmp");
        // f1 and f3 are listed but never created, so deleting them fails.
        if (i != 1 && i != 3) test::write_file(path, "x");
        items.push_back({path, 100, 0, true, Category::Junk});
    }
    items.push_back({dir / "kept.tmp", 7, 0, false, Category::Junk});
    test::write_file(dir / "kept.tmp", "k");
    TuiApp app = app_with(items, ConsentState::Granted);
    EventLog log;

    app.status = "önceki";
    app.handle_key(ch('d'));
    // An upper-case E confirms as well.
    app.handle_key(ch('E'));
    EXPECT_EQ(app.dialog, TuiDialog::Closed);
    ASSERT_TRUE(app.clean_job);
    EXPECT_EQ(app.status, "");
    EXPECT_EQ(app.items.size(), 1u);  // the selected items are out of the list while they are deleted
    wait_for_clean(app);

    const std::string missing = path_display(dir / "f1.tmp");
    // f0, f2 and f4 are removed: 3 × 100 B = 300 B. The two failures are counted after the comma
    // and then listed with their reasons.
    EXPECT_EQ(app.status.substr(0, app.status.find(": ") + 2),
              "3 öğe temizlendi (300 B), 2 tamamen silinemedi: ");
    EXPECT_NE(app.status.find(missing + ": "), std::string::npos) << app.status;
    // Failed items come back after the item that was kept, in list order and still selected, ready
    // for another try.
    ASSERT_EQ(app.items.size(), 3u);
    EXPECT_EQ(app.items[0].path, dir / "kept.tmp");
    EXPECT_EQ(app.items[1].path, dir / "f1.tmp");
    EXPECT_EQ(app.items[2].path, dir / "f3.tmp");
    EXPECT_TRUE(app.items[1].selected && app.items[2].selected);
    EXPECT_FALSE(std::filesystem::exists(dir / "f0.tmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.tmp"));

    // The clean event counts only what was removed, 3 files and 300 bytes, and leaves the failures
    // out.
    const auto event = nlohmann::json::parse(log.rx.try_recv().value_or("{}"));
    EXPECT_EQ(event.value("kind", ""), "clean");
    EXPECT_EQ(event.value("client", ""), "tui");
    EXPECT_EQ(event.value("files", 0), 3);
    EXPECT_EQ(event.value("bytes", 0), 300);
}

// "D" removes every selected item for good, those that "d" sends to the trash included. "d" beside it
// shows that the fake home's trash takes files here, so an empty trash after "D" means it was bypassed.
TEST(Keys, PermanentDeletionBypassesTheTrashForEveryCategory) {
    // The trash's files folder lies under the test environment's XDG_DATA_HOME.
    const std::filesystem::path trash_files = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash/files";
    test::TempDir dir;
    const struct {
        char32_t key;
        const char* prefix;
        TuiDialog dialog;
        bool to_trash;
    } runs[] = {
        {U'd', "trashed", TuiDialog::ConfirmClean, true},
        {U'D', "gone", TuiDialog::ConfirmPermanent, false},
    };
    for (const auto& run : runs) {
        std::vector<FoundItem> items;
        for (Category category : {Category::Duplicate, Category::OldDownload, Category::Large}) {
            // The category number in the file name keeps the three files apart within a run, and
            // the prefix keeps the two runs apart.
            const auto path = dir / (std::string(run.prefix) + std::to_string(static_cast<int>(category)) + ".bin");
            test::write_file(path, "data");
            // Duplicates get group 1 and the other categories group 0.
            items.push_back({path, 4, category == Category::Duplicate ? 1u : 0u, true, category});
        }
        TuiApp app = app_with(items);
        app.handle_key(ch(run.key));
        ASSERT_EQ(app.dialog, run.dialog);
        app.handle_key(ch('e'));
        wait_for_clean(app);
        // 3 files × 4 bytes = 12 B, whichever key deleted them.
        EXPECT_EQ(app.status, "3 öğe temizlendi (12 B)") << run.prefix;
        EXPECT_TRUE(app.items.empty()) << run.prefix;
        for (const FoundItem& item : items) {
            EXPECT_FALSE(std::filesystem::exists(item.path)) << item.path;
            EXPECT_EQ(std::filesystem::exists(trash_files / item.path.filename()), run.to_trash)
                << item.path.filename() << (run.to_trash ? " is not in the trash" : " went to the trash");
        }
    }
}

TEST(Keys, ConsentAnswers) {
    struct Case {
        Key key;
        TuiDialog dialog;
        ConsentState consent;
    };
    const Case cases[] = {
        {ch('e'), TuiDialog::Closed, ConsentState::Granted}, {ch('Y'), TuiDialog::Closed, ConsentState::Granted},
        {ch('h'), TuiDialog::Closed, ConsentState::Declined}, {ch('N'), TuiDialog::Closed, ConsentState::Declined},
        {kEsc, TuiDialog::Closed, ConsentState::Declined},    {ch('q'), TuiDialog::Consent, ConsentState::NotAsked},
        {kDown, TuiDialog::Consent, ConsentState::NotAsked},  {kRight, TuiDialog::Consent, ConsentState::NotAsked},
    };
    for (const Case& c : cases) {
        TuiApp app = app_with(three_junk(), ConsentState::NotAsked);
        EXPECT_EQ(app.dialog, TuiDialog::Consent);
        EXPECT_FALSE(app.handle_key(c.key));
        EXPECT_EQ(app.dialog, c.dialog);
        EXPECT_EQ(app.telemetry.consent_state, c.consent);
        EXPECT_EQ(app.cursor, 0u);  // the list cannot move while the question is open
        EXPECT_EQ(app.tab, 0u);
    }
}

TEST(Keys, ConsentToggleAndItsFile) {
    TuiApp app = app_with({}, ConsentState::Granted);
    // t switches between Granted and Declined and writes the file every time, as the two lines
    // that telemetry_file_text gives.
    app.handle_key(ch('t'));
    EXPECT_EQ(app.telemetry.consent_state, ConsentState::Declined);
    EXPECT_EQ(app.status, "Anonim istatistik: kapalı");
    const auto file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "kovalith" / "telemetry";
    EXPECT_EQ(test::read_file(file), app.telemetry.install_id + "\nno\n");
    app.handle_key(ch('t'));
    EXPECT_EQ(app.telemetry.consent_state, ConsentState::Granted);
    EXPECT_EQ(app.status, "Anonim istatistik: açık");
    EXPECT_EQ(test::read_file(file), app.telemetry.install_id + "\nyes-hw\n");
}

TEST(Keys, CursorMovesAreBroughtBackByDrawing) {
    TuiApp app = app_with(three_junk());
    app.tab = 1;
    app.cursor.reset();
    // handle_key only changes the cursor number and leaves the range check to drawing. With no
    // cursor, PageDown counts from row 0 and gives 20.
    app.handle_key(kPageDown);
    EXPECT_EQ(app.cursor, 20u);
    draw_once(app);
    EXPECT_EQ(app.cursor, 2u);  // PageDown stops on the last row
    app.cursor = kMax - 5;
    // kMax - 5 + 20 would overflow, so the cursor stops at kMax; a further Down stays there as
    // well.
    app.handle_key(kPageDown);
    EXPECT_EQ(app.cursor, kMax);  // saturates
    app.handle_key(ch('j'));
    EXPECT_EQ(app.cursor, kMax);
    draw_once(app);
    EXPECT_EQ(app.cursor, 2u);
    app.handle_key(kPageUp);
    // PageUp from row 2 stops at row 0 rather than wrapping below it.
    EXPECT_EQ(app.cursor, 0u);
    app.handle_key(kUp);
    EXPECT_EQ(app.cursor, 0u);
    app.cursor.reset();
    app.handle_key(ch('k'));  // Up from no cursor marks the last row
    EXPECT_EQ(app.cursor, kMax);
    draw_once(app);
    EXPECT_EQ(app.cursor, 2u);
    app.cursor.reset();
    // PageUp with no cursor lands on row 0.
    app.handle_key(kPageUp);
    EXPECT_EQ(app.cursor, 0u);
}

TEST(Keys, TabsWrapAndPutTheCursorOnTheFirstRow) {
    TuiApp app = app_with(three_junk());
    app.cursor = 2;
    // Four tabs that wrap. Traced: Left 0→3, BackTab 3→2, Right 2→3, Tab 3→0, Right 0→1. Every
    // change puts the cursor on row 0, whatever it was before.
    const std::pair<Key, unsigned> moves[] = {{kLeft, 3}, {kBackTab, 2}, {kRight, 3}, {kTab, 0}, {kRight, 1}};
    for (const auto& [key, tab] : moves) {
        app.cursor = 2;
        app.handle_key(key);
        EXPECT_EQ(app.tab, tab);
        EXPECT_EQ(app.cursor, 0u);
    }
}

TEST(Keys, SpaceFlipsTheRowUnderTheCursorOnly) {
    // Tab 0 lists the duplicates d1 and d2 as rows 0 and 1; the junk item is on another tab.
    TuiApp app = app_with({{"/f/d1", 40000, 1, false, Category::Duplicate},
                           {"/f/j", 5, 0, false, Category::Junk},
                           {"/f/d2", 40000, 1, false, Category::Duplicate}});
    app.cursor = 1;
    // Space flips the item under the cursor and moves the cursor one row down, from 1 to 2.
    app.handle_key(ch(' '));
    EXPECT_TRUE(app.items[2].selected);  // row 1 of the duplicates is item 2
    EXPECT_EQ(app.cursor, 2u);
    app.cursor = 1;
    app.handle_key(ch(' '));
    EXPECT_FALSE(app.items[2].selected);

    // An empty category: nothing flips and the cursor does not move.
    app.tab = 2;
    app.cursor = 0;
    app.handle_key(ch(' '));
    EXPECT_EQ(app.cursor, 0u);
    EXPECT_FALSE(app.items[0].selected || app.items[1].selected || app.items[2].selected);
    // With no cursor, Space does nothing and the cursor stays unset.
    app.cursor.reset();
    app.handle_key(ch(' '));
    EXPECT_EQ(app.cursor, std::nullopt);

    // a keeps the first copy of each group unselected.
    app.tab = 0;
    app.handle_key(ch('a'));
    EXPECT_FALSE(app.items[0].selected);
    EXPECT_TRUE(app.items[2].selected);
    // The junk item is on another tab, so a leaves it as it was.
    EXPECT_FALSE(app.items[1].selected);
}

TEST(ScanMessages, TheFirstSnapshotPutsTheCursorOnRowZeroAndDoneEndsTheScan) {
    auto [tx, rx] = make_channel<ScanMsg>();
    TuiApp app = app_with({}, ConsentState::Granted);
    app.cursor.reset();
    app.scan_job = ScanJob{std::move(rx), make_counter()};
    EventLog log;

    const FoundItem a{"/f/a.log", 10, 0, false, Category::Junk};
    const FoundItem b{"/f/b.log", 20, 0, false, Category::Junk};
    tx.send(ScanMsg{ScanPhase::Listing, {a}});
    app.apply_scan_messages();
    EXPECT_EQ(app.cursor, 0u);  // the list it replaced was empty
    EXPECT_EQ(app.phase, ScanPhase::Listing);
    // Moved by hand to see whether later snapshots touch the cursor.
    app.cursor = 1;

    tx.send(ScanMsg{ScanPhase::Comparing, {a, b}});
    // Both messages are applied in one call. Done, the last, ends the job and sends the scan
    // event, since consent is granted.
    tx.send(ScanMsg{ScanPhase::Done, {b, a}});
    app.apply_scan_messages();
    EXPECT_FALSE(app.scan_job);
    EXPECT_EQ(app.phase, ScanPhase::Done);
    EXPECT_EQ(app.cursor, 1u) << "a list that replaced items leaves the cursor";
    EXPECT_EQ(app.items.size(), 2u);

    const auto event = nlohmann::json::parse(log.rx.try_recv().value_or("{}"));
    EXPECT_EQ(event.value("kind", ""), "scan");
    EXPECT_EQ(event.value("client", ""), "tui");
}

// The shown category empty when it was drawn (no cursor), then rows come: by a scan whose Comparing
// snapshot holds no copies yet and whose Done list does, or by a deletion whose failed items come back.
// The cursor lands on the first of them, so Down then Space flips the second row.
TEST(ScanMessages, RowsThatComeToAnEmptyCategoryGetTheCursorOnTheirFirstRow) {
    const FoundItem junk{"/f/old.tmp", 5, 0, true, Category::Junk};
    // 600u << 20 is 629145600 bytes, which puts the item in the Large category.
    const FoundItem large{"/f/big.iso", 600u << 20, 0, false, Category::Large};
    const FoundItem copy1{"/f/a/copy1.bin", 40960, 1, false, Category::Duplicate};
    const FoundItem copy2{"/f/b/copy2.bin", 40960, 1, false, Category::Duplicate};
    for (const bool by_deletion : {false, true}) {
        SCOPED_TRACE(by_deletion ? "failed items of a deletion" : "the scan's Done list");
        TuiApp app = app_with({});
        app.cursor.reset();
        if (by_deletion) {
            // With junk and large items only, the duplicates tab on show is empty, so drawing
            // leaves no cursor; the failed copies then come back with the outcome.
            app.items = std::vector<FoundItem>{junk, large};
            auto [tx, rx] = make_channel<CleanResult>();
            app.clean_job = CleanJob{std::move(rx), make_counter(), 2};
            draw_once(app);
            // The two copies are the failed items this outcome returns, together with its error
            // text.
            tx.send(CleanResult{{copy1, copy2}, "/f/a/copy1.bin: busy", 0});
            app.apply_clean_outcome();
        } else {
            auto [tx, rx] = make_channel<ScanMsg>();
            app.scan_job = ScanJob{std::move(rx), make_counter()};
            tx.send(ScanMsg{ScanPhase::Comparing, {junk, large}});
            app.apply_scan_messages();
            draw_once(app);
            EXPECT_EQ(app.cursor, std::nullopt) << "no copies yet: the drawn list has no row to mark";
            tx.send(ScanMsg{ScanPhase::Done, {copy1, copy2, junk, large}});
            app.apply_scan_messages();
        }
        // Drawing now gives the duplicates tab its first row, so Down followed by Space must flip
        // the second copy and not the first.
        draw_once(app);
        ASSERT_EQ(app.cursor, 0u);
        app.handle_key(kDown);
        app.handle_key(ch(' '));
        // rows(category) maps the rows shown on a tab to indices into items.
        EXPECT_FALSE(app.items[app.items.rows(Category::Duplicate)[0]].selected);
        EXPECT_TRUE(app.items[app.items.rows(Category::Duplicate)[1]].selected);
    }
}

TEST(Workers, RescanEmptiesTheListAndFinishesWithDone) {
    test::TempDir dir;
    test::write_file(dir / "a.tmp", "12345");
    TuiApp app = app_with({{"/old", 1, 0, true, Category::Large}});
    app.folder = dir.path;
    // r empties the list at once and starts a real scan of dir.
    app.handle_key(ch('r'));
    ASSERT_TRUE(app.scan_job);
    EXPECT_TRUE(app.items.empty());
    // Polls the way the run loop does, for up to a minute.
    for (int i = 0; i < 6000 && app.scan_job; ++i) {
        app.apply_scan_messages();
        if (app.scan_job) std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_FALSE(app.scan_job);
    ASSERT_EQ(app.items.size(), 1u);
    EXPECT_EQ(app.items[0].path, dir / "a.tmp");
    // The old /old item is gone, and the 5-byte a.tmp is listed as Junk.
    EXPECT_EQ(app.items[0].category, Category::Junk);
}

// A folder typed relative to the current folder, or with "." and ".." steps, still contains Downloads:
// its files are walked once and are neither copies of themselves nor missed as old downloads.
TEST(Workers, AFolderTypedRelativeOrWithDotsHoldsDownloadsOnce) {
    test::TempDir dir;
    const std::filesystem::path home = dir / "home";
    // The Downloads folder is named through the user-dirs file under the fake config home.
    test::write_file(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    test::write_file(home / "Downloads/setup.bin", std::string(40000, 's'));
    // Dated 100 days back, so the scan treats it as an old download.
    std::filesystem::last_write_time(home / "Downloads/setup.bin",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 100));
    std::filesystem::create_directories(dir / "other");
    const std::string failure = test::in_child([&]() -> std::string {
        // Relative folder names resolve against dir, and only the child changes its working
        // folder.
        if (chdir(dir.path.c_str()) != 0) return "chdir failed";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        // Three spellings of the same home folder: plain relative, with "." steps and with a ".."
        // step.
        for (const char* folder : {"home", "./home/.", "other/../home"}) {
            auto [tx, rx] = make_channel<ScanMsg>();
            // Called directly, the worker returns after sending everything; the loop below keeps
            // the last message's items, which are the final list.
            tui_scan_worker(std::move(tx), folder, make_counter());
            std::vector<FoundItem> items;
            while (std::optional<ScanMsg> msg = rx.try_recv()) items = std::move(msg->items);
            // Exactly one item is expected, the download as OldDownload: it is neither a copy of
            // itself nor missed.
            if (items.size() != 1 || items[0].category != Category::OldDownload ||
                items[0].path != home / "Downloads/setup.bin") {
                std::string seen = std::string(folder) + ": " + std::to_string(items.size()) + " items:";
                for (const FoundItem& item : items)
                    seen += " " + item.path.string() + "/" + std::to_string(static_cast<int>(item.category));
                return seen;
            }
        }
        return {};
    });
    EXPECT_EQ(failure, "");
}

// The worker is the library's scan and nothing else: the same messages and the same final list.
TEST(Workers, TheScanWorkerGivesWhatTheLibrarysScanGives) {
    test::TempDir dir;
    const std::filesystem::path home = dir / "home";
    test::write_file(home / ".config/user-dirs.dirs",
                     "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    const std::string copy(40000, 'c');
    test::write_file(home / "Documents/a.bin", copy);
    test::write_file(home / "Documents/b.bin", copy);
    test::write_file(home / "notes.log", "log");
    test::write_file(home / ".cache/app/blob", std::string(5000, 'x'));
    test::write_file(home / "Downloads/setup.bin", std::string(100, 's'));
    std::filesystem::last_write_time(home / "Downloads/setup.bin",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 100));
    const std::string failure = test::in_child([&]() -> std::string {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        // Each message's phase becomes one digit, so whole sequences compare at once and print
        // readably.
        const auto phases = [](const std::vector<ScanMsg>& messages) {
            std::string out;
            for (const ScanMsg& m : messages) out += std::to_string(static_cast<int>(m.phase));
            return out;
        };
        auto [tx, rx] = make_channel<ScanMsg>();
        tui_scan_worker(std::move(tx), home, make_counter());
        std::vector<ScanMsg> from_worker;
        while (std::optional<ScanMsg> msg = rx.try_recv()) from_worker.push_back(std::move(*msg));
        std::vector<ScanMsg> from_library;
        // scan_folder reports progress through the callback and returns the final list; a Done
        // message is added so the sequence matches the worker's, whose last message is Done.
        std::vector<FoundItem> final_list =
            scan_folder(home, make_counter(), [&](ScanMsg msg) { from_library.push_back(std::move(msg)); });
        from_library.push_back(ScanMsg{ScanPhase::Done, std::move(final_list)});
        if (phases(from_worker) != phases(from_library))
            return "phases " + phases(from_worker) + " against " + phases(from_library);
        if (from_worker.back().items != from_library.back().items) return "the final lists differ";
        // Five items, one for each file made above.
        if (from_worker.back().items.size() != 5) return std::to_string(from_worker.back().items.size()) + " items";
        return {};
    });
    EXPECT_EQ(failure, "");
}

// A start folder that is there but cannot be listed would give four empty tabs and no word of why.
TEST(Workers, AnUnreadableFolderSaysSoInTheStatusRow) {
    test::TempDir dir;
    // The temporary folder is opened to everyone so that user 65534 can reach the two folders
    // inside it.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    const std::filesystem::path locked = dir / "kilitli";
    const std::filesystem::path open = dir / "açık";
    std::filesystem::create_directories(locked);
    std::filesystem::create_directories(open);
    // locked allows nothing at all; the child drops to user 65534 because root would read it
    // anyway.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop to user 65534";
        const std::pair<std::filesystem::path, std::string> cases[] = {
            {locked, "Klasör okunamadı: " + locked.string() + ": " + os_error_text(EACCES)},
            {open, ""},
        };
        for (const auto& [folder, status] : cases) {
            TuiApp app = app_with({});
            app.folder = folder;
            app.start_scan();
            if (app.status != status) return folder.string() + ": \"" + app.status + "\"";
        }
        // Once the folder can be listed again, a new scan takes the notice away, and only that notice.
        const std::filesystem::path own = dir / "kendi";
        std::filesystem::create_directory(own);
        std::filesystem::permissions(own, std::filesystem::perms::none);
        TuiApp app = app_with({});
        app.folder = own;
        app.start_scan();
        if (!app.status.starts_with("Klasör okunamadı: ")) return "own folder: \"" + app.status + "\"";
        std::filesystem::permissions(own, std::filesystem::perms::owner_all);
        app.start_scan();
        if (!app.status.empty()) return "readable again: \"" + app.status + "\"";
        // A good scan clears only the unreadable-folder notice; any other status stays.
        app.status = "Vazgeçildi";
        app.start_scan();
        if (app.status != "Vazgeçildi") return "another notice: \"" + app.status + "\"";
        return {};
    });
    // Permissions are restored in the parent so that the temporary folder can be removed.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure, "");
}

TEST(Workers, HardwareStatisticsOnlyAfterAYesToTheQuestion) {
    EventLog log;
    TuiApp app = app_with({}, ConsentState::NotAsked);
    app.send_hardware_specs();  // not granted: nothing starts
    app.handle_key(ch('t'));    // turning statistics on with t sends no hardware statistics
    // Put back to NotAsked, with the question opened by hand as at a first start.
    app.telemetry.consent_state = ConsentState::NotAsked;
    app.dialog = TuiDialog::Consent;
    app.handle_key(ch('e'));
    // The yes starts the hardware query and then sends one open event; up to a minute is allowed
    // for the query.
    const std::optional<std::string> event = log.rx.recv_for(milliseconds(60000));
    ASSERT_TRUE(event) << "no open event after yes";
    const auto json = nlohmann::json::parse(*event);
    EXPECT_EQ(json.value("kind", ""), "open");
    EXPECT_EQ(json.value("client", ""), "tui");
    EXPECT_TRUE(json["specs"].is_array());
    // Waits 500 ms more to show that no second open event follows.
    EXPECT_FALSE(log.rx.recv_for(milliseconds(500))) << "a second open event";
}

// A terminal that replays scripted key presses and records every frame.
struct ScriptedTerminal : Terminal {
    // A nullopt entry is a turn in which read_key times out with no key.
    std::deque<std::optional<Key>> keys;
    std::vector<std::string> title_rows;
    IoStatus draw_status;
    bool resized = false;  // reported as stale until the next frame
    // Runs before each read, so a test can change state between turns.
    std::function<void()> on_read;
    Rect area() override { return {0, 0, 80, 24}; }
    IoStatus draw(const CellBuffer& frame) override {
        title_rows.push_back(frame.row_text(0));
        resized = false;
        return draw_status;
    }
    IoStatus read_key(int timeout_ms, std::optional<Key>& key) override {
        // The loop always waits up to 100 ms for each read.
        EXPECT_EQ(timeout_ms, 100);
        if (on_read) on_read();
        // Out of keys: the read fails, and run ends with this error.
        if (keys.empty()) return IoStatus::failure("no more input");
        key = keys.front();
        keys.pop_front();
        return IoStatus::success();
    }
    bool stale() const override { return resized; }
};

TEST(Loop, DrawsAfterKeysAndEndsOnQuitOrError) {
    TuiApp app = app_with(three_junk());
    ScriptedTerminal terminal;
    // Traced: the first frame is drawn; the idle turn draws nothing; x draws again; the next turn
    // is idle; q ends the run and leaves j unread.
    terminal.keys = {std::nullopt, ch('x'), std::nullopt, ch('q'), ch('j')};
    EXPECT_TRUE(app.run(terminal).ok());
    EXPECT_EQ(terminal.title_rows.size(), 2u);  // the first frame and the one after x
    EXPECT_EQ(terminal.keys.size(), 1u);

    // A new run draws its first frame, consumes j, then fails on the empty queue.
    terminal.keys = {ch('j')};
    EXPECT_EQ(app.run(terminal).error, "no more input");

    // Drawing the first frame now fails, so run ends before reading q.
    terminal.draw_status = IoStatus::failure("write failed");
    terminal.keys = {ch('q')};
    EXPECT_EQ(app.run(terminal).error, "write failed");
    EXPECT_EQ(terminal.keys.size(), 1u);
}

TEST(Loop, IdleTurnsDrawNothingUntilAJobRunsOrTheConsoleChanges) {
    TuiApp app = app_with(three_junk());
    ScriptedTerminal terminal;
    const std::optional<Key> idle;
    terminal.keys = {idle, idle, idle, idle};
    EXPECT_EQ(app.run(terminal).error, "no more input");
    EXPECT_EQ(terminal.title_rows.size(), 1u) << "an idle program drew again";

    // A resize makes the next turn draw, once.
    terminal.title_rows.clear();
    int reads = 0;
    // The second read marks a resize; the turn after it draws once, and draw clears the mark.
    terminal.on_read = [&] { terminal.resized = ++reads == 2; };
    terminal.keys = {idle, idle, idle, idle};
    app.run(terminal);
    EXPECT_EQ(terminal.title_rows.size(), 2u);

    // While a scan runs every turn draws its counter; the turn that applies Done draws, then none.
    auto [tx, rx] = make_channel<ScanMsg>();
    app.scan_job = ScanJob{std::move(rx), make_counter()};
    Counter seen = app.scan_job->files_seen;
    terminal.title_rows.clear();
    reads = 0;
    // Each read sets the file counter to the read count, and Done arrives on the third read.
    terminal.on_read = [&, tx = tx] {
        seen->store(++reads);
        if (reads == 3) tx.send(ScanMsg{ScanPhase::Done, {}});
    };
    terminal.keys = {idle, idle, idle, idle, idle, idle};
    app.run(terminal);
    // The four frames are the first, one after each of reads 1 and 2 showing counters 1 and 2, and
    // the one that applies Done; the idle turns after it draw nothing.
    ASSERT_EQ(terminal.title_rows.size(), 4u);
    EXPECT_NE(terminal.title_rows[1].find("taranıyor… 1 dosya"), std::string::npos) << terminal.title_rows[1];
    EXPECT_NE(terminal.title_rows[2].find("taranıyor… 2 dosya"), std::string::npos) << terminal.title_rows[2];
    EXPECT_EQ(terminal.title_rows[3].find("taranıyor"), std::string::npos) << terminal.title_rows[3];
    EXPECT_FALSE(app.scan_job);
}

// A terminal whose keys are pressed at given times on a clock of its own: discarding forgets the keys
// pressed up to now, and reading one moves the clock to when it was pressed.
struct TimedTerminal : Terminal {
    struct Press {
        // When the key is pressed, in milliseconds on the terminal's own clock.
        int at_ms;
        Key key;
    };
    std::deque<Press> presses;
    int now_ms = 0;
    Rect area() override { return {0, 0, 80, 24}; }
    IoStatus draw(const CellBuffer&) override { return IoStatus::success(); }
    IoStatus read_key(int, std::optional<Key>& key) override {
        if (presses.empty()) return IoStatus::failure("no more input");
        // The clock never runs backwards; reading a key moves it up to that key's press time.
        now_ms = std::max(now_ms, presses.front().at_ms);
        key = presses.front().key;
        presses.pop_front();
        return IoStatus::success();
    }
    // Drops every press made at or before the current time.
    void discard_input() override {
        while (!presses.empty() && presses.front().at_ms <= now_ms) presses.pop_front();
    }
    std::chrono::steady_clock::time_point now() const override {
        // The loop takes its time from here, so the delays between presses are exact and need no
        // real waiting.
        return std::chrono::steady_clock::time_point{} + milliseconds(now_ms);
    }
};

// Keys typed ahead, in the same write or at typing speed, reach a dialog before anyone could read it:
// they must confirm nothing. Only a key pressed once the dialog has been on screen for a while counts.
TEST(Loop, ADialogCountsOnlyKeysPressedAfterItIsShown) {
    struct Case {
        const char* what;
        std::vector<TimedTerminal::Press> presses;  // the first opens the dialog at 0 ms
        bool cleaned;
    };
    // 249 ms after d is still too early and 600 ms is late enough. A key at 0 ms shares the write
    // that opened the dialog and is discarded when the dialog appears.
    const Case cases[] = {
        {"d and e in one write", {{0, ch('d')}, {0, ch('e')}}, false},
        {"d and y in one write", {{0, ch('d')}, {0, ch('y')}}, false},
        {"e 150 ms after d", {{0, ch('d')}, {150, ch('e')}}, false},
        {"e 249 ms after d", {{0, ch('d')}, {249, ch('e')}}, false},
        {"e 600 ms after d", {{0, ch('d')}, {600, ch('e')}}, true},
        {"an early e, then one that counts", {{0, ch('d')}, {100, ch('e')}, {700, ch('e')}}, true},
        {"an early Esc does not cancel either", {{0, ch('D')}, {100, kEsc}, {700, ch('E')}}, true},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "a.tmp", "1");
        TuiApp app = app_with({{dir / "a.tmp", 1, 0, true, Category::Junk}});
        TimedTerminal terminal;
        terminal.presses.assign(c.presses.begin(), c.presses.end());
        // run ends only when the keys run out.
        EXPECT_EQ(app.run(terminal).error, "no more input") << c.what;
        if (c.cleaned) {
            wait_for_clean(app);
            EXPECT_FALSE(std::filesystem::exists(dir / "a.tmp")) << c.what;
        } else {
            // The early key neither confirmed nor cancelled, so the question is still open.
            EXPECT_NE(app.dialog, TuiDialog::Closed) << c.what << ": the question went away unanswered";
            EXPECT_FALSE(app.clean_job) << c.what;
            EXPECT_TRUE(std::filesystem::exists(dir / "a.tmp")) << c.what;
        }
    }
}

// The consent question at start, and the end of a scan, throw away the keys waiting for them.
TEST(Loop, KeysTypedAheadOfTheQuestionOrOfTheScansEndAreDropped) {
    TuiApp asking = app_with(three_junk(), ConsentState::NotAsked);
    TimedTerminal terminal;
    // e at 0 ms is discarded when the question appears, and h at 100 ms comes too soon, so neither
    // counts as an answer.
    terminal.presses = {{0, ch('e')}, {100, ch('h')}};
    asking.run(terminal);
    EXPECT_EQ(asking.dialog, TuiDialog::Consent);
    EXPECT_EQ(asking.telemetry.consent_state, ConsentState::NotAsked);

    for (bool scanning : {true, false}) {
        TuiApp app = app_with(three_junk());
        app.items.set_selected(0, true);
        auto [tx, rx] = make_channel<ScanMsg>();
        if (scanning) {
            app.scan_job = ScanJob{std::move(rx), make_counter()};
            // Done is already waiting, so the first turn ends the scan and drops the D that was
            // typed before.
            tx.send(ScanMsg{ScanPhase::Done, three_junk()});
            app.items.set_selected(0, true);
        }
        TimedTerminal keys;
        keys.presses = {{0, ch('D')}};
        app.run(keys);
        // A D pressed while the scan ran never opens the deletion once it has ended.
        EXPECT_EQ(app.dialog, scanning ? TuiDialog::Closed : TuiDialog::ConfirmPermanent) << scanning;
    }
}

}  // namespace
}  // namespace kovalith
