// Mapping of emoji to their atlas glyphs and the shrinking of colour emoji bitmaps.
#include "emoji.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "emoji_sequences.h"
#include "glyphs_in_use.h"
#include "text_order.h"
#include "util/text.h"

namespace kovalith {

namespace {

// Joiners, direction marks, embeddings, isolates, the byte-order mark (also the place a lam-alef ligature
// leaves) and tags draw nothing of their own.
bool invisible(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
           c == 0xFEFF || (c >= 0xE0000 && c <= 0xE007F);
}

// One line: emoji sequences the font has become one glyph each, the rest its characters, then drawn in
// their visual order with Arabic joined.
void remap_line(std::u32string_view text, bool tinted, std::string& out) {
    std::u32string line;        // one character per drawn unit: a sequence stands as its first character
    std::vector<ImWchar> fixed;  // the glyph of each unit, 0 where its character decides
    line.reserve(text.size());
    fixed.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = text[i];
        if (cp == 0xFE0F) {
            ++i;
            continue;
        }
        if (const size_t length = emoji_sequence_length(text, i)) {
            const std::u32string_view sequence = text.substr(i, length);
            if (const unsigned glyph = emoji_sequence_glyph(sequence)) {
                line.push_back(cp);
                fixed.push_back(use_emoji_sequence(sequence, glyph));
                i += length;
                continue;
            }
        }
        ++i;
        auto own = std::find_if(kEmoji.begin(), kEmoji.end(), [&](const EmojiGlyph& e) { return e.emoji == cp; });
        line.push_back(cp);
        fixed.push_back(own == kEmoji.end() ? 0 : tinted ? tinted_glyph(*own) : own->glyph);
    }
    const std::vector<int> order = visual_order(line);
    for (const int k : order) {
        if (fixed[k] != 0)
            append_utf8(out, fixed[k]);
        else if (!invisible(line[k]))
            append_utf8(out, use_character(line[k]));
    }
}

std::string remap_text(std::string_view text, bool tinted) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    const std::u32string chars = utf8_decode(text);  // an ill-formed part is drawn as U+FFFD
    for (size_t from = 0; from <= chars.size();) {
        size_t to = chars.find(U'\n', from);
        if (to == std::u32string::npos) to = chars.size();
        remap_line(std::u32string_view(chars).substr(from, to - from), tinted, out);
        if (to < chars.size()) out += '\n';
        from = to + 1;
    }
    make_new_glyphs();
    return out;
}

}  // namespace

std::string remap(std::string_view text) { return remap_text(text, false); }

std::string remap_tinted(std::string_view text) { return remap_text(text, true); }

ImWchar tinted_glyph(const EmojiGlyph& emoji) {
    return static_cast<ImWchar>(kFirstTintedGlyph + (&emoji - kEmoji.data()));
}

EmojiImage shrink_emoji(const uint8_t* bgra, int src_width, int src_height, int pitch, int width, int height) {
    EmojiImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    if (width <= 0 || height <= 0 || src_width <= 0 || src_height <= 0) return out;
    const double sx = static_cast<double>(src_width) / width;
    const double sy = static_cast<double>(src_height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[4] = {0, 0, 0, 0};  // premultiplied B, G, R and A, weighted by covered area
            double area = 0;
            for (int v = static_cast<int>(y0); v < std::min<int>(src_height, static_cast<int>(std::ceil(y1))); ++v) {
                const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = static_cast<int>(x0); u < std::min<int>(src_width, static_cast<int>(std::ceil(x1))); ++u) {
                    const double w = wy * (std::min<double>(u + 1, x1) - std::max<double>(u, x0));
                    const uint8_t* p = bgra + static_cast<size_t>(v) * pitch + static_cast<size_t>(u) * 4;
                    for (int k = 0; k < 4; ++k) sum[k] += w * p[k];
                    area += w;
                }
            }
            uint8_t* q = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
            if (area <= 0) continue;
            const double alpha = sum[3] / area;
            if (alpha <= 0) continue;
            // Un-premultiply: colour = premultiplied sum / alpha sum.
            q[0] = static_cast<uint8_t>(std::lround(std::min(255.0, sum[2] * 255.0 / sum[3])));
            q[1] = static_cast<uint8_t>(std::lround(std::min(255.0, sum[1] * 255.0 / sum[3])));
            q[2] = static_cast<uint8_t>(std::lround(std::min(255.0, sum[0] * 255.0 / sum[3])));
            q[3] = static_cast<uint8_t>(std::lround(std::min(255.0, alpha)));
        }
    }
    return out;
}

}  // namespace kovalith
