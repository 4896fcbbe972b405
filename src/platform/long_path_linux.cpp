// Paths of any length on Linux: the holding folder reached with openat in runs shorter than PATH_MAX.
#include "platform/long_path_linux.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace kovalith {

namespace {

// Closes `fd` without changing errno.
void close_keeping_errno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

}  // namespace

int open_holding_folder(const std::string& path, size_t& name_at) {
    const size_t last = path.rfind('/');
    if (last == std::string::npos || last + 1 == path.size()) {
        errno = last == std::string::npos ? ENAMETOOLONG : ENOTDIR;
        return -1;
    }
    size_t start = path.front() == '/' ? 1 : 0;
    int dir = ::open(start == 1 ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (dir >= 0 && start < last) {
        // The longest run of names from `start` that ends at a separator and fits one call.
        size_t end = start;
        for (size_t next = path.find('/', start);
             next != std::string::npos && next <= last && next - start < PATH_MAX - 1; next = path.find('/', next + 1)) {
            end = next;
        }
        int next_dir = -1;
        if (end == start) {
            errno = ENAMETOOLONG;  // one name longer than the limit
        } else {
            next_dir = openat(dir, path.substr(start, end - start).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        close_keeping_errno(dir);
        dir = next_dir;
        start = end + 1;
    }
    name_at = last + 1;
    return dir;
}

int open_any_length(const std::string& path, int flags) {
    if (path.size() < PATH_MAX) return ::open(path.c_str(), flags | O_CLOEXEC);
    size_t name_at = 0;
    const int dir = open_holding_folder(path, name_at);
    if (dir < 0) return -1;
    const int fd = openat(dir, path.c_str() + name_at, flags | O_CLOEXEC);
    close_keeping_errno(dir);
    return fd;
}

}  // namespace kovalith
