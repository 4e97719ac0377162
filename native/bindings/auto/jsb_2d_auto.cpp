#include "bindings/auto/jsb_2d_auto.h"

#include <cstring>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "2d/renderer/UIModelProxy.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "renderer/gfx-device/Gfx.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Root.h"

namespace qz {
// A reference to a render entity, for the scripts' renderer lists.
struct RecordedRendererInfo {
    RenderEntity *renderEntity{nullptr};
};
} // namespace qz

// One 2D vertex: its fields reach script as views of the record's own vectors.
template <>
struct jsb::kit::Record<qz::Render2dLayout> : jsb::kit::RecordTraits<qz::Render2dLayout> {
    static constexpr const char *name = "Render2dLayout";
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD_AS(position, View), JSB_FIELD_AS(uv, View), JSB_FIELD_AS(color, View));
};

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/auto/jsb_2d_auto.cpp";

using qz::Batcher2d;
using qz::LocalDSBF;
using qz::MeshBufferLayout;
using qz::Node;
using qz::RecordedRendererInfo;
using qz::Render2dLayout;
using qz::RenderDrawInfo;
using qz::RenderEntity;
using qz::UIMeshBuffer;
using qz::UIModelProxy;

// ---- script memory ------------------------------------------------------------------------------------------

// The pointers into script memory of draw infos and mesh buffers: the memory is kept with its length, and its
// holder rooted while the pointer is kept (JSB_MEMORY, JSB_MEMORY_METHOD).
void storeVb(RenderDrawInfo *d, float *p, uint32_t n, se::Object *h) { d->setVbBuffer(p, n, h); }
void storeIb(RenderDrawInfo *d, uint16_t *p, uint32_t n, se::Object *h) { d->setIbBuffer(p, n, h); }
void storeVData(RenderDrawInfo *d, float *p, uint32_t n, se::Object *h) { d->setVDataBuffer(p, n, h); }
void storeIData(RenderDrawInfo *d, uint16_t *p, uint32_t n, se::Object *h) { d->setIDataBuffer(p, n, h); }
float *loadVb(RenderDrawInfo *d) { return d->vbBuffer().data(); }
uint16_t *loadIb(RenderDrawInfo *d) { return d->ibBuffer().data(); }
float *loadVData(RenderDrawInfo *d) { return d->vDataBuffer().data(); }
uint16_t *loadIData(RenderDrawInfo *d) { return d->iDataBuffer().data(); }
void storeMeshV(UIMeshBuffer *b, float *p, uint32_t n, se::Object *h) { b->setVData(p, n, h); }
void storeMeshI(UIMeshBuffer *b, uint16_t *p, uint32_t n, se::Object *h) { b->setIData(p, n, h); }
float *loadMeshV(UIMeshBuffer *b) { return b->getVData(); }
uint16_t *loadMeshI(UIMeshBuffer *b) { return b->getIData(); }

void storeLocal(RenderDrawInfo *d, float *p, uint32_t n, se::Object *h) { d->setRender2dBufferToNative(p, n, h); }
// The layout block must cover all 16 bytes; shorter memory is refused like memory of no kind.
void storeLayout(UIMeshBuffer *b, uint8_t *p, uint32_t n, se::Object *h) {
    if (n >= sizeof(MeshBufferLayout)) b->syncSharedBufferToNative(reinterpret_cast<MeshBufferLayout *>(p), h);
}
bool syncLayout(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    auto *self = thisOf<UIMeshBuffer>(s, r, Half::Main, &ok);
    if (!self) return ok;
    RawBytes bytes;
    se::Object *holder = nullptr;
    if (!scriptMemoryOf(s.args()[0], bytes, holder) || bytes.length < sizeof(MeshBufferLayout)) {
        reportArguments(r);
        return false;
    }
    storeLayout(self, bytes.data, static_cast<uint32_t>(bytes.length), holder);
    return true;
}

// ---- draw info ------------------------------------------------------------------------------------------------

bool isMeshBufferOf(RenderDrawInfo *d) { return d->getIsMeshBuffer(); }
void setIsMeshBufferOf(RenderDrawInfo *d, bool v) { d->setIsMeshBuffer(v); }
bool vertDirtyOf(RenderDrawInfo *d) { return d->getVertDirty(); }
void setVertDirtyOf(RenderDrawInfo *d, bool v) { d->setVertDirty(v); }
uint8_t drawInfoTypeOf(RenderDrawInfo *d) { return d->attrs().drawInfoType; }
void setDrawInfoTypeOf(RenderDrawInfo *d, uint8_t v) { d->attrs().drawInfoType = v; }
// The model is kept only by a draw of the model kind; read, it is the model only there.
qz::scene::Model *modelOf(RenderDrawInfo *d) {
    return d->getDrawInfoType() == qz::RenderDrawInfoType::MODEL ? d->getModel() : nullptr;
}
void setModelOf(RenderDrawInfo *d, qz::scene::Model *m) {
    if (d->getDrawInfoType() == qz::RenderDrawInfoType::MODEL) d->setModel(m);
}
// One slot by kind: a sub-node replaces the model.
void setSubNodeOf(RenderDrawInfo *d, Node *n) {
    d->setModel(nullptr);
    d->setSubNode(n);
}
Node *subNodeOf(RenderDrawInfo *d) { return d->getModel() ? nullptr : d->getSubNode(); }
qz::gfx::DescriptorSet *localDesOf(RenderDrawInfo *d) { return d->getLocalDes() ? d->getLocalDes()->ds.get() : nullptr; }

/// Makes an empty draw info of the component kind, drawing from nothing until its buffers and material are set.
constexpr Row kDrawInfoNew = JSB_NEW_ANY(RenderDrawInfo);
constexpr Row kDrawInfoRows[] = {
    /// The id of the mesh buffer, within its accessor, that the draw's vertices are written into.
    JSB_PROPERTY(bufferId, &RenderDrawInfo::getBufferId, &RenderDrawInfo::setBufferId),
    /// The id of the vertex accessor whose mesh buffers the draw uses.
    JSB_PROPERTY(accId, &RenderDrawInfo::getAccId, &RenderDrawInfo::setAccId),
    /// The first vertex of the draw in its mesh buffer.
    JSB_PROPERTY(vertexOffset, &RenderDrawInfo::getVertexOffset, &RenderDrawInfo::setVertexOffset),
    /// The first index of the draw in its mesh buffer.
    JSB_PROPERTY(indexOffset, &RenderDrawInfo::getIndexOffset, &RenderDrawInfo::setIndexOffset),
    /// The number of vertices the draw has.
    JSB_PROPERTY(vbCount, &RenderDrawInfo::getVbCount, &RenderDrawInfo::setVbCount),
    /// The number of indices the draw has.
    JSB_PROPERTY(ibCount, &RenderDrawInfo::getIbCount, &RenderDrawInfo::setIbCount),
    /// Whether the draw's vertices changed and must be written again on the next batch.
    JSB_PROPERTY_ON(vertDirty, &vertDirtyOf, &setVertDirtyOf),
    /// A hash of what the draw depends on, by which consecutive draws are found batchable.
    JSB_PROPERTY(dataHash, &RenderDrawInfo::getDataHash, &RenderDrawInfo::setDataHash),
    /// Whether the draw's vertices already lie in a mesh buffer rather than in its own data.
    JSB_PROPERTY_ON(isMeshBuffer, &isMeshBufferOf, &setIsMeshBufferOf),
    /// The draw's vertex buffer: script memory of floats, kept with its length while set.
    JSB_MEMORY(vbBuffer, &loadVb, &storeVb),
    /// The draw's index buffer: script memory of 16-bit indices, kept with its length while set.
    JSB_MEMORY(ibBuffer, &loadIb, &storeIb),
    /// The draw's vertex data: script memory of floats, kept with its length while set.
    JSB_MEMORY(vDataBuffer, &loadVData, &storeVData),
    /// The draw's index data: script memory of 16-bit indices, kept with its length while set.
    JSB_MEMORY(iDataBuffer, &loadIData, &storeIData),
    /// The material the draw is drawn with, or null.
    JSB_PROPERTY(material, &RenderDrawInfo::getMaterial, &RenderDrawInfo::setMaterial),
    /// The texture the draw samples, or null.
    JSB_PROPERTY(texture, &RenderDrawInfo::getTexture, &RenderDrawInfo::setTexture),
    /// The sampler the draw's texture is read with, or null.
    JSB_PROPERTY(sampler, &RenderDrawInfo::getSampler, &RenderDrawInfo::setSampler),
    /// The scene model a draw of the model kind draws; null for other kinds, on which setting does nothing.
    JSB_PROPERTY_ON(model, &modelOf, &setModelOf),
    /// The draw's kind: 0 component, 1 model, 2 middleware, 3 sub-node.
    JSB_PROPERTY_ON(drawInfoType, &drawInfoTypeOf, &setDrawInfoTypeOf),
    /// The node drawn in place of the draw by a draw of the sub-node kind; setting it drops the model.
    JSB_PROPERTY_ON(subNode, &subNodeOf, &setSubNodeOf),
    /// How many floats apart the draw's vertices lie in its local vertex data.
    JSB_PROPERTY(stride, &RenderDrawInfo::getStride, &RenderDrawInfo::setStride),
    /// Whether the draw's vertex positions are already in world space.
    JSB_METHOD(isVertexPositionInWorld, &RenderDrawInfo::getIsVertexPositionInWorld),
    /// Sets the mesh buffer the draw's vertices are written into; null for none.
    JSB_METHOD(setMeshBuffer, &RenderDrawInfo::setMeshBuffer),
    /// The mesh buffer the draw's vertices are written into, or null.
    JSB_METHOD(getMeshBuffer, &RenderDrawInfo::getMeshBuffer),
    /// Looks the draw's mesh buffer up again from its accessor id and buffer id in the root's batcher.
    JSB_METHOD(changeMeshBuffer, &RenderDrawInfo::changeMeshBuffer),
    /// Gives the draw its local vertex data: script memory of floats, records `stride` floats apart.
    JSB_MEMORY_METHOD(setRender2dBufferToNative, &storeLocal),
    /// The typed array over the draw's attribute block, which script writes in place.
    JSB_METHOD_AS(getAttrSharedBufferForJS, HeldBuffer, &RenderDrawInfo::getAttrSharedBufferForJS),
    /// The draw's own input assembler, made with its buffers on first request for the given device.
    JSB_METHOD(requestIA, &RenderDrawInfo::requestIA),
    /// Copies the draw's vertex and index data into its own device buffers.
    JSB_METHOD(uploadBuffers, &RenderDrawInfo::uploadBuffers),
    /// Does nothing; kept for scripts that call it.
    JSB_METHOD(resetMeshIA, &RenderDrawInfo::resetMeshIA),
    /// The descriptor set of the draw's local transform, or null before one is made.
    JSB_METHOD_ON(getLocalDes, &localDesOf),
    /// Writes the given node's world transform into the draw's local descriptor set, made with the layout if needed.
    JSB_METHOD(updateLocalDescriptorSet, &RenderDrawInfo::updateLocalDescriptorSet),
};

// ---- render entity --------------------------------------------------------------------------------------------

RenderEntity *makeEntity(uint32_t type) { return new RenderEntity(static_cast<qz::RenderEntityType>(static_cast<uint8_t>(type))); }
uint8_t stencilStageOf(RenderEntity *e) { return static_cast<uint8_t>(e->getStencilStage()); }
void setStencilStageOf(RenderEntity *e, uint8_t v) { e->setStencilStage(static_cast<qz::StencilStage>(v)); }
int32_t fillColorTypeOf(RenderEntity *e) { return e->getFillColorType(); }

// The four inline draw infos, each wrapped as a view of the entity's own record.
bool staticDrawInfosGet(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *entity = thisOf<RenderEntity>(s, r, Half::Main, &ok);
    if (!entity) return ok;
    se::Object *array = se::Object::newArray(RenderEntity::STATIC_DRAW_INFO_CAPACITY);
    if (!array) return false;
    se::Value keep(array, true);
    se::dropReference(array);
    se::Value element;
    for (uint32_t i = 0; i < RenderEntity::STATIC_DRAW_INFO_CAPACITY; ++i) {
        if (!wrap(entity->getStaticRenderDrawInfo(i), element)) {
            reportArguments(r);
            return false;
        }
        array->setElementAt(i, element);
    }
    s.rval() = keep;
    return true;
}

// A draw info listed on an entity stays alive with the entity, not only with its own script object: the entity
// roots that object while it lists the draw info.
se::Object *drawInfoObject(RenderDrawInfo *d) {
    return d ? findWrapper(d, se::ClassRegistry::get<RenderDrawInfo>()) : nullptr;
}
void addDrawInfo(RenderEntity *e, RenderDrawInfo *d) { e->addDynamicRenderDrawInfo(d, drawInfoObject(d)); }
void setDrawInfo(RenderEntity *e, RenderDrawInfo *d, uint32_t index) {
    e->setDynamicRenderDrawInfo(d, index, drawInfoObject(d));
}

/// Makes the render entity of a 2D component, of the given type: 0 static, 1 dynamic, 2 dynamic without walking.
constexpr Row kEntityNew = JSB_MAKE_EXACT(&makeEntity);
constexpr Row kEntityRows[] = {
    /// The node the entity draws for; setting it makes the entity that node's user data, clearing the old node's.
    JSB_PROPERTY(node, &RenderEntity::getNode, &RenderEntity::setNode),
    /// The node whose transform the draws are placed with, or null for the entity's node.
    JSB_PROPERTY(renderTransform, &RenderEntity::getRenderTransform, &RenderEntity::setRenderTransform),
    /// How many of the four inline draw infos a static entity uses.
    JSB_PROPERTY(staticDrawInfoSize, &RenderEntity::getStaticDrawInfoSize, &RenderEntity::setStaticDrawInfoSize),
    /// The stencil stage the entity's draws are made in, as the mask machinery numbers it.
    JSB_PROPERTY_ON(stencilStage, &stencilStageOf, &setStencilStageOf),
    /// Appends a draw info; the entity keeps its script object alive while it lists it.
    JSB_METHOD_ON(addDynamicRenderDrawInfo, &addDrawInfo),
    /// Puts a draw info at the given index of the entity's list, keeping its script object alive while listed.
    JSB_METHOD_ON(setDynamicRenderDrawInfo, &setDrawInfo),
    /// Removes the last draw info of the entity's list.
    JSB_METHOD(removeDynamicRenderDrawInfo, &RenderEntity::removeDynamicRenderDrawInfo),
    /// Empties the entity's list of draw infos.
    JSB_METHOD(clearDynamicRenderDrawInfos, &RenderEntity::clearDynamicRenderDrawInfos),
    /// Resets the four inline draw infos for reuse.
    JSB_METHOD(clearStaticRenderDrawInfos, &RenderEntity::clearStaticRenderDrawInfos),
    /// Whether the entity is a mask, inverted or not.
    JSB_METHOD(getIsMask, &RenderEntity::getIsMask),
    /// Whether the entity is a mask inside another mask.
    JSB_METHOD(getIsSubMask, &RenderEntity::getIsSubMask),
    /// Whether the entity is an inverted mask.
    JSB_METHOD(getIsMaskInverted, &RenderEntity::getIsMaskInverted),
    /// Whether the entity's draws are placed by a local transform instead of world-space vertices.
    JSB_METHOD(getUseLocal, &RenderEntity::getUseLocal),
    /// Places the entity's draws by a local transform (true) or by world-space vertices (false).
    JSB_METHOD(setUseLocal, &RenderEntity::setUseLocal),
    /// How the entity's colour is filled, as the component numbers it.
    JSB_METHOD_ON(getFillColorType, &fillColorTypeOf),
    /// The inline draw info of the given index, 0 to 3.
    JSB_METHOD(getStaticRenderDrawInfo, &RenderEntity::getStaticRenderDrawInfo),
    /// The four inline draw infos, as an array of views that stay with the entity.
    JSB_DECLARE(JSB_CUSTOM(Method, "getStaticRenderDrawInfos", &staticDrawInfosGet),
                hand::ListOf<hand::Object<RenderDrawInfo>>),
    /// The typed array over the entity's shared block, which script writes in place.
    JSB_METHOD_AS(getEntitySharedBufferForJS, HeldBuffer, &RenderEntity::getEntitySharedBufferForJS),
    /// The entity's colour alpha, from 0 to 1.
    JSB_METHOD(getColorAlpha, &RenderEntity::getColorAlpha),
    /// The opacity the last walk gave the entity, from 0 to 1, its parents' included.
    JSB_METHOD(getOpacity, &RenderEntity::getOpacity),
    /// Sets the opacity of the entity, from 0 to 1.
    JSB_METHOD(setOpacity, &RenderEntity::setOpacity),
    /// How many draw infos the entity draws: the inline ones in use for a static entity, else its list's length.
    JSB_METHOD(getRenderDrawInfosSize, &RenderEntity::getRenderDrawInfosSize),
    /// The draw info of the given index among those the entity draws, or null past the end.
    JSB_METHOD(getRenderDrawInfoAt, &RenderEntity::getRenderDrawInfoAt),
    /// The entity's priority, by which 2D sorting orders its draws.
    JSB_METHOD(getPriority, &RenderEntity::getPriority),
};

// ---- mesh buffer and records ----------------------------------------------------------------------------------

void initializeWith(UIMeshBuffer *b, std::vector<qz::gfx::Attribute> attributes, bool allocate) {
    b->initialize(std::move(attributes), allocate);
}
void initializeShared(UIMeshBuffer *b, std::vector<qz::gfx::Attribute> attributes) {
    b->initialize(std::move(attributes), false);
}
constexpr Row kInitializeForms[] = {
    JSB_FORM_ON(0, &initializeWith),
    JSB_FORM_ON(1, &initializeShared),
};

/// Makes an empty mesh buffer, without attributes or data.
constexpr Row kMeshBufferNew = JSB_NEW_ANY(UIMeshBuffer);
constexpr Row kMeshBufferRows[] = {
    /// The buffer's vertex data: script memory of floats, kept with its length while set.
    JSB_MEMORY(vData, &loadMeshV, &storeMeshV),
    /// The buffer's index data: script memory of 16-bit indices, kept with its length while set.
    JSB_MEMORY(iData, &loadMeshI, &storeMeshI),
    /// Sets the vertex attributes; with true as second argument the buffer makes a zeroed layout of its own.
    JSB_OVERLOADS(initialize, kInitializeForms),
    /// Starts the buffer over for the next frame: index offset and dirty mark back to 0, data kept.
    JSB_METHOD(reset, &UIMeshBuffer::reset),
    /// Releases the buffer's device buffers, attributes and data; it must be initialized again to be used.
    JSB_METHOD(destroy, &UIMeshBuffer::destroy),
    /// Copies the vertex and index data written so far into the device buffers, which grow as needed.
    JSB_METHOD(uploadBuffers, &UIMeshBuffer::uploadBuffers),
    /// Makes the given script memory of 16 bytes the buffer's layout block; shorter memory is refused.
    JSB_DECLARE(JSB_CUSTOM(Method, "syncSharedBufferToNative", &syncLayout), void,
                hand::Say<"typed array, ArrayBuffer or native data holder as long as the mesh buffer's layout, which the native object keeps">),
};

/// Makes a zeroed layout block of a mesh buffer.
constexpr Row kLayoutNew = JSB_NEW_ANY(MeshBufferLayout);
constexpr Row kLayoutRows[] = {
    /// How many bytes of vertex data are written.
    JSB_ACCESSOR(byteOffset, &MeshBufferLayout::byteOffset),
    /// How many vertices are written.
    JSB_ACCESSOR(vertexOffset, &MeshBufferLayout::vertexOffset),
    /// How many indices are written.
    JSB_ACCESSOR(indexOffset, &MeshBufferLayout::indexOffset),
    /// Non-zero when the buffer changed and must be uploaded.
    JSB_ACCESSOR(dirtyMark, &MeshBufferLayout::dirtyMark),
};

/// Makes a vertex of the default 2D format, its position, texture coordinates and colour all zero.
constexpr Row kRender2dLayoutNew = JSB_NEW_ANY(Render2dLayout);

qz::gfx::DescriptorSet *dsOf(LocalDSBF *l) { return l->ds.get(); }
void setDsOf(LocalDSBF *l, qz::gfx::DescriptorSet *ds) { l->ds = ds; }
qz::gfx::Buffer *uboOf(LocalDSBF *l) { return l->uboBuf.get(); }
void setUboOf(LocalDSBF *l, qz::gfx::Buffer *b) { l->uboBuf = b; }
/// Makes an empty local descriptor set record, without a set or buffer.
constexpr Row kLocalNew = JSB_NEW_ANY(LocalDSBF);
constexpr Row kLocalRows[] = {
    /// The descriptor set of the local transform, or null.
    JSB_PROPERTY_ON(ds, &dsOf, &setDsOf),
    /// The uniform buffer holding the local transform, or null.
    JSB_PROPERTY_ON(uboBuf, &uboOf, &setUboOf),
};

/// Makes an empty renderer reference, naming no render entity.
constexpr Row kRecordedNew = JSB_NEW_ANY(RecordedRendererInfo);
constexpr Row kRecordedRows[] = {
    /// The render entity referred to, or null.
    JSB_ACCESSOR(renderEntity, &RecordedRendererInfo::renderEntity),
};

// ---- model proxy and batcher ----------------------------------------------------------------------------------

/// Makes a proxy without a model; initModel gives it one.
constexpr Row kProxyNew = JSB_NEW_ANY(UIModelProxy);
constexpr Row kProxyRows[] = {
    /// Makes the proxy's scene model for the given node.
    JSB_METHOD(initModel, &UIModelProxy::initModel),
    /// Adds a sub-model for each draw info of the node's entity that has none yet.
    JSB_METHOD(activeSubModels, &UIModelProxy::activeSubModels),
    /// Copies each draw info's vertex and index data into its sub-model's buffers.
    JSB_METHOD(uploadData, &UIModelProxy::uploadData),
    /// Destroys the model and its sub-meshes.
    JSB_METHOD(destroy, &UIModelProxy::destroy),
    /// Sets every sub-model's vertex and index counts to 0, so that nothing draws until new data comes.
    JSB_METHOD(clear, &UIModelProxy::clear),
    /// The proxy's scene model, or null.
    JSB_METHOD(getModel, &UIModelProxy::getModel),
    /// Adds a model to the list matched against the entity's draw infos by attachDrawInfo.
    JSB_METHOD(updateModels, &UIModelProxy::updateModels),
    /// Gives each model-kind draw info of the entity its model from the list, when the counts match.
    JSB_METHOD(attachDrawInfo, &UIModelProxy::attachDrawInfo),
    /// Moves the model to the given node, whose transform it then follows.
    JSB_METHOD(attachNode, &UIModelProxy::attachNode),
    /// Empties the list of models attachDrawInfo hands out.
    JSB_METHOD(clearModels, &UIModelProxy::clearModels),
};

void syncMeshBuffers(Batcher2d *b, uint16_t accId, std::vector<UIMeshBuffer *> buffers) {
    b->syncMeshBuffersToNative(accId, std::move(buffers));
}
void syncRootNodes(Batcher2d *b, std::vector<Node *> nodes) { b->syncRootNodesToNative(std::move(nodes)); }
std::vector<qz::gfx::Attribute> defaultAttributesOf(Batcher2d *b) { return b->getDefaultAttribute(); }
Batcher2d *batcherOf(qz::Root *root) { return new Batcher2d(root); }
constexpr Row kBatcherForms[] = {
    JSB_NEW(0, Batcher2d),
    JSB_MAKE(1, &batcherOf),
};
/// Makes a 2D batcher: without arguments unbound, or for the given root.
constexpr Row kBatcherNew = JSB_CONSTRUCTORS(kBatcherForms);
constexpr Row kBatcherRows[] = {
    /// Hands the batcher the mesh buffers of the given accessor id, in buffer id order.
    JSB_METHOD_ON(syncMeshBuffersToNative, &syncMeshBuffers),
    /// Readies the batcher for drawing; false when it cannot.
    JSB_METHOD(initialize, &Batcher2d::initialize),
    /// Walks the registered root nodes and builds this frame's 2D batches.
    JSB_METHOD(update, &Batcher2d::update),
    /// Uploads the mesh buffers written this frame to the device.
    JSB_METHOD(uploadBuffers, &Batcher2d::uploadBuffers),
    /// Releases this frame's batches and starts the mesh buffers over.
    JSB_METHOD(reset, &Batcher2d::reset),
    /// Sets the root nodes whose subtrees the batcher walks each frame.
    JSB_METHOD_ON(syncRootNodesToNative, &syncRootNodes),
    /// Forgets the cached descriptor set of the given texture and sampler, which are going away.
    JSB_METHOD(releaseDescriptorSetCache, &Batcher2d::releaseDescriptorSetCache),
    /// The default 2D vertex attributes: position, texture coordinates and colour.
    JSB_METHOD_ON(getDefaultAttribute, &defaultAttributesOf),
    /// Closes the stencil levels the given mask entity opened, once its subtree is drawn.
    JSB_METHOD(handlePostRender, &Batcher2d::handlePostRender),
    /// Sets how many 2D sorting components there are; above 0, entities are drawn in sorting order.
    JSB_STATIC(setSorting2DCount, &Batcher2d::setSorting2DCount),
};

constexpr ClassDef kClasses[] = {
    JSB_CLASS(MeshBufferLayout, &kLayoutNew, kLayoutRows),
    JSB_CLASS(UIMeshBuffer, &kMeshBufferNew, kMeshBufferRows),
    JSB_RECORD_CLASS(Render2dLayout, &kRender2dLayoutNew),
    JSB_CLASS(LocalDSBF, &kLocalNew, kLocalRows),
    JSB_CLASS(RenderDrawInfo, &kDrawInfoNew, kDrawInfoRows),
    JSB_CLASS(RenderEntity, &kEntityNew, kEntityRows),
    JSB_CLASS(UIModelProxy, &kProxyNew, kProxyRows),
    JSB_CLASS(RecordedRendererInfo, &kRecordedNew, kRecordedRows),
    JSB_CLASS(Batcher2d, &kBatcherNew, kBatcherRows),
};

constinit Unit g_unit{kUnit, "n2d", "qz", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(twoDUnit, register_all_2d)
