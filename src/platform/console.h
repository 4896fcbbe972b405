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
// the output refused them.
bool console_write(std::string_view bytes);

}  // namespace kovalith
