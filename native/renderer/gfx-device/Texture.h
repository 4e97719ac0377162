#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Swapchain;

// Plain record used only to set up the colour and depth-stencil textures of a swapchain.
struct SwapchainTextureInfo {
    Swapchain *swapchain{nullptr};
    Format format{Format::UNKNOWN};
    uint32_t width{0};
    uint32_t height{0};
};

// A texture, a view of one, or a swapchain's texture.
//
// Images larger than MAX_IMAGE_BYTES are refused with an ERROR line and no backend call: initialize leaves the
// texture as it was (a new texture stays empty, 0 x 0), resize keeps the current extent.
class Texture : public RefCounted, public GFXObject {
public:
    Texture();
    ~Texture() override;

    static uint32_t computeHash(const TextureInfo &info);
    static uint32_t computeHash(const TextureViewInfo &info);

    void initialize(const TextureInfo &info);
    void initialize(const TextureViewInfo &info);
    void resize(uint32_t width, uint32_t height);
    void destroy();

    // Sets up the base fields of a swapchain texture; initForSwapchain then calls the backend hook.
    void prepareForSwapchain(const SwapchainTextureInfo &info);
    void initForSwapchain(const SwapchainTextureInfo &info);

    virtual const Texture *getRaw() const { return this; }
    virtual uint32_t getGLTextureHandle() const { return 0; }

    const TextureInfo &getInfo() const { return _info; }
    const TextureViewInfo &getViewInfo() const { return _viewInfo; }
    bool isTextureView() const { return _isTextureView; }
    uint32_t getSize() const { return _size; }
    uint32_t getHash() const { return _hash; }
    Format getFormat() const { return _info.format; }
    uint32_t getWidth() const { return _info.width; }
    uint32_t getHeight() const { return _info.height; }
    Swapchain *getSwapchain() const { return _swapchain; }

protected:
    virtual void doInitForSwapchain(const SwapchainTextureInfo &info) = 0;
    virtual void doInit(const TextureViewInfo &info) = 0;
    virtual void doInit(const TextureInfo &info) = 0;
    virtual void doDestroy() = 0;
    // Called while the object still holds the old extent and size.
    virtual void doResize(uint32_t width, uint32_t height, uint32_t size) = 0;

    void updateTextureHash();

    TextureInfo _info;
    TextureViewInfo _viewInfo;
    Swapchain *_swapchain{nullptr};
    bool _isTextureView{false};
    uint32_t _size{0};
    uint32_t _hash{0};
};

} // namespace qz::gfx
