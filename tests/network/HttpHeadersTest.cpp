/*
 * Checks how response header text is turned into a lower-case name map and a status text, without
 * any network. The first two tests feed single lines to parseResponseHeaderLine and compare the
 * returned kind with what was written to the map and the text. The last gives parseResponseHeaders
 * a block of several responses, where results build up in the same map and string.
 */
#include <gtest/gtest.h>

#include <string>

#include "network/HttpHeaders.h"

namespace qz::network {
namespace {

struct StatusLineCase {
    const char *line;
    // Used when the line holds no readable status: "HTTP/x" with 204 gives "No Content".
    int32_t fallback; // the response's own code
    HeaderLineKind kind;
    const char *statusText;
};

TEST(HttpHeaders, StatusLinesGiveTheirReasonOrTheTablesText) {
    const std::string longReason(100, 'r');
    // Its reason is 100 characters long, and only the first 63 may be kept, as checked after the
    // table.
    const std::string line63 = "HTTP/1.0 500 " + longReason;
    // In the last rows the fallback decides. 99999999999 does not fit in 32 bits, so 200 is used
    // and gives "OK"; "HTTPS 200 OK" with 301 gives "Moved Permanently", so neither its number nor
    // its reason counts.
    const StatusLineCase cases[] = {
        {"HTTP/1.1 200 OK\r", 200, HeaderLineKind::STATUS_LINE, "OK"},
        {"HTTP/1.1 201 Made it", 201, HeaderLineKind::STATUS_LINE, "Made it"},
        {"HTTP/1.1 200", 200, HeaderLineKind::STATUS_LINE, "OK"},            // bare: from the table
        {"HTTP/1.1 200 \r", 200, HeaderLineKind::STATUS_LINE, "OK"},
        {"HTTP/1.1 418", 418, HeaderLineKind::STATUS_LINE, "I'm a teapot"},
        {"HTTP/1.1 599", 599, HeaderLineKind::STATUS_LINE, "Network Connect Timeout Error"},
        {"HTTP/1.1 299", 299, HeaderLineKind::UNKNOWN_STATUS, ""},           // unknown: the DEBUG line
        {"HTTP/2 200", 200, HeaderLineKind::STATUS_LINE, "OK"},              // no minor version
        {"HTTP/2 404", 404, HeaderLineKind::STATUS_LINE, "Not Found"},
        {"HTTP/3 204 ", 204, HeaderLineKind::STATUS_LINE, "No Content"},
        // A status that cannot be read stands for the response's own code, never for garbage.
        {"HTTP/x", 204, HeaderLineKind::STATUS_LINE, "No Content"},
        {"HTTP", 404, HeaderLineKind::STATUS_LINE, "Not Found"},
        {"HTTP/1.1 abc", 299, HeaderLineKind::UNKNOWN_STATUS, ""},
        {"HTTP/1.1 99999999999", 200, HeaderLineKind::STATUS_LINE, "OK"},
        {"HTTPS 200 OK", 301, HeaderLineKind::STATUS_LINE, "Moved Permanently"},
    };
    for (const auto &c : cases) {
        ResponseHeaderMap headers;
        // Starts with other text so that an untouched string is noticed; an unknown status must
        // clear it to empty.
        std::string statusText = "before";
        EXPECT_EQ(parseResponseHeaderLine(c.line, c.fallback, headers, statusText), c.kind) << c.line;
        EXPECT_EQ(statusText, c.statusText) << c.line;
        EXPECT_TRUE(headers.empty()) << c.line;
    }

    ResponseHeaderMap headers;
    std::string statusText;
    parseResponseHeaderLine(line63, 500, headers, statusText);
    EXPECT_EQ(statusText, longReason.substr(0, 63));
}

TEST(HttpHeaders, HeaderLinesAreStoredUnderTheirLowerCaseName) {
    struct Case {
        const char *line;
        const char *name;
        const char *value;
    };
    // The line is split at its first colon, so "X-Colons: a: b" keeps "a: b" as its value. A
    // trailing carriage return is dropped, and a missing value is stored as an empty string.
    const Case cases[] = {
        {"Content-Type: text/plain\r", "content-type", "text/plain"},
        {"X-Empty:", "x-empty", ""},
        {"X-Spaced:  two", "x-spaced", " two"}, // one leading space goes
        {"X-Tight:v", "x-tight", "v"},
        {"X-Colons: a: b", "x-colons", "a: b"},
        {"HTTP/1.1 200 OK: fine", "http/1.1 200 ok", "fine"}, // a colon makes any line a header
    };
    for (const auto &c : cases) {
        ResponseHeaderMap headers;
        std::string statusText = "kept";
        EXPECT_EQ(parseResponseHeaderLine(c.line, 200, headers, statusText), HeaderLineKind::HEADER) << c.line;
        // A fresh map for each case makes one entry the exact result; the check is fatal because
        // begin() is read next.
        ASSERT_EQ(headers.size(), 1U) << c.line;
        EXPECT_EQ(headers.begin()->first, c.name);
        EXPECT_EQ(headers.begin()->second, c.value);
        // A header must leave the status text alone, even when the line starts like a status line.
        EXPECT_EQ(statusText, "kept");
    }
    ResponseHeaderMap headers;
    std::string statusText = "kept";
    // Without a colon, only lines that start with HTTP count as status lines; others, and the
    // empty line that ends a block, change nothing.
    EXPECT_EQ(parseResponseHeaderLine("a line without colon", 200, headers, statusText), HeaderLineKind::IGNORED);
    EXPECT_EQ(parseResponseHeaderLine("", 200, headers, statusText), HeaderLineKind::IGNORED);
    EXPECT_TRUE(headers.empty());
    EXPECT_EQ(statusText, "kept");
}

TEST(HttpHeaders, WholeHeaderBlocksLetLaterLinesWin) {
    // The entry put in beforehand shows that parsing adds to the map and does not clear it.
    ResponseHeaderMap headers{{"x-old", "from an earlier response"}};
    std::string statusText;
    // Three responses in a row. Location survives from the first, content-type is replaced by the
    // third although its spelling differs, and the last line counts without a line ending.
    parseResponseHeaders("HTTP/1.1 301 Moved Permanently\r\nLocation: /next\r\nContent-Type: text/plain\r\n\r\n"
                         "HTTP/1.1 100\r\n\r\n"
                         "HTTP/1.1 200\r\ncontent-type: text/html\r\nX-Last: no line ending",
                         200, headers, statusText);
    // Each status line overwrites the text, so the bare 200 at the end wins over "Moved
    // Permanently" and takes its "OK" from the table.
    EXPECT_EQ(statusText, "OK");
    const ResponseHeaderMap expected{{"content-type", "text/html"},
                                     {"location", "/next"},
                                     {"x-last", "no line ending"},
                                     {"x-old", "from an earlier response"}};
    EXPECT_EQ(headers, expected);
}

} // namespace
} // namespace qz::network
