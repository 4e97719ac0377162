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
std::string armatureName(Armature *a) { return a->getName(); }
// The proxy is a base part of the engine's display: script sees the whole display, under its own class.
QZArmatureDisplay *armatureProxy(Armature *a) { return dynamic_cast<QZArmatureDisplay *>(a->getProxy()); }

constexpr Row kInvalidUpdateForms[] = {
    JSB_FORM_ON(0, &invalidUpdate2),
    JSB_FORM_ON(1, &invalidUpdate1),
    JSB_FORM_ON(2, &invalidUpdate0),
};
constexpr Row kArmatureRows[] = {
    JSB_ACCESSOR(inheritAnimation, &Armature::inheritAnimation),
    JSB_ACCESSOR_AS(userData, UserWord, &Armature::userData),
    JSB_ACCESSOR(_cacheFrameIndex, &Armature::_cacheFrameIndex),
    JSB_ACCESSOR(_armatureData, &Armature::_armatureData),
    JSB_ACCESSOR(_parent, &Armature::_parent),
    JSB_ACCESSOR(_replaceTextureAtlasData, &Armature::_replaceTextureAtlasData),
    JSB_METHOD_ON(_addBone, &addBone),
    JSB_METHOD_ON(_addSlot, &addSlot),
    JSB_METHOD(_bufferAction, &Armature::_bufferAction),
    JSB_METHOD(dispose, &Armature::dispose),
    JSB_METHOD(advanceTime, &Armature::advanceTime),
    JSB_METHOD(render, &Armature::render),
    JSB_OVERLOADS(invalidUpdate, kInvalidUpdateForms),
    JSB_METHOD(containsPoint, &Armature::containsPoint),
    JSB_METHOD(getBone, &Armature::getBone),
    JSB_METHOD(getSlot, &Armature::getSlot),
    JSB_METHOD(getFlipX, &Armature::getFlipX),
    JSB_METHOD(setFlipX, &Armature::setFlipX),
    JSB_METHOD(getFlipY, &Armature::getFlipY),
    JSB_METHOD(setFlipY, &Armature::setFlipY),
    JSB_METHOD(getCacheFrameRate, &Armature::getCacheFrameRate),
    JSB_METHOD(setCacheFrameRate, &Armature::setCacheFrameRate),
    JSB_METHOD_ON(getName, &armatureName),
    JSB_METHOD(getArmatureData, &Armature::getArmatureData),
    JSB_METHOD(getAnimation, &Armature::getAnimation),
    JSB_METHOD_ON(getProxy, &armatureProxy),
    JSB_METHOD_ON(getEventDispatcher, &armatureProxy),
    JSB_METHOD(getClock, &Armature::getClock),
    JSB_METHOD(setClock, &Armature::setClock),
    JSB_METHOD(getParent, &Armature::getParent),
};

const void *meshOf(ArmatureData *data, std::string skin, std::string slot, std::string display) {
    return data->getMesh(skin, slot, display);
}
std::vector<std::string> armatureAnimationNames(ArmatureData *data) { return data->getAnimationNames(); }

constexpr Row kArmatureDataRows[] = {
    JSB_ACCESSOR(frameRate, &ArmatureData::frameRate),
    JSB_ACCESSOR(name, &ArmatureData::name),
    JSB_METHOD(sortBones, &ArmatureData::sortBones),
    JSB_METHOD(getBone, &ArmatureData::getBone),
    JSB_METHOD(getSlot, &ArmatureData::getSlot),
    JSB_METHOD(getSkin, &ArmatureData::getSkin),
    JSB_METHOD(getAnimation, &ArmatureData::getAnimation),
    JSB_METHOD_ON_AS(getMesh, Unclassed, &meshOf),
    JSB_METHOD(getType, &ArmatureData::getType),
    JSB_METHOD(setType, &ArmatureData::setType),
    JSB_VIEW_METHOD(getAABB, &ArmatureData::getAABB),
    JSB_METHOD_ON(getAnimationNames, &armatureAnimationNames),
    JSB_METHOD(getDefaultSkin, &ArmatureData::getDefaultSkin),
    JSB_METHOD(setDefaultSkin, &ArmatureData::setDefaultSkin),
    JSB_METHOD(getDefaultAnimation, &ArmatureData::getDefaultAnimation),
    JSB_METHOD(setDefaultAnimation, &ArmatureData::setDefaultAnimation),
    JSB_METHOD(getParent, &ArmatureData::getParent),
    JSB_METHOD(setParent, &ArmatureData::setParent),
};

// ---- bones ----------------------------------------------------------------------------------------------------

// Strictly below: a bone does not contain itself.
bool boneContains(Bone *bone, Bone *other) { return other != nullptr && other != bone && bone->contains(other); }
std::string boneName(Bone *bone) { return bone->getName(); }

constexpr Row kBoneRows[] = {
    JSB_ACCESSOR_AS(offsetMode, As<int32_t>, &Bone::offsetMode),
    JSB_ACCESSOR(animationPose, &Bone::animationPose),
    JSB_ACCESSOR(_transformDirty, &Bone::_transformDirty),
    JSB_ACCESSOR(_childrenTransformDirty, &Bone::_childrenTransformDirty),
    JSB_ACCESSOR(_hasConstraint, &Bone::_hasConstraint),
    JSB_ACCESSOR(_blendState, &Bone::_blendState),
    JSB_ACCESSOR(_boneData, &Bone::_boneData),
    JSB_METHOD(init, &Bone::init),
    JSB_METHOD(update, &Bone::update),
    JSB_METHOD(updateByConstraint, &Bone::updateByConstraint),
    JSB_METHOD(invalidUpdate, &Bone::invalidUpdate),
    JSB_METHOD_ON(contains, &boneContains),
    JSB_METHOD(getBoneData, &Bone::getBoneData),
    JSB_METHOD(getVisible, &Bone::getVisible),
    JSB_METHOD(setVisible, &Bone::setVisible),
    JSB_METHOD_ON(getName, &boneName),
    JSB_METHOD(getParent, &Bone::getParent),
    JSB_METHOD(getOffsetMode, &Bone::getOffsetMode),
    JSB_METHOD(setOffsetMode, &Bone::setOffsetMode),
};

constexpr Row kBoneDataRows[] = {
    JSB_ACCESSOR(length, &BoneData::length),
    JSB_ACCESSOR(name, &BoneData::name),
    JSB_ACCESSOR(parent, &BoneData::parent),
    JSB_VIEW_METHOD(getTransfrom, &BoneData::getTransfrom),
    JSB_METHOD(getParent, &BoneData::getParent),
    JSB_METHOD(setParent, &BoneData::setParent),
};

// ---- slots ----------------------------------------------------------------------------------------------------

std::string slotName(Slot *slot) { return slot->getName(); }
std::vector<DisplayData *> rawDisplayDatas(Slot *slot) { return slot->getRawDisplayDatas(); }
const void *boundingBoxOf(Slot *slot) { return slot->getBoundingBoxData(); }
void updateSlotColor(Slot *slot) { slot->_updateColor(); }

constexpr Row kSlotRows[] = {
    JSB_ACCESSOR(displayController, &Slot::displayController),
    JSB_ACCESSOR(_zOrder, &Slot::_zOrder),
    JSB_METHOD_ON(_updateColor, &updateSlotColor),
    JSB_METHOD(_setZorder, &Slot::_setZorder),
    JSB_METHOD(update, &Slot::update),
    JSB_METHOD(updateTransformAndMatrix, &Slot::updateTransformAndMatrix),
    JSB_METHOD(containsPoint, &Slot::containsPoint),
    JSB_METHOD(invalidUpdate, &Slot::invalidUpdate),
    JSB_METHOD(getVisible, &Slot::getVisible),
    JSB_METHOD(setVisible, &Slot::setVisible),
    JSB_METHOD(getDisplayIndex, &Slot::getDisplayIndex),
    JSB_METHOD(setDisplayIndex, &Slot::setDisplayIndex),
    JSB_METHOD_ON(getName, &slotName),
    JSB_METHOD_ON_AS(getRawDisplayDatas, Unclassed, &rawDisplayDatas),
    JSB_METHOD(getSlotData, &Slot::getSlotData),
    JSB_METHOD_ON_AS(getBoundingBoxData, Unclassed, &boundingBoxOf),
    JSB_METHOD(getChildArmature, &Slot::getChildArmature),
    JSB_METHOD(setChildArmature, &Slot::setChildArmature),
    JSB_METHOD(getParent, &Slot::getParent),
};

constexpr Row kSlotDataRows[] = {
    JSB_ACCESSOR_AS(blendMode, As<int32_t>, &SlotData::blendMode),
    JSB_ACCESSOR(displayIndex, &SlotData::displayIndex),
    JSB_ACCESSOR(zOrder, &SlotData::zOrder),
    JSB_ACCESSOR(name, &SlotData::name),
    JSB_ACCESSOR(parent, &SlotData::parent),
    JSB_METHOD(getBlendMode, &SlotData::getBlendMode),
    JSB_METHOD(setBlendMode, &SlotData::setBlendMode),
    JSB_METHOD(getParent, &SlotData::getParent),
    JSB_METHOD(setParent, &SlotData::setParent),
};

constexpr Row kSkinDataRows[] = {
    JSB_ACCESSOR(name, &SkinData::name),
};

} // namespace

extern constinit const kit::ClassDef kDefArmature =
    kit::classOf<Armature>("Armature", "Armature", nullptr, kArmatureRows, kBaseObject);
extern constinit const kit::ClassDef kDefArmatureData =
    kit::classOf<ArmatureData>("ArmatureData", "ArmatureData", nullptr, kArmatureDataRows, kBaseObject);
extern constinit const kit::ClassDef kDefBone = kit::classOf<Bone>("Bone", "Bone", nullptr, kBoneRows, kTransformObject);
extern constinit const kit::ClassDef kDefBoneData =
    kit::classOf<BoneData>("BoneData", "BoneData", nullptr, kBoneDataRows, kBaseObject);
extern constinit const kit::ClassDef kDefSlot = kit::classOf<Slot>("Slot", "Slot", nullptr, kSlotRows, kTransformObject);
extern constinit const kit::ClassDef kDefSlotData =
    kit::classOf<SlotData>("SlotData", "SlotData", nullptr, kSlotDataRows, kBaseObject);
extern constinit const kit::ClassDef kDefSkinData =
    kit::classOf<SkinData>("SkinData", "SkinData", nullptr, kSkinDataRows, kBaseObject);

} // namespace jsb::dragonbones_unit
