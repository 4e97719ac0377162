/*
 * Describes, field by field, how the records for creating and synchronizing device resources pass
 * between script and C++. Most fields convert by the rule of their own C++ type; tags change that
 * for the lists, the two native handles and the format's name. The entries have to stay at global
 * scope, since JSB_GFX_RECORD both specializes jsb::kit::Record by its qualified name and opens
 * namespace jsb::kit itself.
 */
#pragma once

// The device records of the device, swapchain, buffer, texture, sampler, queue, query and barrier descriptions, the
// format table and the memory status (declared once; see jsb_gfx_records_core.h).

#include "bindings/auto/jsb_gfx_records_core.h"

#define F JSB_FIELD
// Where the elements are uint32_t, InPlace goes through Conv<Words>, so a typed array is taken by
// its bytes and not by its element count: a Uint8Array of 8 bytes gives two values. Lists of other
// element types have no such shortcut.
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

// Three fields here do not simply round-trip. An externalRes of 7 reads back as the bigint 7, but
// 0 becomes a null pointer and reads back as undefined, which the GLName conversion itself
// refuses. A windowHandle that names no known window is warned about and its target is left
// unwritten. FormatInfo's name refuses every write, because the text belongs to the format table.
JSB_GFX_RECORD(DeviceCaps, F(maxVertexAttributes), F(maxVertexUniformVectors), F(maxFragmentUniformVectors),
               F(maxTextureUnits), F(maxImageUnits), F(maxVertexTextureUnits), F(maxColorRenderTargets),
               F(maxShaderStorageBufferBindings), F(maxShaderStorageBlockSize), F(maxUniformBufferBindings),
               F(maxUniformBlockSize), F(maxTextureSize), F(maxCubeMapTextureSize), F(maxArrayTextureLayers),
               F(max3DTextureSize), F(uboOffsetAlignment), F(maxComputeSharedMemorySize),
               F(maxComputeWorkGroupInvocations), F(maxComputeWorkGroupSize), F(maxComputeWorkGroupCount),
               F(supportQuery), F(supportVariableRateShading), F(supportSubPassShading), F(clipSpaceMinZ),
               F(screenSpaceSignY), F(clipSpaceSignY))
JSB_GFX_RECORD(DeviceOptions, F(enableBarrierDeduce))
JSB_GFX_RECORD(BindingMappingInfo, L(maxBlockCounts), L(maxSamplerTextureCounts), L(maxSamplerCounts),
               L(maxTextureCounts), L(maxBufferCounts), L(maxImageCounts), L(maxSubpassInputCounts), L(setIndices))
JSB_GFX_RECORD(SwapchainInfo, F(windowId), JSB_FIELD_AS(windowHandle, ::jsb::kit::WindowHandle), F(vsyncMode), F(width),
               F(height))
JSB_GFX_RECORD(DeviceInfo, F(bindingMappingInfo))
JSB_GFX_RECORD(BufferInfo, F(usage), F(memUsage), F(size), F(stride), F(flags))
JSB_GFX_RECORD(BufferViewInfo, F(buffer), F(offset), F(range))
JSB_GFX_RECORD(TextureInfo, F(type), F(usage), F(format), F(width), F(height), F(flags), F(layerCount), F(levelCount),
               F(samples), F(depth), JSB_FIELD_AS(externalRes, ::jsb::kit::GLName))
JSB_GFX_RECORD(TextureViewInfo, F(texture), F(type), F(format), F(baseLevel), F(levelCount), F(baseLayer),
               F(layerCount), F(basePlane), F(planeCount))
JSB_GFX_RECORD(SamplerInfo, F(minFilter), F(magFilter), F(mipFilter), F(addressU), F(addressV), F(addressW),
               F(maxAnisotropy), F(cmpFunc))
JSB_GFX_RECORD(ResourceRange, F(width), F(height), F(depthOrArraySize), F(firstSlice), F(numSlices), F(mipLevel),
               F(levelCount), F(basePlane), F(planeCount))
JSB_GFX_RECORD(GeneralBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(_padding))
JSB_GFX_RECORD(TextureBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(range), F(discardContents), F(srcQueue),
               F(dstQueue))
JSB_GFX_RECORD(BufferBarrierInfo, F(prevAccesses), F(nextAccesses), F(type), F(offset), F(size), F(_padding),
               F(discardContents), F(srcQueue), F(dstQueue))
JSB_GFX_RECORD(CommandBufferInfo, F(queue), F(type))
JSB_GFX_RECORD(QueueInfo, F(type))
JSB_GFX_RECORD(QueryPoolInfo, F(type), F(maxQueryObjects), F(forceWait))
JSB_GFX_RECORD(FormatInfo, JSB_FIELD_AS(name, ::jsb::kit::TableText), F(size), F(count), F(type), F(hasAlpha),
               F(hasDepth), F(hasStencil), F(isCompressed))
JSB_GFX_RECORD(MemoryStatus, F(bufferSize), F(textureSize))

#undef S32
#undef L
#undef F
