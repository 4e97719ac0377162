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

protected:
    static const float LINEAR;
    static const float STEPPED;
    static const float BEZIER;
    static const int BEZIER_SIZE;

private:
    Vector<float> _curves;
};

class RotateTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 2;
    explicit RotateTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float degrees);
    int getBoneIndex() const { return _boneIndex; }
    void setBoneIndex(int v) { _boneIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    friend class AnimationState;
    static const int PREV_TIME = -2;
    static const int PREV_ROTATION = -1;
    static const int ROTATION = 1;
    int _boneIndex;
    Vector<float> _frames;
};

class TranslateTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 3;
    explicit TranslateTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float x, float y);
    int getBoneIndex() const { return _boneIndex; }
    void setBoneIndex(int v) { _boneIndex = v; }
    Vector<float> &getFrames() { return _frames; }

protected:
    static const int PREV_TIME = -3;
    static const int PREV_X = -2;
    static const int PREV_Y = -1;
    static const int X = 1;
    static const int Y = 2;
    // Interpolated x and y at time (time at or after the first frame).
    void valuesAt(float time, float &x, float &y);
    Vector<float> _frames;
    int _boneIndex;
};

class ScaleTimeline : public TranslateTimeline {
    SPINE_RTTI_DECL
public:
    explicit ScaleTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class ShearTimeline : public TranslateTimeline {
    SPINE_RTTI_DECL
public:
    explicit ShearTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class ColorTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 5;
    explicit ColorTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float r, float g, float b, float a);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _slotIndex;
    Vector<float> _frames;
};

class TwoColorTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 8;
    explicit TwoColorTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float r, float g, float b, float a, float r2, float g2, float b2);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _slotIndex;
    Vector<float> _frames;
};

class AttachmentTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit AttachmentTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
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
    SPINE_RTTI_DECL
public:
    explicit DeformTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, Vector<float> &vertices);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }
    Vector<Vector<float>> &getVertices() { return _frameVertices; }
    VertexAttachment *getAttachment() { return _attachment; }
    void setAttachment(VertexAttachment *inValue) { _attachment = inValue; }

private:
    int _slotIndex;
    Vector<float> _frames;
    Vector<Vector<float>> _frameVertices;
    VertexAttachment *_attachment;
};

class DrawOrderTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit DrawOrderTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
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
    SPINE_RTTI_DECL
public:
    explicit EventTimeline(int frameCount);
    ~EventTimeline() override;
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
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
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 6;
    explicit IkConstraintTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float mix, float softness, int bendDirection, bool compress, bool stretch);
    int getIkConstraintIndex() const { return _ikConstraintIndex; }
    void setIkConstraintIndex(int v) { _ikConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _ikConstraintIndex;
    Vector<float> _frames;
};

class TransformConstraintTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 5;
    explicit TransformConstraintTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(size_t frameIndex, float time, float rotateMix, float translateMix, float scaleMix, float shearMix);
    int getTransformConstraintIndex() const { return _transformConstraintIndex; }
    void setTransformConstraintIndex(int v) { _transformConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _transformConstraintIndex;
    Vector<float> _frames;
};

class PathConstraintPositionTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 2;
    explicit PathConstraintPositionTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float value);
    int getPathConstraintIndex() const { return _pathConstraintIndex; }
    void setPathConstraintIndex(int v) { _pathConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

protected:
    float valueAt(float time);
    int _pathConstraintIndex;
    Vector<float> _frames;
};

class PathConstraintSpacingTimeline : public PathConstraintPositionTimeline {
    SPINE_RTTI_DECL
public:
    explicit PathConstraintSpacingTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class PathConstraintMixTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 3;
    explicit PathConstraintMixTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float rotateMix, float translateMix);
    int getPathConstraintIndex() const { return _pathConstraintIndex; }
    void setPathConstraintIndex(int v) { _pathConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _pathConstraintIndex;
    Vector<float> _frames;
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
