// Reaching paths longer than the system takes in one call, in steps relative to open folders (Linux).
#pragma once

#include <cstddef>
#include <string>

namespace kovalith {

// The folder that holds the last name of `path`, for a path the system would refuse as too long: reached
// in steps, each a run of whole folder names shorter than the system's limit opened relative to the folder
// the step before reached (from "/" for an absolute path, else from the current folder), links on the way
// followed as a single lookup follows them. An O_PATH descriptor, with the offset of the last name in
// `name_at`; -1 with errno set on failure (a path without a last name gives ENOTDIR).
int open_holding_folder(const std::string& path, size_t& name_at);

// Opens `path` with `flags` (O_CLOEXEC added) as open(2) does, with no limit on the path's length: a long
// path is opened relative to its holding folder (open_holding_folder). The descriptor, or -1 with errno.
int open_any_length(const std::string& path, int flags);

}  // namespace kovalith
