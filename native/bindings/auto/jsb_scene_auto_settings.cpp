// The scene unit's settings: fog, shadows, sky box, skin and post settings, each a record and its runtime object.

#include "bindings/auto/jsb_scene_unit.h"

#include "assets/TextureCube.h"
#include "bindings/manual/jsb_material_conversions.h"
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
constexpr Row kFogNew = JSB_NEW_ANY(Fog);
constexpr Row kFogRows[] = {
    JSB_PROPERTY(enabled, &Fog::isEnabled, &Fog::setEnabled),
    JSB_PROPERTY(accurate, &Fog::isAccurate, &Fog::setAccurate),
    SCENE_VIEW_PROPERTY(fogColor, Default, &Fog::getFogColor, &Fog::setFogColor),
    JSB_PROPERTY(type, &Fog::getType, &Fog::setType),
    JSB_ACCESSOR(fogDensity, &Fog::fogDensity),
    JSB_ACCESSOR(fogStart, &Fog::fogStart),
    JSB_ACCESSOR(fogEnd, &Fog::fogEnd),
    JSB_ACCESSOR(fogAtten, &Fog::fogAtten),
    JSB_ACCESSOR(fogTop, &Fog::fogTop),
    JSB_ACCESSOR(fogRange, &Fog::fogRange),
    SCENE_VIEW_GETTER(colorArray, &Fog::getColorArray),
    JSB_METHOD_READING(initialize, &readFogInfo, &sc::Fog::initialize),
    JSB_METHOD(activate, &Fog::activate),
};

constexpr Row kFogInfoNew = JSB_NEW_ANY(FogInfo);
constexpr Row kFogInfoRows[] = {
    JSB_PROPERTY(_type, &FogInfo::getType, &FogInfo::storeType),
    SCENE_VIEW_PROPERTY(_fogColor, Default, &FogInfo::getFogColor, &FogInfo::storeFogColor),
    JSB_PROPERTY(_enabled, &FogInfo::isEnabled, &FogInfo::storeEnabled),
    JSB_PROPERTY(_fogDensity, &FogInfo::getFogDensity, &FogInfo::storeFogDensity),
    JSB_PROPERTY(_fogStart, &FogInfo::getFogStart, &FogInfo::storeFogStart),
    JSB_PROPERTY(_fogEnd, &FogInfo::getFogEnd, &FogInfo::storeFogEnd),
    JSB_PROPERTY(_fogAtten, &FogInfo::getFogAtten, &FogInfo::storeFogAtten),
    JSB_PROPERTY(_fogTop, &FogInfo::getFogTop, &FogInfo::storeFogTop),
    JSB_PROPERTY(_fogRange, &FogInfo::getFogRange, &FogInfo::storeFogRange),
    JSB_PROPERTY(_accurate, &FogInfo::isAccurate, &FogInfo::storeAccurate),
    JSB_PROPERTY(_resource, &FogInfo::getResource, &FogInfo::setResource),
    JSB_PROPERTY(type, &FogInfo::getType, &FogInfo::setType),
    SCENE_VIEW_PROPERTY(fogColor, Default, &FogInfo::getFogColor, &FogInfo::setFogColor),
    JSB_PROPERTY(enabled, &FogInfo::isEnabled, &FogInfo::setEnabled),
    JSB_PROPERTY(accurate, &FogInfo::isAccurate, &FogInfo::setAccurate),
    JSB_PROPERTY(fogDensity, &FogInfo::getFogDensity, &FogInfo::setFogDensity),
    JSB_PROPERTY(fogStart, &FogInfo::getFogStart, &FogInfo::setFogStart),
    JSB_PROPERTY(fogEnd, &FogInfo::getFogEnd, &FogInfo::setFogEnd),
    JSB_PROPERTY(fogAtten, &FogInfo::getFogAtten, &FogInfo::setFogAtten),
    JSB_PROPERTY(fogTop, &FogInfo::getFogTop, &FogInfo::setFogTop),
    JSB_PROPERTY(fogRange, &FogInfo::getFogRange, &FogInfo::setFogRange),
    JSB_METHOD(activate, &FogInfo::activate),
};

using sc::Shadows;
using sc::ShadowsInfo;
constexpr Row kShadowsInfoNew = JSB_NEW_ANY(ShadowsInfo);
constexpr Row kShadowsInfoRows[] = {
    JSB_PROPERTY(_enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::storeEnabled),
    JSB_PROPERTY(_type, &ShadowsInfo::getType, &ShadowsInfo::storeType),
    JSB_PROPERTY(_resource, &ShadowsInfo::getResource, &ShadowsInfo::setResource),
    JSB_PROPERTY(_maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::storeMaxReceived),
    JSB_PROPERTY(_distance, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::storeDistance),
    JSB_PROPERTY(_planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::storePlaneBias),
    SCENE_VIEW_PROPERTY(_size, Default, &ShadowsInfo::getSize, &ShadowsInfo::storeSize),
    SCENE_VIEW_PROPERTY(_normal, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::storeNormal),
    SCENE_VIEW_PROPERTY(_shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::storeShadowColor),
    JSB_PROPERTY(enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::setEnabled),
    JSB_PROPERTY(type, &ShadowsInfo::getType, &ShadowsInfo::setType),
    SCENE_VIEW_PROPERTY(shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::setShadowColor),
    SCENE_VIEW_PROPERTY(planeDirection, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::setPlaneDirection),
    JSB_PROPERTY(planeHeight, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::setPlaneHeight),
    JSB_PROPERTY(planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::setPlaneBias),
    JSB_PROPERTY(maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::setMaxReceived),
    JSB_PROPERTY(shadowMapSize, &ShadowsInfo::getShadowMapSize, &ShadowsInfo::setShadowMapSize),
    JSB_METHOD(setPlaneFromNode, &ShadowsInfo::setPlaneFromNode),
    JSB_METHOD(activate, &ShadowsInfo::activate),
};
constexpr Row kShadowsNew = JSB_NEW_ANY(Shadows);
constexpr Row kShadowsRows[] = {
    JSB_PROPERTY(enabled, &Shadows::isEnabled, &Shadows::setEnabled),
    JSB_PROPERTY(type, &Shadows::getType, &Shadows::setType),
    SCENE_VIEW_PROPERTY(normal, Default, &Shadows::getNormal, &Shadows::setNormal),
    JSB_PROPERTY(distance, &Shadows::getDistance, &Shadows::setDistance),
    JSB_PROPERTY(planeBias, &Shadows::getPlaneBias, &Shadows::setPlaneBias),
    SCENE_VIEW_PROPERTY(shadowColor, Default, &Shadows::getShadowColor, &Shadows::setShadowColor),
    JSB_PROPERTY(maxReceived, &Shadows::getMaxReceived, &Shadows::setMaxReceived),
    SCENE_VIEW_PROPERTY(size, Default, &Shadows::getSize, &Shadows::setSize),
    JSB_PROPERTY(shadowMapDirty, &Shadows::isShadowMapDirty, &Shadows::setShadowMapDirty),
    SCENE_VIEW_GETTER(matLight, &Shadows::getMatLight),
    JSB_GETTER(material, &Shadows::getMaterial),
    JSB_GETTER(instancingMaterial, &Shadows::getInstancingMaterial),
    JSB_METHOD_READING(initialize, &readShadowsInfo, &sc::Shadows::initialize),
    JSB_METHOD(destroy, &Shadows::destroy),
    JSB_METHOD(getPlanarShader, &Shadows::getPlanarShader),
    JSB_METHOD(getPlanarInstanceShader, &Shadows::getPlanarInstanceShader),
    JSB_METHOD(activate, &Shadows::activate),
    JSB_CUSTOM(Method, "getShadowColor4f", &shadowColor4f),
    JSB_METHOD(setShadowMapSize, &Shadows::setShadowMapSize),
    JSB_METHOD(getShadowMapSize, &Shadows::getShadowMapSize),
};

using sc::Skybox;
using sc::SkyboxInfo;
constexpr Row kSkyboxInfoNew = JSB_NEW_ANY(SkyboxInfo);
constexpr Row kSetMaterialPropertyForms[] = {
    JSB_FORM(3, &SkyboxInfo::setMaterialProperty),
    JSB_FORM_ON(2, &setMaterialPropertyAllPasses),
};
constexpr Row kSkyboxInfoRows[] = {
    JSB_PROPERTY_ON(_envmapHDR, &storedEnvmapHDR, &keepEnvmapHDR),
    JSB_PROPERTY_ON(_envmapLDR, &storedEnvmapLDR, &keepEnvmapLDR),
    JSB_PROPERTY_ON(_diffuseMapHDR, &storedDiffuseMapHDR, &keepDiffuseMapHDR),
    JSB_PROPERTY_ON(_diffuseMapLDR, &storedDiffuseMapLDR, &keepDiffuseMapLDR),
    JSB_PROPERTY_ON(_reflectionHDR, &storedReflectionHDR, &keepReflectionHDR),
    JSB_PROPERTY_ON(_reflectionLDR, &storedReflectionLDR, &keepReflectionLDR),
    JSB_PROPERTY(_enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::storeEnabled),
    JSB_PROPERTY(_useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::storeUseHDR),
    JSB_PROPERTY(_envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::storeEnvLightingType),
    JSB_PROPERTY_ON(_editableMaterial, &storedEditableMaterial, &keepEditableMaterial),
    JSB_PROPERTY(_rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::storeRotationAngle),
    JSB_PROPERTY(_resource, &SkyboxInfo::getResource, &SkyboxInfo::setResource),
    JSB_PROPERTY(_envmap, &SkyboxInfo::getEnvmapHDR, &SkyboxInfo::storeEnvmapHDR),
    JSB_PROPERTY(applyDiffuseMap, &SkyboxInfo::isApplyDiffuseMap, &SkyboxInfo::setApplyDiffuseMap),
    JSB_PROPERTY(enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::setEnabled),
    JSB_PROPERTY(useIBL, &SkyboxInfo::isUseIBL, &SkyboxInfo::setUseIBL),
    JSB_PROPERTY(useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::setUseHDR),
    JSB_PROPERTY(envmap, &SkyboxInfo::getEnvmap, &SkyboxInfo::setEnvmap),
    JSB_PROPERTY(diffuseMap, &SkyboxInfo::getDiffuseMap, &SkyboxInfo::setDiffuseMap),
    JSB_PROPERTY(reflectionMap, &SkyboxInfo::getReflectionMap, &SkyboxInfo::setReflectionMap),
    JSB_PROPERTY(skyboxMaterial, &SkyboxInfo::getSkyboxMaterial, &SkyboxInfo::setSkyboxMaterial),
    JSB_PROPERTY(rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::setRotationAngle),
    JSB_PROPERTY(envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::setEnvLightingType),
    JSB_OVERLOADS(setMaterialProperty, kSetMaterialPropertyForms),
    JSB_METHOD(updateEnvMap, &SkyboxInfo::updateEnvMap),
    JSB_METHOD(activate, &SkyboxInfo::activate),
};
constexpr Row kSkyboxNew = JSB_NEW_ANY(Skybox);
constexpr Row kSkyboxRows[] = {
    JSB_GETTER(model, &Skybox::getModel),
    JSB_PROPERTY(enabled, &Skybox::isEnabled, &Skybox::setEnabled),
    JSB_PROPERTY(useHDR, &Skybox::isUseHDR, &Skybox::setUseHDR),
    JSB_PROPERTY(useIBL, &Skybox::isUseIBL, &Skybox::setUseIBL),
    JSB_PROPERTY(useDiffuseMap, &Skybox::isUseDiffuseMap, &Skybox::setUseDiffuseMap),
    JSB_GETTER(isRGBE, &Skybox::isRGBE),
    JSB_PROPERTY(envmap, &Skybox::getEnvmap, &Skybox::setEnvmap),
    JSB_PROPERTY(diffuseMap, &Skybox::getDiffuseMap, &Skybox::setDiffuseMap),
    JSB_METHOD_READING(initialize, &readSkyboxInfo, &sc::Skybox::initialize),
    JSB_METHOD(setEnvMaps, &Skybox::setEnvMaps),
    JSB_METHOD(setDiffuseMaps, &Skybox::setDiffuseMaps),
    JSB_METHOD(setReflectionMaps, &Skybox::setReflectionMaps),
    JSB_METHOD(activate, &Skybox::activate),
    JSB_METHOD(isUsingConvolutionMap, &Skybox::isUsingConvolutionMap),
    JSB_METHOD(setSkyboxMaterial, &Skybox::setSkyboxMaterial),
    JSB_METHOD(getSkyboxMaterial, &Skybox::getSkyboxMaterial),
    JSB_METHOD(setRotationAngle, &Skybox::setRotationAngle),
    JSB_METHOD(getRotationAngle, &Skybox::getRotationAngle),
    JSB_METHOD(getReflectionMap, &Skybox::getReflectionMap),
};

using sc::SkinInfo;
constexpr Row kSkinInfoNew = JSB_NEW_ANY(SkinInfo);
constexpr Row kSkinInfoRows[] = {
    JSB_PROPERTY(_enabled, &SkinInfo::isEnabled, &SkinInfo::storeEnabled),
    JSB_PROPERTY(_resource, &SkinInfo::getResource, &SkinInfo::setResource),
    JSB_PROPERTY(_blurRadius, &SkinInfo::getBlurRadius, &SkinInfo::storeBlurRadius),
    JSB_PROPERTY(_sssIntensity, &SkinInfo::getSSSIntensity, &SkinInfo::storeSSSIntensity),
    JSB_METHOD(setEnabled, &SkinInfo::setEnabled),
    JSB_METHOD(isEnabled, &SkinInfo::isEnabled),
    JSB_METHOD(setBlurRadius, &SkinInfo::setBlurRadius),
    JSB_METHOD(getBlurRadius, &SkinInfo::getBlurRadius),
    JSB_METHOD(setSSSIntensity, &SkinInfo::setSSSIntensity),
    JSB_METHOD(getSSSIntensity, &SkinInfo::getSSSIntensity),
    JSB_METHOD(activate, &SkinInfo::activate),
};
constexpr Row kSkinNew = JSB_NEW_ANY(sc::Skin);
constexpr Row kSkinRows[] = {
    JSB_ACCESSOR(enabled, &sc::Skin::enabled),
    JSB_ACCESSOR(blurRadius, &sc::Skin::blurRadius),
    JSB_ACCESSOR(sssIntensity, &sc::Skin::sssIntensity),
    JSB_METHOD_ON(initialize, &initSkin),
};

using sc::PostSettingsInfo;
constexpr Row kPostSettingsInfoNew = JSB_NEW_ANY(PostSettingsInfo);
constexpr Row kPostSettingsInfoRows[] = {
    JSB_PROPERTY(_resource, &PostSettingsInfo::getResource, &PostSettingsInfo::setResource),
    JSB_PROPERTY(_toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::storeToneMappingType),
    JSB_PROPERTY(toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::setToneMappingType),
    JSB_METHOD(activate, &PostSettingsInfo::activate),
};
constexpr Row kPostSettingsNew = JSB_NEW_ANY(sc::PostSettings);
constexpr Row kPostSettingsRows[] = {
    JSB_PROPERTY(toneMappingType, &sc::PostSettings::getToneMappingType, &sc::PostSettings::setToneMappingType),
    JSB_METHOD(activate, &sc::PostSettings::activate),
    JSB_METHOD_ON(initialize, &initPostSettings),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kFogClassDef = inScene(classOf<Fog>("Fog", "Fog", &kFogNew, kFogRows));
constinit const ClassDef kFogInfoClassDef = inScene(classOf<FogInfo>("FogInfo", "FogInfo", &kFogInfoNew, kFogInfoRows));
constinit const ClassDef kShadowsInfoClassDef =
    inScene(classOf<ShadowsInfo>("ShadowsInfo", "ShadowsInfo", &kShadowsInfoNew, kShadowsInfoRows));
constinit const ClassDef kShadowsClassDef = inScene(classOf<Shadows>("Shadows", "Shadows", &kShadowsNew, kShadowsRows));
constinit const ClassDef kSkyboxInfoClassDef =
    inScene(classOf<SkyboxInfo>("SkyboxInfo", "SkyboxInfo", &kSkyboxInfoNew, kSkyboxInfoRows));
constinit const ClassDef kSkyboxClassDef = inScene(classOf<Skybox>("Skybox", "Skybox", &kSkyboxNew, kSkyboxRows));
constinit const ClassDef kSkinInfoClassDef =
    inScene(classOf<SkinInfo>("SkinInfo", "SkinInfo", &kSkinInfoNew, kSkinInfoRows));
constinit const ClassDef kSkinClassDef = inScene(classOf<sc::Skin>("Skin", "Skin", &kSkinNew, kSkinRows));
constinit const ClassDef kPostSettingsInfoClassDef =
    inScene(classOf<PostSettingsInfo>("PostSettingsInfo", "PostSettingsInfo", &kPostSettingsInfoNew,
                                      kPostSettingsInfoRows));
constinit const ClassDef kPostSettingsClassDef =
    inScene(classOf<sc::PostSettings>("PostSettings", "PostSettings", &kPostSettingsNew, kPostSettingsRows));
} // namespace scene_classes

} // namespace jsb::kit
