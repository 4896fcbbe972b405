// The recycle bin on Linux: the freedesktop Trash through GIO's g_file_trash.
#include "platform/trash.h"

#include "util/utf8.h"

#include <gio/gio.h>

namespace kovalith {

std::optional<std::string> move_to_trash(const std::filesystem::path& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return std::nullopt;
    std::string text = error && error->message && *error->message ? error->message : "Trash failed";
    if (error) g_error_free(error);
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
    return lossy_utf8(text);
}

}  // namespace kovalith
