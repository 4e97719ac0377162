#pragma once

#include <functional>
#include <string>

#include "editor-support/dragonbones/core/BaseObject.h"

namespace dragonBones {

class Armature;
class Bone;
class Slot;
class AnimationState;
class ActionData;
class UserData;

// One event of an armature, queued by its animation and dispatched by the core's next step.
class EventObject final : public BaseObject {
    DRAGONBONES_POOLED_CLASS(EventObject)

public:
    static const char* const START;
    static const char* const LOOP_COMPLETE;
    static const char* const COMPLETE;
    static const char* const FADE_IN;
    static const char* const FADE_IN_COMPLETE;
    static const char* const FADE_OUT;
    static const char* const FADE_OUT_COMPLETE;
    static const char* const FRAME_EVENT;
    static const char* const SOUND_EVENT;

    // Queues an action frame's event on the armature's core, for the listeners that want it (sound events always,
    // since the event manager hears them all).
    static void actionDataToInstance(const ActionData* data, EventObject* instance, Armature* armature);

    float time = 0.0f;
    std::string type;
    std::string name;
    Armature* armature = nullptr;
    Bone* bone = nullptr;
    Slot* slot = nullptr;
    AnimationState* animationState = nullptr;
    const ActionData* actionData = nullptr;
    UserData* data = nullptr;

    EventObject() = default;
    ~EventObject() override { _onClear(); }
    void _onClear() override;

    Armature* getArmature() const { return armature; }
    Bone* getBone() const { return bone; }
    Slot* getSlot() const { return slot; }
    AnimationState* getAnimationState() const { return animationState; }
    UserData* getData() const { return data; }
};

using EventListener = std::function<void(EventObject*)>;

class IEventDispatcher {
public:
    virtual ~IEventDispatcher() = default;
    virtual bool hasDBEventListener(const std::string& type) const = 0;
    virtual void dispatchDBEvent(const std::string& type, EventObject* value) = 0;
    virtual void addDBEventListener(const std::string& type, const EventListener& listener) = 0;
    virtual void removeDBEventListener(const std::string& type, const EventListener& listener) = 0;
};

}  // namespace dragonBones
