#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/animation/IAnimatable.h"
#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/geom/Matrix.h"

namespace dragonBones {

class Animation;
class ArmatureData;
class Bone;
class DragonBones;
class EventObject;
class IArmatureProxy;
class IEventDispatcher;
class Slot;
class TextureAtlasData;

// A posed instance of an armature's data: its bones (parents first), its slots in draw order, its animation
// controller and the engine proxy that shows it.
class Armature final : public BaseObject, public IAnimatable {
    DRAGONBONES_POOLED_CLASS(Armature)

public:
    bool inheritAnimation = true;
    void* userData = nullptr;
    int _cacheFrameIndex = -1;
    bool _lockUpdate = false;
    bool _slotsDirty = false;
    bool _zOrderDirty = false;
    bool _flipX = false;
    bool _flipY = false;
    const ArmatureData* _armatureData = nullptr;
    Slot* _parent = nullptr;
    TextureAtlasData* _replaceTextureAtlasData = nullptr;
    void* _replacedTexture = nullptr;
    DragonBones* _dragonBones = nullptr;

    Armature() = default;
    ~Armature() override { _onClear(); }
    void _onClear() override;

    void init(const ArmatureData* armatureData, IArmatureProxy* proxy, void* display, DragonBones* dragonBones);
    void _addBone(Bone* value);
    void _addSlot(Slot* value);
    // Queues an action (an event object carrying action data) for the next advance, once.
    void _bufferAction(EventObject* action, bool append);
    // Queues the armature for its pool on the core's next step, and leaves its clock now.
    void dispose();
    void advanceTime(float passedTime) override;
    void render() override;
    // Marks the named bone (every bone for an empty name) for update; with updateSlot also its slots' displays.
    void invalidUpdate(const std::string& boneName = "", bool updateSlot = false);
    Slot* containsPoint(float x, float y) const;

    Bone* getBone(const std::string& name) const;
    Bone* getBoneByDisplay(void* display) const;
    Slot* getSlot(const std::string& name) const;
    Slot* getSlotByDisplay(void* display) const;
    const std::vector<Bone*>& getBones() const { return _bones; }
    const std::vector<Slot*>& getSlots() const { return _slots; }
    bool getFlipX() const { return _flipX; }
    void setFlipX(bool value);
    bool getFlipY() const { return _flipY; }
    void setFlipY(bool value);
    // From the data's frame (y down, rotations clockwise) to the engine's: the flips, and a turn of the y axis when
    // the engine's y axis points up. Its own inverse; root bones and surfaces are placed through it.
    Matrix _rootTransform() const;
    unsigned getCacheFrameRate() const;
    void setCacheFrameRate(unsigned value);
    const std::string& getName() const;
    const ArmatureData* getArmatureData() const { return _armatureData; }
    Animation* getAnimation() const { return _animation; }
    IArmatureProxy* getProxy() const { return _proxy; }
    IEventDispatcher* getEventDispatcher() const;
    void* getDisplay() const { return _display; }
    void* getReplacedTexture() const { return _replacedTexture; }
    void setReplacedTexture(void* value);
    TextureAtlasData* getReplaceTextureAtlasData() const { return _replaceTextureAtlasData; }
    void setReplaceTextureAtlasData(TextureAtlasData* value);
    WorldClock* getClock() const override { return _clock; }
    void setClock(WorldClock* value) override;
    // A child armature follows its parent's clock without joining it: the parent advances it.
    void _setChildClock(WorldClock* value);
    Slot* getParent() const { return _parent; }

private:
    void _sortSlots();
    void _updateConstraints();

    std::vector<Bone*> _bones;
    std::vector<Slot*> _slots;
    std::vector<EventObject*> _actions;
    Animation* _animation = nullptr;
    IArmatureProxy* _proxy = nullptr;
    void* _display = nullptr;
    WorldClock* _clock = nullptr;
};

}  // namespace dragonBones
