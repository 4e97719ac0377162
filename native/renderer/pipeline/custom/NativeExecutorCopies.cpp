// Copy, move and resolve passes: texture copies level by level, buffer uploads, moves the access graph did not
// alias, and resolves.

#include "renderer/pipeline/custom/NativeExecutorDetail.h"

#include <algorithm>
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/pipeline/custom/NativeDispatcher.h"

namespace qz::render {

void RenderGraphVisitor::enterCopyPass(uint32_t v) {
    const CopyPassData &pass = get(CopyPassTag{}, v, rg);
    for (const CopyPair &pair : pass.copyPairs) {
        mountByName(pair.source);
        mountByName(pair.target);
    }
    for (const UploadPair &pair : pass.uploadPairs) mountByName(pair.target);
    submitBarriers(v, true);
    for (const CopyPair &pair : pass.copyPairs) {
        const uint32_t source = resourceOf(pair.source);
        const uint32_t target = resourceOf(pair.target);
        if (source == kNullId || target == kNullId || resources.holds<ManagedBufferTag>(source) ||
            resources.holds<ManagedBufferTag>(target)) {
            continue;
        }
        gfx::Texture *from = resources.textureOf(source);
        gfx::Texture *to = resources.textureOf(target);
        if (from == nullptr || to == nullptr) continue;
        const uint32_t levels = std::min(from->getInfo().levelCount, pair.mipLevels);
        std::vector<gfx::TextureCopy> regions(levels);
        for (uint32_t i = 0; i < levels; ++i) {
            gfx::TextureCopy &r = regions[i];
            r.srcSubres = {pair.sourceMostDetailedMip + i, pair.sourceFirstSlice, pair.numSlices};
            r.dstSubres = {pair.targetMostDetailedMip + i, pair.targetFirstSlice, pair.numSlices};
            // Each level's own extent: the level-0 size would run past the smaller levels of both textures.
            const uint32_t level = pair.sourceMostDetailedMip + i;
            r.extent = {std::max(from->getWidth() >> level, 1U), std::max(from->getHeight() >> level, 1U),
                        std::max(from->getInfo().depth >> level, 1U)};
        }
        cmd->copyTexture(from, to, regions.data(), levels);
    }
    for (const UploadPair &pair : pass.uploadPairs) {
        const uint32_t target = resourceOf(pair.target);
        if (target == kNullId || !resources.holds<ManagedBufferTag>(target)) continue;
        if (gfx::Buffer *buffer = get(ManagedBufferTag{}, target, resources).buffer.get()) {
            cmd->updateBuffer(buffer, pair.source.data(), static_cast<uint32_t>(pair.source.size()));
        }
    }
}

// A move the access graph aliased has no vertex and nothing to copy: its sources were written into the
// target's ranges. Otherwise each pair is copied level by level inside its copy vertex's barriers.
void RenderGraphVisitor::enterMovePass(uint32_t v) {
    const MovePassData &move = get(MovePassTag{}, v, rg);
    for (const MovePair &pair : move.movePairs) {
        mountByName(pair.source);
        mountByName(pair.target);
    }
    const ResourceAccessGraph *ag = dispatcher != nullptr ? &dispatcher->accessGraph : nullptr;
    if (ag != nullptr && ag->passIndex.count(v) == 0) return;
    std::vector<uint32_t> vertices;
    if (ag != nullptr) {
        for (uint32_t a = 0; a < ag->passID.size(); ++a) {
            if (ag->passID[a] == v) vertices.push_back(a);
        }
    }
    for (size_t i = 0; i < move.movePairs.size(); ++i) {
        const MovePair &pair = move.movePairs[i];
        const uint32_t access = i < vertices.size() ? vertices[i] : kNullId;
        if (access != kNullId) submitAccessBarriers(access, true);
        gfx::Texture *from = resources.textureOf(resourceOf(pair.source));
        gfx::Texture *to = resources.textureOf(resourceOf(pair.target));
        if (from != nullptr && to != nullptr) {
            const uint32_t levels = std::max(std::min(from->getInfo().levelCount, pair.mipLevels), 1U);
            std::vector<gfx::TextureCopy> regions(levels);
            for (uint32_t k = 0; k < levels; ++k) {
                gfx::TextureCopy &r = regions[k];
                r.srcSubres = {k, 0, std::max(pair.numSlices, 1U)};
                r.dstSubres = {pair.targetMostDetailedMip + k, pair.targetFirstSlice, std::max(pair.numSlices, 1U)};
                r.extent = {std::max(from->getWidth() >> k, 1U), std::max(from->getHeight() >> k, 1U), 1};
            }
            cmd->copyTexture(from, to, regions.data(), levels);
        }
        if (access != kNullId) submitAccessBarriers(access, false);
    }
}

// Resolves (and moves carried out as copies) are recorded as copies of each level between the textures.
void RenderGraphVisitor::resolvePairs(const PmrVector<ResolvePair> &pairs) {
    for (const ResolvePair &pair : pairs) {
        mountByName(pair.source);
        mountByName(pair.target);
        gfx::Texture *from = resources.textureOf(resourceOf(pair.source));
        gfx::Texture *to = resources.textureOf(resourceOf(pair.target));
        if (from == nullptr || to == nullptr) continue;
        gfx::TextureCopy region;
        region.extent = {from->getWidth(), from->getHeight(), 1};
        cmd->resolveTexture(from, to, &region, 1);
    }
}

} // namespace qz::render
