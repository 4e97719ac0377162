/*
 * Follows script failures from V8 to their receivers: the native callables, the script's own
 * __errorHandler and the log. Most tests use the fixture's engine, raise a syntax error, a throw
 * or a promise rejection, and compare what arrived. The two death tests boot an engine of their
 * own in a child process that does not survive, and match what it printed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "bindings/jswrapper/EngineFixture.h"

using setest::EngineTest;
using setest::LogCapture;

namespace {
// The script handler takes four arguments, with the line number as a separate one, while the
// native callables take three. In the tests, seen[i][0] to seen[i][3] follow this order.
const char *kRecordingHandler =
    "var seen = [];"
    "function __errorHandler(location, line, message, stack) { seen.push([location, line, message, stack]); }";
} // namespace

TEST_F(EngineTest, SyntaxAndThrownErrorsAreReportedOnceWithTheirLocation) {
    eval(kRecordingHandler);
    LogCapture capture;
    // A length of 0 still evaluates the whole text. This script fails when compiled, the next one
    // when run, so both routes to the handlers are covered.
    EXPECT_FALSE(engine->evalString("var a = ;", 0, nullptr, "src/err.js"));
    EXPECT_FALSE(engine->evalString("function f() {\n  throw new Error('boom');\n}\nf();", 0, nullptr, "src/thrown.js"));
    std::string log = capture.take();

    ASSERT_EQ(number("seen.length"), 2);
    // Line and column count from 1: the stray semicolon has eight characters before it, hence 1:9.
    // The location also carries the source line and a caret under that column.
    EXPECT_EQ(eval("seen[0][0]").asString(), "src/err.js:1:9: \nvar a = ;\n        ^\n");
    EXPECT_EQ(number("seen[0][1]"), 1);
    EXPECT_EQ(eval("seen[0][2]").asString(), "SyntaxError: Unexpected token ';'\n");
    EXPECT_EQ(eval("seen[1][0]").asString(), "src/thrown.js:2:3: \n  throw new Error('boom');\n  ^\n");
    EXPECT_EQ(number("seen[1][1]"), 2);
    EXPECT_EQ(eval("seen[1][2]").asString(), "Error: boom\n");
    // The stack points at column 9, where "new Error" is built, while the location above points at
    // column 3, where "throw" starts.
    EXPECT_NE(eval("seen[1][3]").asString().find("at f (src/thrown.js:2:9)"), std::string::npos);

    ASSERT_EQ(reports.size(), 2U); // the native handler saw the same two, once each
    EXPECT_EQ(reports[1].message, "Error: boom\n");
    EXPECT_EQ(setest::countOf(log, "E/ ScriptEngine::evalString script src/err.js, failed!"), 1U);
    // Two scripts failed but this line is expected once, so a compile failure and a runtime throw
    // do not both write it.
    EXPECT_EQ(setest::countOf(log, "E/ ScriptEngine::evalString catch exception:"), 1U);
}

TEST_F(EngineTest, OriginNamesAndAnonymousScripts) {
    engine->evalString("throw 1", 0, nullptr, "/proj/temp/quick-scripts/src/a.js");
    engine->evalString("throw 2", 0, nullptr, nullptr);
    ASSERT_EQ(reports.size(), 2U);
    // The part of the path up to and including "quick-scripts/" is dropped from the reported name.
    // Using rfind with position 0 tests for a prefix, as the source line and caret follow.
    EXPECT_EQ(reports[0].location.rfind("src/a.js:1:1: \n", 0), 0U) << reports[0].location;
    EXPECT_EQ(reports[1].location.rfind("(no filename):1:1: \n", 0), 0U) << reports[1].location;
    // A thrown value that is not an Error is reported as its text plus a newline.
    EXPECT_EQ(reports[1].message, "2\n");
}

TEST_F(EngineTest, ErrorHandlerThatThrowsIsLoggedNotReentered) {
    // Throws on the first call only, so the second error can show that the handler still works.
    eval("var calls = 0; function __errorHandler() { ++calls; if (calls === 1) throw new Error('inside'); }");
    LogCapture capture;
    engine->evalString("throw new Error('first')", 0, nullptr, "a.js");
    std::string log = capture.take();
    EXPECT_EQ(setest::countOf(log, "E/ ERROR: __errorHandler has exception"), 1U);
    // The first report is the original error, the second the one thrown by the handler.
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_EQ(reports[1].message, "Error: inside\n"); // the nested error reached the native callables
    engine->evalString("throw new Error('second')", 0, nullptr, "b.js");
    // One call for each outer error. Passing the nested error back to __errorHandler would have
    // made this 3, and leaving the handler switched off would have kept it at 1.
    EXPECT_EQ(number("calls"), 2); // and the next error reaches __errorHandler again
}

TEST_F(EngineTest, UnhandledRejectionsAreReportedOnTheNextFrame) {
    eval(kRecordingHandler);
    // Three rejections, but the last gets its catch handler within the same script and is
    // withdrawn, which leaves two pending.
    eval("Promise.reject('plain'); Promise.reject(new Error('real'));"
         "var handled = Promise.reject(new Error('late')); handled.catch(() => {});");
    EXPECT_EQ(number("seen.length"), 0);
    EXPECT_EQ(engine->pendingRejectionCount(), 2U);
    engine->reportRejections();
    ASSERT_EQ(number("seen.length"), 2);
    // A reason that is not an Error is replaced by a general message; a real Error keeps its own,
    // as the next line shows.
    EXPECT_EQ(eval("seen[0][2]").asString(), "Error: Unhandled Promise.\n");
    EXPECT_EQ(eval("seen[1][2]").asString(), "Error: real\n");
    engine->reportRejections();
    EXPECT_EQ(number("seen.length"), 2); // reported once

    // A rejection raised while the report runs is ignored.
    eval("function __errorHandler() { Promise.reject(new Error('during')); }");
    // This rejection makes the report call the new handler, which rejects another promise while
    // the report is still running. The count of 0 afterwards shows that the second one was not
    // queued for the next frame.
    eval("Promise.reject(new Error('again'));");
    engine->reportRejections();
    EXPECT_EQ(engine->pendingRejectionCount(), 0U);
}

TEST_F(EngineTest, BothNativeCallablesGetTheReportBeforeTheScriptHandler) {
    std::vector<std::string> order;
    engine->setExceptionHandler([&](const char *, const char *m, const char *) { order.push_back(std::string("app:") + m); });
    engine->setScriptExceptionCallback(
        [&](const char *l, const char *m, const char *s) {
            order.push_back(std::string("script:") + m);
            // The throw statement starts at column 1, but the stack names column 7, where the
            // Error is constructed.
            EXPECT_EQ(std::string(l).rfind("cb.js:1:1: \n", 0), 0U) << l;
            EXPECT_NE(std::string(s).find("cb.js:1:7"), std::string::npos) << s;
        });
    eval("function __errorHandler(l, line, m) { log('handler ' + m); }");
    LogCapture capture;
    engine->evalString("throw new Error('x')", 0, nullptr, "cb.js");
    // The vector fixes the order of the two callables and also that neither is called twice.
    EXPECT_EQ(order, (std::vector<std::string>{"app:Error: x\n", "script:Error: x\n"}));
    EXPECT_NE(capture.take().find("JS: handler Error: x"), std::string::npos);
}

TEST(ScriptEngineDeathTest, FatalErrorIsReportedToTheLogAndBothCallables) {
    // The threadsafe style runs the test binary afresh for the child, instead of going on from a
    // fork of a process in which V8 threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            se::ScriptEngine engine;
            engine.setExceptionHandler([](const char *location, const char *message, const char *stack) {
                fprintf(stderr, "app<%s|%s|%s>\n", location, message, stack);
            });
            engine.setScriptExceptionCallback([](const char *location, const char *message, const char *stack) {
                fprintf(stderr, "script<%s|%s|%s>\n", location, message, stack);
            });
            engine.queueRegistration([](se::Object *) { return true; });
            engine.boot();
            se::ScopedHandleScope scope;
            v8::MaybeLocal<v8::Value>().ToLocalChecked(); // a failed API check: V8's fatal-error path
            _exit(3); // V8 returns from this check; the process could not go on sensibly anyway
        },
        "E/ \\[FATAL ERROR\\] location: v8::ToLocalChecked, message: Empty MaybeLocal.*"
        "app<v8::ToLocalChecked\\|Empty MaybeLocal\\.?\\|\\(no stack information\\)>.*"
        "script<v8::ToLocalChecked\\|Empty MaybeLocal\\.?\\|\\(no stack information\\)>");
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
