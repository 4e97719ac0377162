/*
 * Replays recorded commands and hands their records back. The package's type list gives the order,
 * and each record's replay passes its fields to the command functions. Clearing a package drops
 * its holds; records with no holder left wait in their own pool until releaseCmds makes them
 * available again. Replaying leaves the package unchanged.
 */
#include "renderer/gfx-gles3/GLES3RecordedCommands.h"

#include "renderer/gfx-gles3/GLES3Device.h"

namespace qz::gfx {

// A record held by two packages has a refCount of 2: the first clear leaves 1 and the record
// untouched, the second reaches 0 and retires it.
void GLES3CmdAllocator::clearCmds(GLES3CmdPackage *package) {
#define QZ_GLES3_CLEAR_LIST(kind, Record, list)                \
    for (Record * cmd : package->list) {                       \
        if (--cmd->refCount == 0) cmd->pool->retire(cmd);      \
    }                                                          \
    package->list.clear();
    QZ_GLES3_CMD_KINDS(QZ_GLES3_CLEAR_LIST)
#undef QZ_GLES3_CLEAR_LIST
    package->cmds.clear();
    package->lenders.clear(); // after the records went back: a lender may go with its last holder here
}

// Until this runs, alloc cannot reuse retired records, and a pool with an empty free stack grows
// instead.
void GLES3CmdAllocator::releaseCmds() {
#define QZ_GLES3_RELEASE_POOL(kind, Record, list) list##Pool.release();
    QZ_GLES3_CMD_KINDS(QZ_GLES3_RELEASE_POOL)
#undef QZ_GLES3_RELEASE_POOL
}

void GLES3CmdBeginRenderPass::replay(GLES3Device *device) const {
    gles3BeginRenderPass(device, gpuRenderPass, gpuFBO, renderArea, clearColors, clearDepth, clearStencil);
}

void GLES3CmdBindStates::replay(GLES3Device *device) const {
    gles3BindStates(device, gpuPipelineState, gpuInputAssembler, gpuDescriptorSets.data(),
                    static_cast<uint32_t>(gpuDescriptorSets.size()), dynamicOffsets.data(),
                    static_cast<uint32_t>(dynamicOffsets.size()), dynamicStates);
    // Recorded viewports and scissors reach GL with the states they were recorded with.
    if (dynamicStates.viewport.width && dynamicStates.viewport.height) gles3SetViewport(device, dynamicStates.viewport);
    // A zero width or height, here and for the viewport above, counts as nothing recorded, and no
    // call is made.
    if (dynamicStates.scissor.width && dynamicStates.scissor.height) gles3SetScissor(device, dynamicStates.scissor);
}

void GLES3CmdDraw::replay(GLES3Device *device) const { gles3Draw(device, drawInfo); }

void GLES3CmdUpdateBuffer::replay(GLES3Device *device) const {
    // The source bytes are still the caller's, so they must remain valid until this point.
    gles3UpdateBuffer(device, gpuBuffer, buffer, offset, size);
}

void GLES3CmdCopyBufferToTexture::replay(GLES3Device *device) const {
    gles3CopyBuffersToTexture(device, buffers, gpuTexture, regions, count);
}

void GLES3CmdBlitTexture::replay(GLES3Device *device) const {
    // A blit lacking either view is dropped silently.
    if (gpuTextureSrcView && gpuTextureDstView) {
        gles3BlitTexture(device, gpuTextureSrcView, gpuTextureDstView, regions, count, filter);
    }
}

void GLES3CmdDispatch::replay(GLES3Device *device) const { gles3Dispatch(device, dispatchInfo, indirectBuffer); }

void GLES3CmdBarrier::replay(GLES3Device *device) const { gles3MemoryBarrier(device, barriers, elementBarriers); }

void GLES3CmdQuery::replay(GLES3Device *device) const { gles3Query(device, queryPool, type, id); }

void gles3ExecuteCommands(GLES3Device *device, GLES3CmdPackage *package) {
    // One cursor per kind. For BIND_STATES, DRAW, DRAW the cursors pick bindStatesCmds[0],
    // drawCmds[0], drawCmds[1]. The n-th entry of a kind in cmds therefore needs an n-th record in
    // its list, as the index is not checked.
    size_t next[static_cast<size_t>(GLES3CmdType::COUNT)] = {};
    for (GLES3CmdType type : package->cmds) {
        const size_t i = next[static_cast<size_t>(type)]++;
        switch (type) {
#define QZ_GLES3_REPLAY_CASE(kind, Record, list)                                                                        \
    case GLES3CmdType::kind: package->list[i]->replay(device); break;
            QZ_GLES3_CMD_KINDS(QZ_GLES3_REPLAY_CASE)
#undef QZ_GLES3_REPLAY_CASE
            case GLES3CmdType::END_RENDER_PASS: gles3EndRenderPass(device); break;
            case GLES3CmdType::NEXT_SUBPASS: gles3NextSubpass(device); break;
            // Sizes the cursor array and is not a command; listing it keeps the switch complete
            // without a default.
            case GLES3CmdType::COUNT: break;
        }
    }
}

} // namespace qz::gfx
