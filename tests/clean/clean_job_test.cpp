// The deletion job: what is taken out, how each category goes, the one outcome, progress and notify.
#include "clean/clean.h"

#include "platform/errors.h"
#include "platform/path_text.h"
#include "platform/removal.h"
#include "platform/trash.h"
#include "scan/walk.h"

#include "test_support.h"
#include "trash_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using test::present;
using test::use_disk_backed_temp;
using test::use_fake_home;
using namespace std::chrono_literals;

// The fields go in order: path, size, a third field left at zero, selected, category.
FoundItem item(const fs::path& path, uint64_t size, Category category, bool selected = true) {
    return FoundItem{path, size, 0, selected, category};
}

// Runs a job to its end on its own thread; the outcome and how often notify ran.
struct Finished {
    // Stays empty when no outcome arrives within 20 s.
    std::optional<CleanResult> result;
    uint64_t total = 0;
    uint64_t progress = 0;
    // Counts notify calls; a second outcome pushes it far below zero, so any check for exactly one
    // fails.
    int notified = 0;
};

Finished run_job(std::vector<FoundItem>& items, bool permanent) {
    auto notified = std::make_shared<std::atomic<int>>(0);
    // The counter lives behind a shared pointer copied into the callback, so it stays valid even
    // if the job's thread calls notify late.
    CleanJob job = start_clean(items, permanent, [notified] { ++*notified; });
    Finished done;
    done.total = job.total;
    // Waits up to 20 s for the single outcome the job sends.
    done.result = job.result_rx.recv_for(20s);
    // Any further message within 50 ms counts as an error.
    if (job.result_rx.recv_for(50ms)) done.notified = -1000;  // a second message is a fault
    // Notify may run after the outcome has been sent, so this waits up to about a minute for the
    // first call before progress and the count are read.
    for (int i = 0; i < 6000 && notified->load() == 0; ++i) std::this_thread::sleep_for(10ms);
    done.progress = job.progress->load();
    done.notified += notified->load();
    return done;
}

// With nothing selected the list stays as it was and the total is 0, yet an empty outcome is still
// sent and notify runs once.
TEST(CleanJob, NothingSelectedLeavesTheListAndSendsAnEmptyOutcome) {
    test::TempDir dir;
    test::write_file(dir / "a", "a");
    std::vector<FoundItem> items = {item(dir / "a", 1, Category::Junk, false),
                                    item(dir / "b", 2, Category::Large, false)};
    const auto before = items;
    const Finished done = run_job(items, false);
    EXPECT_EQ(items, before);
    EXPECT_EQ(done.total, 0u);
    ASSERT_TRUE(done.result.has_value());
    EXPECT_TRUE(done.result->failed.empty());
    EXPECT_FALSE(done.result->first_error.has_value());
    EXPECT_EQ(done.result->freed, 0u);
    EXPECT_EQ(done.notified, 1);
    EXPECT_TRUE(present(dir / "a"));
}

TEST(CleanJob, JunkGoesForGoodOthersToTheRecycleBinUnlessPermanent) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    // Each mode runs in its own folder and child run, so one mode's trash never shows in the
    // other's checks.
    for (const bool permanent : {false, true}) {
        test::TempDir dir;
        const std::string failure = test::in_child([&]() -> std::string {
            const fs::path home = dir / "home";
            // The home is moved into the test folder, so the recycle bin is created there.
            use_fake_home(home);
            // `cache` is a folder listed as Junk with size 1000. `freed` adds the listed sizes of
            // the removed items, not bytes on disk: 1000 + 5000 + 30 = 6030.
            test::write_file(dir / "scan" / "cache" / "blob", std::string(3000, 'x'));  // a junk-folder entry
            test::write_file(dir / "scan" / "junk.tmp", "tmp");
            test::write_file(dir / "scan" / "big.iso", std::string(9000, 'b'));
            test::write_file(dir / "scan" / "keep.iso", "keep");
            // Two unselected items are mixed in among the three selected ones. Afterwards only
            // those two remain, in their first order, and the total of 3 is the count of selected
            // items.
            std::vector<FoundItem> items = {
                item(dir / "scan" / "keep.iso", 4, Category::Large, false),
                item(dir / "scan" / "cache", 1000, Category::Junk),
                item(dir / "scan" / "big.iso", 5000, Category::Large),
                item(dir / "old.zip", 7, Category::OldDownload, false),
                item(dir / "scan" / "junk.tmp", 30, Category::Junk),
            };
            const Finished done = run_job(items, permanent);
            if (!done.result) return "no outcome";
            if (items != std::vector<FoundItem>{item(dir / "scan" / "keep.iso", 4, Category::Large, false),
                                                item(dir / "old.zip", 7, Category::OldDownload, false)})
                return "the unselected items did not stay in order";
            if (done.total != 3 || done.progress != 3) return "total or progress is not 3";
            if (done.notified != 1) return "notify ran " + std::to_string(done.notified) + " times";
            if (!done.result->failed.empty()) return "failed: " + done.result->first_error.value_or("?");
            if (done.result->freed != 6030) return "freed " + std::to_string(done.result->freed);
            for (const char* gone : {"cache", "big.iso", "junk.tmp"})
                if (present(dir / "scan" / gone)) return std::string(gone) + " is still there";
            const fs::path trash = home / ".local" / "share" / "Trash";
            // A trashed file needs both its copy under files/ and its .trashinfo record under
            // info/, as the freedesktop trash layout keeps them.
            const bool trashed = present(trash / "files" / "big.iso") && present(trash / "info" / "big.iso.trashinfo");
            // `trashed` must be the opposite of `permanent`: in recycle mode big.iso has to be in
            // the bin, and in permanent mode it must not be.
            if (trashed == permanent)
                return permanent ? "permanent mode used the recycle bin" : "big.iso not in the trash";
            // Junk is removed for good in both modes and never reaches the bin.
            if (present(trash / "files" / "cache") || present(trash / "files" / "junk.tmp")) return "junk was trashed";
            if (!present(dir / "scan" / "keep.iso")) return "an unselected item was removed";
            return "";
        });
        EXPECT_EQ(failure, "") << (permanent ? "permanent" : "recycle bin");
    }
}

TEST(CleanJob, FailedItemsComeBackUnchangedAndTheFirstErrorNamesTheFirst) {
    test::TempDir dir;
    test::write_file(dir / "ok.tmp", "ok");
    // The name holds byte 0xFF, which is not valid UTF-8; path_display shows it as the replacement
    // character U+FFFD, whose UTF-8 the check below looks for.
    const fs::path odd = dir / fs::path("gone\xFF.tmp");
    std::vector<FoundItem> items = {
        item(dir / "kept", 1, Category::Duplicate, false),
        item(odd, 11, Category::Junk),
        item(dir / "ok.tmp", 22, Category::Junk),
        item(dir / "also-gone.iso", 33, Category::Large),
    };
    // Copied before the run, since the job takes the selected items out of the list.
    const std::vector<FoundItem> expected_failed = {items[1], items[3]};
    // In permanent mode all three selected items go through removal. The two that do not exist
    // fail and ok.tmp goes, so freed is its 22 and total and progress are 3, counting the
    // failures.
    const Finished done = run_job(items, true);
    ASSERT_TRUE(done.result.has_value());
    EXPECT_EQ(done.result->failed, expected_failed);
    // The first error names the first failed item in list order, `odd`, followed by the error text
    // for code 2.
    EXPECT_EQ(done.result->first_error, path_display(odd) + ": " + os_error_text(2));
    EXPECT_NE(done.result->first_error->find("gone\xEF\xBF\xBD.tmp"), std::string::npos);
    EXPECT_EQ(done.result->freed, 22u);
    EXPECT_EQ(done.total, 3u);
    EXPECT_EQ(done.progress, 3u);
    // The list keeps only the unselected item; failed items come back through result.failed, not
    // through the list.
    EXPECT_EQ(items.size(), 1u);
    EXPECT_FALSE(present(dir / "ok.tmp"));
}

TEST(CleanJob, RecycleBinFailuresCarryTheServiceDescription) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        use_fake_home(dir / "home");
        // The recycle bin cannot be made where a file stands in its place.
        test::write_file(dir / "home" / "not-a-folder", "");
        // XDG_DATA_HOME names a regular file, so the trash folder below it can never be created.
        setenv("XDG_DATA_HOME", (dir / "home" / "not-a-folder").c_str(), 1);
        const fs::path refused = dir / "refused.iso";
        test::write_file(refused, "stays");
        // The missing junk item fails by removal, while the large one must fail in the recycle
        // bin. Being first, it supplies first_error.
        std::vector<FoundItem> items = {item(refused, 5, Category::Large),
                                        item(dir / "missing.tmp", 6, Category::Junk)};
        const Finished done = run_job(items, false);
        if (!done.result || done.result->failed.size() != 2) return "both items must fail";
        if (test::read_file(refused) != "stays") return "the refused item is gone";
        const std::string prefix = path_display(refused) + ": ";
        const std::string& text = done.result->first_error.value_or("");
        // The message must be the path, ": " and a nonempty text on a single line.
        if (!text.starts_with(prefix) || text.size() == prefix.size() || text.find('\n') != std::string::npos)
            return "first error is not the trashed item's one-line description: " + text;
        // Not ending in the code-2 error text shows that the message is the bin's own failure and
        // not a removal error.
        if (text.ends_with(os_error_text(2))) return "the recycle-bin failure must not read as a removal error";
        return "";
    });
    EXPECT_EQ(failure, "");
}

// A path that is gone is found so on the way to it, before the recycle bin is asked.
TEST(CleanJob, AMissingItemForTheRecycleBinFailsWithTheNotFoundError) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        use_fake_home(dir / "home");
        const fs::path missing = dir / "missing.iso";
        std::vector<FoundItem> items = {item(missing, 5, Category::Large)};
        const Finished done = run_job(items, false);
        if (!done.result || done.result->failed.size() != 1) return "the item must fail";
        // The missing path is found while walking to it, so the error is the not-found text and
        // not a recycle-bin message.
        if (done.result->first_error != path_display(missing) + ": " + os_error_text(ENOENT))
            return "first error is " + done.result->first_error.value_or("absent");
        return "";
    });
    EXPECT_EQ(failure, "");
}

// The items a scan of `roots` finds, every one selected.
std::vector<FoundItem> scanned(const std::vector<fs::path>& roots, const ScanConfig& config) {
    // Scans with a fresh counter and an empty last argument, then selects every item, since the
    // job takes only selected ones.
    std::vector<FoundItem> items = scan_paths(roots, config, make_counter(), {});
    for (FoundItem& it : items) it.selected = true;
    return items;
}

// A file of 500 MiB that takes no room: a large file to the scan.
void make_large(const fs::path& path) {
    test::write_file(path, "");
    // 524,288,000 is 500 × 1024 × 1024; resizing an empty file gives it that size without writing
    // any data.
    fs::resize_file(path, 524'288'000);
}

// Hands everything below `dir` (links themselves included) to user 65534, and lets that user through
// `dir`.
void give_to_user(const fs::path& dir) {
    // The owner keeps full rights; group and others get only execute, so user 65534 can pass
    // through `dir` to what lies below it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // lchown changes links themselves, not their targets; the (void)! discards the result.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) (void)!lchown(entry.path().c_str(), 65534, 65534);
}

// The "Path" line of the trash's record for the trashed file `name`, or "" when there is none.
std::string trashed_from(const fs::path& home, const std::string& name) {
    const std::string info = test::read_file(home / ".local/share/Trash/info" / (name + ".trashinfo"));
    // Searching for "\nPath=" matches the key only at a line start, and 6 is the length of that
    // text. For "...\nPath=/h/big.iso\n..." the result is "/h/big.iso".
    const size_t at = info.find("\nPath=");
    if (at == std::string::npos) return "";
    // If no newline follows, the length becomes huge and substr stops at the end of the text.
    return info.substr(at + 6, info.find('\n', at + 6) - at - 6);
}

// A user's own links on the way: a Downloads folder that leads to another disk, a chosen folder that is
// a link, a home reached through a link. The scan lists what lies below them and the clean removes it:
// a junk file and a junk-folder total for good, a large file to the home's trash, which records the
// path as the scan found it. As root and as an ordinary user alike.
TEST(CleanJob, ItemsBelowAUsersLinkedFoldersAreCleaned) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    const struct {
        const char* what;
        const char* link;    // made as a link to `target`; all paths below are relative to the test folder
        const char* target;
        const char* home;
        std::vector<const char*> roots;
        const char* folder;  // where the items lie, through the link
    } layouts[] = {
        {"linked Downloads", "home/Downloads", "data/dl", "home", {"home/work", "home/Downloads"}, "home/Downloads"},
        {"linked chosen folder", "home/proj", "data/proj", "home", {"home/proj"}, "home/proj"},
        {"home through a link", "homelink", "realhome", "homelink", {"homelink"}, "homelink"},
    };
    // Each layout runs once as the current user and once after dropping to user 65534.
    for (const bool as_user : {false, true}) {
        for (const auto& c : layouts) {
            test::TempDir dir;
            const std::string failure = test::in_child([&]() -> std::string {
                fs::create_directories(dir / c.target);
                fs::create_directories((dir / c.link).parent_path());
                // The link is made before the home is set up, so in the third layout the home
                // itself is reached through the link.
                fs::create_directory_symlink(dir / c.target, dir / c.link);
                const fs::path home = dir / c.home;
                use_fake_home(home);
                fs::create_directories(home / "work");
                const fs::path folder = dir / c.folder;
                test::write_file(folder / "setup.tmp", "junk");
                test::write_file(folder / ".cache" / "thumbs" / "t.png", "thumb");
                make_large(folder / "big.iso");
                if (as_user) {
                    // Ownership is handed over before privileges are dropped, since this process
                    // could no longer change it afterwards.
                    give_to_user(dir.path);
                    if (!test::drop_privileges()) return "cannot drop to user 65534";
                }
                ScanConfig config;
                // Downloads is the home's Downloads, so in the first layout the linked folder is
                // the downloads folder the scan lists.
                config.downloads = home / "Downloads";
                config.junk_dirs = {folder / ".cache"};
                std::vector<fs::path> roots;
                for (const char* root : c.roots) roots.push_back(dir / root);
                // The three items are setup.tmp, the thumbs folder below the junk folder .cache,
                // and the large big.iso.
                std::vector<FoundItem> items = scanned(roots, config);
                if (items.size() != 3) return "the scan found " + std::to_string(items.size()) + " items";

                const Finished done = run_job(items, false);
                if (!done.result) return "no outcome";
                if (!done.result->failed.empty()) return "failed: " + done.result->first_error.value_or("?");
                for (const char* gone : {"setup.tmp", ".cache/thumbs", "big.iso"})
                    if (present(folder / gone)) return std::string(gone) + " is still there";
                // Only entries below the link may go; the link itself must remain.
                if (!present(dir / c.link)) return "the link itself is gone";
                if (std::error_code ec; fs::file_size(home / ".local/share/Trash/files/big.iso", ec) != 524'288'000)
                    return "big.iso is not in the trash";
                // The trash must record the path the scan found, through the link, and not the
                // link's target.
                if (trashed_from(home, "big.iso") != (folder / "big.iso").native())
                    return "the trash records " + trashed_from(home, "big.iso");
                return "";
            });
            EXPECT_EQ(failure, "") << c.what << (as_user ? " (as a user)" : " (as root)");
        }
    }
}

// After the scan, a folder above the selected item is replaced by a link of the user's to a folder
// elsewhere that holds entries of the same names. The clean must touch nothing there: the folder at the
// item's path is not the one the scan recorded, so the item fails with the not-found error and comes
// back. As root and as an ordinary user alike.
TEST(CleanJob, AFolderAboveTheItemSwappedForALinkIsNeverFollowed) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    const struct {
        const char* what;
        const char* swapped;  // the folder under the home replaced by a link
        const char* entry;    // the item's path below it
        bool folder;          // the item is a folder with a file in it
        Category category;
        bool permanent;
    } cases[] = {
        {"junk file", "sub", "x.tmp", false, Category::Junk, false},
        {"junk-folder total", ".cache", "thumbnails", true, Category::Junk, false},
        {"large file to the recycle bin", "sub", "big.iso", false, Category::Large, false},
        {"permanent delete", "sub", "big.iso", false, Category::Large, true},
    };
    for (const bool as_user : {false, true}) {
        for (const auto& c : cases) {
            test::TempDir dir;
            const std::string failure = test::in_child([&]() -> std::string {
                const fs::path home = dir / "home";
                use_fake_home(home);
                const fs::path elsewhere = dir / "elsewhere";
                // For the folder case the file lies one level deeper, inside the listed entry.
                const fs::path leaf = c.folder ? fs::path(c.entry) / "inner" : fs::path(c.entry);
                if (c.category == Category::Large) make_large(home / c.swapped / leaf);
                else test::write_file(home / c.swapped / leaf, "mine");
                test::write_file(elsewhere / leaf, "not mine");
                if (as_user) {
                    give_to_user(dir.path);
                    if (!test::drop_privileges()) return "cannot drop to user 65534";
                }
                ScanConfig config;
                config.junk_dirs = {home / ".cache"};
                std::vector<FoundItem> items = scanned({home}, config);
                if (items.size() != 1 || items[0].path != home / c.swapped / c.entry) return "the scan did not find the item";
                // Copied before the run, since the job takes the selected item out of the list.
                const auto handed = items;

                // The real folder moves aside, and a link to `elsewhere`, which holds entries of
                // the same names, takes its place. A plain walk of the path would now reach "not
                // mine".
                fs::rename(home / c.swapped, home / (std::string(c.swapped) + ".real"));
                fs::create_directory_symlink(elsewhere, home / c.swapped);

                const Finished done = run_job(items, c.permanent);
                if (!done.result) return "no outcome";
                // The item must come back exactly as handed in, with the not-found error, because
                // the folder at its path is not the one the scan recorded.
                if (done.result->failed != handed) return "the item did not come back failed";
                const std::string expected = path_display(handed[0].path) + ": " + os_error_text(ENOENT);
                if (done.result->first_error != expected)
                    return "first error is " + done.result->first_error.value_or("absent");
                if (test::read_file(elsewhere / leaf) != "not mine") return "the entry outside the selection is gone";
                // The real item, now under the renamed folder, must also be untouched.
                if (!present(home / (std::string(c.swapped) + ".real") / leaf)) return "the moved item is gone";
                if (present(home / ".local" / "share" / "Trash" / "files" / c.entry)) return "something was trashed";
                return "";
            });
            EXPECT_EQ(failure, "") << c.what << (as_user ? " (as a user)" : " (as root)");
        }
    }
}

// A file the scan listed that is a folder by the time of the clean is not what the scan saw: nothing of
// the folder goes, whether for good or to the recycle bin.
TEST(CleanJob, AFileReplacedByAFolderAfterTheScanIsLeftAlone) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    const struct {
        const char* name;
        bool permanent;
    } cases[] = {{"x.tmp", false}, {"big.iso", false}, {"big.iso", true}};
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string failure = test::in_child([&]() -> std::string {
            const fs::path home = dir / "home";
            use_fake_home(home);
            const fs::path item = home / "sub" / c.name;
            if (std::string(c.name) == "big.iso") make_large(item);
            else test::write_file(item, "junk");
            std::vector<FoundItem> items = scanned({home}, ScanConfig{});
            if (items.size() != 1) return "the scan found " + std::to_string(items.size()) + " items";
            // The file becomes a folder of the same name that holds a file, so any removal of the
            // folder would lose precious.txt.
            fs::remove(item);
            test::write_file(item / "precious.txt", "keep");
            const Finished done = run_job(items, c.permanent);
            if (!done.result || done.result->failed.size() != 1) return "the item must fail";
            if (test::read_file(item / "precious.txt") != "keep") return "the folder's content is gone";
            return "";
        });
        EXPECT_EQ(failure, "") << c.name << (c.permanent ? " (permanent)" : "");
    }
}

// A program that runs as root follows mounts: a folder mounted over one above the item after the scan
// has another identity, so nothing below the mount is removed or trashed.
TEST(CleanJob, AFolderMountedOverOneAboveTheItemIsRefused) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        const fs::path home = dir / "home";
        use_fake_home(home);
        test::write_file(home / "sub" / "deeper" / "x.tmp", "mine");
        make_large(home / "sub" / "deeper" / "big.iso");
        test::write_file(dir / "elsewhere" / "deeper" / "x.tmp", "not mine");
        test::write_file(dir / "elsewhere" / "deeper" / "big.iso", "not mine");
        std::vector<FoundItem> items = scanned({home}, ScanConfig{});
        if (items.size() != 2) return "the scan found " + std::to_string(items.size()) + " items";
        // A private mount namespace keeps the bind mount out of view of the rest of the system. If
        // any of the three steps is refused, "skip" goes back to the parent, which skips the test.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount((dir / "elsewhere").c_str(), (home / "sub").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        const Finished done = run_job(items, false);
        if (!done.result || done.result->failed.size() != 2) return "both items must fail";
        // Both items must fail with the not-found text, since the folder mounted over sub is not
        // the one scanned.
        if (!done.result->first_error->ends_with(": " + os_error_text(ENOENT)))
            return "first error is " + *done.result->first_error;
        for (const char* name : {"x.tmp", "big.iso"})
            if (test::read_file(dir / "elsewhere" / "deeper" / name) != "not mine") return std::string(name) + " below the mount is gone";
        // After unmounting, the real sub is visible again and its item must still be there.
        if (umount((home / "sub").c_str()) != 0) return "umount failed";
        if (test::read_file(home / "sub" / "deeper" / "x.tmp") != "mine") return "the item itself is gone";
        return "";
    });
    if (failure == "skip") GTEST_SKIP() << "mounting is not permitted here";
    EXPECT_EQ(failure, "");
}

// Below a path of more than 5,000 bytes the scan finds a junk file and a large file; the clean removes
// the one and trashes the other, reaching their folder one component at a time.
TEST(CleanJob, ItemsBelowPathsLongerThanTheSystemAcceptsAreCleaned) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        const fs::path home = dir / "home";
        use_fake_home(home);
        const std::string name(200, 'n');
        // Twenty-five levels of a 200-byte name plus its separator come to 5,025 bytes even before
        // the home's own path.
        constexpr size_t kDepth = 25;
        // The callback creates the two files only at the bottom level, through the open folder
        // handle, since the full path is too long to open by name.
        const bool made = test::make_deep_chain(home, kDepth, name, [](int folder, size_t level) {
            if (level != kDepth) return;
            test::write_at(folder, "trace.log", "junk");
            const int big = openat(folder, "big.iso", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (big >= 0) {
                (void)!ftruncate(big, 524'288'000);
                close(big);
            }
        });
        if (!made) return "cannot make the deep tree";
        fs::path deepest = home;
        // The deepest path is built only as text, to compare with what the trash records.
        for (size_t i = 0; i < kDepth; ++i) deepest /= name;
        std::vector<FoundItem> items = scanned({home}, ScanConfig{});
        if (items.size() != 2) return "the scan found " + std::to_string(items.size()) + " items";
        const Finished done = run_job(items, false);
        if (!done.result || !done.result->failed.empty())
            return "failed: " + (done.result ? done.result->first_error.value_or("?") : "no outcome");
        if (std::error_code ec; fs::file_size(home / ".local/share/Trash/files/big.iso", ec) != 524'288'000)
            return "big.iso is not in the trash";
        if (trashed_from(home, "big.iso") != (deepest / "big.iso").native()) return "the trash records another path";
        // The bottom folder, reached one name at a time, holds nothing any more.
        int fd = open(home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (size_t i = 0; i < kDepth && fd >= 0; ++i) {
            const int next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = next;
        }
        if (fd < 0) return "the deep tree is gone";
        struct stat st;
        // AT_SYMLINK_NOFOLLOW means a link left with either name would also count as remaining.
        const bool left = fstatat(fd, "trace.log", &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                          fstatat(fd, "big.iso", &st, AT_SYMLINK_NOFOLLOW) == 0;
        close(fd);
        return left ? "an item is still at the bottom" : "";
    });
    EXPECT_EQ(failure, "");
}

// Once the folder that holds the item has been reached and accepted, the clean works through that open
// folder: a folder above it swapped for a link at that moment changes nothing about what goes, and the
// entry of the same name outside the selection stays.
TEST(CleanItems, AFolderSwappedBetweenTheCheckAndTheRemovalLeavesTheOutsideAlone) {
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    const struct {
        const char* what;
        const char* swapped;
        const char* entry;
        bool folder;
        bool trashed;
    } cases[] = {
        {"junk file", "sub", "x.tmp", false, false},
        {"junk-folder total", ".cache", "thumbnails", true, false},
        {"large file to the recycle bin", "sub", "big.iso", false, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string failure = test::in_child([&]() -> std::string {
            const fs::path home = dir / "home";
            use_fake_home(home);
            const fs::path leaf = c.folder ? fs::path(c.entry) / "inner" : fs::path(c.entry);
            if (c.trashed) make_large(home / c.swapped / leaf);
            else test::write_file(home / c.swapped / leaf, "mine");
            test::write_file(dir / "elsewhere" / leaf, "not mine");
            ScanConfig config;
            config.junk_dirs = {home / ".cache"};
            std::vector<FoundItem> items = scanned({home}, config);
            if (items.size() != 1) return "the scan found " + std::to_string(items.size()) + " items";
            const fs::path recorded = items[0].path;

            int swaps = 0;
            auto [sender, receiver] = make_channel<CleanResult>();
            // The probe runs at the point where the item's folder has been reached and accepted,
            // and swaps a folder above it for a link to `elsewhere`. The call runs on this thread,
            // so the probe count and the outcome are ready once it returns.
            detail::clean_items_probed(std::move(items), false, make_counter(), sender, {}, [&](const FoundItem&) {
                ++swaps;
                fs::rename(home / c.swapped, home / (std::string(c.swapped) + ".real"));
                fs::create_directory_symlink(dir / "elsewhere", home / c.swapped);
            });
            // The outcome was sent during the call, so try_recv finds it without waiting.
            const auto result = receiver.try_recv();
            if (swaps != 1) return "the probe ran " + std::to_string(swaps) + " times";
            if (!result || !result->failed.empty())
                return "failed: " + (result ? result->first_error.value_or("?") : "no outcome");
            if (test::read_file(dir / "elsewhere" / leaf) != "not mine") return "the entry outside the selection is gone";
            // The item is gone from the real folder, so the removal went through the folder
            // already opened and not through the path.
            if (present(home / (std::string(c.swapped) + ".real") / c.entry)) return "the item itself is still there";
            // A trashed item must still be recorded under the path the scan gave.
            if (c.trashed && trashed_from(home, c.entry) != recorded.native()) return "the trash records another path";
            return "";
        });
        EXPECT_EQ(failure, "") << c.what;
    }
}

TEST(MoveToTrash, RefusesMemoryFileSystemsAndKeepsTheFile) {
    struct statfs fs_info;
    if (statfs("/dev/shm", &fs_info) != 0 || fs_info.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm";
    // The process id in the name keeps parallel runs from using the same file.
    const fs::path file = "/dev/shm/kovalith-trash-test-" + std::to_string(getpid());
    test::write_file(file, "stays");
    test::TempDir home;
    const std::string failure = test::in_child([&]() -> std::string {
        use_fake_home(home.path);
        const auto error = move_to_trash(file);
        // move_to_trash must return an error with a nonempty text for a file on tmpfs.
        if (!error || error->text().empty()) return "trashing on tmpfs succeeded";
        return "";
    });
    EXPECT_EQ(failure, "");
    // Checked outside the child run: the file must survive the refused move.
    EXPECT_EQ(test::read_file(file), "stays");
    fs::remove(file);
}

TEST(CleanItems, NotifyRunsOnceAfterTheSendAlsoWhenTheReceiverIsGone) {
    test::TempDir dir;
    test::write_file(dir / "a.tmp", "a");
    test::write_file(dir / "b.tmp", "b");
    {
        auto [sender, receiver] = make_channel<CleanResult>();
        Counter progress = make_counter();
        int calls = 0;
        bool outcome_was_there = false;
        uint64_t progress_then = 0;
        // The second item is missing, yet progress still reaches 2, since failures count too.
        // Notify checks that the outcome was already in the channel when it ran.
        clean_items({item(dir / "a.tmp", 1, Category::Junk), item(dir / "nope", 2, Category::Junk)}, false,
                    progress, sender, [&] {
                        ++calls;
                        progress_then = progress->load();
                        outcome_was_there = receiver.try_recv().has_value();
                    });
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(outcome_was_there) << "notify must run after the outcome was sent";
        EXPECT_EQ(progress_then, 2u);
    }
    {
        auto [sender, receiver] = make_channel<CleanResult>();
        { auto dropped = std::move(receiver); }
        int calls = 0;
        clean_items({item(dir / "b.tmp", 1, Category::Junk)}, false, make_counter(), sender, [&] { ++calls; });
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(present(dir / "b.tmp"));
    }
    {
        // A job whose frontend is gone at once still runs to its end on its own thread.
        std::promise<void> called;
        std::vector<FoundItem> items = {item(dir / "missing", 1, Category::Junk)};
        { CleanJob job = start_clean(items, true, [&called] { called.set_value(); }); }
        EXPECT_EQ(called.get_future().wait_for(20s), std::future_status::ready);
    }
}

}  // namespace
}  // namespace kovalith
