/*
 * Tests the shared app-lock state: path keys that compare by components, unlock_and_launch
 * recording the unlock instant, clearing the path from `blocked` and starting the open program,
 * allow_app and set_locked_apps each changing only their own field, and the is_lockable_app rules.
 * Tests that change PATH, start the program or run threads do so inside test::in_child; its lambda
 * returns an empty string on success or a message naming the failed check. The launch tests learn
 * what the open program received by putting a shell script of that name first on PATH and polling
 * for the record file it writes.
 */
#include "applock/applock_state.h"

#include "platform/process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace kovalith {

namespace {

using Clock = std::chrono::steady_clock;

// A folder holding a stand-in for the "open" program that records its arguments, one per line after
// their count, in `record`; PATH is pointed at the folder. Call in a child process only.
void install_fake_open(const test::TempDir& dir) {
    // The script takes the name open_program() returns, so the lookup for that program on the new
    // PATH finds this file.
    const auto bin = dir / "bin";
    const auto script = bin / open_program();
    // The script writes the argument count, then each argument on its own line, to record.tmp and
    // only then moves it to `record`. The waiting test therefore never reads a half-written file.
    // printf '%s' copies each argument verbatim, and the quoted "$@" keeps each one whole. For one
    // argument "/t/My App.app" the record is "1\n/t/My App.app\n".
    test::write_file(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                                 (dir / "record.tmp").string() + "'\n/bin/mv '" + (dir / "record.tmp").string() + "' '" +
                                 (dir / "record").string() + "'\n");
    // owner_all includes the execute bit, without which the PATH lookup cannot start the script.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The final 1 overwrites any PATH already set, and the new value lasts for the rest of the
    // process.
    setenv("PATH", bin.c_str(), 1);
}

// Waits (at most about a minute) for the stand-in program to have written its record.
std::string wait_for_record(const test::TempDir& dir) {
    // 6000 rounds of 10 ms give the limit of about a minute; the loop ends as soon as the final
    // rename has made `record` appear.
    for (int i = 0; i < 6000 && !std::filesystem::exists(dir / "record"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::read_file(dir / "record");
}

}  // namespace

// Each pair is checked both ways: b looked up in a set holding a, and a looked up in a map keyed
// by b. Repeated or trailing separators still match, but a case change, a relative spelling, or an
// extra or missing component does not.
TEST(PathKey, ComparesByComponents) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"/Apps/Foo.app", "/Apps/Foo.app", true},   {"/Apps/Foo.app", "/Apps//Foo.app", true},
        {"/Apps/Foo.app", "/Apps/Foo.app/", true},  {"/Apps/Foo.app", "/Apps/Foo.app//", true},
        {"/Apps/Foo.app", "/Apps/foo.app", false},  {"/Apps/Foo.app", "Apps/Foo.app", false},
        {"/Apps/Foo.app", "/Apps/Foo.app/x", false}, {"/Apps/Foo.app", "/Apps", false},
    };
    // The record's tables find a path under each of its spellings, which takes equal hashes too.
    for (const auto& c : cases) {
        // A fresh state for each case keeps one case's entries from matching another's lookup.
        AppLockState state;
        state.blocked.insert(c.a);
        // Only the key matters here; the default time point is never read.
        state.unlocked_at.emplace(c.b, std::chrono::steady_clock::time_point{});
        EXPECT_EQ(state.blocked.contains(c.b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(state.unlocked_at.contains(c.a), c.same) << c.b << " vs " << c.a;
    }
}

TEST(UnlockAndLaunch, RecordsTimeUnblocksAndStartsOpenWithThePathAlone) {
    const std::string message = test::in_child([]() -> std::string {
        test::TempDir dir;
        install_fake_open(dir);
        auto state = std::make_shared<AppLockState>();
        // Shell characters and blanks must reach the program as one argument, untouched.
        const std::filesystem::path app = dir / "My App; touch injected $(id).app";
        state->blocked = {app, "/Apps/Other.app"};

        // The instants taken before and after the call bracket the one the state must record.
        const auto before = Clock::now();
        unlock_and_launch(*state, app);
        const auto after = Clock::now();

        const std::string record = wait_for_record(dir);
        // The leading "1" is the argument count, so the program got the path alone, with nothing
        // before or after it.
        if (record != "1\n" + app.string() + "\n") return "open got: " + record;
        // Both the test folder and the current folder are checked, since a shell would run touch
        // wherever it was started.
        if (std::filesystem::exists(dir / "injected") || std::filesystem::exists("injected")) return "a shell ran";
        // The fields are read under the state's mutex, the same lock the thread test takes before
        // touching `blocked`.
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->unlocked_at.size() != 1) return "unlocked_at has " + std::to_string(state->unlocked_at.size());
        const auto at = state->unlocked_at.at(app);
        if (at < before || at > after) return "unlock time outside the call";
        // Only the launched app leaves `blocked`; the other entry stays.
        if (state->blocked.size() != 1 || !state->blocked.count("/Apps/Other.app")) return "wrong blocked set";
        return "";
    });
    EXPECT_EQ(message, "");
}

TEST(UnlockAndLaunch, MissingOpenProgramAndRepeatedCalls) {
    const std::string message = test::in_child([]() -> std::string {
        test::TempDir dir;
        // PATH names an empty folder, so the open program cannot be found; the state must be
        // updated all the same.
        setenv("PATH", dir.path.c_str(), 1);  // no "open" program anywhere
        AppLockState state;

        // The path is not in `blocked`, yet its unlock instant is still recorded.
        unlock_and_launch(state, "/Apps/Foo.app");  // not in `blocked`: still recorded
        const auto between = Clock::now();
        state.blocked.insert("/Apps/Foo.app");
        // This spelling compares equal to "/Apps/Foo.app", so it replaces the earlier entry
        // instead of adding one. That is why the size is 1 and the kept instant is not older than
        // `between`, and why Foo leaves `blocked`.
        unlock_and_launch(state, "/Apps//Foo.app/");  // the same key spelled differently

        if (state.unlocked_at.size() != 1) return "entries: " + std::to_string(state.unlocked_at.size());
        if (state.unlocked_at.begin()->second < between) return "the earlier instant was kept";
        if (!state.blocked.empty()) return "still blocked";
        return "";
    });
    EXPECT_EQ(message, "");
}

// unlocked_at is filled first so the test can show that neither allow_app nor set_locked_apps
// touches it.
TEST(AllowAndSetLockedApps, ChangeOnlyTheirOwnField) {
    AppLockState state;
    const auto instant = Clock::now();
    state.locked_apps = {"/Apps/Foo.app", "/Apps/Bar.app"};
    state.unlocked_at["/Apps/Foo.app"] = instant;
    state.blocked = {"/Apps/Foo.app", "/Apps/Bar.app"};

    // Allowing a path that is not in `blocked` leaves the set unchanged.
    allow_app(state, "/Apps/Missing.app");
    EXPECT_EQ(state.blocked.size(), 2u) << "allowing an app that is not held back changed the record";
    // The trailing slash still matches "/Apps/Bar.app", which is removed.
    allow_app(state, "/Apps/Bar.app/");
    EXPECT_EQ(state.blocked.size(), 1u);
    EXPECT_TRUE(state.blocked.count("/Apps/Foo.app"));

    set_locked_apps(state, {"/Apps/New.app"});
    EXPECT_EQ(state.locked_apps, std::vector<std::filesystem::path>{"/Apps/New.app"});
    // An empty list clears locked_apps, while `blocked` and unlocked_at keep what they held.
    set_locked_apps(state, {});
    EXPECT_TRUE(state.locked_apps.empty());
    EXPECT_EQ(state.blocked.size(), 1u);
    ASSERT_EQ(state.unlocked_at.size(), 1u);
    EXPECT_EQ(state.unlocked_at.at("/Apps/Foo.app"), instant);
}

// Four threads each run 50 rounds over five paths. Every thread inserts into `blocked` and calls
// set_locked_apps, while even threads call unlock_and_launch and odd ones call allow_app.
TEST(AppLockState, SharedBetweenThreads) {
    const std::string message = test::in_child([]() -> std::string {
        test::TempDir dir;
        // An empty PATH folder means the even threads never start a real open program.
        setenv("PATH", dir.path.c_str(), 1);
        auto state = std::make_shared<AppLockState>();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread holds its own copy of the shared pointer, so the state stays alive while
            // it runs.
            threads.emplace_back([state, t] {
                for (int i = 0; i < 50; ++i) {
                    const std::filesystem::path app = "/Apps/App" + std::to_string(i % 5) + ".app";
                    {
                        // The lock is held only for the direct insert; the scope closes before the
                        // library calls below.
                        std::lock_guard<std::mutex> lock(state->mutex);
                        state->blocked.insert(app);
                    }
                    if (t % 2 == 0) unlock_and_launch(*state, app);
                    else allow_app(*state, app);
                    set_locked_apps(*state, {app});
                }
            });
        }
        for (auto& thread : threads) thread.join();
        std::lock_guard<std::mutex> lock(state->mutex);
        // i % 5 takes every value 0 to 4, and threads 0 and 2 unlock each of them, so exactly five
        // keys must exist however the threads interleave.
        if (state->unlocked_at.size() != 5) return "entries: " + std::to_string(state->unlocked_at.size());
        // Every call replaces the list with a one-path list, so whichever call ran last must leave
        // exactly one entry.
        if (state->locked_apps.size() != 1) return "locked_apps not replaced whole";
        return "";
    });
    EXPECT_EQ(message, "");
}

// Only a lowercase ".app" ending with a nonempty stem counts. A bare ".app" name has no extension
// as std::filesystem splits names, and ".." as the last component is refused. Anything under
// /System/Library/CoreServices is refused at any depth, even with a doubled separator. A sibling
// folder whose name merely starts with CoreServices stays lockable.
TEST(IsLockableApp, ExtensionAndSystemFolderRules) {
    const struct {
        const char* path;
        bool lockable;
    } cases[] = {
        {"/Applications/Foo.app", true},
        {"/home/ayse/Uygulamalar/Çizim.app", true},
        {"Foo.app", true},
        {"/Applications/Foo.app/", true},
        {"/Applications/Foo.tar.app", true},
        {"/Applications/Foo.APP", false},
        {"/Applications/Foo.exe", false},
        {"/Applications/.app", false},
        {"/Applications/Foo", false},
        {"/Applications/Foo.app/..", false},
        {"/System/Library/CoreServices/Finder.app", false},
        {"/System/Library/CoreServices/Sub/Deep.app", false},
        {"/System//Library/CoreServices/Finder.app", false},
        {"/System/Library/CoreServicesExtra/Foo.app", true},
        {"/System/Library/Foo.app", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_lockable_app(c.path), c.lockable) << c.path;
}

TEST(IsLockableApp, OwnExecutableAndItsFoldersAreRefused) {
    // Runs a copy of this test program from inside a folder named like an application; the copy
    // checks that this folder, and its own file, cannot be locked.
    const auto exe = current_exe();
    ASSERT_TRUE(exe);
    // The variable marks the inner run. The outer run below sets it and starts the copy with this
    // test's filter, so only the copy takes this branch.
    if (std::getenv("KOVALITH_APPLOCK_INNER")) {
        // The copy lies at <outer>.app/Contents/Inner.app, so two parent_path steps reach the
        // outer folder whose name ends in .app.
        const auto bundle = exe->parent_path().parent_path();
        EXPECT_EQ(bundle.extension(), ".app");
        EXPECT_FALSE(is_lockable_app(bundle));
        EXPECT_FALSE(is_lockable_app(bundle.string() + "/"));
        EXPECT_FALSE(is_lockable_app(*exe)) << "the executable itself";
        // A sibling next to that folder stays lockable, so the refusal is tied to the folders
        // holding the running program.
        EXPECT_TRUE(is_lockable_app(bundle.parent_path() / "Sibling.app"));
        // Appending "x.app" to the folder's text names a different folder whose text only begins
        // like it, and it must stay lockable.
        EXPECT_TRUE(is_lockable_app(bundle.string() + "x.app")) << "a prefix of the text, not of the components";
        return;
    }
    test::TempDir dir;
    // The copy's own file name ends in .app too, and it sits two levels below a .app folder.
    const auto copy = dir / "Kovalith.app" / "Contents" / "Inner.app";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(*exe, copy);
    // Gives the owner execute permission so run_capture can start the copy.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    // The variable is set only around the run and removed afterwards, so other tests in this
    // process do not see it.
    setenv("KOVALITH_APPLOCK_INNER", "1", 1);
    const auto run = run_capture(copy.string(), {"--gtest_filter=IsLockableApp.OwnExecutableAndItsFoldersAreRefused"});
    unsetenv("KOVALITH_APPLOCK_INNER");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    // The inner summary must report one passed test. That shows the filter matched and the inner
    // checks ran, rather than zero tests passing trivially.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace kovalith
