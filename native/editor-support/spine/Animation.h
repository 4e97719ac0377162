#pragma once

// Animations and the timelines that key them, one kind per animated property.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

enum TimelineType {
    TimelineType_Rotate = 0,
    TimelineType_Translate,
    TimelineType_Scale,
    TimelineType_Shear,
    TimelineType_Attachment,
    TimelineType_Color,
    TimelineType_Deform,
    TimelineType_Event,
    TimelineType_DrawOrder,
    TimelineType_IkConstraint,
    TimelineType_TransformConstraint,
    TimelineType_PathConstraintPosition,
    TimelineType_PathConstraintSpacing,
    TimelineType_PathConstraintMix,
    TimelineType_TwoColor
};

class Timeline : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    Timeline();
    ~Timeline() override;
    // Poses the skeleton at time; events between lastTime and time are appended to pEvents when it is given.
    virtual void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha,
                       MixBlend blend, MixDirection direction) = 0;
    virtual int getPropertyId() = 0;
};

// What every timeline kind declares: its type record, its making from a frame count, its pose and its id.
#define SPINE_TIMELINE_KIND(Name)                                                                                      \
    SPINE_RTTI_DECL                                                                                                    \
    explicit Name(int frameCount);                                                                                     \
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha,                  \
               MixBlend blend, MixDirection direction) override;                                                       \
    int getPropertyId() override;

// The accessors of a curve timeline's target (a bone, slot or constraint index, named after it) and its frames
// (to read: setFrame changes them).
#define SPINE_TIMELINE_TARGET(Target)                                                                                  \
    int get##Target() const { return _targetIndex; }                                                                   \
    void set##Target(int v) { _targetIndex = v; }                                                                      \
    Vector<float> &getFrames() { return _frames; }

// A curve timeline keying one target in frames of `entries` floats (the frame's time first).
#define SPINE_KEYED_TIMELINE(Name, entries, Target)                                                                    \
    SPINE_TIMELINE_KIND(Name)                                                                                          \
    static const int ENTRIES = entries;                                                                                \
    SPINE_TIMELINE_TARGET(Target)

class CurveTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit CurveTimeline(int frameCount);
    ~CurveTimeline() override;
    size_t getFrameCount();
    void setLinear(size_t frameIndex);
    void setStepped(size_t frameIndex);
    // A bezier from (0, 0) to (1, 1) with the two control points, sampled into the frame's curve table.
    void setCurve(size_t frameIndex, float cx1, float cy1, float cx2, float cy2);
    float getCurvePercent(size_t frameIndex, float percent);
    float getCurveType(size_t frameIndex);
    // Each frame's curve: its type, then the sampled bezier's points when it is one.
    const Vector<float> &getCurves() const { return _curves; }
    // Each bezier frame's segments as posing reads them, SEGMENT_TABLE floats a frame: the running maximum of the
    // segments' end x (all but the last end, padded with infinity to SEGMENT_ENDS), then the segments' start x,
    // start y and slope, BEZIER_SEGMENTS of each.
    const Vector<float> &getCurveSegments() const { return _segments; }
    // For each frame but the last, 1 / (its time - the next frame's time), worked out when a frame's time is set.
    const Vector<float> &getFrameSpans() const { return _spans; }
    // Whether each frame's time is at or before the next frame's.
    bool framesInOrder() const { return _unorderedFrames == 0; }
    // For a timeline of at most COUNTED_FRAMES frames, their times side by side, padded to COUNTED_FRAMES with
    // infinity (kept in step by setFrame); empty for a longer timeline.
    const Vector<float> &getFrameTimes() const { return _times; }

    static const float LINEAR;
    static const float STEPPED;
    static const float BEZIER;
    static const int BEZIER_SIZE;
    static const int BEZIER_SEGMENTS; // from (0, 0) through the sampled points to (1, 1)
    static const int SEGMENT_ENDS;
    static const int SEGMENT_TABLE;
    static const int COUNTED_FRAMES;

protected:

    // For the kinds keying one target: frameCount frames of `entries` floats each, the frame's time first.
    CurveTimeline(int frameCount, size_t entries);
    // Sets the time of a frame inside the timeline (frames of `entries` floats) and works out again what posing
    // keeps of the times beside it.
    void setFrameTime(size_t frameIndex, size_t entries, float time);
    // Stores one frame's values (its time first) when the frame index lies inside the timeline.
    template <typename I, typename... V>
    void storeFrame(I frameIndex, size_t entries, V... values);
    // The frames are changed through setFrame, which keeps the spans in step with their times.
    Vector<float> _frames;
    int _targetIndex = 0;

private:
    Vector<float> _curves;
    Vector<float> _segments;
    Vector<float> _spans;
    Vector<float> _times;
    int _unorderedFrames = 0; // frames whose time is not at or before the next frame's
};

class RotateTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(RotateTimeline, 2, BoneIndex)
    void setFrame(int frameIndex, float time, float degrees);

private:
    friend class AnimationState;
    static const int PREV_TIME = -2;
    static const int PREV_ROTATION = -1;
    static const int ROTATION = 1;
};

class TranslateTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(TranslateTimeline, 3, BoneIndex)
    void setFrame(int frameIndex, float time, float x, float y);
};

class ScaleTimeline : public TranslateTimeline {
    SPINE_TIMELINE_KIND(ScaleTimeline)
};

class ShearTimeline : public TranslateTimeline {
    SPINE_TIMELINE_KIND(ShearTimeline)
};

class ColorTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(ColorTimeline, 5, SlotIndex)
    void setFrame(int frameIndex, float time, float r, float g, float b, float a);
};

class TwoColorTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(TwoColorTimeline, 8, SlotIndex)
    void setFrame(int frameIndex, float time, float r, float g, float b, float a, float r2, float g2, float b2);
};

class AttachmentTimeline : public Timeline {
    SPINE_TIMELINE_KIND(AttachmentTimeline)
    // A name without text clears the slot's attachment at that frame.
    void setFrame(int frameIndex, float time, const String &attachmentName);
    size_t getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(size_t v) { _slotIndex = v; }
    const Vector<float> &getFrames() const { return _frames; }
    const Vector<String> &getAttachmentNames() const { return _attachmentNames; }
    size_t getFrameCount() const { return _frames.size(); }

private:
    size_t _slotIndex;
    Vector<float> _frames;
    Vector<String> _attachmentNames;
    void setAttachment(Skeleton &skeleton, Slot &slot, const String *attachmentName);
};

class DeformTimeline : public CurveTimeline {
    SPINE_TIMELINE_KIND(DeformTimeline)
    void setFrame(int frameIndex, float time, Vector<float> &vertices);
    SPINE_TIMELINE_TARGET(SlotIndex)
    Vector<Vector<float>> &getVertices() { return _frameVertices; }
    VertexAttachment *getAttachment() { return _attachment; }
    void setAttachment(VertexAttachment *inValue) { _attachment = inValue; }

private:
    Vector<Vector<float>> _frameVertices;
    VertexAttachment *_attachment;
};

class DrawOrderTimeline : public Timeline {
    SPINE_TIMELINE_KIND(DrawOrderTimeline)
    // drawOrder holds, for each draw position, the index of the slot drawn there; empty means the setup order.
    void setFrame(size_t frameIndex, float time, Vector<int> &drawOrder);
    Vector<float> &getFrames() { return _frames; }
    Vector<Vector<int>> &getDrawOrders() { return _drawOrders; }
    size_t getFrameCount() { return _frames.size(); }

private:
    Vector<float> _frames;
    Vector<Vector<int>> _drawOrders;
};

class EventTimeline : public Timeline {
    SPINE_TIMELINE_KIND(EventTimeline)
    ~EventTimeline() override;
    // The timeline owns the event; the frame's time is the event's.
    void setFrame(size_t frameIndex, Event *event);
    Vector<float> getFrames() { return _frames; }
    Vector<Event *> &getEvents() { return _events; }
    size_t getFrameCount() { return _frames.size(); }

private:
    Vector<float> _frames;
    Vector<Event *> _events;
};

class IkConstraintTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(IkConstraintTimeline, 6, IkConstraintIndex)
    void setFrame(int frameIndex, float time, float mix, float softness, int bendDirection, bool compress, bool stretch);
};

class TransformConstraintTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(TransformConstraintTimeline, 5, TransformConstraintIndex)
    void setFrame(size_t frameIndex, float time, float rotateMix, float translateMix, float scaleMix, float shearMix);
};

class PathConstraintPositionTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(PathConstraintPositionTimeline, 2, PathConstraintIndex)
    void setFrame(int frameIndex, float time, float value);
};

class PathConstraintSpacingTimeline : public PathConstraintPositionTimeline {
    SPINE_TIMELINE_KIND(PathConstraintSpacingTimeline)
};

class PathConstraintMixTimeline : public CurveTimeline {
    SPINE_KEYED_TIMELINE(PathConstraintMixTimeline, 3, PathConstraintIndex)
    void setFrame(int frameIndex, float time, float rotateMix, float translateMix);
};

class Animation : public SpineObject {
public:
    // Takes ownership of the timelines.
    Animation(const String &name, Vector<Timeline *> &timelines, float duration);
    ~Animation() override;

    bool hasTimeline(int id);
    // Poses the skeleton at time; with loop, both times wrap at the duration.
    void apply(Skeleton &skeleton, float lastTime, float time, bool loop, Vector<Event *> *pEvents, float alpha,
               MixBlend blend, MixDirection direction);
    const String &getName() const { return _name; }
    Vector<Timeline *> &getTimelines() { return _timelines; }
    float getDuration() const { return _duration; }
    void setDuration(float inValue) { _duration = inValue; }

    // Index of the first frame entry whose time is past target (values hold step floats per frame).
    static int binarySearch(Vector<float> &values, float target, int step);
    static int binarySearch(Vector<float> &values, float target);

private:
    Vector<Timeline *> _timelines;
    Vector<int> _timelineIds;
    float _duration;
    String _name;
};

} // namespace spine
