// Pictures drawn off-screen on the headless GLES3 device and read back: a textured quad and a depth-tested pair,
// each compared with the image the test computes, and each the same byte for byte whether the device is used
// directly or through the device agent on its render thread.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"

namespace qz::gfx {
namespace {

constexpr uint32_t kSize = 32;
constexpr uint32_t kTexels = 8;
using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kClear = {0, 0, 255, 255};

constexpr const char *kVS = R"(
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() { v_uv = a_uv; v_color = a_color; gl_Position = vec4(a_position, 1.0); })";

constexpr const char *kColorFS = R"(
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; })";

constexpr const char *kTexturedFS = R"(
precision mediump float;
uniform sampler2D mainTexture;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(mainTexture, v_uv); })";

struct Vertex {
    float x, y, z;
    float u, v;
    uint8_t rgba[4];
};

// Two triangles over [x0, x1] x [y0, y1] in clip space at depth z, the texture spread over them once.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, float z, Rgba c) {
    auto at = [&](float x, float y, float u, float v) { return Vertex{x, y, z, u, v, {c[0], c[1], c[2], c[3]}}; };
    return {at(x0, y0, 0, 0), at(x1, y0, 1, 0), at(x0, y1, 0, 1), at(x0, y1, 0, 1), at(x1, y0, 1, 0), at(x1, y1, 1, 1)};
}

// A texture where every texel differs from its neighbours in each direction, so a flipped, shifted or filtered
// lookup shows.
Rgba texel(uint32_t tx, uint32_t ty) {
    return {static_cast<uint8_t>(tx * 32 + 16), static_cast<uint8_t>(ty * 32 + 16),
            static_cast<uint8_t>((tx + ty) % 2 ? 255 : 0), 255};
}

// Pixel column or row p lies in the clip-space span [a, b) of the target when its centre does.
bool covers(float a, float b, uint32_t p) {
    const float centre = (static_cast<float>(p) + 0.5F) / kSize * 2.0F - 1.0F;
    return centre >= a && centre < b;
}

struct Picture {
    const char *name;
    const char *fs;
    std::vector<std::vector<Vertex>> quads; // one draw call each, in this order
    bool textured{false};
    bool depthAttachment{false};
    uint32_t depthTest{0};
    std::function<Rgba(uint32_t x, uint32_t y)> expected; // row 0 is the bottom row
};

constexpr Rgba kNear = {255, 0, 0, 255};
constexpr Rgba kFar = {0, 255, 0, 255};

// The near quad is drawn first and the far one over it, so only the depth test keeps the near one in the overlap.
Rgba depthPair(uint32_t x, uint32_t y, bool tested) {
    const bool near = covers(-0.75F, 0.25F, x) && covers(-0.75F, 0.25F, y);
    const bool far = covers(-0.25F, 0.75F, x) && covers(-0.25F, 0.75F, y);
    if (near && (tested || !far)) return kNear;
    return far ? kFar : kClear;
}

std::vector<Picture> pictures() {
    const std::vector<std::vector<Vertex>> pair = {quad(-0.75F, -0.75F, 0.25F, 0.25F, -0.5F, kNear),
                                                   quad(-0.25F, -0.25F, 0.75F, 0.75F, 0.5F, kFar)};
    return {
        // An 8 x 8 texture magnified twice over the middle 16 x 16 pixels with point sampling.
        {"textured quad", kTexturedFS, {quad(-0.5F, -0.5F, 0.5F, 0.5F, 0.0F, Rgba{255, 255, 255, 255})}, true, false, 0,
         [](uint32_t x, uint32_t y) {
             if (!covers(-0.5F, 0.5F, x) || !covers(-0.5F, 0.5F, y)) return kClear;
             return texel((x - kSize / 4) / 2, (y - kSize / 4) / 2);
         }},
        {"depth-tested pair", kColorFS, pair, false, true, 1, [](uint32_t x, uint32_t y) { return depthPair(x, y, true); }},
        // The same pair with the test off: the later, far quad wins, which shows the order above matters.
        {"untested pair", kColorFS, pair, false, true, 0, [](uint32_t x, uint32_t y) { return depthPair(x, y, false); }},
    };
}

// Draws the picture with the device interface only, so `device` may be the backend or the agent in front of it,
// and reads the colour target back.
std::vector<uint8_t> draw(Device *device, const Picture &picture) {
    std::vector<IntrusivePtr<RefCounted>> objects;
    auto keep = [&objects](auto *object) {
        objects.emplace_back(object);
        return object;
    };

    TextureInfo targetInfo;
    targetInfo.format = Format::RGBA8;
    targetInfo.width = targetInfo.height = kSize;
    targetInfo.usage = TextureUsageBit::COLOR_ATTACHMENT | TextureUsageBit::TRANSFER_SRC;
    Texture *target = keep(device->createTexture(targetInfo));

    RenderPassInfo passInfo;
    ColorAttachment color;
    color.format = Format::RGBA8;
    passInfo.colorAttachments.push_back(color);
    FramebufferInfo fbInfo;
    fbInfo.colorTextures = {target};
    if (picture.depthAttachment) {
        passInfo.depthStencilAttachment.format = Format::DEPTH_STENCIL;
        TextureInfo depthInfo;
        depthInfo.format = Format::DEPTH_STENCIL;
        depthInfo.width = depthInfo.height = kSize;
        depthInfo.usage = TextureUsageBit::DEPTH_STENCIL_ATTACHMENT;
        fbInfo.depthStencilTexture = keep(device->createTexture(depthInfo));
    }
    RenderPass *pass = keep(device->createRenderPass(passInfo));
    fbInfo.renderPass = pass;
    Framebuffer *fb = keep(device->createFramebuffer(fbInfo));

    ShaderInfo shaderInfo;
    shaderInfo.name = picture.name;
    shaderInfo.stages.push_back({ShaderStageFlagBit::VERTEX, kVS});
    shaderInfo.stages.push_back({ShaderStageFlagBit::FRAGMENT, picture.fs});

    PipelineLayout *layout = nullptr;
    DescriptorSet *set = nullptr;
    if (picture.textured) {
        shaderInfo.samplerTextures = {{0, 0, "mainTexture", Type::SAMPLER2D, 1, 0}};
        DescriptorSetLayoutInfo setLayoutInfo;
        DescriptorSetLayoutBinding binding;
        binding.binding = 0;
        binding.descriptorType = DescriptorType::SAMPLER_TEXTURE;
        binding.count = 1;
        binding.stageFlags = ShaderStageFlagBit::FRAGMENT;
        setLayoutInfo.bindings = {binding};
        DescriptorSetLayout *setLayout = keep(device->createDescriptorSetLayout(setLayoutInfo));
        PipelineLayoutInfo layoutInfo;
        layoutInfo.setLayouts = {setLayout};
        layout = keep(device->createPipelineLayout(layoutInfo));

        TextureInfo texInfo;
        texInfo.format = Format::RGBA8;
        texInfo.width = texInfo.height = kTexels;
        texInfo.usage = TextureUsageBit::SAMPLED | TextureUsageBit::TRANSFER_DST;
        Texture *texture = keep(device->createTexture(texInfo));
        std::vector<uint8_t> texels;
        for (uint32_t ty = 0; ty < kTexels; ++ty) {
            for (uint32_t tx = 0; tx < kTexels; ++tx) {
                const Rgba t = texel(tx, ty);
                texels.insert(texels.end(), t.begin(), t.end());
            }
        }
        BufferTextureCopy region;
        region.texExtent = {kTexels, kTexels, 1};
        const uint8_t *sources[] = {texels.data()};
        device->copyBuffersToTexture(sources, texture, &region, 1);

        SamplerInfo point;
        point.minFilter = point.magFilter = Filter::POINT;
        point.addressU = point.addressV = point.addressW = Address::CLAMP;
        DescriptorSetInfo setInfo;
        setInfo.layout = setLayout;
        set = keep(device->createDescriptorSet(setInfo));
        set->bindTexture(0, texture, 0);
        set->bindSampler(0, device->getSampler(point), 0);
        set->update();
    }
    Shader *shader = keep(device->createShader(shaderInfo));

    std::vector<Vertex> vertices;
    for (const auto &q : picture.quads) vertices.insert(vertices.end(), q.begin(), q.end());
    BufferInfo vbInfo;
    vbInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
    vbInfo.memUsage = MemoryUsageBit::DEVICE;
    vbInfo.size = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    vbInfo.stride = sizeof(Vertex);
    Buffer *vb = keep(device->createBuffer(vbInfo));
    vb->update(vertices.data(), vbInfo.size);

    const std::vector<Attribute> attributes = {{"a_position", Format::RGB32F, false, 0, false, 0},
                                               {"a_uv", Format::RG32F, false, 0, false, 1},
                                               {"a_color", Format::RGBA8, true, 0, false, 2}};
    InputAssemblerInfo iaInfo;
    iaInfo.attributes = attributes;
    iaInfo.vertexBuffers = {vb};
    InputAssembler *ia = keep(device->createInputAssembler(iaInfo));

    PipelineStateInfo psoInfo;
    psoInfo.shader = shader;
    psoInfo.pipelineLayout = layout;
    psoInfo.renderPass = pass;
    psoInfo.inputState.attributes = attributes;
    psoInfo.rasterizerState.cullMode = CullMode::NONE;
    psoInfo.depthStencilState.depthTest = picture.depthTest;
    psoInfo.depthStencilState.depthFunc = ComparisonFunc::LESS;
    PipelineState *pso = keep(device->createPipelineState(psoInfo));

    CommandBuffer *cmd = device->getCommandBuffer();
    const Color clear{kClear[0] / 255.0F, kClear[1] / 255.0F, kClear[2] / 255.0F, kClear[3] / 255.0F};
    cmd->begin();
    cmd->beginRenderPass(pass, fb, Rect{0, 0, kSize, kSize}, &clear, 1.0F, 0);
    cmd->bindPipelineState(pso);
    if (set) cmd->bindDescriptorSet(0, set);
    cmd->bindInputAssembler(ia);
    for (size_t i = 0; i < picture.quads.size(); ++i) {
        DrawInfo six;
        six.vertexCount = 6;
        six.firstVertex = static_cast<uint32_t>(i * 6);
        cmd->draw(six);
    }
    cmd->endRenderPass();
    cmd->end();
    device->flushCommands(&cmd, 1);
    device->getQueue()->submit(&cmd, 1);
    device->present();

    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0xCD);
    BufferTextureCopy readRegion;
    readRegion.texExtent = {kSize, kSize, 1};
    uint8_t *destinations[] = {pixels.data()};
    device->copyTextureToBuffers(target, destinations, &readRegion, 1);
    return pixels;
}

// Starts a device (the backend alone or behind the agent), draws the picture and shuts the device down again.
std::vector<uint8_t> drawOnNewDevice(bool throughAgent, const Picture &picture) {
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    Device *device = throughAgent ? static_cast<Device *>(new DeviceAgent(new GLES3Device())) : new GLES3Device();
    testing::internal::CaptureStdout();
    const bool ok = device->initialize(info);
    std::vector<uint8_t> pixels = ok ? draw(device, picture) : std::vector<uint8_t>{};
    device->destroy();
    delete device;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << log;
    return pixels;
}

// Pixels whose channels differ from the expected image by more than `tolerance` in any channel.
uint32_t pixelsOff(const std::vector<uint8_t> &pixels, const Picture &picture, int tolerance, std::string &firstOff) {
    uint32_t off = 0;
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint8_t *p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
            const Rgba e = picture.expected(x, y);
            bool bad = false;
            for (int c = 0; c < 4; ++c) bad = bad || std::abs(int{p[c]} - int{e[c]}) > tolerance;
            if (bad && off++ == 0) {
                char text[96];
                std::snprintf(text, sizeof(text), "(%u, %u) is %u %u %u %u, expected %u %u %u %u", x, y, p[0], p[1], p[2],
                              p[3], e[0], e[1], e[2], e[3]);
                firstOff = text;
            }
        }
    }
    return off;
}

// Each picture matches its computed image within 5/255 per channel on all but at most 0.1 % of the pixels, and the
// agent's render thread draws it byte for byte the same as the backend on the calling thread.
TEST(GLES3Pictures, MatchTheComputedImageDirectlyAndThroughTheAgent) {
    for (const Picture &picture : pictures()) {
        SCOPED_TRACE(picture.name);
        const std::vector<uint8_t> direct = drawOnNewDevice(false, picture);
        ASSERT_EQ(direct.size(), size_t{kSize} * kSize * 4);
        std::string firstOff;
        const uint32_t off = pixelsOff(direct, picture, 5, firstOff);
        EXPECT_LE(off * 1000, kSize * kSize) << off << " pixels off, first " << firstOff;

        const std::vector<uint8_t> viaAgent = drawOnNewDevice(true, picture);
        ASSERT_EQ(viaAgent.size(), direct.size());
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i) differing += viaAgent[i] != direct[i];
        EXPECT_EQ(differing, 0U);
    }
}

} // namespace
} // namespace qz::gfx
