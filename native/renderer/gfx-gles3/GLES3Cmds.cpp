/*
 * Replays recorded command packages to GL and takes their records back afterwards. A package holds
 * one ordered stream of command types plus one list of records per kind, and gles3ExecuteCommands
 * joins the two again. Records are reference counted because a package merged into another shares
 * them, so clearCmds retires a record only when the last list lets go of it.
 */
#include "renderer/gfx-gles3/GLES3Cmds.h"

#include "renderer/gfx-gles3/GLES3Device.h"

namespace qz::gfx {

// Each list gives up one reference. A record listed by two packages has a count of 2 and survives
// the first clear. The last one retires it to its own pool, which may belong to another allocator,
// so that allocator must still be alive.
void GLES3CmdAllocator::clearCmds(GLES3CmdPackage *package) {
#define QZ_GLES3_CLEAR_LIST(kind, Record, list)                \
    for (Record * cmd : package->list) {                       \
        if (--cmd->refCount == 0) cmd->pool->retire(cmd);      \
    }                                                          \
    package->list.clear();
    QZ_GLES3_CMD_KINDS(QZ_GLES3_CLEAR_LIST)
#undef QZ_GLES3_CLEAR_LIST
    package->cmds.clear();
}

// Runs over the pools of this allocator alone; records borrowed from others are not touched.
void GLES3CmdAllocator::releaseCmds() {
#define QZ_GLES3_RELEASE_POOL(kind, Record, list) list##Pool.release();
    QZ_GLES3_CMD_KINDS(QZ_GLES3_RELEASE_POOL)
#undef QZ_GLES3_RELEASE_POOL
}

void gles3ExecuteCommands(GLES3Device *device, GLES3CmdPackage *package) {
    // One cursor per command type. The stream BIND_STATES, DRAW, DRAW, BIND_STATES, DRAW reads
    // bindStatesCmds 0 and 1 and drawCmds 0, 1 and 2, so the recorder must append types and
    // records in step.
    size_t next[static_cast<size_t>(GLES3CmdType::COUNT)] = {};
    for (GLES3CmdType type : package->cmds) {
        const size_t i = next[static_cast<size_t>(type)]++;
        switch (type) {
            case GLES3CmdType::BEGIN_RENDER_PASS: {
                const auto *cmd = package->beginRenderPassCmds[i];
                gles3BeginRenderPass(device, cmd->gpuRenderPass, cmd->gpuFBO, cmd->renderArea, cmd->clearColors,
                                     cmd->clearDepth, cmd->clearStencil);
                break;
            }
            // This type has no record, so its index goes unused.
            case GLES3CmdType::END_RENDER_PASS: gles3EndRenderPass(device); break;
            case GLES3CmdType::BIND_STATES: {
                const auto *cmd = package->bindStatesCmds[i];
                gles3BindStates(device, cmd->gpuPipelineState, cmd->gpuInputAssembler, cmd->gpuDescriptorSets.data(),
                                static_cast<uint32_t>(cmd->gpuDescriptorSets.size()), cmd->dynamicOffsets.data(),
                                static_cast<uint32_t>(cmd->dynamicOffsets.size()), cmd->dynamicStates);
                // Recorded viewports and scissors reach GL with the states they were recorded with.
                if (cmd->dynamicStates.viewport.width && cmd->dynamicStates.viewport.height) {
                    gles3SetViewport(device, cmd->dynamicStates.viewport);
                }
                if (cmd->dynamicStates.scissor.width && cmd->dynamicStates.scissor.height) {
                    gles3SetScissor(device, cmd->dynamicStates.scissor);
                }
                break;
            }
            case GLES3CmdType::DRAW: gles3Draw(device, package->drawCmds[i]->drawInfo); break;
            case GLES3CmdType::UPDATE_BUFFER: {
                const auto *cmd = package->updateBufferCmds[i];
                gles3UpdateBuffer(device, cmd->gpuBuffer, cmd->buffer, cmd->offset, cmd->size);
                break;
            }
            case GLES3CmdType::COPY_BUFFER_TO_TEXTURE: {
                const auto *cmd = package->copyBufferToTextureCmds[i];
                gles3CopyBuffersToTexture(device, cmd->buffers, cmd->gpuTexture, cmd->regions, cmd->count);
                break;
            }
            case GLES3CmdType::BLIT_TEXTURE: {
                const auto *cmd = package->blitTextureCmds[i];
                // Recording stores a null view for a null texture; such a blit is dropped here.
                if (cmd->gpuTextureSrcView && cmd->gpuTextureDstView) {
                    gles3BlitTexture(device, cmd->gpuTextureSrcView, cmd->gpuTextureDstView, cmd->regions, cmd->count,
                                     cmd->filter);
                }
                break;
            }
            case GLES3CmdType::DISPATCH: {
                const auto *cmd = package->dispatchCmds[i];
                gles3Dispatch(device, cmd->dispatchInfo, cmd->indirectBuffer);
                break;
            }
            case GLES3CmdType::BARRIER: {
                const auto *cmd = package->barrierCmds[i];
                gles3MemoryBarrier(device, cmd->barriers, cmd->elementBarriers);
                break;
            }
            case GLES3CmdType::QUERY: {
                const auto *cmd = package->queryCmds[i];
                gles3Query(device, cmd->queryPool, cmd->type, cmd->id);
                break;
            }
            // A type without a case, such as NEXT_SUBPASS, issues nothing and advances only its
            // own cursor.
            default: break;
        }
    }
}

} // namespace qz::gfx
