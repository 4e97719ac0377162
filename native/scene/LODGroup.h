#pragma once

// Level of detail: a group lists its levels (a screen-usage threshold and the models of that level, finest
// first) and picks, for a camera, the first level its estimated screen usage reaches; scripts may lock a group to
// fixed levels. Each render scene's LOD state cache works out once per frame, for every LOD-managed model, the
// cameras that see it; the pipelines ask the scene's isCulledByLod while they build their queues.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/RefCounted.h"
#include "math/Vec3.h"

namespace qz {
class Node;
}

namespace qz::scene {

class Camera;
class Model;
class RenderScene;

class LODData : public RefCounted {
public:
    LODData();
    ~LODData() override;

    float getScreenUsagePercentage() const { return _screenUsagePercentage; }
    void setScreenUsagePercentage(float value) { _screenUsagePercentage = value; }
    // An entry may be empty (a null model added).
    const std::vector<IntrusivePtr<Model>> &getModels() const { return _models; }
    void addModel(Model *model);
    // The first entry that is `model` (for null, the first empty entry); nothing when there is none.
    void eraseModel(Model *model);
    void clearModels();

private:
    float _screenUsagePercentage{1.0F};
    std::vector<IntrusivePtr<Model>> _models;
};

class LODGroup : public RefCounted {
public:
    LODGroup();
    ~LODGroup() override;

    // Level indices are 8-bit: the count reads modulo 256, index arguments are taken modulo 256.
    uint8_t getLodCount() const { return static_cast<uint8_t>(_lodDataArray.size()); }
    // An entry may be empty (a null level given); an empty level never qualifies and shows no models.
    const std::vector<IntrusivePtr<LODData>> &getLodDataArray() const { return _lodDataArray; }
    void insertLOD(uint32_t index, LODData *lod);
    void updateLOD(uint32_t index, LODData *lod);
    void eraseLOD(uint32_t index);
    void clearLODs();

    void lockLODLevels(const std::vector<int32_t> &levels);
    std::vector<uint8_t> getLockedLODLevels() const { return _lockedLevels; }
    const std::vector<uint8_t> &lockedLevels() const { return _lockedLevels; }
    bool isLocked() const { return !_lockedLevels.empty(); }
    bool isLockLevelChanged() const { return _lockLevelChanged; }
    void resetLockChangeFlag() { _lockLevelChanged = false; }

    // The level that suits the camera: the first whose threshold the group's screen usage reaches, -1 for none.
    // Without a node the usage is 0; with a node but no camera no level qualifies.
    int8_t getVisibleLODLevel(const Camera *camera) const;

    void attachToScene(RenderScene *scene) { _scene = scene; }
    void detachFromScene() { _scene = nullptr; }
    RenderScene *getScene() const { return _scene; }

    Node *getNode() const { return _node.get(); }
    void setNode(Node *node);
    const Vec3 &getLocalBoundaryCenter() const { return _localBoundaryCenter; }
    Vec3 &localBoundaryCenter() { return _localBoundaryCenter; }
    void setLocalBoundaryCenter(const Vec3 &value) { _localBoundaryCenter = value; }
    float getObjectSize() const { return _objectSize; }
    void setObjectSize(float value) { _objectSize = value; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) { _enabled = value; }

private:
    std::vector<IntrusivePtr<LODData>> _lodDataArray;
    std::vector<uint8_t> _lockedLevels;
    IntrusivePtr<Node> _node;
    RenderScene *_scene{nullptr};
    Vec3 _localBoundaryCenter;
    float _objectSize{1.0F};
    bool _enabled{true};
    bool _lockLevelChanged{false};
};

struct LODCameraState {
    int8_t level{-1};
    int8_t previousLevel{-1};
    bool needsUpdate{true};
};

// Which cameras see each LOD-managed model, rebuilt by `refresh` once per frame from the scene's cameras and LOD
// groups. The cache holds references to the groups waiting for their first refresh and to the models of the level
// lists it took from them, so none of them goes while the cache can still reach it; removing a group, camera or
// model from the scene erases every entry naming it.
class LodStateCache : public RefCounted {
public:
    explicit LodStateCache(RenderScene *scene);
    ~LodStateCache() override;

    void registerCamera(Camera *camera);
    void unregisterCamera(const Camera *camera);
    void registerLODGroup(LODGroup *group);
    void unregisterLODGroup(const LODGroup *group);
    void forgetModel(const Model *model);
    void refresh();
    // False for a model no LOD group manages; otherwise true unless the camera sees it.
    bool isCulled(const Camera *camera, const Model *model) const;
    void reset();

    // For inspection.
    bool isManaged(const Model *model) const { return _modelVisibleCameras.count(model) != 0; }
    // Whether any model is managed, that is whether isCulled may be true for any.
    bool managesAny() const { return !_modelVisibleCameras.empty(); }
    bool takesPart(const Camera *camera) const { return _cameraGroupStates.count(camera) != 0; }
    size_t pendingCount() const { return _pendingLODGroups.size(); }
    bool hasLevelModels(const LODGroup *group) const { return _groupLevelModels.count(group) != 0; }

private:
    using CameraSet = std::unordered_set<const Camera *>;
    using GroupStates = std::unordered_map<const LODGroup *, LODCameraState>;
    using LevelModels = std::unordered_map<uint8_t, std::vector<IntrusivePtr<Model>>>;

    void takeLevelModels(const LODGroup *group);
    void hideLevel(const LevelModels &levels, uint8_t level);
    void hideAll(const LevelModels &levels);
    void show(const LevelModels &levels, uint8_t level, const Camera *camera);
    void refreshUnlocked(LODGroup *group, const LevelModels &levels);
    void refreshLocked(LODGroup *group, const LevelModels &levels);

    std::unordered_map<const Model *, CameraSet> _modelVisibleCameras;
    std::unordered_map<const Camera *, GroupStates> _cameraGroupStates;
    std::vector<IntrusivePtr<LODGroup>> _pendingLODGroups;
    std::unordered_map<const LODGroup *, LevelModels> _groupLevelModels;
    RenderScene *_scene{nullptr};
};

} // namespace qz::scene
