/*
 * Converts text between UTF-8, UTF-16 and code points. decodeUtf8 and appendUtf8 handle one code
 * point each and the whole-string functions loop over them; only convertUtf16ToUtf8 encodes its
 * UTF-8 bytes itself, into a caller's buffer with positions it can resume from. The strict
 * whole-string conversions stop at the first malformed sequence and empty their result, while
 * utf8ToCodePoints and utf16ToUtf8Replacing put in U+FFFD and go on. The wide and ANSI helpers at
 * the end add a cut at the first zero character and a log line to the strict conversions. No state
 * is kept between calls.
 */
#include "base/UTF.h"

#include <cerrno>

#include "base/Log.h"

namespace qz {

namespace {

constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kHighSurrogateLast = 0xDBFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t u) { return u >= kHighSurrogateFirst && u <= kHighSurrogateLast; }
bool isLowSurrogate(char32_t u) { return u >= kLowSurrogateFirst && u <= kLowSurrogateLast; }

} // namespace

// The lead byte fixes the length and the top bits of the value, and each further byte adds six
// bits: E2 82 AC builds 0x2, 0x82, then 0x20AC. codePoint is written only on success.
size_t decodeUtf8(const unsigned char *s, const unsigned char *end, char32_t &codePoint) {
    unsigned char lead = s[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    // Lowest and highest allowed second byte per lead, which rules out overlong forms, UTF-8-encoded surrogates
    // and values above U+10FFFF in one comparison.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // E0 9F BF would spell U+07FF, which fits in two bytes, so the second byte starts at A0.
        if (lead == 0xE0) low = 0xA0;
        // ED A0 80 would spell U+D800, the first surrogate.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        // F0 8F BF BF would spell U+FFFF, which fits in three bytes; F4 90 80 80, ruled out below,
        // would spell U+110000.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0; // continuation byte, C0/C1 (always overlong) or F5..FF
    }
    // Has to precede the read of s[1], since the text may end right after the lead byte.
    if (static_cast<size_t>(end - s) < length) return 0;
    if (s[1] < low || s[1] > high) return 0;
    value = (value << 6) | (s[1] & 0x3F);
    for (size_t i = 2; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    codePoint = value;
    return length;
}

// Does no checking of its own: a surrogate passed in comes out as a three-byte sequence that
// decodeUtf8 rejects. U+20AC gives E2 82 AC.
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string utf8ToCodePoints(const std::string &text) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = s + text.size();
    while (s < end) {
        char32_t cp = 0;
        const size_t length = decodeUtf8(s, end, cp);
        out += length == 0 ? char32_t{0xFFFD} : cp;
        // Stepping a single byte after a failure keeps the loop moving and retries at the next
        // byte, so a text ending in the truncated pair E2 82 yields two U+FFFD.
        s += length == 0 ? 1 : length;
    }
    return out;
}

std::string codePointsToUtf8(const std::u32string &codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) appendUtf8(out, cp);
    return out;
}

ConversionResult convertUtf16ToUtf8(const char16_t **sourceStart, const char16_t *sourceEnd, unsigned char **targetStart,
                                    unsigned char *targetEnd, bool strict) {
    static constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    ConversionResult result = ConversionResult::OK;
    // The work is done on local cursors; each exit from the loop reaches the write-back at the
    // end, so the caller sees the progress made before an error too.
    const char16_t *source = *sourceStart;
    unsigned char *target = *targetStart;
    while (source < sourceEnd) {
        const char16_t *oldSource = source;
        char32_t ch = *source++;
        if (isHighSurrogate(ch)) {
            if (source < sourceEnd) {
                char32_t ch2 = *source;
                if (isLowSurrogate(ch2)) {
                    // Each half carries ten bits: D83D DE00 gives 0xF400 + 0x200 + 0x10000 =
                    // 0x1F600.
                    ch = ((ch - kHighSurrogateFirst) << 10) + (ch2 - kLowSurrogateFirst) + 0x10000;
                    ++source;
                } else if (strict) {
                    // In lenient mode this branch is skipped: ch stays the lone surrogate and the
                    // unit after it is left for the next round.
                    --source;
                    result = ConversionResult::SOURCE_ILLEGAL;
                    break;
                }
            } else {
                // Applies in both modes, because the other half may come with the caller's next
                // block of input.
                --source;
                result = ConversionResult::SOURCE_EXHAUSTED;
                break;
            }
        } else if (strict && isLowSurrogate(ch)) {
            --source;
            result = ConversionResult::SOURCE_ILLEGAL;
            break;
        }
        size_t bytesToWrite = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // A sequence is written whole or not at all. Going back to oldSource gives up one unit or
        // both halves of a pair, so a retry with more room starts at the same code point.
        if (static_cast<size_t>(targetEnd - target) < bytesToWrite) {
            source = oldSource;
            result = ConversionResult::TARGET_EXHAUSTED;
            break;
        }
        target += bytesToWrite;
        switch (bytesToWrite) { // written back to front
            // The mask sets bit 7 and clears bit 6, which leaves the low six bits as a
            // continuation byte. For U+20AC this writes AC, then 82, and leaves 2 for the lead
            // byte, 2 | E0 = E2.
            case 4: *--target = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 3: *--target = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 2: *--target = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 1: *--target = static_cast<unsigned char>(ch | kFirstByteMark[bytesToWrite]); break;
            default: break;
        }
        // The switch has walked target back to the start of the sequence, so it is moved past the
        // sequence again.
        target += bytesToWrite;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Zero bytes count as ordinary characters here, and a length of 0 is valid.
bool isValidUtf8(const char *bytes, size_t length) {
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *end = s + length;
    while (s < end) {
        char32_t cp = 0;
        size_t n = decodeUtf8(s, end, cp);
        if (n == 0) return false;
        s += n;
    }
    return true;
}

bool utf8ToUtf16(const std::string &utf8, std::u16string &out) {
    out.clear();
    // No sequence gives more units than it has bytes; four bytes become two units.
    out.reserve(utf8.size());
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *end = s + utf8.size();
    while (s < end) {
        char32_t cp = 0;
        size_t n = decodeUtf8(s, end, cp);
        if (n == 0) {
            out.clear();
            return false;
        }
        s += n;
        if (cp >= 0x10000) {
            // The reverse of the pairing sum: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
            // 0x3D give D83D and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(kHighSurrogateFirst + (cp >> 10));
            out += static_cast<char16_t>(kLowSurrogateFirst + (cp & 0x3FF));
        } else {
            // decodeUtf8 has refused encoded surrogates, so this unit is never half of a pair.
            out += static_cast<char16_t>(cp);
        }
    }
    return true;
}

namespace {

// UTF-16 to UTF-8; an unpaired surrogate fails the conversion or, when `replace` is set, becomes U+FFFD.
bool convertUnits(const char16_t *units, size_t count, std::string &out, bool replace) {
    constexpr char32_t kReplacement = 0xFFFD;
    out.clear();
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t ch = units[i];
        // The bounds test comes before the look at the next unit; a high surrogate in last place
        // therefore counts as unpaired.
        if (isHighSurrogate(ch) && i + 1 < count && isLowSurrogate(units[i + 1])) {
            ch = ((ch - kHighSurrogateFirst) << 10) + (units[++i] - kLowSurrogateFirst) + 0x10000;
        } else if (isHighSurrogate(ch) || isLowSurrogate(ch)) {
            if (!replace) {
                out.clear();
                return false;
            }
            // Only this one unit is replaced. D800 0041 gives EF BF BD 41, the second unit being
            // read on its own.
            ch = kReplacement;
        }
        static_assert(kMaxCodePoint == 0x10FFFF); // a surrogate pair never exceeds it
        appendUtf8(out, ch);
    }
    return true;
}

} // namespace

bool utf16ToUtf8(const std::u16string &utf16, std::string &out) {
    return convertUnits(utf16.data(), utf16.size(), out, false);
}

std::string utf16ToUtf8Replacing(const char16_t *units, size_t count) {
    std::string out;
    // The result can be ignored: with replace set the function has no failing path.
    convertUnits(units, count, out, true);
    return out;
}

namespace {

// The system converters' way: the input ends at its first zero character, an empty input gives an empty result,
// and a failed conversion an empty result and a DEBUG line naming the target.
template <typename To, typename From>
To convertUpToZero(const From &text, bool (*convert)(const From &, To &), const char *target) {
    To out;
    // In utf8ToAnsi this also ends the second step after a failed first one, so only the WideChar
    // line is logged.
    if (text.empty()) return out;
    // Rebuilding the text from c_str() is what cuts it at the first zero character. On failure
    // convert has already emptied out.
    if (!convert(From(text.c_str()), out)) {
        QZ_LOGD("Wrong convert to %s code:0x%x", target, static_cast<unsigned>(EILSEQ));
    }
    return out;
}

} // namespace

std::u16string utf8ToWide(const std::string &utf8) { return convertUpToZero(utf8, utf8ToUtf16, "WideChar"); }

std::string wideToUtf8(const std::u16string &wide) { return convertUpToZero(wide, utf16ToUtf8, "Utf8"); }

// The ANSI code page is UTF-8 here, so the way back is the strict UTF-16 to UTF-8 conversion.
std::string utf8ToAnsi(const std::string &utf8) { return convertUpToZero(utf8ToWide(utf8), utf16ToUtf8, "Ansi"); }

} // namespace qz
