/*
 * Runs the runtime's step and supplies the clock and events it works with.
 * DragonBones::advanceTime hands back queued objects, delivers queued events and then advances the
 * WorldClock, which steps the objects registered on it; events buffered during that walk wait for
 * the next step. A clock and its objects point at each other, and add, remove and switchClock
 * together keep both ends in agreement.
 */
#include "editor-support/dragonbones/core/DragonBones.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/armature/IArmatureProxy.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/dragonbones/event/EventObject.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/UserData.h"

namespace dragonBones {

namespace {

// Allocated once and never deleted, so a message logged during static destruction still finds the
// handler.
LogHandler& logHandler() {
    static LogHandler* handler = new LogHandler();
    return *handler;
}

}  // namespace

void setLogHandler(const LogHandler& handler) { logHandler() = handler; }

void logError(const std::string& message) {
    const LogHandler& handler = logHandler();
    // An empty function passed to setLogHandler brings the stderr output back.
    if (handler) {
        handler(message);
    } else {
        std::fprintf(stderr, "[DragonBones] %s\n", message.c_str());
    }
}

const std::string DragonBones::VERSION = "5.6.300";
bool DragonBones::yDown = false;
bool DragonBones::debug = false;

DragonBones::DragonBones(IEventDispatcher* eventManager) : _clock(new WorldClock()), _eventManager(eventManager) {}

DragonBones::~DragonBones() {
    // Events still waiting are dropped, not dispatched, and go before the objects they may point
    // at.
    for (EventObject* event : _events) {
        event->returnToPool();
    }
    _events.clear();
    _returnObjects();
    // Armatures that outlive their core must not reach it any more.
    for (BaseObject* object : BaseObject::getAllObjects()) {
        if (auto* armature = dynamic_cast<Armature*>(object); armature != nullptr && armature->_dragonBones == this) {
            armature->_dragonBones = nullptr;
        }
    }
    delete _clock;
    _clock = nullptr;
    delete _eventManager;
    _eventManager = nullptr;
}

void DragonBones::advanceTime(float passedTime) {
    // Objects go first, so that an armature returned here can withdraw its events before they are
    // dispatched.
    _returnObjects();
    _dispatchEvents();
    _clock->advanceTime(passedTime);
}

void DragonBones::_returnObjects() {
    // Returning an armature may queue its child armatures: take the list over until it stays empty.
    while (!_objects.empty()) {
        std::vector<BaseObject*> objects;
        objects.swap(_objects);
        for (BaseObject* object : objects) {
            object->returnToPool();
        }
    }
}

void DragonBones::_dispatchEvents() {
    std::vector<EventObject*> events;
    // Listeners may buffer new events. Those land in the emptied member list and wait for the next
    // step, leaving this walk undisturbed.
    events.swap(_events);
    for (EventObject* event : events) {
        Armature* armature = event->armature;
        if (armature != nullptr && armature->getProxy() != nullptr) {
            armature->getProxy()->dispatchDBEvent(event->type, event);
        }
        if (event->type == EventObject::SOUND_EVENT && _eventManager != nullptr) {
            _eventManager->dispatchDBEvent(event->type, event);
        }
        // From here on the event is cleared and may be reused, so a listener has to copy what it
        // wants to keep.
        event->returnToPool();
    }
}

void DragonBones::bufferEvent(EventObject* value) {
    // An event queued twice would be dispatched again after it had been cleared.
    if (std::find(_events.begin(), _events.end(), value) == _events.end()) {
        _events.push_back(value);
    }
}

void DragonBones::_forgetEventsOf(const Armature* armature) {
    for (auto it = _events.begin(); it != _events.end();) {
        if ((*it)->armature == armature) {
            (*it)->returnToPool();
            it = _events.erase(it);
        } else {
            ++it;
        }
    }
}

void DragonBones::_forgetEventsOf(const AnimationState* animationState) {
    // These events stay queued and still reach their listeners, only with a null animationState.
    for (EventObject* event : _events) {
        if (event->animationState == animationState) {
            event->animationState = nullptr;
        }
    }
}

void DragonBones::bufferObject(BaseObject* object) {
    // A second entry would be returned again after the first return may have deleted the object.
    if (std::find(_objects.begin(), _objects.end(), object) == _objects.end()) {
        _objects.push_back(object);
    }
}

const char* const EventObject::START = "start";
const char* const EventObject::LOOP_COMPLETE = "loopComplete";
const char* const EventObject::COMPLETE = "complete";
const char* const EventObject::FADE_IN = "fadeIn";
const char* const EventObject::FADE_IN_COMPLETE = "fadeInComplete";
const char* const EventObject::FADE_OUT = "fadeOut";
const char* const EventObject::FADE_OUT_COMPLETE = "fadeOutComplete";
const char* const EventObject::FRAME_EVENT = "frameEvent";
const char* const EventObject::SOUND_EVENT = "soundEvent";

void EventObject::actionDataToInstance(const ActionData* data, EventObject* instance, Armature* armature) {
    // Every type but Sound, Play included, becomes a frame event.
    instance->type = data->type == ActionType::Sound ? SOUND_EVENT : FRAME_EVENT;
    instance->actionData = data;
    instance->name = data->name;
    instance->armature = armature;
    instance->data = data->data;
    // The action names a bone of the data, so the armature's own bone is looked up by name;
    // without an armature, bone and slot are null. time and animationState are left for the caller
    // to set.
    instance->bone = data->bone != nullptr && armature != nullptr ? armature->getBone(data->bone->name) : nullptr;
    instance->slot = data->slot != nullptr && armature != nullptr ? armature->getSlot(data->slot->name) : nullptr;
}

void EventObject::_onClear() {
    time = 0.0f;
    type.clear();
    name.clear();
    armature = nullptr;
    bone = nullptr;
    slot = nullptr;
    animationState = nullptr;
    actionData = nullptr;
    data = nullptr;
}

WorldClock* WorldClock::getStaticClock() {
    static WorldClock clock;
    return &clock;
}

WorldClock::~WorldClock() { clear(); }

void WorldClock::advanceTime(float passedTime) {
    // Only NaN differs from itself. It would slip past the negative test below and turn time into
    // NaN for good.
    if (passedTime != passedTime) {
        passedTime = 0.0f;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A negative step asks for the time measured since the last call: 0.25 s at 10.25 after a call
    // at 10.00, which a timeScale of 2 makes 0.5 s. While _systemTime is negative there is nothing
    // to measure from, and the step is 0.
    if (passedTime < 0.0f) {
        passedTime = _systemTime < 0.0 ? 0.0f : static_cast<float>(now - _systemTime);
    }
    _systemTime = now;
    if (timeScale != 1.0f) {
        passedTime *= timeScale;
    }
    time += passedTime;

    // Entries removed meanwhile are null; objects added during the walk wait for the next advance.
    const std::size_t count = _animatebles.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        IAnimatable* animatable = _animatebles[i];
        if (animatable != nullptr) {
            animatable->advanceTime(passedTime);
        }
    }
    // Runs to the current size, not count, so that objects added meanwhile are kept: [A, null, B]
    // with C added becomes [A, B, C]. Closing gaps during the first walk would shift entries under
    // its index.
    for (std::size_t i = 0; i < _animatebles.size(); ++i) {
        if (_animatebles[i] != nullptr) {
            _animatebles[kept++] = _animatebles[i];
        }
    }
    _animatebles.resize(kept);
}

void WorldClock::render() {
    // The size is read afresh each time, so an object added by a render call is rendered in this
    // same walk. Gaps stay for advanceTime to close.
    for (std::size_t i = 0; i < _animatebles.size(); ++i) {
        IAnimatable* animatable = _animatebles[i];
        if (animatable != nullptr) {
            animatable->render();
        }
    }
}

bool WorldClock::contains(const IAnimatable* value) const {
    // Removed entries are null, so a null value would match one of them.
    return value != nullptr && std::find(_animatebles.begin(), _animatebles.end(), value) != _animatebles.end();
}

void WorldClock::add(IAnimatable* value) {
    if (value == nullptr || value == this) {
        return;
    }
    if (std::find(_animatebles.begin(), _animatebles.end(), value) != _animatebles.end()) {
        return;
    }
    // Entered before setClock, which may lead back here through switchClock; that inner call then
    // finds the value and returns.
    _animatebles.push_back(value);
    if (value->getClock() != this) {
        value->setClock(this);
    }
}

void WorldClock::remove(IAnimatable* value) {
    const auto it = std::find(_animatebles.begin(), _animatebles.end(), value);
    if (it == _animatebles.end()) {
        return;
    }
    *it = nullptr;
    // When switchClock made this call, the value already names its new clock, which must not be
    // reset.
    if (value->getClock() == this) {
        value->setClock(nullptr);
    }
}

void WorldClock::clear() {
    for (IAnimatable*& animatable : _animatebles) {
        IAnimatable* value = animatable;
        // Emptied first, so that a remove triggered by setClock finds no entry and returns. The
        // list keeps its length until the next advance.
        animatable = nullptr;
        if (value != nullptr && value->getClock() == this) {
            value->setClock(nullptr);
        }
    }
}

bool WorldClock::switchClock(IAnimatable* animatable, WorldClock*& clock, WorldClock* value) {
    if (clock == value) {
        return false;
    }
    WorldClock* previous = clock;
    // Set before the lists change: when X moves from A to B, A's remove no longer sees A as its
    // clock, and B's add already sees B, so neither calls setClock again.
    clock = value;
    if (previous != nullptr) {
        previous->remove(animatable);
    }
    if (value != nullptr) {
        value->add(animatable);
    }
    return true;
}

// A clock can run on another clock and then receives steps already scaled by it: an outer scale of
// 2 and an inner one of 0.5 turn 0.1 into 0.2 and back into 0.1.
void WorldClock::setClock(WorldClock* value) { switchClock(this, _clock, value); }

}  // namespace dragonBones
