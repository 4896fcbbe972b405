// The deletion job: splitting off the selected items, the worker that removes them, and its one outcome.
#include "clean/clean.h"

#include "clean/force_remove.h"
#include "platform/errors.h"
#include "platform/path_text.h"
#include "platform/trash.h"

#include <utility>

namespace kovalith {

namespace {

// Removes one item the way its category and the mode ask for; nothing on success, else the error.
std::optional<SystemError> remove_item(const FoundItem& item, bool permanent) {
    if (permanent || item.category == Category::Junk) return force_remove(item.path);
    return move_to_trash(item.path);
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
    CleanResult result;
    for (FoundItem& item : items) {
        if (auto error = remove_item(item, permanent)) {
            if (!result.first_error) result.first_error = path_display(item.path) + ": " + error->text();
            result.failed.push_back(std::move(item));
        } else {
            result.freed += item.size;
        }
        progress->fetch_add(1);
    }
    (void)sender.send(std::move(result));
    if (notify) notify();
}

}  // namespace kovalith
