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

// An HTTP request whose response arrives slower than `bytesPerSecond` for `seconds` on end is given up as stalled:
// it fails without a status, as a network error. The whole-transfer time-out is the requester's and may be long
// or none; without this, a server that trickles a few bytes a second would hold the request, and its requester,
// without any event. Zero in either field turns it off.
struct StallLimit {
    long bytesPerSecond;
    long seconds;
};
constexpr StallLimit DEFAULT_STALL_LIMIT{16, 30};

// Any thread; read when a transfer starts.
StallLimit getStallLimit();
void setStallLimit(StallLimit limit);

// The redirects one request follows at most, as browsers do; the next fails the request without a status.
constexpr long MAX_REDIRECTS = 20;

} // namespace qz::network
