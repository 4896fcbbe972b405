// Permanent removal: whole trees, links never followed, refusals, listing order of errors, races, deep trees.
#include "clean/force_remove.h"

#include "platform/dir_listing.h"
#include "platform/errors.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using test::present;

// Builds `depth` nested folders "d" below `root` (descriptor-relative, so the depth may exceed the
// longest path the system accepts), with a file "f" in each.
void make_chain(const fs::path& root, int depth) {
    // The chain is built through descriptors, with one `openat` per level, so no call ever has to
    // take the full path, which grows by two characters a level.
    fs::create_directories(root);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        // Each level makes "f" first and then "d", and the walk moves into "d". With depth 3 this
        // gives root/f, root/d/f and root/d/d/f, and the deepest root/d/d/d is left empty.
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        close(file);
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        // The parent is closed before the walk goes on, so no more than two folder descriptors are
        // ever open, whatever the depth.
        close(fd);
        fd = next;
    }
    close(fd);
}

// Hands the whole tree to the unprivileged user the refusal tests run as.
void give_to_nobody(const fs::path& path) {
    // `lchown` changes a link itself and not its target. It runs before the folder check, so a
    // file or link passed as `path` is re-owned as well.
    ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
    // `symlink_status` keeps a link to a folder from being walked as a folder.
    if (!fs::is_directory(fs::symlink_status(path))) return;
    // `recursive_directory_iterator` does not follow folder links by default, so every entry
    // re-owned lies inside `path`.
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
}

// The tree mixes nested folders, an empty subfolder, a 70000-byte file, a folder whose name holds
// a byte that is not text, and a FIFO.
TEST(ForceRemove, RemovesFilesFoldersAndWholeTrees) {
    test::TempDir dir;
    test::write_file(dir / "file.txt", "x");
    fs::create_directory(dir / "empty");
    test::write_file(dir / "tree" / "a.txt", "a");
    test::write_file(dir / "tree" / "sub" / "deeper" / "c.bin", std::string(70000, 'c'));
    test::write_file(dir / "tree" / fs::path("bad\xFFname") / "x", "x");
    fs::create_directory(dir / "tree" / "sub" / "empty");
    // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
    // removal opened the entry rather than unlinking it.
    ASSERT_EQ(mkfifo((dir / "tree" / "pipe").c_str(), 0644), 0);

    // Success is `std::nullopt`. After all three removals nothing else may remain in the temp
    // folder.
    for (const char* name : {"file.txt", "empty", "tree"}) {
        EXPECT_EQ(force_remove(dir / name), std::nullopt) << name;
        EXPECT_FALSE(present(dir / name)) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(ForceRemove, RemovesLinksAsLinksAndLeavesTheirTargets) {
    test::TempDir dir;
    test::write_file(dir / "outside" / "file.txt", "keep");
    test::write_file(dir / "outside" / "folder" / "inner.txt", "keep");
    // In each case the removed path is either the link itself, or a "holder" folder that contains
    // the link. The files under "outside" must keep their content in every case, including the
    // link whose target does not exist.
    const struct {
        const char* what;
        fs::path target;
        bool inside_folder;
    } cases[] = {
        {"link to a file", dir / "outside" / "file.txt", false},
        {"link to a folder", dir / "outside" / "folder", false},
        {"dangling link", dir / "outside" / "missing", false},
        {"link to a file inside a folder", dir / "outside" / "file.txt", true},
        {"link to a folder inside a folder", dir / "outside" / "folder", true},
    };
    for (const auto& c : cases) {
        // The previous case removed both "holder" and "link", so each case can create its link
        // again without the name already being taken.
        const fs::path removed = c.inside_folder ? dir / "holder" : dir / "link";
        const fs::path link = c.inside_folder ? dir / "holder" / "link" : dir / "link";
        fs::create_directories(link.parent_path());
        fs::create_symlink(c.target, link);
        EXPECT_EQ(force_remove(removed), std::nullopt) << c.what;
        EXPECT_FALSE(present(removed)) << c.what;
        EXPECT_EQ(test::read_file(dir / "outside" / "file.txt"), "keep") << c.what;
        EXPECT_EQ(test::read_file(dir / "outside" / "folder" / "inner.txt"), "keep") << c.what;
    }
}

// The error value compares by errno, so a missing last component and a missing parent must both
// report ENOENT.
TEST(ForceRemove, MissingAndNamelessPathsGiveTheSystemError) {
    test::TempDir dir;
    EXPECT_EQ(force_remove(dir / "missing"), SystemError(ENOENT));
    EXPECT_EQ(force_remove(dir / "no" / "such" / "path"), SystemError(ENOENT));
    const std::string text = force_remove(dir / "missing").value().text();
    // The message text must end with the numeric code, here the code of ENOENT.
    EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
    EXPECT_EQ(force_remove(dir / ".."), SystemError(EINVAL));
    EXPECT_EQ(force_remove("."), SystemError(EINVAL));
    EXPECT_TRUE(present(dir.path));
}

TEST(ForceRemove, FolderSwappedForALinkAfterItsCheckIsNotFollowed) {
    test::TempDir dir;
    test::write_file(dir / "outside" / "keep.txt", "keep");
    test::write_file(dir / "root" / "a.txt", "a");
    test::write_file(dir / "root" / "victim" / "inner.txt", "inner");
    test::write_file(dir / "root" / "z.txt", "z");

    int swaps = 0;
    // The probe runs for the entry "victim" after its check. It moves the real folder aside and
    // puts a link to "outside" in its place.
    const auto error = detail::force_remove_probed(dir / "root", [&](const fs::path& entry) {
        if (entry != dir / "root" / "victim") return;
        ++swaps;
        fs::rename(dir / "root" / "victim", dir / "moved");
        fs::create_directory_symlink(dir / "outside", dir / "root" / "victim");
    });
    ASSERT_EQ(swaps, 1);
    // The expectations require that the link stays and is not entered, that the moved folder is
    // untouched, and that both siblings are still removed. The walk therefore goes past a refused
    // entry instead of stopping there.
    EXPECT_NE(error, std::nullopt) << "a link where a folder was checked must be refused, not entered";
    EXPECT_EQ(test::read_file(dir / "outside" / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "root" / "victim"));
    EXPECT_TRUE(present(dir / "moved" / "inner.txt"));
    EXPECT_FALSE(present(dir / "root" / "a.txt"));
    EXPECT_FALSE(present(dir / "root" / "z.txt"));
}

TEST(ForceRemove, FolderSwappedWhileBeingEmptiedLeavesTheLinkTargetAlone) {
    test::TempDir dir;
    test::write_file(dir / "outside" / "inner1.txt", "keep");
    test::write_file(dir / "outside" / "inner2.txt", "keep");
    test::write_file(dir / "root" / "victim" / "inner1.txt", "x");
    test::write_file(dir / "root" / "victim" / "inner2.txt", "x");

    bool swapped = false;
    // Here the swap happens once the walk is already inside "victim": the probe fires for its
    // first child. The remaining deletions must still act on the real folder and not on the path
    // that now names the link.
    const auto error = detail::force_remove_probed(dir / "root", [&](const fs::path& entry) {
        // The flag limits the swap to a single time. Without it, the next child of "victim" would
        // trigger a second rename onto the existing "moved".
        if (swapped || entry.parent_path() != dir / "root" / "victim") return;
        swapped = true;
        fs::rename(dir / "root" / "victim", dir / "moved");
        fs::create_directory_symlink(dir / "outside", dir / "root" / "victim");
    });
    ASSERT_TRUE(swapped);
    EXPECT_NE(error, std::nullopt);
    EXPECT_EQ(test::read_file(dir / "outside" / "inner1.txt"), "keep");
    EXPECT_EQ(test::read_file(dir / "outside" / "inner2.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir / "root" / "victim"));
}

TEST(ForceRemove, MountedFileSystemsInsideTheTreeAreNotEntered) {
    test::TempDir dir;
    test::write_file(dir / "root" / "a.txt", "a");
    fs::create_directories(dir / "root" / "mnt");
    // The child's result is a string: "skip" when it lacks the rights to mount, empty when every
    // check passed, and otherwise the reason it failed.
    const std::string failure = test::in_child([&]() -> std::string {
        // A mount namespace of the child's own, so the mount vanishes with it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("kovalith-test", (dir / "root" / "mnt").c_str(), "tmpfs", 0, nullptr) != 0)
            return "skip";
        test::write_file(dir / "root" / "mnt" / "other-volume.txt", "keep");
        const auto error = force_remove(dir / "root");
        if (error != SystemError(EBUSY))
            return "returned " + (error ? error->text() : "success") + " instead of the busy error";
        if (test::read_file(dir / "root" / "mnt" / "other-volume.txt") != "keep") return "the mount was entered";
        if (present(dir / "root" / "a.txt")) return "a sibling of the mount point stayed";
        if (force_remove(dir / "root" / "mnt") != SystemError(EBUSY)) return "a mount point given itself was not refused";
        return "";
    });
    if (failure == "skip") GTEST_SKIP() << "mounting is not permitted here";
    EXPECT_EQ(failure, "");
}

TEST(ForceRemove, DeepTreeMovedAwayMidWalkNeverReachesItsNewSurroundings) {
    // Deeper than the folders the walk keeps open, so the way back reopens parents.
    test::TempDir dir;
    fs::path level = dir / "root";
    fs::path d5;
    // The chain runs 40 levels deep, d0 to d39. d4 holds s0 to s9, and the temp folder holds
    // decoys with the same names.
    for (int i = 0; i < 40; ++i) {
        level /= "d" + std::to_string(i);
        if (i == 5) d5 = level;
        if (i == 4)
            for (int k = 0; k < 10; ++k) test::write_file(level / ("s" + std::to_string(k)), "x");
    }
    test::write_file(level / "leaf", "x");
    for (int k = 0; k < 10; ++k) test::write_file(dir / ("s" + std::to_string(k)), "decoy");

    bool moved = false;
    // When "leaf" at the bottom is reached, d5 is moved into the temp folder. The parent of d5 is
    // then the temp folder and no longer d4. A climb through ".." would therefore land among the
    // decoys and delete them as if they belonged to d4.
    const auto error = detail::force_remove_probed(dir / "root", [&](const fs::path& entry) {
        if (moved || entry.filename() != "leaf") return;
        moved = true;
        fs::rename(d5, dir / "d5");
    });
    ASSERT_TRUE(moved);
    // The walk must end with ENOENT, leave every decoy intact and leave "root" in place.
    EXPECT_EQ(error, SystemError(ENOENT));
    for (int k = 0; k < 10; ++k) EXPECT_EQ(test::read_file(dir / ("s" + std::to_string(k))), "decoy") << k;
    EXPECT_TRUE(present(dir / "root"));
}

TEST(ForceRemove, DeepTreesNeitherExhaustTheStackNorTheDescriptors) {
    test::TempDir dir(test::memory_folder());
    // With 6000 levels the path below "deep" is about 12000 characters, far beyond the 4096-byte
    // path limit Linux accepts.
    make_chain(dir / "deep", 6000);  // paths far longer than the system accepts
    // The error starts as a real error, so that if the small-stack run never assigns it, the check
    // below fails instead of passing on a default `nullopt`.
    std::optional<SystemError> error = SystemError::other("not run");
    ASSERT_TRUE(test::on_small_stack(test::kSmallStack, [&] { error = force_remove(dir / "deep"); }));
    EXPECT_EQ(error, std::nullopt) << "removed on a stack that holds no call per level";
    EXPECT_FALSE(present(dir / "deep"));

    // In the child, 300 levels meet a limit of 40 open descriptors, so the walk cannot keep one
    // descriptor open per level.
    make_chain(dir / "few", 300);
    const std::string failure = test::in_child([&]() -> std::string {
        // Both the soft and the hard limit are 40. Because this is set in the child, the test
        // process keeps its own limit.
        const rlimit limit{40, 40};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return "setrlimit failed";
        if (auto error = force_remove(dir / "few"))
            return "removal under a limit of 40 descriptors failed: " + error->text();
        return present(dir / "few") ? "the tree is still there" : "";
    });
    EXPECT_EQ(failure, "");
}

// A tree deeper than the longest path the system accepts, with a side folder every 100 levels so that
// folders above must be reached again, removed while the process has only three descriptors left.
TEST(ForceRemove, DeepTreeIsRemovedWhenTheProcessRunsOutOfDescriptors) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks open pipes, which fail when nothing is left to the process.
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
    test::TempDir dir(test::memory_folder());
    fs::create_directory(dir / "deep");
    // The callback gets each new folder's descriptor and its level. It writes "f" in every folder
    // and adds a "side" folder holding "g" on every level divisible by 100.
    ASSERT_TRUE(test::make_deep_chain(dir / "deep", 3000, "d", [](int folder, size_t level) {
        test::write_at(folder, "f", "x");
        if (level % 100 == 0 && mkdirat(folder, "side", 0755) == 0) {
            const int side = openat(folder, "side", O_RDONLY | O_DIRECTORY);
            test::write_at(side, "g", "y");
            close(side);
        }
    }));
    const std::string failure = test::in_child([&]() -> std::string {
        std::vector<int> hogs;
        // Descriptors are opened until `open` fails. EMFILE confirms that the failure came from
        // the process limit and not from some other error.
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hogs.push_back(fd);
        if (errno != EMFILE) return "could not use up the descriptors";
        // Closing up to three of them leaves exactly that many free when the removal runs.
        for (int i = 0; i < 3 && !hogs.empty(); ++i) {
            close(hogs.back());
            hogs.pop_back();
        }
        const auto error = force_remove(dir / "deep");
        // All remaining hogs are closed before any message string is built.
        for (int fd : hogs) close(fd);
        if (error) return "removal with three descriptors left failed: " + error->text();
        return present(dir / "deep") ? "the tree is still there" : "";
    });
    EXPECT_EQ(failure, "");
}

TEST(ForceRemove, ReadOnlyFoldersAndFilesAreRemovedByTheirOwner) {
    test::TempDir dir;
    // Other users get read and search rights on the temp folder, so the child with dropped
    // privileges can reach "mine".
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path mine = dir / "mine";  // the unprivileged user's own writable folder
    test::write_file(mine / "ro" / "f.txt", "x");
    test::write_file(mine / "ro" / "sub" / "g.txt", "x");
    fs::create_directory(mine / "ro" / "sub" / "empty");
    test::write_file(mine / "alone.txt", "x");
    test::write_file(mine / "unlistable" / "f.txt", "x");
    give_to_nobody(mine);
    // "unlistable" is write and search only, so "f.txt" can be unlinked by name even though the
    // folder cannot be read.
    fs::permissions(mine / "unlistable", fs::perms::owner_write | fs::perms::owner_exec);
    for (const fs::path& p : {mine / "ro" / "f.txt", mine / "ro" / "sub" / "g.txt", mine / "alone.txt"})
        fs::permissions(p, fs::perms::owner_read);
    // The folders are left read and search only. Unlinking an entry needs write permission on its
    // folder, so to pass, the removal has to make the folders it owns writable again before
    // emptying them.
    for (const fs::path& p : {mine / "ro" / "sub" / "empty", mine / "ro" / "sub", mine / "ro"})
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);

    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop privileges";
        if (auto e = force_remove(mine / "ro")) return "read-only tree: " + e->text();
        if (auto e = force_remove(mine / "alone.txt")) return "read-only file: " + e->text();
        if (auto e = force_remove(mine / "unlistable" / "f.txt")) return "file in an unlistable folder: " + e->text();
        return "";
    });
    EXPECT_EQ(failure, "");
    // These checks run in the test process, after the child has ended.
    EXPECT_FALSE(present(mine / "ro"));
    EXPECT_FALSE(present(mine / "alone.txt"));
    EXPECT_FALSE(present(mine / "unlistable" / "f.txt"));
}

TEST(ForceRemove, RefusedEntriesStayAndTheFirstInListingOrderIsReturned) {
    test::TempDir dir;
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // A sticky folder open to all: the unprivileged user may remove only its own entries in it.
    const fs::path box = dir / "box";
    fs::create_directory(box);
    fs::permissions(box, fs::perms::all | fs::perms::sticky_bit);
    test::write_file(box / "mine1.txt", "x");
    test::write_file(box / "mine2.txt", "x");
    test::write_file(box / "sub_mine" / "x.txt", "x");
    // Only the three "mine" entries go to the other user. "theirs.txt" and "locked" keep the test
    // process's owner.
    for (const char* name : {"mine1.txt", "mine2.txt", "sub_mine"}) give_to_nobody(box / name);
    test::write_file(box / "theirs.txt", "root's");               // refused: EPERM (sticky folder)
    test::write_file(box / "locked" / "inner.txt", "root's");     // refused deeper: EACCES
    // The other user can list and enter "locked" but cannot unlink "inner.txt" inside it, which
    // gives EACCES.
    fs::permissions(box / "locked", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);

    int expected = 0;
    // The expected error is the one from whichever refused entry the listing yields first. For
    // example, if "locked" comes before "theirs.txt", the expected error is EACCES. The ternaries
    // keep the first error found.
    for (const DirEntry& entry : test::list_folder_entries(box)) {
        if (entry.name == "theirs.txt") expected = expected ? expected : EPERM;
        if (entry.name == "locked") expected = expected ? expected : EACCES;
    }

    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop privileges";
        const auto error = force_remove(box);
        if (error != SystemError(expected))
            return "returned " + (error ? error->text() : "success") + ", expected " + os_error_text(expected);
        // "theirs.txt", when named directly, must still give the EPERM of the sticky folder.
        if (force_remove(box / "theirs.txt") != SystemError(EPERM)) return "a single refused file must give its error";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(present(box / "mine1.txt"));
    EXPECT_FALSE(present(box / "mine2.txt"));
    EXPECT_FALSE(present(box / "sub_mine"));
    // Both refused entries keep their content after the removal.
    EXPECT_EQ(test::read_file(box / "theirs.txt"), "root's");
    EXPECT_EQ(test::read_file(box / "locked" / "inner.txt"), "root's");
}

}  // namespace
}  // namespace kovalith
