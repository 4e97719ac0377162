// The scene unit's lights: the light base and its directional, spot, sphere, point and ranged directional kinds.

#include "bindings/auto/jsb_scene_unit.h"

#include "bindings/manual/jsb_geometry_conversions.h"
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
constexpr Row kLightNew = JSB_NEW_ANY(Light);
constexpr Row kLightRows[] = {
    JSB_PROPERTY(baked, &Light::isBaked, &Light::setBaked),
    SCENE_VIEW_PROPERTY(color, V3, &Light::getColor, &Light::setColor),
    JSB_PROPERTY(useColorTemperature, &Light::isUseColorTemperature, &Light::setUseColorTemperature),
    JSB_PROPERTY(colorTemperature, &Light::getColorTemperature, &Light::setColorTemperature),
    JSB_PROPERTY(node, &Light::getNode, &Light::setNode),
    JSB_PROPERTY(type, &Light::getType, &Light::setType),
    JSB_PROPERTY(name, &Light::getName, &Light::setName),
    JSB_GETTER(scene, &Light::getScene),
    JSB_PROPERTY(visibility, &Light::getVisibility, &Light::setVisibility),
    SCENE_VIEW_PROPERTY(colorTemperatureRGB, V3, &Light::getColorTemperatureRGB, &Light::setColorTemperatureRGB),
    JSB_METHOD(attachToScene, &Light::attachToScene),
    JSB_METHOD(detachFromScene, &Light::detachFromScene),
    JSB_METHOD(destroy, &Light::destroy),
    JSB_METHOD(initialize, &Light::initialize),
    JSB_METHOD(update, &Light::update),
    JSB_STATIC(nt2lm, &Light::nt2lm),
    JSB_STATIC(colorTemperatureToRGB, &Light::colorTemperatureToRGB),
};

using sc::DirectionalLight;
constexpr Row kDirectionalLightNew = JSB_NEW_ANY(DirectionalLight);
constexpr Row kDirectionalLightRows[] = {
    SCENE_VIEW_PROPERTY(direction, V3, &DirectionalLight::getDirection, &DirectionalLight::setDirection),
    JSB_PROPERTY(illuminance, &DirectionalLight::getIlluminance, &DirectionalLight::setIlluminance),
    JSB_PROPERTY(illuminanceHDR, &DirectionalLight::getIlluminanceHDR, &DirectionalLight::setIlluminanceHDR),
    JSB_PROPERTY(illuminanceLDR, &DirectionalLight::getIlluminanceLDR, &DirectionalLight::setIlluminanceLDR),
    JSB_PROPERTY(shadowEnabled, &DirectionalLight::isShadowEnabled, &DirectionalLight::setShadowEnabled),
    JSB_PROPERTY(shadowPcf, &DirectionalLight::getShadowPcf, &DirectionalLight::setShadowPcf),
    JSB_PROPERTY(shadowBias, &DirectionalLight::getShadowBias, &DirectionalLight::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &DirectionalLight::getShadowNormalBias, &DirectionalLight::setShadowNormalBias),
    JSB_PROPERTY(shadowSaturation, &DirectionalLight::getShadowSaturation, &DirectionalLight::setShadowSaturation),
    JSB_PROPERTY(shadowDistance, &DirectionalLight::getShadowDistance, &DirectionalLight::setShadowDistance),
    JSB_PROPERTY(shadowInvisibleOcclusionRange, &DirectionalLight::getShadowInvisibleOcclusionRange,
                 &DirectionalLight::setShadowInvisibleOcclusionRange),
    JSB_PROPERTY(shadowFixedArea, &DirectionalLight::isShadowFixedArea, &DirectionalLight::setShadowFixedArea),
    JSB_PROPERTY(shadowNear, &DirectionalLight::getShadowNear, &DirectionalLight::setShadowNear),
    JSB_PROPERTY(shadowFar, &DirectionalLight::getShadowFar, &DirectionalLight::setShadowFar),
    JSB_PROPERTY(shadowOrthoSize, &DirectionalLight::getShadowOrthoSize, &DirectionalLight::setShadowOrthoSize),
    JSB_PROPERTY(csmLevel, &DirectionalLight::getCSMLevel, &DirectionalLight::setCSMLevel),
    JSB_PROPERTY(csmNeedUpdate, &DirectionalLight::getCSMNeedUpdate, &DirectionalLight::setCSMNeedUpdate),
    JSB_PROPERTY(csmLayerLambda, &DirectionalLight::getCSMLayerLambda, &DirectionalLight::setCSMLayerLambda),
    JSB_PROPERTY(csmOptimizationMode, &DirectionalLight::getCSMOptimizationMode,
                 &DirectionalLight::setCSMOptimizationMode),
    JSB_PROPERTY(csmLayersTransition, &DirectionalLight::getCSMLayersTransition,
                 &DirectionalLight::setCSMLayersTransition),
    JSB_PROPERTY(csmTransitionRange, &DirectionalLight::getCSMTransitionRange,
                 &DirectionalLight::setCSMTransitionRange),
    JSB_METHOD(activate, &DirectionalLight::activate),
};

using sc::SpotLight;
constexpr Row kSpotLightNew = JSB_NEW_ANY(SpotLight);
constexpr Row kSpotLightRows[] = {
    SCENE_VIEW_GETTER(position, &SpotLight::getPosition),
    JSB_PROPERTY(range, &SpotLight::getRange, &SpotLight::setRange),
    JSB_PROPERTY(luminance, &SpotLight::getLuminance, &SpotLight::setLuminance),
    JSB_PROPERTY(luminanceHDR, &SpotLight::getLuminanceHDR, &SpotLight::setLuminanceHDR),
    JSB_PROPERTY(luminanceLDR, &SpotLight::getLuminanceLDR, &SpotLight::setLuminanceLDR),
    SCENE_VIEW_GETTER(direction, &SpotLight::getDirection),
    JSB_PROPERTY(spotAngle, &SpotLight::getSpotAngle, &SpotLight::setSpotAngle),
    JSB_GETTER(angle, &SpotLight::getAngle),
    JSB_GETTER(aabb, &SpotLight::getAABB),
    JSB_PROPERTY(frustum, &SpotLight::getFrustum, &SpotLight::setFrustum),
    JSB_PROPERTY(shadowEnabled, &SpotLight::isShadowEnabled, &SpotLight::setShadowEnabled),
    JSB_PROPERTY(shadowPcf, &SpotLight::getShadowPcf, &SpotLight::setShadowPcf),
    JSB_PROPERTY(shadowBias, &SpotLight::getShadowBias, &SpotLight::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &SpotLight::getShadowNormalBias, &SpotLight::setShadowNormalBias),
    JSB_PROPERTY(size, &SpotLight::getSize, &SpotLight::setSize),
    JSB_PROPERTY(angleAttenuationStrength, &SpotLight::getAngleAttenuationStrength,
                 &SpotLight::setAngleAttenuationStrength),
};

using sc::PointLight;
using sc::SphereLight;
// The sphere light is a point light natively but not in script: the point light's members, bound on it.
constexpr Row kSphereLightNew = JSB_NEW_ANY(SphereLight);
constexpr Row kSphereLightRows[] = {
    JSB_VIEW_PROPERTY_OF(SphereLight, position, V3, &PointLight::getPosition, &PointLight::setPosition),
    JSB_PROPERTY(size, &SphereLight::getSize, &SphereLight::setSize),
    JSB_PROPERTY_OF(SphereLight, range, &PointLight::getRange, &PointLight::setRange),
    JSB_PROPERTY_OF(SphereLight, luminance, &PointLight::getLuminance, &PointLight::setLuminance),
    JSB_PROPERTY_OF(SphereLight, luminanceHDR, &PointLight::getLuminanceHDR, &PointLight::setLuminanceHDR),
    JSB_PROPERTY_OF(SphereLight, luminanceLDR, &PointLight::getLuminanceLDR, &PointLight::setLuminanceLDR),
    JSB_CUSTOM_ACCESSOR("aabb", &lightBox<SphereLight>, nullptr),
};

constexpr Row kPointLightNew = JSB_NEW_ANY(PointLight);
constexpr Row kPointLightRows[] = {
    SCENE_VIEW_PROPERTY(position, V3, &PointLight::getPosition, &PointLight::setPosition),
    JSB_PROPERTY(range, &PointLight::getRange, &PointLight::setRange),
    JSB_PROPERTY(luminance, &PointLight::getLuminance, &PointLight::setLuminance),
    JSB_PROPERTY(luminanceHDR, &PointLight::getLuminanceHDR, &PointLight::setLuminanceHDR),
    JSB_PROPERTY(luminanceLDR, &PointLight::getLuminanceLDR, &PointLight::setLuminanceLDR),
    JSB_CUSTOM_ACCESSOR("aabb", &lightBox<PointLight>, nullptr),
};

using sc::RangedDirectionalLight;
constexpr Row kRangedDirectionalLightNew = JSB_NEW_ANY(RangedDirectionalLight);
constexpr Row kRangedDirectionalLightRows[] = {
    JSB_PROPERTY(illuminance, &RangedDirectionalLight::getIlluminance, &RangedDirectionalLight::setIlluminance),
    JSB_PROPERTY(illuminanceHDR, &RangedDirectionalLight::getIlluminanceHDR,
                 &RangedDirectionalLight::setIlluminanceHDR),
    JSB_PROPERTY(illuminanceLDR, &RangedDirectionalLight::getIlluminanceLDR,
                 &RangedDirectionalLight::setIlluminanceLDR),
    SCENE_VIEW_METHOD(getDirection, &RangedDirectionalLight::getDirection),
    SCENE_VIEW_METHOD(getPosition, &RangedDirectionalLight::getPosition),
    SCENE_VIEW_METHOD(getScale, &RangedDirectionalLight::getScale),
    SCENE_VIEW_METHOD(getRight, &RangedDirectionalLight::getRight),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kLightClassDef = inScene(classOf<Light>("Light", "Light", &kLightNew, kLightRows));
constinit const ClassDef kDirectionalLightClassDef =
    inScene(classOf<DirectionalLight>("DirectionalLight", "DirectionalLight", &kDirectionalLightNew,
                                      kDirectionalLightRows, kLightClass));
constinit const ClassDef kSpotLightClassDef =
    inScene(classOf<SpotLight>("SpotLight", "SpotLight", &kSpotLightNew, kSpotLightRows, kLightClass));
constinit const ClassDef kSphereLightClassDef =
    inScene(classOf<SphereLight>("SphereLight", "SphereLight", &kSphereLightNew, kSphereLightRows, kLightClass));
constinit const ClassDef kPointLightClassDef =
    inScene(classOf<PointLight>("PointLight", "PointLight", &kPointLightNew, kPointLightRows, kLightClass));
constinit const ClassDef kRangedDirectionalLightClassDef =
    inScene(classOf<RangedDirectionalLight>("RangedDirectionalLight", "RangedDirectionalLight",
                                            &kRangedDirectionalLightNew, kRangedDirectionalLightRows, kLightClass));
} // namespace scene_classes

} // namespace jsb::kit
