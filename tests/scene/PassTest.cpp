// Passes on the recording device: the pipeline-state hash, the uniform blocks laid out at the device's view
// alignment, handles, defaults of uniforms and textures, uploads, the set-up of an unknown program, compiling
// without a pipeline, variants with patches, and one upload per update behind the threaded agent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/TextureBase.h"
#include "base/RenderPhase.h"
#include "renderer/core/ProgramLibrary.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/FrameTestSupport.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace qz {
namespace {

using gfx::Type;
using gfx::test::captureLog;
using scene::Pass;

// A block of a float4 and a float (20 bytes) at binding 0 and one of six float4s and a float (100 bytes) at 1.
IShaderInfo twoBlockProgram() {
    // Float positions the tests below count on: in "Small", tint is 0 to 3 and scale 4. In
    // "Large", rows is 0 to 15, offset3 16 to 18, pad 19, extra 20 to 23 and last 24. pad
    // completes the group of four after offset3, so that extra starts at a multiple of four.
    return test::programWithBlocks(
        "two-blocks",
        {IBlockInfo{0, "Small", {{"tint", Type::FLOAT4, 1}, {"scale", Type::FLOAT, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}},
         IBlockInfo{1, "Large",
                    {{"rows", Type::FLOAT4, 4}, {"offset3", Type::FLOAT3, 1}, {"pad", Type::FLOAT, 1},
                     {"extra", Type::FLOAT4, 1}, {"last", Type::FLOAT, 1}},
                    gfx::ShaderStageFlagBit::FRAGMENT, {}}},
        {ISamplerTextureInfo{2, "envMap", Type::SAMPLER_CUBE, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}},
         ISamplerTextureInfo{3, "plainMap", Type::SAMPLER_CUBE, 1, gfx::ShaderStageFlagBit::FRAGMENT, {}}});
}

// Installs no render pipeline, so a pass made here has blocks and textures but no shader until a
// test sets a pipeline on the root. Tests that do so detach it again at their end.
class PassTest : public testing::Test {
protected:
    void SetUp() override {
        device = new test::FrameDevice();
        // Chosen before the device is initialised, so that it is in force when the root and the
        // passes create their buffers.
        device->chosenCaps.uboOffsetAlignment = alignment();
        device->initialize(gfx::DeviceInfo{});
        builtins.initBuiltinRes();
        root = std::make_unique<Root>(device);
    }
    void TearDown() override {
        // The root and the program library are released while the device they were used with still
        // exists.
        root.reset();
        library.reset();
        gfx::test::shutDown(device);
    }

    // The offset alignment for uniform buffer views, overridden by the aligned fixture. It is
    // called from SetUp and not from a constructor, where the override would not yet take effect.
    virtual uint32_t alignment() const { return 1; }

    // Defines the program and then initialises a pass of it, with optional property defaults and
    // aliases. Without a pipeline the returned pass is built but not compiled.
    IntrusivePtr<Pass> makePass(const IShaderInfo &shader, IPropertyInfoMap properties = {}) {
        library->define(shader);
        IPassInfoFull info;
        info.program = shader.name;
        info.properties = std::move(properties);
        IntrusivePtr<Pass> pass(new Pass(root.get()));
        pass->initialize(info);
        return pass;
    }

    test::FrameDevice *device = nullptr;
    BuiltinResMgr builtins;
    std::unique_ptr<ProgramLib> library = std::make_unique<ProgramLib>();
    std::unique_ptr<Root> root;
};

// Pins the hash values themselves, so a change to the order or choice of hashed fields fails here
// even when the hashes still differ from one another.
TEST_F(PassTest, HashOfTheDefaultStatesAndTheFieldsItIgnores) {
    const Pass fresh(root.get());
    EXPECT_EQ(Pass::blendStateHash(fresh.getBlendState()), 0x1747A87CU);
    EXPECT_EQ(Pass::depthStencilStateHash(fresh.getDepthStencilState()), 0x8E6E8C19U);
    EXPECT_EQ(Pass::rasterizerStateHash(fresh.getRasterizerState()), 0xF023239CU);
    EXPECT_EQ(Pass::hashStep(666, 7), 0xFA9F3E3BU);

    struct Case {
        const char *change;
        std::function<void(Pass &)> apply;
        bool changesHash;
    };
    // A false row names a field left out of the hash, or a value equal to the default in it: a
    // depth bias of -0.0 counts as 0.0. Passes differing just in a false row therefore hash alike.
    const std::vector<Case> cases = {
        {"nothing", [](Pass &) {}, false},
        {"depth bias -0.0", [](Pass &p) { p.getRasterizerState().depthBias = -0.0F; }, false},
        {"isIndepend", [](Pass &p) { p.getBlendState().isIndepend = 1; }, false},
        {"blendColor", [](Pass &p) { p.getBlendState().blendColor = {1, 1, 1, 1}; }, false},
        {"lineWidth", [](Pass &p) { p.getRasterizerState().lineWidth = 3.0F; }, false},
        {"polygonMode", [](Pass &p) { p.getRasterizerState().polygonMode = gfx::PolygonMode::LINE; }, false},
        {"depth bias 1.0", [](Pass &p) { p.getRasterizerState().depthBias = 1.0F; }, true},
        {"cull mode", [](Pass &p) { p.getRasterizerState().cullMode = gfx::CullMode::NONE; }, true},
        {"stencil ref", [](Pass &p) { p.getDepthStencilState().stencilRefBack = 2; }, true},
        {"blend", [](Pass &p) { p.getBlendState().targets[0].blend = 1; }, true},
    };
    for (const Case &c : cases) {
        // A new pass for each row, so that changes do not add up.
        Pass pass(root.get());
        c.apply(pass);
        const uint32_t hash = Pass::getPassHash(&pass);
        // The constant is the hash of an unchanged pass, as the row "nothing" confirms. Comparing
        // the inequality with changesHash covers both kinds of row in one check.
        EXPECT_EQ(hash != 0xF030E73DU, c.changesHash) << c.change << std::hex << " " << hash;
        // Recomputes the stored hash after the direct state changes; getHash then returns the
        // stored value.
        EXPECT_EQ(pass._updatePassHash(), hash);
        EXPECT_EQ(pass.getHash(), hash);
    }
}

// Every depth-stencil field is hashed in a place of its own: changing any one of them alone gives a hash unlike the
// default's and unlike that of changing any other, a front-face field and its back-face twin included.
TEST(PassStateHash, EveryDepthStencilFieldCountsInItsOwnPlace) {
    using S = gfx::DepthStencilState;
    // Pointers to members let one loop set each field in turn. A field added to the state has to
    // be added to one of these lists and to the count below.
    const std::vector<uint32_t S::*> words = {&S::depthTest, &S::depthWrite, &S::stencilTestFront, &S::stencilRefFront,
                                              &S::stencilReadMaskFront, &S::stencilWriteMaskFront, &S::stencilTestBack,
                                              &S::stencilRefBack, &S::stencilReadMaskBack, &S::stencilWriteMaskBack};
    const std::vector<gfx::ComparisonFunc S::*> funcs = {&S::depthFunc, &S::stencilFuncFront, &S::stencilFuncBack};
    const std::vector<gfx::StencilOp S::*> ops = {&S::stencilFailOpFront, &S::stencilZFailOpFront,
                                                  &S::stencilPassOpFront, &S::stencilFailOpBack,
                                                  &S::stencilZFailOpBack, &S::stencilPassOpBack};
    // The default's hash goes in first, so a field that is not hashed at all shows up as a
    // duplicate of it.
    std::vector<uint32_t> hashes = {Pass::depthStencilStateHash(S{})};
    // Starts from a default state on every call, so each hash reflects one changed field.
    const auto hashWith = [&hashes](const std::function<void(S &)> &change) {
        S state;
        change(state);
        hashes.push_back(Pass::depthStencilStateHash(state));
    };
    // The value set must differ from the field's default, or the entry would repeat the default's
    // hash.
    for (auto field : words) hashWith([field](S &s) { s.*field = 7; });
    for (auto field : funcs) hashWith([field](S &s) { s.*field = gfx::ComparisonFunc::NOT_EQUAL; });
    for (auto field : ops) hashWith([field](S &s) { s.*field = gfx::StencilOp::INVERT; });
    // 10 words, 3 comparison functions and 6 stencil operations make 19, and the default makes 20.
    ASSERT_EQ(hashes.size(), 20U) << "the default and each of the 19 fields";
    // Sorting puts equal hashes next to each other, so one pass over neighbours finds any pair.
    std::vector<uint32_t> sorted = hashes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two changes hashed alike";
}

// A device whose uniform-buffer views must start at multiples of 256 bytes.
class PassAlignedTest : public PassTest {
protected:
    uint32_t alignment() const override { return 256; }
};

TEST_F(PassAlignedTest, BlocksSitAtAlignedOffsetsOfOneBufferAndOneRootBlock) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    auto *buffer = static_cast<gfx::test::RecordingBuffer *>(pass->getRootUniformBuffer());
    ASSERT_NE(buffer, nullptr);
    const IntrusivePtr<gfx::Buffer> kept(buffer); // read after the pass has let it go
    // Each block's room is rounded up to the alignment: 20 bytes become 256, 100 become 256,
    // together 512.
    EXPECT_EQ(buffer->info.size, 512U);
    EXPECT_EQ(static_cast<uint32_t>(buffer->info.usage), 0x12U);
    EXPECT_EQ(static_cast<uint32_t>(buffer->info.memUsage), 1U);
    ASSERT_NE(pass->getRootBlock(), nullptr);
    // The block in memory ends with the last block's real bytes and is not rounded up: 256 + 100 =
    // 356.
    EXPECT_EQ(pass->getRootBlock()->byteLength(), 356U);

    const auto &views = pass->getBlockViews();
    const auto &refs = pass->getBlockRefs();
    ASSERT_EQ(views.size(), 2U);
    ASSERT_EQ(refs.size(), 2U);
    const auto *floats = reinterpret_cast<float *>(pass->getRootBlock()->getData());
    // View offsets and sizes are in bytes, the reference's offset and count in floats. The second
    // block starts at byte 256, float 64, and its 100 bytes are 25 floats.
    const struct {
        uint32_t viewOffset, viewSize;
        size_t floatOffset, floatCount;
    } expected[] = {{0, 256, 0, 5}, {256, 256, 64, 25}};
    for (uint32_t b = 0; b < 2; ++b) {
        ASSERT_NE(views[b], nullptr);
        EXPECT_TRUE(views[b]->isBufferView());
        EXPECT_EQ(views[b]->getSize(), expected[b].viewSize) << b;
        EXPECT_EQ(views[b]->getOffset(), expected[b].viewOffset) << b;
        EXPECT_EQ(refs[b].offset, expected[b].floatOffset) << b;
        EXPECT_EQ(refs[b].count, expected[b].floatCount) << b;
        // The references point into the one root block, so a write through them needs no copy
        // back.
        EXPECT_EQ(refs[b].data, floats + expected[b].floatOffset) << b;
        EXPECT_EQ(pass->getDescriptorSet()->getBuffer(b, 0), views[b].get()) << b;
    }

    // The write lands in the root block; the device sees it at the next update, once.
    pass->setUniform(pass->getHandle("last"), 7.5F);
    // The second block starts at float 64 and "last" is its float 24, so this is float 88, at byte
    // 352.
    EXPECT_EQ(floats[64 + 24], 7.5F);
    const int before = buffer->updates;
    // The first update uploads and clears the dirty state; the second finds nothing to send, so
    // the count rises by one.
    pass->update();
    pass->update();
    EXPECT_EQ(buffer->updates, before + 1);
    ASSERT_EQ(buffer->contents.size(), 356U);
    float last = 0;
    std::memcpy(&last, buffer->contents.data() + 256 + 24 * 4, 4);
    EXPECT_EQ(last, 7.5F);

    // Destroying the pass destroys its buffer as well. The reference taken above keeps the object
    // itself readable for the check.
    pass->destroy();
    EXPECT_TRUE(buffer->destroyed);
    EXPECT_EQ(pass->getDescriptorSet(), nullptr);
    pass->destroy(); // the second call finds nothing to release
}

TEST_F(PassTest, HandlesAdjustTypeAndOffset) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    const uint32_t tint = pass->getHandle("tint");
    // 0 stands for an unknown name. tint sits at binding 0 and offset 0, yet its handle is not 0
    // because it carries the type too.
    ASSERT_NE(tint, 0U);
    EXPECT_EQ(Pass::getTypeFromHandle(tint), static_cast<uint32_t>(Type::FLOAT4));

    // Without a target type, the offset reduces the type to the components left: 16 - 2 = 14 for
    // two floats, 16 - 3 = 13 for one. With a target type given, that type is used and the offset
    // just moves the start.
    const struct {
        uint32_t offset, targetType, type, handleOffset;
    } cases[] = {
        {0, 0, 16, 0},
        {2, 0, 14, 2},
        {3, 0, 13, 3},
        {1, static_cast<uint32_t>(Type::FLOAT), 13, 1},
    };
    for (const auto &c : cases) {
        const uint32_t h = pass->getHandle("tint", c.offset, c.targetType);
        EXPECT_EQ(Pass::getTypeFromHandle(h), c.type) << c.offset;
        EXPECT_EQ(Pass::getOffsetFromHandle(h), c.handleOffset) << c.offset;
        EXPECT_EQ(Pass::getBindingFromHandle(h), 0U);
    }
    // The two lookups report an unknown name differently: 0 for a handle and -1 for a binding,
    // since 0 is a real binding.
    EXPECT_EQ(pass->getHandle("missing"), 0U);
    EXPECT_EQ(pass->getBinding("missing"), -1);
    EXPECT_EQ(pass->getBinding("rows"), 1);
}

TEST_F(PassTest, PropertyAliasesAddHandlesWithoutReplacingOnes) {
    IPropertyInfoMap properties;
    // Names the fourth component of tint: a handle of type FLOAT at float offset 3.
    properties["tintAlpha"].handleInfo = IPropertyHandleInfo{"tint", 3, Type::FLOAT};
    properties["scale"].handleInfo = IPropertyHandleInfo{"tint", 1, Type::FLOAT}; // a uniform's own name stays
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram(), properties);
    const uint32_t alpha = pass->getHandle("tintAlpha");
    EXPECT_EQ(Pass::getTypeFromHandle(alpha), static_cast<uint32_t>(Type::FLOAT));
    EXPECT_EQ(Pass::getOffsetFromHandle(alpha), 3U);
    // 4 is the program's own scale, after tint's four floats. Had the alias replaced it, the
    // offset would be 1.
    EXPECT_EQ(Pass::getOffsetFromHandle(pass->getHandle("scale")), 4U);
}

// Goes through defaults that fit, repeat, are too long, are of the wrong kind or are empty, then
// checks the resets that follow later writes.
TEST_F(PassTest, ResetUBOsRepeatsDefaultsToFillMembers) {
    IPropertyInfoMap properties;
    // Four floats for a member of sixteen: the default is written four times, once for each row.
    properties["rows"].value = IPropertyValue{std::vector<float>{1, 1, 1, 1}};
    properties["offset3"].value = IPropertyValue{std::vector<float>{9, 9, 9, 9}}; // longer than the member
    properties["extra"].value = IPropertyValue{std::string("white")};             // a texture name: malformed
    properties["tint"].value = IPropertyValue{std::vector<float>{}};              // nothing to write
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram(), properties);

    const float *large = pass->getBlockRefs()[1].data;
    const float *small = pass->getBlockRefs()[0].data;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(large[i], 1.0F) << i;
    // Covers offset3, pad, extra and last. The defaults given for offset3 and extra are both
    // refused, and the members stay zero.
    for (int i = 16; i < 25; ++i) EXPECT_EQ(large[i], 0.0F) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(small[i], 0.0F) << i;

    pass->setUniform(pass->getHandle("offset3"), Vec3{5, 6, 7});
    // Cleared by hand, so that the flag found set after the reset is the reset's doing.
    pass->setRootBufferDirty(false);
    pass->resetUBOs();
    EXPECT_EQ(large[16], 5.0F) << "a default longer than its member leaves it";
    EXPECT_TRUE(pass->getRootBufferDirty());

    pass->setUniform(pass->getHandle("rows"), Vec4{2, 2, 2, 2});
    // Restores one member by name from its property default, here the four ones.
    pass->resetUniform("rows");
    EXPECT_EQ(large[0], 1.0F);
    pass->setUniform(pass->getHandle("last"), 3.0F);
    pass->setRootBufferDirty(false);
    pass->resetUniform("last"); // no property default: kept, still dirty
    EXPECT_EQ(large[24], 3.0F);
    EXPECT_TRUE(pass->getRootBufferDirty());
}

TEST_F(PassTest, UniformArraysSkipEmptyValuesAndReadBack) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    const uint32_t rows = pass->getHandle("rows");
    // An empty value skips its element without shifting the later ones: the third value still
    // lands in the third row, floats 8 to 11.
    pass->setUniformArray(rows, {Vec4{1, 2, 3, 4}, MaterialProperty{}, Vec4{5, 6, 7, 8}});
    const float *large = pass->getBlockRefs()[1].data;
    EXPECT_EQ(large[0], 1.0F);
    EXPECT_EQ(large[8], 5.0F);
    EXPECT_EQ(large[11], 8.0F);
    // A handle's offset counts floats, so adding 8 moves from the first row to the third.
    EXPECT_EQ(std::get<Vec4>(pass->_getUniform(rows + 8)), (Vec4{5, 6, 7, 8}));
}

// Handles reach the pass from scripts as plain numbers: one whose value would reach past its block writes and
// reads nothing, and the floats after the block stay as they were.
TEST_F(PassTest, HandlesPastTheirBlockWriteNothing) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    float *small = pass->getBlockRefs()[0].data; // 5 floats, then the large block
    float *large = pass->getBlockRefs()[1].data;
    // The rows come in pairs around the end of the five-float block: a FLOAT4 at offset 1 uses
    // floats 1 to 4 and fits, while one at offset 2 would need float 5.
    const struct {
        uint32_t handle;
        bool written;
    } cases[] = {
        {genHandle(Type::FLOAT, 0, 1, 4), true},   // the last float
        {genHandle(Type::FLOAT, 0, 1, 5), false},  // one past the end
        {genHandle(Type::FLOAT4, 0, 1, 1), true},  // floats 1 to 4
        {genHandle(Type::FLOAT4, 0, 1, 2), false}, // floats 2 to 5
        {genHandle(Type::FLOAT4, 1, 1, 4095), false},
        {genHandle(Type::FLOAT4, 9, 1, 0), false}, // no block at that binding
    };
    for (const auto &c : cases) {
        std::fill(small, small + 5, 0.0F);
        // A marker in the first float of the next block, which an overrun would overwrite.
        large[0] = -1.0F;
        // Both a Vec4 and a float are tried on each handle, so the bound is checked for either
        // kind of value. A refused handle leaves no 7 in the block.
        pass->setUniform(c.handle, Vec4{7, 7, 7, 7});
        pass->setUniform(c.handle, 7.0F);
        const bool written = std::count(small, small + 5, 7.0F) > 0;
        EXPECT_EQ(written, c.written) << std::hex << c.handle;
        EXPECT_EQ(large[0], -1.0F) << std::hex << c.handle;
        // Index 0 is the variant's empty value, which is what reading through a refused handle
        // returns.
        EXPECT_EQ(pass->_getUniform(c.handle).index() != 0, c.written) << std::hex << c.handle;
    }
    // The first element fills floats 0 to 3. The second would need 4 to 7 in a block that ends at
    // 4, so it is left out whole.
    pass->setUniformArray(genHandle(Type::FLOAT4, 0, 2, 0), {Vec4{1, 1, 1, 1}, Vec4{2, 2, 2, 2}});
    EXPECT_EQ(small[3], 1.0F);
    EXPECT_EQ(large[0], -1.0F) << "the element past the block is dropped";
}

TEST_F(PassTest, ASecondInitialisationDropsTheEarlierBlocks) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    const uint32_t large = pass->getHandle("rows");
    // Holding the first buffer keeps its address in use, so the later check that the new buffer
    // differs cannot be upset by a reused address.
    const IntrusivePtr<gfx::Buffer> first(pass->getRootUniformBuffer());
    library->define(test::programWithBlocks(
        "one-block", {IBlockInfo{0, "Only", {{"tint", Type::FLOAT4, 1}}, gfx::ShaderStageFlagBit::FRAGMENT, {}}}));
    IPassInfoFull info;
    info.program = "one-block";
    // Initialises the same pass again with another program. Its views, references and root block
    // must describe the new program alone, with nothing appended to the old lists.
    pass->initialize(info);
    EXPECT_EQ(pass->getBlockRefs().size(), 1U);
    EXPECT_EQ(pass->getBlockViews().size(), 1U);
    // One FLOAT4 makes 16 bytes.
    EXPECT_EQ(pass->getRootBlock()->byteLength(), 16U);
    EXPECT_NE(pass->getRootUniformBuffer(), first.get());
    EXPECT_FALSE(static_cast<gfx::test::RecordingBuffer *>(first.get())->destroyed) << "released, not destroyed";
    // The old handle points at binding 1, where the new program has no block.
    pass->setUniform(large, Vec4{1, 2, 3, 4}); // a handle of the earlier program: nothing to write into
    EXPECT_EQ(pass->_getUniform(large).index(), 0U);
}

TEST_F(PassTest, TexturesResetToTheBuiltInsTheirPropertiesName) {
    IPropertyInfoMap properties;
    // The property gives the short name "black"; the sampler's cube type completes it to
    // "black-cube-texture". plainMap has no property and gets the default cube texture.
    properties["envMap"].value = IPropertyValue{std::string("black")};
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram(), properties);

    const auto builtinTexture = [&](const std::string &name) {
        return static_cast<TextureBase *>(builtins.getAsset(name))->getGFXTexture();
    };
    EXPECT_EQ(pass->getDescriptorSet()->getTexture(2, 0), builtinTexture("black-cube-texture"));
    EXPECT_EQ(pass->getDescriptorSet()->getTexture(3, 0), builtinTexture("default-cube-texture"));
    EXPECT_NE(pass->getDescriptorSet()->getSampler(2, 0), nullptr);
}

TEST_F(PassTest, DynamicStatesMarkChangesAndNaNAlways) {
    Pass pass(root.get());
    // A state becomes dirty when the new value differs from the stored one. A new entry holds 0,
    // so setting 0 changes nothing. NaN compares unequal even to itself, so setting it twice marks
    // the state both times.
    const struct {
        float value;
        bool dirtyAfter;
    } steps[] = {{0.0F, false}, {1.0F, true}, {1.0F, false}, {NAN, true}, {NAN, true}};
    for (const auto &step : steps) {
        // Creates the entry on the first round and clears the flag on later ones, so the flag read
        // below belongs to this step alone.
        pass.getDynamics()[4].dirty = false;
        pass.setDynamicState(4, step.value);
        EXPECT_EQ(pass.getDynamics().at(4).dirty, step.dirtyAfter) << step.value;
    }
    // Asking twice for the same key must return the same buffer, not make a second one.
    EXPECT_EQ(pass.getInstancedBuffer(3), pass.getInstancedBuffer(3));
}

TEST_F(PassTest, UnknownProgramLeavesThePassUnbuiltWithAnError) {
    IPassInfoFull info;
    info.program = "nowhere";
    IntrusivePtr<Pass> pass(new Pass(root.get()));
    const std::string log = captureLog([&] { pass->initialize(info); });
    EXPECT_NE(log.find("pass of program 'nowhere' cannot be set up: program not found"), std::string::npos) << log;
    EXPECT_EQ(pass->getDescriptorSet(), nullptr);
    EXPECT_TRUE(pass->getBlockViews().empty());
    EXPECT_EQ(pass->getShader(), nullptr);
    // Updating an unbuilt pass is answered with a logged error, so a caller need not check first.
    const std::string updateLog = captureLog([&] { pass->update(); });
    EXPECT_NE(updateLog.find("error 12006"), std::string::npos) << updateLog;

    // The custom library throws for a program it does not know; the pass catches it the same way.
    struct EmptyCustomLibrary final : render::ProgramLibrary {
        void registerEffect(const EffectAsset * /*effect*/) override {}
    } custom;
    // Answers every name with pass 0 and phase 0. The ids have to be valid, or the pass would stop
    // at the id error and not get as far as the program lookup.
    struct OneModule final : render::RenderingModule {
        uint32_t getPassID(const std::string &) const override { return 0; }
        uint32_t getSubpassID(uint32_t, const std::string &) const override { return 0xFFFFFFFFU; }
        uint32_t getPhaseID(uint32_t, const std::string &) const override { return 0; }
    } module;
    render::setProgramLibrary(&custom);
    render::setRenderingModule(&module);
    const std::string customLog = captureLog([&] { pass->initialize(info); });
    // The library and the module are locals, so both are unregistered before the function ends.
    render::setRenderingModule(nullptr);
    render::setProgramLibrary(nullptr);
    EXPECT_NE(customLog.find("[ERROR]: pass of program 'nowhere' cannot be set up: program not found"), std::string::npos)
        << customLog;
    EXPECT_EQ(pass->getDescriptorSet(), nullptr);
}

// Goes through the compile conditions in turn: no pipeline, then a pipeline with a known program,
// then a pipeline with an unknown one.
TEST_F(PassTest, CompilingNeedsAPipelineAndAKnownProgram) {
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    EXPECT_EQ(pass->getShader(), nullptr);
    // No pipeline is set yet, so compiling reports false and the pass remains as it was.
    EXPECT_FALSE(pass->tryCompile());
    const std::string log = captureLog([&] { EXPECT_EQ(pass->getShaderVariant(), nullptr); });
    EXPECT_NE(log.find("pass resources incomplete"), std::string::npos) << log;

    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    // The define given here is not one of the pass's own: compiling succeeds, and the name is
    // absent from the pass's defines afterwards.
    EXPECT_TRUE(pass->tryCompile(MacroRecord{{"IGNORED", true}}));
    EXPECT_NE(pass->getShader(), nullptr);
    EXPECT_NE(pass->getPipelineLayout(), nullptr);
    // Compiling must leave the stored hash current, equal to one computed afresh.
    EXPECT_EQ(pass->getHash(), Pass::getPassHash(pass.get()));
    EXPECT_EQ(pass->getDefines().count("IGNORED"), 0U);

    IPassInfoFull unknown;
    unknown.program = "nowhere";
    IntrusivePtr<Pass> lost(new Pass(root.get()));
    lost->initialize(unknown);
    const std::string failed = captureLog([&] { EXPECT_FALSE(lost->tryCompile()); });
    EXPECT_NE(failed.find("create shader nowhere failed"), std::string::npos) << failed;
    root->setRenderPipeline(nullptr);
}

TEST_F(PassTest, InstancingFollowsTheDefineAndTheDevice) {
    // Columns: the define's value, whether the device has instanced arrays, the expected scheme,
    // and the define afterwards. The boolean, the string "true" and the number 1 turn instancing
    // on; the string "1" does not. Where it stays off, the define is rewritten to false, so that
    // the shader follows the scheme.
    const struct {
        MacroValue value;
        bool instancedArrays;
        uint32_t scheme;
        MacroValue after;
    } cases[] = {
        {true, true, 1, true},     {std::string("true"), true, 1, std::string("true")},
        {std::string("1"), true, 0, false}, {1, true, 1, 1},
        {true, false, 0, false},
    };
    for (const auto &c : cases) {
        // The feature belongs to the device and is chosen before it is initialised, so each row
        // needs a device and a root of its own.
        test::FrameDevice *other = new test::FrameDevice();
        if (c.instancedArrays) other->chosenFeatures.push_back(gfx::Feature::INSTANCED_ARRAYS);
        other->initialize(gfx::DeviceInfo{});
        Root otherRoot(other);
        Pass pass(&otherRoot);
        pass.getDefines()["USE_INSTANCING"] = c.value;
        pass.updateBatchingScheme();
        EXPECT_EQ(pass.getBatchingScheme(), c.scheme);
        EXPECT_EQ(pass.getDefines().at("USE_INSTANCING"), c.after);
        gfx::test::shutDown(other);
    }
}

TEST_F(PassTest, VariantPatchesComeAndGoAndTransparencyStays) {
    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    IntrusivePtr<Pass> pass = makePass(twoBlockProgram());
    ASSERT_NE(pass->getShader(), nullptr);
    // With no patches there is nothing to vary, and the pass's own shader comes back.
    EXPECT_EQ(pass->getShaderVariant({}), pass->getShader());

    pass->getDefines()["USE_FOG"] = true;
    // Blending on the first target makes the pass count as transparent. The variant call records
    // that as a define, which stays when the patches are taken out.
    pass->getBlendState().targets[0].blend = 1;
    // One patch overrides a name the pass defines itself, the other brings a new one.
    gfx::Shader *patched = pass->getShaderVariant({{"USE_FOG", false}, {"USE_EXTRA", 2}});
    EXPECT_NE(patched, nullptr);
    EXPECT_EQ(pass->getDefines().count("USE_FOG"), 0U) << "a patched name is gone afterwards";
    EXPECT_EQ(pass->getDefines().count("USE_EXTRA"), 0U);
    EXPECT_EQ(pass->getDefines().at("QZ_IS_TRANSPARENCY_PASS"), MacroValue{true});
    root->setRenderPipeline(nullptr);
}

TEST_F(PassTest, ACopyForTheBatcherSharesUniformsAndXorsTheHash) {
    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    IntrusivePtr<Pass> target = makePass(twoBlockProgram());
    IntrusivePtr<Pass> copy(new Pass(root.get()));
    gfx::DepthStencilState depth;
    depth.depthTest = 0;
    // The copy takes the target's uniforms, shader and states, but the depth-stencil state from
    // the argument. The last argument is combined with the target's hash by exclusive or, so the
    // copy's hash differs from the target's whenever that argument is not 0.
    copy->initFromTarget(target, depth, 0x1234U);
    EXPECT_EQ(copy->getHash(), target->getHash() ^ 0x1234U);
    EXPECT_EQ(copy->getDescriptorSet(), target->getDescriptorSet());
    EXPECT_EQ(copy->getShader(), target->getShader());
    EXPECT_EQ(copy->getDepthStencilState().depthTest, 0U);
    // The copy owns no buffer: uploading remains the target's task.
    EXPECT_EQ(copy->getRootUniformBuffer(), nullptr);
    target->setUniform(target->getHandle("scale"), 2.0F);
    // Written through the target and read through the copy: both references point at the same
    // floats, and scale is float 4.
    EXPECT_EQ(copy->getBlockRefs()[0].data[4], 2.0F);

    // The record built back from the pass carries the values in force, defaults included, such as
    // priority 128 and back-face culling, although none of them was given.
    const IPassInfoFull full = target->getPassInfoFull();
    EXPECT_EQ(full.program, "two-blocks");
    EXPECT_EQ(full.priority, 128);
    EXPECT_EQ(full.phase, std::optional<std::string>("default"));
    ASSERT_TRUE(full.rasterizerState && full.rasterizerState->cullMode);
    EXPECT_EQ(*full.rasterizerState->cullMode, gfx::CullMode::BACK);
    EXPECT_FALSE(full.switch_.has_value());
    root->setRenderPipeline(nullptr);
}

// Every state the batcher's copy draws with is the target's, whatever was set on the copy before; the depth-stencil
// state is the one given. The copy's own phase name, handle map and root buffers stay its own.
TEST_F(PassTest, ACopyForTheBatcherTakesEveryDrawStateOfTheTarget) {
    IntrusivePtr<test::LayoutPipeline> pipeline(new test::LayoutPipeline(device));
    ASSERT_TRUE(root->setRenderPipeline(pipeline));
    // The record sets values unlike the defaults, so a state that initFromTarget forgets to copy
    // shows up as a default on the copy.
    library->define(twoBlockProgram());
    IPassInfoFull info;
    info.program = "two-blocks";
    info.priority = 10;
    info.stage = 7;
    info.primitive = gfx::PrimitiveMode::LINE_LIST;
    info.dynamicStates = gfx::DynamicStateFlagBit::LINE_WIDTH;
    info.phase = "shadow";
    info.passIndex = 2;
    info.propertyIndex = 1;
    info.defines["USE_FOG"] = true;
    info.rasterizerState = RasterizerStateInfo{};
    info.rasterizerState->cullMode = gfx::CullMode::FRONT;
    info.depthStencilState = DepthStencilStateInfo{};
    info.depthStencilState->depthTest = false;
    info.blendState = BlendStateInfo{};
    BlendTargetInfo blending;
    blending.blend = true;
    info.blendState->targets = BlendTargetInfoList{blending};
    IPropertyInfo scale;
    scale.type = static_cast<int32_t>(gfx::Type::FLOAT);
    info.properties = IPropertyInfoMap{{"scale", scale}};
    IntrusivePtr<Pass> target(new Pass(root.get()));
    target->initialize(info);
    ASSERT_NE(target->getShader(), nullptr);
    target->setDynamicState(static_cast<uint32_t>(gfx::DynamicStateFlagBit::LINE_WIDTH), 3.0F);
    // Guards the later check: the target has depthTest 0 and the given state has 1, so the copy's
    // value tells which of the two it took.
    ASSERT_EQ(target->getDepthStencilState().depthTest, 0U);

    IntrusivePtr<Pass> copy(new Pass(root.get()));
    // Gives the copy values of its own beforehand. They have to be replaced, not merged: USE_OTHER
    // must be gone afterwards.
    copy->setPriority(200);
    copy->getDefines()["USE_OTHER"] = true;
    gfx::DepthStencilState depth;
    depth.depthWrite = 0;
    copy->initFromTarget(target, depth, 0U);

    EXPECT_EQ(copy->getPriority(), 10U);
    EXPECT_EQ(copy->getStage(), 7U);
    // The phase id comes from the target, while the copy's phase name further down stays
    // "default". The two do not agree on a copy, so drawing code has to go by the id.
    EXPECT_EQ(copy->getPhase(), pipeline::getPhaseID("shadow"));
    EXPECT_EQ(copy->getPassID(), target->getPassID());
    EXPECT_EQ(copy->getPrimitive(), gfx::PrimitiveMode::LINE_LIST);
    EXPECT_EQ(copy->getDynamicStates(), gfx::DynamicStateFlagBit::LINE_WIDTH);
    EXPECT_EQ(copy->getPassIndex(), 2U);
    EXPECT_EQ(copy->getPropertyIndex(), 1U);
    EXPECT_EQ(copy->getProgram(), "two-blocks");
    EXPECT_EQ(copy->getDefines().count("USE_OTHER"), 0U);
    EXPECT_EQ(copy->getDefines().at("USE_FOG"), MacroValue{true});
    EXPECT_EQ(copy->getProperties().count("scale"), 1U);
    EXPECT_EQ(copy->getShaderInfo(), target->getShaderInfo());
    EXPECT_EQ(copy->getRasterizerState().cullMode, gfx::CullMode::FRONT);
    ASSERT_FALSE(copy->getBlendState().targets.empty());
    EXPECT_EQ(copy->getBlendState().targets[0].blend, 1U);
    EXPECT_EQ(copy->getDepthStencilState().depthWrite, 0U);
    EXPECT_EQ(copy->getDepthStencilState().depthTest, 1U) << "the given state whole, not the target's";
    ASSERT_EQ(copy->getDynamics().count(static_cast<uint32_t>(gfx::DynamicStateFlagBit::LINE_WIDTH)), 1U);
    EXPECT_EQ(copy->getDynamics().at(static_cast<uint32_t>(gfx::DynamicStateFlagBit::LINE_WIDTH)).value, 3.0F);
    EXPECT_EQ(copy->getBlockRefs().size(), target->getBlockRefs().size());
    EXPECT_NE(copy->getPipelineLayout(), nullptr);

    EXPECT_EQ(copy->getPhaseName(), "default");
    EXPECT_TRUE(copy->getHandleMap().empty());
    EXPECT_EQ(copy->getRootBlock(), nullptr);
    EXPECT_EQ(copy->getRootUniformBuffer(), nullptr);
    root->setRenderPipeline(nullptr);
}

// Overrides are merged per field: cullMode goes from FRONT to NONE, while lineWidth, which the
// override leaves unset, keeps the record's 2. The priority also stays, and the phase name comes
// from the override.
TEST_F(PassTest, StateOverridesWinFieldByField) {
    library->define(twoBlockProgram());
    IPassInfoFull info;
    info.program = "two-blocks";
    info.priority = 10;
    info.rasterizerState = RasterizerStateInfo{};
    info.rasterizerState->cullMode = gfx::CullMode::FRONT;
    info.rasterizerState->lineWidth = 2.0F;
    IPassStates overrides;
    overrides.rasterizerState = RasterizerStateInfo{};
    overrides.rasterizerState->cullMode = gfx::CullMode::NONE;
    overrides.phase = "shadow";
    info.stateOverrides = overrides;
    info.pass = "forward";
    info.passIndex = 2;
    IntrusivePtr<Pass> pass(new Pass(root.get()));
    pass->initialize(info);
    EXPECT_EQ(pass->getPriority(), 10U);
    EXPECT_EQ(pass->getRasterizerState().cullMode, gfx::CullMode::NONE);
    EXPECT_EQ(pass->getRasterizerState().lineWidth, 2.0F);
    EXPECT_EQ(pass->getPhaseName(), "shadow");
    EXPECT_EQ(pass->getPassID(), 0U) << "a named pass other than default without the custom library";
    // No property index was given, so it falls back to the pass index, 2.
    EXPECT_EQ(pass->getPropertyIndex(), 2U);
}

// Behind the threaded agent: however many writes, one upload per update, holding the written bytes: the whole block
// after the reset of the initialisation, then the range the writes changed.
TEST(PassAgentTest, OneBufferUpdatePerUpdateBehindTheAgent) {
    auto *standIn = new gfx::test::StandInDevice();
    gfx::DeviceAgent *agent = gfx::test::startAgent(standIn);
    ASSERT_NE(agent, nullptr);
    {
        // The root, library and pass live in an inner block, so they are gone before the agent is
        // destroyed below.
        auto root = std::make_unique<Root>(agent);
        ProgramLib library;
        library.define(twoBlockProgram());
        IPassInfoFull info;
        info.program = "two-blocks";
        IntrusivePtr<Pass> pass(new Pass(root.get()));
        pass->initialize(info);
        ASSERT_NE(pass->getRootUniformBuffer(), nullptr);

        for (int frame = 0; frame < 3; ++frame) {
            // A step of 4 floats moves one row on, and i % 4 keeps within the four rows. Each row
            // is written twice per frame, so the last four writes, i from 4 to 7, are the ones
            // uploaded.
            for (int i = 0; i < 8; ++i) pass->setUniform(pass->getHandle("rows") + 4 * (i % 4), Vec4{float(frame), 1, 2, float(i)});
            pass->update();
        }
        pass->update(); // nothing written since: nothing uploaded
        // The agent passes its work to the device through a queue. Waiting until the queue has run
        // makes the journal complete before it is read.
        agent->getMessageQueue()->kickAndWait();
        const std::vector<std::string> updates = standIn->journal.only("update ");
        ASSERT_EQ(updates.size(), 3U);
        // "update <id> at <offset> <bytes>"
        const auto sent = [](const std::string &entry) {
            // Skips the four characters of " at ", reads the number up to the next space and takes
            // the rest as the raw bytes, which may contain spaces themselves.
            const size_t at = entry.find(" at ") + 4;
            const size_t space = entry.find(' ', at);
            return std::make_pair(static_cast<uint32_t>(std::stoul(entry.substr(at, space - at))),
                                  entry.substr(space + 1));
        };
        const auto [firstOffset, firstBytes] = sent(updates.front());
        EXPECT_EQ(firstOffset, 0U);
        EXPECT_EQ(firstBytes.size(), pass->getRootBlock()->byteLength());
        const auto [offset, bytes] = sent(updates.back());
        // The reference counts floats and the journal bytes, hence the factor of 4. rows is the
        // first member of its block, so the block's start is also where the changed range begins.
        const auto rowsOffset = static_cast<uint32_t>(pass->getBlockRefs()[1].offset * 4);
        EXPECT_EQ(offset, rowsOffset);
        ASSERT_EQ(bytes.size(), 4 * sizeof(Vec4)) << "the four rows written";
        EXPECT_EQ(std::memcmp(bytes.data(), pass->getRootBlock()->getData() + offset, bytes.size()), 0);
        float firstRowX = 0;
        std::memcpy(&firstRowX, bytes.data(), 4);
        // The last frame has number 2, and the first component of every row written holds the
        // frame number.
        EXPECT_EQ(firstRowX, 2.0F);
        // Releases the pass while the root and the agent still exist.
        pass = nullptr;
    }
    agent->destroy();
    // Ends the capture of standard output that is still open. gtest allows one at a time, so
    // leaving it would break the next test that captures.
    testing::internal::GetCapturedStdout();
    delete agent;
}

} // namespace
} // namespace qz
