#pragma once

// Ambient light: the scene's record (filled by scripts) and the pipeline's runtime object it is activated into.
// Values exist for HDR and LDR rendering; the choice reads the active pipeline's mode at each call.

#include <cstdint>

#include "base/RefCounted.h"
#include "scene/SettingsAttachment.h"
#include "math/Color.h"
#include "math/Vec4.h"

namespace qz::scene {

class AmbientInfo;

class Ambient final : public Attachable<Ambient> {
public:
    void initialize(const AmbientInfo &info);

    const Vec4 &getSkyColor() const;
    void setSkyColor(const Vec4 &color);
    float getSkyIllum() const;
    void setSkyIllum(float illum);
    const Vec4 &getGroundAlbedo() const;
    void setGroundAlbedo(const Vec4 &color);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) { _enabled = value; }
    uint8_t getMipmapCount() const { return _mipmapCount; }
    void setMipmapCount(uint8_t count) { _mipmapCount = count; }

    Vec4 groundAlbedoHDR{0.2F, 0.2F, 0.2F, 1.0F};
    Vec4 skyColorHDR{0.2F, 0.5F, 0.8F, 1.0F};
    float skyIllumHDR{0.0F};
    Vec4 groundAlbedoLDR{0.2F, 0.2F, 0.2F, 1.0F};
    Vec4 skyColorLDR{0.2F, 0.5F, 0.8F, 1.0F};
    float skyIllumLDR{0.0F};

private:
    uint8_t _mipmapCount{1};
    bool _enabled{false};
};

class AmbientInfo final : public RefCounted {
public:
    void activate(Ambient *resource);

    const Vec4 &getSkyColor() const;
    void setSkyColor(const Vec4 &color);
    float getSkyIllum() const;
    void setSkyIllum(float illum);
    const Vec4 &getGroundAlbedo() const;
    void setGroundAlbedo(const Vec4 &color);
    // The colour of the HDR or LDR value scaled so that its largest channel is at most 1, in 8 bits.
    Color getSkyLightingColor() const;
    void setSkyLightingColor(const Color &color);
    Color getGroundLightingColor() const;
    void setGroundLightingColor(const Color &color);

    Ambient *getResource() const { return _resource.get(); }

    Vec4 skyColorHDR{0.2F, 0.5F, 0.8F, 1.0F};
    float skyIllumHDR{20000.0F};
    Vec4 groundAlbedoHDR{0.2F, 0.2F, 0.2F, 1.0F};
    Vec4 skyColorLDR{0.2F, 0.5F, 0.8F, 1.0F};
    float skyIllumLDR{20000.0F};
    Vec4 groundAlbedoLDR{0.2F, 0.2F, 0.2F, 1.0F};

private:
    Attachment<Ambient> _resource; // owned by the pipeline scene data, or by a script object
};

} // namespace qz::scene
