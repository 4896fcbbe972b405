/*
 * Checks that roaming_app_data yields $XDG_CONFIG_HOME when it is absolute, else $HOME/.config,
 * and nothing when home is empty or the variable is relative. Each case runs through
 * test::in_child, so its HOME and XDG_CONFIG_HOME changes stay out of the other cases; the child's
 * empty string means the case held, anything else is the message reported.
 */
#include "platform/folders.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kovalith {

TEST(RoamingAppData, AbsoluteConfigHomeOnly) {
    const struct {
        const char* home;
        const char* config_home;  // nullptr: unset
        const char* expected;     // nullptr: not known
    } cases[] = {
        {"/home/ayse", nullptr, "/home/ayse/.config"},
        {"/home/ayse", "/srv/ayarlar", "/srv/ayarlar"},
        {"", nullptr, nullptr},               // no home: GLib would answer ".config"
        {"/home/ayse", "ayarlar", nullptr},   // a relative variable would follow the working directory
    };
    for (const auto& c : cases) {
        const std::string message = test::in_child([&]() -> std::string {
            setenv("HOME", c.home, 1);
            if (c.config_home) setenv("XDG_CONFIG_HOME", c.config_home, 1);
            else unsetenv("XDG_CONFIG_HOME");
            const auto got = roaming_app_data();
            // With no expected folder, any answer fails the case and is shown in the message.
            if (!c.expected) return got ? "expected none, got " + got->string() : "";
            if (!got || *got != c.expected) return "expected " + std::string(c.expected);
            return "";
        });
        EXPECT_EQ(message, "") << "HOME=" << c.home << " XDG_CONFIG_HOME=" << (c.config_home ? c.config_home : "(unset)");
    }
}

}  // namespace kovalith
