// Finding emoji sequences in a text and asking the colour emoji font, through HarfBuzz, for their glyph.
#include "emoji_sequences.h"

#include <map>
#include <mutex>

#include <hb.h>

#include "platform/font_files.h"

namespace kovalith {

namespace {

// Flags are pairs of regional indicators; skin tones and tag characters only extend a sequence and
// never start one here.
bool regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool tag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool keycap_base(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'#' || c == U'*'; }

// The colour emoji font as HarfBuzz reads it, opened on first use; null when it is not installed.
struct EmojiShaper {
    // Guards `answers`; `font` is written only by the constructor, so it is read before locking.
    std::mutex mutex;
    hb_font_t* font = nullptr;
    // The transparent `std::less<>` lets `find` take a `u32string_view` without building a string.
    std::map<std::u32string, unsigned, std::less<>> answers;

    // The face keeps its own reference to the blob, so the blob is released at once; a file with
    // no glyphs leaves `font` null, like a missing font.
    EmojiShaper() {
        const auto file = font_file("Noto Color Emoji");
        if (!file) return;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file->c_str());
        if (blob == nullptr) return;
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        if (hb_face_get_glyph_count(face) > 0) font = hb_font_create(face);
        hb_face_destroy(face);
    }
    ~EmojiShaper() {
        if (font != nullptr) hb_font_destroy(font);
    }

    // Gives a glyph only when the whole sequence shapes to exactly one glyph; a pair of regional
    // indicators the font has no flag for shapes to two glyphs and gives 0.
    unsigned shape(std::u32string_view sequence) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(sequence.data()),
                            static_cast<int>(sequence.size()), 0, static_cast<int>(sequence.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const unsigned glyph = count == 1 ? info[0].codepoint : 0;
        hb_buffer_destroy(buffer);
        return glyph;
    }
};

// Opened on the first call only, from whichever thread makes it; a function-local static is
// initialised once, thread-safely.
EmojiShaper& shaper() {
    static EmojiShaper s;
    return s;
}

}  // namespace

size_t emoji_sequence_length(std::u32string_view text, size_t at) {
    if (at >= text.size()) return 0;
    const char32_t first = text[at];
    if (regional_indicator(first))
        return at + 1 < text.size() && regional_indicator(text[at + 1]) ? 2 : 0;
    // Example: '1', U+FE0F, U+20E3 gives k = at + 2 and a length of 3; '1' followed by a letter
    // gives 0.
    if (keycap_base(first)) {
        size_t k = at + 1;
        if (k < text.size() && text[k] == 0xFE0F) ++k;
        return k < text.size() && text[k] == 0x20E3 ? k + 1 - at : 0;
    }
    // Plain ASCII and Latin-1 below U+00A9 never start a sequence; nor can a joiner or a
    // presentation selector.
    if (first < 0x00A9 || first == 0x200D || first == 0xFE0F) return 0;
    size_t end = at + 1, parts = 1;
    while (end < text.size()) {
        const char32_t c = text[end];
        if (c == 0xFE0F) {
            ++end;
        } else if (skin_tone(c) || tag(c) || c == 0x20E3) {
            ++end;
            ++parts;
        } else if (c == 0x200D && end + 1 < text.size() && text[end + 1] != 0x200D) {
            end += 2;
            parts += 2;
        } else {
            break;
        }
    }
    // A character with only U+FE0F after it stays at one part and gives 0.
    return parts >= 2 ? end - at : 0;
}

unsigned emoji_sequence_glyph(std::u32string_view sequence) {
    EmojiShaper& s = shaper();
    if (s.font == nullptr || sequence.empty()) return 0;
    std::lock_guard lock(s.mutex);
    // Zero answers are cached too, so a sequence the font cannot draw is shaped only once.
    if (auto hit = s.answers.find(sequence); hit != s.answers.end()) return hit->second;
    const unsigned glyph = s.shape(sequence);
    s.answers.emplace(std::u32string(sequence), glyph);
    return glyph;
}

}  // namespace kovalith
