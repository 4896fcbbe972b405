// The user's recycle bin.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// Moves the file, folder or link (the link itself) at `path` to the recycle bin. Nothing on success; on
// failure the recycle-bin service's own description of it, as one line of UTF-8 text.
std::optional<std::string> move_to_trash(const std::filesystem::path& path);

}  // namespace kovalith
