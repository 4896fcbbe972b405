// The real console through ncursesw: raw mode, alternate screen, bracketed paste, timed key input, and
// output of the rows that changed.
#pragma once

#include <string>

#include "input_decoder.h"
#include "terminal.h"

namespace kovalith {

class CursesTerminal : public Terminal {
public:
    CursesTerminal();

    // Installs the crash hook (fatal signals, uncaught exceptions and fatal library errors restore the
    // console before their message is printed), then puts the console into raw mode on the alternate
    // screen with bracketed paste on. Returns false when the console cannot be prepared; nothing is left
    // changed then.
    bool start();

    // Leaves raw mode, bracketed paste and the alternate screen. Safe to call when `start` failed or was
    // not called.
    IoStatus stop();

    Rect area() override;
    IoStatus draw(const CellBuffer& frame) override;
    IoStatus read_key(int timeout_ms, std::optional<Key>& key) override;
    void discard_input() override;
    bool stale() const override { return full_repaint_; }

private:
    // Appends the whole of row y: every cell at its own column, with its attributes.
    void paint_row(std::string& out, const CellBuffer& frame, int y) const;
    std::string move_to(int y, int x) const;
    std::string attributes(uint8_t attrs) const;

    CellBuffer shown_;
    bool full_repaint_ = true;
    InputDecoder decoder_;
    // The terminal's own control strings, read when the console is prepared.
    std::string cursor_address_, plain_, bold_, dim_, reversed_;
    bool bottom_right_scrolls_ = false;  // writing the last cell of the screen would scroll it
};

}  // namespace kovalith
