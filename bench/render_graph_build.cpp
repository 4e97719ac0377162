// One frame's render graph of a forward-style frame (a window, its colour and a depth-stencil, a scene queue and a
// UI queue) built side by side in one run: from script, as a game's buildRenderPipeline does it through the
// "render" unit, and by the same builder calls made natively. Main-thread CPU per graph. The two sides run in turns
// (script, native, script, ...); the closing line has the median of either side and the median of the per-pair
// ratios script/native.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RatioMain.h"
#include "ScriptLoops.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/kit/jsb_kit_rows.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "scene/Camera.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace {

// Builds the same render graph over and over, once through script bindings and once through direct
// C++ calls, to show what the bindings add. The first call of frame() sets up a device, root,
// window, camera and script engine, and both benchmarks then share that state. The script
// benchmark hands kGraphs to the script loop buildGraphs; the native one calls buildNatively
// kGraphs times per iteration. An edit to the graph on one side has to be made on the other too,
// or the ratio compares different work. main pairs the two benchmarks and prints their times in
// microseconds.
constexpr int kGraphs = 100;
// The script text in frame() spells the size out as 1280 and 720, so a change to these two
// constants has to be repeated there.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;

// Members are destroyed in reverse order, so the engine, whose globals wrap the camera and the
// window, goes before both the camera reference and the root. The device, pipeline and window are
// plain pointers that Frame does not delete.
struct Frame {
    qz::gfx::test::RecordingDevice *device{nullptr};
    std::unique_ptr<qz::Root> root;
    qz::render::NativePipeline *pipeline{nullptr};
    qz::scene::RenderWindow *window{nullptr};
    qz::IntrusivePtr<qz::scene::Camera> camera;
    std::unique_ptr<se::ScriptEngine> engine;
};

// The static local is filled by a lambda that runs once, on the first call; later calls return the
// same Frame. Both benchmarks call this ahead of their loops, which keeps the setup out of the
// measured work.
Frame &frame() {
    static Frame f = [] {
        Frame made;
        made.device = new qz::gfx::test::RecordingDevice();
        made.device->chosenCaps.maxVertexUniformVectors = 1024;
        made.device->chosenCaps.maxFragmentUniformVectors = 1024;
        made.device->chosenCaps.uboOffsetAlignment = 256;
        made.device->initialize({});
        const std::string bytes = qz::test::layout::fixture("forward");
        qz::render::Factory::init(made.device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        made.root = std::make_unique<qz::Root>(made.device);
        made.root->initialize();
        made.root->setRenderPipeline(nullptr);
        // The cast gives null for any other pipeline type, and buildNatively dereferences the
        // result untested, so the root must hold a NativePipeline by now.
        made.pipeline = dynamic_cast<qz::render::NativePipeline *>(made.root->getPipeline());
        qz::scene::IRenderWindowInfo info;
        info.width = kWidth;
        info.height = kHeight;
        info.renderPassInfo.colorAttachments.push_back({});
        made.window = made.root->createWindow(info);
        made.camera = new qz::scene::Camera(made.device);
        qz::scene::ICameraInfo cameraInfo;
        cameraInfo.name = "bench";
        made.camera->initialize(cameraInfo);
        made.camera->resize(kWidth, kHeight);
        made.camera->attachToScene(made.root->createScene({"scene"}));

        bench::allowOptimizationRequests();
        made.engine = std::make_unique<se::ScriptEngine>();
        // The bindings are queued ahead of boot(), and the script evaluated below needs them: it
        // uses render.Factory as soon as it runs.
        for (auto *callback : {&register_all_nerova, &register_all_gfx, &register_all_scene, &register_all_scene_manual,
                               &register_all_render}) {
            made.engine->queueRegistration(callback);
        }
        made.engine->boot();
        se::Value value;
        jsb::kit::wrap<qz::scene::Camera>(made.camera.get(), value);
        made.engine->globalObject()->writeProperty("camera", value);
        jsb::kit::wrap<qz::scene::RenderWindow>(made.window, value);
        made.engine->globalObject()->writeProperty("benchWindow", value);
        // Turns an enum value into decimal text, so that the script's constants follow the C++
        // enums instead of repeating their numbers.
        const auto num = [](auto e) { return std::to_string(static_cast<uint32_t>(e)); };
        // Evaluating this text creates the pipeline and the colour at once but only defines the
        // two functions; the graphs are built later, when buildGraphs is called. camera and
        // benchWindow are looked up as globals during those calls.
        const std::string source =
            "var RGBA8 = " + num(qz::gfx::Format::RGBA8) + ", DEPTH_STENCIL = " + num(qz::gfx::Format::DEPTH_STENCIL) +
            ", CLEAR = " + num(qz::gfx::LoadOp::CLEAR) + ", STORE = " + num(qz::gfx::StoreOp::STORE) +
            ", DISCARD = " + num(qz::gfx::StoreOp::DISCARD) + ";"
            "var pipeline = render.Factory.createPipeline(); var black = { x: 0, y: 0, z: 0, w: 1 };"
            "function buildRenderPipeline(p) {"
            "  p.beginSetup();"
            "  p.addRenderWindow('window', RGBA8, 1280, 720, benchWindow);"
            "  p.addDepthStencil('ds', DEPTH_STENCIL, 1280, 720);"
            "  var pass = p.addRenderPass(1280, 720, 'default');"
            "  pass.addRenderTarget('window', CLEAR, STORE, black);"
            "  pass.addDepthStencil('ds', CLEAR, DISCARD, 1, 0);"
            "  pass.addQueue(0, 'default').addSceneOfCamera(camera, {}, 0);"
            "  pass.addQueue(0, 'default').addDraw2D(camera);"
            "  p.endSetup();"
            "}"
            "function buildGraphs(p, n) { for (let i = 0; i < n; ++i) buildRenderPipeline(p); return n; }";
        made.engine->evalString(source.c_str(), source.size());
        return made;
    }();
    return f;
}

// Mirrors buildRenderPipeline call by call. The trailing arguments the script leaves out, such as
// the empty names and kResidencyManaged, are written out here.
void buildNatively(Frame &f) {
    qz::render::NativePipeline &p = *f.pipeline;
    p.beginSetup();
    p.addRenderWindow("window", qz::gfx::Format::RGBA8, kWidth, kHeight, f.window, "");
    p.addDepthStencil("ds", qz::gfx::Format::DEPTH_STENCIL, kWidth, kHeight, qz::render::kResidencyManaged);
    // The caller owns the builders that addRenderPass and addQueue return. These pointers free
    // them on return, after endSetup(), queues before the pass.
    std::unique_ptr<qz::render::RenderPassBuilder> pass(p.addRenderPass(kWidth, kHeight, "default"));
    pass->addRenderTarget("window", qz::gfx::LoadOp::CLEAR, qz::gfx::StoreOp::STORE, qz::gfx::Color{0, 0, 0, 1});
    pass->addDepthStencil("ds", qz::gfx::LoadOp::CLEAR, qz::gfx::StoreOp::DISCARD, 1.0F, 0, 6);
    std::unique_ptr<qz::render::RenderQueueBuilder> scene(pass->addQueue(0, "default", ""));
    scene->addSceneOfCamera(f.camera.get(), qz::render::LightInfo{}, 0);
    std::unique_ptr<qz::render::RenderQueueBuilder> ui(pass->addQueue(0, "default", ""));
    ui->addDraw2D(f.camera.get());
    p.endSetup();
}

void BM_GraphFromScript(benchmark::State &state) {
    Frame &f = frame();
    // The builders' script objects are collected as the loop goes: their finalizers run with the deferred tasks.
    bench::runLoop(state, f.engine.get(), "buildGraphs", "pipeline", kGraphs, true);
}

void BM_GraphNative(benchmark::State &state) {
    Frame &f = frame();
    for (auto _ : state) {
        for (int i = 0; i < kGraphs; ++i) buildNatively(f);
        // Reading the vertex count of the last graph gives the loop a result that the compiler
        // must keep.
        benchmark::DoNotOptimize(f.pipeline->renderGraph.numVertices());
    }
    // The rate is graphs per second, and inverting it gives seconds per graph: 10 iterations in 2
    // ms are 1000 graphs, 500,000 per second, hence 0.000002 s.
    state.counters["per_call"] = benchmark::Counter(
        kGraphs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv) {
    return runInterleavedPairs(
        argc, argv,
        {InterleavedPair{"BM_GraphFromScript", "BM_GraphNative", &BM_GraphFromScript, &BM_GraphNative, "per_call",
                         [](const InterleavedPair &, double script, double native, double ratio, int pairs) {
                             // The counters are in seconds, so 0.000002 prints as 2.00 us. The
                             // goal is only text here; the callback does not compare the ratio
                             // with it.
                             std::printf("render graph per frame (%d pairs): script %.2f us, native %.2f us, median "
                                         "of per-pair ratios %.2f (goal at most 1.3)\n",
                                         pairs, script * 1e6, native * 1e6, ratio);
                         }}},
        15, [](benchmark::internal::Benchmark *b) { b->MinTime(0.2); });
}
