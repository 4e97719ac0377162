// The render unit's pipelines: the runtime, its capabilities and the basic pipeline.

#include "bindings/auto/jsb_render_unit.h"

#include "3d/misc/ArrayBuffer.h"
#include "bindings/auto/jsb_buffer_conversions.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_render_pairs.h"
#include "bindings/auto/jsb_macro_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/RenderWindow.h"

// The capability record: one field, shown signed.
template <>
struct jsb::kit::Record<qz::render::PipelineCapabilities> : jsb::kit::RecordTraits<qz::render::PipelineCapabilities> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD_AS(subpass, ::jsb::kit::As<int32_t>));
};

namespace jsb::kit {
namespace {

// ---- adapters where no native member has the script member's shape ----------------------------------------------

qz::scene::Model *profilerOf(PipelineRuntime *pipeline) {
    return dynamic_cast<qz::scene::Model *>(pipeline->getProfiler());
}
void setProfilerOf(PipelineRuntime *pipeline, qz::scene::Model *model) { pipeline->setProfiler(model); }
// The pipeline draws no geometry renderer: reading it calls nothing and gives undefined.
bool noGeometryRenderer(se::CallState & /*s*/, const Row & /*r*/) { return true; }

// The shorter forms of the basic pipeline's members.
uint32_t addRenderWindowNoDS(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height,
                             sc::RenderWindow *window) {
    return p->addRenderWindow(name, format, width, height, window, "");
}
void updateRenderWindowNoDS(BasicPipeline *p, std::string name, sc::RenderWindow *window) {
    p->updateRenderWindow(name, window, "");
}
uint32_t addRenderTargetManaged(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addRenderTarget(name, format, width, height, 0);
}
uint32_t addDepthStencilManaged(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addDepthStencil(name, format, width, height, 0);
}
void updateRenderTargetKeep(BasicPipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateRenderTarget(name, width, height, Format::UNKNOWN);
}
void updateDepthStencilKeep(BasicPipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateDepthStencil(name, width, height, Format::UNKNOWN);
}
BasicRenderPassBuilder *addDefaultRenderPass(BasicPipeline *p, uint32_t width, uint32_t height) {
    return p->addRenderPass(width, height, "default");
}
BasicMultisampleRenderPassBuilder *addDefaultMultisampleRenderPass(BasicPipeline *p, uint32_t width, uint32_t height,
                                                                   uint32_t count, uint32_t quality) {
    return p->addMultisampleRenderPass(width, height, count, quality, "default");
}

// ---- the classes ------------------------------------------------------------------------------------------------
// Rows follow the namespace's registration order; accessors come first in each class.

constexpr Row kRuntimeRows[] = {
    /// The graphics device the pipeline renders with.
    JSB_GETTER(device, &PipelineRuntime::getDevice),
    /// The pipeline's shader defines by name.
    JSB_GETTER(macros, &PipelineRuntime::getMacros),
    /// The manager of the global descriptor sets the pipeline binds.
    JSB_GETTER(globalDSManager, &PipelineRuntime::getGlobalDSManager),
    /// The layout of the pipeline's global descriptor set, or null without a manager.
    JSB_GETTER(descriptorSetLayout, &PipelineRuntime::getDescriptorSetLayout),
    /// The pipeline's global descriptor set, or null without a manager.
    JSB_GETTER(descriptorSet, &PipelineRuntime::getDescriptorSet),
    /// The command buffers the pipeline records into.
    JSB_GETTER(commandBuffers, &PipelineRuntime::getCommandBuffers),
    /// The scene data the pipeline renders with: shadows, fog, skybox, ambient and shading scale.
    JSB_GETTER(pipelineSceneData, &PipelineRuntime::getPipelineSceneData),
    /// The shader defines the pipeline puts in front of every shader, as one text.
    JSB_GETTER(constantMacros, &PipelineRuntime::getConstantMacros),
    /// The model counted as the profiler's display while set, or null.
    JSB_PROPERTY_ON(profiler, &profilerOf, &setProfilerOf),
    /// Always undefined: the pipeline draws no geometry renderer.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("geometryRenderer", &noGeometryRenderer, nullptr),
                hand::Say<"undefined (no geometry renderer)">),
    /// The factor by which render areas are scaled for shading: 1 renders at full window size.
    JSB_PROPERTY(shadingScale, &PipelineRuntime::getShadingScale, &PipelineRuntime::setShadingScale),
    /// Makes the pipeline's device objects for a swapchain; answers whether it succeeded.
    JSB_METHOD(activate, &PipelineRuntime::activate),
    /// Lets go of the pipeline's device objects and scene data; answers whether it succeeded.
    JSB_METHOD(destroy, &PipelineRuntime::destroy),
    /// Renders a frame for the cameras of the list.
    JSB_METHOD(render, &PipelineRuntime::render),
    // A macro held with another kind raises: the call fails with that error's line.
    /// The text value of a shader define; the call fails for a define of another kind.
    JSB_METHOD_GUARDED(getMacroString, &PipelineRuntime::getMacroString),
    /// The integer value of a shader define; the call fails for a define of another kind.
    JSB_METHOD_GUARDED(getMacroInt, &PipelineRuntime::getMacroInt),
    /// The boolean value of a shader define; the call fails for a define of another kind.
    JSB_METHOD_GUARDED(getMacroBool, &PipelineRuntime::getMacroBool),
    /// Sets a shader define to a text value.
    JSB_METHOD(setMacroString, &PipelineRuntime::setMacroString),
    /// Sets a shader define to an integer value.
    JSB_METHOD(setMacroInt, &PipelineRuntime::setMacroInt),
    /// Sets a shader define to a boolean value.
    JSB_METHOD(setMacroBool, &PipelineRuntime::setMacroBool),
    /// Tells the pipeline that a global state its pipeline states depend on has changed.
    JSB_METHOD(onGlobalPipelineStateChanged, &PipelineRuntime::onGlobalPipelineStateChanged),
};

/// Makes a capability record with no subpass support; any arguments are ignored.
constexpr Row kCapabilitiesNew = JSB_NEW_ANY(PipelineCapabilities);

using BP = BasicPipeline;
using LayoutByName = qz::gfx::DescriptorSetLayout *(BP::*)(const std::string &, UpdateFrequency);
constexpr Row kWindowForms[] = {
    JSB_FORM(0, &BP::addRenderWindow),
    JSB_FORM_ON(1, &addRenderWindowNoDS),
};
constexpr Row kUpdateWindowForms[] = {
    JSB_FORM(0, &BP::updateRenderWindow),
    JSB_FORM_ON(1, &updateRenderWindowNoDS),
};
constexpr Row kTargetForms[] = {
    JSB_FORM(0, &BP::addRenderTarget),
    JSB_FORM_ON(1, &addRenderTargetManaged),
};
constexpr Row kDepthStencilForms[] = {
    JSB_FORM(0, &BP::addDepthStencil),
    JSB_FORM_ON(1, &addDepthStencilManaged),
};
constexpr Row kUpdateTargetForms[] = {
    JSB_FORM(0, &BP::updateRenderTarget),
    JSB_FORM_ON(1, &updateRenderTargetKeep),
};
constexpr Row kUpdateDepthStencilForms[] = {
    JSB_FORM(0, &BP::updateDepthStencil),
    JSB_FORM_ON(1, &updateDepthStencilKeep),
};
constexpr Row kRenderPassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BP::addRenderPass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &addDefaultRenderPass),
};
constexpr Row kMultisamplePassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BP::addMultisampleRenderPass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &addDefaultMultisampleRenderPass),
};
constexpr Row kPipelineFrustumForms[] = {
    JSB_FORM(0, &BP::setBuiltinDirectionalLightFrustumConstants),
    JSB_FORM_ON(1, &frustumAtLevel0<BP>),
};
constexpr Row kBasicPipelineRows[] = {
    /// The kind of pipeline as a number: the custom pipeline answers 1.
    JSB_GETTER(type, &BP::getType),
    /// What the pipeline supports, as a new capability record.
    JSB_GETTER(capabilities, &BP::getCapabilities),
    /// Whether lights are culled on the CPU before drawing.
    JSB_PROPERTY(enableCpuLightCulling, &BP::getEnableCpuLightCulling, &BP::setEnableCpuLightCulling),
    /// Starts describing a frame: a new, empty render graph; builders of earlier setups stop working.
    JSB_METHOD(beginSetup, &BP::beginSetup),
    /// Does nothing: the render graph begun by `beginSetup` needs no closing step.
    JSB_METHOD(endSetup, &BP::endSetup),
    /// Whether a resource of the given name has been added.
    JSB_METHOD(containsResource, &BP::containsResource),
    /// Adds a named buffer of a size in bytes, with flags and residency, or updates it; answers its resource id.
    JSB_METHOD(addBuffer, &BP::addBuffer),
    /// Resizes the named buffer to a size in bytes.
    JSB_METHOD(updateBuffer, &BP::updateBuffer),
    /// Adds a texture made elsewhere under a name, with flags; answers its resource id, or an invalid id for none.
    JSB_METHOD(addExternalTexture, &BP::addExternalTexture),
    /// Replaces the texture behind a named external texture.
    JSB_METHOD(updateExternalTexture, &BP::updateExternalTexture),
    /// Adds a named texture of a type, format, size, layers, mip levels and sample count; answers its resource id.
    JSB_METHOD(addTexture, &BP::addTexture),
    /// Changes the format, size, layers, mip levels or sample count of a named texture.
    JSB_METHOD(updateTexture, &BP::updateTexture),
    /// Adds a named resource of a dimension, format, size, layers, mip levels and sample count; answers its id.
    JSB_METHOD(addResource, &BP::addResource),
    /// Changes the format, size, layers, mip levels or sample count of a named resource.
    JSB_METHOD(updateResource, &BP::updateResource),
    /// Does nothing: a frame needs no opening step here.
    JSB_METHOD(beginFrame, &BP::beginFrame),
    /// Brings the shadow cascades up to date for a camera; null does nothing.
    JSB_METHOD(update, &BP::update),
    /// Does nothing: a frame needs no closing step here.
    JSB_METHOD(endFrame, &BP::endFrame),
    /// Adds a pass that resolves multisampled targets into single-sampled ones, one per resolve pair.
    JSB_METHOD(addResolvePass, &BP::addResolvePass),
    /// Adds a pass that copies between named resources, one copy per copy pair.
    JSB_METHOD(addCopyPass, &BP::addCopyPass),
    /// Adds a pass rendering each planar reflection probe that needs rendering, for a camera; null does nothing.
    JSB_METHOD(addBuiltinReflectionProbePass, &BP::addBuiltinReflectionProbePass),
    /// The descriptor set layout of a shader at an update frequency, or null when the shader has none.
    JSB_METHOD(getDescriptorSetLayout, static_cast<LayoutByName>(&BP::getDescriptorSetLayout)),
    /// The value setters: each is described where QZ_SETTER_VALUE_ROWS_ is defined.
    QZ_SETTER_VALUE_ROWS_(BP),
    /// Adds a window's colour target under a name, with a depth-stencil name if given, or updates it; answers its id.
    JSB_OVERLOADS(addRenderWindow, kWindowForms),
    /// Points a named window target at a window, with a depth-stencil name if given.
    JSB_OVERLOADS(updateRenderWindow, kUpdateWindowForms),
    /// Adds a named render target of a format and size, with a residency if given, or updates it; answers its id.
    JSB_OVERLOADS(addRenderTarget, kTargetForms),
    /// Adds a named depth-stencil target of a format and size, with a residency if given, or updates it; gives its id.
    JSB_OVERLOADS(addDepthStencil, kDepthStencilForms),
    /// Resizes a named render target, with a new format if given.
    JSB_OVERLOADS(updateRenderTarget, kUpdateTargetForms),
    /// Resizes a named depth-stencil target, with a new format if given.
    JSB_OVERLOADS(updateDepthStencil, kUpdateDepthStencilForms),
    /// Adds a render pass of a width and height, for a layout pass name ("default" if left out); answers its builder.
    JSB_OVERLOADS(addRenderPass, kRenderPassForms),
    /// Adds a multisampled render pass of a size, sample count and quality, for a layout pass name; gives its builder.
    JSB_OVERLOADS(addMultisampleRenderPass, kMultisamplePassForms),
    /// Sets the frustum constants of a directional light's shadow cascade (level 0 if left out) for a camera.
    JSB_OVERLOADS(setBuiltinDirectionalLightFrustumConstants, kPipelineFrustumForms),
};

} // namespace

namespace render_classes {
constinit const ClassDef kPipelineRuntimeClassDef =
    classWith<PipelineRuntime>("PipelineRuntime", nullptr, kRuntimeRows);
JSB_RECORD_CLASS_DEF(PipelineCapabilities, &kCapabilitiesNew);
constinit const ClassDef kBasicPipelineClassDef =
    classWith<BasicPipeline>("BasicPipeline", nullptr, kBasicPipelineRows, kPipelineRuntimeClass);
} // namespace render_classes

} // namespace jsb::kit
