#include "bindings/auto/jsb_2d_auto.h"

#include <cstring>
#include <vector>

#include "2d/renderer/Batcher2d.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "2d/renderer/UIMeshBuffer.h"
#include "2d/renderer/UIModelProxy.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/manual/jsb_math_conversions.h"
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
    static constexpr auto fields = std::make_tuple(JSB_FIELD_AS(position, View), JSB_FIELD_AS(uv, View), JSB_FIELD_AS(color, View));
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

constexpr Row kDrawInfoNew = JSB_NEW_ANY(RenderDrawInfo);
constexpr Row kDrawInfoRows[] = {
    JSB_PROPERTY(bufferId, &RenderDrawInfo::getBufferId, &RenderDrawInfo::setBufferId),
    JSB_PROPERTY(accId, &RenderDrawInfo::getAccId, &RenderDrawInfo::setAccId),
    JSB_PROPERTY(vertexOffset, &RenderDrawInfo::getVertexOffset, &RenderDrawInfo::setVertexOffset),
    JSB_PROPERTY(indexOffset, &RenderDrawInfo::getIndexOffset, &RenderDrawInfo::setIndexOffset),
    JSB_PROPERTY(vbCount, &RenderDrawInfo::getVbCount, &RenderDrawInfo::setVbCount),
    JSB_PROPERTY(ibCount, &RenderDrawInfo::getIbCount, &RenderDrawInfo::setIbCount),
    JSB_PROPERTY_ON(vertDirty, &vertDirtyOf, &setVertDirtyOf),
    JSB_PROPERTY(dataHash, &RenderDrawInfo::getDataHash, &RenderDrawInfo::setDataHash),
    JSB_PROPERTY_ON(isMeshBuffer, &isMeshBufferOf, &setIsMeshBufferOf),
    JSB_MEMORY(vbBuffer, &loadVb, &storeVb),
    JSB_MEMORY(ibBuffer, &loadIb, &storeIb),
    JSB_MEMORY(vDataBuffer, &loadVData, &storeVData),
    JSB_MEMORY(iDataBuffer, &loadIData, &storeIData),
    JSB_PROPERTY(material, &RenderDrawInfo::getMaterial, &RenderDrawInfo::setMaterial),
    JSB_PROPERTY(texture, &RenderDrawInfo::getTexture, &RenderDrawInfo::setTexture),
    JSB_PROPERTY(sampler, &RenderDrawInfo::getSampler, &RenderDrawInfo::setSampler),
    JSB_PROPERTY_ON(model, &modelOf, &setModelOf),
    JSB_PROPERTY_ON(drawInfoType, &drawInfoTypeOf, &setDrawInfoTypeOf),
    JSB_PROPERTY_ON(subNode, &subNodeOf, &setSubNodeOf),
    JSB_PROPERTY(stride, &RenderDrawInfo::getStride, &RenderDrawInfo::setStride),
    JSB_METHOD(isVertexPositionInWorld, &RenderDrawInfo::getIsVertexPositionInWorld),
    JSB_METHOD(setMeshBuffer, &RenderDrawInfo::setMeshBuffer),
    JSB_METHOD(getMeshBuffer, &RenderDrawInfo::getMeshBuffer),
    JSB_METHOD(changeMeshBuffer, &RenderDrawInfo::changeMeshBuffer),
    JSB_MEMORY_METHOD(setRender2dBufferToNative, &storeLocal),
    JSB_METHOD_AS(getAttrSharedBufferForJS, HeldBuffer, &RenderDrawInfo::getAttrSharedBufferForJS),
    JSB_METHOD(requestIA, &RenderDrawInfo::requestIA),
    JSB_METHOD(uploadBuffers, &RenderDrawInfo::uploadBuffers),
    JSB_METHOD(resetMeshIA, &RenderDrawInfo::resetMeshIA),
    JSB_METHOD_ON(getLocalDes, &localDesOf),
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

constexpr Row kEntityNew = JSB_MAKE_EXACT(&makeEntity);
constexpr Row kEntityRows[] = {
    JSB_PROPERTY(node, &RenderEntity::getNode, &RenderEntity::setNode),
    JSB_PROPERTY(renderTransform, &RenderEntity::getRenderTransform, &RenderEntity::setRenderTransform),
    JSB_PROPERTY(staticDrawInfoSize, &RenderEntity::getStaticDrawInfoSize, &RenderEntity::setStaticDrawInfoSize),
    JSB_PROPERTY_ON(stencilStage, &stencilStageOf, &setStencilStageOf),
    JSB_METHOD_ON(addDynamicRenderDrawInfo, &addDrawInfo),
    JSB_METHOD_ON(setDynamicRenderDrawInfo, &setDrawInfo),
    JSB_METHOD(removeDynamicRenderDrawInfo, &RenderEntity::removeDynamicRenderDrawInfo),
    JSB_METHOD(clearDynamicRenderDrawInfos, &RenderEntity::clearDynamicRenderDrawInfos),
    JSB_METHOD(clearStaticRenderDrawInfos, &RenderEntity::clearStaticRenderDrawInfos),
    JSB_METHOD(getIsMask, &RenderEntity::getIsMask),
    JSB_METHOD(getIsSubMask, &RenderEntity::getIsSubMask),
    JSB_METHOD(getIsMaskInverted, &RenderEntity::getIsMaskInverted),
    JSB_METHOD(getUseLocal, &RenderEntity::getUseLocal),
    JSB_METHOD(setUseLocal, &RenderEntity::setUseLocal),
    JSB_METHOD_ON(getFillColorType, &fillColorTypeOf),
    JSB_METHOD(getStaticRenderDrawInfo, &RenderEntity::getStaticRenderDrawInfo),
    JSB_CUSTOM(Method, "getStaticRenderDrawInfos", &staticDrawInfosGet),
    JSB_METHOD_AS(getEntitySharedBufferForJS, HeldBuffer, &RenderEntity::getEntitySharedBufferForJS),
    JSB_METHOD(getColorAlpha, &RenderEntity::getColorAlpha),
    JSB_METHOD(getOpacity, &RenderEntity::getOpacity),
    JSB_METHOD(setOpacity, &RenderEntity::setOpacity),
    JSB_METHOD(getRenderDrawInfosSize, &RenderEntity::getRenderDrawInfosSize),
    JSB_METHOD(getRenderDrawInfoAt, &RenderEntity::getRenderDrawInfoAt),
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

constexpr Row kMeshBufferNew = JSB_NEW_ANY(UIMeshBuffer);
constexpr Row kMeshBufferRows[] = {
    JSB_MEMORY(vData, &loadMeshV, &storeMeshV),
    JSB_MEMORY(iData, &loadMeshI, &storeMeshI),
    JSB_OVERLOADS(initialize, kInitializeForms),
    JSB_METHOD(reset, &UIMeshBuffer::reset),
    JSB_METHOD(destroy, &UIMeshBuffer::destroy),
    JSB_METHOD(uploadBuffers, &UIMeshBuffer::uploadBuffers),
    JSB_CUSTOM(Method, "syncSharedBufferToNative", &syncLayout),
};

constexpr Row kLayoutNew = JSB_NEW_ANY(MeshBufferLayout);
constexpr Row kLayoutRows[] = {
    JSB_ACCESSOR(byteOffset, &MeshBufferLayout::byteOffset),
    JSB_ACCESSOR(vertexOffset, &MeshBufferLayout::vertexOffset),
    JSB_ACCESSOR(indexOffset, &MeshBufferLayout::indexOffset),
    JSB_ACCESSOR(dirtyMark, &MeshBufferLayout::dirtyMark),
};

constexpr Row kRender2dLayoutNew = JSB_NEW_ANY(Render2dLayout);

qz::gfx::DescriptorSet *dsOf(LocalDSBF *l) { return l->ds.get(); }
void setDsOf(LocalDSBF *l, qz::gfx::DescriptorSet *ds) { l->ds = ds; }
qz::gfx::Buffer *uboOf(LocalDSBF *l) { return l->uboBuf.get(); }
void setUboOf(LocalDSBF *l, qz::gfx::Buffer *b) { l->uboBuf = b; }
constexpr Row kLocalNew = JSB_NEW_ANY(LocalDSBF);
constexpr Row kLocalRows[] = {
    JSB_PROPERTY_ON(ds, &dsOf, &setDsOf),
    JSB_PROPERTY_ON(uboBuf, &uboOf, &setUboOf),
};

constexpr Row kRecordedNew = JSB_NEW_ANY(RecordedRendererInfo);
constexpr Row kRecordedRows[] = {
    JSB_ACCESSOR(renderEntity, &RecordedRendererInfo::renderEntity),
};

// ---- model proxy and batcher ----------------------------------------------------------------------------------

constexpr Row kProxyNew = JSB_NEW_ANY(UIModelProxy);
constexpr Row kProxyRows[] = {
    JSB_METHOD(initModel, &UIModelProxy::initModel),
    JSB_METHOD(activeSubModels, &UIModelProxy::activeSubModels),
    JSB_METHOD(uploadData, &UIModelProxy::uploadData),
    JSB_METHOD(destroy, &UIModelProxy::destroy),
    JSB_METHOD(clear, &UIModelProxy::clear),
    JSB_METHOD(getModel, &UIModelProxy::getModel),
    JSB_METHOD(updateModels, &UIModelProxy::updateModels),
    JSB_METHOD(attachDrawInfo, &UIModelProxy::attachDrawInfo),
    JSB_METHOD(attachNode, &UIModelProxy::attachNode),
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
constexpr Row kBatcherNew = JSB_CONSTRUCTORS(kBatcherForms);
constexpr Row kBatcherRows[] = {
    JSB_METHOD_ON(syncMeshBuffersToNative, &syncMeshBuffers),
    JSB_METHOD(initialize, &Batcher2d::initialize),
    JSB_METHOD(update, &Batcher2d::update),
    JSB_METHOD(uploadBuffers, &Batcher2d::uploadBuffers),
    JSB_METHOD(reset, &Batcher2d::reset),
    JSB_METHOD_ON(syncRootNodesToNative, &syncRootNodes),
    JSB_METHOD(releaseDescriptorSetCache, &Batcher2d::releaseDescriptorSetCache),
    JSB_METHOD_ON(getDefaultAttribute, &defaultAttributesOf),
    JSB_METHOD(handlePostRender, &Batcher2d::handlePostRender),
    JSB_STATIC(setSorting2DCount, &Batcher2d::setSorting2DCount),
};

constexpr ClassDef kClasses[] = {
    classOf<MeshBufferLayout>("MeshBufferLayout", "MeshBufferLayout", &kLayoutNew, kLayoutRows),
    classOf<UIMeshBuffer>("UIMeshBuffer", "UIMeshBuffer", &kMeshBufferNew, kMeshBufferRows),
    classOf<Render2dLayout>("Render2dLayout", "Render2dLayout", &kRender2dLayoutNew, recordRows<Render2dLayout>),
    classOf<LocalDSBF>("LocalDSBF", "LocalDSBF", &kLocalNew, kLocalRows),
    classOf<RenderDrawInfo>("RenderDrawInfo", "RenderDrawInfo", &kDrawInfoNew, kDrawInfoRows),
    classOf<RenderEntity>("RenderEntity", "RenderEntity", &kEntityNew, kEntityRows),
    classOf<UIModelProxy>("UIModelProxy", "UIModelProxy", &kProxyNew, kProxyRows),
    classOf<RecordedRendererInfo>("RecordedRendererInfo", "RecordedRendererInfo", &kRecordedNew, kRecordedRows),
    classOf<Batcher2d>("Batcher2d", "Batcher2d", &kBatcherNew, kBatcherRows),
};

constinit Unit g_unit{kUnit, "n2d", "qz", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &twoDUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_2d(se::Object *global) {
    jsb::kit::Unit &unit = jsb::twoDUnit();
    unit.registerAll(global);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueAfterCleanupHook([] { jsb::twoDUnit().clearStored(); });
    }
    return true;
}
