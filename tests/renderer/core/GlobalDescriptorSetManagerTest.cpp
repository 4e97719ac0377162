// The global and local layout descriptions, and the global descriptor-set manager on the empty device: its samplers,
// default texture and layout, binding through to the per-light sets, the sets that go with their light, and release.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/Light.h"

namespace qz::pipeline {
namespace {

using gfx::DescriptorSetLayoutBinding;

// Compares the five fields listed here and no others, so two bindings that differ in any of them
// count as different. The tests use it to match a filled description, or a layout made from one,
// against the DESCRIPTOR constants.
bool sameBinding(const DescriptorSetLayoutBinding &a, const DescriptorSetLayoutBinding &b) {
    return a.binding == b.binding && a.descriptorType == b.descriptorType && a.count == b.count &&
           a.stageFlags == b.stageFlags && a.access == b.access;
}

// The keys come out in the map's own iteration order, so they are sorted before they are compared
// with a literal list. The expected lists must be in the same byte order, where capitals come
// before small letters: "qz_NormalDisplacements" precedes "qz_jointTexture".
std::vector<std::string> sortedKeys(const auto &map) {
    std::vector<std::string> keys;
    for (const auto &[key, value] : map) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// globalSetLayoutInfos and localSetLayoutInfos are shared by the whole process and filled in place
// by setDescriptorSetLayout. They are emptied before and after each test, so no test sees entries
// that an earlier one left behind.
class LayoutDescriptionsTest : public testing::Test {
protected:
    void SetUp() override {
        globalSetLayoutInfos = {};
        localSetLayoutInfos = {};
        // The skinning layout is shared state too, and tests below change it. Starting from 0
        // joints gives the first member a count of 0, which later tests tell apart from a sized
        // layout.
        UBOSkinning::initLayout(0);
    }
    void TearDown() override {
        globalSetLayoutInfos = {};
        localSetLayoutInfos = {};
    }
};

TEST_F(LayoutDescriptionsTest, GlobalSetHoldsItsEightBuiltins) {
    GlobalDSManager::setDescriptorSetLayout();
    const DescriptorSetLayoutInfos &global = globalSetLayoutInfos;
    ASSERT_EQ(global.bindings.size(), 8U);
    // The array is in binding order: position i is the descriptor expected at binding i. A builtin
    // that moves to another binding must move here as well.
    const DescriptorSetLayoutBinding *expected[] = {&UBOGlobal::DESCRIPTOR,   &UBOCamera::DESCRIPTOR,
                                                    &UBOShadow::DESCRIPTOR,   &UBOCSM::DESCRIPTOR,
                                                    &SHADOWMAP::DESCRIPTOR,   &ENVIRONMENT::DESCRIPTOR,
                                                    &SPOTSHADOWMAP::DESCRIPTOR, &DIFFUSEMAP::DESCRIPTOR};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(sameBinding(global.bindings[i], *expected[i])) << i;
    EXPECT_EQ(sortedKeys(global.blocks), (std::vector<std::string>{"QZCSM", "QZCamera", "QZGlobal", "QZShadow"}));
    EXPECT_EQ(sortedKeys(global.samplers),
              (std::vector<std::string>{"qz_diffuseMap", "qz_environment", "qz_shadowMap", "qz_spotShadowMap"}));
    EXPECT_EQ(global.blocks.at("QZCamera").members.size(), UBOCamera::LAYOUT.members.size());
    EXPECT_TRUE(global.storeImages.empty());
}

// Alternatives that share a binding are all findable; the binding holds the last one written.
TEST_F(LayoutDescriptionsTest, LocalSetHoldsSixteenBindingsAndEveryAlternative) {
    GlobalDSManager::setDescriptorSetLayout();
    const DescriptorSetLayoutInfos &local = localSetLayoutInfos;
    // The twenty block and sampler names checked below fit in sixteen bindings because some are
    // alternatives for the same one. The bindings list therefore can't be derived from the names
    // alone.
    ASSERT_EQ(local.bindings.size(), 16U);
    EXPECT_TRUE(sameBinding(local.bindings[0], UBOWorldBound::DESCRIPTOR));
    EXPECT_TRUE(sameBinding(local.bindings[3], UBOSkinning::DESCRIPTOR));
    EXPECT_TRUE(sameBinding(local.bindings[7], REALTIMEJOINTTEXTURE::DESCRIPTOR));
    EXPECT_EQ(static_cast<uint32_t>(local.bindings[0].stageFlags), 49U) << "QZWorldBound's stages, not QZLocalBatched's";
    // Each entry sits at the index equal to its binding number, which is what makes lookups such
    // as bindings[3] and bindings[7] above valid.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(local.bindings[i].binding, i);

    EXPECT_EQ(sortedKeys(local.blocks),
              (std::vector<std::string>{"QZForwardLight", "QZLocal", "QZLocalBatched", "QZMorph", "QZSH", "QZSkinning",
                                        "QZSkinningAnimation", "QZSkinningTexture", "QZUILocal", "QZWorldBound"}));
    EXPECT_EQ(sortedKeys(local.samplers),
              (std::vector<std::string>{"qz_NormalDisplacements", "qz_PositionDisplacements", "qz_TangentDisplacements",
                                        "qz_jointTexture", "qz_lightingMap", "qz_realtimeJoint",
                                        "qz_reflectionProbeCubemap", "qz_reflectionProbeDataMap",
                                        "qz_reflectionProbePlanarMap", "qz_spriteTexture"}));
    EXPECT_EQ(local.samplers.count("qz_reflectionProbeBlendCubemap"), 0U);
    EXPECT_EQ(local.blocks.at("QZLocal").members.size(), 8U);
}

TEST_F(LayoutDescriptionsTest, RepeatedCallsKeepTheSameContents) {
    GlobalDSManager::setDescriptorSetLayout();
    // These are copies, not references: the second call writes to the same two globals, and a
    // reference would compare the new contents with themselves. The size checks that follow would
    // fail if the call appended, giving 16 and 32 bindings instead of 8 and 16.
    const DescriptorSetLayoutInfos global = globalSetLayoutInfos;
    const DescriptorSetLayoutInfos local = localSetLayoutInfos;
    GlobalDSManager::setDescriptorSetLayout();
    ASSERT_EQ(globalSetLayoutInfos.bindings.size(), 8U);
    ASSERT_EQ(localSetLayoutInfos.bindings.size(), 16U);
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(sameBinding(globalSetLayoutInfos.bindings[i], global.bindings[i]));
    for (size_t i = 0; i < 16; ++i) EXPECT_TRUE(sameBinding(localSetLayoutInfos.bindings[i], local.bindings[i]));
    EXPECT_EQ(sortedKeys(globalSetLayoutInfos.blocks), sortedKeys(global.blocks));
    EXPECT_EQ(sortedKeys(localSetLayoutInfos.samplers), sortedKeys(local.samplers));
}

// The description copies the skinning layout when it is filled: a later initLayout shows only after the next fill.
TEST_F(LayoutDescriptionsTest, SkinningEntryFollowsTheLayoutOfTheLastFill) {
    GlobalDSManager::setDescriptorSetLayout();
    EXPECT_EQ(localSetLayoutInfos.blocks.at("QZSkinning").members[0].count, 0U);
    // Each joint takes three elements of the first member, so 30 joints give 3 * 30 = 90 once the
    // description is filled again. Until then the entry still reads 0.
    UBOSkinning::initLayout(30);
    EXPECT_EQ(localSetLayoutInfos.blocks.at("QZSkinning").members[0].count, 0U);
    GlobalDSManager::setDescriptorSetLayout();
    const gfx::UniformBlock &skinning = localSetLayoutInfos.blocks.at("QZSkinning");
    EXPECT_EQ(skinning.members[0].count, 90U);
    EXPECT_EQ(skinning.set, localSet);
    EXPECT_EQ(skinning.binding, 3U);
    EXPECT_EQ(localSetLayoutInfos.blocks.at("QZMorph").binding, 4U) << "other entries stay";
}

// ---- the manager ------------------------------------------------------------------------------------------------

class GlobalDSManagerTest : public LayoutDescriptionsTest {
protected:
    // The capabilities are chosen before the device is initialized, and the manager is activated
    // last because it reads them from the device and makes its objects there. With 256 vertex
    // uniform vectors the skinning block gets room for 72 joints.
    void SetUp() override {
        LayoutDescriptionsTest::SetUp();
        device.chosenCaps.maxVertexUniformVectors = 256;
        device.chosenCaps.uboOffsetAlignment = 256;
        device.chosenCaps.maxTextureSize = 2048;
        // A fatal failure here leaves SetUp at once, so the manager is not activated on a device
        // that failed to start. The test body is then skipped, but TearDown still runs.
        ASSERT_TRUE(device.initialize({}));
        manager.activate(&device);
    }
    // The manager goes before the device that made its objects, and the layout globals are cleared
    // last. Tests that destroy the manager themselves reach this second destroy as well, so
    // destroy has to accept a manager that is already empty.
    void TearDown() override {
        manager.destroy();
        device.destroy();
        LayoutDescriptionsTest::TearDown();
    }

    // Makes a uniform buffer of one element, its stride equal to its size. The fixture keeps a
    // reference, so the caller can use the plain pointer until the test ends.
    gfx::Buffer *buffer(uint32_t size) {
        gfx::BufferInfo info;
        info.usage = gfx::BufferUsageBit::UNIFORM;
        info.size = size;
        info.stride = size;
        return keep(device.createBuffer(info));
    }
    gfx::Texture *texture() {
        gfx::TextureInfo info;
        info.width = info.height = 4;
        info.format = gfx::Format::RGBA8;
        info.usage = gfx::TextureUsageBit::SAMPLED;
        return keep(device.createTexture(info));
    }
    // Stores a counted reference and hands the same pointer back, so objects of any
    // reference-counted type can share one list. The list is the last member and so is destroyed
    // first, while the device object it came from still exists.
    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }
    // Turns a number into a pointer with no Light behind it. It serves only as a key for the
    // manager's per-light sets and must never be dereferenced; tests about a light's lifetime use
    // real lights instead.
    static const scene::Light *light(uintptr_t id) { return reinterpret_cast<const scene::Light *>(id); }

    gfx::test::RecordingDevice device;
    GlobalDSManager manager;
    std::vector<IntrusivePtr<RefCounted>> objects;
};

TEST_F(GlobalDSManagerTest, ActivationMakesSamplersDefaultTextureLayoutAndSet) {
    EXPECT_EQ(SkinningJointCapacity::jointUniformCapacity, 72U);
    EXPECT_EQ(UBOSkinning::size, 3456U);
    // 72 joints at three elements each give 216, and 216 elements of 16 bytes give the 3456 above.
    // SetUp had left the count at 0, so 216 also shows that activation sized the layout before it
    // filled the description.
    EXPECT_EQ(localSetLayoutInfos.blocks.at("QZSkinning").members[0].count, 216U) << "filled after initLayout";

    // Asking the device for a sampler with equal settings returns the same pointer, so comparing
    // pointers checks every setting at once. The point sampler's settings differ from these only
    // in the two filters.
    gfx::SamplerInfo linear;
    linear.minFilter = linear.magFilter = gfx::Filter::LINEAR;
    linear.mipFilter = gfx::Filter::NONE;
    linear.addressU = linear.addressV = linear.addressW = gfx::Address::CLAMP;
    linear.cmpFunc = gfx::ComparisonFunc::ALWAYS;
    gfx::SamplerInfo point = linear;
    point.minFilter = point.magFilter = gfx::Filter::POINT;
    ASSERT_NE(manager.getLinearSampler(), nullptr);
    EXPECT_EQ(manager.getLinearSampler(), device.getSampler(linear)) << "from the device's cache";
    EXPECT_EQ(manager.getPointSampler(), device.getSampler(point));
    EXPECT_NE(manager.getLinearSampler(), manager.getPointSampler());

    gfx::Texture *fallback = manager.getDefaultTexture();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->getInfo().type, gfx::TextureType::TEX2D);
    EXPECT_EQ(fallback->getInfo().usage, gfx::TextureUsageBit::SAMPLED);
    EXPECT_EQ(fallback->getFormat(), gfx::Format::RGBA8);
    EXPECT_EQ(fallback->getWidth(), 2U);
    EXPECT_EQ(fallback->getHeight(), 2U);

    ASSERT_NE(manager.getDescriptorSetLayout(), nullptr);
    const auto &bindings = manager.getDescriptorSetLayout()->getBindings();
    ASSERT_EQ(bindings.size(), 8U);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(sameBinding(bindings[i], globalSetLayoutInfos.bindings[i])) << i;
    gfx::DescriptorSet *set = manager.getGlobalDescriptorSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getLayout(), manager.getDescriptorSetLayout());
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(set->getBuffer(i, 0), nullptr) << "nothing is bound yet";
        EXPECT_EQ(set->getTexture(i, 0), nullptr);
    }
}

// Built on the plain layout fixture, since each case needs its own device and manager. In every
// case the three vectors per joint stay within the limit: 128 vectors give 30 joints, which take
// 90, and 1024 give 256 joints, which take 768.
TEST_F(LayoutDescriptionsTest, ActivationSizesTheSkinningBlockForTheDevice) {
    const struct {
        uint32_t vectors;
        uint32_t capacity;
    } cases[] = {{1024, 256}, {256, 72}, {128, 30}};
    for (const auto &c : cases) {
        gfx::test::RecordingDevice small;
        small.chosenCaps.maxVertexUniformVectors = c.vectors;
        ASSERT_TRUE(small.initialize({}));
        GlobalDSManager other;
        other.activate(&small);
        EXPECT_EQ(SkinningJointCapacity::jointUniformCapacity, c.capacity) << c.vectors;
        EXPECT_EQ(UBOSkinning::size, 48 * c.capacity);
        EXPECT_EQ(localSetLayoutInfos.blocks.at("QZSkinning").members[0].count, 3 * c.capacity);
        other.destroy();
        small.destroy();
    }
}

TEST_F(GlobalDSManagerTest, PerLightSetCopiesTheGlobalBindingsButHasItsOwnShadowBlock) {
    gfx::Buffer *globals = buffer(UBOGlobal::SIZE);
    gfx::Buffer *camera = buffer(UBOCamera::SIZE);
    gfx::Buffer *shadow = buffer(UBOShadow::SIZE);
    gfx::Texture *shadowMap = texture();
    // Everything is bound before the first per-light set exists, so the set can only get these
    // resources by copying them from the global one when it is created. The next test covers the
    // other order.
    manager.bindBuffer(UBOGlobal::BINDING, globals);
    manager.bindBuffer(UBOCamera::BINDING, camera);
    manager.bindBuffer(UBOShadow::BINDING, shadow);
    manager.bindTexture(SHADOWMAP::BINDING, shadowMap);
    manager.bindSampler(SHADOWMAP::BINDING, manager.getPointSampler());
    manager.update();

    gfx::DescriptorSet *first = manager.getOrCreateDescriptorSet(light(0x10));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.getOrCreateDescriptorSet(light(0x10)), first) << "kept for the light";
    EXPECT_NE(first, manager.getGlobalDescriptorSet());
    EXPECT_EQ(first->getLayout(), manager.getDescriptorSetLayout());
    EXPECT_EQ(first->getBuffer(0, 0), globals);
    EXPECT_EQ(first->getBuffer(1, 0), camera);
    EXPECT_EQ(first->getTexture(4, 0), shadowMap);
    EXPECT_EQ(first->getSampler(4, 0), manager.getPointSampler());

    // The creation info is read through the test device's own buffer class, hence the cast. A null
    // result would mean that binding 2 is empty or holds some other kind of buffer.
    auto *own = dynamic_cast<gfx::test::RecordingBuffer *>(first->getBuffer(2, 0));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shadow);
    EXPECT_EQ(own->info.size, 256U);
    EXPECT_EQ(own->info.stride, 256U);
    EXPECT_EQ(static_cast<uint32_t>(own->info.usage), 0x12U);
    EXPECT_EQ(static_cast<uint32_t>(own->info.memUsage), 3U);
    EXPECT_EQ(manager.getGlobalDescriptorSet()->getBuffer(2, 0), shadow) << "the global set keeps its own";

    gfx::DescriptorSet *second = manager.getOrCreateDescriptorSet(light(0x20));
    EXPECT_NE(second, first);
    EXPECT_NE(second->getBuffer(2, 0), own) << "one shadow block per light";
}

TEST_F(GlobalDSManagerTest, BindingsReachEveryPerLightSetAndANullTextureBindsTheDefault) {
    // The per-light set is made first and the resources are bound afterwards, so each bind call
    // has to reach the sets that already exist as well as the global one.
    gfx::DescriptorSet *perLight = manager.getOrCreateDescriptorSet(light(0x10));
    gfx::Buffer *camera = buffer(UBOCamera::SIZE);
    manager.bindBuffer(UBOCamera::BINDING, camera);
    manager.bindTexture(ENVIRONMENT::BINDING, nullptr);
    manager.bindSampler(ENVIRONMENT::BINDING, manager.getLinearSampler());
    for (gfx::DescriptorSet *set : {manager.getGlobalDescriptorSet(), perLight}) {
        EXPECT_EQ(set->getBuffer(1, 0), camera);
        EXPECT_EQ(set->getTexture(5, 0), manager.getDefaultTexture());
        EXPECT_EQ(set->getSampler(5, 0), manager.getLinearSampler());
    }
}

// A light's set and its 256-byte shadow block go with the light (deleted or destroyed), the other lights' stay, and
// a manager that was destroyed is told of no light any more.
TEST_F(GlobalDSManagerTest, ALightsSetAndShadowBlockGoWithTheLight) {
    IntrusivePtr<scene::Light> kept(new scene::PointLight());
    IntrusivePtr<scene::Light> deleted(new scene::PointLight());
    IntrusivePtr<scene::Light> destroyed(new scene::SpotLight());
    gfx::DescriptorSet *keptSet = manager.getOrCreateDescriptorSet(kept.get());
    // Only the block is held here, not the set. Once the light is gone this pointer should be the
    // last reference, which the count of 1 below confirms.
    IntrusivePtr<gfx::Buffer> deletedBlock = manager.getOrCreateDescriptorSet(deleted.get())->getBuffer(2, 0);
    manager.getOrCreateDescriptorSet(destroyed.get());
    ASSERT_EQ(manager.getDescriptorSetCount(), 3U);
    ASSERT_EQ(manager.getShadowBufferCount(), 3U);

    deleted = nullptr;
    EXPECT_EQ(manager.getDescriptorSetCount(), 2U);
    EXPECT_EQ(manager.getShadowBufferCount(), 2U);
    EXPECT_EQ(deletedBlock->getReferenceCount(), 1) << "the manager let the light's block go";
    // The pointer still holds this light, so its memory stays. The set and block must go on
    // destroy() itself and not wait for the last reference.
    destroyed->destroy();
    EXPECT_EQ(manager.getDescriptorSetCount(), 1U);
    EXPECT_EQ(manager.getShadowBufferCount(), 1U);
    EXPECT_EQ(manager.getOrCreateDescriptorSet(kept.get()), keptSet);

    // The manager goes while one light is still live, and the lights are released after it. Their
    // release must not reach back into the destroyed manager or bring an entry back.
    manager.destroy();
    kept = nullptr;
    destroyed = nullptr;
    EXPECT_EQ(manager.getDescriptorSetCount(), 0U);
}

TEST_F(GlobalDSManagerTest, DestroyReleasesWhatItMade) {
    manager.getOrCreateDescriptorSet(light(0x10));
    // This second call returns the set made just above, so the local pointers here hold one
    // reference each to objects that the manager also holds.
    IntrusivePtr<gfx::DescriptorSet> perLight = manager.getOrCreateDescriptorSet(light(0x10));
    IntrusivePtr<gfx::Buffer> shadow = perLight->getBuffer(2, 0);
    IntrusivePtr<gfx::Texture> fallback = manager.getDefaultTexture();
    IntrusivePtr<gfx::DescriptorSetLayout> layout = manager.getDescriptorSetLayout();
    manager.destroy();
    // A count of 1 means that only the local pointer is left. The set is still alive at this
    // point, so the same count on the block and the layout shows that it keeps no counted
    // reference to them after destroy.
    EXPECT_EQ(perLight->getReferenceCount(), 1);
    EXPECT_EQ(shadow->getReferenceCount(), 1);
    EXPECT_EQ(fallback->getReferenceCount(), 1);
    EXPECT_EQ(layout->getReferenceCount(), 1);
    EXPECT_EQ(manager.getGlobalDescriptorSet(), nullptr);
    EXPECT_EQ(manager.getLinearSampler(), nullptr);
    EXPECT_EQ(manager.getDefaultTexture(), nullptr);
}

} // namespace
} // namespace qz::pipeline
