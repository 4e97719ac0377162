#pragma once

// The GLES3 command functions. They run on the thread that owns the GL context and keep the device's state cache
// in step with every binding they change: nothing else touches GL state (apart from the context's default-state
// step), so the cache always matches the context.

#include <cstdint>

#include "renderer/gfx-gles3/GLES3GPUObjects.h"

namespace qz::gfx {

class GLES3Device;

// ---- buffers -------------------------------------------------------------------------------------------------------
void gles3CreateBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
void gles3ResizeBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
void gles3DestroyBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
// Writes into the buffer bound at `target`: through a mapped range, or glBufferSubData when mapping fails.
void gles3UploadBufferData(uint32_t target, uint32_t offset, uint32_t size, const void *data);

// ---- textures ------------------------------------------------------------------------------------------------------
// False (with an error line) for an external texture whose record carries no GL handle: there is nothing to wrap,
// and making storage for it would land on whatever texture is bound.
bool gles3CreateTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3TextureStorage(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3RenderbufferStorage(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3ResizeTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3DestroyTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3CreateTextureView(GLES3Device *device, GLES3GPUTextureView *gpuTextureView);
bool gles3IsExternalTexture(const GLES3GPUTexture *gpuTexture);

// ---- samplers, input assemblers, queries, barriers ------------------------------------------------------------------
void gles3CreateSampler(GLES3Device *device, GLES3GPUSampler *gpuSampler);
void gles3CreateInputAssembler(GLES3Device *device, GLES3GPUInputAssembler *gpuInputAssembler);
void gles3DestroyInputAssembler(GLES3Device *device, GLES3GPUInputAssembler *gpuInputAssembler);
void gles3CreateQueryPool(GLES3Device *device, GLES3GPUQueryPool *gpuQueryPool);
void gles3DestroyQueryPool(GLES3Device *device, GLES3GPUQueryPool *gpuQueryPool);
void gles3CreateGeneralBarrier(GLES3Device *device, GLES3GPUGeneralBarrier *gpuBarrier);

// ---- copies --------------------------------------------------------------------------------------------------------
void gles3CopyBuffersToTexture(GLES3Device *device, const uint8_t *const *buffers, GLES3GPUTexture *gpuTexture,
                               const BufferTextureCopy *regions, uint32_t count);
void gles3CopyTextureToBuffers(GLES3Device *device, GLES3GPUTextureView *gpuTextureView, uint8_t *const *buffers,
                               const BufferTextureCopy *regions, uint32_t count);

// ---- shaders -------------------------------------------------------------------------------------------------------
bool gles3CompileProgram(GLES3Device *device, GLES3GPUShader *gpuShader);
void gles3CreateShader(GLES3Device *device, GLES3GPUShader *gpuShader, GLES3GPUPipelineLayout *gpuPipelineLayout);
void gles3DestroyShader(GLES3Device *device, GLES3GPUShader *gpuShader);

// ---- render passes and framebuffers --------------------------------------------------------------------------------
void gles3CreateRenderPass(GLES3Device *device, GLES3GPURenderPass *gpuRenderPass);
void gles3CreateFramebuffer(GLES3Device *device, GLES3GPUFramebuffer *gpuFramebuffer);
void gles3DestroyFramebuffer(GLES3Device *device, GLES3GPUFramebuffer *gpuFramebuffer);
using GLES3TextureFramebufferMap = std::unordered_map<GLES3GPUTexture *, std::vector<GLES3GPUFramebuffer *>>;
void gles3UpdateFramebuffers(GLES3Device *device, GLES3TextureFramebufferMap *textureFramebuffers,
                             GLES3GPUTexture *gpuTexture);
// Logs an incomplete draw framebuffer by its status; true when complete.
bool gles3CheckFramebufferStatus();

} // namespace qz::gfx
