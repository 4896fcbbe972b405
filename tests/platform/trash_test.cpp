// The recycle bin written on descriptors: what GIO's own trash:/// reads back and restores, the numbering
// of equal names, a volume's own trash, and what is refused.
#include "platform/removal.h"
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <linux/magic.h>
#include <map>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gio/gio.h>

#include "platform/process.h"
#include "session_bus.h"
#include "test_support.h"
#include "trash_support.h"

namespace kovalith {
namespace {

namespace fs = std::filesystem;
using test::present;
using test::use_disk_backed_temp;
using test::use_fake_home;

// Returns the value of the Path= line of a .trashinfo file, or an empty string when there is none.
// The leading newline makes the key match only at the start of a line below the header; for
// "[Trash Info]\nPath=data/f.bin\n" the value starts six characters past the newline and ends at
// the next one. With no closing newline, find gives npos and substr clamps to the rest of the
// text.
std::string record_path(const fs::path& info) {
    const std::string text = test::read_file(info);
    const size_t at = text.find("\nPath=");
    if (at == std::string::npos) return "";
    return text.substr(at + 6, text.find('\n', at + 6) - at - 6);
}

// What GIO lists under trash:///: each item's name in the trash and its original path.
std::optional<std::map<std::string, std::string>> gio_trash_listing() {
    GFile* trash = g_file_new_for_uri("trash:///");
    GFileEnumerator* children =
        g_file_enumerate_children(trash, "standard::name,trash::orig-path", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(trash);
    if (!children) return std::nullopt;
    std::map<std::string, std::string> listed;
    while (GFileInfo* info = g_file_enumerator_next_file(children, nullptr, nullptr)) {
        // An item without an original path is stored as empty, so the map comparison shows it
        // instead of reading a null pointer.
        const char* original = g_file_info_get_attribute_byte_string(info, "trash::orig-path");
        listed[g_file_info_get_name(info)] = original ? original : "";
        g_object_unref(info);
    }
    g_object_unref(children);
    return listed;
}

// Entries trashed from their open folders read back through GIO's trash:/// with their original paths,
// names outside plain ASCII and characters that must be escaped included; two entries of one name are
// both kept; GIO moves one back to where it came from.
TEST(Trash, GioListsTrashedEntriesWithTheirOriginalPathsAndRestoresThem) {
    // A memory file system has no trash at all, as the refusal test below shows.
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    // The fake home, the private bus and the changed environment live only in the child; a result
    // starting with "skip: " skips the test, any other nonempty result is its failure.
    const std::string failure = test::in_child([&]() -> std::string {
        const fs::path home = dir / "home";
        use_fake_home(home);
        test::PrivateBus bus(dir.path);
        if (bus.pid <= 0) return "skip: no dbus-daemon";
        // A space, "%", "#", "?", several scripts and an emoji joined by a joiner: all must be
        // escaped in the recorded path and in URIs.
        const fs::path arabic = home / "belgeler" / "تقرير 한국어 👩‍💻 100% #1?.txt";
        // Two files of one name from different folders: the one trashed second is stored as
        // "yedek.2.tar.gz", the number going before the whole two-part extension.
        const fs::path first = home / "a" / "yedek.tar.gz";
        const fs::path second = home / "b" / "yedek.tar.gz";
        const fs::path folder = home / "klasör";
        test::write_file(arabic, "rapor");
        test::write_file(first, "a");
        test::write_file(second, "b");
        test::write_file(folder / "iç.txt", "iç");
        Trash trash;
        // The order counts: first is trashed before second, so it keeps the plain name. The holder
        // is opened along the path and the entry moved by name, with the path passed for the
        // record.
        for (const fs::path& path : {arabic, first, second, folder}) {
            fs::path name;
            const auto holder = RemovalDir::open_holder(path, name);
            if (!holder) return "cannot reach " + path.string();
            if (auto error = trash.move(*holder, name, path)) return "trashing " + path.string() + ": " + error->text();
            if (present(path)) return path.string() + " is still there";
        }
        const fs::path files = home / ".local/share/Trash/files";
        if (test::read_file(files / "yedek.tar.gz") != "a" || test::read_file(files / "yedek.2.tar.gz") != "b")
            return "entries of one name are not numbered as GIO numbers them";
        // The space in the name must appear as %20 in the recorded path.
        if (record_path(home / ".local/share/Trash/info" / (arabic.filename().string() + ".trashinfo")).find("%20") ==
            std::string::npos)
            return "the recorded path is not escaped";

        const auto listed = gio_trash_listing();
        if (!listed) return "skip: GIO cannot read trash:/// here (no gvfs)";
        // Keys are the names inside the trash and values the original absolute paths; the folder
        // is trashed whole under its own name.
        const std::map<std::string, std::string> expected{{arabic.filename().string(), arabic.string()},
                                                          {"yedek.tar.gz", first.string()},
                                                          {"yedek.2.tar.gz", second.string()},
                                                          {"klasör", folder.string()}};
        if (*listed != expected) {
            std::string seen;
            for (const auto& [name, original] : *listed) seen += name + " <- " + original + "\n";
            return "GIO lists:\n" + seen;
        }

        // GIO puts one back where it came from.
        gchar* escaped = g_uri_escape_string(arabic.filename().c_str(), nullptr, FALSE);
        GFile* trashed = g_file_new_for_uri((std::string("trash:///") + escaped).c_str());
        g_free(escaped);
        GFile* back = g_file_new_for_path(arabic.c_str());
        GError* error = nullptr;
        const bool restored = g_file_move(trashed, back, G_FILE_COPY_NOFOLLOW_SYMLINKS, nullptr, nullptr, nullptr, &error);
        // The message is copied before the error is freed.
        std::string why = error ? error->message : "";
        if (error) g_error_free(error);
        g_object_unref(trashed);
        g_object_unref(back);
        if (!restored) return "GIO could not restore it: " + why;
        if (test::read_file(arabic) != "rapor") return "the restored file is not the one trashed";
        const auto after = gio_trash_listing();
        // Three items must be left, and the restored name must not be among them.
        if (!after || after->size() != 3 || after->count(arabic.filename().string())) return "the restored item is still listed";
        return "";
    });
    if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure.substr(6);
    EXPECT_EQ(failure, "");
}

// An entry on another file system goes to that volume's own trash: ".Trash/$uid" when ".Trash" is a
// sticky folder that is not a link, else ".Trash-$uid"; the original place is recorded relative to the
// mount point. Nothing goes to the home's trash.
TEST(Trash, EntriesOnAnotherVolumeGoToThatVolumesTrash) {
    // A memory file system has no trash, so the test needs a disk-backed temporary folder.
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    const struct {
        const char* what;
        const char* shared;  // how ".Trash" is made at the top of the volume: "", "sticky", "plain", "link"
        bool as_user;
        const char* trash;   // the trash used, below the mount point ("$uid" for the user's number)
    } cases[] = {
        {"no shared trash", "", false, ".Trash-$uid"},
        {"a sticky shared trash", "sticky", false, ".Trash/$uid"},
        {"a sticky shared trash, as a user", "sticky", true, ".Trash/$uid"},
        {"a shared trash without the sticky bit", "plain", false, ".Trash-$uid"},
        {"a shared trash that is a link", "link", false, ".Trash-$uid"},
    };
    // Each case gets its own folder and child, since a new mount namespace and a dropped user
    // cannot be undone in the test process.
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string failure = test::in_child([&]() -> std::string {
            use_fake_home(dir / "home");
            const fs::path image = dir / "volume.img";
            const fs::path top = dir / "mnt";
            test::write_file(image, "");
            // 16 << 20 bytes, 16 MiB, is enough for a small ext4 volume.
            fs::resize_file(image, 16 << 20);
            fs::create_directory(top);
            // A private mount namespace with every mount made private keeps the loop mount inside
            // the child, so it goes when the child exits.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "skip: mounting is not permitted here";
            // -q quiets mkfs and -F makes it format the image file without asking.
            if (run_capture("mkfs.ext4", {"-q", "-F", image.string()}).exit_status != 0 ||
                run_capture("mount", {"-o", "loop", image.string(), top.string()}).exit_status != 0)
                return "skip: no ext4 volume can be made and mounted here";
            test::write_file(top / "data" / "f.bin", "on the volume");
            // The link case's target holds only this file, so anything put there shows up in the
            // count at the end.
            test::write_file(dir / "elsewhere" / "keep", "keep");
            const std::string shared = c.shared;
            if (shared == "sticky" || shared == "plain") {
                fs::create_directory(top / ".Trash");
                // 01777 adds the sticky bit to full permissions; "plain" gets the same folder
                // without it, and only the sticky one is used as shared trash.
                chmod((top / ".Trash").c_str(), shared == "sticky" ? 01777 : 0777);
            } else if (shared == "link") {
                fs::create_directory_symlink(dir / "elsewhere", top / ".Trash");
            }
            if (c.as_user) {
                // Others may pass through the temporary folder but not list it, which lets user
                // 65534 reach the volume.
                fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_exec);
                for (const fs::path& p : {dir / "home", top / "data", top / "data" / "f.bin"})
                    if (lchown(p.c_str(), 65534, 65534) != 0) return "chown failed";
                if (!test::drop_privileges()) return "cannot drop to user 65534";
            }
            fs::path name;
            const auto holder = RemovalDir::open_holder(top / "data" / "f.bin", name);
            if (!holder) return "cannot reach the file: " + holder.error().text();
            Trash trash;
            if (auto error = trash.move(*holder, name, top / "data" / "f.bin")) return "trashing failed: " + error->text();

            std::string trash_dir = c.trash;
            // "$uid" becomes the effective user id, taken after any drop: ".Trash-0" for root,
            // ".Trash/65534" for the user.
            trash_dir.replace(trash_dir.find("$uid"), 4, std::to_string(geteuid()));
            if (test::read_file(top / trash_dir / "files" / "f.bin") != "on the volume")
                return "f.bin is not in " + trash_dir;
            const std::string recorded = record_path(top / trash_dir / "info" / "f.bin.trashinfo");
            // The original place is recorded relative to the mount point, so "data/f.bin" and not
            // an absolute path.
            if (recorded != "data/f.bin") return "the trash records " + recorded;
            if (present(dir / "home" / ".local/share/Trash")) return "the home's trash was used";
            // The link's target must still hold exactly its one file.
            const auto beside = std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator());
            if (beside != 1 || test::read_file(dir / "elsewhere" / "keep") != "keep")
                return "something was put where the shared trash's link leads";
            return "";
        });
        if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure.substr(6);
        EXPECT_EQ(failure, "") << c.what;
    }
}

// Where no trash can be used the entry stays, with the recycle bin's own words: a memory file system
// has none, and a home trash that cannot be made names its folder.
TEST(Trash, RefusalsKeepTheEntryAndSayWhy) {
    struct statfs info;
    // The tmpfs part runs only where /dev/shm is a memory file system; the rest of the test runs
    // either way.
    const bool shm = statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC;
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        // With LANGUAGE unset and LC_ALL=C the messages compared below are the untranslated ones.
        unsetenv("LANGUAGE");
        setenv("LC_ALL", "C", 1);
        use_fake_home(dir / "home");
        test::write_file(dir / "not-a-folder", "");
        // XDG_DATA_HOME names a regular file, so the home trash folder below it cannot be made and
        // the error is "Not a directory".
        setenv("XDG_DATA_HOME", (dir / "not-a-folder").c_str(), 1);  // before GLib first reads it
        if (shm) {
            // The process id in the name keeps concurrent runs apart.
            const fs::path file = "/dev/shm/kovalith-trash-test-" + std::to_string(getpid());
            test::write_file(file, "stays");
            const auto error = move_to_trash(file);
            const std::string text = error ? error->text() : "success";
            const bool kept = test::read_file(file) == "stays";
            fs::remove(file);
            // The refusal must be GLib's own text for system internal mounts, and the file must
            // still hold its content.
            if (text != "Trashing on system internal mounts is not supported") return "tmpfs: " + text;
            if (!kept) return "the file on tmpfs is gone";
        }
        test::write_file(dir / "item.iso", "stays");
        const auto error = move_to_trash(dir / "item.iso");
        const std::string expected =
            "Unable to create trash directory " + (dir / "not-a-folder" / "Trash").string() + ": Not a directory";
        // The message names the trash folder that could not be made and the system's reason.
        if (!error || error->text() != expected) return "no trash folder: " + (error ? error->text() : "success");
        if (test::read_file(dir / "item.iso") != "stays") return "the item is gone";
        return "";
    });
    EXPECT_EQ(failure, "");
}

// The recycle bin's words come in the user's language, as GIO's own would.
TEST(Trash, RefusalsAreInTheUsersLanguage) {
    struct statfs info;
    // The refusal text compared here only comes from a memory file system.
    if (statfs("/dev/shm", &info) != 0 || info.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm";
    if (!use_disk_backed_temp()) GTEST_SKIP() << "no disk-backed temporary folder for the recycle bin";
    test::TempDir dir;
    const std::string failure = test::in_child([&]() -> std::string {
        unsetenv("LANGUAGE");
        setenv("LC_ALL", "tr_TR.UTF-8", 1);
        // setlocale with "" applies LC_ALL; where the Turkish locale is not installed the test is
        // skipped.
        if (!setlocale(LC_ALL, "")) return "skip: no tr_TR.UTF-8 locale";
        use_fake_home(dir / "home");
        const fs::path file = "/dev/shm/kovalith-trash-tr-" + std::to_string(getpid());
        test::write_file(file, "stays");
        const auto error = move_to_trash(file);
        fs::remove(file);
        const std::string text = error ? error->text() : "success";
        // The English text means GLib has no Turkish messages installed, which skips the test
        // instead of failing it.
        if (text == "Trashing on system internal mounts is not supported") return "skip: GLib has no Turkish messages here";
        if (text != "Sistem iç bağlarına çöpleme desteklenmiyor") return "refusal reads: " + text;
        return "";
    });
    if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure.substr(6);
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace kovalith
