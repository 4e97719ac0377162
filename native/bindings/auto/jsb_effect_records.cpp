// The conversions of the effect records (assets/EffectRecords.h), compiled once for every unit that converts them:
// the asset, material and scene bindings. The pass records are here, the shader records in
// jsb_effect_records_shader.cpp (a record's conversion calls the one copy of each record it holds).

#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/auto/jsb_macro_conversions.h"

JSB_RECORD_ONCE_DEFINE(qz::RasterizerStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::DepthStencilStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::BlendTargetInfo)
JSB_RECORD_ONCE_DEFINE(qz::BlendStateInfo)
JSB_RECORD_ONCE_DEFINE(qz::IPassStates)
JSB_RECORD_ONCE_DEFINE(qz::IPropertyInfo)
JSB_RECORD_ONCE_DEFINE(qz::IPassInfoFull)
JSB_RECORD_ONCE_DEFINE(qz::ITechniqueInfo)
