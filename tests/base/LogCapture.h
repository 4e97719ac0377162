#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace qz::testing {

struct LoggedLine {
    std::string level;
    std::string message;
};

// Removes the colour sequences a terminal would get, so captures compare the same either way.
inline std::string stripColours(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_not_of("0123456789;", i + 2);
            if (end != std::string::npos && text[end] == 'm') {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Matches "HH:MM:SS [LEVEL]: message" and returns the level and the message.
inline bool splitLogLine(const std::string &line, LoggedLine &out) {
    auto digits = [&](size_t at) { return at + 1 < line.size() && isdigit(static_cast<unsigned char>(line[at])) &&
                                          isdigit(static_cast<unsigned char>(line[at + 1])); };
    if (line.size() < 13 || !digits(0) || line[2] != ':' || !digits(3) || line[5] != ':' || !digits(6) ||
        line.compare(8, 2, " [") != 0) {
        return false;
    }
    size_t close = line.find("]: ", 10);
    if (close == std::string::npos || close == 10) return false;
    out.level = line.substr(10, close - 10);
    for (char c : out.level) {
        if (c < 'A' || c > 'Z') return false;
    }
    out.message = line.substr(close + 3);
    return true;
}

// Splits captured log output into lines of "HH:MM:SS [LEVEL]: message"; a line of another shape fails the test.
inline std::vector<LoggedLine> parseLog(const std::string &captured) {
    std::vector<LoggedLine> lines;
    std::string text = stripColours(captured);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "unterminated log line";
        if (end == std::string::npos) end = text.size();
        std::string one = text.substr(start, end - start);
        LoggedLine parsed;
        if (splitLogLine(one, parsed)) {
            lines.push_back(parsed);
        } else {
            ADD_FAILURE() << "not a log line: " << one;
        }
        start = end + 1;
    }
    return lines;
}

// Runs f with standard output captured and returns the raw bytes written.
template <typename F>
std::string captureStdout(F &&f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace qz::testing
