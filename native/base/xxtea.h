#pragma once

#include <cstdint>

namespace qz {

// Deciphering of script files enciphered with XXTEA (corrected Block TEA). The ciphertext is read as little-endian
// 32-bit words; after deciphering, the last word holds the plaintext length. Every result is a malloc'ed buffer
// with one terminating zero byte after the plaintext (the caller frees it), or null.
class Xxtea {
public:
    // Uses the first 16 key bytes, or the key padded with zeros to 16 bytes when it is shorter.
    static unsigned char *decryptWithKey(const unsigned char *data, uint32_t dataLength, const unsigned char *key,
                                         uint32_t keyLength, uint32_t *retLength);
    // key must hold 16 bytes.
    static unsigned char *decrypt(const unsigned char *data, uint32_t dataLength, const unsigned char *key,
                                  uint32_t *retLength);
    // A new malloc'ed 16-byte key: the given bytes (keyLength below 16) followed by zeros.
    static unsigned char *padKey(const unsigned char *key, uint32_t keyLength);
};

} // namespace qz
