/*
 * Shares blend weight out among animation layers and turns a bone's origin, offset and animation
 * pose into its global matrix. A raised `_transformDirty` makes `update` recompute that matrix and
 * leave `_childrenTransformDirty` raised, which child bones and attached slots read in the same
 * pass. So a parent has to be updated before its children, and bones before slots.
 */
#include "editor-support/dragonbones/armature/Bone.h"

#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/dragonbones/model/ArmatureData.h"

namespace dragonBones {

// Returns 1 for the first call while `dirty` is down, 2 for later shares and 0 once no weight is
// left; `blendWeight` is the share granted. Calls for one layer must follow one another, since a
// change of layer closes the previous one. Layer 2 with weight 0.75, then layer 1 with 1.0:
// `leftWeight` falls to 0.25, so layer 1 gets 0.25.
int BlendState::update(float weight, int p_layer) {
    if (!dirty) {
        dirty = true;
        layer = p_layer;
        layerWeight = weight;
        leftWeight = 1.0f;
        blendWeight = weight;
        return 1;
    }
    if (leftWeight <= 0.0f) {
        return 0;
    }
    if (layer != p_layer) {
        if (layerWeight >= leftWeight) {
            leftWeight = 0.0f;
            return 0;
        }
        layer = p_layer;
        leftWeight -= layerWeight;
        layerWeight = 0.0f;
    }
    weight *= leftWeight;
    layerWeight += weight;
    blendWeight = weight;
    return 2;
}

void Bone::_onClear() {
    TransformObject::_onClear();
    offsetMode = OffsetMode::Additive;
    animationPose.identity();
    _transformDirty = false;
    _childrenTransformDirty = false;
    _hasConstraint = false;
    _blendState.clear();
    _boneData = nullptr;
    _parent = nullptr;
    _visible = true;
}

void Bone::init(const BoneData* boneData, Armature* armatureValue) {
    if (_boneData != nullptr || boneData == nullptr || armatureValue == nullptr) {
        return;
    }
    _boneData = boneData;
    _armature = armatureValue;
    // A pointer into the data, not a copy: the data must outlive the bone's use of it.
    origin = &boneData->transform;
    if (boneData->parent != nullptr) {
        // Looked up by name once, so the parent must have joined the armature before its children.
        _parent = armatureValue->getBone(boneData->parent->name);
    }
    _armature->_addBone(this);
    _transformDirty = true;
}

const std::string& Bone::getName() const {
    static const std::string empty;
    return _boneData != nullptr ? _boneData->name : empty;
}

bool Bone::contains(const Bone* value) const {
    for (const Bone* bone = value; bone != nullptr; bone = bone->_parent) {
        if (bone == this) {
            return true;
        }
    }
    return false;
}

void Bone::setVisible(bool value) {
    if (_visible == value) {
        return;
    }
    _visible = value;
    if (_armature == nullptr) {
        return;
    }
    // Reaches only slots placed directly on this bone, not those of its child bones.
    for (Slot* slot : _armature->getSlots()) {
        if (slot->getParent() == this) {
            slot->_updateVisible();
        }
    }
}

void Bone::update(int) {
    // The parent's flag is still up from its own update in this pass, so a change travels down the
    // chain one generation at a time.
    const bool dirty = _transformDirty || (_parent != nullptr && _parent->_childrenTransformDirty);
    _childrenTransformDirty = false;
    if (!dirty) {
        return;
    }
    _transformDirty = false;
    _childrenTransformDirty = true;
    _updateGlobalTransformMatrix();
}

void Bone::updateByConstraint() {
    if (_hasConstraint) {
        _transformDirty = true;
        update(-1);
    }
}

void Bone::_concatPartially(const Matrix& parentMatrix) {
    // The parent's placement without the parts this bone does not inherit.
    Transform parentPose;
    parentPose.fromMatrix(parentMatrix);
    if (!_boneData->inheritRotation) {
        parentPose.rotation = 0.0f;
        parentPose.skew = 0.0f;
    }
    if (!_boneData->inheritScale) {
        parentPose.scaleX = parentPose.scaleY = 1.0f;
    }
    Matrix partial;
    parentPose.toMatrix(partial);
    if (_boneData->inheritTranslation) {
        globalTransformMatrix.concat(partial);
    } else {
        const float x = globalTransformMatrix.tx;
        const float y = globalTransformMatrix.ty;
        globalTransformMatrix.tx = globalTransformMatrix.ty = 0.0f;
        globalTransformMatrix.concat(partial);
        globalTransformMatrix.tx = parentMatrix.tx + x;
        globalTransformMatrix.ty = parentMatrix.ty + y;
    }
}

void Bone::_updateGlobalTransformMatrix() {
    Transform local;
    const Transform identity;
    const Transform& originPose = origin != nullptr ? *origin : identity;
    // With x values of 10 in the origin, 5 in the offset and 2 in the animation pose, None gives
    // 12, Additive 17 and Override 7.
    switch (offsetMode) {
        case OffsetMode::None:
            local = originPose;
            local.add(animationPose);
            break;
        case OffsetMode::Additive:
            local = originPose;
            local.add(offset);
            local.add(animationPose);
            break;
        case OffsetMode::Override:
            local = offset;
            local.add(animationPose);
            break;
    }
    local.toMatrix(globalTransformMatrix);

    const Matrix root = _armature != nullptr ? _armature->_rootTransform() : Matrix();
    if (_parent == nullptr) {
        globalTransformMatrix.concat(root);
    } else {
        // The matrix still holds the local position here; after the concat below it would no
        // longer be a point in the parent's space.
        const Matrix& parentMatrix = _parent->_matrixAt(globalTransformMatrix.tx, globalTransformMatrix.ty);
        const bool inheritAll =
            _boneData == nullptr ||
            (_boneData->inheritTranslation && _boneData->inheritRotation && _boneData->inheritScale);
        if (inheritAll) {
            globalTransformMatrix.concat(parentMatrix);
        } else {
            // What is not inherited is left out in the data's frame, where a parent's pose is a plain rotation
            // and scale (the engine's frame may mirror it); the result goes back to the engine's frame.
            Matrix parentInData = parentMatrix;
            // The parent's matrix already contains `root`, so applying it again cancels it. That
            // needs a `root` that is its own inverse, such as the identity or a mirrored y axis.
            parentInData.concat(root);
            _concatPartially(parentInData);
            globalTransformMatrix.concat(root);
        }
    }
    _globalDirty = true;
}

}  // namespace dragonBones
