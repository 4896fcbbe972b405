// Duplicate detection: size groups, prefix digests, whole-file digests; and the final result assembly.
#pragma once

#include "platform/dir_listing.h"
#include "scan/records.h"
#include "scan/snapshot.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovalith {

using Digest = std::array<unsigned char, 32>;  // SHA-256
using PathGroup = std::vector<std::filesystem::path>;

// A duplicate candidate as the walk found it: its path and which file it was there.
struct WalkedFile {
    std::filesystem::path path;
    NodeId id;
};

// Duplicate candidates by file length, each list in walk order.
using SizeGroups = std::unordered_map<uint64_t, std::vector<WalkedFile>>;

inline constexpr uint64_t kPrefixLength = 65536;

// The SHA-256 of the file's first `limit` bytes (of all of it when `limit` is nothing); nothing when
// the file cannot be opened or a read fails. Interrupted reads are repeated.
std::optional<Digest> file_digest(const std::filesystem::path& path, std::optional<uint64_t> limit);

// Groups the paths by the digest of their content (of the first `prefix_len` bytes when `prefix_only`).
// Returns only groups of at least two paths, in no particular order; a group keeps the input order of
// its paths. Files that cannot be opened or read are dropped without a word. Digests are computed on
// a pool of threads; the result equals that of digesting one file after the other.
std::vector<PathGroup> hash_groups(std::vector<std::filesystem::path> paths, bool prefix_only,
                                   uint64_t prefix_len);

// The groups of identical files among the size groups: equal length, equal digest of the first 64 KiB,
// equal digest of the whole file. A candidate is read only while its path still leads to the regular
// file the walk found there (the same device and inode, with the group's length), through a path of any
// length; one that does not is dropped, and its group keeps the others. Each group is sorted into path order and the groups are sorted by
// their path lists. Two paths of one directory entry (a folder walked twice under two names) count
// as one file: only the first stays. All hashing runs on a pool of threads; the result equals the
// sequential one.
std::vector<PathGroup> find_duplicate_groups(SizeGroups size_groups);

// The final list of a scan: the junk totals largest first, then the duplicate groups numbered from 1
// (first copy unselected, later copies selected when they lie in one of `user_dirs`), then the
// remaining categorised items largest first (stable). Items that are duplicates appear only as such.
std::vector<FoundItem> assemble_result(std::vector<PathGroup> groups, std::vector<FoundItem> items,
                                       const JunkTotals& totals,
                                       const std::vector<std::filesystem::path>& user_dirs);

}  // namespace kovalith
