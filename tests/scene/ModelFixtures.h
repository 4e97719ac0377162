#pragma once

// A model of the scene and model tests: one sub-model on its own node, in a render scene.

#include "assets/RenderingSubMesh.h"
#include "base/RefCounted.h"
#include "math/Vec3.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"

namespace qz::test {

// A model in the scene following a new node at `position`, one sub-model of the material on the sub-mesh; bounds
// of a box reaching `boundsHalfSize` from the node on each axis when that is above 0 (none otherwise), and enabled
// when `enabled`, both before it joins the scene. The model holds its node.
inline IntrusivePtr<scene::Model> modelOnNewNode(scene::RenderScene &scene, const Vec3 &position,
                                                 RenderingSubMesh *subMesh, Material *material, bool enabled,
                                                 float boundsHalfSize = 0.0F) {
    IntrusivePtr<Node> node(new Node("model-node"));
    node->setPosition(position);
    IntrusivePtr<scene::Model> model(new scene::Model());
    model->setNode(node.get());
    model->setTransform(node.get());
    model->initSubModel(0, subMesh, material);
    if (boundsHalfSize > 0.0F) {
        model->createBoundingShape(Vec3(-boundsHalfSize, -boundsHalfSize, -boundsHalfSize),
                                   Vec3(boundsHalfSize, boundsHalfSize, boundsHalfSize));
    }
    if (enabled) model->setEnabled(true);
    scene.addModel(model.get());
    return model;
}

} // namespace qz::test
