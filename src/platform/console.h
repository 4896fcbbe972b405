// The console the program runs in.
#pragma once

namespace kovalith {

// True when standard input can deliver nothing more: its other end was closed or it is no longer open.
// Never blocks.
bool console_input_closed();

}  // namespace kovalith
