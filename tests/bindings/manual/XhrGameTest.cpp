// XMLHttpRequest from script, run by the real executable on tests/games/xhr against a server of the test's own on
// 127.0.0.1: every script check passes (methods, headers, status texts, errors, time-outs, response types, bodies,
// states, handlers read at event time, lifetime under collection), each bad call writes its lines under the
// member's wrapper name, the server saw the requests the script made and none of the refused ones, and the game
// ends cleanly with a request still in flight.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/manual/ServedGameRun.h"

namespace {

using qz::test::HttpExchange;
using qz::test::Reply;
// Cuts the query off, so "/echo?method=GET" gives "/echo". A target without a query comes back
// whole, since find then gives npos and substr takes everything.
std::string pathOf(const std::string &target) { return target.substr(0, target.find('?')); }

// The script in the game folder and the replies in answer() belong together: a path or body
// changed here changes what the script's checks see. The tests below only read the result of the
// run and the requests the server kept.
class XhrGame : public qztest::ServedGameRun<XhrGame> {
public:
    static constexpr const char *kGame = "xhr";
    static void answer(const HttpExchange &request, Reply &reply);
};

// Chooses the reply by the path alone. The query plays no part in the choice, so the script can
// use it to label requests, and the last test finds them again by their full target, such as
// "/echo?method=PUT".
void XhrGame::answer(const HttpExchange &request, Reply &reply) {
    const std::string path = pathOf(request.target);
    if (path == "/echo") {
        // The body repeats the request as text, one fact a line: a POST of "x" gives
        // "method:POST", "body:x" and then one "h:name: value" line per header. The script can
        // thus check what really arrived.
        std::string body = "method:" + request.method + "\nbody:" + request.body + "\n";
        for (const auto &[name, value] : request.headers) body += "h:" + name + ": " + value + "\n";
        reply.respond(200, "OK", {{"Content-Type", "text/plain"}}, body);
    } else if (path == "/log") {
        // Lists targets with their queries, one a line, so that the script can check during the
        // run which of its requests arrived.
        std::string body;
        for (const HttpExchange &seen : server()->requests()) body += seen.target + "\n";
        reply.respond(200, "OK", {}, body);
    } else if (path == "/headers") {
        // Written out in full because the same header name has to appear twice, in different case
        // and with different values. Content-Length must stay equal to the length of the body
        // "ok".
        reply.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\ncontent-type: text/html\r\nX-Extra: a b\r\n"
                   "Content-Length: 2\r\nConnection: close\r\n\r\nok");
    } else if (path == "/bare200" || path == "/bare299") {
        // Five characters, "/bare", are cut off, so "/bare299" gives the status line "HTTP/1.1
        // 299" with no reason phrase after the code. The client has to find a status text by
        // itself.
        reply.send("HTTP/1.1 " + path.substr(5) + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    } else if (path == "/missing") {
        // The reason phrase is empty here too, but with an error status and a body.
        reply.respond(404, "", {}, "missing");
    } else if (path == "/stall") {
        // No response follows the stall, unlike on "/slow" below, so the request can only end on
        // the client's side.
        reply.stall(6000);
    } else if (path == "/slow") {
        // The late response is sent only when stall() reports true; otherwise nothing more is
        // written.
        if (reply.stall(700)) reply.respond(200, "OK", {}, "slow-body");
    } else if (path == "/bytes") {
        // The length is given because the first byte is a zero: built from the literal alone, the
        // string would be empty. The bytes 0xff and 0x80 are not valid UTF-8, so a body passed
        // through a text conversion would not come back the same.
        reply.respond(200, "OK", {}, std::string("\0\1\2\xff\x80", 5));
    } else if (path == "/json") {
        reply.respond(200, "OK", {{"Content-Type", "application/json"}}, R"({"a":1,"b":[2,3]})");
    } else if (path == "/badjson") {
        // The status is a plain 200, so the only thing that can fail is the parsing of the body.
        reply.respond(200, "OK", {}, "{nope");
    } else {
        // Every path not named above succeeds, so a mistyped path in the script shows up as
        // "OK-body" and not as an error.
        reply.respond(200, "OK", {}, "OK-body");
    }
}

TEST_F(XhrGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

TEST_F(XhrGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // The two prefixes serve two shapes of log entry: `place` stands directly before a message,
    // while `file` stands before a "Function:" line that the message follows.
    const auto [place, file] = qztest::sourceFileLines("bindings/manual/jsb_xmlhttprequest.cpp");
    // Each case gives the script's name for the bad call, the texts expected in order, and the
    // wrapper name, which is empty for the two cases whose lines name no wrapper. The names are
    // literal text, XMLHttpRequest_getResonpseHeader included, so renaming a wrapper means
    // changing them here.
    const Case cases[] = {
        {"a 404", {"[ERROR] file network/HttpClient: line ", "Curl curl_easy_getinfo failed: No error"}, ""},
        {"a timeout too small",
         {"E/ The timeout value (10 ms) is too small, please note that timeout unit is milliseconds!"}, ""},
        {"response type not supported",
         {file, "Function: XMLHttpRequest_setResponseType\n", "The response type isn't supported!"},
         "XMLHttpRequest_setResponseType"},
        {"response type of a number",
         {file, "Function: XMLHttpRequest_setResponseType\n", "args[0] couldn't be converted to string!"},
         "XMLHttpRequest_setResponseType"},
        {"blob response", {file, "Function: XMLHttpRequest_getResponse\n", "Don't support blob response type"},
         "XMLHttpRequest_getResponse"},
        {"document response", {file, "Function: XMLHttpRequest_getResponse\n", "Invalid response type"},
         "XMLHttpRequest_getResponse"},
        {"a number body", {place, "args[0] type: number isn't supported!"}, "XMLHttpRequest_send"},
        {"a boolean body", {place, "args[0] type: boolean isn't supported!"}, "XMLHttpRequest_send"},
        {"an object body", {place, "args[0] isn't a typed array or an array buffer"}, "XMLHttpRequest_send"},
        {"open with one argument", {place, "wrong number of arguments: 1, was expecting >=2"}, "XMLHttpRequest_open"},
        {"open of a number method", {file, "Function: XMLHttpRequest_open\n", "args[0] isn't a string."},
         "XMLHttpRequest_open"},
        {"open of an object URL", {file, "Function: XMLHttpRequest_open\n", "args[1] isn't a string."},
         "XMLHttpRequest_open"},
        {"setRequestHeader with one argument", {place, "wrong number of arguments: 1, was expecting >=2"},
         "XMLHttpRequest_setRequestHeader"},
        {"setRequestHeader of an object name",
         {file, "Function: XMLHttpRequest_setRequestHeader\n", "args[0] couldn't be converted to string."},
         "XMLHttpRequest_setRequestHeader"},
        {"setRequestHeader of an object value",
         {file, "Function: XMLHttpRequest_setRequestHeader\n", "args[1] couldn't be converted to string."},
         "XMLHttpRequest_setRequestHeader"},
        {"getResponseHeader without arguments", {place, "wrong number of arguments: 0, was expecting > 0"},
         "XMLHttpRequest_getResonpseHeader"},
        {"getResponseHeader of an object",
         {file, "Function: XMLHttpRequest_getResonpseHeader\n", "args[0] couldn't be converted to string."},
         "XMLHttpRequest_getResonpseHeader"},
        qztest::refusedArguments("a member on a foreign receiver", "XMLHttpRequest_open", file),
    };
    qztest::expectFailureLines(*run, cases);
}

// Good calls write nothing; the 299 status line's notice is a DEBUG line, below the log's fixed level INFO.
TEST_F(XhrGame, GoodCallsWriteNoErrors) {
    qztest::expectQuietSections(*run, {"methods", "request headers", "response headers", "status text of a bare 200",
                                       "status text of a bare 299", "quiet timeouts", "quiet types",
                                       "array buffer response", "json responses", "bodies", "quiet after bad bodies",
                                       "quiet members", "states", "handlers read at event time",
                                       "an object in flight survives collection"},
                                      {"[ERROR]", "invalid response code"});
}

TEST_F(XhrGame, TheServerSawTheScriptsRequestsAndNoneOfTheRefusedOnes) {
    // A local copy, which must stay unchanged while the pointers that find() returns into it are
    // in use.
    std::vector<HttpExchange> seen = server()->requests();
    // Compares the whole target, query and case included, and gives the first match or null.
    auto find = [&](const std::string &target) -> const HttpExchange * {
        for (const HttpExchange &request : seen) {
            if (request.target == target) return &request;
        }
        return nullptr;
    };
    // The query says which method the script asked for and request->method says which one arrived;
    // both must agree. The ASSERT stops the test before a null pointer is read.
    for (const char *method : {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH"}) {
        const HttpExchange *request = find(std::string("/echo?method=") + method);
        ASSERT_NE(request, nullptr) << method;
        EXPECT_EQ(request->method, method);
    }
    // The comparison is case-sensitive, so the "GET" request found above does not match "Get".
    EXPECT_EQ(find("/echo?method=Get"), nullptr);
    EXPECT_EQ(find("/echo?bad-body"), nullptr);
    // Counts over all requests. A repeated header has to arrive as the single line "X: 1,2"; two
    // lines "X: 1" and "X: 2" would fail both the value and the count. The count also catches the
    // header not arriving at all, when the value check would never run.
    size_t withX = 0;
    for (const HttpExchange &request : seen) {
        for (const auto &[name, value] : request.headers) {
            if (name == "X") {
                ++withX;
                EXPECT_EQ(value, "1,2");
            }
        }
    }
    EXPECT_EQ(withX, 1U);
}

} // namespace
