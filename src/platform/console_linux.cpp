// The console on Linux.
#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

namespace kovalith {

bool console_input_closed() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) < 0) return false;
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace kovalith
