#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

class StringHelper {
public:
    // printf into a string, cut to at most 4,094 characters (never an error for a long result).
    static std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

    // Replaces every occurrence of pattern in text, in place, scanning on from behind each inserted replacement
    // (so a replacement containing the pattern is not replaced again). An empty pattern changes nothing.
    static std::string &replaceAll(std::string &text, const std::string &pattern, const std::string &replacement);

    // Splits text at any of the delimiter characters. Runs of delimiters count as one separator, leading and
    // trailing delimiters make no empty strings; after maxSplits rounds (0 = no limit) the rest is one string with
    // its inner delimiters kept. A leading delimiter uses up one round.
    static std::vector<std::string> split(const std::string &text, const std::string &delimiters, int32_t maxSplits = 0);
};

} // namespace qz
