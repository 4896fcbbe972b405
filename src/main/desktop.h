// The desktop program's start-up and window loop.
#pragma once

namespace kovalith {

// Decodes the icon, opens the window "Kovalith by orsaley" (1080 by 700, at least 760 by 480), builds the
// App and runs frames until the window is closed. Returns 0 after a normal close and 1 when the window or
// its renderer cannot start (the reason on standard error). A broken built-in icon ends the program with
// "bundled icon is a valid PNG" before any window opens.
int run_desktop(int argc, char** argv);

}  // namespace kovalith
