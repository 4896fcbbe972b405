// The user's recycle bin: moving entries there from the open folder that holds them.
#pragma once

#include "platform/dir_listing.h"
#include "platform/errors.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace kovalith {

class RemovalDir;

// The recycle bin of one run of moves. It finds and opens the trash folders when first needed and keeps
// them open for the moves that follow: the home trash for entries on its file system, a volume's own
// trash for entries on another one. Not for use by several threads at once.
class Trash {
public:
    Trash();
    ~Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // Moves the entry `name` of the open folder `holder` (a file, a folder or a link, the link itself) to
    // the recycle bin, by a rename from that folder: no path is looked up again. `original` is the
    // entry's path, recorded as where it came from. With `folder_id`, an entry that is a folder is moved
    // only when it is that folder (device and inode), else the not-found code is given. Nothing on
    // success. On failure the entry stays where it was and nothing of the move is left in the trash; the
    // error is the system's when the entry cannot be read, else a one-line description in the recycle-bin
    // service's words (UTF-8, in the user's language where it has them).
    std::optional<SystemError> move(const RemovalDir& holder, const std::filesystem::path& name,
                                    const std::filesystem::path& original,
                                    const std::optional<NodeId>& folder_id = std::nullopt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Moves the entry at `path` to the recycle bin, its folder reached along the path as it stands (see
// RemovalDir::open_holder); the outcome as for Trash::move.
std::optional<SystemError> move_to_trash(const std::filesystem::path& path);

}  // namespace kovalith
