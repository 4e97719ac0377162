/*
 * Turns enciphered bytes back into a plaintext buffer in one pass through memory copies. A key
 * shorter than 16 bytes is first padded into a temporary copy, then the data is copied into 32-bit
 * words and deciphered in place. The last word is then checked as a length before anything is
 * allocated for the result, so a null return leaves the caller nothing to free.
 */
#include "base/xxtea.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qz {

namespace {

static_assert(std::endian::native == std::endian::little, "the words are copied as they lie in memory");

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr uint32_t kKeySize = 16;

uint32_t readWord(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void decryptWords(uint32_t *v, uint32_t n, const uint32_t key[4]) {
    // Short inputs get more rounds: 32 for n = 2, but 6 once n exceeds 52. n must not be 0.
    uint32_t rounds = 6 + 52 / n;
    // Starts at the sum of the last enciphering round, modulo 2^32, and steps back to 0.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    uint32_t z = 0;
    // Captures by reference, so each call sees the current y, z and sum.
    auto mx = [&](uint32_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    do {
        uint32_t e = (sum >> 2) & 3;
        uint32_t p = n - 1;
        for (; p > 0; --p) {
            // Going from the end down, z is the left neighbour not yet changed in this round, and
            // y the right one just deciphered.
            z = v[p - 1];
            y = v[p] -= mx(p, e);
        }
        // p is 0 here; the left neighbour of the first word wraps round to the last.
        z = v[n - 1];
        y = v[0] -= mx(p, e);
        sum -= kDelta;
    } while (--rounds);
}

} // namespace

unsigned char *Xxtea::padKey(const unsigned char *key, uint32_t keyLength) {
    auto *padded = static_cast<unsigned char *>(calloc(kKeySize, 1));
    if (padded && key && keyLength > 0) memcpy(padded, key, keyLength < kKeySize ? keyLength : kKeySize);
    return padded;
}

unsigned char *Xxtea::decrypt(const unsigned char *data, uint32_t dataLength, const unsigned char *key,
                              uint32_t *retLength) {
    if (retLength) *retLength = 0;
    if (!data || dataLength == 0 || !key) return nullptr;

    // Widened to 64 bits so that adding 3 cannot wrap; 5 bytes give 2 words.
    const uint32_t n = static_cast<uint32_t>((static_cast<uint64_t>(dataLength) + 3) / 4);
    std::vector<uint32_t> words(n, 0);
    memcpy(words.data(), data, dataLength); // little-endian host; the last word is zero-filled past the data
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) k[i] = readWord(key + 4 * i);

    if (n >= 2) decryptWords(words.data(), n, k);

    // A plaintext length ending anywhere but in the word before the length word means a wrong key, damaged data
    // or data that was never enciphered.
    const uint64_t length = words[n - 1];
    const uint64_t m = static_cast<uint64_t>(n) * 4;
    // With n = 3, m is 12 and only lengths 5 to 8 pass. The 64-bit sums keep a huge length word
    // from wrapping into range.
    if (n < 2 || length + 7 < m || length + 4 > m) return nullptr;

    auto *plain = static_cast<unsigned char *>(malloc(static_cast<size_t>(length) + 1));
    if (!plain) return nullptr;
    memcpy(plain, words.data(), length);
    plain[length] = '\0';
    if (retLength) *retLength = static_cast<uint32_t>(length);
    return plain;
}

unsigned char *Xxtea::decryptWithKey(const unsigned char *data, uint32_t dataLength, const unsigned char *key,
                                     uint32_t keyLength, uint32_t *retLength) {
    if (retLength) *retLength = 0;
    if (keyLength >= kKeySize) return decrypt(data, dataLength, key, retLength);
    unsigned char *padded = padKey(key, keyLength);
    if (!padded) return nullptr;
    unsigned char *plain = decrypt(data, dataLength, padded, retLength);
    free(padded);
    return plain;
}

} // namespace qz
