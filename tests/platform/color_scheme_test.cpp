// The desktop's light or dark preference: read from a portal on a private session bus and followed through
// its change signal; nothing without a bus.
#include "platform/color_scheme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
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

// How long a portal answer may take: a limit for a stuck bus only, as a slow (sanitizer) build on a
// busy machine can take seconds for one call; the tests go on as soon as the answer is in.
constexpr auto kPatience = 60s;

constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// The desktop portal's settings: Read answers with `scheme` for the appearance's colour scheme.
class FakePortal {
public:
    FakePortal(const std::string& address, uint32_t scheme)
        : scheme_(scheme),
          service_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kXml,
                   [this](const std::string& method, GVariant* params) -> GVariant* {
                       const gchar* space = nullptr;
                       const gchar* key = nullptr;
                       g_variant_get(params, "(&s&s)", &space, &key);
                       if (method != "Read" || std::string(space) != "org.freedesktop.appearance" ||
                           std::string(key) != "color-scheme")
                           return g_variant_new("(v)", g_variant_new_string("unknown"));
                       // As the portal answers Read: the value inside a second variant.
                       return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme_.load())));
                   }) {}
    bool owns_name() { return service_.owns_name(); }
    // Changes a setting and announces it, as the portal does.
    void change(const char* space, const char* key, uint32_t value) {
        if (std::string(key) == "color-scheme") scheme_ = value;
        service_.emit(kSettings, "SettingChanged", g_variant_new("(ssv)", space, key, g_variant_new_uint32(value)));
    }

private:
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='Read'><arg type='s' name='namespace' direction='in'/>"
        "<arg type='s' name='key' direction='in'/><arg type='v' name='value' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s' name='namespace'/><arg type='s' name='key'/>"
        "<arg type='v' name='value'/></signal></interface></node>";

    std::atomic<uint32_t> scheme_;
    test::BusService service_;
};

// The answers a follower has passed on, gathered from its thread.
struct Answers {
    std::mutex mutex;
    std::vector<ColorScheme> list;
    std::atomic<bool> returned{false};

    // Waits until `count` answers are in (for at most a minute); all of them.
    std::vector<ColorScheme> wait_for(size_t count) {
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (list.size() >= count) return list;
            }
            std::this_thread::sleep_for(20ms);
        }
        std::lock_guard lock(mutex);
        return list;
    }
};

std::thread follow(Answers& answers) {
    return std::thread([&answers] {
        follow_desktop_color_scheme(kPatience, [&answers](ColorScheme dark) {
            std::lock_guard lock(answers.mutex);
            answers.list.push_back(dark);
        });
        answers.returned = true;
    });
}

TEST(ColorScheme, ReadsThePortalsPreference) {
    struct Case {
        uint32_t scheme;
        ColorScheme expected;
    } cases[] = {{1, true}, {2, false}, {0, std::nullopt}, {7, std::nullopt}};
    for (const Case& c : cases) {
        test::TempDir dir;
        test::PrivateBus bus(dir.path);
        ASSERT_GT(bus.pid, 0) << "dbus-daemon did not start";
        FakePortal portal(bus.address, c.scheme);
        ASSERT_TRUE(portal.owns_name());
        EXPECT_EQ(desktop_prefers_dark(kPatience), c.expected) << "scheme " << c.scheme;
    }
}

TEST(ColorScheme, FollowsEachChangeOfTheSchemeAndEndsWithTheBus) {
    test::TempDir dir;
    test::PrivateBus bus(dir.path);
    ASSERT_GT(bus.pid, 0);
    FakePortal portal(bus.address, 2);
    ASSERT_TRUE(portal.owns_name());

    Answers answers;
    std::thread follower = follow(answers);
    EXPECT_EQ(answers.wait_for(1), std::vector<ColorScheme>{false}) << "first the preference as it is";

    // Another key or another namespace is no change of the scheme.
    portal.change("org.freedesktop.appearance", "accent-color", 1);
    portal.change("org.gnome.desktop.interface", "color-scheme", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 1);
    portal.change("org.freedesktop.appearance", "color-scheme", 0);
    portal.change("org.freedesktop.appearance", "color-scheme", 2);
    EXPECT_EQ(answers.wait_for(4), (std::vector<ColorScheme>{false, true, std::nullopt, false}));

    bus.stop();
    for (int i = 0; i < 3000 && !answers.returned; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(answers.returned) << "the follower ends once the bus is gone";
    if (answers.returned)
        follower.join();
    else
        follower.detach();
}

TEST(ColorScheme, WithoutABusTheOneAnswerIsNoPreference) {
    test::TempDir dir;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);  // no bus socket there
    EXPECT_EQ(desktop_prefers_dark(kPatience), std::nullopt);
    Answers answers;
    std::thread follower = follow(answers);
    follower.join();
    EXPECT_EQ(answers.list, std::vector<ColorScheme>{std::nullopt});
}

TEST(ColorScheme, ABusWithoutAPortalGivesNoPreference) {
    test::TempDir dir;
    test::PrivateBus bus(dir.path);  // nobody owns the portal's name
    ASSERT_GT(bus.pid, 0);
    EXPECT_EQ(desktop_prefers_dark(kPatience), std::nullopt);
}

}  // namespace
}  // namespace kovalith
