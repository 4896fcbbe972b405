// The real console through ncursesw: raw mode, alternate screen, timed key input and diffed output.
#pragma once

#include "terminal.h"

namespace kovalith {

class CursesTerminal : public Terminal {
public:
    // Installs the crash hook (fatal signals, uncaught exceptions and fatal library errors restore the
    // console before their message is printed), then puts the console into raw mode on the alternate
    // screen. Returns false when the console cannot be prepared; nothing is left changed then.
    bool start();

    // Leaves raw mode and the alternate screen. Safe to call when `start` failed or was not called.
    IoStatus stop();

    Rect area() override;
    IoStatus draw(const CellBuffer& frame) override;
    IoStatus read_key(int timeout_ms, std::optional<Key>& key) override;

private:
    CellBuffer shown_;
    bool full_repaint_ = true;
};

}  // namespace kovalith
