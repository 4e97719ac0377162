/*
 * Drives the downloader against an HTTP server on the loopback interface and checks what arrives
 * on disk, in memory and through the callbacks. A typical test gives the server a handler,
 * attaches a Reports to a Downloader so that callbacks are recorded by task identifier, creates
 * tasks, and then runs the event loop until the awaited report is there. Apart from argument
 * errors, results come on ticks of that loop, so a test that does not run it sees nothing. Data
 * captured by a handler is declared before its server, and so outlives it. The full-disk case runs
 * this executable again as a child process with a small disk of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "network/Downloader.h"
#include "network/ChildProcess.h"
#include "network/DownloaderCURL.h"
#include "network/LoopbackServer.h"
#include "network/ResponseLimits.h"
#include "network/NetworkTestSupport.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::network {
namespace {

namespace fs = std::filesystem;
using qz::test::EngineLoop;
using qz::test::HeaderList;
using qz::test::HttpExchange;
using qz::test::LoopbackServer;
using qz::test::Reply;

// The Linux file utilities with removal and renaming that fail on demand.
class FlakyFileUtils : public qz::test::TestFileUtils {
public:
    using qz::test::TestFileUtils::renameFile;
    // With the switch on, the && stops before the real removal, so the file stays untouched and
    // the caller just sees false.
    bool removeFile(const std::string &path) override { return !failRemove && TestFileUtils::removeFile(path); }
    // Overriding this overload would hide the base class's other overloads of the name; the
    // using-declaration above keeps them callable.
    bool renameFile(const std::string &from, const std::string &to) override {
        return !failRename && TestFileUtils::renameFile(from, to);
    }
    // Both switches start off, so the class behaves like its base until a test sets one through
    // the fixture's files pointer. A switch stays on until it is cleared, which matters when one
    // test checks several failures in a row.
    bool failRemove{false};
    bool failRename{false};
};

// What the four callbacks reported, by task identifier.
struct Reports {
    // In the cases tested here, code is -1 for bad arguments, -2 for trouble with a file and -3
    // for trouble with the transfer. When libcurl itself failed, internal carries its number,
    // either a CURLcode or a CURLMcode, and text is libcurl's own message for it.
    struct Error {
        int32_t code{0};
        int32_t internal{0};
        std::string text;
    };
    // received is what came since the previous report, total is the running count and expected the
    // full size. For a resumed file total starts from the bytes already on disk, so it can exceed
    // the sum of received.
    struct Progress {
        uint32_t received;
        uint32_t total;
        uint32_t expected;
    };
    // Success and failure both append here, so the size counts ended tasks of either kind, and a
    // task reported twice would appear twice.
    std::vector<std::string> finished; // identifiers in finishing order
    // Reading an absent key with operator[] inserts an empty entry. Absence is therefore checked
    // with empty() or count(), before or instead of indexing.
    std::map<std::string, Error> errors;
    std::map<std::string, std::string> data;
    std::map<std::string, std::vector<Progress>> progress;

    // The lambdas keep a pointer to this object, so it must not move while the downloader can
    // still call back. All four callbacks are overwritten, so a test that replaces or clears one
    // of them has to do so after this call.
    void attach(Downloader &downloader) {
        downloader.onTaskError = [this](const DownloadTask &task, int32_t code, int32_t internal, const std::string &text) {
            finished.push_back(task.identifier);
            errors[task.identifier] = {code, internal, text};
        };
        downloader.onFileTaskSuccess = [this](const DownloadTask &task) { finished.push_back(task.identifier); };
        downloader.onDataTaskSuccess = [this](const DownloadTask &task, const std::vector<unsigned char> &bytes) {
            finished.push_back(task.identifier);
            // Indexing creates the entry even when the body is empty, so the presence of a key
            // means that the data task succeeded.
            data[task.identifier].assign(bytes.begin(), bytes.end());
        };
        downloader.onTaskProgress = [this](const DownloadTask &task, uint32_t received, uint32_t total, uint32_t expected) {
            progress[task.identifier].push_back({received, total, expected});
        };
    }
    bool hasFinished(const std::string &id) const { return std::count(finished.begin(), finished.end(), id) != 0; }
};

// Makes lower-case letters that step by 7 in the alphabet and shift by one more after each run of
// 251 bytes: indexes 0 to 4 give a, h, o, v, c, and index 251 gives q where the plain step would
// give p. The same content for the same size lets a test compare whole files. The pattern repeats
// after 3263 bytes, so a piece misplaced by a multiple of that would go unnoticed.
std::string resource(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// The file fixture is a base class and the loop a member, so the files are set up before the loop
// and torn down after it. Naming FlakyFileUtils as the parameter is what lets tests reach the
// failure switches through files. Paths are made by appending straight to root.
class DownloaderTest : public ::testing::Test, public qz::test::BasicFilesFixture<FlakyFileUtils> {
protected:

    // Runs until the task with this identifier has finished.
    bool finish(const Reports &reports, const std::string &id, double seconds = 5.0) {
        // Ends on success and on error alike, so callers still have to check which of the two it
        // was. A false result means that the time ran out, and what follows would then read
        // reports that never came.
        return loop.runUntil([&]() { return reports.hasFinished(id); }, seconds);
    }

    // Belongs to the fixture, so it is still there when the downloaders local to a test body are
    // destroyed.
    EngineLoop loop;
};

std::string slurp(const std::string &path) { return qz::test::readAll(path); }

// Serves `body`, holding the content transfer after its first `cut` bytes until `release` is set.
LoopbackServer::Handler heldAfter(const std::string &body, size_t cut, const std::atomic<bool> &release) {
    // body and release are captured by reference, so both must outlive the server; a temporary
    // string passed here would dangle. cut is copied.
    return [&body, cut, &release](const HttpExchange &request, Reply &reply) {
        if (request.method == "HEAD") {
            // The header request is answered at once, because the content is not asked for until
            // it has completed.
            reply.respond(200, "OK", {}, body);
            return;
        }
        // Written by hand because the body goes out in two pieces. The announced length is that of
        // the whole body, so after the first piece the client knows that more is to come and keeps
        // waiting.
        reply.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
        reply.send(std::string_view(body).substr(0, cut));
        reply.stallUntil(release);
        reply.send(std::string_view(body).substr(cut));
    };
}

// Stops a transfer of 100000 bytes after 50000 to look at the state in between: the temporary file
// exists and its name is taken, while the target does not exist. After the release the target
// holds the whole body, and both the temporary file and the claim on its name are gone.
TEST_F(DownloaderTest, AFileArrivesInItsTemporaryFileAndIsThenRenamedIntoPlace) {
    const std::string body = resource(100000);
    std::atomic<bool> release{false};
    LoopbackServer server(heldAfter(body, body.size() / 2, release));
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    const std::string target = root + "sub/folder/file.bin";
    auto task = downloader.createDownloadFileTask(server.url("/file"), target, {{"X-Carried", "yes"}}, "file");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->identifier, "file");
    EXPECT_EQ(task->header.at("X-Carried"), "yes");
    ASSERT_TRUE(task->implTask);
    EXPECT_TRUE(fs::exists(target + ".tmp")); // the folders are made and the file opened at once
    EXPECT_TRUE(DownloadTaskCURL::isTempFileNameInUse(target + ".tmp"));

    // Waits for the first progress report, which shows that content has arrived. The transfer
    // cannot complete yet because the server still holds the second half, so the check on the
    // target that follows does not race with the rename.
    ASSERT_TRUE(loop.runUntil([&]() { return !reports.progress["file"].empty(); }));
    EXPECT_FALSE(fs::exists(target));
    release = true;
    ASSERT_TRUE(finish(reports, "file"));
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_TRUE(slurp(target) == body);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    EXPECT_FALSE(DownloadTaskCURL::isTempFileNameInUse(target + ".tmp"));

    // The received counts have to add up to the total in each report, and at the end to the size
    // of the body, so no byte is reported twice or left out.
    uint32_t sum = 0;
    for (const auto &p : reports.progress["file"]) {
        sum += p.received;
        EXPECT_EQ(p.total, sum);
        EXPECT_EQ(p.expected, body.size());
    }
    EXPECT_EQ(sum, body.size());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U); // the header request, then the content
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_FALSE(requests[1].hasHeader("X-Carried")); // the header travels with the task only
}

// Each case puts a temporary file in place first and then downloads over it. The filler x bytes
// differ from the body, so resuming where a fresh start is due would spoil the final comparison.
TEST_F(DownloaderTest, AnOldTemporaryFileIsResumedOnlyWhenTheServerOffersRanges) {
    const std::string body = resource(50000);
    struct Case {
        const char *name;
        const char *rangesHeader; // the header line's name, or null
        std::string oldBytes;
        bool resumes;
        bool fetchesContent;
    };
    // A resume needs the header name in exactly this case: accept-ranges counts as no offer. The
    // old file must also be shorter than the resource. With 50100 bytes against 50000 the download
    // starts over, and with exactly 50000 the file is taken as complete and put in place after the
    // header request alone.
    const Case cases[] = {
        {"prefix", "Accept-Ranges", body.substr(0, 12345), true, true},
        {"no-ranges", nullptr, std::string(12345, 'x'), false, true},
        {"lower-case", "accept-ranges", std::string(12345, 'x'), false, true},
        {"too-long", "Accept-Ranges", body + std::string(100, 'x'), false, true},
        {"complete", "Accept-Ranges", body, false, false},
    };
    for (const Case &c : cases) {
        const char *rangesHeader = c.rangesHeader;
        LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
            HeaderList headers;
            if (rangesHeader) headers.emplace_back(rangesHeader, "bytes");
            const std::string range = request.header("Range");
            // Skips the six characters of "bytes=". For "bytes=12345-" that leaves "12345-", and
            // stoul stops at the dash and gives 12345.
            const size_t from = range.empty() ? 0 : std::stoul(range.substr(6));
            // A start at or past the end cannot be served: asking from 50000 in a body of 50000
            // bytes gets a 416, which would surface as a failed task.
            if (!range.empty() && from >= body.size()) {
                reply.respond(416, "Requested Range Not Satisfiable", headers, "");
            } else if (!range.empty() && rangesHeader) {
                // The last position is inclusive, hence the minus one: a resume at 12345 is
                // answered with "bytes 12345-49999/50000".
                headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                          std::to_string(body.size() - 1) + "/" + std::to_string(body.size()));
                reply.respond(206, "Partial Content", headers, std::string_view(body).substr(from));
            } else {
                reply.respond(200, "OK", headers, body);
            }
        });
        const std::string target = root + c.name + ".bin";
        // Has to be there before the task is created, because creation opens the temporary file at
        // once.
        qz::test::writeAll(target + ".tmp", c.oldBytes);
        Downloader downloader;
        Reports reports;
        reports.attach(downloader);
        ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/r"), target, c.name));
        ASSERT_TRUE(finish(reports, c.name)) << c.name;
        EXPECT_TRUE(reports.errors.empty()) << c.name << ": " << reports.errors[c.name].text;
        EXPECT_TRUE(slurp(target) == body) << c.name;
        const auto requests = server.requests();
        // Two requests are the header request and the content. The complete case stops after the
        // first.
        ASSERT_EQ(requests.size(), c.fetchesContent ? 2U : 1U) << c.name;
        if (c.fetchesContent) {
            EXPECT_EQ(requests[1].header("Range"), c.resumes ? "bytes=12345-" : "") << c.name;
            // Progress counts the bytes already there.
            EXPECT_EQ(reports.progress[c.name].back().total, body.size()) << c.name;
        }
    }
}

// Neither answer carries a Content-Length, so the size stays unknown throughout. The expected
// count is then 4294967295, the largest 32-bit unsigned value and also what -1 becomes when
// converted to that type. Code that computes a percentage from it must treat that value apart.
TEST_F(DownloaderTest, AnUnknownSizeReadsAsTheLargestCount) {
    const std::string body = resource(3000);
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        if (request.method == "HEAD") {
            reply.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            return;
        }
        reply.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        char size[16];
        // The chunk size is written in hexadecimal: 3000 bytes give "bb8". A line break closes the
        // chunk, and the chunk of size 0 after it ends the body.
        snprintf(size, sizeof(size), "%zx\r\n", body.size());
        reply.send(size + body + "\r\n0\r\n\r\n");
    });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/chunked"), "data"));
    ASSERT_TRUE(finish(reports, "data"));
    EXPECT_EQ(reports.data["data"], body);
    ASSERT_FALSE(reports.progress["data"].empty());
    for (const auto &p : reports.progress["data"]) EXPECT_EQ(p.expected, 4294967295U);
}

// Runs five tasks under a limit of 2 and again under 0, which means no limit. The gauge records
// how many requests the server is handling at the same moment; the stall of 80 ms makes them
// overlap, so the peak is 2 in the first round and 5 in the second.
TEST_F(DownloaderTest, TheTaskLimitBoundsTheTransfersRunningAtOnce) {
    for (uint32_t limit : {2U, 0U}) {
        qz::test::ConcurrencyGauge gauge;
        LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
            gauge.enter();
            reply.stall(80);
            // Leaves the gauge before answering. The other way round, the client could start its
            // next transfer while this one still counted, and the peak could read 3 under a limit
            // of 2.
            gauge.leave();
            reply.respond(200, "OK", {}, "body of " + request.target);
        });
        DownloaderHints hints;
        hints.countOfMaxProcessingTasks = limit;
        Downloader downloader(hints);
        Reports reports;
        reports.attach(downloader);
        for (int i = 0; i < 5; ++i) {
            // Each limit writes to its own folder, so files left by the first round are not
            // mistaken for results of the second.
            ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/f" + std::to_string(i)),
                                                          root + "limit" + std::to_string(limit) + "/" + std::to_string(i),
                                                          std::to_string(i)));
        }
        ASSERT_TRUE(loop.runUntil([&]() { return reports.finished.size() == 5; }));
        EXPECT_TRUE(reports.errors.empty());
        EXPECT_EQ(gauge.highest(), limit == 0 ? 5 : 2) << limit;
        EXPECT_EQ(slurp(root + "limit" + std::to_string(limit) + "/3"), "body of /f3");
    }
}

// Uses the DownloaderCURL directly, because the scheduler knows the tick by that object's address,
// both as target and inside the key. Two rounds are needed: the second shows that a tick paused
// after work starts again.
TEST_F(DownloaderTest, TheTickPausesAfterTheLastTransferAndANewTaskResumesIt) {
    LoopbackServer server([](const HttpExchange &, Reply &reply) { reply.respond(200, "OK", {}, "x"); });
    DownloaderCURL downloader(DownloaderHints{});
    int finishes = 0;
    downloader.onTaskFinish = [&](const DownloadTask &, int32_t code, int32_t, const std::string &,
                                  const std::vector<unsigned char> &) {
        EXPECT_EQ(code, 0);
        ++finishes;
    };
    char key[64];
    snprintf(key, sizeof(key), "DownloaderCURL(%p)", static_cast<void *>(&downloader));
    EXPECT_EQ(downloader.getSchedulerKey(), key);
    EXPECT_TRUE(loop.scheduler->isScheduled(key, &downloader));
    EXPECT_TRUE(loop.scheduler->isTargetPaused(&downloader)); // until the first task

    for (int round = 1; round <= 2; ++round) {
        auto task = std::make_shared<DownloadTask>();
        task->requestURL = server.url("/x");
        // createDownloadTask returns a raw pointer, and implTask takes ownership of it here.
        task->implTask.reset(downloader.createDownloadTask(task));
        EXPECT_FALSE(loop.scheduler->isTargetPaused(&downloader));
        ASSERT_TRUE(loop.runUntil([&]() { return finishes == round; }));
        // The pause may come on a later tick than the finish callback, so it gets a wait of its
        // own instead of a direct check.
        ASSERT_TRUE(loop.runUntil([&]() { return loop.scheduler->isTargetPaused(&downloader); }, 1.0));
    }
}

// A refused call returns null, and its error callback has already run by then, so the checks need
// no loop. The address with port 1 is not contacted, since the empty path is refused first.
TEST_F(DownloaderTest, ArgumentErrorsArriveBeforeCreateReturns) {
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    EXPECT_FALSE(downloader.createDownloadDataTask("", "data"));
    ASSERT_EQ(reports.finished, (std::vector<std::string>{"data"}));
    EXPECT_EQ(reports.errors["data"].code, -1);
    EXPECT_EQ(reports.errors["data"].internal, 0);
    EXPECT_EQ(reports.errors["data"].text, "URL or is empty.");
    EXPECT_FALSE(downloader.createDownloadFileTask("", root + "f", "no-url"));
    EXPECT_FALSE(downloader.createDownloadFileTask("http://127.0.0.1:1/", "", "no-path"));
    for (const char *id : {"no-url", "no-path"}) {
        EXPECT_EQ(reports.errors[id].code, -1);
        EXPECT_EQ(reports.errors[id].text, "URL or storage path is empty.");
    }
    EXPECT_EQ(reports.finished.size(), 3U);

    // Without an error callback the refusal is silent: the call still returns null. The short run
    // afterwards gives a late report the chance to show up.
    downloader.onTaskError = nullptr;
    EXPECT_FALSE(downloader.createDownloadDataTask("", "silent"));
    loop.runFor(0.15);
    EXPECT_EQ(reports.finished.size(), 3U);
}

// Here each task is accepted and returned, and its error follows on a tick, even when the cause is
// known at once, such as a path without a folder. Callers can thus store the returned task before
// they hear of its failure.
TEST_F(DownloaderTest, EveryOtherFailureArrivesAtATickWithItsCodeAndText) {
    std::atomic<bool> releaseHeld{false};
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        const std::string &path = request.target;
        if (path == "/404") {
            reply.respond(404, "Not Found", {}, "");
        } else if (path == "/204" || path == "/with%20space") {
            // The space reaches the server as %20, while the error text shows the URL as the
            // caller wrote it.
            reply.respond(204, "No Content", {}, "");
        } else if (path == "/206") {
            reply.respond(206, "Partial Content", {{"Content-Range", "bytes 0-3/4"}}, "body");
        } else {
            // Stalls the header request as well, so this task keeps its temporary name claimed
            // without having fetched anything.
            if (path == "/held") {
                reply.stallUntil(releaseHeld);
            }
            reply.respond(200, "OK", {}, "body");
        }
    });
    // Prepares three obstacles: a plain file where a folder is needed, a folder where the
    // temporary file should be opened, and an old target for the removal check further down.
    qz::test::writeAll(root + "plain", "a file where a folder should be");
    fs::create_directories(root + "folder.bin.tmp");
    qz::test::writeAll(root + "old-unremovable", "old");
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/";
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);

    // Kept in a variable for the whole test, so that its claim on twice.tmp lasts while two other
    // tasks try to take the same name.
    auto held = downloader.createDownloadFileTask(server.url("/held"), root + "twice", "held");
    struct Case {
        std::string id;
        std::string url;
        std::string path; // empty: a data task
        int32_t code;
        int32_t internal;
        std::string text;
    };
    const std::string spaced = server.url("/with space");
    const std::vector<Case> cases = {
        {"no-folder", server.url("/ok"), "nofolder", -1, 0, "Can't find dirname in storagePath."},
        {"twice", server.url("/ok"), root + "twice", -2, 0,
         "More than one download file task write to same file:" + root + "twice.tmp"},
        {"no-dir", server.url("/ok"), root + "plain/sub/file", -2, 0, "Can't create dir:" + root + "plain/sub/"},
        {"no-open", server.url("/ok"), root + "folder.bin", -2, 0, "Can't open file:" + root + "folder.bin.tmp"},
        {"404", server.url("/404"), root + "404", -3, CURLE_HTTP_RETURNED_ERROR, "HTTP response code said error"},
        {"refused", closed, "", -3, CURLE_COULDNT_CONNECT, "Couldn't connect to server"},
        {"204", server.url("/204"), root + "204", -3, 0,
         "When request url(" + server.url("/204") + ") header info, return unexcept http response code(204)"},
        {"206", server.url("/206"), "", -3, 0,
         "When request url(" + server.url("/206") + ") header info, return unexcept http response code(206)"},
        {"spaced", spaced, "", -3, 0,
         "When request url(" + spaced + ") header info, return unexcept http response code(204)"},
    };
    for (const Case &c : cases) {
        // The test lets go of each task at the end of its iteration and the report still arrives,
        // so a caller need not hold the returned pointer to get a result.
        auto task = c.path.empty() ? downloader.createDownloadDataTask(c.url, c.id)
                                   : downloader.createDownloadFileTask(c.url, c.path, c.id);
        EXPECT_TRUE(task) << c.id; // returned, the error follows
        EXPECT_FALSE(reports.hasFinished(c.id)) << c.id;
    }
    // The held task is not in the table and is still stalled, so it does not disturb this count.
    ASSERT_TRUE(loop.runUntil([&]() { return reports.finished.size() == cases.size(); }));
    for (const Case &c : cases) {
        const auto &error = reports.errors[c.id];
        EXPECT_EQ(error.code, c.code) << c.id;
        EXPECT_EQ(error.internal, c.internal) << c.id;
        EXPECT_EQ(error.text, c.text) << c.id;
    }
    EXPECT_TRUE(fs::exists(root + "404.tmp")); // a failed transfer keeps its temporary file
    EXPECT_FALSE(fs::exists(root + "404"));
    // A bad header status still fetches the content.
    int contentRequests = 0;
    for (const auto &request : server.requests()) {
        if (request.method == "GET" && (request.target == "/204" || request.target == "/206" || request.target == "/with%20space")) {
            ++contentRequests;
        }
    }
    EXPECT_EQ(contentRequests, 3);

    // The refused task, now gone, did not free the name of the task that holds it.
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/ok"), root + "twice", "thrice"));
    ASSERT_TRUE(finish(reports, "thrice"));
    EXPECT_EQ(reports.errors["thrice"].text, "More than one download file task write to same file:" + root + "twice.tmp");
    // Must come after the check on the third task. Released earlier, the held task could finish
    // and free the name, and the third would then succeed.
    releaseHeld = true;
    ASSERT_TRUE(finish(reports, "held"));
    EXPECT_EQ(slurp(root + "twice"), "body");

    // Moving the finished file into place.
    files->failRemove = true;
    // The target exists already, so putting the new file in place has to remove it first, and that
    // step is the one made to fail.
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/ok"), root + "old-unremovable", "no-remove"));
    ASSERT_TRUE(finish(reports, "no-remove"));
    EXPECT_EQ(reports.errors["no-remove"].code, -2);
    EXPECT_EQ(reports.errors["no-remove"].text, "Can't remove old file: " + root + "old-unremovable");
    files->failRemove = false;
    files->failRename = true;
    // No file exists at this target, so the removal is not in play and the rename alone fails. The
    // task is kept in a variable because its lifetime is what the next checks look at.
    auto unrenamed = downloader.createDownloadFileTask(server.url("/ok"), root + "unrenamed", "no-rename");
    ASSERT_TRUE(finish(reports, "no-rename"));
    EXPECT_EQ(reports.errors["no-rename"].code, -2);
    EXPECT_EQ(reports.errors["no-rename"].text,
              "Can't renamefile from: " + root + "unrenamed.tmp to: " + root + "unrenamed");
    // The name stays in use while the task lives.
    EXPECT_TRUE(DownloadTaskCURL::isTempFileNameInUse(root + "unrenamed.tmp"));
    // This was the last reference: the name is free at once, which shows that the downloader had
    // let go of the task after reporting it.
    unrenamed.reset();
    EXPECT_FALSE(DownloadTaskCURL::isTempFileNameInUse(root + "unrenamed.tmp"));
}

TEST_F(DownloaderTest, ATruncatedDownloadKeepsItsPartAndTheNextTaskResumesIt) {
    const std::string body = resource(80000);
    std::atomic<bool> cutOff{true};
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        // Header requests and requests with a range are served in full, so the cut hits a plain
        // content request, which is what the first task sends.
        if (request.method == "HEAD" || !request.header("Range").empty() || !cutOff.load()) {
            qz::test::serveResource(request, reply, body, true);
            return;
        }
        reply.send("HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n");
        // Sends 40000 of the 80000 announced bytes. The missing rest is what makes libcurl report
        // a partial file rather than a success.
        reply.send(std::string_view(body).substr(0, body.size() / 2)); // and the connection closes
    });
    const std::string target = root + "resumed.bin";
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    {
        // The inner scope drops the first task before the second is made. While it lived, its
        // claim on the temporary name would make the second fail as a duplicate.
        auto first = downloader.createDownloadFileTask(server.url("/big"), target, "first");
        ASSERT_TRUE(finish(reports, "first"));
    }
    EXPECT_EQ(reports.errors["first"].code, -3);
    EXPECT_EQ(reports.errors["first"].internal, CURLE_PARTIAL_FILE);
    EXPECT_EQ(reports.errors["first"].text, curl_easy_strerror(CURLE_PARTIAL_FILE));
    EXPECT_TRUE(slurp(target + ".tmp") == body.substr(0, body.size() / 2));
    EXPECT_FALSE(fs::exists(target));

    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/big"), target, "second"));
    ASSERT_TRUE(finish(reports, "second"));
    EXPECT_EQ(reports.errors.count("second"), 0U);
    EXPECT_TRUE(slurp(target) == body);
    // The second task asks for "bytes=40000-", starting right after the part that was kept.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=" + std::to_string(body.size() / 2) + "-");
}

// Destroys the downloader while the server still holds the content, so the file task cannot have
// completed. Releasing the server and running the loop afterwards gives a stray callback every
// chance to arrive, and none may.
TEST_F(DownloaderTest, ADownloaderDestroyedMidTransferCallsNothingMore) {
    const std::string body = resource(60000);
    std::atomic<bool> release{false};
    LoopbackServer server(heldAfter(body, 1000, release));
    Reports reports;
    const std::string target = root + "never.bin";
    auto downloader = std::make_unique<Downloader>();
    reports.attach(*downloader);
    auto fileTask = downloader->createDownloadFileTask(server.url("/file"), target, "file");
    auto queued = downloader->createDownloadDataTask(server.url("/data"), "data");
    // Makes sure that requests are really under way; destroying an idle downloader would prove
    // nothing.
    ASSERT_TRUE(loop.runUntil([&]() { return server.requestCount() >= 2; }));
    downloader.reset();
    release = true;
    loop.runFor(0.3);
    EXPECT_TRUE(reports.finished.empty());
    EXPECT_FALSE(fs::exists(target));
    // The worker ends on its own and lets go of its tasks.
    fileTask.reset();
    queued.reset();
    // The test has dropped its own references, so the name becomes free when the worker drops the
    // last one. That happens some time after the destructor has returned, hence the wait.
    EXPECT_TRUE(loop.runUntil([&]() { return !DownloadTaskCURL::isTempFileNameInUse(target + ".tmp"); }, 3.0));
}

TEST_F(DownloaderTest, ADownloaderDestroyedByItsOwnCallbackStopsTheTick) {
    LoopbackServer server([](const HttpExchange &request, Reply &reply) { reply.respond(200, "OK", {}, request.target); });
    Reports reports;
    auto downloader = std::make_unique<Downloader>();
    reports.attach(*downloader);
    // Replaces the callback set by attach, so it has to record the finish itself. The reset comes
    // last because this closure is stored in the downloader and may be gone once that is
    // destroyed.
    downloader->onDataTaskSuccess = [&](const DownloadTask &task, const std::vector<unsigned char> &) {
        reports.finished.push_back(task.identifier);
        downloader.reset();
    };
    for (const char *id : {"a", "b", "c"}) ASSERT_TRUE(downloader->createDownloadDataTask(server.url("/") + id, id));
    // All three end before any tick, so one tick meets them together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Six requests are a header request and a content request for each of three tasks. The loop
    // does not run meanwhile, so no tick can deliver a result early; the short sleep after it lets
    // the last answers reach the client.
    while (server.requestCount() < 6 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop.runFor(0.3);
    // The first callback destroyed the downloader, so the two other results of that tick are
    // dropped instead of being delivered from a dead object.
    EXPECT_EQ(reports.finished.size(), 1U);
    EXPECT_FALSE(downloader);
}

TEST_F(DownloaderTest, AbortChangesNothingAndAFileTaskFinishesWithoutItsCallback) {
    LoopbackServer server([](const HttpExchange &, Reply &reply) {
        reply.stall(50);
        reply.respond(200, "OK", {}, "complete");
    });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    // With no success callback the finish leaves no trace in the reports, so the test watches for
    // the target file instead. The stall of 50 ms keeps the transfer in flight when abort is
    // called.
    downloader.onFileTaskSuccess = nullptr;
    auto task = downloader.createDownloadFileTask(server.url("/a"), root + "aborted", "aborted");
    downloader.abort(task);
    ASSERT_TRUE(loop.runUntil([&]() { return fs::exists(root + "aborted"); }));
    EXPECT_EQ(slurp(root + "aborted"), "complete");
    EXPECT_TRUE(reports.finished.empty());
}

// The per-task notice an owner holds things by: once per accepted task, after its result callback, whichever way
// the task ended and whether or not a result callback is set; never for a refused task.
TEST_F(DownloaderTest, EveryAcceptedTaskIsDoneOnceAfterItsCallbackAndRefusedOnesNever) {
    LoopbackServer server([](const HttpExchange &request, Reply &reply) {
        reply.respond(request.target == "/missing" ? 404 : 200, "", {}, request.target);
    });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    std::vector<std::string> done;
    downloader.onTaskDone = [&](const DownloadTask &task) {
        // The result callback has to have run by now. The task named unheard is exempt because its
        // success callback is cleared, so nothing records it.
        EXPECT_TRUE(reports.hasFinished(task.identifier) || task.identifier == "unheard") << task.identifier;
        done.push_back(task.identifier);
    };
    EXPECT_FALSE(downloader.createDownloadDataTask("", "refused"));
    EXPECT_FALSE(downloader.createDownloadFileTask(server.url("/f"), "", "refused-file"));
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/data"), "data"));
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/file"), root + "file", "file"));
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/missing"), root + "missing", "missing"));
    // Aims at the same file as the task before it, so it fails on the name. It was accepted all
    // the same and is therefore owed its notice.
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/same"), root + "file", "same-target"));
    ASSERT_TRUE(loop.runUntil([&]() { return done.size() >= 4; }));
    // Cleared after the first four are done, so their results still went through the callbacks.
    downloader.onFileTaskSuccess = nullptr;
    ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/unheard"), root + "unheard", "unheard"));
    ASSERT_TRUE(loop.runUntil([&]() { return done.size() >= 5; }));
    // Keeps running past the fifth notice so that a repeated one would be caught. The list is
    // sorted because tasks may end in any order, and sorting keeps duplicates, which would break
    // the comparison.
    loop.runFor(0.2);
    std::sort(done.begin(), done.end());
    EXPECT_EQ(done, (std::vector<std::string>{"data", "file", "missing", "same-target", "unheard"}));
}

// Each success creates the next task from inside the callback, so tasks are added while a tick is
// delivering results. The identifier is the count so far: task 3 fetches /3 and expects that text
// back. The chain ends at ten.
TEST_F(DownloaderTest, TasksMadeByCallbacksAllFinish) {
    LoopbackServer server([](const HttpExchange &request, Reply &reply) { reply.respond(200, "OK", {}, request.target); });
    Downloader downloader;
    int done = 0;
    std::function<void()> next = [&]() {
        const std::string id = std::to_string(done);
        ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/" + id), id));
    };
    downloader.onDataTaskSuccess = [&](const DownloadTask &task, const std::vector<unsigned char> &bytes) {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "/" + task.identifier);
        if (++done < 10) next();
    };
    downloader.onTaskError = [&](const DownloadTask &task, int32_t, int32_t, const std::string &text) {
        ADD_FAILURE() << task.identifier << ": " << text;
    };
    next();
    ASSERT_TRUE(loop.runUntil([&]() { return done == 10; }, 10.0));
}

// Bytes taken through the copy function leave the task, and the finish callback delivers what was
// not taken. The two parts joined in order must give the body, with nothing lost or doubled.
TEST_F(DownloaderTest, TheCopyFunctionMovesADataTasksBytesOutWhenTheyFit) {
    const std::string body = resource(40000);
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) { reply.respond(200, "OK", {}, request.method == "HEAD" ? "" : body); });
    DownloaderCURL downloader(DownloaderHints{});
    std::string copied;
    std::string rest;
    bool finished = false;
    downloader.onTaskProgress = [&](const DownloadTask &, uint32_t, uint32_t, uint32_t, const DownloadCopyFunction &copy) {
        char tiny[1];
        EXPECT_EQ(copy(tiny, 1), 0U); // too small: nothing moves
        // Room for the whole body, so whatever is pending fits. The function moves all pending
        // bytes or none, as the one-byte attempt above shows.
        std::vector<char> room(body.size());
        const uint32_t n = copy(room.data(), static_cast<uint32_t>(room.size()));
        copied.append(room.data(), n);
    };
    downloader.onTaskFinish = [&](const DownloadTask &, int32_t code, int32_t, const std::string &,
                                  const std::vector<unsigned char> &bytes) {
        EXPECT_EQ(code, 0);
        rest.assign(bytes.begin(), bytes.end());
        finished = true;
    };
    auto task = std::make_shared<DownloadTask>();
    task->requestURL = server.url("/data");
    task->implTask.reset(downloader.createDownloadTask(task));
    ASSERT_TRUE(loop.runUntil([&]() { return finished; }));
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(copied + rest, body);
}

// Replacements for the worker's libcurl calls that nothing outside can make fail.
std::atomic<int> addCalls{0};
CURL *noHandle() { return nullptr; }
CURLMcode refuseEveryAdd(CURLM *, CURL *) { return CURLM_OUT_OF_MEMORY; }
// Lets the first add through and refuses the second: a task joins the multi handle once for its
// header request and again for its content. The counter goes on over calls, so it has to be zeroed
// before each use.
CURLMcode refuseSecondAdd(CURLM *multi, CURL *easy) {
    return ++addCalls == 2 ? CURLM_OUT_OF_MEMORY : curl_multi_add_handle(multi, easy);
}
CURLMcode failPerform(CURLM *, int *) { return CURLM_OUT_OF_MEMORY; }
CURLcode noStatus(CURL *, long *) { return CURLE_BAD_FUNCTION_ARGUMENT; }
CURLcode noLength(CURL *, curl_off_t *) { return CURLE_UNKNOWN_OPTION; }

TEST_F(DownloaderTest, LibcurlFailuresEndTheTaskWithLibcurlsCodeAndText) {
    LoopbackServer server([](const HttpExchange &, Reply &reply) { reply.respond(200, "OK", {}, "fine"); });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    // A copy of the real functions. Each case below swaps in one replacement and keeps the others,
    // so exactly one call fails.
    const DownloaderCURL::CurlCalls real = DownloaderCURL::libcurlCalls();
    struct Case {
        const char *id;
        DownloaderCURL::CurlCalls calls;
        int32_t internal;
        std::string text;
        int tasks; // at once: a failing multi handle ends all its transfers
    };
    const Case cases[] = {
        {"no-handle", {&noHandle, real.multiAddHandle, real.multiPerform, real.responseCode, real.contentLength}, 0,
         "Alloc curl handle failed.", 1},
        {"no-join", {real.easyInit, &refuseEveryAdd, real.multiPerform, real.responseCode, real.contentLength},
         CURLM_OUT_OF_MEMORY, curl_multi_strerror(CURLM_OUT_OF_MEMORY), 1},
        {"no-rejoin", {real.easyInit, &refuseSecondAdd, real.multiPerform, real.responseCode, real.contentLength},
         CURLM_OUT_OF_MEMORY, curl_multi_strerror(CURLM_OUT_OF_MEMORY), 1},
        {"no-status", {real.easyInit, real.multiAddHandle, real.multiPerform, &noStatus, real.contentLength},
         CURLE_BAD_FUNCTION_ARGUMENT, curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT), 1},
        {"no-length", {real.easyInit, real.multiAddHandle, real.multiPerform, real.responseCode, &noLength},
         CURLE_UNKNOWN_OPTION, curl_easy_strerror(CURLE_UNKNOWN_OPTION), 1},
        {"no-drive", {real.easyInit, real.multiAddHandle, &failPerform, real.responseCode, real.contentLength},
         CURLM_OUT_OF_MEMORY, curl_multi_strerror(CURLM_OUT_OF_MEMORY), 3},
    };
    for (const Case &c : cases) {
        addCalls = 0;
        // The replacement is set for the class, not for one downloader, and is passed by address,
        // so the table entry must live until it is taken back.
        DownloaderCURL::setCurlCallsForTesting(&c.calls);
        for (int i = 0; i < c.tasks; ++i) {
            ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/a"), c.id + std::to_string(i)));
        }
        const bool ended = loop.runUntil([&]() {
            // The list of finished tasks grows over all cases, so tasks are picked by prefix:
            // no-drive matches no-drive0 to no-drive2.
            return std::count_if(reports.finished.begin(), reports.finished.end(),
                                 [&](const std::string &id) { return id.rfind(c.id, 0) == 0; }) == c.tasks;
        });
        // Restores the real calls before any ASSERT can leave the test. That is why the outcome is
        // first stored in a variable: returning early would leave the failing call in place for
        // later tests.
        DownloaderCURL::setCurlCallsForTesting(nullptr);
        ASSERT_TRUE(ended) << c.id;
        for (int i = 0; i < c.tasks; ++i) {
            const auto &error = reports.errors[c.id + std::to_string(i)];
            EXPECT_EQ(error.code, -3) << c.id;
            EXPECT_EQ(error.internal, c.internal) << c.id;
            EXPECT_EQ(error.text, c.text) << c.id;
        }
    }
    // The worker goes on after a failure of its own: a later task is fetched as usual.
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/c"), "after"));
    ASSERT_TRUE(finish(reports, "after"));
    EXPECT_EQ(reports.data["after"], "fine");
}

// A data task keeps its body in memory: one larger than the limit fails when it passes it, whether it announced
// its size or not, and the limit in force when the transfer starts is the one that counts.
TEST_F(DownloaderTest, ADataTaskBodyOverTheLimitFails) {
    const std::string body = resource(5000);
    LoopbackServer server([&](const HttpExchange &request, Reply &reply) {
        if (request.target == "/chunked" && request.method == "GET") {
            reply.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            // 3e8 is 1000 in hexadecimal. Four chunks make 4000 bytes and stay under the limit of
            // 4096; the fifth brings 5000 and passes it.
            for (int i = 0; i < 5; ++i) reply.send("3e8\r\n" + body.substr(0, 1000) + "\r\n");
            reply.send("0\r\n\r\n");
            return;
        }
        reply.respond(200, "OK", {}, body);
    });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    setResponseBodyLimit(4096);
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/sized"), "sized"));
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/chunked"), "chunked"));
    const bool ended = loop.runUntil([&]() { return reports.finished.size() == 2; });
    // Set once both tasks have ended. The body now equals the limit exactly and is accepted, since
    // a body fails when it is larger.
    setResponseBodyLimit(5000);
    ASSERT_TRUE(downloader.createDownloadDataTask(server.url("/sized"), "at the limit"));
    const bool fetched = finish(reports, "at the limit");
    // The limit is not tied to this downloader, so it is put back before the ASSERTs, which could
    // otherwise return and leave it changed for other tests.
    setResponseBodyLimit(DEFAULT_RESPONSE_BODY_LIMIT);
    ASSERT_TRUE(ended);
    for (const char *id : {"sized", "chunked"}) {
        EXPECT_EQ(reports.errors[id].code, -3) << id;
        EXPECT_EQ(reports.errors[id].text, "The response body is larger than the limit of 4096 bytes.") << id;
        EXPECT_EQ(reports.data.count(id), 0U) << id;
    }
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(reports.data["at the limit"] == body);
}

// Passed to the child as its test filter, so it must match the suite and test name below. A filter
// that matches nothing would still exit with 0, but the parent also looks for one passed test in
// the output and would fail.
constexpr const char *FULL_DISK_CHILD = "DownloaderOnFullDiskChild.FailsUntilThereIsRoom";

// Run by DownloaderOnFullDisk in a child process on a small disk of its own, filled to the last byte: two small
// files fail with the error of the file and leave nothing behind, final or temporary; once there is room again
// the same tasks succeed.
TEST(DownloaderOnFullDiskChild, FailsUntilThereIsRoom) {
    const std::string disk = qz::test::mountPrivateDisk();
    if (disk.empty()) GTEST_SKIP() << "runs as the child process of DownloaderOnFullDisk";
    qz::test::FilesFixture files;
    EngineLoop loop;
    LoopbackServer server([](const HttpExchange &, Reply &reply) { reply.respond(200, "OK", {}, "7 bytes"); });
    Downloader downloader;
    Reports reports;
    reports.attach(downloader);
    // The disk is filled before the tasks are created. The path is kept because deleting this file
    // is what makes room later.
    const fs::path ballast = qz::test::fillDisk(disk);
    const std::vector<std::string> targets = {disk + "/a.txt", disk + "/sub/b.txt"};
    fs::create_directories(disk + "/sub");
    for (size_t i = 0; i < targets.size(); ++i) {
        // Creation succeeds on the full disk; the failure appears when bytes are to be written and
        // is reported on a tick.
        ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/f"), targets[i], "full" + std::to_string(i)));
    }
    ASSERT_TRUE(loop.runUntil([&]() { return reports.finished.size() == 2; }, 10)) << "both tasks ending";
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto &error = reports.errors["full" + std::to_string(i)];
        EXPECT_EQ(error.code, -2) << targets[i];
        EXPECT_EQ(error.text, "Can't write file:" + targets[i] + ".tmp (No space left on device)");
        EXPECT_FALSE(fs::exists(targets[i])) << "a failed task must not leave a file in place";
        // Differs from a failed transfer, which keeps its temporary file.
        EXPECT_FALSE(fs::exists(targets[i] + ".tmp")) << "nor its temporary file";
    }

    fs::remove(ballast);
    for (size_t i = 0; i < targets.size(); ++i) {
        // The same targets under new identifiers, which also shows that the failed tasks have
        // given up their temporary names.
        ASSERT_TRUE(downloader.createDownloadFileTask(server.url("/f"), targets[i], "room" + std::to_string(i)));
    }
    // Counts all four reports, the two failures from before and the two retries. The error count
    // at the end stays at 2, so the retries added none.
    ASSERT_TRUE(loop.runUntil([&]() { return reports.finished.size() == 4; }, 10)) << "both retries ending";
    for (const std::string &target : targets) {
        EXPECT_EQ(slurp(target), "7 bytes");
        EXPECT_FALSE(fs::exists(target + ".tmp"));
    }
    EXPECT_EQ(reports.errors.size(), 2U);
}

// A disk of 64 KiB is full after sixteen blocks of 4096 bytes at most. The mount exists in the
// child's own namespace and goes away with it, so the sandbox folder can be removed as usual.
// Where no such namespace can be made, the test is skipped.
TEST(DownloaderOnFullDisk, AFileThatCannotBeWrittenFailsAndLeavesNothing) {
    qz::test::FilesFixture sandbox;
    qz::test::expectChildTestPassesOnPrivateDisk(FULL_DISK_CHILD, sandbox.folder, 64);
}

} // namespace
} // namespace qz::network
