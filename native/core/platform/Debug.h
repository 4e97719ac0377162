#pragma once

#include <boost/any.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::debug {

// Diagnostic kinds. Any other kind prints as an assertion at FATAL.
constexpr int32_t KIND_LOG = 1;    // "log", DEBUG
constexpr int32_t KIND_ASSERT = 2; // "assert", FATAL
constexpr int32_t KIND_WARN = 3;   // "warn", WARN
constexpr int32_t KIND_ERROR = 4;  // "error", ERROR

extern const std::string CONSOLE_LOG;
extern const std::string CONSOLE_WARN;
extern const std::string CONSOLE_ERROR;
extern const std::string CONSOLE_ASSERT;
// Published document that explains every diagnostic number.
extern const std::string ERROR_MAP_URL;

// "<word> <number>, please go to <error map>#<number> to see details."
std::string makeDetailsHint(int32_t kind, int32_t number);

// Substitutes the arguments (std::string, int32_t, uint32_t, float or const char *) into the message, each into the
// first %d, %s or %f placeholder or, without one, appended after a blank; then logs "<word> <message>" at the kind's
// level. An argument of another type or an empty one logs the error instead and drops the diagnostic.
void printById(int32_t kind, const std::string &message, const boost::any *args, int32_t count);
void printById(int32_t kind, const std::string &message, const std::vector<boost::any> &args);

void warnById(int32_t number);
// The warning with one text argument.
void warnIdWithText(int32_t number, const std::string &text);

} // namespace qz::debug
