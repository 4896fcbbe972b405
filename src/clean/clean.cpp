// The deletion job: splitting off the selected items, the worker that removes them, and its one outcome.
#include "clean/clean.h"

#include "clean/force_remove.h"
#include "platform/errors.h"
#include "platform/path_text.h"
#include "platform/removal.h"
#include "platform/trash.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace kovalith {

namespace {

std::optional<NodeId> recorded(const NodeId& id) {
    if (id == NodeId{}) return std::nullopt;
    return id;
}

// Removes one item of the open folder `holder` the way its category and the mode ask for; nothing on
// success, else the error. Of an item the scan recorded, an entry that is a folder now goes only when it
// is the folder recorded: where the scan saw a file ({} as its own identity), no folder matches.
std::optional<SystemError> remove_item(const RemovalDir& holder, const std::filesystem::path& name,
                                       const FoundItem& item, bool permanent, Trash& trash) {
    const std::optional<NodeId> folder_id = recorded(item.holder) ? std::optional<NodeId>(item.id) : std::nullopt;
    if (permanent || item.category == Category::Junk) return force_remove_entry(holder, name, folder_id);
    return trash.move(holder, name, item.path, folder_id);
}

// The items by the folder that holds them (its path and recorded identity), each folder's items in list
// order and the folders in the order of their first items. Items without a last name form one group
// each.
std::vector<std::vector<size_t>> by_holder(const std::vector<FoundItem>& items) {
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<std::string, size_t> group_of;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto folder = holder_path(items[i].path);
        if (!folder) {
            groups.push_back({i});
            continue;
        }
        std::string key = folder->native();
        key.append(reinterpret_cast<const char*>(&items[i].holder), sizeof(NodeId));
        auto [it, fresh] = group_of.try_emplace(std::move(key), groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

}  // namespace

CleanJob start_clean(std::vector<FoundItem>& items, bool permanent, std::function<void()> notify) {
    std::vector<FoundItem> all = std::move(items);
    items.clear();
    std::vector<FoundItem> chosen;
    for (FoundItem& item : all) (item.selected ? chosen : items).push_back(std::move(item));

    Counter progress = make_counter();
    auto [sender, receiver] = make_channel<CleanResult>();
    const uint64_t total = chosen.size();
    spawn_detached([chosen = std::move(chosen), permanent, progress, sender = std::move(sender),
                    notify = std::move(notify)]() mutable {
        clean_items(std::move(chosen), permanent, std::move(progress), std::move(sender), std::move(notify));
    });
    return CleanJob{std::move(receiver), std::move(progress), total};
}

void clean_items(std::vector<FoundItem> items, bool permanent, Counter progress, Sender<CleanResult> sender,
                 std::function<void()> notify) {
    detail::clean_items_probed(std::move(items), permanent, std::move(progress), std::move(sender), std::move(notify),
                               {});
}

void detail::clean_items_probed(std::vector<FoundItem> items, bool permanent, Counter progress,
                                Sender<CleanResult> sender, std::function<void()> notify, const CleanProbe& probe) {
    std::vector<std::optional<SystemError>> outcomes(items.size());
    Trash trash;
    for (const std::vector<size_t>& group : by_holder(items)) {
        std::filesystem::path name;
        const FoundItem& first = items[group.front()];
        const auto holder = RemovalDir::open_holder(first.path, name, recorded(first.holder));
        for (const size_t i : group) {
            if (!holder) {
                outcomes[i] = holder.error();
            } else {
                if (i != group.front()) name = *last_name(items[i].path);
                if (probe) probe(items[i]);
                outcomes[i] = remove_item(*holder, name, items[i], permanent, trash);
            }
            progress->fetch_add(1);
        }
    }

    CleanResult result;
    for (size_t i = 0; i < items.size(); ++i) {
        if (const auto& error = outcomes[i]) {
            if (!result.first_error) result.first_error = path_display(items[i].path) + ": " + error->text();
            result.failed.push_back(std::move(items[i]));
        } else {
            result.freed += items[i].size;
        }
    }
    (void)sender.send(std::move(result));
    if (notify) notify();
}

}  // namespace kovalith
