/*
 * Fixes the hashes of records used as keys by recomputing them step by step. hashCombine folds a
 * value into a running seed, hashValueOf reduces words, pointers and floats to 32 bits, and
 * hashBytes and hashRecord turn whole records into one number. Equality is tested next to hashing,
 * because records that compare equal must also hash equal for a lookup to find them. Tests that
 * create device objects release them before destroying the device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::gfx {
namespace {

TEST(HashCombine, KnownValues) {
    EXPECT_EQ(hashCombine(0, 0), 0xe6546b64U);
    // Independently worked: k = 1 * 0xcc9e2d51 rotl 15 * 0x1b873593; seed = k rotl 13 * 5 + 0xe6546b64.
    uint32_t k = 0xcc9e2d51U;
    k = (k << 15) | (k >> 17);
    k *= 0x1b873593U;
    // The seed is 0, so XORing k into it leaves k itself and that step can be left out.
    const uint32_t seed = ((k << 13) | (k >> 19)) * 5U + 0xe6546b64U;
    EXPECT_EQ(hashCombine(0, 1), seed);
    EXPECT_NE(hashCombine(1, 0), hashCombine(0, 1)); // order matters
}

TEST(HashContributions, WordsPointersAndFloats) {
    // High word 1, low word 2: 1 ^ (2 + 64 + 0) = 67.
    EXPECT_EQ(hashValueOf(uint64_t{0x0000000100000002}), 1U ^ (2U + (1U << 6) + (1U >> 2)));
    EXPECT_EQ(hashValueOf(0.0F), 0U);
    // Both zeros hash alike, although record comparison tells them apart; unequal records may
    // share a hash, but equal ones may not differ in it.
    EXPECT_EQ(hashValueOf(-0.0F), 0U);
    EXPECT_EQ(hashValueOf(1.0F), 0x3f800000U);
    const auto *p = reinterpret_cast<const void *>(uintptr_t{0x1234567800000040});
    EXPECT_EQ(hashValueOf(p), 0x40U + (0x40U >> 3)); // the low 32 bits of the address
}

TEST(HashBytes, CombinesLittleEndianWordsInOrder) {
    GeneralBarrierInfo info;
    info.prevAccesses = AccessFlagBit::TRANSFER_WRITE;
    info.nextAccesses = AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE;
    info.type = BarrierType::SPLIT_END;
    // The first two 32-bit fields form one 64-bit word, the earlier field in the low half. The
    // type fills the low half of w1, and the rest is zero.
    const uint64_t w0 = uint64_t{0x80} << 32 | 0x1000000U;
    const uint64_t w1 = 2;
    EXPECT_EQ(hashBytes(info), hashCombine(hashCombine(0, hashValueOf(w0)), hashValueOf(w1)));
    EXPECT_EQ(GeneralBarrier::computeHash(info), hashBytes(info));
}

// Keyed records are fully determined by their fields: a default-made record has no stray bytes, so two records
// made apart hash and compare alike.
TEST(RecordLayout, DefaultRecordsHaveNoStrayBytes) {
    const BufferInfo buffer;
    const uint32_t expected[6] = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&buffer, expected, sizeof expected), 0);

    TextureBarrierInfo a;
    TextureBarrierInfo b;
    std::memset(static_cast<void *>(&b), 0xAB, sizeof b); // garbage, then a fresh record over it
    // The new record must overwrite the 0xAB bytes throughout; a byte left untouched would make
    // memcmp and the hash differ between equal records.
    new (&b) TextureBarrierInfo();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(hashRecord(a), hashRecord(b));
}

TEST(RecordEquality, FloatsCompareByPattern) {
    Viewport a;
    Viewport b;
    b.minDepth = -0.0F;
    // Comparing bits separates 0.0 from -0.0 and makes a NaN equal to itself, the reverse of the
    // built-in float comparison; otherwise a record holding NaN would never match its own copy.
    EXPECT_FALSE(a == b);
    a.minDepth = b.minDepth = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a == b);
}

// Layout from the low bit: three filters and three address modes of 2 bits each, anisotropy in
// bits 12 to 16, comparison from bit 17. The defaults give 2 + 8 + 917504 = 917514.
TEST(SamplerHash, FieldsPackedIntoOneWord) {
    const SamplerInfo defaults;
    // LINEAR, LINEAR, NONE, WRAP x3, anisotropy 0, ALWAYS
    EXPECT_EQ(Sampler::computeHash(defaults), 2U | 2U << 2 | 7U << 17);

    SamplerInfo aniso = defaults;
    aniso.maxAnisotropy = 16;
    EXPECT_EQ(Sampler::computeHash(aniso) - Sampler::computeHash(defaults), 0x10000U);

    SamplerInfo every;
    every.minFilter = Filter::POINT;
    every.magFilter = Filter::ANISOTROPIC;
    every.mipFilter = Filter::LINEAR;
    every.addressU = Address::MIRROR;
    every.addressV = Address::CLAMP;
    every.addressW = Address::BORDER;
    every.maxAnisotropy = 31;
    every.cmpFunc = ComparisonFunc::GREATER;
    EXPECT_EQ(Sampler::computeHash(every), 1U | 3U << 2 | 2U << 4 | 1U << 6 | 2U << 8 | 3U << 10 | 31U << 12 | 4U << 17);
    EXPECT_TRUE(Sampler::unpackFromHash(Sampler::computeHash(every)) == every);

    SamplerInfo wide = defaults;
    wide.maxAnisotropy = 32; // overflows into the comparison slot, as the packing does not mask
    // 32 << 12 is 1 << 17, a bit that ALWAYS (7) already sets, so the two records share one hash
    // and unpacking cannot recover the 32.
    EXPECT_EQ(Sampler::computeHash(wide), Sampler::computeHash(defaults) | 1U << 17);
    EXPECT_FALSE(Sampler::unpackFromHash(Sampler::computeHash(wide)) == wide);
}

TEST(SubpassHash, ShadingRateTakesNoPart) {
    SubpassInfo a;
    a.colors = {0, 1};
    a.depthStencil = 2;
    SubpassInfo b = a;
    b.shadingRate = 5;
    EXPECT_EQ(hashRecord(a), hashRecord(b));
    EXPECT_TRUE(a == b);
    b.preserves = {3};
    EXPECT_NE(hashRecord(a), hashRecord(b));
    EXPECT_FALSE(a == b);
}

TEST(RenderPassHash, InfoHashAndOwnHashFollowDifferentProcedures) {
    RenderPassInfo info;
    info.colorAttachments.resize(1);
    info.subpasses.resize(1);
    info.subpasses[0].colors = {0};

    // Each list is first hashed by itself from seed 0, then folded into the total as one value.
    const uint32_t colors = hashCombine(0, hashBytes(info.colorAttachments[0]));
    const uint32_t subpasses = hashCombine(0, hashRecord(info.subpasses[0]));
    uint32_t staticHash = hashCombine(4, colors);
    staticHash = hashCombine(staticHash, hashBytes(info.depthStencilAttachment));
    staticHash = hashCombine(staticHash, hashBytes(info.depthStencilResolveAttachment));
    staticHash = hashCombine(hashCombine(staticHash, subpasses), 0); // no dependencies
    EXPECT_EQ(RenderPass::computeHash(info), staticHash);

    test::RecordingDevice device;
    ASSERT_TRUE(device.initialize(DeviceInfo{}));
    IntrusivePtr<RenderPass> pass = device.createRenderPass(info);
    // The pass folds its color attachments straight into the seed rather than hashing their list
    // first, and it starts from 5 instead of 4.
    uint32_t own = hashCombine(5, hashBytes(info.colorAttachments[0])); // 2 x 1 + 3
    own = hashCombine(own, hashBytes(info.depthStencilAttachment));
    own = hashCombine(own, hashBytes(info.depthStencilResolveAttachment));
    own = hashCombine(own, subpasses);
    EXPECT_EQ(pass->getHash(), own);
    EXPECT_NE(pass->getHash(), RenderPass::computeHash(info));

    // Dependencies change the info hash but not the pass's own hash.
    RenderPassInfo withDependency = info;
    withDependency.dependencies.push_back(SubpassDependency{0, 1, nullptr, AccessFlagBit::NONE, AccessFlagBit::NONE});
    IntrusivePtr<RenderPass> other = device.createRenderPass(withDependency);
    EXPECT_EQ(other->getHash(), pass->getHash());
    EXPECT_NE(RenderPass::computeHash(withDependency), RenderPass::computeHash(info));
    EXPECT_FALSE(withDependency == info);

    // Assigning null drops the references now; left to the end of the scope, the passes would
    // outlive destroy().
    pass = nullptr;
    other = nullptr;
    device.destroy();
}

TEST(FramebufferHash, CountsTexturesAndToleratesMissingObjects) {
    test::RecordingDevice device;
    ASSERT_TRUE(device.initialize(DeviceInfo{}));
    IntrusivePtr<RenderPass> pass = device.createRenderPass(RenderPassInfo{});
    TextureInfo ti;
    ti.format = Format::RGBA8;
    ti.width = ti.height = 4;
    IntrusivePtr<Texture> color = device.createTexture(ti);

    FramebufferInfo info;
    info.renderPass = pass;
    info.colorTextures = {color};
    // The seed is the number of color textures. The texture then adds its object ID and its hash,
    // and the render pass adds its hash last.
    uint32_t expected = hashCombine(1, color->getObjectID());
    expected = hashCombine(expected, color->getHash());
    expected = hashCombine(expected, pass->getHash());
    EXPECT_EQ(Framebuffer::computeHash(info), expected);

    // Incomplete infos from scripts hash without being dereferenced.
    FramebufferInfo incomplete;
    incomplete.colorTextures = {nullptr};
    // The null texture still counts towards the seed, but neither it nor the missing render pass
    // is folded in, which leaves 1.
    EXPECT_EQ(Framebuffer::computeHash(incomplete), 1U);

    pass = nullptr;
    color = nullptr;
    device.destroy();
}

} // namespace
} // namespace qz::gfx
