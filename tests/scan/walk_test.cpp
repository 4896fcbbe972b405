#include "scan/walk.h"

#include "scan_fixture.h"

#include "clean/force_remove.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kovalith {

using test::find_item;
using test::make_file;
using test::make_sparse;
using test::run_scan;
namespace fs = std::filesystem;

namespace {

std::string describe(const std::vector<FoundItem>& items) {
    std::string out;
    for (const auto& item : items) {
        out += item.path.string() + " size=" + std::to_string(item.size) + " group=" + std::to_string(item.group) +
               " cat=" + std::to_string(static_cast<int>(item.category)) + (item.selected ? " sel" : "") + "\n";
    }
    return out;
}

// The identity of what `path` names (its link target when `follow`), as the walk records it.
NodeId id_of(const fs::path& path, bool follow = false) {
    const auto info = entry_info(path, follow);
    return info ? info->id : NodeId{};
}

size_t count_category(const std::vector<FoundItem>& items, Category category) {
    return static_cast<size_t>(std::count_if(items.begin(), items.end(),
                                             [&](const FoundItem& i) { return i.category == category; }));
}

}  // namespace

TEST(ScanRoots, NestedAndRepeatedRootsAreDropped) {
    using L = std::vector<fs::path>;
    struct Case {
        L roots;
        L kept;
    };
    const Case cases[] = {
        {{"/h", "/h/Downloads"}, {"/h"}},                     // Downloads inside the folder
        {{"/h/Downloads/x", "/h/Downloads"}, {"/h/Downloads"}},  // the folder inside Downloads
        {{"/h/Downloads", "/h/Downloads/"}, {"/h/Downloads"}},   // equal roots: the first stays
        {{"/h/a", "/h/b"}, {"/h/a", "/h/b"}},
        {{"/h/Downloads", "/h"}, {"/h"}},
        {{"/h/Dl", "/h/dl"}, {"/h/Dl", "/h/dl"}},  // letter case significant
    };
    for (const auto& c : cases) {
        const L kept = distinct_roots(c.roots);
        EXPECT_EQ(kept.size(), c.kept.size()) << c.roots.front();
        for (size_t i = 0; i < std::min(kept.size(), c.kept.size()); ++i) EXPECT_EQ(kept[i].native(), c.kept[i].native());
    }
}

TEST(ScanRoots, DownloadsWalkedOnceWhetherInsideOrAroundTheFolder) {
    test::TempDir tmp;
    const fs::path home = tmp.path;
    make_file(home / "Downloads/setup.log", 10);
    make_file(home / "Downloads/sub/b.bin", 40000);
    make_file(home / "Docs/c.bin", 40000, 'y');
    ScanConfig config;
    config.downloads = home / "Downloads";

    // The folder holds Downloads: walked once, and its files are no copies of themselves.
    auto run = run_scan({home, home / "Downloads"}, config);
    EXPECT_EQ(run.files_seen, 3u);
    EXPECT_EQ(count_category(run.items, Category::Duplicate), 0u) << describe(run.items);
    EXPECT_EQ(run.items.size(), 1u) << describe(run.items);

    // A folder inside Downloads: the whole of Downloads is walked.
    run = run_scan({home / "Downloads/sub", home / "Downloads"}, config);
    EXPECT_EQ(run.files_seen, 2u);
    ASSERT_NE(find_item(run.items, home / "Downloads/setup.log"), nullptr) << describe(run.items);
}

// A Downloads folder that is a link of the user's lies inside the home by its path, but the walk of the
// home does not follow the link: it is walked as a root of its own, once, and its files are found there.
TEST(ScanRoots, ALinkedDownloadsInsideTheFolderIsWalkedOnItsOwn) {
    test::TempDir tmp;
    const fs::path home = tmp / "home";
    make_file(home / "notes.log", 5);
    make_file(tmp / "data/dl/setup.tmp", 7);
    make_file(tmp / "data/dl/old.zip", 9);
    test::set_mtime(tmp / "data/dl/old.zip", test::now_ns() - 100LL * 86400 * 1000000000);
    fs::create_directory_symlink(tmp / "data/dl", home / "Downloads");
    ScanConfig config;
    config.downloads = home / "Downloads";
    for (const auto& roots : {std::vector<fs::path>{home, home / "Downloads"}, std::vector<fs::path>{home / "Downloads", home}}) {
        EXPECT_EQ(distinct_roots(roots), roots);
        const auto run = run_scan(roots, config);
        EXPECT_EQ(run.files_seen, 3u);
        ASSERT_EQ(run.items.size(), 3u) << describe(run.items);
        const FoundItem* old = find_item(run.items, home / "Downloads/old.zip");
        ASSERT_NE(old, nullptr) << describe(run.items);
        EXPECT_EQ(old->category, Category::OldDownload);
        EXPECT_NE(find_item(run.items, home / "Downloads/setup.tmp"), nullptr) << describe(run.items);
    }
    // A real folder on the way is walked into, as before.
    fs::remove(home / "Downloads");
    fs::create_directories(home / "Downloads");
    EXPECT_EQ(distinct_roots({home, home / "Downloads"}), std::vector<fs::path>{home});
}

TEST(ScanRoots, RelativeOrDottedRootsCompareWithDownloadsInTheirAbsoluteForm) {
    test::TempDir tmp;
    const fs::path home = tmp.path;
    make_file(home / "Downloads/sub/b.bin", 40000);
    test::set_mtime(home / "Downloads/sub/b.bin", test::now_ns() - 100LL * 86400 * 1000000000);
    fs::create_directories(home / "other");
    ScanConfig config;
    config.downloads = home / "Downloads";
    const std::string failure = test::in_child([&]() -> std::string {
        if (chdir(home.c_str()) != 0) return "chdir failed";
        for (const char* root : {".", "./Downloads/..", "other/..", "Downloads/sub/../.."}) {
            const auto run = run_scan({root, home / "Downloads"}, config);
            if (run.files_seen != 1 || run.items.size() != 1 || run.items[0].category != Category::OldDownload ||
                run.items[0].path != home / "Downloads/sub/b.bin")
                return std::string(root) + ": " + describe(run.items);
        }
        return "";
    });
    EXPECT_EQ(failure, "");
}

// A library caller may give the steering folders relative to the current folder, as it may the roots.
TEST(ScanRoots, RelativeLocationsAreTakenInTheirAbsoluteForm) {
    test::TempDir tmp;
    const fs::path home = tmp.path;
    make_file(home / "Downloads/old.bin", 1000);
    test::set_mtime(home / "Downloads/old.bin", test::now_ns() - 100LL * 86400 * 1000000000);
    make_file(home / "tmp/sub/x.bin", 300);
    make_file(home / "Documents/a/c.bin", 40000, 'c');
    make_file(home / "Documents/b/c.bin", 40000, 'c');
    ScanConfig config;
    config.downloads = "Downloads";
    config.junk_dirs = {"./tmp"};
    config.user_dirs = {"Documents/a/..", "Downloads"};
    const std::string failure = test::in_child([&]() -> std::string {
        if (chdir(home.c_str()) != 0) return "chdir failed";
        for (const fs::path& root : {fs::path("."), home}) {
            const auto run = run_scan({root}, config);
            const FoundItem* old = find_item(run.items, home / "Downloads/old.bin");
            const FoundItem* junk = find_item(run.items, home / "tmp/sub");
            const FoundItem* second = find_item(run.items, home / "Documents/b/c.bin");
            if (!old || old->category != Category::OldDownload) return root.string() + ", old download: " + describe(run.items);
            if (!junk || junk->category != Category::Junk || junk->size != 300) return root.string() + ", junk: " + describe(run.items);
            if (!second || second->category != Category::Duplicate || !second->selected)
                return root.string() + ", copy in Documents: " + describe(run.items);
            if (run.items.size() != 4) return root.string() + ": " + describe(run.items);
        }
        return "";
    });
    EXPECT_EQ(failure, "");
}

TEST(ScanWalk, SkippedNamesAreExactAndNeverEntered) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    make_file(root / "node_modules/a.log", 10);
    make_file(root / "src/.git/b.log", 10);
    make_file(root / "node_modules.log", 10);  // only the exact names are skipped
    make_file(root / "Node_modules/c.log", 10);
    make_file(root / ".GIT/d.log", 10);
    make_file(root / "x/.git", 10);  // a file named .git is skipped too
    const auto run = run_scan({root}, ScanConfig{});
    EXPECT_EQ(run.files_seen, 3u);
    EXPECT_EQ(run.items.size(), 3u) << describe(run.items);
    EXPECT_NE(find_item(run.items, root / "Node_modules/c.log"), nullptr);
    EXPECT_NE(find_item(run.items, root / ".GIT/d.log"), nullptr);
    EXPECT_NE(find_item(run.items, root / "node_modules.log"), nullptr);

    // A root that is itself a skipped name contributes nothing, but the walk still reports its end.
    const auto skipped = run_scan({root / "node_modules", root / "src/.git"}, ScanConfig{});
    EXPECT_EQ(skipped.files_seen, 0u);
    EXPECT_TRUE(skipped.items.empty());
    ASSERT_EQ(skipped.messages.size(), 1u);
    EXPECT_EQ(skipped.messages[0].phase, ScanPhase::Comparing);
    EXPECT_TRUE(skipped.messages[0].items.empty());
}

TEST(ScanWalk, RepositoryFoldersHoldNoCandidates) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    // Four identical files: in a repository marked by a .git file, in one marked by a .git folder,
    // in a folder with a dangling .git link (no repository), and in a plain folder.
    make_file(root / "repo_file/.git", 5);
    make_file(root / "repo_file/deep/er/a.bin", 40000);
    make_file(root / "repo_dir/.git/HEAD", 5);
    make_file(root / "repo_dir/b.bin", 40000);
    fs::create_directories(root / "dangling");
    fs::create_symlink(root / "missing", root / "dangling/.git");
    make_file(root / "dangling/c.bin", 40000);
    make_file(root / "plain/d.bin", 40000);
    auto run = run_scan({root}, ScanConfig{});
    ASSERT_EQ(count_category(run.items, Category::Duplicate), 2u) << describe(run.items);
    EXPECT_EQ(run.items[0].path, root / "dangling/c.bin");
    EXPECT_EQ(run.items[1].path, root / "plain/d.bin");

    // A root that holds .git itself: none of its files is a candidate.
    make_file(root / ".git", 5);
    run = run_scan({root}, ScanConfig{});
    EXPECT_TRUE(run.items.empty()) << describe(run.items);
    EXPECT_EQ(run.files_seen, 4u);
}

TEST(ScanWalk, JunkFoldersAreSummedPerFirstLevelEntry) {
    test::TempDir tmp;
    const fs::path root = tmp / "home";
    const fs::path temp = root / ".cache";
    const fs::path npm = root / ".npm/_cacache";
    make_file(temp / "direct.bin", 2048);
    make_file(temp / "sub/a.bin", 100);
    make_file(temp / "sub/deep/b.bin", 50);
    make_sparse(temp / "sub/huge.log", 600ull << 20);  // neither Large nor Junk by itself
    make_file(temp / "same1.bin", 40000);                // not duplicate candidates
    make_file(root / "plain/same1.bin", 40000);
    make_file(npm / "index-v5/x", 7000);
    fs::create_directories(temp / "emptydir");
    ScanConfig config;
    config.junk_dirs = {temp.string() + "/", npm};
    const auto run = run_scan({root}, config);
    EXPECT_EQ(run.files_seen, 7u);
    ASSERT_EQ(run.items.size(), 4u) << describe(run.items);
    const uint64_t sub_total = 150 + (600ull << 20);
    const FoundItem expected[] = {
        {temp / "sub", sub_total, 0, true, Category::Junk},
        {temp / "same1.bin", 40000, 0, true, Category::Junk},
        {npm / "index-v5", 7000, 0, true, Category::Junk},
        {temp / "direct.bin", 2048, 0, true, Category::Junk},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.items[i].path.native(), expected[i].path.native()) << i;
        EXPECT_EQ(test::without_identities({run.items[i]})[0], expected[i]) << describe(run.items);
    }
}

TEST(ScanWalk, JunkRootsAndJunkFolderThatIsAFile) {
    test::TempDir tmp;
    const fs::path temp = tmp / "tmp";
    make_file(temp / "a/x.bin", 10);
    make_file(temp / "a/y/z.bin", 5);
    make_file(temp / "b.bin", 3);
    ScanConfig config;
    config.junk_dirs = {temp};

    // Walking the junk folder itself gives the same totals as walking around it.
    auto run = run_scan({temp}, config);
    ASSERT_EQ(run.items.size(), 2u) << describe(run.items);
    EXPECT_EQ(run.items[0], (FoundItem{temp / "a", 15, 0, true, Category::Junk, id_of(temp), id_of(temp / "a")}));
    EXPECT_EQ(run.items[1], (FoundItem{temp / "b.bin", 3, 0, true, Category::Junk, id_of(temp)}));

    // A root below the junk folder counts under the first-level entry on its way.
    run = run_scan({temp / "a/y"}, config);
    ASSERT_EQ(run.items.size(), 1u) << describe(run.items);
    EXPECT_EQ(run.items[0], (FoundItem{temp / "a", 5, 0, true, Category::Junk, id_of(temp), id_of(temp / "a")}));

    // A junk folder path that names a file counts that file under its own path.
    config.junk_dirs = {temp / "b.bin"};
    run = run_scan({tmp.path}, config);
    EXPECT_EQ(run.files_seen, 3u);
    ASSERT_EQ(run.items.size(), 1u) << describe(run.items);
    EXPECT_EQ(run.items[0], (FoundItem{temp / "b.bin", 3, 0, true, Category::Junk, id_of(temp)}));
}

TEST(ScanCategories, RulesAndExactBoundaries) {
    // The documented limits as plain numbers, so a changed constant fails here instead of moving its test.
    constexpr uint64_t day = 86'400ull * 1'000'000'000ull;
    constexpr uint64_t ninety_days_ns = 7'776'000'000'000'000ull;
    struct Case {
        const char* name;
        uint64_t size;
        uint64_t age;
        bool in_downloads;
        std::optional<Category> expected;
    };
    const Case cases[] = {
        {"a.bin", 524'288'000, 0, false, Category::Large},                // exactly 500 MiB is large
        {"a.bin", 524'287'999, 0, false, std::nullopt},                   // one byte less is nothing
        {"a.bin", 524'287'999, 0, true, std::nullopt},
        {"a.bin", 10, ninety_days_ns, true, std::nullopt},                // exactly 90 days is not old
        {"a.bin", 10, ninety_days_ns + 1, true, Category::OldDownload},   // one nanosecond more is
        {"a.bin", 10, ninety_days_ns - 1, true, std::nullopt},
        {"a.bin", 10, ninety_days_ns + 1, false, std::nullopt},           // old outside Downloads: nothing
        {"a.bin", 524'287'999, ninety_days_ns + 1, false, std::nullopt},
        {"a.bin", 524'288'000, ninety_days_ns + 1, false, Category::Large},
        {"a.bin", 10, 91 * day, false, std::nullopt},
        {"a.bin", 524'288'000, 91 * day, false, Category::Large},
        {"a.bin", 600ull << 20, 91 * day, true, Category::OldDownload},  // old download before large
        {"a.bin", 524'288'000, ninety_days_ns, true, Category::Large},    // not yet old: large
        {"a.log", 600ull << 20, 91 * day, true, Category::Junk},         // junk before everything
        {"a.bin", 10, 0, true, std::nullopt},                            // a future time gives age 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_category(c.name, c.size, c.age, c.in_downloads), c.expected)
            << c.name << " size " << c.size << " age " << c.age;
    }
}

TEST(ScanCategories, SizesAndTimesComeFromTheListing) {
    test::TempDir tmp;
    const fs::path dl = tmp / "Downloads";
    const fs::path other = tmp / "other";
    const int64_t now = test::now_ns();
    constexpr int64_t day = 86'400LL * 1'000'000'000LL;
    constexpr int64_t ninety_days_ns = 7'776'000'000'000'000LL;
    make_sparse(other / "exact.bin", 524'288'000);
    make_sparse(other / "below.bin", 524'287'999);
    make_file(dl / "old.bin", 10);
    test::set_mtime(dl / "old.bin", now - ninety_days_ns - 1);
    make_file(dl / "recent.bin", 10);
    test::set_mtime(dl / "recent.bin", now - ninety_days_ns + 60 * 1'000'000'000LL);
    make_file(dl / "future.bin", 10);
    test::set_mtime(dl / "future.bin", now + 400 * day);
    make_sparse(dl / "old_big.bin", 600ull << 20);
    test::set_mtime(dl / "old_big.bin", now - 100 * day);
    make_file(dl / "old.log", 10);
    test::set_mtime(dl / "old.log", now - 100 * day);
    make_file(other / "old.bin", 10);
    test::set_mtime(other / "old.bin", now - 100 * day);
    ScanConfig config;
    config.downloads = dl;
    const auto run = run_scan({tmp.path, dl}, config);
    EXPECT_EQ(run.files_seen, 8u);

    const struct {
        fs::path path;
        std::optional<Category> category;
    } expected[] = {
        {other / "exact.bin", Category::Large},   {other / "below.bin", std::nullopt},
        {dl / "old.bin", Category::OldDownload},  {dl / "recent.bin", std::nullopt},
        {dl / "future.bin", std::nullopt},        {dl / "old_big.bin", Category::OldDownload},
        {dl / "old.log", Category::Junk},         {other / "old.bin", std::nullopt},
    };
    for (const auto& e : expected) {
        const FoundItem* item = find_item(run.items, e.path);
        if (!e.category) {
            EXPECT_EQ(item, nullptr) << e.path;
            continue;
        }
        ASSERT_NE(item, nullptr) << e.path << "\n" << describe(run.items);
        EXPECT_EQ(item->category, *e.category) << e.path;
        EXPECT_EQ(item->selected, *e.category == Category::Junk) << e.path;
        EXPECT_EQ(item->group, 0u);
    }
    EXPECT_EQ(find_item(run.items, dl / "old_big.bin")->size, 600ull << 20);
}

TEST(ScanCandidates, SizeLimitHiddenFoldersAndLinks) {
    test::TempDir tmp;
    const fs::path root = tmp / ".root";  // the root's own name does not make it hidden
    make_file(root / "a/at_limit", 32'768, 'a');  // exactly 32 KiB is a candidate
    make_file(root / "b/at_limit", 32'768, 'a');
    make_file(root / "a/below", 32'767, 'b');  // one byte less is not
    make_file(root / "b/below", 32'767, 'b');
    make_file(root / "a/.dotfile", 50000, 'c');  // a hidden name of the file itself does not matter
    make_file(root / "b/.dotfile", 50000, 'c');
    make_file(root / "a/hid", 60000, 'd');
    make_file(root / ".cache/hid", 60000, 'd');  // below a hidden folder: no candidate
    make_file(root / "b/.h/deeper/hid", 60000, 'd');
    make_file(root / "a/linked", 70000, 'e');
    fs::create_symlink(root / "a/linked", root / "b/link_to_file");
    fs::create_symlink(root / "a", root / "b/link_to_dir");
    const auto run = run_scan({root}, ScanConfig{});
    EXPECT_EQ(run.files_seen, 10u);  // links are neither counted nor entered
    ASSERT_EQ(run.items.size(), 4u) << describe(run.items);
    const FoundItem expected[] = {
        {root / "a/.dotfile", 50000, 1, false, Category::Duplicate},
        {root / "b/.dotfile", 50000, 1, false, Category::Duplicate},
        {root / "a/at_limit", 32'768, 2, false, Category::Duplicate},
        {root / "b/at_limit", 32'768, 2, false, Category::Duplicate},
    };
    const auto items = test::without_identities(run.items);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(items[i], expected[i]) << describe(run.items);
}

TEST(ScanWalk, RootThatIsALinkIsFollowedAndARootThatIsAFileIsExamined) {
    test::TempDir tmp;
    make_file(tmp / "real/x.log", 10);
    fs::create_symlink(tmp / "real", tmp / "link");
    auto run = run_scan({tmp / "link"}, ScanConfig{});
    EXPECT_EQ(run.files_seen, 1u);
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0].path, tmp / "link/x.log");

    run = run_scan({tmp / "real/x.log"}, ScanConfig{});
    EXPECT_EQ(run.files_seen, 1u);
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0],
              (FoundItem{tmp / "real/x.log", 10, 0, true, Category::Junk, id_of(tmp / "real")}));

    // A root file inside a junk folder adds to the total of its first-level entry.
    ScanConfig config;
    config.junk_dirs = {tmp.path};
    run = run_scan({tmp / "real/x.log"}, config);
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0], (FoundItem{tmp / "real", 10, 0, true, Category::Junk, id_of(tmp.path), id_of(tmp / "real")}));
}

// Each item carries the identity of the folder that holds it as the walk opened it (through a root that
// is a link, the folder it leads to), and a folder entry its own; a clean accepts nothing else.
TEST(ScanWalk, EveryItemRecordsTheFolderThatHoldsIt) {
    test::TempDir tmp;
    const fs::path real = tmp / "real";
    make_file(real / "sub/a.tmp", 10);
    make_file(real / ".cache/thumbs/t.bin", 20);
    make_file(real / ".cache/direct.bin", 30);
    make_file(real / "docs/one.bin", 40'000, 'd');
    make_file(real / "other/two.bin", 40'000, 'd');
    make_sparse(real / "big.iso", 524'288'000);
    const fs::path root = tmp / "link";
    fs::create_directory_symlink(real, root);
    ScanConfig config;
    config.junk_dirs = {root / ".cache"};
    const auto run = run_scan({root}, config);

    const struct {
        const char* path;
        Category category;
        const char* holder;  // below `real`
        bool own_id;         // the entry's own identity is recorded: only a folder's
    } expected[] = {
        {"sub/a.tmp", Category::Junk, "sub", false},
        {".cache/thumbs", Category::Junk, ".cache", true},
        {".cache/direct.bin", Category::Junk, ".cache", false},
        {"docs/one.bin", Category::Duplicate, "docs", false},
        {"other/two.bin", Category::Duplicate, "other", false},
        {"big.iso", Category::Large, "", false},
    };
    ASSERT_EQ(run.items.size(), std::size(expected)) << describe(run.items);
    for (const auto& e : expected) {
        const FoundItem* item = find_item(run.items, root / e.path);
        ASSERT_NE(item, nullptr) << e.path;
        EXPECT_EQ(item->category, e.category) << e.path;
        EXPECT_EQ(item->holder, id_of(real / e.holder)) << e.path;
        EXPECT_EQ(item->id, e.own_id ? id_of(real / e.path) : NodeId{}) << e.path;
    }
    EXPECT_EQ(id_of(root, true), id_of(real));
}

// Folders are opened relative to their parent: a file below a path far longer than the system accepts
// is found, counted and reported with its whole path.
TEST(ScanWalk, FilesBelowPathsLongerThanTheSystemAcceptsAreFound) {
    test::TempDir tmp;
    const std::string name(200, 'n');
    constexpr size_t kDepth = 25;  // 25 folders of 201 bytes each: the deepest file lies beyond 5,000 bytes
    ASSERT_TRUE(test::make_deep_chain(tmp.path, kDepth, name, [](int folder, size_t) {
        test::write_at(folder, "trace.log", "junk");
    }));
    const auto run = run_scan({tmp.path}, ScanConfig{});
    EXPECT_EQ(run.files_seen, kDepth + 1);
    ASSERT_EQ(run.items.size(), kDepth + 1) << describe(run.items);
    fs::path deepest = tmp.path;
    for (size_t level = 0; level < kDepth; ++level) deepest /= name;
    deepest /= "trace.log";
    ASSERT_GT(deepest.native().size(), 5000u);
    const FoundItem* item = find_item(run.items, deepest);
    ASSERT_NE(item, nullptr) << "the deepest file is missing";
    EXPECT_EQ(item->category, Category::Junk);
    EXPECT_EQ(item->size, 4u);
    EXPECT_EQ(force_remove(tmp / name), std::nullopt);
}

// A chain of 5,000 folders (a path of over 10,000 bytes), each with a small file, and a junk file at the
// bottom: every file is counted and the bottom one is found with its whole path.
TEST(ScanWalk, DeepChainIsWalkedToTheBottom) {
    test::TempDir tmp;
    constexpr size_t kDepth = 5000;
    ASSERT_TRUE(test::make_deep_chain(tmp.path, kDepth, "d", [](int folder, size_t level) {
        test::write_at(folder, level == kDepth ? "bottom.log" : "f.txt", "12345");
    }));
    const auto run = run_scan({tmp.path}, ScanConfig{});
    EXPECT_EQ(run.files_seen, kDepth + 1);
    ASSERT_EQ(run.items.size(), 1u) << "only the bottom file is junk";
    const std::string& found = run.items[0].path.native();
    EXPECT_EQ(found.size(), tmp.path.native().size() + 2 * kDepth + std::string("/bottom.log").size());
    EXPECT_TRUE(found.ends_with("/d/d/bottom.log"));
    EXPECT_EQ(run.items[0].category, Category::Junk);
    EXPECT_EQ(force_remove(tmp / "d"), std::nullopt);
}

TEST(ScanWalk, UnreadableFolderIsPassedOver) {
    test::TempDir tmp;
    fs::permissions(tmp.path, fs::perms::all);
    make_file(tmp / "root/open/a.log", 10);
    make_file(tmp / "root/closed/b.log", 10);
    make_file(tmp / "root/closed/sub/c.log", 10);
    make_file(tmp / "root/z.log", 10);
    fs::permissions(tmp / "root/closed", fs::perms::none);
    const fs::path root = tmp / "root";
    const std::string message = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop privileges";
        const auto run = run_scan({root}, ScanConfig{});
        if (run.files_seen != 2) return "files_seen " + std::to_string(run.files_seen);
        if (run.items.size() != 2) return "items:\n" + describe(run.items);
        if (!find_item(run.items, root / "open/a.log") || !find_item(run.items, root / "z.log")) {
            return "missing items:\n" + describe(run.items);
        }
        return "";
    });
    EXPECT_EQ(message, "");
}

TEST(ScanMessages, FastWalkSendsOnlyOneComparingSnapshot) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    const fs::path temp = root / "tmp";
    make_file(temp / "small/a", 100);
    make_file(temp / "big/a", 5000);
    make_sparse(root / "big1.bin", kLargeFileSize);
    make_sparse(root / "big2.bin", kLargeFileSize + 1);
    make_file(root / "c.log", 300);
    make_file(root / "d/c.log", 300);
    make_file(root / "e/dup1", 40000);
    make_file(root / "f/dup1", 40000);
    ScanConfig config;
    config.junk_dirs = {temp};
    const auto run = run_scan({root}, config);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].phase, ScanPhase::Comparing);
    const auto& snap = run.messages[0].items;
    ASSERT_EQ(snap.size(), 6u) << describe(snap);
    EXPECT_EQ(snap[0].path, temp / "big");
    EXPECT_EQ(snap[1].path, temp / "small");
    EXPECT_EQ(snap[2].path, root / "big2.bin");
    EXPECT_EQ(snap[3].path, root / "big1.bin");
    EXPECT_EQ(snap[4].size, 300u);
    EXPECT_EQ(snap[5].size, 300u);
    for (const auto& item : snap) EXPECT_NE(item.category, Category::Duplicate);
    // The final list also holds the duplicate pair, after the junk totals.
    ASSERT_EQ(run.items.size(), 8u) << describe(run.items);
    EXPECT_EQ(run.items[2].path, root / "e/dup1");
    EXPECT_EQ(run.items[3].path, root / "f/dup1");
}

// A walk that lasts more than a second sends a snapshot of what it found so far; exactly a second
// between two readings of the clock is not more than a second.
TEST(ScanMessages, AWalkOfMoreThanASecondSendsListingSnapshots) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    for (int i = 0; i < 6; ++i) make_file(root / ("d" + std::to_string(i)) / "x.log", 300);
    make_file(root / "e/dup1", 40000);
    make_file(root / "f/dup1", 40000);
    using std::chrono::nanoseconds;
    const struct {
        nanoseconds later;  // every reading after the first is this much later than the first
        nanoseconds step;   // then moves on by this at each reading
        bool listing;
    } cases[] = {
        {nanoseconds(0), nanoseconds(0), false},
        {nanoseconds(1'000'000'000), nanoseconds(0), false},
        {nanoseconds(1'000'000'001), nanoseconds(0), true},
        {nanoseconds(0), std::chrono::milliseconds(400), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.later.count() << " ns later, then steps of " << c.step.count());
        const auto start = std::chrono::steady_clock::time_point{};
        int readings = 0;
        std::vector<ScanMsg> messages;
        const auto items = detail::scan_paths_clocked(
            {root}, ScanConfig{}, make_counter(), [&](ScanMsg msg) { messages.push_back(std::move(msg)); },
            [&] {
                const int n = readings++;
                return n == 0 ? start : start + c.later + c.step * (n - 1);
            });
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().phase, ScanPhase::Comparing);
        const size_t listings = messages.size() - 1;
        EXPECT_EQ(listings > 0, c.listing) << listings << " Listing snapshots";
        size_t seen = 0;
        for (size_t i = 0; i < listings; ++i) {
            EXPECT_EQ(messages[i].phase, ScanPhase::Listing);
            EXPECT_GE(messages[i].items.size(), seen) << "a later snapshot holds all an earlier one did";
            seen = messages[i].items.size();
            for (const auto& item : messages[i].items) EXPECT_NE(item.category, Category::Duplicate);
        }
        EXPECT_EQ(messages.back().items.size(), 6u) << describe(messages.back().items);
        EXPECT_EQ(items.size(), 8u) << describe(items);
    }
}

// A snapshot that takes long to build (here: its delivery moves the clock on by five seconds) is
// followed by a pause four times as long, so a walk with many or deep items does not spend its time on
// snapshots.
TEST(ScanMessages, SlowSnapshotsAreSentLessOften) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    for (int i = 0; i < 12; ++i) make_file(root / ("d" + std::to_string(i)) / "x.log", 300);
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::time_point{};
    for (const auto snapshot_cost : {std::chrono::steady_clock::duration(0), std::chrono::steady_clock::duration(5s)}) {
        SCOPED_TRACE(testing::Message() << "snapshot cost " << snapshot_cost.count());
        auto now = start;
        bool sent = false;
        std::vector<ScanMsg> messages;
        // Every reading of the clock is 1.1 s after the one before, as if each entry took that long,
        // except the first one after a message, which shows only the snapshot's own cost.
        (void)detail::scan_paths_clocked(
            {root}, ScanConfig{}, make_counter(),
            [&](ScanMsg msg) {
                messages.push_back(std::move(msg));
                now += snapshot_cost;
                sent = true;
            },
            [&] {
                if (!std::exchange(sent, false)) now += 1100ms;
                return now;
            });
        const size_t listings = messages.size() - 1;
        if (snapshot_cost == std::chrono::steady_clock::duration(0)) {
            // 25 entries (the root, 12 folders, 12 files), each more than a second after the last.
            EXPECT_EQ(listings, 25u);
        } else {
            // After each snapshot, more than 20 s (over 14 readings) pass before the next.
            EXPECT_GE(listings, 1u);
            EXPECT_LE(listings, 2u);
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().phase, ScanPhase::Comparing);
    }
}

TEST(ScanFolder, UsesTheSystemsDownloadsFolder) {
    test::TempDir home;
    const std::string message = test::in_child([&]() -> std::string {
        setenv("HOME", home.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        test::write_file(home / ".config/user-dirs.dirs",
                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        make_file(home / "Downloads/copy.bin", 40000);
        make_file(home / "Documents/copy.bin", 40000);
        make_file(home / ".cache/thumb/x.png", 123);
        make_file(home / "work/note.txt", 5);
        Counter counter = make_counter();
        int messages = 0;
        const auto items = scan_folder(home / "work", counter, [&](ScanMsg) { ++messages; });
        // Only work/ and Downloads are walked: one file each.
        if (counter->load() != 2) return "files_seen " + std::to_string(counter->load());
        if (messages != 1) return "messages " + std::to_string(messages);
        if (!items.empty()) return "items:\n" + describe(items);
        const auto all = test::without_identities(scan_folder(home.path, make_counter(), nullptr));
        const FoundItem expected[] = {
            {home / ".cache/thumb", 123, 0, true, Category::Junk},
            {home / "Documents/copy.bin", 40000, 1, false, Category::Duplicate},
            {home / "Downloads/copy.bin", 40000, 1, true, Category::Duplicate},
        };
        if (all.size() != 3 || !std::equal(all.begin(), all.end(), expected)) return "items:\n" + describe(all);
        return "";
    });
    EXPECT_EQ(message, "");
}

}  // namespace kovalith
