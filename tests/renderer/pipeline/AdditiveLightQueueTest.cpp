// The forward additive-light queue on the forward pipeline of the journal-writing stand-in device, driven directly
// with chosen valid lights and render objects: the light buffer's stride and growth, each light type's slot, the
// lights that touch a model and the draws they make with their dynamic offsets, the per-light shadow blocks, the
// instanced queues per light, and the models no light reaches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/QZObject.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/ForwardTestSupport.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "renderer/pipeline/forward/ForwardQueues.h"
#include "scene/Light.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

using qz::test::passOf;
using qz::test::tintBlock;

// Adds to the base box scene a material whose pass 1 is a forward-add pass, and a queue that the
// tests drive by hand. gather() hands over lights and render objects and collects the light
// passes; record() then draws what was gathered. Both write to the one journal in `commands` and
// clear it first, so a test sees the calls of its last step only. The vectors own what the helpers
// make, because the helpers return raw pointers.
class AdditiveLightTest : public test::ForwardBoxScene {
protected:
    void SetUp() override {
        ForwardBoxScene::SetUp();
        // The program is defined before a material names it in a pass. The order of the two passes
        // matters: the tests fetch the additive one as getPass(1), and the queue looks at the
        // first pass to decide whether the sub-model blends.
        library.define(qz::test::programWithBlocks("add", {tintBlock()}));
        lit = materialOf("box-lit", {passOf("box-colour"), passOf("add", "forward-add")});
        box->setSubModelMaterial(0, lit.get());
        // The half extents of 0.5 decide which lights touch the box. A light of range 1 at x = 1
        // is 0.5 away from the nearest face and reaches it; the same light at x = 10 is 9.5 away
        // and does not. Without a shape the box would count as unbounded and distance would not
        // matter.
        box->createBoundingShape(Vec3(-0.5F, -0.5F, -0.5F), Vec3(0.5F, 0.5F, 0.5F));
        box->updateTransform(++stamp);
        queue = std::make_unique<RenderAdditiveLightQueue>(pipeline.get());
    }
    void TearDown() override {
        // The queue goes first, while the lights, models and passes that its gathered entries
        // point to still exist.
        queue.reset();
        // The box belongs to the base scene, so it gets that scene's material back before the
        // references to `lit` and its effect are dropped.
        box->setSubModelMaterial(0, material.get());
        for (const auto &m : extraModels) scene->removeModel(m.get());
        extraModels.clear();
        lights.clear();
        nodes.clear();
        materials.clear();
        for (const auto &e : effects) EffectAsset::remove(e.get());
        effects.clear();
        lit = nullptr;
        // data() is reached through the pipeline, so this has to happen before the base class
        // takes its scene down.
        data()->getShadows()->destroy();
        ForwardBoxScene::TearDown();
        QZObject::deferredDestroy();
    }

    PipelineSceneData *data() const { return pipeline->getPipelineSceneData(); }
    // Casts away const so that a test can choose the device's limits. The change stays in the
    // device, so a test that makes one puts the old value back when it is done.
    gfx::DeviceCaps &caps() const { return const_cast<gfx::DeviceCaps &>(device->getCapabilities()); }

    // Passes `effects` and `materials` along to be filled, which is what lets TearDown take each
    // effect out of the registry by walking the vector.
    IntrusivePtr<Material> materialOf(const std::string &name, std::vector<IPassInfoFull> passes) {
        return IntrusivePtr<Material>(qz::test::keptMaterialOf(name, std::move(passes), effects, materials));
    }

    // The node is appended to `nodes`, which keeps it alive until TearDown. Until the next call it
    // is also nodes.back(), which a test may use to change it further.
    Node *nodeAt(const Vec3 &at) {
        nodes.emplace_back(new Node("light-node"));
        nodes.back()->setPosition(at);
        return nodes.back().get();
    }
    // Makes a light of the given type and updates it once, after its node and range are set. A
    // test that changes the light's angle or shadow flag afterwards calls update() again. The
    // returned pointer stays valid until TearDown clears `lights`.
    template <typename Light>
    Light *lightAt(const Vec3 &at, float range) {
        IntrusivePtr<Light> light(new Light());
        light->initialize();
        light->setNode(nodeAt(at));
        light->setRange(range);
        light->update();
        lights.emplace_back(light.get());
        return light.get();
    }
    scene::PointLight *point(const Vec3 &at, float range = 1.0F) { return lightAt<scene::PointLight>(at, range); }

    // Gathers for `valid` lights and the given render objects (the box by default), recording into `commands`.
    void gather(const std::vector<const scene::Light *> &valid, std::vector<const scene::Model *> objects = {}) {
        // An empty list means the box, so this helper cannot gather for no objects at all.
        if (objects.empty()) objects.push_back(box.get());
        // The position of a light in `valid` becomes its slot in the light buffer, and with it its
        // dynamic offset: the light at index 2 has offset 2 * stride, whether or not the lights
        // before it reach anything.
        data()->setValidPunctualLights(valid);
        std::vector<RenderObject> renderObjects;
        for (const scene::Model *m : objects) renderObjects.push_back(RenderObject{0.0F, m});
        data()->setRenderObjects(std::move(renderObjects));
        commands->calls.clear();
        queue->gatherLightPasses(camera.get(), commands.get());
    }
    // Draws what the last gather() collected, so it has to follow one. The journal is returned by
    // value and is not disturbed by later calls.
    std::vector<std::string> record() {
        commands->calls.clear();
        queue->recordCommandBuffer(device, camera.get(), camera->getWindow()->getFramebuffer()->getRenderPass(),
                                   commands.get());
        return commands->calls;
    }
    // With no light pass it returns an empty list, so a comparison fails with a readable message
    // instead of indexing an empty vector.
    std::vector<uint32_t> offsetsOfFirstPass() const {
        return queue->getLightPasses().empty() ? std::vector<uint32_t>{} : queue->getLightPasses()[0].dynamicOffsets;
    }
    // Points at the first float of slot `i`. The step is the element count, which includes the
    // padding: 20 floats for a stride of 80 bytes, 32 for a stride of 128. Growing the buffer may
    // move the data, so take the pointer again after each gather().
    const float *slot(uint32_t i) const {
        return queue->getLightBufferData().data() + static_cast<size_t>(i) * queue->getLightBufferElementCount();
    }

    uint32_t stamp{0};
    std::unique_ptr<RenderAdditiveLightQueue> queue;
    IntrusivePtr<test::CallRecordingCommandBuffer> commands{new test::CallRecordingCommandBuffer()};
    IntrusivePtr<Material> lit;
    std::vector<IntrusivePtr<EffectAsset>> effects;
    std::vector<IntrusivePtr<Material>> materials;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::Light>> lights;
    std::vector<IntrusivePtr<scene::Model>> extraModels;
};

// The light data of a slot takes 80 bytes, and dynamic offsets must be multiples of the device's
// alignment. With 64 the next multiple above 80 is 128, which is 128 / 4 = 32 floats; with 16 the
// 80 bytes already fit and nothing is added.
TEST_F(AdditiveLightTest, TheSlotStrideIsEightyBytesRoundedUpToTheOffsetAlignment) {
    const struct {
        uint32_t alignment, stride, elements;
    } cases[] = {{1, 80, 20}, {16, 80, 20}, {64, 128, 32}, {256, 256, 64}};
    for (const auto &c : cases) {
        caps().uboOffsetAlignment = c.alignment;
        // The stride is checked on a queue built after the alignment was changed; the fixture's
        // own queue was built before it.
        RenderAdditiveLightQueue made(pipeline.get());
        EXPECT_EQ(made.getLightBufferStride(), c.stride) << c.alignment;
        EXPECT_EQ(made.getLightBufferElementCount(), c.elements) << c.alignment;
        EXPECT_EQ(made.getLightBufferCount(), 16U);
        EXPECT_EQ(made.getLightBuffer()->getSize(), 16U * c.stride) << c.alignment;
        // The view covers the 80 bytes of data and not the padded stride, because the dynamic
        // offset moves it from slot to slot.
        EXPECT_EQ(made.getFirstLightBufferView()->getSize(), 80U) << "a view of the first slot";
        EXPECT_EQ(made.getLightBufferData().size(), 16U * c.elements);
    }
    caps().uboOffsetAlignment = 1;
}

TEST_F(AdditiveLightTest, SeventeenLightsGrowTheBufferToThirtyTwoSlotsAndReplaceTheView) {
    std::vector<const scene::Light *> valid;
    // Sixteen lights fill the first buffer exactly, so this gather must neither grow it nor
    // replace the view. Light i sits at z = i, which later identifies its slot; most of them are
    // too far away to touch the box, yet they take a slot all the same.
    for (int i = 0; i < 16; ++i) valid.push_back(point(Vec3(0.0F, 0.0F, static_cast<float>(i))));
    gfx::Buffer *view = queue->getFirstLightBufferView();
    // The journal finds the name by the buffer's address. It is not set again after the growth, so
    // the later "update lights 2560" also shows that the buffer was resized in place, while the
    // view over it was replaced.
    commands->names = {{queue->getLightBuffer(), "lights"}};
    gather(valid);
    EXPECT_EQ(queue->getLightBufferCount(), 16U);
    EXPECT_EQ(queue->getFirstLightBufferView(), view);
    EXPECT_EQ(std::count(commands->calls.begin(), commands->calls.end(), "update lights 1280"), 1)
        << "all slots in one update";

    valid.push_back(point(Vec3(0.0F, 0.0F, 16.0F)));
    gather(valid);
    EXPECT_EQ(queue->getLightBufferCount(), 32U);
    EXPECT_EQ(queue->getLightBuffer()->getSize(), 32U * 80U);
    EXPECT_EQ(queue->getLightBufferData().size(), 32U * 20U);
    EXPECT_NE(queue->getFirstLightBufferView(), view);
    EXPECT_EQ(std::count(commands->calls.begin(), commands->calls.end(), "update lights 2560"), 1);
    EXPECT_EQ(slot(16)[2], 16.0F) << "the seventeenth light's slot";
    // Growing the buffer is not enough: a sub-model's set that still held the old view would read
    // the wrong memory, so the gather has to bind the new one.
    EXPECT_EQ(box->getSubModels()[0]->getDescriptorSet()->getBuffer(UBOForwardLight::BINDING, 0),
              queue->getFirstLightBufferView())
        << "the lit sub-model reads the new view";
}

// Pins the layout of a slot: position in floats 0 to 2, a number for the light type in 3, colour
// in 4 to 6, intensity in 7, and from 8 on values that depend on the type. A second gather checks
// the values that change with HDR and with the kind of shadows.
TEST_F(AdditiveLightTest, EachLightTypeFillsItsSlot) {
    auto *sphere = lightAt<scene::SphereLight>(Vec3(1.0F, 2.0F, 3.0F), 4.0F);
    sphere->setSize(0.5F);
    auto *pointLight = point(Vec3(-1.0F, 0.0F, 0.0F), 2.0F);
    pointLight->setColor(Vec3(0.5F, 0.25F, 1.0F));
    pointLight->setLuminanceHDR(3.0F);
    pointLight->setLuminanceLDR(0.75F);
    auto *spot = lightAt<scene::SpotLight>(Vec3(0.0F, 3.0F, 0.0F), 6.0F);
    spot->setSpotAngle(1.0F);
    spot->setAngleAttenuationStrength(0.25F);
    spot->setShadowEnabled(true);
    // lightAt() updated the light before the angle was set, so it is updated again here. The angle
    // of 1 is stored as the cosine of its half, cos(0.5), in float 10.
    spot->update();
    IntrusivePtr<scene::RangedDirectionalLight> ranged(new scene::RangedDirectionalLight());
    ranged->initialize();
    ranged->setNode(nodeAt(Vec3(0.0F, 1.0F, 0.0F)));
    // nodes.back() is the node made on the line before. The light takes its extent from this
    // scale, and the slot holds half of it: (2, 4, 6) becomes 1, 2, 3 in floats 16 to 18.
    nodes.back()->setScale(Vec3(2.0F, 4.0F, 6.0F));
    ranged->update();
    lights.emplace_back(ranged.get());

    IntrusivePtr<scene::ShadowsInfo> shadows(new scene::ShadowsInfo());
    shadows->storeEnabled(true);
    shadows->storeType(scene::ShadowType::SHADOW_MAP);
    shadows->activate(data()->getShadows());
    // The order here gives the slot numbers in the `light` column of the table below.
    gather({sphere, pointLight, spot, ranged.get()});
    const float exposure = camera->getExposure();
    const struct {
        const char *what;
        uint32_t light;
        std::vector<std::pair<int, float>> floats;
    } cases[] = {
        {"sphere", 0, {{0, 1.0F}, {1, 2.0F}, {2, 3.0F}, {3, 1.0F}, {8, 0.5F}, {9, 4.0F}, {10, 0.0F}, {11, 0.0F}}},
        {"point", 1,
         {{0, -1.0F}, {3, 3.0F}, {4, 0.5F}, {5, 0.25F}, {6, 1.0F}, {7, 3.0F * exposure * 10000.0F}, {8, 0.0F}, {9, 2.0F}}},
        {"spot", 2,
         {{1, 3.0F}, {3, 2.0F}, {9, 6.0F}, {10, std::cos(0.5F)}, {11, 1.0F}, {16, 0.0F}, {17, 0.0F}, {18, 0.0F},
          {19, 0.25F}}},
        {"ranged directional", 3, {{1, 1.0F}, {3, 4.0F}, {11, 0.0F}, {15, 0.0F}, {16, 1.0F}, {17, 2.0F}, {18, 3.0F}, {19, 0.0F}}},
    };
    for (const auto &c : cases) {
        for (const auto &[index, value] : c.floats) EXPECT_FLOAT_EQ(slot(c.light)[index], value) << c.what << " float " << index;
    }
    const Vec3 &direction = spot->getDirection();
    EXPECT_EQ(std::vector<float>(slot(2) + 12, slot(2) + 15), (std::vector<float>{direction.x, direction.y, direction.z}));
    const Vec3 &right = ranged->getRight();
    EXPECT_EQ(std::vector<float>(slot(3) + 8, slot(3) + 11), (std::vector<float>{right.x, right.y, right.z}));

    // LDR replaces the exposure-scaled intensity with the light's own LDR luminance, and planar
    // shadows clear the spot light's flag although its shadow is still enabled.
    data()->setHDR(false);
    shadows->storeType(scene::ShadowType::PLANAR);
    shadows->activate(data()->getShadows());
    gather({sphere, pointLight, spot, ranged.get()});
    EXPECT_FLOAT_EQ(slot(1)[7], 0.75F) << "LDR intensity";
    EXPECT_FLOAT_EQ(slot(2)[11], 0.0F) << "no shadow flag with planar shadows";
    data()->setHDR(true);
}

// Two lights touching a model whose pass is drawn one sub-model at a time draw it twice, each with its own global
// set and the offset of its slot; a light away from the model draws nothing.
TEST_F(AdditiveLightTest, TwoTouchingLightsDrawTheModelTwiceWithTheirSlotsOffsets) {
    // With range 1, `near` is 0.5 from the box and `above` is 1.2 - 0.5 = 0.7, so both touch it.
    // `far` stands between them in the list to show that a light that draws nothing still uses
    // slot 1, which makes the offsets 0 and 2 * stride.
    const scene::Light *near = point(Vec3(1.0F, 0.0F, 0.0F));
    const scene::Light *far = point(Vec3(10.0F, 0.0F, 0.0F));
    const scene::Light *above = point(Vec3(0.0F, 1.2F, 0.0F));
    gather({near, far, above});
    ASSERT_EQ(queue->getLightPasses().size(), 1U);
    EXPECT_EQ(queue->getLightPasses()[0].lights, (std::vector<const scene::Light *>{near, above}));
    const uint32_t stride = queue->getLightBufferStride();
    EXPECT_EQ(offsetsOfFirstPass(), (std::vector<uint32_t>{0, 2 * stride}));
    EXPECT_EQ(queue->getLightOffsets(), (std::vector<uint32_t>{0, stride, 2 * stride}));

    GlobalDSManager *manager = pipeline->getGlobalDSManager();
    scene::SubModel *subModel = box->getSubModels()[0].get();
    // Objects without a name are journalled as "?", as the pipeline state is below.
    commands->names = {{manager->getOrCreateDescriptorSet(near), "near"},
                       {manager->getOrCreateDescriptorSet(above), "above"},
                       {subModel->getDescriptorSet(), "local"},
                       {subModel->getPass(1)->getDescriptorSet(), "material"},
                       {subModel->getInputAssembler(), "box"}};
    const std::string g = std::to_string(pipeline->getPipelineUBO()->currentCameraOffset());
    // The state, the material set and the input assembler are bound once for the model. Between
    // the two draws only set 0, the light's global set at the camera's offset, and set 2, the
    // local set at the light's slot, change.
    const std::vector<std::string> expected{"pso ?",
                                            "set 1 material",
                                            "ia box",
                                            "set 0 near " + g,
                                            "set 2 local 0",
                                            "draw 0",
                                            "set 0 above " + g,
                                            "set 2 local " + std::to_string(2 * stride),
                                            "draw 0"};
    EXPECT_EQ(record(), expected);
    EXPECT_EQ(subModel->getDescriptorSet()->getBuffer(UBOForwardLight::BINDING, 0), queue->getFirstLightBufferView());
}

TEST_F(AdditiveLightTest, WhichModelsAndSubModelsTheLightsReach) {
    const scene::Light *near = point(Vec3(1.0F, 0.0F, 0.0F));
    const scene::Light *far = point(Vec3(10.0F, 0.0F, 0.0F));
    scene::PointLight *hidden = point(Vec3(1.0F, 0.0F, 0.0F));
    // The mask holds every layer except the node's, so this light is turned away by visibility
    // although it stands where `near` does.
    hidden->setVisibility(~node->getLayer());

    // A model without bounds: every light whose visibility covers its layer.
    IntrusivePtr<scene::Model> unbounded(new scene::Model());
    unbounded->setNode(node.get());
    unbounded->initSubModel(0, mesh->getRenderingSubMeshes()[0], lit.get());
    gather({near, far, hidden}, {unbounded.get()});
    const uint32_t stride = queue->getLightBufferStride();
    EXPECT_EQ(offsetsOfFirstPass(), (std::vector<uint32_t>{0, stride})) << "all but the hidden light";

    // Only the second sub-model has a forward-add pass.
    IntrusivePtr<scene::Model> second(new scene::Model());
    // The sub-model without an additive pass comes first, so a queue that looked only at index 0
    // would find nothing.
    second->setNode(node.get());
    second->initSubModel(0, mesh->getRenderingSubMeshes()[0], material.get());
    second->initSubModel(1, mesh->getRenderingSubMeshes()[0], lit.get());
    gather({near}, {second.get()});
    ASSERT_EQ(queue->getLightPasses().size(), 1U);
    EXPECT_EQ(queue->getLightPasses()[0].subModel.get(), second->getSubModels()[1].get());
    EXPECT_EQ(queue->getLightPasses()[0].pass, second->getSubModels()[1]->getPass(1));

    // A sub-model whose first pass blends gets no additive light.
    IntrusivePtr<Material> blended = materialOf("blended", {passOf("box-colour", nullptr, true), passOf("add", "forward-add")});
    // The additive pass is the same as before; only the blending first pass differs, so that alone
    // empties the list.
    box->setSubModelMaterial(0, blended.get());
    gather({near});
    EXPECT_TRUE(queue->getLightPasses().empty());
    box->setSubModelMaterial(0, lit.get());

    // A model without a node is lit by no light, and nothing is dereferenced for it.
    IntrusivePtr<scene::Model> nodeless(new scene::Model());
    nodeless->initSubModel(0, mesh->getRenderingSubMeshes()[0], lit.get());
    gather({near, far}, {nodeless.get()});
    EXPECT_TRUE(queue->getLightPasses().empty());
    EXPECT_TRUE(record().empty());
    EXPECT_EQ(queue->getLights().size(), 2U) << "the lights keep their slots";
}

TEST_F(AdditiveLightTest, InstancedPassesGoToTheInstancedQueueOfTheirLight) {
    scene::Pass *add = box->getSubModels()[0]->getPass(1);
    add->getDefines()["USE_INSTANCING"] = true;
    // Changing a define does not change the batching scheme by itself; it is worked out again
    // here.
    add->updateBatchingScheme();
    ASSERT_EQ(add->getBatchingScheme(), 1U);
    // `far` comes first so that the light that reaches the box has index 1. Instanced queue 0 then
    // exists but stays empty, and the pass must be found in queue 1, with the instanced buffer of
    // that same index.
    const scene::Light *far = point(Vec3(10.0F, 0.0F, 0.0F));
    const scene::Light *near = point(Vec3(1.0F, 0.0F, 0.0F));
    gather({far, near});
    EXPECT_TRUE(queue->getLightPasses().empty());
    ASSERT_EQ(queue->getInstancedQueues().size(), 2U) << "queues up to the light's index";
    EXPECT_TRUE(queue->getInstancedQueues()[0]->empty());
    ASSERT_EQ(queue->getInstancedQueues()[1]->getQueue().size(), 1U);
    EXPECT_EQ(queue->getInstancedQueues()[1]->getQueue()[0], add->getInstancedBuffer(1));
}

// Every valid light's own global set gets its shadow block; a spot light's also its map when it has one.
TEST_F(AdditiveLightTest, EachLightsSetGetsItsShadowBlockAndASpotLightsSetItsMap) {
    IntrusivePtr<scene::ShadowsInfo> shadows(new scene::ShadowsInfo());
    shadows->storeEnabled(true);
    shadows->storeType(scene::ShadowType::SHADOW_MAP);
    shadows->activate(data()->getShadows());
    auto *spot = lightAt<scene::SpotLight>(Vec3(0.0F, 3.0F, 0.0F), 6.0F);
    spot->setShadowEnabled(true);
    const scene::Light *pointLight = point(Vec3(1.0F, 0.0F, 0.0F));
    GlobalDSManager *manager = pipeline->getGlobalDSManager();
    // Any framebuffer with a colour texture will do as the map, since only the identity of that
    // texture is compared.
    gfx::Framebuffer *map = camera->getWindow()->getFramebuffer();
    data()->setShadowFramebuffer(spot, map);
    // The sets are created before the gather so that their shadow buffers can be named in the
    // journal. The queue must then update these same buffers, once for each light.
    gfx::DescriptorSet *spotSet = manager->getOrCreateDescriptorSet(spot);
    gfx::DescriptorSet *pointSet = manager->getOrCreateDescriptorSet(pointLight);
    commands->names = {{spotSet->getBuffer(UBOShadow::BINDING, 0), "spot-shadow"},
                       {pointSet->getBuffer(UBOShadow::BINDING, 0), "point-shadow"}};
    gather({spot, pointLight});
    for (const char *update : {"update spot-shadow 256", "update point-shadow 256"}) {
        EXPECT_EQ(std::count(commands->calls.begin(), commands->calls.end(), update), 1) << update;
    }
    EXPECT_EQ(spotSet->getTexture(SPOTSHADOWMAP::BINDING, 0), map->getColorTextures()[0]);
    EXPECT_NE(pointSet->getTexture(SPOTSHADOWMAP::BINDING, 0), map->getColorTextures()[0]);
    // The entry is keyed by the light's pointer, so it is removed while the light is still alive.
    data()->eraseShadowFramebuffer(spot);
}

} // namespace
} // namespace qz::pipeline
