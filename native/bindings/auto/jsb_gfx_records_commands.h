/*
 * Lists, for each command and dynamic state record, the fields that scripts can read and write,
 * and picks a converter where the default one does not fit. Both the conversions and the script
 * classes are built from these lists.
 */
#pragma once

// The device records of the copy, blit, draw, dispatch and marker records of command buffers and the dynamic states
// (declared once; see jsb_gfx_records_core.h).

#include "bindings/auto/jsb_gfx_records_core.h"

// These short names are undefined again at the end, so they cannot leak into headers included
// later.
#define F JSB_FIELD
// Used only for the drawInfos list of IndirectBuffer.
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
// Keeps the sign: vertexOffset may be negative, such as -4.
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

JSB_GFX_RECORD(TextureCopy, F(srcSubres), F(srcOffset), F(dstSubres), F(dstOffset), F(extent))
JSB_GFX_RECORD(TextureBlit, F(srcSubres), F(srcOffset), F(srcExtent), F(dstSubres), F(dstOffset), F(dstExtent))
JSB_GFX_RECORD(BufferTextureCopy, F(buffOffset), F(buffStride), F(buffTexHeight), F(texOffset), F(texExtent),
               F(texSubres))
JSB_GFX_RECORD(MarkerInfo, F(name), F(color))
JSB_GFX_RECORD(DrawInfo, F(vertexCount), F(firstVertex), F(indexCount), F(firstIndex), S32(vertexOffset),
               F(instanceCount), F(firstInstance))
JSB_GFX_RECORD(DispatchInfo, F(groupCountX), F(groupCountY), F(groupCountZ), F(indirectBuffer), F(indirectOffset))
JSB_GFX_RECORD(IndirectBuffer, L(drawInfos))
JSB_GFX_RECORD(DynamicStencilStates, F(writeMask), F(compareMask), F(reference))
JSB_GFX_RECORD(DynamicStates, F(viewport), JSB_FIELD_AS(scissor, ::jsb::kit::PlainRect), F(blendConstant),
               F(lineWidth), F(depthBiasConstant), F(depthBiasClamp), F(depthBiasSlope), F(depthMinBounds),
               F(depthMaxBounds), F(stencilStatesFront), F(stencilStatesBack))

#undef S32
#undef L
#undef F
