// Decoding of terminal input into key presses, with bracketed pastes dropped.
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

InputDecoder::InputDecoder(std::function<Key(uint32_t code)> function_key)
    : function_key_(std::move(function_key)) {}

void InputDecoder::feed(InputUnit unit) {
    if (held_.empty()) {
        if (!unit.function && unit.code == kEsc) {
            held_.push_back(unit);
        } else if (!in_paste_) {
            keys_.push_back(key_of(unit));
        }
        return;
    }
    held_.push_back(unit);
    const Match start = match(held_, kPasteStart);
    const Match end = match(held_, kPasteEnd);
    if (start == Match::Whole || end == Match::Whole) {
        in_paste_ = start == Match::Whole;
        held_.clear();
        return;
    }
    bool may_go_on = start == Match::Prefix || end == Match::Prefix;
    for (const KeySequence& sequence : kKeySequences) {
        const Match m = match(held_, sequence.units);
        if (m == Match::Whole) {
            if (!in_paste_) keys_.push_back(Key{sequence.key});
            held_.clear();
            return;
        }
        may_go_on = may_go_on || m == Match::Prefix;
    }
    if (may_go_on) return;
    resolve(std::exchange(held_, {}));
}

void InputDecoder::flush() {
    if (held_.empty()) return;
    std::vector<InputUnit> units = std::exchange(held_, {});
    if (units.size() == 1) {
        if (!in_paste_) keys_.push_back(Key{KeyCode::Esc});
        return;
    }
    resolve(std::move(units));
}

void InputDecoder::resolve(std::vector<InputUnit> units) {
    // units[0] is the Esc; units[1] exists and is the unit that followed it.
    size_t rest = 2;
    const InputUnit after = units[1];
    if (!after.function && after.code == kEsc) {
        if (!in_paste_) keys_.push_back(Key{KeyCode::Esc});
        rest = 1;  // the second Esc starts afresh
    } else if (!in_paste_) {
        keys_.push_back(key_of(after));  // Alt with a key counts as the key itself
    }
    for (size_t i = rest; i < units.size(); ++i) feed(units[i]);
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
