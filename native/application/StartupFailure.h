#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace qz {

// A start-up step that failed; the exception that ended it is nested inside, so the report names both. It holds
// a string literal: naming a failure caused by a lack of memory must not need any.
class StartupError : public std::exception {
public:
    explicit StartupError(const char *step) noexcept : step(step) {}
    const char *what() const noexcept override { return step; }

private:
    const char *step;
};

// Runs one start-up step. Whatever it throws leaves as a StartupError named `step` with the original nested.
template <class Step>
void runStartupStep(const char *step, Step &&run) {
    try {
        run();
    } catch (...) {
        std::throw_with_nested(StartupError(step));
    }
}

// The exception being handled, outermost first: the named steps, then the type and text of what was thrown
// ("createDevice: std::system_error: Resource temporarily unavailable"). Call inside a catch block. The first
// form writes into the caller's buffer (cut to fit) and allocates nothing.
void describeCurrentException(char *buffer, size_t size);
std::string describeCurrentException();

// Ends the process from inside a catch block: one FATAL line "Start-up failed: ..." naming what failed, then
// exit status 255 at once. Nothing half made is torn down: destructors of a start-up that stopped midway could
// block or crash before the line and the status are out.
[[noreturn]] void endFailedStartup();

} // namespace qz
