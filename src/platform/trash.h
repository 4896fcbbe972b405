// The user's recycle bin.
#pragma once

#include "platform/errors.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// Moves the file, folder or link (the link itself) at `path` to the recycle bin. Nothing on success; on
// failure the error, whose text is the recycle-bin service's own description of it as one line of UTF-8
// (or the system's error when the path could not be reached safely).
std::optional<SystemError> move_to_trash(const std::filesystem::path& path);

}  // namespace kovalith
