/*
 * Each frame, walks the root nodes' trees and turns the draw infos of their entities into an
 * ordered list of batches for the render scenes. Neighbouring draws are joined into one open run,
 * described by the shared _curr fields; generateBatch closes that run and appends a batch, so it
 * has to be called before those fields change. A frame goes through update, then uploadBuffers,
 * then reset, because the latter two use the lists that update filled. Masks cut across the walk:
 * a level opens when the mask is drawn and closes after its children. Batches come from a pool and
 * go back to it in reset.
 */
#include "2d/renderer/Batcher2d.h"

#include <algorithm>
#include <cmath>

#include "2d/renderer/DrawBatch2D.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/StencilManager.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "assets/BuiltinResMgr.h"
#include "assets/RenderingSubMesh.h"
#include "math/Vec3.h"
#include "renderer/core/FrameCount.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Hash.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/Sampler.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"

namespace qz {

namespace {
constexpr uint32_t kTextureBinding = 12;
// The colour writes in writeVertices reach float 8, so its bounds check covers them only while the
// layout holds at least nine floats.
constexpr uint32_t kVertexFloats = sizeof(Render2dLayout) / sizeof(float);

// The threshold is one millionth, scaled up for values above 1: 0.5 is visible, 0.0000005 is not.
// NaN counts as visible, so a broken opacity does not hide a subtree.
bool isVisible(float opacity) {
    return std::isnan(opacity) || std::fabs(opacity) > std::max(1.0F, std::fabs(opacity)) * 0.000001F;
}

// The 2D renderer's entity is the one kind of user data a node carries.
RenderEntity *entityOf(Node *node) { return static_cast<RenderEntity *>(node->getUserData()); }

// Gives null for a null material and for one without passes, so a caller that gets a material back
// may read its first pass.
Material *firstPassOwner(Material *material) {
    const auto &passes = material ? material->getPasses() : nullptr;
    return passes && !passes->empty() ? material : nullptr;
}
} // namespace

// The attributes are packed in this order: position in floats 0 to 2, texture coordinates in 3 and
// 4, colour in 5 to 8. writeVertices uses these positions as plain numbers, so the two must change
// together.
const std::vector<gfx::Attribute> &Batcher2d::defaultAttributes() {
    static const std::vector<gfx::Attribute> attributes{
        gfx::Attribute{"a_position", gfx::Format::RGB32F, false, 0, false, 0},
        gfx::Attribute{"a_texCoord", gfx::Format::RG32F, false, 0, false, 0},
        gfx::Attribute{"a_color", gfx::Format::RGBA32F, false, 0, false, 0},
    };
    return attributes;
}

Batcher2d::Batcher2d() : Batcher2d(nullptr) {}

Batcher2d::Batcher2d(Root *root) : _root(root ? root : Root::getInstance()) {
    _stencilManager = StencilManager::getInstance();
    if (_root) _device = _root->getDevice();
    _freeBatches.reserve(BATCH_POOL_STEP);
    for (uint32_t i = 0; i < BATCH_POOL_STEP; ++i) _freeBatches.push_back(new scene::DrawBatch2D());
    _batchCount = BATCH_POOL_STEP;
    // _freeIndex points at the last free batch and is -1 when none is left. Slots above it still
    // hold pointers to batches already handed out.
    _freeIndex = static_cast<int32_t>(BATCH_POOL_STEP) - 1;
    _pendingEntities.reserve(100);
}

Batcher2d::~Batcher2d() {
    // Only slots up to _freeIndex are deleted here. The slots above may repeat pointers that are
    // also in _batches, and deleting those too would free them twice.
    for (int32_t i = 0; i <= _freeIndex; ++i) delete _freeBatches[static_cast<size_t>(i)];
    for (scene::DrawBatch2D *batch : _batches) delete batch;
    _freeBatches.clear();
    _batches.clear();
    for (auto &[key, ds] : _descriptorSetCache) ds->destroy();
    _descriptorSetCache.clear();
    if (_maskClearModel) _maskClearModel->destroy();
    _maskClearModel = nullptr;
    if (_maskClearSubMesh) _maskClearSubMesh->destroy();
    _maskClearSubMesh = nullptr;
    _maskClearMaterial = nullptr;
}

bool Batcher2d::initialize() {
    _isInit = true;
    return true;
}

gfx::Device *Batcher2d::device() {
    // Looked up on demand, as there may have been no root, or no device, at construction. A null
    // result is not final: the next call tries again.
    if (_device == nullptr) {
        Root *root = Root::getInstance();
        _device = root ? root->getDevice() : nullptr;
    }
    return _device;
}

uint32_t Batcher2d::frameStamp() const { return pipeline::getTotalFrames(); }

void Batcher2d::syncRootNodesToNative(std::vector<Node *> &&rootNodes) { _rootNodes = std::move(rootNodes); }

void Batcher2d::syncMeshBuffersToNative(uint16_t accId, std::vector<UIMeshBuffer *> &&buffers) {
    _meshBuffersMap[accId] = std::move(buffers);
}

UIMeshBuffer *Batcher2d::getMeshBuffer(uint16_t accId, uint16_t bufferId) {
    auto it = _meshBuffersMap.find(accId);
    if (it == _meshBuffersMap.end() || bufferId >= it->second.size()) return nullptr;
    return it->second[bufferId];
}

// ---- the frame -------------------------------------------------------------------------------------------------

void Batcher2d::update() {
    for (Node *rootNode : _rootNodes) {
        if (rootNode == nullptr) continue;
        // Batches from this index on belong to the current root, so they alone are added to its
        // render scene.
        const size_t first = _batches.size();
        walk(rootNode, 1.0F, false);
        if (sorting2DCount > 0) flushSortedEntities();
        // The last run is still open when the walk ends. It must be closed before the batches are
        // handed over, or its batch would land in the next root's range.
        generateBatch(_currEntity, _currDrawInfo);
        Scene *nodeScene = rootNode->getScene();
        scene::RenderScene *renderScene = nodeScene ? nodeScene->getRenderScene() : nullptr;
        // Without a render scene the batches are not shown, but they stay in _batches and reset
        // still returns them to the pool.
        if (renderScene == nullptr) continue;
        for (size_t i = first; i < _batches.size(); ++i) renderScene->addBatch(_batches[i]);
    }
    resetRenderStates();
}

void Batcher2d::uploadBuffers() {
    if (_batches.empty()) return;
    // Draw infos with their own mesh buffers are not reached through _meshBuffersMap, so
    // generateBatch lists them for upload here.
    for (RenderDrawInfo *drawInfo : _meshRenderDrawInfos) drawInfo->uploadBuffers();
    for (auto &[accId, buffers] : _meshBuffersMap) {
        for (UIMeshBuffer *buffer : buffers) {
            if (buffer == nullptr) continue;
            buffer->uploadBuffers();
            buffer->reset();
        }
    }
}

void Batcher2d::reset() {
    for (scene::DrawBatch2D *batch : _batches) {
        // Cleared before going back to the pool, because allocateBatch hands batches out as they
        // are.
        batch->clear();
        freeBatch(batch);
    }
    _batches.clear();
    _meshRenderDrawInfos.clear();
    _currMeshBuffer = nullptr;
    _indexStart = 0;
    _currHash = 0;
    _currLayer = 0;
    _currMaterial = nullptr;
    _currTexture = nullptr;
    _currSampler = nullptr;
    // Stencil levels never outlive the frame that opened them.
    _stencilManager->setMaskStackSize(0);
    _stencilManager->setStage(StencilStage::DISABLED);
}

// Forgets the open run without emitting it, so callers run generateBatch first. The hash, mesh
// buffer and _indexStart are kept; with the current material null, a component that has a material
// cannot join the old run.
void Batcher2d::resetRenderStates() {
    _currEntity = nullptr;
    _currDrawInfo = nullptr;
    _currMaterial = nullptr;
    _currTexture = nullptr;
    _currSampler = nullptr;
    _currSamplerHash = 0;
    _currLayer = 0;
    _currIndexCount = 0;
}

// ---- the walk --------------------------------------------------------------------------------------------------

void Batcher2d::walk(Node *node, float parentOpacity, bool parentColorDirty) {
    // An inactive node ends the walk for its whole subtree and keeps its colour flag for the time
    // it is active again.
    if (!node->isActiveInHierarchy()) return;
    RenderEntity *entity = entityOf(node);
    const bool colorDirty = node->_isColorDirty() || parentColorDirty;
    // Opacity multiplies down the tree: a local 0.5 under a parent of 0.8 with an entity alpha of
    // 0.5 gives 0.2.
    const float opacity = node->_getLocalOpacity() * parentOpacity * (entity ? entity->getColorAlpha() : 1.0F);
    node->_setFinalOpacity(opacity);
    const bool sorting = sorting2DCount > 0;

    // Only a node with an entity cuts off its subtree when invisible; a plain node is walked on.
    // The return comes before any mask level is opened, so there is none to close.
    if (entity != nullptr && !isVisible(opacity)) {
        if (colorDirty) node->_setColorDirty(false);
        return;
    }
    const bool enabled = entity != nullptr && entity->getEnabled();
    if (enabled) {
        if (colorDirty) {
            entity->setOpacity(opacity);
            entity->setColorDirty(true);
        }
        if (sorting) {
            // What was queued before a mask lies outside it. It is drawn and its run closed first,
            // or sorting could move it in among the masked content.
            if (entity->getIsMask()) {
                flushSortedEntities();
                generateBatch(_currEntity, _currDrawInfo);
                resetRenderStates();
            }
            _pendingEntities.push_back(entity);
        } else {
            processEntity(entity, node);
        }
    }

    if (entity == nullptr || entity->getRenderEntityType() != RenderEntityType::DYNAMIC_NO_WALK) {
        // An enabled entity passes on its stored opacity, which was refreshed above only if the
        // colour was dirty. A disabled one passes on the product just computed.
        const float childOpacity = enabled ? entity->getOpacity() : opacity;
        // By index: the list is read afresh at each step.
        const std::vector<IntrusivePtr<Node>> &children = node->getChildren();
        // The dirty state goes down with the call, so a change on one node recolours all
        // descendants walked below it although only that node was flagged.
        for (size_t i = 0; i < children.size(); ++i) walk(children[i].get(), childOpacity, colorDirty);
    }
    if (colorDirty) node->_setColorDirty(false);

    if (enabled && entity->getIsMask()) {
        // Entities still queued belong inside the mask, so they must be processed before its
        // levels are closed.
        if (sorting) flushSortedEntities();
        if (_stencilManager->getMaskStackSize() != 0) closeMaskLevels(entity);
    }
}

void Batcher2d::flushSortedEntities() {
    if (_pendingEntities.empty()) return;
    // A stable sort keeps tree order among equal priorities: A(1), B(0), C(1) becomes B, A, C.
    std::stable_sort(_pendingEntities.begin(), _pendingEntities.end(),
                     [](const RenderEntity *a, const RenderEntity *b) { return a->getPriority() < b->getPriority(); });
    // Processing may walk sub-nodes that add to the list: work on the sorted entities taken out of it.
    std::vector<RenderEntity *> entities;
    entities.swap(_pendingEntities);
    for (RenderEntity *entity : entities) processEntity(entity, entity->getNode());
    entities.clear();
    // Hands the emptied vector back so its capacity is reused. If a nested walk queued new
    // entities, the list is left alone, as a swap would drop them.
    if (_pendingEntities.empty()) _pendingEntities.swap(entities);
}

void Batcher2d::processEntity(RenderEntity *entity, Node *node) {
    if (node == nullptr) return;
    const uint32_t count = entity->getRenderDrawInfosSize();
    for (uint32_t i = 0; i < count; ++i) {
        RenderDrawInfo *drawInfo = entity->getRenderDrawInfoAt(i);
        if (drawInfo == nullptr) continue;
        switch (drawInfo->getDrawInfoType()) {
            case RenderDrawInfoType::COMPONENT: processComponent(entity, drawInfo, node); break;
            case RenderDrawInfoType::MODEL: processModel(entity, drawInfo, node); break;
            case RenderDrawInfoType::MIDDLEWARE: processMiddleware(entity, drawInfo, node); break;
            case RenderDrawInfoType::SUB_NODE:
                // A sub-node starts its own walk from here, with this entity's opacity as its
                // parent opacity and no inherited colour change.
                if (drawInfo->getSubNode() != nullptr) walk(drawInfo->getSubNode(), entity->getOpacity(), false);
                break;
            default: break;
        }
    }
    // Cleared only after the loop, since each component draw info checks the flag in
    // writeVertices; clearing it earlier would leave later ones with old colours.
    entity->setColorDirty(false);
}

// Runs once per component or model draw info, so a mask with two of them opens two levels;
// closeMaskLevels relies on the count kept in the entity. A mask whose push is refused takes the
// current stage, like an ordinary entity.
StencilStage Batcher2d::stageForDraw(RenderEntity *entity) {
    if (entity->getIsMask() && pushMask(entity)) return entity->getStencilStage();
    const StencilStage stage = _stencilManager->getStencilStage();
    entity->setStencilStage(stage);
    return stage;
}

void Batcher2d::processComponent(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node) {
    const bool isMeshBuffer = drawInfo->getIsMeshBuffer();
    const uint32_t hash = isMeshBuffer ? 0 : drawInfo->getDataHash();
    // The stage comes before the merge test because opening a mask level closes the current run
    // and resets its state.
    const StencilStage stage = stageForDraw(entity);
    Material *material = drawInfo->getMaterial();
    // A hash of 0 means the draw never merges. Draws with their own mesh buffer get it, and
    // processMiddleware stores it to keep components out of its runs.
    const bool merges =
        hash == _currHash && hash != 0 && material == _currMaterial && stage == _currStencilStage;
    if (!merges) {
        generateBatch(_currEntity, _currDrawInfo);
        UIMeshBuffer *meshBuffer = drawInfo->getMeshBuffer();
        if (!isMeshBuffer && meshBuffer != _currMeshBuffer) {
            _currMeshBuffer = meshBuffer;
            // The run's indices will begin where the buffer currently ends. generateBatch sets the
            // current mesh buffer to null so that this start is read afresh.
            _indexStart = meshBuffer ? meshBuffer->getIndexOffset() : 0;
        }
        _currHash = hash;
        _currMaterial = material;
        _currStencilStage = stage;
        _currLayer = node->getLayer();
        _currEntity = entity;
        _currDrawInfo = drawInfo;
        _currTexture = drawInfo->getTexture();
        _currSampler = drawInfo->getSampler();
        _currSamplerHash = _currSampler ? _currSampler->getHash() : 0;
    }
    // This moves the mesh buffer's index offset forward, so it has to follow generateBatch above.
    // Otherwise the previous batch would count the new indices as its own.
    if (!isMeshBuffer) writeVertices(entity, drawInfo, node);
    // The mask itself is drawn with its own stage; whatever follows takes the enabled stage from
    // the manager until the level closes.
    if (entity->getIsMask()) _stencilManager->setStage(StencilStage::ENABLED);
}

void Batcher2d::writeVertices(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node) {
    ForeignSpan<float> &out = drawInfo->vbBuffer();
    const uint32_t stride = drawInfo->getStride();
    const uint64_t vertexCount = drawInfo->getVbCount();
    // Only vertices whose floats lie wholly inside the data are read or written.
    auto fits = [stride](uint64_t vertex, uint32_t floats, uint32_t size) {
        // With a stride of 9, vertex 3 starts at float 27 and its nine floats need a size of at
        // least 36. The 64-bit vertex number keeps the product from wrapping.
        return vertex * stride + floats <= size;
    };

    if (!drawInfo->getIsVertexPositionInWorld()) {
        // Changed flags count only if they carry the current global version; flags left from an
        // earlier one do not trigger a transform.
        const bool moved = node->getFlagChangedVersion() == Node::getGlobalFlagChangeVersion() &&
                           node->getChangedFlags() != 0;
        if (moved || node->getSharedBlock().dirtyFlag != 0 || drawInfo->getVertDirty()) {
            const Mat4 &world = node->getWorldMatrix();
            const ForeignSpan<float> &local = drawInfo->render2dBuffer();
            for (uint64_t i = 0; i < vertexCount; ++i) {
                if (!fits(i, 3, local.size()) || !fits(i, 3, out.size())) break;
                const float *from = local.data() + i * stride;
                Vec3 position;
                Vec3::transformMat4(Vec3(from[0], from[1], from[2]), world, &position);
                float *to = out.data() + i * stride;
                to[0] = position.x;
                to[1] = position.y;
                to[2] = position.z;
            }
            drawInfo->setVertDirty(false);
        }
    }

    // Colours are written only for fill type 0; vertices of other types keep the colours they
    // have. Alpha is the entity's combined opacity, while red, green and blue come from its
    // attributes, scaled from 0..255 to 0..1.
    if (entity->getColorDirty() && entity->getFillColorType() == 0) {
        const EntityAttrs &attrs = entity->attrs();
        const float r = static_cast<float>(attrs.colorR) / 255.0F;
        const float g = static_cast<float>(attrs.colorG) / 255.0F;
        const float b = static_cast<float>(attrs.colorB) / 255.0F;
        const float a = entity->getOpacity();
        for (uint64_t i = 0; i < vertexCount; ++i) {
            if (!fits(i, kVertexFloats, out.size())) break;
            float *to = out.data() + i * stride;
            to[5] = r;
            to[6] = g;
            to[7] = b;
            to[8] = a;
        }
    }

    UIMeshBuffer *meshBuffer = drawInfo->getMeshBuffer();
    if (meshBuffer == nullptr || meshBuffer->getLayout() == nullptr) return;
    const ForeignSpan<uint16_t> &from = drawInfo->ibBuffer();
    ForeignSpan<uint16_t> &into = drawInfo->iDataBuffer();
    const uint32_t offset = meshBuffer->getIndexOffset();
    // Copy only what the draw's indices hold and what fits behind the offset in the mesh buffer's index data.
    uint32_t count = std::min(drawInfo->getIbCount(), from.size());
    // With offset 90, a size of 96 and 12 indices, only 6 are copied. An offset at or past the end
    // copies nothing, which also keeps the subtraction from wrapping.
    count = offset < into.size() ? std::min(count, into.size() - offset) : 0;
    if (count > 0) std::copy_n(from.data(), count, into.data() + offset);
    // Moves on by the number really copied, because generateBatch takes a run's index count from
    // the difference between offsets.
    meshBuffer->setIndexOffset(offset + count);
}

void Batcher2d::processModel(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node) {
    // Model batches go straight into _batches, so the open run must be emitted first to keep the
    // drawing order.
    generateBatch(_currEntity, _currDrawInfo);
    resetRenderStates();
    const StencilStage stage = stageForDraw(entity);
    if (scene::Model *model = drawInfo->getModel()) appendModelBatches(model, drawInfo->getMaterial(), node, stage);
    if (entity->getIsMask()) _stencilManager->setStage(StencilStage::ENABLED);
}

// Adds one batch per sub-model, drawn with the given material rather than the sub-model's own
// passes. A material without passes adds nothing, and null sub-models are skipped.
void Batcher2d::appendModelBatches(scene::Model *model, Material *material, Node *node, StencilStage stage) {
    if (firstPassOwner(material) == nullptr) return;
    gfx::DepthStencilState *state = _stencilManager->getDepthStencilState(stage, material);
    const uint32_t stateHash = _stencilManager->getStencilHash(stage);
    const uint32_t stamp = frameStamp();
    model->updateTransform(stamp);
    model->updateUBOs(stamp);
    for (const IntrusivePtr<scene::SubModel> &subModel : model->getSubModels()) {
        if (!subModel) continue;
        scene::DrawBatch2D *batch = allocateBatch();
        batch->setVisFlags(node->getLayer());
        batch->setModel(model);
        batch->setInputAssembler(subModel->getInputAssembler());
        batch->setDescriptorSet(subModel->getDescriptorSet());
        batch->fillPass(material, state, stateHash, &subModel->getPatches());
        _batches.push_back(batch);
    }
}

void Batcher2d::processMiddleware(RenderEntity *entity, RenderDrawInfo *drawInfo, Node *node) {
    const uint32_t layer = node->getLayer();
    Material *material = drawInfo->getMaterial();
    // Middleware indices already lie in the mesh buffer, so a run can grow only if they are
    // contiguous: a run starting at 30 with 12 indices accepts a draw starting at 42. Entities
    // using a local descriptor set stay apart, as finishBatch binds that set for a single entity.
    const bool merges = _currDrawInfo != nullptr && _currEntity != nullptr && !entity->getUseLocal() &&
                        !_currEntity->getUseLocal() && drawInfo->getTexture() == _currTexture &&
                        drawInfo->getMeshBuffer() == _currMeshBuffer &&
                        Material::getHash(material) == Material::getHash(_currMaterial) &&
                        drawInfo->getIndexOffset() == _currDrawInfo->getIndexOffset() + _currIndexCount &&
                        layer == _currLayer;
    if (merges) {
        _currIndexCount += drawInfo->getIbCount();
        return;
    }
    generateBatch(_currEntity, _currDrawInfo);
    // Set after generateBatch, which needs the old count and, for a middleware run, resets these
    // fields.
    _currIndexCount = drawInfo->getIbCount();
    _currLayer = layer;
    _currMaterial = material;
    _currTexture = drawInfo->getTexture();
    _currMeshBuffer = drawInfo->getMeshBuffer();
    _currEntity = entity;
    _currDrawInfo = drawInfo;
    _currHash = 0;
}

// ---- batches ---------------------------------------------------------------------------------------------------

void Batcher2d::generateBatch(RenderEntity *entity, RenderDrawInfo *drawInfo) {
    // No draw info means no open run, which lets callers close a run without checking for one.
    if (drawInfo == nullptr) return;
    if (drawInfo->getDrawInfoType() == RenderDrawInfoType::MIDDLEWARE) {
        generateMiddlewareBatch(entity, drawInfo);
        return;
    }
    if (_currMaterial == nullptr) return;
    gfx::InputAssembler *ia = nullptr;
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
    if (drawInfo->getIsMeshBuffer()) {
        ia = drawInfo->requestIA(device());
        indexStart = drawInfo->getIndexOffset();
        indexCount = drawInfo->getIbCount();
        _meshRenderDrawInfos.push_back(drawInfo);
    } else {
        UIMeshBuffer *meshBuffer = drawInfo->getMeshBuffer();
        if (meshBuffer == nullptr) return;
        meshBuffer->setDirty(true);
        ia = meshBuffer->requireFreeIA(device());
        if (ia == nullptr) return;
        const uint32_t indexOffset = meshBuffer->getIndexOffset();
        indexStart = _indexStart;
        // A run begun at index 30 with the buffer now at 48 draws 18 indices. If the offset has
        // moved back behind the start, the count is 0 instead of a wrapped number.
        indexCount = indexOffset >= _indexStart ? indexOffset - _indexStart : 0;
        _indexStart = indexOffset;
    }
    _currMeshBuffer = nullptr;
    if (ia == nullptr) return;
    // The run keeps the stage stored in its first entity, since the manager may have moved to
    // another stage by the time the run is closed.
    const StencilStage stage = entity ? entity->getStencilStage() : _stencilManager->getStencilStage();
    scene::DrawBatch2D *batch = allocateBatch();
    batch->setVisFlags(_currLayer);
    batch->setInputAssembler(ia);
    batch->setFirstIndex(indexStart);
    batch->setIndexCount(indexCount);
    finishBatch(batch, _currMaterial, stage, entity, drawInfo);
}

void Batcher2d::generateMiddlewareBatch(RenderEntity *entity, RenderDrawInfo *drawInfo) {
    const uint32_t count = _currIndexCount;
    UIMeshBuffer *meshBuffer = drawInfo->getMeshBuffer();
    gfx::InputAssembler *ia = nullptr;
    if (meshBuffer != nullptr) {
        const uint64_t end = static_cast<uint64_t>(drawInfo->getIndexOffset()) + count;
        // Moves the offset past the middleware's indices, never back, so components that follow
        // append behind them. The end is computed in 64 bits and capped to avoid wrapping.
        if (meshBuffer->getIndexOffset() < end) meshBuffer->setIndexOffset(static_cast<uint32_t>(std::min<uint64_t>(end, 0xFFFFFFFFU)));
        meshBuffer->setDirty(true);
        ia = meshBuffer->requireFreeIA(device());
    }
    if (ia != nullptr) {
        scene::DrawBatch2D *batch = allocateBatch();
        batch->setVisFlags(_currLayer);
        batch->setInputAssembler(ia);
        batch->setFirstIndex(drawInfo->getIndexOffset());
        batch->setIndexCount(count);
        finishBatch(batch, drawInfo->getMaterial(), _stencilManager->getStencilStage(), entity, drawInfo);
    }
    resetRenderStates();
    _currMeshBuffer = nullptr;
}

void Batcher2d::finishBatch(scene::DrawBatch2D *batch, Material *material, StencilStage stage, RenderEntity *entity,
                            RenderDrawInfo *drawInfo) {
    // The batch has left the pool already, so it must either enter _batches or be returned here;
    // otherwise it would leak.
    if (firstPassOwner(material) == nullptr) {
        batch->clear();
        freeBatch(batch);
        return;
    }
    gfx::DepthStencilState *state = _stencilManager->getDepthStencilState(stage, material);
    batch->fillPass(material, state, _stencilManager->getStencilHash(stage));
    scene::Pass *firstPass = (*material->getPasses())[0].get();
    gfx::DescriptorSetLayout *localLayout = firstPass->getLocalSetLayout();
    if (entity != nullptr && entity->getUseLocal()) {
        drawInfo->updateLocalDescriptorSet(entity->getRenderTransform(), localLayout);
        batch->setDescriptorSet(drawInfo->getLocalDes() ? drawInfo->getLocalDes()->ds.get() : nullptr);
    } else {
        // A component run binds the texture and sampler recorded when it began; middleware takes
        // them from its draw info, as processMiddleware does not record a sampler.
        gfx::Texture *texture = drawInfo->getDrawInfoType() == RenderDrawInfoType::MIDDLEWARE ? drawInfo->getTexture()
                                                                                               : _currTexture;
        gfx::Sampler *sampler = drawInfo->getDrawInfoType() == RenderDrawInfoType::MIDDLEWARE ? drawInfo->getSampler()
                                                                                               : _currSampler;
        batch->setDescriptorSet(getDescriptorSet(texture, sampler, localLayout));
    }
    _batches.push_back(batch);
}

scene::DrawBatch2D *Batcher2d::allocateBatch() {
    if (_freeIndex < 0) {
        // Overwriting the slots loses nothing: with the pool empty, every pointer in them belongs
        // to a batch already handed out. The new vector may be shorter than the old one, and
        // freeBatch grows it again.
        _freeBatches.assign(BATCH_POOL_STEP, nullptr);
        for (uint32_t i = 0; i < BATCH_POOL_STEP; ++i) _freeBatches[i] = new scene::DrawBatch2D();
        _batchCount += BATCH_POOL_STEP;
        _freeIndex = static_cast<int32_t>(BATCH_POOL_STEP) - 1;
    }
    return _freeBatches[static_cast<size_t>(_freeIndex--)];
}

void Batcher2d::freeBatch(scene::DrawBatch2D *batch) {
    ++_freeIndex;
    if (static_cast<size_t>(_freeIndex) >= _freeBatches.size()) {
        _freeBatches.push_back(batch);
    } else {
        _freeBatches[static_cast<size_t>(_freeIndex)] = batch;
    }
}

// The key mixes the texture's address with the sampler's hash; a null part is left out, so two
// nulls give 2. releaseDescriptorSetCache must be given the same pair to find the entry.
uint32_t Batcher2d::descriptorSetKey(gfx::Texture *texture, gfx::Sampler *sampler) {
    uint32_t key = 2;
    if (texture != nullptr) key = gfx::hashCombine(key, gfx::hashValueOf(static_cast<const void *>(texture)));
    if (sampler != nullptr) key = gfx::hashCombine(key, sampler->getHash());
    return key;
}

gfx::DescriptorSet *Batcher2d::getDescriptorSet(gfx::Texture *texture, gfx::Sampler *sampler,
                                                gfx::DescriptorSetLayout *layout) {
    const uint32_t key = descriptorSetKey(texture, sampler);
    if (auto it = _descriptorSetCache.find(key); it != _descriptorSetCache.end()) {
        // Bound again on a hit, because the key knows a texture only by its address and cannot
        // tell a new object there from an earlier one.
        if (texture != nullptr && sampler != nullptr) {
            it->second->bindTexture(kTextureBinding, texture, 0);
            it->second->bindSampler(kTextureBinding, sampler, 0);
            it->second->forceUpdate();
        }
        return it->second.get();
    }
    gfx::Device *dev = device();
    // Nothing is cached on this path, so a later call with a device and layout can still create
    // the set.
    if (dev == nullptr || layout == nullptr) return nullptr;
    IntrusivePtr<gfx::DescriptorSet> ds = dev->createDescriptorSet(gfx::DescriptorSetInfo{layout});
    if (texture != nullptr && sampler != nullptr) {
        ds->bindTexture(kTextureBinding, texture, 0);
        ds->bindSampler(kTextureBinding, sampler, 0);
    }
    ds->update();
    _descriptorSetCache.emplace(key, ds);
    return ds.get();
}

void Batcher2d::releaseDescriptorSetCache(gfx::Texture *texture, gfx::Sampler *sampler) {
    auto it = _descriptorSetCache.find(descriptorSetKey(texture, sampler));
    if (it == _descriptorSetCache.end()) return;
    it->second->destroy();
    _descriptorSetCache.erase(it);
}

// ---- masks -----------------------------------------------------------------------------------------------------

void Batcher2d::createClearModel() {
    if (_maskClearMade) return;
    gfx::Device *dev = device();
    if (dev == nullptr) return;
    // Set only once a device exists, so an early call is repeated later. After that the model is
    // built once, even if the builtin material was not found.
    _maskClearMade = true;
    if (BuiltinResMgr *builtins = BuiltinResMgr::getInstance()) {
        _maskClearMaterial = dynamic_cast<Material *>(builtins->getAsset("default-clear-stencil"));
    }
    _maskClearModel = new scene::Model();
    _maskClearModel->initialize();
    IntrusivePtr<gfx::Buffer> vertices = dev->createBuffer(gfx::BufferInfo{
        gfx::BufferUsageBit::VERTEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE, 48, 12});
    // Four corners spanning -1 to 1 in x and y, three floats each: 4 x 12 bytes fill the 48-byte
    // buffer.
    const float corners[12] = {-1.0F, -1.0F, 0.0F, 1.0F, -1.0F, 0.0F, -1.0F, 1.0F, 0.0F, 1.0F, 1.0F, 0.0F};
    vertices->update(corners, sizeof(corners));
    IntrusivePtr<gfx::Buffer> indices = dev->createBuffer(gfx::BufferInfo{
        gfx::BufferUsageBit::INDEX | gfx::BufferUsageBit::TRANSFER_DST, gfx::MemoryUsageBit::DEVICE, 12, 2});
    // The triangles share the edge between corners 1 and 2 but wind in opposite directions, so a
    // material that culls one face would lose half the quad.
    const uint16_t quad[6] = {0, 2, 1, 2, 1, 3};
    indices->update(quad, sizeof(quad));
    _maskClearSubMesh = new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGB32F}},
                                             gfx::PrimitiveMode::TRIANGLE_LIST, indices.get());
    _maskClearSubMesh->setSubMeshIdx(0);
    if (_maskClearMaterial) _maskClearModel->initSubModel(0, _maskClearSubMesh.get(), _maskClearMaterial.get());
}

// Opens one level for the mask: the open run is emitted, a clear quad is queued, and the entity is
// left in the enter stage for its own draw. On false no level was opened, though the run has still
// been closed.
bool Batcher2d::pushMask(RenderEntity *entity) {
    generateBatch(_currEntity, _currDrawInfo);
    resetRenderStates();
    // One stencil bit per level: a level past the last bit is refused, and the mask draws inside the open ones.
    if (_stencilManager->getMaskStackSize() >= StencilManager::MAX_MASK_DEPTH) return false;
    createClearModel();
    Node *node = entity->getNode();
    if (_maskClearModel && node != nullptr) {
        _maskClearModel->setNode(node);
        _maskClearModel->setTransform(node);
    }
    // The level is counted before the clear batch is built, so the stencil manager already works
    // at the new depth when asked for its state and hash.
    _stencilManager->setMaskStackSize(_stencilManager->getMaskStackSize() + 1);
    entity->setOpenedMaskLevels(static_cast<uint8_t>(entity->getOpenedMaskLevels() + 1));
    const StencilStage stage = StencilManager::getClearStage(entity);
    if (_maskClearMaterial && _maskClearModel && node != nullptr) {
        appendModelBatches(_maskClearModel.get(), _maskClearMaterial.get(), node, stage);
    }
    // Has to come after the clear batch, because stageForDraw reads the entity's stage next and
    // uses it for the mask's shape.
    StencilManager::setEnterStage(entity);
    return true;
}

void Batcher2d::closeMaskLevels(RenderEntity *entity) {
    if (!entity->getIsMask()) return;
    // Content drawn inside the mask may still be in the open run and has to be emitted before the
    // levels drop.
    generateBatch(_currEntity, _currDrawInfo);
    resetRenderStates();
    uint32_t opened = entity->getOpenedMaskLevels();
    entity->setOpenedMaskLevels(0);
    if (opened == 0) return;
    // Closes only the levels this entity opened: with 2 opened on a stack of 3, one stays and the
    // stage remains enabled. The stack check keeps the size from going below zero.
    while (opened-- > 0 && _stencilManager->getMaskStackSize() != 0) {
        _stencilManager->setMaskStackSize(_stencilManager->getMaskStackSize() - 1);
    }
    _stencilManager->setStage(_stencilManager->getMaskStackSize() > 0 ? StencilStage::ENABLED
                                                                       : StencilStage::DISABLED);
}

void Batcher2d::handlePostRender(RenderEntity *entity) {
    // If the walk has closed this mask already, its count is 0, so a second call leaves the stack
    // and stage as they are.
    if (entity != nullptr) closeMaskLevels(entity);
}

} // namespace qz
