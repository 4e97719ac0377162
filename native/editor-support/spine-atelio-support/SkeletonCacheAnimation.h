#pragma once

// Plays Spine animations from a frame cache instead of posing a skeleton: each frame it advances its own clock,
// asks the cache for the frame at that time (baking it on first use) and copies the recorded vertices, indices,
// colours and bone matrices into the middleware buffers, one draw per recorded segment. Start, end and complete
// reach the scripts at the frame boundaries; animations can be queued with a delay. Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/BlendMaterials.h"
#include "editor-support/middleware/DrawInfoPool.h"
#include "editor-support/spine-atelio-support/SkeletonCache.h"

namespace qz {

class Material;
class RenderDrawInfo;
class RenderEntity;

class SkeletonCacheAnimation : public RefCounted, public middleware::IMiddleware {
public:
    using CacheFrameEvent = std::function<void(std::string)>;

    // A shared cache of the uuid, or a private one.
    SkeletonCacheAnimation(const std::string &uuid, bool isShare);
    ~SkeletonCacheAnimation() override;

    void update(float dt) override;
    void render(float dt) override;

    void setAnimation(const std::string &name, bool loop);
    void addAnimation(const std::string &name, bool loop, float delay = 0);
    void setStartListener(const CacheFrameEvent &listener) { _startListener = listener; }
    void setEndListener(const CacheFrameEvent &listener) { _endListener = listener; }
    void setCompleteListener(const CacheFrameEvent &listener) { _completeListener = listener; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void paused(bool value) { _paused = value; }
    void updateAnimationCache(const std::string &animationName);
    void updateAllAnimationCache();

    spine::Animation *findAnimation(const std::string &name) const;
    spine::Bone *findBone(const std::string &boneName) const;
    spine::Slot *findSlot(const std::string &slotName) const;
    spine::Attachment *getAttachment(const std::string &slotName, const std::string &attachmentName) const;
    spine::Skeleton *getSkeleton() const;
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    void setToSetupPose();
    bool setAttachment(const std::string &slotName, const std::string &attachmentName);
    bool setAttachment(const std::string &slotName, const char *attachmentName);
    void setSkin(const std::string &skinName);
    void setSkin(const char *skinName);

    void setColor(float r, float g, float b, float a);
    void setBatchEnabled(bool enabled);
    void setMaterial(Material *material) { _materials.setTemplate(material); }
    void setRenderEntity(RenderEntity *entity);
    void setAttachEnabled(bool enabled) { _useAttach = enabled; }
    void setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const { return _premultipliedAlpha; }
    // The two-colour format stays: the flag is not honoured.
    void setUseTint(bool /*enabled*/) {}

    void beginSchedule();
    void stopSchedule();
    void onEnable() { beginSchedule(); }
    void onDisable() { stopSchedule(); }
    se::Object *getSharedBufferOffset() const;

    SkeletonCache *getSkeletonCache() const { return _skeletonCache.get(); }
    int getCurrentFrameIndex() const { return _play.curFrameIndex; }
    bool isAnimationComplete() const { return _play.animationComplete; }
    const std::vector<RenderDrawInfo *> &getDrawInfos() const { return _drawInfos.all(); }

private:
    struct AniQueueData {
        std::string animationName;
        bool loop{false};
        float delay{0};
    };


    float _timeScale{1};
    bool _paused{false};
    bool _useAttach{false};
    float _nodeColor[4]{1, 1, 1, 1};
    bool _premultipliedAlpha{false};
    CacheFrameEvent _startListener;
    CacheFrameEvent _endListener;
    CacheFrameEvent _completeListener;
    IntrusivePtr<SkeletonCache> _skeletonCache;
    SkeletonCache::AnimationData *_animationData{nullptr};
    middleware::CachePlayhead _play;
    std::string _animationName;
    bool _useTint{true};
    bool _batch{false};
    std::deque<std::unique_ptr<AniQueueData>> _animationQueue;
    std::unique_ptr<AniQueueData> _headAnimation;
    middleware::IOTypedArray *_sharedBufferOffset{nullptr};
    IntrusivePtr<RenderEntity> _entity;
    middleware::BlendMaterials _materials;
    middleware::DrawInfoPool _drawInfos;
};

} // namespace qz
