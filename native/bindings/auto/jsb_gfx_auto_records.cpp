#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/kit/jsb_kit.h"
#include "renderer/gfx-device/Gfx.h"

// The 64 record classes of the device unit: each is its declaration in a jsb_gfx_records_*.h group (accessors,
// plain-object reading and copy) with a constructor that does not look at its arguments, and a few methods of its own.

namespace gfx = qz::gfx;

namespace jsb::kit {
namespace {

// The messages name the device unit's source, as those of the object classes do.
constexpr const char *kUnit = "bindings/auto/jsb_gfx_auto.cpp";

bool setTargetChecked(gfx::BlendState *state, int32_t index, const gfx::BlendTarget &target) {
    // A colour attachment index: anything else would grow the list without bound.
    if (index < 0 || index >= 32) {
        QZ_LOGE("BlendState.setTarget: index %d is out of range.", index);
        return false;
    }
    state->setTarget(static_cast<uint32_t>(index), target);
    return true;
}

template <typename R>
/// Sets every field from the given record or plain object, missing properties to their defaults; returns this record.
inline constexpr Row kCopyRow[] = {JSB_COPY(R)};
template <typename R>
inline constexpr auto kRecordRows = joinRows(recordRows<R>, kCopyRow<R>);

// Records with methods beyond copy. A rectangle's copy gives a new plain object with the values it took.
/// Sets every field from the given rectangle or plain object and returns a new plain object with the four values.
constexpr Row kRectMethods[] = {JSB_COPY(gfx::Rect, PlainRect)};
constexpr auto kRectRows = joinRows(recordRows<gfx::Rect>, kRectMethods);
/// Sets every field from the given viewport or plain object, missing properties to their defaults; returns this.
constexpr Row kViewportMethods[] = {JSB_COPY(gfx::Viewport),
                                    /// Puts every field back to its default.
                                    JSB_METHOD(reset, &gfx::Viewport::reset)};
/// Sets every field from the given state or plain object, missing properties to their defaults; returns this state.
constexpr Row kRasterizerMethods[] = {JSB_COPY(gfx::RasterizerState),
                                      /// Puts every field back to its default: back faces culled, solid fill.
                                      JSB_METHOD(reset, &gfx::RasterizerState::reset)};
/// Sets every field from the given state or plain object, missing properties to their defaults; returns this state.
constexpr Row kDepthStencilMethods[] = {JSB_COPY(gfx::DepthStencilState),
                                        /// Puts every field back to its default: depth test and write on, no stencil.
                                        JSB_METHOD(reset, &gfx::DepthStencilState::reset)};
/// Sets every field from the given target or plain object, missing properties to their defaults; returns this target.
constexpr Row kBlendTargetMethods[] = {JSB_COPY(gfx::BlendTarget),
                                       /// Puts every field back to its default: blending off, all channels written.
                                       JSB_METHOD(reset, &gfx::BlendTarget::reset)};
constexpr Row kBlendStateMethods[] = {
    /// Sets every field from the given state or plain object, missing properties to their defaults; returns this state.
    JSB_COPY(gfx::BlendState),
    /// Puts every field back to its default: no alpha-to-coverage, one default blend target.
    JSB_METHOD(reset, &gfx::BlendState::reset),
    /// Stores a copy of a blend target at a colour attachment index from 0 to 31, growing the target list as needed.
    methodOn<Ignored>("setTarget", __LINE__, &constant<&setTargetChecked>),
    /// Does nothing: the blend state holds nothing to free.
    JSB_METHOD(destroy, &gfx::BlendState::destroy),
};
constexpr auto kViewportRows = joinRows(recordRows<gfx::Viewport>, kViewportMethods);
constexpr auto kRasterizerRows = joinRows(recordRows<gfx::RasterizerState>, kRasterizerMethods);
constexpr auto kDepthStencilRows = joinRows(recordRows<gfx::DepthStencilState>, kDepthStencilMethods);
constexpr auto kBlendTargetRows = joinRows(recordRows<gfx::BlendTarget>, kBlendTargetMethods);
constexpr auto kBlendStateRows = joinRows(recordRows<gfx::BlendState>, kBlendStateMethods);

// Every record has a constructor that does not look at its arguments.
template <typename R>
/// Makes a record with every field at its default; any arguments are ignored.
inline constexpr Row kRecordNew = JSB_NEW_ANY(R);

template <typename R>
constexpr ClassDef recordClass(const char *name) {
    return classOf<R>(name, name, &kRecordNew<R>, kRecordRows<R>);
}
template <typename R, size_t N>
constexpr ClassDef recordClass(const char *name, const std::array<Row, N> &rows) {
    return classOf<R>(name, name, &kRecordNew<R>, rows);
}

#define GFX_RECORD_CLASS(T) recordClass<gfx::T>(#T)
#define GFX_PLAIN_RECORD_CLASS(T) recordClass<gfx::T>(#T, recordRows<gfx::T>)
constexpr ClassDef kRecordClasses[] = {
    GFX_RECORD_CLASS(Size),
    GFX_RECORD_CLASS(DeviceCaps),
    GFX_PLAIN_RECORD_CLASS(DeviceOptions),
    GFX_RECORD_CLASS(Offset),
    recordClass<gfx::Rect>("Rect", kRectRows),
    GFX_RECORD_CLASS(Extent),
    GFX_RECORD_CLASS(TextureSubresLayers),
    GFX_RECORD_CLASS(TextureSubresRange),
    GFX_RECORD_CLASS(TextureCopy),
    GFX_RECORD_CLASS(TextureBlit),
    GFX_RECORD_CLASS(BufferTextureCopy),
    recordClass<gfx::Viewport>("Viewport", kViewportRows),
    GFX_RECORD_CLASS(Color),
    GFX_PLAIN_RECORD_CLASS(MarkerInfo),
    GFX_RECORD_CLASS(BindingMappingInfo),
    GFX_RECORD_CLASS(SwapchainInfo),
    GFX_RECORD_CLASS(DeviceInfo),
    GFX_RECORD_CLASS(BufferInfo),
    GFX_RECORD_CLASS(BufferViewInfo),
    GFX_RECORD_CLASS(DrawInfo),
    GFX_RECORD_CLASS(DispatchInfo),
    GFX_RECORD_CLASS(IndirectBuffer),
    GFX_RECORD_CLASS(TextureInfo),
    GFX_RECORD_CLASS(TextureViewInfo),
    GFX_RECORD_CLASS(SamplerInfo),
    GFX_RECORD_CLASS(Uniform),
    GFX_RECORD_CLASS(UniformBlock),
    GFX_RECORD_CLASS(UniformSamplerTexture),
    GFX_RECORD_CLASS(UniformSampler),
    GFX_RECORD_CLASS(UniformTexture),
    GFX_RECORD_CLASS(UniformStorageImage),
    GFX_RECORD_CLASS(UniformStorageBuffer),
    GFX_RECORD_CLASS(UniformInputAttachment),
    GFX_RECORD_CLASS(ShaderStage),
    GFX_RECORD_CLASS(Attribute),
    GFX_RECORD_CLASS(ShaderInfo),
    GFX_RECORD_CLASS(InputAssemblerInfo),
    GFX_RECORD_CLASS(ColorAttachment),
    GFX_RECORD_CLASS(DepthStencilAttachment),
    GFX_RECORD_CLASS(SubpassInfo),
    GFX_RECORD_CLASS(SubpassDependency),
    GFX_RECORD_CLASS(RenderPassInfo),
    GFX_PLAIN_RECORD_CLASS(ResourceRange),
    GFX_RECORD_CLASS(GeneralBarrierInfo),
    GFX_RECORD_CLASS(TextureBarrierInfo),
    GFX_RECORD_CLASS(BufferBarrierInfo),
    GFX_RECORD_CLASS(FramebufferInfo),
    GFX_RECORD_CLASS(DescriptorSetLayoutBinding),
    GFX_RECORD_CLASS(DescriptorSetLayoutInfo),
    GFX_RECORD_CLASS(DescriptorSetInfo),
    GFX_RECORD_CLASS(PipelineLayoutInfo),
    GFX_RECORD_CLASS(InputState),
    recordClass<gfx::RasterizerState>("RasterizerState", kRasterizerRows),
    recordClass<gfx::DepthStencilState>("DepthStencilState", kDepthStencilRows),
    recordClass<gfx::BlendTarget>("BlendTarget", kBlendTargetRows),
    recordClass<gfx::BlendState>("BlendState", kBlendStateRows),
    GFX_RECORD_CLASS(PipelineStateInfo),
    GFX_RECORD_CLASS(CommandBufferInfo),
    GFX_RECORD_CLASS(QueueInfo),
    GFX_RECORD_CLASS(QueryPoolInfo),
    GFX_PLAIN_RECORD_CLASS(FormatInfo),
    GFX_RECORD_CLASS(MemoryStatus),
    GFX_RECORD_CLASS(DynamicStencilStates),
    GFX_RECORD_CLASS(DynamicStates),
};
#undef GFX_PLAIN_RECORD_CLASS
#undef GFX_RECORD_CLASS
static_assert(std::size(kRecordClasses) == 64);

constinit Unit g_recordUnit{kUnit, "gfx", "qz_gfx", kRecordClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &gfxRecordUnit() { return kit::g_recordUnit; }
} // namespace jsb
