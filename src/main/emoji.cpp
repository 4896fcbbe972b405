// Mapping of emoji to their atlas glyphs and the shrinking of colour emoji bitmaps.
#include "emoji.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "glyphs_in_use.h"
#include "util/text.h"

namespace kovalith {

namespace {

std::string remap_text(std::string_view text, bool tinted) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const Utf8Char c = utf8_decode_one(text.substr(i));
        if (!c.valid) {  // ill-formed: kept for the toolkit, which draws U+FFFD for it
            out += text[i];
            ++i;
            continue;
        }
        i += c.length;
        const char32_t cp = c.code_point;
        if (cp == 0xFE0F) continue;
        auto own = std::find_if(kEmoji.begin(), kEmoji.end(), [&](const EmojiGlyph& e) { return e.emoji == cp; });
        if (own != kEmoji.end()) {
            append_utf8(out, tinted ? tinted_glyph(*own) : own->glyph);
            continue;
        }
        append_utf8(out, use_character(cp));
    }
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
