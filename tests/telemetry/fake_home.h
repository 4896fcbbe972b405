// A fake home for the statistics tests: HOME and the XDG folders point into a temporary folder.
#pragma once

#include "test_support.h"

#include <cstdlib>

namespace kovalith::test {

// Points HOME and the XDG folders into `root`. Call in a child process before any GLib call.
inline void use_fake_home(const std::filesystem::path& root) {
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
}

}  // namespace kovalith::test
