// The scene of the forward-scene game drawn by the custom pipeline: this test writes the layout graph and a
// custom-pipeline.js beside the game, whose buildRenderPipeline makes, each frame and for each camera, a render
// pass on the camera's window with its colour and a depth-stencil, a queue with the camera's scene and the 2D
// batches in the UI queue. The off-screen frame (read back and saved by the script) and a screenshot of the game
// window under a private X server are compared with the image the test computes, and with the forward
// pipeline's frame of the same scene. The game's own checks hold too: from the second frame on a frame is the one
// before again and makes no device object (so no render pass, framebuffer or barrier is made once more). A second
// game draws the scene into a pipeline-owned target first and then, in a second pass on the window, samples that
// target through a full-screen quad that inverts its colours: the frame read back is the computed scene inverted.
// A third resizes the game window and compares the frames drawn after it with the image of the new size.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/Regex.h"
#include "bindings/auto/ForwardSceneImage.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"

namespace {

using namespace std::chrono_literals;

// The second pass of the two-pass graph: a full-screen quad whose material samples the target the first pass drew
// under the pass-rate slot it is read by, and inverts it.
const char *const kInvertingQuad = R"(
var INVERT_VS = 'precision highp float;\nin vec2 a_position;\nin vec2 a_texCoord;\nout vec2 v_uv;\n' +
    'void main() { v_uv = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }\n';
var INVERT_FS = 'precision highp float;\nin vec2 v_uv;\nuniform sampler2D qz_spotShadowMap;\nout vec4 fragColor;\n' +
    'void main() { vec4 c = texture(qz_spotShadowMap, v_uv); fragColor = vec4(1.0 - c.rgb, 1.0); }\n';
var invertMaterial = null;
function invertingMaterial() {
    if (invertMaterial) return invertMaterial;
    var effect = new jsb.EffectAsset();
    effect._name = 'invert-quad';
    effect._uuid = 'u-invert-quad';
    effect.shaders = [{ name: 'invert-quad', hash: 27003, glsl3: { vert: INVERT_VS, frag: INVERT_FS },
                        attributes: [{ name: 'a_position', format: 21 }, { name: 'a_texCoord', format: 21 }],
                        builtins: { globals: { samplerTextures: [{ name: 'qz_spotShadowMap' }] } },
                        descriptors: [{ rate: 0 }, { rate: 1 }] }];
    effect.techniques = [{ name: 'invert', passes: [{ program: 'invert-quad' }] }];
    effect.onLoaded();
    invertMaterial = new jsb.Material();
    invertMaterial.initialize({ effectAsset: effect });
    return invertMaterial;
}
)";

std::string customPipelineScript(bool twoPasses) {
    const auto num = [](auto e) { return std::to_string(static_cast<uint32_t>(e)); };
    return "var CLEAR = " + num(qz::gfx::LoadOp::CLEAR) + ", STORE = " + num(qz::gfx::StoreOp::STORE) + ";\n" + R"(
// The custom pipeline over the layout graph beside this script.
function installCustomPipeline(root, device) {
    var bytes = new Uint8Array(jsb.FileUtils.getInstance().getDataFromFile('forward.layout'));
    if (render.Factory.init(device, bytes) === null) return false;
    return root.setRenderPipeline(null);
}
var SCENE_FLAGS = 0x1 | 0x2 | 0x4; // opaque, masked and blended objects
var UI_FLAGS = 0x10;
var TWO_PASSES = )" + std::string(twoPasses ? "true" : "false") + ";\n" + kInvertingQuad + R"(
// A pass drawing the camera's scene into the named colour and depth targets, cleared to the camera's colour.
function addScenePass(p, cam, width, height, colour, depth) {
    var pass = p.addRenderPass(width, height, 'default');
    var c = cam.clearColor;
    pass.addRenderTarget(colour, CLEAR, STORE, { x: c.x, y: c.y, z: c.z, w: c.w });
    pass.addDepthStencil(depth, CLEAR, STORE, 1, 0, 7);
    var queue = pass.addQueue(0, 'default');
    queue.addSceneOfCamera(cam, {}, SCENE_FLAGS);
    queue.addScene(cam, UI_FLAGS);
}
jsb.buildRenderPipeline = function () {
    var p = render.Factory.createPipeline();
    p.beginSetup();
    var cameras = [typeof camera === 'undefined' ? null : camera,
                   typeof screenCamera === 'undefined' ? null : screenCamera];
    cameras.forEach(function (cam, i) {
        if (!cam || !cam.window) return;
        var width = cam.window.width, height = cam.window.height;
        var colour = 'window' + i, depth = 'depth' + i;
        p.addRenderWindow(colour, RGBA8, width, height, cam.window, depth);
        if (TWO_PASSES) {
            var target = 'scene' + i, targetDepth = 'sceneDepth' + i;
            p.addRenderTarget(target, RGBA8, width, height);
            p.addDepthStencil(targetDepth, DEPTH_STENCIL, width, height);
            addScenePass(p, cam, width, height, target, targetDepth);
            var second = p.addRenderPass(width, height, 'default');
            second.addRenderTarget(colour, CLEAR, STORE, { x: 0, y: 0, z: 0, w: 1 });
            second.addDepthStencil(depth, CLEAR, STORE, 1, 0, 7);
            second.addTexture(target, 'qz_spotShadowMap');
            second.addQueue(0, 'default').addFullscreenQuad(invertingMaterial(), 0);
            return;
        }
        addScenePass(p, cam, width, height, colour, depth);
    });
    p.endSetup();
};
)";
}

void prepareCustom(const qztest::GameFolder &folder, bool twoPasses = false) {
    folder.writeFile("box.json", qztest::forwardscene::boxJson());
    folder.writeFile("forward.layout", qz::test::layout::fixture("forward"));
    folder.writeFile("custom-pipeline.js", customPipelineScript(twoPasses));
}

void expectImage(const std::string &name, const qztest::RgbaImage &actual, const qztest::RgbaImage &expected) {
    const qztest::ImageComparison result = qztest::compareImages(name, actual, expected, 3);
    EXPECT_TRUE(result.matches) << result.report;
}

// The 64 x 64 frame a run of the custom pipeline saved, once the run is seen to have ended cleanly on the
// machine's GL with every script check passed and no error written.
void savedCustomFrame(const qztest::GameRun &run, qztest::RgbaImage *frame) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const std::string &line : run.failedChecks()) ADD_FAILURE() << line;
    ASSERT_TRUE(run.has("DEVICE llvmpipe")) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
    const std::string saved = qztest::textAfter(run.output, "JS: SAVED ");
    ASSERT_NE(saved.find("custom-scene.rgba"), std::string::npos) << run.output;
    *frame = qztest::imageFrom(qztest::readAll(saved), 64, 64, 4, true);
}

class CustomSceneGame : public qztest::SharedGameRun<CustomSceneGame> {
public:
    static constexpr const char *kGame = "forward-scene";
    static void prepare(const qztest::GameFolder &folder) { prepareCustom(folder); }
};

TEST_F(CustomSceneGame, TheSecondOffScreenFrameIsTheComputedSceneAndTheForwardPipelinesFrame) {
    qztest::RgbaImage custom;
    ASSERT_NO_FATAL_FAILURE(savedCustomFrame(*run, &custom));
    expectImage("custom-scene", custom, qztest::forwardscene::image(64, 64));

    // The forward pipeline's frame of the same scene.
    qztest::GameFolder forward("forward-scene");
    forward.writeFile("box.json", qztest::forwardscene::boxJson());
    const qztest::GameRun forwardRun = forward.run({}, qztest::sanitizerEnvironment(), 30s);
    ASSERT_EQ(forwardRun.exitCode, 0) << forwardRun.output;
    const std::string forwardSaved = qztest::textAfter(forwardRun.output, "JS: SAVED ");
    expectImage("custom-scene-vs-forward", custom,
                qztest::imageFrom(qztest::readAll(forwardSaved), 64, 64, 4, true));
}

class CustomSceneTwoPasses : public qztest::SharedGameRun<CustomSceneTwoPasses> {
public:
    static constexpr const char *kGame = "forward-scene";
    static void prepare(const qztest::GameFolder &folder) { prepareCustom(folder, true); }
};

TEST_F(CustomSceneTwoPasses, TheSecondPassSamplesTheTargetTheFirstDrewOnTheMachinesGL) {
    qztest::RgbaImage twoPasses;
    ASSERT_NO_FATAL_FAILURE(savedCustomFrame(*run, &twoPasses));
    qztest::RgbaImage expected = qztest::forwardscene::image(64, 64);
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        if (i % 4 != 3) expected.pixels[i] = static_cast<uint8_t>(255 - expected.pixels[i]);
    }
    expectImage("custom-scene-two-passes", twoPasses, expected);
}

TEST(CustomSceneWindow, AScreenshotOfTheGameWindowShowsTheComputedScene) {
    qztest::XServer server;
    if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    qztest::GameFolder folder("forward-scene");
    prepareCustom(folder);
    qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    ASSERT_NO_FATAL_FAILURE(qztest::checkPresentedShot(shot));
    expectImage("custom-scene-window", qztest::imageFrom(shot.pixels, shot.width, shot.height, 3, false),
                qztest::forwardscene::image(shot.width, shot.height));
}

// Waits until the game prints `marker`, ends, or `wait` passes; whether the marker came.
bool waitForMarker(const qztest::GameFolder &folder, pid_t game, const std::string &marker,
                   std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (folder.output().find(marker) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || qztest::waitFor(game, 0ms) != -1) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(CustomSceneWindow, AfterAResizeTheNextFramesCoverTheNewSize) {
    qztest::XServer server;
    if (const std::string why = qztest::windowShotsUnavailable(server); !why.empty()) GTEST_SKIP() << why;
    qztest::GameFolder folder("forward-scene");
    prepareCustom(folder);
    const pid_t game = folder.start(server.display, {}, qztest::sanitizerEnvironment());
    const auto tool = [&](const std::string &command) {
        std::string out = qztest::runTool(command, {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin"}, folder.root());
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    };
    const auto stop = [&] {
        kill(-game, SIGKILL);
        qztest::waitFor(game, 5000ms);
        server.stop();
    };
    if (!waitForMarker(folder, game, "STEP presented", 60s)) {
        const std::string output = folder.output();
        stop();
        FAIL() << "waited for the game to present its first frames: " << output;
    }
    const std::string window = tool("xdotool search --sync --name '^Halvorune$' | head -n 1");
    ASSERT_FALSE(window.empty());
    constexpr int kWidth = 96;
    constexpr int kHeight = 72;
    tool("xdotool windowsize " + window + " " + std::to_string(kWidth) + " " + std::to_string(kHeight));
    const std::string marker = "STEP resized " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const bool resized = waitForMarker(folder, game, marker, 30s);
    std::string pixels;
    if (resized) {
        tool("import -window " + window + " -depth 8 rgb:" + (folder.root() / "resized.rgb").string());
        pixels = qztest::readAll(folder.root() / "resized.rgb");
    }
    const std::string output = folder.output();
    stop();
    ASSERT_TRUE(resized) << "waited for the game to draw at " << kWidth << "x" << kHeight << ": " << output;
    for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight * 3) << output;
    expectImage("custom-scene-resized", qztest::imageFrom(pixels, kWidth, kHeight, 3, false),
                qztest::forwardscene::image(kWidth, kHeight));
}

} // namespace
