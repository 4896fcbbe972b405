// Reaching an item's holder from the root: which links on the way are followed and which fail.
#include "platform/removal.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;

// The error of reaching the holder of `path` (0: reached, and its last entry is a file), as the program
// sees it when it runs as an ordinary user: in a child dropped to user 65534.
int reach_as_user(const fs::path& path) {
    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop to user 65534";
        fs::path name;
        const auto holder = RemovalDir::open_holder(path, name);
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

// Only a link that root alone can change, in a folder only root can change, is followed; the same link
// made or held by a user leads nowhere. A link at the last component is the item itself and never
// followed, and a folder swapped for a file fails as not a folder.
TEST(RemovalDirOpenHolder, FollowsOnlyLinksThatOnlyRootCanChange) {
    const struct {
        const char* what;
        uid_t link_owner;
        uid_t folder_owner;
        int error;  // 0: the holder is reached through the link
    } cases[] = {
        {"root's link in root's folder", 0, 0, 0},
        {"user's link in root's folder", 65534, 0, ELOOP},
        {"root's link in a user's folder", 0, 65534, ELOOP},
        {"user's link in a user's folder", 65534, 65534, ELOOP},
    };
    for (const bool openat2 : {true, false}) {
        detail::allow_openat2(openat2);
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (openat2 ? " (openat2)" : " (walk by hand)");
            test::TempDir dir;
            test::write_file(dir / "real" / "deeper" / "item", "x");
            fs::create_directory(dir / "holder");
            fs::create_directory_symlink(dir / "real", dir / "holder" / "link");
            ASSERT_EQ(lchown((dir / "holder" / "link").c_str(), c.link_owner, c.link_owner), 0);
            ASSERT_EQ(lchown((dir / "holder").c_str(), c.folder_owner, c.folder_owner), 0);

            fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            EXPECT_EQ(reach_as_user(dir / "holder" / "link" / "deeper" / "item"), c.error) << what;
        }
    }
    detail::allow_openat2(true);
}

TEST(RemovalDirOpenHolder, AFolderOnTheWayThatIsAFileFailsAsNotAFolder) {
    for (const bool openat2 : {true, false}) {
        detail::allow_openat2(openat2);
        test::TempDir dir;
        test::write_file(dir / "file", "x");
        fs::path name;
        const auto holder = RemovalDir::open_holder(dir / "file" / "item", name);
        ASSERT_FALSE(holder.ok());
        EXPECT_EQ(holder.error(), SystemError(ENOTDIR)) << (openat2 ? "openat2" : "walk by hand");
    }
    detail::allow_openat2(true);
}

// A fixed link may lead through further links; each is judged by the same rule, wherever it stands.
TEST(RemovalDirOpenHolder, ALinkReachedThroughAFixedLinkIsJudgedTheSame) {
    for (const uid_t inner_owner : {0u, 65534u}) {
        test::TempDir dir;
        test::write_file(dir / "real" / "item", "x");
        fs::create_directory(dir / "user");
        ASSERT_EQ(lchown((dir / "user").c_str(), inner_owner, inner_owner), 0);
        fs::create_directory_symlink(dir / "real", dir / "user" / "inner");
        fs::create_directory_symlink("user/inner", dir / "outer");  // relative, root's, in root's folder
        fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        EXPECT_EQ(reach_as_user(dir / "outer" / "item"), inner_owner == 0 ? 0 : ELOOP)
            << "inner folder owned by " << inner_owner;
    }
}

// A program that runs as root could itself have made any root-owned link, so for it only the links
// directly in the file system's root (the layout's own, as /home leading to another disk) are followed.
TEST(RemovalDirOpenHolder, AsRootOnlyTheLinksInTheFileSystemsRootAreFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    test::TempDir dir;
    test::write_file(dir / "real" / "item", "x");
    fs::create_directory_symlink(dir / "real", dir / "link");
    const fs::path top = "/kovalith-test-link-" + std::to_string(getpid());
    fs::create_directory_symlink(dir / "real", top);
    for (const bool openat2 : {true, false}) {
        detail::allow_openat2(openat2);
        const char* how = openat2 ? "openat2" : "walk by hand";
        fs::path name;
        auto holder = RemovalDir::open_holder(dir / "link" / "item", name);
        ASSERT_FALSE(holder.ok()) << how;
        EXPECT_EQ(holder.error(), SystemError(ELOOP)) << how;
        holder = RemovalDir::open_holder(top / "item", name);
        EXPECT_TRUE(holder.ok()) << how << ": " << holder.error().text();
    }
    detail::allow_openat2(true);
    fs::remove(top);
}

}  // namespace
}  // namespace kovalith
