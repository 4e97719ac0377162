/*
 * Turns numbered engine messages into log lines. makeDetailsHint builds the text from a kind and a
 * number, and printById fills in the arguments one by one and logs the result at the level that
 * kindInfo picks for the kind. warnById and warnIdWithText join the two steps for warnings. An
 * argument of an unsupported type replaces the whole message with an error report.
 */
#include "core/platform/Debug.h"

#include <cstdio>
#include <cxxabi.h>
#include <memory>

#include "base/Log.h"

namespace qz::debug {

const std::string CONSOLE_LOG = "log";
const std::string CONSOLE_WARN = "warn";
const std::string CONSOLE_ERROR = "error";
const std::string CONSOLE_ASSERT = "assert";
const std::string ERROR_MAP_URL = "https://docs.halvorune.dev/errors";

namespace {

constexpr size_t kHintBuffer = 1024;
// The place named in the report of an unsupported argument.
constexpr const char *kSourcePath = "core/platform/Debug";
constexpr int kTypeErrorLine = 135;
constexpr int kFormatErrorLine = 136;

struct KindInfo {
    const std::string &word;
    LogLevel level;
};

// A kind other than log, warn or error, unknown values included, is treated as an assert and
// logged as fatal.
KindInfo kindInfo(int32_t kind) {
    switch (kind) {
        case KIND_LOG: return {CONSOLE_LOG, LogLevel::LEVEL_DEBUG};
        case KIND_WARN: return {CONSOLE_WARN, LogLevel::LEVEL_WARN};
        case KIND_ERROR: return {CONSOLE_ERROR, LogLevel::LEVEL_ERROR};
        default: return {CONSOLE_ASSERT, LogLevel::LEVEL_FATAL};
    }
}

std::string typeName(const std::type_info &type) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, or null on failure, so it is released with free
    // and the raw type name serves as fallback.
    std::unique_ptr<char, void (*)(void *)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type.name());
}

bool argumentText(const boost::any &arg, std::string &text) {
    // The pointer form of any_cast gives null unless the stored type matches exactly, so a double
    // or a bool is refused, not converted.
    if (const auto *s = boost::any_cast<std::string>(&arg)) {
        text = *s;
    } else if (const auto *i = boost::any_cast<int32_t>(&arg)) {
        text = std::to_string(*i);
    } else if (const auto *u = boost::any_cast<uint32_t>(&arg)) {
        text = std::to_string(*u);
    } else if (const auto *f = boost::any_cast<float>(&arg)) {
        char buffer[64];
        // %f writes six decimals, so 1.5F becomes 1.500000; the longest finite float needs under
        // 50 characters and fits the buffer.
        snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(*f));
        text = buffer;
    } else if (const auto *c = boost::any_cast<const char *>(&arg)) {
        text = *c ? *c : "";
    } else {
        return false;
    }
    return true;
}

} // namespace

std::string makeDetailsHint(int32_t kind, int32_t number) {
    char buffer[kHintBuffer];
    snprintf(buffer, sizeof(buffer), "%s %d, please go to %s#%d to see details.", kindInfo(kind).word.c_str(), number,
             ERROR_MAP_URL.c_str(), number);
    return buffer;
}

void printById(int32_t kind, const std::string &message, const boost::any *args, int32_t count) {
    std::string text = message;
    const KindInfo info = kindInfo(kind);
    for (int32_t i = 0; i < count; ++i) {
        std::string argument;
        if (!argumentText(args[i], argument)) {
            QZ_LOGE("[ERROR] file %s: line %d ", kSourcePath, kTypeErrorLine);
            QZ_LOGE("DebugInfos: unsupport params data type: '%s'", typeName(args[i].type()).c_str());
            QZ_LOGE("[ERROR] file %s: line %d ", kSourcePath, kFormatErrorLine);
            // The reported index counts from 1: a bad args[0] is parameter 1.
            QZ_LOGE(" fmt: \"%s\", parameter index: %d", message.c_str(), i + 1);
            return;
        }
        size_t percent = text.find('%');
        bool placeholder = percent != std::string::npos && percent + 1 < text.size() &&
                           (text[percent + 1] == 'd' || text[percent + 1] == 's' || text[percent + 1] == 'f');
        // With "a %d b" and the arguments 3 and 7, the 3 replaces %d and the 7, finding no
        // placeholder, is appended: "a 3 b 7". The placeholder's letter need not match the
        // argument's type, as the argument is already text.
        if (placeholder) {
            text.replace(percent, 2, argument);
        } else {
            text += ' ';
            text += argument;
        }
    }
    QZ_LOG_AT(info.level, "%s %s", info.word.c_str(), text.c_str());
}

void printById(int32_t kind, const std::string &message, const std::vector<boost::any> &args) {
    printById(kind, message, args.data(), static_cast<int32_t>(args.size()));
}

void warnById(int32_t number) { printById(KIND_WARN, makeDetailsHint(KIND_WARN, number), nullptr, 0); }

void warnIdWithText(int32_t number, const std::string &text) {
    // The hint contains no placeholder, so the text ends up after it, separated by a space.
    const boost::any argument(text);
    printById(KIND_WARN, makeDetailsHint(KIND_WARN, number), &argument, 1);
}

} // namespace qz::debug
