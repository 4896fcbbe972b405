// Reaching an item's holder from the root: which links on the way are followed and which fail.
#include "platform/removal.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace kovalith {
namespace {

namespace fs = std::filesystem;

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

            fs::path name;
            const auto holder = RemovalDir::open_holder(dir / "holder" / "link" / "deeper" / "item", name);
            if (c.error != 0) {
                ASSERT_FALSE(holder.ok()) << what;
                EXPECT_EQ(holder.error(), SystemError(c.error)) << what;
                continue;
            }
            ASSERT_TRUE(holder.ok()) << what << ": " << holder.error().text();
            EXPECT_EQ(name, "item") << what;
            EntryKind kind = EntryKind::Other;
            EXPECT_EQ(holder->entry_kind(name, kind), std::nullopt) << what;
            EXPECT_EQ(kind, EntryKind::File) << what;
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
        fs::path name;
        const auto holder = RemovalDir::open_holder(dir / "outer" / "item", name);
        EXPECT_EQ(holder.ok(), inner_owner == 0) << "inner folder owned by " << inner_owner;
        if (inner_owner != 0 && !holder.ok()) {
            EXPECT_EQ(holder.error(), SystemError(ELOOP));
        }
    }
}

}  // namespace
}  // namespace kovalith
