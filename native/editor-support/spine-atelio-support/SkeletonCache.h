#pragma once

// Bakes Spine animations: plays each on its own skeleton at a fixed step of 1/60 s and records every step's
// vertices, indices, colours, draw segments and bone matrices, so that cached players only copy. An animation's
// record is made empty when a player selects it and filled only as far as players need (or to its end); it is
// complete when the animation reports completion while baked, or after two minutes of it. One animation is baked
// at a time: asking for another finishes the current one first. A cache never draws itself and is never in the
// middleware's frame cycle.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RetainingMap.h"
#include "editor-support/middleware/CacheRecords.h"
#include "editor-support/middleware/SharedInstance.h"
#include "editor-support/spine-atelio-support/SkeletonAnimation.h"

namespace qz {

class SkeletonCache : public SkeletonAnimation {
public:
    using AnimationData = middleware::AnimationData;

    SkeletonCache();
    ~SkeletonCache() override;

    void beginSchedule() override {}
    void stopSchedule() override {}
    void update(float dt) override;
    void render(float /*dt*/) override {}
    void onAnimationStateEvent(spine::TrackEntry *entry, int type, spine::Event *event) override;

    // The record of the animation, made empty on first request; null for an animation the data lacks.
    AnimationData *buildAnimationData(const std::string &animationName);
    AnimationData *getAnimationData(const std::string &animationName) const;
    void updateToFrame(const std::string &animationName, int toFrameIndex = -1);
    void resetAllAnimationData();
    void resetAnimationData(const std::string &animationName);
    const std::string &getCurrentAnimationName() const { return _animationCaches.baking(); }

private:
    void renderAnimationFrame(AnimationData *animationData);
    // The steps of baking a frame: each slot's vertices written, coloured (with its colour run), given a segment
    // and committed.
    struct BakePass;
    void bakeSlot(BakePass &pass, spine::Slot *slot);
    bool bakeAttachment(BakePass &pass, spine::Slot &slot, spine::Attachment *attachment, AttachmentVertices &vertices,
                        std::size_t *vertexCount, std::size_t *indexCount);
    bool bakeColors(BakePass &pass, spine::Slot &slot, const spine::Color &attachmentColor, middleware::ColorB *light,
                    middleware::ColorB *dark);
    bool colorBakedVertices(BakePass &pass, middleware::ColorB light, middleware::ColorB dark, std::size_t *vertexCount,
                            std::size_t *indexCount);
    void bakeSegment(BakePass &pass, AttachmentVertices &vertices, spine::Slot &slot);
    void commitBaked(BakePass &pass, std::size_t vertexCount, std::size_t indexCount);

    middleware::AnimationDataSet _animationCaches;
};

// One cache per skeleton-data uuid, shared by the players that ask for a shared cache.
class SkeletonCacheMgr : public middleware::SharedInstance<SkeletonCacheMgr> {
public:
    SkeletonCacheMgr() = default;
    ~SkeletonCacheMgr() = default;

    SkeletonCache *buildSkeletonCache(const std::string &uuid);
    void removeSkeletonCache(const std::string &uuid) { _caches.erase(uuid); }
    std::size_t size() const { return _caches.size(); }

private:
    RetainingMap<std::string, SkeletonCache> _caches;
};

} // namespace qz
