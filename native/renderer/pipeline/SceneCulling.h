#pragma once

// What each camera draws: the visible models, every shadow caster of the scene and, for the forward pipeline,
// the punctual lights that reach the camera's frustum; and per cascade layer the casters inside it. The results
// go to the pipeline's scene data and cascaded-shadow layers, where the queues read them. Main thread only.

#include <vector>

#include "renderer/pipeline/RenderObject.h"

namespace qz::geometry {
class Frustum;
} // namespace qz::geometry

namespace qz::scene {
class Camera;
class Model;
class RenderScene;
} // namespace qz::scene

namespace qz::pipeline {

class RenderPipeline;
class ShadowTransformInfo;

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
