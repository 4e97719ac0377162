/*
 * Turns renderer calls into GL work in two ways. GLES3CommandBuffer records: bind and set calls
 * only change the tracked state and mark it invalid, and the next draw, dispatch or end writes
 * that state as one BIND_STATES record ahead of its own. end queues the finished package, which
 * leaves the queue oldest first, either replayed by a primary buffer or merged into another
 * recording. GLES3PrimaryCommandBuffer shares the tracked bindings but calls GL at once and keeps
 * no packages of its own commands. Recording must start with begin, which also empties a reused
 * package.
 */
#include "renderer/gfx-gles3/GLES3CommandBuffer.h"

#include <algorithm>
#include <cmath>

#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Objects.h"

namespace qz::gfx {

namespace {

GLES3Device *device() { return GLES3Device::getInstance(); }

// Relative float comparison for tracked dynamic states: infinities always differ, tiny relative changes do not.
bool isNotEqualF(float a, float b) {
    // Without this test infinities would compare as equal: inf - inf is NaN, and with one infinity
    // both sides of the comparison below are infinite, so neither is greater.
    if (std::isinf(a) || std::isinf(b)) return true;
    // The floor of 1 makes the tolerance absolute for small values: 0 and 0.0000005 count as
    // equal, while at 1000 a difference up to about 0.001 does.
    return std::fabs(a - b) > std::max({std::fabs(a), std::fabs(b), 1.0F}) * 0.000001F;
}

// Takes a record from the pool and enters it in both its kind's list and the type stream. Replay
// pairs the n-th type of a kind with the n-th record of its list, so the two pushes belong
// together.
template <typename Record>
Record *append(GLES3CmdPool<Record> &pool, std::vector<Record *> &list, GLES3CmdPackage *package, GLES3CmdType type) {
    Record *cmd = pool.alloc();
    list.push_back(cmd);
    package->cmds.push_back(type);
    return cmd;
}

// A null texture gives a null view, which both blit paths check before calling GL.
GLES3GPUTextureView *viewOf(Texture *texture) {
    return texture ? static_cast<GLES3Texture *>(texture)->gpuTextureView() : nullptr;
}

} // namespace

// Called here because a base class destructor could no longer reach this class's doDestroy through
// the virtual call. After an earlier destroy, doDestroy finds no allocator and returns.
GLES3CommandBuffer::~GLES3CommandBuffer() { destroy(); }

void GLES3CommandBuffer::doInit(const CommandBufferInfo & /*info*/) {
    // Shared ownership, because a package that merges this buffer's records keeps the allocator
    // alive as a lender, even after this buffer is gone.
    _cmdAllocator = std::make_shared<GLES3CmdAllocator>();
    _curCmdPackage = std::make_unique<GLES3CmdPackage>();
    // One slot per descriptor set in the device's mapping, at least one, or 4 without a device.
    // Both arrays get the same length, so the single range check in bindDescriptorSet covers both.
    const size_t sets = device() ? std::max<size_t>(device()->bindingMappingInfo().setIndices.size(), 1) : 4;
    _curGPUDescriptorSets.assign(sets, nullptr);
    _curDynamicOffsets.assign(sets, {});
}

void GLES3CommandBuffer::doDestroy() {
    if (!_cmdAllocator) return;
    // The records of the current, waiting and free packages go back before the pools are released
    // and the packages deleted. Free packages are included because one handed back by execute may
    // still list records.
    _cmdAllocator->clearCmds(_curCmdPackage.get());
    for (auto &package : _pendingPackages) _cmdAllocator->clearCmds(package.get());
    for (auto &package : _freePackages) _cmdAllocator->clearCmds(package.get());
    _cmdAllocator->releaseCmds();
    _pendingPackages.clear();
    _freePackages.clear();
    _curCmdPackage.reset();
    _cmdAllocator.reset();
}

// Starts a recording with no bindings and zero counters. Viewport, scissor and the other dynamic
// states are not reset and carry over from the previous recording.
void GLES3CommandBuffer::begin(RenderPass * /*renderPass*/, uint32_t /*subpass*/, Framebuffer * /*frameBuffer*/) {
    _curGPUPipelineState = nullptr;
    _curGPUInputAssembler = nullptr;
    std::fill(_curGPUDescriptorSets.begin(), _curGPUDescriptorSets.end(), nullptr);
    _numDrawCalls = _numInstances = _numTriangles = 0;
    // Drops what the current package still lists: commands recorded since the last end, or records
    // left in a package that execute merged and handed back. Pending packages are not affected.
    if (_cmdAllocator && _curCmdPackage) {
        _cmdAllocator->clearCmds(_curCmdPackage.get());
        _cmdAllocator->releaseCmds();
    }
}

void GLES3CommandBuffer::end() {
    // Binds made after the last draw would otherwise be missing from the package.
    if (_isStateInvalid) bindStates();
    _pendingPackages.push_back(std::move(_curCmdPackage));
    // Reuses the package that has been free longest. It may not be empty yet; the next begin
    // clears it.
    if (!_freePackages.empty()) {
        _curCmdPackage = std::move(_freePackages.front());
        _freePackages.pop_front();
    } else {
        _curCmdPackage = std::make_unique<GLES3CmdPackage>();
    }
}

void GLES3CommandBuffer::beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                                         const Color *colors, float depth, uint32_t stencil,
                                         CommandBuffer *const * /*secondaryCBs*/, uint32_t /*secondaryCBCount*/) {
    _curSubpassIdx = 0;
    auto *cmd = append(_cmdAllocator->beginRenderPassCmdsPool, _curCmdPackage->beginRenderPassCmds, _curCmdPackage.get(),
                       GLES3CmdType::BEGIN_RENDER_PASS);
    // A null pass or framebuffer is recorded as null and passed on as such at replay.
    cmd->gpuRenderPass = renderPass ? static_cast<GLES3RenderPass *>(renderPass)->gpuRenderPass() : nullptr;
    cmd->gpuFBO = fbo ? static_cast<GLES3Framebuffer *>(fbo)->gpuFramebuffer() : nullptr;
    cmd->renderArea = renderArea;
    // Clear colours are copied into the record, so the caller's array may go away after this call.
    // At most 4 are taken: a pass with 2 colour attachments copies 2, one with 6 copies 4, and
    // without a pass none are.
    const size_t colorCount = cmd->gpuRenderPass ? std::min<size_t>(cmd->gpuRenderPass->info.colorAttachments.size(), 4) : 0;
    for (size_t i = 0; i < colorCount && colors; ++i) cmd->clearColors[i] = colors[i];
    cmd->clearDepth = depth;
    cmd->clearStencil = stencil;
    cmd->subpassIdx = 0;
    // The pass starts with viewport and scissor covering the render area. The state is not marked
    // invalid for this; the next BIND_STATES record carries them, and setting the same values
    // again changes nothing.
    _curDynamicStates.viewport = {renderArea.x, renderArea.y, renderArea.width, renderArea.height, 0.0F, 1.0F};
    _curDynamicStates.scissor = renderArea;
}

// Only the type enters the stream, since ending a pass needs no data.
void GLES3CommandBuffer::endRenderPass() { _curCmdPackage->cmds.push_back(GLES3CmdType::END_RENDER_PASS); }

// Markers reach GL only through the primary buffer; a recording ignores them, and copies and resolves.
void GLES3CommandBuffer::insertMarker(const MarkerInfo & /*marker*/) {}
void GLES3CommandBuffer::beginMarker(const MarkerInfo & /*marker*/) {}
void GLES3CommandBuffer::endMarker() {}
void GLES3CommandBuffer::copyTexture(Texture * /*src*/, Texture * /*dst*/, const TextureCopy * /*regions*/,
                                     uint32_t /*count*/) {}
void GLES3CommandBuffer::resolveTexture(Texture * /*src*/, Texture * /*dst*/, const TextureCopy * /*regions*/,
                                        uint32_t /*count*/) {}

void GLES3CommandBuffer::nextSubpass() {
    _curCmdPackage->cmds.push_back(GLES3CmdType::NEXT_SUBPASS);
    ++_curSubpassIdx;
}

// Compares backend objects, so rebinding the current pipeline adds no BIND_STATES record before
// the next draw.
QZ_GLES3_DRAW_PATH
void GLES3CommandBuffer::bindPipelineState(PipelineState *pso) {
    auto *gpu = pso ? static_cast<GLES3PipelineState *>(pso)->gpuPipelineState() : nullptr;
    if (gpu != _curGPUPipelineState) {
        _curGPUPipelineState = gpu;
        _isStateInvalid = true;
    }
}

// Sets the descriptor set and its dynamic offsets for one slot. An index beyond the slots made in
// doInit is ignored, and a null set empties the slot.
QZ_GLES3_DRAW_PATH
void GLES3CommandBuffer::bindDescriptorSet(uint32_t set, DescriptorSet *descriptorSet, uint32_t dynamicOffsetCount,
                                           const uint32_t *dynamicOffsets) {
    if (set >= _curGPUDescriptorSets.size()) return;
    // Runs on every bind, even of the set already bound, so that its pending changes are applied
    // before the draws that follow.
    if (descriptorSet) static_cast<GLES3DescriptorSet *>(descriptorSet)->update();
    auto *gpu = descriptorSet ? static_cast<GLES3DescriptorSet *>(descriptorSet)->gpuDescriptorSet() : nullptr;
    if (gpu != _curGPUDescriptorSets[set]) {
        _curGPUDescriptorSets[set] = gpu;
        _isStateInvalid = true;
    }
    // Given offsets are stored and mark the state invalid without a comparison, as the same set is
    // often rebound with new ones. Without any, old offsets become zero instead of leaking into
    // the new binding: a slot holding {256} then holds {0}.
    auto &offsets = _curDynamicOffsets[set];
    if (dynamicOffsetCount > 0) {
        offsets.assign(dynamicOffsets, dynamicOffsets + dynamicOffsetCount);
        _isStateInvalid = true;
    } else if (!offsets.empty()) {
        std::fill(offsets.begin(), offsets.end(), 0U);
        _isStateInvalid = true;
    }
}

// Marks the state invalid even when the same input assembler is bound again, unlike
// bindPipelineState.
QZ_GLES3_DRAW_PATH
void GLES3CommandBuffer::bindInputAssembler(InputAssembler *ia) {
    _curGPUInputAssembler = ia ? static_cast<GLES3InputAssembler *>(ia)->gpuInputAssembler() : nullptr;
    _isStateInvalid = true;
}

// Position and size are compared exactly, the depth range with the tolerance of isNotEqualF. A
// change within that tolerance is dropped and the old value stays.
void GLES3CommandBuffer::setViewport(const Viewport &vp) {
    Viewport &cur = _curDynamicStates.viewport;
    if (cur.left != vp.left || cur.top != vp.top || cur.width != vp.width || cur.height != vp.height ||
        isNotEqualF(cur.minDepth, vp.minDepth) || isNotEqualF(cur.maxDepth, vp.maxDepth)) {
        cur = vp;
        _isStateInvalid = true;
    }
}

void GLES3CommandBuffer::setScissor(const Rect &rect) {
    Rect &cur = _curDynamicStates.scissor;
    if (cur.x != rect.x || cur.y != rect.y || cur.width != rect.width || cur.height != rect.height) {
        cur = rect;
        _isStateInvalid = true;
    }
}

void GLES3CommandBuffer::setLineWidth(float width) {
    if (isNotEqualF(_curDynamicStates.lineWidth, width)) {
        _curDynamicStates.lineWidth = width;
        _isStateInvalid = true;
    }
}

// The three values are stored together as soon as one of them differs, so a record never mixes old
// and new bias settings.
void GLES3CommandBuffer::setDepthBias(float constant, float clamp, float slope) {
    auto &d = _curDynamicStates;
    if (isNotEqualF(d.depthBiasConstant, constant) || isNotEqualF(d.depthBiasClamp, clamp) ||
        isNotEqualF(d.depthBiasSlope, slope)) {
        d.depthBiasConstant = constant;
        d.depthBiasClamp = clamp;
        d.depthBiasSlope = slope;
        _isStateInvalid = true;
    }
}

void GLES3CommandBuffer::setBlendConstants(const Color &c) {
    auto &b = _curDynamicStates.blendConstant;
    if (isNotEqualF(b.x, c.x) || isNotEqualF(b.y, c.y) || isNotEqualF(b.z, c.z) || isNotEqualF(b.w, c.w)) {
        b = c;
        _isStateInvalid = true;
    }
}

void GLES3CommandBuffer::setDepthBound(float minBounds, float maxBounds) {
    auto &d = _curDynamicStates;
    if (isNotEqualF(d.depthMinBounds, minBounds) || isNotEqualF(d.depthMaxBounds, maxBounds)) {
        d.depthMinBounds = minBounds;
        d.depthMaxBounds = maxBounds;
        _isStateInvalid = true;
    }
}

// The face is a bit mask, and front and back are handled one after the other. A value with both
// bits updates both, and the state becomes invalid only if a stored mask really changes.
void GLES3CommandBuffer::setStencilWriteMask(StencilFace face, uint32_t mask) {
    for (auto [bit, states] : {std::pair{StencilFace::FRONT, &_curDynamicStates.stencilStatesFront},
                               std::pair{StencilFace::BACK, &_curDynamicStates.stencilStatesBack}}) {
        if (hasFlag(face, bit) && states->writeMask != mask) {
            states->writeMask = mask;
            _isStateInvalid = true;
        }
    }
}

// Reference and compare mask change as a pair for each chosen face; the write mask is left to
// setStencilWriteMask.
void GLES3CommandBuffer::setStencilCompareMask(StencilFace face, uint32_t ref, uint32_t mask) {
    for (auto [bit, states] : {std::pair{StencilFace::FRONT, &_curDynamicStates.stencilStatesFront},
                               std::pair{StencilFace::BACK, &_curDynamicStates.stencilStatesBack}}) {
        if (hasFlag(face, bit) && (states->reference != ref || states->compareMask != mask)) {
            states->reference = ref;
            states->compareMask = mask;
            _isStateInvalid = true;
        }
    }
}

// Estimates the statistics while recording, when GL has not drawn yet. Without a pipeline, or with
// a primitive other than the three below, the draw and its instances are counted but no triangles.
void GLES3CommandBuffer::countDraw(const DrawInfo &info) {
    ++_numDrawCalls;
    _numInstances += info.instanceCount;
    if (!_curGPUPipelineState) return;
    // Indices win over vertices. For a triangle list, 36 indices drawn with 10 instances add 36 /
    // 3 * 10 = 120 triangles; a strip of 5 vertices adds 3. An instance count of 0 counts as one
    // here.
    uint32_t c = info.indexCount ? info.indexCount : info.vertexCount;
    switch (_curGPUPipelineState->glPrimitive) {
        case GL_TRIANGLES: c /= 3; break;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN: c -= 2; break;
        default: return;
    }
    _numTriangles += c * std::max<uint32_t>(info.instanceCount, 1);
}

void GLES3CommandBuffer::draw(const DrawInfo &info) {
    // The state record has to precede the draw in the stream, because replay follows the recorded
    // order.
    if (_isStateInvalid) bindStates();
    auto *cmd = append(_cmdAllocator->drawCmdsPool, _curCmdPackage->drawCmds, _curCmdPackage.get(), GLES3CmdType::DRAW);
    cmd->drawInfo = info;
    countDraw(info);
}

// Records the data pointer, not the bytes: the caller's memory must stay valid and unchanged until
// the package has been replayed. A null buffer records nothing.
void GLES3CommandBuffer::updateBuffer(Buffer *buff, const void *data, uint32_t size) {
    auto *gpu = buff ? static_cast<GLES3Buffer *>(buff)->gpuBuffer() : nullptr;
    if (!gpu) return;
    auto *cmd = append(_cmdAllocator->updateBufferCmdsPool, _curCmdPackage->updateBufferCmds, _curCmdPackage.get(),
                       GLES3CmdType::UPDATE_BUFFER);
    cmd->gpuBuffer = gpu;
    cmd->buffer = static_cast<const uint8_t *>(data);
    cmd->size = size;
    cmd->offset = 0;
}

void GLES3CommandBuffer::copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                              const BufferTextureCopy *regions, uint32_t count) {
    auto *gpu = texture ? static_cast<GLES3Texture *>(texture)->gpuTexture() : nullptr;
    if (!gpu) return;
    auto *cmd = append(_cmdAllocator->copyBufferToTextureCmdsPool, _curCmdPackage->copyBufferToTextureCmds,
                       _curCmdPackage.get(), GLES3CmdType::COPY_BUFFER_TO_TEXTURE);
    // The region and buffer arrays are kept by pointer as well and must outlive the replay.
    cmd->gpuTexture = gpu;
    cmd->regions = regions;
    cmd->count = count;
    cmd->buffers = buffers;
}

// Records even when a texture is null; the replay then skips the blit. The regions are kept by
// pointer until that time.
void GLES3CommandBuffer::blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions,
                                     uint32_t count, Filter filter) {
    auto *cmd = append(_cmdAllocator->blitTextureCmdsPool, _curCmdPackage->blitTextureCmds, _curCmdPackage.get(),
                       GLES3CmdType::BLIT_TEXTURE);
    cmd->gpuTextureSrcView = viewOf(srcTexture);
    cmd->gpuTextureDstView = viewOf(dstTexture);
    cmd->regions = regions;
    cmd->count = count;
    cmd->filter = filter;
}

// Merges the oldest finished package of each secondary into this recording, so that it replays at
// this point of the stream. Null entries are skipped, and a secondary without a finished package
// adds no commands.
void GLES3CommandBuffer::execute(CommandBuffer *const *cmdBuffs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        auto *secondary = static_cast<GLES3CommandBuffer *>(cmdBuffs[i]);
        if (!secondary) continue;
        if (!secondary->_pendingPackages.empty()) {
            GLES3CmdPackage *merged = secondary->_pendingPackages.front().get();
// The records are shared, not copied. The extra reference keeps a record out of its pool until
// both packages have been cleared.
#define QZ_GLES3_MERGE_LIST(kind, Record, list)                     \
    for (Record * cmd : merged->list) {                             \
        ++cmd->refCount;                                            \
        _curCmdPackage->list.push_back(cmd);                        \
    }
            QZ_GLES3_CMD_KINDS(QZ_GLES3_MERGE_LIST)
#undef QZ_GLES3_MERGE_LIST
            _curCmdPackage->cmds.insert(_curCmdPackage->cmds.end(), merged->cmds.begin(), merged->cmds.end());
            // The shared records return to the secondary's pools when this package is cleared, so
            // the package holds on to that allocator. This buffer's own allocator and ones already
            // listed are left out.
            auto &lenders = _curCmdPackage->lenders;
            auto lend = [&](const std::shared_ptr<GLES3CmdAllocator> &lender) {
                if (lender && lender != _cmdAllocator && std::find(lenders.begin(), lenders.end(), lender) == lenders.end()) {
                    lenders.push_back(lender);
                }
            };
            lend(secondary->_cmdAllocator);
            // The merged package may itself contain records borrowed in an earlier merge, so its
            // lenders are taken over too: if A merges B, which had merged C, then A holds the
            // allocators of both B and C.
            for (const auto &lender : merged->lenders) lend(lender);
            // The package goes back with its records still listed; the secondary's begin drops
            // those references once the package is current again.
            secondary->_freePackages.push_back(std::move(secondary->_pendingPackages.front()));
            secondary->_pendingPackages.pop_front();
        }
        _numDrawCalls += secondary->getNumDrawCalls();
        _numInstances += secondary->getNumInstances();
        _numTriangles += secondary->getNumTris();
    }
}

void GLES3CommandBuffer::dispatch(const DispatchInfo &info) {
    // Compute work uses the same tracked pipeline and descriptor sets as draws, so pending binds
    // are written first here too.
    if (_isStateInvalid) bindStates();
    auto *cmd = append(_cmdAllocator->dispatchCmdsPool, _curCmdPackage->dispatchCmds, _curCmdPackage.get(),
                       GLES3CmdType::DISPATCH);
    cmd->dispatchInfo = info;
    cmd->indirectBuffer = info.indirectBuffer ? static_cast<GLES3Buffer *>(info.indirectBuffer)->gpuBuffer() : nullptr;
}

namespace {
// Shared by the four query calls. Reset and result fetches concern the whole pool and pass 0 as
// the id.
void recordQuery(GLES3CmdAllocator *allocator, GLES3CmdPackage *package, QueryPool *pool, GLES3QueryType type, uint32_t id) {
    auto *cmd = append(allocator->queryCmdsPool, package->queryCmds, package, GLES3CmdType::QUERY);
    cmd->queryPool = static_cast<GLES3QueryPool *>(pool);
    cmd->type = type;
    cmd->id = id;
}
} // namespace

void GLES3CommandBuffer::beginQuery(QueryPool *queryPool, uint32_t id) {
    recordQuery(_cmdAllocator.get(), _curCmdPackage.get(), queryPool, GLES3QueryType::BEGIN, id);
}
void GLES3CommandBuffer::endQuery(QueryPool *queryPool, uint32_t id) {
    recordQuery(_cmdAllocator.get(), _curCmdPackage.get(), queryPool, GLES3QueryType::END, id);
}
void GLES3CommandBuffer::resetQueryPool(QueryPool *queryPool) {
    recordQuery(_cmdAllocator.get(), _curCmdPackage.get(), queryPool, GLES3QueryType::RESET, 0);
}
void GLES3CommandBuffer::getQueryPoolResults(QueryPool *queryPool) {
    recordQuery(_cmdAllocator.get(), _curCmdPackage.get(), queryPool, GLES3QueryType::GET_RESULTS, 0);
}

// Only the general barrier is recorded; buffer and texture barriers are ignored. Its GL bits are
// copied, so the barrier object is not needed at replay.
void GLES3CommandBuffer::pipelineBarrier(const GeneralBarrier *barrier, const BufferBarrier *const *, const Buffer *const *,
                                         uint32_t, const TextureBarrier *const *, const Texture *const *, uint32_t) {
    if (!barrier) return;
    const auto *gpu = static_cast<const GLES3GeneralBarrier *>(barrier)->gpuBarrier();
    auto *cmd = append(_cmdAllocator->barrierCmdsPool, _curCmdPackage->barrierCmds, _curCmdPackage.get(),
                       GLES3CmdType::BARRIER);
    cmd->barriers = gpu->glBarriers;
    cmd->elementBarriers = gpu->glBarriersByRegion;
}

// Packs the offsets of the bound sets into one flat array in the order the pipeline layout
// expects. dynamicOffsetOffsets holds the start of each set plus one end entry. With {0, 1, 3} and
// a count of 3, set 0 has one slot and set 1 has two; bound offsets {256} and {64} turn an empty
// out into {256, 64, 0}.
QZ_GLES3_DRAW_PATH
void GLES3CommandBuffer::layOutDynamicOffsets(const GLES3GPUPipelineLayout *layout, std::vector<uint32_t> &out) const {
    out.resize(layout->dynamicOffsetCount, 0);
    for (size_t i = 0; i < _curDynamicOffsets.size() && i < layout->setLayouts.size(); ++i) {
        const uint32_t first = layout->dynamicOffsetOffsets[i];
        const uint32_t declared = layout->dynamicOffsetOffsets[i + 1] - first;
        // Offsets beyond what the layout declares for the set are dropped, so one set cannot write
        // into the next set's slots.
        const size_t n = std::min<size_t>(_curDynamicOffsets[i].size(), declared);
        std::copy_n(_curDynamicOffsets[i].begin(), n, out.begin() + first);
    }
}

// Takes a snapshot of the tracked state. Bindings, offsets and dynamic states are copied into the
// record, so later binds do not alter draws already recorded.
void GLES3CommandBuffer::bindStates() {
    auto *cmd = append(_cmdAllocator->bindStatesCmdsPool, _curCmdPackage->bindStatesCmds, _curCmdPackage.get(),
                       GLES3CmdType::BIND_STATES);
    cmd->gpuPipelineState = _curGPUPipelineState;
    cmd->gpuInputAssembler = _curGPUInputAssembler;
    cmd->gpuDescriptorSets = _curGPUDescriptorSets;
    // The resize in layOutDynamicOffsets zeroes only the elements it adds, so values left in the
    // record have to go first.
    cmd->dynamicOffsets.clear();
    if (_curGPUPipelineState && _curGPUPipelineState->gpuPipelineLayout) {
        layOutDynamicOffsets(_curGPUPipelineState->gpuPipelineLayout, cmd->dynamicOffsets);
    }
    cmd->dynamicStates = _curDynamicStates;
    _isStateInvalid = false;
}

// Runs the package that has waited longest and returns false if there is none. Each package
// replays once: its records are given back and it joins the free list, so drawing the same content
// again takes a new recording.
bool GLES3CommandBuffer::replayOldestPackage() {
    if (_pendingPackages.empty()) return false;
    std::unique_ptr<GLES3CmdPackage> package = std::move(_pendingPackages.front());
    _pendingPackages.pop_front();
    gles3ExecuteCommands(device(), package.get());
    _cmdAllocator->clearCmds(package.get());
    _cmdAllocator->releaseCmds();
    _freePackages.push_back(std::move(package));
    return true;
}

// ---- the immediate buffer ------------------------------------------------------------------------------------------

void GLES3PrimaryCommandBuffer::begin(RenderPass * /*renderPass*/, uint32_t /*subpass*/, Framebuffer * /*frameBuffer*/) {
    // Same reset as in the recording buffer, but without a package to clear, since commands go
    // straight to GL.
    _curGPUPipelineState = nullptr;
    _curGPUInputAssembler = nullptr;
    std::fill(_curGPUDescriptorSets.begin(), _curGPUDescriptorSets.end(), nullptr);
    _numDrawCalls = _numInstances = _numTriangles = 0;
}

void GLES3PrimaryCommandBuffer::end() {
    // Brings binds made after the last draw to GL before the buffer ends.
    if (_isStateInvalid) bindStates();
}

void GLES3PrimaryCommandBuffer::beginRenderPass(RenderPass *renderPass, Framebuffer *fbo, const Rect &renderArea,
                                                const Color *colors, float depth, uint32_t stencil,
                                                CommandBuffer *const * /*secondaryCBs*/, uint32_t /*secondaryCBCount*/) {
    _curSubpassIdx = 0;
    auto *rp = renderPass ? static_cast<GLES3RenderPass *>(renderPass)->gpuRenderPass() : nullptr;
    auto *fb = fbo ? static_cast<GLES3Framebuffer *>(fbo)->gpuFramebuffer() : nullptr;
    gles3BeginRenderPass(device(), rp, fb, renderArea, colors, depth, stencil);
    // Tracks the render area as the current viewport and scissor, which later bindStates calls
    // pass along.
    _curDynamicStates.viewport = {renderArea.x, renderArea.y, renderArea.width, renderArea.height, 0.0F, 1.0F};
    _curDynamicStates.scissor = renderArea;
}

void GLES3PrimaryCommandBuffer::endRenderPass() { gles3EndRenderPass(device()); }

void GLES3PrimaryCommandBuffer::nextSubpass() {
    gles3NextSubpass(device());
    ++_curSubpassIdx;
}

void GLES3PrimaryCommandBuffer::insertMarker(const MarkerInfo &marker) {
    gles3InsertMarker(device(), static_cast<uint32_t>(marker.name.size()), marker.name.c_str());
}
void GLES3PrimaryCommandBuffer::beginMarker(const MarkerInfo &marker) {
    gles3PushGroupMarker(device(), static_cast<uint32_t>(marker.name.size()), marker.name.c_str());
}
void GLES3PrimaryCommandBuffer::endMarker() { gles3PopGroupMarker(device()); }

// Viewport and scissor go to GL directly. They neither update the tracked dynamic states nor mark
// them invalid, so no rebind follows from them.
void GLES3PrimaryCommandBuffer::setViewport(const Viewport &vp) { gles3SetViewport(device(), vp); }
void GLES3PrimaryCommandBuffer::setScissor(const Rect &rect) { gles3SetScissor(device(), rect); }

// Sends the tracked state to GL. Without a pipeline nothing is sent, yet the flag is cleared;
// binding a pipeline later sets it again.
QZ_GLES3_DRAW_PATH
void GLES3PrimaryCommandBuffer::bindStates() {
    if (_curGPUPipelineState) {
        std::vector<uint32_t> empty;
        std::vector<uint32_t> *offsets = &empty;
        if (GLES3GPUPipelineLayout *layout = _curGPUPipelineState->gpuPipelineLayout) {
            // Uses the layout's own vector as scratch space, which saves an allocation per bind.
            // Its contents hold only until the next bind with the same layout.
            layOutDynamicOffsets(layout, layout->dynamicOffsets);
            offsets = &layout->dynamicOffsets;
        }
        gles3BindStates(device(), _curGPUPipelineState, _curGPUInputAssembler, _curGPUDescriptorSets.data(),
                        static_cast<uint32_t>(_curGPUDescriptorSets.size()), offsets->data(),
                        static_cast<uint32_t>(offsets->size()), _curDynamicStates);
    }
    _isStateInvalid = false;
}

QZ_GLES3_DRAW_PATH
void GLES3PrimaryCommandBuffer::draw(const DrawInfo &info) {
    if (_isStateInvalid) bindStates();
    // The counters come from what gles3Draw reports, not from the estimate in countDraw.
    GLES3DrawCounts counts = gles3Draw(device(), info);
    _numDrawCalls += counts.drawCalls;
    _numInstances += counts.instances;
    _numTriangles += counts.triangles;
}

// Replays a run of draws into this buffer and uses the callback before them to prefetch the data
// of later draws.
QZ_GLES3_DRAW_PATH
void GLES3PrimaryCommandBuffer::drawRun(const DrawRun &run) {
    // The driver takes microseconds over a draw, far longer than a fetch from memory: each step of a set's
    // fetch is started one draw after the step it reads, ending the draw before the set is bound.
    constexpr size_t kSteps = 4;
    const size_t count = run.size();
    run.replayInto(this, [&run, count](size_t index) {
        // The run's own records are read in order, a line every few draws: fetched further ahead.
        if (index + 16 < count) run.prefetchAt(index + 16);
        // At index 10, step 0 is started for draw 14, step 1 for draw 13, step 2 for draw 12 and
        // step 3 for draw 11. Draw 14 thus gets its four steps at indices 10 to 13.
        for (uint32_t step = 0; step < kSteps; ++step) {
            const size_t ahead = index + kSteps - step;
            // Not a break: near the end of the run a later step looks at a nearer draw, which may
            // still exist.
            if (ahead >= count) continue;
            if (const auto *set = static_cast<const GLES3DescriptorSet *>(run.localAt(ahead))) set->prefetch(step);
            // The input assembler needs a single fetch, made once per draw at the farthest
            // distance.
            if (step != 0) continue;
            if (const auto *ia = static_cast<const GLES3InputAssembler *>(run.inputAssemblerAt(ahead))) ia->prefetch();
        }
    });
}

void GLES3PrimaryCommandBuffer::updateBuffer(Buffer *buff, const void *data, uint32_t size) {
    auto *gpu = buff ? static_cast<GLES3Buffer *>(buff)->gpuBuffer() : nullptr;
    // The write starts at the buffer's own offset in its GL buffer and is cut to its size: 300
    // bytes for a 256-byte buffer write 256. The data is used at once, with no pointer kept.
    if (gpu) gles3UpdateBuffer(device(), gpu, data, gpu->glOffset, std::min(size, gpu->info.size));
}

void GLES3PrimaryCommandBuffer::copyBuffersToTexture(const uint8_t *const *buffers, Texture *texture,
                                                     const BufferTextureCopy *regions, uint32_t count) {
    device()->copyBuffersToTexture(buffers, texture, regions, count);
}

void GLES3PrimaryCommandBuffer::blitTexture(Texture *srcTexture, Texture *dstTexture, const TextureBlit *regions,
                                            uint32_t count, Filter filter) {
    auto *src = viewOf(srcTexture);
    auto *dst = viewOf(dstTexture);
    if (src && dst) gles3BlitTexture(device(), src, dst, regions, count, filter);
}

// Expresses a copy as blits. Source and destination get the same extent, so nothing is scaled, and
// point filtering takes texels without blending.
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

// A resolve takes the same route, through copyTexture to gles3BlitTexture.
void GLES3PrimaryCommandBuffer::resolveTexture(Texture *srcTexture, Texture *dstTexture, const TextureCopy *regions,
                                               uint32_t count) {
    copyTexture(srcTexture, dstTexture, regions, count);
}

// Replays one finished package per secondary, the oldest, so a secondary must have reached end
// before this call. Null entries are skipped, and the secondaries' counters are added to this
// buffer's own.
void GLES3PrimaryCommandBuffer::execute(CommandBuffer *const *cmdBuffs, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        auto *secondary = static_cast<GLES3CommandBuffer *>(cmdBuffs[i]);
        if (!secondary) continue;
        secondary->replayOldestPackage();
        _numDrawCalls += secondary->getNumDrawCalls();
        _numInstances += secondary->getNumInstances();
        _numTriangles += secondary->getNumTris();
    }
}

void GLES3PrimaryCommandBuffer::dispatch(const DispatchInfo &info) {
    // Pending binds must reach GL before the dispatch uses them.
    if (_isStateInvalid) bindStates();
    auto *indirect = info.indirectBuffer ? static_cast<GLES3Buffer *>(info.indirectBuffer)->gpuBuffer() : nullptr;
    gles3Dispatch(device(), info, indirect);
}

// Query calls reach GL at once, in order with the surrounding draws; pool-wide ones pass 0 as the
// id.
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
    // As in the recording buffer, buffer and texture barriers alone have no effect.
    if (!barrier) return;
    const auto *gpu = static_cast<const GLES3GeneralBarrier *>(barrier)->gpuBarrier();
    gles3MemoryBarrier(device(), gpu->glBarriers, gpu->glBarriersByRegion);
}

} // namespace qz::gfx
