// The terminal program's entry: folder check, state, first scan and the console session.
#include "tui_main.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "curses_terminal.h"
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

}  // namespace

IoStatus run_terminal(TuiApp& app) {
    CursesTerminal terminal;
    if (!terminal.start()) {
        std::fputs("failed to initialize terminal\n", stderr);
        std::exit(1);
    }
    IoStatus outcome = app.run(terminal);
    if (IoStatus restored = terminal.stop(); !restored.ok())
        std::fprintf(stderr, "Failed to restore terminal: %s\n", restored.error.c_str());
    return outcome;
}

int tui_main(int argc, char** argv) {
    set_text_locale();
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : known_folder(KnownFolder::Profile).value_or(std::filesystem::path());
    if (const std::optional<std::string> notice = folder_not_found(folder)) {
        std::fprintf(stderr, "%s\n", notice->c_str());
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
        std::fprintf(stderr, "Error: %s\n", outcome.error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kovalith
