#include "bindings/auto/jsb_pipeline_auto.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/Asset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_macro_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "gi/LightProbe.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineDescriptions.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderObject.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/RenderStage.h"
#include "renderer/pipeline/deferred/BloomStage.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "renderer/pipeline/deferred/GbufferStage.h"
#include "renderer/pipeline/deferred/LightingStage.h"
#include "renderer/pipeline/deferred/MainFlow.h"
#include "renderer/pipeline/deferred/PostProcessStage.h"
#include "renderer/pipeline/forward/ForwardFlow.h"
#include "renderer/pipeline/forward/ForwardPipeline.h"
#include "renderer/pipeline/forward/ForwardStage.h"
#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/InstancedBuffer.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Octree.h"
#include "scene/Pass.h"
#include "scene/ReflectionProbe.h"
#include "scene/SubModel.h"

// The classic pipeline's records. A wrapped record is copied whole; a plain object is read property by property,
// a missing, undefined or null one leaving its field as it was. A model or sub-model is taken only from an object
// of its own class (or a subclass): anything else fails the field, never a cast.
template <>
struct jsb::kit::Record<qz::pipeline::RenderObject> : jsb::kit::RecordTraits<qz::pipeline::RenderObject> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(depth), JSB_FIELD(model));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderPass> : jsb::kit::RecordTraits<qz::pipeline::RenderPass> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(priority), JSB_FIELD(hash), JSB_FIELD(depth),
                                                   JSB_FIELD(shaderID), JSB_FIELD(passIndex), JSB_FIELD(subModel));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderPipelineInfo>
    : jsb::kit::RecordTraits<qz::pipeline::RenderPipelineInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(tag), JSB_FIELD(flows));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderFlowInfo> : jsb::kit::RecordTraits<qz::pipeline::RenderFlowInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(name), JSB_FIELD(priority), JSB_FIELD(tag), JSB_FIELD(stages));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderStageInfo> : jsb::kit::RecordTraits<qz::pipeline::RenderStageInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(name), JSB_FIELD(priority), JSB_FIELD(tag), JSB_FIELD(renderQueues));
};

namespace jsb::kit {

template <>
struct ElementName<qz::pipeline::RenderObject> {
    static const char *get() { return "qz::pipeline::RenderObject"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderFlow>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderFlow>"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderStage>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderStage>"; }
};
template <>
struct ElementName<qz::IntrusivePtr<qz::pipeline::RenderQueueDesc>> {
    static const char *get() { return "qz::IntrusivePtr<qz::pipeline::RenderQueueDesc>"; }
};
template <>
struct ElementName<const qz::scene::Light *> {
    static const char *get() { return "qz::scene::Light"; }
};

namespace {
// A list of engine objects that the native object remembers by plain pointer: the this-object keeps the script
// object of every one alive, so that none is freed while it is listed.
template <typename T>
struct RememberedList {};
} // namespace

template <typename T>
struct Conv<RememberedList<T *>> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<T *> &out, se::Object *owner) {
        if (!Conv<std::vector<T *>>::from(v, out)) return false;
        for (T *item : out) {
            se::Object *wrapper = item ? findWrapper(const_cast<std::remove_const_t<T> *>(item), nullptr) : nullptr;
            if (wrapper && owner) se::Object::keepAlive(owner, wrapper);
        }
        return true;
    }
    static bool to(const std::vector<T *> &value, se::Value &out) { return Conv<std::vector<T *>>::to(value, out); }
};

namespace {
// A device object a record holds counted: null (or undefined) lets go of the one held, an object of its class
// replaces it, anything else fails and keeps it.
struct Held {};
// A value the member computes but does not hand to script (a frustum, a box): the script gets undefined and the
// error line says why.
struct Unconverted {};
// A buffer's instance blocks as copies: each a new item of its own, holding the block's device objects counted
// and a copy of its instance bytes, so that nothing a script keeps moves or goes with the list.
struct ItemCopies {};
// An item's instance bytes: to script a new ArrayBuffer with a copy of them (null when there are none), since the
// buffer grows and frees its blocks' bytes; from script a copy of the bytes of an ArrayBuffer, of a typed array's
// view or of a data holder's block. Undefined and null empty them; any other value fails and keeps them.
struct ItemBytes {};
} // namespace

template <>
struct Conv<ItemBytes> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<uint8_t> &out) {
        if (v.isNullOrUndefined()) {
            out.clear();
            return true;
        }
        RawBytes bytes;
        if (!Conv<RawBytes>::from(v, bytes)) return false;
        out.assign(bytes.data, bytes.data + bytes.length);
        return true;
    }
    static bool to(const std::vector<uint8_t> &bytes, se::Value &out) {
        if (bytes.empty()) {
            out.assignNull();
            return true;
        }
        se::Object *buffer = se::Object::newArrayBuffer(bytes.data(), bytes.size());
        if (!buffer) return false;
        out.assignObject(buffer);
        se::dropReference(buffer);
        return true;
    }
};

template <>
struct Conv<Held> {
    static constexpr bool fallible = true;
    template <typename T>
    static bool from(const se::Value &v, qz::IntrusivePtr<T> &out) {
        T *native = nullptr;
        if (!Conv<T *>::from(v, native)) return false;
        out = native;
        return true;
    }
    template <typename T>
    static bool to(const qz::IntrusivePtr<T> &value, se::Value &out) {
        return wrap<T>(value.get(), out);
    }
};

template <>
struct Conv<Unconverted> {
    template <typename T>
    static bool to(const T & /*value*/, se::Value &out) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "should not convert qzstd::any");
        out.assignUndefined();
        return true;
    }
};

template <>
struct Conv<ItemCopies> {
    static bool to(const std::vector<qz::pipeline::InstancedItem> &items, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(items.size()));
        if (!array) return false;
        se::Value keep(array, true); // rooted while it is filled
        se::dropReference(array);
        se::Value element;
        bool ok = true;
        for (size_t i = 0; i < items.size(); ++i) {
            const qz::pipeline::InstancedItem &item = items[i];
            auto *copy = new qz::pipeline::InstancedItem;
            copy->capacity = item.capacity;
            copy->vb = item.vb;
            copy->ia = item.ia;
            copy->stride = item.stride;
            copy->shader = item.shader;
            copy->descriptorSet = item.descriptorSet;
            copy->lightingMap = item.lightingMap;
            copy->reflectionProbeCubemap = item.reflectionProbeCubemap;
            copy->reflectionProbePlanarMap = item.reflectionProbePlanarMap;
            copy->reflectionProbeType = item.reflectionProbeType;
            copy->reflectionProbeBlendCubemap = item.reflectionProbeBlendCubemap;
            copy->drawInfo = item.drawInfo;
            copy->geometry = item.geometry;
            copy->data = item.data;
            ok = wrap<qz::pipeline::InstancedItem>(copy, element, Hold::RawOwned) && ok;
            array->setElementAt(static_cast<uint32_t>(i), element);
        }
        out.assignObject(array);
        return ok;
    }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_pipeline_auto.cpp";

using namespace qz::pipeline; // NOLINT(google-build-using-namespace): every class of the table is one

// ---- adapters where no native member has the script member's shape ---------------------------------------------

// The protected fields of the flow and stage bases that script reads and writes directly.
struct FlowFields : RenderFlow {
    static constexpr auto stages = &FlowFields::_stages;
    static constexpr auto name = &FlowFields::_name;
    static constexpr auto priority = &FlowFields::_priority;
    static constexpr auto tag = &FlowFields::_tag;
};
void setFlowName(RenderFlow *flow, std::string name) { flow->*FlowFields::name = std::move(name); }
void setFlowPriority(RenderFlow *flow, uint32_t priority) { flow->*FlowFields::priority = priority; }
void setFlowTag(RenderFlow *flow, uint32_t tag) { flow->*FlowFields::tag = tag; }
// The list is replaced only by a whole conversion (the setter converts into a temporary first); the stages are
// neither sorted nor activated.
// Empty entries are dropped, as initialize drops them: a flow orders, activates and renders every stage it holds.
void setFlowStages(RenderFlow *flow, std::vector<qz::IntrusivePtr<RenderStage>> stages) {
    std::erase_if(stages, [](const qz::IntrusivePtr<RenderStage> &stage) { return !stage; });
    flow->*FlowFields::stages = std::move(stages);
}
std::vector<qz::IntrusivePtr<RenderStage>> flowStages(RenderFlow *flow) { return flow->getStages(); }
std::string flowName(RenderFlow *flow) { return flow->getName(); }
uint32_t flowPriority(RenderFlow *flow) { return flow->getPriority(); }
uint32_t flowTag(RenderFlow *flow) { return flow->getTag(); }

// A define of the pipeline's macro record: a boolean is a boolean define, a string a text define, a number an
// integer define (truncated to 32 bits).
void setMacroValue(RenderPipeline *pipeline, std::string name, qz::MacroValue value) {
    pipeline->getMacros()[name] = std::move(value);
}
// No occlusion queries are run: the flag reads false whatever was stored.
bool occlusionQueryOff(RenderPipeline * /*pipeline*/) { return false; }
void ignoreOcclusionQuery(RenderPipeline * /*pipeline*/, bool /*enabled*/) {}

// The pipeline's flows and tag as script reads and writes them (the list is replaced only by a whole conversion;
// empty entries are dropped, as initialize drops them).
std::vector<qz::IntrusivePtr<RenderFlow>> pipelineFlows(RenderPipeline *pipeline) { return pipeline->getFlows(); }
struct PipelineFields : RenderPipeline {
    static constexpr auto flows = &PipelineFields::_flows;
    static constexpr auto tag = &PipelineFields::_tag;
};
void setPipelineFlows(RenderPipeline *pipeline, std::vector<qz::IntrusivePtr<RenderFlow>> flows) {
    std::erase_if(flows, [](const qz::IntrusivePtr<RenderFlow> &flow) { return !flow; });
    pipeline->*PipelineFields::flows = std::move(flows);
}
uint32_t pipelineTag(RenderPipeline *pipeline) { return pipeline->getTag(); }
void setPipelineTag(RenderPipeline *pipeline, uint32_t tag) { pipeline->*PipelineFields::tag = tag; }

// The camera members read the camera's window and viewport: without a camera there is no area (all zero), no
// clear colour (0, 0, 0, 0), and a camera list renders or sizes only the cameras it holds.
qz::gfx::Rect renderAreaOf(const qz::scene::Camera *camera) {
    return camera ? RenderPipeline::getRenderArea(camera) : qz::gfx::Rect{0, 0, 0, 0};
}
qz::gfx::Rect scissorOf(RenderPipeline *pipeline, const qz::scene::Camera *camera) {
    return camera ? pipeline->getScissor(camera) : qz::gfx::Rect{0, 0, 0, 0};
}
qz::gfx::Viewport viewportOf(RenderPipeline *pipeline, const qz::scene::Camera *camera) {
    return camera ? pipeline->getViewport(camera) : qz::gfx::Viewport{0, 0, 0, 0, 0.0F, 1.0F};
}
qz::gfx::Color clearColourOf(RenderPipeline * /*pipeline*/, const qz::scene::Camera *camera) {
    return camera ? RenderPipeline::getClearcolor(camera) : qz::gfx::Color{0.0F, 0.0F, 0.0F, 0.0F};
}
std::vector<qz::scene::Camera *> presentCameras(std::vector<qz::scene::Camera *> cameras) {
    std::erase(cameras, nullptr);
    return cameras;
}
void renderCameras(RenderPipeline *pipeline, std::vector<qz::scene::Camera *> cameras) {
    pipeline->render(presentCameras(std::move(cameras)));
}
void ensureSizeFor(RenderPipeline *pipeline, std::vector<qz::scene::Camera *> cameras) {
    pipeline->ensureEnoughSize(presentCameras(std::move(cameras)));
}

// A model stands for the queries of its sub-models.
bool modelOccluded(RenderPipeline *pipeline, const qz::scene::Camera *camera, const qz::scene::Model *model) {
    return pipeline->isOccluded(camera, model);
}
// The quad input assembler over the given index buffer: the second argument is the vertex buffer to use (a new
// one is made when it is null or undefined), the third stands for the native form's output and is not read. The
// script gets the new input assembler, which keeps its vertex buffer alive, or null when none could be made.
bool quadInputAssembler(se::CallState &s, const Row &r) {
    if (s.argc() != 3) return countMismatch(s, r, 3);
    bool ok = true;
    auto *self = thisOf<RenderPipeline>(s, r, Half::Main, &ok);
    if (!self) return ok;
    qz::gfx::Buffer *indexBuffer = nullptr;
    qz::gfx::Buffer *given = nullptr;
    const bool noVertexBuffer = s.args()[1].isNullOrUndefined();
    if (!Conv<qz::gfx::Buffer *>::from(s.args()[0], indexBuffer) ||
        (!noVertexBuffer && !Conv<qz::gfx::Buffer *>::from(s.args()[1], given))) {
        reportArguments(r);
        return false;
    }
    qz::IntrusivePtr<qz::gfx::Buffer> vertexBuffer = given;
    qz::IntrusivePtr<qz::gfx::InputAssembler> inputAssembler;
    if (!self->createQuadInputAssembler(indexBuffer, vertexBuffer, inputAssembler)) {
        s.rval().assignNull();
        return true;
    }
    se::Value buffer;
    if (!Conv<qz::IntrusivePtr<qz::gfx::InputAssembler>>::to(inputAssembler, s.rval()) ||
        !Conv<qz::IntrusivePtr<qz::gfx::Buffer>>::to(vertexBuffer, buffer)) {
        reportInvokeFailure(r);
        return false;
    }
    if (s.rval().isObject() && buffer.isObject()) se::Object::keepAlive(s.rval().asObject(), buffer.asObject());
    return true;
}

// The profiler's model: a model is counted by the pipeline while it is set.
qz::scene::Model *profilerOf(RenderPipeline *pipeline) {
    return dynamic_cast<qz::scene::Model *>(pipeline->getProfiler());
}
void setProfilerOf(RenderPipeline *pipeline, qz::scene::Model *model) { pipeline->setProfiler(model); }
// The pipeline draws no geometry renderer: reading it gives undefined.
bool noGeometryRenderer(se::CallState & /*s*/, const Row & /*r*/) { return true; }
// The per-frame uniforms have no script class: script sees null.
bool noPipelineUBO(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    s.rval().assignNull();
    return true;
}
// The quad's 16 floats into script memory, as many as it holds (64 bytes for all of them).
void genQuadInto(RenderPipeline *pipeline, const qz::Vec4 &area, RawBytes destination) {
    std::array<float, 16> data{};
    pipeline->genQuadVertexData(area, data);
    std::memcpy(destination.data, data.data(), std::min(destination.length, sizeof(data)));
}
void updateQuadOf(RenderPipeline *pipeline, const qz::Vec4 &area, qz::gfx::Buffer *buffer) {
    if (buffer) pipeline->updateQuadVertexData(area, buffer);
}

// The manager builds its samplers, layout and sets on a device: without one it stays as it is, and a per-light set
// is made only by an activated manager (null before).
void activateManager(GlobalDSManager *manager, qz::gfx::Device *device) {
    if (device) manager->activate(device);
}
qz::gfx::DescriptorSet *descriptorSetFor(GlobalDSManager *manager, const qz::scene::Light *light) {
    return manager->getDescriptorSetLayout() ? manager->getOrCreateDescriptorSet(light) : nullptr;
}

std::vector<const qz::scene::Light *> validPunctualLights(PipelineSceneData *data) {
    return data->getValidPunctualLights();
}
void setValidPunctualLights(PipelineSceneData *data, std::vector<const qz::scene::Light *> lights) {
    data->setValidPunctualLights(std::move(lights));
}

// ---- the class table --------------------------------------------------------------------------------------------
// Rows follow the namespace's registration order.

constexpr Row kSkinningJointCapacityNew = JSB_NEW_ANY(SkinningJointCapacity);

constexpr Row kRenderObjectNew = JSB_NEW_ANY(RenderObject);
constexpr Row kTargetInfoNew = JSB_NEW_ANY(RenderTargetInfo);
constexpr Row kTargetInfoRows[] = {
    JSB_ACCESSOR(width, &RenderTargetInfo::width),
    JSB_ACCESSOR(height, &RenderTargetInfo::height),
};
constexpr Row kRenderPassNew = JSB_NEW_ANY(RenderPass);

// The attachments read as copies (a new array each time); the depth-stencil attachment as a view of the record's
// own, which keeps the description alive.
constexpr Row kPassDescNew = JSB_NEW_ANY(RenderPassDesc);
constexpr Row kPassDescRows[] = {
    JSB_ACCESSOR(index, &RenderPassDesc::index),
    JSB_ACCESSOR(colorAttachments, &RenderPassDesc::colorAttachments),
    JSB_ACCESSOR(depthStencilAttachment, &RenderPassDesc::depthStencilAttachment),
};
constexpr Row kTextureDescNew = JSB_NEW_ANY(RenderTextureDesc);
constexpr Row kTextureDescRows[] = {
    JSB_ACCESSOR(name, &RenderTextureDesc::name),     JSB_ACCESSOR(type, &RenderTextureDesc::type),
    JSB_ACCESSOR(usage, &RenderTextureDesc::usage),   JSB_ACCESSOR(format, &RenderTextureDesc::format),
    JSB_ACCESSOR(width, &RenderTextureDesc::width),   JSB_ACCESSOR(height, &RenderTextureDesc::height),
};
constexpr Row kFramebufferDescNew = JSB_NEW_ANY(FrameBufferDesc);
constexpr Row kFramebufferDescRows[] = {
    JSB_ACCESSOR(name, &FrameBufferDesc::name),
    JSB_ACCESSOR(renderPass, &FrameBufferDesc::renderPass),
    JSB_ACCESSOR(colorTextures, &FrameBufferDesc::colorTextures),
    JSB_ACCESSOR(depthStencilTexture, &FrameBufferDesc::depthStencilTexture),
};

// The block and sampler descriptions read as views of the record's own.
constexpr Row kBindingDescNew = JSB_NEW_ANY(InternalBindingDesc);
constexpr Row kBindingDescRows[] = {
    JSB_ACCESSOR(type, &InternalBindingDesc::type),
    JSB_ACCESSOR(blockInfo, &InternalBindingDesc::blockInfo),
    JSB_ACCESSOR(samplerInfo, &InternalBindingDesc::samplerInfo),
    JSB_ACCESSOR(defaultValue, &InternalBindingDesc::defaultValue),
};
constexpr Row kBindingInstNew = JSB_NEW_ANY(InternalBindingInst);
constexpr Row kBindingInstRows[] = {
    JSB_ACCESSOR_AS(buffer, Held, &InternalBindingInst::buffer),
    JSB_ACCESSOR(sampler, &InternalBindingInst::sampler),
    JSB_ACCESSOR_AS(texture, Held, &InternalBindingInst::texture),
};

constexpr Row kCreateInfoNew = JSB_NEW_ANY(RenderQueueCreateInfo);
constexpr Row kCreateInfoRows[] = {
    JSB_ACCESSOR(isTransparent, &RenderQueueCreateInfo::isTransparent),
    JSB_ACCESSOR(phases, &RenderQueueCreateInfo::phases),
    // Script assigns the comparator only; it is called with copies of the two records, so that nothing a script
    // keeps from a comparison reaches the queue being sorted.
    JSB_ACCESSOR_AS(sortFunc, CallbackSlot, &RenderQueueCreateInfo::sortFunc),
};

constexpr Row kQueueDescForms[] = {
    JSB_NEW(0, RenderQueueDesc),
    JSB_NEW(1, RenderQueueDesc, bool, uint32_t, std::vector<std::string>),
};
constexpr Row kQueueDescNew = JSB_CONSTRUCTORS(kQueueDescForms);
constexpr Row kQueueDescRows[] = {
    JSB_ACCESSOR(isTransparent, &RenderQueueDesc::isTransparent),
    JSB_ACCESSOR_AS(sortMode, As<int32_t>, &RenderQueueDesc::sortMode),
    JSB_ACCESSOR(stages, &RenderQueueDesc::stages),
};

// The built-in uniform blocks and sampler-textures: empty records whose layouts stay native.
#define QZ_NEW_EMPTY_RECORD_(T) constexpr Row k##T##New = JSB_NEW_ANY(T);
#define QZ_PIPELINE_BLOCK_RECORDS_(X)                                                                          \
    X(UBOLocalBatched) X(UBOLocal) X(UBOWorldBound) X(UBOForwardLight) X(UBODeferredLight)                     \
        X(UBOSkinningTexture) X(UBOSkinningAnimation) X(UBOSkinning) X(UBOMorph) X(UBOUILocal) X(UBOSH)         \
            X(UBOGlobal) X(UBOCamera) X(UBOShadow) X(UBOCSM)
#define QZ_PIPELINE_SAMPLER_RECORDS_(X)                                                                        \
    X(SHADOWMAP) X(ENVIRONMENT) X(SPOTSHADOWMAP) X(DIFFUSEMAP) X(JOINTTEXTURE) X(REALTIMEJOINTTEXTURE)           \
        X(POSITIONMORPH) X(NORMALMORPH) X(TANGENTMORPH) X(LIGHTMAPTEXTURE) X(SPRITETEXTURE)                     \
            X(REFLECTIONPROBECUBEMAP) X(REFLECTIONPROBEPLANARMAP) X(REFLECTIONPROBEDATAMAP)                     \
                X(REFLECTIONPROBEBLENDCUBEMAP)
QZ_PIPELINE_BLOCK_RECORDS_(QZ_NEW_EMPTY_RECORD_)
QZ_PIPELINE_SAMPLER_RECORDS_(QZ_NEW_EMPTY_RECORD_)
#undef QZ_NEW_EMPTY_RECORD_

constexpr Row kUBOSkinningRows[] = {
    JSB_STATIC(initLayout, &UBOSkinning::initLayout),
};

constexpr Row kLayoutInfosNew = JSB_NEW_ANY(DescriptorSetLayoutInfos);
constexpr Row kLayoutInfosRows[] = {
    JSB_ACCESSOR(bindings, &DescriptorSetLayoutInfos::bindings),
    JSB_ACCESSOR(blocks, &DescriptorSetLayoutInfos::blocks),
    JSB_ACCESSOR(samplers, &DescriptorSetLayoutInfos::samplers),
    JSB_ACCESSOR(storeImages, &DescriptorSetLayoutInfos::storeImages),
};

constexpr Row kPipelineNew = JSB_NEW_ANY(RenderPipeline);
constexpr Row kPipelineRows[] = {
    JSB_GETTER(globalDSManager, &RenderPipeline::getGlobalDSManager),
    JSB_GETTER(descriptorSet, &RenderPipeline::getDescriptorSet),
    JSB_GETTER(descriptorSetLayout, &RenderPipeline::getDescriptorSetLayout),
    JSB_GETTER(constantMacros, &RenderPipeline::getConstantMacros),
    JSB_PROPERTY(clusterEnabled, &RenderPipeline::getClusterEnabled, &RenderPipeline::setClusterEnabled),
    JSB_PROPERTY(bloomEnabled, &RenderPipeline::getBloomEnabled, &RenderPipeline::setBloomEnabled),
    JSB_GETTER(pipelineSceneData, &RenderPipeline::getPipelineSceneData),
    JSB_CUSTOM_ACCESSOR("geometryRenderer", &noGeometryRenderer, nullptr),
    JSB_PROPERTY_ON(profiler, &profilerOf, &setProfilerOf),
    JSB_PROPERTY(shadingScale, &RenderPipeline::getShadingScale, &RenderPipeline::setShadingScale),
    JSB_PROPERTY_ON(_tag, &pipelineTag, &setPipelineTag),
    JSB_PROPERTY_ON(_flows, &pipelineFlows, &setPipelineFlows),
    JSB_METHOD(activate, &RenderPipeline::activate),
    JSB_METHOD(destroy, &RenderPipeline::destroy),
    JSB_METHOD(initialize, &RenderPipeline::initialize),
    JSB_METHOD_ON(render, &renderCameras),
    JSB_METHOD(onGlobalPipelineStateChanged, &RenderPipeline::onGlobalPipelineStateChanged),
    JSB_METHOD_AS(getGlobalBindings, HeldViews, &RenderPipeline::getGlobalBindings),
    JSB_METHOD(getMacros, static_cast<qz::MacroRecord &(RenderPipeline::*)()>(&RenderPipeline::getMacros)),
    JSB_METHOD_ON(setValue, &setMacroValue),
    JSB_METHOD(getCommandBuffers, &RenderPipeline::getCommandBuffers),
    JSB_METHOD(getQueryPools, &RenderPipeline::getQueryPools),
    JSB_CUSTOM(Method, "getPipelineUBO", &noPipelineUBO),
    JSB_METHOD(getDevice, &RenderPipeline::getDevice),
    JSB_METHOD(getRenderstageByName, &RenderPipeline::getRenderstageByName),
    JSB_METHOD_ON(isOccluded, &modelOccluded),
    JSB_METHOD_ON(isOcclusionQueryEnabled, &occlusionQueryOff),
    JSB_METHOD_ON(setOcclusionQueryEnabled, &ignoreOcclusionQuery),
    JSB_METHOD(isEnvmapEnabled, &RenderPipeline::isEnvmapEnabled),
    JSB_METHOD_ON(getViewport, &viewportOf),
    methodOn<PlainRect>("getScissor", __LINE__, &constant<&scissorOf>),
    JSB_METHOD_ON(genQuadVertexData, &genQuadInto),
    JSB_METHOD(getWidth, &RenderPipeline::getWidth),
    JSB_METHOD(getHeight, &RenderPipeline::getHeight),
    JSB_METHOD_ON(getClearcolor, &clearColourOf),
    JSB_METHOD(getIAByRenderArea, &RenderPipeline::getIAByRenderArea),
    JSB_METHOD_ON(updateQuadVertexData, &updateQuadOf),
    JSB_CUSTOM(Method, "createQuadInputAssembler", &quadInputAssembler),
    JSB_METHOD_ON(ensureEnoughSize, &ensureSizeFor),
    JSB_METHOD(resetRenderQueue, &RenderPipeline::resetRenderQueue),
    JSB_METHOD(isRenderQueueReset, &RenderPipeline::isRenderQueueReset),
    JSB_STATIC(getInstance, &RenderPipeline::getInstance),
    JSB_STATIC_AS(getRenderArea, PlainRect, &renderAreaOf),
};
constexpr Row kPipelineInfoNew = JSB_NEW_ANY(RenderPipelineInfo);

constexpr Row kFlowInfoNew = JSB_NEW_ANY(RenderFlowInfo);
constexpr Row kFlowNew = JSB_NEW_ANY(RenderFlow);
constexpr Row kFlowRows[] = {
    JSB_PROPERTY_ON(_name, &flowName, &setFlowName),
    JSB_PROPERTY_ON(_priority, &flowPriority, &setFlowPriority),
    JSB_PROPERTY_ON(_tag, &flowTag, &setFlowTag),
    JSB_PROPERTY_ON(_stages, &flowStages, &setFlowStages),
    JSB_METHOD(initialize, &RenderFlow::initialize),
    JSB_METHOD(activate, &RenderFlow::activate),
    JSB_METHOD(render, &RenderFlow::render),
    JSB_METHOD(destroy, &RenderFlow::destroy),
    JSB_METHOD(getRenderstageByName, &RenderFlow::getRenderstageByName),
};

constexpr Row kStageInfoNew = JSB_NEW_ANY(RenderStageInfo);
constexpr Row kStageNew = JSB_NEW_ANY(RenderStage);
constexpr Row kStageRows[] = {
    JSB_PROPERTY(_name, &RenderStage::getName, &RenderStage::setName),
    JSB_PROPERTY(_priority, &RenderStage::getPriority, &RenderStage::setPriority),
    JSB_PROPERTY(_tag, &RenderStage::getTag, &RenderStage::setTag),
    JSB_METHOD(activate, &RenderStage::activate),
    JSB_METHOD(initialize, &RenderStage::initialize),
    JSB_METHOD(destroy, &RenderStage::destroy),
    JSB_METHOD(render, &RenderStage::render),
    JSB_METHOD(getFlow, &RenderStage::getFlow),
};

constexpr Row kDebugViewNew = JSB_NEW_ANY(DebugView);
constexpr Row kDebugViewRows[] = {
    JSB_PROPERTY(singleMode, &DebugView::getSingleMode, &DebugView::setSingleMode),
    JSB_PROPERTY(lightingWithAlbedo, &DebugView::isLightingWithAlbedo, &DebugView::setLightingWithAlbedo),
    JSB_PROPERTY(csmLayerColoration, &DebugView::isCsmLayerColoration, &DebugView::setCsmLayerColoration),
    JSB_METHOD(isCompositeModeEnabled, &DebugView::isCompositeModeEnabled),
    JSB_METHOD(enableCompositeMode, &DebugView::enableCompositeMode),
    JSB_METHOD(enableAllCompositeMode, &DebugView::enableAllCompositeMode),
    JSB_METHOD(isEnabled, &DebugView::isEnabled),
    JSB_METHOD(reset, &DebugView::reset),
};

constexpr Row kForwardPipelineNew = JSB_NEW_ANY(ForwardPipeline);
constexpr Row kForwardPipelineRows[] = {
    JSB_METHOD(destroy, &RenderPipeline::destroy),
    JSB_METHOD(getValidLights, &ForwardPipeline::getValidLights),
    JSB_METHOD(getLightBuffers, &ForwardPipeline::getLightBuffers),
    JSB_METHOD(getLightIndexOffsets, &ForwardPipeline::getLightIndexOffsets),
    JSB_METHOD(getLightIndices, &ForwardPipeline::getLightIndices),
};

// The concrete flows and stages: each hands out its class's one info record as a view (the record lives for the
// whole run); everything else comes from the base classes.
RenderFlowInfo *forwardFlowInfo() { return &ForwardFlow::getInitializeInfo(); }
RenderStageInfo *forwardStageInfo() { return &ForwardStage::getInitializeInfo(); }
RenderFlowInfo *shadowFlowInfo() { return &ShadowFlow::getInitializeInfo(); }
RenderStageInfo *shadowStageInfo() { return &ShadowStage::getInitializeInfo(); }
RenderFlowInfo *probeFlowInfo() { return &ReflectionProbeFlow::getInitializeInfo(); }
RenderStageInfo *probeStageInfo() { return &ReflectionProbeStage::getInitializeInfo(); }

constexpr Row kForwardFlowNew = JSB_NEW_ANY(ForwardFlow);
constexpr Row kForwardFlowRows[] = {JSB_STATIC(getInitializeInfo, &forwardFlowInfo)};
constexpr Row kForwardStageNew = JSB_NEW_ANY(ForwardStage);
constexpr Row kForwardStageRows[] = {JSB_STATIC(getInitializeInfo, &forwardStageInfo)};
constexpr Row kDeferredPipelineNew = JSB_NEW_ANY(DeferredPipeline);
constexpr Row kDeferredPipelineRows[] = {
    JSB_METHOD(destroy, &RenderPipeline::destroy),
    JSB_METHOD(getLightsUBO, &DeferredPipeline::getLightsUBO),
    JSB_METHOD(getValidLights, &DeferredPipeline::getValidLights),
    JSB_METHOD(getLightBuffers, &DeferredPipeline::getLightBuffers),
    JSB_METHOD(getLightIndexOffsets, &DeferredPipeline::getLightIndexOffsets),
    JSB_METHOD(getLightIndices, &DeferredPipeline::getLightIndices),
};
RenderFlowInfo *mainFlowInfo() { return &MainFlow::getInitializeInfo(); }
RenderStageInfo *gbufferStageInfo() { return &GbufferStage::getInitializeInfo(); }
RenderStageInfo *lightingStageInfo() { return &LightingStage::getInitializeInfo(); }
RenderStageInfo *bloomStageInfo() { return &BloomStage::getInitializeInfo(); }
RenderStageInfo *postProcessStageInfo() { return &PostProcessStage::getInitializeInfo(); }
constexpr Row kMainFlowNew = JSB_NEW_ANY(MainFlow);
constexpr Row kMainFlowRows[] = {JSB_STATIC(getInitializeInfo, &mainFlowInfo)};
constexpr Row kGbufferStageNew = JSB_NEW_ANY(GbufferStage);
constexpr Row kGbufferStageRows[] = {JSB_STATIC(getInitializeInfo, &gbufferStageInfo)};
constexpr Row kLightingStageNew = JSB_NEW_ANY(LightingStage);
constexpr Row kLightingStageRows[] = {JSB_STATIC(getInitializeInfo, &lightingStageInfo)};
constexpr Row kPostProcessStageNew = JSB_NEW_ANY(PostProcessStage);
constexpr Row kPostProcessStageRows[] = {JSB_STATIC(getInitializeInfo, &postProcessStageInfo)};
constexpr Row kBloomStageNew = JSB_NEW_ANY(BloomStage);
constexpr Row kBloomStageRows[] = {
    JSB_PROPERTY(threshold, &BloomStage::getThreshold, &BloomStage::setThreshold),
    JSB_PROPERTY(intensity, &BloomStage::getIntensity, &BloomStage::setIntensity),
    JSB_PROPERTY(iterations, &BloomStage::getIterations, &BloomStage::setIterations),
    JSB_METHOD(getPrefilterUBO, &BloomStage::getPrefilterUBO),
    JSB_METHOD(getDownsampleUBO, &BloomStage::getDownsampleUBO),
    JSB_METHOD(getUpsampleUBO, &BloomStage::getUpsampleUBO),
    JSB_METHOD(getCombineUBO, &BloomStage::getCombineUBO),
    JSB_METHOD(getSampler, &BloomStage::getSampler),
    JSB_STATIC(getInitializeInfo, &bloomStageInfo),
};
constexpr Row kRenderElemNew = JSB_NEW_ANY(RenderElem);
constexpr Row kRenderElemRows[] = {
    JSB_ACCESSOR(renderObject, &RenderElem::renderObject),
    JSB_ACCESSOR(set, &RenderElem::set),
    JSB_ACCESSOR(modelIndex, &RenderElem::modelIndex),
    JSB_ACCESSOR(passIndex, &RenderElem::passIndex),
};

constexpr Row kShadowFlowNew = JSB_NEW_ANY(ShadowFlow);
constexpr Row kShadowFlowRows[] = {JSB_STATIC(getInitializeInfo, &shadowFlowInfo)};

// The stages remember their targets by plain pointer: the stage's script object keeps the script object of each
// one it was given alive, so that nothing it draws into or reads is freed under it.
using KeptSet = Remembered<qz::gfx::DescriptorSet *>;
using KeptLight = Remembered<const qz::scene::Light *>;
using KeptFramebuffer = Remembered<qz::gfx::Framebuffer *>;
using KeptProbe = Remembered<qz::scene::ReflectionProbe *>;
using UsageArgs = Args<KeptSet, KeptLight, KeptFramebuffer>;
using ProbeUsageArgs = Args<KeptFramebuffer, KeptProbe>;
void shadowUsage(ShadowStage *stage, qz::gfx::DescriptorSet *set, const qz::scene::Light *light,
                 qz::gfx::Framebuffer *framebuffer, uint32_t level) {
    stage->setUsage(set, light, framebuffer, level);
}
void shadowUsageAtLevel0(ShadowStage *stage, qz::gfx::DescriptorSet *set, const qz::scene::Light *light,
                         qz::gfx::Framebuffer *framebuffer) {
    stage->setUsage(set, light, framebuffer, 0);
}
constexpr Row kShadowStageNew = JSB_NEW_ANY(ShadowStage);
constexpr Row kShadowUsageForms[] = {
    JSB_FORM_ON_WITH(0, Default, UsageArgs, &shadowUsageAtLevel0),
    JSB_FORM_ON_WITH(1, Default, UsageArgs, &shadowUsage),
};
constexpr Row kShadowStageRows[] = {
    JSB_METHOD_WITH(setFramebuffer, Default, Args<KeptFramebuffer>, &ShadowStage::setFramebuffer),
    JSB_OVERLOADS(setUsage, kShadowUsageForms),
    JSB_METHOD(clearFramebuffer, &ShadowStage::clearFramebuffer),
    JSB_STATIC(getInitializeInfo, &shadowStageInfo),
};

constexpr Row kProbeFlowNew = JSB_NEW_ANY(ReflectionProbeFlow);
constexpr Row kProbeFlowRows[] = {JSB_STATIC(getInitializeInfo, &probeFlowInfo)};
constexpr Row kProbeStageNew = JSB_NEW_ANY(ReflectionProbeStage);
constexpr Row kProbeStageRows[] = {
    JSB_METHOD_WITH(setFramebuffer, Default, Args<KeptFramebuffer>, &ReflectionProbeStage::setFramebuffer),
    JSB_METHOD_WITH(setUsage, Default, ProbeUsageArgs, &ReflectionProbeStage::setUsage),
    JSB_STATIC(getInitializeInfo, &probeStageInfo),
};

constexpr Row kGlobalDSNew = JSB_NEW_ANY(GlobalDSManager);
constexpr Row kGlobalDSRows[] = {
    JSB_METHOD(getLinearSampler, &GlobalDSManager::getLinearSampler),
    JSB_METHOD(getPointSampler, &GlobalDSManager::getPointSampler),
    JSB_METHOD(getDescriptorSetLayout, &GlobalDSManager::getDescriptorSetLayout),
    JSB_METHOD(getGlobalDescriptorSet, &GlobalDSManager::getGlobalDescriptorSet),
    JSB_METHOD_ON(activate, &activateManager),
    JSB_METHOD(bindBuffer, &GlobalDSManager::bindBuffer),
    JSB_METHOD(bindTexture, &GlobalDSManager::bindTexture),
    JSB_METHOD(bindSampler, &GlobalDSManager::bindSampler),
    JSB_METHOD(update, &GlobalDSManager::update),
    JSB_METHOD_ON(getOrCreateDescriptorSet, &descriptorSetFor),
    JSB_METHOD(destroy, &GlobalDSManager::destroy),
    JSB_STATIC(setDescriptorSetLayout, &GlobalDSManager::setDescriptorSetLayout),
};

using Layer = ShadowTransformInfo;
// The layer's light-space box and matrices come from a directional light: without one nothing changes.
void layerMatrices(Layer *layer, const qz::geometry::Frustum &splitFrustum, const qz::scene::DirectionalLight *light,
                   float shadowMapWidth, bool onlyForCulling) {
    if (light) layer->createMatrix(splitFrustum, light, shadowMapWidth, onlyForCulling);
}
constexpr Row kLayerNew = JSB_NEW_EXACT(Layer, uint32_t);
constexpr Row kLayerRows[] = {
    JSB_METHOD(getLevel, &Layer::getLevel),
    JSB_METHOD(getShadowObjects, &Layer::getShadowObjects),
    JSB_METHOD(setShadowObjects, &Layer::setShadowObjects),
    JSB_METHOD(addShadowObject, &Layer::addShadowObject),
    JSB_METHOD(clearShadowObjects, &Layer::clearShadowObjects),
    JSB_METHOD(getShadowCameraFar, &Layer::getShadowCameraFar),
    JSB_METHOD(setShadowCameraFar, &Layer::setShadowCameraFar),
    JSB_VIEW_METHOD(getMatShadowView, &Layer::getMatShadowView),
    JSB_METHOD(setMatShadowView, &Layer::setMatShadowView),
    JSB_VIEW_METHOD(getMatShadowProj, &Layer::getMatShadowProj),
    JSB_METHOD(setMatShadowProj, &Layer::setMatShadowProj),
    JSB_VIEW_METHOD(getMatShadowViewProj, &Layer::getMatShadowViewProj),
    JSB_METHOD(setMatShadowViewProj, &Layer::setMatShadowViewProj),
    // The frustums and the box are read by native code only.
    JSB_METHOD_AS(getValidFrustum, Unconverted, &Layer::getValidFrustum),
    JSB_METHOD_AS(getSplitFrustum, Unconverted, &Layer::getSplitFrustum),
    JSB_METHOD_AS(getLightViewFrustum, Unconverted, &Layer::getLightViewFrustum),
    JSB_METHOD_AS(getCastLightViewBoundingBox, Unconverted, &Layer::getCastLightViewBoundingBox),
    JSB_METHOD_ON(createMatrix, &layerMatrices),
    JSB_METHOD(copyToValidFrustum, &Layer::copyToValidFrustum),
    JSB_METHOD(calculateValidFrustumOrtho, &Layer::calculateValidFrustumOrtho),
    JSB_METHOD(calculateSplitFrustum, &Layer::calculateSplitFrustum),
};

constexpr Row kCascadeNew = JSB_NEW_EXACT(CSMLayerInfo, uint32_t);
constexpr Row kCascadeRows[] = {
    JSB_METHOD(getSplitCameraNear, &CSMLayerInfo::getSplitCameraNear),
    JSB_METHOD(setSplitCameraNear, &CSMLayerInfo::setSplitCameraNear),
    JSB_METHOD(getSplitCameraFar, &CSMLayerInfo::getSplitCameraFar),
    JSB_METHOD(setSplitCameraFar, &CSMLayerInfo::setSplitCameraFar),
    JSB_VIEW_METHOD(getCSMAtlas, &CSMLayerInfo::getCSMAtlas),
};

constexpr Row kCascadesNew = JSB_NEW_ANY(CSMLayers);

// A block's instance bytes belong to the instanced buffer, which grows and frees them: script sees copies.
constexpr Row kItemNew = JSB_NEW_ANY(InstancedItem);
constexpr Row kItemRows[] = {
    JSB_ACCESSOR(capacity, &InstancedItem::capacity),
    JSB_ACCESSOR(vb, &InstancedItem::vb),
    JSB_ACCESSOR_AS(data, ItemBytes, &InstancedItem::data),
    JSB_ACCESSOR(ia, &InstancedItem::ia),
    JSB_ACCESSOR(stride, &InstancedItem::stride),
    JSB_ACCESSOR(shader, &InstancedItem::shader),
    JSB_ACCESSOR(descriptorSet, &InstancedItem::descriptorSet),
    JSB_ACCESSOR(lightingMap, &InstancedItem::lightingMap),
    JSB_ACCESSOR(reflectionProbeCubemap, &InstancedItem::reflectionProbeCubemap),
    JSB_ACCESSOR(reflectionProbePlanarMap, &InstancedItem::reflectionProbePlanarMap),
    JSB_ACCESSOR(reflectionProbeType, &InstancedItem::reflectionProbeType),
    JSB_ACCESSOR(reflectionProbeBlendCubemap, &InstancedItem::reflectionProbeBlendCubemap),
    JSB_ACCESSOR(drawInfo, &InstancedItem::drawInfo),
};

// Merging needs a sub-model and a device to make blocks on, and an upload a command buffer: without them nothing
// happens.
void mergeInto(InstancedBuffer *buffer, qz::scene::SubModel *subModel, uint32_t passIndex,
               qz::gfx::Shader *implant) {
    if (subModel && buffer->getDevice()) buffer->merge(subModel, passIndex, implant);
}
void mergeWithoutImplant(InstancedBuffer *buffer, qz::scene::SubModel *subModel, uint32_t passIndex) {
    mergeInto(buffer, subModel, passIndex, nullptr);
}
void uploadInstances(InstancedBuffer *buffer, qz::gfx::CommandBuffer *commands) {
    if (commands) buffer->uploadBuffers(commands);
}
constexpr Row kInstancedNew = JSB_NEW_EXACT(InstancedBuffer, const qz::scene::Pass *);
constexpr Row kMergeForms[] = {
    JSB_FORM_ON(0, &mergeWithoutImplant),
    JSB_FORM_ON(1, &mergeInto),
};
constexpr Row kInstancedRows[] = {
    JSB_METHOD(destroy, &InstancedBuffer::destroy),
    JSB_OVERLOADS(merge, kMergeForms),
    JSB_METHOD_ON(uploadBuffers, &uploadInstances),
    JSB_METHOD(clear, &InstancedBuffer::clear),
    JSB_METHOD(setDynamicOffset, &InstancedBuffer::setDynamicOffset),
    JSB_METHOD_AS(getInstances, ItemCopies,
                  static_cast<const std::vector<InstancedItem> &(InstancedBuffer::*)() const>(
                      &InstancedBuffer::getInstances)),
    JSB_VIEW_METHOD(getSortRender, &InstancedBuffer::getSortRender),
    JSB_METHOD(getPass, &InstancedBuffer::getPass),
    JSB_METHOD(setPass, &InstancedBuffer::setPass),
    JSB_METHOD(hasPendingModels, &InstancedBuffer::hasPendingModels),
    JSB_METHOD(dynamicOffsets, &InstancedBuffer::dynamicOffsets),
};

using SceneData = PipelineSceneData;
constexpr Row kSceneDataNew = JSB_NEW_ANY(SceneData);
constexpr Row kSceneDataRows[] = {
    JSB_PROPERTY(isHDR, &SceneData::isHDR, &SceneData::setHDR),
    JSB_PROPERTY(shadingScale, &SceneData::getShadingScale, &SceneData::setShadingScale),
    JSB_VIEW(fog, static_cast<qz::scene::Fog *(SceneData::*)()>(&SceneData::getFog)),
    JSB_VIEW(ambient, &SceneData::getAmbient),
    JSB_VIEW(skybox, &SceneData::getSkybox),
    JSB_VIEW(shadows, static_cast<qz::scene::Shadows *(SceneData::*)()>(&SceneData::getShadows)),
    JSB_VIEW(skin, &SceneData::getSkin),
    JSB_VIEW(postSettings, &SceneData::getPostSettings),
    JSB_VIEW(lightProbes, &SceneData::getLightProbes),
    ::jsb::kit::propertyOn<RememberedList<const qz::scene::Light *>>(
        "validPunctualLights", __LINE__, &::jsb::kit::constant<&validPunctualLights>,
        &::jsb::kit::constant<&setValidPunctualLights>),
    JSB_GETTER(csmSupported, &SceneData::getCSMSupported),
    JSB_PROPERTY(standardSkinModel, &SceneData::getStandardSkinModel, &SceneData::setStandardSkinModel),
    JSB_PROPERTY(skinMaterialModel, &SceneData::getSkinMaterialModel, &SceneData::setSkinMaterialModel),
    JSB_METHOD(activate, &SceneData::activate),
    JSB_METHOD(destroy, &SceneData::destroy),
    JSB_METHOD(updatePipelineSceneData, &SceneData::updatePipelineSceneData),
    JSB_METHOD(setShadowFramebuffer, &SceneData::setShadowFramebuffer),
    JSB_VIEW_METHOD(getOctree, &SceneData::getOctree),
    JSB_METHOD(getOcclusionQueryInputAssembler, &SceneData::getOcclusionQueryInputAssembler),
    JSB_METHOD(getOcclusionQueryPass, &SceneData::getOcclusionQueryPass),
    JSB_METHOD(getOcclusionQueryShader, &SceneData::getOcclusionQueryShader),
    JSB_METHOD(getGeometryRendererMaterials, &SceneData::getGeometryRendererMaterials),
    JSB_METHOD(getGeometryRendererPasses, &SceneData::getGeometryRendererPasses),
    JSB_METHOD(getGeometryRendererShaders, &SceneData::getGeometryRendererShaders),
    JSB_METHOD(getDebugRendererPass, &SceneData::getDebugRendererPass),
    JSB_METHOD(getDebugRendererShader, &SceneData::getDebugRendererShader),
    JSB_METHOD(addRenderObject, &SceneData::addRenderObject),
    JSB_METHOD(clearRenderObjects, &SceneData::clearRenderObjects),
    JSB_METHOD_WITH(addValidPunctualLight, Default, Args<Remembered<const qz::scene::Light *>>,
                    &SceneData::addValidPunctualLight),
    JSB_METHOD(clearValidPunctualLights, &SceneData::clearValidPunctualLights),
    JSB_METHOD(setCSMSupported, &SceneData::setCSMSupported),
};

se::Object *assetPrototype() { return jsb::assetsUnit().protoNamed("Asset"); }

// The pipeline's script prototype inherits from the asset's only while the native pipeline is an asset: a member
// of Asset must never be called on a native object that is none.
constexpr ClassDef pipelineClass() {
    constexpr ClassDef def = classOf<RenderPipeline>("RenderPipeline", "RenderPipeline", &kPipelineNew, kPipelineRows);
    if constexpr (std::is_base_of_v<qz::Asset, RenderPipeline>) {
        return withParent(def, &assetPrototype);
    } else {
        return def;
    }
}

// A subclass finds its parent's prototype by the parent's script name when it registers: the parent is earlier in
// the table.
se::Object *pipelinePrototype() { return jsb::pipelineUnit().protoNamed("RenderPipeline"); }
se::Object *flowPrototype() { return jsb::pipelineUnit().protoNamed("RenderFlow"); }
se::Object *stagePrototype() { return jsb::pipelineUnit().protoNamed("RenderStage"); }
se::Object *layerPrototype() { return jsb::pipelineUnit().protoNamed("ShadowTransformInfo"); }
se::Object *bindingDescPrototype() { return jsb::pipelineUnit().protoNamed("InternalBindingDesc"); }
template <typename T, size_t N>
constexpr ClassDef childOf(const char *script, const Row *ctor, const Row (&rows)[N], se::Object *(*parent)()) {
    return withParent(classOf<T>(script, script, ctor, rows), parent);
}

#define QZ_EMPTY_RECORD_CLASS_(T) classOf<T>(#T, #T, &k##T##New),

constexpr ClassDef kClasses[] = {
    classOf<SkinningJointCapacity>("SkinningJointCapacity", "SkinningJointCapacity", &kSkinningJointCapacityNew),
    classOf<RenderObject>("RenderObject", "RenderObject", &kRenderObjectNew, recordRows<RenderObject>),
    classOf<RenderTargetInfo>("RenderTargetInfo", "RenderTargetInfo", &kTargetInfoNew, kTargetInfoRows),
    classOf<RenderPass>("RenderPass", "RenderPass", &kRenderPassNew, recordRows<RenderPass>),
    classOf<RenderPassDesc>("RenderPassDesc", "RenderPassDesc", &kPassDescNew, kPassDescRows),
    classOf<RenderTextureDesc>("RenderTextureDesc", "RenderTextureDesc", &kTextureDescNew, kTextureDescRows),
    classOf<FrameBufferDesc>("FrameBufferDesc", "FrameBufferDesc", &kFramebufferDescNew, kFramebufferDescRows),
    classOf<InternalBindingDesc>("InternalBindingDesc", "InternalBindingDesc", &kBindingDescNew, kBindingDescRows),
    childOf<InternalBindingInst>("InternalBindingInst", &kBindingInstNew, kBindingInstRows, &bindingDescPrototype),
    classOf<RenderQueueCreateInfo>("RenderQueueCreateInfo", "RenderQueueCreateInfo", &kCreateInfoNew,
                                   kCreateInfoRows),
    classOf<RenderQueueDesc>("RenderQueueDesc", "RenderQueueDesc", &kQueueDescNew, kQueueDescRows),
    classOf<UBOLocalBatched>("UBOLocalBatched", "UBOLocalBatched", &kUBOLocalBatchedNew),
    classOf<UBOLocal>("UBOLocal", "UBOLocal", &kUBOLocalNew),
    classOf<UBOWorldBound>("UBOWorldBound", "UBOWorldBound", &kUBOWorldBoundNew),
    classOf<UBOForwardLight>("UBOForwardLight", "UBOForwardLight", &kUBOForwardLightNew),
    classOf<UBODeferredLight>("UBODeferredLight", "UBODeferredLight", &kUBODeferredLightNew),
    classOf<UBOSkinningTexture>("UBOSkinningTexture", "UBOSkinningTexture", &kUBOSkinningTextureNew),
    classOf<UBOSkinningAnimation>("UBOSkinningAnimation", "UBOSkinningAnimation", &kUBOSkinningAnimationNew),
    classOf<UBOSkinning>("UBOSkinning", "UBOSkinning", &kUBOSkinningNew, kUBOSkinningRows),
    classOf<UBOMorph>("UBOMorph", "UBOMorph", &kUBOMorphNew),
    classOf<UBOUILocal>("UBOUILocal", "UBOUILocal", &kUBOUILocalNew),
    classOf<UBOSH>("UBOSH", "UBOSH", &kUBOSHNew),
    classOf<UBOGlobal>("UBOGlobal", "UBOGlobal", &kUBOGlobalNew),
    classOf<UBOCamera>("UBOCamera", "UBOCamera", &kUBOCameraNew),
    classOf<UBOShadow>("UBOShadow", "UBOShadow", &kUBOShadowNew),
    classOf<UBOCSM>("UBOCSM", "UBOCSM", &kUBOCSMNew),
    classOf<DescriptorSetLayoutInfos>("DescriptorSetLayoutInfos", "DescriptorSetLayoutInfos", &kLayoutInfosNew,
                                      kLayoutInfosRows),
    QZ_PIPELINE_SAMPLER_RECORDS_(QZ_EMPTY_RECORD_CLASS_)
    classOf<RenderPipelineInfo>("RenderPipelineInfo", "RenderPipelineInfo", &kPipelineInfoNew,
                                recordRows<RenderPipelineInfo>),
    pipelineClass(),
    classOf<RenderFlowInfo>("RenderFlowInfo", "RenderFlowInfo", &kFlowInfoNew, recordRows<RenderFlowInfo>),
    classOf<RenderFlow>("RenderFlow", "RenderFlow", &kFlowNew, kFlowRows),
    classOf<RenderStageInfo>("RenderStageInfo", "RenderStageInfo", &kStageInfoNew, recordRows<RenderStageInfo>),
    classOf<RenderStage>("RenderStage", "RenderStage", &kStageNew, kStageRows),
    classOf<DebugView>("DebugView", "DebugView", &kDebugViewNew, kDebugViewRows),
    childOf<ForwardPipeline>("ForwardPipeline", &kForwardPipelineNew, kForwardPipelineRows, &pipelinePrototype),
    childOf<ForwardFlow>("ForwardFlow", &kForwardFlowNew, kForwardFlowRows, &flowPrototype),
    childOf<ForwardStage>("ForwardStage", &kForwardStageNew, kForwardStageRows, &stagePrototype),
    childOf<ShadowFlow>("ShadowFlow", &kShadowFlowNew, kShadowFlowRows, &flowPrototype),
    childOf<ShadowStage>("ShadowStage", &kShadowStageNew, kShadowStageRows, &stagePrototype),
    classOf<Layer>("ShadowTransformInfo", "ShadowTransformInfo", &kLayerNew, kLayerRows),
    childOf<CSMLayerInfo>("CSMLayerInfo", &kCascadeNew, kCascadeRows, &layerPrototype),
    classOf<CSMLayers>("CSMLayers", "CSMLayers", &kCascadesNew),
    classOf<GlobalDSManager>("GlobalDSManager", "GlobalDSManager", &kGlobalDSNew, kGlobalDSRows),
    classOf<InstancedItem>("InstancedItem", "InstancedItem", &kItemNew, kItemRows),
    classOf<InstancedBuffer>("InstancedBuffer", "InstancedBuffer", &kInstancedNew, kInstancedRows),
    childOf<DeferredPipeline>("DeferredPipeline", &kDeferredPipelineNew, kDeferredPipelineRows, &pipelinePrototype),
    childOf<MainFlow>("MainFlow", &kMainFlowNew, kMainFlowRows, &flowPrototype),
    childOf<GbufferStage>("GbufferStage", &kGbufferStageNew, kGbufferStageRows, &stagePrototype),
    classOf<RenderElem>("RenderElem", "RenderElem", &kRenderElemNew, kRenderElemRows),
    childOf<LightingStage>("LightingStage", &kLightingStageNew, kLightingStageRows, &stagePrototype),
    childOf<BloomStage>("BloomStage", &kBloomStageNew, kBloomStageRows, &stagePrototype),
    childOf<PostProcessStage>("PostProcessStage", &kPostProcessStageNew, kPostProcessStageRows, &stagePrototype),
    classOf<SceneData>("PipelineSceneData", "PipelineSceneData", &kSceneDataNew, kSceneDataRows),
    childOf<ReflectionProbeFlow>("ReflectionProbeFlow", &kProbeFlowNew, kProbeFlowRows, &flowPrototype),
    childOf<ReflectionProbeStage>("ReflectionProbeStage", &kProbeStageNew, kProbeStageRows, &stagePrototype),
};
#undef QZ_EMPTY_RECORD_CLASS_


constinit Unit g_unit{kUnit, "nr", "qz_pipeline", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &pipelineUnit() { return kit::g_unit; }
} // namespace jsb

bool registerPipelineBindings(se::Object *global) { return jsb::pipelineUnit().registerForThisBoot(global); }
