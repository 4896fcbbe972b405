// Paths as text for display and for text comparisons.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// The path as UTF-8 text; bytes (on Windows: UTF-16 units) that have no text form become U+FFFD.
std::string path_display(const std::filesystem::path& path);

// The path as UTF-8 text, or nothing when it is not valid text.
std::optional<std::string> path_text(const std::filesystem::path& path);

// The last name component of a path as it is stored, or nothing for a root, "." or "..";
// trailing separators and "." components are ignored ("a/b/" and "a/b/." name "b").
std::optional<std::filesystem::path> last_name(const std::filesystem::path& path);

// The folder part that holds the last name component (see last_name): the path without that component,
// "." for a bare name, "/" for a name at the root; nothing where last_name gives nothing.
std::optional<std::filesystem::path> holder_path(const std::filesystem::path& path);

// The last name component as text, bytes without a text form shown as U+FFFD, as the result rows show it;
// the empty text for a path without a final name (a root, a path ending in "..").
std::string file_name_string(const std::filesystem::path& path);

// The path made absolute against the current folder and without "." or ".." steps, as long as that
// form names the same thing on disk (a ".." after a link keeps its place); the path itself when the
// current folder cannot be read.
std::filesystem::path absolute_normal(const std::filesystem::path& path);

}  // namespace kovalith
