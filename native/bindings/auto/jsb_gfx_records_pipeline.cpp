// The conversions of the device records of shaders, render passes and pipeline states, compiled once (the
// others are in jsb_gfx_records.cpp).

#include "bindings/auto/jsb_gfx_records_passes.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_gfx_records_states.h"

#include "renderer/gfx-device/Gfx.h"

// Each line pairs with the JSB_RECORD_ONCE that JSB_GFX_RECORD emits in the shader, pass and state
// headers, so every record of those three has its line here; InputState, for example, stands among
// the states but is declared in the shader header. A record added to one of them needs a line here
// too, or its conversions are left declared with no definition to link against, and a second line
// in another unit would define them twice. The names are fully qualified because the lines stand
// at global scope.
JSB_RECORD_ONCE_DEFINE(qz::gfx::Uniform)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformBlock)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformSamplerTexture)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformSampler)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformTexture)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformStorageImage)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformStorageBuffer)
JSB_RECORD_ONCE_DEFINE(qz::gfx::UniformInputAttachment)
JSB_RECORD_ONCE_DEFINE(qz::gfx::ShaderStage)
JSB_RECORD_ONCE_DEFINE(qz::gfx::Attribute)
JSB_RECORD_ONCE_DEFINE(qz::gfx::ShaderInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::InputAssemblerInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::ColorAttachment)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DepthStencilAttachment)
JSB_RECORD_ONCE_DEFINE(qz::gfx::SubpassInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::SubpassDependency)
JSB_RECORD_ONCE_DEFINE(qz::gfx::RenderPassInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::FramebufferInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DescriptorSetLayoutBinding)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DescriptorSetLayoutInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DescriptorSetInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::PipelineLayoutInfo)
JSB_RECORD_ONCE_DEFINE(qz::gfx::InputState)
JSB_RECORD_ONCE_DEFINE(qz::gfx::RasterizerState)
JSB_RECORD_ONCE_DEFINE(qz::gfx::DepthStencilState)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BlendTarget)
JSB_RECORD_ONCE_DEFINE(qz::gfx::BlendState)
JSB_RECORD_ONCE_DEFINE(qz::gfx::PipelineStateInfo)
