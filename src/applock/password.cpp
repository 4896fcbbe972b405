// Salted, iterated SHA-256 password digests through one reused OpenSSL digest context.
#include "applock/password.h"

#include "util/text.h"
#include "util/uuid.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kovalith {

namespace {

// Every stored digest depends on this count; changing it makes verify_password reject every
// password saved before.
constexpr int kExtraRounds = 100000;

// Ends the program instead of returning, so no caller ever receives a digest built from a failed
// step.
[[noreturn]] void digest_failed() {
    std::fputs("SHA-256 digest failed\n", stderr);
    std::abort();
}

// Deleters that release the fetched algorithm and the context when hash_password returns.
struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

}  // namespace

std::string hash_password(const std::string& salt, const std::string& password) {
    // The salt and the password are joined with ":" before the first digest.
    const std::string joined = salt + ":" + password;
    std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!md || !ctx) digest_failed();

    // SHA-256 yields 32 bytes; the first digest's length is checked against this size.
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), joined.data(), joined.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != sizeof digest) {
        digest_failed();
    }
    // Each round resets the same context and hashes the previous 32 bytes into the same buffer,
    // reusing one context instead of making 100000.
    for (int round = 0; round < kExtraRounds; ++round) {
        if (EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), digest, sizeof digest) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
            digest_failed();
        }
    }

    // The 32 bytes become 64 lower-case hex characters, the form that verify_password compares
    // against.
    return hex_lower(digest);
}

void set_password(AppLockConfig& config, const std::string& password) {
    // A fresh salt on each call gives the same password a different digest each time it is set.
    config.salt = random_uuid_v4();
    config.password_hash = hash_password(config.salt, password);
}

bool verify_password(const AppLockConfig& config, const std::string& attempt) {
    // Computed before the checks below, so a record without a password still costs the full 100000
    // rounds.
    const std::string computed = hash_password(config.salt, attempt);
    if (config.password_hash.empty()) return false;
    if (computed.size() != config.password_hash.size()) return false;
    // XOR differences are OR-ed together over every character with no early exit; the result is
    // zero only when all characters match.
    unsigned char difference = 0;
    for (size_t i = 0; i < computed.size(); ++i) {
        difference |= static_cast<unsigned char>(computed[i] ^ config.password_hash[i]);
    }
    return difference == 0;
}

}  // namespace kovalith
