#pragma once

// The draws one player hands the 2D batcher: made as a frame needs more of them and kept for the next frames, each
// a middleware draw. The pool owns them. Main thread only.

#include <cstddef>
#include <vector>

#include "base/RefCounted.h"

namespace qz {
class Material;
class RenderDrawInfo;
class RenderEntity;
} // namespace qz

namespace qz::middleware {

class DrawInfoPool {
public:
    DrawInfoPool() = default;
    ~DrawInfoPool();
    DrawInfoPool(const DrawInfoPool &) = delete;
    DrawInfoPool &operator=(const DrawInfoPool &) = delete;

    // The draw at `index`, made (with any missing before it) on first request, added to the entity's draws of
    // this frame.
    RenderDrawInfo *addTo(RenderEntity &entity, std::size_t index);
    // The same, drawn with `material`.
    RenderDrawInfo *addTo(RenderEntity &entity, std::size_t index, Material *material);
    // The player's teardown: the entity may still list the draws, so it forgets them first; then the entity is let
    // go and the draws are deleted.
    void release(IntrusivePtr<RenderEntity> &entity);

    const std::vector<RenderDrawInfo *> &all() const { return _drawInfos; }

private:
    void clear();

    std::vector<RenderDrawInfo *> _drawInfos;
};

} // namespace qz::middleware
