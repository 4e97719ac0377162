// The scene of the forward-scene game drawn by the custom pipeline: this test writes the layout graph and a
// custom-pipeline.js beside the game, whose buildRenderPipeline makes, each frame and for each camera, a render
// pass on the camera's window with its colour and a depth-stencil, a queue with the camera's scene and the 2D
// batches in the UI queue. The off-screen frame (read back and saved by the script) and a screenshot of the game
// window under a private X server are compared with the image the test computes, and with the forward
// pipeline's frame of the same scene. The game's own checks hold too: the second frame is the first again and
// makes no device object (so no render pass or framebuffer is made once more).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/Regex.h"
#include "bindings/auto/ForwardSceneImage.h"
#include "bindings/manual/GameWindowShot.h"
#include "bindings/manual/ImageComparison.h"
#include "bindings/manual/SharedGameRun.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"

namespace {

using namespace std::chrono_literals;

std::string customPipelineScript() {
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
        var pass = p.addRenderPass(width, height, 'default');
        var c = cam.clearColor;
        pass.addRenderTarget(colour, CLEAR, STORE, { x: c.x, y: c.y, z: c.z, w: c.w });
        pass.addDepthStencil(depth, CLEAR, STORE, 1, 0, 7);
        var queue = pass.addQueue(0, 'default');
        queue.addSceneOfCamera(cam, {}, SCENE_FLAGS);
        queue.addScene(cam, UI_FLAGS);
    });
    p.endSetup();
};
)";
}

void prepareCustom(const qztest::GameFolder &folder) {
    folder.writeFile("box.json", qztest::forwardscene::boxJson());
    folder.writeFile("forward.layout", qz::test::layout::fixture("forward"));
    folder.writeFile("custom-pipeline.js", customPipelineScript());
}

void expectImage(const std::string &name, const qztest::RgbaImage &actual, const qztest::RgbaImage &expected) {
    const qztest::ImageComparison result = qztest::compareImages(name, actual, expected, 3);
    EXPECT_TRUE(result.matches) << result.report;
}

class CustomSceneGame : public qztest::SharedGameRun<CustomSceneGame> {
public:
    static constexpr const char *kGame = "forward-scene";
    static void prepare(const qztest::GameFolder &folder) { prepareCustom(folder); }
};

TEST_F(CustomSceneGame, TheSecondOffScreenFrameIsTheComputedSceneAndTheForwardPipelinesFrame) {
    EXPECT_EQ(run->exitCode, 0) << run->output;
    for (const std::string &line : run->failedChecks()) ADD_FAILURE() << line;
    ASSERT_TRUE(run->has("DEVICE llvmpipe")) << run->output;
    EXPECT_EQ(run->output.find("[ERROR]"), std::string::npos) << run->output;
    const std::string saved = qztest::textAfter(run->output, "JS: SAVED ");
    ASSERT_NE(saved.find("custom-scene.rgba"), std::string::npos) << run->output;
    const qztest::RgbaImage custom = qztest::imageFrom(qztest::readAll(saved), 64, 64, 4, true);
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

TEST(CustomSceneWindow, AScreenshotOfTheGameWindowShowsTheComputedScene) {
    if (!qztest::hasTool("Xvfb") || !qztest::hasTool("xdotool") || !qztest::hasTool("import")) {
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    }
    qztest::XServer server;
    if (!server.start()) GTEST_SKIP() << "Xvfb did not start";
    qztest::GameFolder folder("forward-scene");
    prepareCustom(folder);
    const qztest::WindowShot shot = qztest::shootGameWindow(folder, server, 60s);
    const std::string &output = shot.output;
    ASSERT_NE(output.find("STEP presented"), std::string::npos) << output;
    for (const std::string &line : qztest::GameRun{0, false, output}.failedChecks()) ADD_FAILURE() << line;
    std::smatch m;
    const std::string size = qztest::textAfter(output, "JS: WINDOW ");
    ASSERT_TRUE(std::regex_match(size, m, std::regex(R"((\d+)x(\d+))"))) << output;
    ASSERT_FALSE(shot.window.empty());
    const int width = std::stoi(m[1]);
    const int height = std::stoi(m[2]);
    expectImage("custom-scene-window", qztest::imageFrom(shot.pixels, width, height, 3, false),
                qztest::forwardscene::image(width, height));
}

} // namespace
