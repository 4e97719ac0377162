// The posed-armature classes of the DragonBones unit: armatures and their data, bones, slots and the bone, slot
// and skin data they are made from.

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/auto/jsb_dragonbones_classes.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"

namespace jsb::dragonbones_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using namespace dragonBones; // NOLINT(google-build-using-namespace): the runtime's class names are the rows' words

// ---- armatures ------------------------------------------------------------------------------------------------

void addBone(Armature *a, Bone *bone) {
    if (bone) a->_addBone(bone);
}
void addSlot(Armature *a, Slot *slot) {
    if (slot) a->_addSlot(slot);
}
void invalidUpdate2(Armature *a, std::string name, bool slots) { a->invalidUpdate(name, slots); }
void invalidUpdate1(Armature *a, std::string name) { a->invalidUpdate(name, false); }
void invalidUpdate0(Armature *a) { a->invalidUpdate("", false); }
// The proxy is a base part of the engine's display: script sees the whole display, under its own class.
QZArmatureDisplay *armatureProxy(Armature *a) { return dynamic_cast<QZArmatureDisplay *>(a->getProxy()); }

constexpr Row kInvalidUpdateForms[] = {
    JSB_FORM_ON(0, &invalidUpdate2),
    JSB_FORM_ON(1, &invalidUpdate1),
    JSB_FORM_ON(2, &invalidUpdate0),
};
constexpr Row kArmatureRows[] = {
    /// Whether a child armature plays the animation of the same name as its parent's current one.
    JSB_ACCESSOR(inheritAnimation, &Armature::inheritAnimation),
    /// A word of the game's own kept with the armature: a number, or an object stored as its native address.
    JSB_ACCESSOR_AS(userData, UserWord, &Armature::userData),
    /// The frame index into the animations' cached poses, or -1 when poses are not cached.
    JSB_ACCESSOR(_cacheFrameIndex, &Armature::_cacheFrameIndex),
    /// The data the armature was built from.
    JSB_ACCESSOR(_armatureData, &Armature::_armatureData),
    /// The slot of the parent armature holding this one as its child armature, or null for a top armature.
    JSB_ACCESSOR(_parent, &Armature::_parent),
    /// The atlas whose textures replace the armature's own, or null.
    JSB_ACCESSOR(_replaceTextureAtlasData, &Armature::_replaceTextureAtlasData),
    /// Appends a bone to the armature's bone list (used while building it); null is ignored.
    JSB_METHOD_ON(_addBone, &addBone),
    /// Appends a slot to the armature's slot list (used while building it); null is ignored.
    JSB_METHOD_ON(_addSlot, &addSlot),
    /// Queues an action event for the next advance, once; true appends it, false puts it first.
    JSB_METHOD(_bufferAction, &Armature::_bufferAction),
    /// Sends the armature back to its pool on the runtime's next step and takes it off its clock now.
    JSB_METHOD(dispose, &Armature::dispose),
    /// Advances the armature's animation by the given seconds and updates its bones and slots.
    JSB_METHOD(advanceTime, &Armature::advanceTime),
    /// Renders the armature through its display.
    JSB_METHOD(render, &Armature::render),
    /// Marks the named bone (every bone when missing or empty) for update; true updates its slots' displays too.
    JSB_OVERLOADS(invalidUpdate, kInvalidUpdateForms),
    /// The topmost slot whose bounding box contains the point (x, y) in the armature's space, or null.
    JSB_METHOD(containsPoint, &Armature::containsPoint),
    /// The bone of the given name, or null.
    JSB_METHOD(getBone, &Armature::getBone),
    /// The slot of the given name, or null.
    JSB_METHOD(getSlot, &Armature::getSlot),
    /// Whether the armature is mirrored left to right.
    JSB_METHOD(getFlipX, &Armature::getFlipX),
    /// Mirrors the armature left to right, or back.
    JSB_METHOD(setFlipX, &Armature::setFlipX),
    /// Whether the armature is mirrored top to bottom.
    JSB_METHOD(getFlipY, &Armature::getFlipY),
    /// Mirrors the armature top to bottom, or back.
    JSB_METHOD(setFlipY, &Armature::setFlipY),
    /// The frame rate at which animation poses are cached, or 0 when they are not cached.
    JSB_METHOD(getCacheFrameRate, &Armature::getCacheFrameRate),
    /// Caches the animations' poses at the given frame rate (0 stops caching), trading memory for time.
    JSB_METHOD(setCacheFrameRate, &Armature::setCacheFrameRate),
    /// The name of the armature, from its data.
    JSB_METHOD_ON(getName, &nameOf<Armature>),
    /// The data the armature was built from.
    JSB_METHOD(getArmatureData, &Armature::getArmatureData),
    /// The animation controller that plays the armature's animations.
    JSB_METHOD(getAnimation, &Armature::getAnimation),
    /// The display that shows the armature, or null.
    JSB_METHOD_ON(getProxy, &armatureProxy),
    /// The display that dispatches the armature's events (the one that shows it), or null.
    JSB_METHOD_ON(getEventDispatcher, &armatureProxy),
    /// The clock that advances the armature, or null.
    JSB_METHOD(getClock, &Armature::getClock),
    /// Puts the armature and its child armatures on a clock, off the previous one; null takes them off.
    JSB_METHOD(setClock, &Armature::setClock),
    /// The slot of the parent armature holding this one as its child armature, or null.
    JSB_METHOD(getParent, &Armature::getParent),
};

const void *meshOf(ArmatureData *data, std::string skin, std::string slot, std::string display) {
    return data->getMesh(skin, slot, display);
}
std::vector<std::string> armatureAnimationNames(ArmatureData *data) { return data->getAnimationNames(); }

constexpr Row kArmatureDataRows[] = {
    /// The frame rate of the armature's animations, in frames per second.
    JSB_ACCESSOR(frameRate, &ArmatureData::frameRate),
    /// The armature's name in its skeleton data.
    JSB_ACCESSOR(name, &ArmatureData::name),
    /// Orders the bones so that every parent comes before its children.
    JSB_METHOD(sortBones, &ArmatureData::sortBones),
    /// The bone data of the given name, or null.
    JSB_METHOD(getBone, &ArmatureData::getBone),
    /// The slot data of the given name, or null.
    JSB_METHOD(getSlot, &ArmatureData::getSlot),
    /// The skin of the given name, or null.
    JSB_METHOD(getSkin, &ArmatureData::getSkin),
    /// The animation data of the given name, or null.
    JSB_METHOD(getAnimation, &ArmatureData::getAnimation),
    /// The mesh display of the given skin, slot and display names, or null.
    JSB_METHOD_ON_AS(getMesh, Unclassed, &meshOf),
    /// The armature's kind: 0 armature, 1 movie clip, 2 stage.
    JSB_METHOD(getType, &ArmatureData::getType),
    /// Sets the armature's kind: 0 armature, 1 movie clip, 2 stage.
    JSB_METHOD(setType, &ArmatureData::setType),
    /// The armature's bounding rectangle in its own space, a view that stays with the data.
    JSB_VIEW_METHOD(getAABB, &ArmatureData::getAABB),
    /// The names of the armature's animations, in the data's order.
    JSB_METHOD_ON(getAnimationNames, &armatureAnimationNames),
    /// The skin used when none is named, or null.
    JSB_METHOD(getDefaultSkin, &ArmatureData::getDefaultSkin),
    /// Sets the skin used when none is named.
    JSB_METHOD(setDefaultSkin, &ArmatureData::setDefaultSkin),
    /// The animation played when none is named, or null.
    JSB_METHOD(getDefaultAnimation, &ArmatureData::getDefaultAnimation),
    /// Sets the animation played when none is named.
    JSB_METHOD(setDefaultAnimation, &ArmatureData::setDefaultAnimation),
    /// The skeleton data the armature belongs to, or null.
    JSB_METHOD(getParent, &ArmatureData::getParent),
    /// Sets the skeleton data the armature belongs to.
    JSB_METHOD(setParent, &ArmatureData::setParent),
};

// ---- bones ----------------------------------------------------------------------------------------------------

// Strictly below: a bone does not contain itself.
bool boneContains(Bone *bone, Bone *other) { return other != nullptr && other != bone && bone->contains(other); }

constexpr Row kBoneRows[] = {
    /// How the animation's pose combines with the bone's own: 0 none, 1 added (default), 2 replacing it.
    JSB_ACCESSOR_AS(offsetMode, As<int32_t>, &Bone::offsetMode),
    /// The pose the animation sets, relative to the origin: added translation and angles, multiplied scale.
    JSB_ACCESSOR(animationPose, &Bone::animationPose),
    /// Whether the bone's own transform changed since its last update.
    JSB_ACCESSOR(_transformDirty, &Bone::_transformDirty),
    /// Whether the bone's children must recompute their transforms.
    JSB_ACCESSOR(_childrenTransformDirty, &Bone::_childrenTransformDirty),
    /// Whether a constraint such as inverse kinematics acts on the bone.
    JSB_ACCESSOR(_hasConstraint, &Bone::_hasConstraint),
    /// The blend state gathering the weights of the animation states that pose the bone this frame.
    JSB_ACCESSOR(_blendState, &Bone::_blendState),
    /// The data the bone was made from.
    JSB_ACCESSOR(_boneData, &Bone::_boneData),
    /// Sets the bone up for its data and joins the given armature's bone list.
    JSB_METHOD(init, &Bone::init),
    /// Recomputes the bone's global matrix for the given cache frame index (-1 without cache) when it changed.
    JSB_METHOD(update, &Bone::update),
    /// Recomputes the bone's global matrix after a constraint moved it.
    JSB_METHOD(updateByConstraint, &Bone::updateByConstraint),
    /// Marks the bone for update on the next advance.
    JSB_METHOD(invalidUpdate, &Bone::invalidUpdate),
    /// Whether the given bone lies below this bone; false for the bone itself and for null.
    JSB_METHOD_ON(contains, &boneContains),
    /// The data the bone was made from.
    JSB_METHOD(getBoneData, &Bone::getBoneData),
    /// Whether the bone's slots show.
    JSB_METHOD(getVisible, &Bone::getVisible),
    /// Shows or hides every slot the bone holds.
    JSB_METHOD(setVisible, &Bone::setVisible),
    /// The bone's name, from its data.
    JSB_METHOD_ON(getName, &nameOf<Bone>),
    /// The parent bone, or null for a root bone.
    JSB_METHOD(getParent, &Bone::getParent),
    /// How the animation's pose combines with the bone's own: 0 none, 1 added, 2 replacing it.
    JSB_METHOD(getOffsetMode, &Bone::getOffsetMode),
    /// Sets how the animation's pose combines with the bone's own: 0 none, 1 added, 2 replacing it.
    JSB_METHOD(setOffsetMode, &Bone::setOffsetMode),
};

constexpr Row kBoneDataRows[] = {
    /// The bone's length in the data's units.
    JSB_ACCESSOR(length, &BoneData::length),
    /// The bone's name in its armature.
    JSB_ACCESSOR(name, &BoneData::name),
    /// The parent bone's data, or null for a root bone.
    JSB_ACCESSOR(parent, &BoneData::parent),
    /// The bone's setup transform relative to its parent, a view that stays with the data.
    JSB_VIEW_METHOD(getTransfrom, &BoneData::getTransfrom),
    /// The parent bone's data, or null for a root bone.
    JSB_METHOD(getParent, &BoneData::getParent),
    /// Sets the parent bone's data.
    JSB_METHOD(setParent, &BoneData::setParent),
};

// ---- slots ----------------------------------------------------------------------------------------------------

std::vector<DisplayData *> rawDisplayDatas(Slot *slot) { return slot->getRawDisplayDatas(); }
const void *boundingBoxOf(Slot *slot) { return slot->getBoundingBoxData(); }
void updateSlotColor(Slot *slot) { slot->_updateColor(); }

constexpr Row kSlotRows[] = {
    /// The name of the animation whose display frames alone switch this slot's display; empty lets any do so.
    JSB_ACCESSOR(displayController, &Slot::displayController),
    /// The slot's place in the armature's draw order, lower first.
    JSB_ACCESSOR(_zOrder, &Slot::_zOrder),
    /// Marks the slot's colour for the display's next update.
    JSB_METHOD_ON(_updateColor, &updateSlotColor),
    /// Moves the slot to the given place in the draw order, sorted again before the next slot update.
    JSB_METHOD(_setZorder, &Slot::_setZorder),
    /// Updates the slot's display, mesh, transform and colour for the given cache frame index (-1 without cache).
    JSB_METHOD(update, &Slot::update),
    /// Recomputes the slot's transform and global matrix from its parent bone.
    JSB_METHOD(updateTransformAndMatrix, &Slot::updateTransformAndMatrix),
    /// Whether the point (x, y) in the armature's space lies inside the slot's bounding box.
    JSB_METHOD(containsPoint, &Slot::containsPoint),
    /// Marks the slot's display and transform for update on the next advance.
    JSB_METHOD(invalidUpdate, &Slot::invalidUpdate),
    /// Whether the slot's display shows.
    JSB_METHOD(getVisible, &Slot::getVisible),
    /// Shows or hides the slot's display.
    JSB_METHOD(setVisible, &Slot::setVisible),
    /// The index of the display the slot shows among its displays, or -1 for none.
    JSB_METHOD(getDisplayIndex, &Slot::getDisplayIndex),
    /// Shows the display of the given index among the slot's displays; -1 shows none.
    JSB_METHOD(setDisplayIndex, &Slot::setDisplayIndex),
    /// The slot's name, from its data.
    JSB_METHOD_ON(getName, &nameOf<Slot>),
    /// The display data of the slot's skin, one per display index.
    JSB_METHOD_ON_AS(getRawDisplayDatas, Unclassed, &rawDisplayDatas),
    /// The data the slot was made from.
    JSB_METHOD(getSlotData, &Slot::getSlotData),
    /// The bounding box data of the slot's current display, or null.
    JSB_METHOD_ON_AS(getBoundingBoxData, Unclassed, &boundingBoxOf),
    /// The child armature the slot shows, or null.
    JSB_METHOD(getChildArmature, &Slot::getChildArmature),
    /// Shows the given armature as the slot's child armature; null removes it.
    JSB_METHOD(setChildArmature, &Slot::setChildArmature),
    /// The bone that places the slot.
    JSB_METHOD(getParent, &Slot::getParent),
};

constexpr Row kSlotDataRows[] = {
    /// The blend mode of the slot's display: 0 normal, 1 add, and so on.
    JSB_ACCESSOR_AS(blendMode, As<int32_t>, &SlotData::blendMode),
    /// The index of the display shown in the setup pose; -1 for none.
    JSB_ACCESSOR(displayIndex, &SlotData::displayIndex),
    /// The slot's place in the setup draw order.
    JSB_ACCESSOR(zOrder, &SlotData::zOrder),
    /// The slot's name in its armature.
    JSB_ACCESSOR(name, &SlotData::name),
    /// The data of the bone that places the slot.
    JSB_ACCESSOR(parent, &SlotData::parent),
    /// The blend mode of the slot's display: 0 normal, 1 add, and so on.
    JSB_METHOD(getBlendMode, &SlotData::getBlendMode),
    /// Sets the blend mode of the slot's display.
    JSB_METHOD(setBlendMode, &SlotData::setBlendMode),
    /// The data of the bone that places the slot.
    JSB_METHOD(getParent, &SlotData::getParent),
    /// Sets the data of the bone that places the slot.
    JSB_METHOD(setParent, &SlotData::setParent),
};

constexpr Row kSkinDataRows[] = {
    /// The skin's name in its armature.
    JSB_ACCESSOR(name, &SkinData::name),
};

} // namespace

DRAGONBONES_CLASS(Armature, nullptr, kArmatureRows, kBaseObject);
DRAGONBONES_CLASS(ArmatureData, nullptr, kArmatureDataRows, kBaseObject);
DRAGONBONES_CLASS(Bone, nullptr, kBoneRows, kTransformObject);
DRAGONBONES_CLASS(BoneData, nullptr, kBoneDataRows, kBaseObject);
DRAGONBONES_CLASS(Slot, nullptr, kSlotRows, kTransformObject);
DRAGONBONES_CLASS(SlotData, nullptr, kSlotDataRows, kBaseObject);
DRAGONBONES_CLASS(SkinData, nullptr, kSkinDataRows, kBaseObject);

} // namespace jsb::dragonbones_unit
