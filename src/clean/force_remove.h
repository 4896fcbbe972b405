// Permanent removal of one path: a file, a link (never followed) or a folder with everything in it.
#pragma once

#include "platform/dir_listing.h"
#include "platform/errors.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace kovalith {

class RemovalDir;

// Deletes `path` for good and returns nothing, or the error of the first failure met in listing order,
// depth first. A link is removed as a link, also one that stands where a folder was a moment
// before; nothing outside `path` is ever removed, and a folder where another file system is mounted is
// never entered (it fails with the system's busy error). Read-only folders are made writable before their entries
// go; a file whose removal is refused is made writable and deleted once more. A failing entry never stops
// its siblings' removal: the folders on its way stay, with what could not be removed.
// The folder that holds it is reached along `path` as it stands (see RemovalDir::open_holder).
std::optional<SystemError> force_remove(const std::filesystem::path& path);

// Deletes the entry `name` of the open folder `holder` for good, as force_remove does, without looking
// up any path again. With `folder_id`, an entry that is a folder is entered only when it is that folder
// (device and inode), else nothing is removed and the not-found code is given.
std::optional<SystemError> force_remove_entry(const RemovalDir& holder, const std::filesystem::path& name,
                                              const std::optional<NodeId>& folder_id);

namespace detail {

// Called with an entry's path right after its metadata was read and before it is acted on.
using RemovalProbe = std::function<void(const std::filesystem::path& entry)>;

// force_remove and force_remove_entry with a probe, so tests can change the tree at the moment a race
// would. `path` is the entry's path as the probe is given it. A file that goes at the first try is
// removed before its metadata is read, so the probe is called for folders and refused files.
std::optional<SystemError> force_remove_probed(const std::filesystem::path& path, const RemovalProbe& probe);
std::optional<SystemError> force_remove_entry_probed(const RemovalDir& holder, const std::filesystem::path& name,
                                                     const std::filesystem::path& path,
                                                     const std::optional<NodeId>& folder_id,
                                                     const RemovalProbe& probe);

}  // namespace detail

}  // namespace kovalith
