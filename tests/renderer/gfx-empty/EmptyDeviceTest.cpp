/*
 * Runs the empty backend through the public device interface, from creating objects to recording
 * commands, to show that callers can work with it as with a real one. The fixture makes and
 * initialises a device for each test and shuts it down afterwards. Objects made by a test are
 * released inside its body, by a smart pointer or by delete, and so before the device goes. The
 * last tests cover creation calls whose infos lack a part: some give null, while views give an
 * empty object.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"

namespace qz::gfx {
namespace {

class EmptyDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        // The fatal assertion leaves the lambda and not SetUp, so after a failed initialisation
        // the log check still runs and prints what was logged.
        const std::string log = test::captureLog([&] { ASSERT_TRUE(device->initialize(DeviceInfo{})); });
        EXPECT_NE(log.find("[INFO]: Empty device initialized."), std::string::npos) << log;
    }
    void TearDown() override { test::shutDown(device); }

    // Made anew for each test, as the test library builds a fresh fixture every time. The pointer
    // is handed to test::shutDown in TearDown, so a test must not delete it.
    EmptyDevice *device = new EmptyDevice();
};

TEST_F(EmptyDeviceTest, ReportsNoFeaturesAndEveryFormat) {
    EXPECT_EQ(device->getGfxAPI(), API::UNKNOWN);
    for (uint32_t f = 0; f < 10; ++f) EXPECT_FALSE(device->hasFeature(static_cast<Feature>(f)));
    // The unknown format has no features at all, while real formats, from a plain one to a
    // compressed one, report every bit set. A caller that asks for support before it creates a
    // texture is therefore not turned away.
    EXPECT_EQ(toNumber(device->getFormatFeatures(Format::UNKNOWN)), 0U);
    EXPECT_EQ(toNumber(device->getFormatFeatures(Format::RGBA8)), 0xFFFFFFFFU);
    EXPECT_EQ(toNumber(device->getFormatFeatures(Format::ASTC_SRGBA_12X12)), 0xFFFFFFFFU);
    EXPECT_EQ(device->getCapabilities().maxTextureSize, 0U);
}

// Two calls must take 2 x 16 = 32 ms together, so the first one has to wait as well. There is no
// upper limit, since a sleeping thread may wake late.
TEST_F(EmptyDeviceTest, PresentPacesFramesToSixteenMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    device->present();
    device->present();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(32));
}

TEST_F(EmptyDeviceTest, SwapchainTexturesFollowTheWindow) {
    SwapchainInfo info;
    info.width = 320;
    info.height = 200;
    info.vsyncMode = VsyncMode::OFF;
    Swapchain *swapchain = device->createSwapchain(info);
    EXPECT_EQ(swapchain->getVSyncMode(), VsyncMode::OFF);
    ASSERT_NE(swapchain->getColorTexture(), nullptr);
    EXPECT_EQ(swapchain->getColorTexture()->getFormat(), Format::RGBA8);
    EXPECT_EQ(swapchain->getDepthStencilTexture()->getFormat(), Format::DEPTH_STENCIL);
    // The swapchain holds the one reference to its texture. The check on the kept texture further
    // down builds on this.
    EXPECT_EQ(swapchain->getColorTexture()->getReferenceCount(), 1);
    EXPECT_EQ(swapchain->getWidth(), 320U);

    swapchain->resize(640, 480, SurfaceTransform::ROTATE_90);
    // The width is the 640 that was passed in: the rotation does not swap the two sides.
    EXPECT_EQ(swapchain->getColorTexture()->getWidth(), 640U);
    EXPECT_EQ(swapchain->getDepthStencilTexture()->getHeight(), 480U);
    // The combined format counts 5 bytes a texel, which makes 1536000 bytes.
    EXPECT_EQ(swapchain->getDepthStencilTexture()->getSize(), 640U * 480U * 5U);

    // This second reference keeps the texture alive through destroy, so its count can be read
    // afterwards. It goes from 2 to 1, and the texture is freed when the pointer leaves scope.
    IntrusivePtr<Texture> kept = swapchain->getColorTexture();
    swapchain->destroy();
    EXPECT_EQ(swapchain->getColorTexture(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1); // the swapchain let its reference go
    delete swapchain;

    EmptySwapchain fresh;
    EXPECT_EQ(fresh.getVSyncMode(), VsyncMode::RELAXED);
}

TEST_F(EmptyDeviceTest, EveryObjectKindIsAcceptedAndKeepsItsBookkeeping) {
    ShaderInfo shaderInfo;
    shaderInfo.name = "unlit-sprite";
    // A plain pointer carries the result out of the lambda. Counted objects start with no owner,
    // so the smart pointer below becomes the first.
    Shader *rawShader = nullptr;
    const std::string log = test::captureLog([&] { rawShader = device->createShader(shaderInfo); });
    IntrusivePtr<Shader> shader = rawShader;
    EXPECT_NE(log.find("[INFO]: Shader 'unlit-sprite' compilation succeeded.\n"), std::string::npos) << log;

    BufferInfo bufferInfo;
    bufferInfo.size = 16;
    bufferInfo.flags = BufferFlagBit::ENABLE_STAGING_WRITE;
    IntrusivePtr<Buffer> buffer = device->createBuffer(bufferInfo);
    const uint8_t bytes[2] = {9, 8};
    // Offset 14 plus 2 bytes ends exactly at the size of 16, so the write is accepted and its
    // second byte lands at 15.
    buffer->write(bytes, 14, 2);
    EXPECT_EQ(buffer->getStagingAddress()[15], 8);
    buffer->update();
    IntrusivePtr<Buffer> view = device->createBuffer(BufferViewInfo{buffer, 0, 8});

    TextureInfo textureInfo;
    textureInfo.format = Format::ETC2_RGB8;
    textureInfo.width = 10;
    textureInfo.height = 6;
    IntrusivePtr<Texture> texture = device->createTexture(textureInfo);
    // The format is stored in blocks of 4 x 4 texels with 8 bytes each, and partial blocks count
    // in full: 10 x 6 needs 3 x 2 blocks, or 48 bytes.
    EXPECT_EQ(texture->getSize(), 3U * 2U * 8U);
    EXPECT_EQ(texture->getGLTextureHandle(), 0U);
    // The device hands out the object itself, with no wrapper around it.
    EXPECT_EQ(texture->getRaw(), texture.get());

    DescriptorSetLayoutInfo layoutInfo;
    layoutInfo.bindings.resize(1);
    layoutInfo.bindings[0].binding = 0;
    layoutInfo.bindings[0].count = 1;
    IntrusivePtr<DescriptorSetLayout> layout = device->createDescriptorSetLayout(layoutInfo);
    IntrusivePtr<DescriptorSet> set = device->createDescriptorSet({layout});
    EXPECT_TRUE(set->bindBufferJSB(0, buffer, 0));
    set->update();
    IntrusivePtr<PipelineLayout> pipelineLayout = device->createPipelineLayout({{layout}});
    IntrusivePtr<RenderPass> pass = device->createRenderPass({});
    IntrusivePtr<Framebuffer> framebuffer = device->createFramebuffer({pass, {texture}, nullptr, nullptr});
    IntrusivePtr<InputAssembler> ia = device->createInputAssembler({{}, {buffer}, nullptr, nullptr});
    // The pipeline layout is left out here, and this backend still makes the state.
    PipelineStateInfo psoInfo;
    psoInfo.shader = shader;
    psoInfo.renderPass = pass;
    IntrusivePtr<PipelineState> pso = device->createPipelineState(psoInfo);
    IntrusivePtr<Queue> queue = device->createQueue(QueueInfo{});
    IntrusivePtr<CommandBuffer> cmd = device->createCommandBuffer({queue, CommandBufferType::SECONDARY});
    EXPECT_EQ(cmd->getType(), CommandBufferType::SECONDARY);
    // Held by a plain pointer, so the test has to delete it at the end.
    QueryPool *queries = device->createQueryPool(QueryPoolInfo{});

    // Recorded in the order a real backend needs: the pass opens before the draw and its bindings,
    // and the barrier comes after the pass has ended.
    cmd->begin();
    cmd->beginRenderPass(pass, framebuffer, Rect{0, 0, 10, 6}, std::vector<Color>{Color{}}, 1.0F, 0);
    cmd->bindPipelineState(pso);
    cmd->bindDescriptorSet(0, set);
    cmd->bindInputAssembler(ia);
    cmd->draw(ia);
    cmd->endRenderPass();
    cmd->pipelineBarrier(device->getGeneralBarrier({}));
    cmd->end();
    // The draw above was accepted but not counted, as this backend draws nothing.
    EXPECT_EQ(cmd->getNumDrawCalls(), 0U);
    const uint8_t *sources[] = {bytes};
    BufferTextureCopy region;
    device->copyBuffersToTexture(sources, texture, &region, 1);
    device->getQueryPoolResults(queries);

    delete queries;
}

// Scripts can ask for a view of nothing; that must log and leave an empty object, not crash.
// Objects no backend can build without their parts (a framebuffer without its render pass, a descriptor set
// without its layout, a pipeline layout with a missing set layout) are not made at all.
TEST_F(EmptyDeviceTest, ObjectsWithoutTheirPartsAreNotMade) {
    const std::string log = test::captureLog([&] {
        EXPECT_EQ(device->createFramebuffer(FramebufferInfo{}), nullptr);
        EXPECT_EQ(device->createDescriptorSet(DescriptorSetInfo{}), nullptr);
        EXPECT_EQ(device->createPipelineLayout(PipelineLayoutInfo{{nullptr}}), nullptr);
    });
    EXPECT_NE(log.find("Device::createFramebuffer: the info does not describe one"), std::string::npos) << log;
    EXPECT_NE(log.find("Device::createDescriptorSet: the info does not describe one"), std::string::npos) << log;
    // An empty list of set layouts is a valid description, unlike a list with a null entry in it.
    IntrusivePtr<PipelineLayout> empty = device->createPipelineLayout(PipelineLayoutInfo{});
    EXPECT_NE(empty.get(), nullptr);
}

TEST_F(EmptyDeviceTest, ViewsWithoutASourceAreRefused) {
    // Declared outside the lambda so that the objects live on for the size checks.
    IntrusivePtr<Buffer> bufferView;
    IntrusivePtr<Texture> textureView;
    const std::string log = test::captureLog([&] {
        bufferView = device->createBuffer(BufferViewInfo{nullptr, 0, 8});
        textureView = device->createTexture(TextureViewInfo{});
    });
    EXPECT_NE(log.find("[ERROR]: Buffer::initialize: a buffer view needs a source buffer."), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR]: Texture::initialize: a texture view needs a source texture."), std::string::npos) << log;
    // The object exists, unlike the ones refused in the test above, but it took nothing from the
    // info: the 8 bytes asked for are not reported.
    EXPECT_EQ(bufferView->getSize(), 0U);
    EXPECT_EQ(textureView->getSize(), 0U);
}

} // namespace
} // namespace qz::gfx
