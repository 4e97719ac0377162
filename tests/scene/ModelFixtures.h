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

// A model in the scene following a new node at `position`, one sub-model of the material on the sub-mesh; enabled
// before it joins the scene when `enabled`.
inline IntrusivePtr<scene::Model> modelOnNewNode(scene::RenderScene &scene, const Vec3 &position,
                                                 RenderingSubMesh *subMesh, Material *material, bool enabled) {
    IntrusivePtr<Node> node(new Node("model-node"));
    node->setPosition(position);
    IntrusivePtr<scene::Model> model(new scene::Model());
    model->setNode(node.get());
    model->setTransform(node.get());
    model->initSubModel(0, subMesh, material);
    if (enabled) model->setEnabled(true);
    scene.addModel(model.get());
    return model;
}

} // namespace qz::test
