/*
 * Turns raw response header bytes into a map of lower-case names and one status text.
 * parseResponseHeaders cuts the bytes into lines and gives each to parseResponseHeaderLine, which
 * either stores a header or reads a status line through readStatusLine, with findHttpStatusText
 * filling in for a missing reason phrase. Results build up in the caller's map and string; neither
 * function clears the map, so a name that does not recur keeps its earlier value. The one thing
 * shared here is the constant status table.
 */
#include "network/HttpHeaders.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/Log.h"

namespace qz::network {

namespace {

// Sorted by status.
constexpr std::array<std::pair<int32_t, const char *>, 63> kStatusTexts{{
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "Request-URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {444, "Connection Closed Without Response"},
    {451, "Unavailable For Legal Reasons"},
    {499, "Client Closed Request"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
    {599, "Network Connect Timeout Error"},
}};

constexpr size_t kReasonPhraseLimit = 63;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The line feed is not in the set, because parseResponseHeaders has already split the bytes at it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Works on ASCII letters alone and does not depend on the locale; other bytes pass unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads a run of digits at `at` into `value`; false when there is none or the number does not fit 32 bits.
bool readNumber(std::string_view text, size_t &at, int32_t &value) {
    const size_t start = at;
    int64_t number = 0;
    while (at < text.size() && isDigit(text[at])) {
        number = number * 10 + (text[at] - '0');
        // Tested after each digit, so the 64-bit sum stays far from overflow however long the run
        // of digits is.
        if (number > INT32_MAX) return false;
        ++at;
    }
    // `value` is written only on success, so on failure the caller keeps what it had.
    if (at == start) return false;
    value = static_cast<int32_t>(number);
    return true;
}

// "HTTP/<major>[.<minor>] <status> <reason>": the status when it can be read, and the reason phrase (at most 63
// bytes, leading white space skipped).
bool readStatusLine(std::string_view line, int32_t &status, std::string &reason) {
    // Cleared before the first test, so a line that cannot be read leaves an empty reason and the
    // caller moves on to the table.
    reason.clear();
    if (line.substr(0, 5) != "HTTP/") return false;
    size_t at = 5;
    int32_t version = 0;
    if (!readNumber(line, at, version)) return false;
    // The minor number is optional: "HTTP/2 200" has no dot and goes straight to the white space.
    // The version itself is read only to get past it.
    if (at < line.size() && line[at] == '.') {
        ++at;
        if (!readNumber(line, at, version)) return false;
    }
    const size_t beforeSpace = at;
    while (at < line.size() && isSpace(line[at])) ++at;
    // At least one space must part version and status: in "HTTP/1.1200" the minor number is read
    // as 1200, no space follows, and the line is refused.
    if (at == beforeSpace || !readNumber(line, at, status)) return false;
    while (at < line.size() && isSpace(line[at])) ++at;
    // For "HTTP/1.1 404 Not Found" this takes "Not Found". For "HTTP/2 200" `at` equals the line's
    // length, which substr allows, and the reason is empty although the line was read.
    reason.assign(line.substr(at, kReasonPhraseLimit));
    return true;
}

} // namespace

const char *findHttpStatusText(int32_t status) {
    // A binary search, so a new row must go in at its place by status or lookups may miss it.
    auto it = std::lower_bound(kStatusTexts.begin(), kStatusTexts.end(), status,
                               [](const std::pair<int32_t, const char *> &entry, int32_t key) { return entry.first < key; });
    // The search stops at the first status that is not smaller: 306 lands on the row for 307,
    // hence the test for equality.
    return (it != kStatusTexts.end() && it->first == status) ? it->second : nullptr;
}

HeaderLineKind parseResponseHeaderLine(std::string_view line, int32_t fallbackStatus, ResponseHeaderMap &headers,
                                       std::string &statusText) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(), lowerAscii);
        std::string_view value = line.substr(colon + 1);
        // One space after the colon is dropped; further white space stays part of the value.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        headers[std::move(name)] = std::string(value);
        return HeaderLineKind::HEADER;
    }
    // The blank line that ends a header block has no colon and ends up here too.
    if (line.substr(0, 4) != "HTTP") return HeaderLineKind::IGNORED;

    int32_t status = fallbackStatus;
    std::string reason;
    if (!readStatusLine(line, status, reason)) status = fallbackStatus;
    // Assigned even when the reason is empty, so an unknown status leaves an empty text instead of
    // one from an earlier status line.
    statusText = std::move(reason);
    if (!statusText.empty()) return HeaderLineKind::STATUS_LINE;
    if (const char *known = findHttpStatusText(status)) {
        statusText = known;
        return HeaderLineKind::STATUS_LINE;
    }
    QZ_LOGD("XMLHTTPRequest invalid response code %d", status);
    return HeaderLineKind::UNKNOWN_STATUS;
}

void parseResponseHeaders(std::string_view bytes, int32_t fallbackStatus, ResponseHeaderMap &headers,
                          std::string &statusText) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // The last line may come without a line feed; it then runs to the end of the bytes, and
        // the next start lies past them, which ends the loop.
        if (end == std::string_view::npos) end = bytes.size();
        parseResponseHeaderLine(bytes.substr(start, end - start), fallbackStatus, headers, statusText);
        start = end + 1;
    }
}

} // namespace qz::network
