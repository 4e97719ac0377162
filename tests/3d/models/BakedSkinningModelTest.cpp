// The baked-skinned model on the recording device: its binding, the frame bounds it moves its world bounds to
// once the animation is uploaded, the frame data it writes into the instanced attribute or uploads when script
// marks it dirty, and the texture and blocks it binds.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "3d/models/BakedSkinningModel.h"
#include "3d/models/ModelsFixture.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "scene/SubModel.h"

namespace qz::test {
namespace {

using gfx::test::RecordingBuffer;

class BakedSkinningModelTest : public ModelsTest {
protected:
    void SetUp() override {
        if (instancing) device.chosenFeatures.push_back(gfx::Feature::INSTANCED_ARRAYS);
        ModelsTest::SetUp();
        rig = chain(2);
        mesh = skinnedMesh(2);
        model = new BakedSkinningModel();
        model->bindSkeleton(rig.skeleton.get(), rig.root.get(), mesh.get());
        model->createBoundingShape(Vec3(-1, -1, -1), Vec3(1, 1, 1));
        animation = device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::UNIFORM, gfx::MemoryUsageBit::DEVICE, 16, 16});
        jointTexture = device.createTexture(gfx::TextureInfo{gfx::TextureType::TEX2D, gfx::TextureUsageBit::SAMPLED,
                                                             gfx::Format::RGBA32F, 4, 4});
    }
    void TearDown() override {
        model = nullptr;
        mesh = nullptr;
        rig = {};
        animation = nullptr;
        jointTexture = nullptr;
        ModelsTest::TearDown();
    }
    // Frame boxes 0..3 at x = 10 f, and frame 1 absent.
    void sync() {
        std::vector<std::optional<geometry::AABB>> frames(4);
        for (int f = 0; f < 4; ++f) {
            if (f != 1) frames[f] = geometry::AABB(10.0F * f, 0, 0, 1, 1, 1);
        }
        model->syncDataForJS(frames, geometry::AABB(0, 0, 0, 2, 2, 2), 0.0F, 8.0F, 9.0F, 0.0F, jointTexture.get(),
                             frame);
        model->syncAnimInfoForJS(animation.get(), frame, dirty);
    }

    bool instancing = false;
    Rig rig;
    IntrusivePtr<Mesh> mesh;
    IntrusivePtr<BakedSkinningModel> model;
    IntrusivePtr<gfx::Buffer> animation;
    IntrusivePtr<gfx::Texture> jointTexture;
    Float32Array frame{4};
    Uint8Array dirty{1};
};

TEST_F(BakedSkinningModelTest, BindingStoresWhatItGetsAndMakesTheInfoBlockOnce) {
    EXPECT_EQ(model->getType(), 2U);
    EXPECT_EQ(model->getTransform(), rig.root.get());
    gfx::Buffer *info = model->getJointMedium().buffer.get();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getSize(), pipeline::UBOSkinning::size);

    model->bindSkeleton(rig.skeleton.get(), rig.root.get(), mesh.get());
    EXPECT_EQ(model->getJointMedium().buffer.get(), info) << "a second binding keeps the block";

    Rig other = chain(1, "other");
    model->bindSkeleton(other.skeleton.get(), other.root.get(), nullptr);
    EXPECT_EQ(model->getSkeleton(), other.skeleton.get());
    EXPECT_EQ(model->getMesh(), nullptr);
    EXPECT_EQ(model->getTransform(), rig.root.get()) << "an incomplete binding leaves the transform node";

    IntrusivePtr<BakedSkinningModel> unbound(new BakedSkinningModel());
    unbound->bindSkeleton(rig.skeleton.get(), rig.root.get(), nullptr);
    EXPECT_EQ(unbound->getJointMedium().buffer, nullptr) << "no block without a mesh";
}

// The frame number rounds half away from zero: 2.5 picks frame 3, -0.5 frame -1, which is outside the list, as an
// absent frame is: the world bounds stay where the model bounds put them.
TEST_F(BakedSkinningModelTest, TheCurrentFramePicksItsBoundsOnceTheAnimationIsUploaded) {
    sync();
    struct Case {
        float frame;
        bool uploaded;
        float centerX;
    };
    for (const Case &c : {Case{2.5F, false, 0.0F}, Case{2.5F, true, 30.0F}, Case{-0.5F, true, 0.0F},
                          Case{1.0F, true, 0.0F}, Case{3.4F, true, 30.0F}, Case{7.0F, true, 0.0F}}) {
        model->getWorldBounds()->set(Vec3(0, 0, 0), Vec3(2, 2, 2));
        rig.root->setPosition(Vec3(0.0F, 0.0F, 0.0F));
        frame[0] = c.frame;
        model->setUploadedAnimForJS(c.uploaded);
        model->updateTransform(1);
        EXPECT_EQ(model->getWorldBounds()->center.x, c.centerX) << c.frame << (c.uploaded ? " uploaded" : "");
    }
}

TEST_F(BakedSkinningModelTest, WithoutAModelBoundSyncReleasesTheModelBounds) {
    model->syncDataForJS({}, std::nullopt, 0, 0, 0, 0, jointTexture.get(), frame);
    EXPECT_EQ(model->getModelBounds(), nullptr);
    EXPECT_TRUE(model->getJointMedium().boundsInfo.empty());
    geometry::AABB box(1, 2, 3, 4, 5, 6);
    model->updateModelBounds(&box);
    EXPECT_EQ(model->getModelBounds(), nullptr) << "nothing to copy into";
}

// Without the instanced attribute the frame data is uploaded when script marked it dirty, and the mark cleared.
TEST_F(BakedSkinningModelTest, WithoutInstancingTheFrameIsUploadedWhenMarkedDirty) {
    model->initSubModel(0, mesh->getRenderingSubMeshes()[0].get(), material());
    ASSERT_EQ(model->getInstancedAnimInfoIndex(), -1);
    sync();
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    EXPECT_EQ(set->getTexture(7, 0), jointTexture.get());
    auto *info = dynamic_cast<const RecordingBuffer *>(model->getJointMedium().buffer.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(floatsOf(info->contents), (std::vector<float>{0.0F, 8.0F, 9.0F, 0.0F}));

    auto *upload = dynamic_cast<RecordingBuffer *>(animation.get());
    ASSERT_NE(upload, nullptr);
    frame[0] = 3.0F;
    model->updateUBOs(1);
    EXPECT_EQ(upload->updates, 0) << "not marked dirty";
    dirty[0] = 1;
    model->updateUBOs(2);
    EXPECT_EQ(upload->updates, 1);
    EXPECT_EQ(floatsOf(upload->contents)[0], 3.0F);
    EXPECT_EQ(dirty[0], 0);

    model->_updateLocalDescriptors(0, set);
    EXPECT_EQ(set->getBuffer(2, 0), animation.get());
    EXPECT_EQ(set->getBuffer(3, 0), model->getJointMedium().buffer.get());
    ASSERT_NE(set->getSampler(7, 0), nullptr);
    EXPECT_EQ(set->getSampler(7, 0)->getInfo().magFilter, gfx::Filter::POINT);

    model->destroy();
    EXPECT_EQ(model->getJointMedium().buffer, nullptr);
    EXPECT_FALSE(model->getJointMedium().texture.has_value());
}

class BakedSkinningInstancedTest : public BakedSkinningModelTest {
protected:
    BakedSkinningInstancedTest() { instancing = true; }
};

// With the instanced attribute the frame travels with the instance data: the model writes the frame and the
// texture's row information into it and never uploads the frame block, dirty or not. Until script shares the frame
// memory nothing is read from it.
TEST_F(BakedSkinningInstancedTest, TheFrameGoesIntoTheInstancedAttributeAndIsNeverUploaded) {
    model->initSubModel(0, mesh->getRenderingSubMeshes()[0].get(), material());
    scene::SubModel *subModel = model->getSubModels()[0].get();
    const std::vector<gfx::Attribute> attributes = {
        {"a_position", gfx::Format::RGB32F, false, 0, false, 0},
        {"a_matWorld0", gfx::Format::RGBA32F, false, 1, true, 1},
        {"a_jointAnimInfo", gfx::Format::RGBA32F, false, 1, true, 2},
    };
    model->_updateInstancedAttributes(attributes, subModel);
    ASSERT_EQ(model->getInstancedAnimInfoIndex(), 1);
    auto *view = std::get_if<Float32Array>(&subModel->getInstancedAttributeBlock().views[1]);
    ASSERT_NE(view, nullptr);
    (*view)[3] = 42.0F;
    model->updateUBOs(1); // no frame memory yet
    EXPECT_EQ((*view)[0], 0.0F);

    frame[0] = 2.0F;
    sync();
    EXPECT_EQ((*view)[0], 2.0F);
    EXPECT_EQ((*view)[1], 8.0F);
    EXPECT_EQ((*view)[2], 9.0F);
    EXPECT_EQ((*view)[3], 42.0F) << "the fourth component is not the model's";

    auto *upload = dynamic_cast<RecordingBuffer *>(animation.get());
    ASSERT_NE(upload, nullptr);
    frame[0] = 3.0F;
    dirty[0] = 1;
    model->updateUBOs(2);
    EXPECT_EQ((*view)[0], 3.0F);
    EXPECT_EQ(upload->updates, 0);
    EXPECT_EQ(dirty[0], 1) << "the mark is script's to clear";
}

} // namespace
} // namespace qz::test
