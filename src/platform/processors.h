// How many processors this process may use: its affinity mask and its control group's CPU quota.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovalith {

// The number of processors this process may run on at once, at least 1: the processors of its affinity
// mask, lowered to its control group's CPU quota (cgroup v2 "cpu.max" of its group and of every group
// above it, the smallest; a quota of 1.5 processors counts as 2). Every pool of worker threads takes
// its size from this. Read afresh at each call.
unsigned usable_processors();

namespace detail {

// The processors a "cpu.max" text allows: the quota divided by the period, rounded up, at least 1;
// nothing for "max" (no quota) or a text that is not "QUOTA PERIOD" with positive numbers.
std::optional<unsigned> cpu_max_processors(std::string_view text);

// The process's cgroup v2 path from the text of /proc/self/cgroup (its "0::" line); nothing when there
// is none (a host with only cgroup v1 hierarchies).
std::optional<std::string_view> cgroup_v2_path(std::string_view proc_self_cgroup);

// Where the cgroup v2 hierarchy is mounted, from the text of /proc/self/mountinfo: the mount point of
// the first "cgroup2" file system joined with nothing, and the folder of the hierarchy it shows (its
// root field), so that a group path can be found below it; nothing when none is mounted.
struct CgroupMount {
    std::filesystem::path point;
    std::string root;
};
std::optional<CgroupMount> cgroup2_mount(std::string_view mountinfo);

// The folder of `group` (a path of /proc/self/cgroup) below the mount: the path after the mount's root.
std::filesystem::path cgroup_folder(const CgroupMount& mount, std::string_view group);

// The smallest quota, in processors, of the group folder `folder` and of every folder above it up to
// `mount_point`; nothing when none of them has a quota (or none can be read).
std::optional<unsigned> cgroup_processors(const std::filesystem::path& mount_point, const std::filesystem::path& folder);

// The processors of the affinity mask; nothing when it cannot be read.
std::optional<unsigned> affinity_processors();

}  // namespace detail

}  // namespace kovalith
