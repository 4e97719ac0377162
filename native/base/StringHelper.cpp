/*
 * Text helpers that keep no state between calls: bounded printf formatting, in-place replacement
 * and splitting at delimiter characters.
 */
#include "base/StringHelper.h"

#include <cstdarg>
#include <cstdio>

namespace qz {

namespace {
constexpr size_t kFormatBuffer = 4095;
} // namespace

std::string StringHelper::format(const char *fmt, ...) {
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, fmt);
    int full = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (full < 0) return {};
    // vsnprintf returns the untruncated length, so a 5,000-character result gives full = 5000 and
    // is cut to 4094, leaving out the terminator.
    size_t length = static_cast<size_t>(full) < sizeof(buffer) ? static_cast<size_t>(full) : sizeof(buffer) - 1;
    return std::string(buffer, length);
}

std::string &StringHelper::replaceAll(std::string &text, const std::string &pattern, const std::string &replacement) {
    if (pattern.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(pattern, pos)) != std::string::npos) {
        text.replace(pos, pattern.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

std::vector<std::string> StringHelper::split(const std::string &text, const std::string &delimiters, int32_t maxSplits) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    const bool limited = maxSplits > 0;
    parts.reserve(limited ? static_cast<size_t>(maxSplits) + 1 : 16);

    constexpr size_t none = std::string::npos;
    size_t pos = 0;
    int32_t rounds = 0;
    while (true) {
        size_t cut = delimiters.empty() ? none : text.find_first_of(delimiters, pos);
        // Equal positions mean there is no piece to add: a leading delimiter (both 0), or a
        // trailing one, after which both are npos.
        if (cut != pos) {
            // With "a,b,c" and maxSplits 1, round 0 adds "a"; round 1 reaches the limit and adds
            // "b,c" whole.
            if (cut == none || (limited && rounds == maxSplits)) {
                parts.emplace_back(text, pos);
                return parts;
            }
            parts.emplace_back(text, pos, cut - pos);
        }
        pos = cut == none ? none : text.find_first_not_of(delimiters, cut);
        ++rounds;
        if (cut == none) return parts;
    }
}

} // namespace qz
