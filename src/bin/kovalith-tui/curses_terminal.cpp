// The console through ncursesw, and the hook that restores it before a fatal error is reported. Curses
// prepares the console and decodes the keys; the frames are written here, row by row, because a curses
// cell cannot hold an emoji sequence joined by U+200D.
#include "curses_terminal.h"

#include <ncursesw/curses.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>

#include "grapheme.h"
#include "platform/console.h"
#include "util/thread.h"
#include "util/text.h"

namespace kovalith {

namespace {

constexpr std::string_view kPasteOn = "\033[?2004h";
constexpr std::string_view kPasteOff = "\033[?2004l";
// How long the rest of a key's sequence may take to arrive once its Esc has (as curses waits for it).
constexpr std::chrono::milliseconds kSequenceWait{25};

// Whole milliseconds from `now` to `until`, rounded up so that a wait of that length reaches it.
int millis_until(InputClock::time_point now, InputClock::time_point until) {
    if (until <= now) return 0;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
    return static_cast<int>((micros + 999) / 1000);
}

std::atomic<bool> g_console_prepared{false};
std::terminate_handler g_previous_terminate = nullptr;
// What clears the console once curses has left it, for terminals without an alternate screen (the
// Linux console, vt100), whose screen would keep the last frame; empty for the others.
std::string g_clear_on_leave;
// What leaves the program's console settings, made once the console is prepared: a fatal signal may
// come on any thread while the UI thread is inside curses, so the way out uses no curses call.
std::string g_leave_bytes;

// Leaves raw mode and the alternate screen (on a terminal without one, clears the screen) and turns
// bracketed paste off. True when every step worked.
bool leave_console() {
    const bool reset = endwin() != ERR;
    const bool cleared = console_write(g_clear_on_leave);
    return console_write(kPasteOff) && reset && cleared;
}

// Leaves raw mode, bracketed paste, the keypad mode and the alternate screen once, from wherever a fatal
// error is noticed (also a signal handler on any thread): the kept line modes and the bytes made at start.
void restore_console() {
    if (!g_console_prepared.exchange(false)) return;
    console_restore_modes();
    console_write(g_leave_bytes);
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

// The terminal's control string for the capability, without padding marks, or `fallback` when it has
// none.
std::string capability(const char* name, const char* fallback) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return fallback;
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// A single character one column wide, after which the terminal's cursor surely is on the next cell.
bool plain_cell(const std::string& symbol) {
    return symbol.size() == 1 || (utf8_char_count(symbol) == 1 && text_width(symbol) == 1);
}

}  // namespace

CursesTerminal::CursesTerminal() : decoder_(function_key, InputTimings{kSequenceWait}) {}

bool CursesTerminal::start() {
    install_crash_hook();
    console_keep_modes();
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return false;
    set_term(screen);
    g_clear_on_leave = capability("rmcup", "").empty() ? capability("clear", "\033[H\033[J") : "";
    g_leave_bytes = capability("sgr0", "\033[m") + capability("cnorm", "") + capability("rmkx", "") +
                    capability("rmcup", "") + g_clear_on_leave + std::string(kPasteOff);
    g_console_prepared = true;
    if (raw() == ERR || noecho() == ERR || keypad(stdscr, TRUE) == ERR) {
        restore_console();
        return false;
    }
    set_escdelay(static_cast<int>(kSequenceWait.count()));
    curs_set(0);
    cursor_address_ = capability("cup", "\033[%i%p1%d;%p2%dH");
    plain_ = capability("sgr0", "\033[m");
    bold_ = capability("bold", "\033[1m");
    dim_ = capability("dim", "\033[2m");
    reversed_ = capability("rev", "\033[7m");
    bottom_right_scrolls_ = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    // Curses writes its start (alternate screen, cleared, cursor hidden) now and never paints a cell.
    refresh();
    console_write(kPasteOn);
    full_repaint_ = true;
    return true;
}

IoStatus CursesTerminal::stop() {
    if (!g_console_prepared.exchange(false)) return IoStatus::success();
    if (!leave_console()) return IoStatus::failure("the console could not be reset");
    return IoStatus::success();
}

Rect CursesTerminal::area() {
    int height = 0, width = 0;
    getmaxyx(stdscr, height, width);
    return {0, 0, width, height};
}

std::string CursesTerminal::move_to(int y, int x) const {
    const char* moved = tiparm(cursor_address_.c_str(), y, x);
    return moved != nullptr ? moved : "";
}

std::string CursesTerminal::attributes(uint8_t attrs) const {
    std::string out = plain_;
    if (attrs & kAttrBold) out += bold_;
    if (attrs & kAttrDim) out += dim_;
    if (attrs & kAttrReversed) out += reversed_;
    return out;
}

void CursesTerminal::paint_row(std::string& out, const CellBuffer& frame, int y) const {
    out += move_to(y, 0);
    int current = -1;  // attributes last set on this row; none yet
    bool placed = true;  // the terminal's cursor is known to be on the cell about to be written
    for (int x = 0; x < frame.width(); ++x) {
        const Cell& cell = frame.at(x, y);
        if (cell.symbol.empty()) continue;  // the right half of a wide cluster
        if (bottom_right_scrolls_ && y == frame.height() - 1 && x == frame.width() - 1) break;
        // After a wide or joined cluster the terminal may disagree on its width: place the next cell.
        if (!placed) out += move_to(y, x);
        if (cell.attrs != current) {
            out += attributes(cell.attrs);
            current = cell.attrs;
        }
        // A terminal that draws a joined cluster narrower would leave the old second cell showing:
        // blank both cells first.
        const bool joined_wide = x + 1 < frame.width() && frame.at(x + 1, y).symbol.empty() &&
                                 utf8_char_count(cell.symbol) > 1;
        if (joined_wide) out += "  " + move_to(y, x);
        out += cell.symbol;
        placed = plain_cell(cell.symbol);
    }
}

IoStatus CursesTerminal::draw(const CellBuffer& frame) {
    const bool repaint_all =
        full_repaint_ || frame.width() != shown_.width() || frame.height() != shown_.height();
    std::string out;
    for (int y = 0; y < frame.height(); ++y) {
        bool changed = repaint_all;
        for (int x = 0; x < frame.width() && !changed; ++x) changed = !(frame.at(x, y) == shown_.at(x, y));
        // A changed row is written whole, so nothing of an earlier frame can stay on it.
        if (changed) paint_row(out, frame, y);
    }
    if (out.empty()) return IoStatus::success();
    // End where curses believes the cursor and the attributes are, in case it writes again.
    out += plain_;
    out += move_to(0, 0);
    shown_ = frame;
    full_repaint_ = false;
    if (!console_write(out)) {
        full_repaint_ = true;
        return IoStatus::failure("failed to write to the terminal");
    }
    return IoStatus::success();
}

IoStatus CursesTerminal::read_key(int timeout_ms, std::optional<Key>& key) {
    key.reset();
    const InputClock::time_point until = InputClock::now() + std::chrono::milliseconds(timeout_ms);
    bool took_input = false;  // once input came, only what has already arrived is read
    bool readable_but_empty = false;
    for (;;) {
        Key decoded;
        if (decoder_.take(decoded)) {
            key = decoded;
            return IoStatus::success();
        }
        const InputClock::time_point now = InputClock::now();
        InputClock::time_point wait_end = took_input ? now : until;
        if (const std::optional<InputClock::time_point> due = decoder_.deadline()) {
            // The rest of a key's sequence is waited for a little past the caller's time; the end of a
            // paste only within it.
            wait_end = decoder_.holds_sequence() ? std::min(*due, std::max(until, now + kSequenceWait))
                                                 : std::min(wait_end, *due);
        }
        const int asked_ms = millis_until(now, wait_end);
        timeout(asked_ms);
        wint_t ch = 0;
        const int kind = get_wch(&ch);
        const InputClock::time_point after = InputClock::now();
        if (kind == ERR) {
            // A wait that ran its whole length saw the input quiet throughout: an ended or closed input
            // makes curses come back at once. Only a shorter wait needs a look at the input, which spares
            // an idle program a second system call on every wake.
            const bool waited_out = asked_ms > 0 && after - now >= std::chrono::milliseconds(asked_ms);
            switch (waited_out ? ConsoleInput::Quiet : console_input_state()) {
                case ConsoleInput::Closed: return IoStatus::failure("the terminal input was closed");
                case ConsoleInput::Readable:
                    // Curses found nothing although input is there to read: a read returns end of file.
                    // Once may be input that came just now, so it is looked at once more.
                    if (readable_but_empty) return IoStatus::failure("the terminal input reached its end of file");
                    readable_but_empty = true;
                    took_input = true;
                    continue;
                case ConsoleInput::Quiet: break;
            }
            decoder_.idle(after);
            if (decoder_.take(decoded)) {
                key = decoded;
                return IoStatus::success();
            }
            if (after >= wait_end && (took_input || after >= until)) return IoStatus::success();
            continue;
        }
        readable_but_empty = false;
        took_input = true;
        if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
            // Not a key. Curses takes the new size and clears the screen now, before the next frame
            // is written whole.
            refresh();
            full_repaint_ = true;
            continue;
        }
        decoder_.feed(kind == KEY_CODE_YES ? InputUnit::function_key(static_cast<uint32_t>(ch))
                                           : InputUnit::character(static_cast<char32_t>(ch)),
                      after);
    }
}

void CursesTerminal::discard_input() {
    if (g_console_prepared) flushinp();
    decoder_.discard_keys();
}

}  // namespace kovalith
