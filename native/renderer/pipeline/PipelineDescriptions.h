#pragma once

// Plain descriptions a classic pipeline can be configured with: the size of a render target, a render pass by its
// attachments, a render texture and a framebuffer named by texture, and one built-in binding of the global set
// with the device objects bound to it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "base/Value.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {
class Sampler;
} // namespace qz::gfx

namespace qz::pipeline {

struct RenderTargetInfo {
    uint32_t width{0};
    uint32_t height{0};
};

struct RenderPassDesc {
    uint32_t index{0};
    std::vector<gfx::ColorAttachment> colorAttachments;
    gfx::DepthStencilAttachment depthStencilAttachment;
};

// A size of -1 follows the window.
struct RenderTextureDesc {
    std::string name;
    gfx::TextureType type{gfx::TextureType::TEX2D};
    gfx::TextureUsageBit usage{gfx::TextureUsageBit::COLOR_ATTACHMENT};
    gfx::Format format{gfx::Format::UNKNOWN};
    int32_t width{-1};
    int32_t height{-1};
};

// Textures by the names of their render-texture descriptions; the render pass by its description's index.
struct FrameBufferDesc {
    std::string name;
    uint32_t renderPass{0};
    std::vector<std::string> colorTextures;
    std::string depthStencilTexture;
};

struct InternalBindingDesc {
    gfx::DescriptorType type{gfx::DescriptorType::UNKNOWN};
    gfx::UniformBlock blockInfo;
    gfx::UniformSamplerTexture samplerInfo;
    Value defaultValue;
};

// The buffer and texture are held counted, so that a binding never names a freed object; samplers live in the
// device's cache as long as the device.
struct InternalBindingInst : InternalBindingDesc {
    IntrusivePtr<gfx::Buffer> buffer;
    gfx::Sampler *sampler{nullptr};
    IntrusivePtr<gfx::Texture> texture;
};

} // namespace qz::pipeline
