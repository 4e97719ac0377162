/*
 * Declares the live side of the three constraints: each object pairs a reference to its data
 * object with its own bones, target, mix values and active flag. All three implement Updatable, so
 * a caller can run any of them through update() and isActive() without knowing its kind. The order
 * comes from the data through getOrder(), while the target and the active flag can be changed
 * here. The path constraint also keeps vectors as members and describes one placement in a
 * PathWalk, which its position steps take as a constant reference.
 */
#pragma once

// Posed constraints: each moves its bones toward a target (IK), another bone's transform, or along a path.

#include "SpineCore.h"
#include "SpineForward.h"
#include "Data.h"

namespace spine {

class IkConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    // One-bone solve: turns the bone towards the target.
    static void apply(Bone &bone, float targetX, float targetY, bool compress, bool stretch, bool uniform, float alpha);
    // Two-bone solve: bends parent and child so the child's tip reaches the target.
    static void apply(Bone &parent, Bone &child, float targetX, float targetY, int bendDirection, bool stretch,
                      float softness, float alpha);

    // The skeleton is an argument of construction only: none of the fields below keeps it.
    IkConstraint(IkConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    IkConstraintData &getData() { return _data; }
    // Hands out the list itself, so a caller that adds or removes bones changes what this
    // constraint holds.
    Vector<Bone *> &getBones() { return _bones; }
    Bone *getTarget() { return _target; }
    void setTarget(Bone *inValue) { _target = inValue; }
    SPINE_IK_ACCESSORS
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    // Being a reference, it can't be pointed at other data later, and the data object must outlive
    // the constraint.
    IkConstraintData &_data;
    Vector<Bone *> _bones;
    Bone *_target;
    int _bendDirection;
    // The data also has a uniform flag, but it has no live field here, so it can't differ between
    // constraints that share the data.
    bool _compress, _stretch;
    float _mix, _softness;
    bool _active;
};

class TransformConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    TransformConstraint(TransformConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    TransformConstraintData &getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Bone *getTarget() { return _target; }
    void setTarget(Bone *inValue) { _target = inValue; }
    SPINE_TRANSFORM_MIX_ACCESSORS
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    TransformConstraintData &_data;
    Vector<Bone *> _bones;
    Bone *_target;
    float _rotateMix, _translateMix, _scaleMix, _shearMix;
    bool _active;

    // Each takes relative as an argument, so two methods cover four combinations of space and
    // mode.
    void applyWorld(bool relative);
    void applyLocal(bool relative);
};

class PathConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    PathConstraint(PathConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    PathConstraintData &getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Slot *getTarget() { return _target; }
    void setTarget(Slot *inValue) { _target = inValue; }
    SPINE_PATH_ACCESSORS
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    PathConstraintData &_data;
    Vector<Bone *> _bones;
    // A slot rather than a bone, since the path is an attachment and attachments sit in slots.
    Slot *_target;
    float _position, _spacing, _rotateMix, _translateMix;
    // Members rather than locals, so they last between calls and each constraint has its own set.
    Vector<float> _spaces, _positions, _world, _curves, _lengths, _segments;
    bool _active;

    Vector<float> &computeWorldPositions(PathAttachment &path, int spacesCount, bool tangents, bool percentPosition,
                                         bool percentSpacing);
    // One placing of `spacesCount` positions along the target slot's path: its modes, whether it closes, the
    // length of its world vertices and the curves they make.
    struct PathWalk {
        // Borrowed, so a walk must not outlive the attachment it describes.
        PathAttachment &path;
        int spacesCount;
        bool tangents, percentPosition, percentSpacing, closed;
        int verticesLength, curveCount;
    };
    Vector<float> &computeCurvePositions(const PathWalk &walk);
    Vector<float> &computeConstantSpeedPositions(const PathWalk &walk);
    float startOnPath(const PathWalk &walk, float pathLength);
    // One cubic curve of a path: its start, its two control points and its end.
    struct Cubic {
        float x1, y1, cx1, cy1, cx2, cy2, x2, y2;
    };
    // Returns the eight floats by value, so later changes to world do not reach a Cubic already
    // taken.
    static Cubic cubicAt(const Vector<float> &world, int i);
    // Steps is a template argument, so the count must be known when compiling.
    template <int Steps>
    static float addChordLengths(const Cubic &c, float d1, float d2, float d3, float length, float *running);
    float measureCurves(int curveCount);
    float measureSegments(const Cubic &curve);
    static void addBeforePosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o);
    static void addAfterPosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o);
    static void addCurvePosition(float p, const Cubic &curve, Vector<float> &output, int o, bool tangents);
};

} // namespace spine
