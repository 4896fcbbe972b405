// The program's data folder under the roaming application-data folder, with the move of the older folder.
#pragma once

#include "platform/errors.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// The folder `kovalith` under the roaming application-data folder; nothing when that folder is not known.
// When `kovalith` cannot be read and an older `quillstone` folder exists beside it, the older folder is
// renamed to `kovalith` first (a failed rename is ignored). Never creates the folder.
std::optional<std::filesystem::path> data_folder();

// The longest settings file that is read; a longer one reads as missing.
inline constexpr uint64_t kSettingsFileLimit = 1024 * 1024;

// The text of the settings file `name` in `folder`: nothing when it is missing or unreadable, is not a
// regular file at the end of its links (a pipe or a device, or a link to one, reads as missing and is
// never waited on), is longer than kSettingsFileLimit or is not valid UTF-8. A link is followed, as
// dot-file managers put the file in place through one.
std::optional<std::string> read_settings_file(const std::filesystem::path& folder, const char* name);

// Creates `folder` (readable by its owner only when it is new) and replaces the settings file `name` in
// it with `content` atomically, the file having the permission bits `permissions`. A settings file that
// is a link stays one: the file it leads to is replaced (see write_file_atomic). Nothing on success, else
// the error; a failed write leaves no temporary file behind.
std::optional<SystemError> write_settings_file(const std::filesystem::path& folder, const char* name,
                                               const std::string& content, unsigned permissions);

}  // namespace kovalith
