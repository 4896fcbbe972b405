#include "applock/password.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>

namespace kovalith {

namespace {

// The digest computed the plain way: OpenSSL's one-shot SHA256 in a loop.
std::string reference_hash(const std::string& salt, const std::string& password) {
    const std::string joined = salt + ":" + password;
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), d);
    for (int i = 0; i < 100000; ++i) SHA256(d, sizeof d, d);
    std::string hex;
    char two[3];
    for (unsigned char byte : d) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

bool is_lower_hex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

TEST(HashPassword, KnownAnswers) {
    // Expected values computed outside this code base (Python hashlib) and by the plain loop.
    const struct {
        std::string salt, password, digest;
    } cases[] = {
        {"6f1c2d3e-0a4b-4c5d-8e9f-112233445566", "Gizli \xC5\x9F" "ifre 1",
         "39fb94688100964f880fef32720718887e5f9595025e73f42d234c8a6c02403e"},
        {"", "", "83fc6e7274ff5cd5b110bf951fe1f335bc5f0452392f2b1a11a351067eb30520"},
        {"\xEF\xBB\xBF" "abc", "parola", "0d47557f39cb3268bfefbd25f098e4c036444919bcd5cf3f2ea84a107131e570"},
    };
    for (const auto& c : cases) {
        const std::string got = hash_password(c.salt, c.password);
        EXPECT_EQ(got, c.digest) << "salt " << testing::PrintToString(c.salt);
        EXPECT_EQ(got, reference_hash(c.salt, c.password));
    }
    // The colon joins the two texts: moving it changes the digest.
    EXPECT_NE(hash_password("ab", "c"), hash_password("a", "bc"));
    EXPECT_EQ(hash_password("", "x"), reference_hash("", "x"));
}

TEST(SetPassword, FreshSaltEachTimeAndListUntouched) {
    AppLockConfig config;
    config.locked_apps = {"/Applications/Foo.app", "/Applications/Bar.app"};
    set_password(config, "parola12");
    const AppLockConfig first = config;

    ASSERT_EQ(first.salt.size(), 36u);
    EXPECT_EQ(first.salt[14], '4') << first.salt;
    ASSERT_EQ(first.password_hash.size(), 64u);
    EXPECT_TRUE(is_lower_hex(first.password_hash)) << first.password_hash;
    EXPECT_EQ(first.password_hash, hash_password(first.salt, "parola12"));
    EXPECT_TRUE(verify_password(first, "parola12"));

    set_password(config, "parola12");
    EXPECT_NE(config.salt, first.salt);
    EXPECT_NE(config.password_hash, first.password_hash);
    EXPECT_TRUE(verify_password(config, "parola12"));
    EXPECT_EQ(config.locked_apps, first.locked_apps);
}

TEST(VerifyPassword, AcceptsOnlyTheExactStoredDigest) {
    AppLockConfig config;
    set_password(config, "doğru şifre");
    const std::string good = config.password_hash;
    std::string upper = good;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The same digest with one hexadecimal digit changed, at the last and at the first place.
    const auto changed_at = [&](size_t at) {
        std::string text = good;
        text[at] = text[at] == '0' ? '1' : '0';
        return text;
    };

    const struct {
        std::string stored, attempt;
        bool ok;
    } cases[] = {
        {good, "doğru şifre", true},
        {good, "doğru şifre ", false},
        {good, "", false},
        {good.substr(0, 63), "doğru şifre", false},  // hand-edited digest of the wrong length
        {good + "0", "doğru şifre", false},
        {changed_at(63), "doğru şifre", false},  // only the last digit differs
        {changed_at(0), "doğru şifre", false},
        {upper, "doğru şifre", false},
        {"", "", false},  // no password stored: nothing verifies, the empty attempt included
        {"", "doğru şifre", false},
    };
    for (const auto& c : cases) {
        AppLockConfig probe = config;
        probe.password_hash = c.stored;
        EXPECT_EQ(verify_password(probe, c.attempt), c.ok)
            << "stored " << testing::PrintToString(c.stored) << ", attempt " << testing::PrintToString(c.attempt);
    }
}

TEST(VerifyPassword, EmptySaltAndByteOrderMarkInSalt) {
    // A file whose first line is empty: the attempt is hashed with the empty salt (text ":password").
    AppLockConfig no_salt;
    no_salt.password_hash = reference_hash("", "parola");
    EXPECT_TRUE(verify_password(no_salt, "parola"));

    // A byte-order mark that ended up in front of the salt makes the stored password fail.
    AppLockConfig config;
    set_password(config, "parola");
    AppLockConfig marked = config;
    marked.salt = "\xEF\xBB\xBF" + config.salt;
    EXPECT_FALSE(verify_password(marked, "parola"));
}

}  // namespace kovalith
