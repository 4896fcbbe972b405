// The folders that steer a scan, and the name rule for single junk files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kovalith {

struct ScanConfig {
    std::optional<std::filesystem::path> downloads;
    std::vector<std::filesystem::path> junk_dirs;  // temporary folder, then the package cache
    std::vector<std::filesystem::path> user_dirs;  // Downloads, Documents, Desktop, Pictures, Music, Videos
};

// The folders as the system reports them; no existence check. Never fails; fields may be empty.
ScanConfig default_locations();

// The temporary folder, then profile/.npm/_cacache when the profile folder is known.
std::vector<std::filesystem::path> junk_folders();

// True for "desktop.ini", ".DS_Store", "Thumbs.db", names ending in "~", and the junk extensions
// (crdownload, temp, part, tmp, bak, old, log, dmp; ASCII case ignored). Pure.
bool is_junk_file(const std::filesystem::path& path);

}  // namespace kovalith
