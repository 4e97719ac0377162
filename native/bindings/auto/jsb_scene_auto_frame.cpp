// The scene unit's frame: scenes and their globals and level-of-detail groups (the root, the lights and the
// settings are parts of their own).

#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/auto/jsb_scene_unit.h"

#include "gi/LightProbe.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/LODGroup.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/PostSettings.h"
#include "scene/RenderScene.h"
#include "scene/Scene.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"

namespace jsb::kit {

// A list of int32: undefined and null give an empty list, an array its elements (each as int32), a typed array its
// bytes read as consecutive int32 values (a length that is no whole number of them is refused); anything else
// warns and fails.
struct Int32List {};
template <>
struct Conv<Int32List> : ConvText<true, "array of integers, typed array (its bytes as whole 32-bit values), "
                                        "undefined or null (empty)"> {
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
/// Makes a scene node named by its optional argument, with empty settings and, when a root exists, a render scene.
constexpr Row kSceneNew = JSB_CONSTRUCTORS(kSceneForms);
constexpr Row kSceneActivateForms[] = {
    JSB_FORM_ON(0, &activateScene),
    JSB_FORM(1, &qz::Scene::_activate),
};
constexpr Row kSceneRows[] = {
    /// Whether the assets the scene uses are released when another scene replaces it.
    JSB_ACCESSOR(autoReleaseAssets, &qz::Scene::autoReleaseAssets),
    /// The render-side scene holding this scene's cameras, lights and models.
    JSB_METHOD(getRenderScene, &qz::Scene::getRenderScene),
    /// The scene's settings records (ambient light, shadows, sky box, fog and the rest), or null.
    JSB_METHOD(getSceneGlobals, &qz::Scene::getSceneGlobals),
    /// Replaces the scene's settings records; they take effect the next time the scene is activated.
    JSB_METHOD(setSceneGlobals, &qz::Scene::setSceneGlobals),
    /// Marks the scene loaded and makes it the scene of every node below it.
    JSB_METHOD(_load, &qz::Scene::_load),
    /// Pushes the scene's settings into the active pipeline and activates its render scene; the flag is ignored.
    JSB_OVERLOADS(_activate, kSceneActivateForms),
    /// Numbers the scene's children in order and announces BatchCreated on each, with the given prefab flag.
    JSB_METHOD(onBatchCreated, &qz::Scene::onBatchCreated),
};

// The octree record joins with its kind.
using qz::SceneGlobals;
/// Makes a settings collection with no records in it; arguments are ignored.
constexpr Row kSceneGlobalsNew = JSB_NEW_ANY(SceneGlobals);
constexpr Row kSceneGlobalsRows[] = {
    /// Whether the scene's light maps were baked with its main light set to stationary.
    JSB_ACCESSOR(bakedWithStationaryMainLight, &SceneGlobals::bakedWithStationaryMainLight),
    /// Whether the scene's light maps were baked in high precision.
    JSB_ACCESSOR(bakedWithHighpLightmap, &SceneGlobals::bakedWithHighpLightmap),
    /// Applies every present record to the active pipeline's scene settings; nothing without an active pipeline.
    JSB_METHOD(activate, &SceneGlobals::activate),
    /// The ambient light record, or null.
    JSB_METHOD(getAmbientInfo, &SceneGlobals::getAmbientInfo),
    /// The shadows record, or null.
    JSB_METHOD(getShadowsInfo, &SceneGlobals::getShadowsInfo),
    /// The sky box record, or null.
    JSB_METHOD(getSkyboxInfo, &SceneGlobals::getSkyboxInfo),
    /// The fog record, or null.
    JSB_METHOD(getFogInfo, &SceneGlobals::getFogInfo),
    /// The octree record, or null.
    JSB_METHOD(getOctreeInfo, &SceneGlobals::getOctreeInfo),
    /// The light probe record, or null.
    JSB_METHOD(getLightProbeInfo, &SceneGlobals::getLightProbeInfo),
    /// The skin (subsurface scattering) record, or null.
    JSB_METHOD(getSkinInfo, &SceneGlobals::getSkinInfo),
    /// The post-processing settings record, or null.
    JSB_METHOD(getPostSettingsInfo, &SceneGlobals::getPostSettingsInfo),
    /// Replaces the ambient light record; null removes it.
    JSB_METHOD(setAmbientInfo, &SceneGlobals::setAmbientInfo),
    /// Replaces the shadows record; null removes it.
    JSB_METHOD(setShadowsInfo, &SceneGlobals::setShadowsInfo),
    /// Replaces the sky box record; null removes it.
    JSB_METHOD(setSkyboxInfo, &SceneGlobals::setSkyboxInfo),
    /// Replaces the fog record; null removes it.
    JSB_METHOD(setFogInfo, &SceneGlobals::setFogInfo),
    /// Replaces the octree record; null removes it.
    JSB_METHOD(setOctreeInfo, &SceneGlobals::setOctreeInfo),
    /// Replaces the light probe record; null removes it.
    JSB_METHOD(setLightProbeInfo, &SceneGlobals::setLightProbeInfo),
    /// Replaces the skin (subsurface scattering) record; null removes it.
    JSB_METHOD(setSkinInfo, &SceneGlobals::setSkinInfo),
    /// Replaces the post-processing settings record; null removes it.
    JSB_METHOD(setPostSettingsInfo, &SceneGlobals::setPostSettingsInfo),
};

using sc::LODData;
using sc::LODGroup;

/// Makes an empty level of detail whose screen usage threshold is 1; arguments are ignored.
constexpr Row kLODDataNew = JSB_NEW_ANY(LODData);
constexpr Row kLODDataRows[] = {
    /// The share of the screen, from 0 to 1, the group must reach for this level to be chosen.
    JSB_PROPERTY(screenUsagePercentage, &LODData::getScreenUsagePercentage, &LODData::setScreenUsagePercentage),
    /// The models shown at this level; an entry may be null.
    JSB_GETTER(models, &LODData::getModels),
    /// Adds a model to this level; null adds an empty entry.
    JSB_METHOD(addModel, &LODData::addModel),
    /// Removes every model from this level.
    JSB_METHOD(clearModels, &LODData::clearModels),
    /// Removes the first entry that is the given model (null: the first empty entry); nothing when none matches.
    JSB_METHOD(eraseModel, &LODData::eraseModel),
};

/// Makes an enabled level-of-detail group with no levels and an object size of 1; arguments are ignored.
constexpr Row kLODGroupNew = JSB_NEW_ANY(LODGroup);
constexpr Row kLODGroupRows[] = {
    /// How many levels the group has (counted modulo 256).
    JSB_GETTER(lodCount, &LODGroup::getLodCount),
    /// Whether the group picks levels each frame; a disabled group is skipped and its models left as they are.
    JSB_PROPERTY(enabled, &LODGroup::isEnabled, &LODGroup::setEnabled),
    /// The centre of the group's bounds in its node's local space, which the screen usage is measured from.
    SCENE_VIEW_PROPERTY(localBoundaryCenter, V3, &LODGroup::getLocalBoundaryCenter, &LODGroup::setLocalBoundaryCenter),
    /// The object's size in local units; times the node's largest world scale it gives the screen usage estimate.
    JSB_PROPERTY(objectSize, &LODGroup::getObjectSize, &LODGroup::setObjectSize),
    /// The node whose transform places the group; without one its screen usage reads 0.
    JSB_PROPERTY(node, &LODGroup::getNode, &LODGroup::setNode),
    /// The group's levels, finest first; an entry may be null.
    JSB_GETTER(lodDataArray, &LODGroup::getLodDataArray),
    /// The render scene the group is attached to, or null.
    JSB_GETTER(scene, &LODGroup::getScene),
    /// Attaches the group to a render scene.
    JSB_METHOD(attachToScene, &LODGroup::attachToScene),
    /// Detaches the group from its render scene.
    JSB_METHOD(detachFromScene, &LODGroup::detachFromScene),
    /// The index of the level that suits the camera, -1 for none; with a node but no camera no level qualifies.
    JSB_METHOD(getVisibleLODLevel, &LODGroup::getVisibleLODLevel),
    /// The level indices the group is locked to; empty while it is not locked.
    JSB_METHOD(getLockedLODLevels, &LODGroup::getLockedLODLevels),
    /// Locks the group to the given level indices (an array or an Int32Array); an empty list unlocks it.
    JSB_METHOD_WITH(lockLODLevels, Default, Args<Int32List>, &LODGroup::lockLODLevels),
    /// True when the locked levels changed since the flag was last reset.
    JSB_METHOD(isLockLevelChanged, &LODGroup::isLockLevelChanged),
    /// Clears the flag that says the locked levels changed.
    JSB_METHOD(resetLockChangeFlag, &LODGroup::resetLockChangeFlag),
    /// Removes every level from the group.
    JSB_METHOD(clearLODs, &LODGroup::clearLODs),
    /// Inserts a level at index (taken modulo 256), or appends it when index is past the end.
    JSB_METHOD(insertLOD, &LODGroup::insertLOD),
    /// Replaces the level at index (taken modulo 256); an index past the end warns and changes nothing.
    JSB_METHOD(updateLOD, &LODGroup::updateLOD),
    /// Removes the level at index (taken modulo 256); an index past the end warns and changes nothing.
    JSB_METHOD(eraseLOD, &LODGroup::eraseLOD),
};

} // namespace

namespace scene_classes {
JSB_CLASS_DEF_IN(qz, Scene, &kSceneNew, kSceneRows, kNodeClass);
JSB_CLASS_DEF(SceneGlobals, &kSceneGlobalsNew, kSceneGlobalsRows);
constinit const ClassDef kLODDataClassDef = inScene(JSB_CLASS(LODData, &kLODDataNew, kLODDataRows));
constinit const ClassDef kLODGroupClassDef = inScene(JSB_CLASS(LODGroup, &kLODGroupNew, kLODGroupRows));
} // namespace scene_classes

} // namespace jsb::kit
