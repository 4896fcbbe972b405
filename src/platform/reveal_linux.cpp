// Revealing a path through the freedesktop file-manager interface over D-Bus, or by opening its folder.
#include "reveal.h"

#include <system_error>

#include <gio/gio.h>

#include "platform/process.h"

namespace kovalith {

namespace {

constexpr const char* kFileManagerName = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerObject = "/org/freedesktop/FileManager1";

// Calls ShowItems([uri of path], "") on the session bus; the error's text when it did not succeed.
std::optional<std::string> show_items(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
        std::string text = error != nullptr ? error->message : "invalid path";
        g_clear_error(&error);
        return text;
    }
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::string text = error != nullptr ? error->message : "no session bus";
        g_clear_error(&error);
        g_free(uri);
        return text;
    }
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, kFileManagerName, kFileManagerObject, kFileManagerName, "ShowItems",
        g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(timeout.count()),
        nullptr, &error);
    g_free(uri);
    g_object_unref(bus);
    if (reply == nullptr) {
        std::string text = error != nullptr ? error->message : "no answer";
        g_clear_error(&error);
        return text;
    }
    g_variant_unref(reply);
    return std::nullopt;
}

}  // namespace

std::optional<SystemError> reveal_path(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    std::error_code ec;
    std::filesystem::path full = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    if (ec) full = path;
    std::optional<std::string> dbus_error = show_items(full, timeout);
    if (!dbus_error) return std::nullopt;

    // No file manager answered: open the folder that holds the path. The folder is one argument of the
    // argument vector, so no character of a name can change what runs.
    std::filesystem::path folder = full.parent_path();
    if (folder.empty()) folder = full;
    if (spawn_program(open_program(), {folder.native()})) return std::nullopt;
    return SystemError::other(*dbus_error + "; " + open_program() + " could not be started");
}

}  // namespace kovalith
