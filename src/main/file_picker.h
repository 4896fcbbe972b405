// The system's own picker for a folder or a file, shown beside the window while its frames go on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kovalith {

enum class PickerKind { Folder, File };

// A file filter of the picker: its shown name and the one file-name extension it lets through.
struct PickerFilter {
    std::string name;
    std::string extension;  // without the dot
};

// Opens the picker starting in `start` (nothing: where the system chooses) and returns at once; false when
// no picker can be shown or one is already open. `on_pick` runs on the UI thread, inside
// pump_file_picker, with the chosen path; a cancelled picker never calls it. A file picker given `filter`
// offers only the files with its extension.
bool open_file_picker(PickerKind kind, const std::optional<std::filesystem::path>& start,
                      std::function<void(std::filesystem::path)> on_pick,
                      const std::optional<PickerFilter>& filter = std::nullopt);

// Whether a picker is open.
bool file_picker_open();

// Handles the picker's pending events without blocking; the frame loop calls it on every frame while a
// picker is open.
void pump_file_picker();

}  // namespace kovalith
