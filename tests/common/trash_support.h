// What the recycle-bin tests share: a disk-backed temporary folder and a fake home for GLib.
#pragma once

#include <cstdlib>
#include <filesystem>

#include <linux/magic.h>
#include <sys/statfs.h>

namespace kovalith::test {

// Points the temporary folders at a disk-backed file system: the recycle bin refuses tmpfs and overlay
// mounts. False when there is none.
inline bool use_disk_backed_temp() {
    for (const char* candidate : {"/var/tmp", "/tmp"}) {
        struct statfs info;
        if (statfs(candidate, &info) != 0) continue;
        if (info.f_type == TMPFS_MAGIC || info.f_type == OVERLAYFS_SUPER_MAGIC) continue;
        setenv("TMPDIR", candidate, 1);
        return true;
    }
    return false;
}

// Makes `home` the user's home for GLib, with its trash below it; call in a child before any GLib use.
inline void use_fake_home(const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    unsetenv("GIO_USE_VFS");
}

}  // namespace kovalith::test
