// A developer's mistakes, run by the real executable on tests/games/missing-assets: every load of a missing file
// names the file and the folders searched and answers with its failure, a wrong argument names the script's line
// once per place, and a module that throws in every frame is reported once and then summarised.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/GameRunner.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::FailureCase;
using qztest::GameFolder;
using qztest::GameRun;
using qztest::section;

class MissingAssetsGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new GameFolder("missing-assets");
        std::vector<std::string> env = qztest::sanitizerEnvironment();
        env.push_back("ALSOFT_DRIVERS=null"); // a device that plays into nothing: the files are what is missing
        run = new GameRun(folder->run({}, env));
    }
    static void TearDownTestSuite() {
        delete run;
        delete folder;
        run = nullptr;
        folder = nullptr;
    }
    // The folders the executable searches, in order: its own folder's data/ and Resources/, then the folder.
    static std::string searched() {
        const std::string root = folder->root().string() + "/";
        return "; looked in: " + root + "data/, " + root + "Resources/, " + root + "\n";
    }
    static size_t count(const std::string &text, const std::string &what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static GameFolder *folder;
    static GameRun *run;
};
GameFolder *MissingAssetsGame::folder = nullptr;
GameRun *MissingAssetsGame::run = nullptr;

TEST_F(MissingAssetsGame, EveryScriptCheckPasses) { qztest::expectEveryCheckPasses(*run); }

TEST_F(MissingAssetsGame, EachMissingFileIsNamedWithTheFoldersSearched) {
    const FailureCase cases[] = {
        {"getStringFromFile", {"E/ getStringFromFile: file 'nope/missing.txt' not found" + searched()}, ""},
        {"play2d", {"E/ AudioEngine::play2d: file 'sounds/missing.wav' not found" + searched()}, ""},
        // The font line names the full path, empty for a file that is not there; the next line names the file.
        {"loadFont",
         {"E/ Font () doesn't exist!\n", "E/ loadFont: file 'fonts/missing.ttf' not found" + searched()},
         ""},
        {"requireModule",
         {"E/ doModuleRequire lib/missing, buffer is empty!\n",
          "E/ requireModule: file 'lib/missing.js' not found" + searched()},
         "moduleRequire"},
        {"loadImage",
         {"[SE_ERROR]  (bindings/manual/jsb_global, ", "): File (img/missing.png) doesn't exist!\n",
          "E/ loadImage: file 'img/missing.png' not found" + searched()},
         "js_loadImage"},
        {"preload", {"E/ AudioEngine::preload: file 'sounds/missing.wav' not found" + searched()}, ""},
    };
    qztest::expectFailureLines(*run, cases);
}

// The binding's lines come on every call; the script's place once: main.js line 17 is the loop, 19 the call after.
TEST_F(MissingAssetsGame, AWrongArgumentNamesTheScriptsLineOncePerPlace) {
    const std::string loop = section(*run, "wrong argument");
    EXPECT_EQ(count(loop, "[ERROR] Failed to invoke js_qz_Node_setPositionInternal\n"), 3U) << loop;
    EXPECT_EQ(count(loop, "wrong number of arguments: 3\n"), 3U) << loop;
    EXPECT_EQ(count(loop, "[ERROR]:     at main.js:17:"), 1U) << loop;
    EXPECT_EQ(qztest::missingInOrder(loop, {"Failed to invoke js_qz_Node_setPositionInternal\n",
                                            "[ERROR]:     at main.js:17:34\n"}),
              "")
        << loop;
    const std::string again = section(*run, "wrong argument again");
    EXPECT_EQ(count(again, "[ERROR]:     at main.js:19:6\n"), 1U) << again;
}

TEST_F(MissingAssetsGame, AThrowInEveryFrameIsReportedOnceThenSummarised) {
    const std::string frames = section(*run, "throwing");
    EXPECT_EQ(count(frames, "Uncaught Exception:\n"), 1U) << frames.substr(0, 4000);
    // The module is named as the game names it, its column counted from 1 as in the stack.
    EXPECT_NE(frames.find(" - location :  lib/thrower.js:3:25: \n"), std::string::npos) << frames.substr(0, 4000);
    EXPECT_NE(frames.find("at Object.boom (lib/thrower.js:3:31)"), std::string::npos) << frames.substr(0, 4000);
    // 100 frames at 60 a second last more than one second: at least one summary, never more than the repeats.
    const std::string summary = "Uncaught Exception again, ";
    EXPECT_GE(count(frames, summary), 1U) << frames.substr(0, 4000);
    size_t repeats = 0;
    for (size_t at = frames.find(summary); at != std::string::npos; at = frames.find(summary, at + 1)) {
        repeats += std::stoul(frames.substr(at + summary.size()));
        const std::string line = frames.substr(at, frames.find('\n', at) - at);
        EXPECT_NE(line.find(" times since its last line: lib/thrower.js:3:25: Error: boom in every frame"),
                  std::string::npos)
            << line;
    }
    EXPECT_LE(repeats, 99U);
}

} // namespace
