#pragma once

// Bakes DragonBones animations: one armature, built through the factory and never drawn itself, plays each
// animation at a fixed step of 1/60 s, and every step is recorded as a frame of bone matrices, colour runs, draw
// segments, vertices (in the armature's space) and indices, which cached displays only copy. An animation's record
// is made empty when a display selects it and filled as far as displays need (or to its end); it is complete when
// the animation reports completion while baked, or after two minutes of it. One animation is baked at a time.
// Main thread only.

#include <map>
#include <memory>
#include <string>

#include "base/RefCounted.h"
#include "base/RetainingMap.h"
#include "editor-support/middleware/CacheRecords.h"
#include "editor-support/middleware/SharedInstance.h"

namespace dragonBones {

class Armature;
class QZArmatureDisplay;

class ArmatureCache : public qz::RefCounted {
public:
    using AnimationData = qz::middleware::AnimationData;
    using FrameData = qz::middleware::FrameRecord;

    ArmatureCache(const std::string &armatureName, const std::string &dragonBonesName,
                  const std::string &textureAtlasName);
    ~ArmatureCache() override;

    // The record of the animation, made empty on first request; null for an animation the armature lacks.
    AnimationData *buildAnimationData(const std::string &animationName);
    AnimationData *getAnimationData(const std::string &animationName) const;
    void updateToFrame(const std::string &animationName, int toFrameIndex = -1);
    void resetAllAnimationData();
    void resetAnimationData(const std::string &animationName);
    QZArmatureDisplay *getArmatureDisplay() const { return _armatureDisplay.get(); }
    const std::string &getCurrentAnimationName() const { return _animationCaches.baking(); }

private:
    void renderAnimationFrame(AnimationData *animationData);
    void traverseArmature(Armature *armature, float parentOpacity);
    void closeSegment();

    qz::IntrusivePtr<QZArmatureDisplay> _armatureDisplay;
    qz::middleware::AnimationDataSet _animationCaches;

    // The state of the frame being appended.
    FrameData *_frameData{nullptr};
    int _preBlendMode{-1};
    int _preTextureIndex{-1};
    int _curTextureIndex{-1};
    int _preISegWritePos{-1};
    int _curISegLen{0};
    int _curVSegLen{0};
    int _materialLen{0};
};

// Caches shared by displays under a key (the DragonBones data's name).
class ArmatureCacheMgr : public qz::middleware::SharedInstance<ArmatureCacheMgr> {
public:
    ArmatureCache *buildArmatureCache(const std::string &armatureName, const std::string &dragonBonesName,
                                      const std::string &textureAtlasName);
    // Every cache whose key contains the argument goes (all of them for an empty argument).
    void removeArmatureCache(const std::string &key);
    std::size_t size() const { return _caches.size(); }

private:
    qz::RetainingMap<std::string, ArmatureCache> _caches;
};

} // namespace dragonBones
