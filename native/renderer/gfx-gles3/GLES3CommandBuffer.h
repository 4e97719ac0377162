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
    // bindDescriptorSet and bindInputAssembler past reading the objects: their records as they are now.
    void bindGPUDescriptorSet(uint32_t set, GLES3GPUDescriptorSet *gpu, uint32_t dynamicOffsetCount,
                              const uint32_t *dynamicOffsets);
    void bindGPUInputAssembler(GLES3GPUInputAssembler *gpu) {
        _curGPUInputAssembler = gpu;
        _isStateInvalid = true;
    }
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
    // assemblers while the current draw is issued; see RunRecords.
    void drawRun(const DrawRun &run) override;

    QZ_GFX_COMMAND_BUFFER_FORMS(GLES3CommandBuffer)

private:
    class RunReplay;
    // What one draw of a run read of its local set and input assembler, copied out of the objects, each copy
    // with the epoch of the records it was taken in.
    struct RunDraw {
        const DescriptorSet *local{nullptr};
        const InputAssembler *inputAssembler{nullptr};
        GLES3GPUInputAssembler *gpuInputAssembler{nullptr};
        uint64_t localEpoch{0};
        uint64_t inputAssemblerEpoch{0};
        bool hasLocal{false}; // the set has records (it is initialised)
        GLES3GPUDescriptorSet gpuLocal;
    };
    // The copies of a run last replayed here, kept in one array: the objects of a frame's thousands of draws lie
    // apart in memory, out of cache and out of the address translation caches by the time the next frame comes
    // to them, while the copies are read in order. An epoch lasts from a replay that finds
    // gles3DrawRecordsRevision moved since the replay before it to the next such replay: within one, no set was
    // bound, updated (but by the replays themselves, before their copies), made or destroyed, so a copy taken in
    // it is its object's record. A draw binds from its copy when the copy is of its object and of the current
    // epoch; otherwise from the object, taking the copy again.
    struct RunRecords {
        const DrawRun *run{nullptr};
        uint64_t revision{0}; // of the end of the last replay
        uint64_t epoch{0};
        uint64_t lastUse{0};
        std::vector<RunDraw> draws;
    };
    // The run's records, made (in place of the least recently used, past a few runs) when it has none.
    RunRecords &recordsOf(const DrawRun &run);

    std::vector<RunRecords> _runRecords;
    uint64_t _runReplays{0};
};

} // namespace qz::gfx
