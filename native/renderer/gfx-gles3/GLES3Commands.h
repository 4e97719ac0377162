#pragma once

// The GLES3 command functions. They run on the thread that owns the GL context and keep the device's state cache
// in step with every binding they change: nothing else touches GL state (apart from the context's default-state
// step), so the cache always matches the context. Each section below has a file of its own: GLES3ResourceCommands
// (buffers, textures and the small objects), GLES3CopyCommands, GLES3ShaderCommands, GLES3StateCommands,
// GLES3DrawCommands and GLES3FramebufferCommands.

#include <cstdint>

#include "renderer/gfx-gles3/GLES3GPUObjects.h"

// Marks the functions every draw runs through. The compiler keeps them together (in .text.hot): between two
// draws the driver runs far more code than the caches hold, and the draw's own code, a few pages together, comes
// back from fewer misses of the instruction and address translation caches than spread over the library.
#define QZ_GLES3_DRAW_PATH [[gnu::hot]]
#define QZ_GLES3_DRAW_PATH_LAMBDA __attribute__((hot))

namespace qz::gfx {

class GLES3Device;

// ---- buffers -------------------------------------------------------------------------------------------------------
void gles3CreateBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
void gles3ResizeBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
void gles3DestroyBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
// The buffer's GL object, made with the bytes the buffer holds when a uniform buffer read from its host copy is
// first needed as a GL buffer (bound as one, read back); 0 for a buffer kept in host memory or destroyed.
uint32_t gles3BufferObject(GLES3Device *device, GLES3GPUBuffer *gpuBuffer);
// Writes into the buffer bound at `target`: through a mapped range, or glBufferSubData when mapping fails.
void gles3UploadBufferData(uint32_t target, uint32_t offset, uint32_t size, const void *data);
// A recorded buffer update: into the host copy of an indirect or a transfer-source buffer, else into the GL buffer.
void gles3UpdateBuffer(GLES3Device *device, GLES3GPUBuffer *gpuBuffer, const void *data, uint32_t offset,
                       uint32_t size);

// ---- textures ------------------------------------------------------------------------------------------------------
// False (with an error line) for an external texture whose record carries no GL handle: there is nothing to wrap,
// and making storage for it would land on whatever texture is bound.
bool gles3CreateTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3TextureStorage(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3RenderbufferStorage(GLES3Device *device, GLES3GPUTexture *gpuTexture);
// Storage for the bound renderbuffer of the texture, with the texture's sample count.
void gles3AllocateRenderbuffer(const GLES3GPUTexture *gpuTexture);
void gles3ResizeTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3DestroyTexture(GLES3Device *device, GLES3GPUTexture *gpuTexture);
void gles3CreateTextureView(GLES3Device *device, GLES3GPUTextureView *gpuTextureView);
bool gles3IsExternalTexture(const GLES3GPUTexture *gpuTexture);

// ---- samplers, input assemblers, queries, barriers ------------------------------------------------------------------
void gles3CreateSampler(GLES3Device *device, GLES3GPUSampler *gpuSampler);
// The GL side of an input assembler over `made`'s attributes and buffers: the live one of them, else `made`, set up.
std::shared_ptr<GLES3GPUInputAssembler> gles3AcquireInputAssembler(GLES3Device *device, GLES3GPUInputAssembler &&made);
// Releases its vertex arrays and leaves the device's table; the last owner calls it.
void gles3DestroyInputAssembler(GLES3Device *device, GLES3GPUInputAssembler *gpuInputAssembler);
void gles3CreateQueryPool(GLES3Device *device, GLES3GPUQueryPool *gpuQueryPool);
// Gives the pool's first `count` slots GL names; false when the pool has fewer slots.
bool gles3NameQueries(GLES3GPUQueryPool *gpuQueryPool, uint32_t count);
void gles3DestroyQueryPool(GLES3Device *device, GLES3GPUQueryPool *gpuQueryPool);
void gles3CreateGeneralBarrier(GLES3Device *device, GLES3GPUGeneralBarrier *gpuBarrier);

// ---- copies, blits, debug markers ----------------------------------------------------------------------------------
void gles3CopyBuffersToTexture(GLES3Device *device, const uint8_t *const *buffers, GLES3GPUTexture *gpuTexture,
                               const BufferTextureCopy *regions, uint32_t count);
void gles3CopyTextureToBuffers(GLES3Device *device, GLES3GPUTextureView *gpuTextureView, uint8_t *const *buffers,
                               const BufferTextureCopy *regions, uint32_t count);
// Copies regions between textures with glBlitFramebuffer. The scissor test is off for the blit: a blit writes
// exactly its destination rectangle, wherever the current pass's scissor lies.
void gles3BlitTexture(GLES3Device *device, GLES3GPUTextureView *src, GLES3GPUTextureView *dst, const TextureBlit *regions,
                      uint32_t count, Filter filter);
void gles3PushGroupMarker(GLES3Device *device, uint32_t length, const char *text);
void gles3PopGroupMarker(GLES3Device *device);
void gles3InsertMarker(GLES3Device *device, uint32_t length, const char *text);

// ---- shaders -------------------------------------------------------------------------------------------------------
bool gles3CompileProgram(GLES3Device *device, GLES3GPUShader *gpuShader);
// Builds the shader's program ahead of its first pipeline state, without a word on failure (that pipeline state
// builds it again and says what failed); nothing when a stage is one GL cannot take.
void gles3BuildProgramEarly(GLES3Device *device, GLES3GPUShader *gpuShader);
void gles3CreateShader(GLES3Device *device, GLES3GPUShader *gpuShader, GLES3GPUPipelineLayout *gpuPipelineLayout);
void gles3DestroyShader(GLES3Device *device, GLES3GPUShader *gpuShader);

// ---- state binding -------------------------------------------------------------------------------------------------
// Applies a pipeline state, its descriptor sets (indexed by set number), an input assembler and the dynamic states,
// skipping every GL call that would not change what the cache says is set. Nothing happens without a pipeline state.
void gles3BindStates(GLES3Device *device, GLES3GPUPipelineState *gpuPipelineState,
                     GLES3GPUInputAssembler *gpuInputAssembler, GLES3GPUDescriptorSet *const *gpuDescriptorSets,
                     uint32_t descriptorSetCount, const uint32_t *dynamicOffsets, uint32_t dynamicOffsetCount,
                     const DynamicStates &dynamicStates);
// Sends the bound program's vector blocks (GLES3UniformVectors.h) again where their buffer's bytes changed since
// they were sent: a buffer updated between two draws of one bound state. Draws and dispatches call it.
void gles3RefreshVectorBlocks(GLES3Device *device);
// Deletes the vertex arrays that input assemblers built for this program, on every context thread; called when
// the program goes, so that a later program given the same name never meets them.
void gles3PurgeVertexArrays(GLES3Device *device, uint32_t glProgram);
// Drops the input assembler's vertex array under `key` (its program's name xor the thread's hash); the GL vertex
// array goes with its last user.
void gles3ReleaseVertexArray(GLES3Device *device, GLES3GPUInputAssembler *gpuInputAssembler, uint64_t key);

// ---- passes, draws, dispatches, queries, barriers ------------------------------------------------------------------
void gles3BeginRenderPass(GLES3Device *device, GLES3GPURenderPass *gpuRenderPass, GLES3GPUFramebuffer *gpuFramebuffer,
                          const Rect &renderArea, const Color *clearColors, float clearDepth, uint32_t clearStencil);
void gles3EndRenderPass(GLES3Device *device);
// The next subpass of the open render pass: its attachments stay bound, uncleared and unresolved, and what the
// subpasses before wrote becomes readable as subpass inputs.
void gles3NextSubpass(GLES3Device *device);
// Draw counts of one call: what gles3Draw issued, for the command buffer's statistics.
struct GLES3DrawCounts {
    uint32_t drawCalls{0};
    uint32_t instances{0};
    uint32_t triangles{0};
};
GLES3DrawCounts gles3Draw(GLES3Device *device, const DrawInfo &drawInfo);
void gles3Dispatch(GLES3Device *device, const DispatchInfo &info, GLES3GPUBuffer *indirectBuffer);
void gles3MemoryBarrier(GLES3Device *device, uint32_t barriers, uint32_t barriersByRegion);

class GLES3QueryPool;
enum class GLES3QueryType { BEGIN, END, RESET, GET_RESULTS };
void gles3Query(GLES3Device *device, GLES3QueryPool *queryPool, GLES3QueryType type, uint32_t id);
void gles3SetViewport(GLES3Device *device, const Viewport &viewport);
void gles3SetScissor(GLES3Device *device, const Rect &scissor);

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
