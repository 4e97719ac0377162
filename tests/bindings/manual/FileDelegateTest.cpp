// The script file delegate over the real file utilities: the ".jsc" sibling wins, a sibling that does not
// decipher gives no text at all, and missing files are reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global_init.h"
#include "platform/FileUtilsTestSupport.h"

#include "bindings/manual/ScriptFixtures.h"

namespace {

namespace fs = std::filesystem;

// Exercises the script engine's file callbacks against real files in a scratch folder. SetUp
// builds an engine, sets the script key and installs the delegate, so each test starts with a
// fresh engine and an empty folder. The tests write a plain script, a ".jsc" sibling or neither,
// then call the text and byte readers directly and compare results, callback counts and the
// captured log. TearDown drops the engine while the folder still exists.
class FileDelegateTest : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        jsb::setScriptKey("");
        jsb::installFileDelegate();
    }
    void TearDown() override { engine.reset(); }
    std::string path(const char *name) const { return (dir / name).string(); }
    void write(const char *name, const std::string &bytes) const { qz::test::writeAll(dir / name, bytes); }
    const se::ScriptEngine::FileDelegate &delegate() const { return engine->fileDelegate(); }

    qz::test::ScratchFiles scratch{"/tmp/qz-delegate-XXXXXX"}; // made before SetUp, gone after TearDown
    // A reference into scratch, so scratch has to stay declared above it: members are initialised
    // in declaration order.
    const fs::path &dir = scratch.folder;
    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(FileDelegateTest, CompiledSiblingIsPreferredForTextBytesAndFullPath) {
    write("main.js", "var plain = 1;");
    write("main.jsc", qz::testing::encipherScript("var compiled = 1;", std::string(16, '\0')));
    // Fatal on purpose of order: the lines below call the delegate's handlers, so an incomplete
    // delegate ends the test here.
    ASSERT_TRUE(delegate().isComplete());
    EXPECT_EQ(delegate().onGetStringFromFile(path("main.js")), "var compiled = 1;");
    EXPECT_EQ(delegate().onResolveFullPath(path("main.js")), path("main.jsc"));
    std::string bytes;
    int calls = 0;
    // The bytes are copied inside the callback, so the checks below don't depend on how long the
    // pointer stays valid.
    delegate().onGetBytesFromFile(path("main.js"), [&](const uint8_t *data, size_t size) {
        ++calls;
        bytes.assign(reinterpret_cast<const char *>(data), size);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bytes, "var compiled = 1;");
    EXPECT_TRUE(delegate().onFileExists(path("main.js")));
}

TEST_F(FileDelegateTest, UndecipherableSiblingGivesNoTextEvenBesideThePlainScript) {
    write("main.js", "var plain = 1;");
    write("main.jsc", "var notEnciphered = 1;");
    testing::internal::CaptureStdout();
    EXPECT_EQ(delegate().onGetStringFromFile(path("main.js")), "");
    int calls = 0;
    delegate().onGetBytesFromFile(path("main.js"), [&](const uint8_t *, size_t) { ++calls; });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 0);
    const std::string message = "Can't decrypt code for " + path("main.jsc");
    size_t first = log.find(message);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching from first + 1 can only match a second copy of the message, one from the text
    // reader and one from the byte reader.
    EXPECT_NE(log.find(message, first + 1), std::string::npos) << "both readers report it: " << log;
    EXPECT_NE(log.find("[SE_ERROR]"), std::string::npos) << log;
}

TEST_F(FileDelegateTest, MissingFilesAreReportedOrGiveZeroBytes) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(delegate().onGetStringFromFile(path("absent.js")), "");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("E/ ScriptEngine::onGetStringFromFile " + path("absent.js") +
                       " not found, possible missing file."),
              std::string::npos)
        << log;
    int calls = 0;
    // Starts at 99 so that a size of 0 below must have come from the callback. A missing file
    // calls it once with no bytes, whereas an undecipherable sibling doesn't call it at all.
    size_t got = 99;
    delegate().onGetBytesFromFile(path("absent.js"), [&](const uint8_t *, size_t size) {
        ++calls;
        got = size;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, 0U);
    EXPECT_FALSE(delegate().onFileExists(path("absent.js")));
}

} // namespace
