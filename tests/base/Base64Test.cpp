/*
 * Checks the Base64 decoder on hand-written inputs, on a round trip through all 256 byte values
 * and through the variant that allocates its output. The first two tests share a helper that
 * captures stderr while decoding, so the result code, the bytes and the diagnostic are judged
 * together. The allocating test captures stderr itself for its failing input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Base64.h"

namespace {

const char kIncomplete[] = "base64Decode: encoding incomplete: at least 2 bits missing\n";

struct Decoded {
    int result;
    std::string bytes;
    std::string stderrText;
};

Decoded decode(const std::string &input) {
    // Three bytes for each full group of four characters, plus one so that empty input still has a
    // buffer: 8 characters give 7. The 0xAA fill makes bytes that were counted but not written
    // show up in the comparison.
    std::string out(input.size() / 4 * 3 + 1, '\xAA');
    // No case expects this length, so a decoder that leaves it unset yields a 12345-byte string
    // and fails.
    uint32_t length = 12345;
    testing::internal::CaptureStderr();
    int result = qz::base64Decode(reinterpret_cast<const unsigned char *>(input.data()), static_cast<uint32_t>(input.size()),
                                  reinterpret_cast<unsigned char *>(out.data()), &length);
    std::string err = testing::internal::GetCapturedStderr();
    out.resize(length);
    return {result, out, err};
}

TEST(Base64Test, DecodesGoodAndMalformedInput) {
    const struct {
        const char *input;
        int result;
        std::string bytes;
    } cases[] = {
        {"QUJD", 0, "ABC"},
        {"QUI=", 0, "AB"},
        {"QQ==", 0, "A"},
        {"QU JD", 0, "ABC"},
        {"QUJD\r\nRA==", 0, "ABCD"},
        {"QUJDRA", 0, "ABC"},            // an incomplete last group is dropped
        {"QUJD=RUZH", 0, "ABC"},          // nothing after the first padding is read
        {"QQ==QUJD", 0, "A"},
        {"", 0, ""},
        {"!!!*", 0, ""},
        {"AP8A/w+/", 0, std::string("\x00\xFF\x00\xFF\x0F\xBF", 6)},
        {"Q===", 1, ""},                  // a single character before the padding: 2 bits missing
        {"QUJDR===", 1, "ABC"},           // the bytes decoded so far are kept
        {"QUJD-_", 0, "ABC"},             // URL-safe characters are not in the alphabet
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        Decoded d = decode(c.input);
        EXPECT_EQ(d.result, c.result);
        EXPECT_EQ(d.bytes, c.bytes);
        EXPECT_EQ(d.stderrText, c.result == 1 ? kIncomplete : "");
    }
}

TEST(Base64Test, DecodesEveryByteValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Independent encoder for the round trip.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < all.size(); i += 3) {
        // Packs up to three bytes into 24 bits, the first one highest. As 256 = 85 * 3 + 1, the
        // last group holds one byte and ends in "==".
        uint32_t n = static_cast<unsigned char>(all[i]) << 16;
        size_t left = all.size() - i;
        if (left > 1) n |= static_cast<unsigned char>(all[i + 1]) << 8;
        if (left > 2) n |= static_cast<unsigned char>(all[i + 2]);
        encoded += alphabet[(n >> 18) & 63];
        encoded += alphabet[(n >> 12) & 63];
        encoded += left > 1 ? alphabet[(n >> 6) & 63] : '=';
        encoded += left > 2 ? alphabet[n & 63] : '=';
        // Breaks the line after every 19 groups, or 76 characters: i moves in steps of 3, and i =
        // 54 is the 19th group.
        if (i % 57 == 54) encoded += '\n';
    }
    Decoded d = decode(encoded);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.bytes, all);
}

TEST(Base64Test, AllocReturnsOwnedBufferOrNull) {
    unsigned char *out = nullptr;
    const char good[] = "SGVsbG8sIHdvcmxkIQ==";
    uint32_t length = qz::base64DecodeAlloc(reinterpret_cast<const unsigned char *>(good), sizeof(good) - 1, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), length), "Hello, world!");
    free(out);

    const char bad[] = "QUJDR===";
    testing::internal::CaptureStderr();
    // A non-null start value proves that the failing call itself stores null. Unlike the plain
    // decoder, which keeps "ABC" for this input, this variant hands out nothing.
    out = reinterpret_cast<unsigned char *>(0x1);
    length = qz::base64DecodeAlloc(reinterpret_cast<const unsigned char *>(bad), sizeof(bad) - 1, &out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kIncomplete);
    EXPECT_EQ(length, 0U);
    EXPECT_EQ(out, nullptr);
}

} // namespace
