/*
 * Turns base64 text into bytes through a 256-entry lookup table built at compile time.
 * base64Decode gathers six bits per character and writes three bytes for every four characters;
 * base64DecodeAlloc sizes a buffer, runs it and frees the buffer on failure.
 */
#include "base/Base64.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace qz {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kInvalid = -1;

constexpr std::array<int8_t, 256> makeValues() {
    std::array<int8_t, 256> values{};
    for (auto &v : values) v = kInvalid;
    // Stops at 64 so that the literal's terminating null stays invalid.
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}

constexpr std::array<int8_t, 256> kValues = makeValues();

} // namespace

int base64Decode(const unsigned char *in, uint32_t inLength, unsigned char *out, uint32_t *outLength) {
    uint32_t written = 0;
    uint32_t bits = 0;  // accumulator of the current group
    int inGroup = 0;    // characters in the current group
    int result = 0;
    for (uint32_t i = 0; i < inLength; ++i) {
        unsigned char c = in[i];
        if (c == '=') {
            switch (inGroup) {
                case 1:
                    fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
                    result = 1;
                    break;
                // Two characters carry 12 bits, of which the low 4 are filler: "QQ==" gives 1040,
                // and 1040 >> 4 is 65, "A".
                case 2: out[written++] = static_cast<unsigned char>(bits >> 4); break;
                case 3:
                    // Three characters carry 18 bits with 2 of filler: "QUI=" gives 66824, which
                    // yields 65 and 66, "AB". The casts keep the low 8 bits.
                    out[written++] = static_cast<unsigned char>(bits >> 10);
                    out[written++] = static_cast<unsigned char>(bits >> 2);
                    break;
                default: break;
            }
            break; // nothing after the first padding character is read
        }
        int value = kValues[c];
        // Skipped characters don't count towards the group, so a line break may fall inside one.
        if (value == kInvalid) continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        if (++inGroup == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            inGroup = 0;
        }
    }
    if (outLength) *outLength = written;
    return result;
}

uint32_t base64DecodeAlloc(const unsigned char *in, uint32_t inLength, unsigned char **out) {
    *out = static_cast<unsigned char *>(malloc(inLength / 4 * 3 + 1));
    // The extra byte in the size covers a short last group: "QQ=" has length 3, so 3 / 4 * 3 is 0,
    // yet it decodes to one byte. It also keeps the request above zero for empty input.
    if (!*out) return 0;
    uint32_t length = 0;
    if (base64Decode(in, inLength, *out, &length) != 0) {
        free(*out);
        *out = nullptr;
        return 0;
    }
    return length;
}

} // namespace qz
