/*
 * Lists the fields of each pass and framebuffer record that scripts can reach, with the rule that
 * converts each one. JSB_GFX_RECORD turns an entry into a Record specialization plus a
 * JSB_RECORD_ONCE line, whose counterpart stands in jsb_gfx_records_pipeline.cpp.
 */
#pragma once

// The device records of render passes (attachments, subpasses, dependencies) and framebuffers (declared once; see
// jsb_gfx_records_core.h).

#include "bindings/auto/jsb_gfx_records_core.h"

#define F JSB_FIELD
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

// Attachments and subpasses are declared ahead of RenderPassInfo, which is made of them: a
// specialization has to be seen before anything instantiates it.
JSB_GFX_RECORD(ColorAttachment, F(format), F(sampleCount), F(loadOp), F(storeOp), F(barrier))
JSB_GFX_RECORD(DepthStencilAttachment, F(format), F(sampleCount), F(depthLoadOp), F(depthStoreOp), F(stencilLoadOp),
               F(stencilStoreOp), F(barrier))
JSB_GFX_RECORD(SubpassInfo, L(inputs), L(colors), L(resolves), L(preserves), F(depthStencil), F(depthStencilResolve),
               F(shadingRate), F(depthResolveMode), F(stencilResolveMode))
JSB_GFX_RECORD(SubpassDependency, F(srcSubpass), F(dstSubpass), F(generalBarrier), F(prevAccesses), F(nextAccesses))
JSB_GFX_RECORD(RenderPassInfo, L(colorAttachments), F(depthStencilAttachment), F(depthStencilResolveAttachment),
               L(subpasses), L(dependencies))
JSB_GFX_RECORD(FramebufferInfo, F(renderPass), L(colorTextures), F(depthStencilTexture), F(depthStencilResolveTexture))

#undef S32
#undef L
#undef F
