/*
 * Gives the script form of what a shader declares and of the vertex input that feeds it. The
 * uniform records, stages and attributes come first, and ShaderInfo, InputAssemblerInfo and
 * InputState then gather them in lists that are converted in place.
 */
#pragma once

// The device records of the uniforms, stages and attributes of shaders, the input assembler and the input state
// (declared once; see jsb_gfx_records_core.h).

#include "bindings/auto/jsb_gfx_records_core.h"

#define F JSB_FIELD
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

// Stands before the records with attribute lists, since a specialization must be declared before
// its first use. The text is written by hand, so it has to follow a rename of the type.
template <>
struct jsb::kit::ElementName<qz::gfx::Attribute> {
    static const char *get() { return "qz::gfx::Attribute"; }
};

// Because lists are filled in place, a ShaderInfo or UniformBlock that is filled a second time
// keeps the earlier value of each property the new elements leave out.
JSB_GFX_RECORD(Uniform, F(name), F(type), F(count))
JSB_GFX_RECORD(UniformBlock, F(set), F(binding), F(name), L(members), F(count), F(flattened))
JSB_GFX_RECORD(UniformSamplerTexture, F(set), F(binding), F(name), F(type), F(count), F(flattened))
JSB_GFX_RECORD(UniformSampler, F(set), F(binding), F(name), F(count), F(flattened))
JSB_GFX_RECORD(UniformTexture, F(set), F(binding), F(name), F(type), F(count), F(flattened))
JSB_GFX_RECORD(UniformStorageImage, F(set), F(binding), F(name), F(type), F(count), F(memoryAccess), F(flattened))
JSB_GFX_RECORD(UniformStorageBuffer, F(set), F(binding), F(name), F(count), F(memoryAccess), F(flattened))
JSB_GFX_RECORD(UniformInputAttachment, F(set), F(binding), F(name), F(count), F(flattened))
JSB_GFX_RECORD(ShaderStage, F(stage), F(source))
JSB_GFX_RECORD(Attribute, F(name), F(format), F(isNormalized), F(stream), F(isInstanced), F(location))
JSB_GFX_RECORD(ShaderInfo, F(name), L(stages), L(attributes), L(blocks), L(buffers), L(samplerTextures), L(samplers),
               L(textures), L(images), L(subpassInputs), F(hash))
JSB_GFX_RECORD(InputAssemblerInfo, L(attributes), L(vertexBuffers), F(indexBuffer), F(indirectBuffer))
JSB_GFX_RECORD(InputState, L(attributes))

#undef S32
#undef L
#undef F
