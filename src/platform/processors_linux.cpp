// Usable processors on Linux: sched_getaffinity and the cgroup v2 "cpu.max" files.
#include "platform/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kovalith {

namespace {

// Gives an empty string when the file cannot be opened, which the parsers below read as no quota
// or no group. Reading stops once more than 65536 bytes are held, so the result can exceed that by
// up to one 4096-byte chunk.
std::string read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char buffer[4096];
    // At end of file read() fails but gcount() still holds the bytes of the final partial chunk;
    // the next pass reads nothing and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > 65536) break;  // no file of this kind is that long
    }
    return text;
}

// The positive number at the start of `text` (after blanks), moving `text` past it.
std::optional<uint64_t> take_number(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    uint64_t value = 0;
    // A text that does not start with a digit, such as "max" or a sign, gives nothing and leaves
    // `text` unmoved; a number too big for 64 bits also gives nothing.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

}  // namespace

std::optional<unsigned> detail::cpu_max_processors(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    std::string_view rest = text;
    const auto quota = take_number(rest);
    if (!quota) return std::nullopt;  // "max" and anything unreadable: no quota
    const auto period = take_number(rest);
    if (!period || !rest.empty() || *quota == 0 || *period == 0) return std::nullopt;
    // Rounds up: quota 150000 with period 100000 gives 1 plus 1 for the remainder, so 2; quota
    // 50000 gives 0 plus 1, so 1.
    const uint64_t processors = *quota / *period + (*quota % *period != 0);
    // A very large quota is capped at the largest 32-bit value.
    return static_cast<unsigned>(std::clamp<uint64_t>(processors, 1, UINT32_MAX));
}

// The view returned points into `text`, so the caller's string must outlive it.
std::optional<std::string_view> detail::cgroup_v2_path(std::string_view text) {
    while (!text.empty()) {
        // The last line may lack a newline; find() then gives npos and min() turns it into the
        // text's length.
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        if (line.starts_with("0::")) return line.substr(3);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return std::nullopt;
}

namespace {

// A mountinfo field with its octal escapes ("\040" for a blank) decoded.
std::string unescape_field(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash, all octal digits; otherwise the
        // backslash is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // For "\040": 0*64 + 4*8 + 0 = 32, a blank.
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

std::optional<detail::CgroupMount> detail::cgroup2_mount(std::string_view text) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        std::string_view after = line.substr(dash + 3);
        // The first field after " - " is the file system type; any other type skips the line.
        if (after.substr(0, after.find(' ')) != "cgroup2") continue;
        std::vector<std::string_view> fields;
        std::string_view before = line.substr(0, dash);
        while (!before.empty()) {
            const size_t blank = std::min(before.find(' '), before.size());
            if (blank > 0) fields.push_back(before.substr(0, blank));
            before.remove_prefix(std::min(blank + 1, before.size()));
        }
        // Field 3 is the root and field 4 the mount point; a line with fewer fields is skipped.
        if (fields.size() < 5) continue;
        return CgroupMount{unescape_field(fields[4]), unescape_field(fields[3])};
    }
    return std::nullopt;
}

std::filesystem::path detail::cgroup_folder(const CgroupMount& mount, std::string_view group) {
    std::string_view rest = group;
    std::string_view root = mount.root;
    while (!root.empty() && root.back() == '/') root.remove_suffix(1);
    // The root is removed only at a component boundary: root "/a" strips from "/a/b" but not from
    // "/ab". A root of "/" trims to empty and strips nothing.
    if (!root.empty() && rest.starts_with(root) && (rest.size() == root.size() || rest[root.size()] == '/')) {
        rest.remove_prefix(root.size());
    }
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return rest.empty() ? mount.point : mount.point / std::filesystem::path(rest).lexically_normal();
}

std::optional<unsigned> detail::cgroup_processors(const std::filesystem::path& mount_point,
                                                  const std::filesystem::path& folder) {
    std::optional<unsigned> smallest;
    const std::filesystem::path top = mount_point.lexically_normal();
    std::filesystem::path at = folder.lexically_normal();
    // Example: top /sys/fs/cgroup and folder /sys/fs/cgroup/a/b read b, then a, then the mount
    // point, and stop there.
    for (;;) {
        if (const auto limit = cpu_max_processors(read_small_file(at / "cpu.max"))) {
            smallest = smallest ? std::min(*smallest, *limit) : *limit;
        }
        // Up to the mount point and no further; a folder outside it ends the climb at once.
        const auto mismatch = std::mismatch(top.begin(), top.end(), at.begin(), at.end());
        // Stops when the mount point is not a component-wise prefix of `at`, when `at` has reached
        // it, or at the file system root.
        if (mismatch.first != top.end() || at == top || !at.has_relative_path()) break;
        at = at.parent_path();
    }
    return smallest;
}

std::optional<unsigned> detail::affinity_processors() {
    // Machines with more processors than a default cpu_set_t holds need a larger set.
    for (int count = CPU_SETSIZE; count <= (1 << 20); count *= 2) {
        const size_t size = CPU_ALLOC_SIZE(count);
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set) return std::nullopt;
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(0, size, set) == 0) {
            const int usable = CPU_COUNT_S(size, set);
            CPU_FREE(set);
            return usable > 0 ? std::optional<unsigned>(static_cast<unsigned>(usable)) : std::nullopt;
        }
        CPU_FREE(set);
        // EINVAL means the kernel's mask does not fit a set of this size, so the loop doubles it;
        // any other failure gives nothing.
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

unsigned usable_processors() {
    unsigned processors = detail::affinity_processors().value_or(1);
    // Kept in a named string because the group path returned next is a view into it.
    const std::string own = read_small_file("/proc/self/cgroup");
    const auto group = detail::cgroup_v2_path(own);
    if (!group) return std::max(1u, processors);
    const auto mount = detail::cgroup2_mount(read_small_file("/proc/self/mountinfo"));
    if (!mount) return std::max(1u, processors);
    // Example: 8 processors in the affinity mask and a smallest quota of 2.5 processors (rounded
    // to 3) give 3.
    if (const auto limit = detail::cgroup_processors(mount->point, detail::cgroup_folder(*mount, *group))) {
        processors = std::min(processors, *limit);
    }
    // Ensures at least 1 even when the affinity count could not be read.
    return std::max(1u, processors);
}

}  // namespace kovalith
