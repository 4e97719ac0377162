#pragma once

#include <cmath>
#include <cstdint>

#include "bindings/jswrapper/v8/Value.h"

namespace se {

// A size or count given by script: only a finite whole number (or big integer) from 0 to `max` is one. A
// negative count must not wrap around to a huge one, nor a fraction or an infinity be cut to a size nobody asked
// for; every binding that reads a size from script reads it here and refuses anything else.
inline bool readSize(const Value &v, uint64_t max, uint64_t *out) {
    if (v.isBigInt()) {
        const int64_t i = v.asInt64();
        if (i < 0 || static_cast<uint64_t>(i) > max) return false;
        *out = static_cast<uint64_t>(i);
        return true;
    }
    if (!v.isNumber()) return false;
    const double d = v.asDouble();
    // 2^64 is the first double above every uint64_t; `max` as a double may round up to it.
    if (!(d >= 0.0) || d != std::trunc(d) || d >= 18446744073709551616.0 || static_cast<uint64_t>(d) > max) {
        return false;
    }
    *out = static_cast<uint64_t>(d);
    return true;
}

} // namespace se
