// The response header and status-line parser on arbitrary header bytes, with the response's own code taken from
// the first bytes. Besides the sanitizers' checks: stored names hold no upper-case letter and no colon, and the
// status text is a reason phrase of at most 63 bytes or a text of the status table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "network/HttpHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    int32_t fallback = -1;
    if (size >= 4) {
        memcpy(&fallback, data, sizeof(fallback));
        data += 4;
        size -= 4;
    }
    qz::network::ResponseHeaderMap headers;
    std::string statusText;
    qz::network::parseResponseHeaders(std::string_view(reinterpret_cast<const char *>(data), size), fallback, headers,
                                      statusText);
    for (const auto &[name, value] : headers) {
        for (char c : name) {
            if ((c >= 'A' && c <= 'Z') || c == ':') abort();
        }
    }
    if (statusText.size() > 63) abort();
    return 0;
}
