// Asynchronous text, data and JSON reads and the folder listing, run by the executable on tests/games/files.
#include <gtest/gtest.h>

#include "bindings/manual/GameRunner.h"

namespace {

using qztest::GameFolder;
using qztest::GameRun;
using qztest::section;

// Runs the files game twice, each time in a folder of its own with input files written beside the
// game. The first test feeds it awkward bytes and relies on the game's own checks plus a few log
// lines. The second looks only at the sections where the game makes bad calls, matching each with
// its message and failed function.
TEST(FilesGame, ReadsAnswerOnALaterFrameWithTheirResultsOrErrorTexts) {
    GameFolder folder("files");
    // The explicit length keeps all five bytes: the first is NUL, so building the string from the
    // bare literal would give an empty file.
    folder.writeFile("data.bin", std::string("\x00\x01\x02\xff\x80", 5));
    folder.writeFile("empty.bin", "");
    // The bytes 0xFF and 0xFE can't occur in UTF-8, so the JSON is well formed except for its
    // encoding.
    folder.writeFile("badutf8.json", "{\"a\": \"\xff\xfe\"}");
    folder.writeFile("nul.txt", std::string("a\0b\0", 4));
    // EF BB BF is the UTF-8 byte order mark and C3 A9 is one two-byte character, é.
    folder.writeFile("bom.json", "\xEF\xBB\xBF{\"bom\": \"\xC3\xA9\"}");
    const GameRun run = folder.run();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    // Comes before the failed checks are listed, since a run cut short could have an empty list
    // without having passed.
    ASSERT_TRUE(run.finished()) << run.output;
    for (const auto &line : run.failedChecks()) ADD_FAILURE() << line;

    // The native-pointer map listing is written at DEBUG, below the log's fixed level: nothing shows.
    const std::string map = section(run, "native map");
    EXPECT_EQ(map.find("Dump (native -> jsobj) map"), std::string::npos) << map;
    EXPECT_EQ(map.find("Failed to invoke"), std::string::npos) << map;

    // A file that is not UTF-8 is reported with its path when the JSON read converts it.
    EXPECT_NE(run.output.find("[ERROR]: [ERROR] file bindings/manual/jsb_nerova_manual: line "), std::string::npos);
    EXPECT_NE(run.output.find("UTF8ToUTF16 failed, file: " + (folder.root() / "badutf8.json").string()),
              std::string::npos)
        << run.output;
}

TEST(FilesGame, BadInputGetsItsMessageAndTheCallFails) {
    GameFolder folder("files");
    folder.writeFile("data.bin", "x");
    folder.writeFile("empty.bin", "");
    folder.writeFile("badutf8.json", "{}");
    folder.writeFile("nul.txt", "");
    folder.writeFile("bom.json", "{}");
    const GameRun run = folder.run();
    ASSERT_TRUE(run.finished()) << run.output;
    // Message and function can name different places: for the boolean path the argument error
    // comes from js_readFile_getParameters, while the call reported as failed is js_readJsonFile.
    const qztest::MessageCase cases[] = {
        {"readTextFile with one argument", "wrong number of arguments: 1, was expecting 2", "js_readTextFile"},
        {"readJsonFile with a boolean path", "Function: js_readFile_getParameters\n", "js_readJsonFile"},
        {"listFilesRecursively into an object", "2nd argument should be an Array",
         "js_engine_FileUtils_listFilesRecursively"},
        {"listFilesRecursively with one argument", "wrong number of arguments: 1, was expecting 2",
         "js_engine_FileUtils_listFilesRecursively"},
        {"listFilesRecursively on a plain object", "Invalid Native Object", "js_engine_FileUtils_listFilesRecursively"},
    };
    for (const auto &c : cases) {
        const std::string text = qztest::expectMessageAndFailedCall(run, c);
        EXPECT_NE(text.find("bindings/manual/jsb_nerova_manual"), std::string::npos) << c.mark;
    }
    EXPECT_NE(section(run, "readJsonFile with a boolean path").find("Error processing arguments"), std::string::npos);
}

} // namespace
