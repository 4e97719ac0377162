// The scene unit's frame: scenes and their globals and level-of-detail groups (the root, the lights and the
// settings are parts of their own).

#include "bindings/auto/jsb_scene_unit.h"

#include "scene/Camera.h"
#include "scene/LODGroup.h"
#include "scene/Model.h"
#include "scene/Scene.h"

namespace jsb::kit {

// A list of int32: undefined and null give an empty list, an array its elements (each as int32), a typed array its
// bytes read as consecutive int32 values (a length that is no whole number of them is refused); anything else
// warns and fails.
struct Int32List {};
template <>
struct Conv<Int32List> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<int32_t> &out) {
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
            if (length % sizeof(int32_t) != 0) {
                qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
                return false;
            }
            out.resize(length / sizeof(int32_t));
            if (length != 0) std::memcpy(out.data(), bytes, length);
            return true;
        }
        return Conv<std::vector<int32_t>>::from(v, out);
    }
};

namespace {

// ---- members of the frame that no plain row carries --------------------------------------------------------------

// Scene adapters.
void activateScene(qz::Scene *scene) { scene->_activate(true); }

// ---- the frame's classes ----------------------------------------------------------------------------------------

constexpr Row kSceneForms[] = {
    JSB_NEW(0, qz::Scene),
    JSB_NEW(1, qz::Scene, std::string),
};
constexpr Row kSceneNew = JSB_CONSTRUCTORS(kSceneForms);
constexpr Row kSceneActivateForms[] = {
    JSB_FORM_ON(0, &activateScene),
    JSB_FORM(1, &qz::Scene::_activate),
};
constexpr Row kSceneRows[] = {
    JSB_ACCESSOR(autoReleaseAssets, &qz::Scene::autoReleaseAssets),
    JSB_METHOD(getRenderScene, &qz::Scene::getRenderScene),
    JSB_METHOD(getSceneGlobals, &qz::Scene::getSceneGlobals),
    JSB_METHOD(setSceneGlobals, &qz::Scene::setSceneGlobals),
    JSB_METHOD(_load, &qz::Scene::_load),
    JSB_OVERLOADS(_activate, kSceneActivateForms),
    JSB_METHOD(onBatchCreated, &qz::Scene::onBatchCreated),
};

// The octree record joins with its kind.
using qz::SceneGlobals;
constexpr Row kSceneGlobalsNew = JSB_NEW_ANY(SceneGlobals);
constexpr Row kSceneGlobalsRows[] = {
    JSB_ACCESSOR(bakedWithStationaryMainLight, &SceneGlobals::bakedWithStationaryMainLight),
    JSB_ACCESSOR(bakedWithHighpLightmap, &SceneGlobals::bakedWithHighpLightmap),
    JSB_METHOD(activate, &SceneGlobals::activate),
    JSB_METHOD(getAmbientInfo, &SceneGlobals::getAmbientInfo),
    JSB_METHOD(getShadowsInfo, &SceneGlobals::getShadowsInfo),
    JSB_METHOD(getSkyboxInfo, &SceneGlobals::getSkyboxInfo),
    JSB_METHOD(getFogInfo, &SceneGlobals::getFogInfo),
    JSB_METHOD(getOctreeInfo, &SceneGlobals::getOctreeInfo),
    JSB_METHOD(getLightProbeInfo, &SceneGlobals::getLightProbeInfo),
    JSB_METHOD(getSkinInfo, &SceneGlobals::getSkinInfo),
    JSB_METHOD(getPostSettingsInfo, &SceneGlobals::getPostSettingsInfo),
    JSB_METHOD(setAmbientInfo, &SceneGlobals::setAmbientInfo),
    JSB_METHOD(setShadowsInfo, &SceneGlobals::setShadowsInfo),
    JSB_METHOD(setSkyboxInfo, &SceneGlobals::setSkyboxInfo),
    JSB_METHOD(setFogInfo, &SceneGlobals::setFogInfo),
    JSB_METHOD(setOctreeInfo, &SceneGlobals::setOctreeInfo),
    JSB_METHOD(setLightProbeInfo, &SceneGlobals::setLightProbeInfo),
    JSB_METHOD(setSkinInfo, &SceneGlobals::setSkinInfo),
    JSB_METHOD(setPostSettingsInfo, &SceneGlobals::setPostSettingsInfo),
};

using sc::LODData;
using sc::LODGroup;

constexpr Row kLODDataNew = JSB_NEW_ANY(LODData);
constexpr Row kLODDataRows[] = {
    JSB_PROPERTY(screenUsagePercentage, &LODData::getScreenUsagePercentage, &LODData::setScreenUsagePercentage),
    JSB_GETTER(models, &LODData::getModels),
    JSB_METHOD(addModel, &LODData::addModel),
    JSB_METHOD(clearModels, &LODData::clearModels),
    JSB_METHOD(eraseModel, &LODData::eraseModel),
};

constexpr Row kLODGroupNew = JSB_NEW_ANY(LODGroup);
constexpr Row kLODGroupRows[] = {
    JSB_GETTER(lodCount, &LODGroup::getLodCount),
    JSB_PROPERTY(enabled, &LODGroup::isEnabled, &LODGroup::setEnabled),
    SCENE_VIEW_PROPERTY(localBoundaryCenter, V3, &LODGroup::getLocalBoundaryCenter, &LODGroup::setLocalBoundaryCenter),
    JSB_PROPERTY(objectSize, &LODGroup::getObjectSize, &LODGroup::setObjectSize),
    JSB_PROPERTY(node, &LODGroup::getNode, &LODGroup::setNode),
    JSB_GETTER(lodDataArray, &LODGroup::getLodDataArray),
    JSB_GETTER(scene, &LODGroup::getScene),
    JSB_METHOD(attachToScene, &LODGroup::attachToScene),
    JSB_METHOD(detachFromScene, &LODGroup::detachFromScene),
    JSB_METHOD(getVisibleLODLevel, &LODGroup::getVisibleLODLevel),
    JSB_METHOD(getLockedLODLevels, &LODGroup::getLockedLODLevels),
    JSB_METHOD_WITH(lockLODLevels, Default, Args<Int32List>, &LODGroup::lockLODLevels),
    JSB_METHOD(isLockLevelChanged, &LODGroup::isLockLevelChanged),
    JSB_METHOD(resetLockChangeFlag, &LODGroup::resetLockChangeFlag),
    JSB_METHOD(clearLODs, &LODGroup::clearLODs),
    JSB_METHOD(insertLOD, &LODGroup::insertLOD),
    JSB_METHOD(updateLOD, &LODGroup::updateLOD),
    JSB_METHOD(eraseLOD, &LODGroup::eraseLOD),
};

} // namespace

namespace scene_classes {
constinit const ClassDef kSceneClassDef = classOf<qz::Scene>("Scene", "Scene", &kSceneNew, kSceneRows, kNodeClass);
constinit const ClassDef kSceneGlobalsClassDef =
    classOf<SceneGlobals>("SceneGlobals", "SceneGlobals", &kSceneGlobalsNew, kSceneGlobalsRows);
constinit const ClassDef kLODDataClassDef = inScene(classOf<LODData>("LODData", "LODData", &kLODDataNew, kLODDataRows));
constinit const ClassDef kLODGroupClassDef =
    inScene(classOf<LODGroup>("LODGroup", "LODGroup", &kLODGroupNew, kLODGroupRows));
} // namespace scene_classes

} // namespace jsb::kit
