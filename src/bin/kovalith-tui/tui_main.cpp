// The terminal program's entry: folder check, state, first scan and the console session.
#include "tui_main.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "curses_terminal.h"
#include "grapheme.h"
#include "platform/folders.h"
#include "session/session.h"
#include "telemetry/telemetry.h"
#include "tui_app.h"

namespace kovalith {

namespace {

// The user's locale; the texts are UTF-8, so a locale without multibyte characters falls back to C.UTF-8.
void set_text_locale() {
    std::setlocale(LC_ALL, "");
    if (MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Writes the message and a line end to standard error, with control characters shown as on the screen:
// a folder name or an error text can hold Esc sequences that would clear or steer the user's console.
void write_error(const std::string& message) {
    const std::string line = printable_text(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

IoStatus run_terminal(TuiApp& app) {
    CursesTerminal terminal;
    if (!terminal.start()) {
        std::fputs("failed to initialize terminal\n", stderr);
        std::exit(1);
    }
    IoStatus outcome = app.run(terminal);
    if (IoStatus restored = terminal.stop(); !restored.ok())
        write_error("Failed to restore terminal: " + restored.error);
    return outcome;
}

int tui_main(int argc, char** argv) {
    set_text_locale();
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : known_folder(KnownFolder::Profile).value_or(std::filesystem::path());
    if (const std::optional<std::string> notice = folder_not_found(folder)) {
        write_error(*notice);
        return 1;
    }
    IoStatus outcome;
    {
        TuiApp app(folder, load_telemetry());
        app.start_scan();
        app.send_hardware_specs();
        outcome = run_terminal(app);
    }
    if (!outcome.ok()) {
        write_error("Error: " + outcome.error);
        return 1;
    }
    return 0;
}

}  // namespace kovalith
