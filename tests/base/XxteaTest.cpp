#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/xxtea.h"

namespace {

// Independent reference encipherment: the corrected Block TEA coding loop over little-endian words, with the
// plaintext length stored in an extra last word.
std::string referenceEncrypt(const std::string &plain, const std::string &key16) {
    std::vector<uint32_t> v((plain.size() + 3) / 4 + 1, 0);
    for (size_t i = 0; i < plain.size(); ++i) v[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(plain[i])) << (8 * (i % 4));
    v.back() = static_cast<uint32_t>(plain.size());
    uint32_t k[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 16; ++i) k[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(key16[i])) << (8 * (i % 4));

    const uint32_t n = static_cast<uint32_t>(v.size());
    if (n > 1) {
        uint32_t rounds = 6 + 52 / n;
        uint32_t sum = 0;
        uint32_t z = v[n - 1];
        uint32_t y = 0;
        do {
            sum += 0x9E3779B9;
            uint32_t e = (sum >> 2) & 3;
            uint32_t p = 0;
            for (; p < n - 1; ++p) {
                y = v[p + 1];
                z = v[p] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
            }
            y = v[0];
            z = v[n - 1] += (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z)));
        } while (--rounds);
    }
    std::string out(v.size() * 4, '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(v[i / 4] >> (8 * (i % 4)));
    return out;
}

struct Plain {
    bool ok;
    std::string bytes;
    bool terminated;
};

Plain decrypt(const std::string &cipher, const std::string &key) {
    uint32_t length = 777;
    unsigned char *plain = qz::Xxtea::decryptWithKey(reinterpret_cast<const unsigned char *>(cipher.data()),
                                                      static_cast<uint32_t>(cipher.size()),
                                                      reinterpret_cast<const unsigned char *>(key.data()),
                                                      static_cast<uint32_t>(key.size()), &length);
    if (!plain) {
        EXPECT_EQ(length, 0U);
        return {false, {}, false};
    }
    Plain result{true, std::string(reinterpret_cast<char *>(plain), length), plain[length] == '\0'};
    free(plain);
    return result;
}

std::string padded(const std::string &key) {
    std::string k = key.substr(0, 16);
    k.resize(16, '\0');
    return k;
}

TEST(XxteaTest, DecryptsReferenceCiphertexts) {
    const std::string key = "0123456789abcdef";
    std::string binary;
    for (int i = 0; i < 300; ++i) binary += static_cast<char>(i * 37);
    const std::string plains[] = {"a", "abc", "abcd", "abcde", "exactly8", "hello, script file",
                                  std::string(1000, 'z'), binary, std::string("\0\0\0\0\0", 5)};
    for (const std::string &plain : plains) {
        SCOPED_TRACE(plain.size());
        Plain got = decrypt(referenceEncrypt(plain, key), key);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.bytes, plain);
        EXPECT_TRUE(got.terminated);
    }
}

TEST(XxteaTest, ShortAndLongKeys) {
    const std::string plain = "var game = require('main');";
    const struct {
        const char *name;
        std::string key;
    } keys[] = {{"empty", ""}, {"5 bytes", "k3y05"}, {"15 bytes", "fifteen-bytes!!"}, {"20 bytes", "twenty-byte-key-1234"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        std::string cipher = referenceEncrypt(plain, padded(k.key));
        Plain got = decrypt(cipher, k.key);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.bytes, plain);
        // The same bytes given as a full 16-byte key decipher identically.
        EXPECT_EQ(decrypt(cipher, padded(k.key)).bytes, plain);
    }
    uint8_t *padKey = qz::Xxtea::padKey(reinterpret_cast<const unsigned char *>("abc"), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(padKey), 16), std::string("abc") + std::string(13, '\0'));
    free(padKey);
}

TEST(XxteaTest, RejectsWrongKeyShortAndPlainData) {
    const std::string key = "0123456789abcdef";
    const std::string cipher = referenceEncrypt("some script text that is long enough", key);
    EXPECT_FALSE(decrypt(cipher, "0123456789abcdeF").ok);
    // Damage in any word spreads through the whole block.
    std::string damaged = cipher;
    damaged[3] ^= 1;
    EXPECT_FALSE(decrypt(damaged, key).ok);

    for (size_t size = 0; size <= 4; ++size) EXPECT_FALSE(decrypt(std::string(size, '\x05'), key).ok) << size;
    EXPECT_FALSE(decrypt("console.log('not enciphered');", key).ok);
}

} // namespace
