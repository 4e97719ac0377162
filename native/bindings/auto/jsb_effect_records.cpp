// The conversions of the effect records (assets/EffectRecords.h), compiled once for every unit that converts them:
// the asset, material and scene bindings.

#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_macro_conversions.h"

JSB_RECORD_ONCE_DEFINE(qz::RasterizerStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::DepthStencilStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::BlendTargetInfo)
JSB_RECORD_ONCE_DEFINE(qz::BlendStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::IPassStates)
JSB_RECORD_ONCE_DEFINE(qz::IPropertyInfo)
JSB_RECORD_ONCE_DEFINE(qz::IPassInfoFull)
JSB_RECORD_ONCE_DEFINE(qz::ITechniqueInfo)
JSB_RECORD_ONCE_DEFINE(qz::IShaderSource)
JSB_RECORD_ONCE_DEFINE(qz::IBuiltin)
JSB_RECORD_ONCE_DEFINE(qz::IBuiltinInfo)
JSB_RECORD_ONCE_DEFINE(qz::IBuiltins)
JSB_RECORD_ONCE_DEFINE(qz::IDefineInfo)
JSB_RECORD_ONCE_DEFINE(qz::IAttributeInfo)
JSB_RECORD_ONCE_DEFINE(qz::IBlockInfo)
JSB_RECORD_ONCE_DEFINE(qz::IBufferInfo)
JSB_RECORD_ONCE_DEFINE(qz::ISamplerTextureInfo)
JSB_RECORD_ONCE_DEFINE(qz::ISamplerInfo)
JSB_RECORD_ONCE_DEFINE(qz::IInputAttachmentInfo)
JSB_RECORD_ONCE_DEFINE(qz::ITextureInfo)
JSB_RECORD_ONCE_DEFINE(qz::IImageInfo)
JSB_RECORD_ONCE_DEFINE(qz::IDescriptorInfo)
JSB_RECORD_ONCE_DEFINE(qz::IShaderInfo)
