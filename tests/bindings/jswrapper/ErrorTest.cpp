#include <gtest/gtest.h>

#include <unistd.h>

#include "bindings/jswrapper/EngineFixture.h"

using setest::EngineTest;
using setest::LogCapture;

namespace {
const char *kRecordingHandler =
    "var seen = [];"
    "function __errorHandler(location, line, message, stack) { seen.push([location, line, message, stack]); }";
} // namespace

TEST_F(EngineTest, SyntaxAndThrownErrorsAreReportedOnceWithTheirLocation) {
    eval(kRecordingHandler);
    LogCapture capture;
    EXPECT_FALSE(engine->evalString("var a = ;", 0, nullptr, "src/err.js"));
    EXPECT_FALSE(engine->evalString("function f() {\n  throw new Error('boom');\n}\nf();", 0, nullptr, "src/thrown.js"));
    std::string log = capture.take();

    ASSERT_EQ(number("seen.length"), 2);
    EXPECT_EQ(eval("seen[0][0]").asString(), "src/err.js:1:8: \nvar a = ;\n        ^\n");
    EXPECT_EQ(number("seen[0][1]"), 1);
    EXPECT_EQ(eval("seen[0][2]").asString(), "SyntaxError: Unexpected token ';'\n");
    EXPECT_EQ(eval("seen[1][0]").asString(), "src/thrown.js:2:2: \n  throw new Error('boom');\n  ^\n");
    EXPECT_EQ(number("seen[1][1]"), 2);
    EXPECT_EQ(eval("seen[1][2]").asString(), "Error: boom\n");
    EXPECT_NE(eval("seen[1][3]").asString().find("at f (src/thrown.js:2:9)"), std::string::npos);

    ASSERT_EQ(reports.size(), 2U); // the native handler saw the same two, once each
    EXPECT_EQ(reports[1].message, "Error: boom\n");
    EXPECT_EQ(setest::countOf(log, "E/ ScriptEngine::evalString script src/err.js, failed!"), 1U);
    EXPECT_EQ(setest::countOf(log, "E/ ScriptEngine::evalString catch exception:"), 1U);
}

TEST_F(EngineTest, OriginNamesAndAnonymousScripts) {
    engine->evalString("throw 1", 0, nullptr, "/proj/temp/quick-scripts/src/a.js");
    engine->evalString("throw 2", 0, nullptr, nullptr);
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[0].location.rfind("src/a.js:1:0: \n", 0), 0U) << reports[0].location;
    EXPECT_EQ(reports[1].location.rfind("(no filename):1:0: \n", 0), 0U) << reports[1].location;
    EXPECT_EQ(reports[1].message, "2\n");
}

TEST_F(EngineTest, ErrorHandlerThatThrowsIsLoggedNotReentered) {
    eval("var calls = 0; function __errorHandler() { ++calls; if (calls === 1) throw new Error('inside'); }");
    LogCapture capture;
    engine->evalString("throw new Error('first')", 0, nullptr, "a.js");
    std::string log = capture.take();
    EXPECT_EQ(setest::countOf(log, "E/ ERROR: __errorHandler has exception"), 1U);
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[1].message, "Error: inside\n"); // the nested error reached the native callables
    engine->evalString("throw new Error('second')", 0, nullptr, "b.js");
    EXPECT_EQ(number("calls"), 2); // and the next error reaches __errorHandler again
}

TEST_F(EngineTest, UnhandledRejectionsAreReportedOnTheNextFrame) {
    eval(kRecordingHandler);
    eval("Promise.reject('plain'); Promise.reject(new Error('real'));"
         "var handled = Promise.reject(new Error('late')); handled.catch(() => {});");
    EXPECT_EQ(number("seen.length"), 0);
    EXPECT_EQ(engine->pendingRejectionCount(), 2U);
    engine->reportRejections();
    ASSERT_EQ(number("seen.length"), 2);
    EXPECT_EQ(eval("seen[0][2]").asString(), "Error: Unhandled Promise.\n");
    EXPECT_EQ(eval("seen[1][2]").asString(), "Error: real\n");
    engine->reportRejections();
    EXPECT_EQ(number("seen.length"), 2); // reported once

    // A rejection raised while the report runs is ignored.
    eval("function __errorHandler() { Promise.reject(new Error('during')); }");
    eval("Promise.reject(new Error('again'));");
    engine->reportRejections();
    EXPECT_EQ(engine->pendingRejectionCount(), 0U);
}

TEST(ScriptEngineDeathTest, OutOfMemoryIsReportedToTheLogAndTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // the log writes to standard output
            v8::V8::SetFlagsFromString("--max-old-space-size=16");
            se::ScriptEngine engine;
            engine.setExceptionHandler([](const char *location, const char *message, const char *stack) {
                fprintf(stderr, "handler<%s|%s|%s>\n", location, message, stack);
            });
            engine.queueRegistration([](se::Object *) { return true; });
            engine.boot();
            engine.evalString("var hoard = []; for (;;) hoard.push(new Array(100000).fill(1.5));");
        },
        "E/ \\[OOM ERROR\\] location: [^\n]+, is heap out of memory: true.*"
        "handler<[^|]+\\|is heap out of memory: true\\|\\(no stack information\\)>");
}
