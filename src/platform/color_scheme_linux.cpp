// The colour-scheme setting of the freedesktop portal, read over GDBus.
#include "platform/color_scheme.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gio/gio.h>

namespace kovalith {

namespace {
// Without a session bus GLib would try to launch one for the X display; there is no preference to read then.
bool session_bus_known() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}
}  // namespace

std::optional<bool> desktop_prefers_dark(std::chrono::milliseconds timeout) {
    if (!session_bus_known()) return std::nullopt;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The value arrives as a variant, in older portals wrapped in a second variant: 1 dark, 2 light.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<bool> dark;
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const uint32_t scheme = g_variant_get_uint32(value);
        if (scheme == 1) dark = true;
        if (scheme == 2) dark = false;
    }
    if (value != nullptr) g_variant_unref(value);
    g_variant_unref(reply);
    return dark;
}

}  // namespace kovalith
