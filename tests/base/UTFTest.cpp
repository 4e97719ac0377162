/*
 * Checks UTF-8 validation and the conversions between UTF-8 and UTF-16. The convenience functions
 * are tested for rejecting bad input as a whole, the pointer-based converter for its result code
 * and the place where it stops, and the replacing converter for repairing bad input. Validation is
 * also compared with a second decoder written here, over many short byte sequences, and a round
 * trip covers the scalar values from 1 up to U+10FFFF.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/UTF.h"

namespace {

using qz::ConversionResult;

TEST(UTFTest, RejectsMalformedUtf8) {
    const char *const bad[] = {
        "\xC0\x80",         "\xC1\xBF",          // overlong 2-byte
        "\xE0\x80\x80",     "\xE0\x9F\xBF",      // overlong 3-byte
        "\xF0\x80\x80\x80", "\xF0\x8F\xBF\xBF",  // overlong 4-byte
        "\xED\xA0\x80",     "\xED\xBF\xBF",      // surrogates
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",  // above U+10FFFF
        "\xF8\x88\x80\x80\x80", "\xFF",
        "\xC3",             "\xE2\x82",          // truncated
        "\xF0\x9F\x98",     "ok\xE2\x82",
        "\x80",             "a\xBF" "b",         // stray continuation
        "\xE2\x28\xA1",     "\xC3\xC3\xA9",      // broken continuation
    };
    for (const char *text : bad) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_FALSE(qz::isValidUtf8(text, strlen(text)));
        EXPECT_TRUE(qz::utf8ToWide(text).empty());
        EXPECT_TRUE(qz::utf8ToAnsi(text).empty());
        // The old content must be gone after a failure, so the output starts non-empty.
        std::u16string out = u"junk";
        EXPECT_FALSE(qz::utf8ToUtf16(text, out));
        EXPECT_TRUE(out.empty());
    }
}

// The cases sit on both sides of each change in encoded length and of the surrogate gap. U+FFFF is
// the last value in one unit; U+10000 is the first to need a pair, D800 DC00.
TEST(UTFTest, ConvertsBoundaryCodePoints) {
    const struct {
        const char *utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x7F", u"\u007F"},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", std::u16string{0xD800, 0xDC00}},
        {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},
        {"h\xC3\xA9llo \xE4\xB8\x96\xF0\x9F\x98\x80", u"h\u00E9llo \u4E16\U0001F600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
        EXPECT_EQ(qz::utf8ToWide(c.utf8), c.utf16);
        EXPECT_EQ(qz::wideToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(qz::utf8ToAnsi(c.utf8), c.utf8);
    }
}

// Reference rule written independently: decode any lead/continuation pattern loosely, then accept only the
// shortest form of a scalar value.
bool referenceValid(const unsigned char *s, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        // The leading bits give the length: 110 means two bytes, 1110 three and 11110 four.
        // Continuation bytes and F8 to FF give 0 and are rejected.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        // Keeps the payload bits of the lead byte: the mask is 1F, 0F or 07 for lengths 2, 3 and
        // 4. E4 B8 96 then builds up as 4, 138, 4E16 in hex.
        uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms are caught by comparing lengths: C0 80 decodes to 0, which needs one byte
        // but used two.
        size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (shortest != len || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

TEST(UTFTest, ValidationMatchesReferenceOnAllShortSequences) {
    unsigned char s[4];
    for (int a = 0; a < 256; ++a) {
        s[0] = static_cast<unsigned char>(a);
        ASSERT_EQ(qz::isValidUtf8(reinterpret_cast<char *>(s), 1), referenceValid(s, 1)) << a;
        for (int b = 0; b < 256; ++b) {
            s[1] = static_cast<unsigned char>(b);
            ASSERT_EQ(qz::isValidUtf8(reinterpret_cast<char *>(s), 2), referenceValid(s, 2)) << a << " " << b;
            // Leads below E0 take at most two bytes, so a third byte would just begin another
            // character. Skipping them keeps the loops short.
            if (a < 0xE0) continue;
            for (int c = 0; c < 256; ++c) {
                s[2] = static_cast<unsigned char>(c);
                ASSERT_EQ(qz::isValidUtf8(reinterpret_cast<char *>(s), 3), referenceValid(s, 3)) << a << " " << b << " " << c;
                if (a < 0xF0 || a > 0xF7) continue;
                // For four-byte leads the last byte is sampled at the edges of the continuation
                // range 80 to BF, as trying every value would multiply the work.
                for (int d : {0x00, 0x7F, 0x80, 0xBF, 0xC0}) {
                    s[3] = static_cast<unsigned char>(d);
                    ASSERT_EQ(qz::isValidUtf8(reinterpret_cast<char *>(s), 4), referenceValid(s, 4));
                }
            }
        }
    }
}

TEST(UTFTest, EveryScalarValueRoundTrips) {
    std::u16string wide;
    // Starts at 1 because the wide conversions stop at a zero unit.
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            wide += static_cast<char16_t>(cp);
        } else {
            // For U+1F600 the offset is F600: its upper bits give 3D, so D83D, and its lower ten
            // bits give 200, so DE00.
            wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    std::string utf8 = qz::wideToUtf8(wide);
    // An empty result is how the conversion reports failure.
    ASSERT_FALSE(utf8.empty());
    EXPECT_TRUE(qz::isValidUtf8(utf8.data(), utf8.size()));
    EXPECT_EQ(qz::utf8ToWide(utf8), wide);
}

TEST(UTFTest, WideConversionsStopAtZeroAndRejectLoneSurrogates) {
    // The explicit length puts the zero inside the string; a plain literal would end there and
    // test nothing.
    EXPECT_EQ(qz::utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(qz::wideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_TRUE(qz::utf8ToWide("").empty());
    EXPECT_TRUE(qz::utf8ToAnsi("").empty());
    // One unpaired surrogate empties the whole result, even when valid text such as the 'a' stands
    // next to it.
    for (const std::u16string &bad : {std::u16string{0xD800}, std::u16string{0xDC00, u'a'}, std::u16string{u'a', 0xD83D},
                                      std::u16string{0xD83D, u'x', 0xDE00}, std::u16string{0xDE00, 0xD83D}}) {
        EXPECT_TRUE(qz::wideToUtf8(bad).empty());
    }
}

// What one conversion did: its result code, how many source units it consumed and the bytes it
// wrote.
struct Conversion {
    ConversionResult result;
    size_t unitsRead;
    std::string bytes;
};

// Runs the converter on an output of exactly room bytes. It moves both pointers as it goes, so
// their distance from the start tells how much was read and written, also when it stops early.
Conversion convert(const std::u16string &in, size_t room, bool strict) {
    std::string out(room, '\0');
    const char16_t *source = in.data();
    auto *target = reinterpret_cast<unsigned char *>(out.data());
    auto *targetStart = target;
    ConversionResult r = qz::convertUtf16ToUtf8(&source, in.data() + in.size(), &target, targetStart + room, strict);
    out.resize(static_cast<size_t>(target - targetStart));
    return {r, static_cast<size_t>(source - in.data()), out};
}

// On a stop, source stays before the unit or pair that couldn't be converted. With room 4, 'a'
// leaves three bytes, too few for a pair, so one unit is read. Lenient mode encodes a lone
// surrogate as three bytes, but a high one at the end is reported as exhausted in both modes.
TEST(UTFTest, ReferenceUtf16ToUtf8Conversion) {
    const struct {
        const char *name;
        std::u16string in;
        size_t room;
        bool strict;
        ConversionResult result;
        size_t unitsRead;
        std::string bytes;
    } cases[] = {
        {"ascii", u"AB", 8, true, ConversionResult::OK, 2, "AB"},
        {"pair", std::u16string{0xD83D, 0xDE00}, 8, true, ConversionResult::OK, 2, "\xF0\x9F\x98\x80"},
        {"lone low strict", std::u16string{u'a', 0xDC00, u'b'}, 8, true, ConversionResult::SOURCE_ILLEGAL, 1, "a"},
        {"lone low lenient", std::u16string{0xDC00}, 8, false, ConversionResult::OK, 1, "\xED\xB0\x80"},
        {"high then other strict", std::u16string{0xD800, u'x'}, 8, true, ConversionResult::SOURCE_ILLEGAL, 0, ""},
        {"high then other lenient", std::u16string{0xD800, u'x'}, 8, false, ConversionResult::OK, 2, "\xED\xA0\x80x"},
        {"high at end", std::u16string{u'a', 0xD800}, 8, true, ConversionResult::SOURCE_EXHAUSTED, 1, "a"},
        {"high at end lenient", std::u16string{u'a', 0xD800}, 8, false, ConversionResult::SOURCE_EXHAUSTED, 1, "a"},
        {"no room for pair", std::u16string{u'a', 0xD83D, 0xDE00}, 4, true, ConversionResult::TARGET_EXHAUSTED, 1, "a"},
        {"no room for 2 bytes", u"\u00E9", 1, true, ConversionResult::TARGET_EXHAUSTED, 0, ""},
        {"exact room", u"\u00E9\u4E16", 5, true, ConversionResult::OK, 2, "\xC3\xA9\xE4\xB8\x96"},
        {"empty", u"", 0, true, ConversionResult::OK, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Conversion got = convert(c.in, c.room, c.strict);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.unitsRead, c.unitsRead);
        EXPECT_EQ(got.bytes, c.bytes);
    }
}

// After a bad unit, decoding resumes at the next one: in D800 D800 DC00 the first is replaced and
// the other two still form a pair. The length is passed in, so zero units don't end the text.
TEST(UTFTest, ReplacingConversionPutsUFFFDForEachUnpairedSurrogate) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        const char *name;
        std::u16string in;
        std::string out;
    } cases[] = {
        {"lone high inside", std::u16string{u'a', 0xD800, u'b'}, "a" + r + "b"},
        {"lone low inside", std::u16string{u'a', 0xDC00, u'b'}, "a" + r + "b"},
        {"high at the end", std::u16string{u'a', 0xD83D}, "a" + r},
        {"low at the start", std::u16string{0xDE00, u'a'}, r + "a"},
        {"pair in the wrong order", std::u16string{0xDE00, 0xD83D}, r + r},
        {"two highs, then a low", std::u16string{0xD800, 0xD800, 0xDC00}, r + "\xF0\x90\x80\x80"},
        {"pair", std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"zero units stay", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"byte-order mark stays", std::u16string{0xFEFF, u'A'}, "\xEF\xBB\xBF" "A"},
        {"empty", std::u16string(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qz::utf16ToUtf8Replacing(c.in.data(), c.in.size()), c.out);
        EXPECT_TRUE(qz::isValidUtf8(c.out.data(), c.out.size()));
    }
}

} // namespace
