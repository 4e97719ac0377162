#pragma once

// Pictures drawn off-screen with the device interface only (so on the GLES3 backend or on the agent in front of it)
// and read back, and their comparison with an image a test computes.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Device.h"

namespace qz::gfx::drawing {

constexpr uint32_t kSize = 32;
constexpr uint32_t kTexels = 8;
using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kClear = {0, 0, 255, 255};

inline constexpr const char *kVS = R"(
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() { v_uv = a_uv; v_color = a_color; gl_Position = vec4(a_position, 1.0); })";

inline constexpr const char *kColorFS = R"(
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = v_color; })";

inline constexpr const char *kTexturedFS = R"(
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

// Flat-shaded triangles: a 2D position and a colour a vertex, the colour interpolated (with kColorFS).
inline constexpr const char *kFlatVS = R"(
in vec2 a_position;
in vec4 a_color;
out vec4 v_color;
void main() { v_color = a_color; gl_Position = vec4(a_position, 0.0, 1.0); })";

struct FlatVertex {
    float x, y;
    uint8_t rgba[4];
};

// How many bytes of two pictures of the same size differ.
inline size_t bytesDiffering(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i] != b[i];
    return differing;
}

// The flat vertices' layout: position and normalised colour.
inline const std::vector<Attribute> &flatAttributes() {
    static const std::vector<Attribute> attributes = {{"a_position", Format::RG32F, false, 0, false, 0},
                                                      {"a_color", Format::RGBA8, true, 0, false, 1}};
    return attributes;
}

// A device-side buffer of `size` bytes of flat vertices, for `usage`.
inline BufferInfo flatVertexBuffer(uint32_t size, BufferUsageBit usage) {
    return BufferInfo{usage, MemoryUsageBit::DEVICE, size, static_cast<uint32_t>(sizeof(FlatVertex))};
}

// A pipeline state of `shader` in `pass` over `attributes`, culling `cull`, with no other state set.
inline PipelineStateInfo pipelineOf(Shader *shader, RenderPass *pass, const std::vector<Attribute> &attributes,
                                    CullMode cull) {
    PipelineStateInfo info;
    info.shader = shader;
    info.renderPass = pass;
    info.inputState.attributes = attributes;
    info.rasterizerState.cullMode = cull;
    return info;
}

// Records a render pass over the size x size corner of the framebuffer, cleared to zero, that draws the assembler
// under `first` counted by occlusion query 7, then under `second` counted by query 9.
inline void recordCountedDraws(CommandBuffer *cmd, QueryPool *pool, RenderPass *pass, Framebuffer *fb, uint32_t size,
                               InputAssembler *ia, PipelineState *first, PipelineState *second) {
    const Color clear{};
    cmd->begin();
    cmd->resetQueryPool(pool);
    cmd->beginRenderPass(pass, fb, Rect{0, 0, size, size}, &clear, 1.0F, 0);
    cmd->bindInputAssembler(ia);
    cmd->bindPipelineState(first);
    cmd->beginQuery(pool, 7);
    cmd->draw(ia);
    cmd->endQuery(pool, 7);
    cmd->bindPipelineState(second);
    cmd->beginQuery(pool, 9);
    cmd->draw(ia);
    cmd->endQuery(pool, 9);
    cmd->endRenderPass();
    cmd->end();
}

// Records into the open `cmd` a render pass over the size x size corner of `fb`, cleared to `clear`, that draws `ia`
// once with `pso`, and with `set` bound as set 0 where one is given.
inline void recordDraw(CommandBuffer *cmd, RenderPass *pass, Framebuffer *fb, uint32_t size, const Color &clear,
                       PipelineState *pso, InputAssembler *ia, DescriptorSet *set = nullptr) {
    cmd->beginRenderPass(pass, fb, Rect{0, 0, size, size}, &clear, 1.0F, 0);
    cmd->bindPipelineState(pso);
    if (set) cmd->bindDescriptorSet(0, set);
    cmd->bindInputAssembler(ia);
    cmd->draw(ia);
    cmd->endRenderPass();
}

// Ends a frame: the recorded `cmd` flushed to the device (to its render thread where it has one), submitted and
// presented.
inline void submitAndPresent(Device *device, CommandBuffer *cmd) {
    device->flushCommands(&cmd, 1);
    device->getQueue()->submit(&cmd, 1);
    device->present();
}

// The RGBA8 target of kSize x kSize read back; bytes the copy does not write stay 0xCD.
inline std::vector<uint8_t> readTarget(Device *device, Texture *target) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0xCD);
    BufferTextureCopy readRegion;
    readRegion.texExtent = {kSize, kSize, 1};
    uint8_t *destinations[] = {pixels.data()};
    device->copyTextureToBuffers(target, destinations, &readRegion, 1);
    return pixels;
}

// Two triangles over [x0, x1] x [y0, y1] in clip space at depth z, the texture spread over them once.
inline std::vector<Vertex> quad(float x0, float y0, float x1, float y1, float z, Rgba c) {
    auto at = [&](float x, float y, float u, float v) { return Vertex{x, y, z, u, v, {c[0], c[1], c[2], c[3]}}; };
    return {at(x0, y0, 0, 0), at(x1, y0, 1, 0), at(x0, y1, 0, 1), at(x0, y1, 0, 1), at(x1, y0, 1, 0), at(x1, y1, 1, 1)};
}

// A texture where every texel differs from its neighbours in each direction, so a flipped, shifted or filtered
// lookup shows.
inline Rgba texel(uint32_t tx, uint32_t ty) {
    return {static_cast<uint8_t>(tx * 32 + 16), static_cast<uint8_t>(ty * 32 + 16),
            static_cast<uint8_t>((tx + ty) % 2 ? 255 : 0), 255};
}

// Pixel column or row p lies in the clip-space span [a, b) of the target when its centre does.
inline bool covers(float a, float b, uint32_t p) {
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
    // A textured picture samples this texture through this sampler when they are set, else an 8 x 8 texture of
    // texel() through a point sampler.
    Texture *texture{nullptr};
    Sampler *sampler{nullptr};
};

// The device objects one drawing holds until it ends.
struct Kept {
    std::vector<IntrusivePtr<RefCounted>> objects;
    template <typename T>
    T *operator()(T *object) {
        objects.emplace_back(object);
        return object;
    }
};

// The texture of texel(), uploaded, and a point sampler clamped at its edges.
inline std::pair<Texture *, Sampler *> texelTexture(Device *device, Kept &keep) {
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
    return {texture, device->getSampler(point)};
}

// A set layout of one fragment descriptor of `type` at binding 0, and the pipeline layout over it.
inline DescriptorSetLayout *fragmentSetLayout(Device *device, Kept &keep, DescriptorType type,
                                              PipelineLayout *&layout) {
    DescriptorSetLayoutInfo setLayoutInfo;
    DescriptorSetLayoutBinding binding;
    binding.binding = 0;
    binding.descriptorType = type;
    binding.count = 1;
    binding.stageFlags = ShaderStageFlagBit::FRAGMENT;
    setLayoutInfo.bindings = {binding};
    DescriptorSetLayout *setLayout = keep(device->createDescriptorSetLayout(setLayoutInfo));
    PipelineLayoutInfo layoutInfo;
    layoutInfo.setLayouts = {setLayout};
    layout = keep(device->createPipelineLayout(layoutInfo));
    return setLayout;
}

// The assembler of one vertex buffer drawing its first `vertexCount` vertices.
inline InputAssembler *vertexInput(Device *device, Kept &keep, const std::vector<Attribute> &attributes,
                                   Buffer *vertices, uint32_t vertexCount) {
    InputAssemblerInfo iaInfo;
    iaInfo.attributes = attributes;
    iaInfo.vertexBuffers = {vertices};
    InputAssembler *ia = keep(device->createInputAssembler(iaInfo));
    DrawInfo draw;
    draw.vertexCount = vertexCount;
    ia->setDrawInfo(draw);
    return ia;
}

// A render pass over one RGBA8 colour attachment whose contents are loaded with `load`.
inline RenderPass *colourPass(Device *device, Kept &keep, LoadOp load = LoadOp::CLEAR) {
    RenderPassInfo passInfo;
    ColorAttachment color;
    color.format = Format::RGBA8;
    color.loadOp = load;
    passInfo.colorAttachments.push_back(color);
    return keep(device->createRenderPass(passInfo));
}

// The framebuffer of `pass` over the one colour texture `target`.
inline Framebuffer *colourFramebuffer(Device *device, Kept &keep, RenderPass *pass, Texture *target) {
    FramebufferInfo fbInfo;
    fbInfo.renderPass = pass;
    fbInfo.colorTextures = {target};
    return keep(device->createFramebuffer(fbInfo));
}

// The shader drawing FlatVertex triangles in their vertex colours.
inline Shader *flatColourShader(Device *device, Kept &keep, const std::string &name) {
    ShaderInfo shaderInfo;
    shaderInfo.name = name;
    shaderInfo.stages.push_back({ShaderStageFlagBit::VERTEX, kFlatVS});
    shaderInfo.stages.push_back({ShaderStageFlagBit::FRAGMENT, kColorFS});
    return keep(device->createShader(shaderInfo));
}

// A textured picture's set of one fragment texture at binding 0 (the picture's own, or texel()'s) and the
// pipeline layout over it.
inline DescriptorSet *texturedSet(Device *device, Kept &keep, const Picture &picture, PipelineLayout *&layout) {
    DescriptorSetLayout *setLayout = fragmentSetLayout(device, keep, DescriptorType::SAMPLER_TEXTURE, layout);

    auto [texture, sampler] = picture.texture != nullptr ? std::pair{picture.texture, picture.sampler}
                                                          : texelTexture(device, keep);
    DescriptorSetInfo setInfo;
    setInfo.layout = setLayout;
    DescriptorSet *set = keep(device->createDescriptorSet(setInfo));
    set->bindTexture(0, texture, 0);
    set->bindSampler(0, sampler, 0);
    set->update();
    return set;
}

// The pictures' vertex layout: position, uv and colour.
inline const std::vector<Attribute> &pictureAttributes() {
    static const std::vector<Attribute> attributes = {{"a_position", Format::RGB32F, false, 0, false, 0},
                                                      {"a_uv", Format::RG32F, false, 0, false, 1},
                                                      {"a_color", Format::RGBA8, true, 0, false, 2}};
    return attributes;
}

// The quads' vertices, six a quad, in one vertex buffer.
inline InputAssembler *quadInput(Device *device, Kept &keep, const Picture &picture) {
    std::vector<Vertex> vertices;
    for (const auto &q : picture.quads) vertices.insert(vertices.end(), q.begin(), q.end());
    BufferInfo vbInfo;
    vbInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
    vbInfo.memUsage = MemoryUsageBit::DEVICE;
    vbInfo.size = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
    vbInfo.stride = sizeof(Vertex);
    Buffer *vb = keep(device->createBuffer(vbInfo));
    vb->update(vertices.data(), vbInfo.size);
    InputAssemblerInfo iaInfo;
    iaInfo.attributes = pictureAttributes();
    iaInfo.vertexBuffers = {vb};
    return keep(device->createInputAssembler(iaInfo));
}

// Draws the picture with the device interface only, so `device` may be the backend or the agent in front of it,
// and reads the colour target back.
inline std::vector<uint8_t> draw(Device *device, const Picture &picture) {
    Kept keep;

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
        set = texturedSet(device, keep, picture, layout);
    }
    Shader *shader = keep(device->createShader(shaderInfo));
    InputAssembler *ia = quadInput(device, keep, picture);

    PipelineStateInfo psoInfo;
    psoInfo.shader = shader;
    psoInfo.pipelineLayout = layout;
    psoInfo.renderPass = pass;
    psoInfo.inputState.attributes = pictureAttributes();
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
    submitAndPresent(device, cmd);
    return readTarget(device, target);
}


// Pixels whose channels differ from the expected image by more than `tolerance` in any channel.
inline uint32_t pixelsOff(const std::vector<uint8_t> &pixels, const Picture &picture, int tolerance, std::string &firstOff) {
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


} // namespace qz::gfx::drawing
