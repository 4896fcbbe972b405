// Set up before any test runs: a UTF-8 locale for character widths, and a fake home so that no test
// reads or writes the real one.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

struct FakeHome {
    kovalith::test::TempDir dir;
    FakeHome() {
        std::setlocale(LC_ALL, "C.UTF-8");
        const std::string home = dir.path.string();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    }
};

FakeHome fake_home;

}  // namespace
