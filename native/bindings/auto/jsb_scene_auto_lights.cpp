// The scene unit's lights: the light base and its directional, spot, sphere, point and ranged directional kinds.

#include "bindings/auto/jsb_scene_unit.h"

#include "bindings/kit/jsb_geometry_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "scene/Light.h"
#include "scene/RenderScene.h"

namespace jsb::kit {
namespace {

// Lights: the box of a sphere or point light lies inside the light, so scripts get a copy of their own rather
// than a counted hold on memory the light owns.
template <typename L>
bool lightBox(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *light = thisOf<L>(s, r, Half::Main, &ok);
    if (!light) return ok;
    return wrap<qz::geometry::AABB>(new qz::geometry::AABB(light->getAABB()), s.rval());
}

// ---- the lights -------------------------------------------------------------------------------------------------

using sc::Light;
/// Makes a light of unknown type with white colour, no node and no scene; arguments are ignored.
constexpr Row kLightNew = JSB_NEW_ANY(Light);
constexpr Row kLightRows[] = {
    /// Whether the light's contribution is baked into light maps rather than computed at run time.
    JSB_PROPERTY(baked, &Light::isBaked, &Light::setBaked),
    /// The light's colour as RGB from 0 to 1, multiplied with the colour temperature's when that is used.
    SCENE_VIEW_PROPERTY(color, V3, &Light::getColor, &Light::setColor),
    /// Whether the colour temperature tints the light.
    JSB_PROPERTY(useColorTemperature, &Light::isUseColorTemperature, &Light::setUseColorTemperature),
    /// The colour temperature in kelvin; writing it also recomputes `colorTemperatureRGB`.
    JSB_PROPERTY(colorTemperature, &Light::getColorTemperature, &Light::setColorTemperature),
    /// The node whose world transform places and turns the light, or null.
    JSB_PROPERTY(node, &Light::getNode, &Light::setNode),
    /// The light's kind: 0 directional, 1 sphere, 2 spot, 3 point, 4 ranged directional, 5 unknown.
    JSB_PROPERTY(type, &Light::getType, &Light::setType),
    /// The light's name.
    JSB_PROPERTY(name, &Light::getName, &Light::setName),
    /// The render scene the light is attached to, or null.
    JSB_GETTER(scene, &Light::getScene),
    /// The layer mask of the nodes this light lights.
    JSB_PROPERTY(visibility, &Light::getVisibility, &Light::setVisibility),
    /// The RGB tint of the colour temperature, from 0 to 1.
    SCENE_VIEW_PROPERTY(colorTemperatureRGB, V3, &Light::getColorTemperatureRGB, &Light::setColorTemperatureRGB),
    /// Records the render scene the light belongs to; the scene's own add methods list it there.
    JSB_METHOD(attachToScene, &Light::attachToScene),
    /// Detaches the light from its render scene.
    JSB_METHOD(detachFromScene, &Light::detachFromScene),
    /// Tells the scene's users the light is gone and clears its name and node.
    JSB_METHOD(destroy, &Light::destroy),
    /// Resets the light to its defaults for its kind (white, 6550 K, and the kind's own brightness and size).
    JSB_METHOD(initialize, &Light::initialize),
    /// Brings the light's world-space data up to date from its node when the node moved this frame.
    JSB_METHOD(update, &Light::update),
    /// The factor 4 pi squared times size squared, which turns luminance into luminous flux for that radius.
    JSB_STATIC(nt2lm, &Light::nt2lm),
    /// The linear RGB colour of black-body light at a temperature in kelvin (clamped to 1000 to 15000).
    JSB_STATIC(colorTemperatureToRGB, &Light::colorTemperatureToRGB),
};

using sc::DirectionalLight;
/// Makes a directional light with the default direction (1, -1, -1); arguments are ignored.
constexpr Row kDirectionalLightNew = JSB_NEW_ANY(DirectionalLight);
constexpr Row kDirectionalLightRows[] = {
    /// The direction the light shines in world space, from its node's rotation after `update`.
    SCENE_VIEW_PROPERTY(direction, V3, &DirectionalLight::getDirection, &DirectionalLight::setDirection),
    /// The illuminance in lux of the mode in use: the HDR value in HDR rendering, else the LDR one.
    JSB_PROPERTY(illuminance, &DirectionalLight::getIlluminance, &DirectionalLight::setIlluminance),
    /// The illuminance in lux used in HDR rendering.
    JSB_PROPERTY(illuminanceHDR, &DirectionalLight::getIlluminanceHDR, &DirectionalLight::setIlluminanceHDR),
    /// The illuminance used in LDR rendering.
    JSB_PROPERTY(illuminanceLDR, &DirectionalLight::getIlluminanceLDR, &DirectionalLight::setIlluminanceLDR),
    /// Whether the light casts shadows; writing it updates the pipeline's shadow settings.
    JSB_PROPERTY(shadowEnabled, &DirectionalLight::isShadowEnabled, &DirectionalLight::setShadowEnabled),
    /// The shadow filtering (percentage-closer filtering) level; writing it updates the pipeline's shadow settings.
    JSB_PROPERTY(shadowPcf, &DirectionalLight::getShadowPcf, &DirectionalLight::setShadowPcf),
    /// The depth bias that keeps shadow acne off lit surfaces.
    JSB_PROPERTY(shadowBias, &DirectionalLight::getShadowBias, &DirectionalLight::setShadowBias),
    /// The bias along the surface normal that keeps shadow acne off lit surfaces.
    JSB_PROPERTY(shadowNormalBias, &DirectionalLight::getShadowNormalBias, &DirectionalLight::setShadowNormalBias),
    /// How dark shadows are, from 0 (none) to 1 (full).
    JSB_PROPERTY(shadowSaturation, &DirectionalLight::getShadowSaturation, &DirectionalLight::setShadowSaturation),
    /// The distance from the camera, in world units, up to which shadows are drawn.
    JSB_PROPERTY(shadowDistance, &DirectionalLight::getShadowDistance, &DirectionalLight::setShadowDistance),
    /// The range beyond the shadow distance within which occluders out of view still cast shadows.
    JSB_PROPERTY(shadowInvisibleOcclusionRange, &DirectionalLight::getShadowInvisibleOcclusionRange,
                 &DirectionalLight::setShadowInvisibleOcclusionRange),
    /// Whether the shadow covers a fixed area (near, far, ortho size) instead of following the camera.
    JSB_PROPERTY(shadowFixedArea, &DirectionalLight::isShadowFixedArea, &DirectionalLight::setShadowFixedArea),
    /// The near plane of a fixed-area shadow, in world units.
    JSB_PROPERTY(shadowNear, &DirectionalLight::getShadowNear, &DirectionalLight::setShadowNear),
    /// The far plane of a fixed-area shadow, in world units.
    JSB_PROPERTY(shadowFar, &DirectionalLight::getShadowFar, &DirectionalLight::setShadowFar),
    /// The half height of a fixed-area shadow's orthographic box, in world units.
    JSB_PROPERTY(shadowOrthoSize, &DirectionalLight::getShadowOrthoSize, &DirectionalLight::setShadowOrthoSize),
    /// How many cascades the cascaded shadow map uses (1 to 4).
    JSB_PROPERTY(csmLevel, &DirectionalLight::getCSMLevel, &DirectionalLight::setCSMLevel),
    /// Whether the cascaded shadow maps must be rebuilt.
    JSB_PROPERTY(csmNeedUpdate, &DirectionalLight::getCSMNeedUpdate, &DirectionalLight::setCSMNeedUpdate),
    /// How the cascade splits are spread, from 0 (even) to 1 (logarithmic).
    JSB_PROPERTY(csmLayerLambda, &DirectionalLight::getCSMLayerLambda, &DirectionalLight::setCSMLayerLambda),
    /// How the cascades are fitted: 2 (the default) drops casters an earlier cascade holds, 3 fits a tight box.
    JSB_PROPERTY(csmOptimizationMode, &DirectionalLight::getCSMOptimizationMode,
                 &DirectionalLight::setCSMOptimizationMode),
    /// Whether neighbouring cascades are blended across their border.
    JSB_PROPERTY(csmLayersTransition, &DirectionalLight::getCSMLayersTransition,
                 &DirectionalLight::setCSMLayersTransition),
    /// The share of a cascade over which it blends into the next one.
    JSB_PROPERTY(csmTransitionRange, &DirectionalLight::getCSMTransitionRange,
                 &DirectionalLight::setCSMTransitionRange),
    /// Writes this light's shadow settings into the active pipeline's shader macros; nothing without a pipeline.
    JSB_METHOD(activate, &DirectionalLight::activate),
};

// How far a spot, sphere or point light reaches and how bright it is: the members of light class L, bound on
// Self where script does not see that class as an L (void: on L itself).
template <typename L, typename Self = void>
constexpr Row kReachRows[] = {
    /// How far the light reaches, in world units.
    JSB_PROPERTY_OF(Self, range, &L::getRange, &L::setRange),
    /// The luminance in nits of the mode in use: the HDR value in HDR rendering, else the LDR one.
    JSB_PROPERTY_OF(Self, luminance, &L::getLuminance, &L::setLuminance),
    /// The luminance in nits used in HDR rendering.
    JSB_PROPERTY_OF(Self, luminanceHDR, &L::getLuminanceHDR, &L::setLuminanceHDR),
    /// The luminance used in LDR rendering.
    JSB_PROPERTY_OF(Self, luminanceLDR, &L::getLuminanceLDR, &L::setLuminanceLDR),
};

using sc::SpotLight;
/// Makes a spot light; `initialize` gives it a size of 0.15 and the default direction; arguments are ignored.
constexpr Row kSpotLightNew = JSB_NEW_ANY(SpotLight);
constexpr Row kSpotLightPlaceRows[] = {
    /// The light's world position, from its node after `update`.
    SCENE_VIEW_GETTER(position, &SpotLight::getPosition),
};
constexpr Row kSpotLightOwnRows[] = {
    /// The direction the light shines in world space, from its node's rotation after `update`.
    SCENE_VIEW_GETTER(direction, &SpotLight::getDirection),
    /// Set with the full cone angle in radians; reads back the cosine of half that angle.
    JSB_PROPERTY(spotAngle, &SpotLight::getSpotAngle, &SpotLight::setSpotAngle),
    /// The full cone angle in radians, as last given to `spotAngle`.
    JSB_GETTER(angle, &SpotLight::getAngle),
    /// The world-space box around the light's reach.
    JSB_GETTER(aabb, &SpotLight::getAABB),
    /// The light's frustum, from its cone, position and range after `update`.
    JSB_PROPERTY(frustum, &SpotLight::getFrustum, &SpotLight::setFrustum),
    /// Whether the light casts shadows.
    JSB_PROPERTY(shadowEnabled, &SpotLight::isShadowEnabled, &SpotLight::setShadowEnabled),
    /// The shadow filtering (percentage-closer filtering) level.
    JSB_PROPERTY(shadowPcf, &SpotLight::getShadowPcf, &SpotLight::setShadowPcf),
    /// The depth bias that keeps shadow acne off lit surfaces.
    JSB_PROPERTY(shadowBias, &SpotLight::getShadowBias, &SpotLight::setShadowBias),
    /// The bias along the surface normal that keeps shadow acne off lit surfaces.
    JSB_PROPERTY(shadowNormalBias, &SpotLight::getShadowNormalBias, &SpotLight::setShadowNormalBias),
    /// The radius of the light's emitting sphere, in world units.
    JSB_PROPERTY(size, &SpotLight::getSize, &SpotLight::setSize),
    /// How sharply the light fades towards the cone's edge, from 0 (no fade) to 1.
    JSB_PROPERTY(angleAttenuationStrength, &SpotLight::getAngleAttenuationStrength,
                 &SpotLight::setAngleAttenuationStrength),
};
constexpr auto kSpotLightRows = concatRows(kSpotLightPlaceRows, kReachRows<SpotLight>, kSpotLightOwnRows);

using sc::PointLight;
using sc::SphereLight;
// The sphere light is a point light natively but not in script: the point light's members, bound on it.
/// Makes a sphere light; `initialize` gives it a size of 0.15 and a range of 1; arguments are ignored.
constexpr Row kSphereLightNew = JSB_NEW_ANY(SphereLight);
constexpr Row kSphereLightPlaceRows[] = {
    /// The light's world position, from its node after `update`.
    JSB_VIEW_PROPERTY_OF(SphereLight, position, V3, &PointLight::getPosition, &PointLight::setPosition),
    /// The radius of the light's emitting sphere, in world units.
    JSB_PROPERTY(size, &SphereLight::getSize, &SphereLight::setSize),
};
constexpr Row kSphereLightBoxRows[] = {
    /// A copy of the world-space box around the light's reach.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("aabb", &lightBox<SphereLight>, nullptr), hand::Object<qz::geometry::AABB>),
};
constexpr auto kSphereLightRows =
    concatRows(kSphereLightPlaceRows, kReachRows<PointLight, SphereLight>, kSphereLightBoxRows);

/// Makes a point light with no range until `initialize`; arguments are ignored.
constexpr Row kPointLightNew = JSB_NEW_ANY(PointLight);
constexpr Row kPointLightPlaceRows[] = {
    /// The light's world position, from its node after `update`.
    SCENE_VIEW_PROPERTY(position, V3, &PointLight::getPosition, &PointLight::setPosition),
};
constexpr Row kPointLightBoxRows[] = {
    /// A copy of the world-space box around the light's reach.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("aabb", &lightBox<PointLight>, nullptr), hand::Object<qz::geometry::AABB>),
};
constexpr auto kPointLightRows = concatRows(kPointLightPlaceRows, kReachRows<PointLight>, kPointLightBoxRows);

using sc::RangedDirectionalLight;
/// Makes a ranged directional light shining along -z; arguments are ignored.
constexpr Row kRangedDirectionalLightNew = JSB_NEW_ANY(RangedDirectionalLight);
constexpr Row kRangedDirectionalLightRows[] = {
    /// The illuminance in lux of the mode in use: the HDR value in HDR rendering, else the LDR one.
    JSB_PROPERTY(illuminance, &RangedDirectionalLight::getIlluminance, &RangedDirectionalLight::setIlluminance),
    /// The illuminance in lux used in HDR rendering.
    JSB_PROPERTY(illuminanceHDR, &RangedDirectionalLight::getIlluminanceHDR,
                 &RangedDirectionalLight::setIlluminanceHDR),
    /// The illuminance used in LDR rendering.
    JSB_PROPERTY(illuminanceLDR, &RangedDirectionalLight::getIlluminanceLDR,
                 &RangedDirectionalLight::setIlluminanceLDR),
    /// The direction the light shines in world space, from its node's rotation after `update`.
    SCENE_VIEW_METHOD(getDirection, &RangedDirectionalLight::getDirection),
    /// The light's world position, the centre of the box it lights.
    SCENE_VIEW_METHOD(getPosition, &RangedDirectionalLight::getPosition),
    /// The world scale of the light's node, the size of the box it lights.
    SCENE_VIEW_METHOD(getScale, &RangedDirectionalLight::getScale),
    /// The light's right axis (+x) in world space.
    SCENE_VIEW_METHOD(getRight, &RangedDirectionalLight::getRight),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kLightClassDef = inScene(JSB_CLASS(Light, &kLightNew, kLightRows));
constinit const ClassDef kDirectionalLightClassDef =
    inScene(JSB_CLASS(DirectionalLight, &kDirectionalLightNew, kDirectionalLightRows, kLightClass));
constinit const ClassDef kSpotLightClassDef =
    inScene(JSB_CLASS(SpotLight, &kSpotLightNew, kSpotLightRows, kLightClass));
constinit const ClassDef kSphereLightClassDef =
    inScene(JSB_CLASS(SphereLight, &kSphereLightNew, kSphereLightRows, kLightClass));
constinit const ClassDef kPointLightClassDef =
    inScene(JSB_CLASS(PointLight, &kPointLightNew, kPointLightRows, kLightClass));
constinit const ClassDef kRangedDirectionalLightClassDef =
    inScene(JSB_CLASS(RangedDirectionalLight, &kRangedDirectionalLightNew, kRangedDirectionalLightRows, kLightClass));
} // namespace scene_classes

} // namespace jsb::kit
