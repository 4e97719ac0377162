// The posed-skeleton classes of the Spine unit: skeletons and their data, bones, slots, skins with their
// attachment map, the constraints with their data, the bounds and the binary reader.

#include "bindings/auto/jsb_spine_3_8_auto.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "bindings/auto/jsb_spine_classes.h"

namespace jsb::spine_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms
using spine::Skin;
using AttachmentMap = spine::Skin::AttachmentMap;
using Entry = spine::Skin::AttachmentMap::Entry;
using Entries = spine::Skin::AttachmentMap::Entries;

// ---- factories for constructors whose native arguments are references ---------------------------------------

// What script makes keeps what it was made over: the runtime objects refer to them for as long as they live.
template <typename T>
T *madeOver(T *made, std::initializer_list<spine::SpineObject *> over) {
    holdMadeOver(made, over);
    return made;
}
spine::Bone *makeBone(spine::BoneData &data, spine::Skeleton &skeleton, spine::Bone *parent) {
    return madeOver(new spine::Bone(data, skeleton, parent), {&data, &skeleton, parent});
}
spine::SlotData *makeSlotData(int32_t index, spine::String name, spine::BoneData &bone) {
    return madeOver(new spine::SlotData(index, name, bone), {&bone});
}
spine::Slot *makeSlot(spine::SlotData &data, spine::Bone &bone) {
    return madeOver(new spine::Slot(data, bone), {&data, &bone});
}
spine::IkConstraint *makeIk(spine::IkConstraintData &data, spine::Skeleton &skeleton) {
    return madeOver(new spine::IkConstraint(data, skeleton), {&data, &skeleton});
}
spine::PathConstraint *makePath(spine::PathConstraintData &data, spine::Skeleton &skeleton) {
    return madeOver(new spine::PathConstraint(data, skeleton), {&data, &skeleton});
}
spine::TransformConstraint *makeTransform(spine::TransformConstraintData &data, spine::Skeleton &skeleton) {
    return madeOver(new spine::TransformConstraint(data, skeleton), {&data, &skeleton});
}
Entry *makeEntry(double slotIndex, spine::String name, spine::Attachment *attachment) {
    return new Entry(static_cast<size_t>(slotIndex), name, attachment);
}
// A skeleton poses its data: none is refused.
spine::Skeleton *makeSkeleton(spine::SkeletonData *data) {
    return data ? madeOver(new spine::Skeleton(data), {data}) : nullptr;
}
// The reader gets the runtime's attachment loader for the atlas.
spine::SkeletonBinary *makeBinary(spine::Atlas *atlas) { return madeOver(new spine::SkeletonBinary(atlas), {atlas}); }

// ---- adapters over members the rows cannot reach as they are -------------------------------------------------

void ikApplyOne(spine::IkConstraint *, spine::Bone &bone, float x, float y, bool compress, bool stretch, bool uniform,
                float alpha) {
    spine::IkConstraint::apply(bone, x, y, compress, stretch, uniform, alpha);
}
void ikApplyTwo(spine::IkConstraint *, spine::Bone &parent, spine::Bone &child, float x, float y, int32_t bend,
                bool stretch, float softness, float alpha) {
    spine::IkConstraint::apply(parent, child, x, y, bend, stretch, softness, alpha);
}
void updateWorldTransformWith(spine::Bone *bone, float x, float y, float rotation, float scaleX, float scaleY,
                              float shearX, float shearY) {
    bone->updateWorldTransform(x, y, rotation, scaleX, scaleY, shearX, shearY);
}
spine::Bone *ikTarget(spine::IkConstraint *c) { return c->getTarget(); }
spine::SlotData *pathDataTarget(spine::PathConstraintData *d) { return d->getTarget(); }
spine::Slot *pathTarget(spine::PathConstraint *c) { return c->getTarget(); }
spine::Bone *transformTarget(spine::TransformConstraint *c) { return c->getTarget(); }
bool boneActive(spine::Bone *bone) { return bone->isActive(); }
void setBoneActive(spine::Bone *bone, bool active) { bone->setActive(active); }
bool ikActive(spine::IkConstraint *c) { return c->isActive(); }
void setIkActive(spine::IkConstraint *c, bool active) { c->setActive(active); }
bool pathActive(spine::PathConstraint *c) { return c->isActive(); }
void setPathActive(spine::PathConstraint *c, bool active) { c->setActive(active); }
bool transformActive(spine::TransformConstraint *c) { return c->isActive(); }
void setTransformActive(spine::TransformConstraint *c, bool active) { c->setActive(active); }
spine::Skin *skeletonSkin(spine::Skeleton *skeleton) { return skeleton->getSkin(); }
void setSkeletonSkin(spine::Skeleton *skeleton, spine::Skin *skin) { skeleton->setSkin(skin); }
void setSkinByName(spine::Skeleton *skeleton, spine::String name) { skeleton->setSkin(name); }
spine::Attachment *attachmentByName(spine::Skeleton *skeleton, std::string slot, std::string name) {
    return skeleton->getAttachment(spine::String(slot.c_str()), spine::String(name.c_str()));
}
// Before a skin's attachments change (its buckets may move), the views of its entries are detached.
void detachEntryViews(void *skin);
void detachAllEntryViews();
// Whether `entry` is one of a skin's own entries whose view script was given.
bool isSkinEntry(void *entry);

// A skin keeps (and deletes) what it is given: a script-made attachment it took is no longer the script's.
void setSkinAttachment(Skin *skin, size_t slotIndex, const spine::String &name, spine::Attachment *attachment) {
    detachEntryViews(skin);
    skin->setAttachment(slotIndex, name, attachment);
    if (attachment && skin->getAttachment(slotIndex, name) == attachment) handOverToRuntime(attachment);
}
// A map's skin is not known from the map: every skin's entry views go.
void putAttachment(AttachmentMap *map, size_t slotIndex, const spine::String &name, spine::Attachment *attachment) {
    detachAllEntryViews();
    map->put(slotIndex, name, attachment);
    if (attachment && map->get(slotIndex, name) == attachment) handOverToRuntime(attachment);
}
spine::Attachment *slotAttachment(spine::Slot *slot) { return slot->getAttachment(); }
void setSlotAttachmentFromScript(spine::Slot *slot, spine::Attachment *attachment) {
    jsb::setSlotAttachment(slot, attachment);
}
void removeMapAttachment(AttachmentMap *map, size_t slotIndex, const spine::String &name) {
    detachAllEntryViews();
    map->remove(slotIndex, name);
}
void removeSkinAttachment(Skin *skin, size_t slotIndex, const spine::String &name) {
    detachEntryViews(skin);
    skin->removeAttachment(slotIndex, name);
}
void addSkin(Skin *skin, Skin *other) {
    if (!other) return;
    detachEntryViews(skin);
    skin->addSkin(other);
}
void copySkin(Skin *skin, Skin *other) {
    if (!other) return;
    detachEntryViews(skin);
    skin->copySkin(other);
}
size_t entrySlotIndex(Entry *entry) { return entry->_slotIndex; }
void setEntrySlotIndex(Entry *entry, int64_t index) { entry->_slotIndex = static_cast<size_t>(index); }
const spine::String &entryName(Entry *entry) { return entry->_name; }
void setEntryName(Entry *entry, spine::String name) { entry->_name = name; }
spine::Attachment *entryAttachment(Entry *entry) { return entry->_attachment; }
// A skin's entry holds a reference on its attachment, as the map's put takes one: the new one is taken (a
// script-made one becomes the skin's), the old one given back and deleted when nothing else holds it. An entry
// script made on its own owns nothing.
void setEntryAttachment(Entry *entry, spine::Attachment *attachment) {
    if (!isSkinEntry(entry) || attachment == entry->_attachment) {
        entry->_attachment = attachment;
        return;
    }
    spine::Attachment *old = entry->_attachment;
    if (attachment) attachment->reference();
    entry->_attachment = attachment;
    if (attachment) handOverToRuntime(attachment);
    if (old) {
        old->dereference();
        if (old->getRefCount() <= 0) delete old;
    }
}
Entry *entriesNext(Entries *entries) { return &entries->next(); }
bool entriesHasNext(Entries *entries) { return entries->hasNext(); }
int32_t polygonCount(spine::Polygon *polygon) { return polygon->_count; }
void setPolygonCount(spine::Polygon *polygon, int32_t count) { polygon->_count = count; }
void boundsUpdate(spine::SkeletonBounds *bounds, spine::Skeleton *skeleton, bool updateBox) {
    if (skeleton) bounds->update(*skeleton, updateBox);
}
bool aabbIntersectsSkeleton(spine::SkeletonBounds *bounds, spine::SkeletonBounds *other) {
    return other && bounds->aabbIntersectsSkeleton(*other);
}
spine::SkeletonData *readBinaryFile(spine::SkeletonBinary *reader, spine::String path) {
    return reader->readSkeletonDataFile(path);
}

// The bytes of a typed array, an ArrayBuffer or an array of numbers.
spine::SkeletonData *readBinaryData(spine::SkeletonBinary *reader, std::vector<unsigned char> bytes) {
    return reader->readSkeletonData(bytes.data(), static_cast<int>(bytes.size()));
}

using FindInPolygon = bool (spine::SkeletonBounds::*)(spine::Polygon *, float, float);
using FindBox = spine::BoundingBoxAttachment *(spine::SkeletonBounds::*)(float, float);
using SegmentBox = spine::BoundingBoxAttachment *(spine::SkeletonBounds::*)(float, float, float, float);
using SegmentInPolygon = bool (spine::SkeletonBounds::*)(spine::Polygon *, float, float, float, float);
using AttachmentBySlotName = spine::Attachment *(spine::Skeleton::*)(const spine::String &, const spine::String &);
using AttachmentBySlotIndex = spine::Attachment *(spine::Skeleton::*)(int, const spine::String &);

// ---- bones ----------------------------------------------------------------------------------------------------

constexpr Row kBoneDataForms[] = {
    JSB_NEW(0, spine::BoneData, int32_t, spine::String),
    JSB_NEW(1, spine::BoneData, int32_t, spine::String, spine::BoneData *),
};
constexpr Row kBoneDataNew = JSB_CONSTRUCTORS(kBoneDataForms);
constexpr Row kBoneDataRows[] = {
    JSB_GETTER(index, &spine::BoneData::getIndex),
    JSB_GETTER(name, &spine::BoneData::getName),
    JSB_GETTER(parent, &spine::BoneData::getParent),
    JSB_PROPERTY(length, &spine::BoneData::getLength, &spine::BoneData::setLength),
    JSB_PROPERTY(x, &spine::BoneData::getX, &spine::BoneData::setX),
    JSB_PROPERTY(y, &spine::BoneData::getY, &spine::BoneData::setY),
    JSB_PROPERTY(rotation, &spine::BoneData::getRotation, &spine::BoneData::setRotation),
    JSB_PROPERTY(scaleX, &spine::BoneData::getScaleX, &spine::BoneData::setScaleX),
    JSB_PROPERTY(scaleY, &spine::BoneData::getScaleY, &spine::BoneData::setScaleY),
    JSB_PROPERTY(shearX, &spine::BoneData::getShearX, &spine::BoneData::setShearX),
    JSB_PROPERTY(shearY, &spine::BoneData::getShearY, &spine::BoneData::setShearY),
    JSB_PROPERTY(transformMode, &spine::BoneData::getTransformMode, &spine::BoneData::setTransformMode),
    JSB_PROPERTY(skinRequired, &spine::BoneData::isSkinRequired, &spine::BoneData::setSkinRequired),
};

constexpr Row kBoneNew = JSB_MAKE_EXACT(&makeBone);
constexpr Row kBoneRows[] = {
    JSB_GETTER(data, &spine::Bone::getData),
    JSB_GETTER(skeleton, &spine::Bone::getSkeleton),
    JSB_GETTER(parent, &spine::Bone::getParent),
    JSB_GETTER(children, &spine::Bone::getChildren),
    JSB_PROPERTY(x, &spine::Bone::getX, &spine::Bone::setX),
    JSB_PROPERTY(y, &spine::Bone::getY, &spine::Bone::setY),
    JSB_PROPERTY(rotation, &spine::Bone::getRotation, &spine::Bone::setRotation),
    JSB_PROPERTY(scaleX, &spine::Bone::getScaleX, &spine::Bone::setScaleX),
    JSB_PROPERTY(scaleY, &spine::Bone::getScaleY, &spine::Bone::setScaleY),
    JSB_PROPERTY(shearX, &spine::Bone::getShearX, &spine::Bone::setShearX),
    JSB_PROPERTY(shearY, &spine::Bone::getShearY, &spine::Bone::setShearY),
    JSB_PROPERTY(ax, &spine::Bone::getAX, &spine::Bone::setAX),
    JSB_PROPERTY(ay, &spine::Bone::getAY, &spine::Bone::setAY),
    JSB_PROPERTY(arotation, &spine::Bone::getAppliedRotation, &spine::Bone::setAppliedRotation),
    JSB_PROPERTY(ascaleX, &spine::Bone::getAScaleX, &spine::Bone::setAScaleX),
    JSB_PROPERTY(ascaleY, &spine::Bone::getAScaleY, &spine::Bone::setAScaleY),
    JSB_PROPERTY(ashearX, &spine::Bone::getAShearX, &spine::Bone::setAShearX),
    JSB_PROPERTY(ashearY, &spine::Bone::getAShearY, &spine::Bone::setAShearY),
    JSB_PROPERTY(appliedValid, &spine::Bone::isAppliedValid, &spine::Bone::setAppliedValid),
    JSB_PROPERTY(a, &spine::Bone::getA, &spine::Bone::setA),
    JSB_PROPERTY(b, &spine::Bone::getB, &spine::Bone::setB),
    JSB_PROPERTY(c, &spine::Bone::getC, &spine::Bone::setC),
    JSB_PROPERTY(d, &spine::Bone::getD, &spine::Bone::setD),
    JSB_PROPERTY(worldX, &spine::Bone::getWorldX, &spine::Bone::setWorldX),
    JSB_PROPERTY(worldY, &spine::Bone::getWorldY, &spine::Bone::setWorldY),
    JSB_PROPERTY_ON(active, &boneActive, &setBoneActive),
    JSB_METHOD(update, &spine::Bone::update),
    JSB_METHOD(updateWorldTransform, static_cast<void (spine::Bone::*)()>(&spine::Bone::updateWorldTransform)),
    JSB_METHOD(setToSetupPose, &spine::Bone::setToSetupPose),
    JSB_METHOD(worldToLocalRotation, &spine::Bone::worldToLocalRotation),
    JSB_METHOD(localToWorldRotation, &spine::Bone::localToWorldRotation),
    JSB_METHOD(rotateWorld, &spine::Bone::rotateWorld),
    JSB_METHOD(getWorldToLocalRotationX, &spine::Bone::getWorldToLocalRotationX),
    JSB_METHOD(getWorldToLocalRotationY, &spine::Bone::getWorldToLocalRotationY),
    JSB_METHOD(getWorldRotationX, &spine::Bone::getWorldRotationX),
    JSB_METHOD(getWorldRotationY, &spine::Bone::getWorldRotationY),
    JSB_METHOD(getWorldScaleX, &spine::Bone::getWorldScaleX),
    JSB_METHOD(getWorldScaleY, &spine::Bone::getWorldScaleY),
    JSB_METHOD_ON(updateWorldTransformWith, &updateWorldTransformWith),
    JSB_STATIC(setYDown, &spine::Bone::setYDown),
    JSB_STATIC(isYDown, &spine::Bone::isYDown),
};

// ---- slots and skins ------------------------------------------------------------------------------------------

constexpr Row kSlotDataNew = JSB_MAKE_EXACT(&makeSlotData);
constexpr Row kSlotDataRows[] = {
    JSB_GETTER(index, &spine::SlotData::getIndex),
    JSB_GETTER(name, &spine::SlotData::getName),
    JSB_GETTER(boneData, &spine::SlotData::getBoneData),
    JSB_GETTER(color, &spine::SlotData::getColor),
    JSB_GETTER(darkColor, &spine::SlotData::getDarkColor),
    JSB_PROPERTY(attachmentName, &spine::SlotData::getAttachmentName, &spine::SlotData::setAttachmentName),
    JSB_PROPERTY(blendMode, &spine::SlotData::getBlendMode, &spine::SlotData::setBlendMode),
    JSB_METHOD(hasDarkColor, &spine::SlotData::hasDarkColor),
    JSB_METHOD(setHasDarkColor, &spine::SlotData::setHasDarkColor),
};

constexpr Row kSlotNew = JSB_MAKE_EXACT(&makeSlot);
constexpr Row kSlotRows[] = {
    JSB_GETTER(data, &spine::Slot::getData),
    JSB_GETTER(bone, &spine::Slot::getBone),
    JSB_GETTER(color, &spine::Slot::getColor),
    JSB_GETTER(darkColor, &spine::Slot::getDarkColor),
    JSB_PROPERTY_ON(attachment, &slotAttachment, &setSlotAttachmentFromScript),
    JSB_GETTER(deform, &spine::Slot::getDeform),
    JSB_METHOD(setToSetupPose, &spine::Slot::setToSetupPose),
    JSB_METHOD(getSkeleton, &spine::Slot::getSkeleton),
    JSB_METHOD(hasDarkColor, &spine::Slot::hasDarkColor),
    JSB_METHOD(getAttachmentState, &spine::Slot::getAttachmentState),
    JSB_METHOD(setAttachmentState, &spine::Slot::setAttachmentState),
    JSB_METHOD(getAttachmentTime, &spine::Slot::getAttachmentTime),
    JSB_METHOD(setAttachmentTime, &spine::Slot::setAttachmentTime),
};

constexpr Row kSkinNew = JSB_NEW_EXACT(Skin, spine::String);
constexpr Row kSkinRows[] = {
    JSB_GETTER(name, &Skin::getName),
    JSB_GETTER(bones, &Skin::getBones),
    JSB_GETTER(constraints, &Skin::getConstraints),
    JSB_METHOD_ON(setAttachment, &setSkinAttachment),
    JSB_METHOD(getAttachment, &Skin::getAttachment),
    JSB_METHOD_ON(removeAttachment, &removeSkinAttachment),
    JSB_METHOD_ON(addSkin, &addSkin),
    JSB_METHOD_ON(copySkin, &copySkin),
};
constexpr Row kAttachmentMapRows[] = {
    JSB_METHOD_ON(put, &putAttachment),
    JSB_METHOD(get, &AttachmentMap::get),
    JSB_METHOD_ON(remove, &removeMapAttachment),
};
constexpr Row kEntryNew = JSB_MAKE_EXACT(&makeEntry);
constexpr Row kEntryRows[] = {
    JSB_PROPERTY_ON(slotIndex, &entrySlotIndex, &setEntrySlotIndex),
    JSB_PROPERTY_ON(name, &entryName, &setEntryName),
    JSB_PROPERTY_ON(attachment, &entryAttachment, &setEntryAttachment),
};
constexpr Row kEntriesRows[] = {
    JSB_METHOD_ON(hasNext, &entriesHasNext),
    JSB_METHOD_ON(next, &entriesNext),
};

// ---- skeletons ------------------------------------------------------------------------------------------------

constexpr Row kAttachmentForms[] = {
    JSB_FORM(0, static_cast<AttachmentBySlotName>(&spine::Skeleton::getAttachment)),
    JSB_FORM(1, static_cast<AttachmentBySlotIndex>(&spine::Skeleton::getAttachment)),
};
constexpr Row kSkeletonNew = JSB_MAKE_EXACT(&makeSkeleton);
constexpr Row kSkeletonRows[] = {
    JSB_GETTER(data, &spine::Skeleton::getData),
    JSB_GETTER(bones, &spine::Skeleton::getBones),
    JSB_GETTER(slots, &spine::Skeleton::getSlots),
    JSB_GETTER(drawOrder, &spine::Skeleton::getDrawOrder),
    JSB_GETTER(ikConstraints, &spine::Skeleton::getIkConstraints),
    JSB_GETTER(transformConstraints, &spine::Skeleton::getTransformConstraints),
    JSB_GETTER(pathConstraints, &spine::Skeleton::getPathConstraints),
    JSB_GETTER(_updateCache, &spine::Skeleton::getUpdateCacheList),
    JSB_PROPERTY_ON(skin, &skeletonSkin, &setSkeletonSkin),
    JSB_GETTER(color, &spine::Skeleton::getColor),
    JSB_PROPERTY(time, &spine::Skeleton::getTime, &spine::Skeleton::setTime),
    JSB_PROPERTY(scaleX, &spine::Skeleton::getScaleX, &spine::Skeleton::setScaleX),
    JSB_PROPERTY(scaleY, &spine::Skeleton::getScaleY, &spine::Skeleton::setScaleY),
    JSB_PROPERTY(x, &spine::Skeleton::getX, &spine::Skeleton::setX),
    JSB_PROPERTY(y, &spine::Skeleton::getY, &spine::Skeleton::setY),
    JSB_METHOD(updateCache, &spine::Skeleton::updateCache),
    JSB_METHOD(printUpdateCache, &spine::Skeleton::printUpdateCache),
    JSB_METHOD(updateWorldTransform, &spine::Skeleton::updateWorldTransform),
    JSB_METHOD(setToSetupPose, &spine::Skeleton::setToSetupPose),
    JSB_METHOD(setBonesToSetupPose, &spine::Skeleton::setBonesToSetupPose),
    JSB_METHOD(setSlotsToSetupPose, &spine::Skeleton::setSlotsToSetupPose),
    JSB_METHOD(findBone, &spine::Skeleton::findBone),
    JSB_METHOD(findBoneIndex, &spine::Skeleton::findBoneIndex),
    JSB_METHOD(findSlot, &spine::Skeleton::findSlot),
    JSB_METHOD(findSlotIndex, &spine::Skeleton::findSlotIndex),
    JSB_METHOD_ON(setSkinByName, &setSkinByName),
    JSB_OVERLOADS(getAttachment, kAttachmentForms),
    JSB_METHOD(setAttachment, &spine::Skeleton::setAttachment),
    JSB_METHOD(findIkConstraint, &spine::Skeleton::findIkConstraint),
    JSB_METHOD(findTransformConstraint, &spine::Skeleton::findTransformConstraint),
    JSB_METHOD(findPathConstraint, &spine::Skeleton::findPathConstraint),
    JSB_METHOD(update, &spine::Skeleton::update),
    JSB_METHOD(getRootBone, &spine::Skeleton::getRootBone),
    JSB_METHOD(setPosition, &spine::Skeleton::setPosition),
    JSB_METHOD_ON(getAttachmentByName, &attachmentByName),
};

constexpr Row kSkeletonDataNew = JSB_NEW_ANY(spine::SkeletonData);
constexpr Row kSkeletonDataRows[] = {
    JSB_PROPERTY(name, &spine::SkeletonData::getName, &spine::SkeletonData::setName),
    JSB_GETTER(bones, &spine::SkeletonData::getBones),
    JSB_GETTER(slots, &spine::SkeletonData::getSlots),
    JSB_GETTER(skins, &spine::SkeletonData::getSkins),
    JSB_PROPERTY(defaultSkin, &spine::SkeletonData::getDefaultSkin, &spine::SkeletonData::setDefaultSkin),
    JSB_GETTER(events, &spine::SkeletonData::getEvents),
    JSB_GETTER(animations, &spine::SkeletonData::getAnimations),
    JSB_GETTER(ikConstraints, &spine::SkeletonData::getIkConstraints),
    JSB_GETTER(transformConstraints, &spine::SkeletonData::getTransformConstraints),
    JSB_GETTER(pathConstraints, &spine::SkeletonData::getPathConstraints),
    JSB_PROPERTY(x, &spine::SkeletonData::getX, &spine::SkeletonData::setX),
    JSB_PROPERTY(y, &spine::SkeletonData::getY, &spine::SkeletonData::setY),
    JSB_PROPERTY(width, &spine::SkeletonData::getWidth, &spine::SkeletonData::setWidth),
    JSB_PROPERTY(height, &spine::SkeletonData::getHeight, &spine::SkeletonData::setHeight),
    JSB_PROPERTY(version, &spine::SkeletonData::getVersion, &spine::SkeletonData::setVersion),
    JSB_PROPERTY(hash, &spine::SkeletonData::getHash, &spine::SkeletonData::setHash),
    JSB_PROPERTY(fps, &spine::SkeletonData::getFps, &spine::SkeletonData::setFps),
    JSB_PROPERTY(imagesPath, &spine::SkeletonData::getImagesPath, &spine::SkeletonData::setImagesPath),
    JSB_PROPERTY(audioPath, &spine::SkeletonData::getAudioPath, &spine::SkeletonData::setAudioPath),
    JSB_METHOD(findBone, &spine::SkeletonData::findBone),
    JSB_METHOD(findBoneIndex, &spine::SkeletonData::findBoneIndex),
    JSB_METHOD(findSlot, &spine::SkeletonData::findSlot),
    JSB_METHOD(findSlotIndex, &spine::SkeletonData::findSlotIndex),
    JSB_METHOD(findSkin, &spine::SkeletonData::findSkin),
    JSB_METHOD(findEvent, &spine::SkeletonData::findEvent),
    JSB_METHOD(findAnimation, &spine::SkeletonData::findAnimation),
    JSB_METHOD(findIkConstraint, &spine::SkeletonData::findIkConstraint),
    JSB_METHOD(findTransformConstraint, &spine::SkeletonData::findTransformConstraint),
    JSB_METHOD(findPathConstraint, &spine::SkeletonData::findPathConstraint),
    JSB_METHOD(findPathConstraintIndex, &spine::SkeletonData::findPathConstraintIndex),
};

// ---- constraints ----------------------------------------------------------------------------------------------

constexpr Row kConstraintDataNew = JSB_NEW_EXACT(spine::ConstraintData, spine::String);
constexpr Row kConstraintDataRows[] = {
    JSB_GETTER(name, &spine::ConstraintData::getName),
    SPINE_PROPERTY_AS(order, Count, &spine::ConstraintData::getOrder, &spine::ConstraintData::setOrder),
    JSB_PROPERTY(skinRequired, &spine::ConstraintData::isSkinRequired, &spine::ConstraintData::setSkinRequired),
};

using IkData = spine::IkConstraintData;
constexpr Row kIkDataNew = JSB_NEW_EXACT(IkData, spine::String);
constexpr Row kIkDataRows[] = {
    JSB_GETTER(bones, &IkData::getBones),
    JSB_GETTER(target, &IkData::getTarget),
    JSB_PROPERTY(bendDirection, &IkData::getBendDirection, &IkData::setBendDirection),
    JSB_PROPERTY(compress, &IkData::getCompress, &IkData::setCompress),
    JSB_PROPERTY(stretch, &IkData::getStretch, &IkData::setStretch),
    JSB_PROPERTY(uniform, &IkData::getUniform, &IkData::setUniform),
    JSB_PROPERTY(mix, &IkData::getMix, &IkData::setMix),
    JSB_PROPERTY(softness, &IkData::getSoftness, &IkData::setSoftness),
    JSB_METHOD_ON(setTarget, (&setHeldTarget<IkData, spine::BoneData, &IkData::setTarget>)),
};
using Ik = spine::IkConstraint;
constexpr Row kIkNew = JSB_MAKE_EXACT(&makeIk);
constexpr Row kIkRows[] = {
    JSB_GETTER(data, &Ik::getData),
    JSB_GETTER(bones, &Ik::getBones),
    JSB_PROPERTY_ON(target, &ikTarget, (&setHeldTarget<Ik, spine::Bone, &Ik::setTarget>)),
    JSB_PROPERTY(bendDirection, &Ik::getBendDirection, &Ik::setBendDirection),
    JSB_PROPERTY(compress, &Ik::getCompress, &Ik::setCompress),
    JSB_PROPERTY(stretch, &Ik::getStretch, &Ik::setStretch),
    JSB_PROPERTY(mix, &Ik::getMix, &Ik::setMix),
    JSB_PROPERTY(softness, &Ik::getSoftness, &Ik::setSoftness),
    JSB_PROPERTY_ON(active, &ikActive, &setIkActive),
    JSB_METHOD(apply, static_cast<void (Ik::*)()>(&Ik::apply)),
    JSB_METHOD(update, &Ik::update),
    JSB_METHOD(getOrder, &Ik::getOrder),
    JSB_METHOD_ON(apply1, &ikApplyOne),
    JSB_METHOD_ON(apply2, &ikApplyTwo),
};

using PathData = spine::PathConstraintData;
constexpr Row kPathDataNew = JSB_NEW_EXACT(PathData, spine::String);
constexpr Row kPathDataRows[] = {
    JSB_GETTER(bones, &PathData::getBones),
    JSB_PROPERTY_ON(target, &pathDataTarget, (&setHeldTarget<PathData, spine::SlotData, &PathData::setTarget>)),
    JSB_PROPERTY(positionMode, &PathData::getPositionMode, &PathData::setPositionMode),
    JSB_PROPERTY(spacingMode, &PathData::getSpacingMode, &PathData::setSpacingMode),
    JSB_PROPERTY(rotateMode, &PathData::getRotateMode, &PathData::setRotateMode),
    JSB_PROPERTY(offsetRotation, &PathData::getOffsetRotation, &PathData::setOffsetRotation),
    JSB_PROPERTY(position, &PathData::getPosition, &PathData::setPosition),
    JSB_PROPERTY(spacing, &PathData::getSpacing, &PathData::setSpacing),
    JSB_PROPERTY(rotateMix, &PathData::getRotateMix, &PathData::setRotateMix),
    JSB_PROPERTY(translateMix, &PathData::getTranslateMix, &PathData::setTranslateMix),
};
using Path = spine::PathConstraint;
constexpr Row kPathNew = JSB_MAKE_EXACT(&makePath);
constexpr Row kPathRows[] = {
    JSB_GETTER(data, &Path::getData),
    JSB_GETTER(bones, &Path::getBones),
    JSB_PROPERTY_ON(target, &pathTarget, (&setHeldTarget<Path, spine::Slot, &Path::setTarget>)),
    JSB_PROPERTY(position, &Path::getPosition, &Path::setPosition),
    JSB_PROPERTY(spacing, &Path::getSpacing, &Path::setSpacing),
    JSB_PROPERTY(rotateMix, &Path::getRotateMix, &Path::setRotateMix),
    JSB_PROPERTY(translateMix, &Path::getTranslateMix, &Path::setTranslateMix),
    JSB_PROPERTY_ON(active, &pathActive, &setPathActive),
    JSB_METHOD(apply, &Path::apply),
    JSB_METHOD(update, &Path::update),
    JSB_METHOD(getOrder, &Path::getOrder),
};

using TransformData = spine::TransformConstraintData;
constexpr Row kTransformDataNew = JSB_NEW_EXACT(TransformData, spine::String);
constexpr Row kTransformDataRows[] = {
    JSB_GETTER(bones, &TransformData::getBones),
    JSB_GETTER(target, &TransformData::getTarget),
    JSB_GETTER(rotateMix, &TransformData::getRotateMix),
    JSB_GETTER(translateMix, &TransformData::getTranslateMix),
    JSB_GETTER(scaleMix, &TransformData::getScaleMix),
    JSB_GETTER(shearMix, &TransformData::getShearMix),
    JSB_GETTER(offsetRotation, &TransformData::getOffsetRotation),
    JSB_GETTER(offsetX, &TransformData::getOffsetX),
    JSB_GETTER(offsetY, &TransformData::getOffsetY),
    JSB_GETTER(offsetScaleX, &TransformData::getOffsetScaleX),
    JSB_GETTER(offsetScaleY, &TransformData::getOffsetScaleY),
    JSB_GETTER(offsetShearY, &TransformData::getOffsetShearY),
    JSB_GETTER(relative, &TransformData::isRelative),
    JSB_GETTER(local, &TransformData::isLocal),
};
using Transform = spine::TransformConstraint;
constexpr Row kTransformNew = JSB_MAKE_EXACT(&makeTransform);
constexpr Row kTransformRows[] = {
    JSB_GETTER(data, &Transform::getData),
    JSB_GETTER(bones, &Transform::getBones),
    JSB_PROPERTY_ON(target, &transformTarget, (&setHeldTarget<Transform, spine::Bone, &Transform::setTarget>)),
    JSB_PROPERTY(rotateMix, &Transform::getRotateMix, &Transform::setRotateMix),
    JSB_PROPERTY(translateMix, &Transform::getTranslateMix, &Transform::setTranslateMix),
    JSB_PROPERTY(scaleMix, &Transform::getScaleMix, &Transform::setScaleMix),
    JSB_PROPERTY(shearMix, &Transform::getShearMix, &Transform::setShearMix),
    JSB_PROPERTY_ON(active, &transformActive, &setTransformActive),
    JSB_METHOD(apply, &Transform::apply),
    JSB_METHOD(update, &Transform::update),
    JSB_METHOD(getOrder, &Transform::getOrder),
};

// ---- bounds and the binary reader -----------------------------------------------------------------------------

constexpr Row kContainsForms[] = {
    JSB_FORM(0, static_cast<FindBox>(&spine::SkeletonBounds::containsPoint)),
    JSB_FORM(1, static_cast<FindInPolygon>(&spine::SkeletonBounds::containsPoint)),
};
constexpr Row kSegmentForms[] = {
    JSB_FORM(0, static_cast<SegmentBox>(&spine::SkeletonBounds::intersectsSegment)),
    JSB_FORM(1, static_cast<SegmentInPolygon>(&spine::SkeletonBounds::intersectsSegment)),
};
constexpr Row kBoundsNew = JSB_NEW_ANY(spine::SkeletonBounds);
constexpr Row kBoundsRows[] = {
    JSB_METHOD(aabbcontainsPoint, &spine::SkeletonBounds::aabbcontainsPoint),
    JSB_METHOD(aabbintersectsSegment, &spine::SkeletonBounds::aabbintersectsSegment),
    JSB_METHOD_ON(aabbIntersectsSkeleton, &aabbIntersectsSkeleton),
    JSB_OVERLOADS(containsPoint, kContainsForms),
    JSB_OVERLOADS(intersectsSegment, kSegmentForms),
    JSB_METHOD(getPolygon, &spine::SkeletonBounds::getPolygon),
    JSB_METHOD(getWidth, &spine::SkeletonBounds::getWidth),
    JSB_METHOD(getHeight, &spine::SkeletonBounds::getHeight),
    JSB_METHOD_ON(update, &boundsUpdate),
};
constexpr Row kPolygonRows[] = {
    JSB_PROPERTY_ON(_count, &polygonCount, &setPolygonCount),
};

constexpr Row kBinaryForms[] = {
    JSB_MAKE(0, &makeBinary),
};
constexpr Row kBinaryNew = JSB_CONSTRUCTORS(kBinaryForms);
constexpr Row kBinaryRows[] = {
    JSB_SETTER(scale, &spine::SkeletonBinary::setScale),
    JSB_METHOD_ON(readSkeletonDataFile, &readBinaryFile),
    JSB_METHOD(getError, &spine::SkeletonBinary::getError),
    JSB_METHOD_ON(readSkeletonData, &readBinaryData),
};

} // namespace

#define SPINE_CLASS(Id, T, ctor, rows, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, rows, parent)

SPINE_CLASS(Bone, Bone, &kBoneNew, kBoneRows, -1);
SPINE_CLASS(BoneData, BoneData, &kBoneDataNew, kBoneDataRows, -1);
SPINE_CLASS(ConstraintData, ConstraintData, &kConstraintDataNew, kConstraintDataRows, -1);
SPINE_CLASS(IkConstraint, IkConstraint, &kIkNew, kIkRows, -1);
SPINE_CLASS(IkConstraintData, IkConstraintData, &kIkDataNew, kIkDataRows, kConstraintData);
SPINE_CLASS(PathConstraint, PathConstraint, &kPathNew, kPathRows, -1);
SPINE_CLASS(PathConstraintData, PathConstraintData, &kPathDataNew, kPathDataRows, kConstraintData);
SPINE_CLASS(Skeleton, Skeleton, &kSkeletonNew, kSkeletonRows, -1);
SPINE_CLASS(Slot, Slot, &kSlotNew, kSlotRows, -1);
SPINE_CLASS(Skin, Skin, &kSkinNew, kSkinRows, -1);
extern constinit const kit::ClassDef kDefAttachmentMap =
    kit::nestedIn(kit::classOf<AttachmentMap>("AttachmentMap", "Skin_AttachmentMap", nullptr, kAttachmentMapRows), kSkin);
// The entry classes hang on the attachment map's class object: registered on the skin's, then moved there.
extern constinit const kit::ClassDef kDefAttachmentMapEntry =
    kit::nestedIn(kit::classOf<Entry>("Entry", "Skin_AttachmentMap_Entry", &kEntryNew, kEntryRows), kSkin);
extern constinit const kit::ClassDef kDefAttachmentMapEntries = kit::nestedIn(
    kit::classOf<Entries>("Entries", "Skin_AttachmentMap_Entries", nullptr, kEntriesRows), kSkin);
SPINE_CLASS(SkeletonBounds, SkeletonBounds, &kBoundsNew, kBoundsRows, -1);
SPINE_CLASS(Polygon, Polygon, nullptr, kPolygonRows, -1);
SPINE_CLASS(SkeletonData, SkeletonData, &kSkeletonDataNew, kSkeletonDataRows, -1);
SPINE_CLASS(SlotData, SlotData, &kSlotDataNew, kSlotDataRows, -1);
SPINE_CLASS(SkeletonBinary, SkeletonBinary, &kBinaryNew, kBinaryRows, -1);
SPINE_CLASS(TransformConstraint, TransformConstraint, &kTransformNew, kTransformRows, -1);
SPINE_CLASS(TransformConstraintData, TransformConstraintData, &kTransformDataNew, kTransformDataRows,
            kConstraintData);

#undef SPINE_CLASS

// ---- what slots keep alive and which entry views skins handed out ----------------------------------------------

namespace {
// What runtime objects (by address) keep alive of what they point at: for each holder and each of its pointers,
// the script object that owned the object pointed at when script set the pointer, with one root and one reference
// of it. The runtime deletes none of these objects, and script alone owned them: a holder keeps its object until
// it points elsewhere or goes itself, so that it never points at memory the collector freed. Each holder keeps
// at most one object per pointer.
struct Held {
    se::Object *owner{nullptr};
    void *target{nullptr};
};
using Holdings = std::array<Held, static_cast<size_t>(Holding::Count)>;
std::unordered_map<void *, Holdings> &heldBy() {
    static std::unordered_map<void *, Holdings> held;
    return held;
}
se::Object *keep(se::Object *object) {
    object->addRoot();
    object->incRef();
    return object;
}
void letGo(se::Object *object) {
    object->removeRoot();
    object->decRef();
}
// The script object that owns `native`: the one that deletes it (or its share of it) when collected; views own
// nothing.
se::Object *scriptOwnerOf(void *native) {
    if (!native || !se::NativePtrToSeObjectMap::isValid()) return nullptr;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        se::PrivateObjectBase *priv = it->second->privateObject();
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(priv);
        if ((raw && raw->deletesOnCollect()) || dynamic_cast<se::SharedPtrPrivateObject *>(priv)) return it->second;
    }
    return nullptr;
}
// The entries (by address) whose views were handed out, by the start of the bucket holding them (a bucket's entries
// share one block, freed when the bucket grows or goes), and those buckets by skin, since the skin's attachments
// last changed through script.
using EntrySet = std::unordered_set<void *>;
std::unordered_map<void *, EntrySet> &entryViewsByBucket() {
    static std::unordered_map<void *, EntrySet> views;
    return views;
}
std::unordered_map<void *, EntrySet> &bucketsBySkin() {
    static std::unordered_map<void *, EntrySet> buckets;
    return buckets;
}
void detachBucketViews(void *bucket) {
    auto &views = entryViewsByBucket();
    auto at = views.find(bucket);
    if (at == views.end()) return;
    EntrySet entries = std::move(at->second);
    views.erase(at);
    for (void *entry : entries) kit::detachViews(entry);
}
void detachEntryViews(void *skin) {
    auto &buckets = bucketsBySkin();
    auto at = buckets.find(skin);
    if (at == buckets.end()) return;
    EntrySet starts = std::move(at->second);
    buckets.erase(at);
    for (void *bucket : starts) detachBucketViews(bucket);
}
void detachAllEntryViews() {
    auto &buckets = bucketsBySkin();
    while (!buckets.empty()) detachEntryViews(buckets.begin()->first);
}
bool isSkinEntry(void *entry) {
    for (const auto &[bucket, entries] : entryViewsByBucket()) {
        if (entries.count(entry) != 0) return true;
    }
    return false;
}
} // namespace

void releaseAtTearDown() {
    entryViewsByBucket().clear();
    bucketsBySkin().clear();
    std::unordered_map<void *, Holdings> held;
    held.swap(heldBy());
    for (auto &[holder, holdings] : held) {
        for (Held &h : holdings) {
            if (h.owner) letGo(h.owner);
        }
    }
}

void holdFor(void *holder, Holding what, void *target) {
    if (!holder) return;
    // An object pointing at itself (an attachment is its own deform attachment) keeps nothing.
    se::Object *owner = target && target != holder ? scriptOwnerOf(target) : nullptr;
    auto &held = heldBy();
    auto at = held.find(holder);
    if (at == held.end()) {
        if (!owner) return;
        at = held.emplace(holder, Holdings{}).first;
    }
    Held &h = at->second[static_cast<size_t>(what)];
    // The new one is kept before the old one goes: they may be the same object.
    if (owner) keep(owner);
    if (h.owner) letGo(h.owner);
    h = owner ? Held{owner, target} : Held{};
    for (const Held &other : at->second) {
        if (other.owner) return;
    }
    held.erase(at);
}

} // namespace jsb::spine_unit

void jsb::setSlotAttachment(spine::Slot *slot, spine::Attachment *attachment) {
    slot->setAttachment(attachment);
    spine_unit::holdFor(dynamic_cast<void *>(slot), spine_unit::Holding::SlotAttachment,
                        attachment ? dynamic_cast<void *>(attachment) : nullptr);
}

void jsb::spine_unit::slotAttachmentChanged(spine::Slot &slot) {
    auto &held = spine_unit::heldBy();
    if (held.empty()) return;
    auto at = held.find(dynamic_cast<void *>(&slot));
    if (at == held.end()) return;
    const spine_unit::Held &h = at->second[static_cast<size_t>(spine_unit::Holding::SlotAttachment)];
    spine::Attachment *shown = slot.getAttachment();
    if (h.owner && h.target != (shown ? dynamic_cast<void *>(shown) : nullptr)) {
        spine_unit::holdFor(at->first, spine_unit::Holding::SlotAttachment, nullptr);
    }
}

void jsb::rememberEntryView(spine::Skin *skin, void *bucket, void *entry) {
    spine_unit::entryViewsByBucket()[bucket].insert(entry);
    spine_unit::bucketsBySkin()[skin].insert(bucket);
}

void jsb::forgetFreedSpineMemory(void *memory) {
    if (!spine_unit::bucketsBySkin().empty()) {
        spine_unit::detachBucketViews(memory);
        spine_unit::detachEntryViews(memory);
    }
    auto &held = spine_unit::heldBy();
    if (held.empty()) return;
    auto at = held.find(memory);
    if (at == held.end()) return;
    spine_unit::Holdings holdings = at->second;
    held.erase(at);
    for (spine_unit::Held &h : holdings) {
        if (h.owner) spine_unit::letGo(h.owner);
    }
}
