// Disk map: the fold, order, unreadable folders, links, the file counter and very deep trees.
#include "diskmap/disk_map.h"

#include "clean/force_remove.h"
#include "diskmap/folder_walk.h"

#include "platform/dir_listing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

namespace kovalith {

namespace {

// Checks the tree's invariants iteratively: sums, at most 40 children, largest first except a last
// fold node; returns a description of the first violation, or "".
std::string check_invariants(const DirNode& root) {
    std::vector<const DirNode*> todo{&root};
    while (!todo.empty()) {
        const DirNode* node = todo.back();
        todo.pop_back();
        uint64_t sum = 0;
        for (const auto& child : node->children) sum += child.size;
        if (node->is_dir && sum != node->size) return node->name + ": size is not the sum";
        if (!node->is_dir && !node->children.empty()) return node->name + ": a leaf with children";
        if (node->children.size() > kDiskMapMaxChildren) return node->name + ": too many children";
        const size_t sorted = node->children.size() == kDiskMapMaxChildren ? kDiskMapMaxChildren - 1
                                                                           : node->children.size();
        for (size_t i = 1; i < sorted; ++i) {
            if (node->children[i].size > node->children[i - 1].size) return node->name + ": not largest first";
        }
        for (const auto& child : node->children) todo.push_back(&child);
    }
    return "";
}

// Compares two trees iteratively; returns where they first differ, or "".
std::string first_difference(const DirNode& a, const DirNode& b) {
    std::vector<std::pair<const DirNode*, const DirNode*>> todo{{&a, &b}};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x->name != y->name || x->size != y->size || x->is_dir != y->is_dir ||
            x->children.size() != y->children.size()) {
            return x->name + " / " + y->name;
        }
        for (size_t i = 0; i < x->children.size(); ++i) todo.emplace_back(&x->children[i], &y->children[i]);
    }
    return "";
}

std::vector<std::string> names_of(const DirNode& node) {
    std::vector<std::string> names;
    for (const auto& child : node.children) names.push_back(child.name);
    return names;
}

// Files "f0".."f{n-1}" where file i holds i + 1 bytes.
void write_sized_files(const std::filesystem::path& folder, size_t count) {
    for (size_t i = 0; i < count; ++i) test::write_file(folder / ("f" + std::to_string(i)), std::string(i + 1, 'x'));
}

}  // namespace

TEST(DiskMap, FoldsEverythingBeyondThe39LargestIntoOneNode) {
    struct Case {
        size_t entries;
        size_t children;
        std::string fold_name;
    };
    const Case cases[] = {{40, 40, ""}, {41, 40, "2 küçük öğe"}, {1039, 40, "1000 küçük öğe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        test::TempDir dir;
        write_sized_files(dir.path, c.entries);
        auto counter = make_counter();
        const DirNode root = build_diskmap(dir.path, counter);
        EXPECT_EQ(counter->load(), c.entries);
        ASSERT_EQ(root.children.size(), c.children);
        EXPECT_EQ(check_invariants(root), "");
        // The largest file is f{n-1} with n bytes; the kept ones run down from there.
        for (size_t i = 0; i < 39; ++i) {
            EXPECT_EQ(root.children[i].name, "f" + std::to_string(c.entries - 1 - i));
            EXPECT_EQ(root.children[i].size, c.entries - i);
        }
        const DirNode& last = root.children.back();
        if (c.fold_name.empty()) {
            EXPECT_EQ(last.name, "f0");
            EXPECT_EQ(last.size, 1u);
        } else {
            const uint64_t folded = c.entries - 39;  // sizes 1..folded
            EXPECT_EQ(last.name, c.fold_name);
            EXPECT_EQ(last.size, folded * (folded + 1) / 2);
            EXPECT_FALSE(last.is_dir);
            EXPECT_TRUE(last.children.empty());
        }
        const uint64_t n = c.entries;
        EXPECT_EQ(root.size, n * (n + 1) / 2);
    }
}

// A folded subtree of any depth is released without recursing once per level.
TEST(DiskMap, ReleasesDeepSubtreesIteratively) {
    std::vector<DirNode> nodes(1);
    DirNode* bottom = &nodes[0];
    for (int level = 0; level < 200000; ++level) {
        bottom->children.resize(1);
        bottom = &bottom->children[0];
    }
    release_subtrees(std::move(nodes));
    EXPECT_TRUE(nodes.empty());

    // A whole tree that simply goes out of scope is freed the same way.
    {
        DirNode root;
        DirNode* node = &root;
        for (int level = 0; level < 400000; ++level) {
            node->children.resize(1);
            node = &node->children[0];
        }
    }
}

TEST(DiskMap, FoldNodeStaysLastEvenWhenLargerThanKeptEntries) {
    test::TempDir dir;
    for (int i = 0; i < 39; ++i) test::write_file(dir / ("k" + std::to_string(i)), std::string(10, 'k'));
    for (int i = 0; i < 50; ++i) test::write_file(dir / ("s" + std::to_string(i)), std::string(9, 's'));
    auto counter = make_counter();
    const DirNode root = build_diskmap(dir.path, counter);
    ASSERT_EQ(root.children.size(), 40u);
    for (size_t i = 0; i < 39; ++i) EXPECT_EQ(root.children[i].size, 10u);
    EXPECT_EQ(root.children.back().name, "50 küçük öğe");
    EXPECT_EQ(root.children.back().size, 450u);
    EXPECT_EQ(root.size, 840u);
    EXPECT_EQ(counter->load(), 89u);
}

TEST(DiskMap, UnreadablePathsGiveEmptyFolders) {
    test::TempDir dir;
    test::write_file(dir / "file.txt", "abc");
    for (const auto& path : {dir / "missing", dir / "file.txt"}) {
        auto counter = make_counter();
        const DirNode root = build_diskmap(path, counter);
        EXPECT_EQ(root.name, path.string());
        EXPECT_TRUE(root.is_dir);
        EXPECT_EQ(root.size, 0u);
        EXPECT_TRUE(root.children.empty());
        EXPECT_EQ(counter->load(), 0u);
    }
}

TEST(DiskMap, UnreadableSubfolderStaysWithSizeZero) {
    test::TempDir dir;
    test::write_file(dir / "open" / "a.txt", "12345");
    test::write_file(dir / "closed" / "secret.txt", std::string(100, 's'));
    chmod(dir.path.c_str(), 0755);
    chmod((dir / "open").c_str(), 0755);
    chmod((dir / "closed").c_str(), 0700);
    const std::string failure = test::in_child([&]() -> std::string {
        if (!test::drop_privileges()) return "could not drop privileges";
        auto counter = make_counter();
        const DirNode root = build_diskmap(dir.path, counter);
        if (root.size != 5) return "root size " + std::to_string(root.size);
        if (root.children.size() != 2) return "children " + std::to_string(root.children.size());
        const DirNode& closed = root.children[1];
        if (closed.name != "closed" || !closed.is_dir || closed.size != 0 || !closed.children.empty()) {
            return "the closed folder is not an empty folder node";
        }
        if (counter->load() != 1) return "counter " + std::to_string(counter->load());
        return "";
    });
    EXPECT_EQ(failure, "");
}

TEST(DiskMap, LinksAreLeavesAndEmptyFilesCount) {
    test::TempDir dir;
    test::write_file(dir / "target" / "big.bin", std::string(5000, 'b'));
    const std::filesystem::path link_text = dir / "target";
    std::filesystem::create_symlink(link_text, dir / "link");
    std::filesystem::create_symlink("nowhere", dir / "dangling");
    test::write_file(dir / "empty", "");
    auto counter = make_counter();
    const DirNode root = build_diskmap(dir.path, counter);
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].name, "target");
    EXPECT_TRUE(root.children[0].is_dir);
    EXPECT_EQ(root.children[0].size, 5000u);
    const auto find = [&](const std::string& name) -> const DirNode& {
        for (const auto& child : root.children) {
            if (child.name == name) return child;
        }
        throw std::runtime_error("no child " + name);
    };
    EXPECT_FALSE(find("link").is_dir);
    EXPECT_TRUE(find("link").children.empty());
    EXPECT_EQ(find("link").size, link_text.string().size());
    EXPECT_EQ(find("dangling").size, 7u);
    EXPECT_EQ(find("empty").size, 0u);
    EXPECT_FALSE(find("empty").is_dir);
    // big.bin, link, dangling and empty; never the folders.
    EXPECT_EQ(counter->load(), 4u);
    EXPECT_EQ(root.size, 5000u + link_text.string().size() + 7u);

    // A root given as a link is the folder the user chose: it is measured.
    const DirNode through_link = build_diskmap(dir / "link", make_counter());
    EXPECT_EQ(through_link.size, 5000u);
    EXPECT_EQ(names_of(through_link), std::vector<std::string>{"big.bin"});
}

TEST(DiskMap, EqualSizesKeepListingOrderAndNamesAreLossy) {
    test::TempDir dir;
    for (const char* name : {"m", "c", "x", "a", "q", "k"}) test::write_file(dir / name, "same");
    test::write_file(dir / "biggest", "larger than the rest");
    test::write_file(dir / std::filesystem::path("bad\xFFname"), "");
    std::vector<std::string> listing;
    for (const DirEntry& entry : test::list_folder_entries(dir.path)) {
        if (entry.info.size == 4) listing.push_back(entry.name.string());
    }
    auto counter = make_counter();
    const DirNode root = build_diskmap(dir.path, counter);
    auto names = names_of(root);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.front(), "biggest");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.begin() + 7), listing);
    EXPECT_EQ(names.back(), "bad\xEF\xBF\xBDname");
}

TEST(DiskMap, NestedFoldersSumAndOnlyFilesAreCounted) {
    test::TempDir dir;
    test::write_file(dir / "a" / "b" / "c" / "deep.bin", std::string(300, 'd'));
    test::write_file(dir / "a" / "mid.bin", std::string(20, 'm'));
    test::write_file(dir / "top.bin", std::string(1000, 't'));
    std::filesystem::create_directories(dir / "empty" / "inner");
    auto counter = make_counter();
    const DirNode root = build_diskmap(dir.path, counter);
    EXPECT_EQ(counter->load(), 3u);
    EXPECT_EQ(root.size, 1320u);
    EXPECT_EQ(check_invariants(root), "");
    EXPECT_EQ(names_of(root), (std::vector<std::string>{"top.bin", "a", "empty"}));
    const DirNode& a = root.children[1];
    EXPECT_EQ(a.size, 320u);
    EXPECT_EQ(names_of(a), (std::vector<std::string>{"b", "mid.bin"}));
    EXPECT_EQ(a.children[0].children[0].name, "c");
    EXPECT_EQ(a.children[0].children[0].children[0].size, 300u);
    const DirNode& empty = root.children[2];
    EXPECT_TRUE(empty.is_dir);
    ASSERT_EQ(empty.children.size(), 1u);
    EXPECT_TRUE(empty.children[0].is_dir);
    EXPECT_EQ(empty.children[0].size, 0u);
}

// Several listing threads build exactly the tree that one thread builds, also where paths grow too long
// to be queued and are walked relative to their parent.
namespace {

// 300 folders hanging below random earlier ones, each with up to 59 files of random sizes; the same tree
// every time.
void make_random_tree(const std::filesystem::path& root) {
    uint64_t seed = 12345;
    const auto next = [&seed](uint64_t range) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % range;
    };
    std::vector<std::filesystem::path> folders{root};
    for (int i = 0; i < 300; ++i) {
        const auto parent = folders[next(folders.size())];
        folders.push_back(parent / ("dir" + std::to_string(i)));
        std::filesystem::create_directory(folders.back());
    }
    for (const auto& folder : folders) {
        const uint64_t files = next(60);
        for (uint64_t f = 0; f < files; ++f) {
            test::write_file(folder / ("file" + std::to_string(f)), std::string(next(4) == 0 ? 0 : next(3000), 'z'));
        }
    }
}

}  // namespace

TEST(DiskMap, ParallelWalkGivesTheSequentialTree) {
    test::TempDir dir;
    make_random_tree(dir.path);
    std::filesystem::path deep = dir / "long";
    for (int level = 0; level < 17; ++level) {
        deep /= std::string(200, static_cast<char>('a' + level));
        test::write_file(deep / "f", std::string(static_cast<size_t>(level), 'l'));
        if (level % 4 == 0) test::write_file(deep / "side" / "g", "gg");
    }
    ASSERT_GT(deep.native().size(), 3400u);

    auto one_counter = make_counter();
    const DirNode one = build_dir_node(dir.path, "root", one_counter, 1);
    EXPECT_EQ(check_invariants(one), "");
    for (unsigned threads : {2u, 8u}) {
        SCOPED_TRACE(threads);
        auto counter = make_counter();
        const DirNode many = build_dir_node(dir.path, "root", counter, threads);
        EXPECT_EQ(first_difference(one, many), "");
        EXPECT_EQ(counter->load(), one_counter->load());
    }
}

namespace {

constexpr int kChainDepth = 10000;

// Builds root/d/d/.../d (depth folders) with a 7-byte file and a second folder at every 500th level,
// relative to open folders: the full path is far longer than the system's path limit.
void make_chain(const std::filesystem::path& root, int depth) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        if (level % 500 == 0) {
            ASSERT_EQ(mkdirat(fd, "side", 0755), 0);
        }
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        close(fd);
        fd = next;
    }
    const int file = openat(fd, "leaf.bin", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "1234567", 7), 7);
    close(file);
    close(fd);
}

// Removes what make_chain built, bottom up through "..".
void remove_chain(const std::filesystem::path& root, int depth) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth; ++level) {
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    unlinkat(fd, "leaf.bin", 0);
    for (int level = depth - 1; level >= 0; --level) {
        const int up = openat(fd, "..", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = up;
        unlinkat(fd, "d", AT_REMOVEDIR);
        if (level % 500 == 0) unlinkat(fd, "side", AT_REMOVEDIR);
    }
    close(fd);
}

}  // namespace

TEST(DiskMap, WalksWithNoMoreThreadsThanTheProcessorsItMayUse) {
    EXPECT_GE(default_walk_threads(), 1u);
    EXPECT_LE(default_walk_threads(), 8u);
    const std::string failure = test::in_child([]() -> std::string {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "sched_getaffinity failed";
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        }
        if (sched_setaffinity(0, sizeof two, &two) != 0) return "sched_setaffinity failed";
        const unsigned threads = default_walk_threads();
        if (threads < 1 || threads > 2) return "walk threads on two processors: " + std::to_string(threads);
        return "";
    });
    EXPECT_EQ(failure, "");
}

TEST(DiskMap, TenThousandDeepChainIsWalkedToTheBottom) {
    test::TempDir dir(test::memory_folder());
    make_chain(dir.path, kChainDepth);
    auto counter = make_counter();
    DirNode root = build_diskmap(dir.path, counter);
    EXPECT_EQ(counter->load(), 1u);
    DirNode sequential = build_dir_node(dir.path, root.name, make_counter(), 1);
    EXPECT_EQ(first_difference(root, sequential), "");
    release_subtrees(std::move(sequential.children));
    const DirNode* node = &root;
    int level = 0;
    for (; level < kChainDepth; ++level) {
        if (node->size != 7 || !node->is_dir) break;
        const size_t expected_children = level % 500 == 0 ? 2 : 1;
        if (node->children.size() != expected_children || node->children[0].name != "d") break;
        node = &node->children[0];
    }
    EXPECT_EQ(level, kChainDepth) << "the chain breaks off at this level";
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0].name, "leaf.bin");
    EXPECT_EQ(node->children[0].size, 7u);
    release_subtrees(std::move(root.children));
    remove_chain(dir.path, kChainDepth);
}

TEST(DiskMap, FilesBelowPathsLongerThanTheSystemAcceptsAreMeasured) {
    test::TempDir dir;
    const std::string name(200, 'n');
    constexpr size_t kDepth = 25;  // the deepest folder's path is longer than 5,000 bytes
    ASSERT_TRUE(test::make_deep_chain(dir.path, kDepth, name, [](int folder, size_t level) {
        if (level == kDepth) test::write_at(folder, "bottom.bin", "1234567");
    }));
    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        auto counter = make_counter();
        const DirNode root = build_dir_node(dir.path, "root", counter, threads);
        EXPECT_EQ(counter->load(), 1u);
        EXPECT_EQ(root.size, 7u);
        const DirNode* node = &root;
        size_t level = 0;
        while (node->children.size() == 1 && node->children[0].is_dir) {
            node = &node->children[0];
            ++level;
        }
        EXPECT_EQ(level, kDepth);
        ASSERT_EQ(node->children.size(), 1u);
        EXPECT_EQ(node->children[0].name, "bottom.bin");
    }
    EXPECT_EQ(force_remove(dir / name), std::nullopt);
}

// A chain of 10,000 folders with a file at every 100th level and the last, and a side folder with a file
// of two bytes at every 1000th, measured under a limit of 128 descriptors (the chain is far deeper than
// that) on a thread stack that holds no call per level; the tree is then freed by going out of scope
// and the chain removed on that same stack.
TEST(DiskMap, DeepChainIsMeasuredExactlyUnderALowDescriptorLimitOnASmallStack) {
    test::TempDir dir(test::memory_folder());
    constexpr size_t kDepth = 10000;
    ASSERT_TRUE(test::make_deep_chain(dir.path, kDepth, "d", [](int folder, size_t level) {
        if (level % 100 == 0 || level == kDepth) test::write_at(folder, "f", "1");
        if (level % 1000 == 0 && mkdirat(folder, "side", 0755) == 0) {
            const int side = openat(folder, "side", O_RDONLY | O_DIRECTORY);
            test::write_at(side, "s", "22");
            close(side);
        }
    }));
    const rlimit limit{128, 128};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);  // this test runs in a process of its own
    const bool ran = test::on_small_stack(test::kSmallStack, [&] {
        {
            auto counter = make_counter();
            const DirNode root = build_diskmap(dir.path, counter);
            EXPECT_EQ(counter->load(), 112u) << "files at 101 levels and in 11 side folders";
            EXPECT_EQ(root.size, 123u);
            // Every level holds "d" (but the last), "f" at every 100th and "side" at every 1000th.
            const DirNode* node = &root;
            size_t level = 0;
            for (;; ++level) {
                const size_t expected = (level < kDepth) + (level % 100 == 0 || level == kDepth) + (level % 1000 == 0);
                if (node->children.size() != expected) break;
                const DirNode* next = nullptr;
                for (const DirNode& child : node->children) {
                    if (child.name == "d") next = &child;
                }
                if (!next) break;
                node = next;
            }
            EXPECT_EQ(level, kDepth) << "the chain breaks off at this level";
        }
        EXPECT_EQ(force_remove(dir / "d"), std::nullopt);
    });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(std::filesystem::exists(dir / "d"));
}

// With hardly a descriptor left to the process, the walk closes what it keeps and reopens folders by
// their names: the tree is the one measured with descriptors to spare.
TEST(DiskMap, NoEntryIsLostWhenTheProcessRunsOutOfDescriptors) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need descriptors, which fail when nothing is left to the process.
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
#endif
    test::TempDir dir;
    make_random_tree(dir.path);
    std::filesystem::path deep = dir / "long";
    for (int level = 0; level < 30; ++level) deep /= "level" + std::to_string(level);
    test::write_file(deep / "f", "bottom");
    const DirNode expected = build_dir_node(dir.path, "root", make_counter(), 1);

    for (unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        std::vector<int> hogs;
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) hogs.push_back(fd);
        ASSERT_EQ(errno, EMFILE);
        for (int i = 0; i < 3; ++i) {  // three left: the root's and two more
            close(hogs.back());
            hogs.pop_back();
        }
        const DirNode measured = build_dir_node(dir.path, "root", make_counter(), threads);
        for (int fd : hogs) close(fd);
        EXPECT_EQ(first_difference(expected, measured), "");
    }
}

// Another file system mounted inside the folder is a leaf: counted once, with the size the listing
// gives its root folder, and never entered.
TEST(DiskMap, MountedFileSystemInsideTheFolderIsALeaf) {
    test::TempDir dir;
    test::write_file(dir / "root" / "a.bin", std::string(100, 'a'));
    std::filesystem::create_directories(dir / "root" / "mnt");
    const std::string failure = test::in_child([&]() -> std::string {
        // A mount namespace of the child's own, so the mount vanishes with it.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("kovalith-test", (dir / "root" / "mnt").c_str(), "tmpfs", 0, nullptr) != 0)
            return "skip";
        test::write_file(dir / "root" / "mnt" / "other-volume.bin", std::string(5000, 'o'));
        struct stat mounted;
        if (stat((dir / "root" / "mnt").c_str(), &mounted) != 0) return "stat failed";
        auto counter = make_counter();
        const DirNode root = build_diskmap(dir / "root", counter);
        const auto mnt = std::find_if(root.children.begin(), root.children.end(),
                                      [](const DirNode& child) { return child.name == "mnt"; });
        if (mnt == root.children.end()) return "no node for the mount point";
        if (mnt->is_dir || !mnt->children.empty()) return "the mount point was entered";
        if (mnt->size != static_cast<uint64_t>(mounted.st_size)) return "size " + std::to_string(mnt->size);
        if (counter->load() != 2) return "counter " + std::to_string(counter->load());
        return "";
    });
    if (failure == "skip") GTEST_SKIP() << "mounting is not permitted here";
    EXPECT_EQ(failure, "");
}

}  // namespace kovalith
