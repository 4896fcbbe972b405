// The console on Linux.
#include "platform/console.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kovalith {

namespace {

termios g_kept_modes{};
// Set only after tcgetattr filled g_kept_modes, so console_restore_modes never applies modes that
// were never read; atomic because a signal handler or another thread reads it.
std::atomic<bool> g_modes_kept{false};

}  // namespace

ConsoleInput console_input_state() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // A failed poll, such as one a signal interrupted, reports Quiet, so a caller simply asks
    // again later.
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
        // A partial write drops only what was written; the loop sends the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void console_keep_modes() {
    if (tcgetattr(STDIN_FILENO, &g_kept_modes) == 0) g_modes_kept = true;
}

void console_restore_modes() {
    if (g_modes_kept) tcsetattr(STDIN_FILENO, TCSANOW, &g_kept_modes);
}

}  // namespace kovalith
