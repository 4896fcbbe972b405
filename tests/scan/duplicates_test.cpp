#include "scan/duplicates.h"

#include "clean/force_remove.h"
#include "util/path_compare.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalith {

using test::make_file;
using test::make_sparse;
using test::run_scan;
namespace fs = std::filesystem;

namespace {

std::string describe(const std::vector<PathGroup>& groups) {
    std::string out;
    for (const auto& group : groups) {
        out += "[";
        for (const auto& p : group) out += p.filename().string() + " ";
        out += "]";
    }
    return out;
}

std::vector<PathGroup> sorted(std::vector<PathGroup> groups) {
    std::sort(groups.begin(), groups.end());
    return groups;
}

// The candidates as the walk records them: each path with the identity of the file there now.
std::vector<WalkedFile> walked(const std::vector<fs::path>& paths) {
    std::vector<WalkedFile> files;
    for (const auto& path : paths) {
        const auto info = entry_info(path, false);
        files.push_back(WalkedFile{path, info ? info->id : NodeId{}});
    }
    return files;
}

}  // namespace

TEST(HashGroups, GroupsByPrefixOrWholeContent) {
    test::TempDir tmp;
    const std::string prefix(70000, 'p');
    make_file(tmp / "a", 100000, 'p', "tail-1");
    make_file(tmp / "b", 100000, 'p', "tail-2");  // same first 64 KiB as a, different end
    make_file(tmp / "c", 100000, 'p', "tail-1");  // identical to a
    make_file(tmp / "d", 100000, 'q');
    const std::vector<fs::path> paths{tmp / "c", tmp / "d", tmp / "b", tmp / "a", tmp / "missing"};

    // Prefix only: a, b and c agree in their first 64 KiB; the group keeps the input order.
    EXPECT_EQ(hash_groups(paths, true, kPrefixLength), (std::vector<PathGroup>{{tmp / "c", tmp / "b", tmp / "a"}}));
    // A prefix long enough to reach the tails separates b.
    EXPECT_EQ(hash_groups(paths, true, 100000), (std::vector<PathGroup>{{tmp / "c", tmp / "a"}}));
    // Whole files: only a and c.
    EXPECT_EQ(hash_groups(paths, false, 0), (std::vector<PathGroup>{{tmp / "c", tmp / "a"}}));
    // A file that is missing leaves a single file: no group.
    EXPECT_TRUE(hash_groups({tmp / "a", tmp / "missing"}, false, 0).empty());
}

TEST(HashGroups, DigestIsSha256) {
    test::TempDir tmp;
    test::write_file(tmp / "abc", "abc");
    const auto digest = file_digest(tmp / "abc", std::nullopt);
    ASSERT_TRUE(digest);
    std::string hex;
    for (unsigned char b : *digest) {
        static const char* digits = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(file_digest(tmp / "abc", 2), file_digest(tmp / "abc", 2));
    EXPECT_NE(file_digest(tmp / "abc", 2), digest);
    EXPECT_FALSE(file_digest(tmp / "missing", std::nullopt));
}

TEST(HashGroups, UnreadableCandidateIsLeftOut) {
    test::TempDir tmp;
    fs::permissions(tmp.path, fs::perms::all);
    for (const char* name : {"a", "b", "c"}) make_file(tmp / name, 50000, 'z');
    fs::permissions(tmp / "b", fs::perms::none);
    const fs::path dir = tmp.path;
    const std::string message = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "cannot drop privileges";
        const auto pair = hash_groups({dir / "a", dir / "b", dir / "c"}, false, 0);
        if (pair != std::vector<PathGroup>{{dir / "a", dir / "c"}}) return "groups " + describe(pair);
        if (!hash_groups({dir / "a", dir / "b"}, true, kPrefixLength).empty()) return "a group of one";
        SizeGroups sizes{{50000, walked({dir / "b", dir / "c"})}};
        if (!find_duplicate_groups(sizes).empty()) return "a group of one after the pipeline";
        return "";
    });
    EXPECT_EQ(message, "");
}

// A candidate replaced after the walk by anything but the file the walk found, of its recorded length,
// is dropped without being waited on or read without end; the real copies still form their group.
TEST(FindDuplicates, ACandidateReplacedAfterTheWalkIsDropped) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> replace;
    } cases[] = {
        {"a pipe with no writer", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to an identical copy", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "a", p); }},
        {"a longer file", [](const fs::path& p) { make_file(p, 50001, 'z'); }},
        {"another file of the same length and content", [](const fs::path& p) { make_file(p, 50000, 'z'); }},
        {"a hard link to another copy", [](const fs::path& p) { fs::create_hard_link(p.parent_path() / "c", p); }},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        for (const char* name : {"a", "b", "c"}) make_file(tmp / name, 50000, 'z');
        const fs::path dir = tmp.path;
        const SizeGroups found{{50000, walked({dir / "a", dir / "b", dir / "c"})}};
        // The walked file lives on under another name, so the replacement cannot be given its number.
        fs::create_hard_link(tmp / "b", tmp / "kept");
        fs::remove(tmp / "b");
        c.replace(tmp / "b");
        const std::string message = test::in_child([&]() -> std::string {
            alarm(20);  // a hashing that blocks ends the child instead of the suite
            const auto groups = find_duplicate_groups(found);
            if (groups != std::vector<PathGroup>{{dir / "a", dir / "c"}}) return "groups " + describe(groups);
            return "";
        });
        EXPECT_EQ(message, "") << c.what;
    }
}

// Files whose first 64 KiB agree are told apart by any later byte: the first byte after the prefix, the
// last one, one beyond the read buffer; and copies stay grouped whatever their length.
TEST(FindDuplicates, FilesAgreeingInTheirFirst64KiBAreComparedByTheRest) {
    const struct {
        size_t size;
        size_t changed_at;  // where the second file differs from the first; `size` for an identical copy
    } cases[] = {
        {65537, 65536}, {65537, 65537}, {70000, 65536}, {70000, 69999},
        {300000, 131072 + 65536}, {300000, 299999}, {300000, 300000}, {65536 + 131072, 65536 + 131072},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, changed at " << c.changed_at);
        test::TempDir tmp;
        std::string content(c.size, 'p');
        for (size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>('a' + i % 23);
        test::write_file(tmp / "a", content);
        test::write_file(tmp / "c", content);
        if (c.changed_at < c.size) content[c.changed_at] ^= 1;
        test::write_file(tmp / "b", content);
        const auto groups = find_duplicate_groups(SizeGroups{{c.size, walked({tmp / "a", tmp / "b", tmp / "c"})}});
        const std::vector<PathGroup> expected =
            c.changed_at < c.size ? std::vector<PathGroup>{{tmp / "a", tmp / "c"}}
                                  : std::vector<PathGroup>{{tmp / "a", tmp / "b", tmp / "c"}};
        EXPECT_EQ(groups, expected) << describe(groups);
    }
}

// The parallel pipeline must give exactly what one file after the other gives.
TEST(FindDuplicates, PoolMatchesSequentialPipeline) {
    test::TempDir tmp;
    std::mt19937 random(7);
    std::unordered_map<uint64_t, std::vector<fs::path>> paths_by_size;
    for (int i = 0; i < 400; ++i) {
        const size_t size = 32768 + (random() % 6) * 20000;  // few lengths, many collisions
        const char fill = static_cast<char>('a' + random() % 3);
        const std::string tail = (random() % 2) ? "" : std::to_string(random() % 3);
        const fs::path path = tmp / std::to_string(random() % 10) / ("f" + std::to_string(i));
        make_file(path, size, fill, tail);
        paths_by_size[size].push_back(path);
    }
    SizeGroups size_groups;
    for (const auto& [size, paths] : paths_by_size) size_groups[size] = walked(paths);

    // The reference: size groups, prefix groups, whole-file groups, one file at a time.
    std::vector<PathGroup> expected;
    for (const auto& [size, paths] : paths_by_size) {
        std::map<Digest, PathGroup> by_prefix;
        for (const auto& p : paths) by_prefix[*file_digest(p, kPrefixLength)].push_back(p);
        for (const auto& [d, group] : by_prefix) {
            if (group.size() < 2) continue;
            std::map<Digest, PathGroup> by_full;
            for (const auto& p : group) by_full[*file_digest(p, std::nullopt)].push_back(p);
            for (auto& [d2, same] : by_full) {
                if (same.size() < 2) continue;
                std::stable_sort(same.begin(), same.end(), [](auto& a, auto& b) { return path_order(a, b) < 0; });
                expected.push_back(same);
            }
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return path_list_order(a, b) < 0; });
    ASSERT_GT(expected.size(), 5u);

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(find_duplicate_groups(size_groups), expected) << "round " << round;
    }
    // hash_groups on one big list agrees with the reference grouping too (as sets of groups).
    for (const auto& [size, paths] : paths_by_size) {
        std::vector<PathGroup> sequential;
        std::map<Digest, PathGroup> by_full;
        for (const auto& p : paths) by_full[*file_digest(p, std::nullopt)].push_back(p);
        for (auto& [d, g] : by_full) {
            if (g.size() >= 2) sequential.push_back(g);
        }
        EXPECT_EQ(sorted(hash_groups(paths, false, 0)), sorted(sequential));
    }
}

TEST(AssembleResult, NumbersSizesPreselectionAndOrder) {
    test::TempDir tmp;
    const fs::path docs = tmp / "Documents";
    make_file(tmp / "first_only", 777);
    const std::vector<PathGroup> groups{
        {docs / "a/x", docs / "b/x"},             // both in Documents: the later copy selected
        {docs / "c/y", tmp / "out/y"},            // the later copy outside: nothing selected
        {tmp / "first_only", tmp / "other"},      // size from the file when no item has it
        {tmp / "gone1", tmp / "gone2"},           // size 0 when the file cannot be measured
        {tmp / "large1", tmp / "large2"},         // size from the item of the first path
        {tmp / "p/q", tmp / "r/q", docs / "q"},
    };
    std::vector<FoundItem> items{
        {tmp / "small.log", 5, 0, true, Category::Junk},
        {tmp / "large2", 600, 0, false, Category::Large},
        {tmp / "large1", 600, 0, false, Category::Large},
        {tmp / "also.log", 5, 0, true, Category::Junk},
        {tmp / "big.log", 9, 0, true, Category::Junk},
    };
    const JunkTotals totals{{tmp / "cache/a", 10}, {tmp / "cache/b", 30}, {tmp / "cache/c", 20}};
    const auto result = assemble_result(groups, items, totals, {tmp / "Downloads", docs});
    const std::vector<FoundItem> expected{
        {tmp / "cache/b", 30, 0, true, Category::Junk},
        {tmp / "cache/c", 20, 0, true, Category::Junk},
        {tmp / "cache/a", 10, 0, true, Category::Junk},
        {docs / "a/x", 0, 1, false, Category::Duplicate},
        {docs / "b/x", 0, 1, true, Category::Duplicate},
        {docs / "c/y", 0, 2, false, Category::Duplicate},
        {tmp / "out/y", 0, 2, false, Category::Duplicate},
        {tmp / "first_only", 777, 3, false, Category::Duplicate},
        {tmp / "other", 777, 3, false, Category::Duplicate},
        {tmp / "gone1", 0, 4, false, Category::Duplicate},
        {tmp / "gone2", 0, 4, false, Category::Duplicate},
        {tmp / "large1", 600, 5, false, Category::Duplicate},
        {tmp / "large2", 600, 5, false, Category::Duplicate},
        {tmp / "p/q", 0, 6, false, Category::Duplicate},
        {tmp / "r/q", 0, 6, false, Category::Duplicate},
        {docs / "q", 0, 6, true, Category::Duplicate},
        {tmp / "big.log", 9, 0, true, Category::Junk},
        {tmp / "small.log", 5, 0, true, Category::Junk},  // equal sizes keep walk order
        {tmp / "also.log", 5, 0, true, Category::Junk},
    };
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(assemble_result({}, {}, {}, {}).empty());
}

TEST(ScanDuplicates, WholePipelineThroughTheScan) {
    test::TempDir tmp;
    const fs::path root = tmp / "root";
    const fs::path docs = root / "Documents";
    make_file(root / "three/a", 100000, 'k', "same");
    make_file(root / "three/b", 100000, 'k', "diff");  // same prefix, different tail
    make_file(root / "three/c.log", 100000, 'k', "same");  // junk-named but a duplicate
    make_file(root / "mid/a", 40000, 'm');                  // shorter than the prefix
    make_file(root / "mid/b", 40000, 'm');
    make_sparse(root / "big/one.iso", 600ull << 20);
    make_sparse(root / "big/two.iso", 600ull << 20);
    make_file(docs / "a/x", 50000, 'u');
    make_file(docs / "b/x", 50000, 'u');
    ScanConfig config;
    config.user_dirs = {docs};
    const auto run = run_scan({root}, config);
    EXPECT_EQ(run.files_seen, 9u);
    const std::vector<FoundItem> expected{
        {docs / "a/x", 50000, 1, false, Category::Duplicate},
        {docs / "b/x", 50000, 1, true, Category::Duplicate},
        {root / "big/one.iso", 600ull << 20, 2, false, Category::Duplicate},
        {root / "big/two.iso", 600ull << 20, 2, false, Category::Duplicate},
        {root / "mid/a", 40000, 3, false, Category::Duplicate},
        {root / "mid/b", 40000, 3, false, Category::Duplicate},
        {root / "three/a", 100000, 4, false, Category::Duplicate},
        {root / "three/c.log", 100000, 4, false, Category::Duplicate},
    };
    EXPECT_EQ(test::without_identities(run.items), expected);
}

// Candidates below a path far longer than the system takes in one call are still read: copies there form
// groups, with a copy near the root or among themselves, and a group shows the copies' length.
TEST(ScanDuplicates, CopiesBelowAPathLongerThanTheSystemAcceptsFormTheirGroups) {
    test::TempDir tmp;
    const std::string name(200, 'n');
    constexpr size_t kDepth = 25;  // 25 folders of 201 bytes each: the deepest files lie beyond 5,000 bytes
    const std::string shared(40000, 's');
    ASSERT_TRUE(test::make_deep_chain(tmp.path, kDepth, name, [&](int folder, size_t level) {
        if (level == 0 || level == kDepth) test::write_at(folder, "copy-1", shared);
        if (level == kDepth) {
            test::write_at(folder, "copy-2", shared);
            test::write_at(folder, "other", std::string(40000, 'o'));  // same length, other content
            test::write_at(folder, "pair-a", std::string(50000, 'p'));
            test::write_at(folder, "pair-b", std::string(50000, 'p'));
        }
    }));
    fs::path deep = tmp.path;
    for (size_t level = 0; level < kDepth; ++level) deep /= name;
    ASSERT_GT(deep.native().size(), 5000u);

    const auto run = run_scan({tmp.path}, ScanConfig{});
    const std::vector<FoundItem> expected{
        {tmp / "copy-1", 40000, 1, false, Category::Duplicate},
        {deep / "copy-1", 40000, 1, false, Category::Duplicate},
        {deep / "copy-2", 40000, 1, false, Category::Duplicate},
        {deep / "pair-a", 50000, 2, false, Category::Duplicate},
        {deep / "pair-b", 50000, 2, false, Category::Duplicate},
    };
    EXPECT_EQ(test::without_identities(run.items), expected);
    // The deep copies keep the folder the walk found them in, so a clean can reach them there.
    for (const FoundItem& item : run.items) EXPECT_NE(item.holder.node, 0u) << item.path.native().size();
    EXPECT_EQ(force_remove(tmp / name), std::nullopt);
}

TEST(ScanDuplicates, OneFolderWalkedUnderTwoNamesHoldsNoCopiesOfItself) {
    test::TempDir tmp;
    const fs::path a = tmp / "a";
    make_file(a / "x", 40000, 'x');
    make_file(a / "y", 40000, 'x');
    make_file(a / "single", 50000, 's');
    make_file(a / "h1", 60000, 'h');
    fs::create_hard_link(a / "h1", a / "h2");  // hard links are separate entries: copies
    fs::create_symlink(a, tmp / "link");
    for (const auto& roots : {std::vector<fs::path>{a, tmp / "link"}, std::vector<fs::path>{tmp / "link", a}}) {
        const auto run = run_scan(roots, ScanConfig{});
        EXPECT_EQ(run.files_seen, 10u);  // both names of the folder are walked
        const std::vector<FoundItem> expected{
            {a / "h1", 60000, 1, false, Category::Duplicate},
            {a / "h2", 60000, 1, false, Category::Duplicate},
            {a / "x", 40000, 2, false, Category::Duplicate},
            {a / "y", 40000, 2, false, Category::Duplicate},
        };
        EXPECT_EQ(test::without_identities(run.items), expected) << roots.front();
    }
}

}  // namespace kovalith
