// The network units in process, where roots and native calls can be seen: a downloader's script object holds one
// root per task the downloader accepted, whichever unit set its callbacks (or none), and loses it when the task
// ends; refused tasks and refused calls add none, so a downloader with nothing pending is collected. Data tasks
// reach script as a Uint8Array over a copy of the bytes, with the task as a fresh plain object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/auto/jsb_network_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_network_manual.h"
#include "bindings/manual/jsb_xmlhttprequest.h"
#include "network/Downloader.h"
#include "network/LoopbackServer.h"
#include "network/NetworkTestSupport.h"
#include "platform/FileUtilsTestSupport.h"

namespace {

using qz::test::HttpExchange;
using qz::test::LoopbackServer;
using qz::test::Reply;

class NetworkUnit : public setest::EngineTest, public qz::test::FilesFixture {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_network);
        engine->queueRegistration(register_all_network_manual);
    }
    void TearDown() override {
        setest::EngineTest::TearDown();
        server.stop();
    }
    uint32_t rootsOf(const char *name) {
        se::Value v = eval(name);
        // Less the root of the value that holds the result.
        return v.isObject() ? v.asObject()->rootCount() - (v.isAutoRooted() ? 1 : 0) : 0xFFFFFFFFU;
    }
    bool runUntil(const char *condition) {
        return loop.runUntil([&]() { return eval(condition).asBoolean(); }, 10.0);
    }
    void define(const char *name, const std::string &value) {
        engine->globalObject()->writeProperty(name, se::Value(value));
    }

    qz::test::EngineLoop loop;
    LoopbackServer server{[](const HttpExchange &request, Reply &reply) {
        if (request.target == "/missing") {
            reply.respond(404, "Not Found", {}, "");
        } else {
            qz::test::serveResource(request, reply, "bytes of " + request.target, false);
        }
    }};
};

// The classes and members each unit is meant to have, all reachable from script after registration.
TEST_F(NetworkUnit, TheUnitsHoldTheirClassesAndMembers) {
    struct Case {
        jsb::kit::Unit &unit;
        size_t classes;
        size_t members;
    };
    const Case cases[] = {{jsb::networkUnit(), 3, 4 + 3 + 7}, {jsb::networkManualUnit(), 1, 6}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.unit.classCount(), c.classes) << c.unit.path();
        EXPECT_EQ(c.unit.memberCount(), c.members) << c.unit.path();
    }
    EXPECT_EQ(jsb::xmlHttpRequestUnit().classCount(), 1U);
    EXPECT_EQ(jsb::xmlHttpRequestUnit().memberCount(), 17U);
    se::ScopedHandleScope scope;
    EXPECT_EQ(eval("['identifier', 'requestURL', 'storagePath', 'header'].filter(function (n) {"
                   "  return n in jsb.DownloadTask.prototype; }).length")
                  .asDouble(),
              4);
    EXPECT_EQ(eval("['onDataTaskSuccess', 'onFileTaskSuccess', 'onTaskProgress', 'onTaskError', 'onProgress',"
                   " 'setOnTaskProgress', 'abort', 'onSuccess', 'onError', 'setOnFileTaskSuccess', 'setOnTaskError',"
                   " 'createDownloadTask', 'createDownloadFileTask'].filter(function (n) {"
                   "  return n in jsb.Downloader.prototype; }).length")
                  .asDouble(),
              13);
}

TEST_F(NetworkUnit, EachAcceptedTaskRootsTheDownloaderUntilItEndsWhateverSetTheCallbacks) {
    se::ScopedHandleScope scope;
    define("base", server.url(""));
    define("folder", root + "downloads/");
    struct Case {
        const char *callbacks; // script that sets (or leaves) the downloader's callbacks
    };
    const Case cases[] = {
        {"d.onFileTaskSuccess = function (t) { ended.push(t.identifier); };"
         "d.onTaskError = function (t) { ended.push(t.identifier); };"},
        // Callbacks that close over their downloader: the hand-written setters do not root them.
        {"(function (own) {"
         "  own.onSuccess = function (t) { ended.push(t.identifier + (own === this ? '' : '?')); };"
         "  own.onError = function (t) { ended.push(t.identifier + (own === this ? '' : '?')); };"
         "})(d);"},
        {""}, // none: the tasks still end and give their roots back
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.callbacks);
        eval("var ended = []; var d = new jsb.Downloader();" + std::string(c.callbacks) + "var r = '" +
             std::to_string(round++) + "';");
        EXPECT_EQ(rootsOf("d"), 0U);
        eval("d.createDownloadTask(base + '/a', folder + r + 'a', 'a');"
             "d.createDownloadTask(base + '/missing', folder + r + 'm', 'm');"
             "d.createDownloadTask(base + '/b', folder + r + 'b', {h: 'v'}, 'b');");
        EXPECT_EQ(rootsOf("d"), 3U);
        // Refused by the downloader (the error callback runs inside, for the empty URL and the empty path) and
        // refused arguments: no roots.
        eval("d.createDownloadTask('', folder + 'x', 'refused');"
             "d.createDownloadTask(true, folder + r + 'c');"
             "d.createDownloadTask(base + '/c', '');");
        EXPECT_EQ(rootsOf("d"), 3U);
        if (*c.callbacks) {
            ASSERT_TRUE(runUntil("ended.length === 5")) << eval("ended.join()").asString();
            EXPECT_EQ(eval("ended.sort().join(',')").asString(), ",a,b,m,refused");
        }
        ASSERT_TRUE(loop.runUntil([&]() { return rootsOf("d") == 0; }, 10.0));
        loop.runFor(0.2);
        EXPECT_EQ(rootsOf("d"), 0U);
    }
    eval("d = null;");
    collect();
    EXPECT_EQ(wrappers("Downloader"), 0); // all three, the one whose callbacks close over it included
}

// A downloader collected by script is destroyed with its callbacks, whichever way script set them: a callback
// living in the downloader holds no reference on the downloader's script object.
TEST_F(NetworkUnit, ACollectedDownloaderIsDestroyedWithTheCallbacksScriptGaveIt) {
    const char *setters[] = {
        "d.onTaskError = function () {}; d.onFileTaskSuccess = function () {};",
        "d.onProgress = function () {}; d.setOnTaskProgress(function () {});",
        "d.onSuccess = function () {}; d.setOnTaskError(function () {});",
        "",
    };
    for (const char *setter : setters) {
        SCOPED_TRACE(setter);
        std::weak_ptr<int> alive;
        {
            se::ScopedHandleScope scope;
            eval(std::string("var d = new jsb.Downloader();") + setter);
            auto *downloader = se::nativeOf<qz::network::Downloader>(eval("d").asObject());
            ASSERT_NE(downloader, nullptr);
            auto token = std::make_shared<int>(0);
            alive = token;
            downloader->onDataTaskSuccess = [token](const qz::network::DownloadTask &, const std::vector<unsigned char> &) {};
            eval("d = null;");
        }
        collect();
        EXPECT_TRUE(alive.expired()) << "the native downloader outlived its collected script object";
    }
}

TEST_F(NetworkUnit, ADataTaskReachesScriptAsACopyInAUint8ArrayWithAFreshPlainTask) {
    se::ScopedHandleScope scope;
    eval("var got = []; var d = new jsb.Downloader();"
         "d.onDataTaskSuccess = function (t, bytes) { got.push({ self: this === d, task: t, bytes: bytes }); };");
    auto *downloader = se::nativeOf<qz::network::Downloader>(eval("d").asObject());
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(downloader->createDownloadDataTask(server.url("/one"), "first"));
    ASSERT_TRUE(downloader->createDownloadDataTask(server.url("/two"), "second"));
    ASSERT_TRUE(runUntil("got.length === 2"));
    eval("got.sort(function (x, y) { return x.task.identifier < y.task.identifier ? -1 : 1; });");
    EXPECT_TRUE(eval("got.every(function (g) { return g.self && g.bytes instanceof Uint8Array; })").asBoolean());
    EXPECT_EQ(eval("String.fromCharCode.apply(null, got[0].bytes)").asString(), "bytes of /one");
    EXPECT_EQ(eval("String.fromCharCode.apply(null, got[1].bytes)").asString(), "bytes of /two");
    EXPECT_TRUE(eval("got[0].bytes.buffer !== got[1].bytes.buffer && got[0].bytes.byteOffset === 0 &&"
                     "got[0].bytes.buffer.byteLength === got[0].bytes.length")
                    .asBoolean());
    EXPECT_EQ(eval("Object.keys(got[0].task).sort().join(',')").asString(), "identifier,requestURL,storagePath");
    EXPECT_TRUE(eval("!(got[0].task instanceof jsb.DownloadTask) && got[0].task.storagePath === '' &&"
                     "got[0].task.requestURL.indexOf('/one') > 0")
                    .asBoolean());
    // Data tasks made natively hold no root of the script object.
    EXPECT_EQ(rootsOf("d"), 0U);
}

} // namespace
