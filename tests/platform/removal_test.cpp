// Reaching an item's holder along its path: links followed as the system follows them, no length limit,
// and a holder accepted only by the identity it was recorded with.
#include "platform/removal.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;

NodeId id_of(const fs::path& path) {
    const auto info = entry_info(path, true);
    return info ? info->id : NodeId{};
}

// The error of reaching the holder of `path` (0: reached, and its last entry is a file named "item"), as
// root or, in a child dropped to user 65534, as an ordinary user.
int reach(const fs::path& path, bool as_user, const std::optional<NodeId>& expected = std::nullopt) {
    const std::string failure = test::in_child([&]() -> std::string {
        if (as_user && !test::drop_privileges()) return "cannot drop to user 65534";
        fs::path name;
        const auto holder = RemovalDir::open_holder(path, name, expected);
        if (!holder.ok()) return "error " + std::to_string(holder.error().code());
        EntryKind kind = EntryKind::Other;
        if (name != "item" || holder->entry_kind(name, kind) || kind != EntryKind::File)
            return "reached a holder without the item";
        return {};
    });
    if (failure.empty()) return 0;
    if (failure.rfind("error ", 0) == 0) return std::stoi(failure.substr(6));
    ADD_FAILURE() << failure;
    return -1;
}

// Whoever owns a link and the folder that holds it, the holder is reached through it, as the walk of a
// root that is a link reached it; links in a link's target are followed in turn, relative ones from the
// link's own folder.
TEST(RemovalDirOpenHolder, FollowsLinksOnTheWayWhoeverOwnsThem) {
    const struct {
        const char* what;
        uid_t link_owner;
        uid_t folder_owner;
    } owners[] = {
        {"root's link in root's folder", 0, 0},
        {"user's link in root's folder", 65534, 0},
        {"root's link in a user's folder", 0, 65534},
        {"user's link in a user's folder", 65534, 65534},
    };
    for (const bool as_user : {false, true}) {
        for (const auto& c : owners) {
            test::TempDir dir;
            test::write_file(dir / "real" / "deeper" / "item", "x");
            fs::create_directory(dir / "holder");
            fs::create_directory_symlink(dir / "real", dir / "holder" / "link");
            fs::create_directory_symlink("../holder/link/deeper", dir / "real" / "back");  // relative, through ".."
            ASSERT_EQ(lchown((dir / "holder" / "link").c_str(), c.link_owner, c.link_owner), 0);
            ASSERT_EQ(lchown((dir / "holder").c_str(), c.folder_owner, c.folder_owner), 0);
            fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            const std::string what = std::string(c.what) + (as_user ? " (as a user)" : " (as root)");
            const NodeId deeper = id_of(dir / "real" / "deeper");
            EXPECT_EQ(reach(dir / "holder" / "link" / "deeper" / "item", as_user, deeper), 0) << what;
            EXPECT_EQ(reach(dir / "holder" / "link" / "back" / "item", as_user, deeper), 0) << what << ", link chain";
        }
    }
}

// The holder the scan recorded is the only one accepted: a folder swapped for a link, or a folder put in
// another's place, gives the not-found error; the same folder reached another way is still it.
TEST(RemovalDirOpenHolder, AcceptsOnlyTheRecordedFolder) {
    for (const bool as_user : {false, true}) {
        const char* who = as_user ? "as a user" : "as root";
        test::TempDir dir;
        test::write_file(dir / "home" / "sub" / "item", "mine");
        test::write_file(dir / "elsewhere" / "item", "not mine");
        fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const NodeId recorded = id_of(dir / "home" / "sub");
        ASSERT_EQ(reach(dir / "home" / "sub" / "item", as_user, recorded), 0) << who;

        fs::rename(dir / "home" / "sub", dir / "home" / "sub.real");
        fs::create_directory_symlink(dir / "elsewhere", dir / "home" / "sub");
        EXPECT_EQ(reach(dir / "home" / "sub" / "item", as_user, recorded), ENOENT) << who << ": swapped for a link";
        EXPECT_EQ(reach(dir / "home" / "sub" / "item", as_user), 0) << who << ": without a record the path decides";

        fs::remove(dir / "home" / "sub");
        fs::create_directory_symlink(dir / "home" / "sub.real", dir / "home" / "sub");
        EXPECT_EQ(reach(dir / "home" / "sub" / "item", as_user, recorded), 0) << who << ": the same folder by a link";

        fs::remove(dir / "home" / "sub");
        fs::create_directory(dir / "home" / "sub");
        test::write_file(dir / "home" / "sub" / "item", "new");
        EXPECT_EQ(reach(dir / "home" / "sub" / "item", as_user, recorded), ENOENT) << who << ": a new folder";
    }
}

TEST(RemovalDirOpenHolder, FilesOnTheWayLinkLoopsAndNamelessPathsFail) {
    test::TempDir dir;
    test::write_file(dir / "file", "x");
    fs::create_directory_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_directory_symlink(dir / "loop-a", dir / "loop-b");
    const struct {
        fs::path path;
        int error;
    } cases[] = {
        {dir / "file" / "item", ENOTDIR},
        {dir / "loop-a" / "item", ELOOP},
        {dir / "missing" / "item", ENOENT},
        {dir / "..", EINVAL},
        {"/", EINVAL},
    };
    for (const auto& c : cases) {
        fs::path name;
        const auto holder = RemovalDir::open_holder(c.path, name);
        ASSERT_FALSE(holder.ok()) << c.path;
        EXPECT_EQ(holder.error(), SystemError(c.error)) << c.path;
    }
}

// No limit on the path's length applies: each component is opened from the folder before it.
TEST(RemovalDirOpenHolder, ReachesHoldersBelowPathsLongerThanTheSystemAccepts) {
    test::TempDir dir;
    const std::string name(200, 'n');
    ASSERT_TRUE(test::make_deep_chain(dir.path, 25, name, [](int folder, size_t level) {
        if (level == 25) test::write_at(folder, "item", "x");
    }));
    fs::path path = dir.path;
    for (int i = 0; i < 25; ++i) path /= name;
    path /= "item";
    ASSERT_GT(path.native().size(), 5000u);
    fs::path found;
    const auto holder = RemovalDir::open_holder(path, found);
    ASSERT_TRUE(holder.ok()) << holder.error().text();
    EntryKind kind = EntryKind::Other;
    EXPECT_FALSE(holder->entry_kind(found, kind));
    EXPECT_EQ(kind, EntryKind::File);
}

}  // namespace
}  // namespace kovalith
