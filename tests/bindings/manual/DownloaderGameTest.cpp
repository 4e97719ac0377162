// The downloader from script, run by the real executable on tests/games/downloader against a server of the
// test's own on 127.0.0.1: every script check passes, each bad call writes its lines under its bound name (refused
// hints, headers, task arguments and abort targets included), no refused call reached the server, and the game
// ends cleanly with a transfer still running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/ServedGameRun.h"

namespace {

using qz::test::HttpExchange;
using qz::test::Reply;

// Plays the server's side of one game run and then judges that run from outside. While the game
// runs, answer picks a reply for each request by its path. The tests then read the shared run and
// the server's record of requests: one looks at the script's checks, one at the lines failures
// write, and one at the sections that must stay quiet and at what reached the server.
class DownloaderGame : public qztest::ServedGameRun<DownloaderGame> {
public:
    static constexpr const char *kGame = "downloader";
    static void answer(const HttpExchange &request, Reply &reply);
};

void DownloaderGame::answer(const HttpExchange &request, Reply &reply) {
    // The query is cut off only for choosing the reply; the full target stays in the request, so
    // /big?x=1 still gets the big body.
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/missing") {
        reply.respond(404, "Not Found", {}, "");
    } else if (path == "/held") {
        // The late body is served only if stall returns true; otherwise nothing more is written to
        // this reply.
        if (reply.stall(3000)) qz::test::serveResource(request, reply, "late", false);
    } else if (path == "/big") {
        std::string body(300000, '\0');
        // The bytes run through 0 to 250 and repeat every 251, since 31 and 251 share no factor:
        // byte 9 is 279 % 251 = 28. A piece lost or moved by any distance that is not a multiple
        // of 251 therefore changes the content. Zeros occur in it, so the body must be handled by
        // length and not as a C string.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31 % 251);
        qz::test::serveResource(request, reply, body, false);
    } else {
        // The body is the request's own target, query included, so downloads that differ only in
        // their query get different content and a mixed-up result can be noticed.
        qz::test::serveResource(request, reply, request.target, false);
    }
}

TEST_F(DownloaderGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

TEST_F(DownloaderGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [autoPlace, autoFile] = qztest::boundFileLines("network");
    const auto [handPlace, handFile] = qztest::sourceFileLines("bindings/manual/jsb_network_manual.cpp");
    // Each case gives a label, the expected lines in order, and the bound name. Where a
    // constructor form fails to convert its argument, the form's lines under its __SWIG_1 name
    // come first and the constructor's own refusal follows, so the bound name carries no form
    // suffix. With two arguments only the constructor's refusal is expected.
    const Case cases[] = {
        qztest::refusedArguments("a task identifier of an object",
                                 "js_qz_network_DownloadTask_identifier_set", autoFile),
        qztest::refusedArguments("a header of a number", "js_qz_network_DownloadTask_header_set", autoFile),
        qztest::refusedArguments("a suffix of a boolean",
                                 "js_qz_network_DownloaderHints_tempFileNameSuffix_set", autoFile),
        {"a downloader of two arguments", {autoPlace, "Illegal arguments for construction of Downloader"},
         "js_new_qz_network_Downloader"},
        {"a downloader of a number",
         {"Convert parameter to DownloaderHints failed!", autoFile, "Function: js_new_qz_network_Downloader__SWIG_1\n",
          "Error processing arguments", autoPlace, "Illegal arguments for construction of Downloader"},
         "js_new_qz_network_Downloader"},
        {"a downloader of a foreign object",
         {autoFile, "Function: js_new_qz_network_Downloader__SWIG_1\n", "Error processing arguments", autoPlace,
          "Illegal arguments for construction of Downloader"},
         "js_new_qz_network_Downloader"},
        {"a downloader with a boolean suffix",
         {autoFile, "Function: js_new_qz_network_Downloader__SWIG_1\n", "Error processing arguments", autoPlace,
          "Illegal arguments for construction of Downloader"},
         "js_new_qz_network_Downloader"},
        {"reading onTaskError",
         {"E/ Can not convert a native callable to a script object", autoFile,
          "Function: js_qz_network_Downloader_onTaskError_get\n", "Error processing arguments"},
         "js_qz_network_Downloader_onTaskError_get"},
        qztest::refusedArguments("onTaskError of a number", "js_qz_network_Downloader_onTaskError_set", autoFile),
        {"setOnTaskProgress with two arguments", {autoPlace, "wrong number of arguments: 2, was expecting 1"},
         "js_qz_network_Downloader_setOnTaskProgress"},
        qztest::refusedArguments("abort of undefined", "js_qz_network_Downloader_abort", autoFile),
        qztest::refusedArguments("abort of a foreign object", "js_qz_network_Downloader_abort", autoFile),
        {"createDownloadTask with one argument", {handPlace, "wrong number of arguments: 1, was expecting 3"},
         "js_network_Downloader_createDownloadTask"},
        {"createDownloadTask of a boolean URL",
         {handFile, "Function: js_network_Downloader_createDownloadTask\n",
          "js_network_Downloader_createDownloadTask : Error processing arguments"},
         "js_network_Downloader_createDownloadTask"},
        {"createDownloadTask of a number header",
         {handFile, "js_network_Downloader_createDownloadTask : Error processing arguments"},
         "js_network_Downloader_createDownloadTask"},
        {"a hand-written member without native object",
         {handFile, "Function: js_network_Downloader_setOnTaskError\n", "Invalid Native Object"},
         "js_network_Downloader_setOnTaskError"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(DownloaderGame, GoodCallsWriteNoErrorsAndRefusedTasksNeverReachTheServer) {
    qztest::expectQuietSections(*run, {"quiet records", "quiet constructors", "quiet slots", "downloads"});
    for (const HttpExchange &request : server()->requests()) {
        // A target fails here when it starts with /file and has no query: /file and /file2 are
        // reported, while /file?a=1 and /big pass. Good downloads from /file must therefore carry
        // a query in the script, or they would be taken for refused tasks.
        EXPECT_NE(request.target.rfind("/file", 0) == 0 && request.target.find('?') == std::string::npos, true)
            << "a refused task reached the server: " << request.target;
        // The task's header travels with it; the transfer does not send it.
        EXPECT_FALSE(request.hasHeader("X-Wanted")) << request.target;
    }
    // The loop above passes trivially when no request arrived, so this lower bound proves that
    // downloads really reached the server; it is not an exact count, and further requests are
    // accepted.
    EXPECT_GE(server()->requestCount(), 5U);
}

} // namespace
