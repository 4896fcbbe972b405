// Duplicate detection by size, prefix digest and whole-file digest, and the final result assembly.
#include "scan/duplicates.h"

#include "platform/dir_listing.h"
#include "platform/file_io.h"
#include "platform/processors.h"
#include "util/path_compare.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>

namespace kovalith {

namespace {

// Each file is read sequentially through one buffer of this size per thread; no content is kept. Reads
// of 128 KiB cost a ninth less processor time than reads of 8 KiB (a tenth of the system calls), and
// larger buffers no longer fit the processor's cache as well.
constexpr size_t kReadBuffer = 128 * 1024;
// Below this much work a pool costs more than it saves.
constexpr size_t kMinJobsForPool = 32;

struct DigestHash {
    size_t operator()(const Digest& d) const noexcept {
        size_t h;
        static_assert(sizeof h <= sizeof(Digest));
        std::copy_n(d.begin(), sizeof h, reinterpret_cast<unsigned char*>(&h));
        return h;
    }
};

// One SHA-256 context and read buffer, owned by one thread.
class Hasher {
public:
    Hasher() : ctx_(EVP_MD_CTX_new()), buffer_(kReadBuffer) {}
    ~Hasher() { EVP_MD_CTX_free(ctx_); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    struct Outcome {
        bool ok = false;
        bool whole = false;  // the digest covers the file's whole length
        Digest digest{};
    };

    // What the walk found at a candidate's path: which file, of what length.
    struct Found {
        NodeId id;
        uint64_t size = 0;
    };

    // Digests the first `limit` bytes (all when nothing) of the regular file at `path`, leaving out its
    // first `skip` bytes, which are not read. Only a regular file is read, and never past its length:
    // when the walk found it, only that same file with the length it had then (a file replaced or
    // changed in length since is no candidate of that length any more), else the length it has when
    // opened. So a candidate replaced by a pipe, a device or a link is dropped instead of blocking the scan.
    Outcome digest(const std::filesystem::path& path, std::optional<uint64_t> limit,
                   const std::optional<Found>& found = std::nullopt, uint64_t skip = 0) {
        Outcome out;
        if (!ctx_) return out;
        uint64_t size = found ? found->size : 0;
        auto file = found ? File::open_found(path, found->id, size) : File::open_regular(path, size);
        if (!file) return out;
        if (EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) return out;
        uint64_t remaining = std::min(limit.value_or(UINT64_MAX), size);
        out.whole = remaining == size;
        skip = std::min(skip, remaining);
        if (skip > 0 && file->seek(skip)) return out;
        remaining -= skip;
        while (remaining > 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining, buffer_.size()));
            const auto got = file->read(buffer_.data(), want);
            if (!got) return out;
            if (*got == 0) return out;  // shorter than measured: it changed while being read
            if (EVP_DigestUpdate(ctx_, buffer_.data(), *got) != 1) return out;
            remaining -= *got;
        }
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_, out.digest.data(), &length) != 1 || length != out.digest.size()) return out;
        out.ok = true;
        return out;
    }

private:
    EVP_MD_CTX* ctx_;
    std::vector<unsigned char> buffer_;
};

// Runs job(hasher, i) for every i below `count`, on a pool of threads sized to the usable processors when there
// is enough work, each thread with its own hasher. Jobs are taken in index order.
void run_jobs(size_t count, const std::function<void(Hasher&, size_t)>& job) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        Hasher hasher;
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            job(hasher, i);
        }
    };
    const size_t threads = count < kMinJobsForPool ? 1 : usable_processors();
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread still does all remaining work
        }
    }
    worker();
    for (auto& thread : pool) thread.join();
}

// Splits `members` (indexes into `outcomes`) by digest, keeping input order inside each part; parts of
// one member and members whose digest failed are dropped.
std::vector<std::vector<size_t>> split_by_digest(const std::vector<size_t>& members,
                                                 const std::vector<Hasher::Outcome>& outcomes) {
    std::unordered_map<Digest, size_t, DigestHash> part_of;
    std::vector<std::vector<size_t>> parts;
    for (size_t m : members) {
        const auto& outcome = outcomes[m];
        if (!outcome.ok) continue;
        auto [it, fresh] = part_of.try_emplace(outcome.digest, parts.size());
        if (fresh) parts.emplace_back();
        parts[it->second].push_back(m);
    }
    std::erase_if(parts, [](const auto& part) { return part.size() < 2; });
    return parts;
}

void sort_paths_in_groups(std::vector<PathGroup>& groups) {
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return path_order(a, b) < 0; });
    }
}

void sort_groups(std::vector<PathGroup>& groups) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PathGroup& a, const PathGroup& b) { return path_list_order(a, b) < 0; });
}

// Keeps, of the paths that name one directory entry (the same name in the same folder, reached through
// two roots that lead to one folder or through a mount of a folder inside itself), only the first:
// they are one file, not copies of it, and removing the "copy" would remove the file. Groups that are
// left with a single path are dropped. Hard links are separate entries and stay copies.
void drop_repeated_entries(std::vector<PathGroup>& groups) {
    std::unordered_map<std::string, std::optional<NodeId>> folder_ids;
    auto folder_of = [&](const std::filesystem::path& path) {
        const std::filesystem::path folder = path.parent_path();
        auto [it, fresh] = folder_ids.try_emplace(folder.native());
        if (fresh) {
            if (auto info = entry_info(folder, true)) it->second = info->id;
        }
        return it->second;
    };
    for (PathGroup& group : groups) {
        std::set<std::tuple<uint64_t, uint64_t, std::string>> entries;
        std::erase_if(group, [&](const std::filesystem::path& path) {
            const auto folder = folder_of(path);
            if (!folder) return false;  // cannot tell: keep it
            return !entries.emplace(folder->device, folder->node, path.filename().native()).second;
        });
    }
    std::erase_if(groups, [](const PathGroup& group) { return group.size() < 2; });
}

}  // namespace

std::optional<Digest> file_digest(const std::filesystem::path& path, std::optional<uint64_t> limit) {
    Hasher hasher;
    const auto outcome = hasher.digest(path, limit);
    if (!outcome.ok) return std::nullopt;
    return outcome.digest;
}

std::vector<PathGroup> hash_groups(std::vector<std::filesystem::path> paths, bool prefix_only, uint64_t prefix_len) {
    const std::optional<uint64_t> limit = prefix_only ? std::optional<uint64_t>(prefix_len) : std::nullopt;
    std::vector<Hasher::Outcome> outcomes(paths.size());
    run_jobs(paths.size(), [&](Hasher& hasher, size_t i) { outcomes[i] = hasher.digest(paths[i], limit); });
    std::vector<size_t> all(paths.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<PathGroup> groups;
    for (const auto& part : split_by_digest(all, outcomes)) {
        PathGroup& group = groups.emplace_back();
        for (size_t m : part) group.push_back(std::move(paths[m]));
    }
    return groups;
}

std::vector<PathGroup> find_duplicate_groups(SizeGroups size_groups) {
    // Candidates of the lengths that occur at least twice, one flat list for the pool.
    struct Candidate {
        std::filesystem::path path;
        Hasher::Found found;
    };
    std::vector<Candidate> candidates;
    std::vector<std::vector<size_t>> by_size;
    for (auto& [size, files] : size_groups) {
        if (files.size() < 2) continue;
        auto& members = by_size.emplace_back();
        for (auto& file : files) {
            members.push_back(candidates.size());
            candidates.push_back(Candidate{std::move(file.path), {file.id, size}});
        }
    }
    size_groups.clear();

    // Stage 1: digest of the first 64 KiB.
    std::vector<Hasher::Outcome> prefix(candidates.size());
    run_jobs(candidates.size(),
             [&](Hasher& hasher, size_t i) {
                 prefix[i] = hasher.digest(candidates[i].path, kPrefixLength, candidates[i].found);
             });
    std::vector<std::vector<size_t>> prefix_groups;
    for (const auto& members : by_size) {
        for (auto& part : split_by_digest(members, prefix)) prefix_groups.push_back(std::move(part));
    }

    // Stage 2: digest of the whole file. A prefix read that reached the end already covers the whole
    // file; the rest are read again, the longest first so the pool ends together. The members of a
    // prefix group agree in their first 64 KiB, so of those only the rest is digested: equal digests of
    // the rest then mean equal files, as equal whole-file digests would.
    std::vector<Hasher::Outcome> full(candidates.size());
    std::vector<size_t> to_read;
    for (const auto& part : prefix_groups) {
        for (size_t m : part) {
            if (prefix[m].whole) full[m] = prefix[m];
            else to_read.push_back(m);
        }
    }
    std::stable_sort(to_read.begin(), to_read.end(),
                     [&](size_t a, size_t b) { return candidates[a].found.size > candidates[b].found.size; });
    run_jobs(to_read.size(), [&](Hasher& hasher, size_t i) {
        const Candidate& candidate = candidates[to_read[i]];
        full[to_read[i]] = hasher.digest(candidate.path, std::nullopt, candidate.found, kPrefixLength);
    });

    std::vector<PathGroup> groups;
    for (const auto& part : prefix_groups) {
        for (const auto& same : split_by_digest(part, full)) {
            PathGroup& group = groups.emplace_back();
            for (size_t m : same) group.push_back(std::move(candidates[m].path));
        }
    }
    sort_paths_in_groups(groups);
    drop_repeated_entries(groups);
    sort_groups(groups);
    return groups;
}

std::vector<FoundItem> assemble_result(std::vector<PathGroup> groups, std::vector<FoundItem> items,
                                       const JunkTotals& totals, const std::vector<std::filesystem::path>& user_dirs) {
    std::vector<FoundItem> result = snapshot(totals, {});

    std::unordered_map<std::filesystem::path, uint64_t, PathHash> item_size;
    item_size.reserve(items.size());
    for (const FoundItem& item : items) item_size.emplace(item.path, item.size);

    auto in_user_dirs = [&](const std::filesystem::path& path) {
        return std::any_of(user_dirs.begin(), user_dirs.end(),
                           [&](const std::filesystem::path& dir) { return path_inside(path, dir); });
    };

    const size_t first_duplicate = result.size();
    uint64_t number = 0;
    for (PathGroup& group : groups) {
        ++number;
        uint64_t size = 0;
        if (auto found = item_size.find(group.front()); found != item_size.end()) {
            size = found->second;
        } else if (auto info = entry_info(group.front(), true)) {
            size = info->size;
        }
        for (size_t i = 0; i < group.size(); ++i) {
            const bool selected = i > 0 && in_user_dirs(group[i]);
            result.push_back(FoundItem{std::move(group[i]), size, number, selected, Category::Duplicate});
        }
    }
    groups.clear();

    {
        std::unordered_set<std::filesystem::path, PathHash> duplicate_paths;
        duplicate_paths.reserve(result.size() - first_duplicate);
        for (size_t i = first_duplicate; i < result.size(); ++i) duplicate_paths.insert(result[i].path);
        std::erase_if(items, [&](const FoundItem& item) { return duplicate_paths.contains(item.path); });
    }
    std::stable_sort(items.begin(), items.end(), [](const FoundItem& a, const FoundItem& b) { return a.size > b.size; });
    result.insert(result.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return result;
}

}  // namespace kovalith
