// The console the program runs in: the state of its input and writing to its output.
#pragma once

#include <string_view>

namespace kovalith {

// What standard input holds right now, looked at without blocking and without reading anything.
enum class ConsoleInput {
    Quiet,     // nothing to read yet
    Readable,  // a read would return at once: with data, or with nothing at the end of the input
    Closed,    // its other end hung up, or it is not open
};
ConsoleInput console_input_state();

// Writes all the bytes to standard output, going on after interruptions and partial writes. False when
// the output refused them. Safe in a signal handler.
bool console_write(std::string_view bytes);

// Keeps the line modes of the console on standard input as they are now, for console_restore_modes.
void console_keep_modes();

// Puts back the modes console_keep_modes kept; nothing when it never kept any. Safe in a signal handler
// and on any thread.
void console_restore_modes();

}  // namespace kovalith
