/*
 * Checks the logger at two levels: the line builder is called directly on a local buffer, while
 * the write functions and the call-site macros are run with standard output captured. Captured
 * bytes go through parseLog, which strips colours and splits each line into level and message, so
 * the expectations don't depend on the time of day. The tests pin the length limits, the place of
 * the newline, the level names and which macros stay silent at the default level.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <unistd.h>

#include "LogCapture.h"
#include "base/Log.h"

namespace {

using qz::Log;
using qz::LogLevel;

// Wraps the va_list form so a test can pass plain arguments. The attribute lets the compiler check
// them against the format, which is parameter 3, with the values starting at parameter 4.
__attribute__((format(printf, 3, 4))) std::string formatLine(LogLevel level, int *length, const char *format, ...) {
    char buffer[4096];
    // Non-zero filling makes the terminator check below meaningful: a zero at buffer[*length] must
    // have been written by the call.
    memset(buffer, 0x7F, sizeof(buffer));
    va_list args;
    va_start(args, format);
    *length = Log::formatLine(buffer, level, format, args);
    va_end(args);
    EXPECT_EQ(buffer[*length], '\0');
    return std::string(buffer, static_cast<size_t>(*length));
}

// The time has a fixed width, so zeros can stand for it. For WARN this gives 9 + 4 + 4 = 17 bytes.
size_t prefixLength(const char *levelName) { return strlen("00:00:00 ") + strlen(levelName) + strlen("[]: "); }

// The newline lands at index 4092 at the latest, so a WARN message has room for 4092 - 17 = 4075
// bytes. A message of 4076 bytes loses its last byte and the newline stays at 4092.
TEST(LogTest, LineCutsAndNewlinePlacement) {
    const size_t prefix = prefixLength("WARN");
    const struct {
        const char *name;
        size_t messageLength;
        size_t newlineIndex;
    } cases[] = {
        {"empty", 0, prefix},
        {"short", 5, prefix + 5},
        {"one below the room", 4091 - prefix, 4091},
        {"fills the room exactly", 4092 - prefix, 4092},
        {"one byte too long", 4093 - prefix, 4092},
        {"10000 bytes", 10000, 4092},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string message(c.messageLength, 'm');
        // A distinct last byte shows whether the end of the message was kept, which a run of equal
        // letters would hide.
        if (!message.empty()) message.back() = 'Z';
        int length = 0;
        std::string line = formatLine(LogLevel::LEVEL_WARN, &length, "%s", message.c_str());
        ASSERT_EQ(line.size(), c.newlineIndex + 1);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), c.newlineIndex);
        EXPECT_EQ(line.substr(prefix, c.newlineIndex - prefix), message.substr(0, c.newlineIndex - prefix));
        EXPECT_EQ(line.substr(8, prefix - 8), " [WARN]: ");
    }
}

// The text before the failing conversion is dropped too: "before " does not appear, and the line
// is the 18-byte ERROR prefix plus a newline.
TEST(LogTest, FormatErrorLeavesOnlyThePrefix) {
    // A lone surrogate converts to multibyte text in no locale, so the formatter reports an error.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    int length = 0;
    std::string line = formatLine(LogLevel::LEVEL_ERROR, &length, "before %ls after", bad);
    EXPECT_EQ(line.size(), prefixLength("ERROR") + 1);
    EXPECT_EQ(line.substr(8), " [ERROR]: \n");
}

TEST(LogTest, WriteLineEmitsOneLineWithLevelName) {
    const struct {
        LogLevel level;
        const char *name;
    } levels[] = {{LogLevel::LEVEL_FATAL, "FATAL"},
                  {LogLevel::LEVEL_ERROR, "ERROR"},
                  {LogLevel::LEVEL_WARN, "WARN"},
                  {LogLevel::LEVEL_INFO, "INFO"},
                  {LogLevel::LEVEL_DEBUG, "DEBUG"}}; // writeLine itself does not test the level
    for (const auto &l : levels) {
        std::string out = qz::testing::captureStdout([&] { Log::writeLine(l.level, "value %d \xC3\xA9\xE4\xB8\x96", 42); });
        auto lines = qz::testing::parseLog(out);
        ASSERT_EQ(lines.size(), 1U) << out;
        EXPECT_EQ(lines[0].level, l.name);
        EXPECT_EQ(lines[0].message, "value 42 \xC3\xA9\xE4\xB8\x96"); // UTF-8 text passes through as is
    }
    // Colours are stripped before measuring because the limit of 4092 bytes plus newline applies
    // to the plain line.
    std::string longOut = qz::testing::stripColours(
        qz::testing::captureStdout([] { Log::writeLine(LogLevel::LEVEL_INFO, "%s", std::string(10000, 'x').c_str()); }));
    EXPECT_EQ(longOut.size(), 4093U);
    EXPECT_EQ(longOut.find('\n'), 4092U);
}

TEST(LogTest, NoColourSequencesWhenStandardOutputIsNotATerminal) {
    if (isatty(STDOUT_FILENO) == 1) GTEST_SKIP() << "standard output is a terminal";
    std::string out = qz::testing::captureStdout([] {
        Log::writeLine(LogLevel::LEVEL_FATAL, "fatal");
        Log::writeLine(LogLevel::LEVEL_WARN, "warn");
        Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E, "%s", "tagged");
    });
    // The search runs on the raw bytes, since parseLog removes colour sequences and would hide
    // them.
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    EXPECT_EQ(qz::testing::parseLog(out).size(), 3U);
}

// The 511-byte limit covers the message alone. The tag and its space come on top, and index 511,
// the 'X', is the first byte lost.
TEST(LogTest, TaggedFormKeeps511MessageBytes) {
    std::string message(600, 'a');
    message[510] = 'L'; // the last byte that survives
    message[511] = 'X';
    std::string out = qz::testing::captureStdout([&] { Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, "%s", message.c_str()); });
    auto lines = qz::testing::parseLog(out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, "[SE_ERROR] " + message.substr(0, 511));

    out = qz::testing::captureStdout([] { Log::writeTagged(LogLevel::LEVEL_WARN, QZ_TAG_E, "%s", ""); });
    lines = qz::testing::parseLog(out);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].message, "E/ ");
}

int sideEffects = 0;
int countCall() { return ++sideEffects; }

TEST(LogTest, CallSitesWriteEverythingButDebug) {
    // The expectations below hold for this level, so it is checked first.
    EXPECT_EQ(Log::currentLevel, LogLevel::LEVEL_INFO);
    sideEffects = 0;
    std::string out = qz::testing::captureStdout([] {
        QZ_LOGD("debug %d", countCall());
        QZ_LOGI("info");
        QZ_LOGW("warn");
        QZ_LOGE("error");
        QZ_LOGF("fatal");
    });
    EXPECT_EQ(sideEffects, 0); // a DEBUG call site does not even evaluate its arguments
    auto lines = qz::testing::parseLog(out);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].level, "INFO");
    EXPECT_EQ(lines[1].level, "WARN");
    EXPECT_EQ(lines[2].level, "ERROR");
    EXPECT_EQ(lines[3].level, "FATAL");
}

TEST(LogTest, ErrorLocationFormWritesTwoErrorLines) {
    int line = 0;
    std::string out = qz::testing::captureStdout([&] {
        // The macro reports its own line, so its call must stay directly below this statement;
        // anything put between them breaks the + 1.
        line = __LINE__ + 1;
        QZ_LOGE_AT_SOURCE("Window could not be created! SDL_Error: %s", "none");
    });
    auto lines = qz::testing::parseLog(out);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, std::string("[ERROR] file ") + __FILE__ + ": line " + std::to_string(line) + " ");
    EXPECT_EQ(lines[1].message, "Window could not be created! SDL_Error: none");
}

} // namespace
