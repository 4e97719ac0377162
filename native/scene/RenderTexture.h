#pragma once

// A texture asset that cameras render into: it owns an off-screen render window made through the root, whose
// first colour attachment is the texture materials sample. Sides are 1 to 2048 pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/TextureBase.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

namespace scene {
class RenderWindow;
} // namespace scene

struct IRenderTextureCreateInfo {
    std::optional<std::string> name;
    uint32_t width{0};
    uint32_t height{0};
    std::optional<gfx::RenderPassInfo> passInfo;
    std::optional<uint32_t> externalResLow;
    std::optional<uint32_t> externalResHigh;
    std::optional<uint32_t> externalFlag;
};

class RenderTexture final : public TextureBase {
public:
    static constexpr uint32_t MAX_SIDE = 2048;

    RenderTexture() = default;
    ~RenderTexture() override = default;

    bool _destroy() override;
    void onLoaded() override { initWindow(); }
    void initDefault(const std::optional<std::string> &uuid) override;
    bool validate() const override;
    gfx::Texture *getGFXTexture() const override;

    void initialize(const IRenderTextureCreateInfo &info);
    void reset(const IRenderTextureCreateInfo &info) { initialize(info); }
    void initWindow();
    void initWindow(const IRenderTextureCreateInfo &info);
    void resize(uint32_t width, uint32_t height);
    // The pixels of the rectangle, sized by the attachment's format; the rectangle is clipped to the texture.
    std::vector<uint8_t> readPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;

    scene::RenderWindow *getWindow() const { return _window; }

    // The render pass a render texture draws with unless its creation info names one.
    static gfx::RenderPassInfo defaultPassInfo(gfx::Device *device);

private:
    scene::RenderWindow *_window{nullptr}; // owned by the root
};

} // namespace qz
