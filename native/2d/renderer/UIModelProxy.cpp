/*
 * Keeps a scene model in step with the dynamic draw infos of a node's entity, pairing sub-models
 * and draw infos by index. initModel() has to come first; activeSubModels() then creates the
 * missing sub-models with their device buffers, and uploadData() fills those buffers and sets the
 * counts to draw. clear() zeroes the counts but keeps the buffers, while destroy() drops the model
 * and its meshes. Apart from that path, attachDrawInfo() hands out models collected through
 * updateModels() instead of the proxy's own.
 */
#include "2d/renderer/UIModelProxy.h"

#include <algorithm>

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/RenderingSubMesh.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Root.h"
#include "scene/SubModel.h"

namespace qz {

namespace {
constexpr uint32_t kMaxVertices = 65535;
// Room for 131070 indices of 2 bytes each. Like the vertex capacity, this is just the size at
// creation, since uploadData() resizes both buffers to the data.
constexpr uint32_t kIndexBufferBytes = 262140;
} // namespace

UIModelProxy::UIModelProxy() {
    Root *root = Root::getInstance();
    // Without a root there is no device, and activeSubModels() then creates nothing.
    _device = root ? root->getDevice() : nullptr;
    // The attributes take 12 + 16 + 4 = 32 bytes, which must stay equal to VERTEX_STRIDE because
    // the buffers are created and resized by that stride.
    _attributes = {
        gfx::Attribute{"a_position", gfx::Format::RGB32F, false, 0, false, 0},
        gfx::Attribute{"a_color", gfx::Format::RGBA32F, false, 0, false, 0},
        gfx::Attribute{"a_dist", gfx::Format::R32F, false, 0, false, 0},
    };
}

UIModelProxy::~UIModelProxy() { destroy(); }

// Null when there is no node or its user data is not a RenderEntity; callers treat both as nothing
// to do.
RenderEntity *UIModelProxy::entity() const {
    return _node ? dynamic_cast<RenderEntity *>(_node->getUserData()) : nullptr;
}

void UIModelProxy::initModel(Node *node) {
    _model = new scene::Model();
    _model->initialize();
    _model->setNode(node);
    _model->setTransform(node);
    _node = node;
}

void UIModelProxy::activeSubModels() {
    RenderEntity *owner = entity();
    if (!_model || owner == nullptr || _device == nullptr) return;
    const auto &drawInfos = owner->getDynamicRenderDrawInfos();
    // Starting at the current sub-model count makes repeated calls add just what is missing: with
    // 2 sub-models and 5 draw infos, indices 2, 3 and 4 are created.
    for (size_t i = _model->getSubModels().size(); i < drawInfos.size(); ++i) {
        RenderDrawInfo *drawInfo = drawInfos[i];
        // Stopping here, rather than skipping, keeps sub-model indices contiguous and equal to
        // draw info indices; a later call resumes at this gap.
        if (drawInfo == nullptr) break;
        IntrusivePtr<gfx::Buffer> vertices = _device->createBuffer(
            gfx::BufferInfo{gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST,
                            gfx::MemoryUsageBit::DEVICE, VERTEX_STRIDE * kMaxVertices, VERTEX_STRIDE});
        IntrusivePtr<gfx::Buffer> indices = _device->createBuffer(gfx::BufferInfo{
            gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE, kIndexBufferBytes, 2});
        IntrusivePtr<RenderingSubMesh> subMesh(new RenderingSubMesh({vertices.get()}, _attributes,
                                                                    gfx::PrimitiveMode::TRIANGLE_LIST, indices.get()));
        subMesh->setSubMeshIdx(0);
        _model->initSubModel(static_cast<int32_t>(i), subMesh.get(), drawInfo->getMaterial());
        // Kept so that destroy() can release the mesh explicitly.
        _subMeshes.push_back(subMesh);
    }
}

void UIModelProxy::attachNode(Node *node) {
    _node = node;
    if (_model) {
        _model->setNode(node);
        _model->setTransform(node);
    }
}

void UIModelProxy::attachDrawInfo() {
    RenderEntity *owner = entity();
    if (owner == nullptr) return;
    const auto &drawInfos = owner->getDynamicRenderDrawInfos();
    // Models are matched to draw infos by position, so nothing is attached unless updateModels()
    // was called exactly once per draw info since the last clearing.
    if (drawInfos.size() != _models.size()) return;
    for (size_t i = 0; i < drawInfos.size(); ++i) {
        if (drawInfos[i] && drawInfos[i]->getDrawInfoType() == RenderDrawInfoType::MODEL) {
            drawInfos[i]->setModel(_models[i]);
        }
    }
}

void UIModelProxy::uploadData() {
    RenderEntity *owner = entity();
    if (!_model || owner == nullptr) return;
    const auto &drawInfos = owner->getDynamicRenderDrawInfos();
    const auto &subModels = _model->getSubModels();
    for (size_t i = 0; i < drawInfos.size(); ++i) {
        RenderDrawInfo *drawInfo = drawInfos[i];
        // A draw info without its sub-model has nothing to fill.
        if (drawInfo == nullptr || i >= subModels.size() || !subModels[i]) continue;
        // The draw info's offsets serve as the element counts here. When either is zero the
        // sub-model is left as it was, including the counts of an earlier upload, until clear()
        // resets them.
        const uint32_t vertexCount = drawInfo->getVertexOffset();
        const uint32_t indexCount = drawInfo->getIndexOffset();
        if (vertexCount == 0 || indexCount == 0) continue;
        gfx::InputAssembler *ia = subModels[i]->getInputAssembler();
        RenderingSubMesh *subMesh = subModels[i]->getSubMesh();
        if (ia == nullptr || subMesh == nullptr || subMesh->getVertexBuffers().empty() || !subMesh->getIndexBuffer()) {
            continue;
        }
        gfx::Buffer *vertices = subMesh->getVertexBuffers()[0].get();
        // The buffer must have its new size before the update, which is limited by getSize(): 100
        // vertices give 3200 bytes.
        vertices->resize(vertexCount * VERTEX_STRIDE);
        if (!drawInfo->vDataBuffer().empty()) {
            vertices->update(drawInfo->vDataBuffer().data(), drawInfo->vDataBuffer().bytesWithin(vertices->getSize()));
        }
        ia->setVertexCount(vertexCount);
        gfx::Buffer *indices = subMesh->getIndexBuffer();
        // Indices are 16-bit, so 6 of them need 12 bytes.
        indices->resize(indexCount * 2);
        if (!drawInfo->iDataBuffer().empty()) {
            indices->update(drawInfo->iDataBuffer().data(), drawInfo->iDataBuffer().bytesWithin(indices->getSize()));
        }
        ia->setIndexCount(indexCount);
    }
    // One model carries the sub-models of the whole list, so it goes to the first draw info alone.
    if (!drawInfos.empty() && drawInfos[0] && drawInfos[0]->getDrawInfoType() == RenderDrawInfoType::MODEL) {
        drawInfos[0]->setModel(_model.get());
    }
}

void UIModelProxy::clear() {
    if (!_model) return;
    for (const auto &subModel : _model->getSubModels()) {
        if (!subModel || subModel->getInputAssembler() == nullptr) continue;
        subModel->getInputAssembler()->setVertexCount(0);
        subModel->getInputAssembler()->setIndexCount(0);
    }
}

// The model goes before the sub-meshes its sub-models were built on. Entries of _models are
// borrowed pointers and are merely forgotten. A second call, such as the destructor's after an
// explicit one, finds nothing left to do.
void UIModelProxy::destroy() {
    if (_model) _model->destroy();
    _model = nullptr;
    for (const auto &subMesh : _subMeshes) subMesh->destroy();
    _subMeshes.clear();
    _models.clear();
}

} // namespace qz
