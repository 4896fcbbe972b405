// Mapping of emoji to their atlas glyphs and the shrinking of colour emoji bitmaps.
#include "emoji.h"

#include <algorithm>
#include <cmath>

namespace kovalith {

namespace {
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

std::string remap(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only four-byte sequences (above U+FFFF) and U+FE0F (EF B8 8F) change; the rest is copied.
        if (lead == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB8 &&
            static_cast<unsigned char>(text[i + 2]) == 0x8F) {
            i += 3;
            continue;
        }
        if ((lead & 0xF8) == 0xF0) {
            bool valid = i + 4 <= text.size();
            for (size_t k = 1; valid && k < 4; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                const char32_t cp = (char32_t(lead & 0x07) << 18) | (char32_t(text[i + 1] & 0x3F) << 12) |
                                    (char32_t(text[i + 2] & 0x3F) << 6) | char32_t(text[i + 3] & 0x3F);
                auto hit = std::find_if(kEmoji.begin(), kEmoji.end(), [&](const EmojiGlyph& e) { return e.emoji == cp; });
                if (hit != kEmoji.end()) {
                    append_utf8(out, hit->glyph);
                    i += 4;
                    continue;
                }
            }
        }
        out += text[i];
        ++i;
    }
    return out;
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
