// The program icon: the PNG carried inside the binary and its decoded pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovalith {

// Straight (not premultiplied) 8-bit RGBA pixels, row by row from the top.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// The PNG bytes of the program icon as built into the program.
std::span<const uint8_t> icon_png();

// Decodes PNG bytes into RGBA pixels; nothing when the bytes are not a PNG image.
std::optional<RgbaImage> decode_png(std::span<const uint8_t> png);

}  // namespace kovalith
