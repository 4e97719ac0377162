// Textures on the machine's own GL (headless): a decoded PNG read back from its device texture, and a quad drawn
// with the built-in checkerboard compared with the picture the test computes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "renderer/gfx-gles3/GLES3TestDevice.h"

#include "assets/BuiltinResMgr.h"
#include "assets/ImageAsset.h"
#include "assets/Texture2D.h"
#include "image/Image.h"
#include "image/ImageFixtures.h"

namespace qz::gfx::testing_gles3 {
namespace {

using qz::test::Bytes;

constexpr uint32_t kTarget = 32;

constexpr const char *kVertexShader = R"(
in vec2 a_position;
out vec2 v_uv;
void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); })";

constexpr const char *kFragmentShader = R"(
precision mediump float;
uniform sampler2D mainTexture;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(mainTexture, v_uv); })";

class TexturesGLES3 : public GLES3DeviceTest {
protected:
    // Draws one quad over the whole target sampling `sampled` through `sampler`, and reads the target back (row 0 at
    // the bottom, where texture row 0 lies).
    std::vector<uint8_t> drawSampled(Texture *sampled, Sampler *sampler) {
        Texture *target =
            texture(Format::RGBA8, kTarget, kTarget, TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_SRC);
        RenderPass *pass = colorPass(Format::RGBA8);
        Framebuffer *targetFramebuffer = framebuffer(pass, target);

        DescriptorSetLayoutBinding binding;
        binding.binding = 0;
        binding.descriptorType = DescriptorType::SAMPLER_TEXTURE;
        binding.count = 1;
        binding.stageFlags = ShaderStageFlagBit::FRAGMENT;
        DescriptorSetLayoutInfo setLayoutInfo;
        setLayoutInfo.bindings = {binding};
        DescriptorSetLayout *setLayout = keep(device->createDescriptorSetLayout(setLayoutInfo));
        PipelineLayoutInfo layoutInfo;
        layoutInfo.setLayouts = {setLayout};
        PipelineLayout *layout = keep(device->createPipelineLayout(layoutInfo));
        DescriptorSetInfo setInfo;
        setInfo.layout = setLayout;
        DescriptorSet *set = keep(device->createDescriptorSet(setInfo));
        set->bindTexture(0, sampled, 0);
        set->bindSampler(0, sampler, 0);
        set->update();

        Shader *quadShader =
            shader("sampled quad", kVertexShader, kFragmentShader, {{0, 0, "mainTexture", Type::SAMPLER2D, 1, 0}});
        const float corners[] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
        BufferInfo vertexInfo;
        vertexInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
        vertexInfo.memUsage = MemoryUsageBit::DEVICE;
        vertexInfo.size = sizeof corners;
        vertexInfo.stride = 2 * sizeof(float);
        Buffer *vertices = keep(device->createBuffer(vertexInfo));
        vertices->update(corners, sizeof corners);
        const std::vector<Attribute> attributes = {{"a_position", Format::RG32F, false, 0, false, 0}};
        InputAssemblerInfo assemblerInfo;
        assemblerInfo.attributes = attributes;
        assemblerInfo.vertexBuffers = {vertices};
        InputAssembler *assembler = keep(device->createInputAssembler(assemblerInfo));

        PipelineStateInfo stateInfo;
        stateInfo.shader = quadShader;
        stateInfo.pipelineLayout = layout;
        stateInfo.renderPass = pass;
        stateInfo.inputState.attributes = attributes;
        stateInfo.rasterizerState.cullMode = CullMode::NONE;
        PipelineState *state = keep(device->createPipelineState(stateInfo));

        CommandBuffer *commands = device->getCommandBuffer();
        const Color clear{0, 0, 1, 1};
        commands->begin();
        commands->beginRenderPass(pass, targetFramebuffer, Rect{0, 0, kTarget, kTarget}, &clear, 1.0F, 0);
        commands->bindPipelineState(state);
        commands->bindDescriptorSet(0, set);
        commands->bindInputAssembler(assembler);
        DrawInfo six;
        six.vertexCount = 6;
        commands->draw(six);
        commands->endRenderPass();
        commands->end();
        device->flushCommands(&commands, 1);
        device->getQueue()->submit(&commands, 1);
        return readBack(target, kTarget, kTarget);
    }
};

TEST_F(TexturesGLES3, DecodedPngReadsBackByteForByte) {
    // An odd width, so that rows are not 4-byte aligned in the file's row size either.
    const Bytes pixels = qz::test::patternRgba(13, 7);
    const Bytes file = qz::test::rgbaPng(13, 7, pixels);
    IntrusivePtr<Image> image = new Image();
    ASSERT_TRUE(image->initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    IntrusivePtr<ImageAsset> asset = new ImageAsset();
    asset->setNativeAsset(image.get());
    IntrusivePtr<Texture2D> texture = new Texture2D();
    texture->setImage(asset.get());
    texture->onLoaded();
    ASSERT_NE(texture->getGFXTexture(), nullptr);
    EXPECT_EQ(readBack(texture->getGFXTextureWithAllLevels(), 13, 7), pixels);
    texture->releaseTexture();
}

TEST_F(TexturesGLES3, QuadSamplingTheDefaultTextureShowsTheCheckerboard) {
    BuiltinResMgr manager;
    manager.initBuiltinRes();
    auto *checker = dynamic_cast<Texture2D *>(manager.getAsset("default-texture"));
    ASSERT_NE(checker, nullptr);
    checker->setFilters(Filter::POINT, Filter::POINT);
    const std::vector<uint8_t> pixels = drawSampled(checker->getGFXTexture(), checker->getGFXSampler());

    // Each of the 16 x 16 texels covers 2 x 2 pixels; dark squares at texel rows and columns both below 8 or both
    // from 8 on.
    uint32_t off = 0;
    std::string firstOff;
    for (uint32_t y = 0; y < kTarget; ++y) {
        for (uint32_t x = 0; x < kTarget; ++x) {
            const uint32_t tx = x / 2;
            const uint32_t ty = y / 2;
            const uint8_t grey = (tx < 8) == (ty < 8) ? 0x55 : 0xDD;
            const std::array<uint8_t, 4> expected = {grey, grey, grey, 0xFF};
            const uint8_t *p = &pixels[(size_t{y} * kTarget + x) * 4];
            bool bad = false;
            for (int c = 0; c < 4; ++c) bad = bad || std::abs(int{p[c]} - int{expected[c]}) > 5;
            if (bad && off++ == 0) {
                firstOff = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p[0]) + " " +
                           std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
            }
        }
    }
    EXPECT_LE(off * 1000, kTarget * kTarget) << off << " pixels off, first " << firstOff;
}

} // namespace
} // namespace qz::gfx::testing_gles3
