// Revealing a path: the file-manager call on a private session bus, and the folder opener when no file
// manager answers.
#include "platform/reveal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "test_support.h"

extern char** environ;

namespace kovalith {
namespace {

using namespace std::chrono_literals;

// A session bus of the test's own, on a socket in `dir`; DBUS_SESSION_BUS_ADDRESS names it.
struct PrivateBus {
    pid_t pid = -1;
    std::string address;

    explicit PrivateBus(const std::filesystem::path& dir) {
        const std::filesystem::path socket = dir / "bus";
        address = "unix:path=" + socket.string();
        const std::string listen = "--address=" + address;
        std::vector<const char*> argv{"dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(), nullptr};
        if (posix_spawnp(&pid, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid = -1;
        for (int i = 0; i < 250 && pid > 0 && !std::filesystem::exists(socket); ++i) std::this_thread::sleep_for(20ms);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~PrivateBus() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// A file manager on the bus: answers ShowItems and records the URIs it was given, on a thread of its own.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::string& address) {
        thread_ = std::thread([this, address] { run(address); });
        std::unique_lock lock(mutex_);
        ready_cv_.wait_for(lock, 5s, [this] { return ready_; });
    }
    ~FakeFileManager() {
        if (loop_ != nullptr) g_main_loop_quit(loop_);
        thread_.join();
    }
    bool owns_name() {
        std::lock_guard lock(mutex_);
        return owned_;
    }
    std::vector<std::string> uris() {
        std::lock_guard lock(mutex_);
        return uris_;
    }

private:
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
        "<arg type='s' name='startup_id' direction='in'/></method></interface></node>";

    void run(const std::string& address) {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer self) {
                GVariantIter* iter = nullptr;
                const gchar* startup = nullptr;
                g_variant_get(params, "(as&s)", &iter, &startup);
                auto* fm = static_cast<FakeFileManager*>(self);
                const gchar* uri = nullptr;
                {
                    std::lock_guard lock(fm->mutex_);
                    while (g_variant_iter_loop(iter, "&s", &uri)) fm->uris_.emplace_back(uri);
                }
                g_variant_iter_free(iter);
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}};
        if (bus != nullptr && node != nullptr) {
            g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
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
        if (bus != nullptr) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
    bool owned_ = false;
    std::vector<std::string> uris_;
};

// Puts a stand-in for the folder opener first on PATH; it writes its arguments to the file it returns.
std::filesystem::path fake_opener(const test::TempDir& bin) {
    const std::filesystem::path record = bin / "opened";
    test::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + ".tmp' && mv '" +
                                           record.string() + ".tmp' '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (bin.path.string() + ":" + std::getenv("PATH")).c_str(), 1);
    return record;
}

std::string wait_for_file(const std::filesystem::path& path) {
    for (int i = 0; i < 250 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(20ms);
    return std::filesystem::exists(path) ? test::read_file(path) : std::string();
}

TEST(Reveal, FileManagerGetsTheFileUriEvenForANameThatIsNotText) {
    test::TempDir dir;
    PrivateBus bus(dir.path);
    ASSERT_GT(bus.pid, 0) << "dbus-daemon did not start";
    FakeFileManager manager(bus.address);
    ASSERT_TRUE(manager.owns_name());
    const std::filesystem::path record = fake_opener(dir);

    const std::filesystem::path file = dir / "a b#%\xff.txt";
    EXPECT_EQ(reveal_path(file), std::nullopt);
    gchar* expected = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    EXPECT_EQ(manager.uris(), std::vector<std::string>{expected}) << "one URI, every byte escaped";
    g_free(expected);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(std::filesystem::exists(record)) << "the folder opener is only the fallback";
}

TEST(Reveal, WithoutAFileManagerTheContainingFolderIsOpenedAsOneArgument) {
    test::TempDir dir;
    PrivateBus bus(dir.path);  // a bus on which nobody owns the file-manager name
    ASSERT_GT(bus.pid, 0);
    const std::filesystem::path record = fake_opener(dir);
    const std::filesystem::path folder = dir / "-x; echo injected";
    EXPECT_EQ(reveal_path(folder / "file.txt"), std::nullopt);
    EXPECT_EQ(wait_for_file(record), folder.string() + "\n") << "the folder, whole, as the only argument";
}

TEST(Reveal, NothingToStartIsReportedAsText) {
    test::TempDir dir;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    setenv("PATH", dir.path.c_str(), 1);  // no folder opener either
    const std::optional<std::string> error = reveal_path(dir / "f");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("xdg-open could not be started"), std::string::npos) << *error;
}

}  // namespace
}  // namespace kovalith
