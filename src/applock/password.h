// The app-lock password: salted, iterated SHA-256 digest and its check.
#pragma once

#include "applock/applock_config.h"

#include <string>

namespace kovalith {

// The digest of "salt:password" (UTF-8 bytes) under SHA-256, then 100000 further SHA-256 rounds, each
// over the previous 32-byte digest; the result is 64 lower-case hexadecimal characters.
std::string hash_password(const std::string& salt, const std::string& password);

// Gives the record a new random salt (a UUID version 4) and the digest of `password` under it.
// The locked applications stay as they are; nothing is written to disk.
void set_password(AppLockConfig& config, const std::string& password);

// True when `attempt` is the stored password. The digest is always computed, even when no password is
// stored; an empty stored digest never verifies, and the comparison does not stop at the first difference.
bool verify_password(const AppLockConfig& config, const std::string& attempt);

}  // namespace kovalith
