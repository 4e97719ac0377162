#pragma once

#include <cstddef>

namespace qz::network {

// The most bytes one response body may hold in memory: the body of an HTTP request and of a downloader data
// task. Bytes are counted as they arrive after content decoding, so a small compressed body that inflates to
// gigabytes, or a chunked body without end, is cut off at the limit like one that announces its size. A body
// that would pass it fails its request (the client logs why); files downloaded to disk are not limited.
constexpr size_t DEFAULT_RESPONSE_BODY_LIMIT = size_t{256} << 20;

// Any thread; read when a transfer starts.
size_t getResponseBodyLimit();
void setResponseBodyLimit(size_t bytes);

} // namespace qz::network
