// The app-lock settings record and its file "applock" in the data folder.
#pragma once

#include "platform/errors.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovalith {

// What of the app lock lasts between runs. Holds no password, only its salt and digest.
struct AppLockConfig {
    std::string salt;                               // empty when no password was ever set
    std::string password_hash;                      // 64 lower-case hex digits; empty: no password
    std::vector<std::filesystem::path> locked_apps;  // in the order they were added
};

// Reads the file "applock" of the data folder. Never fails: a missing data folder, a missing or
// unreadable file and a file that is not valid UTF-8 all give an empty record. Writes nothing.
AppLockConfig load_applock();

// Creates the data folder when missing and replaces the file "applock" whole; a crash mid-write leaves
// the old file or the new one, never a mix. Nothing on success; "no config folder" when there is no
// data folder, else the failed system call's error.
std::optional<SystemError> save_applock(const AppLockConfig& config);

// Reads the file "applock" in `folder` (nothing: there is no data folder). Never fails: a missing
// folder, a missing or unreadable file and a file that is not valid UTF-8 all give an empty record.
AppLockConfig load_applock_from(const std::optional<std::filesystem::path>& folder);

// Creates `folder` when missing and replaces its file "applock" whole; a crash mid-write leaves the old
// file or the new one, never a mix. Nothing on success; "no config folder" when `folder` is nothing, else
// the failed system call's error.
std::optional<SystemError> save_applock_to(const std::optional<std::filesystem::path>& folder,
                                           const AppLockConfig& config);

// The file's text for a record: salt, digest, then one path per line, each ended by a line feed.
std::string applock_file_text(const AppLockConfig& config);

// The record a file's text describes: line 1 the salt, line 2 the digest, every further non-empty line
// one path. A carriage return right before a line feed is not part of the line.
AppLockConfig parse_applock_file(const std::string& text);

}  // namespace kovalith
