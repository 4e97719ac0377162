/*
 * Maps the layout records and the fixed-function state records to script and gathers them in
 * PipelineStateInfo. The InputState record is declared in the shader group, not here;
 * jsb_gfx_records_pipeline.cpp, which defines these conversions, includes that group ahead of this
 * one.
 */
#pragma once

// The device records of descriptor set and pipeline layouts, the rasterizer, depth-stencil and blend states and the
// pipeline state (declared once; see jsb_gfx_records_core.h).

#include "bindings/auto/jsb_gfx_records_core.h"

#define F JSB_FIELD
// For example, a BlendState with two targets that is given an array of one object naming only
// blend ends up with one target, whose blendSrc, blendDst and other factors are still the old
// first target's. A script that wants defaults has to start from a new record or name every
// property.
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

JSB_GFX_RECORD(DescriptorSetLayoutBinding, F(binding), F(descriptorType), F(count), F(stageFlags), F(access),
               F(viewDimension), F(sampleType), F(format), L(immutableSamplers))
JSB_GFX_RECORD(DescriptorSetLayoutInfo, L(bindings))
JSB_GFX_RECORD(DescriptorSetInfo, F(layout))
JSB_GFX_RECORD(PipelineLayoutInfo, L(setLayouts))
JSB_GFX_RECORD(RasterizerState, F(isDiscard), F(polygonMode), F(shadeModel), F(cullMode), F(isFrontFaceCCW),
               F(depthBiasEnabled), F(depthBias), F(depthBiasClamp), F(depthBiasSlop), F(isDepthClip), F(isMultisample),
               F(lineWidth))
JSB_GFX_RECORD(DepthStencilState, F(depthTest), F(depthWrite), F(depthFunc), F(stencilTestFront), F(stencilFuncFront),
               F(stencilReadMaskFront), F(stencilWriteMaskFront), F(stencilFailOpFront), F(stencilZFailOpFront),
               F(stencilPassOpFront), F(stencilRefFront), F(stencilTestBack), F(stencilFuncBack),
               F(stencilReadMaskBack), F(stencilWriteMaskBack), F(stencilFailOpBack), F(stencilZFailOpBack),
               F(stencilPassOpBack), F(stencilRefBack))
JSB_GFX_RECORD(BlendTarget, F(blend), F(blendSrc), F(blendDst), F(blendEq), F(blendSrcAlpha), F(blendDstAlpha),
               F(blendAlphaEq), F(blendColorMask))
JSB_GFX_RECORD(BlendState, F(isA2C), F(isIndepend), F(blendColor), L(targets))
JSB_GFX_RECORD(PipelineStateInfo, F(shader), F(pipelineLayout), F(renderPass), F(inputState), F(rasterizerState),
               F(depthStencilState), F(blendState), F(primitive), F(dynamicStates), F(bindPoint), F(subpass))

#undef S32
#undef L
#undef F
