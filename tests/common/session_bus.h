// A session bus of a test's own: a dbus-daemon on a socket in a test folder, which DBUS_SESSION_BUS_ADDRESS
// then names.
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gio/gio.h>

extern char** environ;

namespace kovalith::test {

struct PrivateBus {
    pid_t pid = -1;
    std::string address;

    explicit PrivateBus(const std::filesystem::path& dir) {
        using namespace std::chrono_literals;
        const std::filesystem::path socket = dir / "bus";
        address = "unix:path=" + socket.string();
        const std::string listen = "--address=" + address;
        std::vector<const char*> argv{"dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(), nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid = -1;
        // Up to a minute for the socket: a loaded machine can be slow to start the daemon.
        for (int i = 0; i < 3000 && pid > 0 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(20ms);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() { stop(); }
    // Ends the bus; every connection to it closes.
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
};

// A service on a bus: owns `name`, serves the one interface of `xml` at `object_path` through `handle`
// (method name and parameters in; the reply's value out, or nullptr for none), on a thread of its own.
class BusService {
public:
    using Handler = std::function<GVariant*(const std::string& method, GVariant* params)>;

    BusService(const std::string& address, std::string name, std::string object_path, std::string xml, Handler handle)
        : name_(std::move(name)), path_(std::move(object_path)), xml_(std::move(xml)), handle_(std::move(handle)),
          context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        thread_ = std::thread([this, address] { run(address); });
        // The thread always gets this far: connecting to a socket without a daemon fails at once, and the
        // name request has a time limit of its own.
        std::unique_lock lock(mutex_);
        ready_cv_.wait(lock, [this] { return ready_; });
    }
    // The quit goes to the service's thread as a source of its context: a quit called straight away
    // could come before the loop runs, and the run would then never end.
    ~BusService() {
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    bool owns_name() {
        std::lock_guard lock(mutex_);
        return owned_;
    }
    // Emits the signal `signal` of `interface` from the service's object, to every listener. Takes `params`.
    void emit(const char* interface, const char* signal, GVariant* params) {
        g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), interface, signal, params, nullptr);
        g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }

private:
    void run(const std::string& address) {
        g_main_context_push_thread_default(context_);
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer self) {
                GVariant* reply = static_cast<BusService*>(self)->handle_(method, params);
                g_dbus_method_invocation_return_value(invocation, reply);
            },
            nullptr, nullptr, {}};
        if (bus_ != nullptr && node != nullptr) {
            g_dbus_connection_register_object(bus_, path_.c_str(), node->interfaces[0], &vtable, this, nullptr,
                                              nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                nullptr);
            guint32 result = 0;
            if (reply != nullptr) {
                g_variant_get(reply, "(u)", &result);
                g_variant_unref(reply);
            }
            std::lock_guard lock(mutex_);
            owned_ = result == 1;  // primary owner
        }
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        ready_cv_.notify_all();
        g_main_loop_run(loop_);
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (bus_ != nullptr) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        g_main_context_pop_thread_default(context_);
    }

    std::string name_, path_, xml_;
    Handler handle_;
    GMainContext* context_;
    GMainLoop* loop_;
    GDBusConnection* bus_ = nullptr;  // set by the thread before `ready_`, unchanged until it ends
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
    bool owned_ = false;
};

}  // namespace kovalith::test
