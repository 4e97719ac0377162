/*
 * Builds in memory the two layers of a compiled script, so that tests need no files made
 * beforehand. For a compressed script the caller runs gzipBytes() first and enciphers its result,
 * since the loader undoes the layers in the opposite order.
 */
#pragma once

// Fixture makers for script loading: ".jsc" content enciphered the way the build tools do it, and gzip data.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qz::testing {

// XXTEA with the plaintext length in an extra last word, little-endian, key zero-padded to 16 bytes.
inline std::string encipherScript(const std::string &plain, const std::string &key) {
    const uint32_t delta = 0x9E3779B9;
    uint32_t k[4] = {0, 0, 0, 0};
    std::memcpy(k, key.data(), key.size() < 16 ? key.size() : 16);
    // Rounds up to whole words and adds one for the length: 22 bytes of text give 6 + 1 = 7 words,
    // so 28 bytes come out, after 6 + 52 / 7 = 13 rounds.
    const size_t n = (plain.size() + 3) / 4 + 1;
    std::vector<uint32_t> v(n, 0);
    std::memcpy(v.data(), plain.data(), plain.size());
    v[n - 1] = static_cast<uint32_t>(plain.size());
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y = 0;
    // Captures by reference: each call reads the current sum, y and z, so y must be set before it.
    auto mx = [&](uint32_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
    };
    do {
        sum += delta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(p, e);
        }
        // The last word's right-hand neighbour is the first word, already changed in this round.
        y = v[0];
        z = v[n - 1] += mx(p, e);
    } while (--rounds);
    return std::string(reinterpret_cast<const char *>(v.data()), n * 4);
}

inline std::string gzipBytes(const std::string &plain) {
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflate() is called only once, so everything must fit; short text can grow.
    std::string out(plain.size() + 128, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace qz::testing
