// The deletion job: what is taken out, how each category goes, the one outcome, progress and notify.
#include "clean/clean.h"

#include "platform/errors.h"
#include "platform/path_text.h"
#include "platform/removal.h"
#include "platform/trash.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <linux/magic.h>
#include <sys/statfs.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

FoundItem item(const fs::path& path, uint64_t size, Category category, bool selected = true) {
    return FoundItem{path, size, 0, selected, category};
}

// Points the temporary folders at a disk-backed file system: the recycle bin refuses tmpfs and overlay
// mounts. False when there is none.
bool use_disk_backed_temp() {
    for (const char* candidate : {"/var/tmp", "/tmp"}) {
        struct statfs fs_info;
        if (statfs(candidate, &fs_info) != 0) continue;
        if (fs_info.f_type == TMPFS_MAGIC || fs_info.f_type == OVERLAYFS_SUPER_MAGIC) continue;
        setenv("TMPDIR", candidate, 1);
        return true;
    }
    return false;
}

// Makes `home` the user's home for GLib; call in a child before any GLib use.
void use_fake_home(const fs::path& home) {
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
}

// Runs a job to its end on its own thread; the outcome and how often notify ran.
struct Finished {
    std::optional<CleanResult> result;
    uint64_t total = 0;
    uint64_t progress = 0;
    int notified = 0;
};

Finished run_job(std::vector<FoundItem>& items, bool permanent) {
    auto notified = std::make_shared<std::atomic<int>>(0);
    CleanJob job = start_clean(items, permanent, [notified] { ++*notified; });
    Finished done;
    done.total = job.total;
    done.result = job.result_rx.recv_for(20s);
    if (job.result_rx.recv_for(50ms)) done.notified = -1000;  // a second message is a fault
    for (int i = 0; i < 6000 && notified->load() == 0; ++i) std::this_thread::sleep_for(10ms);
    done.progress = job.progress->load();
    done.notified += notified->load();
    return done;
}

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
    for (const bool permanent : {false, true}) {
        test::TempDir dir;
        const std::string failure = test::in_child([&]() -> std::string {
            const fs::path home = dir / "home";
            use_fake_home(home);
            test::write_file(dir / "scan" / "cache" / "blob", std::string(3000, 'x'));  // a junk-folder entry
            test::write_file(dir / "scan" / "junk.tmp", "tmp");
            test::write_file(dir / "scan" / "big.iso", std::string(9000, 'b'));
            test::write_file(dir / "scan" / "keep.iso", "keep");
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
            const bool trashed = present(trash / "files" / "big.iso") && present(trash / "info" / "big.iso.trashinfo");
            if (trashed == permanent)
                return permanent ? "permanent mode used the recycle bin" : "big.iso not in the trash";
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
    const fs::path odd = dir / fs::path("gone\xFF.tmp");
    std::vector<FoundItem> items = {
        item(dir / "kept", 1, Category::Duplicate, false),
        item(odd, 11, Category::Junk),
        item(dir / "ok.tmp", 22, Category::Junk),
        item(dir / "also-gone.iso", 33, Category::Large),
    };
    const std::vector<FoundItem> expected_failed = {items[1], items[3]};
    const Finished done = run_job(items, true);
    ASSERT_TRUE(done.result.has_value());
    EXPECT_EQ(done.result->failed, expected_failed);
    EXPECT_EQ(done.result->first_error, path_display(odd) + ": " + os_error_text(2));
    EXPECT_NE(done.result->first_error->find("gone\xEF\xBF\xBD.tmp"), std::string::npos);
    EXPECT_EQ(done.result->freed, 22u);
    EXPECT_EQ(done.total, 3u);
    EXPECT_EQ(done.progress, 3u);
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
        setenv("XDG_DATA_HOME", (dir / "home" / "not-a-folder").c_str(), 1);
        const fs::path refused = dir / "refused.iso";
        test::write_file(refused, "stays");
        std::vector<FoundItem> items = {item(refused, 5, Category::Large),
                                        item(dir / "missing.tmp", 6, Category::Junk)};
        const Finished done = run_job(items, false);
        if (!done.result || done.result->failed.size() != 2) return "both items must fail";
        if (test::read_file(refused) != "stays") return "the refused item is gone";
        const std::string prefix = path_display(refused) + ": ";
        const std::string& text = done.result->first_error.value_or("");
        if (!text.starts_with(prefix) || text.size() == prefix.size() || text.find('\n') != std::string::npos)
            return "first error is not the trashed item's one-line description: " + text;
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
        if (done.result->first_error != path_display(missing) + ": " + os_error_text(ENOENT))
            return "first error is " + done.result->first_error.value_or("absent");
        return "";
    });
    EXPECT_EQ(failure, "");
}

// After the scan, a folder above the selected item is replaced by a link of the user's to a folder
// elsewhere that holds entries of the same names. The clean must touch nothing there: the item fails
// with the system's too-many-links error and comes back, whether the holder is reached by openat2 or by
// the walk by hand.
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
    for (const bool openat2 : {true, false}) {
        for (const auto& c : cases) {
            test::TempDir dir;
            const std::string failure = test::in_child([&]() -> std::string {
                const fs::path home = dir / "home";
                use_fake_home(home);
                detail::allow_openat2(openat2);
                const fs::path elsewhere = dir / "elsewhere";
                const fs::path leaf = c.folder ? fs::path(c.entry) / "inner" : fs::path(c.entry);
                test::write_file(home / c.swapped / leaf, "mine");
                test::write_file(elsewhere / leaf, "not mine");
                std::vector<FoundItem> items = {item(home / c.swapped / c.entry, 4, c.category)};
                const auto handed = items;

                fs::rename(home / c.swapped, home / (std::string(c.swapped) + ".real"));
                fs::create_directory_symlink(elsewhere, home / c.swapped);
                if (lchown((home / c.swapped).c_str(), 65534, 65534) != 0) return "lchown failed";
                if (lchown(home.c_str(), 65534, 65534) != 0) return "chown of the home failed";

                const Finished done = run_job(items, c.permanent);
                if (!done.result) return "no outcome";
                if (done.result->failed != handed) return "the item did not come back failed";
                const std::string expected = path_display(handed[0].path) + ": " + os_error_text(ELOOP);
                if (done.result->first_error != expected)
                    return "first error is " + done.result->first_error.value_or("absent");
                if (test::read_file(elsewhere / leaf) != "not mine") return "the entry outside the selection is gone";
                if (test::read_file(home / (std::string(c.swapped) + ".real") / leaf) != "mine")
                    return "the moved item is gone";
                if (present(home / ".local" / "share" / "Trash" / "files" / c.entry)) return "something was trashed";
                return "";
            });
            EXPECT_EQ(failure, "") << c.what << (openat2 ? " (openat2)" : " (walk by hand)");
        }
    }
}

TEST(MoveToTrash, RefusesMemoryFileSystemsAndKeepsTheFile) {
    struct statfs fs_info;
    if (statfs("/dev/shm", &fs_info) != 0 || fs_info.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm";
    const fs::path file = "/dev/shm/kovalith-trash-test-" + std::to_string(getpid());
    test::write_file(file, "stays");
    test::TempDir home;
    const std::string failure = test::in_child([&]() -> std::string {
        use_fake_home(home.path);
        const auto error = move_to_trash(file);
        if (!error || error->text().empty()) return "trashing on tmpfs succeeded";
        return "";
    });
    EXPECT_EQ(failure, "");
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
