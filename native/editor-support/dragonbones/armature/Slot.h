#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor-support/dragonbones/armature/TransformObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/geom/Rectangle.h"

namespace dragonBones {

class Armature;
class Bone;
class BoundingBoxData;
class DisplayData;
class SlotData;
class TextureData;
class VerticesData;

// The deform state of a slot's mesh: the vertex offsets the deform timelines set and, for weighted meshes, the
// armature's bones for each bone of the weights (null where the armature lacks one).
class DeformVertices {
public:
    bool verticesDirty = false;
    std::vector<float> vertices;
    std::vector<Bone*> bones;
    const VerticesData* verticesData = nullptr;

    void clear() {
        verticesDirty = false;
        vertices.clear();
        bones.clear();
        verticesData = nullptr;
    }
    // Whether a bone of the weights moved since the last mesh update.
    bool isBonesUpdate() const;
    // How many deform values the mesh takes: two per vertex, or two per vertex-bone pair of a weighted mesh.
    std::size_t deformCount() const;
};

// A slot of an armature: one of its displays (an image, a mesh, a child armature) at a time, placed by its parent
// bone. Engines derive their slot from it and implement the display hooks, which the slot update calls when the
// display, the mesh, the transform, the visibility, the blend mode or the colour need the engine's attention.
class Slot : public TransformObject {
public:
    using DisplayList = std::vector<std::pair<void*, DisplayType>>;

    std::string displayController;
    int _zOrder = 0;
    // Set by the runtime when the engine's hooks of the next update must run.
    bool _displayDirty = false;
    bool _zOrderDirty = false;
    bool _visibleDirty = false;
    bool _blendModeDirty = false;
    bool _colorDirty = false;
    bool _transformDirty = false;
    bool _visible = true;
    BlendMode _blendMode = BlendMode::Normal;
    int _displayIndex = -1;
    int _cachedFrameIndex = -1;
    float _pivotX = 0.0f;
    float _pivotY = 0.0f;
    Matrix _localMatrix;
    ColorTransform _colorTransform;
    std::vector<DisplayData*> _displayDatas;  // the skin's displays, replaceable per index
    std::vector<DisplayData*> _rawDisplayDatas;
    DisplayList _displayList;
    const SlotData* _slotData = nullptr;
    DisplayData* _displayData = nullptr;
    BoundingBoxData* _boundingBoxData = nullptr;
    TextureData* _textureData = nullptr;
    DeformVertices* _deformVertices = nullptr;
    void* _rawDisplay = nullptr;
    void* _meshDisplay = nullptr;
    void* _display = nullptr;
    Armature* _childArmature = nullptr;
    Bone* _parent = nullptr;

    ~Slot() override;
    void _onClear() override;

    // Engine display hooks, in this order.
    virtual void _initDisplay(void* value, bool isRetain) = 0;
    virtual void _disposeDisplay(void* value, bool isRelease) = 0;
    virtual void _onUpdateDisplay() = 0;
    virtual void _addDisplay() = 0;
    virtual void _replaceDisplay(void* value, bool isArmatureDisplay) = 0;
    virtual void _removeDisplay() = 0;
    virtual void _updateZOrder() = 0;
    virtual void _updateFrame() = 0;
    virtual void _updateMesh() = 0;
    virtual void _updateTransform() = 0;
    virtual void _identityTransform() = 0;
    virtual void _updateVisible() = 0;
    virtual void _updateBlendMode() = 0;
    virtual void _updateColor() = 0;

    // Sets the slot up for its data with the engine's raw and mesh displays and joins the armature.
    void init(const SlotData* slotData, Armature* armatureValue, void* rawDisplay, void* meshDisplay);
    void update(int cacheFrameIndex);
    void updateTransformAndMatrix();
    bool containsPoint(float x, float y);
    void invalidUpdate() {
        _displayDirty = true;
        _transformDirty = true;
    }
    // Moves the slot in its armature's draw order, which is sorted again before the next slot update.
    bool _setZorder(int value);
    bool _setDisplayIndex(int value, bool isAnimation = false);
    bool _setColor(const ColorTransform& value);
    bool _setDisplayList(const DisplayList& value);
    void _setDisplayData(unsigned index, DisplayData* value);

    bool getVisible() const { return _visible; }
    void setVisible(bool value);
    int getDisplayIndex() const { return _displayIndex; }
    void setDisplayIndex(int value);
    const std::string& getName() const;
    const DisplayList& getDisplayList() const { return _displayList; }
    void setDisplayList(const DisplayList& value);
    const std::vector<DisplayData*>& getRawDisplayDatas() const { return _rawDisplayDatas; }
    void setRawDisplayDatas(const std::vector<DisplayData*>* value);
    const SlotData* getSlotData() const { return _slotData; }
    BoundingBoxData* getBoundingBoxData() const { return _boundingBoxData; }
    void* getRawDisplay() const { return _rawDisplay; }
    void* getMeshDisplay() const { return _meshDisplay; }
    void* getDisplay() const { return _display; }
    void setDisplay(void* value, DisplayType displayType);
    Armature* getChildArmature() const { return _childArmature; }
    void setChildArmature(Armature* value);
    Bone* getParent() const { return _parent; }
    TextureData* getTextureData() const { return _textureData; }
    DeformVertices* getDeformVertices() const { return _deformVertices; }
    BlendMode getBlendMode() const { return _blendMode; }
    const ColorTransform& getColorTransform() const { return _colorTransform; }

protected:
    Slot() = default;

private:
    bool _updateDisplayData();
    void _updateDisplay();
    void _updateGlobalTransformMatrix();
};

}  // namespace dragonBones
