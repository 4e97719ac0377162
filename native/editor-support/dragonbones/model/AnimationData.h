#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class ActionData;
class ArmatureData;

// One timeline of an animation: its type and where its header lies in the data's timeline array. The header
// holds a scale (x 100), a start offset (x 10000), the key frame count, the values per frame, the offset of the
// first frame's values in the frame int or float array and a target (for deform timelines the offset of the
// mesh's vertices data in the int array); the offsets of the key frames in the frame array follow.
class TimelineData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(TimelineData)

public:
    TimelineType type = TimelineType::BoneAll;
    unsigned offset = 0;
    int frameIndicesOffset = -1;

    TimelineData() = default;
    ~TimelineData() override { _onClear(); }
    void _onClear() override {
        type = TimelineType::BoneAll;
        offset = 0;
        frameIndicesOffset = -1;
    }

    int getType() const { return static_cast<int>(type); }
    void setType(int value) { type = static_cast<TimelineType>(value); }
};

// The frame and sound events that fire when the playhead reaches one frame position.
struct ActionFrame {
    unsigned frameStart = 0;
    std::vector<ActionData*> actions;
};

class AnimationData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(AnimationData)

public:
    unsigned frameCount = 0;  // in frames of the armature's frame rate
    unsigned playTimes = 1;   // 0 loops for ever
    float duration = 0.0f;    // seconds
    float scale = 1.0f;
    float fadeInTime = 0.0f;
    float cacheFrameRate = 0.0f;
    std::string name;
    std::vector<bool> cachedFrames;
    std::map<std::string, std::vector<TimelineData*>> boneTimelines;
    std::map<std::string, std::vector<TimelineData*>> slotTimelines;
    // Time and weight timelines, by the name of the animation state of the same armature they drive.
    std::map<std::string, std::vector<TimelineData*>> animationTimelines;
    std::map<std::string, std::vector<int>> boneCachedFrameIndices;
    std::map<std::string, std::vector<int>> slotCachedFrameIndices;
    std::vector<ActionFrame> actionFrames;  // by ascending frame
    TimelineData* zOrderTimeline = nullptr;
    ArmatureData* parent = nullptr;

    AnimationData() = default;
    ~AnimationData() override { _onClear(); }
    void _onClear() override;

    void cacheFrames(float frameRate);
    void addBoneTimeline(const std::string& boneName, TimelineData* value);
    void addSlotTimeline(const std::string& slotName, TimelineData* value);
    std::vector<TimelineData*>* getBoneTimelines(const std::string& boneName);
    std::vector<TimelineData*>* getSlotTimelines(const std::string& slotName);
    void addAnimationTimeline(const std::string& stateName, TimelineData* value);
    std::vector<int>* getBoneCachedFrameIndices(const std::string& boneName);
    std::vector<int>* getSlotCachedFrameIndices(const std::string& slotName);

    TimelineData* getZOrderTimeline() const { return zOrderTimeline; }
    ArmatureData* getParent() const { return parent; }
    void setParent(ArmatureData* value) { parent = value; }
};

}  // namespace dragonBones
