// The skinned model on the recording device: the mode its skeleton's size picks against the joint capacity, where
// each joint's matrix lands in the uniform buffers or the real-time joint textures, the shared joint transforms
// (reused while nothing moved, recomputed below a moved ancestor), the bounds that follow the joints, and the
// joints no buffer or texture can hold.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/models/ModelsFixture.h"
#include "3d/models/SkinningModel.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "scene/RenderScene.h"
#include "scene/SubModel.h"

namespace qz::test {
namespace {

using gfx::test::captureLog;
using gfx::test::RecordingBuffer;

// The twelve floats a joint matrix is written as: per column of the 3 x 3 part, then one translation component.
std::vector<float> jointFloats(const Mat4 &m) {
    return {m.m[0], m.m[1], m.m[2], m.m[12], m.m[4], m.m[5], m.m[6], m.m[13], m.m[8], m.m[9], m.m[10], m.m[14]};
}
std::vector<float> slice(const std::vector<float> &values, size_t first, size_t count) {
    return {values.begin() + static_cast<std::ptrdiff_t>(first), values.begin() + static_cast<std::ptrdiff_t>(first + count)};
}
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class SkinningModelTest : public ModelsTest {
protected:
    IntrusivePtr<SkinningModel> bound(Rig &rig, Mesh *mesh) {
        IntrusivePtr<SkinningModel> model(new SkinningModel());
        model->bindSkeleton(rig.skeleton.get(), rig.root.get(), mesh);
        return model;
    }
};

TEST_F(SkinningModelTest, ASkeletonOfTheCapacityUsesUniformsAndOneMoreTheJointTexture) {
    ASSERT_EQ(pipeline::SkinningJointCapacity::jointUniformCapacity, 4U);
    struct Case {
        uint32_t joints;
        bool texture;
        const char *patch; // "QZ_USE_REAL_TIME_JOINT_TEXTURE"'s value
    };
    for (const Case &c : {Case{4, false, "false"}, Case{5, true, "true"}}) {
        Rig rig = chain(c.joints);
        IntrusivePtr<Mesh> mesh = skinnedMesh(c.joints);
        IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
        EXPECT_EQ(model->isRealTimeTextureMode(), c.texture) << c.joints;
        EXPECT_EQ(model->getType(), 1U);
        EXPECT_EQ(model->getTransform(), rig.root.get());
        EXPECT_EQ(model->getJoints().size(), c.joints);
        EXPECT_EQ(model->getBuffers().size(), c.texture ? 0U : 1U);
        EXPECT_EQ(model->getRealTimeJointTexture() != nullptr, c.texture);
        ASSERT_EQ(model->getDataArray().size(), 1U);
        EXPECT_EQ(model->getDataArray()[0].size(), c.texture ? 3072U : 48U);
        if (!c.texture) {
            EXPECT_EQ(model->getBuffers()[0]->getSize(), 4U * 48U);
        }
        const std::vector<scene::IMacroPatch> patches = model->getMacroPatches(0);
        ASSERT_GE(patches.size(), 2U);
        EXPECT_EQ(patches[0], (scene::IMacroPatch{"QZ_USE_SKINNING", true}));
        EXPECT_EQ(patches[1], (scene::IMacroPatch{"QZ_USE_REAL_TIME_JOINT_TEXTURE", c.texture})) << c.patch;
    }
}

// Without joint maps every joint lands at its skeleton index of buffer 0; with maps at its place in each map
// that holds it; a joint no map holds is bound (it moves the bounds) but written nowhere; a present but empty map
// list gives one buffer and writes nothing.
TEST_F(SkinningModelTest, JointsLandAtTheirSlotsOfTheMapsThatHoldThem) {
    struct Case {
        const char *what;
        std::optional<std::vector<std::vector<uint32_t>>> maps;
        size_t buffers;
        // (buffer, slot) -> skeleton joint written there
        std::vector<std::array<uint32_t, 3>> written;
    };
    const std::vector<Case> cases = {
        {"no joint maps", std::nullopt, 1, {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}}},
        {"two maps", std::vector<std::vector<uint32_t>>{{2, 0}, {1, 2}}, 2, {{0, 0, 2}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}}},
        {"a joint no map holds", std::vector<std::vector<uint32_t>>{{0, 2}}, 1, {{0, 0, 0}, {0, 1, 2}}},
        {"an empty map list", std::vector<std::vector<uint32_t>>{}, 1, {}},
    };
    for (const Case &c : cases) {
        Rig rig = chain(3);
        rig.joints[1]->setPosition(Vec3(1.0F, 2.0F, 0.0F)); // the second joint is moved off its bind pose
        IntrusivePtr<Mesh> mesh = skinnedMesh(3, c.maps);
        IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
        ASSERT_EQ(model->getJoints().size(), 3U) << c.what;
        model->updateTransform(1);
        model->updateUBOs(1);
        const std::vector<std::vector<float>> &data = model->getDataArray();
        ASSERT_EQ(data.size(), c.buffers) << c.what;
        std::vector<std::vector<float>> expected(c.buffers, std::vector<float>(48, 0.0F));
        // Joint i's world is the chain's translations; its skinning matrix world x bind pose (x = -i).
        const std::vector<Mat4> skinning = {translation(0, 0, 0), translation(0, 2, 0), translation(0, 2, 0)};
        for (const auto &[buffer, slot, joint] : c.written) {
            const std::vector<float> floats = jointFloats(skinning[joint]);
            std::copy(floats.begin(), floats.end(), expected[buffer].begin() + 12 * slot);
        }
        for (size_t b = 0; b < c.buffers; ++b) EXPECT_EQ(data[b], expected[b]) << c.what << ", buffer " << b;
        const auto *uniforms = dynamic_cast<const RecordingBuffer *>(model->getBuffers()[0].get());
        ASSERT_NE(uniforms, nullptr);
        EXPECT_EQ(floatsOf(uniforms->contents), expected[0]) << c.what << ": the upload is the whole array";
    }
}

// A joint's chain is walked once per frame: links brought up to date this frame or the one before whose nodes did
// not change keep their matrix (a silent store to a node shows it: it is not picked up), a changed ancestor makes
// the links below it recompute.
TEST_F(SkinningModelTest, UnchangedChainsReuseTheirMatricesAndAMovedAncestorRecomputesBelowIt) {
    Rig rig = chain(3);
    IJointTransform *tip = getJointTransform(rig.joints[2], rig.root.get());
    ASSERT_NE(tip, nullptr);
    IntrusivePtr<IJointTransform> held(tip);
    EXPECT_EQ(getJointWorldMatrix(tip, 1).m[12], 2.0F);
    Node::resetHasChangedFlags();

    rig.joints[0]->setPositionForJS(10.0F, 0.0F, 0.0F); // stored without marking anything changed
    EXPECT_EQ(getJointWorldMatrix(tip, 2).m[12], 2.0F) << "nothing changed: last frame's matrix";
    EXPECT_EQ(getJointWorldMatrix(tip, 4).m[12], 12.0F) << "a frame skipped: recomputed";
    Node::resetHasChangedFlags();

    rig.joints[1]->setPosition(Vec3(3.0F, 0.0F, 0.0F)); // marks j1 and j2 changed
    rig.joints[0]->setPositionForJS(20.0F, 0.0F, 0.0F);
    EXPECT_EQ(getJointWorldMatrix(tip, 5).m[12], 14.0F) << "j0 is reused, j1 and j2 recomputed";
    EXPECT_EQ(tip->parent->node.get(), rig.joints[1]);
    EXPECT_EQ(tip->parent->parent->parent, nullptr) << "the chain ends at the skinning root's child";
    EXPECT_EQ(getJointWorldMatrix(nullptr, 5).m[12], 0.0F);
    deleteJointTransform(rig.joints[2]);
}

TEST_F(SkinningModelTest, ModelsOnTheSameJointsShareTheirTransformsUntilOneUnbinds) {
    Rig rig = chain(3);
    IntrusivePtr<Mesh> mesh = skinnedMesh(3);
    const size_t before = jointTransformCacheSize();
    IntrusivePtr<SkinningModel> first = bound(rig, mesh.get());
    IntrusivePtr<SkinningModel> second = bound(rig, mesh.get());
    EXPECT_EQ(jointTransformCacheSize(), before + 3) << "one transform per joint node";
    EXPECT_EQ(first->getJoints()[2].transform, second->getJoints()[2].transform);
    EXPECT_EQ(first->getJoints()[2].transform->parent, first->getJoints()[1].transform);

    first->bindSkeleton(nullptr, rig.root.get(), mesh.get());
    EXPECT_TRUE(first->getJoints().empty());
    EXPECT_EQ(jointTransformCacheSize(), before) << "the shared chain left the cache";
    ASSERT_EQ(second->getJoints().size(), 3U) << "the other model keeps its references";
    IntrusivePtr<IJointTransform> fresh(getJointTransform(rig.joints[2], rig.root.get()));
    EXPECT_NE(fresh, second->getJoints()[2].transform);
    deleteJointTransform(rig.joints[2]);
    second->destroy();
    fresh = nullptr;
    EXPECT_EQ(jointTransformCacheSize(), before);
}

TEST_F(SkinningModelTest, TheBoundsFollowTheJointsAndTheSkinningRoot) {
    Rig rig = chain(2);
    rig.root->setPosition(Vec3(0.0F, 0.0F, 5.0F));
    IntrusivePtr<Mesh> mesh = skinnedMesh(2);
    IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
    model->createBoundingShape(Vec3(0, 0, 0), Vec3(1, 1, 1));
    rig.joints[1]->setPosition(Vec3(1.0F, 3.0F, 0.0F));
    model->updateTransform(1);
    // Joint vertices at (0, 0, 0) and, moved by j1, (1, 3, 0); the world box is shifted by the root.
    EXPECT_EQ(model->getModelBounds()->center, Vec3(0.5F, 1.5F, 0.0F));
    EXPECT_EQ(model->getModelBounds()->halfExtents, Vec3(0.5F, 1.5F, 0.0F));
    EXPECT_EQ(model->getWorldBounds()->center, Vec3(0.5F, 1.5F, 5.0F));
    EXPECT_TRUE(model->isWorldBoundsDirty());
}

// The joint texture rows hold one vector of every joint each; RGBA8 textures take each float as one texel.
TEST_F(SkinningModelTest, TheJointTextureHoldsOneRowPerVectorAndUploadsWhole) {
    Rig rig = chain(5);
    rig.joints[3]->setPosition(Vec3(1.0F, 0.0F, 7.0F));
    IntrusivePtr<Mesh> mesh = skinnedMesh(5);
    IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
    ASSERT_TRUE(model->isRealTimeTextureMode());
    const RealTimeJointTexture *texture = model->getRealTimeJointTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->textures.size(), 1U);
    const gfx::TextureInfo &info = texture->textures[0]->getInfo();
    EXPECT_EQ(info.format, gfx::Format::RGBA32F);
    EXPECT_EQ(info.width, 256U);
    EXPECT_EQ(info.height, 3U);
    EXPECT_EQ(static_cast<uint32_t>(info.usage), 0x0FU);

    model->initSubModel(0, mesh->getRenderingSubMeshes()[0].get(), material());
    gfx::DescriptorSet *set = model->getSubModels()[0]->getDescriptorSet();
    EXPECT_EQ(set->getTexture(7, 0), texture->textures[0].get());
    ASSERT_NE(set->getSampler(7, 0), nullptr);
    EXPECT_EQ(set->getSampler(7, 0)->getInfo().minFilter, gfx::Filter::POINT);
    EXPECT_EQ(set->getBuffer(3, 0), nullptr);

    device.uploads.clear();
    model->updateTransform(1);
    model->updateUBOs(1);
    ASSERT_EQ(device.uploads.size(), 1U);
    const auto &upload = device.uploads[0];
    EXPECT_EQ(upload.texture, texture->textures[0].get());
    EXPECT_EQ(upload.region.buffStride, 256U);
    EXPECT_EQ(upload.region.buffTexHeight, 3U);
    EXPECT_EQ(upload.region.texExtent.width, 256U);
    EXPECT_EQ(upload.region.texExtent.height, 3U);
    const std::vector<float> rows = floatsOf(upload.bytes);
    ASSERT_EQ(rows.size(), 3072U);
    // Joint 3 and 4 sit at (3, 0, 7) and (4, 0, 7) against bind poses at x = 3 and 4: a move of z = 7.
    const std::vector<float> moved = jointFloats(translation(0, 0, 7));
    for (uint32_t j : {3U, 4U}) {
        for (uint32_t row = 0; row < 3; ++row) {
            EXPECT_EQ(slice(rows, 1024 * row + 4 * j, 4), slice(moved, 4 * row, 4)) << "joint " << j << " row " << row;
        }
    }
    EXPECT_EQ(slice(rows, 1024 * 2 + 4 * 1, 4), (std::vector<float>{0, 0, 1, 0})) << "joint 1 unmoved";
}

class SkinningWithoutFloatTexturesTest : public SkinningModelTest {
protected:
    void SetUp() override {
        floatTextures = false;
        SkinningModelTest::SetUp();
    }
};

TEST_F(SkinningWithoutFloatTexturesTest, TheJointTextureIsRGBA8OfAThousandTexelsAndUploadsThemAll) {
    Rig rig = chain(5);
    IntrusivePtr<Mesh> mesh = skinnedMesh(5);
    IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
    const gfx::TextureInfo &info = model->getRealTimeJointTexture()->textures[0]->getInfo();
    EXPECT_EQ(info.format, gfx::Format::RGBA8);
    EXPECT_EQ(info.width, 1024U);
    EXPECT_EQ(info.height, 3U);
    device.uploads.clear();
    model->updateTransform(1);
    model->updateUBOs(1);
    ASSERT_EQ(device.uploads.size(), 1U);
    EXPECT_EQ(device.uploads[0].region.buffStride, 1024U);
    EXPECT_EQ(device.uploads[0].region.texExtent.width, 1024U);
    EXPECT_EQ(device.uploads[0].region.texExtent.height, 3U);
    ASSERT_EQ(device.uploads[0].bytes.size(), 12288U);
    EXPECT_EQ(floatsOf(device.uploads[0].bytes)[0], 1.0F) << "joint 0's first float, as its four raw bytes";
}

// A joint texture holds 256 joints: without joint maps a skeleton of more would write past it. Those joints are
// bound but not written, and the skeleton is reported.
TEST_F(SkinningModelTest, JointsPastWhatAJointTextureHoldsAreReportedAndNotWritten) {
    Rig rig = chain(300, "big");
    IntrusivePtr<Mesh> mesh = skinnedMesh(300);
    IntrusivePtr<SkinningModel> model;
    const std::string log = captureLog([&] { model = bound(rig, mesh.get()); });
    EXPECT_NE(log.find("skeleton 'big' of 300 joints: 44 joint slots lie past the 256 a joint texture holds"),
              std::string::npos)
        << log;
    EXPECT_EQ(model->getJoints().size(), 300U);
    EXPECT_TRUE(model->getJoints()[299].buffers.empty());
    EXPECT_EQ(model->getJoints()[255].indices, std::vector<uint32_t>{255});
    model->updateTransform(1);
    model->updateUBOs(1);
    EXPECT_EQ(model->getDataArray()[0].size(), 3072U);
}

// A joint map slot naming a joint the skeleton does not have is written by no joint: the vertices using it would
// vanish without a word. One line names the model, the mesh and the first such slot; the model still binds and
// draws as before, the slot left as it is.
TEST_F(SkinningModelTest, JointMapSlotsPastTheSkeletonAreNamedInOneLine) {
    Rig rig = chain(2, "arm");
    IntrusivePtr<Mesh> mesh = skinnedMesh(2, std::vector<std::vector<uint32_t>>{{0, 1}, {1, 5, 0, 9}});
    mesh->setName("arm-mesh");
    IntrusivePtr<Node> owner(new Node("hero"));
    IntrusivePtr<SkinningModel> model(new SkinningModel());
    model->setNode(owner.get());
    const std::string log = captureLog([&] { model->bindSkeleton(rig.skeleton.get(), rig.root.get(), mesh.get()); });
    EXPECT_EQ(withoutTimes(log), "[ERROR]: skinned model 'hero', mesh 'arm-mesh': joint map 1 slot 1 names joint 5, past the 2 "
                   "joints of skeleton 'arm' (2 such slots); the vertices using them are moved by no joint\n");
    ASSERT_EQ(model->getJoints().size(), 2U);
    EXPECT_EQ(model->getJoints()[1].buffers, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(model->getJoints()[1].indices, (std::vector<uint32_t>{1, 0}));

    IntrusivePtr<Mesh> sound = skinnedMesh(2, std::vector<std::vector<uint32_t>>{{0, 1}});
    EXPECT_EQ(captureLog([&] { model->bindSkeleton(rig.skeleton.get(), rig.root.get(), sound.get()); }), "")
        << "maps within the skeleton are not reported";
}

TEST_F(SkinningModelTest, SubModelsBindTheirJointBufferAndDestroyLetsEverythingGo) {
    Rig rig = chain(3);
    IntrusivePtr<Mesh> mesh = skinnedMesh(3);
    IntrusivePtr<SkinningModel> model = bound(rig, mesh.get());
    model->initSubModel(0, mesh->getRenderingSubMeshes()[0].get(), material());
    EXPECT_EQ(model->getSubModels()[0]->getDescriptorSet()->getBuffer(3, 0), model->getBuffers()[0].get());
    auto *buffer = dynamic_cast<RecordingBuffer *>(model->getBuffers()[0].get());
    ASSERT_NE(buffer, nullptr);
    IntrusivePtr<gfx::Buffer> kept(buffer);
    const size_t before = jointTransformCacheSize();
    model->destroy();
    EXPECT_TRUE(buffer->destroyed);
    EXPECT_TRUE(model->getJoints().empty());
    EXPECT_TRUE(model->getBuffers().empty());
    EXPECT_EQ(jointTransformCacheSize(), before - 3);
}

} // namespace
} // namespace qz::test
