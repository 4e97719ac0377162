#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dragonBones {

enum class ArmatureType { Armature = 0, MovieClip = 1, Stage = 2 };

enum class OffsetMode { None = 0, Additive = 1, Override = 2 };

enum class DisplayType { Image = 0, Armature = 1, Mesh = 2, BoundingBox = 3 };

enum class BoundingBoxType { Rectangle = 0, Ellipse = 1, Polygon = 2 };

enum class ActionType { Play = 0, Frame = 10, Sound = 11 };

enum class BlendMode {
    Normal = 0,
    Add = 1,
    Alpha = 2,
    Darken = 3,
    Difference = 4,
    Erase = 5,
    HardLight = 6,
    Invert = 7,
    Layer = 8,
    Lighten = 9,
    Multiply = 10,
    Overlay = 11,
    Screen = 12,
    Subtract = 13
};

enum class TweenType { None = 0, Line = 1, Curve = 2, QuadIn = 3, QuadOut = 4, QuadInOut = 5 };

enum class TimelineType {
    Action = 0,
    ZOrder = 1,
    BoneAll = 10,
    BoneTranslate = 11,
    BoneRotate = 12,
    BoneScale = 13,
    SlotDisplay = 20,
    SlotColor = 21,
    SlotDeform = 22,
    IKConstraint = 30,
    AnimationTime = 40,
    AnimationWeight = 41,
    Surface = 50  // offsets of a surface bone's grid points
};

// How a fading-in animation treats the animations already playing.
enum class AnimationFadeOutMode {
    None = 0,         // leaves them playing
    SameLayer = 1,    // fades out those of its layer
    SameGroup = 2,    // fades out those of its group
    SameLayerAndGroup = 3,
    All = 4,          // fades out every other animation
    Single = 5        // replaces them at once
};

// The layout of a mesh's vertices data in the int array: four header values, then 3 x triangle count indices.
enum BinaryOffset {
    MESH_VERTEX_COUNT = 0,
    MESH_TRIANGLE_COUNT = 1,
    MESH_FLOAT_ARRAY_OFFSET = 2,
    MESH_WEIGHT_OFFSET = 3,
    MESH_VERTEX_INDICES = 4,

    WEIGHT_BONE_COUNT = 0,
    WEIGHT_FLOAT_OFFSET = 1,
    WEIGHT_BONE_INDICES = 2,

    TIMELINE_SCALE = 0,
    TIMELINE_OFFSET = 1,
    TIMELINE_KEY_FRAME_COUNT = 2,
    TIMELINE_FRAME_VALUE_COUNT = 3,
    TIMELINE_FRAME_VALUE_OFFSET = 4,
    TIMELINE_TARGET = 5,
    TIMELINE_FRAME_OFFSET = 6,

    FRAME_POSITION = 0,
    FRAME_TWEEN_TYPE = 1,
    FRAME_TWEEN_EASING_OR_CURVE_SAMPLE_COUNT = 2,
    FRAME_CURVE_SAMPLES = 3
};

class Armature;
class AnimationState;
class WorldClock;
class EventObject;
class IEventDispatcher;
class BaseObject;

// The runtime's error and information lines go through one sink, so an embedding engine can route them into its
// own log and tests can read them.
using LogHandler = std::function<void(const std::string&)>;
void setLogHandler(const LogHandler& handler);
void logError(const std::string& message);

// The core of one runtime instance: its world clock, the event manager that hears every sound event, and the
// queues of events and objects that wait for the next step.
class DragonBones {
public:
    static const std::string VERSION;
    // Whether the embedding engine's y axis points down as the data's does.
    static bool yDown;
    static bool debug;

    explicit DragonBones(IEventDispatcher* eventManager);
    DragonBones(const DragonBones&) = delete;
    DragonBones& operator=(const DragonBones&) = delete;
    // Deletes the clock and the event manager.
    virtual ~DragonBones();

    // Returns the objects queued for their pools, dispatches the queued events to their armatures' proxies (sound
    // events also to the event manager), then advances the clock.
    void advanceTime(float passedTime);
    void bufferEvent(EventObject* value);
    void bufferObject(BaseObject* object);
    // An armature or animation state that goes back to its pool takes its queued events along: they would
    // otherwise reach their listeners with a recycled (or deleted) object.
    void _forgetEventsOf(const Armature* armature);
    void _forgetEventsOf(const AnimationState* animationState);

    WorldClock* getClock() const { return _clock; }
    IEventDispatcher* getEventManager() const { return _eventManager; }

private:
    void _returnObjects();
    void _dispatchEvents();

    std::vector<BaseObject*> _objects;
    std::vector<EventObject*> _events;
    WorldClock* _clock;
    IEventDispatcher* _eventManager;
};

}  // namespace dragonBones
