#pragma once

// A render target that cameras draw into: a render pass and a framebuffer over colour and depth-stencil
// textures, either a swapchain's (on screen) or textures of its own (off screen), and the cameras that target
// it in priority order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::scene {

class Camera;

struct IRenderWindowInfo {
    std::optional<std::string> title;
    uint32_t width{0};
    uint32_t height{0};
    gfx::RenderPassInfo renderPassInfo;
    gfx::Swapchain *swapchain{nullptr};
    // Present and 0 in a new record; the flag's bit 3 asks for textures over an external resource.
    std::optional<uint32_t> externalResLow{0U};
    std::optional<uint32_t> externalResHigh{0U};
    std::optional<uint32_t> externalFlag{0U};
};

class RenderWindow : public RefCounted {
public:
    RenderWindow();
    ~RenderWindow() override;

    bool initialize(gfx::Device *device, const IRenderWindowInfo &info);
    void destroy();
    void resize(uint32_t width, uint32_t height);

    void attachCamera(Camera *camera);
    void detachCamera(Camera *camera);
    void clearCameras();
    void sortCameras();
    void extractRenderCameras(std::vector<Camera *> &cameras) const;

    bool isRenderWindowResized() const { return _resized; }
    void setRenderWindowResizeHandled() { _resized = false; }

    void onNativeWindowDestroy(uint32_t windowId);
    void onNativeWindowResume(uint32_t windowId);

    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }
    gfx::Swapchain *getSwapchain() const { return _swapchain; }
    void setSwapchain(gfx::Swapchain *swapchain) { _swapchain = swapchain; }
    const std::string &getTitle() const { return _title; }
    gfx::RenderPass *getRenderPass() const { return _renderPass.get(); }
    gfx::Texture *getDepthStencilTexture() const { return _depthStencilTexture.get(); }
    gfx::Framebuffer *getFramebuffer() const { return _framebuffer.get(); }
    const std::vector<IntrusivePtr<Camera>> &getCameras() const { return _cameras; }
    const std::vector<IntrusivePtr<gfx::Texture>> &getColorTextures() const { return _colorTextures; }
    uint32_t getRenderWindowId() const { return _renderWindowId; }
    const std::string &getColorName() const { return _colorName; }
    const std::string &getDepthStencilName() const { return _depthStencilName; }

private:
    void generateFrameBuffer();

    uint32_t _width{1};
    uint32_t _height{1};
    gfx::Swapchain *_swapchain{nullptr};
    std::string _title;
    IntrusivePtr<gfx::RenderPass> _renderPass;
    IntrusivePtr<gfx::Texture> _depthStencilTexture;
    IntrusivePtr<gfx::Framebuffer> _framebuffer;
    std::vector<IntrusivePtr<Camera>> _cameras;
    std::vector<IntrusivePtr<gfx::Texture>> _colorTextures;
    uint32_t _renderWindowId{0};
    bool _resized{true};
    std::string _colorName;
    std::string _depthStencilName;
};

} // namespace qz::scene
