// Known folders on Linux: GLib's home folder and XDG user dirs.
#include "platform/folders.h"

#include <glib.h>

namespace kovalith {

namespace {

std::optional<std::filesystem::path> non_empty(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::filesystem::path(text);
}

// A relative folder (GLib builds ".config" when the home folder is empty, and takes a relative XDG
// variable as it stands) would depend on the working directory, so it counts as not known.
std::optional<std::filesystem::path> absolute_only(const char* text) {
    auto path = non_empty(text);
    if (path && !path->is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder which) {
    GUserDirectory dir;
    switch (which) {
        case KnownFolder::Profile: return non_empty(g_get_home_dir());
        case KnownFolder::Downloads: dir = G_USER_DIRECTORY_DOWNLOAD; break;
        case KnownFolder::Documents: dir = G_USER_DIRECTORY_DOCUMENTS; break;
        case KnownFolder::Desktop: dir = G_USER_DIRECTORY_DESKTOP; break;
        case KnownFolder::Pictures: dir = G_USER_DIRECTORY_PICTURES; break;
        case KnownFolder::Music: dir = G_USER_DIRECTORY_MUSIC; break;
        case KnownFolder::Videos: dir = G_USER_DIRECTORY_VIDEOS; break;
        default: return std::nullopt;
    }
    return non_empty(g_get_user_special_dir(dir));
}

std::filesystem::path temp_folder() { return std::filesystem::path(g_get_user_cache_dir()); }

std::optional<std::filesystem::path> roaming_app_data() { return absolute_only(g_get_user_config_dir()); }

}  // namespace kovalith
