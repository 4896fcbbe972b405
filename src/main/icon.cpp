// Decoding of the built-in program icon with stb_image.
#include "icon.h"

#include <cstring>

#include <stb_image.h>  // the decoder itself comes from Debian's libstb

namespace kovalith {

extern const uint8_t kIconPng[];
extern const size_t kIconPng_size;

std::span<const uint8_t> icon_png() { return {kIconPng, kIconPng_size}; }

std::optional<RgbaImage> decode_png(std::span<const uint8_t> png) {
    // stb_image accepts other formats by signature; only PNG is wanted here.
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (data == nullptr) return std::nullopt;
    RgbaImage image{width, height, std::vector<uint8_t>(data, data + static_cast<size_t>(width) * height * 4)};
    stbi_image_free(data);
    return image;
}

}  // namespace kovalith
