/*
 * Picks a level of detail per camera from how large a group appears on screen, and tells culling
 * which models each camera may see. LODGroup holds the levels and computes the level for one
 * camera; LodStateCache remembers that level per camera and group, and keeps for each managed
 * model the set of cameras that see it. Registration only queues a group: refresh takes its
 * models, then updates the sets, which isCulled reads. Refresh therefore has to run before culling
 * asks.
 */
#include "scene/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"

namespace qz::scene {

namespace {

// Level indices are 8-bit.
uint32_t levelIndex(uint32_t index) { return index % 256U; }

// The has-changed flags of the node's current change version; 0 for none or no node.
uint32_t movedFlags(const Node *node) { return node ? node->getChangedFlags() : 0U; }

// Asked when a level is shown, so a model whose node is inactive at that moment stays hidden until
// its level is shown again.
bool showsModel(const Model *model) {
    const Node *node = model->getNode();
    return node != nullptr && node->isActive();
}

} // namespace

// ---- LODData ------------------------------------------------------------------------------------------------------

LODData::LODData() = default;
LODData::~LODData() = default;

void LODData::addModel(Model *model) { _models.emplace_back(model); }

// Removes one entry only: a model added twice stays in the level once.
void LODData::eraseModel(Model *model) {
    auto it = std::find_if(_models.begin(), _models.end(), [model](const auto &entry) { return entry.get() == model; });
    if (it != _models.end()) _models.erase(it);
}

void LODData::clearModels() { _models.clear(); }

// ---- LODGroup -----------------------------------------------------------------------------------------------------

LODGroup::LODGroup() = default;
LODGroup::~LODGroup() = default;

// An index at or past the end appends: with 2 levels, index 5 puts the new one at 2. Indices wrap
// at 256, so 256 inserts at the front.
void LODGroup::insertLOD(uint32_t index, LODData *lod) {
    const uint32_t at = levelIndex(index);
    if (at < getLodCount()) {
        _lodDataArray.emplace(_lodDataArray.begin() + at, lod);
    } else {
        _lodDataArray.emplace_back(lod);
    }
}

void LODGroup::updateLOD(uint32_t index, LODData *lod) {
    const uint32_t at = levelIndex(index);
    if (at >= getLodCount()) {
        QZ_LOGW("LODGroup updateLOD error, index out of range.");
        return;
    }
    _lodDataArray[at] = lod;
}

void LODGroup::eraseLOD(uint32_t index) {
    const uint32_t at = levelIndex(index);
    if (at >= getLodCount()) {
        QZ_LOGW("LODGroup eraseLOD error, index out of range.");
        return;
    }
    _lodDataArray.erase(_lodDataArray.begin() + at);
}

void LODGroup::clearLODs() { _lodDataArray.clear(); }

// The flag is raised only when the list differs in length or in some position, so setting the same
// levels again costs no rebuild at the next refresh. It is not lowered here: a change stays
// pending until a refresh consumes it.
void LODGroup::lockLODLevels(const std::vector<int32_t> &levels) {
    bool changed = levels.size() != _lockedLevels.size();
    for (size_t i = 0; !changed && i < levels.size(); ++i) {
        changed = levels[i] != static_cast<int32_t>(_lockedLevels[i]);
    }
    if (changed) _lockLevelChanged = true;
    _lockedLevels.resize(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) _lockedLevels[i] = static_cast<uint8_t>(levels[i]);
}

void LODGroup::setNode(Node *node) { _node = node; }

// The index of the first level whose screen usage threshold is met, or -1 when none is. In
// perspective, with a projection scale of 2, a largest node scale of 1, an object size of 10 and a
// distance of 20, usage is 20 / 40 = 0.5; thresholds of 0.6 and 0.3 then give level 1.
int8_t LODGroup::getVisibleLODLevel(const Camera *camera) const {
    float usage = 0.0F;
    // Without a node usage stays 0 and the camera is not looked at, so only a level with a
    // threshold of 0 or less can match.
    if (Node *node = _node.get()) {
        if (camera == nullptr) return -1;
        const bool perspective = camera->getProjectionType() == Camera::PROJECTION_PERSPECTIVE;
        double distance = 0.0;
        if (perspective) {
            Vec3 centre;
            centre.transformMat4(_localBoundaryCenter, node->getWorldMatrix());
            Vec3 eye;
            if (Node *cameraNode = camera->getNode()) eye = cameraNode->getWorldPosition();
            // Whole units only: any distance below 1 becomes 0, and the division below then gives
            // infinity for a group of nonzero size, which meets the first level's threshold.
            distance = std::trunc(static_cast<double>(Vec3::distance(centre, eye)));
        }
        const Vec3 &scale = node->getWorldScale();
        const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        // The absolute value keeps the size positive when the projection flips the vertical axis.
        const float extent = std::fabs(camera->getMatProj().m[5]) * (largest * _objectSize);
        usage = perspective ? static_cast<float>(static_cast<double>(extent) / (2.0 * distance))
                            : static_cast<float>(static_cast<double>(extent) * 0.5);
    }
    const uint8_t count = getLodCount();
    // The scan stops at the first match, so levels must run from the highest threshold to the
    // lowest; a low one placed first would hide those after it.
    for (uint8_t i = 0; i < count; ++i) {
        const LODData *lod = _lodDataArray[i].get();
        if (lod != nullptr && usage >= lod->getScreenUsagePercentage()) return static_cast<int8_t>(i);
    }
    return -1;
}

// ---- LodStateCache ------------------------------------------------------------------------------------------------

LodStateCache::LodStateCache(RenderScene *scene) : _scene(scene) {}
LodStateCache::~LodStateCache() = default;

void LodStateCache::registerCamera(Camera *camera) {
    if (camera == nullptr || _scene == nullptr) return;
    // A group without a node has no layer: no camera takes part for its sake.
    for (const auto &group : _scene->getLODGroups()) {
        const Node *node = group ? group->getNode() : nullptr;
        if (node == nullptr) continue;
        const uint32_t layer = node->getLayer();
        // The camera must see every bit of the group's layer. One matching group is enough, since
        // the states of the other groups are added as refresh meets them.
        if ((camera->getVisibility() & layer) == layer) {
            _cameraGroupStates.try_emplace(camera);
            return;
        }
    }
}

void LodStateCache::unregisterCamera(const Camera *camera) {
    _cameraGroupStates.erase(camera);
    // A later camera at the same address must not inherit what this one saw.
    for (auto &[model, cameras] : _modelVisibleCameras) cameras.erase(camera);
}

// The counterpart of registerCamera: whichever of camera and group comes second makes the link.
// The group is queued before its node is checked, so the models of a group without a node are
// still taken at the next refresh.
void LodStateCache::registerLODGroup(LODGroup *group) {
    if (group == nullptr) return;
    _pendingLODGroups.emplace_back(group);
    const Node *node = group->getNode();
    if (node == nullptr || _scene == nullptr) return;
    const uint32_t layer = node->getLayer();
    for (const auto &camera : _scene->getCameras()) {
        if (camera && (camera->getVisibility() & layer) == layer) _cameraGroupStates.try_emplace(camera.get());
    }
}

// Models dropped here are no longer managed, so isCulled stops hiding them from any camera.
void LodStateCache::unregisterLODGroup(const LODGroup *group) {
    if (group == nullptr) return;
    const uint8_t count = group->getLodCount();
    for (uint8_t i = 0; i < count; ++i) {
        if (const LODData *lod = group->getLodDataArray()[i].get()) {
            for (const auto &model : lod->getModels()) _modelVisibleCameras.erase(model.get());
        }
    }
    for (auto &[camera, states] : _cameraGroupStates) states.erase(group);
    if (auto it = _groupLevelModels.find(group); it != _groupLevelModels.end()) {
        // The models taken from the group's levels, including those erased from a level since: the cache lets go
        // of them here, and leaves no entry behind that a later model at the same address would find.
        for (const auto &[level, models] : it->second) {
            for (const auto &model : models) _modelVisibleCameras.erase(model.get());
        }
        _groupLevelModels.erase(it);
    }
    // A group removed before its first refresh is no longer taken at that refresh.
    std::erase_if(_pendingLODGroups, [group](const auto &pending) { return pending.get() == group; });
}

// The model leaves the level lists as well as the visibility map, so the cache keeps no reference
// to it. The group's own LODData is untouched.
void LodStateCache::forgetModel(const Model *model) {
    _modelVisibleCameras.erase(model);
    for (auto &[group, levels] : _groupLevelModels) {
        for (auto &[level, models] : levels) {
            std::erase_if(models, [model](const auto &entry) { return entry.get() == model; });
        }
    }
}

bool LodStateCache::isCulled(const Camera *camera, const Model *model) const {
    // Asked for every model of every camera each frame, also in scenes without a level-of-detail group.
    if (_modelVisibleCameras.empty()) return false;
    auto it = _modelVisibleCameras.find(model);
    if (it == _modelVisibleCameras.end()) return false;
    // A managed model with an empty camera set is culled everywhere, while a model without an
    // entry is never culled here.
    return it->second.count(camera) == 0;
}

// Cameras and groups have to be registered again before the cache manages anything.
void LodStateCache::reset() {
    _modelVisibleCameras.clear();
    _cameraGroupStates.clear();
    _pendingLODGroups.clear();
    _groupLevelModels.clear();
}

// Copies the models of each level into the cache, so a model added to a level later is not seen
// until the group is registered again.
void LodStateCache::takeLevelModels(const LODGroup *group) {
    LevelModels &levels = _groupLevelModels[group];
    const uint8_t count = group->getLodCount();
    for (uint8_t i = 0; i < count; ++i) {
        const LODData *lod = group->getLodDataArray()[i].get();
        if (lod == nullptr) continue;
        for (const auto &model : lod->getModels()) {
            if (!model) continue;
            // The entry starts with no cameras, which hides the model until its level is shown. An
            // existing entry keeps its cameras.
            _modelVisibleCameras.try_emplace(model.get());
            levels[i].push_back(model);
        }
    }
}

// Hides the level from every camera, not just the one that left it, so callers must afterwards
// show the current levels of all cameras again.
void LodStateCache::hideLevel(const LevelModels &levels, uint8_t level) {
    auto it = levels.find(level);
    if (it == levels.end()) return;
    for (const auto &model : it->second) {
        if (auto entry = _modelVisibleCameras.find(model.get()); entry != _modelVisibleCameras.end()) {
            entry->second.clear();
        }
    }
}

void LodStateCache::hideAll(const LevelModels &levels) {
    for (const auto &[level, models] : levels) hideLevel(levels, level);
}

// Only models the cache still manages gain the camera: a model it was told to forget stays forgotten.
void LodStateCache::show(const LevelModels &levels, uint8_t level, const Camera *camera) {
    auto it = levels.find(level);
    if (it == levels.end()) return;
    for (const auto &model : it->second) {
        if (!showsModel(model.get())) continue;
        if (auto entry = _modelVisibleCameras.find(model.get()); entry != _modelVisibleCameras.end()) {
            entry->second.insert(camera);
        }
    }
}

// Works in three steps: recompute the level of each camera where something moved, hide what was
// left, then show every camera's current level. The last step covers unchanged cameras too,
// because hiding clears whole sets.
void LodStateCache::refreshUnlocked(LODGroup *group, const LevelModels &levels) {
    bool changed = false;
    const uint32_t groupMoved = movedFlags(group->getNode());
    for (auto &[camera, states] : _cameraGroupStates) {
        LODCameraState &state = states[group];
        const uint32_t cameraMoved = movedFlags(camera->getNode());
        // Neither side moved and no update is owed, so the stored level still holds.
        if (cameraMoved == 0 && groupMoved == 0 && !state.needsUpdate) continue;
        state.needsUpdate = false;
        const int8_t level = group->getVisibleLODLevel(camera);
        if (level != state.level) {
            state.previousLevel = state.level;
            state.level = level;
            changed = true;
        }
    }
    // A lock change may have left any level visible, so all are hidden and the current ones shown,
    // even if no camera changed level.
    if (group->isLockLevelChanged()) {
        group->resetLockChangeFlag();
        hideAll(levels);
    } else if (!changed) {
        return;
    } else {
        for (auto &[camera, states] : _cameraGroupStates) {
            const LODCameraState &state = states[group];
            // Say camera A is at level 1 and camera B goes from 1 to 2: hiding level 1 for B also
            // drops A, and the loop below puts A back.
            if (state.previousLevel != state.level && state.previousLevel >= 0) {
                hideLevel(levels, static_cast<uint8_t>(state.previousLevel));
            }
        }
    }
    for (auto &[camera, states] : _cameraGroupStates) {
        const LODCameraState &state = states[group];
        // Level -1 means the group is too small for any level, so this camera sees none of its
        // models.
        if (state.level >= 0) show(levels, static_cast<uint8_t>(state.level), camera);
    }
}

void LodStateCache::refreshLocked(LODGroup *group, const LevelModels &levels) {
    if (movedFlags(group->getNode()) != 0) {
        // Recomputed once the group is unlocked.
        for (auto &[camera, states] : _cameraGroupStates) states[group].needsUpdate = true;
    }
    // Locked levels do not depend on distance, so the sets stand until the lock list changes.
    if (!group->isLockLevelChanged()) return;
    group->resetLockChangeFlag();
    hideAll(levels);
    // Several levels may be locked at once, and each is shown to every registered camera. A locked
    // level without models is passed over.
    for (const uint8_t level : group->lockedLevels()) {
        for (const auto &[camera, states] : _cameraGroupStates) show(levels, level, camera);
    }
}

void LodStateCache::refresh() {
    // Must come before the loop over the groups: a new group's models need their entries before a
    // level can be shown.
    for (const auto &group : _pendingLODGroups) takeLevelModels(group.get());
    _pendingLODGroups.clear();
    if (_scene == nullptr) return;

    static const LevelModels kNoLevels;
    for (const auto &group : _scene->getLODGroups()) {
        // A disabled group is skipped whole, so its models keep the visibility they last had.
        if (!group || !group->isEnabled()) continue;
        auto it = _groupLevelModels.find(group.get());
        // A group whose models were not taken still has its camera levels tracked; the empty map
        // just gives nothing to show or hide.
        const LevelModels &levels = it != _groupLevelModels.end() ? it->second : kNoLevels;
        if (group->isLocked()) {
            refreshLocked(group.get(), levels);
        } else {
            refreshUnlocked(group.get(), levels);
        }
    }
}

} // namespace qz::scene
