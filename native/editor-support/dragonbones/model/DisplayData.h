#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/geom/Rectangle.h"
#include "editor-support/dragonbones/geom/Transform.h"

namespace dragonBones {

class ActionData;
class ArmatureData;
class BoneData;
class DragonBonesData;
class SkinData;
class TextureData;

// The bones that weight a mesh. The int array at offset holds the bone count, the float offset of the weighted
// points and the bones' indices in the armature's sorted bone list; then per vertex its bone count and the
// indices of its bones in that list. The float array holds x, y and weight per vertex and bone.
class WeightData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(WeightData)

public:
    unsigned count = 0;  // vertex-bone pairs
    unsigned offset = 0;
    std::vector<BoneData*> bones;

    WeightData() = default;
    ~WeightData() override { _onClear(); }
    void _onClear() override {
        count = 0;
        offset = 0;
        bones.clear();
    }
    void addBone(BoneData* value) { bones.push_back(value); }
};

// Where a mesh's vertices live in its data's arrays: the int array at offset holds the vertex count, the triangle
// count, the float offset of the positions (then the texture coordinates) and the weight offset (-1 without
// weights), followed by 3 x triangle count indices.
class VerticesData {
public:
    bool isShared = false;
    bool inheritDeform = false;
    unsigned offset = 0;
    DragonBonesData* data = nullptr;
    WeightData* weight = nullptr;  // owned unless shared

    void clear();
    void shareFrom(const VerticesData& value);
};

class DisplayData : public BaseObject {
public:
    DisplayType type = DisplayType::Image;
    std::string name;
    std::string path;
    Transform transform;
    SkinData* parent = nullptr;

    void _onClear() override {
        type = DisplayType::Image;
        name.clear();
        path.clear();
        transform.identity();
        parent = nullptr;
    }
};

class ImageDisplayData : public DisplayData {
    DRAGONBONES_POOLED_CLASS(ImageDisplayData)

public:
    Point pivot;
    TextureData* texture = nullptr;

    ImageDisplayData() = default;
    ~ImageDisplayData() override { _onClear(); }
    void _onClear() override {
        DisplayData::_onClear();
        type = DisplayType::Image;
        pivot.clear();
        texture = nullptr;
    }
};

class ArmatureDisplayData : public DisplayData {
    DRAGONBONES_POOLED_CLASS(ArmatureDisplayData)

public:
    bool inheritAnimation = true;
    std::vector<ActionData*> actions;
    ArmatureData* armature = nullptr;

    ArmatureDisplayData() = default;
    ~ArmatureDisplayData() override { _onClear(); }
    void _onClear() override;
    void addAction(ActionData* value) { actions.push_back(value); }
};

class MeshDisplayData : public DisplayData {
    DRAGONBONES_POOLED_CLASS(MeshDisplayData)

public:
    VerticesData vertices;
    TextureData* texture = nullptr;

    MeshDisplayData() = default;
    ~MeshDisplayData() override { _onClear(); }
    void _onClear() override {
        DisplayData::_onClear();
        type = DisplayType::Mesh;
        vertices.clear();
        texture = nullptr;
    }
};

// A hit-test shape: a rectangle or an ellipse centred on the origin, or a polygon.
class BoundingBoxData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(BoundingBoxData)

public:
    BoundingBoxType type = BoundingBoxType::Rectangle;
    unsigned color = 0;
    float width = 0.0f;
    float height = 0.0f;
    std::vector<float> vertices;  // polygon: x, y pairs

    BoundingBoxData() = default;
    ~BoundingBoxData() override { _onClear(); }
    void _onClear() override {
        type = BoundingBoxType::Rectangle;
        color = 0;
        width = height = 0.0f;
        vertices.clear();
    }
    bool containsPoint(float x, float y) const;
};

class BoundingBoxDisplayData : public DisplayData {
    DRAGONBONES_POOLED_CLASS(BoundingBoxDisplayData)

public:
    BoundingBoxData* boundingBox = nullptr;

    BoundingBoxDisplayData() = default;
    ~BoundingBoxDisplayData() override { _onClear(); }
    void _onClear() override {
        DisplayData::_onClear();
        type = DisplayType::BoundingBox;
        if (boundingBox != nullptr) {
            boundingBox->returnToPool();
        }
        boundingBox = nullptr;
    }
};

}  // namespace dragonBones
