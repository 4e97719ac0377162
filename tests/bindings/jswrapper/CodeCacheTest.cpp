/*
 * Writes V8 code caches through the script engine, damages some of them on disk and checks what
 * loading then does. The fixture rebuilds a temporary directory for each test, holding a small
 * script that counts its own runs in a global and yields 42 times that count. A result therefore
 * shows both that the code ran and how often. Refusals are told apart by the line they leave in
 * the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

#include "bindings/jswrapper/EngineFixture.h"

using setest::LogCapture;

namespace {

// A file that can't be opened gives an empty vector, so the tests assert that the cache was
// written before they index into the bytes.
std::vector<uint8_t> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the engine call that follows reads the complete file.
void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class CodeCacheTest : public setest::EngineTest {
protected:
    void SetUp() override {
        setest::EngineTest::SetUp();
        // The process id keeps test processes running side by side out of each other's files.
        dir = testing::TempDir() + "qz_codecache_" + std::to_string(getpid()) + "/";
        // Tests in one process share this path, so whatever an earlier one left must go first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        script = dir + "game.js";
        // The global survives between runs in one engine: the first run gives 42 * 1, the second
        // 42 * 2 = 84, the third 126. The temporary stream is flushed and closed at the end of
        // this statement, before a test reads the script.
        std::ofstream(script) << "var ran = (typeof ran === 'number' ? ran : 0) + 1;\n"
                                 "function answer() { return 40 + 2; }\nanswer() * ran;";
    }
    void TearDown() override {
        // The engine goes first, so the files stay in place for as long as it lives.
        setest::EngineTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string dir, script;
};

} // namespace

TEST_F(CodeCacheTest, WrittenCacheRunsAgainLikeTheSource) {
    // Neither "cache" nor "deep" exists yet, so the writer has to create both levels.
    const std::string cache = dir + "cache/deep/game.bc";
    LogCapture capture;
    ASSERT_TRUE(engine->generateByteCode(script, cache));
    ASSERT_TRUE(std::filesystem::exists(cache));
    se::Value out;
    ASSERT_TRUE(engine->runScript(cache, &out)); // a ".bc" path goes to the cache loader
    EXPECT_EQ(out.asInt32(), 42);
    EXPECT_EQ(number("answer()"), 42);

    // A cache made under other flags still loads: its flag hash is replaced before use.
    std::vector<uint8_t> bytes = readBytes(cache);
    // XOR with a nonzero value is sure to change the byte, whatever the hash was. The first and
    // last of its four bytes, 12 to 15, are hit.
    bytes[12] ^= 0xff;
    bytes[15] ^= 0x5a;
    writeBytes(cache, bytes);
    ASSERT_TRUE(engine->runByteCodeFile(cache, &out));
    EXPECT_EQ(out.asInt32(), 84);
    // Two successes: one through runScript, one through the direct call. Taking the text also ends
    // this capture, which must happen before the next one starts, as gtest allows one capture of
    // standard output at a time.
    EXPECT_EQ(setest::countOf(capture.take(), "E/ ScriptEngine::runByteCodeFile success " + cache + "!"), 2U);

    // Writing it again overwrites after a warning.
    LogCapture again;
    EXPECT_TRUE(engine->generateByteCode(script, cache));
    EXPECT_NE(again.take().find("ScriptEngine::generateByteCode file already exists, it will be rewrite!"),
              std::string::npos);
}

TEST_F(CodeCacheTest, RejectedCacheRunsNothingAndTheSourceStillRuns) {
    const std::string cache = dir + "game.bc";
    ASSERT_TRUE(engine->generateByteCode(script, cache));
    const std::vector<uint8_t> good = readBytes(cache);
    std::vector<uint8_t> bad = good;
    bad[4] ^= 0x55; // the V8 version hash: V8 refuses the cache
    writeBytes(cache, bad);

    LogCapture capture;
    // The -1 is a marker no run of the script can produce, so finding it afterwards proves the
    // failed load left the output alone.
    se::Value out(-1);
    EXPECT_FALSE(engine->runByteCodeFile(cache, &out));
    EXPECT_NE(capture.take().find("E/ ScriptEngine::runByteCodeFile cache rejected " + cache + "!"),
              std::string::npos);
    EXPECT_EQ(out.asInt32(), -1);
    // Had the script run at all, its first statement would have made this "number".
    EXPECT_EQ(eval("typeof ran").asString(), "undefined"); // nothing of the script ran

    ASSERT_TRUE(engine->runScript(script, &out)); // the caller's fallback: the source
    // 42 and not 84: the rejected load did not count as a run.
    EXPECT_EQ(out.asInt32(), 42);

    // The same path with a good cache of the same length afterwards really runs the script; the placeholder of
    // the rejected load must not be served again from V8's compilation cache.
    writeBytes(cache, good);
    ASSERT_TRUE(engine->runByteCodeFile(cache, &out));
    // The count goes on from the source run, 42 * 2, and the next load gives 42 * 3. A placeholder
    // served in place of the script could not advance it.
    EXPECT_EQ(out.asInt32(), 84);
    ASSERT_TRUE(engine->runByteCodeFile(cache, &out));
    EXPECT_EQ(out.asInt32(), 126);
}

TEST_F(CodeCacheTest, ADamagedSourceLengthIsRefusedBeforeAnyAllocation) {
    const std::string cache = dir + "game.bc";
    ASSERT_TRUE(engine->generateByteCode(script, cache));
    std::vector<uint8_t> bytes = readBytes(cache);
    // The length is stored low byte first, so these four bytes read as 0x7fffffff, or 2147483647.
    bytes[8] = 0xff, bytes[9] = 0xff, bytes[10] = 0xff, bytes[11] = 0x7f; // 2 GiB of placeholder source
    writeBytes(cache, bytes);

    LogCapture capture;
    se::Value out(-1);
    EXPECT_FALSE(engine->runByteCodeFile(cache, &out));
    EXPECT_NE(capture.take().find("ScriptEngine::runByteCodeFile can not load cacheData for " + cache),
              std::string::npos);
    EXPECT_EQ(out.asInt32(), -1);
    // The peak covers the whole life of the process, so a large block would show even if it had
    // been freed again. Linux counts it in KiB, which makes the limit below 1 GiB, half of what
    // the damaged length asks for.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024L) << "KiB at the peak: the placeholder was allocated";
}

TEST_F(CodeCacheTest, WriterCachesThePlainTextTheFileDelegateGives) {
    // The file on disk is not script (think of an enciphered file); the delegate gives its plain text.
    std::ofstream(script, std::ios::trunc) << "@@ not script @@";
    std::vector<std::string> asked;
    engine->setFileDelegate({nullptr,
                             [&](const std::string &path) {
                                 asked.push_back(path);
                                 return std::string("var fromDelegate = 6; fromDelegate * 7;");
                             },
                             [](const std::string &) { return true; }, nullptr});
    const std::string cache = dir + "plain.bc";
    ASSERT_TRUE(engine->generateByteCode(script, cache));
    // The delegate was asked once, for the source path. Had the writer read the disk itself, the
    // text there would not have compiled.
    EXPECT_EQ(asked, std::vector<std::string>{script});
    se::Value out;
    ASSERT_TRUE(engine->runByteCodeFile(cache, &out));
    EXPECT_EQ(out.asInt32(), 42);
    // The global exists only if the delegate's text ran from the cache, since the file on disk
    // never mentions it.
    EXPECT_EQ(number("fromDelegate"), 6);
}

// The cases cover a wrong extension, a path without a slash and a path whose one slash is its
// first character. The last two count as having no directory, and their message names the script,
// not the cache path.
TEST_F(CodeCacheTest, WriterRefusesBadPathsBeforeCompiling) {
    struct Case {
        std::string cachePath;
        std::string line;
    } cases[] = {
        {dir + "game.cache", "ScriptEngine::generateByteCode bytecode file path should endwith \".bc\""},
        {"game.bc", "ScriptEngine::generateByteCode no directory component found in path " + script},
        {"/game.bc", "ScriptEngine::generateByteCode no directory component found in path " + script},
    };
    for (const Case &c : cases) {
        LogCapture capture;
        EXPECT_FALSE(engine->generateByteCode(script, c.cachePath));
        EXPECT_NE(capture.take().find("E/ " + c.line), std::string::npos) << c.cachePath;
    }
    LogCapture capture;
    // Three bytes end before the version hash at byte 4, so the load must stop before it looks at
    // any header field.
    writeBytes(dir + "short.bc", {1, 2, 3});
    EXPECT_FALSE(engine->runByteCodeFile(dir + "short.bc"));
    EXPECT_NE(capture.take().find("can not load cacheData for"), std::string::npos);
}
