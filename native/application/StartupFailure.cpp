/*
 * Turns the exception being handled into one line of text and can end the process with it. The
 * describing functions wrap a buffer in a bounded text, and the description walks inwards through
 * nested start-up steps until it reaches the exception that was thrown first.
 */
#include "application/StartupFailure.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "base/Log.h"

namespace qz {

namespace {

// Taken while memory is plentiful: a start-up that failed for want of memory is still described in full.
size_t demangleCapacity = 512;
// Has to come from malloc, since __cxa_demangle may realloc it to fit a longer name and then
// updates the capacity.
char *demangleBuffer = static_cast<char *>(std::malloc(demangleCapacity));

// Appends to a fixed buffer, cutting what does not fit.
struct Text {
    char *data;
    size_t size;
    size_t used{0};

    void append(const char *text) {
        if (size == 0) return;
        // Keeps one byte for the terminator: with size 8 and used 5 the room is 2, so "abcd" adds
        // "ab" and the terminator lands in the last byte.
        const size_t room = size - 1 - used;
        const size_t length = std::min(std::strlen(text), room);
        std::memcpy(data + used, text, length);
        used += length;
        data[used] = '\0';
    }
};

const char *typeName(const std::type_info *type) {
    if (type == nullptr) return "unknown exception";
    int status = -1;
    if (demangleBuffer != nullptr) {
        char *name = abi::__cxa_demangle(type->name(), demangleBuffer, &demangleCapacity, &status);
        if (status == 0 && name != nullptr) {
            demangleBuffer = name;
            return name;
        }
    }
    // Falls back to the mangled name, which needs no memory.
    return type->name();
}

void describe(const std::exception_ptr &error, Text &out) {
    try {
        // Rethrowing lets the catch clauses sort the error by type; StartupError must come before
        // its base std::exception.
        std::rethrow_exception(error);
    } catch (const StartupError &step) {
        out.append(step.what());
        out.append(": ");
        try {
            std::rethrow_if_nested(step);
            out.append("failed");
        } catch (...) {
            describe(std::current_exception(), out);
        }
    } catch (const std::exception &e) {
        out.append(typeName(&typeid(e)));
        out.append(": ");
        out.append(e.what());
    } catch (...) {
        out.append(typeName(abi::__cxa_current_exception_type()));
    }
}

} // namespace

void describeCurrentException(char *buffer, size_t size) {
    Text text{buffer, size};
    // Terminates the buffer even when no exception is being handled.
    text.append("");
    if (std::exception_ptr error = std::current_exception()) describe(error, text);
}

std::string describeCurrentException() {
    char buffer[1024];
    describeCurrentException(buffer, sizeof(buffer));
    return buffer;
}

void endFailedStartup() {
    char buffer[1024];
    describeCurrentException(buffer, sizeof(buffer));
    QZ_LOGF("Start-up failed: %s", buffer);
    std::_Exit(255);
}

} // namespace qz
