// Error texts of failed operating-system calls.
#pragma once

#include <string>

namespace kovalith {

// The system's message for the error code, then " (os error ", the code in decimal and ")".
std::string os_error_text(int code);

}  // namespace kovalith
