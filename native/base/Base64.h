#pragma once

#include <cstdint>

namespace qz {

// Decodes standard base64 (RFC 4648 alphabet, no URL-safe variant). Bytes outside the alphabet are skipped (line
// breaks, blanks); the first '=' ends the input; an incomplete group at the end is dropped. Returns 0, or 1 when
// the padding leaves a group with a single character (then *outLength holds the bytes decoded before it).
// `out` needs room for inLength / 4 * 3 + 1 bytes.
int base64Decode(const unsigned char *in, uint32_t inLength, unsigned char *out, uint32_t *outLength);

// Allocates the output with malloc (the caller frees it) and decodes into it. Returns the decoded length, or 0
// with *out null when the input is malformed.
uint32_t base64DecodeAlloc(const unsigned char *in, uint32_t inLength, unsigned char **out);

} // namespace qz
