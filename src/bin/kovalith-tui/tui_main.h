// The terminal program's entry and its console session.
#pragma once

#include "terminal.h"

namespace kovalith {

struct TuiApp;

// The program: checks the folder (the first argument, else the profile folder), reads the statistics
// settings, starts the first scan and runs the console session. Returns the exit status: 0 when the
// user quits, 1 when the folder is not a folder or the terminal failed.
int tui_main(int argc, char** argv);

// Prepares the console (raw mode, alternate screen, crash hook), runs the loop and restores the console
// whatever the loop's outcome; returns that outcome. Stops the program with "failed to initialize
// terminal" when the console cannot be prepared.
IoStatus run_terminal(TuiApp& app);

}  // namespace kovalith
