// The console through ncursesw, and the hook that restores it before a fatal error is reported.
#include "curses_terminal.h"

#include <ncursesw/curses.h>

#include <atomic>
#include <csignal>
#include <cstring>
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

// A function key with modifiers held (Shift, Alt, Ctrl) counts as the key itself: the shifted codes of
// curses and the extended keys it names after the plain key ("kLFT5" is Ctrl+Left).
Key function_key(wint_t code) {
    switch (code) {
        case KEY_LEFT:
        case KEY_SLEFT: return Key{KeyCode::Left};
        case KEY_RIGHT:
        case KEY_SRIGHT: return Key{KeyCode::Right};
        case KEY_UP:
        case KEY_SR: return Key{KeyCode::Up};
        case KEY_DOWN:
        case KEY_SF: return Key{KeyCode::Down};
        case KEY_PPAGE:
        case KEY_SPREVIOUS: return Key{KeyCode::PageUp};
        case KEY_NPAGE:
        case KEY_SNEXT: return Key{KeyCode::PageDown};
        case KEY_BTAB: return Key{KeyCode::BackTab};
        case KEY_ENTER: return Key{KeyCode::Enter};
        default: break;
    }
    const char* name = keyname(static_cast<int>(code));
    if (name == nullptr) return Key{KeyCode::Other};
    const auto named = [name](const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; };
    if (named("kLFT")) return Key{KeyCode::Left};
    if (named("kRIT")) return Key{KeyCode::Right};
    if (named("kUP")) return Key{KeyCode::Up};
    if (named("kDN")) return Key{KeyCode::Down};
    if (named("kPRV")) return Key{KeyCode::PageUp};
    if (named("kNXT")) return Key{KeyCode::PageDown};
    return Key{KeyCode::Other};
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
        if (ch == KEY_RESIZE)
            full_repaint_ = true;  // not a key; the next frame takes the new size
        else
            key = function_key(ch);
        return IoStatus::success();
    }
    if (ch == 27) {
        // Alt with a character arrives as Esc and the character at once; it counts as the character.
        timeout(0);
        wint_t next = 0;
        const int next_kind = get_wch(&next);
        if (next_kind == KEY_CODE_YES) {
            key = next == KEY_RESIZE ? Key{KeyCode::Esc} : function_key(next);
            if (next == KEY_RESIZE) full_repaint_ = true;
            return IoStatus::success();
        }
        if (next_kind != ERR && next != 27) {
            ch = next;
        } else {
            if (next_kind != ERR) unget_wch(next);
            key = Key{KeyCode::Esc};
            return IoStatus::success();
        }
    }
    switch (ch) {
        case 9: key = Key{KeyCode::Tab}; break;
        case 10:
        case 13: key = Key{KeyCode::Enter}; break;
        default: key = Key::character(static_cast<char32_t>(ch)); break;
    }
    return IoStatus::success();
}

}  // namespace kovalith
