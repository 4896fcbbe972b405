// The scan walk: roots, pre-order directory walk, categories, junk totals and duplicate candidates.
#include "scan/walk.h"

#include "platform/dir_listing.h"
#include "platform/path_text.h"
#include "platform/processors.h"
#include "scan/duplicates.h"
#include "util/path_compare.h"
#include "scan/read_ahead.h"
#include "scan/snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kovalith {

namespace {

using Clock = std::chrono::steady_clock;

// Where a walked path stands against one steering folder (a junk folder or Downloads): unrelated,
// on the way to it (`depth` of its remaining components matched), equal to it, or below it.
struct Mark {
    enum Kind : uint8_t { Unrelated, OnTheWay, Equal, Below };
    Kind kind = Unrelated;
    uint32_t depth = 0;   // OnTheWay: components matched below the root
    uint32_t slot = 0;    // Below a junk folder: the total this path counts under
    bool inside() const { return kind == Equal || kind == Below; }
};

constexpr uint32_t kNoSlot = UINT32_MAX;

// A steering folder as seen from the root being walked.
struct Target {
    std::filesystem::path folder;
    std::vector<std::string> rest;  // its components below the root, when it lies inside the root
};

// A folder being walked: its remaining entries, read in full when it was opened, and the pending
// listings of the subfolders the walk will enter. Its path is the walk's current path cut to
// `dir_length`: no folder keeps a path of its own.
struct Frame {
    size_t dir_length = 0;
    NodeId id;  // the folder's identity, as it was opened for its listing
    std::vector<DirEntry> entries;
    size_t next = 0;
    std::vector<std::shared_ptr<PendingListing>> subfolders;
    size_t next_subfolder = 0;
    bool hidden = false;  // some folder below the root, this one included, has a name beginning with "."
    bool repo = false;    // this folder or one above it holds ".git"
    std::vector<Mark> marks;
};

// Helper threads that list folders ahead of the walk: together with the walk itself at most nine
// directory handles are open at a time.
constexpr size_t kListingHelpers = 8;

class Walk {
public:
    Walk(const ScanConfig& locations, Counter files_seen, ScanCallback& on_message, const detail::ScanClock& clock)
        : locations_(locations), files_seen_(std::move(files_seen)), on_message_(on_message), clock_(clock) {
        scan_time_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        last_report_ = clock_();
    }

    void walk_root(const std::filesystem::path& root, ReadAhead& ahead) {
        set_targets(root);
        const auto name = last_name(root);
        if (is_skipped_name(name ? name->native() : root.native())) return;
        report_if_due();
        std::vector<Mark> marks = root_marks(root);
        const auto info = entry_info(root, true);
        if (!info) return;
        dir_ = root.native();
        if (info->kind == EntryKind::File) {
            // The file's path is the root itself; its name decides the junk rule.
            const auto folder = entry_info(root.parent_path(), true);
            take_file(name ? *name : root, true, *info, folder ? folder->id : NodeId{}, marks, false, false);
            return;
        }
        if (info->kind != EntryKind::Dir) return;
        std::vector<Frame> stack;
        if (auto frame = open_folder(ahead, ahead.submit(root), false, false, std::move(marks))) {
            frame->dir_length = dir_.size();
            stack.push_back(std::move(*frame));
        }
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            dir_.resize(top.dir_length);
            DirEntry entry = std::move(top.entries[top.next++]);
            const std::string& name_text = entry.name.native();
            if (is_skipped_name(name_text)) continue;
            report_if_due();
            if (entry.info.kind == EntryKind::File) {
                take_file(entry.name, false, entry.info, top.id, top.marks, top.hidden, top.repo);
                continue;
            }
            if (entry.info.kind != EntryKind::Dir) continue;
            if (top.next_subfolder >= top.subfolders.size()) continue;  // never happens: one per folder entry
            auto pending = std::move(top.subfolders[top.next_subfolder++]);
            const bool hidden = top.hidden || name_text.starts_with('.');
            // `top` may move when the stack grows.
            if (auto frame = open_folder(ahead, pending, hidden, top.repo,
                                         child_marks(top.marks, name_text, top.id, entry.info.id))) {
                if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
                dir_ += name_text;
                frame->dir_length = dir_.size();
                stack.push_back(std::move(*frame));
            }
        }
    }

    void send(ScanPhase phase) {
        if (on_message_) on_message_(ScanMsg{phase, snapshot(totals_, items_)});
    }

    std::vector<FoundItem> finish() {
        std::vector<PathGroup> groups = find_duplicate_groups(std::move(size_groups_));
        std::vector<FoundItem> result = assemble_result(std::move(groups), std::move(items_), totals_, locations_.user_dirs);
        for (FoundItem& item : result) {
            if (item.category != Category::Duplicate) continue;
            const auto found = candidate_holders_.find(std::hash<std::string>{}(item.path.parent_path().native()));
            if (found != candidate_holders_.end()) item.holder = found->second;
        }
        return result;
    }

private:
    // The folder's frame with its listing; nothing when it cannot be listed. A folder that holds
    // ".git" is a repository folder.
    std::optional<Frame> open_folder(ReadAhead& ahead, const std::shared_ptr<PendingListing>& pending, bool hidden,
                                     bool repo, std::vector<Mark> marks) {
        auto listing = ahead.take(pending);
        if (!listing) return std::nullopt;
        Frame frame;
        frame.id = listing->id;
        frame.entries = std::move(listing->entries);
        frame.subfolders = std::move(listing->subfolders);
        frame.hidden = hidden;
        frame.repo = repo || listing->has_git;
        frame.marks = std::move(marks);
        return frame;
    }

    // A snapshot copies every item found so far, so one that took long is followed by a longer pause:
    // the walk spends at most a fifth of its time on snapshots however many (and however deep) the
    // items are.
    void report_if_due() {
        const auto now = clock_();
        if (now - last_report_ > report_gap_) {
            send(ScanPhase::Listing);
            last_report_ = clock_();
            report_gap_ = std::max<Clock::duration>(std::chrono::seconds(1), (last_report_ - now) * 4);
        }
    }

    void set_targets(const std::filesystem::path& root) {
        targets_.clear();
        const auto root_parts = path_components(root);
        auto add = [&](const std::filesystem::path& folder) {
            Target target{folder, {}};
            const auto parts = path_components(folder);
            if (parts.size() > root_parts.size() &&
                std::equal(root_parts.begin(), root_parts.end(), parts.begin())) {
                for (size_t i = root_parts.size(); i < parts.size(); ++i) target.rest.emplace_back(parts[i]);
            }
            targets_.push_back(std::move(target));
        };
        for (const auto& junk : locations_.junk_dirs) add(junk);
        if (locations_.downloads) add(*locations_.downloads);
    }

    std::vector<Mark> root_marks(const std::filesystem::path& root) {
        const auto root_parts = path_components(root);
        std::vector<Mark> marks(targets_.size());
        for (size_t t = 0; t < targets_.size(); ++t) {
            const auto parts = path_components(targets_[t].folder);
            if (!targets_[t].rest.empty()) {
                marks[t].kind = Mark::OnTheWay;
            } else if (parts.size() <= root_parts.size() && std::equal(parts.begin(), parts.end(), root_parts.begin())) {
                if (parts.size() == root_parts.size()) {
                    marks[t].kind = Mark::Equal;
                } else {
                    marks[t].kind = Mark::Below;
                    if (t < locations_.junk_dirs.size()) {
                        // The total's entry lies above the root, where the walk opened nothing.
                        std::filesystem::path entry = targets_[t].folder / std::string(root_parts[parts.size()]);
                        const auto holder = entry_info(targets_[t].folder, true);
                        const auto own = entry_info(entry, false);
                        marks[t].slot = new_slot(std::move(entry), holder ? holder->id : NodeId{},
                                                 own && own->kind == EntryKind::Dir ? own->id : NodeId{});
                    }
                }
            }
        }
        return marks;
    }

    // The mark of the entry `name` of a folder with mark `parent`, for target `t`. Below a folder
    // equal to a junk folder the total's slot is left to the caller (kNoSlot).
    Mark step(Mark mark, size_t t, const std::string& name) const {
        switch (mark.kind) {
            case Mark::Unrelated:
            case Mark::Below:
                break;
            case Mark::Equal:
                mark.kind = Mark::Below;
                mark.slot = kNoSlot;
                break;
            case Mark::OnTheWay:
                if (targets_[t].rest[mark.depth] != name) {
                    mark.kind = Mark::Unrelated;
                } else if (++mark.depth == targets_[t].rest.size()) {
                    mark.kind = Mark::Equal;
                }
                break;
        }
        return mark;
    }

    // The marks of the subfolder `name` (identity `id`) of a folder with marks `parent` and identity
    // `holder`.
    std::vector<Mark> child_marks(const std::vector<Mark>& parent, const std::string& name, const NodeId& holder,
                                  const NodeId& id) {
        std::vector<Mark> marks(parent.size());
        for (size_t t = 0; t < marks.size(); ++t) {
            marks[t] = step(parent[t], t, name);
            if (marks[t].kind == Mark::Below && marks[t].slot == kNoSlot) {
                marks[t].slot = t < locations_.junk_dirs.size() ? new_slot(targets_[t].folder / name, holder, id) : 0;
            }
        }
        return marks;
    }

    uint32_t new_slot(std::filesystem::path path, const NodeId& holder, const NodeId& id) {
        slots_.push_back(Slot{std::move(path), -1, holder, id});
        return static_cast<uint32_t>(slots_.size() - 1);
    }

    // Adds `size` to the total of `path`, whose entry (identity `id`) the folder `holder` holds.
    void add_to_total(const std::filesystem::path& path, int64_t* cached, uint64_t size, const NodeId& holder,
                      const NodeId& id) {
        int64_t index = cached ? *cached : -1;
        if (index < 0) {
            auto [it, fresh] = total_index_.try_emplace(path.native(), totals_.size());
            if (fresh) totals_.push_back(JunkTotal{path, 0, holder, id});
            index = static_cast<int64_t>(it->second);
            if (cached) *cached = index;
        }
        totals_[static_cast<size_t>(index)].size += size;
    }

    // Counts and sorts one regular file `name` of the current folder (the walk's current path), where
    // `marks` are that folder's and `holder` its identity; or, when `dir_is_file`, the root file that is
    // the current path, with its own marks and its folder's identity. The full path is built only when
    // the file is kept.
    void take_file(const std::filesystem::path& name, bool dir_is_file, const EntryInfo& info, const NodeId& holder,
                   const std::vector<Mark>& marks, bool hidden, bool repo) {
        if (files_seen_) files_seen_->fetch_add(1, std::memory_order_relaxed);
        const uint64_t size = info.size;
        const uint64_t age = info.mtime_ns < scan_time_ns_
                                 ? static_cast<uint64_t>(scan_time_ns_) - static_cast<uint64_t>(info.mtime_ns)
                                 : 0;
        auto own_mark = [&](size_t t) { return dir_is_file ? marks[t] : step(marks[t], t, name.native()); };
        for (size_t j = 0; j < locations_.junk_dirs.size(); ++j) {
            const Mark mark = own_mark(j);
            if (mark.kind == Mark::Equal) {
                // A junk folder that is itself a file counts under its own path.
                add_to_total(targets_[j].folder, nullptr, size, holder, NodeId{});
                return;
            }
            if (mark.kind == Mark::Below && mark.slot == kNoSlot) {
                add_to_total(targets_[j].folder / name, nullptr, size, holder, NodeId{});
                return;
            }
            if (mark.kind == Mark::Below) {
                Slot& slot = slots_[mark.slot];
                add_to_total(slot.path, &slot.total, size, slot.holder, slot.id);
                return;
            }
        }
        const bool in_downloads = locations_.downloads && own_mark(marks.size() - 1).inside();
        const bool candidate = !hidden && !repo && size >= kMinDuplicateSize;
        const auto category = file_category(name, size, age, in_downloads);
        if (!category && !candidate) return;
        std::filesystem::path path(dir_);
        if (!dir_is_file) path /= name;
        if (candidate) {
            // A copy's folder, for the duplicate entries made from the size groups' paths.
            if (dir_is_file || dir_ != last_candidate_dir_) {
                candidate_holders_.try_emplace(std::hash<std::string>{}(path.parent_path().native()), holder);
                last_candidate_dir_ = dir_is_file ? std::string() : dir_;
            }
            size_groups_[size].push_back(WalkedFile{path, info.id});
        }
        if (category)
            items_.push_back(FoundItem{std::move(path), size, 0, *category == Category::Junk, *category, holder});
    }

    struct Slot {
        std::filesystem::path path;
        int64_t total;  // index into the totals once a file has been counted, else -1
        NodeId holder;  // the folder that holds the total's entry, and the entry itself (a folder)
        NodeId id;
    };

    const ScanConfig& locations_;
    Counter files_seen_;
    ScanCallback& on_message_;
    const detail::ScanClock& clock_;
    int64_t scan_time_ns_ = 0;
    Clock::time_point last_report_;
    Clock::duration report_gap_ = std::chrono::seconds(1);  // more than this between two snapshots
    std::vector<Target> targets_;
    std::string dir_;  // the path of the folder being walked
    std::vector<Slot> slots_;
    JunkTotals totals_;
    std::unordered_map<std::string, size_t> total_index_;
    SizeGroups size_groups_;
    // A candidate's folder by the hash of its path: its identity. Two folders of one hash would give a
    // copy another folder's identity, which a clean refuses; nothing wrong is ever removed.
    std::unordered_map<size_t, NodeId> candidate_holders_;
    std::string last_candidate_dir_;
    std::vector<FoundItem> items_;
};

}  // namespace

std::optional<Category> file_category(const std::filesystem::path& path, uint64_t size, uint64_t age_ns,
                                      bool in_downloads) {
    if (is_junk_file(path)) return Category::Junk;
    if (age_ns > kOldDownloadAgeNs && in_downloads) return Category::OldDownload;
    if (size >= kLargeFileSize) return Category::Large;
    return std::nullopt;
}

namespace {

// True when the way from the folder `outer` down to `inner`, which lies inside it, passes a link: the
// walk of `outer` does not follow it, so it never reaches `inner`.
bool behind_link(const std::filesystem::path& outer, const std::filesystem::path& inner) {
    const auto outer_parts = path_components(outer);
    const auto inner_parts = path_components(inner);
    std::filesystem::path at = outer;
    for (size_t k = outer_parts.size(); k < inner_parts.size(); ++k) {
        at /= std::string(inner_parts[k]);
        const auto info = entry_info(at, false);
        if (!info || info->kind != EntryKind::Dir) return info && info->kind == EntryKind::Link;
    }
    return false;
}

}  // namespace

std::vector<std::filesystem::path> distinct_roots(const std::vector<std::filesystem::path>& roots) {
    std::vector<std::filesystem::path> kept;
    for (size_t i = 0; i < roots.size(); ++i) {
        bool dropped = false;
        for (size_t j = 0; j < roots.size() && !dropped; ++j) {
            if (j == i || !path_inside(roots[i], roots[j])) continue;
            dropped = (j < i || !path_equal(roots[i], roots[j])) && !behind_link(roots[j], roots[i]);
        }
        if (!dropped) kept.push_back(roots[i]);
    }
    return kept;
}

std::vector<FoundItem> scan_folder(const std::filesystem::path& folder, Counter files_seen, ScanCallback on_message) {
    const ScanConfig locations = default_locations();
    std::vector<std::filesystem::path> roots{folder};
    if (locations.downloads) roots.push_back(*locations.downloads);
    return scan_paths(roots, locations, std::move(files_seen), std::move(on_message));
}

std::vector<FoundItem> scan_paths(const std::vector<std::filesystem::path>& roots, const ScanConfig& locations,
                                  Counter files_seen, ScanCallback on_message) {
    return detail::scan_paths_clocked(roots, locations, std::move(files_seen), std::move(on_message),
                                      [] { return std::chrono::steady_clock::now(); });
}

std::vector<FoundItem> detail::scan_paths_clocked(const std::vector<std::filesystem::path>& roots,
                                                  const ScanConfig& locations, Counter files_seen,
                                                  ScanCallback on_message, const ScanClock& clock) {
    // The steering folders compare with the absolute roots only in the same form.
    ScanConfig absolute_locations;
    auto absolute_folder = [](const std::filesystem::path& folder) {
        return folder.empty() ? folder : absolute_normal(folder);
    };
    if (locations.downloads) absolute_locations.downloads = absolute_folder(*locations.downloads);
    for (const auto& folder : locations.junk_dirs) absolute_locations.junk_dirs.push_back(absolute_folder(folder));
    for (const auto& folder : locations.user_dirs) absolute_locations.user_dirs.push_back(absolute_folder(folder));
    Walk walk(absolute_locations, std::move(files_seen), on_message, clock);
    {
        ReadAhead ahead(std::min<size_t>(kListingHelpers, usable_processors()));
        std::vector<std::filesystem::path> absolute;
        absolute.reserve(roots.size());
        for (const auto& root : roots) absolute.push_back(absolute_normal(root));
        for (const auto& root : distinct_roots(absolute)) walk.walk_root(root, ahead);
    }
    walk.send(ScanPhase::Comparing);
    return walk.finish();
}

}  // namespace kovalith
