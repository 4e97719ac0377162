// The guide's examples (tests/games/guide-*, quoted in docs/) run by the real executable without a display, each
// to its own end with the lines it prints, and the sample game's helper (game/engine.js) against the engine: its
// box is the native primitive box, its uniform blocks and its named numbers the engine's. The examples that load the helper or the
// click sound get them from game/, as a game copies them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "2d/renderer/Render2dTypes.h"
#include "3d/misc/Primitive.h"
#include "bindings/manual/SharedGameRun.h"
#include "network/LoopbackServer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"
#include "scene/Camera.h"
#include "scene/Node.h"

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
// The same version from a server whose file is not the size its manifest gives ("short"), or is not at its first
// answer only ("mended").
std::string manifestIn(const std::string &folder) {
    const std::string at = server()->url("/" + folder + "/");
    return R"({"version": "2.0", "packageUrl": ")" + at + R"(files/", "remoteManifestUrl": ")" + at +
           R"(project.manifest", "assets": {"greeting.txt": {"md5": "g2", "size": 23}}, "searchPaths": []})";
}
bool answerFlawedServers(const std::string &method, const std::string &path, Reply &reply) {
    static std::atomic<int> mendedAnswers{0};
    for (const char *folder : {"short", "mended"}) {
        const std::string root = std::string("/") + folder + "/";
        if (path == root + "project.manifest") {
            reply.respond(200, "OK", {}, manifestIn(folder));
        } else if (path == root + "files/greeting.txt") {
            // The downloader asks for the headers first (HEAD), then the file: each GET after the first is mended.
            bool mended = false;
            if (folder == std::string("mended")) {
                mended = (method == "GET" ? mendedAnswers++ : mendedAnswers.load()) > 0;
            }
            reply.respond(200, "OK", {}, mended ? "Hello from version 2.0\n" : "Hello from version 2\n");
        } else {
            continue;
        }
        return true;
    }
    return false;
}
LoopbackServer *server() {
    static auto *instance = new LoopbackServer([](const HttpExchange &request, Reply &reply) {
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (answerFlawedServers(request.method, path, reply)) return;
        const auto found = served().find(path);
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
    // At the exit every script object is held by script alone (the 2D sprites' draw infos among them).
    EXPECT_EQ(run.output.find(") is not 1"), std::string::npos) << run.output;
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

// The hot-update example end to end against the test's server: the first start finds version 2.0, fetches its file,
// restarts its scripts on it and finds itself up to date; the next start of the game uses the installed file at
// once and fetches nothing. From a server whose file is shorter than its manifest says, the example's check refuses
// it and the game keeps version 1.0, at this start and the next; once the server answers the right file, the next
// start resumes the update and installs it.
TEST(GuideExamples, TheHotUpdateIsInstalledAndKeptOrRefused) {
    ASSERT_TRUE(server()->listening());
    const std::vector<std::string> fetched = {"JS: greeting: Hello from version 1.0\n",
                                              "JS: updated to version 2.0: restarting\n",
                                              "JS: greeting: Hello from version 2.0\n",
                                              "JS: up to date at version 2.0\n"};
    const std::vector<std::string> kept = {"JS: greeting: Hello from version 2.0\n", "JS: up to date at version 2.0\n"};
    const std::vector<std::string> refused = {"JS: greeting: Hello from version 1.0\n",
                                              "JS: could not update greeting.txt: Asset file verification failed",
                                              "JS: no update: "};
    const std::string sound = server()->url(""), shortFile = server()->url("/short"), mended = server()->url("/mended");
    struct Case {
        std::string first, next; // the servers of the two starts
        std::vector<std::string> firstLines, nextLines;
        const char *neverNext;
    };
    const Case cases[] = {{sound, sound, fetched, kept, "version 1.0"},
                          {shortFile, shortFile, refused, refused, "version 2.0\n"},
                          {mended, mended, refused, fetched, "could not update"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first + " then " + c.next);
        qztest::GameFolder folder("guide-hot-update");
        expectAGoodRun(folder.run({"--server=" + c.first}, qztest::sanitizerEnvironment()), c.firstLines);
        const qztest::GameRun next = folder.run({"--server=" + c.next}, qztest::sanitizerEnvironment());
        expectAGoodRun(next, c.nextLines);
        EXPECT_EQ(next.output.find(c.neverNext), std::string::npos) << next.output;
    }
}

// The audio page's example on a machine where OpenAL opens no device at all (a driver list naming none there is):
// preload answers false at once, the example says so and ends, and the log says why once.
TEST(GuideExamples, TheAudioExampleEndsWithoutASoundDevice) {
    qztest::GameFolder folder("guide-audio");
    addSampleFiles(folder);
    std::vector<std::string> env = qztest::sanitizerEnvironment();
    env.push_back("ALSOFT_DRIVERS=no-such-driver");
    const qztest::GameRun run = folder.run({}, env);
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qztest::missingInOrder(run.output, {"[ERROR]: AudioEngine: no sound device could be opened",
                                                  "JS: could not load sounds/click.wav\n"}),
              "")
        << run.output;
    const std::string noDevice = "no sound device could be opened";
    EXPECT_EQ(run.output.find(noDevice, run.output.find(noDevice) + 1), std::string::npos) << run.output;
}

// A shader mistake on the third line of an effect's fragment source, made with the sample's helper: the compiler's
// lines name that line (not one of the source assembled around it), the shader's name is the effect's, and the log
// says the model draws nothing; the game runs on.
TEST(GuideExamples, ABrokenEffectNamesTheGamesOwnLine) {
    qztest::GameFolder folder("broken-effect");
    addSampleFiles(folder);
    const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment());
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qztest::missingInOrder(run.output, {"[ERROR]: Fragment Shader in broken-lit compilation failed.\n",
                                                  "0:3(", "undefinedColour",
                                                  "Shader 'broken-lit' did not compile: whatever is drawn with it "
                                                  "draws nothing\n",
                                                  "JS: drew 5 frames\n"}),
              "")
        << run.output;
}

TEST(GuideExamples, TheStoreAndTheWritableFolderKeepWhatARunLeft) {
    qztest::GameFolder folder("guide-storage");
    expectAGoodRun(folder.run({}, qztest::sanitizerEnvironment()),
                   {"JS: run number 1\n", "JS: notes.txt holds 1 line(s)\n"});
    expectAGoodRun(folder.run({}, qztest::sanitizerEnvironment()),
                   {"JS: run number 2\n", "JS: notes.txt holds 2 line(s)\n"});
}

// What the log page says of script errors: the top-level one names main.js, its line and column first and ends
// only that script; the one in a frame is followed by the failed call, and the frames go on to the game's end.
TEST(GuideExamples, ScriptErrorsAreReportedWhereTheLogPageSaysAndTheGameRunsOn) {
    qztest::GameFolder folder("script-errors");
    const qztest::GameRun run = folder.run({}, qztest::sanitizerEnvironment());
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qztest::missingInOrder(run.output, {"JS: before the error\n",
                                                  "Uncaught Exception:\n - location :  main.js:13:1: \n"
                                                  "missingAtTopLevel();\n^\n",
                                                  " - msg : ReferenceError: missingAtTopLevel is not defined\n",
                                                  "ScriptEngine::evalString script main.js, failed!\n",
                                                  " - location :  main.js:6:", "missingInATick is not defined\n",
                                                  "Invoking function (0x", "JS: ran on to frame 4\n"}),
              "")
        << run.output;
    EXPECT_EQ(run.output.find("never printed"), std::string::npos) << run.output;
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
const char *const kShadowMembers[] = {QZ_UBO_SHADOW_MEMBERS(QZ_MEMBER_ROW_)};
const char *const kForwardLightMembers[] = {QZ_UBO_FORWARD_LIGHT_MEMBERS(QZ_MEMBER_ROW_)};
#undef QZ_MEMBER_ROW_

template <size_t N>
std::string members(const char *const (&rows)[N]) {
    std::string text = "[";
    for (size_t i = 0; i < N; ++i) text += std::string(i ? ", " : "") + rows[i];
    return text + "]";
}

// A JSON object of names and numbers.
std::string numbers(std::initializer_list<std::pair<const char *, uint64_t>> rows) {
    std::string text = "{";
    for (const auto &[name, value] : rows) {
        text += std::string(text.size() > 1 ? ", " : "") + "\"" + name + "\": " + std::to_string(value);
    }
    return text + "}";
}
template <typename E>
std::string enumeration() {
    std::string text = "{";
    for (const qz::gfx::EnumEntry &entry : qz::gfx::EnumTraits<E>::entries) {
        text += std::string(text.size() > 1 ? ", " : "") + "\"" + entry.name + "\": " + std::to_string(entry.value);
    }
    return text + "}";
}

// The engine's values of the numbers the helper names, under the helper's names of their tables.
std::string helperNumbers() {
    using qz::DrawInfoAttrs;
    using qz::EntityAttrs;
    using qz::MeshBufferLayout;
    using qz::NodeSharedBlock;
    using qz::Render2dLayout;
    constexpr size_t kWord = sizeof(uint32_t);
    const std::string layout = numbers({
        {"NODE_ACTIVE_FLAGS_BYTE", offsetof(NodeSharedBlock, activeFlags)},
        {"NODE_ACTIVE_IN_HIERARCHY", NodeSharedBlock::ACTIVE_IN_HIERARCHY},
        {"ENTITY_COLOR_BYTE", offsetof(EntityAttrs, colorR)},
        {"ENTITY_FLAGS_BYTE", offsetof(EntityAttrs, flags)},
        {"ENTITY_ENABLED", EntityAttrs::ENABLED},
        {"RENDER_ENTITY_DYNAMIC", static_cast<uint64_t>(qz::RenderEntityType::DYNAMIC)},
        {"DRAW_INFO_VB_COUNT_OFFSET", offsetof(DrawInfoAttrs, vbCount)},
        {"DRAW_INFO_DATA_HASH_OFFSET", offsetof(DrawInfoAttrs, dataHash)},
        {"MESH_LAYOUT_WORDS", sizeof(MeshBufferLayout) / kWord},
        {"MESH_LAYOUT_BYTES_USED", offsetof(MeshBufferLayout, byteOffset) / kWord},
        {"MESH_LAYOUT_VERTICES_USED", offsetof(MeshBufferLayout, vertexOffset) / kWord},
        {"VERTEX_FLOATS", sizeof(Render2dLayout) / sizeof(float)},
        {"VERTEX_UV", offsetof(Render2dLayout, uv) / sizeof(float)},
    });
    const std::string projection = numbers({{"ORTHO", qz::scene::Camera::PROJECTION_ORTHO},
                                             {"PERSPECTIVE", qz::scene::Camera::PROJECTION_PERSPECTIVE}});
    using namespace qz::gfx;
    return "{\"Format\": " + enumeration<Format>() + ", \"TextureUsage\": " + enumeration<TextureUsageBit>() +
           ", \"Filter\": " + enumeration<Filter>() + ", \"Address\": " + enumeration<Address>() +
           ", \"BlendFactor\": " + enumeration<BlendFactor>() + ", \"CullMode\": " + enumeration<CullMode>() +
           ", \"Type\": " + enumeration<Type>() + ", \"ShaderStage\": " + enumeration<ShaderStageFlagBit>() +
           ", \"Projection\": " + projection + ", \"SHARED_LAYOUT\": " + layout + "}";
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
                             members(kCameraMembers) + ", \"QZLocal\": " + members(kLocalMembers) +
                             ", \"QZShadow\": " + members(kShadowMembers) +
                             ", \"QZForwardLight\": " + members(kForwardLightMembers) + "}, \"numbers\": " + helperNumbers() + "}");
    }
};

TEST_F(SampleHelperGame, ItsBoxAndBlocksAreTheEnginesAndItsEffectsDraw) {
    qztest::expectEveryCheckPasses(*run);
    EXPECT_EQ(run->output.find("[ERROR]"), std::string::npos) << run->output;
}

} // namespace
