// The render unit's nodes and queues: the render node, the setter, the scene and queue builders, and the classes
// that describe a pipeline's passes to it (the pass and pipeline builders, the rendering module, the factory).

#include "bindings/auto/jsb_render_unit.h"

#include "3d/misc/ArrayBuffer.h"
#include "bindings/auto/jsb_buffer_conversions.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/gfx-device/Gfx.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"

namespace jsb::kit {

void lightInfoLightForm(ScriptForm &f) {
    f.boundClass(typeid(qz::scene::Light));
    f.text(" (anything else clears it)");
}
void lightInfoProbeForm(ScriptForm &f) {
    f.boundClass(typeid(qz::scene::ReflectionProbe));
    f.text(" (anything else clears it)");
}

namespace {

// ---- adapters where no native member has the script member's shape ----------------------------------------------

void dispatch3(ComputeQueueBuilder *q, uint32_t x, uint32_t y, uint32_t z) { q->addDispatch(x, y, z, nullptr, 0); }
void dispatch4(ComputeQueueBuilder *q, uint32_t x, uint32_t y, uint32_t z, qz::Material *material) {
    q->addDispatch(x, y, z, material, 0);
}
void sceneOfCamera2(RenderQueueBuilder *q, sc::Camera *camera, LightInfo light) {
    q->addSceneOfCamera(camera, std::move(light), 0);
}
SceneBuilder *scene2(RenderQueueBuilder *q, const sc::Camera *camera, uint32_t flags) {
    return q->addScene(camera, flags, nullptr, nullptr);
}
SceneBuilder *scene3(RenderQueueBuilder *q, const sc::Camera *camera, uint32_t flags, sc::Light *light) {
    return q->addScene(camera, flags, light, nullptr);
}
void fullscreenQuad2(RenderQueueBuilder *q, qz::Material *material, uint32_t pass) {
    q->addFullscreenQuad(material, pass, 0);
}
void cameraQuad3(RenderQueueBuilder *q, sc::Camera *camera, qz::Material *material, uint32_t pass) {
    q->addCameraQuad(camera, material, pass, 0);
}
void draw3D2(RenderQueueBuilder *q, sc::Camera *camera, std::vector<sc::Model *> models) {
    q->addDraw3D(camera, models, kSceneNoBuiltins);
}
void clear1(RenderQueueBuilder *q, std::string name) { q->clearRenderTarget(name, Color{}); }
void customCommand(RenderQueueBuilder *q, AnyText text) { q->addCustomCommand(text.text); }
void lightFrustum1(SceneBuilder *s, qz::IntrusivePtr<sc::Light> light) { s->useLightFrustum(light, 0, nullptr); }
void lightFrustum2(SceneBuilder *s, qz::IntrusivePtr<sc::Light> light, uint32_t level) {
    s->useLightFrustum(light, level, nullptr);
}

// ---- the classes ------------------------------------------------------------------------------------------------

constexpr Row kRenderNodeRows[] = {
    /// The node's name in the render graph.
    JSB_PROPERTY(name, &RenderNode::getName, &RenderNode::setName),
    /// Names the custom step the frame's walk runs for this node in place of its built-in one.
    JSB_METHOD(setCustomBehavior, &RenderNode::setCustomBehavior),
};

constexpr Row kSetterFrustumForms[] = {
    JSB_FORM(0, &Setter::setBuiltinDirectionalLightFrustumConstants),
    JSB_FORM_ON(1, &frustumAtLevel0<Setter>),
};
constexpr Row kSetterRows[] = {
    /// The value setters: each is described where QZ_SETTER_VALUE_ROWS_ is defined.
    QZ_SETTER_VALUE_ROWS_(Setter),
    /// Sets the frustum constants of a directional light's shadow cascade (level 0 if left out) for a camera.
    JSB_OVERLOADS(setBuiltinDirectionalLightFrustumConstants, kSetterFrustumForms),
};

constexpr Row kLightFrustumForms[] = {
    JSB_FORM(0, &SceneBuilder::useLightFrustum),
    JSB_FORM_ON(1, &lightFrustum1),
    JSB_FORM_ON(2, &lightFrustum2),
};
/// Culls and lights the scene by a light's frustum, at a cascade level (0 if left out) and optionally another camera.
constexpr Row kSceneBuilderRows[] = {JSB_OVERLOADS(useLightFrustum, kLightFrustumForms)};

constexpr Row kSceneOfCameraForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addSceneOfCamera),
    JSB_FORM_ON(1, &sceneOfCamera2),
};
constexpr Row kSceneForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RenderQueueBuilder::addScene),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &scene2),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &scene3),
};
constexpr Row kFullscreenQuadForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addFullscreenQuad),
    JSB_FORM_ON(1, &fullscreenQuad2),
};
constexpr Row kCameraQuadForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addCameraQuad),
    JSB_FORM_ON(1, &cameraQuad3),
};
constexpr Row kDraw3DForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addDraw3D),
    JSB_FORM_ON(1, &draw3D2),
};
constexpr Row kClearForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::clearRenderTarget),
    JSB_FORM_ON(1, &clear1),
};
constexpr Row kQueueBuilderRows[] = {
    /// Adds a draw of the 2D content a camera sees.
    JSB_METHOD(addDraw2D, &RenderQueueBuilder::addDraw2D),
    /// Adds a draw of the profiler's display for a camera; a null camera is refused.
    JSB_METHOD(addProfiler, &RenderQueueBuilder::addProfiler),
    /// Sets the viewport the queue's draws map to.
    JSB_METHOD(setViewport, &RenderQueueBuilder::setViewport),
    /// Adds a full-screen quad drawn by the named custom step; anything but a text names none.
    JSB_METHOD_ON(addCustomCommand, &customCommand),
    /// Adds the culled scene of a camera, lit by the given light record, with scene flags (0 if left out).
    JSB_OVERLOADS(addSceneOfCamera, kSceneOfCameraForms),
    /// Adds a scene seen by a camera, with scene flags and optionally a light; gives its builder, null with no camera.
    JSB_OVERLOADS(addScene, kSceneForms),
    /// Adds a full-screen quad drawn with a material pass, with scene flags (0 if left out).
    JSB_OVERLOADS(addFullscreenQuad, kFullscreenQuadForms),
    /// Adds a quad over a camera's viewport drawn with a material pass, with scene flags (0 if left out).
    JSB_OVERLOADS(addCameraQuad, kCameraQuadForms),
    /// Adds a draw of the given models for a camera, with scene flags; without flags no built-in constants are set.
    JSB_OVERLOADS(addDraw3D, kDraw3DForms),
    /// Clears a named render target to a colour (transparent black if left out).
    JSB_OVERLOADS(clearRenderTarget, kClearForms),
};

constexpr Row kDispatchForms[] = {
    JSB_FORM(0, &ComputeQueueBuilder::addDispatch),
    JSB_FORM_ON(1, &dispatch3),
    JSB_FORM_ON(2, &dispatch4),
};
/// Adds a compute dispatch of x, y and z thread groups, optionally with a material and its pass index (0 if left out).
constexpr Row kComputeQueueRows[] = {JSB_OVERLOADS(addDispatch, kDispatchForms)};

constexpr Row kPassBuilderRows[] = {
    /// The order in which the pass builder configures the pipeline.
    JSB_METHOD(getConfigOrder, &PipelinePassBuilder::getConfigOrder),
    /// The order in which the pass builder's passes render.
    JSB_METHOD(getRenderOrder, &PipelinePassBuilder::getRenderOrder),
};

constexpr Row kPipelineBuilderRows[] = {
    /// Called when a window resizes, with the pipeline, window, camera and new width and height in pixels.
    JSB_METHOD(windowResize, &PipelineBuilder::windowResize),
    /// Called to build the frame's passes for the cameras of a list with the pipeline.
    JSB_METHOD(setup, &PipelineBuilder::setup),
    /// Called when a global state the pipeline states depend on has changed.
    JSB_METHOD(onGlobalPipelineStateChanged, &PipelineBuilder::onGlobalPipelineStateChanged),
};

constexpr Row kModuleRows[] = {
    /// The layout graph's id of the named pass, or 0xFFFFFFFF when the graph has no such pass.
    JSB_METHOD(getPassID, &RenderingModule::getPassID),
    /// The id of the named subpass of a pass, or 0xFFFFFFFF when the graph has none.
    JSB_METHOD(getSubpassID, &RenderingModule::getSubpassID),
    /// The id of the named phase of a pass or subpass, or 0xFFFFFFFF when the graph has none.
    JSB_METHOD(getPhaseID, &RenderingModule::getPhaseID),
};

/// Makes an empty object: the factory's members are all static.
constexpr Row kFactoryNew = JSB_NEW_ANY(Factory);
constexpr Row kFactoryRows[] = {
    /// Reads a layout graph from its archive bytes on a device and makes the rendering module; null on failure.
    JSB_STATIC(init, &Factory::init),
    /// Gives up a rendering module's program library and forgets the current module and pipeline; null does nothing.
    ::jsb::kit::staticMethod<Default, Args<OrNull<RenderingModule *>>>("destroy", __LINE__,
                                                                       &::jsb::kit::constant<&Factory::destroy>),
    /// The one custom pipeline, made on the first call after `init`; null before any `init`.
    JSB_STATIC_AS(createPipeline, ClaimablePipeline, &Factory::createPipeline),
};

} // namespace

namespace render_classes {
constinit const ClassDef kRenderNodeClassDef = classWith<RenderNode>("RenderNode", nullptr, kRenderNodeRows);
constinit const ClassDef kSetterClassDef = classWith<Setter>("Setter", nullptr, kSetterRows, kRenderNodeClass);
constinit const ClassDef kSceneBuilderClassDef =
    classWith<SceneBuilder, NT::SceneBuilder>("SceneBuilder", nullptr, kSceneBuilderRows, kSetterClass);
constinit const ClassDef kRenderQueueBuilderClassDef = classWith<RenderQueueBuilder, NT::RenderQueueBuilder>(
    "RenderQueueBuilder", nullptr, kQueueBuilderRows, kSetterClass);
constinit const ClassDef kComputeQueueBuilderClassDef = classWith<ComputeQueueBuilder, NT::ComputeQueueBuilder>(
    "ComputeQueueBuilder", nullptr, kComputeQueueRows, kSetterClass);
constinit const ClassDef kPipelinePassBuilderClassDef =
    classWith<PipelinePassBuilder>("PipelinePassBuilder", nullptr, kPassBuilderRows);
constinit const ClassDef kPipelineBuilderClassDef =
    classWith<PipelineBuilder>("PipelineBuilder", nullptr, kPipelineBuilderRows);
constinit const ClassDef kRenderingModuleClassDef =
    classWith<RenderingModule, NT::RenderingModule>("RenderingModule", nullptr, kModuleRows);
JSB_CLASS_DEF(Factory, &kFactoryNew, kFactoryRows);
} // namespace render_classes

} // namespace jsb::kit
