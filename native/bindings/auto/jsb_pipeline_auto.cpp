// The classic pipeline's unit: its class table, and the classes of its descriptions, queues and built-in blocks
// (the flows, stages and pipelines are in jsb_pipeline_auto_flows.cpp, the scene data, shadow layers, global sets
// and instanced buffers in jsb_pipeline_auto_scene.cpp).

#include "bindings/auto/jsb_pipeline_unit.h"

#include <string>
#include <vector>

#include "bindings/auto/jsb_gfx_records_passes.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Gfx.h"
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

namespace {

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

se::ScriptClass *bindingDescClass() { return jsb::pipelineUnit().classNamed("InternalBindingDesc"); }

#define QZ_EMPTY_RECORD_CLASS_(T) classOf<T>(#T, #T, &k##T##New),

// The entries of the other parts are copied from them when the program starts (they are constant data there).
const ClassDef kClasses[] = {
    classOf<SkinningJointCapacity>("SkinningJointCapacity", "SkinningJointCapacity", &kSkinningJointCapacityNew),
    classOf<RenderObject>("RenderObject", "RenderObject", &kRenderObjectNew, recordRows<RenderObject>),
    classOf<RenderTargetInfo>("RenderTargetInfo", "RenderTargetInfo", &kTargetInfoNew, kTargetInfoRows),
    classOf<RenderPass>("RenderPass", "RenderPass", &kRenderPassNew, recordRows<RenderPass>),
    classOf<RenderPassDesc>("RenderPassDesc", "RenderPassDesc", &kPassDescNew, kPassDescRows),
    classOf<RenderTextureDesc>("RenderTextureDesc", "RenderTextureDesc", &kTextureDescNew, kTextureDescRows),
    classOf<FrameBufferDesc>("FrameBufferDesc", "FrameBufferDesc", &kFramebufferDescNew, kFramebufferDescRows),
    classOf<InternalBindingDesc>("InternalBindingDesc", "InternalBindingDesc", &kBindingDescNew, kBindingDescRows),
    childOf<InternalBindingInst>("InternalBindingInst", &kBindingInstNew, kBindingInstRows, &bindingDescClass),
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

namespace jsb {
kit::Unit &pipelineUnit() { return kit::g_unit; }
} // namespace jsb

bool registerPipelineBindings(se::Object *global) { return jsb::pipelineUnit().registerForThisBoot(global); }
