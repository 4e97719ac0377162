#pragma once

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/geom/Transform.h"

namespace dragonBones {

// How much of one bone's pose the animation states of each layer have taken during one blend pass. Higher layers
// blend first and leave only the weight they did not use to the layers below.
class BlendState {
public:
    bool dirty = false;
    int layer = 0;
    float leftWeight = 0.0f;
    float layerWeight = 0.0f;
    float blendWeight = 0.0f;

    // Takes a state of weight and layer into the blend: 0 when no weight is left for it, 1 when it is the first
    // contribution of the pass, 2 when it blends with earlier ones. blendWeight is then its share.
    int update(float weight, int p_layer);
    void clear() {
        dirty = false;
        layer = 0;
        leftWeight = 0.0f;
        layerWeight = 0.0f;
        blendWeight = 0.0f;
    }
};

// A bone's pose as one animation state samples it.
class BonePose : public BaseObject {
    DRAGONBONES_POOLED_CLASS(BonePose)

public:
    Transform current;
    Transform delta;
    Transform result;

    BonePose() = default;
    ~BonePose() override { _onClear(); }
    void _onClear() override {
        current.identity();
        delta.identity();
        result.identity();
    }
};

}  // namespace dragonBones
