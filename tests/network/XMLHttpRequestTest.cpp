/*
 * Runs XMLHttpRequest against a real HTTP server on the loopback interface and checks the order of
 * its callbacks, its state, and what it keeps of the response. A typical test makes an EngineLoop
 * first, then a LoopbackServer whose handler plays the peer, then the request with a Recorder
 * attached, and ticks the loop until load-end arrives. Handlers run on the server's own threads,
 * so whatever they share with the test is atomic or read through the server's locked accessors.
 * The tests at the end feed oversized and compressed bodies against the process-wide response
 * limit, which has to be back at its default when a test finishes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/LogCapture.h"
#include "network/LoopbackServer.h"
#include "network/NetworkTestSupport.h"
#include "network/ResponseLimits.h"
#include "network/XMLHttpRequest.h"

namespace {

using qz::test::EngineLoop;
using qz::test::HttpExchange;
using qz::test::LoopbackServer;
using qz::test::Reply;
using Events = std::vector<std::string>;

// The handlers' calls in order, with the time of each.
struct Recorder {
    // Tests that reuse one request clear this between fetches, because ended() looks for a
    // "loadend" anywhere in it and a leftover one would end the next wait at once.
    Events events;
    // Runs parallel to events: entry i is the time of events[i]. A test that clears events alone
    // must not call timeOf afterwards, since the indexes no longer match.
    std::vector<double> times;
    qz::test::Stopwatch watch;

    // The callbacks capture this, so a Recorder must not be copied or moved and has to stay alive
    // for as long as the request can still call back. Declared after the request, it goes away
    // first, at a point where nothing ticks the loop any more.
    explicit Recorder(XMLHttpRequest &xhr) {
        xhr.onloadstart = [this]() { add("loadstart"); };
        xhr.onload = [this]() { add("load"); };
        xhr.onloadend = [this]() { add("loadend"); };
        xhr.onreadystatechange = [this]() { add("readystatechange"); };
        xhr.onabort = [this]() { add("abort"); };
        xhr.onerror = [this]() { add("error"); };
        xhr.ontimeout = [this]() { add("timeout"); };
    }
    void add(const char *name) {
        events.emplace_back(name);
        times.push_back(watch.seconds());
    }
    int count(const std::string &name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
    // Seconds from the Recorder's construction to the first event of that name, or -1.0 when it
    // has not happened. Differences between two results are what the timing checks use, which
    // takes the setup time out.
    double timeOf(const std::string &name) const {
        auto it = std::find(events.begin(), events.end(), name);
        return it == events.end() ? -1.0 : times[static_cast<size_t>(it - events.begin())];
    }
    bool ended() const { return count("loadend") > 0; }
};

qz::IntrusivePtr<XMLHttpRequest> makeXhr() { return qz::IntrusivePtr<XMLHttpRequest>(new XMLHttpRequest()); }

// Opens, sends and runs to the first load-end.
void fetch(EngineLoop &loop, XMLHttpRequest &xhr, Recorder &recorder, const std::string &method, const std::string &url) {
    // The ASSERT macros return from the function they stand in, which is why this one returns
    // void. A failure here ends only the fetch; the calling test goes on to its own checks.
    ASSERT_TRUE(xhr.open(method, url));
    ASSERT_TRUE(xhr.send());
    ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }));
}

// The answer carries the method and body the server saw, such as "POST:abc". For HEAD, respond()
// announces the length of "HEAD:" but sends headers only.
void echo(const HttpExchange &request, Reply &reply) {
    reply.respond(200, "OK", {{"Content-Type", "text/plain"}}, request.method + ":" + request.body);
}

TEST(XMLHttpRequest, RecognisedMethodsReachTheServerAndOthersEndInError) {
    EngineLoop loop;
    LoopbackServer server(echo);
    struct Case {
        const char *method;
        const char *sent; // null: no transfer
    };
    // Each name is accepted in all upper or all lower case and goes out in upper case. Mixed case
    // such as "Get" or "pOST" is refused just like an unsupported or empty method.
    const Case cases[] = {
        {"GET", "GET"},     {"get", "GET"},       {"POST", "POST"},   {"post", "POST"},   {"PUT", "PUT"},
        {"put", "PUT"},     {"DELETE", "DELETE"}, {"delete", "DELETE"}, {"HEAD", "HEAD"}, {"head", "HEAD"},
        {"PATCH", "PATCH"}, {"patch", "PATCH"},   {"Get", nullptr},   {"pOST", nullptr},  {"OPTIONS", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        // One server handles all the cases, so each is judged by how far the count moves and not
        // by its absolute value.
        const size_t before = server.requestCount();
        fetch(loop, *xhr, recorder, c.method, server.url("/m"));
        if (c.sent) {
            ASSERT_EQ(server.requestCount(), before + 1) << c.method;
            EXPECT_EQ(server.requests().back().method, c.sent);
            EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "readystatechange", "load", "loadend"}));
            EXPECT_EQ(xhr->getReadyState(), XMLHttpRequest::ReadyState::DONE);
            EXPECT_EQ(xhr->getStatus(), 200);
        } else {
            EXPECT_EQ(server.requestCount(), before) << c.method;
            // open() and send() still succeed for an unknown method, as fetch asserts both; the
            // refusal shows only through the callbacks. The single readystatechange goes with
            // OPENED, and there is no second one because DONE is never reached.
            EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "error", "loadend"})) << c.method;
            EXPECT_EQ(xhr->getReadyState(), XMLHttpRequest::ReadyState::OPENED); // an error leaves it opened
            EXPECT_EQ(xhr->getStatus(), 0);
        }
        // The getter returns the name exactly as passed to open(), so "get" stays "get" although
        // the server saw "GET".
        EXPECT_EQ(xhr->getMethod(), c.method);
    }
}

TEST(XMLHttpRequest, AnErrorStatusIsALoadWithItsStatusBodyAndTheClientsErrorLines) {
    EngineLoop loop;
    // The empty reason makes a bare "HTTP/1.1 404" status line, so the "Not Found" expected below
    // cannot have come from the wire.
    LoopbackServer server([](const HttpExchange &, Reply &reply) { reply.respond(404, "", {}, "missing"); });
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    const std::string log = qz::testing::captureStdout([&]() { fetch(loop, *xhr, recorder, "GET", server.url("/404")); });
    EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "readystatechange", "load", "loadend"}));
    EXPECT_EQ(xhr->getStatus(), 404);
    EXPECT_EQ(xhr->getStatusText(), "Not Found");
    EXPECT_EQ(xhr->getResponseText(), "missing");
    const auto lines = qz::testing::parseLog(log);
    ASSERT_EQ(lines.size(), 2U) << log;
    EXPECT_EQ(lines[0].level, "ERROR");
    // Only the start of the message is compared, which leaves the line number after it free to
    // change.
    EXPECT_EQ(lines[0].message.rfind("[ERROR] file network/HttpClient: line ", 0), 0U);
    EXPECT_EQ(lines[1].message, "Curl curl_easy_getinfo failed: No error");
}

TEST(XMLHttpRequest, AClosedPortEndsInErrorThenLoadEnd) {
    EngineLoop loop;
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    fetch(loop, *xhr, recorder, "GET", "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/");
    EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "error", "loadend"}));
    EXPECT_EQ(xhr->getStatus(), 0);
    EXPECT_EQ(xhr->getStatusText(), "");
}

TEST(XMLHttpRequest, StatusTextComesFromTheLastStatusLineOrTheTable) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        if (request.target == "/bare200") {
            reply.send("HTTP/1.1 200\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        } else if (request.target == "/bare299") {
            reply.send("HTTP/1.1 299\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        } else if (request.target == "/moved") {
            // The redirect is followed to /bare200, whose status line has no reason. The expected
            // "OK" therefore shows that "Moved Permanently" from the first hop does not linger as
            // the status text.
            reply.respond(301, "Moved Permanently", {{"Location", "/bare200"}}, "");
        } else {
            reply.respond(204, "No Content", {}, "");
        }
    });
    struct Case {
        const char *path;
        uint16_t status;
        const char *statusText;
    };
    const Case cases[] = {
        {"/bare200", 200, "OK"}, {"/bare299", 299, ""}, {"/moved", 200, "OK"}, {"/empty", 204, "No Content"},
    };
    for (const auto &c : cases) {
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        // 299 is not in the table: its DEBUG line stays below the log's level.
        const std::string log = qz::testing::captureStdout([&]() { fetch(loop, *xhr, recorder, "GET", server.url(c.path)); });
        EXPECT_TRUE(log.empty()) << log;
        EXPECT_EQ(recorder.count("load"), 1) << c.path;
        EXPECT_EQ(xhr->getStatus(), c.status) << c.path;
        EXPECT_EQ(xhr->getStatusText(), c.statusText) << c.path;
        if (std::string(c.path) == "/moved") {
            // The final response sends no Location, so this value was kept from the 301: headers
            // of every hop end up in the same collection.
            EXPECT_EQ(xhr->getResponseHeader("location"), "/bare200");
        }
    }
}

TEST(XMLHttpRequest, RequestHeadersJoinValuesOfOneNameAndStayForLaterRequests) {
    EngineLoop loop;
    LoopbackServer server(echo);
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    xhr->setRequestHeader("X", "1");
    xhr->setRequestHeader("X", "2");
    // Names are matched with their case when values are joined: "X" collects "1,2" while "x" stays
    // a header of its own with "3".
    xhr->setRequestHeader("x", "3");
    fetch(loop, *xhr, recorder, "GET", server.url("/a"));
    // A completed request refuses open() until it is aborted. The events are cleared after the
    // abort so that nothing from the first round counts towards the second.
    xhr->abort();
    recorder.events.clear();
    fetch(loop, *xhr, recorder, "GET", server.url("/b"));
    // Both recorded requests must carry the same headers. If the values were joined again on
    // reuse, the second would show something like "1,2,1,2".
    for (const HttpExchange &seen : server.requests()) {
        qz::test::HeaderList custom;
        for (const auto &header : seen.headers) {
            if (header.first == "X" || header.first == "x") custom.push_back(header);
        }
        EXPECT_EQ(custom, (qz::test::HeaderList{{"X", "1,2"}, {"x", "3"}})) << seen.target;
    }
    EXPECT_EQ(server.requestCount(), 2U);
}

TEST(XMLHttpRequest, ResponseHeadersAreFoundByLowerCaseNameAndLaterOnesReplace) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        if (request.target == "/first") {
            // Two spellings of one name, with the second expected to win: the lookup below finds
            // "text/html" and the full list holds a single content-type line.
            reply.respond(200, "OK", {{"Content-Type", "text/plain"}, {"content-type", "text/html"}, {"X-One", "1"}}, "a");
        } else {
            reply.respond(200, "OK", {{"X-Two", "2"}, {"X-One", "again"}}, "b");
        }
    });
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    // The value before any response has arrived. Afterwards the content-type header decides, until
    // overrideMimeType() takes precedence over it.
    EXPECT_EQ(xhr->getMIMEType(), "text");
    fetch(loop, *xhr, recorder, "GET", server.url("/first"));
    EXPECT_EQ(xhr->getResponseHeader("CONTENT-TYPE"), "text/html");
    EXPECT_EQ(xhr->getResponseHeader("Missing"), "");
    EXPECT_EQ(xhr->getAllResponseHeaders(),
              "connection: close\ncontent-length: 1\ncontent-type: text/html\nx-one: 1\n");
    EXPECT_EQ(xhr->getMIMEType(), "text/html");
    xhr->overrideMimeType("application/json");
    EXPECT_EQ(xhr->getMIMEType(), "application/json");

    xhr->abort();
    recorder.events.clear();
    fetch(loop, *xhr, recorder, "GET", server.url("/second"));
    // Headers of the earlier response stay unless this one sends the same name.
    EXPECT_EQ(xhr->getAllResponseHeaders(),
              "connection: close\ncontent-length: 1\ncontent-type: text/html\nx-one: again\nx-two: 2\n");
}

TEST(XMLHttpRequest, ATimeOutFiresAtTheTimerAndLoadEndWhenTheTransferIsCutOff) {
    EngineLoop loop;
    // The stall is longer than the 3 seconds after which the transfer is cut off, so the load-end
    // comes from the client's limit and not from the server closing. When the test ends, the
    // server's stop() cuts the rest of the stall short.
    LoopbackServer server([](const HttpExchange &, Reply &reply) { reply.stall(6000); });
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    // Two clocks follow from this value: the timeout callback is due after 1000 ms, while the
    // transfer itself may run 2000 ms longer, to 3000 ms, which is the figure the getter reports.
    xhr->setTimeout(1000);
    EXPECT_EQ(xhr->getTimeout(), 3000U);
    ASSERT_TRUE(xhr->open("GET", server.url("/stall")));
    ASSERT_TRUE(xhr->send());
    ASSERT_TRUE(loop.runUntil([&]() { return recorder.count("timeout") == 1; }));
    // The state has gone back to UNSENT, yet the event list checked below holds no
    // readystatechange for it. The transfer still occupies the object until load-end.
    EXPECT_EQ(xhr->getReadyState(), XMLHttpRequest::ReadyState::UNSENT); // silently
    EXPECT_FALSE(xhr->send()); // still in flight
    ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }));
    EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "timeout", "loadend"}));
    EXPECT_NEAR(recorder.timeOf("timeout") - recorder.timeOf("loadstart"), 1.0, 0.25);
    EXPECT_NEAR(recorder.timeOf("loadend") - recorder.timeOf("loadstart"), 3.0, 0.4);
}

TEST(XMLHttpRequest, TheTimeoutGetterReportsTheTransferLimitAndTinyValuesAreReported) {
    EngineLoop loop;
    auto xhr = makeXhr();
    EXPECT_EQ(xhr->getTimeout(), 10000U);
    // 49 and 50 straddle the bound for the error line. A value that is reported is still applied:
    // 0 gives 2000 and 49 gives 2049.
    for (uint32_t milliseconds : {0U, 49U, 50U, 999U, 1000U, 1234U, 59999U, 123456U}) {
        const std::string log = qz::testing::captureStdout([&]() { xhr->setTimeout(milliseconds); });
        EXPECT_EQ(xhr->getTimeout(), milliseconds + 2000) << milliseconds;
        const auto lines = qz::testing::parseLog(log);
        if (milliseconds < 50) {
            ASSERT_EQ(lines.size(), 1U) << milliseconds;
            EXPECT_EQ(lines[0].level, "ERROR");
            EXPECT_EQ(lines[0].message, "E/ The timeout value (" + std::to_string(milliseconds) +
                                            " ms) is too small, please note that timeout unit is milliseconds!");
        } else {
            EXPECT_TRUE(lines.empty()) << log;
        }
    }
}

TEST(XMLHttpRequest, ResponseTypesKeepTheBodyAsTextOrBytes) {
    EngineLoop loop;
    // The explicit length is needed because the first byte is a NUL, at which a plain string
    // literal would end. With the 0xff byte, which is not valid UTF-8, it shows that text
    // responses are kept byte for byte too.
    const std::string binary("\0\1\2\xff{}", 6);
    LoopbackServer server([&](const HttpExchange &, Reply &reply) { reply.respond(200, "OK", {}, binary); });
    using Type = XMLHttpRequest::ResponseType;
    for (Type type : {Type::STRING, Type::ARRAY_BUFFER, Type::BLOB, Type::DOCUMENT, Type::JSON}) {
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        xhr->setResponseType(type);
        fetch(loop, *xhr, recorder, "GET", server.url("/bytes"));
        const qz::Data &data = xhr->getResponseData();
        const std::string bytes = data.isNull() ? std::string() : std::string(reinterpret_cast<const char *>(data.getBytes()), data.getSize());
        // JSON is kept as text like STRING, while DOCUMENT is kept as bytes like the two binary
        // types. The other accessor has to stay empty in each case.
        if (type == Type::STRING || type == Type::JSON) {
            EXPECT_EQ(xhr->getResponseText(), binary);
            EXPECT_TRUE(bytes.empty());
        } else {
            EXPECT_EQ(bytes, binary);
            EXPECT_TRUE(xhr->getResponseText().empty());
        }
    }
}

TEST(XMLHttpRequest, BodiesGoOutOnlyForPostPutAndPatch) {
    EngineLoop loop;
    LoopbackServer server(echo);
    // Five bytes with a NUL before the last one, so a body measured with strlen would arrive as
    // "k=v".
    const std::string body("k=v\0w", 5);
    struct Case {
        const char *method;
        bool sendsBody;
    };
    for (const Case &c : {Case{"POST", true}, Case{"put", true}, Case{"PATCH", true}, Case{"GET", false},
                          Case{"DELETE", false}}) {
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        ASSERT_TRUE(xhr->open(c.method, server.url("/body")));
        xhr->setRequestBody(body.data(), body.size());
        // A length of zero leaves the body set just before in place, whatever the pointer holds;
        // the server must still receive the five bytes.
        xhr->setRequestBody("ignored", 0);
        ASSERT_TRUE(xhr->send());
        ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }));
        EXPECT_EQ(server.requests().back().body, c.sendsBody ? body : "") << c.method;
    }
}

TEST(XMLHttpRequest, AnAbortedRequestsResultReachesNobodyAndTheNextSendGetsItsOwn) {
    EngineLoop loop;
    // Declared before the server, so it outlives the handler threads that read it; the server's
    // destructor joins them.
    std::atomic<bool> releaseOld{false};
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        if (request.target == "/old") {
            reply.stallUntil(releaseOld);
        }
        reply.respond(200, "OK", {}, request.target);
    });
    auto xhr = makeXhr();
    Recorder recorder(*xhr);
    ASSERT_TRUE(xhr->open("POST", server.url("/old")));
    xhr->setRequestBody("first", 5);
    ASSERT_TRUE(xhr->send());
    // The server records a request only after reading its whole body. Waiting for the count
    // therefore makes sure that "first" has fully arrived before the abort, and that the old
    // request is entry 0 in the list.
    ASSERT_TRUE(loop.runUntil([&]() { return server.requestCount() == 1; }));
    xhr->abort();
    // Checked without another tick, so abort() has to make its callbacks before it returns.
    EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "readystatechange", "abort", "loadend"}));
    EXPECT_EQ(xhr->getReadyState(), XMLHttpRequest::ReadyState::UNSENT);

    recorder.events.clear();
    // The same object starts a second transfer while the server still holds the first one open, so
    // two results for one object are possible from here on.
    ASSERT_TRUE(xhr->open("POST", server.url("/new")));
    xhr->setRequestBody("second", 6);
    ASSERT_TRUE(xhr->send());
    ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }));
    EXPECT_EQ(xhr->getResponseText(), "/new");

    // Lets the old answer go out only after the new one was delivered. A result matched to the
    // object and not to the send would now replace "/new" or add a second load.
    releaseOld = true;
    ASSERT_TRUE(loop.runUntil([&]() { return server.connectionCount() == 0; }));
    // The server counts a connection as gone before it closes the socket, so the loop keeps
    // ticking a little longer to give a late result its chance to be delivered.
    loop.runFor(0.2);
    EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "readystatechange", "load", "loadend"}));
    EXPECT_EQ(xhr->getResponseText(), "/new");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].body, "first"); // the old transfer kept its own body
    EXPECT_EQ(requests[1].body, "second");
}

TEST(XMLHttpRequest, CallsInTheWrongStateAreRefusedOrIgnored) {
    EngineLoop loop;
    LoopbackServer server(echo);
    auto xhr = makeXhr();
    Recorder recorder(*xhr);

    xhr->abort(); // before any send: nothing
    EXPECT_FALSE(xhr->send()); // never opened: it would never finish
    EXPECT_TRUE(recorder.events.empty());

    ASSERT_TRUE(xhr->open("GET", server.url("/one")));
    ASSERT_TRUE(xhr->send());
    EXPECT_FALSE(xhr->send()); // in flight
    // This refusal must also leave the running request alone: the one request the server sees in
    // the end is the GET of "/one".
    EXPECT_FALSE(xhr->open("GET", server.url("/two")));
    ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }));
    EXPECT_FALSE(xhr->open("GET", server.url("/two"))); // completed: abort first
    xhr->abort();
    EXPECT_FALSE(xhr->send()); // aborted and not opened again
    EXPECT_TRUE(xhr->open("GET", server.url("/two")));
    // Gives a transfer started by one of the refused calls time to reach the server. The last
    // open() succeeded but was not sent, so the counts must stay at 1.
    loop.runFor(0.1);
    EXPECT_EQ(server.requestCount(), 1U);
    EXPECT_EQ(recorder.count("loadstart"), 1);
}

TEST(XMLHttpRequest, AnObjectDestroyedInFlightHearsNothing) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &, Reply &reply) {
        reply.stall(100);
        reply.respond(200, "OK", {}, "late");
    });
    // Declared outside the block because the callbacks capture it by reference and could run after
    // the request has gone out of scope if the teardown failed.
    Events events;
    {
        auto xhr = makeXhr();
        xhr->onload = [&]() { events.emplace_back("load"); };
        xhr->onloadend = [&]() { events.emplace_back("loadend"); };
        // The timer comes due at 50 ms and the answer at 100 ms, both after the block has ended.
        // The transfer's own limit is 2050 ms, so the answer is not cut off.
        xhr->setTimeout(50);
        ASSERT_TRUE(xhr->open("GET", server.url("/late")));
        ASSERT_TRUE(xhr->send());
    }
    // Both conditions are needed: the connection count is also 0 before the client has connected.
    ASSERT_TRUE(loop.runUntil([&]() { return server.requestCount() == 1 && server.connectionCount() == 0; }));
    loop.runFor(0.2);
    EXPECT_TRUE(events.empty());
}

// ---- bodies larger than the limit -------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainBuild = false;
#else
constexpr bool kPlainBuild = true;
#endif

// The most memory this process has held since the mark was last reset, in bytes.
size_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "VmHWM:    2048 kB". stoull skips the blanks and stops at the unit,
        // and the factor 1024 turns this example into 2097152 bytes. Without such a line the
        // result is 0.
        if (line.rfind("VmHWM:", 0) == 0) return static_cast<size_t>(std::stoull(line.substr(6))) * 1024;
    }
    return 0;
}

// Writing 5 to this file makes Linux set VmHWM back to the current resident size, so what earlier
// tests held does not count.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A gzip stream of `inflated` zero bytes, sent as it is made: zeros compressed in pieces of 1 MiB, each ended by a
// full flush so that every piece after the first compresses to the same bytes, which are then repeated. About a
// thousandth of the inflated size goes over the wire.
bool sendGzipBomb(Reply &reply, uint64_t inflated) {
    // Returns false only when zlib cannot be set up; a client that hangs up early counts as
    // success, since that is what the limit is meant to cause.
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header instead of a zlib one.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const std::string zeros(1 << 20, '\0');
    std::string pieces[2];
    for (std::string &piece : pieces) {
        std::vector<unsigned char> out(64 * 1024);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        // A full output buffer means deflate may hold more for this piece, so it is called again
        // until it leaves room. The full flush also forgets the history, so a piece can be
        // repeated without referring to data before it.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, Z_FULL_FLUSH);
            piece.append(reinterpret_cast<char *>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The first piece is sent once because it alone carries the gzip header. The stream is never
    // finished with a trailer; the client is expected to give up well before that.
    if (!reply.send(pieces[0])) return true;
    // Counts in MiB and starts at 1 for the piece already sent: 10 GiB is 10240 pieces, so 10239
    // copies of the second one follow.
    for (uint64_t sent = 1; sent < (inflated >> 20); ++sent) {
        if (!reply.send(pieces[1])) return true;
    }
    return true;
}

// Zeros in pieces of 64 KiB until `total` are sent or the client has gone.
void sendZeros(Reply &reply, uint64_t total, bool chunked) {
    const std::string block(64 * 1024, '\0');
    char size[16];
    // The size line of a chunk is in hexadecimal: 65536 bytes give "10000" and a line break. It is
    // the same for each block, so it is made once. No closing zero-size chunk follows the last
    // block.
    snprintf(size, sizeof size, "%zx\r\n", block.size());
    for (uint64_t sent = 0; sent < total; sent += block.size()) {
        if (chunked && !reply.send(size)) return;
        if (!reply.send(block)) return;
        if (chunked && !reply.send("\r\n")) return;
    }
}

// Bodies that would take gigabytes end in an error with a line that says why, as soon as the limit is passed
// (before any byte of a body that announces its size), and the memory this process ever holds stays far below
// them.
TEST(XMLHttpRequestBodies, BodiesOverTheLimitEndInAnErrorWithALineSayingSo) {
    EngineLoop loop;
    ASSERT_EQ(qz::network::getResponseBodyLimit(), size_t{256} << 20) << "the default limit";
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        constexpr uint64_t GiB = uint64_t{1} << 30;
        if (request.target == "/two-gib") {
            reply.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * GiB) + "\r\nConnection: close\r\n\r\n");
            sendZeros(reply, 2 * GiB, false);
        } else if (request.target == "/gzip-bomb") {
            // No Content-Length is sent, so the client can notice the excess only by counting what
            // it has inflated.
            reply.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n");
            sendGzipBomb(reply, 10 * GiB);
        } else if (request.target == "/endless") {
            reply.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            sendZeros(reply, 8 * GiB, true); // without end, as far as the client can tell
        }
    });
    // The server shares this process and its memory counts as well, which is why the handlers send
    // small repeated blocks and never build a whole body.
    resetPeakResident();
    for (const char *path : {"/two-gib", "/gzip-bomb", "/endless"}) {
        SCOPED_TRACE(path);
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        const std::string log = qz::testing::captureStdout([&]() {
            ASSERT_TRUE(xhr->open("GET", server.url(path)));
            ASSERT_TRUE(xhr->send());
            // Up to 256 MiB has to be received or inflated before the limit is hit, so the wait is
            // far longer than the default 5 seconds.
            ASSERT_TRUE(loop.runUntil([&]() { return recorder.ended(); }, 60)) << "the load ending";
        });
        EXPECT_EQ(recorder.events, (Events{"readystatechange", "loadstart", "error", "loadend"}));
        EXPECT_EQ(xhr->getStatus(), 0);
        EXPECT_EQ(xhr->getResponseText(), "");
        const auto lines = qz::testing::parseLog(log);
        ASSERT_EQ(lines.size(), 1U) << log;
        EXPECT_EQ(lines[0].level, "ERROR");
        EXPECT_EQ(lines[0].message, "HttpClient: " + server.url(path) +
                                        " The response body is larger than the limit of 268435456 bytes.");
    }
    // The sanitizers keep freed blocks for a while and add their own bookkeeping: only the plain build measures.
    if (kPlainBuild) {
        // Twice the limit leaves room for the kept body and the rest of the process, yet is far
        // below the smallest body offered, 2 GiB.
        EXPECT_LT(peakResidentBytes(), size_t{512} << 20) << "the most this process held";
    }
}

// The limit counts the bytes kept, inflated ones for a compressed body: a body of exactly the limit loads, one
// byte more fails, compressed or not.
TEST(XMLHttpRequestBodies, TheLimitIsTheLastByteThatLoads) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        // The path names the size, so one handler serves all four cases and the HEAD request.
        const size_t size = request.target.find("1001") != std::string::npos ? 1001 : 1000;
        if (request.target.rfind("/gzip", 0) == 0) {
            reply.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n");
            std::string inflated(size, 'z');
            std::vector<unsigned char> out(4096);
            z_stream z{};
            deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef *>(inflated.data());
            z.avail_in = static_cast<uInt>(inflated.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            // One call is enough: a run of 1001 equal letters shrinks to far less than the 4096
            // bytes of output. On the wire both gzip bodies are thus well under 1000 bytes, and
            // only counting inflated bytes can tell them apart.
            deflate(&z, Z_FINISH);
            reply.send(std::string_view(reinterpret_cast<char *>(out.data()), out.size() - z.avail_out));
            deflateEnd(&z);
            return;
        }
        reply.respond(200, "OK", {}, std::string(size, 'p'));
    });
    // This setting belongs to the process and not to a request, so the last line of the test puts
    // the default back. The checks in between are EXPECTs, and the ASSERTs inside fetch leave only
    // fetch, so a failed check does not skip that.
    qz::network::setResponseBodyLimit(1000);
    {
        // A HEAD request keeps no body: the size it learns is no reason to fail.
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        fetch(loop, *xhr, recorder, "HEAD", server.url("/plain-1001"));
        EXPECT_EQ(recorder.count("load"), 1);
        EXPECT_EQ(xhr->getResponseHeader("Content-Length"), "1001");
    }
    struct Case {
        const char *path;
        bool loads;
    };
    for (const Case &c : {Case{"/plain-1000", true}, Case{"/plain-1001", false}, Case{"/gzip-1000", true},
                          Case{"/gzip-1001", false}}) {
        auto xhr = makeXhr();
        Recorder recorder(*xhr);
        const std::string log = qz::testing::captureStdout([&]() { fetch(loop, *xhr, recorder, "GET", server.url(c.path)); });
        EXPECT_EQ(recorder.count(c.loads ? "load" : "error"), 1) << c.path;
        // A body over the limit leaves nothing behind, not even the 1000 bytes that would have
        // fitted.
        EXPECT_EQ(xhr->getResponseText().size(), c.loads ? 1000U : 0U) << c.path;
        // Compares two truths: the line about the limit has to be in the log exactly when the case
        // is not meant to load.
        EXPECT_EQ(log.find("larger than the limit of 1000 bytes") != std::string::npos, !c.loads) << c.path << log;
    }
    qz::network::setResponseBodyLimit(qz::network::DEFAULT_RESPONSE_BODY_LIMIT);
}

} // namespace
