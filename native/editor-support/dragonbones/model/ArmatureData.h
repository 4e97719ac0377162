/*
 * Holds the description of an armature: bones, slots, skins, constraints, actions and animations,
 * with maps to find the named ones. ArmatureData is the owner: its add methods take objects over,
 * and the sorted lists and default pointers refer again to objects the maps hold. Parent pointers
 * lead back up and own nothing. Bones are added first and then ordered by sortBones, since an
 * index into sortedBones holds only once that order is settled. Each type's _onClear lets go of
 * what it owns and restores the defaults, and its destructor runs it as well.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/geom/Rectangle.h"
#include "editor-support/dragonbones/geom/Transform.h"

namespace dragonBones {

class ActionData;
class AnimationData;
class DisplayData;
class DragonBonesData;
class MeshDisplayData;
class UserData;

class BoneData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(BoneData)

public:
    bool inheritTranslation = true;
    bool inheritRotation = true;
    bool inheritScale = true;
    bool inheritReflection = true;
    float length = 0.0f;
    std::string name;
    Transform transform;
    // Not owned. Null for a root bone, which sortBones can place without waiting for another bone.
    BoneData* parent = nullptr;
    // Owned: _onClear returns it to its pool.
    UserData* userData = nullptr;

    BoneData() = default;
    ~BoneData() override { _onClear(); }
    void _onClear() override;

    Transform* getTransform() { return &transform; }
    // Gives the same pointer as getTransform, so a write through either changes the bone's own
    // transform.
    Transform* getTransfrom() { return &transform; }
    BoneData* getParent() const { return parent; }
    void setParent(BoneData* value) { parent = value; }
};

class SlotData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(SlotData)

public:
    static ColorTransform DEFAULT_COLOR;
    // The caller owns the new object until it is stored in a slot's color, after which _onClear
    // deletes it.
    static ColorTransform* createColor() { return new ColorTransform(); }

    BlendMode blendMode = BlendMode::Normal;
    int displayIndex = 0;
    int zOrder = 0;
    std::string name;
    BoneData* parent = nullptr;
    ColorTransform* color = nullptr;  // owned unless it is DEFAULT_COLOR
    UserData* userData = nullptr;

    SlotData() = default;
    ~SlotData() override { _onClear(); }
    void _onClear() override;

    int getBlendMode() const { return static_cast<int>(blendMode); }
    // The number is cast as it stands, so it has to be that of a BlendMode enumerator.
    void setBlendMode(int value) { blendMode = static_cast<BlendMode>(value); }
    BoneData* getParent() const { return parent; }
    void setParent(BoneData* value) { parent = value; }
};

// The displays of each slot for one skin, by slot name.
class SkinData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(SkinData)

public:
    std::string name;
    // Owns the displays. A list may hold null entries, which keep their place so that the indices
    // of later displays do not shift.
    std::map<std::string, std::vector<DisplayData*>> displays;
    ArmatureData* parent = nullptr;

    SkinData() = default;
    ~SkinData() override { _onClear(); }
    void _onClear() override;

    void addDisplay(const std::string& slotName, DisplayData* value);
    DisplayData* getDisplay(const std::string& slotName, const std::string& displayName) const;
    std::vector<DisplayData*>* getDisplays(const std::string& slotName);
};

// A constraint between bones: an inverse-kinematics chain of one bone (the bone alone) or two (the bone and its
// parent, the root) that turns towards a target bone.
class ConstraintData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(ConstraintData)

public:
    int order = 0;
    std::string name;
    // The three bone pointers own nothing, so _onClear only drops them.
    const BoneData* target = nullptr;
    const BoneData* root = nullptr;  // the chain's first bone (the bone itself for a chain of one)
    const BoneData* bone = nullptr;  // the chain's last bone
    bool bendPositive = true;        // the middle joint of a two-bone chain bends clockwise on screen
    bool scaleEnabled = false;
    float weight = 1.0f;             // 0 leaves the bones as posed, 1 turns them fully

    ConstraintData() = default;
    ~ConstraintData() override { _onClear(); }
    void _onClear() override {
        order = 0;
        name.clear();
        target = root = bone = nullptr;
        bendPositive = true;
        scaleEnabled = false;
        weight = 1.0f;
    }
};

class ArmatureData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(ArmatureData)

public:
    ArmatureType type = ArmatureType::Armature;
    unsigned frameRate = 0;
    // 0 until cacheFrames has set a rate; from then on further calls leave it alone.
    unsigned cacheFrameRate = 0;
    float scale = 1.0f;
    std::string name;
    Rectangle aabb;
    // In the order of adding, which the animations map does not keep, as it sorts by name.
    std::vector<std::string> animationNames;
    // The same objects as in bones. Only the map returns them to the pool, so each goes back once.
    std::vector<BoneData*> sortedBones;
    std::vector<SlotData*> sortedSlots;
    std::vector<ActionData*> defaultActions;
    std::vector<ActionData*> actions;
    std::map<std::string, BoneData*> bones;
    std::map<std::string, SlotData*> slots;
    std::map<std::string, SkinData*> skins;
    std::map<std::string, AnimationData*> animations;
    std::vector<ConstraintData*> constraints;  // in the order they apply
    SkinData* defaultSkin = nullptr;
    AnimationData* defaultAnimation = nullptr;
    DragonBonesData* parent = nullptr;
    UserData* userData = nullptr;

    ArmatureData() = default;
    ~ArmatureData() override { _onClear(); }
    void _onClear() override;

    // Orders the bones so that every parent comes before its children.
    void sortBones();
    // The rate is in frames per second and is handed on to the animations present at the time of
    // the call.
    void cacheFrames(unsigned frameRate);

    // The add methods take ownership. A bone, slot, skin or animation whose name is taken goes
    // straight back to its pool, so the caller must not go on using the pointer without looking
    // the name up.
    void addBone(BoneData* value);
    void addSlot(SlotData* value);
    void addSkin(SkinData* value);
    void addAnimation(AnimationData* value);
    void addAction(ActionData* value, bool isDefault);
    void addConstraint(ConstraintData* value);

    BoneData* getBone(const std::string& boneName) const;
    SlotData* getSlot(const std::string& slotName) const;
    SkinData* getSkin(const std::string& skinName) const;
    MeshDisplayData* getMesh(const std::string& skinName, const std::string& slotName, const std::string& meshName) const;
    AnimationData* getAnimation(const std::string& animationName) const;
    // The index of a bone in sortedBones, or -1.
    int getBoneIndex(const BoneData* bone) const;

    int getType() const { return static_cast<int>(type); }
    void setType(int value) { type = static_cast<ArmatureType>(value); }
    // Points at the member itself, so the caller can fill in the box through it.
    Rectangle* getAABB() { return &aabb; }
    const std::vector<std::string>& getAnimationNames() const { return animationNames; }
    SkinData* getDefaultSkin() const { return defaultSkin; }
    void setDefaultSkin(SkinData* value) { defaultSkin = value; }
    AnimationData* getDefaultAnimation() const { return defaultAnimation; }
    void setDefaultAnimation(AnimationData* value) { defaultAnimation = value; }
    DragonBonesData* getParent() const { return parent; }
    void setParent(DragonBonesData* value) { parent = value; }
};

}  // namespace dragonBones
