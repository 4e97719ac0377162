// The classic pipeline's unit: its class table, and the classes of its descriptions, queues and built-in blocks
// (the flows, stages and pipelines are in jsb_pipeline_auto_flows.cpp, the scene data, shadow layers, global sets
// and instanced buffers in jsb_pipeline_auto_scene.cpp).

#include "bindings/auto/jsb_pipeline_unit.h"

#include <string>
#include <vector>

#include "bindings/auto/jsb_gfx_records_passes.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/pipeline/PipelineDescriptions.h"
#include "renderer/pipeline/RenderQueue.h"
#include "scene/Model.h"
#include "scene/SubModel.h"

JSB_RECORD_ONCE_DEFINE(qz::pipeline::RenderObject)
JSB_RECORD_ONCE_DEFINE(qz::pipeline::RenderPass)

namespace jsb::kit {

namespace {
// A device object a record holds counted: null (or undefined) lets go of the one held, an object of its class
// replaces it, anything else fails and keeps it.
struct Held {};
} // namespace

template <>
struct Conv<Held> : NativeTypeForm {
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

namespace {

// ---- the class table --------------------------------------------------------------------------------------------
// Rows follow the namespace's registration order.

/// Makes an empty object; the joint uniform capacity it stands for is a native setting.
constexpr Row kSkinningJointCapacityNew = JSB_NEW_ANY(SkinningJointCapacity);

/// Makes a render object at depth 0 with no model; any arguments are ignored.
constexpr Row kRenderObjectNew = JSB_NEW_ANY(RenderObject);
/// Makes a render target size of 0 by 0; any arguments are ignored.
constexpr Row kTargetInfoNew = JSB_NEW_ANY(RenderTargetInfo);
constexpr Row kTargetInfoRows[] = {
    /// The render target's width in pixels.
    JSB_ACCESSOR(width, &RenderTargetInfo::width),
    /// The render target's height in pixels.
    JSB_ACCESSOR(height, &RenderTargetInfo::height),
};
/// Makes a queue record with every sort key at 0 and no sub-model; any arguments are ignored.
constexpr Row kRenderPassNew = JSB_NEW_ANY(RenderPass);

// The attachments read as copies (a new array each time); the depth-stencil attachment as a view of the record's
// own, which keeps the description alive.
/// Makes a render pass description with index 0 and no attachments; any arguments are ignored.
constexpr Row kPassDescNew = JSB_NEW_ANY(RenderPassDesc);
constexpr Row kPassDescRows[] = {
    /// The index by which framebuffer descriptions name this render pass.
    JSB_ACCESSOR(index, &RenderPassDesc::index),
    /// The pass's colour attachments, read as a new array each time.
    JSB_ACCESSOR(colorAttachments, &RenderPassDesc::colorAttachments),
    /// The pass's depth-stencil attachment, as a view that keeps the description alive.
    JSB_ACCESSOR(depthStencilAttachment, &RenderPassDesc::depthStencilAttachment),
};
/// Makes a description of a 2D colour render texture of unknown format that follows the window; arguments are ignored.
constexpr Row kTextureDescNew = JSB_NEW_ANY(RenderTextureDesc);
constexpr Row kTextureDescRows[] = {
    /// The texture's name, by which framebuffer descriptions name it.
    JSB_ACCESSOR(name, &RenderTextureDesc::name),
    /// The texture's type (2D by default).
    JSB_ACCESSOR(type, &RenderTextureDesc::type),
    /// How the texture is used, as texture usage bits (a colour attachment by default).
    JSB_ACCESSOR(usage, &RenderTextureDesc::usage),
    /// The texture's pixel format (unknown by default).
    JSB_ACCESSOR(format, &RenderTextureDesc::format),
    /// The texture's width in pixels; -1 follows the window's width.
    JSB_ACCESSOR(width, &RenderTextureDesc::width),
    /// The texture's height in pixels; -1 follows the window's height.
    JSB_ACCESSOR(height, &RenderTextureDesc::height),
};
/// Makes an empty framebuffer description; any arguments are ignored.
constexpr Row kFramebufferDescNew = JSB_NEW_ANY(FrameBufferDesc);
constexpr Row kFramebufferDescRows[] = {
    /// The framebuffer's name.
    JSB_ACCESSOR(name, &FrameBufferDesc::name),
    /// The index of the render pass description the framebuffer is made for.
    JSB_ACCESSOR(renderPass, &FrameBufferDesc::renderPass),
    /// The names of the render textures the framebuffer renders colour into, in attachment order.
    JSB_ACCESSOR(colorTextures, &FrameBufferDesc::colorTextures),
    /// The name of the render texture the framebuffer renders depth and stencil into; empty for none.
    JSB_ACCESSOR(depthStencilTexture, &FrameBufferDesc::depthStencilTexture),
};

// The block and sampler descriptions read as views of the record's own.
/// Makes a binding description of unknown type; any arguments are ignored.
constexpr Row kBindingDescNew = JSB_NEW_ANY(InternalBindingDesc);
constexpr Row kBindingDescRows[] = {
    /// The kind of descriptor the binding holds, such as uniform buffer or sampler-texture.
    JSB_ACCESSOR(type, &InternalBindingDesc::type),
    /// The uniform block the binding describes, as a view of the description's own record.
    JSB_ACCESSOR(blockInfo, &InternalBindingDesc::blockInfo),
    /// The sampler-texture the binding describes, as a view of the description's own record.
    JSB_ACCESSOR(samplerInfo, &InternalBindingDesc::samplerInfo),
    /// The value the binding starts with.
    JSB_ACCESSOR(defaultValue, &InternalBindingDesc::defaultValue),
};
/// Makes a binding instance of unknown type with nothing bound; any arguments are ignored.
constexpr Row kBindingInstNew = JSB_NEW_ANY(InternalBindingInst);
constexpr Row kBindingInstRows[] = {
    /// The buffer bound, held counted; null lets go of it.
    JSB_ACCESSOR_AS(buffer, Held, &InternalBindingInst::buffer),
    /// The sampler bound, or null.
    JSB_ACCESSOR(sampler, &InternalBindingInst::sampler),
    /// The texture bound, held counted; null lets go of it.
    JSB_ACCESSOR_AS(texture, Held, &InternalBindingInst::texture),
};

/// Makes a queue creation record for opaque passes of no phase; any arguments are ignored.
constexpr Row kCreateInfoNew = JSB_NEW_ANY(RenderQueueCreateInfo);
constexpr Row kCreateInfoRows[] = {
    /// Whether the queue takes the transparent passes instead of the opaque ones.
    JSB_ACCESSOR(isTransparent, &RenderQueueCreateInfo::isTransparent),
    /// The phase mask of the passes the queue takes.
    JSB_ACCESSOR(phases, &RenderQueueCreateInfo::phases),
    // Script assigns the comparator only; it is called with copies of the two records, so that nothing a script
    // keeps from a comparison reaches the queue being sorted.
    /// The comparator the queue sorts by, called with copies of two queue records; true puts the first one first.
    JSB_ACCESSOR_AS(sortFunc, CallbackSlot, &RenderQueueCreateInfo::sortFunc),
};

constexpr Row kQueueDescForms[] = {
    JSB_NEW(0, RenderQueueDesc),
    JSB_NEW(1, RenderQueueDesc, bool, uint32_t, std::vector<std::string>),
};
/// Makes a queue description: empty, or from transparency, sort mode (0 front to back, 1 back to front) and phases.
constexpr Row kQueueDescNew = JSB_CONSTRUCTORS(kQueueDescForms);
constexpr Row kQueueDescRows[] = {
    /// Whether the queue takes the transparent passes instead of the opaque ones.
    JSB_ACCESSOR(isTransparent, &RenderQueueDesc::isTransparent),
    /// How the queue sorts: 0 front to back, 1 back to front.
    JSB_ACCESSOR_AS(sortMode, As<int32_t>, &RenderQueueDesc::sortMode),
    /// The names of the phases whose passes the queue takes.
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
/// Makes an empty object: the built-in uniform block's layout stays native.
QZ_PIPELINE_BLOCK_RECORDS_(QZ_NEW_EMPTY_RECORD_)
/// Makes an empty object: the built-in sampler-texture's layout stays native.
QZ_PIPELINE_SAMPLER_RECORDS_(QZ_NEW_EMPTY_RECORD_)
#undef QZ_NEW_EMPTY_RECORD_

constexpr Row kUBOSkinningRows[] = {
    /// Sizes the joint block for the given number of joints: three four-float rows per joint.
    JSB_STATIC(initLayout, &UBOSkinning::initLayout),
};

/// Makes an empty set of descriptor set layout descriptions; any arguments are ignored.
constexpr Row kLayoutInfosNew = JSB_NEW_ANY(DescriptorSetLayoutInfos);
constexpr Row kLayoutInfosRows[] = {
    /// The bindings of the descriptor set layout.
    JSB_ACCESSOR(bindings, &DescriptorSetLayoutInfos::bindings),
    /// The uniform blocks of the set by name.
    JSB_ACCESSOR(blocks, &DescriptorSetLayoutInfos::blocks),
    /// The sampler-textures of the set by name.
    JSB_ACCESSOR(samplers, &DescriptorSetLayoutInfos::samplers),
    /// The storage images of the set by name.
    JSB_ACCESSOR(storeImages, &DescriptorSetLayoutInfos::storeImages),
};

se::ScriptClass *bindingDescClass() { return jsb::pipelineUnit().classNamed("InternalBindingDesc"); }

// The built-in records' classes: an empty record's has its constructor only, the joint block's its layout too.
template <typename T>
constexpr ClassDef builtinRecordClass(const char *name, const Row *ctor) {
    return classOf<T>(name, name, ctor);
}
template <>
constexpr ClassDef builtinRecordClass<UBOSkinning>(const char *name, const Row *ctor) {
    return classOf<UBOSkinning>(name, name, ctor, kUBOSkinningRows);
}
#define QZ_EMPTY_RECORD_CLASS_(T) builtinRecordClass<T>(#T, &k##T##New),

// The entries of the other parts are copied from them when the program starts (they are constant data there).
const ClassDef kClasses[] = {
    JSB_CLASS(SkinningJointCapacity, &kSkinningJointCapacityNew),
    JSB_RECORD_CLASS(RenderObject, &kRenderObjectNew),
    JSB_CLASS(RenderTargetInfo, &kTargetInfoNew, kTargetInfoRows),
    JSB_RECORD_CLASS(RenderPass, &kRenderPassNew),
    JSB_CLASS(RenderPassDesc, &kPassDescNew, kPassDescRows),
    JSB_CLASS(RenderTextureDesc, &kTextureDescNew, kTextureDescRows),
    JSB_CLASS(FrameBufferDesc, &kFramebufferDescNew, kFramebufferDescRows),
    JSB_CLASS(InternalBindingDesc, &kBindingDescNew, kBindingDescRows),
    PIPELINE_CHILD(InternalBindingInst, &kBindingInstNew, kBindingInstRows, &bindingDescClass),
    JSB_CLASS(RenderQueueCreateInfo, &kCreateInfoNew, kCreateInfoRows),
    JSB_CLASS(RenderQueueDesc, &kQueueDescNew, kQueueDescRows),
    QZ_PIPELINE_BLOCK_RECORDS_(QZ_EMPTY_RECORD_CLASS_)
    JSB_CLASS(DescriptorSetLayoutInfos, &kLayoutInfosNew, kLayoutInfosRows),
    QZ_PIPELINE_SAMPLER_RECORDS_(QZ_EMPTY_RECORD_CLASS_)
    pipeline_classes::kRenderPipelineInfoClassDef,
    pipeline_classes::kRenderPipelineClassDef,
    pipeline_classes::kRenderFlowInfoClassDef,
    pipeline_classes::kRenderFlowClassDef,
    pipeline_classes::kRenderStageInfoClassDef,
    pipeline_classes::kRenderStageClassDef,
    pipeline_classes::kDebugViewClassDef,
    pipeline_classes::kForwardPipelineClassDef,
    pipeline_classes::kForwardFlowClassDef,
    pipeline_classes::kForwardStageClassDef,
    pipeline_classes::kShadowFlowClassDef,
    pipeline_classes::kShadowStageClassDef,
    pipeline_classes::kShadowTransformInfoClassDef,
    pipeline_classes::kCSMLayerInfoClassDef,
    pipeline_classes::kCSMLayersClassDef,
    pipeline_classes::kGlobalDSManagerClassDef,
    pipeline_classes::kInstancedItemClassDef,
    pipeline_classes::kInstancedBufferClassDef,
    pipeline_classes::kDeferredPipelineClassDef,
    pipeline_classes::kMainFlowClassDef,
    pipeline_classes::kGbufferStageClassDef,
    pipeline_classes::kRenderElemClassDef,
    pipeline_classes::kLightingStageClassDef,
    pipeline_classes::kBloomStageClassDef,
    pipeline_classes::kPostProcessStageClassDef,
    pipeline_classes::kPipelineSceneDataClassDef,
    pipeline_classes::kReflectionProbeFlowClassDef,
    pipeline_classes::kReflectionProbeStageClassDef,
};
#undef QZ_EMPTY_RECORD_CLASS_

constinit Unit g_unit{kUnit, "nr", "qz_pipeline", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(pipelineUnit, registerPipelineBindings)
