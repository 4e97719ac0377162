/*
 * The backend-independent half of a framebuffer: initialize() stores the attachments and then
 * hands the info to doInit(), destroy() undoes this through doDestroy(), and the getters read what
 * is stored in between.
 */
#pragma once

#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Framebuffer : public RefCounted, public GFXObject {
public:
    Framebuffer();
    ~Framebuffer() override;

    // Needs the render pass and every colour texture of the info.
    static uint32_t computeHash(const FramebufferInfo &info);

    void initialize(const FramebufferInfo &info);
    void destroy();

    RenderPass *getRenderPass() const { return _renderPass; }
    const std::vector<Texture *> &getColorTextures() const { return _colorTextures; }
    Texture *getDepthStencilTexture() const { return _depthStencilTexture; }
    Texture *getDepthStencilResolveTexture() const { return _depthStencilResolveTexture; }

protected:
    virtual void doInit(const FramebufferInfo &info) = 0;
    virtual void doDestroy() = 0;

    // Plain pointers: storing them takes no reference, so the objects have to stay alive while
    // they are used through here.
    RenderPass *_renderPass{nullptr};
    // In the order of the info, null entries included.
    std::vector<Texture *> _colorTextures;
    Texture *_depthStencilTexture{nullptr};
    Texture *_depthStencilResolveTexture{nullptr};
};

} // namespace qz::gfx
