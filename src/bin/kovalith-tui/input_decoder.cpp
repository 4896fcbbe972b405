// Decoding of terminal input into key presses, with bracketed pastes and what came with them dropped.
#include "input_decoder.h"

#include <string_view>
#include <utility>

namespace kovalith {

namespace {

constexpr uint32_t kEsc = 27;
constexpr std::u32string_view kPasteStart = U"\x1b[200~";
constexpr std::u32string_view kPasteEnd = U"\x1b[201~";

// How the units compare with a marker: not its start, a proper start of it, or the whole of it.
enum class Match { No, Prefix, Whole };

Match match(const std::vector<InputUnit>& units, std::u32string_view marker) {
    if (units.size() > marker.size()) return Match::No;
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].function || units[i].code != marker[i]) return Match::No;
    return units.size() == marker.size() ? Match::Whole : Match::Prefix;
}

// The cursor and page keys as terminals send them. The terminal library joins these into function keys
// when the whole sequence comes within its short wait; on a busy machine the pieces can come apart and
// arrive here one by one, and must still be the key, never Alt with "[" and a letter.
struct KeySequence {
    std::u32string_view units;
    KeyCode key;
};
constexpr KeySequence kKeySequences[] = {
    {U"\x1b[A", KeyCode::Up},      {U"\x1b[B", KeyCode::Down},     {U"\x1b[C", KeyCode::Right},
    {U"\x1b[D", KeyCode::Left},    {U"\x1bOA", KeyCode::Up},       {U"\x1bOB", KeyCode::Down},
    {U"\x1bOC", KeyCode::Right},   {U"\x1bOD", KeyCode::Left},     {U"\x1b[Z", KeyCode::BackTab},
    {U"\x1b[5~", KeyCode::PageUp}, {U"\x1b[6~", KeyCode::PageDown},
};

}  // namespace

InputDecoder::InputDecoder(std::function<Key(uint32_t code)> function_key, InputTimings timings)
    : function_key_(std::move(function_key)), timings_(timings) {}

void InputDecoder::feed(InputUnit unit, InputClock::time_point at) {
    last_unit_at_ = at;
    feed_unit(unit);
}

void InputDecoder::emit(Key key) {
    if (state_ == State::Keys) keys_.push_back(key);
}

void InputDecoder::feed_unit(InputUnit unit) {
    if (held_.empty()) {
        if (!unit.function && unit.code == kEsc) {
            held_.push_back(unit);
        } else {
            emit(key_of(unit));
        }
        return;
    }
    held_.push_back(unit);
    const Match start = match(held_, kPasteStart);
    const Match end = match(held_, kPasteEnd);
    if (start == Match::Whole) {
        held_.clear();
        state_ = State::Paste;
        return;
    }
    if (end == Match::Whole) {
        held_.clear();
        // What follows an end marker came with the paste until the input pauses; an end marker outside
        // a paste is dropped alone.
        if (state_ != State::Keys) state_ = State::After;
        return;
    }
    bool may_go_on = start == Match::Prefix || end == Match::Prefix;
    for (const KeySequence& sequence : kKeySequences) {
        const Match m = match(held_, sequence.units);
        if (m == Match::Whole) {
            emit(Key{sequence.key});
            held_.clear();
            return;
        }
        may_go_on = may_go_on || m == Match::Prefix;
    }
    if (may_go_on) return;
    resolve(std::exchange(held_, {}));
}

std::optional<InputClock::time_point> InputDecoder::deadline() const {
    switch (state_) {
        case State::Keys:
            if (held_.empty()) return std::nullopt;
            // "Esc [ 2" and more of a paste's start marker: a paste is coming, however slowly.
            if (held_.size() >= 3 && match(held_, kPasteStart) == Match::Prefix)
                return last_unit_at_ + timings_.paste_silence;
            return last_unit_at_ + timings_.sequence;
        case State::Paste: return last_unit_at_ + timings_.paste_silence;
        case State::After: return last_unit_at_ + timings_.after_paste;
    }
    return std::nullopt;
}

void InputDecoder::idle(InputClock::time_point now) {
    const std::optional<InputClock::time_point> due = deadline();
    if (!due || now < *due) return;
    if (state_ != State::Keys) {
        // The paste is over, and a marker begun inside it was part of it.
        held_.clear();
        state_ = State::Keys;
        return;
    }
    std::vector<InputUnit> units = std::exchange(held_, {});
    if (units.size() == 1) {
        emit(Key{KeyCode::Esc});
        return;
    }
    resolve(std::move(units));
}

void InputDecoder::discard_keys() {
    keys_.clear();
    if (state_ == State::Keys) held_.clear();
}

void InputDecoder::resolve(std::vector<InputUnit> units) {
    // units[0] is the Esc; units[1] exists and is the unit that followed it.
    size_t rest = 2;
    const InputUnit after = units[1];
    if (!after.function && after.code == kEsc) {
        emit(Key{KeyCode::Esc});
        rest = 1;  // the second Esc starts afresh
    } else {
        emit(key_of(after));  // Alt with a key counts as the key itself
    }
    for (size_t i = rest; i < units.size(); ++i) feed_unit(units[i]);
}

Key InputDecoder::key_of(InputUnit unit) const {
    if (unit.function) return function_key_(unit.code);
    switch (unit.code) {
        case 9: return Key{KeyCode::Tab};
        case 10:
        case 13: return Key{KeyCode::Enter};
        default: return Key::character(static_cast<char32_t>(unit.code));
    }
}

bool InputDecoder::take(Key& key) {
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    return true;
}

}  // namespace kovalith
