// The file-name text of a path, as the result rows show it.
#pragma once

#include <filesystem>
#include <string>

namespace kovalith {

// The last component of the path as text, bytes without a text form shown as U+FFFD; the empty text
// for a path without a final name (a root, a path ending in "..").
std::string file_name_string(const std::filesystem::path& path);

}  // namespace kovalith
