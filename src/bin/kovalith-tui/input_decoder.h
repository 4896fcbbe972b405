// Turns the raw units of terminal input (characters and function-key codes) into key presses: Esc
// followed by a character is that character (Alt), the cursor and page keys' sequences are those keys
// even when they arrive in pieces, and a bracketed paste is dropped whole.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "terminal.h"

namespace kovalith {

// One unit as the terminal library reports it: a character, or the code of a function key it decoded.
struct InputUnit {
    bool function = false;
    uint32_t code = 0;

    static InputUnit character(char32_t c) { return {false, static_cast<uint32_t>(c)}; }
    static InputUnit function_key(uint32_t code) { return {true, code}; }
    bool operator==(const InputUnit&) const = default;
};

// Feed it units as they arrive, in any pieces; take the keys it has decoded. Text between the paste
// markers "Esc [ 2 0 0 ~" and "Esc [ 2 0 1 ~" never becomes a key, however the markers and the text are
// split across reads. A marker begun but not finished is held until the next unit shows what it was,
// or until `flush` says that no more input came.
class InputDecoder {
public:
    explicit InputDecoder(std::function<Key(uint32_t code)> function_key);

    void feed(InputUnit unit);

    // No more input came for a while: what is held is not a marker after all. An Esc alone becomes the
    // Esc key; the start of a marker becomes the keys it was typed as (inside a paste: nothing).
    void flush();

    // True while units are held for a marker (including an Esc that may start one).
    bool pending() const { return !held_.empty(); }

    // The next decoded key, oldest first; false when none is waiting.
    bool take(Key& key);

private:
    // The held units were no marker: Esc with the unit after it is one key, the rest is fed again.
    void resolve(std::vector<InputUnit> units);
    Key key_of(InputUnit unit) const;

    std::function<Key(uint32_t)> function_key_;
    std::vector<InputUnit> held_;  // Esc and what followed it, while that may still be a marker
    bool in_paste_ = false;  // between a paste's start marker and its end marker
    std::deque<Key> keys_;
};

}  // namespace kovalith
