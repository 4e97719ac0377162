// Morph rendering on the recording device: GPU computing up to 60 targets and CPU computing above, the texture
// sizes of the vector factory, what the displacement textures and the QZMorph block hold, the patches a morphed
// sub-mesh asks for and their order behind the models' own, and indices past the mesh's sub-meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/models/BakedSkinningModel.h"
#include "3d/models/ModelsFixture.h"
#include "3d/models/MorphModel.h"
#include "3d/models/MorphRendering.h"
#include "3d/models/SkinningModel.h"
#include "assets/Texture2D.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "scene/SubModel.h"

namespace qz::test {
namespace {

using gfx::test::RecordingBuffer;

class MorphRenderingTest : public ModelsTest {
protected:
    // The last upload into the texture a descriptor set holds at `binding`, as floats.
    std::vector<float> uploadedTo(gfx::DescriptorSet *set, uint32_t binding) {
        gfx::Texture *texture = set->getTexture(binding, 0);
        if (texture != nullptr && texture->isTextureView()) texture = texture->getViewInfo().texture;
        for (auto it = device.uploads.rbegin(); it != device.uploads.rend(); ++it) {
            if (it->texture == texture) return floatsOf(it->bytes);
        }
        return {};
    }
    IntrusivePtr<MorphRenderingInstance> instanceOf(Mesh *mesh) {
        auto *rendering = mesh->getMorphRendering();
        return rendering != nullptr ? IntrusivePtr<MorphRenderingInstance>(rendering->createInstance()) : nullptr;
    }
    // A morph model with one sub-model of the mesh, driven by an instance of its rendering.
    IntrusivePtr<MorphModel> morphModel(Mesh *mesh, MorphRenderingInstance *instance) {
        IntrusivePtr<MorphModel> model(new MorphModel());
        model->setMorphRendering(instance);
        model->initSubModel(0, mesh->getRenderingSubMeshes()[0].get(), material());
        return model;
    }
};

TEST_F(MorphRenderingTest, TheVectorFactoryPicksPowersOfTwoWideFirst) {
    struct Case {
        uint32_t capacity;
        uint32_t width, height;
    };
    for (const Case &c : {Case{3, 4, 2}, Case{100, 16, 8}, Case{0, 4, 2}, Case{8, 4, 2}, Case{9, 4, 4}}) {
        const Vec4TextureFactory factory = createVec4TextureFactory(&device, c.capacity);
        EXPECT_EQ(factory.width, c.width) << c.capacity;
        EXPECT_EQ(factory.height, c.height) << c.capacity;
    }
    const IntrusivePtr<MorphTexture> texture = createVec4TextureFactory(&device, 3).create();
    EXPECT_EQ(texture->getTexture()->getGFXTexture()->getFormat(), gfx::Format::RGBA32F);
    EXPECT_EQ(texture->getValueView().length(), 32U);
}

class MorphWithoutFloatTexturesTest : public MorphRenderingTest {
protected:
    void SetUp() override {
        floatTextures = false;
        MorphRenderingTest::SetUp();
    }
};

// Without float textures an element takes four RGBA8 texels, each float's four bytes.
TEST_F(MorphWithoutFloatTexturesTest, TexturesAreRGBA8WithFourTexelsPerElement) {
    const Vec4TextureFactory factory = createVec4TextureFactory(&device, 100);
    EXPECT_EQ(factory.width, 32U);
    EXPECT_EQ(factory.height, 16U);
    IntrusivePtr<Mesh> mesh = morphedMesh(3, 2);
    IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
    IntrusivePtr<MorphModel> model = morphModel(mesh.get(), instance.get());
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    EXPECT_EQ(set->getTexture(8, 0)->getFormat(), gfx::Format::RGBA8);
    const std::vector<float> texels = uploadedTo(set, 8);
    ASSERT_EQ(texels.size(), 8U * 4U) << "6 elements need 24 texels: an 8 x 4 texture of one float each";
    EXPECT_EQ(std::vector<float>(texels.begin() + 4, texels.begin() + 7), (std::vector<float>{1, 1, 0}))
        << "target 0, vertex 1";
}

// Sixty targets are blended by the shader, sixty-one on the CPU; the patches name the morphed attributes in a
// fixed order, then the computing's own.
TEST_F(MorphRenderingTest, SixtyTargetsMorphOnTheGpuAndSixtyOneOnTheCpu) {
    struct Case {
        uint32_t targets;
        std::vector<std::string> attributes;
        std::vector<std::string> patches;
    };
    const std::vector<Case> cases = {
        {60, {"a_position", "a_tangent"},
         {"QZ_USE_MORPH", "QZ_MORPH_TARGET_COUNT", "QZ_MORPH_TARGET_HAS_POSITION", "QZ_MORPH_TARGET_HAS_TANGENT",
          "QZ_MORPH_TARGET_USE_TEXTURE"}},
        {61, {"a_normal"},
         {"QZ_USE_MORPH", "QZ_MORPH_TARGET_COUNT", "QZ_MORPH_TARGET_HAS_NORMAL", "QZ_MORPH_TARGET_USE_TEXTURE",
          "QZ_MORPH_PRECOMPUTED"}},
    };
    for (const Case &c : cases) {
        IntrusivePtr<Mesh> mesh = morphedMesh(2, c.targets, c.attributes);
        ASSERT_NE(mesh->getMorphRendering(), nullptr) << "the mesh built its morph rendering when it initialised";
        IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
        const std::vector<scene::IMacroPatch> patches = instance->requiredPatches(0);
        EXPECT_EQ(namesOf(patches), c.patches) << c.targets;
        EXPECT_EQ(patches[1].value, MacroValue(static_cast<int32_t>(c.targets)));
        EXPECT_TRUE(mesh->getRenderingSubMeshes()[0]->getVertexIdChannel().has_value());
    }
}

// GPU computing: element t x V + v of the attribute's texture is target t's displacement of vertex v, and the
// instance's block holds its weights, the texture's size and the vertex count.
TEST_F(MorphRenderingTest, GpuTexturesHoldEveryTargetAndTheBlockTheWeights) {
    IntrusivePtr<Mesh> mesh = morphedMesh(3, 2);
    IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
    IntrusivePtr<MorphModel> model = morphModel(mesh.get(), instance.get());
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    const std::vector<float> texels = uploadedTo(set, 8);
    ASSERT_EQ(texels.size(), 4U * 8U) << "3 vertices x 2 targets in a 4 x 2 RGBA32F texture";
    for (uint32_t t = 0; t < 2; ++t) {
        for (uint32_t v = 0; v < 3; ++v) {
            const uint32_t at = 4 * (t * 3 + v);
            EXPECT_EQ(std::vector<float>(texels.begin() + at, texels.begin() + at + 3),
                      (std::vector<float>{static_cast<float>(t + 1), static_cast<float>(v), 0.0F}))
                << t << ", " << v;
        }
    }
    instance->setWeights(0, {0.5F, 0.25F});
    auto *block = dynamic_cast<const RecordingBuffer *>(set->getBuffer(4, 0));
    ASSERT_NE(block, nullptr);
    const std::vector<float> floats = floatsOf(block->contents);
    ASSERT_EQ(floats.size(), 64U);
    EXPECT_EQ(floats[0], 0.5F);
    EXPECT_EQ(floats[1], 0.25F);
    EXPECT_EQ(floats[60], 4.0F);
    EXPECT_EQ(floats[61], 2.0F);
    EXPECT_EQ(floats[62], 3.0F);
}

// CPU computing: each instance's texture holds the weighted sum; a first target of weight 0 still resets it, and
// weights missing at the end count as 0.
TEST_F(MorphRenderingTest, CpuTexturesHoldTheWeightedSumOfTheTargets) {
    IntrusivePtr<Mesh> mesh = morphedMesh(2, 61);
    IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
    IntrusivePtr<MorphModel> model = morphModel(mesh.get(), instance.get());
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    struct Case {
        std::vector<float> weights;
        float x; // (t + 1) summed with the weights
        float y; // v summed with the weights, for vertex 1
    };
    for (const Case &c : {Case{{0.5F, 0.0F, 2.0F}, 0.5F + 6.0F, 2.5F}, Case{{}, 0.0F, 0.0F}, Case{{0.0F}, 0.0F, 0.0F},
                          Case{std::vector<float>(61, 1.0F), 61.0F * 62.0F / 2.0F, 61.0F}}) {
        instance->setWeights(0, c.weights);
        const std::vector<float> texels = uploadedTo(set, 8);
        ASSERT_EQ(texels.size(), 4U * 8U) << "2 vertices in a 4 x 2 texture";
        EXPECT_EQ(texels[0], c.x) << c.weights.size();
        EXPECT_EQ(texels[1], 0.0F);
        EXPECT_EQ(texels[4], c.x);
        EXPECT_EQ(texels[5], c.y);
    }
    auto *block = dynamic_cast<const RecordingBuffer *>(set->getBuffer(4, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(floatsOf(block->contents)[60], 4.0F);
    EXPECT_EQ(floatsOf(block->contents)[62], 0.0F) << "no vertex count without GPU computing";
    auto *cpuBuffer = dynamic_cast<const RecordingBuffer *>(set->getBuffer(4, 0));
    instance->destroy();
    EXPECT_TRUE(cpuBuffer->destroyed);
}

// A NaN weight makes every vertex of the sub-mesh NaN, so it vanishes: one line names the mesh, the sub-mesh and
// the weight, once until the weights are sound again; the weights go to the sub-mesh as they are, on the GPU and
// on the CPU.
TEST_F(MorphRenderingTest, NanWeightsAreNamedOnceUntilTheWeightsAreSoundAgain) {
    const float nan = std::nanf("");
    for (uint32_t targets : {2U, 61U}) {
        SCOPED_TRACE(targets);
        IntrusivePtr<Mesh> mesh = morphedMesh(2, targets);
        mesh->setName("face");
        IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
        IntrusivePtr<MorphModel> model = morphModel(mesh.get(), instance.get());
        const std::string line =
            "[ERROR]: morph of mesh 'face', sub-mesh 0: weight 1 of 3 is NaN; the sub-mesh is drawn with it\n";
        EXPECT_EQ(withoutTimes(gfx::test::captureLog([&] { instance->setWeights(0, {0.5F, nan, 1.0F}); })), line);
        EXPECT_EQ(gfx::test::captureLog([&] { instance->setWeights(0, {nan, nan, 1.0F}); }), "") << "said once";
        EXPECT_EQ(gfx::test::captureLog([&] { instance->setWeights(0, {0.5F, 0.0F}); }), "");
        EXPECT_EQ(withoutTimes(gfx::test::captureLog([&] { instance->setWeights(0, {0.5F, nan, 1.0F}); })), line)
            << "said again after sound weights";
        gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
        auto *block = dynamic_cast<const RecordingBuffer *>(set->getBuffer(4, 0));
        ASSERT_NE(block, nullptr);
        if (targets == 2) {
            EXPECT_TRUE(std::isnan(floatsOf(block->contents)[1])) << "the weight reached the block";
        }
    }
}

// Indices come from scripts and from models of other meshes: one past the sub-meshes is none.
TEST_F(MorphRenderingTest, SubMeshIndicesPastTheMeshAreNoSubMesh) {
    IntrusivePtr<Mesh> mesh = morphedMesh(2, 2);
    IntrusivePtr<MorphRenderingInstance> instance = instanceOf(mesh.get());
    IntrusivePtr<MorphModel> model = morphModel(mesh.get(), instance.get());
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    for (uint32_t index : {1U, 7U, 0xFFFFFFFFU}) {
        instance->setWeights(index, {1.0F});
        instance->adaptPipelineState(index, set);
        EXPECT_TRUE(instance->requiredPatches(index).empty()) << index;
    }
    const auto *block = dynamic_cast<const RecordingBuffer *>(set->getBuffer(4, 0));
    EXPECT_EQ(floatsOf(block->contents)[0], 0.0F) << "no weight reached sub-mesh 0";
}

// A model puts its own patches in a fixed order around the morph's: skinning first, then the morph's, then the
// model's; the baked model the morph's, the model's, then its baked patches. Without an instance only the model's.
TEST_F(MorphRenderingTest, ModelsOrderTheirPatchesAroundTheMorphPatches) {
    IntrusivePtr<Mesh> mesh = morphedMesh(2, 2);
    const std::vector<std::string> base = namesOf(scene::Model().getMacroPatches(0));
    const std::vector<std::string> morph = {"QZ_USE_MORPH", "QZ_MORPH_TARGET_COUNT", "QZ_MORPH_TARGET_HAS_POSITION",
                                            "QZ_MORPH_TARGET_USE_TEXTURE"};
    auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    IntrusivePtr<MorphModel> plain(new MorphModel());
    EXPECT_EQ(namesOf(plain->getMacroPatches(0)), base);
    plain->setMorphRendering(instanceOf(mesh.get()).get());
    EXPECT_EQ(namesOf(plain->getMacroPatches(0)), joined({morph, base}));
    EXPECT_EQ(namesOf(plain->getMacroPatches(1)), base) << "a sub-model the mesh has no morph for";

    IntrusivePtr<SkinningModel> skinned(new SkinningModel());
    skinned->setMorphRendering(instanceOf(mesh.get()).get());
    EXPECT_EQ(namesOf(skinned->getMacroPatches(0)),
              joined({{"QZ_USE_SKINNING", "QZ_USE_REAL_TIME_JOINT_TEXTURE"}, morph, base}));

    IntrusivePtr<BakedSkinningModel> baked(new BakedSkinningModel());
    baked->setMorphRendering(instanceOf(mesh.get()).get());
    EXPECT_EQ(namesOf(baked->getMacroPatches(0)), joined({morph, base, {"QZ_USE_SKINNING", "QZ_USE_BAKED_ANIMATION"}}));

    plain->destroy();
    EXPECT_EQ(plain->getMorphRendering(), nullptr);
}

TEST_F(MorphRenderingTest, AModelWithoutAnInstanceBindsNoMorphResources) {
    IntrusivePtr<Mesh> mesh = morphedMesh(2, 2);
    IntrusivePtr<MorphModel> model = morphModel(mesh.get(), nullptr);
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    EXPECT_EQ(set->getBuffer(4, 0), nullptr);
    EXPECT_EQ(set->getTexture(8, 0), nullptr);
    EXPECT_NE(set->getBuffer(0, 0), nullptr) << "the model's own local block";
}

} // namespace
} // namespace qz::test
