#pragma once

// A model of the scene and model tests: one sub-model on its own node, in a render scene.

#include "assets/RenderingSubMesh.h"
#include "base/RefCounted.h"
#include "math/Vec3.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"

namespace qz::test {

// A sub-mesh of one triangle: three RGB32F positions in a vertex buffer of its own on the device, and `indices` as
// its index buffer when given.
inline IntrusivePtr<RenderingSubMesh> triangleSubMesh(gfx::Device &device, gfx::Buffer *indices = nullptr) {
    IntrusivePtr<gfx::Buffer> vertices(
        device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 36, 12}));
    return new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGB32F}},
                                gfx::PrimitiveMode::TRIANGLE_LIST, indices);
}

// An enabled model following `node`, one sub-model of the material on the sub-mesh; not in a scene yet.
inline IntrusivePtr<scene::Model> modelOn(Node *node, RenderingSubMesh *subMesh, Material *material) {
    IntrusivePtr<scene::Model> model(new scene::Model());
    model->setNode(node);
    model->setTransform(node);
    model->initSubModel(0, subMesh, material);
    model->setEnabled(true);
    return model;
}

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
