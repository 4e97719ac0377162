#pragma once

// The scene's shadow settings as the pipelines read them: planar shadows (a plane, its bias) or shadow maps (their
// size), the shadow colour and the limit on received shadows. The pipeline scene data owns one.

#include <cstdint>

#include "math/Color.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace qz::scene {

enum class ShadowType : int32_t { PLANAR = 0, SHADOW_MAP = 1, NONE = 2 };

class Shadows final {
public:
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) { _enabled = value; }
    ShadowType getType() const { return _type; }
    void setType(ShadowType value) { _type = value; }

    // The shadow map's size; storing one marks the maps for rebuilding.
    const Vec2 &getSize() const { return _size; }
    void setShadowMapSize(float value) {
        _size = Vec2{value, value};
        _shadowMapDirty = true;
    }
    bool isShadowMapDirty() const { return _shadowMapDirty; }
    void setShadowMapDirty(bool value) { _shadowMapDirty = value; }

    const Vec3 &getNormal() const { return _normal; }
    void setNormal(const Vec3 &value) { _normal = value; }
    float getDistance() const { return _distance; }
    void setDistance(float value) { _distance = value; }
    float getPlaneBias() const { return _planeBias; }
    void setPlaneBias(float value) { _planeBias = value; }
    uint32_t getMaxReceived() const { return _maxReceived; }
    void setMaxReceived(uint32_t value) { _maxReceived = value; }
    const Mat4 &getMatLight() const { return _matLight; }
    void setMatLight(const Mat4 &value) { _matLight = value; }

    // The colour in 8 bits and as four floats (each channel / 255).
    const Color &getShadowColor() const { return _shadowColor; }
    const Vec4 &getShadowColor4f() const { return _shadowColor4f; }
    void setShadowColor(const Color &value) {
        _shadowColor = value;
        _shadowColor4f = Vec4{value.r / 255.0F, value.g / 255.0F, value.b / 255.0F, value.a / 255.0F};
    }

private:
    bool _enabled{false};
    ShadowType _type{ShadowType::NONE};
    Vec2 _size{1024.0F, 1024.0F};
    bool _shadowMapDirty{false};
    Vec3 _normal{0.0F, 1.0F, 0.0F};
    float _distance{0.0F};
    float _planeBias{1.0F};
    uint32_t _maxReceived{4};
    Mat4 _matLight;
    Color _shadowColor{0, 0, 0, 76};
    Vec4 _shadowColor4f{0.0F, 0.0F, 0.0F, 76.0F / 255.0F};
};

} // namespace qz::scene
