// The console on Linux.
#include "platform/console.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kovalith {

ConsoleInput console_input_state() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) < 0) return ConsoleInput::Quiet;
    if (fd.revents & POLLIN) return ConsoleInput::Readable;  // data may still be there before a hang-up
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) return ConsoleInput::Closed;
    return ConsoleInput::Quiet;
}

bool console_write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace kovalith
