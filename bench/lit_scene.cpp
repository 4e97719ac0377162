// Main-thread CPU per frame of the forward pipeline drawing 1,000 boxes lit by the main light, which casts shadows
// (its cascades drawn by the shadow flow, every box a caster), against the same scene with 8 point lights added,
// each touching the boxes within its range, which the additive-light queue draws once more per light. The device is
// the engine's: the device agent recording for its render thread in front of the headless GLES3 device on
// llvmpipe. The time of a frame is the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID). The medians per frame,
// their ratio and the cost of one additive light (the difference over 8, also as a share of the main light's
// frame) are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "assets/MeshUtils.h"
#include "3d/misc/Primitive.h"
#include "RatioMain.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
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
#include "scene/Shadows.h"

namespace {

using namespace qz;

// The placement arithmetic in LitFrame relies on this count: 1,000 indices fill ten layers of 10 x
// 10. A larger count would add layers further down -z.
constexpr uint32_t kBoxes = 1000;
// The placement formula has two values per axis, so eight indices give eight distinct spots inside
// the grid. A ninth light would land at z = -13.5, behind the last layer at -9. printRatios
// divides by this count too.
constexpr uint32_t kPointLights = 8;

// Shared by the three programs. It scales world positions by 0.05 instead of using a camera or
// light matrix, so box centres at 0 to 9 land at 0 to 0.45 in clip space and stay in view in
// whichever pass draws them.
constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
void main() { gl_Position = vec4((qz_matWorld * vec4(a_position, 1.0)).xyz * 0.05, 1.0); })";
constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";
constexpr const char *kCasterFS = R"(
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0); })";
// The light's colour is applied without falloff or direction, which keeps fragment work small.
// Because this shader declares QZForwardLight, its program has to be built with forwardLight set
// to true.
constexpr const char *kAddFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
layout(std140) uniform QZForwardLight { highp vec4 qz_lightPos; highp vec4 qz_lightColor;
    highp vec4 qz_lightSizeRangeAngle; highp vec4 qz_lightDir; highp vec4 qz_lightBoundingSizeVS; };
out vec4 fragColor;
void main() { fragColor = tint * qz_lightColor; })";

// CPU time of the calling thread in seconds: time spent blocked and work done by the render thread
// are not in it. 2 s and 500,000,000 ns give 2.5.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Describes a program with the shared vertex shader and a tint block at binding 0. The blocks
// listed under locals must match those the GLSL declares: QZLocal for each program, QZForwardLight
// just for the additive one.
IShaderInfo program(const char *name, const char *fs, bool forwardLight) {
    IShaderInfo shader = qz::test::programWithBlocks(
        name, {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3.vert = kBoxVS;
    shader.glsl3.frag = fs;
    IBuiltin local;
    local.name = "QZLocal";
    shader.builtins.locals.blocks.push_back(local);
    if (forwardLight) {
        IBuiltin light;
        light.name = "QZForwardLight";
        shader.builtins.locals.blocks.push_back(light);
    }
    return shader;
}

// A null phase leaves the pass's phase unset, as the base pass needs; the other two passes name
// the phase that picks them up.
IPassInfoFull passOf(const char *program, const char *phase = nullptr) {
    IPassInfoFull pass;
    pass.program = program;
    if (phase != nullptr) pass.phase = std::string(phase);
    return pass;
}

// A root on the device agent over headless GLES3 with the forward pipeline, shadow maps on, a 64 x 64 window and
// its camera, a main light casting shadows, a 10 x 10 x 10 grid of boxes with base, shadow-caster and forward-add
// passes, and `pointLights` point lights of range 1.5 spread through the grid.
struct LitFrame {
    explicit LitFrame(uint32_t pointLights) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        // Stored in `owned` before initialize, so the agent is deleted even when the start fails
        // and the constructor returns early.
        owned.device = new gfx::DeviceAgent(new gfx::GLES3Device());
        if (!owned.device->initialize(info)) return;
        // Set only after a successful start. A null `device` is how the benchmark and the
        // destructor recognise that nothing else was built.
        device = owned.device;
        root = std::make_unique<Root>(device);
        root->initialize();
        pipeline = new pipeline::ForwardPipeline();
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        builtins.initBuiltinRes();
        library.define(program("lit-box", kBoxFS, false));
        library.define(program("lit-caster", kCasterFS, false));
        library.define(program("lit-add", kAddFS, true));
        effect = new EffectAsset();
        effect->setName("lit-box-effect");
        IPassInfoFull add = passOf("lit-add", "forward-add");
        BlendTargetInfo target;
        // ONE and ONE add the pass's colour to what the target already holds, so each light
        // accumulates over the base pass: 0.3 drawn over 0.5 gives 0.8.
        target.blend = true;
        target.blendSrc = gfx::BlendFactor::ONE;
        target.blendDst = gfx::BlendFactor::ONE;
        BlendStateInfo blend;
        blend.targets = BlendTargetInfoList{target};
        add.blendState = blend;
        effect->setTechniques(
            {ITechniqueInfo{{passOf("lit-box"), passOf("lit-caster", "shadow-caster"), add}, {}}});
        IMaterialInfo materialInfo;
        materialInfo.effectAsset = effect.get();
        material = new Material();
        material->initialize(materialInfo);

        IntrusivePtr<scene::ShadowsInfo> shadows(new scene::ShadowsInfo());
        shadows->storeEnabled(true);
        shadows->storeType(scene::ShadowType::SHADOW_MAP);
        // The settings are filled in first, then activate applies them to the pipeline's own
        // shadow state.
        shadows->activate(pipeline->getPipelineSceneData()->getShadows());

        scene = root->createScene({"lit-boxes"});
        window = qz::test::boxWindow(*root, "lit");
        cameraNode = new Node("camera");
        // Centred on the grid, whose x and y run from 0 to 9, and 30 units in front of its first
        // layer at z = 0.
        cameraNode->setPosition(Vec3(4.5F, 4.5F, 30.0F));
        camera = new scene::Camera(device);
        scene::ICameraInfo cameraInfo;
        cameraInfo.name = "lit-camera";
        cameraInfo.window = window;
        cameraInfo.node = cameraNode.get();
        camera->initialize(cameraInfo);
        camera->attachToScene(scene);
        camera->setClearFlag(7);
        cameras = {camera.get()};

        lightNode = new Node("sun");
        lightNode->setPosition(Vec3(4.5F, 20.0F, -4.5F));
        // A turn of -90 degrees about x, which takes the direction -z to -y, so a light facing
        // along its node's -z shines straight down on the grid.
        lightNode->setRotation(Quaternion(-0.70710678F, 0.0F, 0.0F, 0.70710678F));
        sun = new scene::DirectionalLight();
        sun->initialize();
        sun->setNode(lightNode.get());
        sun->setShadowEnabled(true);
        scene->addDirectionalLight(sun.get());
        scene->setMainLight(sun.get());

        // One mesh and one material serve all the boxes; each box still has its own node and
        // model, so the per-object cost is what grows with the count.
        mesh = MeshUtils::createMesh(primitive::makeBox());
        for (uint32_t i = 0; i < kBoxes; ++i) {
            IntrusivePtr<Node> node(new Node("box"));
            // Index 357 becomes x = 7, y = 5, z = -3: units, tens and hundreds pick the three
            // axes.
            node->setPosition(Vec3(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10),
                                   -static_cast<float>(i / 100)));
            IntrusivePtr<scene::Model> box(new scene::Model());
            box->setNode(node.get());
            box->setTransform(node.get());
            box->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
            // Half-extents of 0.4 at a spacing of 1 leave gaps of 0.2 between neighbours' bounds.
            // These bounds also decide how many boxes lie within a bulb's range.
            box->createBoundingShape(Vec3(-0.4F, -0.4F, -0.4F), Vec3(0.4F, 0.4F, 0.4F));
            box->setCastShadow(true);
            box->setEnabled(true);
            scene->addModel(box.get());
            nodes.push_back(node);
            boxes.push_back(box);
        }
        for (uint32_t i = 0; i < pointLights; ++i) {
            IntrusivePtr<Node> node(new Node("bulb"));
            // Index 5 gives x = 7.5, y = 1.5, z = -7.5. Each bulb sits midway between eight box
            // centres.
            node->setPosition(Vec3(1.5F + 6.0F * static_cast<float>(i % 2), 1.5F + 6.0F * static_cast<float>(i / 2 % 2),
                                   -1.5F - 6.0F * static_cast<float>(i / 4)));
            IntrusivePtr<scene::PointLight> light(new scene::PointLight());
            light->initialize();
            light->setNode(node.get());
            // Bulbs are at least 6 apart, so ranges of 1.5 do not overlap. Measured to their
            // bounds, 32 boxes lie within reach of each bulb: the 8 around it and 24 one step
            // further along a single axis.
            light->setRange(1.5F);
            scene->addPointLight(light.get());
            nodes.push_back(node);
            points.push_back(light);
        }
    }
    // Takes things down from users to owners. Models and lights leave the scene while the root
    // that created it still exists, and whatever holds device objects goes before
    // device->destroy().
    ~LitFrame() {
        if (device == nullptr) return;
        for (const auto &box : boxes) scene->removeModel(box.get());
        for (const auto &light : points) scene->removePointLight(light.get());
        scene->removeDirectionalLight(sun.get());
        scene->unsetMainLight(sun.get());
        boxes.clear();
        points.clear();
        sun = nullptr;
        nodes.clear();
        camera = nullptr;
        mesh = nullptr;
        material = nullptr;
        // Needs the effect still alive, so it comes before the pointer is cleared.
        EffectAsset::remove(effect.get());
        effect = nullptr;
        root.reset();
        pipeline = nullptr;
        // These two static calls empty state kept outside this struct. They have to run while the
        // device still works, hence before destroy().
        pipeline::PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        device->destroy();
    }

    // One full frame on the main thread. The stamp is incremented first, so the scene sees 1, 2, 3
    // and no value twice.
    void frame() {
        scene->update(++stamp);
        device->acquire(swapchains);
        pipeline->render(cameras);
        device->present();
    }

    // Deleted last, after every member holding device objects.
    struct Owned {
        ~Owned() { delete device; }
        gfx::Device *device{nullptr};
    } owned;
    // Non-owning copy of owned.device; `owned` does the deleting.
    gfx::Device *device{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::ForwardPipeline> pipeline;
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
    std::vector<IntrusivePtr<scene::PointLight>> points;
    // Stays empty: acquire gets no swapchain.
    const std::vector<gfx::Swapchain *> swapchains;
    uint32_t stamp{0};
};

void BM_LitBoxes(benchmark::State &state) {
    LitFrame lit(static_cast<uint32_t>(state.range(0)));
    if (lit.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    // Three untimed frames let objects created on first use settle before measuring starts.
    for (int warm = 0; warm < 3; ++warm) lit.frame();
    double total = 0;
    for (auto _ : state) {
        const double begin = threadSeconds();
        lit.frame();
        const double spent = threadSeconds() - begin;
        // The benchmark is registered with manual time, so this value, not the wall clock, is what
        // the library reports and uses to choose the iteration count.
        state.SetIterationTime(spent);
        total += spent;
    }
    state.counters["main_ns_per_frame"] = total * 1e9 / static_cast<double>(state.iterations());
    // Read after the last frame, it shows how many point or spot lights the pipeline kept, a check
    // that the second case really drew with its lights.
    state.counters["valid_lights"] =
        static_cast<double>(lit.pipeline->getPipelineSceneData()->getValidPunctualLights().size());
}
// The main light alone (0) first, then with the point lights, medians of five repetitions each.
BENCHMARK(BM_LitBoxes)->Arg(0)->Arg(kPointLights)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Picks the two medians out of the runs as they are reported, then leaves the normal console table
// to the base class.
class LitRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // Mean, deviation and other aggregates are passed over, since each case keeps a single
            // figure.
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            const auto counter = run.counters.find("main_ns_per_frame");
            if (counter == run.counters.end()) continue;
            (run.run_name.args == "0" ? _mainOnly : _withPoints) = counter->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        // Zero means that a median never arrived, for instance when a filter ran one case, and no
        // ratio can be formed.
        if (_mainOnly <= 0 || _withPoints <= 0) return;
        // Medians of 2,000,000 and 2,800,000 ns give 100,000 ns per light, a ratio of 1.400 and
        // 5.0 % of the main light's frame.
        const double perLight = (_withPoints - _mainOnly) / kPointLights;
        std::printf("\nMedian main-thread CPU ns per frame, %u boxes on agent+gles3:\n", kBoxes);
        std::printf("main light with shadows: %10.0f\n", _mainOnly);
        std::printf("and %u point lights:      %10.0f  ratio %.3f\n", kPointLights, _withPoints, _withPoints / _mainOnly);
        std::printf("per additive light:      %10.0f  (%.1f %% of the main light's frame)\n", perLight,
                    100.0 * perLight / _mainOnly);
    }

private:
    double _mainOnly{0};
    double _withPoints{0};
};

} // namespace

// BENCHMARK_MAIN would use the library's default reporter, so main is written out to supply this
// one.
int main(int argc, char **argv) { return runWithRatios<LitRatioReporter>(argc, argv); }
