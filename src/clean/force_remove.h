// Permanent removal of one path: a file, a link (never followed) or a folder with everything in it.
#pragma once

#include "platform/errors.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace kovalith {

// Deletes `path` for good and returns nothing, or the error of the first failure met in listing order,
// depth first. A link is removed as a link, also one that stands where a folder was a moment
// before; nothing outside `path` is ever removed, and a folder where another file system is mounted is
// never entered (it fails with the system's busy error). Read-only folders are made writable before their entries
// go; a file whose removal is refused is made writable and deleted once more. A failing entry never stops
// its siblings' removal: the folders on its way stay, with what could not be removed.
std::optional<SystemError> force_remove(const std::filesystem::path& path);

namespace detail {

// Called with an entry's path right after its metadata was read and before it is acted on.
using RemovalProbe = std::function<void(const std::filesystem::path& entry)>;

// force_remove with a probe, so tests can change the tree at the moment a race would.
std::optional<SystemError> force_remove_probed(const std::filesystem::path& path, const RemovalProbe& probe);

}  // namespace detail

}  // namespace kovalith
