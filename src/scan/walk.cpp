// The scan walk: roots, pre-order directory walk, categories, junk totals and duplicate candidates.
#include "scan/walk.h"

#include "platform/dir_listing.h"
#include "platform/path_text.h"
#include "scan/duplicates.h"
#include "scan/paths.h"
#include "scan/snapshot.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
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

// A steering folder as seen from the root being walked.
struct Target {
    std::filesystem::path folder;
    std::vector<std::string> rest;  // its components below the root, when it lies inside the root
};

// The folder being listed: its remaining entries, read in full when it was opened so that only one
// directory handle is open at a time.
struct Frame {
    std::filesystem::path dir;
    std::vector<DirEntry> entries;
    size_t next = 0;
    bool hidden = false;  // some folder below the root, this one included, has a name beginning with "."
    bool repo = false;    // this folder or one above it holds ".git"
    std::vector<Mark> marks;
};

bool is_skipped_name(std::string_view name) { return name == "node_modules" || name == ".git"; }

class Walk {
public:
    Walk(const ScanConfig& locations, Counter files_seen, ScanCallback& on_message)
        : locations_(locations), files_seen_(std::move(files_seen)), on_message_(on_message) {
        scan_time_ns_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        last_report_ = Clock::now();
    }

    void walk_root(const std::filesystem::path& root) {
        set_targets(root);
        const auto name = last_name(root);
        if (is_skipped_name(name ? name->native() : root.native())) return;
        report_if_due();
        std::vector<Mark> marks = root_marks(root);
        const auto info = entry_info(root, true);
        if (!info) return;
        if (info->kind == EntryKind::File) {
            take_file(root, name ? name->native() : root.native(), *info, marks, false, false);
            return;
        }
        if (info->kind != EntryKind::Dir) return;
        std::vector<Frame> stack;
        if (auto frame = open_folder(root, false, false, std::move(marks))) stack.push_back(std::move(*frame));
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.entries.size()) {
                stack.pop_back();
                continue;
            }
            DirEntry entry = std::move(top.entries[top.next++]);
            const std::string& name_text = entry.name.native();
            if (is_skipped_name(name_text)) continue;
            report_if_due();
            if (entry.info.kind != EntryKind::File && entry.info.kind != EntryKind::Dir) continue;
            std::vector<Mark> child = child_marks(top.marks, name_text);
            std::filesystem::path path = top.dir / entry.name;
            if (entry.info.kind == EntryKind::File) {
                take_file(std::move(path), name_text, entry.info, child, top.hidden, top.repo);
                continue;
            }
            const bool hidden = top.hidden || name_text.starts_with('.');
            const bool repo = top.repo;
            // `top` may move when the stack grows.
            if (auto frame = open_folder(std::move(path), hidden, repo, std::move(child))) {
                stack.push_back(std::move(*frame));
            }
        }
    }

    void send(ScanPhase phase) {
        if (on_message_) on_message_(ScanMsg{phase, snapshot(totals_, items_)});
    }

    std::vector<FoundItem> finish() {
        std::vector<PathGroup> groups = find_duplicate_groups(std::move(size_groups_));
        return assemble_result(std::move(groups), std::move(items_), totals_, locations_.user_dirs);
    }

private:
    // Reads the folder's listing; marks it as a repository folder when it holds ".git" (a link there
    // counts when its target exists). Nothing when it cannot be listed.
    std::optional<Frame> open_folder(std::filesystem::path dir, bool hidden, bool repo, std::vector<Mark> marks) {
        auto reader = DirReader::open(dir);
        if (!reader) return std::nullopt;
        Frame frame;
        while (auto entry = reader->next()) {
            if (entry->name.native() == ".git" && !repo) {
                repo = entry->info.kind != EntryKind::Link || entry_info(dir / entry->name, true).has_value();
            }
            frame.entries.push_back(std::move(*entry));
        }
        frame.dir = std::move(dir);
        frame.hidden = hidden;
        frame.repo = repo;
        frame.marks = std::move(marks);
        return frame;
    }

    void report_if_due() {
        const auto now = Clock::now();
        if (now - last_report_ > std::chrono::seconds(1)) {
            send(ScanPhase::Listing);
            last_report_ = Clock::now();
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
                    marks[t].slot = new_slot(targets_[t].folder / std::string(root_parts[parts.size()]));
                }
            }
        }
        return marks;
    }

    std::vector<Mark> child_marks(const std::vector<Mark>& parent, const std::string& name) {
        std::vector<Mark> marks(parent);
        for (size_t t = 0; t < marks.size(); ++t) {
            Mark& mark = marks[t];
            switch (mark.kind) {
                case Mark::Unrelated:
                case Mark::Below:
                    break;
                case Mark::Equal:
                    mark.kind = Mark::Below;
                    if (t < locations_.junk_dirs.size()) mark.slot = new_slot(targets_[t].folder / name);
                    break;
                case Mark::OnTheWay:
                    if (targets_[t].rest[mark.depth] != name) {
                        mark.kind = Mark::Unrelated;
                    } else if (++mark.depth == targets_[t].rest.size()) {
                        mark.kind = Mark::Equal;
                    }
                    break;
            }
        }
        return marks;
    }

    uint32_t new_slot(std::filesystem::path path) {
        slots_.push_back(Slot{std::move(path), -1});
        return static_cast<uint32_t>(slots_.size() - 1);
    }

    void add_to_total(const std::filesystem::path& path, int64_t* cached, uint64_t size) {
        int64_t index = cached ? *cached : -1;
        if (index < 0) {
            auto [it, fresh] = total_index_.try_emplace(path.native(), totals_.size());
            if (fresh) totals_.push_back(JunkTotal{path, 0});
            index = static_cast<int64_t>(it->second);
            if (cached) *cached = index;
        }
        totals_[static_cast<size_t>(index)].size += size;
    }

    void take_file(std::filesystem::path path, const std::string& name, const EntryInfo& info,
                   const std::vector<Mark>& marks, bool hidden, bool repo) {
        if (files_seen_) files_seen_->fetch_add(1, std::memory_order_relaxed);
        const uint64_t size = info.size;
        const uint64_t age = info.mtime_ns < scan_time_ns_
                                 ? static_cast<uint64_t>(scan_time_ns_) - static_cast<uint64_t>(info.mtime_ns)
                                 : 0;
        for (size_t j = 0; j < locations_.junk_dirs.size(); ++j) {
            const Mark& mark = marks[j];
            if (mark.kind == Mark::Equal) {
                // A junk folder that is itself a file counts under its own path.
                add_to_total(targets_[j].folder, nullptr, size);
                return;
            }
            if (mark.kind == Mark::Below) {
                Slot& slot = slots_[mark.slot];
                add_to_total(slot.path, &slot.total, size);
                return;
            }
        }
        const bool in_downloads = locations_.downloads && marks.back().inside();
        const bool candidate = !hidden && !repo && size >= kMinDuplicateSize;
        if (auto category = file_category(std::filesystem::path(name), size, age, in_downloads)) {
            items_.push_back(FoundItem{path, size, 0, *category == Category::Junk, *category});
        }
        if (candidate) size_groups_[size].push_back(std::move(path));
    }

    struct Slot {
        std::filesystem::path path;
        int64_t total;  // index into the totals once a file has been counted, else -1
    };

    const ScanConfig& locations_;
    Counter files_seen_;
    ScanCallback& on_message_;
    int64_t scan_time_ns_ = 0;
    Clock::time_point last_report_;
    std::vector<Target> targets_;
    std::vector<Slot> slots_;
    JunkTotals totals_;
    std::unordered_map<std::string, size_t> total_index_;
    SizeGroups size_groups_;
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

std::vector<std::filesystem::path> distinct_roots(const std::vector<std::filesystem::path>& roots) {
    std::vector<std::filesystem::path> kept;
    for (size_t i = 0; i < roots.size(); ++i) {
        bool dropped = false;
        for (size_t j = 0; j < roots.size() && !dropped; ++j) {
            if (j == i || !path_inside(roots[i], roots[j])) continue;
            dropped = j < i || !path_equal(roots[i], roots[j]);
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
    Walk walk(locations, std::move(files_seen), on_message);
    for (const auto& root : distinct_roots(roots)) walk.walk_root(root);
    walk.send(ScanPhase::Comparing);
    return walk.finish();
}

}  // namespace kovalith
