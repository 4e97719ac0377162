// The pipeline unit's flows, stages and pipelines, with the records that describe them.

#include "bindings/auto/jsb_pipeline_unit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/Asset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records_core.h"
#include "bindings/auto/jsb_macro_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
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
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(tag), JSB_FIELD(flows));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderFlowInfo> : jsb::kit::RecordTraits<qz::pipeline::RenderFlowInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(priority), JSB_FIELD(tag), JSB_FIELD(stages));
};

template <>
struct jsb::kit::Record<qz::pipeline::RenderStageInfo> : jsb::kit::RecordTraits<qz::pipeline::RenderStageInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(priority), JSB_FIELD(tag), JSB_FIELD(renderQueues));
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
    JSB_DECLARE(JSB_CUSTOM_FORM(0, 2, &setDefine<DefineKind::Integer>), void, std::string,
                hand::Say<"number (an integer define); not a boolean or string">),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 2, &setDefine<DefineKind::Boolean>), void, std::string, hand::Say<"boolean">),
    JSB_DECLARE(JSB_CUSTOM_FORM(2, 2, &setDefine<DefineKind::Text>), void, std::string, hand::Say<"string">),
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

/// Makes a pipeline with no flows; the root normally makes and drives the pipeline. Arguments are ignored.
constexpr Row kPipelineNew = JSB_NEW_ANY(RenderPipeline);
constexpr Row kPipelineRows[] = {
    /// The manager of the global descriptor sets the pipeline's passes bind.
    JSB_GETTER(globalDSManager, &RenderPipeline::getGlobalDSManager),
    /// The pipeline's global descriptor set, or null before activation.
    JSB_GETTER(descriptorSet, &RenderPipeline::getDescriptorSet),
    /// The layout of the pipeline's global descriptor set.
    JSB_GETTER(descriptorSetLayout, &RenderPipeline::getDescriptorSetLayout),
    /// The shader defines the pipeline puts in front of every shader, as one text made when it activates.
    JSB_GETTER(constantMacros, &RenderPipeline::getConstantMacros),
    /// Whether clustered lighting is on.
    JSB_PROPERTY(clusterEnabled, &RenderPipeline::getClusterEnabled, &RenderPipeline::setClusterEnabled),
    /// Whether the bloom pass is on.
    JSB_PROPERTY(bloomEnabled, &RenderPipeline::getBloomEnabled, &RenderPipeline::setBloomEnabled),
    /// The scene data the pipeline renders with: shadows, fog, skybox, ambient and shading scale.
    JSB_GETTER(pipelineSceneData, &RenderPipeline::getPipelineSceneData),
    /// Always undefined: the pipeline draws no geometry renderer.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("geometryRenderer", &noGeometryRenderer, nullptr),
                hand::Say<"undefined (no geometry renderer)">),
    /// The model counted as the profiler's display while set, or null.
    JSB_PROPERTY_ON(profiler, &profilerOf, &setProfilerOf),
    /// The factor by which the render area is scaled for shading: 1 renders at full window size.
    JSB_PROPERTY(shadingScale, &RenderPipeline::getShadingScale, &RenderPipeline::setShadingScale),
    /// The pipeline's tag, which flows and stages may filter by.
    JSB_PROPERTY_ON(_tag, &pipelineTag, &setPipelineTag),
    /// The pipeline's flows in render order; assigning replaces the list whole, dropping null entries.
    JSB_PROPERTY_ON(_flows, &pipelineFlows, &setPipelineFlows),
    /// Makes the pipeline's device objects for a swapchain; false when there is no live device.
    JSB_METHOD(activate, &RenderPipeline::activate),
    /// Lets go of the flows, descriptor sets, uniforms and scene data; later calls do nothing.
    JSB_METHOD(destroy, &RenderPipeline::destroy),
    /// Takes the flows and tag of a pipeline description, dropping empty flow entries; answers whether it succeeded.
    JSB_METHOD(initialize, &RenderPipeline::initialize),
    /// Renders every camera of the list with every flow, in flow order; null cameras are skipped.
    JSB_METHOD_ON(render, &renderCameras),
    /// Tells the pipeline that a global state its pipeline states depend on has changed.
    JSB_METHOD(onGlobalPipelineStateChanged, &RenderPipeline::onGlobalPipelineStateChanged),
    /// The built-in bindings of the global set by name, each with what is bound to it.
    JSB_METHOD_AS(getGlobalBindings, HeldViews, &RenderPipeline::getGlobalBindings),
    /// The pipeline's shader defines by name.
    JSB_METHOD(getMacros, static_cast<qz::MacroRecord &(RenderPipeline::*)()>(&RenderPipeline::getMacros)),
    /// Sets a shader define by name: a boolean, a text, or any other value as a 32-bit integer.
    JSB_OVERLOADS(setValue, kSetValueForms),
    /// The command buffers the pipeline records into.
    JSB_METHOD(getCommandBuffers, &RenderPipeline::getCommandBuffers),
    /// The query pools the pipeline's occlusion queries use.
    JSB_METHOD(getQueryPools, &RenderPipeline::getQueryPools),
    /// Always null: the per-frame uniforms have no script class.
    JSB_DECLARE(JSB_CUSTOM(Method, "getPipelineUBO", &noPipelineUBO),
                hand::Say<"null (the per-frame uniforms have no script class)">),
    /// The graphics device the pipeline renders with.
    JSB_METHOD(getDevice, &RenderPipeline::getDevice),
    /// The first stage with the given name in flow order, or null.
    JSB_METHOD(getRenderstageByName, &RenderPipeline::getRenderstageByName),
    /// Whether every sub-model of a model let no sample pass its query in the last frame, seen by a camera.
    JSB_METHOD_ON(isOccluded, &modelOccluded),
    /// Always false: the pipeline runs no occlusion queries.
    JSB_METHOD_ON(isOcclusionQueryEnabled, &occlusionQueryOff),
    /// Does nothing: the pipeline runs no occlusion queries.
    JSB_METHOD_ON(setOcclusionQueryEnabled, &ignoreOcclusionQuery),
    /// Whether the skybox lights the scene with its environment map.
    JSB_METHOD(isEnvmapEnabled, &RenderPipeline::isEnvmapEnabled),
    /// The viewport a camera renders to, in pixels after the shading scale; all zero without a camera.
    JSB_METHOD_ON(getViewport, &viewportOf),
    /// The scissor rectangle a camera renders to, in pixels after the shading scale, as a new plain object.
    methodOn<PlainRect>("getScissor", __LINE__, &constant<&scissorOf>),
    /// Writes the 16 floats (clip x, clip y, u, v per corner) of a quad over a normalised area into script memory.
    JSB_METHOD_ON(genQuadVertexData, &genQuadInto),
    /// The width in pixels of the largest window the pipeline has been sized for.
    JSB_METHOD(getWidth, &RenderPipeline::getWidth),
    /// The height in pixels of the largest window the pipeline has been sized for.
    JSB_METHOD(getHeight, &RenderPipeline::getHeight),
    /// The colour a camera clears to, with alpha 0; black when the camera does not clear colour or is null.
    JSB_METHOD_ON(getClearcolor, &clearColourOf),
    /// The full-screen quad's input assembler for a pixel area, made on first use; null before sizing.
    JSB_METHOD(getIAByRenderArea, &RenderPipeline::getIAByRenderArea),
    /// Writes the quad over a normalised area (x, y, width, height) into a vertex buffer; a null buffer is skipped.
    JSB_METHOD_ON(updateQuadVertexData, &updateQuadOf),
    /// Makes a quad's input assembler over an index buffer and a vertex buffer (made when null); null if none is made.
    JSB_DECLARE(JSB_CUSTOM(Method, "createQuadInputAssembler", &quadInputAssembler),
                hand::OrNull<hand::Object<qz::gfx::InputAssembler>>, qz::gfx::Buffer *, qz::gfx::Buffer *,
                hand::Say<"any (not read)">),
    /// Grows the pipeline's size to the largest window among the cameras of the list.
    JSB_METHOD_ON(ensureEnoughSize, &ensureSizeFor),
    /// Sets whether the render queues are to be rebuilt.
    JSB_METHOD(resetRenderQueue, &RenderPipeline::resetRenderQueue),
    /// Whether the render queues are to be rebuilt.
    JSB_METHOD(isRenderQueueReset, &RenderPipeline::isRenderQueueReset),
    /// The pipeline made last and not yet destroyed, or null.
    JSB_STATIC(getInstance, &RenderPipeline::getInstance),
    /// The pixel area a camera renders to, from its window size and normalised viewport, as a new plain object.
    JSB_STATIC_AS(getRenderArea, PlainRect, &renderAreaOf),
};
/// Makes a pipeline description with tag 0 and no flows; any arguments are ignored.
constexpr Row kPipelineInfoNew = JSB_NEW_ANY(RenderPipelineInfo);

/// Makes a flow description with no name, priority 0, tag 0 and no stages; any arguments are ignored.
constexpr Row kFlowInfoNew = JSB_NEW_ANY(RenderFlowInfo);
/// Makes a flow with no stages; any arguments are ignored.
constexpr Row kFlowNew = JSB_NEW_ANY(RenderFlow);
constexpr Row kFlowRows[] = {
    /// The flow's name.
    JSB_PROPERTY_ON(_name, &flowName, &setFlowName),
    /// The flow's priority number, as its description gave it.
    JSB_PROPERTY_ON(_priority, &flowPriority, &setFlowPriority),
    /// The flow's tag, which pipelines may filter flows by.
    JSB_PROPERTY_ON(_tag, &flowTag, &setFlowTag),
    /// The flow's stages; assigning replaces the list whole, dropping null entries, without sorting or activating them.
    JSB_PROPERTY_ON(_stages, &flowStages, &setFlowStages),
    /// Takes the name, priority, tag and stages of a flow description; answers whether it succeeded.
    JSB_METHOD(initialize, &RenderFlow::initialize),
    /// Activates the flow and its stages for a pipeline.
    JSB_METHOD(activate, &RenderFlow::activate),
    /// Renders every stage of the flow for a camera.
    JSB_METHOD(render, &RenderFlow::render),
    /// Destroys the flow's stages and lets them go.
    JSB_METHOD(destroy, &RenderFlow::destroy),
    /// The flow's first stage with the given name, or null.
    JSB_METHOD(getRenderstageByName, &RenderFlow::getRenderstageByName),
};

/// Makes a stage description with no name, priority 0, tag 0 and no queues; any arguments are ignored.
constexpr Row kStageInfoNew = JSB_NEW_ANY(RenderStageInfo);
/// Makes a stage with no queues; any arguments are ignored.
constexpr Row kStageNew = JSB_NEW_ANY(RenderStage);
constexpr Row kStageRows[] = {
    /// The stage's name.
    JSB_PROPERTY(_name, &RenderStage::getName, &RenderStage::setName),
    /// The stage's priority number, as its description gave it.
    JSB_PROPERTY(_priority, &RenderStage::getPriority, &RenderStage::setPriority),
    /// The stage's tag, which flows may filter stages by.
    JSB_PROPERTY(_tag, &RenderStage::getTag, &RenderStage::setTag),
    /// Activates the stage for a pipeline and flow; concrete stages build their render queues here.
    JSB_METHOD(activate, &RenderStage::activate),
    /// Takes the name, priority, tag and queue descriptions of a stage description; answers whether it succeeded.
    JSB_METHOD(initialize, &RenderStage::initialize),
    /// Lets go of the stage's render queues and queue descriptions.
    JSB_METHOD(destroy, &RenderStage::destroy),
    /// Renders the stage for a camera; the base stage draws nothing.
    JSB_METHOD(render, &RenderStage::render),
    /// The flow the stage was activated in, or null.
    JSB_METHOD(getFlow, &RenderStage::getFlow),
};

/// Makes a debug view with its settings reset; the root owns the one in use. Arguments are ignored.
constexpr Row kDebugViewNew = JSB_NEW_ANY(DebugView);
constexpr Row kDebugViewRows[] = {
    /// The single debug mode shown in place of the full shading; 0 for none.
    JSB_PROPERTY(singleMode, &DebugView::getSingleMode, &DebugView::setSingleMode),
    /// Whether lighting is shown multiplied by the surface colour.
    JSB_PROPERTY(lightingWithAlbedo, &DebugView::isLightingWithAlbedo, &DebugView::setLightingWithAlbedo),
    /// Whether the shadow cascades are shown each in a colour of its own.
    JSB_PROPERTY(csmLayerColoration, &DebugView::isCsmLayerColoration, &DebugView::setCsmLayerColoration),
    /// Whether the given composite mode (0 to 15) is on.
    JSB_METHOD(isCompositeModeEnabled, &DebugView::isCompositeModeEnabled),
    /// Turns the given composite mode (0 to 15) on or off.
    JSB_METHOD(enableCompositeMode, &DebugView::enableCompositeMode),
    /// Turns every composite mode on or off.
    JSB_METHOD(enableAllCompositeMode, &DebugView::enableAllCompositeMode),
    /// Whether any debug setting differs from normal shading.
    JSB_METHOD(isEnabled, &DebugView::isEnabled),
    /// Puts every setting back: all composite modes on, no single mode, lighting with albedo, no cascade colours.
    JSB_METHOD(reset, &DebugView::reset),
};

/// Makes a forward pipeline with no flows; any arguments are ignored.
constexpr Row kForwardPipelineNew = JSB_NEW_ANY(ForwardPipeline);
// Both pipelines: destroy, then the light lists each keeps for scripts (the deferred one has its lights buffer
// between the two).
constexpr Row kPipelineDestroyRows[] = {
    /// Lets go of the flows, descriptor sets, uniforms and scene data; later calls do nothing.
    JSB_METHOD(destroy, &RenderPipeline::destroy),
};
template <typename P>
constexpr Row kLightListRows[] = {
    /// The valid-light list kept for scripts; the pipeline itself fills none.
    JSB_METHOD(getValidLights, &P::getValidLights),
    /// The light buffer list kept for scripts; the pipeline itself fills none.
    JSB_METHOD(getLightBuffers, &P::getLightBuffers),
    /// The light index offset list kept for scripts; the pipeline itself fills none.
    JSB_METHOD(getLightIndexOffsets, &P::getLightIndexOffsets),
    /// The light index list kept for scripts; the pipeline itself fills none.
    JSB_METHOD(getLightIndices, &P::getLightIndices),
};
constexpr auto kForwardPipelineRows = joinRows(std::to_array(kPipelineDestroyRows), kLightListRows<ForwardPipeline>);

// The concrete flows and stages: each hands out its class's one info record as a view (the record lives for the
// whole run); everything else comes from the base classes.
template <typename T>
auto *initializeInfoOf() {
    return &T::getInitializeInfo();
}

/// Makes a forward flow; any arguments are ignored.
constexpr Row kForwardFlowNew = JSB_NEW_ANY(ForwardFlow);
/// The description the forward flow is initialised with, as a view of the one the program keeps.
constexpr Row kForwardFlowRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<ForwardFlow>)};
/// Makes a forward stage; any arguments are ignored.
constexpr Row kForwardStageNew = JSB_NEW_ANY(ForwardStage);
/// The description the forward stage is initialised with, as a view of the one the program keeps.
constexpr Row kForwardStageRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<ForwardStage>)};
/// Makes a deferred pipeline with no flows; any arguments are ignored.
constexpr Row kDeferredPipelineNew = JSB_NEW_ANY(DeferredPipeline);
constexpr Row kDeferredLightsRows[] = {
    /// The lights uniform buffer kept for scripts, or null; the pipeline itself makes none.
    JSB_METHOD(getLightsUBO, &DeferredPipeline::getLightsUBO),
};
constexpr auto kDeferredPipelineRows = joinRows(joinRows(std::to_array(kPipelineDestroyRows), kDeferredLightsRows),
                                                kLightListRows<DeferredPipeline>);
/// Makes a main flow; any arguments are ignored.
constexpr Row kMainFlowNew = JSB_NEW_ANY(MainFlow);
/// The description the main flow is initialised with, as a view of the one the program keeps.
constexpr Row kMainFlowRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<MainFlow>)};
/// Makes a G-buffer stage; any arguments are ignored.
constexpr Row kGbufferStageNew = JSB_NEW_ANY(GbufferStage);
/// The description the G-buffer stage is initialised with, as a view of the one the program keeps.
constexpr Row kGbufferStageRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<GbufferStage>)};
/// Makes a lighting stage; any arguments are ignored.
constexpr Row kLightingStageNew = JSB_NEW_ANY(LightingStage);
/// The description the lighting stage is initialised with, as a view of the one the program keeps.
constexpr Row kLightingStageRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<LightingStage>)};
/// Makes a post-process stage; any arguments are ignored.
constexpr Row kPostProcessStageNew = JSB_NEW_ANY(PostProcessStage);
/// The description the post-process stage is initialised with, as a view of the one the program keeps.
constexpr Row kPostProcessStageRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<PostProcessStage>)};
/// Makes a bloom stage; any arguments are ignored.
constexpr Row kBloomStageNew = JSB_NEW_ANY(BloomStage);
constexpr Row kBloomStageRows[] = {
    /// The brightness above which the image contributes to the bloom.
    JSB_PROPERTY(threshold, &BloomStage::getThreshold, &BloomStage::setThreshold),
    /// How strongly the bloom is added to the lit image.
    JSB_PROPERTY(intensity, &BloomStage::getIntensity, &BloomStage::setIntensity),
    /// The number of downsample and upsample passes, kept within 1 to 6.
    JSB_PROPERTY(iterations, &BloomStage::getIterations, &BloomStage::setIterations),
    /// The uniform buffer of the prefilter pass.
    JSB_METHOD(getPrefilterUBO, &BloomStage::getPrefilterUBO),
    /// The uniform buffers of the downsample passes, one per iteration.
    JSB_METHOD(getDownsampleUBO, &BloomStage::getDownsampleUBO),
    /// The uniform buffers of the upsample passes, one per iteration.
    JSB_METHOD(getUpsampleUBO, &BloomStage::getUpsampleUBO),
    /// The uniform buffer of the combine pass.
    JSB_METHOD(getCombineUBO, &BloomStage::getCombineUBO),
    /// The sampler the bloom passes read with.
    JSB_METHOD(getSampler, &BloomStage::getSampler),
    /// The description the bloom stage is initialised with, as a view of the one the program keeps.
    JSB_STATIC(getInitializeInfo, &initializeInfoOf<BloomStage>),
};
/// Makes a render element with no object or set, indices 0; any arguments are ignored.
constexpr Row kRenderElemNew = JSB_NEW_ANY(RenderElem);
constexpr Row kRenderElemRows[] = {
    /// The render object (model and depth) of the element.
    JSB_ACCESSOR(renderObject, &RenderElem::renderObject),
    /// The descriptor set the element draws with; not held.
    JSB_ACCESSOR(set, &RenderElem::set),
    /// The index of the sub-model the element draws.
    JSB_ACCESSOR(modelIndex, &RenderElem::modelIndex),
    /// The index of the pass the element draws with.
    JSB_ACCESSOR(passIndex, &RenderElem::passIndex),
};

/// Makes a shadow flow; any arguments are ignored.
constexpr Row kShadowFlowNew = JSB_NEW_ANY(ShadowFlow);
/// The description the shadow flow is initialised with, as a view of the one the program keeps.
constexpr Row kShadowFlowRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<ShadowFlow>)};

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
/// Makes a shadow stage with no light or target; any arguments are ignored.
constexpr Row kShadowStageNew = JSB_NEW_ANY(ShadowStage);
constexpr Row kShadowUsageForms[] = {
    JSB_FORM_ON_WITH(0, Default, UsageArgs, &shadowUsageAtLevel0),
    JSB_FORM_ON_WITH(1, Default, UsageArgs, &shadowUsage),
};
constexpr Row kShadowStageRows[] = {
    /// Sets the framebuffer the shadow map is drawn into; the stage keeps it alive.
    JSB_METHOD_WITH(setFramebuffer, Default, Args<KeptFramebuffer>, &ShadowStage::setFramebuffer),
    /// Sets the global set, light, framebuffer and cascade level (0 if left out) the stage draws; it keeps them alive.
    JSB_OVERLOADS(setUsage, kShadowUsageForms),
    /// Clears the light's map over a camera's view of it, once until something is drawn into it again.
    JSB_METHOD(clearFramebuffer, &ShadowStage::clearFramebuffer),
    /// The description the shadow stage is initialised with, as a view of the one the program keeps.
    JSB_STATIC(getInitializeInfo, &initializeInfoOf<ShadowStage>),
};

/// Makes a reflection probe flow; any arguments are ignored.
constexpr Row kProbeFlowNew = JSB_NEW_ANY(ReflectionProbeFlow);
/// The description the reflection probe flow is initialised with, as a view of the one the program keeps.
constexpr Row kProbeFlowRows[] = {JSB_STATIC(getInitializeInfo, &initializeInfoOf<ReflectionProbeFlow>)};
/// Makes a reflection probe stage with no probe or target; any arguments are ignored.
constexpr Row kProbeStageNew = JSB_NEW_ANY(ReflectionProbeStage);
constexpr Row kProbeStageRows[] = {
    /// Sets the framebuffer the probe's view is drawn into; the stage keeps it alive.
    JSB_METHOD_WITH(setFramebuffer, Default, Args<KeptFramebuffer>, &ReflectionProbeStage::setFramebuffer),
    /// Sets the framebuffer and the reflection probe whose view the stage draws; it keeps both alive.
    JSB_METHOD_WITH(setUsage, Default, ProbeUsageArgs, &ReflectionProbeStage::setUsage),
    /// The description the reflection probe stage is initialised with, as a view of the one the program keeps.
    JSB_STATIC(getInitializeInfo, &initializeInfoOf<ReflectionProbeStage>),
};

se::ScriptClass *assetClass() { return jsb::assetsUnit().classNamed("Asset"); }

// The pipeline's script prototype inherits from the asset's only while the native pipeline is an asset: a member
// of Asset must never be called on a native object that is none.
constexpr ClassDef pipelineClass() {
    constexpr ClassDef def = JSB_CLASS(RenderPipeline, &kPipelineNew, kPipelineRows);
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
JSB_RECORD_CLASS_DEF(RenderPipelineInfo, &kPipelineInfoNew);
constinit const ClassDef kRenderPipelineClassDef = pipelineClass();
JSB_RECORD_CLASS_DEF(RenderFlowInfo, &kFlowInfoNew);
JSB_CLASS_DEF(RenderFlow, &kFlowNew, kFlowRows);
JSB_RECORD_CLASS_DEF(RenderStageInfo, &kStageInfoNew);
JSB_CLASS_DEF(RenderStage, &kStageNew, kStageRows);
JSB_CLASS_DEF(DebugView, &kDebugViewNew, kDebugViewRows);
constinit const ClassDef kForwardPipelineClassDef =
    PIPELINE_CHILD(ForwardPipeline, &kForwardPipelineNew, kForwardPipelineRows, &renderPipelineClass);
constinit const ClassDef kForwardFlowClassDef =
    PIPELINE_CHILD(ForwardFlow, &kForwardFlowNew, kForwardFlowRows, &flowClass);
constinit const ClassDef kForwardStageClassDef =
    PIPELINE_CHILD(ForwardStage, &kForwardStageNew, kForwardStageRows, &stageClass);
constinit const ClassDef kShadowFlowClassDef = PIPELINE_CHILD(ShadowFlow, &kShadowFlowNew, kShadowFlowRows, &flowClass);
constinit const ClassDef kShadowStageClassDef =
    PIPELINE_CHILD(ShadowStage, &kShadowStageNew, kShadowStageRows, &stageClass);
constinit const ClassDef kDeferredPipelineClassDef =
    PIPELINE_CHILD(DeferredPipeline, &kDeferredPipelineNew, kDeferredPipelineRows, &renderPipelineClass);
constinit const ClassDef kMainFlowClassDef = PIPELINE_CHILD(MainFlow, &kMainFlowNew, kMainFlowRows, &flowClass);
constinit const ClassDef kGbufferStageClassDef =
    PIPELINE_CHILD(GbufferStage, &kGbufferStageNew, kGbufferStageRows, &stageClass);
JSB_CLASS_DEF(RenderElem, &kRenderElemNew, kRenderElemRows);
constinit const ClassDef kLightingStageClassDef =
    PIPELINE_CHILD(LightingStage, &kLightingStageNew, kLightingStageRows, &stageClass);
constinit const ClassDef kBloomStageClassDef =
    PIPELINE_CHILD(BloomStage, &kBloomStageNew, kBloomStageRows, &stageClass);
constinit const ClassDef kPostProcessStageClassDef =
    PIPELINE_CHILD(PostProcessStage, &kPostProcessStageNew, kPostProcessStageRows, &stageClass);
constinit const ClassDef kReflectionProbeFlowClassDef =
    PIPELINE_CHILD(ReflectionProbeFlow, &kProbeFlowNew, kProbeFlowRows, &flowClass);
constinit const ClassDef kReflectionProbeStageClassDef =
    PIPELINE_CHILD(ReflectionProbeStage, &kProbeStageNew, kProbeStageRows, &stageClass);
} // namespace pipeline_classes

} // namespace jsb::kit
