// The globals that need a look inside the process: the frame rate handed to the application, the input box
// request, the pool of each boot and the local store without a writable folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/ThreadPool.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_callback_holder.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_global_platform.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "platform/FileUtils.h"

namespace {

class GlobalsInProcess : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        engine->queueRegistration(jsb::registerGlobals);
        ASSERT_TRUE(engine->boot());
    }
    void TearDown() override {
        jsb::setInputBoxHandlers(nullptr, nullptr);
        jsb::setApplicationHooks({});
        engine.reset();
    }
    void eval(const std::string &source) {
        ASSERT_TRUE(engine->evalString(source.c_str(), source.size(), nullptr, "test.js")) << source;
    }

    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(GlobalsInProcess, ApplicationRequestsGoThroughTheHooksAndDoNothingWithoutThem) {
    // No application: every request is quiet and argv reads null.
    eval("__restartVM(); __close(); jsb.setPreferredFramesPerSecond(30);"
         "if (jsb.process.argv !== null) throw new Error('argv without an application');");

    std::vector<std::string> calls;
    jsb::ApplicationHooks hooks;
    hooks.restart = [&]() { calls.emplace_back("restart"); };
    hooks.close = [&]() { calls.emplace_back("close"); };
    hooks.setPreferredFramesPerSecond = [&](int32_t fps) { calls.push_back("fps " + std::to_string(fps)); };
    hooks.arguments = []() { return std::vector<std::string>{"halvorune", "--frames=3"}; };
    jsb::setApplicationHooks(hooks);
    // The rate is cut to a whole number; 0 is handed on (the engine ignores it).
    eval("__restartVM(); __close(); jsb.setPreferredFramesPerSecond(30.9); jsb.setPreferredFramesPerSecond(0);"
         "if (jsb.process.argv.join(' ') !== 'halvorune --frames=3') throw new Error(jsb.process.argv);");
    EXPECT_EQ(calls, (std::vector<std::string>{"restart", "close", "fps 30", "fps 0"}));
}

TEST_F(GlobalsInProcess, MembersAndGlobalsAreDefinedInTheirOrder) {
    // Scripts see the order of definition wherever they list names.
    eval(R"(
        function same(what, actual, expected) {
            if (actual.join() !== expected.join()) throw new Error(what + ': ' + actual.join());
        }
        same('jsb', Object.keys(jsb), ['garbageCollect', 'dumpNativePtrToSeObjectMap', 'loadImage',
            'saveImageData', 'openURL', 'copyTextToClipboard', 'setPreferredFramesPerSecond', 'destroyImage',
            'showInputBox', 'hideInputBox', 'setCursorEnabled', 'saveByteCode', 'createExternalArrayBuffer',
            'process', 'zipUtils']);
        same('zipUtils', Object.keys(jsb.zipUtils), ['inflateMemory', 'inflateGZipFile', 'isGZipFile',
            'isGZipBuffer', 'inflateQZZFile', 'inflateQZZBuffer', 'isQZZFile', 'isQZZBuffer',
            'setPvrEncryptionKeyPart', 'setPvrEncryptionKey']);
        same('process', Object.keys(jsb.process), ['argv']);
        const globals = ['require', 'requireModule', 'jsb', '__getPlatform', '__getOS', '__getOSVersion',
            '__supportHPE', '__getCurrentLanguage', '__getCurrentLanguageCode', '__restartVM', '__close',
            '__isObjectValid', '__exit', 'performance', 'TextEncoder', 'TextDecoder'];
        same('globals', Object.keys(globalThis).filter(function (k) { return globals.indexOf(k) >= 0; }),
            globals);
    )");
}

TEST_F(GlobalsInProcess, InputBoxGetsTheOptionsWithItsDefaultsOnlyWhenEveryCheckPasses) {
    std::vector<jsb::InputBoxRequest> shown;
    int hidden = 0;
    jsb::setInputBoxHandlers([&](const jsb::InputBoxRequest &r) { shown.push_back(r); }, [&]() { ++hidden; });

    eval("jsb.showInputBox({defaultValue: 'abc', maxLength: 12.7, multiple: true})");
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].defaultValue, "abc");
    EXPECT_EQ(shown[0].maxLength, 12);
    EXPECT_TRUE(shown[0].multiple);
    EXPECT_EQ(shown[0].fontSize, 20U);
    EXPECT_EQ(shown[0].originX, 0);
    EXPECT_FALSE(shown[0].isBold);

    eval("jsb.showInputBox({defaultValue: '', maxLength: 1, multiple: false, confirmType: 'done', originX: -5,"
         " fontSize: 31, fontColor: 4294967295, isBold: true, backgroundColor: 7, textAlignment: 2})");
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1].confirmType, "done");
    EXPECT_EQ(shown[1].originX, -5);
    EXPECT_EQ(shown[1].fontSize, 31U);
    EXPECT_EQ(shown[1].fontColor, 4294967295U);
    EXPECT_TRUE(shown[1].isBold);
    EXPECT_EQ(shown[1].backgroundColor, 7U);
    EXPECT_EQ(shown[1].textAlignment, 2U);

    // A failing check anywhere, even after valid options, shows nothing.
    eval("jsb.showInputBox({defaultValue: 'x', maxLength: 1, multiple: false, width: 10, textAlignment: 'left'})");
    eval("jsb.showInputBox({defaultValue: 'x', maxLength: '1', multiple: false})");
    eval("jsb.showInputBox({maxLength: 1, multiple: false})");
    EXPECT_EQ(shown.size(), 2U);

    eval("jsb.hideInputBox(1, 2)");
    EXPECT_EQ(hidden, 1);
}

TEST_F(GlobalsInProcess, EachBootMakesItsOwnPoolAndTearDownRemovesIt) {
    qz::ThreadPool *first = jsb::scriptCorePool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getMinThreadCount(), 5);
    EXPECT_EQ(first->getMaxThreadCount(), 5);
    std::atomic<int> ran{0};
    for (int i = 0; i < 20; ++i) {
        first->pushTask([&ran](int32_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++ran;
        });
    }
    engine->tearDown();
    EXPECT_EQ(ran.load(), 20); // queued tasks ran before the pool went
    EXPECT_EQ(jsb::scriptCorePool(), nullptr);
    EXPECT_EQ(jsb::jsbObject(), nullptr);

    engine->queueRegistration(jsb::registerGlobals);
    ASSERT_TRUE(engine->boot());
    EXPECT_NE(jsb::scriptCorePool(), nullptr);
    eval("if (typeof jsb.zipUtils.isGZipBuffer !== 'function' || typeof TextDecoder !== 'function') throw 1;");
}

TEST_F(GlobalsInProcess, LocalStoreWithoutAWritableFolderStaysInMemory) {
    ASSERT_EQ(qz::FileUtils::getInstance(), nullptr) << "this test needs a process without file utilities";
    ASSERT_FALSE(std::filesystem::exists("/jsb.sqlite"));
    engine->tearDown();
    engine->queueRegistration(jsb::registerGlobals);
    engine->queueRegistration(jsb::registerLocalStorage);
    ASSERT_TRUE(engine->boot());
    se::Value out;
    const char *source = "sys.localStorage.setItem('k', 'v'); sys.localStorage.getItem('k')";
    ASSERT_TRUE(engine->evalString(source, 0, &out, "test.js"));
    ASSERT_TRUE(out.isString());
    EXPECT_EQ(out.asString(), "v");
    EXPECT_FALSE(std::filesystem::exists("/jsb.sqlite"));
    // The store closes with the engine and the next boot opens a fresh one.
    engine->tearDown();
    engine->queueRegistration(jsb::registerGlobals);
    engine->queueRegistration(jsb::registerLocalStorage);
    ASSERT_TRUE(engine->boot());
    ASSERT_TRUE(engine->evalString("sys.localStorage.getItem('k')", 0, &out, "test.js"));
    EXPECT_TRUE(out.isNull());
}

TEST_F(GlobalsInProcess, ReadsAnsweredWithNoSchedulerLeftReleaseTheirCallbacks) {
    // This application's engine has no scheduler: a finished read has nowhere to post its answer.
    engine->tearDown();
    engine->queueRegistration(jsb::registerGlobals);
    engine->queueRegistration([](se::Object *) { return jsb::registerFileFunctions(jsb::jsbObject()); });
    ASSERT_TRUE(engine->boot());
    // Callbacks an earlier test's workers parked would otherwise be released by the first read below and
    // count against it.
    jsb::CallbackHolder::releaseParked();
    const size_t before = jsb::readCallbacksHeld();
    eval("for (var i = 0; i < 3; ++i) jsb.FileUtils.prototype.readTextFile('missing.txt', function () {});");
    // Each read first releases what workers parked since the one before, so an earlier read that already
    // finished may be gone; the last one's holder cannot be.
    EXPECT_GE(jsb::readCallbacksHeld(), before + 1);
    EXPECT_LE(jsb::readCallbacksHeld(), before + 3);
    // Tear-down waits for the reads, then releases their callbacks on this thread.
    engine->tearDown();
    EXPECT_EQ(jsb::readCallbacksHeld(), before);
}

} // namespace
