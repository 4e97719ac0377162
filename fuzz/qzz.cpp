// The engine's container unpacker on arbitrary bytes: a result is either the full stated length or -1.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    const auto length = static_cast<uint32_t>(size);
    qz::ZipUtils::isQZZBuffer(data, length);

    // Copy into a block of exactly the input's size so any read past its end is caught.
    auto *copy = static_cast<unsigned char *>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);
    unsigned char *out = nullptr;
    const int32_t n = qz::ZipUtils::inflateQZZBuffer(copy, length, &out);
    if (n >= 0) {
        const uint32_t stated = (uint32_t{copy[12]} << 24) | (uint32_t{copy[13]} << 16) | (uint32_t{copy[14]} << 8) | copy[15];
        if (!out || static_cast<uint32_t>(n) != stated) abort();
        // Every byte handed back must have been written by the inflater.
        volatile unsigned char sink = 0;
        for (int32_t i = 0; i < n; ++i) sink = sink ^ out[i];
    } else if (out) {
        abort();
    }
    free(out);
    free(copy);
    return 0;
}
