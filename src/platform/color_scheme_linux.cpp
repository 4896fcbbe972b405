// The colour-scheme setting of the freedesktop portal, read and followed over GDBus.
#include "platform/color_scheme.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace kovalith {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// Without a session bus GLib would try to launch one for the X display; there is no preference to read then.
bool session_bus_known() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime != nullptr && *runtime != '\0' && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}

// A connection of this module's own to the session bus, so that its end (the bus going away) closes only
// this connection and never ends the process, as the shared one would.
GDBusConnection* connect_session_bus() {
    if (!session_bus_known()) return nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address == nullptr) return nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    return bus;
}

// The scheme a setting's value names: a variant holding 1 (dark) or 2 (light), in older portals wrapped in a
// second variant. Takes `value`.
ColorScheme scheme_of(GVariant* value) {
    while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    ColorScheme dark;
    if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        const uint32_t scheme = g_variant_get_uint32(value);
        if (scheme == 1) dark = true;
        if (scheme == 2) dark = false;
    }
    if (value != nullptr) g_variant_unref(value);
    return dark;
}

ColorScheme read_scheme(GDBusConnection* bus, std::chrono::milliseconds timeout) {
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kSettings, "Read",
                                                  g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr,
                                                  nullptr);
    if (reply == nullptr) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return scheme_of(value);
}

struct Follower {
    const std::function<void(ColorScheme)>* on_answer;
    GMainLoop* loop;
};

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                        gpointer data) {
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(params, "(&s&sv)", &space, &key, &value);
    if (std::string_view(space) != kNamespace || std::string_view(key) != kKey) {
        g_variant_unref(value);
        return;
    }
    (*static_cast<Follower*>(data)->on_answer)(scheme_of(value));
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    g_main_loop_quit(static_cast<Follower*>(data)->loop);
}

}  // namespace

ColorScheme desktop_prefers_dark(std::chrono::milliseconds timeout) {
    GDBusConnection* bus = connect_session_bus();
    if (bus == nullptr) return std::nullopt;
    const ColorScheme dark = read_scheme(bus, timeout);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return dark;
}

void follow_desktop_color_scheme(std::chrono::milliseconds timeout,
                                 const std::function<void(ColorScheme)>& on_answer) {
    // The connection's end and the signals are delivered to the context that is this thread's default when
    // the connection is made and when they are subscribed to.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = connect_session_bus();
    if (bus == nullptr) {
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        on_answer(std::nullopt);
        return;
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    Follower follower{&on_answer, loop};
    // Subscribed before the first read, so that no change between the two goes unheard.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, kPortal, kSettings, "SettingChanged", kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
        on_setting_changed, &follower, nullptr);
    const gulong closed = g_signal_connect(bus, "closed", G_CALLBACK(on_closed), &follower);

    on_answer(read_scheme(bus, timeout));
    if (!g_dbus_connection_is_closed(bus)) g_main_loop_run(loop);

    g_signal_handler_disconnect(bus, closed);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

}  // namespace kovalith
