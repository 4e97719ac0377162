#pragma once

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/geom/Matrix.h"
#include "editor-support/dragonbones/geom/Transform.h"

namespace dragonBones {

class Armature;

// The common part of bones and slots: the global matrix the engine draws with, its decomposed form, the offset a
// program may add and the origin pose from the data.
class TransformObject : public BaseObject {
public:
    Matrix globalTransformMatrix;
    Transform global;
    Transform offset;
    const Transform* origin = nullptr;
    void* userData = nullptr;
    Armature* _armature = nullptr;

    // Refreshes the decomposed global transform when the matrix changed since.
    void updateGlobalTransform() {
        if (_globalDirty) {
            _globalDirty = false;
            global.fromMatrix(globalTransformMatrix);
        }
    }

    Armature* getArmature() const { return _armature; }
    Matrix* getGlobalTransformMatrix() { return &globalTransformMatrix; }
    Transform* getGlobal() { return &global; }
    Transform* getOffset() { return &offset; }
    const Transform* getOrigin() const { return origin; }

    void _onClear() override {
        globalTransformMatrix.identity();
        global.identity();
        offset.identity();
        origin = nullptr;
        userData = nullptr;
        _globalDirty = false;
        _armature = nullptr;
    }

protected:
    bool _globalDirty = false;
};

}  // namespace dragonBones
