#pragma once

// The render side of one scene: its cameras, lights, LOD groups and this frame's 2D draw batches, the main
// directional light, the LOD state cache and the link to the octree, which the pipelines read each frame. It culls
// nothing itself.

#include <cstdint>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/FrameView.h"
#include "scene/Light.h"
#include "scene/SettingsAttachment.h"

namespace qz {
class Node;
struct NodeFrameState;
} // namespace qz

namespace qz::render {
struct CameraRecord;
class FrameView;
struct LightRecord;
class SceneSettings;
} // namespace qz::render

namespace qz::scene {

class Camera;
class DrawBatch2D;
class LODGroup;
class LodStateCache;
class Model;
class Octree;

struct IRenderSceneInfo {
    std::string name;
};

// A node a ray met and how far along the ray: the node is not held.
struct IRaycastResult {
    qz::Node *node{nullptr};
    float distance{0};
};

class RenderScene : public RefCounted {
public:
    RenderScene();
    ~RenderScene() override;

    bool initialize(const IRenderSceneInfo &info);
    void activate();
    // Updates the lights, then every enabled model's transform, uniforms and place in the octree, and the LOD
    // state. The models are skipped when their last update left nothing that an update would change
    // (UpdateState.h) and no model's node has changed since.
    void update(uint32_t stamp);
    // The stamp a model last updated at `stamp` has now: that of this scene's last update when `stamp` falls
    // between the last walk over every model and that update, since every update in between left the model alone
    // only because it had nothing to change (the model would have been given each of those stamps).
    uint32_t currentStampOf(uint32_t stamp) const {
        return _walked && stamp - _walkedStamp <= _lastStamp - _walkedStamp ? _lastStamp : stamp;
    }
    void destroy();

    uint64_t generateModelId() { return _modelId++; }

    void addModel(Model *model);
    void removeModel(Model *model);
    void removeModels();
    void updateOctree(Model *model);
    void onGlobalPipelineStateChanged();

    void addCamera(Camera *camera);
    void removeCamera(Camera *camera);
    void removeCameras();

    void addLODGroup(LODGroup *group);
    void removeLODGroup(LODGroup *group);
    // True when a LOD group manages the model and picked, for this camera, a level without it.
    bool isCulledByLod(const Camera *camera, const Model *model) const;
    LodStateCache *getLodStateCache() const { return _lodStateCache.get(); }

    void setMainLight(DirectionalLight *light);
    void unsetMainLight(DirectionalLight *light);
    void addDirectionalLight(DirectionalLight *light);
    void removeDirectionalLight(DirectionalLight *light);
    void addSphereLight(SphereLight *light);
    void removeSphereLight(SphereLight *light);
    void removeSphereLights();
    void addSpotLight(SpotLight *light);
    void removeSpotLight(SpotLight *light);
    void removeSpotLights();
    void addPointLight(PointLight *light);
    void removePointLight(PointLight *light);
    void removePointLights();
    void addRangedDirLight(RangedDirectionalLight *light);
    void removeRangedDirLight(RangedDirectionalLight *light);
    void removeRangedDirLights();

    void addBatch(DrawBatch2D *batch) { _batches.push_back(batch); }
    void removeBatches() { _batches.clear(); }

    const std::string &getName() const { return _name; }
    DirectionalLight *getMainLight() const { return _mainLight.get(); }
    Octree *getOctree() const { return _octree.get(); }
    const std::vector<IntrusivePtr<Model>> &getModels() const { return _models; }
    const std::vector<IntrusivePtr<Camera>> &getCameras() const { return _cameras; }
    const std::vector<IntrusivePtr<DirectionalLight>> &getDirectionalLights() const { return _directionalLights; }
    const std::vector<IntrusivePtr<LODGroup>> &getLODGroups() const { return _lodGroups; }
    const std::vector<IntrusivePtr<SphereLight>> &getSphereLights() const { return _sphereLights; }
    const std::vector<IntrusivePtr<SpotLight>> &getSpotLights() const { return _spotLights; }
    const std::vector<IntrusivePtr<PointLight>> &getPointLights() const { return _pointLights; }
    const std::vector<IntrusivePtr<RangedDirectionalLight>> &getRangedDirLights() const { return _rangedDirLights; }
    const std::vector<DrawBatch2D *> &getBatches() const { return _batches; }

private:
    // Takes `model` out of the octree and the level-of-detail state, as it leaves the scene.
    void forgetModel(Model &model);
    std::string _name;
    uint64_t _modelId{0};
    IntrusivePtr<DirectionalLight> _mainLight;
    IntrusivePtr<LodStateCache> _lodStateCache;
    std::vector<IntrusivePtr<Model>> _models;
    std::vector<IntrusivePtr<Camera>> _cameras;
    std::vector<IntrusivePtr<DirectionalLight>> _directionalLights;
    std::vector<IntrusivePtr<LODGroup>> _lodGroups;
    std::vector<IntrusivePtr<SphereLight>> _sphereLights;
    std::vector<IntrusivePtr<SpotLight>> _spotLights;
    std::vector<IntrusivePtr<PointLight>> _pointLights;
    std::vector<IntrusivePtr<RangedDirectionalLight>> _rangedDirLights;
    std::vector<DrawBatch2D *> _batches;
    // The counts read after the last walk over the models, which another walk needs only once one has moved; kept
    // only when every enabled model then was the engine's plain kind, whose update reads nothing else.
    struct WalkCounts {
        uint64_t update{0};
        uint64_t cull{0};
        uint64_t draw{0};
        uint64_t binds{0};
        bool operator==(const WalkCounts &) const = default;
    };
    static WalkCounts currentCounts();
    // Whether the last walk left nothing an update would change but what the models' nodes may say.
    bool walkStillHolds() const;
    // Updates the models whose node has changed flags or a transform marked stale (which a script may mark in
    // place), the others being left as the walk left them.
    void updateMovedModels(uint32_t stamp);
    void walkModels(uint32_t stamp);
    WalkCounts _walkCounts;
    // The enabled models and their nodes' frame states at the walk; they live while the scene holds the models and
    // the models their nodes, and any change to which models or nodes those are moves a count.
    struct WatchedModel {
        const NodeFrameState *state;
        Model *model;
    };
    std::vector<WatchedModel> _watchedModels;
    bool _walkKept{false};
    bool _walked{false};
    bool _occlusionQueriesOn{false}; // as the pipeline reported them at the last update
    uint32_t _walkedStamp{0};
    uint32_t _lastStamp{0};
    // The pipeline scene data's; cleared when that goes first.
    Attachment<Octree> _octree;
};

// Opens the view for a new frame and packs it for these cameras: each camera's record, and once for each scene they
// look at its lights; the environment from the settings (left at its defaults without them).
void publishFrameView(const std::vector<Camera *> &cameras, render::SceneSettings *settings, render::FrameView &view);
// Packs the draw records of the enabled models of each scene the view's cameras look at, once per scene, and sets
// the cameras' ranges of them. Does nothing when the view's draws are packed already.
void packFrameDraws(render::FrameView &view);
// One camera's own fields as publishFrameView packs them (its scene's ranges are left alone).
void packCamera(const Camera &camera, render::CameraRecord &record);
// One light's record as publishFrameView packs it: declared beside the records (renderer/core/FrameView.h).

} // namespace qz::scene
