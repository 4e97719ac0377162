// The custom pipeline's scene queues over frames on the journal-writing stand-in device: boxes with bounds in front
// of a camera at the origin looking down -z, drawn opaque nearer first and transparent farther first. A still frame
// draws what the frame before drew, and each change between frames that alters what culling or the fill read
// (a model added, removed, moved, disabled, its bounds written in place, another material, a pass's blending changed
// in place, a node's layer, the camera's visibility, position or direction), made and undone, reaches the draws of
// the very next frame. The expected draws follow from where the boxes stand against the camera's 45 degree frustum.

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
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/Material.h"
#include "scene/Model.h"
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

class KeptSceneQueues : public CustomPipelineOnStandIn {
protected:
    void SetUp() override {
        CustomPipelineOnStandIn::SetUp();
        if (HasFatalFailure()) return;
        IShaderInfo shader = test::splitTintedShader();
        effect = registeredEffect("kept-boxes", shader);
        plain = material("plain");
        other = material("other");

        scene = root->createScene({"boxes"});
        cameraNode = new Node("eye");
        camera = mainCamera(scene, cameraNode.get());
        camera->setVisibility(kSeen);
        IntrusivePtr<gfx::Buffer> vertices(static_cast<gfx::Device *>(device)->createBuffer(
            gfx::BufferInfo{gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 36, 12}));
        mesh = new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGB32F}},
                                    gfx::PrimitiveMode::TRIANGLE_LIST, nullptr);

        // At 45 degrees a box half a unit wide is in view within 0.41 of its depth of the axis: A, B and C are, the
        // far-off E and the F behind the eye are not.
        box("A", Vec3(0.0F, 0.0F, -4.0F));
        box("B", Vec3(1.0F, 0.0F, -5.0F));
        box("C", Vec3(-1.0F, 0.0F, -6.0F));
        box("E", Vec3(20.0F, 0.0F, -5.0F));
        box("F", Vec3(0.0F, 0.0F, 5.0F));

        pipeline->beginSetup();
        pipeline->addRenderTarget("colour", gfx::Format::RGBA8, 64, 64, kResidencyManaged);
        std::unique_ptr<RenderPassBuilder> pass(pipeline->addRenderPass(64, 64, "default"));
        pass->addRenderTarget("colour", gfx::LoadOp::CLEAR, gfx::StoreOp::STORE, gfx::Color{});
        std::unique_ptr<RenderQueueBuilder> queue(pass->addQueue(0, "default", ""));
        std::unique_ptr<SceneBuilder> draw(queue->addScene(camera.get(), kOpaque | kTransparent, nullptr, nullptr));
        pipeline->endSetup();
    }
    void TearDown() override {
        for (auto &[name, model] : models) scene->removeModel(model.get());
        models.clear();
        nodes.clear();
        plain = other = nullptr;
        materials.clear();
        camera = nullptr;
        mesh = nullptr;
        root.reset();
        EffectAsset::remove(effect.get());
        effect = nullptr;
        CustomPipelineOnStandIn::TearDown();
    }

    Material *material(const std::string &name) {
        IMaterialInfo info;
        info.effectAsset = effect.get();
        materials.emplace_back(new Material());
        materials.back()->initialize(info);
        names[gfx::test::id((*materials.back()->getPasses())[0]->getDescriptorSet())] = name;
        return materials.back().get();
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

    IntrusivePtr<EffectAsset> effect;
    scene::RenderScene *scene{nullptr};
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::Camera> camera;
    IntrusivePtr<RenderingSubMesh> mesh;
    std::vector<IntrusivePtr<Material>> materials;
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

} // namespace
} // namespace qz::render
