// The script globals, zipUtils and text encoding, run by the real executable on tests/games/globals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "bindings/manual/GameRunner.h"

namespace {

using qztest::GameFolder;
using qztest::GameRun;
using qztest::section;

// Runs the globals game once for the whole suite and lets every test read that single result. The
// suite set-up puts a recording script in place of the desktop opener, starts the game with it
// first in PATH and times the process. The tests then examine the printed output, its marked
// sections, the measured time and the file the opener wrote. Because folder and run are shared,
// tests should only read them, and the folder has to outlive the last test.
class GlobalsGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new GameFolder("globals");
        // A stand-in desktop opener that records how it was called.
        folder->writeFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> \"$HOME/opened.txt\"\n");
        // writeFile creates an ordinary file without execute permission, and a PATH lookup needs
        // that permission to run it as xdg-open.
        chmod((folder->root() / "bin" / "xdg-open").c_str(), 0755);
        const auto launched = std::chrono::steady_clock::now();
        // A PATH entry replaces the one GameFolder::run sets by default. The folder's bin comes
        // first, so its xdg-open is found before one in /usr/bin.
        run = new GameRun(folder->run({"--marker"}, {"PATH=" + (folder->root() / "bin").string() + ":/usr/bin:/bin"}));
        // Measured around the whole run call, so it also covers folder->run's 10 ms polling and
        // the reading of the output. That makes it an upper bound for a time taken inside the
        // game, not an exact run time.
        runMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
    }
    static void TearDownTestSuite() {
        delete run;
        delete folder;
        run = nullptr;
        folder = nullptr;
    }
    static GameFolder *folder;
    static GameRun *run;
    static inline double runMilliseconds = 0;
};
GameFolder *GlobalsGame::folder = nullptr;
GameRun *GlobalsGame::run = nullptr;

TEST_F(GlobalsGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

// The first reading of performance.now lies between the engine's start and the end of the process this test saw
// run: neither a wall-clock time nor another unit, whatever the start-up costs on a loaded machine.
TEST_F(GlobalsGame, PerformanceNowCountsMillisecondsFromTheEnginesStart) {
    const auto at = run->output.find("PERF START ");
    // Has to stop the test when the text is absent: npos + 11 wraps round to 10, and the number
    // would be parsed from an unrelated place.
    ASSERT_NE(at, std::string::npos) << run->output;
    // Eleven is the length of "PERF START ", so the text begins at the number; stod stops at the
    // first character that can't belong to it.
    const double first = std::stod(run->output.substr(at + 11));
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, runMilliseconds) << "the process ran " << runMilliseconds << " ms";
}

TEST_F(GlobalsGame, DecoderLabelsWarnOnlyForUnsupportedOnes) {
    EXPECT_EQ(section(*run, "number label").find("TextDecoder only supports"), std::string::npos);
    EXPECT_NE(section(*run, "latin1 label").find("[WARN]: TextDecoder only supports utf-8 and utf-16, but got: latin1"),
              std::string::npos);
    // The line number between the file name and the closing bracket isn't fixed here: this search
    // ends just before it and the next one starts just after it.
    EXPECT_NE(section(*run, "wrong encoding")
                  .find("[SE_ERROR]  (bindings/manual/jsb_global, "),
              std::string::npos);
    EXPECT_NE(section(*run, "wrong encoding").find("): Wrong encoding: UTF-8, only utf-8 & utf-16 are supported"),
              std::string::npos);
    EXPECT_NE(section(*run, "encoding not a string").find("): TextDecoder.encoding is not a string"), std::string::npos);
    // A receiver that is no decoder has no encoding: the same message three times, and no crash.
    const std::string receivers = section(*run, "decode on other receivers");
    size_t count = 0;
    // Each search resumes one character past the last match, so the same message isn't counted
    // twice.
    for (size_t at = receivers.find("): TextDecoder.encoding is not a string"); at != std::string::npos;
         at = receivers.find("): TextDecoder.encoding is not a string", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 3U) << receivers;
}

TEST_F(GlobalsGame, BadInputGetsItsMessageAndTheCallFails) {
    // Each entry holds the section's mark, a piece of the message expected there and the bound
    // name in its "Failed to invoke" line. The mark has to equal the game's MARK text exactly,
    // because section() looks for the whole line.
    const qztest::MessageCase cases[] = {
        {"encode of a number", "js_TextEncoder_encode, arg0 is not a string", "js_TextEncoder_encode"},
        {"encode without arguments", "wrong number of arguments: 0, was expecting 1", "js_TextEncoder_encode"},
        {"decode of an array", "js_TextDecoder_decode, arg0 is not a Uint8Array", "js_TextDecoder_decode"},
        {"decode without arguments", "wrong number of arguments: 0, was expecting 1", "js_TextDecoder_decode"},
        {"decode with three arguments", "wrong number of arguments: 3, was expecting 1", "js_TextDecoder_decode"},
        {"openURL without arguments", "wrong number of arguments: 0, was expecting 1", "JSB_openURL"},
        {"openURL of an object", "url is invalid!", "JSB_openURL"},
        {"copyTextToClipboard of a boolean", "text is invalid!", "JSB_copyTextToClipboard"},
        {"setCursorEnabled without arguments", "Invalid number of arguments", "JSB_setCursorEnabled"},
        {"saveByteCode with one argument", "Invalid number of arguments", "JSB_saveByteCode"},
        {"saveByteCode with an object", "Error processing arguments", "JSB_saveByteCode"},
        {"__isObjectValid without arguments", "Invalid number of arguments: 0. Expecting: 1", "JSB_isObjectValid"},
        {"setPreferredFramesPerSecond without arguments", "wrong number of arguments: 0, was expecting 1",
         "JSB_setPreferredFramesPerSecond"},
        {"createExternalArrayBuffer without arguments", "wrong number of arguments: 0, was expecting 1",
         "jsb_createExternalArrayBuffer"},
        {"showInputBox without multiple", "multiple is invalid!", "JSB_showInputBox"},
        {"showInputBox with a text as fontSize", "fontSize is invalid!", "JSB_showInputBox"},
        {"showInputBox with a number", "options is invalid!", "JSB_showInputBox"},
        {"showInputBox with two arguments", "wrong number of arguments: 2, was expecting 1", "JSB_showInputBox"},
        {"isGZipBuffer of a number", "args[0] is not in type of string | ArrayBuffer | TypedArray",
         "JSB_zipUtils_isGZipBuffer"},
        {"isGZipFile of a number", "path is invalid!", "JSB_zipUtils_isGZipFile"},
        {"inflateMemory with a text hint", "outLengthHint is invalid!", "JSB_zipUtils_inflateMemory"},
        {"inflateMemory with three arguments", "args number is not as expected!", "JSB_zipUtils_inflateMemory"},
        {"inflateMemory without arguments", "wrong number of arguments: 0, was expecting 1",
         "JSB_zipUtils_inflateMemory"},
        {"setPvrEncryptionKey with a text part", "args is not as expected", "JSB_zipUtils_setPvrEncryptionKey"},
        {"setPvrEncryptionKeyPart with one argument", "wrong number of arguments: 1, was expecting 2",
         "JSB_zipUtils_setPvrEncryptionKeyPart"},
    };
    for (const auto &c : cases) {
        const std::string text = qztest::expectMessageAndFailedCall(*run, c);
        // Not every message is written with a "jsb: ERROR: File" line. Where a section has one, it
        // must name the jsb_global source and the function that was called; the other sections are
        // held to the two checks already made.
        if (text.find("jsb: ERROR: File ") != std::string::npos) {
            EXPECT_NE(text.find(std::string("File bindings/manual/jsb_global: Line: ")), std::string::npos) << c.mark;
            EXPECT_NE(text.find(std::string("Function: ") + c.function), std::string::npos) << c.mark;
        }
    }
}

TEST_F(GlobalsGame, OnlyWebAndMailAddressesReachTheOpenerEachAsOneArgument) {
    // The opener runs detached; give its last call a moment to write.
    std::string opened;
    // Waits for at most 100 sleeps of 20 ms, about two seconds. If fewer than three lines have
    // arrived by then, the loop just ends and the comparison below shows what was there.
    for (int i = 0; i < 100; ++i) {
        // Reopened on each pass to see newly added lines; while the file doesn't exist yet, the
        // read gives an empty string.
        std::ifstream in(folder->home() / "opened.txt");
        opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Counts newlines rather than text, so a line still being written doesn't end the wait.
        if (std::count(opened.begin(), opened.end(), '\n') >= 3) break;
        usleep(20000);
    }
    // The openers run side by side, so their lines come in any order.
    std::vector<std::string> lines;
    std::istringstream stream(opened);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // Sorted by byte value, which puts the capital "HTTP" before "https" and "mailto" in the
    // expected text.
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (const auto &line : lines) sorted += line + "\n";
    // The leading 1 is the opener's argument count. Had the address with "a b" been split at its
    // space, its line would start with a larger number and hold only the part before the space.
    EXPECT_EQ(sorted,
              "1:HTTP://example.invalid/$(touch shell-ran)\n"
              "1:https://example.invalid/a b;touch \"$HOME/shell-ran\"\n"
              "1:mailto:someone@example.invalid\n");
    // Both places are checked because the two addresses carry different commands: one names
    // $HOME/shell-ran, which is the home folder, and the other a bare shell-ran, which would land
    // in the game's working folder, the root.
    EXPECT_FALSE(std::filesystem::exists(folder->home() / "shell-ran"));
    EXPECT_FALSE(std::filesystem::exists(folder->root() / "shell-ran"));
    const std::string urls = section(*run, "urls");
    // Covers other schemes, a bare path and something shaped like a command option. The last one,
    // "http:relative", shows that the scheme name alone isn't enough: it has no "//" after the
    // colon and is refused too.
    for (const char *refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "--help", "http:relative"}) {
        EXPECT_NE(urls.find(std::string("only http, https and mailto URLs are opened, refused: ") + refused),
                  std::string::npos)
            << refused;
    }
}

} // namespace
