// The custom pipeline's scene queues over frames on the journal-writing stand-in device: boxes with bounds in front
// of a camera at the origin looking down -z, drawn opaque nearer first and transparent farther first. A still frame
// draws what the frame before drew, and each change between frames that alters what culling or the fill read
// (a model added, removed, moved, disabled, its bounds written in place, another material, a pass's blending changed
// in place, a node's layer, the camera's visibility, position or direction), made and undone, reaches the draws of
// the very next frame. A queue whose draws stood since the frame before hands them on as one run, made again for
// every change to what it draws with. The expected draws follow from where the boxes stand against the camera's 45
// degree frustum.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "geometry/AABB.h"
#include "renderer/core/ProgramLibFixtures.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/SubModel.h"

namespace qz::render {
namespace {

constexpr uint32_t kOpaque = 0x1;
constexpr uint32_t kTransparent = 0x4;
constexpr uint32_t kSeen = 1U << 0U;
constexpr uint32_t kUnseen = 1U << 1U;

class KeptSceneQueues : public BoxesOnCustomPipeline {
protected:
    void SetUp() override {
        BoxesOnCustomPipeline::SetUp();
        if (HasFatalFailure()) return;
        setUpBoxes("kept-boxes", test::splitTintedShader());
        plain = material("plain");
        other = material("other");

        cameraNode = new Node("eye");
        camera = mainCamera(scene, cameraNode.get());
        camera->setVisibility(kSeen);

        // At 45 degrees a box half a unit wide is in view within 0.41 of its depth of the axis: A, B and C are, the
        // far-off E and the F behind the eye are not.
        box("A", Vec3(0.0F, 0.0F, -4.0F));
        box("B", Vec3(1.0F, 0.0F, -5.0F));
        box("C", Vec3(-1.0F, 0.0F, -6.0F));
        box("E", Vec3(20.0F, 0.0F, -5.0F));
        box("F", Vec3(0.0F, 0.0F, 5.0F));

        const ColourPass graph = beginColourPass();
        std::unique_ptr<SceneBuilder> draw(graph.queue->addScene(camera.get(), kOpaque | kTransparent, nullptr, nullptr));
        pipeline->endSetup();
    }
    void TearDown() override {
        for (auto &[name, model] : models) scene->removeModel(model.get());
        models.clear();
        nodes.clear();
        plain = other = nullptr;
        BoxesOnCustomPipeline::TearDown();
    }

    Material *material(const std::string &name) {
        Material *made = effectMaterial();
        names[gfx::test::id((*made->getPasses())[0]->getDescriptorSet())] = name;
        return made;
    }
    void box(const std::string &name, const Vec3 &at) {
        IntrusivePtr<Node> node(new Node(name));
        node->setPosition(at);
        node->setLayer(kSeen);
        IntrusivePtr<scene::Model> model(new scene::Model());
        model->setNode(node.get());
        model->setTransform(node.get());
        model->initSubModel(0, mesh.get(), plain);
        model->createBoundingShape(Vec3(-0.25F, -0.25F, -0.25F), Vec3(0.25F, 0.25F, 0.25F));
        model->setEnabled(true);
        scene->addModel(model.get());
        nodes[name] = node;
        models[name] = model;
    }
    void setMaterial(const std::string &name, Material *to) {
        models[name]->setSubModelMaterial(0, to);
        names[gfx::test::id(models[name]->getSubModels()[0]->getDescriptorSet())] = name;
    }

    // One frame as a game's runs it; each draw as "box:material", in drawing order.
    std::vector<std::string> drawn() {
        for (const auto &[name, model] : models) {
            names[gfx::test::id(model->getSubModels()[0]->getDescriptorSet())] = name;
        }
        scene->update(++stamp);
        camera->update(true);
        std::vector<std::string> draws;
        std::string materialName = "?";
        for (const std::string &e : frame()) {
            const auto named = [&](size_t from) {
                const std::string id = e.substr(from, e.find(' ', from) - from);
                return names.count(id) != 0 ? names[id] : id;
            };
            if (e.rfind("bindDescriptorSet 1 ", 0) == 0) materialName = named(20);
            if (e.rfind("bindDescriptorSet 2 ", 0) == 0) draws.push_back(named(20) + ":" + materialName);
        }
        // As a frame's end does: a node left alone is not transformed again, so bounds written in place stay.
        for (const auto &[name, node] : nodes) node->setChangedFlags(0);
        return draws;
    }

    // A frame's scene draws as the command buffer got them: each draw as "box:material:first vertex", the pipeline
    // states bound, whether the draws came as one run, and their calls in order.
    struct Recorded {
        std::vector<std::string> draws;
        std::vector<std::string> states;
        bool asRun{false};
        std::vector<std::string> calls;
    };
    Recorded recorded() {
        for (const auto &[name, model] : models) {
            names[gfx::test::id(model->getSubModels()[0]->getDescriptorSet())] = name;
        }
        scene->update(++stamp);
        camera->update(true);
        Recorded out;
        std::string materialName = "?";
        std::string boxName = "?";
        for (const std::string &e : frame()) {
            const auto named = [&](size_t from) {
                const std::string id = e.substr(from, e.find(' ', from) - from);
                return names.count(id) != 0 ? names[id] : id;
            };
            const auto is = [&](const char *prefix) { return e.rfind(prefix, 0) == 0; };
            if (is("drawRun ")) out.asRun = true;
            if (is("bindPipelineState ")) out.states.push_back(e.substr(18));
            if (is("bindDescriptorSet 1 ")) materialName = named(20);
            if (is("bindDescriptorSet 2 ")) boxName = named(20);
            if (is("draw ")) out.draws.push_back(boxName + ":" + materialName + ":" + e.substr(5));
            if (is("drawRun ") || is("bindPipelineState ") || is("bindDescriptorSet 1 ") ||
                is("bindDescriptorSet 2 ") || is("bindInputAssembler ") || is("draw ")) {
                out.calls.push_back(e);
            }
        }
        for (const auto &[name, node] : nodes) node->setChangedFlags(0);
        return out;
    }

    IntrusivePtr<Node> cameraNode;
    Material *plain{nullptr};
    Material *other{nullptr};
    std::map<std::string, IntrusivePtr<Node>> nodes;
    std::map<std::string, IntrusivePtr<scene::Model>> models;
    std::map<std::string, std::string> names;
    uint32_t stamp{0};
};

using Draws = std::vector<std::string>;

TEST_F(KeptSceneQueues, EveryChangeBetweenFramesReachesTheNextFramesDraws) {
    const Draws still{"A:plain", "B:plain", "C:plain"};
    ASSERT_EQ(drawn(), still) << "the boxes in view, nearer first";
    ASSERT_EQ(drawn(), still) << "a still frame";

    scene::Pass *shared = (*plain->getPasses())[0].get();
    ASSERT_FALSE(shared->getBlendState().targets.empty());
    const auto blend = shared->getBlendState().targets[0].blend;
    const struct {
        const char *what;
        std::function<void()> change;
        std::function<void()> undo;
        Draws draws;
    } cases[] = {
        {"a model added in view", [&] { box("D", Vec3(0.0F, 0.0F, -4.5F)); },
         [&] {
             scene->removeModel(models["D"].get());
             models.erase("D");
         },
         {"A:plain", "D:plain", "B:plain", "C:plain"}},
        {"a model removed", [&] { scene->removeModel(models["B"].get()); },
         [&] { scene->addModel(models["B"].get()); }, {"A:plain", "C:plain"}},
        {"a model moved out of view", [&] { nodes["B"]->setPosition(Vec3(1.0F, 30.0F, -5.0F)); },
         [&] { nodes["B"]->setPosition(Vec3(1.0F, 0.0F, -5.0F)); }, {"A:plain", "C:plain"}},
        {"a model moved nearest", [&] { nodes["C"]->setPosition(Vec3(-1.0F, 0.0F, -3.0F)); },
         [&] { nodes["C"]->setPosition(Vec3(-1.0F, 0.0F, -6.0F)); }, {"C:plain", "A:plain", "B:plain"}},
        {"a model disabled", [&] { models["A"]->setEnabled(false); }, [&] { models["A"]->setEnabled(true); },
         {"B:plain", "C:plain"}},
        {"a model's world bounds written in place",
         [&] { models["E"]->getWorldBounds()->center = Vec3(0.0F, 0.0F, -7.0F); },
         [&] { models["E"]->getWorldBounds()->center = Vec3(20.0F, 0.0F, -5.0F); },
         {"A:plain", "B:plain", "C:plain", "E:plain"}},
        {"another material", [&] { setMaterial("B", other); }, [&] { setMaterial("B", plain); },
         {"A:plain", "B:other", "C:plain"}},
        {"a pass's blending changed in place, farther first",
         [&] { shared->getBlendState().targets[0].blend = 1; },
         [&] { shared->getBlendState().targets[0].blend = blend; }, {"C:plain", "B:plain", "A:plain"}},
        {"a node's layer", [&] { nodes["B"]->setLayer(kUnseen); }, [&] { nodes["B"]->setLayer(kSeen); },
         {"A:plain", "C:plain"}},
        {"the camera's visibility", [&] { camera->setVisibility(kUnseen); }, [&] { camera->setVisibility(kSeen); },
         {}},
        {"the camera moved", [&] { cameraNode->setPosition(Vec3(20.0F, 0.0F, 0.0F)); },
         [&] { cameraNode->setPosition(Vec3(0.0F, 0.0F, 0.0F)); }, {"E:plain"}},
        {"the camera turned about", [&] { cameraNode->setRotation(Quaternion(0.0F, 1.0F, 0.0F, 0.0F)); },
         [&] { cameraNode->setRotation(Quaternion(0.0F, 0.0F, 0.0F, 1.0F)); }, {"F:plain"}},
    };
    for (const auto &c : cases) {
        c.change();
        EXPECT_EQ(drawn(), c.draws) << c.what;
        EXPECT_EQ(drawn(), c.draws) << c.what << ", still";
        c.undo();
        EXPECT_EQ(drawn(), still) << c.what << ", undone";
        EXPECT_EQ(drawn(), still) << c.what << ", undone, still";
    }
}

// A queue whose draws stood since the frame before hands them on as one run, which replays exactly the calls the
// frame before made one by one: the boxes nearer first, the first binding the pipeline state, the material's set, its
// local set and input assembler, each later one only its own local set and input assembler. Later still frames hand
// the same run again.
TEST_F(KeptSceneQueues, AStillQueueHandsOnOneRunThatReplaysTheCallsMadeOneByOne) {
    device->journal.runs = true;
    const auto local = [&](const char *box) {
        return "bindDescriptorSet 2 " + gfx::test::id(models[box]->getSubModels()[0]->getDescriptorSet());
    };
    const auto assembler = [&](const char *box) {
        return "bindInputAssembler " + gfx::test::id(models[box]->getSubModels()[0]->getInputAssembler());
    };
    const Recorded first = recorded();
    ASSERT_EQ(first.states.size(), 1U);
    EXPECT_FALSE(first.asRun) << "draws just filled are recorded one by one";
    const std::vector<std::string> calls = {
        "bindPipelineState " + first.states[0],
        "bindDescriptorSet 1 " + gfx::test::id((*plain->getPasses())[0]->getDescriptorSet()),
        local("A"),
        assembler("A"),
        "draw 0",
        local("B"),
        assembler("B"),
        "draw 0",
        local("C"),
        assembler("C"),
        "draw 0",
    };
    EXPECT_EQ(first.calls, calls);
    std::vector<std::string> asRun = {"drawRun 3"};
    asRun.insert(asRun.end(), calls.begin(), calls.end());
    for (int still = 1; still <= 3; ++still) {
        const Recorded again = recorded();
        EXPECT_TRUE(again.asRun) << "still frame " << still;
        EXPECT_EQ(again.calls, asRun) << "still frame " << still;
    }
}

// Each change between two still frames to what a kept run draws with reaches the very next frame's draws, and the
// still frame after it hands on a run of the changed draws: a model moved to the transparent queue, a pass's
// rasterizer state changed in place (a pipeline state made anew), a model destroyed, an input assembler's draw info,
// the render target resized. Each is undone the same way.
TEST_F(KeptSceneQueues, EveryChangeToWhatAKeptRunDrawsReachesTheNextFrame) {
    device->journal.runs = true;
    Material *blended = material("blended");
    scene::Pass *blendedPass = (*blended->getPasses())[0].get();
    ASSERT_FALSE(blendedPass->getBlendState().targets.empty());
    blendedPass->getBlendState().targets[0].blend = 1;
    scene::Pass *shared = (*plain->getPasses())[0].get();
    const gfx::CullMode cull = shared->getRasterizerState().cullMode;
    const auto setCull = [&](gfx::CullMode mode) {
        shared->getRasterizerState().cullMode = mode;
        shared->_updatePassHash();
    };
    const auto target = [&](uint32_t size) {
        const ColourPass graph = beginColourPass("default", size, size);
        std::unique_ptr<SceneBuilder> draw(graph.queue->addScene(camera.get(), kOpaque | kTransparent, nullptr, nullptr));
        pipeline->endSetup();
    };
    const Draws still{"A:plain:0", "B:plain:0", "C:plain:0"};
    recorded();
    const Recorded before = recorded();
    ASSERT_TRUE(before.asRun);
    ASSERT_EQ(before.draws, still);
    ASSERT_EQ(before.states.size(), 1U);

    // A state is made for each pass state, shader, vertex layout and render-pass description: render passes alike
    // but for their size share one.
    enum class State { SAME, NEW };
    const struct {
        const char *what;
        std::function<void()> change;
        std::function<void()> undo;
        Draws draws;
        State state;
    } cases[] = {
        {"a model moved to the transparent queue", [&] { setMaterial("B", blended); },
         [&] { setMaterial("B", plain); }, {"A:plain:0", "C:plain:0", "B:blended:0"}, State::SAME},
        {"a pass's rasterizer state", [&] { setCull(gfx::CullMode::FRONT); }, [&] { setCull(cull); }, still,
         State::NEW},
        {"a model destroyed",
         [&] {
             scene->removeModel(models["B"].get());
             models["B"]->destroy();
             models.erase("B");
         },
         [&] { box("B", Vec3(1.0F, 0.0F, -5.0F)); }, {"A:plain:0", "C:plain:0"}, State::SAME},
        {"an input assembler's draw info",
         [&] { models["C"]->getSubModels()[0]->getInputAssembler()->setFirstVertex(5); },
         [&] { models["C"]->getSubModels()[0]->getInputAssembler()->setFirstVertex(0); },
         {"A:plain:0", "B:plain:0", "C:plain:5"}, State::SAME},
        {"the target resized", [&] { target(32); }, [&] { target(64); }, still, State::SAME},
    };
    for (const auto &c : cases) {
        c.change();
        const Recorded changed = recorded();
        EXPECT_EQ(changed.draws, c.draws) << c.what;
        const Recorded kept = recorded();
        EXPECT_TRUE(kept.asRun) << c.what << ", still";
        EXPECT_EQ(kept.draws, c.draws) << c.what << ", still";
        EXPECT_EQ(kept.states, changed.states) << c.what << ", still";
        ASSERT_FALSE(changed.states.empty()) << c.what;
        if (c.state == State::NEW) {
            EXPECT_NE(changed.states[0], before.states[0]) << c.what;
        } else {
            EXPECT_EQ(changed.states[0], before.states[0]) << c.what;
        }
        c.undo();
        const Recorded undone = recorded();
        EXPECT_EQ(undone.draws, still) << c.what << ", undone";
        const Recorded undoneStill = recorded();
        EXPECT_TRUE(undoneStill.asRun) << c.what << ", undone, still";
        EXPECT_EQ(undoneStill.draws, still) << c.what << ", undone, still";
        EXPECT_EQ(undoneStill.states, before.states) << c.what << ", undone, still";
    }
}

} // namespace
} // namespace qz::render
