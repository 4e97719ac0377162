/*
 * Runs the HTTP client against a loopback server whose replies are scripted by handlers in the
 * tests. A typical test creates an EngineLoop and a LoopbackServer, sends through the HttpClient
 * singleton, and turns the loop until the request's callback has filled an Outcome; it then
 * compares that Outcome with the exchanges the server recorded. The loop has to be turned by the
 * test itself, because results are delivered on its thread. The singleton and the stall limit
 * outlive a single test, so a test that changes the limit puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/LogCapture.h"
#include "bindings/manual/ScriptFixtures.h"
#include "network/HttpClient.h"
#include "network/ResponseLimits.h"
#include "network/LoopbackServer.h"
#include "network/NetworkTestSupport.h"

namespace qz::network {
namespace {

using qz::test::EngineLoop;
using qz::test::HttpExchange;
using qz::test::LoopbackServer;
using qz::test::Reply;

// One request's outcome as the callback saw it.
struct Outcome {
    // Set by the callback alone; the tests wait on it, so it tells "no answer yet" from "answered
    // with a failure".
    bool called{false};
    bool succeeded{false};
    // Starts at 0, which is neither an HTTP status nor the -1 of a failed transfer, so an outcome
    // whose callback never ran cannot pass a check on the code.
    int32_t code{0};
    std::string body;
    // The raw header block with its status lines and line endings; after a followed redirect it
    // holds the blocks of both responses.
    std::string headers;
    std::string errorText;
    // A default id belongs to no thread, so comparing it with the test's thread fails until the
    // callback has run.
    std::thread::id thread;
    HttpClient *client{nullptr};
};

// Builds a request whose callback copies the response into the given outcome. The callback holds a
// reference, so the outcome must stay at the same address for as long as the callback can still
// run.
IntrusivePtr<HttpRequest> makeRequest(HttpRequest::Type type, const std::string &url, Outcome &outcome) {
    IntrusivePtr<HttpRequest> request(new HttpRequest());
    request->type = type;
    request->url = url;
    request->callback = [&outcome](HttpClient *client, HttpResponse *response) {
        outcome.called = true;
        outcome.succeeded = response->succeeded;
        outcome.code = response->code;
        // Copies by range, not as a C string, so zero bytes inside the body survive.
        outcome.body.assign(response->body.begin(), response->body.end());
        outcome.headers.assign(response->headerBytes.begin(), response->headerBytes.end());
        outcome.errorText = response->errorText;
        outcome.thread = std::this_thread::get_id();
        outcome.client = client;
    };
    return request;
}

// Runs one request to its callback.
Outcome run(EngineLoop &loop, HttpRequest::Type type, const std::string &url, const std::string &body = "",
            float timeout = 10.0F) {
    Outcome outcome;
    auto request = makeRequest(type, url, outcome);
    request->body.assign(body.begin(), body.end());
    request->timeout = timeout;
    HttpClient::getInstance()->send(request.get());
    // Turning the loop here is what lets the callback run. A wait that ends without it records a
    // test failure but does not stop the caller, which then sees called as false.
    EXPECT_TRUE(loop.runUntil([&]() { return outcome.called; }, 10.0));
    return outcome;
}

// Answers with what it received: the method, the body and its announced length.
void echo(const HttpExchange &request, Reply &reply) {
    // The method stands in both a header and the body, so a reply without a body, as for HEAD,
    // still shows which method arrived. A POST of "x" comes back as "POST:x".
    reply.respond(200, "OK", {{"X-Method", request.method}}, request.method + ":" + request.body);
}

TEST(HttpRecords, NewRecordsHaveTheirDefaults) {
    IntrusivePtr<HttpRequest> request(new HttpRequest());
    EXPECT_EQ(request->type, HttpRequest::Type::UNKNOWN);
    // Pins the number as well as the name, so renumbering the enumerators is noticed.
    EXPECT_EQ(static_cast<int32_t>(request->type), 6);
    EXPECT_TRUE(request->url.empty());
    EXPECT_FLOAT_EQ(request->timeout, 10.0F);
    IntrusivePtr<HttpResponse> response(new HttpResponse(request.get()));
    // The same -1 is what a request without a usable status reports later, so a response that is
    // never filled in already reads as a failure.
    EXPECT_EQ(response->code, -1);
    EXPECT_FALSE(response->succeeded);
    // One reference is the local pointer's, the other the response's. Releasing the response must
    // give its reference back, which brings the count down to 1.
    EXPECT_EQ(request->getReferenceCount(), 2);
    response.reset();
    EXPECT_EQ(request->getReferenceCount(), 1);
}

TEST(HttpClient, EachTypeUsesItsMethodAndSendsTheBodyWhereItBelongs) {
    EngineLoop loop;
    LoopbackServer server(echo);
    struct Case {
        HttpRequest::Type type;
        const char *method;
    };
    const Case cases[] = {
        {HttpRequest::Type::GET, "GET"},   {HttpRequest::Type::POST, "POST"}, {HttpRequest::Type::PUT, "PUT"},
        {HttpRequest::Type::DELETE, "DELETE"}, {HttpRequest::Type::HEAD, "HEAD"}, {HttpRequest::Type::PATCH, "PATCH"},
    };
    // The length has to be given: built from the literal alone, the string would stop at the zero
    // byte and hold only "a=1".
    const std::string body("a=1\0b", 5);
    for (const auto &c : cases) {
        const size_t before = server.requestCount();
        Outcome outcome = run(loop, c.type, server.url("/echo"), body);
        // Taking the count before each run shows that this case made exactly one transfer. The
        // check is fatal because back() below needs an entry to return.
        ASSERT_EQ(server.requestCount(), before + 1) << c.method;
        const HttpExchange seen = server.requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_TRUE(outcome.succeeded) << c.method;
        EXPECT_EQ(outcome.code, 200) << c.method;
        EXPECT_TRUE(outcome.errorText.empty());
        EXPECT_NE(outcome.headers.find("X-Method: " + std::string(c.method)), std::string::npos);
        if (c.type == HttpRequest::Type::POST || c.type == HttpRequest::Type::PUT || c.type == HttpRequest::Type::PATCH) {
            EXPECT_EQ(seen.body, body) << c.method; // all five bytes, the zero included
            EXPECT_EQ(outcome.body, std::string(c.method) + ":" + body);
        } else if (c.type == HttpRequest::Type::HEAD) {
            // The handler passes "HEAD:" as the body here too, but a HEAD response must reach the
            // callback without one; the X-Method header above proves the method instead.
            EXPECT_TRUE(outcome.body.empty());
        } else {
            // The request was given the five bytes as well, but GET and DELETE must drop them and
            // announce no length, so the echo is just "GET:" or "DELETE:".
            EXPECT_TRUE(seen.body.empty()) << c.method;
            EXPECT_FALSE(seen.hasHeader("Content-Length")) << c.method;
            EXPECT_EQ(outcome.body, std::string(c.method) + ":");
        }
    }
}

TEST(HttpClient, AnEmptyPostSendsNoBodyAndSizeZero) {
    EngineLoop loop;
    LoopbackServer server(echo);
    Outcome outcome = run(loop, HttpRequest::Type::POST, server.url("/empty"));
    ASSERT_TRUE(outcome.succeeded);
    const HttpExchange seen = server.requests().at(0);
    // A POST without data still announces its length, unlike GET and DELETE above, which send no
    // Content-Length at all.
    EXPECT_EQ(seen.header("Content-Length"), "0");
    EXPECT_TRUE(seen.body.empty());
}

TEST(HttpClient, HeaderLinesGoOutInOrderAndResultsArriveOnTheMainThread) {
    EngineLoop loop;
    LoopbackServer server(echo);
    Outcome outcome;
    auto request = makeRequest(HttpRequest::Type::GET, server.url("/h"), outcome);
    // The repeated name and the unsorted order are deliberate test data: storing the lines in a
    // map would merge the two X-Second entries or reorder them, and the comparison below would
    // fail.
    request->headers = {"X-Second: 2", "X-First: 1", "X-Second: 3"};
    HttpClient::getInstance()->send(request.get());
    ASSERT_TRUE(loop.runUntil([&]() { return outcome.called; }));
    EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    EXPECT_EQ(outcome.client, HttpClient::getInstance());
    const HttpExchange seen = server.requests().at(0);
    qz::test::HeaderList custom;
    for (const auto &header : seen.headers) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It leaves out headers such as Host that libcurl adds itself.
        if (header.first.rfind("X-", 0) == 0) custom.push_back(header);
    }
    const qz::test::HeaderList expected{{"X-Second", "2"}, {"X-First", "1"}, {"X-Second", "3"}};
    EXPECT_EQ(custom, expected);
    // Every encoding libcurl decodes is offered.
    const std::string offered = seen.header("Accept-Encoding");
    // Each name is looked for separately, so the order and separators of the list do not matter. A
    // libcurl built without one of these decoders fails here.
    for (const char *encoding : {"gzip", "deflate", "br", "zstd"}) {
        EXPECT_NE(offered.find(encoding), std::string::npos) << offered;
    }
}

TEST(HttpClient, AStatusOutsideTwoHundredsFailsWithTheBodyHeadersAndTwoErrorLines) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &, Reply &reply) {
        reply.respond(404, "Not Found", {{"X-Why", "gone"}}, "no such page");
    });
    Outcome outcome;
    // The whole run is wrapped because the log lines are written to standard output while the
    // request is handled.
    const std::string log = qz::testing::captureStdout([&]() { outcome = run(loop, HttpRequest::Type::GET, server.url("/x")); });
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, 404);
    EXPECT_EQ(outcome.body, "no such page");
    EXPECT_EQ(outcome.headers.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0U);
    EXPECT_NE(outcome.headers.find("X-Why: gone\r\n"), std::string::npos);
    // The transfer itself worked, so there is no transport error text; only the status makes
    // succeeded false, and the body and headers stay available.
    EXPECT_TRUE(outcome.errorText.empty());
    const auto lines = qz::testing::parseLog(log);
    // Fatal, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2U) << log;
    EXPECT_EQ(lines[0].level, "ERROR");
    // Only the start is compared, since the line number that follows moves whenever the client's
    // source is edited.
    EXPECT_EQ(lines[0].message.rfind("[ERROR] file network/HttpClient: line ", 0), 0U) << lines[0].message;
    EXPECT_EQ(lines[1].level, "ERROR");
    // "No error" is libcurl's text for its success code: the line is logged because of the 404,
    // although no libcurl call failed.
    EXPECT_EQ(lines[1].message, "Curl curl_easy_getinfo failed: No error");
}

TEST(HttpClient, FailuresWithoutAStatusKeepCodeMinusOneAndLogNothing) {
    EngineLoop loop;
    // With nobody listening on the port, the connection fails before any status can arrive, which
    // leaves the code at -1.
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    Outcome refused;
    const std::string log = qz::testing::captureStdout([&]() { refused = run(loop, HttpRequest::Type::GET, closed); });
    EXPECT_TRUE(log.empty()) << log;
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.code, -1);
    // Looks for the address only, because libcurl's wording around it can differ between versions.
    EXPECT_NE(refused.errorText.find("127.0.0.1"), std::string::npos) << refused.errorText;

    // A type outside the six methods makes no transfer and fails, so requesters see a network error.
    LoopbackServer server(echo);
    // 42 has no enumerator, so this covers a value cast in from outside as well as the named
    // UNKNOWN. The callback must still run in both cases, or run() would wait its full ten seconds
    // and fail.
    for (auto type : {HttpRequest::Type::UNKNOWN, static_cast<HttpRequest::Type>(42)}) {
        Outcome unknown = run(loop, type, server.url("/never"));
        EXPECT_TRUE(unknown.called);
        EXPECT_FALSE(unknown.succeeded);
        EXPECT_EQ(unknown.code, -1);
        EXPECT_TRUE(unknown.body.empty());
        EXPECT_TRUE(unknown.headers.empty());
    }
    EXPECT_EQ(server.requestCount(), 0U);
}

TEST(HttpClient, OnlyGetAndDeleteFollowRedirectsAndKeepEveryResponsesHeaders) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        if (request.target == "/old") {
            reply.respond(301, "Moved Permanently", {{"Location", "/new"}}, "");
        } else {
            reply.respond(200, "OK", {}, request.method + " reached " + request.target);
        }
    });
    for (auto type : {HttpRequest::Type::GET, HttpRequest::Type::DELETE}) {
        Outcome outcome = run(loop, type, server.url("/old"));
        EXPECT_EQ(outcome.code, 200);
        // The handler names the target it was reached under, so the body proves that the second
        // request really went to /new.
        EXPECT_NE(outcome.body.find(" reached /new"), std::string::npos) << outcome.body;
        const size_t first = outcome.headers.find("HTTP/1.1 301 Moved Permanently\r\n");
        const size_t second = outcome.headers.find("HTTP/1.1 200 OK\r\n");
        // Both responses' headers lie in one block in order of arrival: the 301 starts at offset 0
        // and the 200 follows it.
        EXPECT_EQ(first, 0U);
        EXPECT_NE(second, std::string::npos);
        EXPECT_LT(first, second);
    }
    Outcome post = run(loop, HttpRequest::Type::POST, server.url("/old"), "x");
    // The POST stops at the redirect, and 301 is outside the two hundreds, so it counts as a
    // failure just like the 404 above.
    EXPECT_EQ(post.code, 301);
    EXPECT_FALSE(post.succeeded);
}

// Made once with the brotli and zstd encoders from the text of kEncodedPlain.
constexpr char kEncodedPlain[] = "encoded body: the same words, the same words, the same words again\n";
// This array and the next must be made again whenever kEncodedPlain changes, because the test
// compares their decoded form with it. The gzip body needs no such care, as it is compressed at
// run time.
constexpr unsigned char kBrotliBody[] = {0x1b, 0x42, 0x00, 0xe0, 0xa4, 0x15, 0x40, 0x58, 0x74, 0x80, 0x43, 0x0e,
                                         0xd8, 0xdf, 0x92, 0x9a, 0xa7, 0x14, 0x38, 0xe4, 0xe0, 0xa2, 0x5f, 0x4b,
                                         0x92, 0x7c, 0xb8, 0x10, 0xdb, 0x4d, 0x2a, 0xff, 0x44, 0x6d, 0x0c};
constexpr unsigned char kZstdBody[] = {0x28, 0xb5, 0x2f, 0xfd, 0x24, 0x43, 0x5d, 0x01, 0x00, 0x44, 0x02, 0x65,
                                       0x6e, 0x63, 0x6f, 0x64, 0x65, 0x64, 0x20, 0x62, 0x6f, 0x64, 0x79, 0x3a,
                                       0x20, 0x74, 0x68, 0x65, 0x20, 0x73, 0x61, 0x6d, 0x65, 0x20, 0x77, 0x6f,
                                       0x72, 0x64, 0x73, 0x2c, 0x20, 0x61, 0x67, 0x61, 0x69, 0x6e, 0x0a, 0x01,
                                       0x00, 0x4d, 0x33, 0x9d, 0x80, 0xa4, 0xa0, 0x57};

TEST(HttpClient, EncodedAndChunkedBodiesArriveDecoded) {
    EngineLoop loop;
    const std::string plain = kEncodedPlain;
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        if (request.target == "/gzip") {
            reply.respond(200, "OK", {{"Content-Encoding", "gzip"}}, qz::testing::gzipBytes(plain));
        } else if (request.target == "/br") {
            // The array has no terminating zero, so sizeof is the exact body length; passing it
            // keeps the zero bytes inside.
            reply.respond(200, "OK", {{"Content-Encoding", "br"}},
                          std::string(reinterpret_cast<const char *>(kBrotliBody), sizeof(kBrotliBody)));
        } else if (request.target == "/zstd") {
            reply.respond(200, "OK", {{"Content-Encoding", "zstd"}},
                          std::string(reinterpret_cast<const char *>(kZstdBody), sizeof(kZstdBody)));
        } else {
            // The head and the chunk framing are written by hand, since a chunked reply announces
            // no total length.
            reply.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            // The text has 67 bytes, so this sends six pieces of 10 and a last one of 7; substr
            // shortens the last piece by itself.
            for (size_t at = 0; at < plain.size(); at += 10) {
                const std::string piece = plain.substr(at, 10);
                char size[16];
                // Chunk sizes are hexadecimal: a piece of 10 bytes is announced as "a", the last
                // one as "7".
                snprintf(size, sizeof(size), "%zx\r\n", piece.size());
                reply.send(std::string(size) + piece + "\r\n");
            }
            // The chunk of size zero marks the end of the body; without it the client could not
            // tell that the body is complete.
            reply.send("0\r\n\r\n");
        }
    });
    for (const char *path : {"/gzip", "/br", "/zstd", "/chunked"}) {
        Outcome outcome = run(loop, HttpRequest::Type::GET, server.url(path));
        EXPECT_TRUE(outcome.succeeded) << path << ": " << outcome.errorText;
        EXPECT_EQ(outcome.body, plain) << path;
    }
}

TEST(HttpClient, TheTimeOutIsTruncatedToWholeSecondsForTheWholeTransfer) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &, Reply &reply) {
        // Announces 100 bytes but sends the 7 of "started", so the transfer cannot complete and
        // only the time-out can end it.
        reply.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nstarted");
        reply.stall(5000);
    });
    qz::test::Stopwatch watch;
    // 1.9 is cut to 1 second. The bounds below tell this from the alternatives: keeping 1.9 or
    // rounding up to 2 would both end after the upper limit of 1.8.
    Outcome outcome = run(loop, HttpRequest::Type::GET, server.url("/slow"), "", 1.9F);
    const double seconds = watch.seconds();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, -1); // the status was seen, but the transfer failed
    // Leaves out the first letter so that "Timed out" and "timed out" both match.
    EXPECT_NE(outcome.errorText.find("imed out"), std::string::npos) << outcome.errorText;
    EXPECT_GE(seconds, 0.95);
    EXPECT_LT(seconds, 1.8);
}

// Requests to a server that answers none before all of them arrived: queued four at a time behind each other,
// they would wait for ever; the four pool threads carry them all at once.
TEST(HttpClient, ManyRequestsRunAtOnceOnTheFourThreads) {
    EngineLoop loop;
    constexpr int kRequests = 100;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    LoopbackServer server([&](const HttpExchange &, Reply &reply) {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Returns the predicate's value, so a handler that waits 20 seconds in vain answers 503.
        // If only four requests ran at once, waiting would stop at 4 and the test would fail on
        // the code instead of hanging.
        const bool all = arrived.wait_for(lock, std::chrono::seconds(20), [&]() { return waiting >= kRequests; });
        // Released before replying, so the other woken handlers can leave their wait without
        // queuing behind this reply.
        lock.unlock();
        reply.respond(all ? 200 : 503, all ? "OK" : "Not All At Once", {}, "done");
    });
    // Sized up front because each callback keeps a reference to its element; growing the vector
    // later would move the elements away.
    std::vector<Outcome> outcomes(kRequests);
    std::vector<IntrusivePtr<HttpRequest>> requests;
    for (Outcome &outcome : outcomes) {
        requests.push_back(makeRequest(HttpRequest::Type::GET, server.url("/together"), outcome));
        // Longer than the server's 20 seconds and the loop's 40, so the request's own time-out
        // never decides the result.
        requests.back()->timeout = 60.0F;
        HttpClient::getInstance()->send(requests.back().get());
    }
    ASSERT_TRUE(loop.runUntil(
        [&]() { return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome &o) { return o.called; }); },
        40.0));
    for (const Outcome &outcome : outcomes) {
        EXPECT_EQ(outcome.code, 200) << outcome.errorText;
        EXPECT_EQ(outcome.body, "done");
        EXPECT_EQ(outcome.thread, std::this_thread::get_id());
    }
}

// A server that sends 2.5 bytes a second: the request fails as stalled, without a status, long before its own
// time-out. The stall limit is set short here; its default only waits longer.
TEST(HttpClient, AServerThatTricklesBytesFailsTheRequestAsStalled) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &, Reply &reply) {
        reply.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        for (int i = 0; i < 1000; ++i) {
            // A false from either call ends the handler; otherwise it would go on for 1000 times
            // 0.4, or 400 seconds.
            if (!reply.send("x") || !reply.stall(400)) return;
        }
    });
    // The limit is shared by all requests, so the old value is kept and put back.
    const StallLimit before = getStallLimit();
    setStallLimit({16, 2});
    Outcome outcome;
    auto request = makeRequest(HttpRequest::Type::GET, server.url("/trickle"), outcome);
    // Far beyond the 30 seconds waited below, so the stall limit has to be what ends the request.
    request->timeout = 1000.0F;
    HttpClient::getInstance()->send(request.get());
    // Not fatal on purpose of order: a fatal check would leave the test here and skip restoring
    // the limit on the next line.
    EXPECT_TRUE(loop.runUntil([&]() { return outcome.called; }, 30.0));
    setStallLimit(before);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_NE(outcome.errorText.find("too slow"), std::string::npos) << outcome.errorText;
}

// A redirect loop ends after the cap, as a request without a status; one redirect fewer than the cap arrives.
TEST(HttpClient, RedirectsStopAtTheCap) {
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        // The path is the number of redirects still to come: "/2" leads to "/1", then to "/0",
        // which lands.
        const int hop = std::stoi(request.target.substr(1));
        if (hop > 0) reply.respond(302, "Found", {{"Location", "/" + std::to_string(hop - 1)}}, "");
        else reply.respond(200, "OK", {}, "landed");
    });
    // Starting at MAX_REDIRECTS takes exactly that many redirects and still arrives; starting one
    // higher, as below, needs one too many.
    Outcome within = run(loop, HttpRequest::Type::GET, server.url("/" + std::to_string(MAX_REDIRECTS)));
    EXPECT_TRUE(within.succeeded) << within.errorText;
    EXPECT_EQ(within.body, "landed");
    for (auto type : {HttpRequest::Type::GET, HttpRequest::Type::DELETE}) {
        Outcome looped = run(loop, type, server.url("/" + std::to_string(MAX_REDIRECTS + 1)));
        EXPECT_FALSE(looped.succeeded);
        EXPECT_EQ(looped.code, -1);
        EXPECT_NE(looped.errorText.find("redirect"), std::string::npos) << looped.errorText;
    }
    // Each of the three runs makes MAX_REDIRECTS + 1 requests. With a cap of 5, the first asks for
    // /5 down to /0 and the others for /6 down to /1, whose redirect is not followed: 18 in all.
    EXPECT_EQ(server.requests().size(), static_cast<size_t>(3 * (MAX_REDIRECTS + 1)));
}

TEST(HttpClient, CookiesRoundTripThroughTheCookieFile) {
    EngineLoop loop;
    // The process id keeps test runs that go on at the same time from sharing a file.
    const auto jar = std::filesystem::temp_directory_path() / ("qz-cookies-" + std::to_string(getpid()));
    // Removes a leftover from an earlier process with the same id, so the cookie can only come
    // from this test.
    std::filesystem::remove(jar);
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        if (request.target == "/set") {
            // Path=/ makes the cookie apply to /get too, not just to the path that set it.
            reply.respond(200, "OK", {{"Set-Cookie", "session=abc; Path=/"}}, "");
        } else {
            reply.respond(200, "OK", {}, request.header("Cookie"));
        }
    });
    HttpClient::getInstance()->setCookieFilePath(jar.string());
    run(loop, HttpRequest::Type::GET, server.url("/set"));
    Outcome second = run(loop, HttpRequest::Type::GET, server.url("/get"));
    // The handler returns the Cookie header it received as the body, so this shows what the second
    // request sent.
    EXPECT_EQ(second.body, "session=abc");
    std::filesystem::remove(jar);
}

TEST(HttpClient, ResultsAfterDestroyInstanceAreNotDeliveredAndANewClientWorks) {
    EngineLoop loop;
    // Atomic because the test's thread sets it while a server thread waits on it; declared before
    // the server, whose handler refers to it.
    std::atomic<bool> release{false};
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        if (request.target == "/held") {
            reply.stallUntil(release);
        }
        reply.respond(200, "OK", {}, "late");
    });
    Outcome held;
    auto request = makeRequest(HttpRequest::Type::GET, server.url("/held"), held);
    HttpClient::getInstance()->send(request.get());
    // Waits until the server has the request, so the client is destroyed during a transfer and not
    // before it began.
    ASSERT_TRUE(loop.runUntil([&]() { return server.requestCount() == 1; }));
    HttpClient::destroyInstance();
    const std::string second = qz::testing::captureStdout([]() { HttpClient::destroyInstance(); });
    EXPECT_TRUE(second.empty()); // a DEBUG line only, below the log's level
    release = true;
    ASSERT_TRUE(loop.runUntil([&]() { return server.connectionCount() == 0; }));
    // Gives a wrongly queued result time to be delivered; without these turns of the loop the
    // check below could pass too early.
    loop.runFor(0.2);
    EXPECT_FALSE(held.called);
    // The one reference left is the local pointer's.
    EXPECT_EQ(request->getReferenceCount(), 1); // the task's references are gone with it

    // Asking for the instance again inside run() has to create a working client after the
    // destruction.
    Outcome fresh = run(loop, HttpRequest::Type::GET, server.url("/fresh"));
    EXPECT_TRUE(fresh.succeeded);
}

} // namespace
} // namespace qz::network
