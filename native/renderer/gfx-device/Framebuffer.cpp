/*
 * Keeps the render pass and textures a framebuffer was made from, around the backend's own setup
 * and teardown, and can hash an info without creating anything.
 */
#include "renderer/gfx-device/Framebuffer.h"

#include "renderer/gfx-device/Hash.h"

namespace qz::gfx {

Framebuffer::Framebuffer() : GFXObject(ObjectType::FRAMEBUFFER) {}

Framebuffer::~Framebuffer() = default;

uint32_t Framebuffer::computeHash(const FramebufferInfo &info) { return hashRecord(info); }

void Framebuffer::initialize(const FramebufferInfo &info) {
    _renderPass = info.renderPass;
    _colorTextures = info.colorTextures;
    _depthStencilTexture = info.depthStencilTexture;
    _depthStencilResolveTexture = info.depthStencilResolveTexture;
    doInit(info);
}

void Framebuffer::destroy() {
    // Runs before the fields are cleared, so the backend can still read the pass and textures.
    doDestroy();
    _renderPass = nullptr;
    _colorTextures.clear();
    _depthStencilTexture = nullptr;
    _depthStencilResolveTexture = nullptr;
}

} // namespace qz::gfx
