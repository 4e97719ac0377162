// CPU per frame for 1,000 boxes lit by the main light, drawn by the custom pipeline (a render graph of one render
// pass on the window's colour and depth-stencil with a scene queue of the camera, built natively each frame as a
// game's buildRenderPipeline would, then executed) against the forward pipeline on the same scene. The device is
// the device agent recording for its render thread in front of the headless GLES3 device on llvmpipe, and, for the
// pipelines' own cost, the empty device. A frame's figures are the main thread's own CPU time
// (CLOCK_THREAD_CPUTIME_ID), the render thread's CPU time for the frame's replay (read by its own clock around the
// frame, the replay waited for after it, outside the main thread's time) and the main thread's heap allocations.
// Each pipeline has its own root, so the two sides run as interleaved pairs of runs (custom, forward, custom, ...;
// RatioMain.h): the closing lines give each side's median and quartiles, and those of the per-pair ratios.
// BM_CustomResidentMemory reads the resident set of the custom pipeline over 10,000 frames and 100 restarts.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "Interleaved.h"
#include "3d/misc/Primitive.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace {

using namespace qz;

constexpr uint32_t kBoxes = 1000;

constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
void main() { gl_Position = vec4((qz_matWorld * vec4(a_position, 1.0)).xyz * 0.05, 1.0); })";
constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";

// The box program; for the custom pipeline's library its resources are split into the local and material sets.
IShaderInfo boxProgram(bool custom) {
    IShaderInfo shader = qz::test::programWithBlocks(
        "boxes-base", {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3.vert = kBoxVS;
    shader.glsl3.frag = kBoxFS;
    IBuiltin local;
    local.name = "QZLocal";
    shader.builtins.locals.blocks.push_back(local);
    if (custom) {
        shader.descriptors.resize(2);
        shader.descriptors[0].blocks = {IBlockInfo{0, "QZLocal", {}, gfx::ShaderStageFlagBit::VERTEX, {}}};
        shader.descriptors[1].blocks = shader.blocks;
    }
    return shader;
}

enum class Kind { FORWARD, CUSTOM };
enum class Backend { AGENT_GLES3, EMPTY };

// A root on the device with the pipeline of `kind`, a 64 x 64 window and its camera, a main light and a
// 10 x 10 x 10 grid of boxes of one material.
struct BoxFrame {
    BoxFrame(Kind kind, Backend backend) : kind(kind) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        if (backend == Backend::AGENT_GLES3) {
            owned.device = new gfx::DeviceAgent(new gfx::GLES3Device());
        } else {
            owned.device = new gfx::EmptyDevice();
        }
        if (!owned.device->initialize(info)) return;
        device = owned.device;
        if (kind == Kind::CUSTOM) {
            const std::string bytes = qz::test::layout::fixture("forward");
            module = render::Factory::init(device, std::vector<uint8_t>(bytes.begin(), bytes.end()));
            if (module == nullptr) {
                device = nullptr;
                return;
            }
        }
        root = std::make_unique<Root>(device);
        root->initialize();
        builtins.initBuiltinRes();
        effect = new EffectAsset();
        effect->setName("boxes-effect");
        IPassInfoFull pass;
        pass.program = "boxes-base";
        effect->setTechniques({ITechniqueInfo{{pass}, {}}});
        if (kind == Kind::FORWARD) {
            pipeline = new pipeline::ForwardPipeline();
            pipeline->initialize({});
            root->setRenderPipeline(pipeline);
            library.define(boxProgram(false));
            EffectAsset::registerAsset(effect.get());
        } else {
            root->setRenderPipeline(nullptr);
            custom = dynamic_cast<render::NativePipeline *>(root->getPipeline());
            effect->setShaders({boxProgram(true)});
            EffectAsset::registerAsset(effect.get());
            custom->getProgramLibrary()->registerEffect(effect.get());
        }
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        scene = root->createScene({"boxes"});
        window = qz::test::boxWindow(*root, "boxes");
        cameraNode = new Node("camera");
        cameraNode->setPosition(Vec3(4.5F, 4.5F, 30.0F));
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "boxes-camera";
        cameraInfo.window = window;
        cameraInfo.node = cameraNode.get();
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};

        lightNode = new Node("sun");
        lightNode->setRotation(Quaternion(-0.70710678F, 0.0F, 0.0F, 0.70710678F));
        sun = new scene::DirectionalLight();
        sun->initialize();
        sun->setNode(lightNode.get());
        scene->addDirectionalLight(sun.get());
        scene->setMainLight(sun.get());

        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < kBoxes; ++i) {
            IntrusivePtr<Node> node(new Node("box"));
            node->setPosition(Vec3(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10),
                                   -static_cast<float>(i / 100)));
            IntrusivePtr<scene::Model> box(new scene::Model());
            box->setNode(node.get());
            box->setTransform(node.get());
            box->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
            box->createBoundingShape(Vec3(-0.4F, -0.4F, -0.4F), Vec3(0.4F, 0.4F, 0.4F));
            box->setEnabled(true);
            scene->addModel(box.get());
            nodes.push_back(node);
            boxes.push_back(box);
        }
    }
    ~BoxFrame() {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        scene->removeDirectionalLight(sun.get());
        scene->unsetMainLight(sun.get());
        boxes.clear();
        sun = nullptr;
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        if (module != nullptr) render::Factory::destroy(module);
        pipeline::PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        device->destroy();
    }

    // The graph a game's buildRenderPipeline makes for one camera on its window.
    void buildGraph() {
        const uint32_t width = window->getWidth();
        const uint32_t height = window->getHeight();
        custom->beginSetup();
        custom->addRenderWindow("window", gfx::Format::RGBA8, width, height, window, "depth");
        std::unique_ptr<render::RenderPassBuilder> pass(custom->addRenderPass(width, height, "default"));
        pass->addRenderTarget("window", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{0.25F, 0.5F, 0.75F, 1});
        pass->addDepthStencil("depth", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, 1.0F, 0, 7);
        std::unique_ptr<render::RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        queue->addSceneOfCamera(camera.get(), render::LightInfo{}, 0x1 | 0x2 | 0x4);
        custom->endSetup();
    }

    void frame() {
        scene->update(++stamp);
        device->acquire(swapchains);
        if (kind == Kind::FORWARD) {
            pipeline->render(cameras);
        } else {
            buildGraph();
            render::executeRenderGraph(*custom, custom->renderGraph);
        }
        device->present();
    }

    // Deleted last, after every member holding device objects.
    struct Owned {
        ~Owned() { delete device; }
        gfx::Device *device{nullptr};
    } owned;
    Kind kind;
    gfx::Device *device{nullptr};
    render::RenderingModule *module{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::RenderPipeline> pipeline;
    render::NativePipeline *custom{nullptr};
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<Material> material;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::Camera> camera;
    std::vector<scene::Camera *> cameras;
    IntrusivePtr<Node> lightNode;
    IntrusivePtr<scene::DirectionalLight> sun;
    IntrusivePtr<Mesh> mesh;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Model>> boxes;
    const std::vector<gfx::Swapchain *> swapchains;
    uint32_t stamp{0};
};

// The render thread's CPU clock, read on the render thread itself once; the empty device has none.
struct RenderThreadClock {
    explicit RenderThreadClock(gfx::Device *device) : agent(dynamic_cast<gfx::DeviceAgent *>(device)) {
        if (agent == nullptr || !agent->isMultithreaded()) return;
        clockid_t *out = &clock;
        agent->getMessageQueue()->enqueueCall([out] { pthread_getcpuclockid(pthread_self(), out); });
        agent->getMessageQueue()->kickAndWait();
    }
    double seconds() const { return clock == CLOCK_THREAD_CPUTIME_ID ? 0.0 : bench::clockSeconds(clock); }
    // Returns once the render thread has replayed everything posted so far.
    void drain() const {
        if (clock != CLOCK_THREAD_CPUTIME_ID) agent->getMessageQueue()->kickAndWait();
    }
    gfx::DeviceAgent *agent;
    clockid_t clock{CLOCK_THREAD_CPUTIME_ID};
};

constexpr int kFrames = 200;

void boxFrames(benchmark::State &state, Kind kind, Backend backend) {
    BoxFrame boxes(kind, backend);
    if (boxes.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    for (int warm = 0; warm < 3; ++warm) boxes.frame();
    if (kind == Kind::CUSTOM) {
        // The frame must draw what the forward pipeline draws: every box passes the camera's culling.
        size_t draws = 0;
        for (const auto &queue : boxes.custom->renderContext.culling->renderQueues) draws += queue.opaqueDraws.size();
        if (draws != kBoxes) {
            state.SkipWithError("the custom pipeline's queues do not hold every box");
            return;
        }
    }
    const RenderThreadClock render(boxes.device);
    std::vector<double> mains;
    std::vector<double> renders;
    std::vector<double> allocations;
    for (auto _ : state) {
        render.drain();
        const double renderBegin = render.seconds();
        const uint64_t allocationsBegin = bench::mainThreadAllocations();
        const double spent = bench::timed([&] { boxes.frame(); }, CLOCK_THREAD_CPUTIME_ID);
        allocations.push_back(static_cast<double>(bench::mainThreadAllocations() - allocationsBegin));
        render.drain();
        renders.push_back(render.seconds() - renderBegin);
        mains.push_back(spent);
        state.SetIterationTime(spent);
    }
    state.counters["main_ns_per_frame"] = bench::median(mains) * 1e9;
    state.counters["render_ns_per_frame"] = bench::median(renders) * 1e9;
    state.counters["allocations_per_frame"] = bench::median(allocations);
}
void BM_CustomBoxesAgentGLES3(benchmark::State &state) { boxFrames(state, Kind::CUSTOM, Backend::AGENT_GLES3); }
void BM_ForwardBoxesAgentGLES3(benchmark::State &state) { boxFrames(state, Kind::FORWARD, Backend::AGENT_GLES3); }
void BM_CustomBoxesEmpty(benchmark::State &state) { boxFrames(state, Kind::CUSTOM, Backend::EMPTY); }
void BM_ForwardBoxesEmpty(benchmark::State &state) { boxFrames(state, Kind::FORWARD, Backend::EMPTY); }

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The resident set of the custom pipeline on the empty device with its graph alive: after 1,000 and after 10,000
// frames of one set-up, then after 10 and after 100 restarts (the root, its pipeline and the scene made again,
// ten frames each).
void BM_CustomResidentMemory(benchmark::State &state) {
    for (auto _ : state) {
        {
            BoxFrame boxes(Kind::CUSTOM, Backend::EMPTY);
            if (boxes.device == nullptr) {
                state.SkipWithError("the device did not start");
                return;
            }
            for (int i = 0; i < 1000; ++i) boxes.frame();
            state.counters["kib_after_1000_frames"] = static_cast<double>(residentKiB());
            for (int i = 1000; i < 10000; ++i) boxes.frame();
            state.counters["kib_after_10000_frames"] = static_cast<double>(residentKiB());
        }
        for (int restart = 1; restart <= 100; ++restart) {
            BoxFrame boxes(Kind::CUSTOM, Backend::EMPTY);
            for (int i = 0; i < 10; ++i) boxes.frame();
            if (restart == 10) state.counters["kib_after_10_restarts"] = static_cast<double>(residentKiB());
        }
        state.counters["kib_after_100_restarts"] = static_cast<double>(residentKiB());
    }
}
BENCHMARK(BM_CustomResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

// The quartiles of `values`, for the spread beside a median.
std::pair<double, double> quartiles(std::vector<double> values) {
    if (values.empty()) return {0, 0};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))]; };
    return {at(0.25), at(0.75)};
}

// Each pair's two runs, by side and counter: the medians of either side, and the median and quartiles of the
// per-pair ratios custom / forward, each with its quartiles.
class PairsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            const std::string &name = run.run_name.function_name;
            const size_t cut = name.find("/pair:");
            if (cut == std::string::npos) continue;
            for (const auto &[counter, value] : run.counters) values[name.substr(0, cut)][counter].push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\nInterleaved pairs of runs, %u boxes, medians per frame [quartiles]:\n", kBoxes);
        for (const char *device : {"AgentGLES3", "Empty"}) {
            const auto c = values.find(std::string("BM_CustomBoxes") + device);
            const auto f = values.find(std::string("BM_ForwardBoxes") + device);
            if (c == values.end() || f == values.end()) continue;
            for (const char *counter : {"main_ns_per_frame", "render_ns_per_frame", "allocations_per_frame"}) {
                const auto cv = c->second.find(counter);
                const auto fv = f->second.find(counter);
                if (cv == c->second.end() || fv == f->second.end()) continue;
                const bench::PairMedians m = bench::pairMedians(cv->second, fv->second);
                std::vector<double> ratios;
                for (size_t i = 0; i < cv->second.size() && i < fv->second.size(); ++i) {
                    if (fv->second[i] > 0) ratios.push_back(cv->second[i] / fv->second[i]);
                }
                const auto [low, high] = quartiles(ratios);
                const auto [customLow, customHigh] = quartiles(cv->second);
                const auto [forwardLow, forwardHigh] = quartiles(fv->second);
                std::printf("%-10s %-22s custom %9.0f [%.0f, %.0f]  forward %9.0f [%.0f, %.0f]  custom/forward %.3f "
                            "[%.3f, %.3f] (%zu pairs)\n",
                            device, counter, m.a, customLow, customHigh, m.b, forwardLow, forwardHigh, m.ratio, low,
                            high, ratios.size());
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> values;
};

constexpr int kRounds = 9;

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::pair<const char *, void (*)(benchmark::State &)> sides[][2] = {
        {{"BM_CustomBoxesAgentGLES3", &BM_CustomBoxesAgentGLES3}, {"BM_ForwardBoxesAgentGLES3", &BM_ForwardBoxesAgentGLES3}},
        {{"BM_CustomBoxesEmpty", &BM_CustomBoxesEmpty}, {"BM_ForwardBoxesEmpty", &BM_ForwardBoxesEmpty}}};
    for (const auto &pair : sides) {
        for (int i = 0; i < kRounds; ++i) {
            for (const auto &[name, run] : pair) {
                benchmark::RegisterBenchmark((std::string(name) + "/pair:" + std::to_string(i)).c_str(), run)
                    ->UseManualTime()
                    ->Iterations(kFrames);
            }
        }
    }
    PairsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
