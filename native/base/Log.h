#pragma once

#include <cstdint>

namespace qz {

// Severity of a log line; lower is more severe.
enum class LogLevel : int32_t {
    LEVEL_FATAL = 0,
    LEVEL_ERROR = 1,
    LEVEL_WARN = 2,
    LEVEL_INFO = 3,
    LEVEL_DEBUG = 4,
};

// The one process-wide diagnostic channel. Lines go to standard output in one write each, coloured only when
// standard output is a terminal. No heap, no lock: usable from any thread and when memory is short.
class Log {
public:
    static const char *const levelNames[5];
    // Fixed at INFO for the whole run: DEBUG lines are never written.
    static const LogLevel currentLevel;

    static bool enabled(LogLevel level) { return static_cast<int32_t>(currentLevel) >= static_cast<int32_t>(level); }

    // Writes one line; does not test the level.
    static void writeLine(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Formats into 512 bytes, then writes "<tag> <message>" through writeLine; does not test the level.
    static void writeTagged(LogLevel level, const char *tag, const char *format, ...) __attribute__((format(printf, 3, 4)));

    // Builds the line writeLine would print (time prefix, level, message cut to 4092 bytes, "\n") into out,
    // which must hold 4096 bytes; returns the line's length.
    static int formatLine(char *out, LogLevel level, const char *format, __builtin_va_list args);
};

} // namespace qz

#define QZ_LOG_AT(level, ...)                   \
    do {                                        \
        if (::qz::Log::enabled(level))          \
            ::qz::Log::writeLine(level, __VA_ARGS__); \
    } while (false)

#define QZ_LOGF(...) QZ_LOG_AT(::qz::LogLevel::LEVEL_FATAL, __VA_ARGS__)
#define QZ_LOGE(...) QZ_LOG_AT(::qz::LogLevel::LEVEL_ERROR, __VA_ARGS__)
#define QZ_LOGW(...) QZ_LOG_AT(::qz::LogLevel::LEVEL_WARN, __VA_ARGS__)
#define QZ_LOGI(...) QZ_LOG_AT(::qz::LogLevel::LEVEL_INFO, __VA_ARGS__)
#define QZ_LOGD(...) QZ_LOG_AT(::qz::LogLevel::LEVEL_DEBUG, __VA_ARGS__)

// Error-location form: two ERROR lines, the source position and then the message.
#define QZ_LOGE_AT_SOURCE(...)                                         \
    do {                                                               \
        QZ_LOGE("[ERROR] file %s: line %d ", __FILE__, __LINE__);      \
        QZ_LOGE(__VA_ARGS__);                                          \
    } while (false)

#define QZ_TAG_SE_ERROR "[SE_ERROR]"
#define QZ_TAG_E "E/"
