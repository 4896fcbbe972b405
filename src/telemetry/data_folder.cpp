// Finding the data folder and moving an older release's folder to its new name.
#include "telemetry/data_folder.h"

#include "platform/dir_listing.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace kovalith {

std::optional<std::filesystem::path> data_folder() {
    auto base = roaming_app_data();
    if (!base) return std::nullopt;
    auto current = *base / "kovalith";
    const auto older = *base / "quillstone";
    if (!entry_info(current, true)) {
        const auto old_info = entry_info(older, true);
        if (old_info && old_info->kind == EntryKind::Dir) (void)rename_path(older, current);
    }
    return current;
}

}  // namespace kovalith
