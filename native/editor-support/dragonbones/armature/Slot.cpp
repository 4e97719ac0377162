/*
 * Chooses which display a slot shows, resolves the data behind it and keeps the engine's object in
 * step through the virtual hooks. The underscore setters mostly record a value and raise a dirty
 * flag; `update` then lowers each raised flag and runs its step, the display first because it can
 * raise others. Mesh and transform follow, and they read the bones' `_childrenTransformDirty`, so
 * the bones must have been updated earlier in the pass. Public setters such as `setDisplayIndex`
 * and `setDisplay` run `update(-1)` themselves to show the change at once.
 */
#include "editor-support/dragonbones/armature/Slot.h"

#include <algorithm>
#include <utility>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/dragonbones/model/UserData.h"

namespace dragonBones {

// Reads flags that a bone keeps up until its own next update, so the answer holds only between the
// bones' update and the following one. Null entries stand for bones the armature lacks and are
// skipped.
bool DeformVertices::isBonesUpdate() const {
    for (const Bone* bone : bones) {
        if (bone != nullptr && bone->_childrenTransformDirty) {
            return true;
        }
    }
    return false;
}

std::size_t DeformVertices::deformCount() const {
    if (verticesData == nullptr) {
        return 0;
    }
    // Weighted meshes store one x, y pair per vertex and bone: a weight count of 10 gives 20
    // values, while a plain mesh of 4 vertices gives 8.
    if (verticesData->weight != nullptr) {
        return static_cast<std::size_t>(verticesData->weight->count) * 2;
    }
    const DragonBonesData* data = verticesData->data;
    // The vertex count is read from the integer array, so an offset that would reach past its end
    // yields 0, and a negative count is clamped to 0 below.
    if (data == nullptr || verticesData->offset + MESH_VERTEX_COUNT >= data->intArray.size()) {
        return 0;
    }
    return static_cast<std::size_t>(std::max<int>(0, data->intArray[verticesData->offset + MESH_VERTEX_COUNT])) * 2;
}

Slot::~Slot() {
    // The engine's part is gone by now: let go of the runtime's objects without calling its hooks.
    delete _deformVertices;
    _deformVertices = nullptr;
}

// Displays are disposed before the fields are reset, so the engine's hooks still find the slot's
// state. The raw and mesh displays came in through `init` with a false retain argument and go out
// with a false release argument, while other listed displays are disposed with true.
void Slot::_onClear() {
    // The same display may be listed under several indices; remembering the pointers disposes it
    // once.
    std::vector<void*> disposed;
    for (const auto& entry : _displayList) {
        void* display = entry.first;
        if (display == nullptr || std::find(disposed.begin(), disposed.end(), display) != disposed.end()) {
            continue;
        }
        disposed.push_back(display);
        if (entry.second == DisplayType::Armature) {
            auto* child = static_cast<Armature*>(display);
            // The link is cut only if the child still belongs to this slot, as another slot may
            // have taken it over since.
            if (child->_parent == this) {
                child->_parent = nullptr;
            }
            child->dispose();
        } else if (display != _rawDisplay && display != _meshDisplay) {
            _disposeDisplay(display, true);
        }
    }
    // One object may serve as both raw and mesh display; it is then disposed once, as the raw one.
    if (_meshDisplay != nullptr && _meshDisplay != _rawDisplay) {
        _disposeDisplay(_meshDisplay, false);
    }
    if (_rawDisplay != nullptr) {
        _disposeDisplay(_rawDisplay, false);
    }
    delete _deformVertices;

    TransformObject::_onClear();
    displayController.clear();
    _zOrder = 0;
    _displayDirty = false;
    _zOrderDirty = false;
    _visibleDirty = false;
    _blendModeDirty = false;
    _colorDirty = false;
    _transformDirty = false;
    _visible = true;
    _blendMode = BlendMode::Normal;
    _displayIndex = -1;
    _cachedFrameIndex = -1;
    _pivotX = 0.0f;
    _pivotY = 0.0f;
    _localMatrix.identity();
    _colorTransform.identity();
    _displayDatas.clear();
    _rawDisplayDatas.clear();
    _displayList.clear();
    _slotData = nullptr;
    _displayData = nullptr;
    _boundingBoxData = nullptr;
    _textureData = nullptr;
    _deformVertices = nullptr;
    _rawDisplay = nullptr;
    _meshDisplay = nullptr;
    _display = nullptr;
    _childArmature = nullptr;
    _parent = nullptr;
}

void Slot::init(const SlotData* slotData, Armature* armatureValue, void* rawDisplay, void* meshDisplay) {
    if (_slotData != nullptr || slotData == nullptr || armatureValue == nullptr) {
        return;
    }
    _slotData = slotData;
    _armature = armatureValue;
    // These flags make the first `update` push the initial look to the engine. The display index
    // stays -1, so nothing is shown until an index is set.
    _visibleDirty = true;
    _blendModeDirty = true;
    _colorDirty = true;
    _blendMode = slotData->blendMode;
    _zOrder = slotData->zOrder;
    _colorTransform = slotData->color != nullptr ? *slotData->color : SlotData::DEFAULT_COLOR;
    _rawDisplay = rawDisplay;
    _meshDisplay = meshDisplay;
    if (slotData->parent != nullptr) {
        _parent = armatureValue->getBone(slotData->parent->name);
    }
    _armature->_addSlot(this);
    _initDisplay(_rawDisplay, false);
    // Mirrors the check in `_onClear`, so that a shared object is set up once and disposed once.
    if (_meshDisplay != _rawDisplay) {
        _initDisplay(_meshDisplay, false);
    }
}

const std::string& Slot::getName() const {
    static const std::string empty;
    return _slotData != nullptr ? _slotData->name : empty;
}

// Resolves the data, texture, mesh, pivot and origin for the current index and returns whether the
// data, texture or mesh differs from before. `_updateDisplay` needs that answer because two images
// can share one engine display, where comparing display pointers shows no change.
bool Slot::_updateDisplayData() {
    const DisplayData* previousDisplayData = _displayData;
    const TextureData* previousTextureData = _textureData;
    // Taken before the clearing below, which would wipe the pointer that the final comparison
    // needs.
    const VerticesData* previousVertices = _deformVertices != nullptr ? _deformVertices->verticesData : nullptr;

    _displayData = nullptr;
    if (_displayIndex >= 0) {
        const auto index = static_cast<std::size_t>(_displayIndex);
        if (index < _displayDatas.size()) {
            _displayData = _displayDatas[index];
        }
        // An empty entry in the replaceable list falls back to the raw list, so storing null for
        // an index brings the raw data back. An index past both lists leaves no data.
        if (_displayData == nullptr && index < _rawDisplayDatas.size()) {
            _displayData = _rawDisplayDatas[index];
        }
    }

    _textureData = nullptr;
    _boundingBoxData = nullptr;
    const VerticesData* verticesData = nullptr;
    if (_displayData != nullptr) {
        switch (_displayData->type) {
            case DisplayType::Image:
                _textureData = static_cast<ImageDisplayData*>(_displayData)->texture;
                break;
            case DisplayType::Mesh:
                _textureData = static_cast<MeshDisplayData*>(_displayData)->texture;
                verticesData = &static_cast<MeshDisplayData*>(_displayData)->vertices;
                break;
            case DisplayType::BoundingBox:
                _boundingBoxData = static_cast<BoundingBoxDisplayData*>(_displayData)->boundingBox;
                break;
            case DisplayType::Armature:
                break;
        }
        // A replaced atlas supplies the region of the same name.
        TextureAtlasData* replaced = _armature != nullptr ? _armature->getReplaceTextureAtlasData() : nullptr;
        if (_textureData != nullptr && replaced != nullptr) {
            TextureData* replacement = replaced->getTexture(_textureData->name);
            // A region the new atlas lacks keeps its original texture.
            if (replacement != nullptr) {
                _textureData = replacement;
            }
        }
    }

    if (verticesData != nullptr) {
        if (_deformVertices == nullptr) {
            _deformVertices = new DeformVertices();
        }
        // The same mesh keeps its deform values and bone list; only a different one starts afresh.
        if (_deformVertices->verticesData != verticesData) {
            // The deform values come with the first deform timeline that reaches the mesh.
            _deformVertices->clear();
            _deformVertices->verticesData = verticesData;
            if (verticesData->weight != nullptr) {
                for (const BoneData* boneData : verticesData->weight->bones) {
                    // A missing bone is stored as null rather than left out, so positions in this
                    // list keep matching those in the weight data.
                    _deformVertices->bones.push_back(
                        boneData != nullptr && _armature != nullptr ? _armature->getBone(boneData->name) : nullptr);
                }
            }
            // Must come after `clear`, which lowers the flag.
            _deformVertices->verticesDirty = true;
        }
    } else if (_deformVertices != nullptr) {
        _deformVertices->clear();
    }

    // The pivot places the image's anchor at the slot's origin, in region pixels from the region's lower left
    // corner, where an image's quad starts; its y counts up the image. The data's pivot is a fraction of the
    // frame measured down from its top. The bones' matrices take the data's frame to the engine's whichever way
    // the engine's y axis points, so the pivot is the same for both.
    _pivotX = 0.0f;
    _pivotY = 0.0f;
    if (_displayData != nullptr && _displayData->type == DisplayType::Image && _textureData != nullptr) {
        const Point& pivot = static_cast<ImageDisplayData*>(_displayData)->pivot;
        const Rectangle& region = _textureData->region;
        const Rectangle* frame = _textureData->frame;
        const float width = frame != nullptr ? frame->width : region.width;
        const float height = frame != nullptr ? frame->height : region.height;
        // A region of 100 by 60 without a frame and a pivot of (0.5, 0.25) gives x = 50 and,
        // measured down, y = 15, so `_pivotY` is 60 - 15 = 45. With a frame, the fraction applies
        // to the frame's size and the frame's x and y are added, but the flip still uses the
        // region's height.
        _pivotX = pivot.x * width + (frame != nullptr ? frame->x : 0.0f);
        const float pivotDown = pivot.y * height + (frame != nullptr ? frame->y : 0.0f);
        _pivotY = region.height - pivotDown;
    }

    // Points into the display data, so each display can sit differently on the bone; without data
    // the slot's transform starts from the default.
    origin = _displayData != nullptr ? &_displayData->transform : nullptr;
    return _displayData != previousDisplayData || _textureData != previousTextureData ||
           (_deformVertices != nullptr ? _deformVertices->verticesData : nullptr) != previousVertices;
}

void Slot::_updateDisplay() {
    void* previousDisplay = _display;
    Armature* previousChildArmature = _childArmature;

    void* display = nullptr;
    Armature* childArmature = nullptr;
    if (_displayIndex >= 0 && static_cast<std::size_t>(_displayIndex) < _displayList.size()) {
        const auto& entry = _displayList[static_cast<std::size_t>(_displayIndex)];
        if (entry.second == DisplayType::Armature) {
            childArmature = static_cast<Armature*>(entry.first);
            display = childArmature != nullptr ? childArmature->getDisplay() : nullptr;
        } else {
            display = entry.first;
        }
    }
    // Set before any hook runs, so the hooks see the new display here and receive the previous one
    // as an argument.
    _display = display;
    _childArmature = childArmature;

    // Runs ahead of the hooks, as `_updateFrame` depends on the texture and pivot found here.
    const bool dataChanged = _updateDisplayData();

    if (_display != previousDisplay) {
        _onUpdateDisplay();
        if (_display != nullptr) {
            if (previousDisplay == nullptr) {
                _addDisplay();
            } else {
                _replaceDisplay(previousDisplay, previousChildArmature != nullptr);
            }
        } else {
            _removeDisplay();
        }
        // A newly shown engine object carries none of the slot's state yet; `update` handles these
        // flags later in the same call.
        _visibleDirty = true;
        _blendModeDirty = true;
        _colorDirty = true;
    }
    // Also covers a change of image on an unchanged display. A child armature draws itself and
    // needs no frame, but its transform is still redone because the origin may have moved.
    if (dataChanged || _display != previousDisplay) {
        if (_display != nullptr && _childArmature == nullptr) {
            _updateFrame();
        }
        _transformDirty = true;
    }

    if (_childArmature != previousChildArmature) {
        // The former child is detached but not disposed: it may still be in the display list and
        // be shown again later.
        if (previousChildArmature != nullptr) {
            previousChildArmature->_parent = nullptr;
            previousChildArmature->_setChildClock(nullptr);
        }
        if (_childArmature != nullptr) {
            _childArmature->_parent = this;
            _childArmature->_setChildClock(_armature != nullptr ? _armature->getClock() : nullptr);
            // A child armature starts the animations its display names, else its own default one.
            const ArmatureDisplayData* armatureDisplay =
                _displayData != nullptr && _displayData->type == DisplayType::Armature
                    ? static_cast<const ArmatureDisplayData*>(_displayData)
                    : nullptr;
            Animation* animation = _childArmature->getAnimation();
            if (armatureDisplay != nullptr && !armatureDisplay->actions.empty()) {
                for (const ActionData* action : armatureDisplay->actions) {
                    if (action->type == ActionType::Play) {
                        animation->play(action->name);
                    }
                }
            } else if (animation != nullptr && animation->getStates().empty() && _childArmature->inheritAnimation &&
                       _childArmature->getArmatureData() != nullptr &&
                       _childArmature->getArmatureData()->defaultAnimation != nullptr &&
                       _childArmature->getArmatureData()->defaultActions.empty()) {
                animation->play();
            }
        }
    }
}

// Must follow the bones' update. The steps in the table run even while no display is set, so an
// engine's hooks have to allow for a null `_display`.
void Slot::update(int cacheFrameIndex) {
    _cachedFrameIndex = cacheFrameIndex;
    // The display first: a new display marks the other parts dirty, so that they are redone on it.
    using Part = std::pair<bool Slot::*, void (Slot::*)()>;
    // Calls through these member pointers still dispatch virtually, so the entries for hooks reach
    // the engine's overrides.
    static constexpr Part kParts[] = {
        {&Slot::_displayDirty, &Slot::_updateDisplay},     {&Slot::_zOrderDirty, &Slot::_updateZOrder},
        {&Slot::_blendModeDirty, &Slot::_updateBlendMode}, {&Slot::_colorDirty, &Slot::_updateColor},
        {&Slot::_visibleDirty, &Slot::_updateVisible},
    };
    for (const auto& [dirty, bringUpToDate] : kParts) {
        if (this->*dirty) {
            // Lowered before the call, so a step that raises its own flag again is not overruled.
            this->*dirty = false;
            (this->*bringUpToDate)();
        }
    }
    if (_display == nullptr) {
        return;
    }
    // Mesh work applies only while the mesh display is the one shown. A mesh without weights goes
    // on to the ordinary transform below.
    if (_deformVertices != nullptr && _deformVertices->verticesData != nullptr && _display == _meshDisplay) {
        const bool isSkinned = _deformVertices->verticesData->weight != nullptr;
        if (_deformVertices->verticesDirty || (isSkinned && _deformVertices->isBonesUpdate())) {
            _deformVertices->verticesDirty = false;
            _updateMesh();
        }
        // A weighted mesh is placed by its bones alone.
        if (isSkinned) {
            return;
        }
    }
    if (_transformDirty || (_parent != nullptr && _parent->_childrenTransformDirty)) {
        _transformDirty = false;
        _updateGlobalTransformMatrix();
        _updateTransform();
    }
}

// Builds the slot's local matrix from origin and offset, then places it on the parent's global
// matrix, which must already be current.
void Slot::_updateGlobalTransformMatrix() {
    Transform local = origin != nullptr ? *origin : Transform();
    local.add(offset);
    local.toMatrix(globalTransformMatrix);
    if (_parent != nullptr) {
        globalTransformMatrix.concat(_parent->globalTransformMatrix);
    }
    _globalDirty = true;
}

// Acts on the slot's own flag only: a parent that moved does not trigger it, and the engine's
// `_updateTransform` is not called.
void Slot::updateTransformAndMatrix() {
    if (_transformDirty) {
        _transformDirty = false;
        _updateGlobalTransformMatrix();
    }
}

bool Slot::containsPoint(float x, float y) {
    if (_boundingBoxData == nullptr) {
        return false;
    }
    // A slot that shows only a bounding box has no display, so its updates leave its matrix behind its bone.
    _updateGlobalTransformMatrix();
    // The box is defined in the slot's own space, so the point is brought there: for an unrotated,
    // unscaled slot at x = 100, a point at 110 is tested as 10.
    Matrix inverse = globalTransformMatrix;
    inverse.invert();
    float localX = 0.0f;
    float localY = 0.0f;
    inverse.transformPoint(x, y, localX, localY);
    return _boundingBoxData->containsPoint(localX, localY);
}

namespace {

// Stores `value` in `field` and raises `dirty` where they differ; says whether they did.
template <typename T>
bool changeTo(T& field, const T& value, bool& dirty) {
    if (field == value) {
        return false;
    }
    field = value;
    dirty = true;
    return true;
}

} // namespace

bool Slot::_setZorder(int value) {
    if (changeTo(_zOrder, value, _zOrderDirty) && _armature != nullptr) {
        // The hook flag alone would not move the slot; the armature has to sort its list as well.
        _armature->_slotsDirty = true;
    }
    return true;
}

// A non-empty `displayController` makes the slot ignore index changes from animations, while
// direct calls still pass. The range is not checked here, since `_updateDisplay` shows nothing for
// an index outside the list. True means that the index changed.
bool Slot::_setDisplayIndex(int value, bool isAnimation) {
    if (isAnimation && !displayController.empty()) {
        return false;
    }
    return changeTo(_displayIndex, value, _displayDirty);
}

bool Slot::_setColor(const ColorTransform& value) { return changeTo(_colorTransform, value, _colorDirty); }

bool Slot::_setDisplayList(const DisplayList& value) {
    // Child armatures that leave the list are disposed.
    for (const auto& entry : _displayList) {
        // Entries match on pointer and type together, so the same pointer listed under another
        // type counts as having left.
        if (entry.second == DisplayType::Armature && entry.first != nullptr &&
            std::find(value.begin(), value.end(), entry) == value.end()) {
            auto* armature = static_cast<Armature*>(entry.first);
            // Forgetting the shown child before it is disposed keeps `_updateDisplay` from
            // touching it as the previous one. With `_display` null as well, the next display is
            // added rather than swapped in.
            if (armature == _childArmature) {
                _childArmature->_parent = nullptr;
                _childArmature->_setChildClock(nullptr);
                _childArmature = nullptr;
                _display = nullptr;
            }
            armature->dispose();
        }
    }
    _displayList = value;
    _displayDirty = true;
    return true;
}

void Slot::_setDisplayData(unsigned index, DisplayData* value) {
    // Growing fills the gap with nulls: setting index 4 in a list of 2 leaves entries 2 and 3
    // null, and those resolve through the raw list.
    if (_displayDatas.size() <= index) {
        _displayDatas.resize(index + 1, nullptr);
    }
    _displayDatas[index] = value;
    // Data for an index that is not shown needs no work now; it is looked up when that index is
    // chosen.
    if (static_cast<int>(index) == _displayIndex) {
        _displayDirty = true;
    }
}

// Calls the hook directly, without waiting for the next `update`.
void Slot::setVisible(bool value) {
    if (_visible == value) {
        return;
    }
    _visible = value;
    _updateVisible();
}

void Slot::setDisplayIndex(int value) {
    if (_setDisplayIndex(value)) {
        update(-1);
    }
}

void Slot::setDisplayList(const DisplayList& value) {
    _setDisplayList(value);
    update(-1);
}

// Both lists are reset to the given one, which drops replacements made through `_setDisplayData`;
// null empties them. The change shows at the next `update`.
void Slot::setRawDisplayDatas(const std::vector<DisplayData*>* value) {
    _rawDisplayDatas.clear();
    _displayDatas.clear();
    if (value != nullptr) {
        _rawDisplayDatas = *value;
        _displayDatas = *value;
    }
    _displayDirty = true;
}

void Slot::setDisplay(void* value, DisplayType displayType) {
    // With no display chosen, the first entry is used: an index of -1 and an empty list end as
    // index 0 and a list of one.
    const int index = _displayIndex < 0 ? 0 : _displayIndex;
    const auto slotIndex = static_cast<std::size_t>(index);
    // Edited as a copy because `_setDisplayList` compares the old list with the new one to find
    // the child armatures that left.
    DisplayList list = _displayList;
    if (list.size() <= slotIndex) {
        list.resize(slotIndex + 1, {nullptr, DisplayType::Image});
    }
    if (list[slotIndex].first == value && list[slotIndex].second == displayType) {
        return;
    }
    list[slotIndex] = {value, displayType};
    _setDisplayList(list);
    // Assigned directly, as `_setDisplayList` has already raised `_displayDirty`.
    _displayIndex = index;
    update(-1);
}

void Slot::setChildArmature(Armature* value) {
    if (_childArmature == value) {
        return;
    }
    // Null stores an empty armature entry, so the slot then shows nothing, and a former child no
    // longer in the list is disposed.
    setDisplay(value, DisplayType::Armature);
}

}  // namespace dragonBones
