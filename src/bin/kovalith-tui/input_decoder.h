// Turns the raw units of terminal input (characters and function-key codes) into key presses: Esc
// followed by a character is that character (Alt), the cursor and page keys' sequences are those keys
// even when they arrive in pieces, and a bracketed paste is dropped whole, with what arrives right
// after it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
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

using InputClock = std::chrono::steady_clock;

// How long the decoder waits on input that is quiet before it decides.
struct InputTimings {
    // The rest of a key's sequence (or of a marker outside a paste) after its Esc.
    std::chrono::milliseconds sequence{25};
    // The pause that ends what came with a paste: every unit after its end marker is dropped until
    // the input has been quiet this long.
    std::chrono::milliseconds after_paste{100};
    // A paste that sees no unit this long has ended, whether or not its end marker came.
    std::chrono::milliseconds paste_silence{500};
};

// Feed it units as they arrive, each with the time it was read, in any pieces; tell it when input has
// been quiet; take the keys it has decoded. Text between the paste markers "Esc [ 2 0 0 ~" and
// "Esc [ 2 0 1 ~" never becomes a key, however the markers and the text are split across reads and
// however long the pieces of a marker take, and neither does anything that arrives with the paste
// before the input pauses after its end marker, so text that carries an end marker of its own acts as
// nothing. A paste whose end never comes ends after a silence, so no input can stop later keys for
// good.
class InputDecoder {
public:
    explicit InputDecoder(std::function<Key(uint32_t code)> function_key, InputTimings timings = {});

    void feed(InputUnit unit, InputClock::time_point at);

    // No unit came until `now`: whatever waited for more input and has waited long enough is decided.
    // An Esc alone becomes the Esc key, the start of a marker the keys it was typed as; a paste, or what
    // came after its end, is over.
    void idle(InputClock::time_point now);

    // When `idle` will next decide something, or nothing while no decision waits for quiet input.
    std::optional<InputClock::time_point> deadline() const;

    // True while units are held for a key sequence or marker outside a paste (an Esc that may start
    // one, too): the terminal should wait briefly for the rest before it reports no key.
    bool holds_sequence() const { return state_ == State::Keys && !held_.empty(); }

    // True from a paste's start marker until the input paused after its end.
    bool in_paste() const { return state_ != State::Keys; }

    // Forgets every key already decoded and any key sequence begun, so that only input from now on
    // gives keys. A paste in progress stays a paste.
    void discard_keys();

    // The next decoded key, oldest first; false when none is waiting.
    bool take(Key& key);

private:
    enum class State {
        Keys,   // ordinary input
        Paste,  // between a paste's start marker and its end marker
        After,  // after an end marker, until the input pauses
    };

    void feed_unit(InputUnit unit);
    void emit(Key key);
    // The held units were no marker: Esc with the unit after it is one key, the rest is fed again.
    void resolve(std::vector<InputUnit> units);
    Key key_of(InputUnit unit) const;

    std::function<Key(uint32_t)> function_key_;
    InputTimings timings_;
    std::vector<InputUnit> held_;  // Esc and what followed it, while that may still be a marker
    State state_ = State::Keys;
    InputClock::time_point last_unit_at_{};
    std::deque<Key> keys_;
};

}  // namespace kovalith
