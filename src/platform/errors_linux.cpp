// Error texts of failed system calls on Linux.
#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace kovalith {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r returns the message, which may or may not be stored in the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace kovalith
