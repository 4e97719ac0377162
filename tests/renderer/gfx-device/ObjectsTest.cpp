/*
 * Checks the bookkeeping that the device objects do themselves, whatever backend stands behind
 * them: identifiers, sizes, counts, hashes, shared lists and slot tables. Most tests fill an info
 * record, initialise an object from it and read the derived values back; then they resize, bind or
 * destroy it and read again. The counting classes record calls to the backend hooks, which shows
 * whether an operation got that far or was answered earlier. Where an input is refused, the test
 * captures the log and also checks that the object kept its former state.
 */
#include <gtest/gtest.h>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {
namespace {

// Made during static initialisation, before any test runs, so it is the process's first device object.
const uint32_t firstObjectID = [] {
    // The texture dies at the end of the lambda and its number alone is kept. Another device
    // object made earlier during static initialisation would take 65537 first.
    EmptyTexture texture;
    return texture.getObjectID();
}();

// The differences of one hold because buffer, texture and sampler are made in this order with no
// other object between them. A new object added among the three declarations would break them.
TEST(GFXObject, IdentifiersStartAt65537AndAreSharedByEveryClass) {
    EXPECT_EQ(firstObjectID, 65537U);
    EmptyBuffer buffer;
    EmptyTexture texture;
    Sampler sampler{SamplerInfo{}};
    EXPECT_EQ(texture.getObjectID(), buffer.getObjectID() + 1);
    EXPECT_EQ(sampler.getObjectID(), texture.getObjectID() + 1);
    EXPECT_EQ(sampler.getObjectType(), ObjectType::SAMPLER);
    EXPECT_EQ(buffer.getTypedID(), 0U);
    // Zero stands for no object, which works because real identifiers start far above it. The
    // descriptor slots further down rely on the same rule when they read ID 0 as empty.
    EXPECT_EQ(GFXObject::getObjectID(nullptr), 0U);
    EXPECT_EQ(buffer.getReferenceCount(), 0); // counted objects start unowned
}

// Backend hooks that count their calls, to see which operations reach the backend.
class CountingBuffer final : public Buffer {
public:
    int resizes = 0;
    // The size the base class held while the hook ran, which fixes the order of the two steps:
    // hook first, new size after.
    uint32_t sizeSeenByResize = 0;
    void update(const void *, uint32_t) override {}

protected:
    void doInit(const BufferInfo &) override {}
    void doInit(const BufferViewInfo &) override {}
    void doResize(uint32_t, uint32_t) override {
        ++resizes;
        sizeSeenByResize = _size;
    }
    void doDestroy() override {}
    void doUpdate(const void *, uint32_t, uint32_t) override {}
};

// Both forms of doInit share one counter, so a refused texture can be told by inits staying 0.
// resizeBytes keeps the byte size handed to the resize hook, to be compared with the size the
// texture reports afterwards.
class CountingTexture final : public Texture {
public:
    int inits = 0;
    int resizes = 0;
    uint32_t resizeBytes = 0;

protected:
    void doInitForSwapchain(const SwapchainTextureInfo &) override {}
    void doInit(const TextureInfo &) override { ++inits; }
    void doInit(const TextureViewInfo &) override { ++inits; }
    void doDestroy() override {}
    void doResize(uint32_t, uint32_t, uint32_t size) override {
        ++resizes;
        resizeBytes = size;
    }
};

// Follows one buffer through initialise, resize and destroy, then checks a view and a staged
// buffer. The steps on the first buffer build on each other: the resize counter runs on, so their
// order matters.
TEST(Buffer, InitialiseViewsResizeAndStaging) {
    BufferInfo info;
    info.usage = BufferUsageBit::VERTEX;
    info.size = 64;
    info.stride = 0;
    CountingBuffer buffer;
    buffer.initialize(info);
    // A stride given as 0 is taken as 1, so the count is 64 / 1 = 64 and no division by zero can
    // arise.
    EXPECT_EQ(buffer.getStride(), 1U);
    EXPECT_EQ(buffer.getCount(), 64U);
    // Staging memory is made on request through a flag, and this info does not set it.
    EXPECT_EQ(buffer.getStagingAddress(), nullptr);

    // The size is unchanged, so the call ends before the hook. A backend would otherwise rebuild
    // its storage for nothing.
    buffer.resize(64);
    EXPECT_EQ(buffer.resizes, 0);
    buffer.resize(32);
    EXPECT_EQ(buffer.resizes, 1);
    EXPECT_EQ(buffer.sizeSeenByResize, 64U); // the hook runs before the new size is stored
    EXPECT_EQ(buffer.getCount(), 32U);

    // A destroyed buffer has stride 0; resizing it must not divide by zero.
    buffer.destroy();
    // With no stride left from before, the count is that of stride 1: 16 / 1 = 16.
    buffer.resize(16);
    EXPECT_EQ(buffer.getCount(), 16U);

    BufferInfo source;
    source.usage = BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST;
    source.memUsage = MemoryUsageBit::HOST;
    source.size = 256;
    CountingBuffer whole;
    whole.initialize(source);
    CountingBuffer view;
    // The view covers bytes 64 to 191 of the 256. It takes its usage from the source, and its
    // stride is its whole range, so its count is 128 / 128 = 1.
    view.initialize(BufferViewInfo{&whole, 64, 128});
    EXPECT_TRUE(view.isBufferView());
    EXPECT_EQ(view.getSize(), 128U);
    EXPECT_EQ(view.getStride(), 128U);
    EXPECT_EQ(view.getCount(), 1U);
    EXPECT_EQ(view.getOffset(), 64U);
    EXPECT_EQ(view.getUsage(), source.usage);

    // Eight bytes are enough to test both ends of the range check. Staging memory must start
    // zeroed, since the final comparison expects zeros in the four bytes that are never written.
    BufferInfo staged = source;
    staged.size = 8;
    staged.flags = BufferFlagBit::ENABLE_STAGING_WRITE;
    EmptyBuffer stagedBuffer;
    stagedBuffer.initialize(staged);
    ASSERT_NE(stagedBuffer.getStagingAddress(), nullptr);
    EXPECT_EQ(stagedBuffer.getStagingAddress()[7], 0);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // The arguments are source, offset and size. Offset 4 with 4 bytes ends exactly at 8 and is
    // accepted; offset 6 would end at 10. The last offset plus 4 comes to 3 in 32 bits, which
    // would pass a plain comparison with 8, so the check must not add in 32 bits.
    stagedBuffer.write(bytes, 4, 4);
    stagedBuffer.write(bytes, 6, 4); // does not fit: ignored
    stagedBuffer.write(bytes, 0xFFFFFFFFu, 4); // offset + size wraps in 32 bits: ignored
    const uint8_t expected[8] = {0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(stagedBuffer.getStagingAddress(), expected, 8), 0);
}

// A full chain halves the longer side down to 1: 256 gives 9 levels, 64 gives 7 and 4 gives 3. A
// texture that had the full chain of its old size gets the full chain of the new one; another
// keeps its level count, cut to the new full chain if that is shorter. So 256 x 128 with 4 levels
// resized to 4 x 4 ends with min(4, 3) = 3.
TEST(Texture, ResizeKeepsLevelChainsConsistent) {
    const struct {
        uint32_t width, height, levels, newWidth, newHeight, expectedLevels;
    } cases[] = {
        {256, 128, 9, 64, 64, 7},  // full chain follows the new size
        {256, 128, 4, 64, 64, 4},  // partial chain: min(4, 7)
        {256, 128, 4, 4, 4, 3},    // partial chain longer than the new full chain
        {256, 128, 1, 64, 64, 1},  // a single level stays one level
        {0, 0, 1, 256, 256, 9},    // a 0 x 0 texture counts as one level (a full chain of one)
        {0, 0, 3, 256, 256, 3},
        {1, 1, 1, 0, 0, 1},        // to 0 x 0: one level
    };
    // Each case gets a texture of its own, so resizeBytes cannot carry over from the case before.
    for (const auto &c : cases) {
        TextureInfo info;
        info.format = Format::RGBA8;
        info.width = c.width;
        info.height = c.height;
        info.levelCount = c.levels;
        CountingTexture texture;
        texture.initialize(info);
        texture.resize(c.newWidth, c.newHeight);
        EXPECT_EQ(texture.getInfo().levelCount, c.expectedLevels)
            << c.width << "x" << c.height << "/" << c.levels << " -> " << c.newWidth << "x" << c.newHeight;
        // The size counts the base level alone at 4 bytes a texel, without the smaller levels: 64
        // x 64 gives 16384 whether the chain has 1 level or 7.
        EXPECT_EQ(texture.getSize(), c.newWidth * c.newHeight * 4);
        EXPECT_EQ(texture.resizeBytes, c.newWidth * c.newHeight * 4);
    }
}

// The first texture is used through the whole test: as the source of a view, then for resizes that
// must do nothing, and last for destroy. The resize counter therefore has to stay 0 up to the end.
TEST(Texture, ViewsSwapchainTexturesAndRefusedSizes) {
    TextureInfo info;
    info.format = Format::RGBA16F;
    info.width = 16;
    info.height = 8;
    info.levelCount = 5;
    CountingTexture texture;
    texture.initialize(info);
    // RGBA16F takes 8 bytes a texel, so 16 x 8 gives 1024 bytes. The five levels add nothing to
    // it.
    EXPECT_EQ(texture.getSize(), 16U * 8U * 8U);
    EXPECT_EQ(texture.getHash(), Texture::computeHash(info));
    // A texture that is no view still carries view info, which names the texture itself and spans
    // all its levels. Code that reads the view info need not tell the two kinds apart.
    EXPECT_EQ(texture.getViewInfo().texture, &texture);
    EXPECT_EQ(texture.getViewInfo().levelCount, 5U);

    // Level 2 of 16 x 8 is 4 x 2, which would be 64 bytes by itself. The view nevertheless reports
    // the 1024 bytes of its source.
    TextureViewInfo viewInfo;
    viewInfo.texture = &texture;
    viewInfo.format = Format::RGBA16F;
    viewInfo.baseLevel = 2;
    viewInfo.levelCount = 1;
    CountingTexture view;
    view.initialize(viewInfo);
    EXPECT_TRUE(view.isTextureView());
    EXPECT_EQ(view.getSize(), texture.getSize()); // the whole source, not the viewed level
    EXPECT_EQ(view.getHash(), Texture::computeHash(viewInfo));

    // The same size as before, so the hook is not reached, just as with buffers.
    texture.resize(16, 8);
    EXPECT_EQ(texture.resizes, 0);

    // The swapchain is never initialised: what is checked of it here is its address and its object
    // ID.
    EmptySwapchain swapchain;
    EmptyTexture depth;
    depth.initForSwapchain({&swapchain, Format::DEPTH_STENCIL, 4, 4});
    // Depth and stencil count as two planes, while the colour texture below has one.
    EXPECT_EQ(depth.getViewInfo().planeCount, 2U);
    EXPECT_EQ(depth.getInfo().usage, TextureUsageBit::SAMPLED | TextureUsageBit::DEPTH_STENCIL_ATTACHMENT);
    EXPECT_EQ(depth.getSwapchain(), &swapchain);
    // The hash of a swapchain texture takes in the swapchain's ID, so textures with equal infos
    // from two swapchains do not simply share the hash of the info. The combining is done in two
    // steps, the ID first and then 0, each starting from the result before it.
    uint32_t expected = hashCombine(Texture::computeHash(depth.getInfo()), swapchain.getObjectID());
    EXPECT_EQ(depth.getHash(), hashCombine(expected, 0));
    EmptyTexture color;
    color.initForSwapchain({&swapchain, Format::RGBA8, 4, 4});
    EXPECT_EQ(color.getViewInfo().planeCount, 1U);
    // Compared as a plain number, 0x10 + 0x04, so that a change to the flag values shows as well
    // as a change of the flags chosen.
    EXPECT_EQ(toNumber(color.getInfo().usage), 0x14U);

    // An image too large for the device's sizes is refused before the backend sees it.
    TextureInfo huge;
    huge.format = Format::RGBA32F;
    // At 16 bytes a texel this is 2^32 texels and 2^36 bytes. In 32 bits that wraps to 0, so the
    // size has to be worked out in a wider type before it can be refused.
    huge.width = huge.height = 65536;
    CountingTexture refused;
    const std::string log = test::captureLog([&] { refused.initialize(huge); });
    EXPECT_NE(log.find("exceeds"), std::string::npos);
    EXPECT_EQ(refused.inits, 0);
    EXPECT_EQ(refused.getWidth(), 0U);
    EXPECT_EQ(refused.getSize(), 0U);
    // The capture here just keeps the expected message out of the test output; its text was
    // checked above.
    test::captureLog([&] { texture.resize(65536, 65536); });
    EXPECT_EQ(texture.getWidth(), 16U); // refused resize keeps the texture as it was
    EXPECT_EQ(texture.resizes, 0);

    // Destroying puts the info back to its defaults, in which the level count is 1 and not 0, and
    // clears the hash.
    texture.destroy();
    EXPECT_EQ(texture.getWidth(), 0U);
    EXPECT_EQ(texture.getInfo().levelCount, 1U);
    EXPECT_EQ(texture.getHash(), 0U);
}

// Sets the three fields that the layout tests look at and leaves the others at the record's
// defaults.
DescriptorSetLayoutBinding layoutBinding(uint32_t binding, DescriptorType type, uint32_t count) {
    DescriptorSetLayoutBinding b;
    b.binding = binding;
    b.descriptorType = type;
    b.count = count;
    return b;
}

// Both tables are indexed by binding number and reach to the largest one, here 5, so they have 6
// entries with gaps marked invalid. The first gives the position in the list; the second gives the
// first descriptor, a running sum of the counts in list order. Binding 5 is second in the list and
// starts at 1, and its two descriptors push binding 3 to 3, for a total of 4.
TEST(DescriptorSetLayout, IndexTablesAndDynamicBindings) {
    EmptyDescriptorSetLayout layout;
    layout.initialize({{layoutBinding(0, DescriptorType::UNIFORM_BUFFER, 1),
                        layoutBinding(5, DescriptorType::DYNAMIC_UNIFORM_BUFFER, 2),
                        layoutBinding(3, DescriptorType::DYNAMIC_STORAGE_BUFFER, 1)}});
    EXPECT_EQ(layout.getDescriptorCount(), 4U);
    const IndexList bindingIndices = {0, INVALID_BINDING, INVALID_BINDING, 2, INVALID_BINDING, 1};
    const IndexList descriptorIndices = {0, INVALID_BINDING, INVALID_BINDING, 3, INVALID_BINDING, 1};
    EXPECT_EQ(layout.getBindingIndices(), bindingIndices);
    EXPECT_EQ(layout.getDescriptorIndices(), descriptorIndices);
    // A dynamic binding appears once for each of its descriptors, in list order rather than by
    // number, so binding 5 with count 2 stands twice.
    EXPECT_EQ(layout.getDynamicBindings(), (IndexList{5, 5, 3}));

    // A binding left without a number (the record default) gets no table entry instead of sizing the tables
    // for binding 0xFFFFFFFF.
    EmptyDescriptorSetLayout unnumbered;
    const std::string log = test::captureLog([&] { unnumbered.initialize({{DescriptorSetLayoutBinding{}}}); });
    EXPECT_TRUE(unnumbered.getBindingIndices().empty());
    EXPECT_NE(log.find("has no binding number"), std::string::npos);
}

// Binding numbers and counts beyond the bounds (a -7 or -1 read unsigned) would size the index tables, the sets'
// slots and the dynamic list by billions: such a binding is logged and kept without number or descriptors, and
// the others keep their places.
TEST(DescriptorSetLayout, NumbersAndCountsBeyondTheBoundsSizeNothing) {
    // Entries 0 and 3 break the limit on numbers, entry 1 the limit on counts. Entries 2 and 4 are
    // good, and the last uses exactly the largest count allowed, which shows that the limit itself
    // is still accepted.
    EmptyDescriptorSetLayout layout;
    const std::string log = test::captureLog([&] {
        layout.initialize({{layoutBinding(0xFFFFFFF9U, DescriptorType::SAMPLER_TEXTURE, 1),
                            layoutBinding(0, DescriptorType::DYNAMIC_UNIFORM_BUFFER, 0xFFFFFFFFU),
                            layoutBinding(2, DescriptorType::DYNAMIC_UNIFORM_BUFFER, 2),
                            layoutBinding(MAX_BINDING_NUMBER + 1, DescriptorType::UNIFORM_BUFFER, 1),
                            layoutBinding(1, DescriptorType::SAMPLER_TEXTURE, MAX_DESCRIPTORS_PER_BINDING)}});
    });
    // Refused entries add no descriptors, so binding 2 starts at 0 and binding 1 follows at 2,
    // after its two descriptors. The refused entries still hold their places in the list, which is
    // why bindings 1 and 2 map to positions 4 and 2. Binding 0 loses its number because of its
    // count, so its table entry is invalid.
    EXPECT_EQ(layout.getDescriptorCount(), 2U + MAX_DESCRIPTORS_PER_BINDING);
    EXPECT_EQ(layout.getBindingIndices(), (IndexList{INVALID_BINDING, 4, 2}));
    EXPECT_EQ(layout.getDescriptorIndices(), (IndexList{INVALID_BINDING, 2, 0}));
    EXPECT_EQ(layout.getDynamicBindings(), (IndexList{2, 2}));
    // The messages name an entry by its position in the list, not by its binding number, since the
    // number may be the very thing that is wrong.
    EXPECT_NE(log.find("DescriptorSetLayout: binding 0 has the number 4294967289, above the largest 1023, and cannot "
                       "be bound."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("DescriptorSetLayout: binding 1 has 4294967295 descriptors, above the most a binding holds "
                       "(1024), and cannot be bound."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("DescriptorSetLayout: binding 3 has the number 1024, above the largest 1023"), std::string::npos)
        << log;
    // Positions 2 and 4 are the accepted entries and must not be reported.
    EXPECT_EQ(log.find("binding 2"), std::string::npos) << log;
    EXPECT_EQ(log.find("binding 4"), std::string::npos) << log;

    // The set takes its slot count from the layout's descriptor count, so the refused counts do
    // not reach it either.
    EmptyDescriptorSet set;
    set.initialize({&layout});
    EXPECT_EQ(set.getTextureSlots().size(), 2U + MAX_DESCRIPTORS_PER_BINDING);
}

// A slot is found by adding the index to the binding's first descriptor: binding 0 has slot 0, and
// binding 2 has slots 1 and 2. The buffer list has room for all three descriptors, texture
// bindings included, so one slot number serves for each kind of list.
TEST(DescriptorSet, BindsAreCheckedAgainstTheLayout) {
    EmptyDescriptorSetLayout layout;
    layout.initialize({{layoutBinding(0, DescriptorType::UNIFORM_BUFFER, 1),
                        layoutBinding(2, DescriptorType::SAMPLER_TEXTURE, 2)}});
    EmptyDescriptorSet set;
    set.initialize({&layout});
    ASSERT_EQ(set.getBufferSlots().size(), 3U);

    EmptyBuffer buffer;
    EmptyTexture texture;
    EXPECT_FALSE(set.bindBufferJSB(0, nullptr, 0)); // null into an empty slot changes nothing
    // The JSB form returns whether the slot changed, which is why the null before it gave false.
    EXPECT_TRUE(set.bindBufferJSB(0, &buffer, 0));
    EXPECT_EQ(set.getBuffer(0, 0), &buffer);
    EXPECT_EQ(set.getBufferSlots()[0].id, buffer.getObjectID());

    set.bindTexture(2, &texture, 1, AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE);
    EXPECT_EQ(set.getTexture(2, 1), &texture);
    EXPECT_EQ(set.getTextureSlots()[2].accessFlags, AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE);
    // Binding compares the object and stops when it is the one already there, so new access flags
    // alone do not take effect.
    set.bindTexture(2, &texture, 1, AccessFlagBit::COMPUTE_SHADER_READ_TEXTURE); // same object: flags kept
    EXPECT_EQ(set.getTextureSlots()[2].accessFlags, AccessFlagBit::FRAGMENT_SHADER_READ_TEXTURE);

    // Binding numbers and indices from scripts that the layout does not have are refused and logged.
    const struct {
        // Each pair fails differently: 1 is a gap in the table, 3 lies past its end. Index 1 on
        // binding 0 would land in slot 1, which belongs to binding 2, and index 2 on binding 2
        // would give slot 3, one past the last. With index 0xFFFFFFFF the sum 1 + index wraps to
        // 0, the slot of binding 0. So the index must be checked against the binding's own count
        // before it is added.
        uint32_t binding, index;
    } outside[] = {{1, 0}, {3, 0}, {0, 1}, {2, 2}, {0xFFFFFFFFu, 0}, {2, 0xFFFFFFFFu}};
    for (const auto &c : outside) {
        const std::string log = test::captureLog([&] {
            set.bindBuffer(c.binding, &buffer, c.index);
            set.bindTexture(c.binding, &texture, c.index);
            set.bindSampler(c.binding, nullptr, c.index);
        });
        EXPECT_NE(log.find("DescriptorSet::bindBuffer: binding " + std::to_string(c.binding)), std::string::npos) << log;
        EXPECT_NE(log.find("DescriptorSet::bindTexture"), std::string::npos);
        EXPECT_NE(log.find("DescriptorSet::bindSampler"), std::string::npos);
        // Reading outside the layout gives null, like reading an empty slot, and needs no log.
        EXPECT_EQ(set.getBuffer(c.binding, c.index), nullptr);
    }
    // After all the refused binds, the neighbouring slots named above are as they were: slot 0
    // still holds its buffer and slot 1 is still empty.
    EXPECT_EQ(set.getBuffer(0, 0), &buffer);
    EXPECT_EQ(set.getTexture(2, 0), nullptr);

    EmptyDescriptorSet unlaid; // no layout at all
    unlaid.initialize({nullptr});
    test::captureLog([&] { unlaid.bindBuffer(0, &buffer, 0); });
    EXPECT_EQ(unlaid.getBuffer(0, 0), nullptr);
}

// The draw info is derived from the buffers: 72 bytes of 2-byte indices give 36. With an index
// buffer present, the vertex count stays 0.
TEST(InputAssembler, DrawInfoFromBuffersAndAttributeHash) {
    BufferInfo indices;
    indices.size = 72;
    indices.stride = 2;
    BufferInfo vertices;
    vertices.size = 24 * 16;
    vertices.stride = 16;
    EmptyBuffer indexBuffer;
    indexBuffer.initialize(indices);
    EmptyBuffer vertexBuffer;
    vertexBuffer.initialize(vertices);

    InputAssemblerInfo info;
    info.attributes = {Attribute{"a", Format::RGB32F, false, 0, false, 0}};
    info.vertexBuffers = {&vertexBuffer};
    info.indexBuffer = &indexBuffer;
    EmptyInputAssembler ia;
    ia.initialize(info);
    EXPECT_EQ(ia.getIndexCount(), 36U);
    EXPECT_EQ(ia.getVertexCount(), 0U);

    // The name enters as a hash of its own, started from 0 over its characters, here just one. The
    // five values after it follow the order of the remaining attribute fields, with the format as
    // the one that is not zero. Changing the order or leaving out a field would change the hash.
    uint32_t name = hashCombine(0, 'a');
    uint32_t h = hashCombine(6, name);
    for (uint32_t v : {32U, 0U, 0U, 0U, 0U}) h = hashCombine(h, v);
    EXPECT_EQ(ia.getAttributesHash(), h);

    // Without indices the count comes from the first vertex buffer: 384 / 16 = 24.
    info.indexBuffer = nullptr;
    EmptyInputAssembler vertexOnly;
    vertexOnly.initialize(info);
    EXPECT_EQ(vertexOnly.getVertexCount(), 24U);

    EmptyInputAssembler none;
    none.initialize({});
    const DrawInfo zero;
    EXPECT_EQ(std::memcmp(&none.getDrawInfo(), &zero, sizeof zero), 0);
}

// Assemblers made with equal attribute lists share one list; one initialised again with another layout, or a
// layout that differs in one field only, keeps its own and leaves the others as they were.
TEST(InputAssembler, EqualAttributeListsAreSharedAndANewLayoutChangesOnlyItsAssembler) {
    InputAssemblerInfo info;
    info.attributes = {Attribute{"a_position", Format::RGB32F, false, 0, false, 0},
                       Attribute{"a_normal", Format::RGB32F, false, 0, false, 1}};
    EmptyInputAssembler first;
    EmptyInputAssembler second;
    first.initialize(info);
    second.initialize(info);
    // Compares addresses, not contents, as equal contents would not prove that the list is shared.
    EXPECT_EQ(&first.getAttributes(), &second.getAttributes());

    InputAssemblerInfo located = info;
    // This changes the copy of the info, so the list that first and second were made from stays as
    // it was.
    located.attributes[1].location = 2; // one field apart
    EmptyInputAssembler third;
    third.initialize(located);
    EXPECT_NE(&third.getAttributes(), &first.getAttributes());
    EXPECT_EQ(third.getAttributes()[1].location, 2U);

    // Letting go of a shared list must not empty it for the others; the checks on first at the end
    // would show that.
    second.destroy();
    EXPECT_TRUE(second.getAttributes().empty());
    InputAssemblerInfo other;
    other.attributes = {Attribute{"a_texCoord", Format::RG32F, false, 0, false, 0}};
    second.initialize(other);
    ASSERT_EQ(second.getAttributes().size(), 1U);
    EXPECT_EQ(second.getAttributes()[0].name, "a_texCoord");
    ASSERT_EQ(first.getAttributes().size(), 2U);
    EXPECT_EQ(first.getAttributes()[1].name, "a_normal");
    EXPECT_EQ(first.getAttributes()[1].location, 1U);
}

// Assemblers of the same attributes and buffers share what they read from, each with a draw info of its own; another
// buffer or the same buffers in another order makes other sources, and a destroyed assembler reads nothing.
TEST(InputAssembler, TheSameBuffersAreSharedAndEachKeepsItsDrawInfo) {
    BufferInfo vertices;
    vertices.size = 24 * 16;
    vertices.stride = 16;
    EmptyBuffer a;
    EmptyBuffer b;
    a.initialize(vertices);
    b.initialize(vertices);
    InputAssemblerInfo info;
    info.attributes = {Attribute{"a_position", Format::RGB32F, false, 0, false, 0},
                       Attribute{"a_normal", Format::RGB32F, false, 1, false, 1}};
    info.vertexBuffers = {&a, &b};
    InputAssemblerInfo swapped = info;
    swapped.vertexBuffers = {&b, &a};
    // The vertex buffers are the same and in the same order, so the index buffer alone must be
    // enough to make separate sources.
    InputAssemblerInfo indexed = info;
    indexed.indexBuffer = &b;
    EmptyInputAssembler first;
    EmptyInputAssembler second;
    EmptyInputAssembler third;
    EmptyInputAssembler fourth;
    first.initialize(info);
    second.initialize(info);
    third.initialize(swapped);
    fourth.initialize(indexed);
    EXPECT_EQ(&first.getVertexBuffers(), &second.getVertexBuffers());
    EXPECT_NE(&third.getVertexBuffers(), &first.getVertexBuffers());
    EXPECT_NE(&fourth.getVertexBuffers(), &first.getVertexBuffers());
    EXPECT_EQ(third.getVertexBuffers(), (std::vector<Buffer *>{&b, &a}));
    EXPECT_EQ(fourth.getIndexBuffer(), &b);
    EXPECT_EQ(first.getIndexBuffer(), nullptr);

    // The setters write to the second assembler's own draw info. The first keeps the values
    // derived from the buffers, 0 and 384 / 16 = 24.
    second.setFirstVertex(5);
    second.setVertexCount(3);
    EXPECT_EQ(first.getFirstVertex(), 0U);
    EXPECT_EQ(first.getVertexCount(), 24U);

    second.destroy();
    EXPECT_TRUE(second.getVertexBuffers().empty());
    EXPECT_EQ(second.getAttributesHash(), 0U);
    EXPECT_EQ(first.getVertexBuffers(), (std::vector<Buffer *>{&a, &b}));
    EXPECT_EQ(first.getAttributes().size(), 2U);
}

// Slots take memory only once bound: a set binds its last texture first, reads every other slot as empty, and a
// set initialised again with a smaller layout neither keeps nor reads the old bindings.
TEST(DescriptorSet, SlotsNeverBoundReadEmptyAndANewLayoutStartsEmpty) {
    // Binding 0 takes slot 0 and binding 1 takes slots 1 to 4, so index 3 of binding 1 is slot 4,
    // the last of five.
    EmptyDescriptorSetLayout layout;
    layout.initialize({{layoutBinding(0, DescriptorType::UNIFORM_BUFFER, 1),
                        layoutBinding(1, DescriptorType::SAMPLER_TEXTURE, 4)}});
    EmptyDescriptorSet set;
    set.initialize({&layout});
    EmptyTexture texture;
    EmptyBuffer buffer;
    set.bindTexture(1, &texture, 3);
    EXPECT_TRUE(set.isDirty());
    EXPECT_EQ(set.getTexture(1, 3), &texture);
    EXPECT_EQ(set.getTextureSlots().size(), 5U);
    EXPECT_EQ(set.getTextureSlots()[4].object, &texture);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(set.getTextureSlots()[i].object, nullptr) << i;
    // No buffer has been bound yet, but the list still reports its slots and reads each one as ID
    // 0.
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(set.getBufferSlots()[i].id, 0U) << i;
    EXPECT_EQ(set.getSampler(1, 3), nullptr);
    EXPECT_EQ(set.getBuffer(0, 0), nullptr);

    EmptyDescriptorSetLayout small;
    small.initialize({{layoutBinding(0, DescriptorType::UNIFORM_BUFFER, 1)}});
    // Slot 4 was in use under the old layout and does not exist in the new one, which has a single
    // slot. The same bind that worked before is now refused, as the check follows the new layout.
    set.destroy();
    set.initialize({&small});
    EXPECT_EQ(set.getTextureSlots().size(), 1U);
    EXPECT_EQ(set.getTextureSlots()[0].object, nullptr);
    const std::string log = test::captureLog([&] { set.bindTexture(1, &texture, 3); });
    EXPECT_NE(log.find("DescriptorSet::bindTexture: binding 1, index 3 is not in the set's layout."),
              std::string::npos)
        << log;
    set.bindBuffer(0, &buffer, 0);
    EXPECT_EQ(set.getBuffer(0, 0), &buffer);
}

// Unbinding a texture or a sampler that was never bound changes nothing (the set stays clean); a texture bound and
// then unbound leaves its slot, and the sampler's beside it, reading empty.
TEST(DescriptorSet, UnbindingTexturesAndSamplersNeverBoundLeavesTheSetClean) {
    EmptyDescriptorSetLayout layout;
    layout.initialize({{layoutBinding(0, DescriptorType::SAMPLER_TEXTURE, 2)}});
    EmptyDescriptorSet set;
    set.initialize({&layout});
    // A false return and a clean set go together: a bind that changes nothing must not cause a
    // later update to be done for nothing.
    EXPECT_FALSE(set.bindTextureJSB(0, nullptr, 1, AccessFlagBit::NONE));
    EXPECT_FALSE(set.bindSamplerJSB(0, nullptr, 1));
    EXPECT_FALSE(set.isDirty());

    EmptyTexture texture;
    EXPECT_TRUE(set.bindTextureJSB(0, &texture, 1, AccessFlagBit::NONE));
    EXPECT_EQ(set.getTexture(0, 1), &texture);
    // Null put into an occupied slot is a real change and clears it. The ID has to go along with
    // the object, or the slot would still name a texture it no longer holds.
    set.bindTexture(0, nullptr, 1);
    EXPECT_EQ(set.getTexture(0, 1), nullptr);
    EXPECT_EQ(set.getSampler(0, 1), nullptr);
    EXPECT_EQ(set.getTextureSlots()[1].id, 0U);
}

// A shader reads back the description it was given, list by list, also when initialised again from its own; after
// destroy only its name and hash remain. Before any initialisation its hash reads 0, not the record's "unset".
TEST(Shader, HoldsItsDescriptionAndKeepsNameAndHashPastDestroy) {
    EmptyShader shader;
    EXPECT_EQ(shader.getHash(), 0U);
    EXPECT_EQ(ShaderInfo{}.hash, 0xFFFFFFFFU);

    ShaderInfo info;
    info.name = "lit";
    info.stages = {ShaderStage{ShaderStageFlagBit::VERTEX, "void main() {}"}};
    info.attributes = {Attribute{"a_position", Format::RGB32F, false, 0, false, 0}};
    // The lists from buffers onward get different lengths, 2 to 7, so a getter that returned a
    // neighbouring list would show. The three lists of length 1 are told apart below by what they
    // hold.
    info.blocks.resize(1);
    info.blocks[0].name = "Block";
    info.buffers.resize(2);
    info.samplerTextures.resize(3);
    info.samplers.resize(4);
    info.textures.resize(5);
    info.images.resize(6);
    info.subpassInputs.resize(7);
    info.hash = 77;
    const auto sizes = [](const Shader &s) {
        return std::vector<size_t>{s.getStages().size(),   s.getAttributes().size(),      s.getBlocks().size(),
                                   s.getBuffers().size(),  s.getSamplerTextures().size(), s.getSamplers().size(),
                                   s.getTextures().size(), s.getImages().size(),          s.getSubpassInputs().size()};
    };
    const std::vector<size_t> given{1, 1, 1, 2, 3, 4, 5, 6, 7};

    test::captureLog([&] { shader.initialize(info); });
    EXPECT_EQ(sizes(shader), given);
    EXPECT_EQ(shader.getName(), "lit");
    EXPECT_EQ(shader.getStages()[0].source, "void main() {}");
    EXPECT_EQ(shader.getAttributes()[0].name, "a_position");
    EXPECT_EQ(shader.getBlocks()[0].name, "Block");
    EXPECT_EQ(shader.getHash(), 77U);

    // The description comes from the shader itself, so initialising must not empty its lists
    // before it has read them.
    test::captureLog([&] { shader.initialize(shader.getInfo()); });
    EXPECT_EQ(sizes(shader), given);
    EXPECT_EQ(shader.getName(), "lit");

    shader.destroy();
    EXPECT_EQ(sizes(shader), std::vector<size_t>(9, 0));
    EXPECT_EQ(shader.getName(), "lit");
    EXPECT_EQ(shader.getHash(), 77U);
}

// Order matters in the last three checks: asking for the result of an unknown ID stores a 0 under
// it, after which hasResult reports it as present.
TEST(QueryPool, UnknownResultsAreStoredAsZero) {
    EmptyQueryPool pool;
    pool.initialize({});
    EXPECT_EQ(pool.getMaxQueryObjects(), 32767U);
    EXPECT_TRUE(pool.getForceWait());
    EXPECT_FALSE(pool.hasResult(7));
    EXPECT_EQ(pool.getResult(7), 0U);
    EXPECT_TRUE(pool.hasResult(7));
}

TEST(Records, DefaultsSharedWithScripts) {
    EXPECT_EQ(DescriptorSetLayoutBinding{}.binding, 0xFFFFFFFFU);
    EXPECT_EQ(DescriptorSetLayoutBinding{}.access, MemoryAccessBit::READ_ONLY);
    const SubpassInfo subpass;
    // The bitwise AND has all its bits set just when each of the three values has, so one line
    // checks three defaults.
    EXPECT_EQ(subpass.depthStencil & subpass.depthStencilResolve & subpass.shadingRate, 0xFFFFFFFFU);
    EXPECT_EQ(BindingMappingInfo{}.setIndices, IndexList{0});

    BlendState blend;
    ASSERT_EQ(blend.targets.size(), 1U);
    BlendTarget t;
    t.blend = 1;
    // Setting a target past the end lengthens the list: index 3 needs 4 entries, and those skipped
    // over get defaults. A reset goes back to the single target a new state starts with, not to an
    // empty list.
    blend.setTarget(3, t);
    ASSERT_EQ(blend.targets.size(), 4U);
    EXPECT_EQ(blend.targets[1].blend, 0U);
    EXPECT_EQ(blend.targets[3].blend, 1U);
    blend.reset();
    EXPECT_EQ(blend.targets.size(), 1U);
}

} // namespace
} // namespace qz::gfx
