// The render unit's pipelines: the runtime, its capabilities and the basic pipeline.

#include "bindings/auto/jsb_render_unit.h"

#include "3d/misc/ArrayBuffer.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_macro_conversions.h"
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
    static constexpr auto fields = std::make_tuple(JSB_FIELD_AS(subpass, ::jsb::kit::As<int32_t>));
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
    JSB_GETTER(device, &PipelineRuntime::getDevice),
    JSB_GETTER(macros, &PipelineRuntime::getMacros),
    JSB_GETTER(globalDSManager, &PipelineRuntime::getGlobalDSManager),
    JSB_GETTER(descriptorSetLayout, &PipelineRuntime::getDescriptorSetLayout),
    JSB_GETTER(descriptorSet, &PipelineRuntime::getDescriptorSet),
    JSB_GETTER(commandBuffers, &PipelineRuntime::getCommandBuffers),
    JSB_GETTER(pipelineSceneData, &PipelineRuntime::getPipelineSceneData),
    JSB_GETTER(constantMacros, &PipelineRuntime::getConstantMacros),
    JSB_PROPERTY_ON(profiler, &profilerOf, &setProfilerOf),
    JSB_CUSTOM_ACCESSOR("geometryRenderer", &noGeometryRenderer, nullptr),
    JSB_PROPERTY(shadingScale, &PipelineRuntime::getShadingScale, &PipelineRuntime::setShadingScale),
    JSB_METHOD(activate, &PipelineRuntime::activate),
    JSB_METHOD(destroy, &PipelineRuntime::destroy),
    JSB_METHOD(render, &PipelineRuntime::render),
    // A macro held with another kind raises: the call fails with that error's line.
    JSB_METHOD_GUARDED(getMacroString, &PipelineRuntime::getMacroString),
    JSB_METHOD_GUARDED(getMacroInt, &PipelineRuntime::getMacroInt),
    JSB_METHOD_GUARDED(getMacroBool, &PipelineRuntime::getMacroBool),
    JSB_METHOD(setMacroString, &PipelineRuntime::setMacroString),
    JSB_METHOD(setMacroInt, &PipelineRuntime::setMacroInt),
    JSB_METHOD(setMacroBool, &PipelineRuntime::setMacroBool),
    JSB_METHOD(onGlobalPipelineStateChanged, &PipelineRuntime::onGlobalPipelineStateChanged),
};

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
    JSB_GETTER(type, &BP::getType),
    JSB_GETTER(capabilities, &BP::getCapabilities),
    JSB_PROPERTY(enableCpuLightCulling, &BP::getEnableCpuLightCulling, &BP::setEnableCpuLightCulling),
    JSB_METHOD(beginSetup, &BP::beginSetup),
    JSB_METHOD(endSetup, &BP::endSetup),
    JSB_METHOD(containsResource, &BP::containsResource),
    JSB_METHOD(addBuffer, &BP::addBuffer),
    JSB_METHOD(updateBuffer, &BP::updateBuffer),
    JSB_METHOD(addExternalTexture, &BP::addExternalTexture),
    JSB_METHOD(updateExternalTexture, &BP::updateExternalTexture),
    JSB_METHOD(addTexture, &BP::addTexture),
    JSB_METHOD(updateTexture, &BP::updateTexture),
    JSB_METHOD(addResource, &BP::addResource),
    JSB_METHOD(updateResource, &BP::updateResource),
    JSB_METHOD(beginFrame, &BP::beginFrame),
    JSB_METHOD(update, &BP::update),
    JSB_METHOD(endFrame, &BP::endFrame),
    JSB_METHOD(addResolvePass, &BP::addResolvePass),
    JSB_METHOD(addCopyPass, &BP::addCopyPass),
    JSB_METHOD(addBuiltinReflectionProbePass, &BP::addBuiltinReflectionProbePass),
    JSB_METHOD(getDescriptorSetLayout, static_cast<LayoutByName>(&BP::getDescriptorSetLayout)),
    QZ_SETTER_VALUE_ROWS_(BP),
    JSB_OVERLOADS(addRenderWindow, kWindowForms),
    JSB_OVERLOADS(updateRenderWindow, kUpdateWindowForms),
    JSB_OVERLOADS(addRenderTarget, kTargetForms),
    JSB_OVERLOADS(addDepthStencil, kDepthStencilForms),
    JSB_OVERLOADS(updateRenderTarget, kUpdateTargetForms),
    JSB_OVERLOADS(updateDepthStencil, kUpdateDepthStencilForms),
    JSB_OVERLOADS(addRenderPass, kRenderPassForms),
    JSB_OVERLOADS(addMultisampleRenderPass, kMultisamplePassForms),
    JSB_OVERLOADS(setBuiltinDirectionalLightFrustumConstants, kPipelineFrustumForms),
};

} // namespace

namespace render_classes {
constinit const ClassDef kPipelineRuntimeClassDef =
    classWith<PipelineRuntime>("PipelineRuntime", nullptr, kRuntimeRows);
constinit const ClassDef kPipelineCapabilitiesClassDef =
    classOf<PipelineCapabilities>("PipelineCapabilities", "PipelineCapabilities", &kCapabilitiesNew,
                                  recordRows<PipelineCapabilities>);
constinit const ClassDef kBasicPipelineClassDef =
    classWith<BasicPipeline>("BasicPipeline", nullptr, kBasicPipelineRows, kPipelineRuntimeClass);
} // namespace render_classes

} // namespace jsb::kit
