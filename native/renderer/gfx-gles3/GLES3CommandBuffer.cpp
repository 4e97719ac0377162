#include "renderer/gfx-gles3/GLES3CommandBuffer.h"

#include <algorithm>

#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Objects.h"

namespace qz::gfx {

namespace {
GLES3Device *device() { return GLES3Device::getInstance(); }
} // namespace

void GLES3PrimaryCommandBuffer::begin(RenderPass * /*renderPass*/, uint32_t /*subpass*/, Framebuffer * /*frameBuffer*/) {
    _pipelineState = nullptr;
    _inputAssembler = nullptr;
    std::fill(_descriptorSets.begin(), _descriptorSets.end(), nullptr);
    _numDrawCalls = _numInstances = _numTriangles = 0;
}

void GLES3PrimaryCommandBuffer::end() {
    if (_isStateInvalid) bindStates();
}

void GLES3PrimaryCommandBuffer::beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                                                const Color *colors, float depth, uint32_t stencil,
                                                CommandBuffer *const * /*secondaryCBs*/, uint32_t /*secondaryCBCount*/) {
    auto *rp = renderPass ? static_cast<GLES3RenderPass *>(renderPass)->gpuRenderPass() : nullptr;
    auto *fb = fbo ? static_cast<GLES3Framebuffer *>(fbo)->gpuFramebuffer() : nullptr;
    gles3BeginRenderPass(device(), rp, fb, renderArea, colors, depth, stencil);
    _dynamicStates.viewport = {renderArea.x, renderArea.y, renderArea.width, renderArea.height, 0.0F, 1.0F};
    _dynamicStates.scissor = renderArea;
}

void GLES3PrimaryCommandBuffer::endRenderPass() { gles3EndRenderPass(device()); }

void GLES3PrimaryCommandBuffer::bindPipelineState(PipelineState *pso) {
    auto *gpu = pso ? static_cast<GLES3PipelineState *>(pso)->gpuPipelineState() : nullptr;
    if (gpu != _pipelineState) {
        _pipelineState = gpu;
        _isStateInvalid = true;
    }
}

void GLES3PrimaryCommandBuffer::bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                                                  const uint32_t *dynamicOffsets) {
    if (set >= _descriptorSets.size()) {
        _descriptorSets.resize(set + 1, nullptr);
        _dynamicOffsets.resize(set + 1);
    }
    auto *gpu = descriptorSet ? static_cast<GLES3DescriptorSet *>(descriptorSet)->gpuDescriptorSet() : nullptr;
    if (descriptorSet) static_cast<GLES3DescriptorSet *>(descriptorSet)->update();
    _descriptorSets[set] = gpu;
    _dynamicOffsets[set].assign(dynamicOffsets, dynamicOffsets + dynamicOffsetCount);
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::bindInputAssembler(InputAssembler *ia) {
    _inputAssembler = ia ? static_cast<GLES3InputAssembler *>(ia)->gpuInputAssembler() : nullptr;
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::setViewport(const Viewport &vp) { gles3SetViewport(device(), vp); }
void GLES3PrimaryCommandBuffer::setScissor(const Rect &rect) { gles3SetScissor(device(), rect); }

void GLES3PrimaryCommandBuffer::setLineWidth(float width) {
    _dynamicStates.lineWidth = width;
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::setDepthBias(float constant, float clamp, float slope) {
    _dynamicStates.depthBiasConstant = constant;
    _dynamicStates.depthBiasClamp = clamp;
    _dynamicStates.depthBiasSlope = slope;
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::setBlendConstants(const Color &constants) {
    _dynamicStates.blendConstant = constants;
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::setStencilWriteMask(StencilFace face, uint32_t mask) {
    if (hasFlag(face, StencilFace::FRONT)) _dynamicStates.stencilStatesFront.writeMask = mask;
    if (hasFlag(face, StencilFace::BACK)) _dynamicStates.stencilStatesBack.writeMask = mask;
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::setStencilCompareMask(StencilFace face, uint32_t ref, uint32_t mask) {
    for (auto [bit, states] : {std::pair{StencilFace::FRONT, &_dynamicStates.stencilStatesFront},
                               std::pair{StencilFace::BACK, &_dynamicStates.stencilStatesBack}}) {
        if (!hasFlag(face, bit)) continue;
        states->reference = ref;
        states->compareMask = mask;
    }
    _isStateInvalid = true;
}

void GLES3PrimaryCommandBuffer::bindStates() {
    if (_pipelineState) {
        if (GLES3GPUPipelineLayout *layout = _pipelineState->gpuPipelineLayout) {
            for (size_t i = 0; i < layout->setLayouts.size() && i < _dynamicOffsets.size(); ++i) {
                const uint32_t first = layout->dynamicOffsetOffsets[i];
                const uint32_t declared = (i + 1 < layout->dynamicOffsetOffsets.size() ? layout->dynamicOffsetOffsets[i + 1]
                                                                                        : layout->dynamicOffsetCount) -
                                          first;
                const size_t n = std::min<size_t>(declared, _dynamicOffsets[i].size());
                std::copy_n(_dynamicOffsets[i].begin(), n, layout->dynamicOffsets.begin() + first);
            }
            gles3BindStates(device(), _pipelineState, _inputAssembler, _descriptorSets.data(),
                            static_cast<uint32_t>(_descriptorSets.size()), layout->dynamicOffsets.data(),
                            static_cast<uint32_t>(layout->dynamicOffsets.size()), _dynamicStates);
        } else {
            gles3BindStates(device(), _pipelineState, _inputAssembler, _descriptorSets.data(),
                            static_cast<uint32_t>(_descriptorSets.size()), nullptr, 0, _dynamicStates);
        }
    }
    _isStateInvalid = false;
}

void GLES3PrimaryCommandBuffer::draw(const DrawInfo &info) {
    if (_isStateInvalid) bindStates();
    GLES3DrawCounts counts = gles3Draw(device(), info);
    _numDrawCalls += counts.drawCalls;
    _numInstances += counts.instances;
    _numTriangles += counts.triangles;
}

void GLES3PrimaryCommandBuffer::updateBuffer(Buffer *buff, const void *data, uint32_t size) {
    auto *gpu = buff ? static_cast<GLES3Buffer *>(buff)->gpuBuffer() : nullptr;
    if (gpu) gles3UpdateBuffer(device(), gpu, data, gpu->glOffset, std::min(size, gpu->size));
}

void GLES3PrimaryCommandBuffer::copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                                     const BufferTextureCopy *regions, uint32_t count) {
    device()->copyBuffersToTexture(buffers, texture, regions, count);
}

void GLES3PrimaryCommandBuffer::dispatch(const DispatchInfo &info) {
    if (_isStateInvalid) bindStates();
    auto *indirect = info.indirectBuffer ? static_cast<GLES3Buffer *>(info.indirectBuffer)->gpuBuffer() : nullptr;
    gles3Dispatch(device(), info, indirect);
}

void GLES3PrimaryCommandBuffer::blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions,
                                            uint32_t count, Filter filter) {
    auto *src = srcTexture ? static_cast<GLES3Texture *>(srcTexture)->gpuTextureView() : nullptr;
    auto *dst = dstTexture ? static_cast<GLES3Texture *>(dstTexture)->gpuTextureView() : nullptr;
    if (src && dst) gles3BlitTexture(device(), src, dst, regions, count, filter);
}

void GLES3PrimaryCommandBuffer::copyTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                            uint32_t count) {
    std::vector<TextureBlit> blits(count);
    for (uint32_t i = 0; i < count; ++i) {
        blits[i].srcSubres = regions[i].srcSubres;
        blits[i].srcOffset = regions[i].srcOffset;
        blits[i].srcExtent = regions[i].extent;
        blits[i].dstSubres = regions[i].dstSubres;
        blits[i].dstOffset = regions[i].dstOffset;
        blits[i].dstExtent = regions[i].extent;
    }
    blitTexture(srcTexture, dstTexture, blits.data(), count, Filter::POINT);
}

void GLES3PrimaryCommandBuffer::resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                               uint32_t count) {
    copyTexture(srcTexture, dstTexture, regions, count);
}

void GLES3PrimaryCommandBuffer::insertMarker(const MarkerInfo &marker) {
    gles3InsertMarker(device(), static_cast<uint32_t>(marker.name.size()), marker.name.c_str());
}

void GLES3PrimaryCommandBuffer::beginMarker(const MarkerInfo &marker) {
    gles3PushGroupMarker(device(), static_cast<uint32_t>(marker.name.size()), marker.name.c_str());
}

void GLES3PrimaryCommandBuffer::endMarker() { gles3PopGroupMarker(device()); }

void GLES3PrimaryCommandBuffer::beginQuery(QueryPool *queryPool, uint32_t id) {
    gles3Query(device(), static_cast<GLES3QueryPool *>(queryPool), GLES3QueryType::BEGIN, id);
}

void GLES3PrimaryCommandBuffer::endQuery(QueryPool *queryPool, uint32_t id) {
    gles3Query(device(), static_cast<GLES3QueryPool *>(queryPool), GLES3QueryType::END, id);
}

void GLES3PrimaryCommandBuffer::resetQueryPool(QueryPool *queryPool) {
    gles3Query(device(), static_cast<GLES3QueryPool *>(queryPool), GLES3QueryType::RESET, 0);
}

void GLES3PrimaryCommandBuffer::getQueryPoolResults(QueryPool *queryPool) {
    gles3Query(device(), static_cast<GLES3QueryPool *>(queryPool), GLES3QueryType::GET_RESULTS, 0);
}

void GLES3PrimaryCommandBuffer::pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *,
                                                const Buffer *const *, uint32_t, const TextureBarrier *const *,
                                                const Texture *const *, uint32_t) {
    if (!barrier) return;
    const auto *gpu = static_cast<const GLES3GeneralBarrier *>(barrier)->gpuBarrier();
    gles3MemoryBarrier(device(), gpu->glBarriers, gpu->glBarriersByRegion);
}

} // namespace qz::gfx
