// The console through ncursesw, and the hook that restores it before a fatal error is reported.
#include "curses_terminal.h"

#include <ncursesw/curses.h>

#include <atomic>
#include <csignal>
#include <exception>

#include "platform/console.h"
#include "util/thread.h"

namespace kovalith {

namespace {

std::atomic<bool> g_console_prepared{false};
std::terminate_handler g_previous_terminate = nullptr;

// Leaves raw mode and the alternate screen once, from wherever a fatal error is noticed.
void restore_console() {
    if (g_console_prepared.exchange(false)) endwin();
}

extern "C" void on_fatal_signal(int sig) {
    restore_console();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_terminate() {
    restore_console();
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

void install_crash_hook() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        std::signal(sig, on_fatal_signal);
    g_previous_terminate = std::set_terminate(on_terminate);
    set_fatal_error_hook(restore_console);
}

attr_t curses_attrs(uint8_t attrs) {
    attr_t out = A_NORMAL;
    if (attrs & kAttrBold) out |= A_BOLD;
    if (attrs & kAttrDim) out |= A_DIM;
    if (attrs & kAttrReversed) out |= A_REVERSE;
    return out;
}

}  // namespace

bool CursesTerminal::start() {
    install_crash_hook();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return false;
    set_term(screen);
    g_console_prepared = true;
    if (raw() == ERR || noecho() == ERR || keypad(stdscr, TRUE) == ERR) {
        restore_console();
        return false;
    }
    set_escdelay(25);
    curs_set(0);
    full_repaint_ = true;
    return true;
}

IoStatus CursesTerminal::stop() {
    if (!g_console_prepared.exchange(false)) return IoStatus::success();
    if (endwin() == ERR) return IoStatus::failure("the console could not be reset");
    return IoStatus::success();
}

Rect CursesTerminal::area() {
    int height = 0, width = 0;
    getmaxyx(stdscr, height, width);
    return {0, 0, width, height};
}

IoStatus CursesTerminal::draw(const CellBuffer& frame) {
    const bool repaint_all =
        full_repaint_ || frame.width() != shown_.width() || frame.height() != shown_.height();
    if (repaint_all) erase();
    full_repaint_ = false;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const Cell& cell = frame.at(x, y);
            if (!repaint_all && cell == shown_.at(x, y)) continue;
            if (cell.symbol.empty()) continue;  // the right half of a wide character
            attrset(curses_attrs(cell.attrs));
            // Writing the bottom-right cell reports an error because the cursor cannot move on; the
            // character is written all the same, so the outcome of a single cell is not looked at.
            mvaddstr(y, x, cell.symbol.c_str());
        }
    }
    shown_ = frame;
    attrset(A_NORMAL);
    if (refresh() == ERR) {
        full_repaint_ = true;
        return IoStatus::failure("failed to write to the terminal");
    }
    return IoStatus::success();
}

IoStatus CursesTerminal::read_key(int timeout_ms, std::optional<Key>& key) {
    key.reset();
    timeout(timeout_ms);
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    if (kind == ERR) {
        if (console_input_closed()) return IoStatus::failure("the terminal input was closed");
        return IoStatus::success();
    }
    if (kind == KEY_CODE_YES) {
        switch (ch) {
            case KEY_LEFT: key = Key{KeyCode::Left}; break;
            case KEY_RIGHT: key = Key{KeyCode::Right}; break;
            case KEY_UP: key = Key{KeyCode::Up}; break;
            case KEY_DOWN: key = Key{KeyCode::Down}; break;
            case KEY_PPAGE: key = Key{KeyCode::PageUp}; break;
            case KEY_NPAGE: key = Key{KeyCode::PageDown}; break;
            case KEY_BTAB: key = Key{KeyCode::BackTab}; break;
            case KEY_ENTER: key = Key{KeyCode::Enter}; break;
            case KEY_RESIZE: full_repaint_ = true; break;  // not a key; the next frame takes the new size
            default: key = Key{KeyCode::Other}; break;
        }
        return IoStatus::success();
    }
    switch (ch) {
        case 9: key = Key{KeyCode::Tab}; break;
        case 27: key = Key{KeyCode::Esc}; break;
        case 10:
        case 13: key = Key{KeyCode::Enter}; break;
        default: key = Key::character(static_cast<char32_t>(ch)); break;
    }
    return IoStatus::success();
}

}  // namespace kovalith
