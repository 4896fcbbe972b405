// Usable processors: cpu.max quotas, the process's cgroup, the cgroup2 mount and the affinity mask.
#include "platform/processors.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string>

namespace kovalith {

TEST(Processors, CpuMaxTextGivesTheQuotaRoundedUp) {
    const struct {
        const char* text;
        std::optional<unsigned> processors;
    } cases[] = {
        {"max 100000\n", std::nullopt},        // no quota
        {"max\n", std::nullopt},
        {"200000 100000\n", 2u},
        {"150000 100000\n", 2u},               // one and a half processors: two threads
        {"100001 100000", 2u},
        {"50000 100000\n", 1u},                // less than one processor still runs one thread
        {"1 1000000\n", 1u},
        {"800000 100000", 8u},
        {"0 100000\n", std::nullopt},
        {"100000 0\n", std::nullopt},
        {"", std::nullopt},
        {"100000\n", std::nullopt},            // no period
        {"-100000 100000\n", std::nullopt},
        {"100000 100000 7\n", std::nullopt},
        {"abc 100000\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::cpu_max_processors(c.text), c.processors) << '"' << c.text << '"';
}

TEST(Processors, OwnGroupIsTheV2LineOfProcSelfCgroup) {
    EXPECT_EQ(detail::cgroup_v2_path("0::/user.slice/session-3.scope\n"), "/user.slice/session-3.scope");
    EXPECT_EQ(detail::cgroup_v2_path("12:cpu,cpuacct:/docker/abc\n4:memory:/x\n0::/docker/abc\n"), "/docker/abc");
    EXPECT_EQ(detail::cgroup_v2_path("0::/"), "/");
    // Only v1 hierarchies: no v2 group.
    EXPECT_EQ(detail::cgroup_v2_path("1:cpu:/\n2:memory:/x\n"), std::nullopt);
    EXPECT_EQ(detail::cgroup_v2_path(""), std::nullopt);
}

TEST(Processors, Cgroup2MountIsFoundInMountinfo) {
    const std::string hybrid =
        "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
        "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
    const auto mount = detail::cgroup2_mount(hybrid);
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->point, "/sys/fs/cgroup/unified");
    EXPECT_EQ(mount->root, "/");
    EXPECT_EQ(detail::cgroup_folder(*mount, "/a/b"), "/sys/fs/cgroup/unified/a/b");
    EXPECT_EQ(detail::cgroup_folder(*mount, "/"), "/sys/fs/cgroup/unified");

    // A mount of a part of the hierarchy, at a point with a blank in its name.
    const auto part = detail::cgroup2_mount("50 1 0:40 /box /mnt/my\\040groups rw - cgroup2 none rw\n");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->point, "/mnt/my groups");
    EXPECT_EQ(detail::cgroup_folder(*part, "/box/job"), "/mnt/my groups/job");
    EXPECT_EQ(detail::cgroup_folder(*part, "/box"), "/mnt/my groups");
    EXPECT_EQ(detail::cgroup_folder(*part, "/boxer"), "/mnt/my groups/boxer");  // not below /box

    EXPECT_EQ(detail::cgroup2_mount("33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"), std::nullopt);
}

TEST(Processors, SmallestQuotaOfTheGroupAndTheGroupsAboveCounts) {
    test::TempDir root;
    const auto group = root / "system.slice" / "box.service" / "job";
    std::filesystem::create_directories(group);
    // No cpu.max anywhere (the root group never has one): no quota.
    EXPECT_EQ(detail::cgroup_processors(root.path, group), std::nullopt);

    test::write_file(group / "cpu.max", "max 100000\n");
    test::write_file(root / "system.slice" / "cpu.max", "max 100000\n");
    EXPECT_EQ(detail::cgroup_processors(root.path, group), std::nullopt);

    // A quota on a group above the process's counts for it too.
    test::write_file(root / "system.slice" / "box.service" / "cpu.max", "300000 100000\n");
    EXPECT_EQ(detail::cgroup_processors(root.path, group), 3u);
    test::write_file(group / "cpu.max", "150000 100000\n");
    EXPECT_EQ(detail::cgroup_processors(root.path, group), 2u);
    test::write_file(root / "system.slice" / "cpu.max", "50000 100000\n");
    EXPECT_EQ(detail::cgroup_processors(root.path, group), 1u);

    // A file above the mount point is not looked at.
    test::TempDir outer;
    const auto inner = outer / "mount";
    std::filesystem::create_directories(inner / "g");
    test::write_file(outer / "cpu.max", "100000 100000\n");
    EXPECT_EQ(detail::cgroup_processors(inner, inner / "g"), std::nullopt);
}

TEST(Processors, AReducedAffinityMaskLimitsTheCount) {
    const unsigned all = usable_processors();
    ASSERT_GE(all, 1u);
    EXPECT_LE(all, *detail::affinity_processors());
    const std::string failure = test::in_child([]() -> std::string {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "sched_getaffinity failed";
        // Keep the first one or two processors the process may use.
        cpu_set_t reduced;
        CPU_ZERO(&reduced);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &reduced);
                ++kept;
            }
        }
        if (sched_setaffinity(0, sizeof reduced, &reduced) != 0) return "sched_setaffinity failed";
        if (detail::affinity_processors() != static_cast<unsigned>(kept)) return "affinity count is not the mask's";
        if (usable_processors() > static_cast<unsigned>(kept)) return "more processors than the mask allows";
        if (usable_processors() < 1) return "no processor";
        return "";
    });
    EXPECT_EQ(failure, "");
}

}  // namespace kovalith
