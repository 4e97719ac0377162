/*
 * Declares a reference-counted base light and the concrete lights derived from it, which share one
 * cycle: initialize() sets defaults, setters change them, and update() brings the derived data in
 * line with the node. Getters of bounds and frustum return what was stored last, so the effect of
 * a range or angle setter shows there only after the next update. A value kept for both HDR and
 * LDR is chosen at the moment of access, by the pipeline active then.
 */
#pragma once

// The lights of a render scene: their photometric values for HDR and LDR rendering, their shadow settings, and
// the world-space data (position, direction, bounds, spot frustum) rebuilt from their node when it moved.

#include <cstdint>
#include <functional>
#include <string>

#include "base/RefCounted.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "math/Vec3.h"
#include "renderer/core/LightLifetime.h"
#include "scene/Node.h"

namespace qz::render {
class PipelineRuntime;
class SceneSettings;
} // namespace qz::render

namespace qz::scene {

class RenderScene;

enum class LightType : int32_t { DIRECTIONAL = 0, SPHERE, SPOT, POINT, RANGED_DIRECTIONAL, UNKNOWN };

// The root's pipeline and that pipeline's scene settings: null without a root or without a pipeline.
render::PipelineRuntime *rootPipeline();
render::SceneSettings *rootSceneSettings();

// True when the active pipeline renders in HDR; without a pipeline the pipeline scene data's default (HDR).
bool isHDRMode();

// The member of an HDR/LDR pair that a mode reads and writes: the HDR one in HDR mode, else the LDR one. The mode is
// the active pipeline's unless given.
template <typename T>
T &hdrOrLdr(T &hdr, T &ldr, bool hdrMode = isHDRMode()) {
    // Returns a reference so that the accessors can both read and assign through it; in a const
    // getter T is deduced as const float. The default argument is evaluated at each call, so after
    // a change of mode the same light answers with its other member.
    return hdrMode ? hdr : ldr;
}

// The accessors of a photometric value a light keeps twice, for HDR and for LDR rendering: Name reads and writes
// the member of the active mode, NameHDR and NameLDR their own member.
#define QZ_HDR_LDR_ACCESSORS_(Name, hdrField, ldrField)                                                                \
    float get##Name() const { return hdrOrLdr(hdrField, ldrField); }                                                   \
    void set##Name(float value) { hdrOrLdr(hdrField, ldrField) = value; }                                              \
    float get##Name##HDR() const { return hdrField; }                                                                  \
    void set##Name##HDR(float value) { hdrField = value; }                                                             \
    float get##Name##LDR() const { return ldrField; }                                                                  \
    void set##Name##LDR(float value) { ldrField = value; }

// The derived constructors set _type but do not call initialize(), which is a separate step. The
// node is held by a counted reference and stays alive as long as the light keeps it.
class Light : public RefCounted {
public:
    Light() = default;
    ~Light() override;

    virtual void initialize();
    virtual void update() {}

    // Stores the pointer without taking a reference, so it must not be used once the scene is
    // gone. detachFromScene only clears it and does not take the light out of any list.
    void attachToScene(RenderScene *scene) { _scene = scene; }
    void detachFromScene() { _scene = nullptr; }
    // Gives up the name and the node. Without a node every update() does nothing, so the derived
    // data then stays as it was; the scene pointer is not touched.
    void destroy();

    static float nt2lm(float size);
    static Vec3 colorTemperatureToRGB(float kelvin);

    bool isUseColorTemperature() const { return _useColorTemperature; }
    void setUseColorTemperature(bool value) { _useColorTemperature = value; }
    bool isBaked() const { return _baked; }
    void setBaked(bool value) { _baked = value; }
    LightType getType() const { return _type; }
    // Changes the tag and not the C++ class, so code that casts by getType() relies on the two
    // agreeing.
    void setType(LightType type) { _type = type; }
    uint32_t getVisibility() const { return _visibility; }
    void setVisibility(uint32_t value) { _visibility = value; }
    Node *getNode() const { return _node.get(); }
    void setNode(Node *node);
    RenderScene *getScene() const { return _scene; }
    float getColorTemperature() const { return _colorTemperature; }
    void setColorTemperature(float kelvin);
    const Vec3 &getColor() const { return _color; }
    void setColor(const Vec3 &color) { _color = color; }
    const Vec3 &getColorTemperatureRGB() const { return _colorTemperatureRGB; }
    void setColorTemperatureRGB(const Vec3 &value) { _colorTemperatureRGB = value; }
    const Vec3 &getForward() const { return _forward; }
    const std::string &getName() const { return _name; }
    void setName(const std::string &name) { _name = name; }

protected:
    // Whether the node moved in this frame; false without a node.
    bool nodeMoved() const;

    bool _useColorTemperature{false};
    bool _baked{false};
    LightType _type{LightType::UNKNOWN};
    uint32_t _visibility{0xEDFFFFFFU};
    IntrusivePtr<Node> _node;
    RenderScene *_scene{nullptr};
    float _colorTemperature{6550.0F};
    Vec3 _color{1.0F, 1.0F, 1.0F};
    Vec3 _colorTemperatureRGB;
    Vec3 _forward{0.0F, 0.0F, -1.0F};
    std::string _name;
};

// The setters that influence the shadow macros store their value first and then call activate();
// the comma operator guarantees that order. The macros belong to the pipeline and not to the
// light, so among several directional lights the last one to call activate() decides them.
class DirectionalLight final : public Light {
public:
    DirectionalLight() { _type = LightType::DIRECTIONAL; }
    void initialize() override;
    void update() override;
    // Writes the shadow macros of this light into the active pipeline.
    void activate() const;

    QZ_HDR_LDR_ACCESSORS_(Illuminance, _illuminanceHDR, _illuminanceLDR)
    const Vec3 &getDirection() const { return _direction; }
    // Holds until the node next moves; update() then replaces it with the node's forward
    // direction.
    void setDirection(const Vec3 &value) { _direction = value; }

    bool isShadowEnabled() const { return _shadowEnabled; }
    void setShadowEnabled(bool value) { _shadowEnabled = value, activate(); }
    bool isShadowFixedArea() const { return _shadowFixedArea; }
    void setShadowFixedArea(bool value) { _shadowFixedArea = value, activate(); }
    bool getCSMLayersTransition() const { return _csmLayersTransition; }
    void setCSMLayersTransition(bool value) { _csmLayersTransition = value, activate(); }
    int32_t getCSMLevel() const { return _csmLevel; }
    // The value is not range-checked. activate() considers cascades from 2 up, so 1, 0 and
    // negative values all give type 1 while shadows are on.
    void setCSMLevel(int32_t value) { _csmLevel = value, activate(); }
    int32_t getShadowPcf() const { return _shadowPcf; }
    void setShadowPcf(int32_t value) { _shadowPcf = value, activate(); }

// Each row gives a type, an accessor name, a field and its initial value. The table is expanded
// twice, into accessors and into fields, so a row added here makes both. Unlike the helper macros
// it stays defined after this header.
#define QZ_DIRECTIONAL_LIGHT_STORED(X)                                                                                 \
    X(bool, CSMNeedUpdate, _csmNeedUpdate, false)                                                                      \
    X(int32_t, CSMOptimizationMode, _csmOptimizationMode, 2)                                                           \
    X(float, ShadowBias, _shadowBias, 0.0F)                                                                            \
    X(float, ShadowNormalBias, _shadowNormalBias, 0.0F)                                                                \
    X(float, ShadowSaturation, _shadowSaturation, 0.75F)                                                               \
    X(float, ShadowDistance, _shadowDistance, 50.0F)                                                                   \
    X(float, ShadowInvisibleOcclusionRange, _shadowInvisibleOcclusionRange, 200.0F)                                    \
    X(float, CSMLayerLambda, _csmLayerLambda, 0.75F)                                                                   \
    X(float, ShadowNear, _shadowNear, 0.1F)                                                                            \
    X(float, ShadowFar, _shadowFar, 10.0F)                                                                             \
    X(float, ShadowOrthoSize, _shadowOrthoSize, 1.0F)                                                                  \
    X(float, CSMTransitionRange, _csmTransitionRange, 0.05F)
// These setters only store and never call activate(), so a value that decides a macro needs a
// setter of its own instead of a row.
#define QZ_STORED_ACCESSORS_(Type, Name, field, initial)                                                               \
    Type get##Name() const { return field; }                                                                           \
    void set##Name(Type value) { field = value; }
    QZ_DIRECTIONAL_LIGHT_STORED(QZ_STORED_ACCESSORS_)

private:
    bool _shadowEnabled{false};
    bool _shadowFixedArea{false};
    bool _csmLayersTransition{false};
    int32_t _shadowPcf{0};
    int32_t _csmLevel{3};
    // setIlluminance, and initialize() through it, writes just one of this pair, the one of the
    // mode active at that time; the other keeps its value.
    float _illuminanceHDR{65000.0F};
    float _illuminanceLDR{1.0F};
    Vec3 _direction{1.0F, -1.0F, -1.0F};
// Brace initialisation rejects narrowing, so a row whose initial value does not fit its type fails
// to compile.
#define QZ_STORED_FIELD_(Type, Name, field, initial) Type field{initial};
    QZ_DIRECTIONAL_LIGHT_STORED(QZ_STORED_FIELD_)
#undef QZ_STORED_FIELD_
};

// Sphere and point lights share their fields; the sphere adds a size.
class PointLight : public Light {
public:
    PointLight() { _type = LightType::POINT; }
    void initialize() override;
    void update() override;

    QZ_HDR_LDR_ACCESSORS_(Luminance, _luminanceHDR, _luminanceLDR)
    float getRange() const { return _range; }
    // The mark makes update() rebuild the box even if the node stands still.
    void setRange(float value) { _range = value, _needUpdate = true; }
    const Vec3 &getPosition() const { return _position; }
    void setPosition(const Vec3 &value) { _position = value; }
    const geometry::AABB &getAABB() const { return _aabb; }

protected:
    bool _needUpdate{false};
    float _luminanceHDR{0.0F};
    float _luminanceLDR{0.0F};
    float _range{0.0F};
    Vec3 _position;
    geometry::AABB _aabb;
};

// Is a PointLight to the type system, so a cast to PointLight succeeds for both and getType() has
// to tell them apart. It inherits update(), which builds the box from the range and not from the
// size.
class SphereLight final : public PointLight {
public:
    // Runs after the PointLight constructor and so replaces the POINT set there.
    SphereLight() { _type = LightType::SPHERE; }
    void initialize() override;
    float getSize() const { return _size; }
    void setSize(float value) { _size = value; }

private:
    float _size{0.0F};
};

// The box and the frustum are counted objects made once in the constructor and refilled in place
// by update(). A pointer from their getters therefore stays valid while the light lives, and shows
// new values after each rebuild.
class SpotLight final : public Light {
public:
    SpotLight();
    ~SpotLight() override;
    void initialize() override;
    void update() override;

    QZ_HDR_LDR_ACCESSORS_(Luminance, _luminanceHDR, _luminanceLDR)
    float getRange() const { return _range; }
    void setRange(float value) { _range = value, _needUpdate = true; }
    float getSize() const { return _size; }
    void setSize(float value) { _size = value; }
    // Given the full cone angle; reads back the cosine of its half.
    float getSpotAngle() const { return _spotAngle; }
    void setSpotAngle(float angle);
    float getAngle() const { return _angle; }
    float getAngleAttenuationStrength() const { return _angleAttenuationStrength; }
    void setAngleAttenuationStrength(float value) { _angleAttenuationStrength = value, _needUpdate = true; }
    const Vec3 &getDirection() const { return _direction; }
    const Vec3 &getPosition() const { return _position; }
    geometry::AABB *getAABB() const { return _aabb.get(); }
    geometry::Frustum *getFrustum() const { return _frustum.get(); }
    // Copies the contents in, so pointers from getFrustum() stay good; the next rebuild overwrites
    // them.
    void setFrustum(const geometry::Frustum &frustum) { *_frustum = frustum; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    void setShadowEnabled(bool value) { _shadowEnabled = value; }
    float getShadowPcf() const { return _shadowPcf; }
    void setShadowPcf(float value) { _shadowPcf = value; }
    float getShadowBias() const { return _shadowBias; }
    void setShadowBias(float value) { _shadowBias = value; }
    float getShadowNormalBias() const { return _shadowNormalBias; }
    void setShadowNormalBias(float value) { _shadowNormalBias = value; }

private:
    // Set by the range, angle and attenuation setters and cleared at the end of update(). It stays
    // set while there is no node.
    bool _needUpdate{false};
    float _luminanceHDR{0.0F};
    float _luminanceLDR{0.0F};
    float _range{0.0F};
    float _size{0.0F};
    float _angle{0.0F};
    float _spotAngle{0.0F};
    float _angleAttenuationStrength{0.0F};
    Vec3 _direction;
    Vec3 _position;
    IntrusivePtr<geometry::AABB> _aabb;
    IntrusivePtr<geometry::Frustum> _frustum;
    bool _shadowEnabled{false};
    float _shadowPcf{0.0F};
    float _shadowBias{0.00001F};
    float _shadowNormalBias{0.0F};
};

// Has no mark for a pending update: position, direction, right axis and scale change only when the
// node moves. Until then direction, right axis and scale hold the values of an unrotated, unscaled
// node.
class RangedDirectionalLight final : public Light {
public:
    RangedDirectionalLight() { _type = LightType::RANGED_DIRECTIONAL; }
    void initialize() override;
    void update() override;

    QZ_HDR_LDR_ACCESSORS_(Illuminance, _illuminanceHDR, _illuminanceLDR)
    const Vec3 &getDirection() const { return _direction; }
    const Vec3 &getPosition() const { return _position; }
    const Vec3 &getScale() const { return _scale; }
    const Vec3 &getRight() const { return _right; }

private:
    float _illuminanceHDR{65000.0F};
    float _illuminanceLDR{1.0F};
    Vec3 _direction{0.0F, 0.0F, -1.0F};
    Vec3 _position;
    Vec3 _scale{1.0F, 1.0F, 1.0F};
    Vec3 _right{1.0F, 0.0F, 0.0F};
};

#undef QZ_STORED_ACCESSORS_
#undef QZ_HDR_LDR_ACCESSORS_

} // namespace qz::scene
