/*
 * Builds each log line in stack buffers and sends it to standard output. writeTagged formats its
 * message first and hands it to writeLine, which has formatLine add the time and level and then
 * wraps the result in colour codes on a terminal. Text that is too long is cut, and output errors
 * are dropped, so logging reports no failure to its caller.
 */
#include "base/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace qz {

const char *const Log::levelNames[5] = {"FATAL", "ERROR", "WARN", "INFO", "DEBUG"};
const LogLevel Log::currentLevel = LogLevel::LEVEL_INFO;

namespace {

constexpr int kLineBuffer = 4096;
constexpr int kLineLimit = 4092; // text bytes of a line; its newline sits at this index when the text was cut
constexpr int kTaggedBuffer = 512;

const char *ansiColour(LogLevel level) {
    switch (level) {
        case LogLevel::LEVEL_FATAL: return "\x1b[1;31m";
        case LogLevel::LEVEL_ERROR: return "\x1b[31m";
        case LogLevel::LEVEL_WARN: return "\x1b[33m";
        case LogLevel::LEVEL_INFO: return "\x1b[36m";
        case LogLevel::LEVEL_DEBUG: return "\x1b[37m";
    }
    return "\x1b[36m";
}

bool stdoutIsTerminal() {
    // Asked once and remembered, so redirecting standard output later does not change the
    // colouring.
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
    return terminal;
}

void writeAll(const char *data, size_t size) {
    while (size > 0) {
        // One call may accept only part of the data; the rest is sent in further rounds.
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // a missing or broken console is ignored
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

int Log::formatLine(char *buffer, LogLevel level, const char *format, va_list args) {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    int prefix = snprintf(buffer, kLineBuffer, "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
    auto index = static_cast<int32_t>(level);
    // A level outside the table is shown as INFO, matching the colour ansiColour falls back to.
    const char *name = (index >= 0 && index < 5) ? levelNames[index] : "INFO";
    prefix += snprintf(buffer + prefix, static_cast<size_t>(kLineBuffer - prefix), "[%s]: ", name);

    // With a 17-byte prefix such as "12:34:56 [INFO]: ", room is 4076, so at most 4075 text bytes
    // are stored, at indexes 17 to 4091. vsnprintf returns the uncut length, so a longer message
    // sets end to 4092, which leaves space for the newline and the terminating zero.
    int room = kLineBuffer - 3 - prefix;
    int full = vsnprintf(buffer + prefix, static_cast<size_t>(room), format, args);
    int end = 0;
    if (full < 0) {
        end = prefix;
    } else if (full >= kLineLimit - prefix) {
        end = kLineLimit;
    } else {
        end = prefix + full;
    }
    buffer[end] = '\n';
    buffer[end + 1] = '\0';
    return end + 1;
}

void Log::writeLine(LogLevel level, const char *format, ...) {
    // Colour, line and reset leave in one write, so lines of different threads never interleave.
    char out[kLineBuffer + 32];
    // The longest colour code takes 7 bytes and the reset 4, so the 32 extra bytes of out hold
    // both around the longest line of 4093 bytes.
    int offset = 0;
    const bool colour = stdoutIsTerminal();
    if (colour) {
        const char *c = ansiColour(level);
        size_t n = strlen(c);
        memcpy(out, c, n);
        offset = static_cast<int>(n);
    }
    va_list args;
    va_start(args, format);
    char *line = out + offset;
    char lineBuffer[kLineBuffer];
    int length = formatLine(lineBuffer, level, format, args);
    va_end(args);
    memcpy(line, lineBuffer, static_cast<size_t>(length));
    offset += length;
    if (colour) {
        static const char reset[] = "\x1b[0m";
        memcpy(out + offset, reset, sizeof(reset) - 1);
        offset += static_cast<int>(sizeof(reset) - 1);
    }
    writeAll(out, static_cast<size_t>(offset));
}

void Log::writeTagged(LogLevel level, const char *tag, const char *format, ...) {
    char message[kTaggedBuffer];
    memset(message, 0, sizeof(message));
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // The message is an argument, not the format, so percent signs in it are printed as they
    // stand.
    writeLine(level, "%s %s", tag, message);
}

} // namespace qz
