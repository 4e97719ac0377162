// The CSS colour parser on arbitrary text: it never fails, and what it gives is always a usable colour.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/CSSColorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const qz::CSSColor colour = qz::parseCssColor(text);
    if (!(colour.a >= 0.F && colour.a <= 1.F)) abort();
    return 0;
}
