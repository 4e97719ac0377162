// Main-thread CPU per frame for 1,000 boxes lit by the main light and 8 point lights: through the deferred pipeline
// (the G-buffer pass, one lighting pass over the screen for all lights, post-process), against the forward pipeline,
// whose additive-light queue draws each box once more for every light whose range reaches it. The comparison the
// deferred pipeline is for has every light reach every box ("wide": 8 additive passes per box in the forward frame);
// a second one has lights of range 1.5 in the grid's corners ("local": 64 boxes per light). Neither casts shadows.
// The device is the engine's: the device agent recording for its render thread in front of the headless GLES3
// device on llvmpipe. The time of a frame is the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID); a run's value
// is the median of its frames. The two sides run in turns (deferred, forward, deferred, ...), and each comparison
// closes with the median of either side and the median of the per-pair ratios (deferred over forward). Each run also
// reports the medians of the frame's two parts: the scene's update ("update_ns", the same code for both pipelines)
// and the pipeline's render ("render_ns"). The two scenes run twice: first with every box counting as moved in
// every frame, then as still frames of a game (no box moved since the last frame). Last, the deferred frame with the
// G-buffer stage's queues kept against the same frame walking the models to refill them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "3d/misc/Primitive.h"
#include "Interleaved.h"
#include "RatioMain.h"
#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/Mesh.h"
#include "assets/MeshUtils.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace {

using namespace qz;

constexpr uint32_t kBoxes = 1000;
constexpr uint32_t kPointLights = 8;
constexpr int kFrames = 60;
constexpr int kRounds = 7;
// A range every box is within from every light (the grid spans 9 units along each axis).
constexpr float kWideRange = 20.0F;
constexpr float kLocalRange = 1.5F;

constexpr const char *kBoxVS = R"(
layout(std140) uniform QZLocal { highp mat4 qz_matWorld; highp mat4 qz_matWorldIT; };
in vec3 a_position;
void main() { gl_Position = vec4((qz_matWorld * vec4(a_position, 1.0)).xyz * 0.05, 1.0); })";
constexpr const char *kBoxFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
out vec4 fragColor;
void main() { fragColor = tint; })";
constexpr const char *kAddFS = R"(
precision mediump float;
layout(std140) uniform Constants { vec4 tint; };
layout(std140) uniform QZForwardLight { highp vec4 qz_lightPos; highp vec4 qz_lightColor;
    highp vec4 qz_lightSizeRangeAngle; highp vec4 qz_lightDir; highp vec4 qz_lightBoundingSizeVS; };
out vec4 fragColor;
void main() { fragColor = tint * qz_lightColor; })";
constexpr const char *kQuadVS = R"(
in vec2 a_position;
in vec2 a_texCoord;
out vec2 v_uv;
void main() { v_uv = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); })";
// The G-buffer targets are written back as read; the lit colour adds every light's colour over its range.
constexpr const char *kLightingFS = R"(
precision highp float;
layout(std140) uniform QZForwardLight {
    highp vec4 qz_lightPos[10]; highp vec4 qz_lightColor[10]; highp vec4 qz_lightSizeRangeAngle[10];
    highp vec4 qz_lightDir[10]; highp vec4 qz_lightBoundingSizeVS[10]; };
uniform sampler2D gbuffer_albedoMap;
uniform sampler2D gbuffer_normalMap;
uniform sampler2D gbuffer_emissiveMap;
uniform sampler2D depth_stencil;
in vec2 v_uv;
layout(location = 0) out vec4 o_albedo;
layout(location = 1) out vec4 o_normal;
layout(location = 2) out vec4 o_emissive;
layout(location = 3) out vec4 fragColor;
void main() {
    vec4 albedo = texture(gbuffer_albedoMap, v_uv);
    o_albedo = albedo;
    o_normal = texture(gbuffer_normalMap, v_uv);
    o_emissive = texture(gbuffer_emissiveMap, v_uv);
    float depth = texture(depth_stencil, v_uv).r;
    vec3 lit = vec3(0.2);
    int count = int(qz_lightDir[0].w);
    for (int i = 0; i < 10; ++i) {
        if (i >= count) break;
        lit += qz_lightColor[i].rgb * clamp(1.0 - depth / qz_lightSizeRangeAngle[i].y, 0.0, 1.0);
    }
    fragColor = vec4(albedo.rgb * lit, 1.0);
})";
constexpr const char *kPostFS = R"(
precision highp float;
uniform sampler2D outputResultMap;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(outputResultMap, v_uv); })";

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

IBuiltin builtin(const char *name) {
    IBuiltin b;
    b.name = name;
    return b;
}

IShaderInfo boxProgram(const char *name, const char *fs, bool forwardLight) {
    IShaderInfo shader = qz::test::programWithBlocks(
        name, {IBlockInfo{0, "Constants", {{"tint", gfx::Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3.vert = kBoxVS;
    shader.glsl3.frag = fs;
    shader.builtins.locals.blocks.push_back(builtin("QZLocal"));
    if (forwardLight) shader.builtins.locals.blocks.push_back(builtin("QZForwardLight"));
    return shader;
}

IShaderInfo quadProgram(const char *name, const char *fs, const std::vector<std::string> &samplers, bool lights) {
    std::vector<ISamplerTextureInfo> textures;
    for (uint32_t i = 0; i < samplers.size(); ++i) {
        textures.push_back(ISamplerTextureInfo{i, samplers[i], gfx::Type::SAMPLER2D, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}});
    }
    IShaderInfo shader = qz::test::programWithBlocks(name, {}, textures);
    shader.glsl3.vert = kQuadVS;
    shader.glsl3.frag = fs;
    if (lights) shader.builtins.locals.blocks.push_back(builtin("QZForwardLight"));
    return shader;
}

IPassInfoFull passOf(const char *program, const char *phase = nullptr) {
    IPassInfoFull pass;
    pass.program = program;
    if (phase != nullptr) pass.phase = std::string(phase);
    return pass;
}

enum class Kind { FORWARD, DEFERRED };

// A root on the device agent over headless GLES3 with the pipeline of `kind`, a 64 x 64 window and its camera, a
// main light, a 10 x 10 x 10 grid of boxes with a base and a forward-add pass, and 8 point lights of `range`
// spread through the grid.
struct BoxFrame {
    BoxFrame(Kind kind, float range) {
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        owned.device = new gfx::DeviceAgent(new gfx::GLES3Device());
        if (!owned.device->initialize(info)) return;
        device = owned.device;
        root = std::make_unique<Root>(device);
        root->initialize();
        builtins.initBuiltinRes();
        library.define(quadProgram("boxes-lighting", kLightingFS,
                                   {"gbuffer_albedoMap", "gbuffer_normalMap", "gbuffer_emissiveMap", "depth_stencil"}, true));
        library.define(quadProgram("boxes-post", kPostFS, {"outputResultMap"}, false));
        lightingEffect = effectOf("pipeline/deferred-lighting", {passOf("boxes-lighting")});
        postEffect = effectOf("pipeline/post-process", {passOf("boxes-post")});
        // The deferred pipeline makes its materials of the two effects above when it activates; the boxes'
        // programs come after, once the pipeline has given the library its layouts.
        if (kind == Kind::FORWARD) {
            pipeline = new pipeline::ForwardPipeline();
        } else {
            pipeline = new pipeline::DeferredPipeline();
        }
        pipeline->initialize({});
        root->setRenderPipeline(pipeline);
        library.define(boxProgram("boxes-base", kBoxFS, false));
        library.define(boxProgram("boxes-add", kAddFS, true));
        IPassInfoFull add = passOf("boxes-add", "forward-add");
        BlendTargetInfo target;
        target.blend = true;
        target.blendSrc = gfx::BlendFactor::ONE;
        target.blendDst = gfx::BlendFactor::ONE;
        BlendStateInfo blend;
        blend.targets = BlendTargetInfoList{target};
        add.blendState = blend;
        effect = effectOf("boxes-effect", {passOf("boxes-base"), add});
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
            const Vec3 at(static_cast<float>(i % 10), static_cast<float>(i / 10 % 10), -static_cast<float>(i / 100));
            boxes.push_back(qz::test::modelOnNewNode(*scene, at, mesh->getRenderingSubMeshes()[0], material.get(),
                                                     true, 0.4F));
            nodes.push_back(boxes.back()->getNode());
        }
        for (uint32_t i = 0; i < kPointLights; ++i) {
            IntrusivePtr<Node> node(new Node("bulb"));
            node->setPosition(Vec3(1.5F + 6.0F * static_cast<float>(i % 2), 1.5F + 6.0F * static_cast<float>(i / 2 % 2),
                                   -1.5F - 6.0F * static_cast<float>(i / 4)));
            IntrusivePtr<scene::PointLight> light(new scene::PointLight());
            light->initialize();
            light->setNode(node.get());
            light->setRange(range);
            scene->addPointLight(light.get());
            nodes.push_back(node);
            points.push_back(light);
        }
    }
    ~BoxFrame() {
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
        for (const auto &e : {effect, lightingEffect, postEffect}) EffectAsset::remove(e.get());
        effect = lightingEffect = postEffect = nullptr;
        root.reset();
        pipeline = nullptr;
        pipeline::PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        device->destroy();
    }

    static IntrusivePtr<EffectAsset> effectOf(const char *name, const std::vector<IPassInfoFull> &passes) {
        IntrusivePtr<EffectAsset> made(new EffectAsset());
        made->setName(name);
        made->setTechniques({ITechniqueInfo{passes, {}}});
        EffectAsset::registerAsset(made.get());
        return made;
    }

    // A still frame of a game starts a new change version of the nodes first (as the game's frame does): no box
    // has moved since the last frame. Without it every box counts as moved in every frame.
    void frame(bool still = false) {
        if (still) Node::resetHasChangedFlags();
        const double begin = threadSeconds();
        scene->update(++stamp);
        const double updated = threadSeconds();
        device->acquire(swapchains);
        pipeline->render(cameras);
        lastRender = threadSeconds() - updated;
        lastUpdate = updated - begin;
        device->present();
    }
    double lastUpdate{0};
    double lastRender{0};

    // Deleted last, after every member holding device objects.
    struct Owned {
        ~Owned() { delete device; }
        gfx::Device *device{nullptr};
    } owned;
    gfx::Device *device{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<pipeline::RenderPipeline> pipeline;
    BuiltinResMgr builtins;
    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    IntrusivePtr<EffectAsset> lightingEffect;
    IntrusivePtr<EffectAsset> postEffect;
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
    const std::vector<gfx::Swapchain *> swapchains;
    uint32_t stamp{0};
};

void boxFrames(benchmark::State &state, Kind kind, float range, bool still = false) {
    BoxFrame boxes(kind, range);
    if (boxes.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    for (int warm = 0; warm < 3; ++warm) boxes.frame(still);
    std::vector<double> frames;
    std::vector<double> updates;
    std::vector<double> renders;
    frames.reserve(kFrames);
    for (auto _ : state) {
        const double begin = threadSeconds();
        boxes.frame(still);
        const double spent = threadSeconds() - begin;
        state.SetIterationTime(spent);
        frames.push_back(spent);
        updates.push_back(boxes.lastUpdate);
        renders.push_back(boxes.lastRender);
    }
    // The draws of the last frame the render thread executed, read once it has presented the next.
    boxes.frame(still);
    boxes.frame(still);
    state.counters["draws"] = static_cast<double>(boxes.device->getNumDrawCalls());
    std::sort(frames.begin(), frames.end());
    state.counters["main_ns_per_frame"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e9;
    state.counters["update_ns"] = bench::median(updates) * 1e9;
    state.counters["render_ns"] = bench::median(renders) * 1e9;
}
void BM_DeferredWide(benchmark::State &state) { boxFrames(state, Kind::DEFERRED, kWideRange); }
void BM_ForwardWide(benchmark::State &state) { boxFrames(state, Kind::FORWARD, kWideRange); }
void BM_DeferredLocal(benchmark::State &state) { boxFrames(state, Kind::DEFERRED, kLocalRange); }
void BM_ForwardLocal(benchmark::State &state) { boxFrames(state, Kind::FORWARD, kLocalRange); }
void BM_DeferredWideStill(benchmark::State &state) { boxFrames(state, Kind::DEFERRED, kWideRange, true); }
void BM_ForwardWideStill(benchmark::State &state) { boxFrames(state, Kind::FORWARD, kWideRange, true); }
void BM_DeferredLocalStill(benchmark::State &state) { boxFrames(state, Kind::DEFERRED, kLocalRange, true); }
void BM_ForwardLocalStill(benchmark::State &state) { boxFrames(state, Kind::FORWARD, kLocalRange, true); }

// The G-buffer stage's kept queues: in pairs of frames on one set-up, one keeping last frame's queues and one
// after a draw-state change (scene::touchDrawState), which makes every kept fill walk the models, refill and
// sort; each timed by the main thread's CPU clock. Argument 1 makes the frames still (no box counts as moved);
// 0 keeps the other benchmarks' frames, where every box counts as moved each frame.
void BM_DeferredKeptVsWalkedQueues(benchmark::State &state) {
    const bool still = state.range(0) != 0;
    BoxFrame boxes(Kind::DEFERRED, kWideRange);
    if (boxes.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    bench::interleave(
        state, "kept", [&] { return bench::timed([&] { boxes.frame(still); }, CLOCK_THREAD_CPUTIME_ID); },
        "walked",
        [&] {
            scene::touchDrawState();
            return bench::timed([&] { boxes.frame(still); }, CLOCK_THREAD_CPUTIME_ID);
        },
        1e9);
}
BENCHMARK(BM_DeferredKeptVsWalkedQueues)->Arg(0)->Arg(1)->UseManualTime()->Iterations(300);

void printRatio(const InterleavedPair &pair, double deferred, double forward, double ratio, int pairs) {
    std::printf("\n%s / %s: median main-thread CPU ns per frame, %u boxes and %u point lights on agent+gles3, "
                "%d pairs:\n",
                pair.first.c_str(), pair.second.c_str(), kBoxes, kPointLights, pairs);
    std::printf("deferred: %10.0f\nforward:  %10.0f\nmedian of per-pair ratios deferred / forward %.3f\n", deferred,
                forward, ratio);
}

} // namespace

int main(int argc, char **argv) {
    return runInterleavedPairs(
        argc, argv,
        {InterleavedPair{"BM_DeferredWide", "BM_ForwardWide", &BM_DeferredWide, &BM_ForwardWide, "main_ns_per_frame",
                         &printRatio},
         InterleavedPair{"BM_DeferredLocal", "BM_ForwardLocal", &BM_DeferredLocal, &BM_ForwardLocal,
                         "main_ns_per_frame", &printRatio},
         InterleavedPair{"BM_DeferredWideStill", "BM_ForwardWideStill", &BM_DeferredWideStill, &BM_ForwardWideStill,
                         "main_ns_per_frame", &printRatio},
         InterleavedPair{"BM_DeferredLocalStill", "BM_ForwardLocalStill", &BM_DeferredLocalStill,
                         &BM_ForwardLocalStill, "main_ns_per_frame", &printRatio}},
        kRounds, [](benchmark::internal::Benchmark *b) { b->UseManualTime()->Iterations(kFrames); });
}
