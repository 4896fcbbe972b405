// Finding the data folder and moving an older release's folder to its new name.
#include "telemetry/data_folder.h"

#include "platform/dir_listing.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "util/text.h"

namespace kovalith {

std::optional<std::filesystem::path> data_folder() {
    auto base = roaming_app_data();
    if (!base) return std::nullopt;
    auto current = *base / "kovalith";
    const auto older = *base / "quillstone";
    // The old folder is considered only when `current` gives no entry; an existing `kovalith`
    // entry of any kind leaves `quillstone` where it is.
    if (!entry_info(current, true)) {
        const auto old_info = entry_info(older, true);
        // Only a folder is moved, and the rename's result is dropped, so the path returned may
        // still not exist.
        if (old_info && old_info->kind == EntryKind::Dir) (void)rename_path(older, current);
    }
    return current;
}

std::optional<std::string> read_settings_file(const std::filesystem::path& folder, const char* name) {
    auto text = read_regular_file(folder / name, kSettingsFileLimit, FinalLink::Followed);
    // A file that reads but is not valid UTF-8 gives nothing, the same as a missing one.
    if (!text || !is_valid_utf8(*text)) return std::nullopt;
    return text;
}

std::optional<SystemError> write_settings_file(const std::filesystem::path& folder, const char* name,
                                               const std::string& content, unsigned permissions) {
    // The folder must exist before the atomic write; if creating it fails, that error is returned
    // and no write is tried.
    if (auto error = create_folders(folder, 0700)) return error;
    return write_file_atomic(folder / name, content, permissions);
}

}  // namespace kovalith
