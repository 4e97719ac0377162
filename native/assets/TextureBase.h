#pragma once

#include <cstdint>
#include <string>

#include "assets/Asset.h"
#include "assets/ImageAsset.h"
#include "core/event/TargetEvent.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

// Base of every texture asset: the pixel format, the sampler settings mirrored into a device sampler description,
// the device sampler, the size and an identifier with its hash. A sampler setter fetches the matching device sampler
// at once and announces it with SamplerUpdated. Main thread only.
class TextureBase : public Asset {
public:
    QZ_DECLARE_TARGET_EVENT(SamplerUpdated, TextureBase, "SamplerUpdated", 0, gfx::Sampler *);

    TextureBase();
    ~TextureBase() override = default;

    virtual gfx::Texture *getGFXTexture() const { return nullptr; }
    virtual const gfx::SamplerInfo &getSamplerInfo() const { return _samplerInfo; }
    // The device sampler, fetched on first use; none (with diagnostic 9302) when the texture has no device.
    virtual gfx::Sampler *getGFXSampler();

    boost::any serialize(const boost::any &context) override;
    // A value holding the sampler string "minFilter,magFilter,wrapS,wrapT[,mipFilter,anisotropy]".
    void deserialize(const boost::any &data, const boost::any &handle) override;

    void setFilters(gfx::Filter minFilter, gfx::Filter magFilter);
    void setMipFilter(gfx::Filter mipFilter);
    void setWrapMode(uint32_t wrapS, uint32_t wrapT, uint32_t wrapR);
    void setWrapMode(uint32_t wrapS, uint32_t wrapT) { setWrapMode(wrapS, wrapT, wrapS); }
    void setAnisotropy(uint32_t anisotropy);

    // The device format to draw with: the alpha-atlas formats map to the formats of their colour part.
    gfx::Format getGFXFormat() const;
    bool isCompressed() const { return PixelFormat::isCompressed(_format); }
    bool isAlphaAtlas() const { return _format >= 1024 && _format <= 1026; }
    uint32_t getHash() const { return _hash; }
    const std::string &getId() const { return _id; }
    uint32_t getPixelFormat() const { return _format; }
    uint32_t getAnisotropy() const { return _anisotropy; }
    uint32_t getWidth() const { return _width; }
    uint32_t getHeight() const { return _height; }

    // The listeners of this texture's events (SamplerUpdated here, the upload events of the subclasses).
    event::TargetEventListenerSet &getEventTarget() { return _eventTarget; }

    // Plain fields; writing a filter or wrap field does not touch the sampler description.
    uint32_t _format{PixelFormat::RGBA8888};
    gfx::Filter _minFilter{gfx::Filter::LINEAR};
    gfx::Filter _magFilter{gfx::Filter::LINEAR};
    gfx::Filter _mipFilter{gfx::Filter::NONE}; // NONE: no mipmaps are sampled or generated
    uint32_t _wrapS{0};
    uint32_t _wrapT{0};
    uint32_t _wrapR{0};
    uint32_t _anisotropy{0};
    uint32_t _width{1};
    uint32_t _height{1};

protected:
    gfx::Device *getDevice() const { return _device; }

private:
    // Fetches the sampler for the current description (when there is a device) and announces it.
    void refreshSampler();

    event::TargetEventListenerSet _eventTarget;
    std::string _id;
    gfx::SamplerInfo _samplerInfo;
    gfx::Sampler *_gfxSampler{nullptr}; // owned by the device's cache
    gfx::Device *_device{nullptr};      // the device current at construction
    uint32_t _hash{0};
};

} // namespace qz
