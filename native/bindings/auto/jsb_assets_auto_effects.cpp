// The asset unit's effect records (the registry and the other assets are in jsb_assets_auto_images.cpp).

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/EffectAsset.h"
#include "assets/EffectRecords.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"



namespace jsb::kit {
namespace {

// ---- effects: their records -------------------------------------------------------------------------------------
// The records' accessors come from their field tables (jsb_assets_conversions.h): nested records are views that
// keep their owner alive, lists are arrays of copies, optional fields read undefined while unset and are read
// fresh when set.

/// Makes an empty material property record, every optional field unset.
constexpr Row kPropertyInfoNew = JSB_NEW_ANY(qz::IPropertyInfo);

// The state infos exchange with device state records converted from the argument into a fresh device record
// (the device's defaults where the argument says nothing); what an assign writes stays in that temporary. A state
// info's rows are its fields and that pair of members.
#define QZ_STATE_INFO_ROWS_(Info, DeviceRecord)                                                                      \
    constexpr Row k##Info##Members[] = {                                                                            \
        JSB_METHOD(fromGFX##DeviceRecord, &qz::Info::fromGFX##DeviceRecord),                                        \
        JSB_METHOD(assignToGFX##DeviceRecord, &qz::Info::assignToGFX##DeviceRecord),                                \
    };                                                                                                              \
    constexpr auto k##Info##Rows = joinRows(recordRows<qz::Info>, k##Info##Members)

/// Makes a rasterizer state record whose every field is unset, so that it overrides nothing.
constexpr Row kRasterizerStateInfoNew = JSB_NEW_ANY(qz::RasterizerStateInfo);
/// fromGFXRasterizerState: Sets every field from a device rasterizer state record.
/// assignToGFXRasterizerState: Writes the set fields into a device record copied from the argument (left unchanged).
QZ_STATE_INFO_ROWS_(RasterizerStateInfo, RasterizerState);

/// Makes a depth-stencil state record whose every field is unset, so that it overrides nothing.
constexpr Row kDepthStencilStateInfoNew = JSB_NEW_ANY(qz::DepthStencilStateInfo);
/// fromGFXDepthStencilState: Sets every field from a device depth-stencil state record.
/// assignToGFXDepthStencilState: Writes the set fields into a device record copied from the argument (left unchanged).
QZ_STATE_INFO_ROWS_(DepthStencilStateInfo, DepthStencilState);

/// Makes a blend target record whose every field is unset, so that it overrides nothing.
constexpr Row kBlendTargetInfoNew = JSB_NEW_ANY(qz::BlendTargetInfo);
/// fromGFXBlendTarget: Sets every field from a device blend target record.
/// assignToGFXBlendTarget: Writes the set fields into a device record copied from the argument (left unchanged).
QZ_STATE_INFO_ROWS_(BlendTargetInfo, BlendTarget);
#undef QZ_STATE_INFO_ROWS_

/// Makes a blend state record whose targets and flags are unset, so that it overrides nothing.
constexpr Row kBlendStateInfoNew = JSB_NEW_ANY(qz::BlendStateInfo);
constexpr Row kBlendStateInfoMembers[] = {
    /// Sets the flags and colour, and the targets when the device blend state has targets.
    JSB_METHOD(fromGFXBlendState, &qz::BlendStateInfo::fromGFXBlendState),
    /// Writes the set targets, flags and colour into a device blend state made from the argument, left unchanged.
    JSB_METHOD(assignToGFXBlendState, &qz::BlendStateInfo::assignToGFXBlendState),
};
constexpr auto kBlendStateInfoRows = joinRows(recordRows<qz::BlendStateInfo>, kBlendStateInfoMembers);

// A pass's states and a full pass, each made empty or from the other (every state but the render pass, set or
// unset as there).
template <typename T, typename From>
constexpr Row kEmptyOrFromForms[] = {JSB_NEW(0, T), JSB_NEW(1, T, const From &)};
/// Makes a pass's state overrides: all unset, or those of a full pass info, each set or unset as there.
constexpr Row kPassStatesNew = JSB_CONSTRUCTORS((kEmptyOrFromForms<qz::IPassStates, qz::IPassInfoFull>));
constexpr Row kPassStatesMembers[] = {
    /// Takes every state field the given pass info sets, except its render pass; the others stay.
    JSB_METHOD(overrides, &qz::IPassStates::overrides),
};
constexpr auto kPassStatesRows = joinRows(recordRows<qz::IPassStates>, kPassStatesMembers);

/// Makes a pass info: a default one, or one with the state fields of a pass states record.
constexpr Row kPassInfoFullNew = JSB_CONSTRUCTORS((kEmptyOrFromForms<qz::IPassInfoFull, qz::IPassStates>));

/// Makes an empty technique record, without passes.
constexpr Row kTechniqueInfoNew = JSB_NEW_ANY(qz::ITechniqueInfo);
/// Makes an empty uniform block record.
constexpr Row kBlockInfoNew = JSB_NEW_ANY(qz::IBlockInfo);
/// Makes an empty combined sampler-texture record.
constexpr Row kSamplerTextureInfoNew = JSB_NEW_ANY(qz::ISamplerTextureInfo);
/// Makes an empty texture record.
constexpr Row kTextureInfoNew = JSB_NEW_ANY(qz::ITextureInfo);
/// Makes an empty sampler record.
constexpr Row kSamplerInfoNew = JSB_NEW_ANY(qz::ISamplerInfo);
/// Makes an empty storage buffer record.
constexpr Row kBufferInfoNew = JSB_NEW_ANY(qz::IBufferInfo);
/// Makes an empty storage image record.
constexpr Row kImageInfoNew = JSB_NEW_ANY(qz::IImageInfo);
/// Makes an empty input attachment record.
constexpr Row kInputAttachmentInfoNew = JSB_NEW_ANY(qz::IInputAttachmentInfo);
/// Makes an empty vertex attribute record.
constexpr Row kAttributeInfoNew = JSB_NEW_ANY(qz::IAttributeInfo);
/// Makes an empty shader define record.
constexpr Row kDefineInfoNew = JSB_NEW_ANY(qz::IDefineInfo);
/// Makes an empty record of an engine-provided resource a program uses, without name or defines.
constexpr Row kBuiltinNew = JSB_NEW_ANY(qz::IBuiltin);
/// Makes an empty list record of built-in buffers, blocks, sampler textures and images.
constexpr Row kBuiltinInfoNew = JSB_NEW_ANY(qz::IBuiltinInfo);
/// Makes an empty record of a shader's global and local built-ins and their statistics.
constexpr Row kBuiltinsNew = JSB_NEW_ANY(qz::IBuiltins);
/// Makes an empty descriptor record.
constexpr Row kDescriptorInfoNew = JSB_NEW_ANY(qz::IDescriptorInfo);
/// Makes an empty shader source record, without vertex or fragment text.
constexpr Row kShaderSourceNew = JSB_NEW_ANY(qz::IShaderSource);

// The sources of a version as the view its accessor gives; two attempts, the second after the first failed.
using SourceOf = qz::IShaderSource *(qz::IShaderInfo::*)(const std::string &);
constexpr Row kGetSourceForms[] = {
    JSB_FORM_WITH(0, HeldView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
    JSB_FORM_WITH(1, HeldView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
};
/// Makes an empty shader record, without sources or interface.
constexpr Row kShaderInfoNew = JSB_NEW_ANY(qz::IShaderInfo);
constexpr Row kShaderInfoMembers[] = {
    /// The sources of the given version, "glsl1", "glsl3" or "glsl4", as a view; null for any other text.
    JSB_OVERLOADS(getSource, kGetSourceForms),
};
constexpr auto kShaderInfoRows = joinRows(recordRows<qz::IShaderInfo>, kShaderInfoMembers);

} // namespace

namespace assets_classes {
JSB_RECORD_CLASS_DEF_IN(qz, IPropertyInfo, &kPropertyInfoNew);
JSB_CLASS_DEF_IN(qz, RasterizerStateInfo, &kRasterizerStateInfoNew, kRasterizerStateInfoRows);
JSB_CLASS_DEF_IN(qz, DepthStencilStateInfo, &kDepthStencilStateInfoNew, kDepthStencilStateInfoRows);
JSB_CLASS_DEF_IN(qz, BlendTargetInfo, &kBlendTargetInfoNew, kBlendTargetInfoRows);
JSB_CLASS_DEF_IN(qz, BlendStateInfo, &kBlendStateInfoNew, kBlendStateInfoRows);
JSB_CLASS_DEF_IN(qz, IPassStates, &kPassStatesNew, kPassStatesRows);
JSB_RECORD_CLASS_DEF_IN(qz, IPassInfoFull, &kPassInfoFullNew);
JSB_RECORD_CLASS_DEF_IN(qz, ITechniqueInfo, &kTechniqueInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IBlockInfo, &kBlockInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, ISamplerTextureInfo, &kSamplerTextureInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, ITextureInfo, &kTextureInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, ISamplerInfo, &kSamplerInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IBufferInfo, &kBufferInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IImageInfo, &kImageInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IInputAttachmentInfo, &kInputAttachmentInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IAttributeInfo, &kAttributeInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IDefineInfo, &kDefineInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IBuiltin, &kBuiltinNew);
JSB_RECORD_CLASS_DEF_IN(qz, IBuiltinInfo, &kBuiltinInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IBuiltins, &kBuiltinsNew);
JSB_RECORD_CLASS_DEF_IN(qz, IDescriptorInfo, &kDescriptorInfoNew);
JSB_RECORD_CLASS_DEF_IN(qz, IShaderSource, &kShaderSourceNew);
JSB_CLASS_DEF_IN(qz, IShaderInfo, &kShaderInfoNew, kShaderInfoRows);
} // namespace assets_classes

} // namespace jsb::kit
