/*
 * Checks the applock settings file end to end: parsing of its text, loading with fallback, which
 * files on disk are read at all, saving in place or through a link, the errors a save reports,
 * cleanup of temporary files, and the folder chosen from the environment. The expected layout is a
 * salt line, a digest line and then locked paths. Tests that change limits, privileges, signals or
 * environment variables, or that may block on a read, run their body in `test::in_child`. There
 * the body returns a message, and an empty message means every expectation held.
 */
#include "applock/applock_config.h"
#include "applock/password.h"
#include "platform/process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {

namespace {

using Paths = std::vector<std::filesystem::path>;

// A 64-character lower-case hexadecimal text used as a well-formed digest line; the tests only
// compare it as text and never check a password against it.
const std::string kDigest = "39fb94688100964f880fef32720718887e5f9595025e73f42d234c8a6c02403e";

// The names are sorted so that the leftover-file checks compare against a fixed list, whatever
// order the directory iterator gives.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// The cases pin the line rules. The first line is the salt and the second the digest. Every later
// non-empty line is a path kept byte for byte, with spaces and duplicates included. Only one
// carriage return directly before a feed is dropped, so "s\r\r\n" keeps "s\r". A lone final "\r"
// stays as well.
TEST(ApplockFile, ReadsLinesByTheRules) {
    const struct {
        const char* what;
        std::string text, salt, hash;
        Paths apps;
    } cases[] = {
        {"empty file", "", "", "", {}},
        {"two line feeds", "\n\n", "", "", {}},
        {"one line only", "abc", "abc", "", {}},
        {"one line with feed", "abc\n", "abc", "", {}},
        {"empty first line, digest", "\n" + kDigest + "\n", "", kDigest, {}},
        {"blank lines among paths", "s\nh\n\n/A/Foo.app\n\n\n/B/Bar.app\n\n", "s", "h", {"/A/Foo.app", "/B/Bar.app"}},
        {"line of spaces is a path", "s\nh\n   \n", "s", "h", {"   "}},
        {"paths kept verbatim and twice", "s\nh\n /A/x.app \n/A/x.app\n/A/x.app\n", "s", "h",
         {" /A/x.app ", "/A/x.app", "/A/x.app"}},
        {"CRLF", "s\r\nh\r\n/A/Foo.app\r\n\r\n", "s", "h", {"/A/Foo.app"}},
        {"CR at the very end stays", "s\nh\n/A/Foo.app\r", "s", "h", {"/A/Foo.app\r"}},
        {"only the last CR goes", "s\r\r\nh\n", "s\r", "h", {}},
        {"byte-order mark stays in the salt", "\xEF\xBB\xBFs\nh\n", "\xEF\xBB\xBFs", "h", {}},
        {"digest of the wrong length verbatim", "s\nabc \n", "s", "abc ", {}},
        {"Turkish path", "s\nh\n/Uygulamalar/Çizim Şeması.app\n", "s", "h", {"/Uygulamalar/Çizim Şeması.app"}},
    };
    // The case name is added to every failed expectation, so one failing case does not hide the
    // others.
    for (const auto& c : cases) {
        const AppLockConfig got = parse_applock_file(c.text);
        EXPECT_EQ(got.salt, c.salt) << c.what;
        EXPECT_EQ(got.password_hash, c.hash) << c.what;
        EXPECT_EQ(got.locked_apps, c.apps) << c.what;
    }
}

// Every way a load can fail gives the same empty record rather than an error: no folder given, a
// missing folder, a missing file, bytes that are not UTF-8, or a folder where the file should be.
TEST(ApplockFile, LoadFallsBackToAnEmptyRecord) {
    test::TempDir dir;
    const auto empty = [](const AppLockConfig& c) {
        return c.salt.empty() && c.password_hash.empty() && c.locked_apps.empty();
    };
    EXPECT_TRUE(empty(load_applock_from(std::nullopt))) << "no data folder";
    EXPECT_TRUE(empty(load_applock_from(dir / "missing"))) << "no folder";
    EXPECT_TRUE(empty(load_applock_from(dir.path))) << "no file";

    // A single 0xFF byte inside one path line makes the whole file read as empty, not just that
    // line.
    test::write_file(dir / "applock", "s\n" + kDigest + "\n/A/Foo\xFF.app\n");
    EXPECT_TRUE(empty(load_applock_from(dir.path))) << "not UTF-8";

    std::filesystem::create_directories(dir / "folder-as-file" / "applock");
    EXPECT_TRUE(empty(load_applock_from(dir / "folder-as-file"))) << "unreadable";

    // The same folder then loads normally once its file is valid, so the earlier empty results
    // came from the file contents and not from the folder.
    test::write_file(dir / "applock", "s\n" + kDigest + "\n/A/Foo.app\n");
    const AppLockConfig got = load_applock_from(dir.path);
    EXPECT_EQ(got.salt, "s");
    EXPECT_EQ(got.password_hash, kDigest);
    EXPECT_EQ(got.locked_apps, Paths{"/A/Foo.app"});
}

// Only a regular file of at most 1 MiB, reached directly or through links (as dot-file managers put it
// in place), is read: anything else at the end reads as missing, without waiting on a writer or reading
// without end.
TEST(ApplockFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
    // Salt "s" and the digest; a case counts as read exactly when the salt comes back as "s".
    const std::string head = "s\n" + kDigest + "\n";
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        bool read;
    } cases[] = {
        {"a pipe with no writer", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
        {"a link to an endless device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }, false},
        {"a link to a valid file",
         [&](const auto& p) {
             test::write_file(p.parent_path() / "dotfiles" / "applock", head);
             std::filesystem::create_symlink(p.parent_path() / "dotfiles" / "applock", p);
         },
         true},
        {"a relative link through a second link",
         [&](const auto& p) {
             test::write_file(p.parent_path() / "dotfiles" / "applock", head);
             std::filesystem::create_symlink("dotfiles/applock", p.parent_path() / "mid");
             std::filesystem::create_symlink("mid", p);
         },
         true},
        {"a link to a pipe",
         [](const auto& p) {
             ASSERT_EQ(mkfifo((p.parent_path() / "pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink("pipe", p);
         },
         false},
        {"a link to a file of 1,048,577 bytes",
         [&](const auto& p) {
             // The filler is sized so that the whole target file is one byte over the 1 MiB limit;
             // following a link must not bypass the size check.
             test::write_file(p.parent_path() / "big", head + std::string(1048577 - head.size(), 'a'));
             std::filesystem::create_symlink("big", p);
         },
         false},
        {"a link that leads nowhere", [](const auto& p) { std::filesystem::create_symlink("missing", p); }, false},
        {"1,048,576 bytes", [&](const auto& p) { test::write_file(p, head + std::string(1048576 - head.size(), 'a')); },
         true},
        {"1,048,577 bytes", [&](const auto& p) { test::write_file(p, head + std::string(1048577 - head.size(), 'a')); },
         false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        c.make(dir / "applock");
        // A pipe with no writer or an endless device could block or run forever, so the load runs
        // in a child. The alarm there ends only that child, and the mismatch shows up as a
        // non-empty message.
        const std::string message = test::in_child([&]() -> std::string {
            alarm(20);  // a read that blocks ends the child instead of the suite
            const AppLockConfig got = load_applock_from(dir.path);
            if ((got.salt == "s") != c.read) return c.read ? "not read" : "read";
            return "";
        });
        EXPECT_EQ(message, "") << c.what;
    }
}

TEST(ApplockFile, SaveWritesTheWholeFileInItsFormAndLoadsBack) {
    test::TempDir dir;
    // Neither folder exists yet, so the save itself must create both levels.
    const auto folder = dir / "config" / "kovalith";  // created with its missing parent

    // An empty record saves without error and gives two empty lines: an empty salt, an empty
    // digest and no paths.
    ASSERT_FALSE(save_applock_to(folder, AppLockConfig{}));
    EXPECT_EQ(test::read_file(folder / "applock"), "\n\n");

    // An older file with CRLF and extra lines is replaced whole, with line feeds alone.
    test::write_file(folder / "applock", "old\r\nold\r\n/x.app\r\n/y.app\r\n");
    AppLockConfig config;
    set_password(config, "parola12");
    // Duplicates and a line of spaces are written as given, which matches the parse keeping such
    // lines verbatim, so the round trip below compares equal.
    config.locked_apps = {"/Uygulamalar/Çizim Şeması.app", "   ", "/A/Foo.app", "/A/Foo.app"};
    ASSERT_FALSE(save_applock_to(folder, config));
    EXPECT_EQ(test::read_file(folder / "applock"),
              config.salt + "\n" + config.password_hash + "\n/Uygulamalar/Çizim Şeması.app\n   \n/A/Foo.app\n/A/Foo.app\n");
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"applock"}) << "a temporary file was left behind";
    // The file holds the salt and the digest, and the folder it is in was made for the owner alone.
    EXPECT_EQ(std::filesystem::status(folder / "applock").permissions(), std::filesystem::perms::owner_read |
                                                                               std::filesystem::perms::owner_write);
    // The folder was created by this save, so owner-only permissions here show how the save makes
    // missing folders.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);

    const AppLockConfig back = load_applock_from(folder);
    EXPECT_EQ(back.salt, config.salt);
    EXPECT_EQ(back.password_hash, config.password_hash);
    EXPECT_EQ(back.locked_apps, config.locked_apps);
    // Verifying against the loaded record shows that the salt and the digest survive the round
    // trip together.
    EXPECT_TRUE(verify_password(back, "parola12"));
}

// A linked settings file stays linked: the save writes the file the link leads to, for its owner only.
TEST(ApplockFile, SaveThroughALinkKeepsTheLinkAndWritesItsTarget) {
    test::TempDir dir;
    const auto folder = dir / "kovalith";
    const auto target = dir / "dotfiles" / "applock";
    test::write_file(target, "old\nold\n");
    std::filesystem::create_directories(folder);
    // A relative link, so the check below shows that the save kept the link text itself and did
    // not replace the link with a regular file.
    std::filesystem::create_symlink("../dotfiles/applock", folder / "applock");

    AppLockConfig config;
    set_password(config, "parola12");
    config.locked_apps = {"/Uygulamalar/Çizim Şeması.app"};
    ASSERT_EQ(save_applock_to(folder, config), std::nullopt);
    EXPECT_EQ(std::filesystem::read_symlink(folder / "applock"), "../dotfiles/applock");
    EXPECT_EQ(test::read_file(target), config.salt + "\n" + config.password_hash + "\n/Uygulamalar/Çizim Şeması.app\n");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Only the target's own folder is checked for leftovers, since the link's folder holds nothing
    // but the link.
    EXPECT_EQ(folder_names(dir / "dotfiles"), std::vector<std::string>{"applock"}) << "a temporary file was left behind";
    EXPECT_TRUE(verify_password(load_applock_from(folder), "parola12"));
}

TEST(ApplockFile, SaveReportsFailures) {
    // Without a folder the error has code 0 and a fixed text. Errors from the system carry errno
    // as the code and a text ending in "(os error N)".
    const auto none = save_applock_to(std::nullopt, AppLockConfig{});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->code(), 0);
    EXPECT_EQ(none->text(), "no config folder");

    test::TempDir dir;
    test::write_file(dir / "file", "x");
    // The path goes through a regular file, so creating the folder fails with ENOTDIR.
    const auto blocked = save_applock_to(dir / "file" / "kovalith", AppLockConfig{});
    ASSERT_TRUE(blocked) << "a file stands where the folder should be";
    EXPECT_EQ(blocked->code(), ENOTDIR);
    EXPECT_EQ(blocked->text(), "Not a directory (os error 20)");

    // A folder the user may not write to: the old file stays as it was.
    const auto folder = dir / "readonly";
    test::write_file(folder / "applock", "old\nold\n");
    // The temporary folder is opened to everyone so that the child, after dropping privileges, can
    // still reach the folder inside it.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    // Everyone may read and enter the folder, but only its owner may write, so the child without
    // privileges cannot create or replace anything in it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
    const std::string message = test::in_child([&]() -> std::string {
        // A privileged process is not held back by permission bits, so the save must run after the
        // drop for the denial to happen.
        if (!test::drop_privileges()) return "cannot drop privileges";
        const auto error = save_applock_to(folder, AppLockConfig{"s", "h", {}});
        if (!error) return "save into an unwritable folder reported success";
        if (error->code() != EACCES || error->text() != "Permission denied (os error 13)") {
            return "unexpected error: " + error->text();
        }
        return "";
    });
    EXPECT_EQ(message, "");
    // The failed save must leave the old contents and no extra file; the parent checks this after
    // the child has finished.
    EXPECT_EQ(test::read_file(folder / "applock"), "old\nold\n");
    EXPECT_EQ(folder_names(folder), std::vector<std::string>{"applock"});
}

// A save that fails part-way (here past the file-size limit) or that an earlier run left unfinished leaves
// no temporary file: the failed one is removed at once, one of a process that is gone by the next save.
TEST(ApplockFile, SavesLeaveNoTemporaryFileBehind) {
    test::TempDir dir;
    const auto folder = dir / "kovalith";
    test::write_file(folder / "applock", "old\nold\n");
    // One name has the shape of a temporary left by a process that is gone and must be removed by
    // the next save. The other only shares the prefix and must survive.
    test::write_file(folder / "applock.tmp-999999999-0", "left by a killed save");
    test::write_file(folder / "applock.tmp-notes", "not a temporary of ours");
    const std::string message = test::in_child([&]() -> std::string {
        ignore_file_size_signal();
        // The 16-byte limit is smaller than a salt and digest can fill, so the write runs past it.
        // With the limit's signal ignored, the write fails with "File too large" instead of ending
        // the child.
        const rlimit limit{16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
        AppLockConfig config;
        set_password(config, "parola12");
        const auto error = save_applock_to(folder, config);
        if (!error || error->text() != "File too large (os error 27)") return "save past the limit did not fail";
        return "";
    });
    EXPECT_EQ(message, "");
    // The failed save leaves the old file whole, and only the foreign "applock.tmp-notes" remains
    // beside it.
    EXPECT_EQ(test::read_file(folder / "applock"), "old\nold\n");
    EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"applock", "applock.tmp-notes"}));
}

TEST(ApplockFile, UsesTheDataFolder) {
    test::TempDir dir;
    const std::string message = test::in_child([&]() -> std::string {
        // Every base folder points into the temporary directory. The change happens in the child,
        // so the test process keeps its own environment.
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // An older data folder is moved to the new name before the file is read from it.
        test::write_file(dir / "config" / "quillstone" / "applock", "s\nh\n/A/Foo.app\n");
        const AppLockConfig old = load_applock();
        if (old.salt != "s" || old.locked_apps != Paths{"/A/Foo.app"}) return "older folder not read";
        // After the load the file must exist under the new folder name.
        if (!std::filesystem::exists(dir / "config" / "kovalith" / "applock")) return "older folder not moved";

        AppLockConfig config;
        set_password(config, "parola12");
        config.locked_apps = {"/B/Bar.app"};
        if (const auto error = save_applock(config)) return "save failed: " + error->text();
        if (test::read_file(dir / "config" / "kovalith" / "applock") !=
            config.salt + "\n" + config.password_hash + "\n/B/Bar.app\n") {
            return "file not written in the data folder";
        }
        // The save is read back through the same folder lookup, so loading and saving agree on
        // where the file lives.
        if (!verify_password(load_applock(), "parola12")) return "saved password does not verify";
        return "";
    });
    EXPECT_EQ(message, "");
}

TEST(ApplockFile, NoDataFolderWithoutAConfigHome) {
    const std::string message = test::in_child([]() -> std::string {
        setenv("HOME", "", 1);  // GLib then knows no home, so no config folder either
        unsetenv("XDG_CONFIG_HOME");
        // A missing folder is an error for the save, but for the load it only yields the empty
        // record.
        const auto error = save_applock(AppLockConfig{"s", "h", {}});
        if (!error || error->text() != "no config folder") return "save without a data folder did not fail";
        if (!load_applock().salt.empty()) return "load without a data folder read something";
        return "";
    });
    EXPECT_EQ(message, "");
}

}  // namespace kovalith
