// Models and sub-models on the recording device behind the stand-in pipeline: the local block a render scene
// uploads as the model's node moves (and not in a still frame), the macro patches, script-implemented models
// through their events, sub-model slots, bounds, the pass-count limit and the per-instance attribute block.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "gi/LightProbe.h"
#include "gi/SH.h"
#include "math/Mat4.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ModelFixtures.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"

namespace qz {
namespace {

using gfx::test::captureLog;
using gfx::test::RecordingBuffer;
using scene::IMacroPatch;
using scene::Model;
using scene::RenderScene;
using scene::SubModel;

// Runs models through scene updates and reads what arrived in recording buffers, both as a count
// of uploads and as floats. The fixture supplies the sub-mesh, the materials and a scene; modelAt
// puts a model on a node of its own, and nextFrame updates the scene with a new stamp before it
// clears the nodes' changed flags, which is what makes the following frame a still one. floatsOf
// counts its offset and length in floats, so float 12 is byte 48, and the caller has to know that
// the buffer holds that much. SubModelTest reuses the fixture for sub-models without a model or
// scene.
std::vector<float> floatsOf(const RecordingBuffer &buffer, uint32_t first, uint32_t count) {
    std::vector<float> out(count);
    std::memcpy(out.data(), buffer.contents.data() + first * 4, count * 4);
    return out;
}

class ModelTest : public pipeline::test::RootWithUnlitProgram {
protected:
    ModelTest() : RootWithUnlitProgram("model-effect") {}

    void SetUp() override {
        RootWithUnlitProgram::SetUp();
        // Three vertices of three 4-byte floats: 3 * 12 = 36 bytes with a stride of 12.
        vertices = device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 36, 12});
        subMesh = new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGB32F}},
                                       gfx::PrimitiveMode::TRIANGLE_LIST);
    }
    void TearDown() override {
        // The scene goes first, then the materials, the sub-mesh and its vertex buffer that its
        // models draw with, and the base fixture, which has the device, last.
        scene.destroy();
        materials.clear();
        subMesh = nullptr;
        vertices = nullptr;
        RootWithUnlitProgram::TearDown();
    }

    Material *material(uint32_t passCount = 1) {
        std::vector<IPassInfoFull> passes(passCount);
        for (IPassInfoFull &pass : passes) pass.program = "unlit";
        // Replaces the technique of the one effect, so each call sets the pass count for the
        // material made right after it.
        effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
        return qz::test::keptMaterial(effect.get(), materials);
    }

    // A model following a node at `position`, with one sub-model, in the scene.
    IntrusivePtr<Model> modelAt(const Vec3 &position) {
        // The false only leaves out an extra setEnabled(true): the first initSubModel of a model
        // enables it already, so these models are transformed and uploaded from their first frame.
        return qz::test::modelOnNewNode(scene, position, subMesh.get(), material(), false);
    }

    // One frame of the scene: an update with the next stamp, then the nodes' changed flags cleared.
    void nextFrame() {
        // The stamp is raised first, so the first frame has stamp 1 and differs from the 0 of a
        // model never updated. The flags are cleared after the update because the update reads
        // them; tests that call scene.update directly leave them set.
        scene.update(++stamp);
        Node::resetHasChangedFlags();
    }

    std::vector<IntrusivePtr<Material>> materials;
    IntrusivePtr<gfx::Buffer> vertices;
    IntrusivePtr<RenderingSubMesh> subMesh;
    RenderScene scene;
    uint32_t stamp = 0; // the stamp of the last frame
};

TEST_F(ModelTest, TheLocalBlockFollowsTheNodeAndAStillFrameUploadsNothing) {
    IntrusivePtr<Model> model = modelAt(Vec3(1.0F, 2.0F, 3.0F));
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(local->info.usage), 0x12U);
    EXPECT_EQ(static_cast<uint32_t>(local->info.memUsage), 1U);
    EXPECT_EQ(static_cast<uint32_t>(local->info.flags), 0U) << "the model hands its bytes: no staging copy";
    // 224 bytes are 56 floats, numbered 0 to 55 in the tests below.
    EXPECT_EQ(local->getSize(), 224U);
    // The sub-model's set binds the model's own buffer, so one upload serves what draws with that
    // set.
    EXPECT_EQ(model->getSubModels()[0]->getDescriptorSet()->getBuffer(0, 0), local);
    // The world-bound block and set serve occlusion queries, which the pipeline does not run.
    EXPECT_EQ(model->getWorldBoundBuffer(), nullptr);
    EXPECT_EQ(model->getSubModels()[0]->getWorldBoundDescriptorSet(), nullptr);

    struct Frame {
        const char *what;
        bool move;
        // Set on the node only when move is true; otherwise it is just the position still expected
        // in the block.
        Vec3 position;
        // The total since the start, not the uploads of this frame.
        int uploads;
    };
    const std::vector<Frame> frames = {
        {"first frame", false, Vec3(1.0F, 2.0F, 3.0F), 1},
        {"still frame", false, Vec3(1.0F, 2.0F, 3.0F), 1},
        {"after a move", true, Vec3(-4.0F, 5.5F, 6.0F), 2},
        {"still again", false, Vec3(-4.0F, 5.5F, 6.0F), 2},
    };
    for (const Frame &frame : frames) {
        if (frame.move) model->getTransform()->setPosition(frame.position);
        nextFrame();
        ASSERT_EQ(local->updates, frame.uploads) << frame.what;
        ASSERT_EQ(local->contents.size(), 224U) << frame.what;
        // Floats 12 to 14 open the fourth column of the world matrix, its translation.
        EXPECT_EQ(floatsOf(*local, 12, 3), (std::vector<float>{frame.position.x, frame.position.y, frame.position.z}))
            << frame.what;
        // Neither probe id is set yet, so the last two are -1.
        EXPECT_EQ(floatsOf(*local, 36, 4), (std::vector<float>{0.0F, 0.0F, -1.0F, -1.0F})) << frame.what;
        EXPECT_EQ(floatsOf(*local, 0, 1)[0], 1.0F) << frame.what;
        EXPECT_EQ(floatsOf(*local, 31, 1)[0], 1.0F) << frame.what; // inverse transpose, last element
        EXPECT_EQ(floatsOf(*local, 28, 3), (std::vector<float>{0.0F, 0.0F, 0.0F})) << frame.what;
    }
    EXPECT_EQ(model->getUpdateStamp(), stamp);

    // Probe ids land in the bias vector's last two floats at the next upload.
    model->setReflectionProbeId(5);
    // The node has not moved, so the block has to be marked stale for the next update to write the
    // id.
    model->invalidateLocalData();
    scene.update(++stamp);
    EXPECT_EQ(floatsOf(*local, 36, 4), (std::vector<float>{0.0F, 0.0F, 5.0F, -1.0F}));

    // A disabled model is neither transformed nor uploaded.
    model->setEnabled(false);
    model->getTransform()->setPosition(Vec3(9.0F, 9.0F, 9.0F));
    scene.update(++stamp);
    // Two uploads from the frames above and one for the probe id; the move of the disabled model
    // adds none.
    EXPECT_EQ(local->updates, 3);
}

// Floats 0-39 of the local block: the world matrix, its inverse transpose without translation (normals scale by the
// inverse of the node's scale), the lightmap's UV parameters and the shadow bias; a world matrix without inverse
// gives the identity in place of the inverse transpose.
TEST_F(ModelTest, TheLocalBlocksHeadHoldsTheWorldMatrixItsInverseTransposeAndTheLightmapsParameters) {
    IntrusivePtr<Model> model = modelAt(Vec3(1.0F, 2.0F, 3.0F));
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    ASSERT_NE(local, nullptr);
    // The parameters are kept even though no texture comes with them.
    model->initLightingmap(nullptr, Vec4(0.25F, 0.5F, 0.125F, 0.75F));
    const struct {
        const char *what;
        Vec3 scale;
        std::vector<float> world;   // column by column
        std::vector<float> inverse; // the inverse transpose, column by column
    } cases[] = {
        {"scaled by 2, 4 and 0.5", {2.0F, 4.0F, 0.5F},
         {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5F, 0, 1, 2, 3, 1},
         {0.5F, 0, 0, 0, 0, 0.25F, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"flattened to no depth", {1.0F, 1.0F, 0.0F},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"unscaled", {1.0F, 1.0F, 1.0F},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        // Changing the scale marks the node as changed, which is what gets the block uploaded in
        // each case.
        model->getTransform()->setScale(c.scale);
        nextFrame();
        ASSERT_EQ(local->contents.size(), 224U) << c.what;
        EXPECT_EQ(floatsOf(*local, 0, 16), c.world) << c.what;
        // For the first case the diagonal 2, 4, 0.5 turns into 1/2, 1/4 and 2, and the translation
        // 1, 2, 3 into zeros. A scale of 0 in z makes the determinant 0, so there is no inverse to
        // write.
        EXPECT_EQ(floatsOf(*local, 16, 16), c.inverse) << c.what;
        EXPECT_EQ(floatsOf(*local, 32, 4), (std::vector<float>{0.25F, 0.5F, 0.125F, 0.75F})) << c.what;
        EXPECT_EQ(floatsOf(*local, 36, 4), (std::vector<float>{0.0F, 0.0F, -1.0F, -1.0F})) << c.what;
    }
}

// A model never given a light map has none and writes zeros as its UV parameters; one given a light map keeps
// the parameters it was last given, the texture too.
TEST_F(ModelTest, AModelWithoutALightmapWritesZeroLightmapParameters) {
    IntrusivePtr<Model> model = modelAt(Vec3(1.0F, 2.0F, 3.0F));
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(model->getLightmap(), nullptr);
    EXPECT_EQ(model->getLightmapUVParam(), Vec4(0.0F, 0.0F, 0.0F, 0.0F));
    nextFrame();
    ASSERT_EQ(local->contents.size(), 224U);
    EXPECT_EQ(floatsOf(*local, 32, 4), (std::vector<float>{0.0F, 0.0F, 0.0F, 0.0F}));

    model->initLightingmap(nullptr, Vec4(0.5F, 0.25F, 2.0F, 4.0F));
    model->initLightingmap(nullptr, Vec4(1.0F, 0.5F, 0.25F, 0.125F));
    EXPECT_EQ(model->getLightmap(), nullptr);
    EXPECT_EQ(model->getLightmapUVParam(), Vec4(1.0F, 0.5F, 0.25F, 0.125F));
    // The node is still after the last frame, so the new parameters wait for the block to be
    // marked stale.
    model->invalidateLocalData();
    nextFrame();
    EXPECT_EQ(floatsOf(*local, 32, 4), (std::vector<float>{1.0F, 0.5F, 0.25F, 0.125F}));
}

// Floats 40-55 of the local block describe the listed probes the model reflects and blends with; what no listed
// probe answers for keeps the floats of the upload before.
TEST_F(ModelTest, TheLocalBlockCarriesTheProbesItReflects) {
    IntrusivePtr<Model> model = modelAt(Vec3(0.0F, 0.0F, 0.0F));
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    ASSERT_NE(local, nullptr);

    // Two nodes per probe, the probe's own and its camera's. Declared before the probes, the
    // vector is destroyed after them.
    std::vector<IntrusivePtr<Node>> nodes;
    const auto probeAt = [&](int32_t id, const Vec3 &at, const Vec3 &size, int32_t type) {
        auto probe = std::make_unique<scene::ReflectionProbe>(id);
        nodes.emplace_back(new Node("probe"));
        nodes.back()->setPosition(at);
        // A turn of 90 degrees about x takes the node's up axis from +y to +z, the normal (0, 0,
        // 1) expected of the planar probe.
        if (type == 1) nodes.back()->setEulerAngles(90.0F, 0.0F, 0.0F); // facing +z
        nodes.emplace_back(new Node("probe camera"));
        // The second to last node is the probe's and the last one the camera's, in the order they
        // were just added.
        probe->initialize(nodes[nodes.size() - 2], nodes.back());
        probe->setSize(size);
        probe->setProbeType(type);
        // Enabling lists the probe, which is how the model finds it by id.
        probe->enable();
        return probe;
    };
    auto cube = probeAt(21, {1, 2, 3}, {4, 5, 6}, 0);
    auto mipped = probeAt(22, {-1, 0, 0}, {2, 2, 2}, 0);
    IntrusivePtr<TextureCube> cubemap(new TextureCube());
    cubemap->setMipmapLevel(3);
    mipped->setCubemap(cubemap); // not RGBE: no 1000
    auto planar = probeAt(23, {0, 7, 0}, {1, 1, 1}, 1);
    scene::ReflectionProbe unplaced(24);
    unplaced.enable(); // listed before it has a node

    using F = std::vector<float>;
    struct Step {
        const char *what;
        int32_t probe, blend;
        uint32_t type;
        float weight;
        // For a cube probe, 40-42 are its position and 44-46 its size, with the mip count in 47,
        // plus 1000 for RGBE: 1 + 1000 = 1001 for probe 21, and 3 for probe 22. Floats 48-55
        // repeat this for the blend probe, with the blend weight in 51.
        F floats; // 40-55
    };
    // The steps build on each other, since floats that no probe answers for stay as the step
    // before left them. With type 3 and blend id 99 the weight remains 0.25 although 0.5 was set;
    // with type 4 it becomes 0.75 and the blend position turns to zeros, while 52-55 stay.
    // Reordering the steps changes the expected rows.
    const Step steps[] = {
        {"no probe listed under -1", -1, -1, 1, 0.0F, F(16, 0.0F)},
        {"a cube probe without cube map captures RGBE", 21, -1, 1, 0.0F,
         {1, 2, 3, 0, 4, 5, 6, 1001, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an id nobody has keeps the floats", 99, -1, 1, 0.0F, {1, 2, 3, 0, 4, 5, 6, 1001, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a probe without a node keeps them too", 24, -1, 1, 0.0F,
         {1, 2, 3, 0, 4, 5, 6, 1001, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"blending with a listed probe", 21, 22, 3, 0.25F, {1, 2, 3, 0, 4, 5, 6, 1001, -1, 0, 0, 0.25F, 2, 2, 2, 3}},
        {"type 3 without its blend probe keeps the blend floats", 22, 99, 3, 0.5F,
         {-1, 0, 0, 0, 2, 2, 2, 3, -1, 0, 0, 0.25F, 2, 2, 2, 3}},
        {"type 4 without its blend probe writes the weight alone", 22, 99, 4, 0.75F,
         {-1, 0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0.75F, 2, 2, 2, 3}},
        {"a planar probe gives its normal", 23, 21, 1, 0.0F, {0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0.75F, 2, 2, 2, 3}},
    };
    for (const Step &step : steps) {
        model->setReflectionProbeType(step.type);
        model->setReflectionProbeId(step.probe);
        model->setReflectionProbeBlendId(step.blend);
        model->setReflectionProbeBlendWeight(step.weight);
        // The node does not move between steps, so each one has to ask for the upload itself.
        model->invalidateLocalData();
        scene.update(++stamp);
        const F got = floatsOf(*local, 40, 16);
        for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], step.floats[i], 1e-5F) << step.what << ", float " << 40 + i;
    }

    cube.reset(); // leaves the registry
    model->setReflectionProbeId(21);
    model->invalidateLocalData();
    scene.update(++stamp);
    // The 0 was left by the planar probe, whose normal has x = 0.
    EXPECT_NEAR(floatsOf(*local, 40, 1)[0], 0.0F, 1e-6F) << "a probe that went is not read (it would write 1)";
    unplaced.disable();
    mipped->disable();
    planar->disable();
}

TEST_F(ModelTest, MacroPatchesFollowTheTableOrder) {
    IntrusivePtr<Texture2D> lightmap(new Texture2D());
    struct Case {
        const char *what;
        bool receiveShadow;
        bool useLightProbe;
        uint32_t probeType;
        bool withLightmap;
        bool receiveDirLight;
        std::vector<IMacroPatch> expected;
    };
    // Shadow, light probe and lightmap patches appear only when switched on. The reflection probe
    // type is listed even when it is 0, and the directional light patch holds the opposite of
    // receiveDirLight.
    const std::vector<Case> cases = {
        {"defaults after initialize", true, false, 0, false, true,
         {{"QZ_RECEIVE_SHADOW", true}, {"QZ_USE_REFLECTION_PROBE", 0}, {"QZ_DISABLE_DIRECTIONAL_LIGHT", false}}},
        {"everything", true, true, 3, true, false,
         {{"QZ_RECEIVE_SHADOW", true},
          {"QZ_USE_LIGHT_PROBE", true},
          {"QZ_USE_REFLECTION_PROBE", 3},
          {"QZ_USE_LIGHTMAP", 1},
          {"QZ_DISABLE_DIRECTIONAL_LIGHT", true}}},
        {"nothing optional", false, false, 4, false, true,
         {{"QZ_USE_REFLECTION_PROBE", 4}, {"QZ_DISABLE_DIRECTIONAL_LIGHT", false}}},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Model> model(new Model());
        // No sub-model is needed: initialize sets the defaults, and the patches come from the
        // model's own settings.
        model->initialize();
        model->setReceiveShadow(c.receiveShadow);
        model->setUseLightProbe(c.useLightProbe);
        model->setReflectionProbeType(c.probeType);
        model->setReceiveDirLight(c.receiveDirLight);
        if (c.withLightmap) model->initLightingmap(lightmap.get(), Vec4());
        EXPECT_EQ(model->getMacroPatches(0), c.expected) << c.what;
    }

    // The sub-model keeps its patches sorted by name.
    IntrusivePtr<Model> model = modelAt(Vec3());
    const std::vector<IMacroPatch> &patches = model->getSubModels()[0]->getPatches();
    ASSERT_EQ(patches.size(), 3U);
    // By name, DISABLE comes before RECEIVE and USE, while the model lists the directional light
    // last.
    EXPECT_EQ(patches[0].name, "QZ_DISABLE_DIRECTIONAL_LIGHT");
    EXPECT_EQ(patches[1].name, "QZ_RECEIVE_SHADOW");
    EXPECT_EQ(patches[2].name, "QZ_USE_REFLECTION_PROBE");
}

// Sub-models with equal patches share one list; a sub-model given other patches gets its own and the others keep
// theirs, also once the first is gone.
TEST_F(ModelTest, EqualPatchListsAreSharedAndAChangeTouchesOnlyItsSubModel) {
    IntrusivePtr<Model> first = modelAt(Vec3());
    IntrusivePtr<Model> second = modelAt(Vec3(1.0F, 0.0F, 0.0F));
    scene::SubModel *a = first->getSubModels()[0].get();
    scene::SubModel *b = second->getSubModels()[0].get();
    // Compares addresses: the two sub-models refer to the same list object, not merely to equal
    // ones.
    EXPECT_EQ(&a->getPatches(), &b->getPatches());
    // A copy of the contents, so that a change made through the shared list would show.
    const std::vector<IMacroPatch> before = b->getPatches();

    a->onMacroPatchesStateChanged({{"QZ_USE_LIGHTMAP", int32_t{1}}, {"QZ_RECEIVE_SHADOW", true}});
    ASSERT_EQ(a->getPatches().size(), 2U);
    // The list was handed over with the lightmap first and comes back sorted by name.
    EXPECT_EQ(a->getPatches()[0].name, "QZ_RECEIVE_SHADOW");
    EXPECT_EQ(b->getPatches(), before);

    // The scene and the test each hold the first model, so both have to let go before it is gone;
    // the pointer a is not used after this.
    scene.removeModel(first.get());
    first->destroy();
    first = nullptr;
    EXPECT_EQ(b->getPatches(), before);
}

TEST_F(ModelTest, AScriptImplementedModelRunsItsEventsAndReentersTheEnginePathOnce) {
    IntrusivePtr<Model> model = modelAt(Vec3(1.0F, 0.0F, 0.0F));
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    ASSERT_NE(local, nullptr);
    // With this type the model raises events for its operations instead of running the engine's
    // own code.
    model->setType(3);
    EXPECT_TRUE(model->isModelImplementedInJS());

    // No listeners: no patches, no upload.
    EXPECT_TRUE(model->getMacroPatches(0).empty());
    model->updateUBOs(1);
    EXPECT_EQ(local->updates, 0);
    // Without a listener the update does nothing at all, so even the stamp stays at 0.
    EXPECT_EQ(model->getUpdateStamp(), 0U);

    // A listener that behaves as the bindings' does: flag the call, then call the native operation back.
    int scriptCalls = 0;
    model->getEventTarget().addEventListener<Model::UpdateUBO>([&](Model *target, uint32_t stamp) {
        ++scriptCalls;
        // The flag sends the next call down the engine's path. Without it updateUBOs would raise
        // the event again and this listener would call itself without end.
        target->setCalledFromJS(true);
        target->updateUBOs(stamp);
    });
    model->getEventTarget().addEventListener<Model::GetMacroPatches>(
        [](Model * /*target*/, int32_t index, std::vector<IMacroPatch> *out) {
            out->push_back({"SCRIPT_PATCH", index});
        });
    model->updateUBOs(7);
    EXPECT_EQ(scriptCalls, 1);
    EXPECT_EQ(local->updates, 1);
    EXPECT_EQ(model->getUpdateStamp(), 7U);
    // The flag counts for one call and is cleared by it, so the next update goes to the script
    // again.
    EXPECT_FALSE(model->isCalledFromJS());
    EXPECT_EQ(model->getMacroPatches(2), (std::vector<IMacroPatch>{{"SCRIPT_PATCH", 2}}));
    EXPECT_FALSE(model->isCalledFromJS());
}

TEST_F(ModelTest, SubModelSlotsAreReusedAndTheSceneListsWhatWasAdded) {
    IntrusivePtr<Model> model(new Model());
    // Slot 3 of an empty model grows the list to four entries, and the ones before it stay null.
    // Code that walks the sub-models has to expect such gaps.
    model->initSubModel(3, subMesh.get(), material());
    ASSERT_EQ(model->getSubModels().size(), 4U);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(model->getSubModels()[i], nullptr) << i;
    SubModel *first = model->getSubModels()[3].get();
    const int32_t id = first->getId();
    EXPECT_EQ(first->getOwner(), model.get());
    // The slot is set up again in the same object, so pointers to the sub-model and its id remain
    // good.
    model->initSubModel(3, subMesh.get(), material());
    EXPECT_EQ(model->getSubModels()[3].get(), first);
    EXPECT_EQ(first->getId(), id);
    EXPECT_TRUE(model->isEnabled() && model->isReceiveShadow() && model->isInited());
    // Ids grow with each new sub-model, so one made later has the greater id.
    IntrusivePtr<SubModel> next(new SubModel());
    EXPECT_GT(next->getId(), id);

    // Out-of-range slots change nothing.
    model->setSubModelMaterial(9, material());
    model->setSubModelMesh(-1, subMesh.get());

    scene.addModel(model.get());
    // The scene does not look for duplicates: a model added twice is listed twice, and each
    // removal takes out one entry.
    scene.addModel(model.get());
    EXPECT_EQ(scene.getModels().size(), 2U);
    scene.removeModel(model.get());
    EXPECT_EQ(scene.getModels().size(), 1U);
    // The first removal already clears the model's scene, although the second entry is still
    // listed.
    EXPECT_EQ(model->getScene(), nullptr);
    scene.removeModel(model.get());
    const std::string log = captureLog([&] { scene.removeModel(model.get()); });
    EXPECT_NE(log.find("Try to remove invalid model."), std::string::npos) << log;

    // destroy keeps the object usable; the first-time defaults apply again at the next initSubModel.
    model->destroy();
    EXPECT_TRUE(model->getSubModels().empty());
    EXPECT_EQ(model->getLocalBuffer(), nullptr);
    EXPECT_FALSE(model->isInited());
}

// Probes baked with coefficients that grow linearly with the probe's position: blending them at a point inside
// their tetrahedron gives the same function at the point, whichever order the tetrahedron lists its corners in.
std::vector<Vec3> linearCoefficients(const Vec3 &p) {
    std::vector<Vec3> c;
    for (int k = 1; k <= 9; ++k) {
        const auto f = static_cast<float>(k);
        // At (0.2, 0.3, 0.1) the first coefficient is (1.2, 2.9, -1.5): 1 + 0.2, 2 + 3 * 0.3 and
        // -(1 + 5 * 0.1). Each component depends on another axis, so mixed-up weights would show.
        c.emplace_back(f * (1.0F + p.x), f * (2.0F + 3.0F * p.y), -f * (1.0F + 5.0F * p.z));
    }
    return c;
}

TEST_F(ModelTest, TheSHBlockHoldsTheBakedProbesBlendedAtTheBoundsCentre) {
    // The scene's probe settings, activated into the pipeline's: its ringing factor and data go with them.
    IntrusivePtr<Scene> world(new Scene("probe-world"));
    gi::LightProbeInfo *info = world->getSceneGlobals()->getLightProbeInfo();
    ASSERT_NE(info, nullptr);
    // Set before activate, which carries the settings over to the pipeline.
    info->setReduceRinging(0.5F);
    IntrusivePtr<gi::LightProbesData> data(new gi::LightProbesData());
    // The four probes span one tetrahedron. A point inside it has x, y and z above 0 and a sum
    // below 1, and the probe at the origin weighs 1 - x - y - z.
    data->updateProbes({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    data->updateTetrahedrons();
    // Filled in after the tetrahedrons are built, which needs the probes' positions alone.
    for (gi::Vertex &probe : data->_probes) probe.coefficients = linearCoefficients(probe.position);
    info->setData(data.get());
    world->getSceneGlobals()->activate(world.get());
    gi::LightProbes *probes = pipeline->getPipelineSceneData()->getLightProbes();
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->getData(), data.get());
    EXPECT_EQ(probes->_reduceRinging, 0.5F);

    IntrusivePtr<Node> node(new Node("probed"));
    IntrusivePtr<Model> model(new Model());
    model->setNode(node.get());
    model->setTransform(node.get());
    // No data before the model uses probes, and clearing none uploads nothing.
    EXPECT_EQ(model->getLocalSHData().length(), 0U);
    model->clearSHUBOs();
    model->setUseLightProbe(true);
    // A small box centred on the node, so the centre of the bounds is the node's position.
    model->createBoundingShape(Vec3(-0.05F, -0.05F, -0.05F), Vec3(0.05F, 0.05F, 0.05F));
    model->initSubModel(0, subMesh.get(), material());
    scene.addModel(model.get());
    auto *shBuffer = dynamic_cast<RecordingBuffer *>(model->getLocalSHBuffer());
    ASSERT_NE(shBuffer, nullptr);
    // 112 bytes are 28 floats, the length of the model's own copy of the data.
    EXPECT_EQ(shBuffer->getSize(), 112U);
    ASSERT_EQ(model->getLocalSHData().length(), 28U);
    EXPECT_TRUE(model->showTetrahedron());

    const struct {
        const char *what;
        Vec3 position;
        int uploads;
    } frames[] = {
        {"first frame", Vec3(0.2F, 0.3F, 0.1F), 1},
        {"still frame", Vec3(0.2F, 0.3F, 0.1F), 1},
        {"moved inside", Vec3(0.1F, 0.15F, 0.6F), 2},
    };
    for (const auto &frame : frames) {
        node->setPosition(frame.position);
        nextFrame();
        ASSERT_EQ(shBuffer->updates, frame.uploads) << frame.what;
        // Blending gives the function's value at the point itself. In the first frame the weights
        // are 0.4, 0.2, 0.3 and 0.1, so the first x is 0.4 * 1 + 0.2 * 2 + 0.3 * 1 + 0.1 * 1 =
        // 1.2, as the function gives for x = 0.2.
        std::vector<Vec3> expectedCoefficients = linearCoefficients(frame.position);
        // The ringing factor is applied to the blended coefficients before they are packed, so the
        // expected values take the same two steps.
        gi::SH::reduceRinging(expectedCoefficients, 0.5F);
        std::vector<float> expected(28);
        ASSERT_TRUE(gi::SH::updateUBOData(expected, 0, expectedCoefficients));
        const std::vector<float> uploaded = floatsOf(*shBuffer, 0, 28);
        for (int i = 0; i < 28; ++i) {
            // The tolerance grows with the value, as the blended floats carry rounding errors in
            // proportion to their size.
            EXPECT_NEAR(uploaded[i], expected[i], 1e-4F * (1.0F + std::fabs(expected[i]))) << frame.what << " " << i;
            EXPECT_EQ(model->getLocalSHData().data()[i], uploaded[i]) << frame.what << " " << i;
        }
        EXPECT_EQ(uploaded[27], 0.0F) << frame.what;
        EXPECT_GE(model->getTetrahedronIndex(), 0) << frame.what;
        // Both positions lie between the four probes, so the index has to name an inner
        // tetrahedron.
        EXPECT_TRUE(probes->getData()->getTetrahedrons()[model->getTetrahedronIndex()].isInnerTetrahedron())
            << frame.what;
    }

    // Clearing zeroes the block and uploads it.
    model->clearSHUBOs();
    // Two uploads from the frames and one by the clearing itself, without a scene update.
    EXPECT_EQ(shBuffer->updates, 3);
    EXPECT_EQ(floatsOf(*shBuffer, 0, 28), std::vector<float>(28, 0.0F));
}

TEST_F(ModelTest, AModelOutlivingItsRenderSceneNamesNone) {
    IntrusivePtr<Model> model(new Model());
    IntrusivePtr<Model> moved(new Model());
    IntrusivePtr<RenderScene> other(new RenderScene());
    {
        IntrusivePtr<RenderScene> gone(new RenderScene());
        gone->addModel(model.get());
        gone->addModel(moved.get());
        // The first scene still lists this model when it goes at the end of the block. A scene on
        // its way out clears only the models that name it, so this one keeps the other scene.
        other->addModel(moved.get()); // now names the other scene
        EXPECT_EQ(model->getScene(), gone.get());
    }
    EXPECT_EQ(model->getScene(), nullptr);
    EXPECT_EQ(moved->getScene(), other.get());
}

TEST_F(ModelTest, BoundsNeedBothPointsAndASharedBoxFollowsTheTransform) {
    IntrusivePtr<Model> model = modelAt(Vec3(10.0F, 0.0F, 0.0F));
    // With one of the two corners missing, no bounds are made.
    model->createBoundingShape(Vec3(-1.0F, -1.0F, -1.0F), std::nullopt);
    EXPECT_EQ(model->getWorldBounds(), nullptr);
    EXPECT_EQ(model->getModelBounds(), nullptr);

    IntrusivePtr<geometry::AABB> box(new geometry::AABB(0.0F, 0.0F, 0.0F, 1.0F, 2.0F, 3.0F));
    // The box is shared, not copied: the scene update writes the world bounds into this very
    // object, as the reads of box below rely on.
    model->setBounds(box.get());
    EXPECT_EQ(model->getWorldBounds(), box.get());
    scene.update(1);
    EXPECT_FLOAT_EQ(box->center.x, 10.0F);
    EXPECT_FLOAT_EQ(box->halfExtents.z, 3.0F);
    EXPECT_FALSE(model->isWorldBoundsDirty()); // synced with the scene's octree step

    // Without clearing the flags, the node would still count as changed and the next update would
    // put the centre back to 10.
    Node::resetHasChangedFlags();
    box->center = Vec3(-7.0F, 0.0F, 0.0F);
    scene.update(2);
    EXPECT_FLOAT_EQ(box->center.x, -7.0F); // a still transform keeps the bounds
}

// A set that applies its bindings at an update only when they changed, as the device's sets do, and counts both.
class ApplyingSet final : public gfx::DescriptorSet {
public:
    void update() override {
        // Counted before the check, so updates tells how often the set was reached and applied how
        // often that had an effect.
        ++updates;
        if (!_isDirty) return;
        ++applied;
        _isDirty = false;
    }
    // Goes through the same check, so a forced update of an unchanged set applies nothing either.
    void forceUpdate() override { update(); }
    int updates{0};
    int applied{0};

protected:
    void doInit(const gfx::DescriptorSetInfo & /*info*/) override {}
    void doDestroy() override {}
};

// A still scene's update leaves the sub-models' sets alone; a bind into a set, or another set given to a sub-model,
// reaches the device at the next update, whichever set was bound.
TEST_F(ModelTest, ASubModelsSetIsUpdatedAfterABindAndWhenReplacedButNotInAStillScene) {
    IntrusivePtr<Model> model = modelAt(Vec3(0.0F, 0.0F, 0.0F));
    IntrusivePtr<Model> other = modelAt(Vec3(1.0F, 0.0F, 0.0F));
    SubModel *subModel = model->getSubModels()[0].get();
    gfx::DescriptorSetLayout *layout = subModel->getPass(0)->getLocalSetLayout();
    IntrusivePtr<ApplyingSet> set(new ApplyingSet());
    set->initialize(gfx::DescriptorSetInfo{layout});
    // Bound before the set is handed over, so it arrives with a change waiting to be applied.
    set->bindBuffer(0, model->getLocalBuffer(), 0);
    subModel->setDescriptorSet(set.get());
    IntrusivePtr<gfx::Buffer> buffer(
        device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM, gfx::MemoryUsageBit::DEVICE, 224, 224}));

    scene.update(++stamp);
    ASSERT_EQ(set->applied, 1) << "the set given is applied at the first update";
    ASSERT_FALSE(set->isDirty());
    // Later counts are compared with this one, because how many times the first update reaches the
    // set is not what matters.
    const int reached = set->updates;
    scene.update(++stamp);
    scene.update(++stamp);
    EXPECT_EQ(set->updates, reached) << "a still scene reaches no set";

    const struct {
        const char *what;
        std::function<void()> change;
        // A running total that starts from the 1 of the first update. A new buffer makes it 2, the
        // same buffer again changes nothing, the model's buffer makes it 3, and a bind into the
        // other model's set leaves it there.
        int applied;
    } cases[] = {
        {"a buffer bound into the set", [&] { set->bindBuffer(0, buffer.get(), 0); }, 2},
        {"the same buffer bound again", [&] { set->bindBuffer(0, buffer.get(), 0); }, 2},
        {"the model's buffer bound back", [&] { set->bindBuffer(0, model->getLocalBuffer(), 0); }, 3},
        {"a bind into another model's set", [&] { other->getSubModels()[0]->getDescriptorSet()->bindBuffer(0, buffer.get(), 0); }, 3},
    };
    for (const auto &c : cases) {
        c.change();
        scene.update(++stamp);
        EXPECT_EQ(set->applied, c.applied) << c.what;
        EXPECT_FALSE(set->isDirty()) << c.what;
    }

    // A set bound while no sub-model holds it, then given to the sub-model after a scene update: no bind comes
    // between, and it is applied all the same.
    IntrusivePtr<ApplyingSet> replacement(new ApplyingSet());
    replacement->initialize(gfx::DescriptorSetInfo{layout});
    replacement->bindBuffer(0, buffer.get(), 0);
    // This update uses up whatever the bind above announced, so the next one can learn of the set
    // only from its being given to the sub-model.
    scene.update(++stamp);
    subModel->setDescriptorSet(replacement.get());
    scene.update(++stamp);
    EXPECT_EQ(replacement->applied, 1) << "a set given to the sub-model";
    EXPECT_FALSE(replacement->isDirty());
}

// Still frames may leave the models alone, yet each change made between two of them reaches the next update: what
// is uploaded is what a walk over every model uploads, and the skipped frames still count as updates.
TEST_F(ModelTest, AStillSceneSkipsItsModelsYetEveryChangeBetweenFramesIsUploaded) {
    IntrusivePtr<Model> model = modelAt(Vec3(1.0F, 2.0F, 3.0F));
    model->setEnabled(true);
    IntrusivePtr<Node> parent(new Node("parent"));
    // The parent gives the node a second source of movement: its world position changes while its
    // own position does not.
    model->getTransform()->setParent(parent.get());
    SubModel *subModel = model->getSubModels()[0].get();
    scene::Pass *pass = subModel->getPass(0);
    auto *local = dynamic_cast<RecordingBuffer *>(model->getLocalBuffer());
    auto *root = dynamic_cast<RecordingBuffer *>(pass->getRootUniformBuffer());
    ASSERT_NE(local, nullptr);
    ASSERT_NE(root, nullptr);
    // Declared here so that the model added by the last case outlives the closure and can be
    // checked after the loop.
    IntrusivePtr<Model> late;

    // Two frames pass before the counts are taken, so that the uploads of the first frame are
    // behind.
    nextFrame();
    nextFrame();
    const int localUploads = local->updates;
    const int rootUploads = root->updates;
    nextFrame();
    nextFrame();
    EXPECT_EQ(local->updates, localUploads) << "a still frame uploads nothing";
    EXPECT_EQ(root->updates, rootUploads);
    EXPECT_EQ(model->getUpdateStamp(), stamp) << "the skipped frames count as updates of the model";

    const struct {
        const char *what;
        std::function<void()> change;
        int localUploads; // added by the next frame
        int rootUploads;
        // The world position, parent included: 4 + 10 = 14 once the parent has moved, and 7 + 10 =
        // 17 after the move to 7, 8, 9.
        Vec3 position;    // in the local block after it
    } cases[] = {
        {"the node moved", [&] { model->getTransform()->setPosition(Vec3(4.0F, 5.0F, 6.0F)); }, 1, 0, {4, 5, 6}},
        {"its parent moved", [&] { parent->setPosition(Vec3(10.0F, 0.0F, 0.0F)); }, 1, 0, {14, 5, 6}},
        {"the node's changed flags set", [&] { model->getTransform()->setChangedFlags(1); }, 1, 0, {14, 5, 6}},
        {"the local data invalidated", [&] { model->invalidateLocalData(); }, 1, 0, {14, 5, 6}},
        {"the node marked stale in place, as a script writes its block",
         [&] { model->getTransform()->getSharedBlock().dirtyFlag = 1; }, 1, 0, {14, 5, 6}},
        {"a uniform of the pass set", [&] { pass->setUniform(pass->getHandle("tint"), Vec4{1, 0.5F, 0, 1}); }, 0, 1,
         {14, 5, 6}},
        {"moved while disabled, then enabled",
         [&] {
             model->setEnabled(false);
             nextFrame();
             // The frame below clears this move's changed flags while the model is disabled, so
             // those flags can no longer announce it. Enabling the model has to bring the block up
             // to date by itself, with exactly one upload.
             model->getTransform()->setPosition(Vec3(7.0F, 8.0F, 9.0F));
             nextFrame();
             model->setEnabled(true);
         },
         1, 0, {17, 8, 9}},
        {"another model added", [&] { late = modelAt(Vec3(0.0F, 0.0F, 0.0F)); late->setEnabled(true); }, 0, 0,
         {17, 8, 9}},
    };
    for (const auto &c : cases) {
        // Counted before the change, so uploads in frames that a case runs itself are included.
        const int localBefore = local->updates;
        const int rootBefore = root->updates;
        c.change();
        nextFrame();
        EXPECT_EQ(local->updates - localBefore, c.localUploads) << c.what;
        EXPECT_EQ(root->updates - rootBefore, c.rootUploads) << c.what;
        EXPECT_EQ(floatsOf(*local, 12, 3), (std::vector<float>{c.position.x, c.position.y, c.position.z})) << c.what;
        nextFrame();
        EXPECT_EQ(local->updates - localBefore, c.localUploads) << c.what << ", then a still frame";
        EXPECT_EQ(root->updates - rootBefore, c.rootUploads) << c.what << ", then a still frame";
    }
    auto *lateLocal = dynamic_cast<RecordingBuffer *>(late->getLocalBuffer());
    ASSERT_NE(lateLocal, nullptr);
    // The last case runs two frames after adding the model: the first uploads it and the second
    // leaves it alone.
    EXPECT_EQ(lateLocal->updates, 1) << "the model added was uploaded once";
    ASSERT_GE(root->contents.size(), 16U);
    EXPECT_EQ(floatsOf(*root, 0, 4), (std::vector<float>{1, 0.5F, 0, 1}));
}

// When only nodes have changed, only the models of those nodes update: a box moved among still ones uploads its
// block alone, and every model, moved or not, has the stamp of each frame as a walk over every model gives it.
TEST_F(ModelTest, AModelMovedAmongStillOnesUpdatesAloneAndEveryModelKeepsTheFramesStamp) {
    IntrusivePtr<Model> a = modelAt(Vec3(1.0F, 0.0F, 0.0F));
    IntrusivePtr<Model> b = modelAt(Vec3(0.0F, 1.0F, 0.0F));
    a->setEnabled(true);
    b->setEnabled(true);
    auto *localA = dynamic_cast<RecordingBuffer *>(a->getLocalBuffer());
    auto *localB = dynamic_cast<RecordingBuffer *>(b->getLocalBuffer());
    ASSERT_NE(localA, nullptr);
    ASSERT_NE(localB, nullptr);
    // Takes the first uploads of both models out of the counts below.
    nextFrame();
    nextFrame();
    const struct {
        const char *what;
        Model *moved;
        Vec3 to;
        int uploadsA; // added by the frame after the move
        int uploadsB;
    } moves[] = {
        {"a moved", a.get(), {2, 0, 0}, 1, 0},
        {"b moved", b.get(), {0, 3, 0}, 0, 1},
        {"a moved again", a.get(), {4, 0, 0}, 1, 0},
    };
    for (const auto &m : moves) {
        const int beforeA = localA->updates;
        const int beforeB = localB->updates;
        m.moved->getTransform()->setPosition(m.to);
        nextFrame();
        EXPECT_EQ(localA->updates - beforeA, m.uploadsA) << m.what;
        EXPECT_EQ(localB->updates - beforeB, m.uploadsB) << m.what;
        auto *moved = dynamic_cast<RecordingBuffer *>(m.moved->getLocalBuffer());
        EXPECT_EQ(floatsOf(*moved, 12, 3), (std::vector<float>{m.to.x, m.to.y, m.to.z})) << m.what;
        // The model that was not moved has the new stamp as well, although its block was not
        // uploaded. Code that compares stamps therefore cannot tell from them whether a model was
        // uploaded.
        EXPECT_EQ(a->getUpdateStamp(), stamp) << m.what;
        EXPECT_EQ(b->getUpdateStamp(), stamp) << m.what;
        nextFrame();
        EXPECT_EQ(a->getUpdateStamp(), stamp) << m.what << ", then a still frame";
        EXPECT_EQ(b->getUpdateStamp(), stamp) << m.what << ", then a still frame";
    }
    EXPECT_EQ(floatsOf(*localA, 12, 3), (std::vector<float>{4, 0, 0}));
    EXPECT_EQ(floatsOf(*localB, 12, 3), (std::vector<float>{0, 3, 0}));
}

class SubModelTest : public ModelTest {
protected:
    IntrusivePtr<SubModel> subModelWith(uint32_t passCount) {
        IntrusivePtr<SubModel> subModel(new SubModel());
        // Initialized directly with an empty patch list and no owner, so only the sub-model's own
        // handling of passes is at work.
        subModel->initialize(subMesh.get(), material(passCount)->getPasses(), {});
        return subModel;
    }
};

TEST_F(SubModelTest, EightPassesAreAcceptedAndANinthIsRefused) {
    IntrusivePtr<SubModel> subModel = subModelWith(1);
    subModel->setPasses(material(8)->getPasses());
    EXPECT_EQ(subModel->getPasses()->size(), 8U);
    EXPECT_EQ(subModel->getShaders().size(), 8U);
    // The list pointer is compared below, so a refusal has to leave the very same list in place,
    // not an equal one.
    const auto kept = subModel->getPasses();
    const std::string log = captureLog([&] { subModel->setPasses(material(9)->getPasses()); });
    EXPECT_NE(log.find("12004"), std::string::npos) << log;
    EXPECT_EQ(subModel->getPasses(), kept);
    const std::string none = captureLog([&] { subModel->setPasses(nullptr); });
    EXPECT_NE(none.find("12004"), std::string::npos) << none;
    EXPECT_EQ(subModel->getPasses(), kept);
}

// A sub-model compiles its passes again when the pipeline's macros differ from those it last compiled under, and
// only then (a compile counts as a draw-state change); sub-models share the copy of macros they saw alike, yet each
// compares with what it saw itself.
TEST_F(SubModelTest, PassesCompileAgainExactlyWhenThePipelinesMacrosDifferFromThoseASubModelSaw) {
    // Both compile at first while the pipeline has no such macro, so the first macro each of them
    // sees is a difference.
    IntrusivePtr<SubModel> a = subModelWith(1);
    IntrusivePtr<SubModel> b = subModelWith(1);
    struct Step {
        const char *what;
        SubModel *subModel;
        // No macro differs from a macro that is false: going from false to none compiles again.
        std::optional<MacroValue> macro; // QZ_TEST_PIPELINE_MACRO's value, or none
        bool compiles;
    };
    const Step steps[] = {
        {"the first macro seen by the first", a.get(), MacroValue(true), true},
        {"the same again", a.get(), MacroValue(true), false},
        {"the same, seen by the second for the first time", b.get(), MacroValue(true), true},
        {"the same again, by the second", b.get(), MacroValue(true), false},
        {"another value, by the first", a.get(), MacroValue(false), true},
        {"the second, which saw the old value", b.get(), MacroValue(false), true},
        {"no macro at all", a.get(), std::nullopt, true},
        {"still none", a.get(), std::nullopt, false},
        {"the first value back, by the second", b.get(), MacroValue(true), true},
    };
    for (const Step &step : steps) {
        // Each step starts from no macros, so the map holds exactly the step's value or nothing.
        pipeline->getMacros().clear();
        if (step.macro) pipeline->getMacros()["QZ_TEST_PIPELINE_MACRO"] = *step.macro;
        // The revision is shared by all sub-models, so it is read right around the one call to be
        // judged.
        const uint64_t before = scene::drawStateRevision();
        step.subModel->onPipelineStateChanged();
        EXPECT_EQ(scene::drawStateRevision() != before, step.compiles) << step.what;
    }
    // Leaves the pipeline without the test's macro for the teardown that follows.
    pipeline->getMacros().clear();
}

TEST_F(SubModelTest, APassListWithAMissingPassIsRefusedWhole) {
    IntrusivePtr<SubModel> subModel = subModelWith(2);
    const auto kept = subModel->getPasses();
    const auto shaders = subModel->getShaders();
    // A copy of the list, so taking out a pass does not touch the list of the material.
    auto holed = std::make_shared<SubModel::PassList>(*material(3)->getPasses());
    (*holed)[1] = nullptr;
    const std::string log = captureLog([&] { subModel->setPasses(holed); });
    EXPECT_NE(log.find("SubModel: pass 1 of the list is missing; the list is refused"), std::string::npos) << log;
    EXPECT_EQ(subModel->getPasses(), kept);
    EXPECT_EQ(subModel->getShaders(), shaders);

    IntrusivePtr<SubModel> fresh(new SubModel());
    const std::string init = captureLog([&] { fresh->initialize(subMesh.get(), holed, {}); });
    EXPECT_NE(init.find("pass 1 of the list is missing"), std::string::npos) << init;
    // The list is checked before anything is built, so a refused initialize leaves neither an
    // input assembler nor passes.
    EXPECT_EQ(fresh->getInputAssembler(), nullptr);
    EXPECT_EQ(fresh->getPasses(), nullptr);
}

TEST_F(SubModelTest, InstancedAttributesGetTypedViewsAndTheWorldMatrixRows) {
    using gfx::Attribute;
    using gfx::Format;
    struct Case {
        const char *what;
        std::vector<Attribute> attributes;
        uint32_t bytes;
        // Only instanced attributes take room, packed one after the other: RGBA32F takes 16 bytes
        // and RGBA8 takes 4. That gives 4 + 3 * 16 = 52 bytes in the second case, with the SH rows
        // at 4, 20 and 36.
        std::vector<uint32_t> offsets;
        std::vector<size_t> kinds; // variant index of each view
        // Counts the instanced attributes only, as do the views, so a vertex attribute in between
        // shifts nothing; -1 when the layout has no such row.
        int32_t worldIndex;
        int32_t shIndex;
    };
    // Positions of the float and byte views among the variant's alternatives; reordering those
    // alternatives changes these numbers.
    const size_t f32 = 7;
    const size_t u8 = 4;
    const std::vector<Case> cases = {
        {"three float4 rows and a vertex attribute",
         {{"a_matWorld0", Format::RGBA32F, false, 0, true, 0},
          {"a_matWorld1", Format::RGBA32F, false, 0, true, 1},
          {"a_position", Format::RGB32F, false, 0, false, 2},
          {"a_matWorld2", Format::RGBA32F, false, 0, true, 3}},
         48, {0, 16, 32}, {f32, f32, f32}, 0, -1},
        {"a colour byte view then the SH rows",
         {{"a_color", Format::RGBA8, true, 0, true, 0},
          {"a_sh_linear_const_r", Format::RGBA32F, false, 0, true, 1},
          {"a_sh_linear_const_g", Format::RGBA32F, false, 0, true, 2},
          {"a_sh_linear_const_b", Format::RGBA32F, false, 0, true, 3}},
         52, {0, 4, 20, 36}, {u8, f32, f32, f32}, -1, 1},
    };
    for (const Case &c : cases) {
        IntrusivePtr<SubModel> subModel = subModelWith(1);
        subModel->buildInstancedAttributeBlock(c.attributes);
        const scene::IInstancedAttributeBlock &block = subModel->getInstancedAttributeBlock();
        EXPECT_EQ(block.buffer.byteLength(), c.bytes) << c.what;
        ASSERT_EQ(block.views.size(), c.offsets.size()) << c.what;
        ASSERT_EQ(block.attributes.size(), c.offsets.size()) << c.what;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(block.views[i].index(), c.kinds[i]) << c.what << " view " << i;
            std::visit(
                [&](const auto &view) {
                    // An empty alternative has no offset or length, so without this branch the
                    // visitor would not compile for it.
                    if constexpr (!std::is_same_v<std::decay_t<decltype(view)>, std::monostate>) {
                        EXPECT_EQ(view.byteOffset(), c.offsets[i]) << c.what << " view " << i;
                        EXPECT_EQ(view.length(), 4U) << c.what << " view " << i;
                        // The views look into the block's one buffer, so what is written through
                        // them is in the bytes without a copy.
                        EXPECT_EQ(view.buffer(), block.buffer.buffer()) << c.what << " view " << i;
                    }
                },
                block.views[i]);
        }
        EXPECT_EQ(subModel->getWorldMatrixAttributeIndex(), c.worldIndex) << c.what;
        EXPECT_EQ(subModel->getSHAttributeIndex(), c.shIndex) << c.what;
    }

    // The rows are the upper 3x3 columns, each followed by one translation component.
    IntrusivePtr<SubModel> subModel = subModelWith(1);
    subModel->buildInstancedAttributeBlock(cases[0].attributes);
    Mat4 m;
    // Element i holds i + 1, so the columns start at 1, 5, 9 and 13. Row 0 is 1, 2, 3 with 13, row
    // 2 is 9, 10, 11 with 15, and the fourth elements 4, 8, 12 and 16 are not carried over.
    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
    subModel->writeInstancedWorldMatrix(m, 0);
    const auto &views = subModel->getInstancedAttributeBlock().views;
    const float *row0 = std::get<Float32Array>(views[0]).data();
    const float *row2 = std::get<Float32Array>(views[2]).data();
    EXPECT_EQ(std::vector<float>(row0, row0 + 4), (std::vector<float>{1, 2, 3, 13}));
    EXPECT_EQ(std::vector<float>(row2, row2 + 4), (std::vector<float>{9, 10, 11, 15}));
}

// A layout without instanced attributes, built after one with them, leaves nothing of the old block to read or
// write: no bytes, views or attributes, no row indices, and a row write is refused with an error.
TEST_F(SubModelTest, ALayoutWithoutInstancedAttributesLeavesNoBlock) {
    using gfx::Format;
    IntrusivePtr<SubModel> subModel = subModelWith(1);
    subModel->buildInstancedAttributeBlock({{"a_matWorld0", Format::RGBA32F, false, 0, true, 0},
                                            {"a_matWorld1", Format::RGBA32F, false, 0, true, 1},
                                            {"a_matWorld2", Format::RGBA32F, false, 0, true, 2}});
    ASSERT_EQ(subModel->getWorldMatrixAttributeIndex(), 0);
    // Building again replaces the block, and the only attribute here is not instanced.
    subModel->buildInstancedAttributeBlock({{"a_position", Format::RGB32F, false, 0, false, 0}});
    const scene::IInstancedAttributeBlock &block = std::as_const(*subModel).getInstancedAttributeBlock();
    EXPECT_EQ(block.buffer.byteLength(), 0U);
    EXPECT_TRUE(block.views.empty());
    EXPECT_TRUE(block.attributes.empty());
    EXPECT_EQ(subModel->getWorldMatrixAttributeIndex(), -1);
    EXPECT_EQ(subModel->getInstancedAttributeIndex("a_matWorld0"), -1);
    Float32Array row(4);
    const std::string log = captureLog([&] {
        // Index 0 was right for the old layout; a caller that kept it must not reach any memory
        // now.
        subModel->writeInstancedWorldMatrix(Mat4(), 0);
        subModel->setInstancedAttribute("a_matWorld0", row);
    });
    EXPECT_NE(log.find("a_matWorld0"), std::string::npos) << log;
    EXPECT_EQ(std::as_const(*subModel).getInstancedAttributeBlock().buffer.byteLength(), 0U);
}

TEST_F(SubModelTest, RowsOfANonFloatLayoutAreSkippedWithAnError) {
    using gfx::Attribute;
    using gfx::Format;
    IntrusivePtr<SubModel> subModel = subModelWith(1);
    subModel->buildInstancedAttributeBlock({{"a_matWorld0", Format::RGBA8, false, 0, true, 0},
                                            {"a_matWorld1", Format::RGBA32F, false, 0, true, 1},
                                            {"a_sh_linear_const_r", Format::RGBA32UI, false, 0, true, 2}});
    // The index is found by name alone, so a row in a format that cannot hold floats is still
    // found, and the format is checked at the write.
    ASSERT_EQ(subModel->getWorldMatrixAttributeIndex(), 0);
    ASSERT_EQ(subModel->getSHAttributeIndex(), 2);
    Mat4 m;
    Float32Array sh(28);
    // Values other than 0, so a row written in spite of its format would show in the bytes.
    for (uint32_t i = 0; i < 28; ++i) sh[i] = 7.0F;
    const std::string log = captureLog([&] {
        subModel->writeInstancedWorldMatrix(m, 0);
        subModel->writeInstancedSH(sh, 2);
    });
    EXPECT_NE(log.find("a_matWorld0"), std::string::npos) << log;
    EXPECT_NE(log.find("a_sh_linear_const_r"), std::string::npos) << log;
    const auto &bytes = subModel->getInstancedAttributeBlock().buffer;
    // Covers the whole block, 4 + 16 + 16 = 36 bytes, and so also the float row next to the two
    // refused ones.
    for (uint32_t i = 0; i < bytes.length(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

} // namespace
} // namespace qz
