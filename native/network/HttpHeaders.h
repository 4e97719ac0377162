#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qz::network {

// Response headers by lower-case name.
using ResponseHeaderMap = std::map<std::string, std::string>;

// The common reason phrase of an HTTP status, or null when the table has none.
const char *findHttpStatusText(int32_t status);

// What one response header line turned out to be.
enum class HeaderLineKind {
    HEADER,         // "name: value", stored under the lower-case name
    STATUS_LINE,    // "HTTP/..." with a reason phrase, or a status the table knows
    UNKNOWN_STATUS, // "HTTP/..." without a reason phrase and with a status the table does not know
    IGNORED,
};

// Parses one line of a response's headers (a trailing carriage return is removed). A header replaces an earlier
// value of the same name. A status line sets `statusText` to its reason phrase, else to the table's text for its
// status; a status line whose status cannot be read ("HTTP/2" lines are read too) stands for `fallbackStatus`,
// the response's own code.
HeaderLineKind parseResponseHeaderLine(std::string_view line, int32_t fallbackStatus, ResponseHeaderMap &headers,
                                       std::string &statusText);

// Splits raw header bytes at each line feed and parses every line in turn, so the last status line of redirects
// and interim responses decides `statusText`.
void parseResponseHeaders(std::string_view bytes, int32_t fallbackStatus, ResponseHeaderMap &headers,
                          std::string &statusText);

} // namespace qz::network
