// The pipeline unit's flows, stages and pipelines, with the records that describe them.

#include "bindings/auto/jsb_pipeline_unit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/Asset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records_core.h"
#include "bindings/manual/jsb_macro_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/RenderFlow.h"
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
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/ReflectionProbe.h"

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
namespace {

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

// A define of the pipeline's macro record, one form per kind of define: a boolean value is a boolean define
// (form 1), a string a text define (form 2), anything else an integer define truncated to 32 bits (form 0). A
// form passes the others' values on silently; a name that does not convert fails every form, each with its own
// argument lines, and then the call with the short count line.
enum class DefineKind : uint8_t { Integer, Boolean, Text };
template <DefineKind Kind>
bool setDefine(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *pipeline = thisOf<RenderPipeline>(s, r, Half::Main, &ok);
    if (!pipeline) return ok;
    const se::Value &value = s.args()[1];
    std::string name;
    if (!Conv<std::string>::from(s.args()[0], name)) {
        reportArguments(r);
        return false;
    }
    const DefineKind kind = value.isBoolean() ? DefineKind::Boolean
                            : value.isString() ? DefineKind::Text
                                               : DefineKind::Integer;
    if (kind != Kind) return false;
    qz::MacroValue &define = pipeline->getMacros()[name];
    if constexpr (Kind == DefineKind::Boolean) {
        define = value.asBoolean();
    } else if constexpr (Kind == DefineKind::Text) {
        define = value.asString();
    } else {
        int32_t number = 0;
        Conv<int32_t>::from(value, number);
        define = number;
    }
    return true;
}
constexpr Row kSetValueForms[] = {
    JSB_CUSTOM_FORM(0, 2, &setDefine<DefineKind::Integer>),
    JSB_CUSTOM_FORM(1, 2, &setDefine<DefineKind::Boolean>),
    JSB_CUSTOM_FORM(2, 2, &setDefine<DefineKind::Text>),
};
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
    if (!wrap<qz::gfx::InputAssembler>(inputAssembler.get(), s.rval()) ||
        !wrap<qz::gfx::Buffer>(vertexBuffer.get(), buffer)) {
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
    JSB_OVERLOADS(setValue, kSetValueForms),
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

se::ScriptClass *assetClass() { return jsb::assetsUnit().classNamed("Asset"); }

// The pipeline's script prototype inherits from the asset's only while the native pipeline is an asset: a member
// of Asset must never be called on a native object that is none.
constexpr ClassDef pipelineClass() {
    constexpr ClassDef def = classOf<RenderPipeline>("RenderPipeline", "RenderPipeline", &kPipelineNew, kPipelineRows);
    if constexpr (std::is_base_of_v<qz::Asset, RenderPipeline>) {
        return withParent(def, &assetClass);
    } else {
        return def;
    }
}

se::ScriptClass *renderPipelineClass() { return jsb::pipelineUnit().classNamed("RenderPipeline"); }
se::ScriptClass *flowClass() { return jsb::pipelineUnit().classNamed("RenderFlow"); }
se::ScriptClass *stageClass() { return jsb::pipelineUnit().classNamed("RenderStage"); }

} // namespace

namespace pipeline_classes {
constinit const ClassDef kRenderPipelineInfoClassDef = classOf<RenderPipelineInfo>(
    "RenderPipelineInfo", "RenderPipelineInfo", &kPipelineInfoNew, recordRows<RenderPipelineInfo>);
constinit const ClassDef kRenderPipelineClassDef = pipelineClass();
constinit const ClassDef kRenderFlowInfoClassDef =
    classOf<RenderFlowInfo>("RenderFlowInfo", "RenderFlowInfo", &kFlowInfoNew, recordRows<RenderFlowInfo>);
constinit const ClassDef kRenderFlowClassDef =
    classOf<RenderFlow>("RenderFlow", "RenderFlow", &kFlowNew, kFlowRows);
constinit const ClassDef kRenderStageInfoClassDef =
    classOf<RenderStageInfo>("RenderStageInfo", "RenderStageInfo", &kStageInfoNew, recordRows<RenderStageInfo>);
constinit const ClassDef kRenderStageClassDef =
    classOf<RenderStage>("RenderStage", "RenderStage", &kStageNew, kStageRows);
constinit const ClassDef kDebugViewClassDef =
    classOf<DebugView>("DebugView", "DebugView", &kDebugViewNew, kDebugViewRows);
constinit const ClassDef kForwardPipelineClassDef =
    childOf<ForwardPipeline>("ForwardPipeline", &kForwardPipelineNew, kForwardPipelineRows, &renderPipelineClass);
constinit const ClassDef kForwardFlowClassDef =
    childOf<ForwardFlow>("ForwardFlow", &kForwardFlowNew, kForwardFlowRows, &flowClass);
constinit const ClassDef kForwardStageClassDef =
    childOf<ForwardStage>("ForwardStage", &kForwardStageNew, kForwardStageRows, &stageClass);
constinit const ClassDef kShadowFlowClassDef =
    childOf<ShadowFlow>("ShadowFlow", &kShadowFlowNew, kShadowFlowRows, &flowClass);
constinit const ClassDef kShadowStageClassDef =
    childOf<ShadowStage>("ShadowStage", &kShadowStageNew, kShadowStageRows, &stageClass);
constinit const ClassDef kDeferredPipelineClassDef =
    childOf<DeferredPipeline>("DeferredPipeline", &kDeferredPipelineNew, kDeferredPipelineRows, &renderPipelineClass);
constinit const ClassDef kMainFlowClassDef =
    childOf<MainFlow>("MainFlow", &kMainFlowNew, kMainFlowRows, &flowClass);
constinit const ClassDef kGbufferStageClassDef =
    childOf<GbufferStage>("GbufferStage", &kGbufferStageNew, kGbufferStageRows, &stageClass);
constinit const ClassDef kRenderElemClassDef =
    classOf<RenderElem>("RenderElem", "RenderElem", &kRenderElemNew, kRenderElemRows);
constinit const ClassDef kLightingStageClassDef =
    childOf<LightingStage>("LightingStage", &kLightingStageNew, kLightingStageRows, &stageClass);
constinit const ClassDef kBloomStageClassDef =
    childOf<BloomStage>("BloomStage", &kBloomStageNew, kBloomStageRows, &stageClass);
constinit const ClassDef kPostProcessStageClassDef =
    childOf<PostProcessStage>("PostProcessStage", &kPostProcessStageNew, kPostProcessStageRows, &stageClass);
constinit const ClassDef kReflectionProbeFlowClassDef =
    childOf<ReflectionProbeFlow>("ReflectionProbeFlow", &kProbeFlowNew, kProbeFlowRows, &flowClass);
constinit const ClassDef kReflectionProbeStageClassDef =
    childOf<ReflectionProbeStage>("ReflectionProbeStage", &kProbeStageNew, kProbeStageRows, &stageClass);
} // namespace pipeline_classes

} // namespace jsb::kit
