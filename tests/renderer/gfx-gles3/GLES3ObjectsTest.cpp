// The GLES3 object classes: what their GPU records are built from.

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

// Fixture for tests that create objects through the device interface, then cast them to their
// GLES3 classes and check the GPU records behind them. It adds only a helper for set layouts to
// the device fixture it extends.
class GLES3ObjectsTest : public GLES3DeviceTest {
protected:
    // Turns each entry into one binding, numbered by its position. A zero gives a plain uniform
    // buffer, any other number a dynamic uniform buffer with that many descriptors: {0, 2} makes
    // binding 0 plain and binding 1 dynamic with two descriptors.
    DescriptorSetLayout *layoutWith(std::vector<uint32_t> dynamicCounts) {
        DescriptorSetLayoutInfo info;
        uint32_t binding = 0;
        for (uint32_t count : dynamicCounts) {
            DescriptorSetLayoutBinding b;
            b.binding = binding++;
            b.descriptorType = count ? DescriptorType::DYNAMIC_UNIFORM_BUFFER : DescriptorType::UNIFORM_BUFFER;
            // A zero only selects the plain type; that binding still needs one descriptor to
            // exist.
            b.count = count ? count : 1;
            b.stageFlags = ShaderStageFlagBit::VERTEX;
            info.bindings.push_back(b);
        }
        return keep(device->createDescriptorSetLayout(info));
    }
};

TEST_F(GLES3ObjectsTest, PipelineLayoutLaysOutDynamicOffsets) {
    // Sets with 0, 2 and 1 dynamic descriptors.
    DescriptorSetLayout *none = layoutWith({0});
    DescriptorSetLayout *two = layoutWith({0, 2});
    DescriptorSetLayout *one = layoutWith({1});
    PipelineLayoutInfo info;
    info.setLayouts = {none, two, one};
    auto *layout = static_cast<GLES3PipelineLayout *>(keep(device->createPipelineLayout(info)))->gpuPipelineLayout();
    // A running sum with one entry more than there are sets: the sets add 0, 2 and 1 offsets, so
    // they start at 0, 0 and 2, and the last entry, 3, is the total.
    EXPECT_EQ(layout->dynamicOffsetOffsets, (std::vector<uint32_t>{0, 0, 2, 3}));
    EXPECT_EQ(layout->dynamicOffsetCount, 3U);
    EXPECT_EQ(layout->dynamicOffsets.size(), 3U);
    // One entry per binding of the set, with -1 for a binding that takes no dynamic offset.
    EXPECT_EQ(layout->dynamicOffsetIndices[1], (std::vector<int32_t>{-1, 0})); // binding 1 starts at offset 0
    // The index counts across the whole pipeline layout, not within the set: set 1 already takes
    // offsets 0 and 1, so the first of set 2 is 2.
    EXPECT_EQ(layout->dynamicOffsetIndices[2], (std::vector<int32_t>{2}));

    // A dynamic binding of three descriptors takes three consecutive offsets and points at the first.
    DescriptorSetLayout *triple = layoutWith({3});
    info.setLayouts = {triple};
    auto *tripleLayout = static_cast<GLES3PipelineLayout *>(keep(device->createPipelineLayout(info)))->gpuPipelineLayout();
    EXPECT_EQ(tripleLayout->dynamicOffsetCount, 3U);
    EXPECT_EQ(tripleLayout->dynamicOffsetIndices[0], (std::vector<int32_t>{0}));
    // This list has one entry per dynamic descriptor, not per binding, and each names the binding
    // it belongs to: three descriptors of binding 0 give three zeros.
    EXPECT_EQ(static_cast<GLES3DescriptorSetLayout *>(triple)->gpuDescriptorSetLayout()->dynamicBindings,
              (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(GLES3ObjectsTest, RenderPassWithoutSubpassesGetsADefaultOne) {
    RenderPassInfo info;
    // No subpass is described here, so the one expected below has to be derived from the
    // attachments alone.
    info.colorAttachments.resize(2);
    for (auto &c : info.colorAttachments) c.format = Format::RGBA8;
    info.depthStencilAttachment.format = Format::DEPTH_STENCIL;
    auto *rp = static_cast<GLES3RenderPass *>(keep(device->createRenderPass(info)))->gpuRenderPass();
    ASSERT_EQ(rp->info.subpasses.size(), 1U);
    EXPECT_EQ(rp->info.subpasses[0].colors, (std::vector<uint32_t>{0, 1}));
    // The depth stencil attachment is numbered after the colours: with colours 0 and 1 it is
    // attachment 2.
    EXPECT_EQ(rp->info.subpasses[0].depthStencil, 2U);
    EXPECT_EQ(rp->info.subpasses[0].depthStencilResolve, INVALID_INDEX);
    EXPECT_EQ(rp->indices, (std::vector<uint32_t>{0, 1, 2}));
}

// The render pass and shader records are filled by hand, as the patching reads only these
// structures and rewrites the source text in place.
TEST_F(GLES3ObjectsTest, SubpassOutputsAreRewrittenToTheirSlots) {
    GLES3GPURenderPass rp;
    rp.info.subpasses.resize(2);
    // One row per subpass. Row 1 swaps the two outputs, so rewriting location 0 to 1 and then
    // every 1 to 0 over the same text would leave both at 0; the swap shows that each declaration
    // is rewritten once, from its original number.
    rp.drawBuffers = {{0, 1}, {1, 0}};
    GLES3GPUShader shader;
    const std::string source = "layout(location = 0) out vec4 a;\nlayout(location = 1) inout vec4 b;\nvoid main() {}";
    shader.gpuStages = {{ShaderStageFlagBit::VERTEX, "layout(location = 0) out vec4 v;", 0},
                        {ShaderStageFlagBit::FRAGMENT, source, 0}};
    EXPECT_TRUE(GLES3PipelineState::patchSubpassOutputs(&shader, &rp, 1));
    EXPECT_EQ(shader.gpuStages[1].source,
              "layout(location = 1) out vec4 a;\nlayout(location = 0) inout vec4 b;\nvoid main() {}");
    // The vertex stage declares an output at location 0 too, which links to the fragment stage and
    // has nothing to do with attachments.
    EXPECT_EQ(shader.gpuStages[0].source, "layout(location = 0) out vec4 v;"); // only the fragment stage

    // With a single subpass the source has to stay as written, even though this table would send
    // location 0 to slot 1.
    GLES3GPURenderPass single;
    single.info.subpasses.resize(1);
    single.drawBuffers = {{1}};
    // The first call changed the stage's source, so it is put back before the next one.
    shader.gpuStages[1].source = source;
    EXPECT_TRUE(GLES3PipelineState::patchSubpassOutputs(&shader, &single, 0));
    EXPECT_EQ(shader.gpuStages[1].source, source);

    // Captures what the refused call prints, so that it stays out of the test's output.
    testing::internal::CaptureStdout();
    // The pass has subpasses 0 and 1, so index 2 is out of range and is refused with false.
    EXPECT_FALSE(GLES3PipelineState::patchSubpassOutputs(&shader, &rp, 2));
    testing::internal::GetCapturedStdout();
}

// In GLES 3 a depth texture sampled without comparison is incomplete under linear filtering and
// does not return its depths. The set therefore has to replace the sampler it was given with one
// that filters to nearest.
TEST_F(GLES3ObjectsTest, DepthTexturesSampleThroughThePointSampler) {
    DescriptorSetLayout *layout =
        keep(device->createDescriptorSetLayout(test::oneDescriptorLayout(DescriptorType::SAMPLER_TEXTURE)));
    DescriptorSetInfo setInfo;
    setInfo.layout = layout;
    DescriptorSet *set = keep(device->createDescriptorSet(setInfo));

    Texture *depth = texture(Format::DEPTH, 4, 4, TextureUsageBit::SAMPLED | TextureUsageBit::DEPTH_STENCIL_ATTACHMENT);
    SamplerInfo linear;
    linear.mipFilter = Filter::LINEAR;
    // The sampler is bound before any texture, so whether it suits a depth format can only be
    // settled once both are known.
    set->bindSampler(0, device->getSampler(linear), 0);
    set->bindTexture(0, depth, 0);
    set->update();
    const auto &descriptor = static_cast<GLES3DescriptorSet *>(set)->gpuDescriptorSet()->gpuDescriptors.at(0);
    ASSERT_NE(descriptor.gpuSampler, nullptr);
    EXPECT_EQ(descriptor.gpuSampler->glMinFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(descriptor.gpuSampler->glMagFilter, static_cast<uint32_t>(GL_NEAREST));
    EXPECT_EQ(descriptor.gpuTextureView, static_cast<GLES3Texture *>(depth)->gpuTextureView());
}

// A set keeps records up to the last descriptor bound, each of its binding's type: a large layout of which a set
// binds one buffer costs one record, and a later bind further on finds its descriptor typed as the layout says.
TEST_F(GLES3ObjectsTest, ASetHoldsRecordsUpToTheLastDescriptorBound) {
    DescriptorSetLayoutInfo layoutInfo;
    const struct {
        uint32_t binding;
        DescriptorType type;
        uint32_t count;
    } bindings[] = {{0, DescriptorType::UNIFORM_BUFFER, 1}, {1, DescriptorType::SAMPLER_TEXTURE, 2},
                    {2, DescriptorType::UNIFORM_BUFFER, 1}, {3, DescriptorType::SAMPLER_TEXTURE, 1}};
    for (const auto &b : bindings) {
        DescriptorSetLayoutBinding binding;
        binding.binding = b.binding;
        binding.descriptorType = b.type;
        binding.count = b.count;
        layoutInfo.bindings.push_back(binding);
    }
    DescriptorSetInfo setInfo;
    setInfo.layout = keep(device->createDescriptorSetLayout(layoutInfo));
    auto *set = static_cast<GLES3DescriptorSet *>(keep(device->createDescriptorSet(setInfo)));
    Buffer *block = keep(device->createBuffer(BufferInfo{BufferUsageBit::UNIFORM, MemoryUsageBit::DEVICE, 64, 64}));
    Texture *colour = texture(Format::RGBA8, 4, 4, TextureUsageBit::SAMPLED);

    set->bindBuffer(0, block, 0);
    set->update();
    // A reference to the vector itself, which follows its growth in the second half of the test. A
    // reference to an element could dangle once the vector reallocates.
    const auto &descriptors = set->gpuDescriptorSet()->gpuDescriptors;
    ASSERT_EQ(descriptors.size(), 1U);
    EXPECT_EQ(descriptors[0].gpuBuffer, static_cast<GLES3Buffer *>(block)->gpuBuffer());

    // Binding 3 is descriptor 4 (binding 1 holds two): the records before it take their bindings' types, unbound.
    set->bindSampler(3, device->getSampler(SamplerInfo{}), 0);
    set->bindTexture(3, colour, 0);
    set->update();
    ASSERT_EQ(descriptors.size(), 5U);
    const DescriptorType types[] = {DescriptorType::UNIFORM_BUFFER, DescriptorType::SAMPLER_TEXTURE,
                                    DescriptorType::SAMPLER_TEXTURE, DescriptorType::UNIFORM_BUFFER,
                                    DescriptorType::SAMPLER_TEXTURE};
    for (size_t i = 0; i < descriptors.size(); ++i) EXPECT_EQ(descriptors[i].type, types[i]) << "descriptor " << i;
    EXPECT_EQ(descriptors[0].gpuBuffer, static_cast<GLES3Buffer *>(block)->gpuBuffer()) << "kept as it grew";
    // Descriptor 3 belongs to binding 2, which was never bound: it has its type but no buffer.
    EXPECT_EQ(descriptors[3].gpuBuffer, nullptr);
    EXPECT_EQ(descriptors[4].gpuTextureView, static_cast<GLES3Texture *>(colour)->gpuTextureView());
    EXPECT_NE(descriptors[4].gpuSampler, nullptr);
}

TEST_F(GLES3ObjectsTest, MemoryStatusFollowsBuffersAndTextures) {
    // Every check is relative to this reading, so memory the device already holds does not matter.
    const MemoryStatus before = device->getMemoryStatus();
    BufferInfo bufferInfo;
    bufferInfo.usage = BufferUsageBit::VERTEX;
    bufferInfo.size = 1000;
    Buffer *buffer = keep(device->createBuffer(bufferInfo));
    Texture *t = texture(Format::RGBA8, 8, 8, TextureUsageBit::SAMPLED);
    EXPECT_EQ(device->getMemoryStatus().bufferSize, before.bufferSize + 1000);
    // 8 x 8 texels of four bytes make 256; after the resize to 4 x 4 they make 64.
    EXPECT_EQ(device->getMemoryStatus().textureSize, before.textureSize + 256);
    buffer->resize(400);
    t->resize(4, 4);
    EXPECT_EQ(device->getMemoryStatus().bufferSize, before.bufferSize + 400);
    EXPECT_EQ(device->getMemoryStatus().textureSize, before.textureSize + 64);
    BufferViewInfo viewInfo;
    viewInfo.buffer = buffer;
    viewInfo.range = 100;
    // If destroying the view gave back its 100 bytes, the final buffer total would fall below the
    // starting one.
    keep(device->createBuffer(viewInfo))->destroy(); // views hold no memory of their own
    buffer->destroy();
    t->destroy();
    EXPECT_EQ(device->getMemoryStatus().bufferSize, before.bufferSize);
    EXPECT_EQ(device->getMemoryStatus().textureSize, before.textureSize);
}

// Resizing a texture rebuilds the framebuffers that use it: the new size is drawable at once.
TEST_F(GLES3ObjectsTest, ResizedTextureKeepsItsFramebufferUsable) {
    Texture *color = texture(Format::RGBA8, 4, 4, TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_SRC);
    RenderPass *pass = colorPass(Format::RGBA8);
    Framebuffer *fb = framebuffer(pass, color);
    // The framebuffer already exists at this point, built over the 4 x 4 texture.
    color->resize(8, 8);
    auto *gpu = static_cast<GLES3Framebuffer *>(fb)->gpuFramebuffer();
    EXPECT_NE(gpu->framebuffer.glFramebuffer, 0U);
    const Color blue{0.0F, 0.0F, 1.0F, 1.0F};
    CommandBuffer *cmd = device->getCommandBuffer();
    cmd->begin();
    // The render area is the new size, reaching beyond the texture's old 4 x 4 extent.
    cmd->beginRenderPass(pass, fb, Rect{0, 0, 8, 8}, &blue, 1.0F, 0);
    cmd->endRenderPass();
    cmd->end();
    const std::vector<uint8_t> pixels = readBack(color, 8, 8);
    // The last four bytes are pixel (7, 7), which did not exist before the resize.
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// A mip level of an image uploaded to a texture that generates its chain: each texel the mean of the texels it
// covers in level 0 (within one of rounding, as filtering drivers may round either way). Read from GL itself, level
// by level and face by face, for the storages whose chain is filtered on upload and for the one GL filters.
TEST_F(GLES3ObjectsTest, GeneratedMipLevelsAreTheMeansOfTheTexelsTheyCover) {
    struct Case {
        TextureType type;
        TextureFlagBit extraFlags;
    };
    const Case cases[] = {
        {TextureType::TEX2D, TextureFlagBit::NONE},
        {TextureType::TEX2D, TextureFlagBit::MUTABLE_STORAGE},
        {TextureType::CUBE, TextureFlagBit::NONE},
    };
    // Sides of 4, 2 and 1: the full chain.
    constexpr uint32_t kSide = 4, kLevels = 3;
    // Distinct texels on every face: channel c of (x, y) on face f.
    auto texel = [](uint32_t f, uint32_t x, uint32_t y, uint32_t c) {
        // The largest value is 30 + 150 + 21 + 15 = 216, so the cast to a byte never wraps and the
        // means stay meaningful.
        return static_cast<uint8_t>(10 * x + 50 * y + 7 * c + 3 * f);
    };
    // The mean of the `span` x `span` texels of level 0 from (x0, y0), rounded to nearest.
    auto mean = [&](uint32_t f, uint32_t x0, uint32_t y0, uint32_t span, uint32_t c) {
        uint32_t sum = 0;
        for (uint32_t y = y0; y < y0 + span; ++y) {
            for (uint32_t x = x0; x < x0 + span; ++x) sum += texel(f, x, y, c);
        }
        const uint32_t n = span * span;
        // Adding half the count rounds to nearest. On face 0, channel 0, the first 2 x 2 block
        // holds 0, 10, 50 and 60: (120 + 2) / 4 gives 30.
        return static_cast<int>((sum + n / 2) / n);
    };
    for (const Case &k : cases) {
        const uint32_t faces = k.type == TextureType::CUBE ? 6 : 1;
        TextureInfo info;
        info.type = k.type;
        info.usage = TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST;
        info.format = Format::RGBA8;
        info.width = info.height = kSide;
        info.layerCount = faces;
        info.levelCount = kLevels;
        info.flags = TextureFlagBit::GEN_MIPMAP | k.extraFlags;
        Texture *t = keep(device->createTexture(info));
        std::vector<std::vector<uint8_t>> images(faces);
        std::vector<const uint8_t *> buffers;
        for (uint32_t f = 0; f < faces; ++f) {
            for (uint32_t y = 0; y < kSide; ++y) {
                for (uint32_t x = 0; x < kSide; ++x) {
                    for (uint32_t c = 0; c < 4; ++c) images[f].push_back(texel(f, x, y, c));
                }
            }
            // Taken only after the face's last push_back, since growing the vector may move its
            // bytes.
            buffers.push_back(images[f].data());
        }
        BufferTextureCopy region;
        region.texExtent = {kSide, kSide, 1};
        // One region covers all the faces, with one source pointer for each in face order.
        region.texSubres.layerCount = faces;
        device->copyBuffersToTexture(buffers.data(), t, &region, 1);

        const GLuint name = static_cast<GLES3Texture *>(t)->gpuTexture()->glTexture;
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        // This binds through GL directly, behind the device's state cache, which still holds the
        // earlier binding.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        for (uint32_t f = 0; f < faces; ++f) {
            const GLenum target = k.type == TextureType::CUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
            // Level 0 is the upload itself, so checking starts at the first generated level.
            for (uint32_t level = 1; level < kLevels; ++level) {
                // Level 1 has side 2, each texel covering 2 x 2 of level 0; level 2 has side 1,
                // its texel covering all 4 x 4.
                const uint32_t side = kSide >> level, span = 1U << level;
                glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, static_cast<GLint>(level));
                // The fill value is 205 and the largest expected mean is 186, so texels that the
                // read leaves unwritten fail the comparison.
                std::vector<uint8_t> got(static_cast<size_t>(side) * side * 4, 0xCD);
                glReadPixels(0, 0, static_cast<GLsizei>(side), static_cast<GLsizei>(side), GL_RGBA, GL_UNSIGNED_BYTE,
                             got.data());
                for (uint32_t y = 0; y < side; ++y) {
                    for (uint32_t x = 0; x < side; ++x) {
                        for (uint32_t c = 0; c < 4; ++c) {
                            EXPECT_NEAR(got[(y * side + x) * 4 + c], mean(f, x * span, y * span, span, c), 1)
                                << "case " << (&k - cases) << " face " << f << " level " << level << " texel " << x
                                << ", " << y << " channel " << c;
                        }
                    }
                }
            }
        }
        // Binds again what the state cache believes is bound. Otherwise the device could skip a
        // bind it takes for redundant and read from the wrong framebuffer in the next case.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, device->stateCache()->glReadFramebuffer);
        glDeleteFramebuffers(1, &fb);
    }
}

} // namespace
} // namespace qz::gfx
