// The guide's examples (tests/games/guide-*, quoted in docs/) run by the real executable without a display, each
// to its own end with the lines it prints, and the sample game's helper (game/engine.js) against the engine: its
// box is the native primitive box and its uniform blocks the engine's. The examples that load the helper or the
// click sound get them from game/, as a game copies them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "bindings/manual/SharedGameRun.h"
#include "network/LoopbackServer.h"
#include "renderer/core/BuiltinUniforms.h"

namespace {

namespace fs = std::filesystem;
using qz::test::HttpExchange;
using qz::test::LoopbackServer;
using qz::test::Reply;

// A web server of fixed files on 127.0.0.1, for the HTTP and hot-update examples.
LoopbackServer *server();
const std::map<std::string, std::string> &served() {
    static const std::map<std::string, std::string> files = [] {
        const std::string base = server()->url("/");
        return std::map<std::string, std::string>{
            {"/scores.json", R"({"best": 4200, "names": ["ada", "bo"]})"},
            {"/level1.txt", "###\n#@#\n###"},
            // The newer version of the hot-update example: its manifest and its one file.
            {"/project.manifest", R"({"version": "2.0", "packageUrl": ")" + base + R"(files/",
                                      "remoteManifestUrl": ")" + base + R"(project.manifest",
                                      "assets": {"greeting.txt": {"md5": "g2", "size": 23}}, "searchPaths": []})"},
            {"/files/greeting.txt", "Hello from version 2.0\n"},
        };
    }();
    return files;
}
LoopbackServer *server() {
    static auto *instance = new LoopbackServer([](const HttpExchange &request, Reply &reply) {
        const auto found = served().find(request.target.substr(0, request.target.find('?')));
        if (found == served().end()) {
            reply.respond(404, "Not Found", {}, "");
        } else {
            reply.respond(200, "OK", {}, found->second);
        }
    }); // lives to the end of the process, past the games
    return instance;
}

// Copies what a game takes from the sample game's folder.
void addSampleFiles(const qztest::GameFolder &folder) {
    const fs::path sample = fs::path(QZ_SOURCE_DIR) / "game";
    fs::copy_file(sample / "engine.js", folder.root() / "engine.js");
    fs::copy(sample / "sounds", folder.root() / "sounds", fs::copy_options::recursive);
}

// The run ended by itself with status 0, wrote no error, and printed `lines` in this order.
void expectAGoodRun(const qztest::GameRun &run, const std::vector<std::string> &lines) {
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
    EXPECT_EQ(qztest::missingInOrder(run.output, lines), "") << run.output;
}

struct Example {
    const char *game;
    std::vector<std::string> args;
    std::vector<std::string> lines;
};

TEST(GuideExamples, EachRunsToItsEndWithoutADisplay) {
    ASSERT_TRUE(server()->listening());
    const std::string serverArg = "--server=" + server()->url("");
    const Example examples[] = {
        {"guide-hello", {"--level=2"}, {"JS: hello from ", " with 1 argument(s)\n", "JS: the first frame came ",
                                        "JS: three frames drawn: goodbye\n"}},
        {"guide-frame", {}, {" frames in ", " ms, the longest "}},
        {"guide-first-scene", {}, {"JS: drew 30 frames of the first scene\n"}},
        {"guide-2d", {}, {"JS: drew 20 frames of sprites\n"}},
        {"guide-input", {}, {"JS: listening for 800 x 600 window input\n"}},
        {"guide-audio", {}, {"JS: playing sounds/click.wav, 0.12 s\n", "JS: sounds/click.wav played to its end\n"}},
        {"guide-restart", {}, {"JS: boot 1\n", "JS: boot 2\n", "JS: restarted once: done\n"}},
        {"guide-http",
         {serverArg},
         {"JS: best score: 4200\n", "JS: downloaded " + server()->url("/level1.txt") + ": 11 bytes\n"}},
        {"guide-hot-update",
         {serverArg},
         {"JS: greeting: Hello from version 1.0\n", "JS: updated to version 2.0: restarting\n",
          "JS: greeting: Hello from version 2.0\n", "JS: up to date at version 2.0\n"}},
    };
    for (const Example &example : examples) {
        SCOPED_TRACE(example.game);
        qztest::GameFolder folder(example.game);
        addSampleFiles(folder);
        std::vector<std::string> env = qztest::sanitizerEnvironment();
        env.push_back("ALSOFT_DRIVERS=null"); // no sound card: OpenAL mixes into nothing
        expectAGoodRun(folder.run(example.args, env), example.lines);
    }
}

TEST(GuideExamples, TheStoreAndTheWritableFolderKeepWhatARunLeft) {
    qztest::GameFolder folder("guide-storage");
    expectAGoodRun(folder.run({}, qztest::sanitizerEnvironment()),
                   {"JS: run number 1\n", "JS: notes.txt holds 1 line(s)\n"});
    expectAGoodRun(folder.run({}, qztest::sanitizerEnvironment()),
                   {"JS: run number 2\n", "JS: notes.txt holds 2 line(s)\n"});
}

TEST(GuideExamples, TheHeadlessOneSavesItsPictureAsAPng) {
    qztest::GameFolder folder("guide-headless");
    addSampleFiles(folder);
    const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment());
    const fs::path saved = folder.writable() / "box.png";
    expectAGoodRun(run, {"JS: saved " + saved.string() + "\n"});
    const std::string png = qztest::readAll(saved);
    ASSERT_GT(png.size(), 8U);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// ---- the helper against the engine -------------------------------------------------------------------------------

std::string list(const std::vector<float> &values) {
    std::ostringstream out;
    out.precision(9);
    for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
    return "[" + out.str() + "]";
}

// A box of the native generator as the game reads it: its options and its streams.
std::string nativeBox(const std::string &options, const qz::primitive::BoxOptions &given) {
    const qz::IGeometry box = qz::primitive::makeBox(given);
    const std::vector<uint32_t> &indices = box.indices.value();
    std::vector<float> bounds = {box.minPos->x, box.minPos->y, box.minPos->z, box.maxPos->x, box.maxPos->y,
                                 box.maxPos->z, box.boundingRadius.value()};
    return "{\"options\": " + options + ", \"geometry\": {\"positions\": " + list(box.positions) +
           ", \"normals\": " + list(box.normals.value()) + ", \"uvs\": " + list(box.uvs.value()) +
           ", \"tangents\": " + list(box.tangents.value()) +
           ", \"indices\": " + list(std::vector<float>(indices.begin(), indices.end())) + ", \"bounds\": " +
           list(bounds) + "}}";
}

// The engine's member lists of the blocks the helper declares: [name, type] in layout order.
#define QZ_MEMBER_ROW_(stem, name, type, count) "[\"" name "\", \"" #type "\"]",
const char *const kGlobalMembers[] = {QZ_UBO_GLOBAL_MEMBERS(QZ_MEMBER_ROW_)};
const char *const kCameraMembers[] = {QZ_UBO_CAMERA_MEMBERS(QZ_MEMBER_ROW_)};
const char *const kLocalMembers[] = {QZ_UBO_LOCAL_MEMBERS(QZ_MEMBER_ROW_)};
#undef QZ_MEMBER_ROW_

template <size_t N>
std::string members(const char *const (&rows)[N]) {
    std::string text = "[";
    for (size_t i = 0; i < N; ++i) text += std::string(i ? ", " : "") + rows[i];
    return text + "]";
}

class SampleHelperGame : public qztest::SharedGameRun<SampleHelperGame> {
public:
    static constexpr const char *kGame = "sample-helper";
    static void prepare(const qztest::GameFolder &folder) {
        addSampleFiles(folder);
        qz::primitive::BoxOptions shaped;
        shaped.width = 2.0F;
        shaped.height = 0.5F;
        shaped.length = 3.0F;
        shaped.widthSegments = 3;
        shaped.heightSegments = 1;
        shaped.lengthSegments = 2;
        folder.writeFile("native.json",
                         "{\"boxes\": [" + nativeBox("{}", {}) + ", " +
                             nativeBox(R"({"width": 2, "height": 0.5, "length": 3, "widthSegments": 3,
                                           "heightSegments": 1, "lengthSegments": 2})",
                                       shaped) +
                             "], \"blocks\": {\"QZGlobal\": " + members(kGlobalMembers) + ", \"QZCamera\": " +
                             members(kCameraMembers) + ", \"QZLocal\": " + members(kLocalMembers) + "}}");
    }
};

TEST_F(SampleHelperGame, ItsBoxAndBlocksAreTheEnginesAndItsEffectsDraw) {
    qztest::expectEveryCheckPasses(*run);
    EXPECT_EQ(run->output.find("[ERROR]"), std::string::npos) << run->output;
}

} // namespace
