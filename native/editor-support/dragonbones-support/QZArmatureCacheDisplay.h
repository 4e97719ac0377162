#pragma once

// Plays DragonBones animations from an armature cache instead of posing an armature: each frame it advances its own
// clock, asks the cache for the frame at that time (baking on demand) and copies the recorded vertices, indices,
// colours and bone matrices into the middleware buffers, one draw per recorded segment. "start", "complete" and
// "loopComplete" reach the scripts at the frame boundaries, for the types they registered. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/dragonbones-support/ArmatureCache.h"
#include "editor-support/middleware/BlendMaterials.h"
#include "editor-support/middleware/DrawInfoPool.h"
#include "editor-support/middleware/MiddlewareManager.h"

namespace dragonBones {

class Animation;
class Armature;
class EventObject;

class QZArmatureCacheDisplay : public qz::RefCounted, public qz::middleware::IMiddleware {
public:
    using DBEventCallback = std::function<void(EventObject *)>;

    static const std::string START;
    static const std::string COMPLETE;
    static const std::string LOOP_COMPLETE;

    QZArmatureCacheDisplay(const std::string &armatureName, const std::string &dragonBonesName,
                           const std::string &textureAtlasName, bool isShare);
    ~QZArmatureCacheDisplay() override;

    void update(float dt) override;
    void render(float dt) override;
    void dispose();

    // Play times of 0 or less loop for ever.
    void playAnimation(const std::string &name, int playTimes);
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setColor(float r, float g, float b, float a);
    void setBatchEnabled(bool enabled);
    void setMaterial(qz::Material *material) { _materials.setTemplate(material); }
    void setRenderEntity(qz::RenderEntity *entity);
    void setAttachEnabled(bool enabled) { _useAttach = enabled; }
    void setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }

    void addDBEventListener(const std::string &type, const std::function<void(EventObject *)> &listener = nullptr);
    void removeDBEventListener(const std::string &type) { _listenerIDMap.erase(type); }
    void setDBEventCallback(const DBEventCallback &callback) { _dbEventCallback = callback; }
    void dispatchDBEvent(const std::string &type, EventObject *value);

    Armature *armature() const;
    Animation *getAnimation() const;
    void updateAnimationCache(const std::string &animationName);
    void updateAllAnimationCache();

    void beginSchedule();
    void stopSchedule();
    void onEnable() { beginSchedule(); }
    void onDisable() { stopSchedule(); }
    se::Object *getSharedBufferOffset() const;

    ArmatureCache *getArmatureCache() const { return _armatureCache.get(); }
    int getCurrentFrameIndex() const { return _play.curFrameIndex; }
    bool isAnimationComplete() const { return _play.animationComplete; }
    const std::vector<qz::RenderDrawInfo *> &getDrawInfos() const { return _drawInfos.all(); }

private:

    float _timeScale{1};
    qz::middleware::CachePlayhead _play;
    std::string _animationName;
    ArmatureCache::AnimationData *_animationData{nullptr};
    std::map<std::string, bool> _listenerIDMap;
    DBEventCallback _dbEventCallback;
    EventObject *_eventObject{nullptr};
    bool _useAttach{false};
    bool _batch{true};
    bool _premultipliedAlpha{false};
    float _nodeColor[4]{1, 1, 1, 1};
    qz::IntrusivePtr<ArmatureCache> _armatureCache;
    qz::middleware::IOTypedArray *_sharedBufferOffset{nullptr};
    qz::IntrusivePtr<qz::RenderEntity> _entity;
    qz::middleware::BlendMaterials _materials;
    qz::middleware::DrawInfoPool _drawInfos;
};

} // namespace dragonBones
