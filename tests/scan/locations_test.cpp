/*
 * Tests how scan locations are found and which files count as junk by name. The location tests run
 * in a child process with HOME and the XDG variables pointed at a temporary home, so each gets a
 * fresh GLib reading of them. They check the fixed order of the user folders, an absent Downloads
 * folder, and the junk folders without a home. A table of paths fixes the name and extension rules
 * of is_junk_file.
 */
#include "scan/locations.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace kovalith {

namespace {

// Points HOME and the XDG variables at a fake home; must run before the process's first GLib call.
void use_fake_home(const std::filesystem::path& home, const std::string& user_dirs) {
    // The last argument 1 overwrites any value the test process inherited, so every lookup
    // resolves inside the fake home.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // Written below `.config`, the folder XDG_CONFIG_HOME now names, which is where the user-dirs
    // file is looked for.
    test::write_file(home / ".config/user-dirs.dirs", user_dirs);
}

std::string describe(const std::vector<std::filesystem::path>& paths) {
    std::ostringstream out;
    for (const auto& p : paths) out << p.string() << ";";
    return out.str();
}

}  // namespace

TEST(DefaultLocations, AllUserFoldersInOrder) {
    test::TempDir home;
    const auto message = test::in_child([&]() -> std::string {
        use_fake_home(home.path,
                      "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\n"
                      "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n"
                      "XDG_PICTURES_DIR=\"$HOME/Resimler\"\n"
                      "XDG_MUSIC_DIR=\"$HOME/Müzik\"\n");
        const ScanConfig config = default_locations();
        // The file lists the folders shuffled, yet the result must follow this fixed order:
        // Downloads, Documents, Desktop, Pictures, Music, Videos.
        const std::vector<std::filesystem::path> want{home / "İndirilenler", home / "Belgeler", home / "Masaüstü",
                                                      home / "Resimler", home / "Müzik", home / "Videolar"};
        if (config.user_dirs != want) return "user_dirs: " + describe(config.user_dirs);
        if (config.downloads != home / "İndirilenler") return "downloads wrong";
        // Both are expected, taken from the home, although this test creates neither of them.
        const std::vector<std::filesystem::path> junk{home / ".cache", home / ".npm" / "_cacache"};
        if (config.junk_dirs != junk) return "junk_dirs: " + describe(config.junk_dirs);
        return "";
    });
    EXPECT_EQ(message, "");
}

TEST(DefaultLocations, MissingDownloadsIsAbsentAndOthersKeepOrder) {
    test::TempDir home;
    const auto message = test::in_child([&]() -> std::string {
        use_fake_home(home.path,
                      "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n"
                      "XDG_MUSIC_DIR=\"$HOME/Müzik\"\n");
        const ScanConfig config = default_locations();
        const std::vector<std::filesystem::path> want{home / "Belgeler", home / "Masaüstü", home / "Müzik"};
        if (config.user_dirs != want) return "user_dirs: " + describe(config.user_dirs);
        // With no XDG_DOWNLOAD_DIR line, `downloads` must stay empty rather than fall back to some
        // path.
        if (config.downloads) return "downloads present: " + config.downloads->string();
        return "";
    });
    EXPECT_EQ(message, "");
}

TEST(JunkFolders, WithoutProfileOnlyTheTemporaryFolder) {
    test::TempDir cache;
    const auto message = test::in_child([&]() -> std::string {
        setenv("HOME", "", 1);  // GLib then reports an empty home: not known
        setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
        const auto dirs = junk_folders();
        // With no home known, the cache folder from XDG_CACHE_HOME must be the only entry.
        if (dirs != std::vector<std::filesystem::path>{cache.path}) return "junk_folders: " + describe(dirs);
        return "";
    });
    EXPECT_EQ(message, "");
}

// Names such as desktop.ini and Thumbs.db must match exactly, case included. Extensions match
// after A-Z are lowered, and only the last dot counts, so "a.logs" and "archive.old.zip" are not
// junk. A name that is only a dot and an extension, such as ".log", has no extension, while
// ".a.log" does.
TEST(IsJunkFile, NameAndExtensionRules) {
    const struct {
        const char* path;
        bool junk;
    } cases[] = {
        {"/h/desktop.ini", true},
        {"/h/Desktop.ini", false},
        {"/h/thumbs.db", false},
        {"/h/Thumbs.db", true},
        {"/h/.DS_Store", true},
        {"/h/REPORT.LOG", true},
        {"/h/setup.exe.crdownload", true},
        {"/h/movie.Part", true},
        {"/h/x.TMP", true},
        {"/h/y.temp", true},
        {"/h/core.dmp", true},
        {"/h/a.logs", false},
        {"/h/archive.old.zip", false},
        {"/h/notes.txt", false},
        {"/h/.log", false},
        {"/h/.tmp", false},
        {"/h/.a.log", true},
        {"/h/backup.tar.bak", true},
        {"/h/notes.txt~", true},
        {"/h/~", true},
        {"/h/~$report.docx", false},
        {"/h/name.", false},
        {"/h/..", false},
        {"/", false},
        {"/h/bad\xFF.log", true},       // the extension is text even when the name is not
        {"/h/bad.l\xFFg", false},       // an extension that is not text never matches
        {"/h/bad\xFF~", false},         // name rules need a name that is text
        {"/h/KAYIT.lOg", true},
        {"/h/x.\xC4\xB0NI", false},     // only A-Z are lowered: "İNI" is no extension of the list
    };
    for (const auto& c : cases) EXPECT_EQ(is_junk_file(c.path), c.junk) << "for " << c.path;
}

}  // namespace kovalith
