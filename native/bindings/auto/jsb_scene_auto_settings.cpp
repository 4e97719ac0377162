// The scene unit's settings: fog, shadows, sky box, skin and post settings, each a record and its runtime object.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/TextureCube.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/gfx-device/Shader.h"
#include "renderer/gfx-device/Texture.h"
#include "scene/Fog.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/PostSettings.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace jsb::kit {
namespace {

// Settings: the runtime objects are initialised from a record object.
void initSkin(sc::Skin *skin, sc::SkinInfo *info) {
    if (info) skin->initialize(*info);
}
void initPostSettings(sc::PostSettings *post, sc::PostSettingsInfo *info) {
    if (info) post->initialize(*info);
}

// `initialize(info)` of a runtime settings object reads the info into a new record (JSB_METHOD_READING), refused with
// the member's argument lines when it does not convert.
// A FogInfo object is used as it is; a plain object fills a fresh record with its properties "type",
// "fogColor", "enabled", "fogDensity", "fogStart", "fogEnd", "fogAtten", "fogTop", "fogRange" and "accurate".
bool readFogInfo(const se::Value &v, sc::FogInfo &info) {
    if (!v.isObject()) {
        reportRejection("FogInfo");
        return false;
    }
    se::Object *object = v.asObject();
    if (object->nativePointer()) {
        sc::FogInfo *wrapped = se::nativeOf<sc::FogInfo>(object);
        if (!wrapped) return false;
        info.storeType(wrapped->getType());
        info.storeFogColor(wrapped->getFogColor());
        info.storeEnabled(wrapped->isEnabled());
        info.storeAccurate(wrapped->isAccurate());
#define QZ_FOG_COPY_(Name, field, initial) info.store##Name(wrapped->get##Name());
        QZ_FOG_FLOATS(QZ_FOG_COPY_)
#undef QZ_FOG_COPY_
        return true;
    }
    bool ok = true;
    se::Value item;
    auto read = [&](const char *name, auto &&store, auto value) {
        if (!readRecordProperty(object, name, item)) return;
        if (Conv<decltype(value)>::from(item, value)) {
            store(value);
        } else {
            ok = false;
        }
    };
    read("type", [&](int32_t t) { info.storeType(t); }, int32_t{0});
    read("fogColor", [&](const qz::Color &c) { info.storeFogColor(c); }, info.getFogColor());
    read("enabled", [&](bool b) { info.storeEnabled(b); }, false);
#define QZ_FOG_READ_(Name, field, initial) read(#field, [&](float f) { info.store##Name(f); }, 0.0F);
    QZ_FOG_FLOATS(QZ_FOG_READ_)
#undef QZ_FOG_READ_
    read("accurate", [&](bool b) { info.storeAccurate(b); }, false);
    return ok;
}

// Reads one property of a plain object into a record through its setter: `apply` gets the value converted to the
// type of `value`; a missing property or one that does not convert is reported and skipped.
struct SetterReader {
    explicit SetterReader(se::Object *from) : object(from) {}
    se::Object *object;
    se::Value item;
    template <typename Apply, typename T>
    void operator()(const char *name, Apply &&apply, T value) {
        if (!readRecordProperty(object, name, item)) {
            reportPropertyNotSet(name);
        } else if (Conv<T>::from(item, value)) {
            apply(value);
        } else {
            reportPropertyFailed(name);
        }
    }
};

// A plain object fills a fresh shadows record through its setters, in this order: "type", "enabled",
// "planeDirection", "planeHeight", "shadowColor", "maxReceived" and "size" (the shadow map's width). A missing
// property or one that does not convert is reported and skipped; the reading still succeeds.
bool readShadowsInfo(const se::Value &v, sc::ShadowsInfo &info) {
    if (!v.isObject()) {
        reportRejection("ShadowInfo");
        return false;
    }
    SetterReader read(v.asObject());
    read("type", [&](int32_t t) { info.setType(static_cast<sc::ShadowType>(t)); }, int32_t{0});
    read("enabled", [&](bool b) { info.setEnabled(b); }, false);
    read("planeDirection", [&](const qz::Vec3 &n) { info.setPlaneDirection(n); }, qz::Vec3(0.0F, 0.0F, 0.0F));
    read("planeHeight", [&](float f) { info.setPlaneHeight(f); }, 0.0F);
    read("shadowColor", [&](const qz::Color &c) { info.setShadowColor(c); }, qz::Color(0, 0, 0, 0));
    read("maxReceived", [&](double d) { info.setMaxReceived(static_cast<uint32_t>(static_cast<int64_t>(d))); }, 0.0);
    read("size", [&](float f) { info.setShadowMapSize(f); }, 0.0F);
    return true;
}
bool shadowColor4f(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *shadows = thisOf<sc::Shadows>(s, r, Half::Main, &ok);
    if (!shadows) return ok;
    const qz::Vec4 &c = shadows->getShadowColor4f();
    const float values[4] = {c.x, c.y, c.z, c.w};
    se::Object *array = se::Object::createTypedArray(se::Object::TypedArrayType::FLOAT32, values, sizeof(values));
    if (!array) return false;
    s.rval().assignObject(array);
    se::dropReference(array);
    return true;
}

// The sky-box maps are filed under the HDR mode in force when their setters run, so "envmap" and "diffuseMap"
// come before "useHDR": "envmap", "diffuseMap", "enabled", "useIBL", "useHDR", "applyDiffuseMap".
bool readSkyboxInfo(const se::Value &v, sc::SkyboxInfo &info) {
    if (!v.isObject()) {
        reportRejection("SkyboxInfo");
        return false;
    }
    SetterReader read(v.asObject());
    read("envmap", [&](qz::TextureCube *t) { info.setEnvmap(t); }, static_cast<qz::TextureCube *>(nullptr));
    read("diffuseMap", [&](qz::TextureCube *t) { info.setDiffuseMap(t); }, static_cast<qz::TextureCube *>(nullptr));
    read("enabled", [&](bool b) { info.setEnabled(b); }, false);
    read("useIBL", [&](bool b) { info.setUseIBL(b); }, false);
    read("useHDR", [&](bool b) { info.setUseHDR(b); }, false);
    read("applyDiffuseMap", [&](bool b) { info.setApplyDiffuseMap(b); }, false);
    return true;
}

// The map and material fields of a sky-box record: undefined and null leave the stored one.
#define QZ_SKYBOX_KEEP_UNLESS_NULL_(Name, field)                                                  \
    qz::TextureCube *stored##Name(sc::SkyboxInfo *info) { return info->get##Name(); }           \
    void keep##Name(sc::SkyboxInfo *info, qz::TextureCube *map) {                                 \
        if (map) info->store##Name(map);                                                          \
    }
QZ_SKYBOX_MAPS(QZ_SKYBOX_KEEP_UNLESS_NULL_)
#undef QZ_SKYBOX_KEEP_UNLESS_NULL_
qz::Material *storedEditableMaterial(sc::SkyboxInfo *info) { return info->getEditableMaterial(); }
void keepEditableMaterial(sc::SkyboxInfo *info, qz::Material *material) {
    if (material) info->storeEditableMaterial(material);
}
void setMaterialPropertyAllPasses(sc::SkyboxInfo *info, const std::string &name,
                                  const qz::MaterialPropertyVariant &value) {
    info->setMaterialProperty(name, value, -1);
}

// ---- the settings ------------------------------------------------------------------------------------------------

// A settings record writes through to the runtime object it was activated into; that object may be a script
// object's, and when it is collected the record is detached (it never writes into freed memory).
using sc::Fog;
using sc::FogInfo;
/// Makes a fog runtime object with its defaults (disabled, grey); arguments are ignored.
constexpr Row kFogNew = JSB_NEW_ANY(Fog);
constexpr Row kFogRows[] = {
    /// Whether fog is drawn; turning it off sets the type to none (4) and updates the pipeline's fog macros.
    JSB_PROPERTY(enabled, &Fog::isEnabled, &Fog::setEnabled),
    /// Whether fog is computed in its accurate, costlier form; writing it updates the pipeline's fog macros.
    JSB_PROPERTY(accurate, &Fog::isAccurate, &Fog::setAccurate),
    /// The fog's colour (8-bit RGBA); writing it also updates `colorArray`.
    SCENE_VIEW_PROPERTY(fogColor, Default, &Fog::getFogColor, &Fog::setFogColor),
    /// The fog's kind as the fog shaders number it, 4 meaning none; while fog is disabled it stays 4.
    JSB_PROPERTY(type, &Fog::getType, &Fog::setType),
    /// How thick exponential fog is.
    JSB_ACCESSOR(fogDensity, &Fog::fogDensity),
    /// The distance from the camera, in world units, at which linear fog begins.
    JSB_ACCESSOR(fogStart, &Fog::fogStart),
    /// The distance from the camera, in world units, at which linear fog is full.
    JSB_ACCESSOR(fogEnd, &Fog::fogEnd),
    /// How fast layered fog fades with height above its top.
    JSB_ACCESSOR(fogAtten, &Fog::fogAtten),
    /// The height, in world units, of the top of layered fog.
    JSB_ACCESSOR(fogTop, &Fog::fogTop),
    /// The height range, in world units, over which layered fog fades.
    JSB_ACCESSOR(fogRange, &Fog::fogRange),
    /// The fog colour as linear RGB floats (each channel squared) and an alpha of 1, as the shaders take it.
    SCENE_VIEW_GETTER(colorArray, &Fog::getColorArray),
    /// Takes every value of a FogInfo or of a plain object with its fields, without touching the pipeline.
    JSB_METHOD_READING(initialize, &readFogInfo, &sc::Fog::initialize),
    /// Writes the fog macros into the active pipeline and marks the fog activated.
    JSB_METHOD(activate, &Fog::activate),
};

/// Makes a fog record with its defaults (disabled, grey, density 0.3); arguments are ignored.
constexpr Row kFogInfoNew = JSB_NEW_ANY(FogInfo);
constexpr Row kFogInfoRows[] = {
    /// The stored fog type, written without passing it on to the runtime object.
    JSB_PROPERTY(_type, &FogInfo::getType, &FogInfo::storeType),
    /// The stored fog colour, written without passing it on to the runtime object.
    SCENE_VIEW_PROPERTY(_fogColor, Default, &FogInfo::getFogColor, &FogInfo::storeFogColor),
    /// The stored enabled flag, written without passing it on to the runtime object.
    JSB_PROPERTY(_enabled, &FogInfo::isEnabled, &FogInfo::storeEnabled),
    /// The stored fog density, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogDensity, &FogInfo::getFogDensity, &FogInfo::storeFogDensity),
    /// The stored linear fog start, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogStart, &FogInfo::getFogStart, &FogInfo::storeFogStart),
    /// The stored linear fog end, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogEnd, &FogInfo::getFogEnd, &FogInfo::storeFogEnd),
    /// The stored layered fog attenuation, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogAtten, &FogInfo::getFogAtten, &FogInfo::storeFogAtten),
    /// The stored layered fog top, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogTop, &FogInfo::getFogTop, &FogInfo::storeFogTop),
    /// The stored layered fog range, written without passing it on to the runtime object.
    JSB_PROPERTY(_fogRange, &FogInfo::getFogRange, &FogInfo::storeFogRange),
    /// The stored accurate flag, written without passing it on to the runtime object.
    JSB_PROPERTY(_accurate, &FogInfo::isAccurate, &FogInfo::storeAccurate),
    /// The fog runtime object this record writes through to, or null; it is dropped when that object is collected.
    JSB_PROPERTY(_resource, &FogInfo::getResource, &FogInfo::setResource),
    /// The fog's kind as the fog shaders number it (4 means none); writing it passes on to the runtime object.
    JSB_PROPERTY(type, &FogInfo::getType, &FogInfo::setType),
    /// The fog's colour (8-bit RGBA); writing it passes on to the runtime object.
    SCENE_VIEW_PROPERTY(fogColor, Default, &FogInfo::getFogColor, &FogInfo::setFogColor),
    /// Whether fog is drawn; writing it passes on to the runtime object and updates the pipeline's fog macros.
    JSB_PROPERTY(enabled, &FogInfo::isEnabled, &FogInfo::setEnabled),
    /// Whether fog is computed in its accurate, costlier form; writing it passes on to the runtime object.
    JSB_PROPERTY(accurate, &FogInfo::isAccurate, &FogInfo::setAccurate),
    /// How thick exponential fog is; writing it passes on to the runtime object.
    JSB_PROPERTY(fogDensity, &FogInfo::getFogDensity, &FogInfo::setFogDensity),
    /// The distance, in world units, at which linear fog begins; writing it passes on to the runtime object.
    JSB_PROPERTY(fogStart, &FogInfo::getFogStart, &FogInfo::setFogStart),
    /// The distance, in world units, at which linear fog is full; writing it passes on to the runtime object.
    JSB_PROPERTY(fogEnd, &FogInfo::getFogEnd, &FogInfo::setFogEnd),
    /// How fast layered fog fades above its top; writing it passes on to the runtime object.
    JSB_PROPERTY(fogAtten, &FogInfo::getFogAtten, &FogInfo::setFogAtten),
    /// The height, in world units, of the top of layered fog; writing it passes on to the runtime object.
    JSB_PROPERTY(fogTop, &FogInfo::getFogTop, &FogInfo::setFogTop),
    /// The height range over which layered fog fades; writing it passes on to the runtime object.
    JSB_PROPERTY(fogRange, &FogInfo::getFogRange, &FogInfo::setFogRange),
    /// Attaches the record to a fog runtime object (null detaches it) and copies every value into it.
    JSB_METHOD(activate, &FogInfo::activate),
};

using sc::Shadows;
using sc::ShadowsInfo;
/// Makes a shadows record with its defaults (disabled, planar, 1024 map); arguments are ignored.
constexpr Row kShadowsInfoNew = JSB_NEW_ANY(ShadowsInfo);
constexpr Row kShadowsInfoRows[] = {
    /// The stored enabled flag, written without passing it on to the runtime object.
    JSB_PROPERTY(_enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::storeEnabled),
    /// The stored shadow type, written without passing it on to the runtime object.
    JSB_PROPERTY(_type, &ShadowsInfo::getType, &ShadowsInfo::storeType),
    /// The shadows runtime object this record writes through to, or null; dropped when that object is collected.
    JSB_PROPERTY(_resource, &ShadowsInfo::getResource, &ShadowsInfo::setResource),
    /// The stored limit on shadows a model receives, written without passing it on to the runtime object.
    JSB_PROPERTY(_maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::storeMaxReceived),
    /// The stored height of the planar shadow plane, written without passing it on to the runtime object.
    JSB_PROPERTY(_distance, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::storeDistance),
    /// The stored planar shadow bias, written without passing it on to the runtime object.
    JSB_PROPERTY(_planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::storePlaneBias),
    /// The stored shadow map size in pixels (width, height), written without passing it on to the runtime object.
    SCENE_VIEW_PROPERTY(_size, Default, &ShadowsInfo::getSize, &ShadowsInfo::storeSize),
    /// The stored normal of the planar shadow plane, written without passing it on to the runtime object.
    SCENE_VIEW_PROPERTY(_normal, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::storeNormal),
    /// The stored shadow colour, written without passing it on to the runtime object.
    SCENE_VIEW_PROPERTY(_shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::storeShadowColor),
    /// Whether shadows are drawn; writing it passes on to the runtime object.
    JSB_PROPERTY(enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::setEnabled),
    /// The shadow kind: 0 planar, 1 shadow map, 2 none; writing it passes on to the runtime object.
    JSB_PROPERTY(type, &ShadowsInfo::getType, &ShadowsInfo::setType),
    /// The colour of planar shadows (8-bit RGBA, alpha is their strength); writing it passes on.
    SCENE_VIEW_PROPERTY(shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::setShadowColor),
    /// The normal of the plane planar shadows fall on; writing it passes on to the runtime object.
    SCENE_VIEW_PROPERTY(planeDirection, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::setPlaneDirection),
    /// The plane's distance from the origin along its normal, in world units; writing it passes on.
    JSB_PROPERTY(planeHeight, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::setPlaneHeight),
    /// The bias that lifts planar shadows off their plane; writing it passes on to the runtime object.
    JSB_PROPERTY(planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::setPlaneBias),
    /// At most this many shadows a model receives; writing it passes on to the runtime object.
    JSB_PROPERTY(maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::setMaxReceived),
    /// The shadow map's width and height in pixels; writing it passes on to the runtime object.
    JSB_PROPERTY(shadowMapSize, &ShadowsInfo::getShadowMapSize, &ShadowsInfo::setShadowMapSize),
    /// Sets the plane through the node, facing along its rotated up axis; null leaves the plane as it is.
    JSB_METHOD(setPlaneFromNode, &ShadowsInfo::setPlaneFromNode),
    /// Attaches the record to a shadows runtime object (null detaches it) and copies every value into it.
    JSB_METHOD(activate, &ShadowsInfo::activate),
};
/// Makes a shadows runtime object with its defaults (disabled, no type, 1024 map); arguments are ignored.
constexpr Row kShadowsNew = JSB_NEW_ANY(Shadows);
constexpr Row kShadowsRows[] = {
    /// Whether shadows are drawn; writing it activates the object (updating the pipeline's shadow macro).
    JSB_PROPERTY(enabled, &Shadows::isEnabled, &Shadows::setEnabled),
    /// The shadow kind: 0 planar, 1 shadow map, 2 none (always none while disabled); writing it activates.
    JSB_PROPERTY(type, &Shadows::getType, &Shadows::setType),
    /// The normal of the plane planar shadows fall on.
    SCENE_VIEW_PROPERTY(normal, Default, &Shadows::getNormal, &Shadows::setNormal),
    /// The plane's distance from the origin along its normal, in world units.
    JSB_PROPERTY(distance, &Shadows::getDistance, &Shadows::setDistance),
    /// The bias that lifts planar shadows off their plane.
    JSB_PROPERTY(planeBias, &Shadows::getPlaneBias, &Shadows::setPlaneBias),
    /// The colour of planar shadows (8-bit RGBA, alpha is their strength).
    SCENE_VIEW_PROPERTY(shadowColor, Default, &Shadows::getShadowColor, &Shadows::setShadowColor),
    /// At most this many shadows a model receives.
    JSB_PROPERTY(maxReceived, &Shadows::getMaxReceived, &Shadows::setMaxReceived),
    /// The shadow map's width and height in pixels; writing it marks the maps for rebuilding.
    SCENE_VIEW_PROPERTY(size, Default, &Shadows::getSize, &Shadows::setSize),
    /// True while the shadow maps must be rebuilt.
    JSB_PROPERTY(shadowMapDirty, &Shadows::isShadowMapDirty, &Shadows::setShadowMapDirty),
    /// The light's view-projection matrix the planar shadows are drawn with.
    SCENE_VIEW_GETTER(matLight, &Shadows::getMatLight),
    /// The planar shadow material, made on first activation with planar shadows; null before.
    JSB_GETTER(material, &Shadows::getMaterial),
    /// The instanced planar shadow material, made on first activation with planar shadows; null before.
    JSB_GETTER(instancingMaterial, &Shadows::getInstancingMaterial),
    /// Takes every value of a ShadowsInfo or of a plain object with its fields, without attaching or activating.
    JSB_METHOD_READING(initialize, &readShadowsInfo, &sc::Shadows::initialize),
    /// Destroys and drops both planar shadow materials.
    JSB_METHOD(destroy, &Shadows::destroy),
    /// The planar shadow shader for the given macro patches (making the material when missing); null without one.
    JSB_METHOD(getPlanarShader, &Shadows::getPlanarShader),
    /// The instanced planar shadow shader for the given macro patches; null without one.
    JSB_METHOD(getPlanarInstanceShader, &Shadows::getPlanarInstanceShader),
    /// Writes the shadow type macro into the active pipeline, making the planar materials first when needed.
    JSB_METHOD(activate, &Shadows::activate),
    /// The shadow colour as a Float32Array of four channels from 0 to 1.
    JSB_DECLARE(JSB_CUSTOM(Method, "getShadowColor4f", &shadowColor4f),
                hand::Say<"Float32Array of 4 (r, g, b, a; a new copy)">),
    /// Sets the shadow map to a square of that many pixels and marks it for rebuilding.
    JSB_METHOD(setShadowMapSize, &Shadows::setShadowMapSize),
    /// The shadow map's width in pixels.
    JSB_METHOD(getShadowMapSize, &Shadows::getShadowMapSize),
};

using sc::Skybox;
using sc::SkyboxInfo;
/// Makes a sky box record with its defaults (disabled, HDR, no maps); arguments are ignored.
constexpr Row kSkyboxInfoNew = JSB_NEW_ANY(SkyboxInfo);
constexpr Row kSetMaterialPropertyForms[] = {
    JSB_FORM(3, &SkyboxInfo::setMaterialProperty),
    JSB_FORM_ON(2, &setMaterialPropertyAllPasses),
};
constexpr Row kSkyboxInfoRows[] = {
    /// The stored HDR environment map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_envmapHDR, &storedEnvmapHDR, &keepEnvmapHDR),
    /// The stored LDR environment map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_envmapLDR, &storedEnvmapLDR, &keepEnvmapLDR),
    /// The stored HDR diffuse map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_diffuseMapHDR, &storedDiffuseMapHDR, &keepDiffuseMapHDR),
    /// The stored LDR diffuse map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_diffuseMapLDR, &storedDiffuseMapLDR, &keepDiffuseMapLDR),
    /// The stored HDR reflection map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_reflectionHDR, &storedReflectionHDR, &keepReflectionHDR),
    /// The stored LDR reflection map; writing it stores it alone, and null or undefined keeps the stored map.
    JSB_PROPERTY_ON(_reflectionLDR, &storedReflectionLDR, &keepReflectionLDR),
    /// The stored enabled flag, written without passing it on to the runtime object.
    JSB_PROPERTY(_enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::storeEnabled),
    /// The stored HDR flag, written without passing it on to the runtime object.
    JSB_PROPERTY(_useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::storeUseHDR),
    /// The stored environment lighting type, written without passing it on to the runtime object.
    JSB_PROPERTY(_envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::storeEnvLightingType),
    /// The stored sky material; writing it stores it alone, and null or undefined keeps the stored one.
    JSB_PROPERTY_ON(_editableMaterial, &storedEditableMaterial, &keepEditableMaterial),
    /// The stored rotation in degrees, written without passing it on to the runtime object.
    JSB_PROPERTY(_rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::storeRotationAngle),
    /// The sky box runtime object this record writes through to, or null; dropped when that object is collected.
    JSB_PROPERTY(_resource, &SkyboxInfo::getResource, &SkyboxInfo::setResource),
    /// The stored HDR environment map, written without passing it on to the runtime object.
    JSB_PROPERTY(_envmap, &SkyboxInfo::getEnvmapHDR, &SkyboxInfo::storeEnvmapHDR),
    /// Whether the diffuse map lights the scene (environment lighting type 2); writing it passes on.
    JSB_PROPERTY(applyDiffuseMap, &SkyboxInfo::isApplyDiffuseMap, &SkyboxInfo::setApplyDiffuseMap),
    /// Whether the sky box is drawn; writing it passes on to the runtime object.
    JSB_PROPERTY(enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::setEnabled),
    /// Whether the environment map lights the scene (lighting type not 0); writing it passes on.
    JSB_PROPERTY(useIBL, &SkyboxInfo::isUseIBL, &SkyboxInfo::setUseIBL),
    /// Whether the maps used are the HDR ones; writing it switches the pipeline's HDR mode and the maps.
    JSB_PROPERTY(useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::setUseHDR),
    /// The environment cube map of the mode in use; null also drops the diffuse map and image-based lighting.
    JSB_PROPERTY(envmap, &SkyboxInfo::getEnvmap, &SkyboxInfo::setEnvmap),
    /// The diffuse irradiance cube map of the mode in use; writing it passes on to the runtime object.
    JSB_PROPERTY(diffuseMap, &SkyboxInfo::getDiffuseMap, &SkyboxInfo::setDiffuseMap),
    /// The reflection cube map of the mode in use; writing it passes on to the runtime object.
    JSB_PROPERTY(reflectionMap, &SkyboxInfo::getReflectionMap, &SkyboxInfo::setReflectionMap),
    /// The material the sky is drawn with; writing it passes on to the runtime object.
    JSB_PROPERTY(skyboxMaterial, &SkyboxInfo::getSkyboxMaterial, &SkyboxInfo::setSkyboxMaterial),
    /// The sky box's rotation about the vertical axis, in degrees; writing it passes on.
    JSB_PROPERTY(rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::setRotationAngle),
    /// 0 hemisphere lighting only, 1 lighting from the environment map, 2 with the diffuse map too.
    JSB_PROPERTY(envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::setEnvLightingType),
    /// Sets a property of the sky material (on one pass index, or every pass when left out) while it is drawn.
    JSB_OVERLOADS(setMaterialProperty, kSetMaterialPropertyForms),
    /// Gives the runtime object the record's maps and then the given cube map as its environment map.
    JSB_METHOD(updateEnvMap, &SkyboxInfo::updateEnvMap),
    /// Attaches the record to a sky box runtime object (null detaches it), copies itself in and activates it.
    JSB_METHOD(activate, &SkyboxInfo::activate),
};
/// Makes a sky box runtime object with its defaults (disabled, HDR); arguments are ignored.
constexpr Row kSkyboxNew = JSB_NEW_ANY(Skybox);
constexpr Row kSkyboxRows[] = {
    /// The model that draws the sky box, made on first activation; null before.
    JSB_GETTER(model, &Skybox::getModel),
    /// Whether the sky box is drawn; turning it on activates the object.
    JSB_PROPERTY(enabled, &Skybox::isEnabled, &Skybox::setEnabled),
    /// Whether the HDR maps are used; writing it switches the pipeline's HDR mode and the maps.
    JSB_PROPERTY(useHDR, &Skybox::isUseHDR, &Skybox::setUseHDR),
    /// Whether the environment map lights the scene; writing it updates the pipeline's lighting macros.
    JSB_PROPERTY(useIBL, &Skybox::isUseIBL, &Skybox::setUseIBL),
    /// Whether the diffuse map lights the scene; writing it drops both diffuse maps.
    JSB_PROPERTY(useDiffuseMap, &Skybox::isUseDiffuseMap, &Skybox::setUseDiffuseMap),
    /// True when the environment map in use is stored in RGBE form.
    JSB_GETTER(isRGBE, &Skybox::isRGBE),
    /// The environment cube map of the mode in use.
    JSB_PROPERTY(envmap, &Skybox::getEnvmap, &Skybox::setEnvmap),
    /// The diffuse irradiance cube map of the mode in use.
    JSB_PROPERTY(diffuseMap, &Skybox::getDiffuseMap, &Skybox::setDiffuseMap),
    /// Takes the flags of a SkyboxInfo or of a plain object with its fields (not its maps).
    JSB_METHOD_READING(initialize, &readSkyboxInfo, &sc::Skybox::initialize),
    /// Sets the HDR and LDR environment cube maps (either may be null).
    JSB_METHOD(setEnvMaps, &Skybox::setEnvMaps),
    /// Sets the HDR and LDR diffuse irradiance cube maps (either may be null).
    JSB_METHOD(setDiffuseMaps, &Skybox::setDiffuseMaps),
    /// Sets the HDR and LDR reflection cube maps (either may be null).
    JSB_METHOD(setReflectionMaps, &Skybox::setReflectionMaps),
    /// Makes the sky model and material once, binds the maps (defaults where missing) and writes the macros.
    JSB_METHOD(activate, &Skybox::activate),
    /// Whether the reflection map, or else the environment map, carries baked convolution mipmaps.
    JSB_METHOD(isUsingConvolutionMap, &Skybox::isUsingConvolutionMap),
    /// Sets the material the sky material is made over at the first activation.
    JSB_METHOD(setSkyboxMaterial, &Skybox::setSkyboxMaterial),
    /// The sky material used for drawing, or null before the first activation.
    JSB_METHOD(getSkyboxMaterial, &Skybox::getSkyboxMaterial),
    /// Sets the sky box's rotation about the vertical axis, in degrees.
    JSB_METHOD(setRotationAngle, &Skybox::setRotationAngle),
    /// The sky box's rotation about the vertical axis, in degrees.
    JSB_METHOD(getRotationAngle, &Skybox::getRotationAngle),
    /// The reflection cube map of the mode in use, or null.
    JSB_METHOD(getReflectionMap, &Skybox::getReflectionMap),
};

using sc::SkinInfo;
/// Makes a skin record (enabled, blur radius 0.01, intensity 3); arguments are ignored.
constexpr Row kSkinInfoNew = JSB_NEW_ANY(SkinInfo);
constexpr Row kSkinInfoRows[] = {
    /// The stored enabled flag, written without passing it on to the skin object.
    JSB_PROPERTY(_enabled, &SkinInfo::isEnabled, &SkinInfo::storeEnabled),
    /// The skin runtime object this record writes through to, or null; dropped when that object is collected.
    JSB_PROPERTY(_resource, &SkinInfo::getResource, &SkinInfo::setResource),
    /// The stored blur radius, written without passing it on to the skin object.
    JSB_PROPERTY(_blurRadius, &SkinInfo::getBlurRadius, &SkinInfo::storeBlurRadius),
    /// The stored subsurface scattering intensity, written without passing it on to the skin object.
    JSB_PROPERTY(_sssIntensity, &SkinInfo::getSSSIntensity, &SkinInfo::storeSSSIntensity),
    /// Turns subsurface scattering of skin on or off, passing it on to the skin object.
    JSB_METHOD(setEnabled, &SkinInfo::setEnabled),
    /// Whether subsurface scattering of skin is on.
    JSB_METHOD(isEnabled, &SkinInfo::isEnabled),
    /// Sets the blur radius of the scattering, passing it on to the skin object.
    JSB_METHOD(setBlurRadius, &SkinInfo::setBlurRadius),
    /// The blur radius of the scattering.
    JSB_METHOD(getBlurRadius, &SkinInfo::getBlurRadius),
    /// Sets the strength of the scattering, passing it on to the skin object.
    JSB_METHOD(setSSSIntensity, &SkinInfo::setSSSIntensity),
    /// The strength of the scattering.
    JSB_METHOD(getSSSIntensity, &SkinInfo::getSSSIntensity),
    /// Attaches the record to a skin object (null detaches it) and copies its values into it.
    JSB_METHOD(activate, &SkinInfo::activate),
};
/// Makes a skin object (enabled, blur radius 0.01, intensity 3); arguments are ignored.
constexpr Row kSkinNew = JSB_NEW_ANY(sc::Skin);
constexpr Row kSkinRows[] = {
    /// Whether subsurface scattering of skin is on.
    JSB_ACCESSOR(enabled, &sc::Skin::enabled),
    /// The blur radius of the scattering.
    JSB_ACCESSOR(blurRadius, &sc::Skin::blurRadius),
    /// The strength of the scattering.
    JSB_ACCESSOR(sssIntensity, &sc::Skin::sssIntensity),
    /// Takes the values of a SkinInfo; null leaves the object as it is.
    JSB_METHOD_ON(initialize, &initSkin),
};

using sc::PostSettingsInfo;
/// Makes a post-processing record with tone mapping type 0; arguments are ignored.
constexpr Row kPostSettingsInfoNew = JSB_NEW_ANY(PostSettingsInfo);
constexpr Row kPostSettingsInfoRows[] = {
    /// The post settings object this record writes through to, or null; dropped when that object is collected.
    JSB_PROPERTY(_resource, &PostSettingsInfo::getResource, &PostSettingsInfo::setResource),
    /// The stored tone mapping type, written without passing it on to the post settings object.
    JSB_PROPERTY(_toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::storeToneMappingType),
    /// The tone mapping type the pipeline applies; writing it passes on to the post settings object.
    JSB_PROPERTY(toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::setToneMappingType),
    /// Attaches the record to a post settings object (null detaches it), copies its values in and activates it.
    JSB_METHOD(activate, &PostSettingsInfo::activate),
};
/// Makes a post settings object with tone mapping type 0; arguments are ignored.
constexpr Row kPostSettingsNew = JSB_NEW_ANY(sc::PostSettings);
constexpr Row kPostSettingsRows[] = {
    /// The tone mapping type; writing it updates the pipeline's tone mapping macro.
    JSB_PROPERTY(toneMappingType, &sc::PostSettings::getToneMappingType, &sc::PostSettings::setToneMappingType),
    /// Writes the tone mapping macro into the active pipeline.
    JSB_METHOD(activate, &sc::PostSettings::activate),
    /// Takes the values of a PostSettingsInfo; null leaves the object as it is.
    JSB_METHOD_ON(initialize, &initPostSettings),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kFogClassDef = inScene(JSB_CLASS(Fog, &kFogNew, kFogRows));
constinit const ClassDef kFogInfoClassDef = inScene(JSB_CLASS(FogInfo, &kFogInfoNew, kFogInfoRows));
constinit const ClassDef kShadowsInfoClassDef = inScene(JSB_CLASS(ShadowsInfo, &kShadowsInfoNew, kShadowsInfoRows));
constinit const ClassDef kShadowsClassDef = inScene(JSB_CLASS(Shadows, &kShadowsNew, kShadowsRows));
constinit const ClassDef kSkyboxInfoClassDef = inScene(JSB_CLASS(SkyboxInfo, &kSkyboxInfoNew, kSkyboxInfoRows));
constinit const ClassDef kSkyboxClassDef = inScene(JSB_CLASS(Skybox, &kSkyboxNew, kSkyboxRows));
constinit const ClassDef kSkinInfoClassDef = inScene(JSB_CLASS(SkinInfo, &kSkinInfoNew, kSkinInfoRows));
constinit const ClassDef kSkinClassDef = inScene(JSB_CLASS_IN(sc, Skin, &kSkinNew, kSkinRows));
constinit const ClassDef kPostSettingsInfoClassDef =
    inScene(JSB_CLASS(PostSettingsInfo, &kPostSettingsInfoNew, kPostSettingsInfoRows));
constinit const ClassDef kPostSettingsClassDef =
    inScene(JSB_CLASS_IN(sc, PostSettings, &kPostSettingsNew, kPostSettingsRows));
} // namespace scene_classes

} // namespace jsb::kit
