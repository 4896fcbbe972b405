// The record of the characters the shown texts bring.
#include "glyphs_in_use.h"

#include <algorithm>
#include <bitset>
#include <mutex>

#include "emoji.h"

namespace kovalith {

namespace {

struct Record {
    std::mutex mutex;
    std::bitset<0x10000> known;  // the interface's ranges and emoji, and every character recorded
    std::vector<ImWchar> text;
    std::vector<NameEmoji> emoji;
    bool changed = false;

    Record() {
        for (const ImWchar* r = kTextRanges; r[0] != 0; r += 2)
            for (unsigned c = r[0]; c <= r[1]; ++c) known.set(c);
        for (const EmojiGlyph& e : kEmoji)
            if (e.emoji <= 0xFFFF) known.set(e.emoji);
    }
};

Record& record() {
    static Record r;
    return r;
}

}  // namespace

ImWchar use_character(char32_t c) {
    Record& r = record();
    if (c <= 0xFFFF) {
        // Control characters have no glyph; private-use ones are the atlas's own (a text drawn twice);
        // Latin-1 is always in the interface's ranges, so most characters of a frame take no lock.
        if (c <= 0xFF || (c >= 0xE000 && c <= 0xF8FF)) return static_cast<ImWchar>(c);
        std::lock_guard lock(r.mutex);
        if (!r.known.test(c)) {
            r.known.set(c);
            r.text.insert(std::upper_bound(r.text.begin(), r.text.end(), c), static_cast<ImWchar>(c));
            r.changed = true;
        }
        return static_cast<ImWchar>(c);
    }
    std::lock_guard lock(r.mutex);
    auto hit = std::find_if(r.emoji.begin(), r.emoji.end(), [&](const NameEmoji& e) { return e.emoji == c; });
    if (hit != r.emoji.end()) return hit->glyph;
    const size_t slot = kFirstNameEmojiGlyph + r.emoji.size();
    if (slot >= kNameEmojiGlyphEnd) return 0xFFFD;
    r.emoji.push_back({c, static_cast<ImWchar>(slot)});
    r.changed = true;
    return static_cast<ImWchar>(slot);
}

void glyphs_in_text(std::string_view text) { remap(text); }

bool glyphs_changed() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return r.changed;
}

GlyphsInUse glyphs_in_use() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.changed = false;
    return {r.text, r.emoji};
}

}  // namespace kovalith
