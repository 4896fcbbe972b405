#include "platform/dir_listing.h"
#include "platform/file_io.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {

namespace {

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(File, ReadsFromWhereItWasMovedTo) {
    test::TempDir dir;
    test::write_file(dir / "f", "0123456789");
    uint64_t size = 0;
    auto file = File::open_regular(dir / "f", size);
    ASSERT_TRUE(file);
    char buffer[16] = {};
    for (const auto& [offset, rest] : {std::pair<uint64_t, std::string>{7, "789"}, {0, "0123456789"}, {10, ""}, {25, ""}}) {
        EXPECT_EQ(file->seek(offset), std::nullopt) << offset;
        const auto got = file->read(buffer, sizeof buffer);
        ASSERT_TRUE(got) << offset;
        EXPECT_EQ(std::string(buffer, *got), rest) << offset;
    }
    EXPECT_EQ(file->seek(uint64_t{1} << 63), SystemError(EINVAL));
}

TEST(WriteFileAtomic, ReplacesWholeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const auto target = dir / "telemetry";
    test::write_file(target, "old content that is longer");
    EXPECT_EQ(write_file_atomic(target, "new\n"), std::nullopt);
    EXPECT_EQ(read_whole_file(target), "new\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    EXPECT_EQ(write_file_atomic(dir / "missing" / "file", "x"), SystemError(ENOENT));
}

// A file that a walk found is opened only while its path still leads to that same regular file of that
// length, and below a path of any length. Each case changes the file "f" after it was found; the file
// found lives on under another name, so nothing new can be given its number.
TEST(FileOpenFound, OpensOnlyTheFileFoundAtAnyPathLength) {
    const struct {
        const char* what;
        std::function<void(int folder)> change;
        int error;  // 0: opened
    } cases[] = {
        {"the file found", [](int) {}, 0},
        {"the file found, grown",
         [](int folder) {
             const int fd = openat(folder, "f", O_WRONLY | O_APPEND);
             (void)!write(fd, "6", 1);
             close(fd);
         },
         ENOENT},
        {"another file of the same length",
         [](int folder) {
             unlinkat(folder, "f", 0);
             test::write_at(folder, "f", "12345");
         },
         ENOENT},
        {"a link to the file found", [](int folder) {
             renameat(folder, "f", folder, "g");
             symlinkat("g", folder, "f");
         },
         ELOOP},
        {"a pipe", [](int folder) {
             unlinkat(folder, "f", 0);
             mkfifoat(folder, "f", 0600);
         },
         EINVAL},
        {"nothing", [](int folder) { unlinkat(folder, "f", 0); }, ENOENT},
    };
    const auto check_in = [&](int folder, const std::filesystem::path& path) {
        std::string failures;
        for (const auto& c : cases) {
            test::write_at(folder, "f", "12345");
            struct stat st;
            if (fstatat(folder, "f", &st, 0) != 0 || linkat(folder, "f", folder, "kept", 0) != 0) return std::string("setup");
            c.change(folder);
            auto file = File::open_found(path / "f", NodeId{st.st_dev, st.st_ino}, 5);
            const int got = file ? 0 : file.error().code();
            if (got != c.error) failures += std::string(c.what) + ": code " + std::to_string(got) + "; ";
            char buffer[8] = {};
            if (file && (!file->read_full(buffer, sizeof buffer) || std::string(buffer) != "12345")) {
                failures += std::string(c.what) + ": not its content; ";
            }
            for (const char* name : {"f", "g", "kept"}) unlinkat(folder, name, 0);
        }
        return failures;
    };

    test::TempDir dir;
    const std::string name(200, 'n');
    constexpr size_t kDepth = 25;  // the deepest folder lies beyond 5,000 bytes
    std::filesystem::path deep = dir.path;
    for (size_t level = 0; level < kDepth; ++level) deep /= name;
    ASSERT_GT(deep.native().size(), 5000u);
    const std::string message = test::in_child([&]() -> std::string {
        alarm(20);  // an open that waits on the pipe ends the child instead of the suite
        std::string failures;
        const bool made = test::make_deep_chain(dir.path, kDepth, name, [&](int folder, size_t level) {
            if (level == 0) failures += check_in(folder, dir.path);
            if (level == kDepth) {
                const std::string deep_failures = check_in(folder, deep);
                if (!deep_failures.empty()) failures += "below the long path: " + deep_failures;
            }
        });
        return made ? failures : "the deep folders could not be made";
    });
    EXPECT_EQ(message, "");
    std::error_code ec;
    std::filesystem::remove_all(dir / name, ec);
}

// A settings file linked from elsewhere (as dot-file managers do) stays a link: a save replaces the file
// at the end of its links, with the temporary in that file's folder. A link that ends at something that
// is no regular file is left alone and nothing is written.
TEST(WriteFileAtomic, ASaveThroughALinkReplacesWhereItLeadsAndKeepsTheLink) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::function<void(const fs::path& dir)> make;  // makes dir/"telemetry"
        const char* written;                             // relative to dir; nullptr: the save fails
        int error;
    } cases[] = {
        {"a link to a file", [](const fs::path& d) { fs::create_symlink(d / "real" / "settings", d / "telemetry"); },
         "real/settings", 0},
        {"a relative link", [](const fs::path& d) { fs::create_symlink("real/settings", d / "telemetry"); },
         "real/settings", 0},
        {"a link to a link",
         [](const fs::path& d) {
             fs::create_directories(d / "links");
             fs::create_symlink("../real/settings", d / "links" / "mid");
             fs::create_symlink("links/mid", d / "telemetry");
         },
         "real/settings", 0},
        {"a link to a file not written yet", [](const fs::path& d) { fs::create_symlink("real/new", d / "telemetry"); },
         "real/new", 0},
        {"a link to a pipe",
         [](const fs::path& d) {
             mkfifo((d / "real" / "pipe").c_str(), 0600);
             fs::create_symlink("real/pipe", d / "telemetry");
         },
         nullptr, EINVAL},
        {"a link to a folder", [](const fs::path& d) { fs::create_symlink("real", d / "telemetry"); }, nullptr, EINVAL},
        {"a loop of links",
         [](const fs::path& d) {
             fs::create_symlink("other", d / "telemetry");
             fs::create_symlink("telemetry", d / "other");
         },
         nullptr, ELOOP},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "real" / "settings", "old\n");
        test::write_file(dir / "real" / "settings.tmp-999999999-0", "left by a killed save");
        c.make(dir.path);
        const auto before = names_in(dir / "real");
        const fs::path link_target = fs::read_symlink(dir / "telemetry");

        const auto error = write_file_atomic(dir / "telemetry", "new\n");
        EXPECT_EQ(fs::read_symlink(dir / "telemetry"), link_target) << c.what << ": the link was replaced";
        if (!c.written) {
            EXPECT_EQ(error, SystemError(c.error)) << c.what;
            EXPECT_EQ(names_in(dir / "real"), before) << c.what;
            EXPECT_EQ(test::read_file(dir / "real" / "settings"), "old\n") << c.what;
            continue;
        }
        EXPECT_EQ(error, std::nullopt) << c.what;
        EXPECT_EQ(test::read_file(dir / c.written), "new\n") << c.what;
        std::set<std::string> after = before;
        const std::string written = fs::path(c.written).filename().string();
        if (written == "settings") after.erase("settings.tmp-999999999-0");  // the written file's stale temporary
        after.insert(written);
        EXPECT_EQ(names_in(dir / "real"), after) << c.what;
    }
}

// Only names of the save's own form, "{name}.tmp-{process id}-{sequence}" in digits, count as its
// temporaries, and only those whose process is gone are removed; every other file is the user's.
TEST(WriteFileAtomic, RemovesOnlyItsOwnTemporariesWhoseWriterIsGone) {
    const std::string gone = "999999999";  // above any process id the system gives
    const std::string running = std::to_string(getppid());  // not this process: its own save would take the name
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"telemetry.tmp-" + gone + "-0", true},
        {"telemetry.tmp-" + gone + "-17", true},
        {"telemetry.tmp-" + gone + "-notes", false},
        {"telemetry.tmp-" + gone + "-0-notes", false},
        {"telemetry.tmp-" + gone + "-0.bak", false},
        {"telemetry.tmp-" + gone + "-1x", false},
        {"telemetry.tmp-" + gone + "-", false},
        {"telemetry.tmp-" + gone, false},
        {"telemetry.tmp--0", false},
        {"telemetry.tmp-12a-0", false},
        {"telemetry.tmp-+5-0", false},
        {"telemetry.tmp-99999999999-0", false},  // too long for a process id
        {"telemetry.tmp-" + running + "-0", false},  // a save still running
        {"other.tmp-" + gone + "-0", false},
        {"telemetry.tmp-" + gone + "-0 ", false},
    };
    test::TempDir dir;
    for (const auto& c : cases) test::write_file(dir / c.name, "x");
    ASSERT_EQ(write_file_atomic(dir / "telemetry", "new\n"), std::nullopt);
    const auto names = names_in(dir.path);
    for (const auto& c : cases) EXPECT_EQ(names.count(c.name) == 0, c.removed) << c.name;
    EXPECT_EQ(names.count("telemetry"), 1u);
}

// A program running as root that was given a user's home shares the settings folder with that user: a
// link there that the user made, or one on the way, is neither read through nor saved through, so the
// user cannot point root's reads and writes at a file of their choosing. Its own links are followed.
TEST(WriteFileAtomic, ALinkOfAnotherUserIsNeitherReadNorSavedThrough) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "only root can make links that belong to another user";
    const struct {
        const char* what;
        uid_t first, second;  // owners of telemetry -> mid -> real/secret
        bool followed;
    } cases[] = {
        {"links of its own", 0, 0, true},
        {"a link of another user", 65534, 0, false},
        {"a link of another user on the way", 0, 65534, false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "real" / "secret", "root only\n");
        fs::create_symlink(dir / "real" / "secret", dir / "mid");
        fs::create_symlink("mid", dir / "telemetry");
        ASSERT_EQ(lchown((dir / "telemetry").c_str(), c.first, c.first), 0);
        ASSERT_EQ(lchown((dir / "mid").c_str(), c.second, c.second), 0);

        const auto read = read_regular_file(dir / "telemetry", 1 << 20, FinalLink::Followed);
        EXPECT_EQ(read, c.followed ? std::optional<std::string>("root only\n") : std::nullopt) << c.what;
        const auto error = write_file_atomic(dir / "telemetry", "new\n");
        EXPECT_EQ(error, c.followed ? std::nullopt : std::optional<SystemError>(SystemError(EPERM))) << c.what;
        EXPECT_EQ(test::read_file(dir / "real" / "secret"), c.followed ? "new\n" : "root only\n") << c.what;
        EXPECT_TRUE(fs::is_symlink(dir / "telemetry")) << c.what;
        EXPECT_EQ(names_in(dir / "real"), std::set<std::string>{"secret"}) << c.what;
    }
}

}  // namespace kovalith
