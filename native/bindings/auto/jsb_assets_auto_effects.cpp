// The asset unit's effect records (the registry and the other assets are in jsb_assets_auto_images.cpp).

#include "bindings/auto/jsb_assets_unit.h"

#include "assets/EffectAsset.h"
#include "assets/EffectRecords.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"
#include "bindings/manual/jsb_assets_conversions.h"



namespace jsb::kit {
namespace {

// ---- effects: their records -------------------------------------------------------------------------------------
// The records' accessors come from their field tables (jsb_assets_conversions.h): nested records are views that
// keep their owner alive, lists are arrays of copies, optional fields read undefined while unset and are read
// fresh when set.

constexpr Row kPropertyInfoNew = JSB_NEW_ANY(qz::IPropertyInfo);

// The state infos exchange with device state records converted from the argument into a fresh device record
// (the device's defaults where the argument says nothing); what an assign writes stays in that temporary.
constexpr Row kRasterizerStateInfoNew = JSB_NEW_ANY(qz::RasterizerStateInfo);
constexpr Row kRasterizerStateInfoMembers[] = {
    JSB_METHOD(fromGFXRasterizerState, &qz::RasterizerStateInfo::fromGFXRasterizerState),
    JSB_METHOD(assignToGFXRasterizerState, &qz::RasterizerStateInfo::assignToGFXRasterizerState),
};
constexpr auto kRasterizerStateInfoRows =
    joinRows(recordRows<qz::RasterizerStateInfo>, kRasterizerStateInfoMembers);

constexpr Row kDepthStencilStateInfoNew = JSB_NEW_ANY(qz::DepthStencilStateInfo);
constexpr Row kDepthStencilStateInfoMembers[] = {
    JSB_METHOD(fromGFXDepthStencilState, &qz::DepthStencilStateInfo::fromGFXDepthStencilState),
    JSB_METHOD(assignToGFXDepthStencilState, &qz::DepthStencilStateInfo::assignToGFXDepthStencilState),
};
constexpr auto kDepthStencilStateInfoRows =
    joinRows(recordRows<qz::DepthStencilStateInfo>, kDepthStencilStateInfoMembers);

constexpr Row kBlendTargetInfoNew = JSB_NEW_ANY(qz::BlendTargetInfo);
constexpr Row kBlendTargetInfoMembers[] = {
    JSB_METHOD(fromGFXBlendTarget, &qz::BlendTargetInfo::fromGFXBlendTarget),
    JSB_METHOD(assignToGFXBlendTarget, &qz::BlendTargetInfo::assignToGFXBlendTarget),
};
constexpr auto kBlendTargetInfoRows = joinRows(recordRows<qz::BlendTargetInfo>, kBlendTargetInfoMembers);

constexpr Row kBlendStateInfoNew = JSB_NEW_ANY(qz::BlendStateInfo);
constexpr Row kBlendStateInfoMembers[] = {
    JSB_METHOD(fromGFXBlendState, &qz::BlendStateInfo::fromGFXBlendState),
    JSB_METHOD(assignToGFXBlendState, &qz::BlendStateInfo::assignToGFXBlendState),
};
constexpr auto kBlendStateInfoRows = joinRows(recordRows<qz::BlendStateInfo>, kBlendStateInfoMembers);

// A pass's states and a full pass, each made empty or from the other (every state but the render pass, set or
// unset as there).
constexpr Row kPassStatesForms[] = {
    JSB_NEW(0, qz::IPassStates),
    JSB_NEW(1, qz::IPassStates, const qz::IPassInfoFull &),
};
constexpr Row kPassStatesNew = JSB_CONSTRUCTORS(kPassStatesForms);
constexpr Row kPassStatesMembers[] = {
    JSB_METHOD(overrides, &qz::IPassStates::overrides),
};
constexpr auto kPassStatesRows = joinRows(recordRows<qz::IPassStates>, kPassStatesMembers);

constexpr Row kPassInfoFullForms[] = {
    JSB_NEW(0, qz::IPassInfoFull),
    JSB_NEW(1, qz::IPassInfoFull, const qz::IPassStates &),
};
constexpr Row kPassInfoFullNew = JSB_CONSTRUCTORS(kPassInfoFullForms);

constexpr Row kTechniqueInfoNew = JSB_NEW_ANY(qz::ITechniqueInfo);
constexpr Row kBlockInfoNew = JSB_NEW_ANY(qz::IBlockInfo);
constexpr Row kSamplerTextureInfoNew = JSB_NEW_ANY(qz::ISamplerTextureInfo);
constexpr Row kTextureInfoNew = JSB_NEW_ANY(qz::ITextureInfo);
constexpr Row kSamplerInfoNew = JSB_NEW_ANY(qz::ISamplerInfo);
constexpr Row kBufferInfoNew = JSB_NEW_ANY(qz::IBufferInfo);
constexpr Row kImageInfoNew = JSB_NEW_ANY(qz::IImageInfo);
constexpr Row kInputAttachmentInfoNew = JSB_NEW_ANY(qz::IInputAttachmentInfo);
constexpr Row kAttributeInfoNew = JSB_NEW_ANY(qz::IAttributeInfo);
constexpr Row kDefineInfoNew = JSB_NEW_ANY(qz::IDefineInfo);
constexpr Row kBuiltinNew = JSB_NEW_ANY(qz::IBuiltin);
constexpr Row kBuiltinInfoNew = JSB_NEW_ANY(qz::IBuiltinInfo);
constexpr Row kBuiltinsNew = JSB_NEW_ANY(qz::IBuiltins);
constexpr Row kDescriptorInfoNew = JSB_NEW_ANY(qz::IDescriptorInfo);
constexpr Row kShaderSourceNew = JSB_NEW_ANY(qz::IShaderSource);

// The sources of a version as the view its accessor gives; two attempts, the second after the first failed.
using SourceOf = qz::IShaderSource *(qz::IShaderInfo::*)(const std::string &);
constexpr Row kGetSourceForms[] = {
    JSB_FORM_WITH(0, HeldView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
    JSB_FORM_WITH(1, HeldView, Args<>, static_cast<SourceOf>(&qz::IShaderInfo::getSource)),
};
constexpr Row kShaderInfoNew = JSB_NEW_ANY(qz::IShaderInfo);
constexpr Row kShaderInfoMembers[] = {
    JSB_OVERLOADS(getSource, kGetSourceForms),
};
constexpr auto kShaderInfoRows = joinRows(recordRows<qz::IShaderInfo>, kShaderInfoMembers);

} // namespace

namespace assets_classes {
constinit const ClassDef kIPropertyInfoClassDef =
    classOf<qz::IPropertyInfo>("IPropertyInfo", "IPropertyInfo", &kPropertyInfoNew, recordRows<qz::IPropertyInfo>);
constinit const ClassDef kRasterizerStateInfoClassDef =
    classOf<qz::RasterizerStateInfo>("RasterizerStateInfo", "RasterizerStateInfo", &kRasterizerStateInfoNew,
                                     kRasterizerStateInfoRows);
constinit const ClassDef kDepthStencilStateInfoClassDef =
    classOf<qz::DepthStencilStateInfo>("DepthStencilStateInfo", "DepthStencilStateInfo", &kDepthStencilStateInfoNew,
                                       kDepthStencilStateInfoRows);
constinit const ClassDef kBlendTargetInfoClassDef =
    classOf<qz::BlendTargetInfo>("BlendTargetInfo", "BlendTargetInfo", &kBlendTargetInfoNew, kBlendTargetInfoRows);
constinit const ClassDef kBlendStateInfoClassDef =
    classOf<qz::BlendStateInfo>("BlendStateInfo", "BlendStateInfo", &kBlendStateInfoNew, kBlendStateInfoRows);
constinit const ClassDef kIPassStatesClassDef =
    classOf<qz::IPassStates>("IPassStates", "IPassStates", &kPassStatesNew, kPassStatesRows);
constinit const ClassDef kIPassInfoFullClassDef =
    classOf<qz::IPassInfoFull>("IPassInfoFull", "IPassInfoFull", &kPassInfoFullNew, recordRows<qz::IPassInfoFull>);
constinit const ClassDef kITechniqueInfoClassDef =
    classOf<qz::ITechniqueInfo>("ITechniqueInfo", "ITechniqueInfo", &kTechniqueInfoNew,
                                recordRows<qz::ITechniqueInfo>);
constinit const ClassDef kIBlockInfoClassDef =
    classOf<qz::IBlockInfo>("IBlockInfo", "IBlockInfo", &kBlockInfoNew, recordRows<qz::IBlockInfo>);
constinit const ClassDef kISamplerTextureInfoClassDef =
    classOf<qz::ISamplerTextureInfo>("ISamplerTextureInfo", "ISamplerTextureInfo", &kSamplerTextureInfoNew,
                                     recordRows<qz::ISamplerTextureInfo>);
constinit const ClassDef kITextureInfoClassDef =
    classOf<qz::ITextureInfo>("ITextureInfo", "ITextureInfo", &kTextureInfoNew, recordRows<qz::ITextureInfo>);
constinit const ClassDef kISamplerInfoClassDef =
    classOf<qz::ISamplerInfo>("ISamplerInfo", "ISamplerInfo", &kSamplerInfoNew, recordRows<qz::ISamplerInfo>);
constinit const ClassDef kIBufferInfoClassDef =
    classOf<qz::IBufferInfo>("IBufferInfo", "IBufferInfo", &kBufferInfoNew, recordRows<qz::IBufferInfo>);
constinit const ClassDef kIImageInfoClassDef =
    classOf<qz::IImageInfo>("IImageInfo", "IImageInfo", &kImageInfoNew, recordRows<qz::IImageInfo>);
constinit const ClassDef kIInputAttachmentInfoClassDef =
    classOf<qz::IInputAttachmentInfo>("IInputAttachmentInfo", "IInputAttachmentInfo", &kInputAttachmentInfoNew,
                                      recordRows<qz::IInputAttachmentInfo>);
constinit const ClassDef kIAttributeInfoClassDef =
    classOf<qz::IAttributeInfo>("IAttributeInfo", "IAttributeInfo", &kAttributeInfoNew,
                                recordRows<qz::IAttributeInfo>);
constinit const ClassDef kIDefineInfoClassDef =
    classOf<qz::IDefineInfo>("IDefineInfo", "IDefineInfo", &kDefineInfoNew, recordRows<qz::IDefineInfo>);
constinit const ClassDef kIBuiltinClassDef =
    classOf<qz::IBuiltin>("IBuiltin", "IBuiltin", &kBuiltinNew, recordRows<qz::IBuiltin>);
constinit const ClassDef kIBuiltinInfoClassDef =
    classOf<qz::IBuiltinInfo>("IBuiltinInfo", "IBuiltinInfo", &kBuiltinInfoNew, recordRows<qz::IBuiltinInfo>);
constinit const ClassDef kIBuiltinsClassDef =
    classOf<qz::IBuiltins>("IBuiltins", "IBuiltins", &kBuiltinsNew, recordRows<qz::IBuiltins>);
constinit const ClassDef kIDescriptorInfoClassDef =
    classOf<qz::IDescriptorInfo>("IDescriptorInfo", "IDescriptorInfo", &kDescriptorInfoNew,
                                 recordRows<qz::IDescriptorInfo>);
constinit const ClassDef kIShaderSourceClassDef =
    classOf<qz::IShaderSource>("IShaderSource", "IShaderSource", &kShaderSourceNew, recordRows<qz::IShaderSource>);
constinit const ClassDef kIShaderInfoClassDef =
    classOf<qz::IShaderInfo>("IShaderInfo", "IShaderInfo", &kShaderInfoNew, kShaderInfoRows);
} // namespace assets_classes

} // namespace jsb::kit
