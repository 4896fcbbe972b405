// What the event loop needs of a terminal: its size, painting a frame, and key presses with a timeout.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cell_buffer.h"

namespace kovalith {

// Success, or the description of a failed terminal input or output.
struct IoStatus {
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
    static IoStatus success() { return {}; }
    static IoStatus failure(std::string text) { return {text.empty() ? "terminal error" : std::move(text)}; }
};

enum class KeyCode { Char, Left, Right, Up, Down, PageUp, PageDown, Tab, BackTab, Esc, Enter, Other };

// A key press: the key, and for `Char` the character it produces (modifiers are not reported).
struct Key {
    KeyCode code = KeyCode::Other;
    char32_t ch = 0;

    static Key character(char32_t c) { return {KeyCode::Char, c}; }
    bool operator==(const Key&) const = default;
};

class Terminal {
public:
    virtual ~Terminal() = default;

    // The current size in cells.
    virtual Rect area() = 0;

    // Shows the frame; only cells that changed since the last frame are written.
    virtual IoStatus draw(const CellBuffer& frame) = 0;

    // Waits at most `timeout_ms` for a key press and stores it in `key` (nothing when none came).
    // Resizes, pasted text and other events are consumed and reported as no key. Input that has ended
    // (closed, or at its end of file) is a failure.
    virtual IoStatus read_key(int timeout_ms, std::optional<Key>& key) = 0;

    // Forgets every key that has come and not yet been read, in the console's queue and in the decoding,
    // so that the next key read is one pressed from now on.
    virtual void discard_input() {}

    // The time as the terminal's input sees it: when a frame was shown, when a key was read.
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }

    // True when the console no longer shows the last frame drawn (it was resized, or a write failed), so
    // a frame is due even when nothing in the program changed.
    virtual bool stale() const { return false; }
};

}  // namespace kovalith
