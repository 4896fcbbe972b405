// The user's known folders, the temporary folder and the application-data folder.
#pragma once

#include <filesystem>
#include <optional>

namespace kovalith {

enum class KnownFolder { Profile, Downloads, Documents, Desktop, Pictures, Music, Videos };

// The folder as the system reports it, or nothing when it reports none. No existence check is made.
// On Linux: the home folder and the XDG user dirs.
std::optional<std::filesystem::path> known_folder(KnownFolder which);

// The user's own disposable folder for temporary files (on Linux the XDG cache home).
std::filesystem::path temp_folder();

// The roaming application-data folder (on Linux the XDG config home), or nothing when unknown or not
// an absolute path.
std::optional<std::filesystem::path> roaming_app_data();

}  // namespace kovalith
