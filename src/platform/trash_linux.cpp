// The recycle bin on Linux: the freedesktop Trash through GIO's g_file_trash, handed only a path that still
// names the entry reached from the root without following a link.
#include "platform/trash.h"

#include "platform/errors.h"
#include "platform/removal.h"
#include "util/text.h"

#include <gio/gio.h>

#include <cerrno>
#include <sys/stat.h>

namespace kovalith {

namespace {

NodeId id_of(const struct stat& st) {
    return NodeId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// 0 when `path` names, at this moment, the entry `entry` in the folder `holder` reached link-safely;
// else the error code (ELOOP when the path now leads somewhere else, as through a swapped-in link).
int still_reached(const std::filesystem::path& path, const RemovalDir& holder, const NodeId& entry) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno;
    if (id_of(st) != entry) return ELOOP;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    if (stat(folder.c_str(), &st) != 0) return errno;
    return id_of(st) == holder.id() ? 0 : ELOOP;
}

std::string gio_text(GError* error) {
    std::string text = error && error->message && *error->message ? error->message : "Trash failed";
    if (const size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
    return lossy_utf8(text);
}

}  // namespace

std::optional<SystemError> move_to_trash(const std::filesystem::path& path) {
    std::filesystem::path name;
    const auto holder = RemovalDir::open_holder(path, name);
    if (!holder) return holder.error();
    const auto entry = holder->entry_id(name);
    if (!entry) return entry.error();
    if (auto error = system_error(still_reached(path, *holder, *entry))) return error;

    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return std::nullopt;
    std::string text = gio_text(error);
    if (error) g_error_free(error);
    return SystemError::other(std::move(text));
}

}  // namespace kovalith
