#pragma once

// Fog: the scene's record and the pipeline's runtime object, which writes the fog macros into the active
// pipeline and tells the root when they changed after activation.

#include <cstdint>

#include "base/RefCounted.h"
#include "scene/SettingsAttachment.h"
#include "math/Color.h"
#include "math/Vec4.h"

namespace qz::scene {

class FogInfo;

class Fog final : public Attachable<Fog> {
public:
    // The type value that means no fog.
    static constexpr int32_t NONE = 4;

    void initialize(const FogInfo &info);
    void activate();
    // Writes "QZ_USE_FOG" and "QZ_USE_ACCURATE_FOG" unless the pipeline holds these values already.
    void updatePipeline();

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    bool isAccurate() const { return _accurate; }
    void setAccurate(bool value);
    int32_t getType() const { return _type; }
    void setType(int32_t type);
    const Color &getFogColor() const { return _fogColor; }
    void setFogColor(const Color &color);
    const Vec4 &getColorArray() const { return _colorArray; }
    bool isActivated() const { return _activated; }
    void setActivated(bool value) { _activated = value; }
    void setTypeDirect(int32_t type) { _type = type; }
    void setEnabledDirect(bool value) { _enabled = value; }
    void setAccurateDirect(bool value) { _accurate = value; }

    float fogDensity{0.3F};
    float fogStart{0.5F};
    float fogEnd{300.0F};
    float fogAtten{5.0F};
    float fogTop{1.5F};
    float fogRange{1.2F};

private:
    Color _fogColor{200, 200, 200, 255};
    Vec4 _colorArray{0.2F, 0.2F, 0.2F, 1.0F};
    bool _enabled{false};
    bool _accurate{false};
    int32_t _type{0};
    bool _activated{false};
};

class FogInfo final : public RefCounted {
public:
    void activate(Fog *resource);

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    bool isAccurate() const { return _accurate; }
    void setAccurate(bool value);
    int32_t getType() const { return _type; }
    void setType(int32_t type);
    const Color &getFogColor() const { return _fogColor; }
    void setFogColor(const Color &color);

#define QZ_FOG_FLOATS(X) X(FogDensity, fogDensity, 0.3F) X(FogStart, fogStart, 0.5F) X(FogEnd, fogEnd, 300.0F) \
    X(FogAtten, fogAtten, 5.0F) X(FogTop, fogTop, 1.5F) X(FogRange, fogRange, 1.2F)
#define QZ_FOG_FLOAT_ACCESSORS_(Name, field, initial)                                                                  \
    float get##Name() const { return _##field; }                                                                       \
    void set##Name(float value) { _resource.write(_##field, value, &Fog::field); }
    QZ_FOG_FLOATS(QZ_FOG_FLOAT_ACCESSORS_)
#undef QZ_FOG_FLOAT_ACCESSORS_

    Fog *getResource() const { return _resource.get(); }
    void setResource(Fog *fog) { _resource.set(fog); }

    // Stores that pass nothing on to the attached fog.
    void storeType(int32_t type) { _type = type; }
    void storeFogColor(const Color &color) { _fogColor = color; }
    void storeEnabled(bool value) { _enabled = value; }
    void storeAccurate(bool value) { _accurate = value; }
#define QZ_FOG_FLOAT_STORE_(Name, field, initial) \
    void store##Name(float value) { _##field = value; }
    QZ_FOG_FLOATS(QZ_FOG_FLOAT_STORE_)
#undef QZ_FOG_FLOAT_STORE_

private:
    int32_t _type{0};
    Color _fogColor{200, 200, 200, 255};
    bool _enabled{false};
#define QZ_FOG_FLOAT_FIELD_(Name, field, initial) float _##field{initial};
    QZ_FOG_FLOATS(QZ_FOG_FLOAT_FIELD_)
#undef QZ_FOG_FLOAT_FIELD_
    bool _accurate{false};
    Attachment<Fog> _resource; // owned by the pipeline scene data, or by a script object

    friend class Fog;
};

} // namespace qz::scene
