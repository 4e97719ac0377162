#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Engine strings are UTF-8 byte strings; "wide" text is UTF-16 in char16_t units. Every conversion here is strict:
// overlong forms, surrogates encoded in UTF-8, values above U+10FFFF, stray continuation bytes, truncated
// sequences and unpaired surrogates all make it fail.

// Result codes of convertUtf16ToUtf8, in the order of the Unicode reference conversion.
enum class ConversionResult : int32_t {
    OK = 0,               // the whole source was converted
    SOURCE_EXHAUSTED = 1, // the source ends inside a surrogate pair
    TARGET_EXHAUSTED = 2, // no room for the next code point's whole sequence
    SOURCE_ILLEGAL = 3,   // an unpaired surrogate (strict mode only)
};

// Converts UTF-16 units to UTF-8 bytes, advancing *sourceStart and *targetStart past what was converted. On an
// error both stay before the offending code point. In lenient mode (strict false) an unpaired surrogate is written
// as its own 3-byte sequence.
ConversionResult convertUtf16ToUtf8(const char16_t **sourceStart, const char16_t *sourceEnd, unsigned char **targetStart,
                                    unsigned char *targetEnd, bool strict);

// One UTF-8 sequence at s (s < end): its length, or 0 when it is malformed.
size_t decodeUtf8(const unsigned char *s, const unsigned char *end, char32_t &codePoint);
// Appends the UTF-8 sequence of a code point (at most U+10FFFF).
void appendUtf8(std::string &out, char32_t codePoint);
// The code points of UTF-8 text, each byte of a malformed sequence read as U+FFFD; and back.
std::u32string utf8ToCodePoints(const std::string &text);
std::string codePointsToUtf8(const std::u32string &codePoints);

// Whole-string conversions; false (and an emptied result) on malformed input.
bool utf8ToUtf16(const std::string &utf8, std::u16string &out);
bool utf16ToUtf8(const std::u16string &utf16, std::string &out);
bool isValidUtf8(const char *bytes, size_t length);
// UTF-16 units to UTF-8 that never fails: each unpaired surrogate becomes U+FFFD (EF BF BD) and the rest is kept.
std::string utf16ToUtf8Replacing(const char16_t *units, size_t count);

// The system's text conversions. The input ends at its first zero character; an empty input gives an empty
// result; a failed conversion gives an empty result (and a DEBUG line). The ANSI code page is UTF-8 on this system.
std::u16string utf8ToWide(const std::string &utf8);
std::string wideToUtf8(const std::u16string &wide);
std::string utf8ToAnsi(const std::string &utf8);

} // namespace qz
