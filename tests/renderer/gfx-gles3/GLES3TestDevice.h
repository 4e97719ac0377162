#pragma once

// A GLES3 device on the machine's own GL (headless: EGL's surfaceless platform), made and destroyed per test, with
// helpers that create objects through the device and read pixels back from GL.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Objects.h"

namespace qz::gfx::testing_gles3 {

inline bool hasLine(const std::string &log, const std::string &message) {
    return log.find("]: " + message + "\n") != std::string::npos;
}

// The line that follows the first line with `message`, without its time and level prefix.
inline std::string lineAfter(const std::string &log, const std::string &message) {
    auto at = log.find("]: " + message + "\n");
    if (at == std::string::npos) return {};
    auto start = log.find('\n', at) + 1;
    auto end = log.find('\n', start);
    std::string line = log.substr(start, end - start);
    auto text = line.find("]: ");
    return text == std::string::npos ? line : line.substr(text + 3);
}

class GLES3DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        DeviceInfo info;
        info.bindingMappingInfo = mappingInfo();
        device = new GLES3Device();
        testing::internal::CaptureStdout();
        const bool ok = device->initialize(info);
        startLog = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << startLog;
    }

    virtual BindingMappingInfo mappingInfo() const { return defaultBindingMappingInfo; }

    void TearDown() override {
        objects.clear();
        device->destroy();
        delete device;
        EXPECT_EQ(Device::getInstance(), nullptr);
    }

    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    Texture *texture(Format format, uint32_t w, uint32_t h, TextureUsageBit usage) {
        TextureInfo info;
        info.format = format;
        info.width = w;
        info.height = h;
        info.usage = usage;
        return keep(device->createTexture(info));
    }

    // A uniform buffer the host writes, as the pipeline's blocks are.
    Buffer *uniformBuffer(uint32_t size) {
        BufferInfo info;
        info.usage = BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST;
        info.memUsage = MemoryUsageBit::HOST | MemoryUsageBit::DEVICE;
        info.size = size;
        return keep(device->createBuffer(info));
    }

    std::vector<uint8_t> readBack(Texture *t, uint32_t w, uint32_t h) {
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xCD);
        BufferTextureCopy region;
        region.texExtent = {w, h, 1};
        uint8_t *buffers[] = {pixels.data()};
        device->copyTextureToBuffers(t, buffers, &region, 1);
        return pixels;
    }

    void upload(Texture *t, const std::vector<uint8_t> &data, uint32_t w, uint32_t h) {
        BufferTextureCopy region;
        region.texExtent = {w, h, 1};
        const uint8_t *buffers[] = {data.data()};
        device->copyBuffersToTexture(buffers, t, &region, 1);
    }

    RenderPass *colorPass(Format format) {
        RenderPassInfo info;
        ColorAttachment color;
        color.format = format;
        info.colorAttachments.push_back(color);
        return keep(device->createRenderPass(info));
    }

    Framebuffer *framebuffer(RenderPass *pass, Texture *color) {
        FramebufferInfo info;
        info.renderPass = pass;
        info.colorTextures.push_back(color);
        return keep(device->createFramebuffer(info));
    }

    // One descriptor of the type at the binding, seen by the stages.
    static DescriptorSetLayoutBinding layoutBinding(uint32_t binding, DescriptorType type, ShaderStageFlagBit stages) {
        DescriptorSetLayoutBinding b;
        b.binding = binding;
        b.descriptorType = type;
        b.count = 1;
        b.stageFlags = stages;
        return b;
    }

    DescriptorSetLayout *setLayoutOf(std::vector<DescriptorSetLayoutBinding> bindings) {
        DescriptorSetLayoutInfo info;
        info.bindings = std::move(bindings);
        return keep(device->createDescriptorSetLayout(info));
    }

    // The pipeline layout of the one set.
    PipelineLayout *pipelineLayoutOf(DescriptorSetLayout *setLayout) {
        PipelineLayoutInfo info;
        info.setLayouts = {setLayout};
        return keep(device->createPipelineLayout(info));
    }

    // Makes the framebuffer the draw target of raw GL calls, keeping the state cache in step.
    void drawInto(Framebuffer *fb, uint32_t w, uint32_t h) {
        auto *gpu = static_cast<GLES3Framebuffer *>(fb)->gpuFramebuffer();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gpu->framebuffer.glFramebuffer);
        device->stateCache()->glDrawFramebuffer = gpu->framebuffer.glFramebuffer;
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glScissor(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    }

    Shader *shader(const char *name, const char *vs, const char *fs, std::vector<UniformSamplerTexture> samplers = {}) {
        ShaderInfo info;
        info.name = name;
        info.stages.push_back({ShaderStageFlagBit::VERTEX, vs});
        info.stages.push_back({ShaderStageFlagBit::FRAGMENT, fs});
        info.samplerTextures = std::move(samplers);
        return keep(device->createShader(info));
    }

    // Builds the shader's GL program the way a pipeline state does.
    GLES3GPUShader *build(Shader *s) {
        PipelineStateInfo info;
        info.shader = s;
        keep(device->createPipelineState(info));
        return static_cast<GLES3Shader *>(s)->gpuShader();
    }

    GLES3Device *device{nullptr};
    std::string startLog;
    std::vector<IntrusivePtr<RefCounted>> objects;
};


// The bytes GL holds for a buffer, read through the copy-read target so that no tracked binding changes. A
// uniform buffer not yet given a GL object gets it here, as for any read-back.
inline std::vector<uint8_t> bufferBytes(Buffer *buffer) {
    GLES3GPUBuffer *gpu = static_cast<GLES3Buffer *>(buffer)->gpuBuffer();
    glBindBuffer(GL_COPY_READ_BUFFER, gles3BufferObject(GLES3Device::getInstance(), gpu));
    const auto *mapped = static_cast<const uint8_t *>(
        glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(buffer->getSize()), GL_MAP_READ_BIT));
    std::vector<uint8_t> out;
    if (mapped != nullptr) out.assign(mapped, mapped + buffer->getSize());
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
}

// Bytes read back as elements of T (a trailing partial element dropped).
template <typename T>
std::vector<T> as(const std::vector<uint8_t> &bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

} // namespace qz::gfx::testing_gles3
