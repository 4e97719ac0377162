// The custom pipeline's unit on a real script engine: its classes in order with their parents and member totals,
// the factory fed from typed arrays, the pipeline a root installs, a graph a script's buildRenderPipeline builds
// each frame read back natively, and builders that go with their script objects.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/auto/RenderScriptFixture.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "geometry/Frustum.h"
#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Vec4.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeExecutor.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"

namespace {

using qz::render::kNullId;

class RenderUnit : public qz::test::RenderScriptTest {
protected:
    const qz::render::LayoutGraphData &layoutGraph() const {
        return static_cast<qz::render::NativeProgramLibrary *>(qz::render::getProgramLibrary())->layoutGraph;
    }
    std::vector<float> floatsOf(const qz::render::BindingData &data, const char *name) const {
        auto it = data.constants.find(qz::render::findUniformId(layoutGraph(), name));
        if (it == data.constants.end()) return {};
        std::vector<float> values(it->second.size() / sizeof(float));
        std::memcpy(values.data(), it->second.data(), values.size() * sizeof(float));
        return values;
    }
};

// The registration table with each class's parent and the members it lists (accessors once).
TEST_F(RenderUnit, ClassesInOrderWithTheirParentsAndMemberTotals) {
    struct ClassRow {
        const char *name;
        const char *parent;
        int members;
        int statics;
    };
    const ClassRow expected[] = {
        {"PipelineRuntime", "", 21, 0},
        {"PipelineCapabilities", "", 1, 0},
        {"RenderNode", "", 2, 0},
        {"Setter", "RenderNode", 18, 0},
        {"SceneBuilder", "Setter", 1, 0},
        {"RenderQueueBuilder", "Setter", 10, 0},
        {"BasicRenderPassBuilder", "Setter", 7, 0},
        {"BasicMultisampleRenderPassBuilder", "BasicRenderPassBuilder", 2, 0},
        {"BasicPipeline", "PipelineRuntime", 47, 0},
        {"RenderSubpassBuilder", "Setter", 9, 0},
        {"MultisampleRenderSubpassBuilder", "RenderSubpassBuilder", 2, 0},
        {"ComputeQueueBuilder", "Setter", 1, 0},
        {"ComputeSubpassBuilder", "Setter", 6, 0},
        {"RenderPassBuilder", "BasicRenderPassBuilder", 7, 0},
        {"MultisampleRenderPassBuilder", "BasicMultisampleRenderPassBuilder", 2, 0},
        {"ComputePassBuilder", "Setter", 6, 0},
        {"Pipeline", "BasicPipeline", 13, 0},
        {"PipelinePassBuilder", "", 2, 0},
        {"PipelineBuilder", "", 3, 0},
        {"RenderingModule", "", 3, 0},
        {"Factory", "", 0, 3},
    };
    const jsb::kit::Unit &unit = jsb::renderUnit();
    ASSERT_EQ(unit.classCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ClassRow &row = expected[i];
        const std::string cls = std::string("render.") + row.name;
        EXPECT_STREQ(unit.classAt(i).script, row.name) << i;
        const std::string parent = *row.parent ? std::string("render.") + row.parent + ".prototype" : "Object.prototype";
        EXPECT_TRUE(truth("Object.getPrototypeOf(" + cls + ".prototype) === " + parent)) << row.name;
        EXPECT_EQ(number(setest::prototypeMembersOf(cls)), row.members) << row.name;
        EXPECT_EQ(number(setest::staticMembersOf(cls)), row.statics) << row.name;
        EXPECT_TRUE(truth(cls + ".__isJSB === true")) << row.name;
    }
}

TEST_F(RenderUnit, TheFactoryTakesExactlyTheBytesATypedArrayViews) {
    // Before any init there is no pipeline to make.
    EXPECT_TRUE(truth("render.Factory.createPipeline() === null"));

    // The layout inside a larger buffer, at an offset, with junk on both sides: only the viewed bytes are read.
    EXPECT_TRUE(truth("var buffer = new ArrayBuffer(layoutBytes.length + 16);"
                      "new Uint8Array(buffer).fill(7);"
                      "var view = new Uint8Array(buffer, 5, layoutBytes.length); view.set(layoutBytes);"
                      "var module = render.Factory.init(device, view);"
                      "module instanceof render.RenderingModule"));
    EXPECT_TRUE(truth("module.getPassID('default') !== 4294967295"));
    EXPECT_TRUE(truth("module.getPassID('nowhere') === 4294967295"));
    EXPECT_TRUE(truth("module.getPhaseID(module.getPassID('default'), 'default') !== 4294967295"));

    // A view one byte short holds no whole graph; a plain object is no byte source at all.
    std::string log = qz::gfx::test::captureLog([&] {
        EXPECT_TRUE(truth("render.Factory.init(device, new Uint8Array(buffer, 5, layoutBytes.length - 1)) === null"));
    });
    EXPECT_NE(log.find("the layout graph cannot be used"), std::string::npos) << log;
    log = qz::gfx::test::captureLog([&] { eval("try { render.Factory.init(device, {}); } catch (e) {}"); });
    EXPECT_NE(log.find("type error, ArrayBuffer/TypedArray/Array expected!"), std::string::npos) << log;
}

TEST_F(RenderUnit, OnePipelineObjectAndTheRootShowsIt) {
    qz::render::NativePipeline *native = install();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(truth("var p = render.Factory.createPipeline(); p === render.Factory.createPipeline()"));
    EXPECT_TRUE(truth("p instanceof render.Pipeline && p instanceof render.PipelineRuntime"));
    EXPECT_TRUE(truth("var root = jsb.Root.getInstance(); root.customPipeline === p && root.pipeline === p"));

    // Pipeline's addRenderPass takes its full argument list only.
    const std::string log = qz::gfx::test::captureLog([&] { eval("try { p.addRenderPass(64, 32); } catch (e) {}"); });
    EXPECT_NE(log.find("wrong number of arguments: 2, was expecting 3"), std::string::npos) << log;
}

TEST_F(RenderUnit, APipelineNobodyInstallsGoesWithItsScriptObject) {
    EXPECT_TRUE(truth("var view = new Uint8Array(layoutBytes.length); view.set(layoutBytes);"
                      "render.Factory.init(device, view) !== null"));
    const size_t before = qz::render::NativePipeline::liveCount();
    // Made and dropped by script, never installed: the collector takes it, and the factory makes a new one next.
    EXPECT_TRUE(truth("(function () { return render.Factory.createPipeline() instanceof render.Pipeline; })()"));
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before + 1);
    collect();
    EXPECT_EQ(wrappers("Pipeline"), 0);
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before);

    // Made by script, then installed by the root: the root owns it, the script object's collection leaves it.
    EXPECT_TRUE(truth("var kept = render.Factory.createPipeline(); kept !== null"));
    ASSERT_TRUE(root->setRenderPipeline(nullptr));
    auto *installed = dynamic_cast<qz::render::NativePipeline *>(root->getCustomPipeline());
    ASSERT_NE(installed, nullptr);
    EXPECT_TRUE(truth("kept === jsb.Root.getInstance().customPipeline"));
    eval("kept = null;");
    collect();
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before + 1);
    EXPECT_EQ(root->getCustomPipeline(), installed);
    // A new script object of it, made while the root owns it, is alive when the root deletes it: deleted once.
    EXPECT_TRUE(truth("var again = render.Factory.createPipeline(); again === jsb.Root.getInstance().customPipeline"));
    root.reset();
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before);
    eval("again = null;");
    collect();
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before);
}

// A script object the root's getter made is still reachable when the root deletes the pipeline: it loses its
// native object, and the engine's tear-down frees it all the same (the leak checker counts it under ASan).
TEST_F(RenderUnit, AViewOfAPipelineTheRootDeletesGoesAtTearDown) {
    ASSERT_NE(install(), nullptr);
    EXPECT_TRUE(truth("var held = jsb.Root.getInstance().customPipeline; held instanceof render.Pipeline"));
    root.reset();
    EXPECT_EQ(wrappers("Pipeline"), 0);
    EXPECT_TRUE(truth("held.beginSetup() === undefined && held.addRenderPass(64, 32, 'default') === undefined"));
}

TEST_F(RenderUnit, AScriptBuildsTheGraphOfEveryFrame) {
    qz::render::NativePipeline *native = install();
    ASSERT_NE(native, nullptr);
    qz::scene::RenderScene *scene = root->createScene({"scene"});
    qz::IntrusivePtr<qz::scene::Camera> camera = cameraOnWindow(1280, 720);
    camera->setViewport(qz::Vec4(0.5F, 0.0F, 0.5F, 1.0F));
    camera->attachToScene(scene);
    native->getPipelineSceneData()->getFog()->setFogColor(qz::Color(51, 102, 153, 255));
    ASSERT_NO_FATAL_FAILURE(expose("camera", camera.get()));

    using qz::gfx::Format;
    const auto num = [](auto e) { return std::to_string(static_cast<uint32_t>(e)); };
    eval("var RGBA8 = " + num(Format::RGBA8) + ", DEPTH_STENCIL = " + num(Format::DEPTH_STENCIL) +
         ", CLEAR = " + num(qz::gfx::LoadOp::CLEAR) + ", STORE = " + num(qz::gfx::StoreOp::STORE) + ";");
    eval(R"(
        var frames = 0;
        jsb.buildRenderPipeline = function () {
            var p = render.Factory.createPipeline();
            p.beginSetup();
            var colour = p.addRenderTarget('colour', RGBA8, 1280, 720);
            frames += p.addRenderTarget('colour', RGBA8, 1280, 720) === colour ? 1 : 100;
            p.addDepthStencil('ds', DEPTH_STENCIL, 1280, 720);
            var pass = p.addRenderPass(1280, 720, 'default');
            pass.addRenderTarget('colour', CLEAR, STORE, { x: 0, y: 0, z: 0, w: 1 });
            pass.addDepthStencil('ds', CLEAR, STORE, 1, 0);
            var queue = pass.addQueue(0, 'default');
            queue.setFloat('testFloat', 1.0);
            queue.addScene(camera, 0x10 | 0x400);
            queue.addSceneOfCamera(camera, {}, 0);
            p.endSetup();
        };
    )");
    // What the root's frame calls for the cameras of its windows.
    const std::vector<qz::scene::Camera *> cameras{camera.get()};
    native->render(cameras);
    ASSERT_TRUE(truth("frames === 1")) << "the graph built once in the frame";
    // The frame leaves the graph the setup built in the pipeline until the next setup.
    const qz::render::RenderGraph &g = native->renderGraph;

    // Vertex by vertex: name, kind (1 pass, 9 queue, 10 scene, 11 draw) and parent. The UI and profiler flags of
    // addScene give their own queues under the pass.
    struct VertexRow {
        const char *name;
        uint32_t kind;
        uint32_t parent;
    };
    const VertexRow vertices[] = {
        {"default", 1, kNullId}, {"default", 9, 0},         {"Scene", 10, 1},
        {"UI Queue", 9, 0},      {"UI", 11, 3},            {"Profiler Queue", 9, 0},
        {"Profiler", 11, 5},     {"Camera", 10, 1},
    };
    ASSERT_EQ(g.numVertices(), std::size(vertices));
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        EXPECT_EQ(std::string(g.names[v]), vertices[v].name) << v;
        EXPECT_EQ(g.kindOf(v), vertices[v].kind) << g.names[v];
        EXPECT_EQ(g.parentOf(v), vertices[v].parent) << g.names[v];
    }

    // The resources stay over the setups: colour, the depth-stencil and its two planes.
    for (const char *name : {"colour", "ds", "ds/depth", "ds/stencil"}) {
        EXPECT_TRUE(native->containsResource(name)) << name;
    }

    // The queue's own value and the camera's built-in constants: the fog colour (kept squared) with its blue
    // again in the fourth place, the viewport in pixels of the window's size, and the combined sign of the
    // device's screen and clip spaces.
    EXPECT_EQ(floatsOf(g.bindings[1], "testFloat"), std::vector<float>({1.0F}));
    const qz::render::BindingData &cameraValues = g.bindings[7];
    const std::vector<float> fog = floatsOf(cameraValues, "qz_fogColor");
    ASSERT_EQ(fog.size(), 4U);
    EXPECT_NEAR(fog[0], 0.04F, 1e-6F);
    EXPECT_NEAR(fog[1], 0.16F, 1e-6F);
    EXPECT_NEAR(fog[2], 0.36F, 1e-6F);
    EXPECT_EQ(fog[3], fog[2]);
    EXPECT_EQ(floatsOf(cameraValues, "qz_viewPort"), std::vector<float>({0.5F, 0.0F, 640.0F, 720.0F}));
    const std::vector<float> position = floatsOf(cameraValues, "qz_cameraPos");
    ASSERT_EQ(position.size(), 4U);
    EXPECT_EQ(position[3], 2.0F) << "screen space up, clip space down";

    // The next frame builds a new graph of the same shape.
    native->render(cameras);
    EXPECT_TRUE(truth("frames === 2"));
    EXPECT_EQ(native->renderGraph.numVertices(), std::size(vertices));
}

TEST_F(RenderUnit, ACollectedBuilderGoesAndItsVertexStays) {
    ASSERT_NE(install(), nullptr);
    EXPECT_TRUE(truth("var p = render.Factory.createPipeline(); p.beginSetup();"
                      "(function () { var pass = p.addRenderPass(64, 32, 'default');"
                      "  pass.addQueue(0, 'default'); })(); true"));
    collect();
    EXPECT_EQ(wrappers("RenderPassBuilder"), 0);
    EXPECT_EQ(wrappers("RenderQueueBuilder"), 0);
    auto *native = dynamic_cast<qz::render::NativePipeline *>(root->getPipeline());
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->renderGraph.numVertices(), 2U);
    EXPECT_EQ(native->renderGraph.names[0], "default");
}

// The lights of the culling test: a sphere light of range 2 around (0, 0, -10); a spot light whose frustum holds
// only what stands around x = 50; a directional light shadowing a fixed area, a box 4 wide around (50, 0, -5)
// looking down -z. Each holds its node.
struct CullingLights {
    qz::IntrusivePtr<qz::scene::SphereLight> sphere;
    qz::IntrusivePtr<qz::Node> sphereNode;
    qz::IntrusivePtr<qz::scene::SpotLight> spot;
    qz::IntrusivePtr<qz::scene::DirectionalLight> sun;
    qz::IntrusivePtr<qz::Node> sunNode;
};

CullingLights cullingLights() {
    // A sphere light of range 2 around the first box; a spot light whose frustum holds only the box aside.
    CullingLights out;
    out.sphere = new qz::scene::SphereLight();
    qz::scene::SphereLight *sphere = out.sphere.get();
    sphere->initialize();
    out.sphereNode = new qz::Node("sphere");
    qz::Node *sphereNode = out.sphereNode.get();
    sphereNode->setPosition(qz::Vec3(0.0F, 0.0F, -10.0F));
    sphere->setNode(sphereNode);
    sphere->setRange(2.0F);
    sphere->update();
    out.spot = new qz::scene::SpotLight();
    qz::scene::SpotLight *spot = out.spot.get();
    spot->initialize();
    qz::Mat4 aside;
    aside.translate(50.0F, 0.0F, 0.0F);
    qz::geometry::Frustum spotFrustum;
    qz::geometry::Frustum::createOrthographic(&spotFrustum, 4.0F, 4.0F, 0.0F, 100.0F, aside);
    spot->setFrustum(spotFrustum);

    // The scene's main light, shadowing a fixed area: a box 4 wide around (50, 0, -5) looking down -z, which holds
    // only the box aside.
    out.sun = new qz::scene::DirectionalLight();
    qz::scene::DirectionalLight *sun = out.sun.get();
    sun->initialize();
    out.sunNode = new qz::Node("sun");
    qz::Node *sunNode = out.sunNode.get();
    sunNode->setPosition(qz::Vec3(50.0F, 0.0F, -5.0F));
    sunNode->updateWorldTransform();
    sun->setNode(sunNode);
    sun->setShadowEnabled(true);
    sun->setShadowFixedArea(true);
    sun->setShadowOrthoSize(2.0F);
    sun->setShadowNear(0.1F);
    sun->setShadowFar(10.0F);
    return out;
}

// Culling flags set from script on the scene draws reach the frame's culling: a plain scene is culled by the
// camera, a shading light filters by its volume, and a light frustum (from useLightFrustum or a light info culled
// by light, a directional one through its shadow frustum) replaces the camera's, so a model outside the camera is
// listed and the ones in it are not.
TEST_F(RenderUnit, CullingFlagsFromScriptDecideWhichModelsTheFrameCulls) {
    qz::render::NativePipeline *native = install();
    ASSERT_NE(native, nullptr);
    qz::scene::RenderScene *scene = root->createScene({"scene"});
    qz::IntrusivePtr<qz::scene::Camera> camera = cameraOnWindow(64, 64);
    camera->attachToScene(scene);

    // Boxes of half size 0.5: two in front of the camera, one far to its side.
    std::vector<qz::IntrusivePtr<qz::Node>> nodes;
    std::vector<qz::IntrusivePtr<qz::scene::Model>> models;
    std::map<const qz::scene::Model *, std::string> names;
    const auto box = [&](const char *name, const qz::Vec3 &at) {
        qz::IntrusivePtr<qz::Node> node(new qz::Node(name));
        node->setPosition(at);
        qz::IntrusivePtr<qz::scene::Model> model(new qz::scene::Model());
        model->setNode(node.get());
        model->setTransform(node.get());
        model->setEnabled(true);
        model->createBoundingShape(qz::Vec3(-0.5F, -0.5F, -0.5F), qz::Vec3(0.5F, 0.5F, 0.5F));
        node->updateWorldTransform();
        model->updateWorldBound();
        scene->addModel(model.get());
        names[model.get()] = name;
        nodes.push_back(node);
        models.push_back(model);
    };
    box("lit", qz::Vec3(0.0F, 0.0F, -10.0F));
    box("unlit", qz::Vec3(3.0F, 0.0F, -10.0F));
    box("aside", qz::Vec3(50.0F, 0.0F, -10.0F));
    for (const auto &model : models) ASSERT_NE(model->getWorldBounds(), nullptr);

    const CullingLights lights = cullingLights();
    qz::scene::SphereLight *sphere = lights.sphere.get();
    qz::scene::SpotLight *spot = lights.spot.get();
    qz::scene::DirectionalLight *sun = lights.sun.get();
    scene->setMainLight(sun);
    qz::pipeline::PipelineSceneData *sceneData = native->getPipelineSceneData();
    ASSERT_NE(sceneData, nullptr);
    sceneData->getShadows()->setEnabled(true);
    sceneData->getShadows()->setType(qz::scene::ShadowType::SHADOW_MAP);

    ASSERT_NO_FATAL_FAILURE(expose("camera", camera.get()));
    ASSERT_NO_FATAL_FAILURE(expose("sphere", sphere));
    ASSERT_NO_FATAL_FAILURE(expose("spot", spot));
    ASSERT_NO_FATAL_FAILURE(expose("sun", sun));
    const auto num = [](auto e) { return std::to_string(static_cast<uint32_t>(e)); };
    eval("var RGBA8 = " + num(qz::gfx::Format::RGBA8) + ", CLEAR = " + num(qz::gfx::LoadOp::CLEAR) +
         ", STORE = " + num(qz::gfx::StoreOp::STORE) + ";");
    eval(R"(
        jsb.buildRenderPipeline = function () {
            var p = render.Factory.createPipeline();
            p.beginSetup();
            p.addRenderTarget('colour', RGBA8, 64, 64);
            var pass = p.addRenderPass(64, 64, 'default');
            pass.addRenderTarget('colour', CLEAR, STORE, { x: 0, y: 0, z: 0, w: 1 });
            var queue = pass.addQueue(0, 'default');
            queue.addScene(camera, 0x1);
            queue.addScene(camera, 0x1, sphere);
            queue.addScene(camera, 0x1).useLightFrustum(spot);
            queue.addScene(camera, 0x1, sphere).useLightFrustum(spot);
            queue.addSceneOfCamera(camera, { light: spot, probe: null, level: 0, culledByLight: true }, 0x1);
            queue.addSceneOfCamera(camera, { light: sphere, probe: null, level: 0, culledByLight: false }, 0x1);
            queue.addSceneOfCamera(camera, { light: sun, probe: null, level: 0, culledByLight: true }, 0x1);
            p.endSetup();
        };
    )");
    // The camera looks down -z through a box 10 wide and high; set after its own update so the frame keeps it.
    camera->update(true);
    qz::geometry::Frustum view;
    qz::geometry::Frustum::createOrthographic(&view, 10.0F, 10.0F, 0.0F, 100.0F, qz::Mat4());
    camera->setFrustum(view);
    native->render({camera.get()});
    const qz::render::RenderGraph &g = native->renderGraph;
    const qz::render::FrameSceneCulling &culling = *native->renderContext.culling;

    struct Row {
        const char *what;
        uint32_t cullingFlags;
        std::vector<std::string> culled;
    };
    const Row rows[] = {
        {"by the camera", 1, {"lit", "unlit"}},
        {"by the camera, then the sphere's volume", 5, {"lit"}},
        {"by the spot's frustum", 2, {"aside"}},
        {"by the spot's frustum, then the sphere's volume", 6, {}},
        {"a light info culled by the spot", 2, {"aside"}},
        {"a light info naming a sphere: no frustum of its own", 5, {}},
        {"a light info naming the main light: its shadow frustum", 2, {"aside"}},
    };
    std::vector<uint32_t> scenes;
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        if (g.holds<qz::render::SceneTag>(v)) scenes.push_back(v);
    }
    ASSERT_EQ(scenes.size(), std::size(rows));
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Row &row = rows[i];
        const uint32_t v = scenes[i];
        EXPECT_EQ(get(qz::render::SceneTag{}, v, g).cullingFlags, row.cullingFlags) << row.what;
        const auto entry = culling.sceneQueues.find(v);
        ASSERT_NE(entry, culling.sceneQueues.end()) << row.what;
        const std::vector<const qz::scene::Model *> &list =
            entry->second.lightBoundsQuery != kNullId ? culling.lightBoundsResults[entry->second.lightBoundsQuery].models
                                                      : culling.frustumResults[entry->second.frustumQuery];
        std::vector<std::string> culled;
        for (const qz::scene::Model *model : list) culled.push_back(names.at(model));
        EXPECT_EQ(culled, row.culled) << row.what;
    }
    scene->unsetMainLight(sun);
    scene->removeModels();
}

// Each setup hands out the script objects of the last one again, place by place: a builder kept past its setup is
// the one of its place now, and one whose place the new setup does not reach refuses every call.
TEST_F(RenderUnit, ANewSetupHandsOutTheLastSetupsBuilderObjects) {
    qz::render::NativePipeline *native = install();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(truth("var p = render.Factory.createPipeline(); p.beginSetup();"
                      "var pass = p.addRenderPass(64, 32, 'default');"
                      "var q1 = pass.addQueue(0, 'default'), q2 = pass.addQueue(0, 'default'); q1 !== q2"));
    ASSERT_EQ(native->renderGraph.numVertices(), 3U);
    EXPECT_TRUE(truth("p.beginSetup(); var pass2 = p.addRenderPass(64, 32, 'default');"
                      "var q3 = pass2.addQueue(0, 'default'); pass2 === pass && q3 === q1"));
    const std::string log = qz::gfx::test::captureLog([&] { eval("q2.setFloat('x', 1); q2.addQueue;"); });
    EXPECT_NE(log.find("the builder belongs to an earlier setup of the render graph"), std::string::npos) << log;
    // The kept objects write into this setup's vertices.
    EXPECT_TRUE(truth("q1.setViewport({ left: 0, top: 0, width: 8, height: 4, minDepth: 0, maxDepth: 1 }); true"));
    ASSERT_EQ(native->renderGraph.numVertices(), 2U);
    EXPECT_EQ(native->renderGraph.names[0], "default");
    // Dropped, they go with the collector and their places get new objects.
    eval("pass = pass2 = q1 = q2 = q3 = null;");
    collect();
    EXPECT_EQ(wrappers("RenderPassBuilder"), 0);
    EXPECT_EQ(wrappers("RenderQueueBuilder"), 0);
    EXPECT_TRUE(truth("p.beginSetup(); var again = p.addRenderPass(64, 32, 'default');"
                      "again instanceof render.RenderPassBuilder && again.addQueue(0, 'default') !== null"));
    EXPECT_EQ(native->renderGraph.numVertices(), 2U);
}

// Every kind of builder, not only passes and queues: the same place in the next setup gives the same script
// object, of its own class, over the new setup's builder.
TEST_F(RenderUnit, EveryBuilderKindKeepsItsObjectAcrossSetups) {
    qz::render::NativePipeline *native = install();
    ASSERT_NE(native, nullptr);
    struct Case {
        const char *cls;  // the script class the object must have
        const char *make; // the builder made in a setup, from `p` and a render pass `rp`
    } cases[] = {
        {"RenderPassBuilder", "p.addRenderPass(64, 32, 'default')"},
        {"MultisampleRenderPassBuilder", "p.addMultisampleRenderPass(64, 32, 4, 0, 'default')"},
        {"ComputePassBuilder", "p.addComputePass('default')"},
        {"ComputeQueueBuilder", "p.addComputePass('default').addQueue('default')"},
        {"RenderSubpassBuilder", "rp.addRenderSubpass('default')"},
        {"MultisampleRenderSubpassBuilder", "rp.addMultisampleRenderSubpass(4, 0, 'default')"},
        {"ComputeSubpassBuilder", "rp.addComputeSubpass('default')"},
        {"RenderQueueBuilder", "rp.addQueue(0, 'default')"},
    };
    eval("var p = render.Factory.createPipeline();"
         "function frame(make) { p.beginSetup(); var rp = p.addRenderPass(64, 32, 'default'); return make(p, rp); }");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls);
        const std::string make = std::string("function (p, rp) { return ") + c.make + "; }";
        EXPECT_TRUE(truth("var first = frame(" + make + "); first instanceof render." + c.cls));
        EXPECT_TRUE(truth("var second = frame(" + make + "); second === first"));
    }
}

} // namespace
