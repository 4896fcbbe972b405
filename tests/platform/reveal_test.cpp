// Revealing a path: the file-manager call on a private session bus, and the folder opener when no file
// manager answers.
#include "platform/reveal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "session_bus.h"
#include "test_support.h"

namespace kovalith {
namespace {

using namespace std::chrono_literals;

using test::PrivateBus;

// A file manager on the bus: answers ShowItems and records the URIs it was given.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::string& address)
        : service_(address, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kXml,
                   [this](const std::string&, GVariant* params) -> GVariant* {
                       GVariantIter* iter = nullptr;
                       const gchar* startup = nullptr;
                       g_variant_get(params, "(as&s)", &iter, &startup);
                       const gchar* uri = nullptr;
                       {
                           std::lock_guard lock(mutex_);
                           while (g_variant_iter_loop(iter, "&s", &uri)) uris_.emplace_back(uri);
                       }
                       g_variant_iter_free(iter);
                       return nullptr;
                   }) {}
    bool owns_name() { return service_.owns_name(); }
    std::vector<std::string> uris() {
        std::lock_guard lock(mutex_);
        return uris_;
    }

private:
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
        "<arg type='s' name='startup_id' direction='in'/></method></interface></node>";

    std::mutex mutex_;
    std::vector<std::string> uris_;
    test::BusService service_;  // last: it serves calls until it is gone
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
    for (int i = 0; i < 3000 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(20ms);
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
    EXPECT_EQ(reveal_path(file, std::chrono::minutes(1)), std::nullopt);  // a limit for a stuck bus only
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
    const auto error = reveal_path(dir / "f");
    ASSERT_TRUE(error);
    EXPECT_NE(error->text().find("xdg-open could not be started"), std::string::npos) << error->text();
}

}  // namespace
}  // namespace kovalith
