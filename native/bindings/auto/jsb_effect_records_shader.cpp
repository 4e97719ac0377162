// The conversions of the effect records of shaders (their sources, built-ins, defines, attributes, blocks and
// descriptors), compiled once; the pass records are in jsb_effect_records.cpp.

#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/auto/jsb_macro_conversions.h"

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
