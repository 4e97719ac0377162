#pragma once

#include <string>

#include "editor-support/dragonbones/animation/BlendState.h"
#include "editor-support/dragonbones/armature/TransformObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class BoneData;

class Bone : public TransformObject {
    DRAGONBONES_POOLED_CLASS(Bone)

public:
    OffsetMode offsetMode = OffsetMode::Additive;
    // The pose the animation sets, relative to the origin: added translation and angles, multiplied scale.
    Transform animationPose;
    bool _transformDirty = false;
    bool _childrenTransformDirty = false;
    bool _hasConstraint = false;
    BlendState _blendState;
    const BoneData* _boneData = nullptr;
    Bone* _parent = nullptr;

    Bone() = default;
    ~Bone() override { _onClear(); }
    void _onClear() override;

    // Sets the bone up for its data and joins the armature's bone list.
    void init(const BoneData* boneData, Armature* armatureValue);
    // Recomputes the global matrix when this bone or its parent changed.
    void update(int cacheFrameIndex);
    void updateByConstraint();
    // Recomputes the global matrix from the parent's and this bone's pose.
    virtual void _updateGlobalTransformMatrix();
    // The matrix that places a child whose position is (x, y) in this bone's space: the global matrix of a bone;
    // a surface answers the matrix of the part of its grid under the point.
    virtual const Matrix& _matrixAt(float /*x*/, float /*y*/) const { return globalTransformMatrix; }
    // Places the local matrix on a parent matrix of the data's frame without the parts the bone does not inherit.
    void _concatPartially(const Matrix& parentMatrix);
    void invalidUpdate() { _transformDirty = true; }
    // Whether value lies below this bone (or is this bone).
    bool contains(const Bone* value) const;

    const BoneData* getBoneData() const { return _boneData; }
    bool getVisible() const { return _visible; }
    void setVisible(bool value);
    const std::string& getName() const;
    Bone* getParent() const { return _parent; }
    int getOffsetMode() const { return static_cast<int>(offsetMode); }
    void setOffsetMode(int value) { offsetMode = static_cast<OffsetMode>(value); }

private:
    bool _visible = true;
};

}  // namespace dragonBones
