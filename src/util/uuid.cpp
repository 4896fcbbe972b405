// Random UUIDs drawn from OpenSSL's secure random generator.
#include "util/uuid.h"

#include "util/text.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace kovalith {

std::string random_uuid_v4() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::fputs("secure random source failed\n", stderr);
        std::abort();
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text = hex_lower(bytes);
    for (const size_t at : {8, 13, 18, 23}) text.insert(at, 1, '-');  // 8-4-4-4-12
    return text;
}

}  // namespace kovalith
