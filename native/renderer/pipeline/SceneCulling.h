#pragma once

// What each camera draws: the visible models, every shadow caster of the scene and, for the forward pipeline,
// the punctual lights that reach the camera's frustum; and per cascade layer the casters inside it. The results
// go to the pipeline's scene data and cascaded-shadow layers, where the queues read them. Main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "math/Vec3.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/pipeline/RenderObject.h"

namespace qz {
class Node;
struct NodeFrameState;
} // namespace qz

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::pipeline {

class RenderPipeline;
class ShadowTransformInfo;

// A camera as culling reads it, through the frustum it culls with (its own or a light's).
struct CullingCameraState {
    uint32_t visibility{0};
    bool hasFrustum{false};
    Vec3 position;
    Vec3 forward;
    // Each plane's normal and distance, left, right, bottom, top, near, far.
    std::array<float, 24> planes{};
};
CullingCameraState cullingStateOf(const scene::Camera *camera, const geometry::Frustum *frustum);
// Compared to the bit, so that a zero of the other sign or a NaN never passes for the value read before.
bool sameCullingState(const CullingCameraState &a, const CullingCameraState &b);

// What culling read of one enabled model: its node's layer, through the node's frame state (none without a node),
// and its world bounds, which scripts may write in place. The layer comes last and the constructor is declared, so
// that a record extending this one puts a field of four bytes in the room left after it.
struct CulledModelRead {
    CulledModelRead() = default;
    const NodeFrameState *state{nullptr};
    const geometry::AABB *bounds{nullptr};
    Vec3 center;
    Vec3 halfExtents;
    uint32_t layer{0};
    // Reads the model's node (none: no layer) and bounds.
    void read(const scene::Model *model);
    // Whether the layer and the bounds still hold the values read, compared to the bit.
    bool stands() const;
};

// Calls `each` on every read in order while it stands, fetching the frame states and bounds of those a few places
// ahead so that their misses overlap (the states lie in sequence, the bounds scattered over the heap). False at the
// first read that no longer stands: what `each` did until then is for the caller to drop.
template <typename Read, typename Each>
bool eachStanding(std::vector<Read> &reads, Each &&each) {
    constexpr size_t kAhead = 8;
    const size_t count = reads.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const CulledModelRead &ahead = reads[i + kAhead];
            if (ahead.state != nullptr) __builtin_prefetch(ahead.state);
            if (ahead.bounds != nullptr) __builtin_prefetch(ahead.bounds);
        }
        Read &read = reads[i];
        if (!static_cast<const CulledModelRead &>(read).stands()) return false;
        each(read);
    }
    return true;
}

// What culling asks of the scene's octree and of the level-of-detail state: by default the render scene's own
// (tests install others). A scene is culled through its octree only when `octreeEnabled` says the scene has an
// enabled one and a query is installed, otherwise model by model; a model is culled by level of detail only when
// `culledByLod` says so.
struct SceneCullingHooks {
    bool (*octreeEnabled)(const scene::RenderScene *scene){nullptr};
    // Appends every enabled model of the scene's tree visible to the camera, with world bounds overlapping the
    // frustum (and casting shadows when `isShadow`); the query joins any worker tasks before it returns.
    void (*octreeQuery)(const scene::RenderScene *scene, const scene::Camera *camera, const geometry::Frustum &frustum,
                        bool isShadow, std::vector<const scene::Model *> &results){nullptr};
    bool (*culledByLod)(const scene::RenderScene *scene, const scene::Camera *camera,
                        const scene::Model *model){nullptr};
};
void setSceneCullingHooks(const SceneCullingHooks &hooks);
const SceneCullingHooks &getSceneCullingHooks();

// What the culling of each camera last found in its scene, so that a frame in which nothing it reads has changed
// takes the same lists again without testing any model. A camera's lists stand while the count of culling changes
// (scene::cullStateRevision) is the one of the walk that made them, the camera's scene, visibility, position,
// forward axis and frustum planes are those it was walked with, and every enabled model's node layer and world
// bounds (which scripts may write in place) hold the values read then. A model without bounds takes its depth from
// its node's world position, read again only when the node's world transform has been written (or marked stale)
// since the depth was taken. Scenes culled through an octree or by level of detail are walked each
// frame. Main thread only; the cameras are compared by address, never reached through it.
class SceneCullingCache {
public:
    // How many cullings took a camera's lists without testing the models, and how many tested them: for tests.
    uint32_t getKeptCount() const { return _keptCount; }
    uint32_t getWalkCount() const { return _walkCount; }
    // Forgets every camera's lists: the next culling of each walks its scene.
    void reset() { _views.clear(); }
    // At most this many cameras are remembered; the one remembered first goes first.
    static constexpr size_t kMaxViews = 8;

    // One enabled model of the scene, in the scene's order: what culling read of it and where it went.
    // The read's node frame state also holds the marks and the count of writes of the node's world transform; the
    // node itself is the model's, which stays while the view stands (setting it is a culling change).
    struct Watched : CulledModelRead {
        float depth;
        const scene::Model *model;
        // Without bounds: the node's count of world writes when `depth` was taken, and whether it was.
        uint32_t worldWrites;
        bool depthTaken;
        bool visible;
        bool castsShadow;
    };
    using CameraState = CullingCameraState;
    struct View {
        const scene::Camera *camera{nullptr};
        const scene::RenderScene *scene{nullptr};
        uint64_t revision{0};
        bool keepable{false};
        // How many of the models the camera sees: the render objects the walk lists for them.
        uint32_t visibleCount{0};
        CameraState state;
        std::vector<Watched> models;
    };

private:
    friend void sceneCulling(const RenderPipeline *pipeline, scene::Camera *camera);

    std::vector<View> _views;
    uint32_t _keptCount{0};
    uint32_t _walkCount{0};
};

// The model with its depth along the camera's forward axis: from its world bounds' centre, else from its node's
// world position; 0 for a model without a node.
RenderObject genRenderObject(const scene::Model *model, const scene::Camera *camera);

// Whether the camera sees the model: its node's layer bits all in the camera's mask, or a visibility flag shared.
bool isModelVisible(const scene::Model *model, const scene::Camera *camera);

// Fills the scene data's render objects and the cascaded layers' caster lists for the camera (updating the
// cascades first when shadow maps are on and the scene has a main light with a node).
void sceneCulling(const RenderPipeline *pipeline, scene::Camera *camera);
// Fills the scene data's valid punctual lights for the camera; baked lights never enter.
void lightCulling(const RenderPipeline *pipeline, scene::Camera *camera);
// Fills the layer's shadow objects from the cascaded layers' remaining casters, dropping the casters that can no
// longer cast and, with optimisation mode 2, those wholly inside this layer from the later layers.
void shadowCulling(const RenderPipeline *pipeline, const scene::Camera *camera, ShadowTransformInfo *layer);

} // namespace qz::pipeline
