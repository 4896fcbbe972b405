// Trimming of surrounding white space in UTF-8 text.
#include "util/trim.h"

#include <cstdint>

namespace kovalith {

namespace {

bool is_white_space(uint32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    switch (c) {
        case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes the well-formed sequence of `len` bytes at `p`; 0xFFFFFFFF when it is not one.
uint32_t decode(const unsigned char* p, size_t len) {
    if (len == 1) return p[0] < 0x80 ? p[0] : 0xFFFFFFFF;
    uint32_t c = 0;
    if (len == 2 && (p[0] & 0xE0) == 0xC0) c = p[0] & 0x1F;
    else if (len == 3 && (p[0] & 0xF0) == 0xE0) c = p[0] & 0x0F;
    else return 0xFFFFFFFF;  // every white space character is at most three bytes long
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = (c << 6) | (p[i] & 0x3F);
    }
    const uint32_t smallest = len == 2 ? 0x80 : 0x800;  // shorter forms are ill-formed
    return c < smallest ? 0xFFFFFFFF : c;
}

size_t lead_length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        const size_t len = lead_length(bytes[begin]);
        if (len == 0 || begin + len > end || !is_white_space(decode(bytes + begin, len))) break;
        begin += len;
    }
    while (end > begin) {
        size_t start = end - 1;
        while (start > begin && end - start < 3 && (bytes[start] & 0xC0) == 0x80) --start;
        const size_t len = end - start;
        if (lead_length(bytes[start]) != len || !is_white_space(decode(bytes + start, len))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kovalith
