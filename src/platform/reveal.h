// Showing a file or folder selected in the user's file manager.
#pragma once

#include "platform/errors.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalith {

// Asks the user's file manager to show `path` selected in its folder, and does not wait for the file
// manager itself. On Linux: the D-Bus call org.freedesktop.FileManager1.ShowItems on the session bus (its
// answer awaited at most `timeout`); when no file manager answers, the program that opens paths
// ("xdg-open") is started on the folder that holds `path`. A relative path is taken from the working
// folder. Returns the error when neither could be done, nothing on success. May block up to `timeout`:
// call it off the UI thread.
std::optional<SystemError> reveal_path(const std::filesystem::path& path,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

}  // namespace kovalith
