#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/Records.h"
#include "renderer/gfx-gles3/GLES3RecordedCommands.h"

namespace qz::gfx {

// The recording command buffer: every call becomes a record in the current package; GL sees nothing until the
// queue submits the buffer, or a primary buffer executes it. Bound state is tracked and recorded as one
// bind-states command before the next draw or dispatch that follows a change.
class GLES3CommandBuffer : public CommandBuffer {
public:
    GLES3CommandBuffer() = default;
    ~GLES3CommandBuffer() override;

    QZ_GFX_COMMAND_BUFFER_OVERRIDES(CommandBuffer)

    virtual void getQueryPoolResults(QueryPool *queryPool);
    virtual void bindStates();

    // Replays the oldest ended package, if any, then recycles it; the queue's submit and a primary buffer's
    // execute use it. True when a package ran.
    bool replayOldestPackage();

    GLES3CmdAllocator *cmdAllocator() const { return _cmdAllocator.get(); }
    GLES3CmdPackage *currentPackage() const { return _curCmdPackage.get(); }
    size_t pendingPackageCount() const { return _pendingPackages.size(); }

protected:
    void doInit(const CommandBufferInfo &info) override;
    void doDestroy() override;

    void countDraw(const DrawInfo &info);
    // Copies the tracked offsets of each set into the layout's dynamic-offset array.
    void layOutDynamicOffsets(const GLES3GPUPipelineLayout *layout, std::vector<uint32_t> &out) const;

    // Shared with the packages of other buffers this buffer's records were merged into.
    std::shared_ptr<GLES3CmdAllocator> _cmdAllocator;
    std::unique_ptr<GLES3CmdPackage> _curCmdPackage;
    std::deque<std::unique_ptr<GLES3CmdPackage>> _pendingPackages;
    std::deque<std::unique_ptr<GLES3CmdPackage>> _freePackages;
    uint32_t _curSubpassIdx{0};
    GLES3GPUPipelineState *_curGPUPipelineState{nullptr};
    GLES3GPUInputAssembler *_curGPUInputAssembler{nullptr};
    std::vector<GLES3GPUDescriptorSet *> _curGPUDescriptorSets;
    std::vector<std::vector<uint32_t>> _curDynamicOffsets;
    DynamicStates _curDynamicStates;
    bool _isStateInvalid{false};
};

// The device's own command buffer: executes every call at once on the thread that owns the context. The calls it
// does not override record state that the next draw binds.
class GLES3PrimaryCommandBuffer final : public GLES3CommandBuffer {
public:
    QZ_GFX_OVERRIDE_CALLS(begin, end, beginRenderPass, endRenderPass, insertMarker, beginMarker, endMarker)
    QZ_GFX_OVERRIDE_CALLS(setViewport, setScissor, nextSubpass, draw, updateBuffer, copyBuffersToTexture)
    QZ_GFX_OVERRIDE_CALLS(blitTexture, copyTexture, resolveTexture, execute, dispatch, beginQuery, endQuery)
    QZ_GFX_OVERRIDE_CALLS(resetQueryPool, pipelineBarrier)
    void getQueryPoolResults(QueryPool *queryPool) override;
    void bindStates() override;
    // The run's calls made here directly, fetching the records of the next draws' local sets and input
    // assemblers while the current draw is issued.
    void drawRun(const DrawRun &run) override;

    QZ_GFX_COMMAND_BUFFER_FORMS(GLES3CommandBuffer)
};

} // namespace qz::gfx
