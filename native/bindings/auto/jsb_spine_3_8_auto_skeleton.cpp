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
// The target of a constraint or its data, and the active flag of a bone or a constraint.
template <typename T>
auto targetOf(T *owner) {
    return owner->getTarget();
}
template <typename T>
bool activeOf(T *owner) {
    return owner->isActive();
}
template <typename T>
void setActiveOf(T *owner, bool active) {
    owner->setActive(active);
}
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
/// Makes the setup data of a bone: its index in the skeleton, its name and, optionally, its parent's data.
constexpr Row kBoneDataNew = JSB_CONSTRUCTORS(kBoneDataForms);
constexpr Row kBoneDataRows[] = {
    /// The bone's index in the skeleton's bones, its parents before it.
    JSB_GETTER(index, &spine::BoneData::getIndex),
    /// The bone's name.
    JSB_GETTER(name, &spine::BoneData::getName),
    /// The data of the bone's parent, or null for the root.
    JSB_GETTER(parent, &spine::BoneData::getParent),
    /// The bone's length in skeleton units, for display and inverse kinematics.
    JSB_PROPERTY(length, &spine::BoneData::getLength, &spine::BoneData::setLength),
    /// The bone's setup x position, relative to its parent.
    JSB_PROPERTY(x, &spine::BoneData::getX, &spine::BoneData::setX),
    /// The bone's setup y position, relative to its parent.
    JSB_PROPERTY(y, &spine::BoneData::getY, &spine::BoneData::setY),
    /// The bone's setup rotation in degrees, relative to its parent.
    JSB_PROPERTY(rotation, &spine::BoneData::getRotation, &spine::BoneData::setRotation),
    /// The bone's setup scale along its x axis; 1 is unscaled.
    JSB_PROPERTY(scaleX, &spine::BoneData::getScaleX, &spine::BoneData::setScaleX),
    /// The bone's setup scale along its y axis; 1 is unscaled.
    JSB_PROPERTY(scaleY, &spine::BoneData::getScaleY, &spine::BoneData::setScaleY),
    /// The bone's setup shear of its x axis, in degrees.
    JSB_PROPERTY(shearX, &spine::BoneData::getShearX, &spine::BoneData::setShearX),
    /// The bone's setup shear of its y axis, in degrees.
    JSB_PROPERTY(shearY, &spine::BoneData::getShearY, &spine::BoneData::setShearY),
    /// What the bone takes of its parent's transform: 0 all, 1 translation only, 2 no rotation, 3 no scale, 4 neither.
    JSB_PROPERTY(transformMode, &spine::BoneData::getTransformMode, &spine::BoneData::setTransformMode),
    /// When true, the bone is active only while the skin shown lists it.
    JSB_PROPERTY(skinRequired, &spine::BoneData::isSkinRequired, &spine::BoneData::setSkinRequired),
};

/// Makes a posed bone of bone data, in a skeleton, under a parent bone (or null), set to its setup pose.
constexpr Row kBoneNew = JSB_MAKE_EXACT(&makeBone);
constexpr Row kBoneRows[] = {
    /// The setup data the bone was made from.
    JSB_GETTER(data, &spine::Bone::getData),
    /// The skeleton the bone belongs to.
    JSB_GETTER(skeleton, &spine::Bone::getSkeleton),
    /// The bone's parent, or null for the root.
    JSB_GETTER(parent, &spine::Bone::getParent),
    /// A new array of the bone's child bones.
    JSB_GETTER(children, &spine::Bone::getChildren),
    /// The bone's local x position, relative to its parent.
    JSB_PROPERTY(x, &spine::Bone::getX, &spine::Bone::setX),
    /// The bone's local y position, relative to its parent.
    JSB_PROPERTY(y, &spine::Bone::getY, &spine::Bone::setY),
    /// The bone's local rotation in degrees, relative to its parent.
    JSB_PROPERTY(rotation, &spine::Bone::getRotation, &spine::Bone::setRotation),
    /// The bone's local scale along its x axis; 1 is unscaled.
    JSB_PROPERTY(scaleX, &spine::Bone::getScaleX, &spine::Bone::setScaleX),
    /// The bone's local scale along its y axis; 1 is unscaled.
    JSB_PROPERTY(scaleY, &spine::Bone::getScaleY, &spine::Bone::setScaleY),
    /// The bone's local shear of its x axis, in degrees.
    JSB_PROPERTY(shearX, &spine::Bone::getShearX, &spine::Bone::setShearX),
    /// The bone's local shear of its y axis, in degrees.
    JSB_PROPERTY(shearY, &spine::Bone::getShearY, &spine::Bone::setShearY),
    /// The applied x position: the local value the world transform was last computed from.
    JSB_PROPERTY(ax, &spine::Bone::getAX, &spine::Bone::setAX),
    /// The applied y position: the local value the world transform was last computed from.
    JSB_PROPERTY(ay, &spine::Bone::getAY, &spine::Bone::setAY),
    /// The applied rotation in degrees: the local value the world transform was last computed from.
    JSB_PROPERTY(arotation, &spine::Bone::getAppliedRotation, &spine::Bone::setAppliedRotation),
    /// The applied x scale: the local value the world transform was last computed from.
    JSB_PROPERTY(ascaleX, &spine::Bone::getAScaleX, &spine::Bone::setAScaleX),
    /// The applied y scale: the local value the world transform was last computed from.
    JSB_PROPERTY(ascaleY, &spine::Bone::getAScaleY, &spine::Bone::setAScaleY),
    /// The applied x shear in degrees: the local value the world transform was last computed from.
    JSB_PROPERTY(ashearX, &spine::Bone::getAShearX, &spine::Bone::setAShearX),
    /// The applied y shear in degrees: the local value the world transform was last computed from.
    JSB_PROPERTY(ashearY, &spine::Bone::getAShearY, &spine::Bone::setAShearY),
    /// Whether the applied values match the world transform; false when a constraint changed it since.
    JSB_PROPERTY(appliedValid, &spine::Bone::isAppliedValid, &spine::Bone::setAppliedValid),
    /// Entry a (row 1, column 1) of the bone's world matrix: rotation, scale and shear of its x axis.
    JSB_PROPERTY(a, &spine::Bone::getA, &spine::Bone::setA),
    /// Entry b (row 1, column 2) of the bone's world matrix: rotation, scale and shear of its y axis.
    JSB_PROPERTY(b, &spine::Bone::getB, &spine::Bone::setB),
    /// Entry c (row 2, column 1) of the bone's world matrix: rotation, scale and shear of its x axis.
    JSB_PROPERTY(c, &spine::Bone::getC, &spine::Bone::setC),
    /// Entry d (row 2, column 2) of the bone's world matrix: rotation, scale and shear of its y axis.
    JSB_PROPERTY(d, &spine::Bone::getD, &spine::Bone::setD),
    /// The bone's x position in skeleton space.
    JSB_PROPERTY(worldX, &spine::Bone::getWorldX, &spine::Bone::setWorldX),
    /// The bone's y position in skeleton space.
    JSB_PROPERTY(worldY, &spine::Bone::getWorldY, &spine::Bone::setWorldY),
    /// Whether the bone is updated: false for a skin-required bone the skin shown does not list.
    JSB_PROPERTY_ON(active, &activeOf<spine::Bone>, &setActiveOf<spine::Bone>),
    /// Computes the bone's world transform from its local values and its parent's world transform.
    JSB_METHOD(update, &spine::Bone::update),
    /// Computes the bone's world transform from its local values and its parent's world transform.
    JSB_METHOD(updateWorldTransform, static_cast<void (spine::Bone::*)()>(&spine::Bone::updateWorldTransform)),
    /// Puts the bone's local values back to those of its setup data.
    JSB_METHOD(setToSetupPose, &spine::Bone::setToSetupPose),
    /// The local rotation in degrees that gives the world rotation in degrees.
    JSB_METHOD(worldToLocalRotation, &spine::Bone::worldToLocalRotation),
    /// The world rotation in degrees that the local rotation in degrees gives.
    JSB_METHOD(localToWorldRotation, &spine::Bone::localToWorldRotation),
    /// Turns the bone's world transform by degrees, leaving its applied values stale.
    JSB_METHOD(rotateWorld, &spine::Bone::rotateWorld),
    /// The rotation in degrees of the bone's world x axis, as seen in its parent's world space.
    JSB_METHOD(getWorldToLocalRotationX, &spine::Bone::getWorldToLocalRotationX),
    /// The rotation in degrees of the bone's world y axis, as seen in its parent's world space.
    JSB_METHOD(getWorldToLocalRotationY, &spine::Bone::getWorldToLocalRotationY),
    /// The world rotation of the bone's x axis, in degrees.
    JSB_METHOD(getWorldRotationX, &spine::Bone::getWorldRotationX),
    /// The world rotation of the bone's y axis, in degrees.
    JSB_METHOD(getWorldRotationY, &spine::Bone::getWorldRotationY),
    /// The bone's world scale along its x axis.
    JSB_METHOD(getWorldScaleX, &spine::Bone::getWorldScaleX),
    /// The bone's world scale along its y axis.
    JSB_METHOD(getWorldScaleY, &spine::Bone::getWorldScaleY),
    /// Computes the world transform from the given x, y, rotation, scales and shears, kept as the applied values.
    JSB_METHOD_ON(updateWorldTransformWith, &updateWorldTransformWith),
    /// With true, every skeleton's y axis points down (screen space), with false up.
    JSB_STATIC(setYDown, &spine::Bone::setYDown),
    /// Whether every skeleton's y axis points down.
    JSB_STATIC(isYDown, &spine::Bone::isYDown),
};

// ---- slots and skins ------------------------------------------------------------------------------------------

/// Makes the setup data of a slot: its index in the skeleton, its name and the data of the bone it is on.
constexpr Row kSlotDataNew = JSB_MAKE_EXACT(&makeSlotData);
constexpr Row kSlotDataRows[] = {
    /// The slot's index in the skeleton's slots, which is also its setup draw order.
    JSB_GETTER(index, &spine::SlotData::getIndex),
    /// The slot's name.
    JSB_GETTER(name, &spine::SlotData::getName),
    /// The data of the bone the slot is on.
    JSB_GETTER(boneData, &spine::SlotData::getBoneData),
    /// The slot's setup colour, multiplied into its attachment's.
    JSB_GETTER(color, &spine::SlotData::getColor),
    /// The slot's setup dark colour, for two-colour tint.
    JSB_GETTER(darkColor, &spine::SlotData::getDarkColor),
    /// The name of the attachment the slot shows in the setup pose; empty or null for none.
    JSB_PROPERTY(attachmentName, &spine::SlotData::getAttachmentName, &spine::SlotData::setAttachmentName),
    /// How the slot's attachment blends: 0 normal, 1 additive, 2 multiply, 3 screen.
    JSB_PROPERTY(blendMode, &spine::SlotData::getBlendMode, &spine::SlotData::setBlendMode),
    /// Whether the slot has a dark colour for two-colour tint.
    JSB_METHOD(hasDarkColor, &spine::SlotData::hasDarkColor),
    /// Sets whether the slot has a dark colour for two-colour tint.
    JSB_METHOD(setHasDarkColor, &spine::SlotData::setHasDarkColor),
};

/// Makes a posed slot of slot data on a bone, set to its setup pose.
constexpr Row kSlotNew = JSB_MAKE_EXACT(&makeSlot);
constexpr Row kSlotRows[] = {
    /// The setup data the slot was made from.
    JSB_GETTER(data, &spine::Slot::getData),
    /// The bone the slot is on.
    JSB_GETTER(bone, &spine::Slot::getBone),
    /// The slot's colour, multiplied into its attachment's.
    JSB_GETTER(color, &spine::Slot::getColor),
    /// The slot's dark colour, for two-colour tint.
    JSB_GETTER(darkColor, &spine::Slot::getDarkColor),
    /// The attachment the slot shows, or null; a change resets the attachment time and the deform values.
    JSB_PROPERTY_ON(attachment, &slotAttachment, &setSlotAttachmentFromScript),
    /// A new array of the vertex offsets an animation puts on the slot's mesh; empty for none.
    JSB_GETTER(deform, &spine::Slot::getDeform),
    /// Puts the slot's colours and attachment back to those of its setup data.
    JSB_METHOD(setToSetupPose, &spine::Slot::setToSetupPose),
    /// The skeleton the slot belongs to.
    JSB_METHOD(getSkeleton, &spine::Slot::getSkeleton),
    /// Whether the slot has a dark colour for two-colour tint.
    JSB_METHOD(hasDarkColor, &spine::Slot::hasDarkColor),
    /// A number the animation state uses to tell which track last set the slot's attachment.
    JSB_METHOD(getAttachmentState, &spine::Slot::getAttachmentState),
    /// Sets the number the animation state uses to tell which track last set the slot's attachment.
    JSB_METHOD(setAttachmentState, &spine::Slot::setAttachmentState),
    /// The seconds, in skeleton time, since the slot's attachment last changed.
    JSB_METHOD(getAttachmentTime, &spine::Slot::getAttachmentTime),
    /// Sets the seconds, in skeleton time, since the slot's attachment last changed.
    JSB_METHOD(setAttachmentTime, &spine::Slot::setAttachmentTime),
};

/// Makes an empty skin of that name.
constexpr Row kSkinNew = JSB_NEW_EXACT(Skin, spine::String);
constexpr Row kSkinRows[] = {
    /// The skin's name.
    JSB_GETTER(name, &Skin::getName),
    /// A new array of the data of the bones active only while this skin is shown.
    JSB_GETTER(bones, &Skin::getBones),
    /// A new array of the data of the constraints active only while this skin is shown.
    JSB_GETTER(constraints, &Skin::getConstraints),
    /// Puts an attachment under a slot index and name, replacing what was there; the skin then owns it.
    JSB_METHOD_ON(setAttachment, &setSkinAttachment),
    /// The attachment under the slot index and name, or null.
    JSB_METHOD(getAttachment, &Skin::getAttachment),
    /// Removes the attachment under the slot index and name, if any.
    JSB_METHOD_ON(removeAttachment, &removeSkinAttachment),
    /// Adds the other skin's attachments (shared), bones and constraints; null does nothing.
    JSB_METHOD_ON(addSkin, &addSkin),
    /// Adds copies of the other skin's attachments (meshes linked), its bones and constraints; null does nothing.
    JSB_METHOD_ON(copySkin, &copySkin),
};
constexpr Row kAttachmentMapRows[] = {
    /// Puts an attachment under a slot index and name, replacing what was there; the map then owns it.
    JSB_METHOD_ON(put, &putAttachment),
    /// The attachment under the slot index and name, or null.
    JSB_METHOD(get, &AttachmentMap::get),
    /// Removes the attachment under the slot index and name, if any.
    JSB_METHOD_ON(remove, &removeMapAttachment),
};
/// Makes a loose entry of a slot index, a name and an attachment (or null); it owns nothing.
constexpr Row kEntryNew = JSB_MAKE_EXACT(&makeEntry);
constexpr Row kEntryRows[] = {
    /// The index of the slot the entry's attachment is for.
    JSB_PROPERTY_ON(slotIndex, &entrySlotIndex, &setEntrySlotIndex),
    /// The name the entry's attachment is under.
    JSB_PROPERTY_ON(name, &entryName, &setEntryName),
    /// The entry's attachment; setting one on a skin's entry hands it to the skin, which lets the old one go.
    JSB_PROPERTY_ON(attachment, &entryAttachment, &setEntryAttachment),
};
constexpr Row kEntriesRows[] = {
    /// Whether another entry follows.
    JSB_METHOD_ON(hasNext, &entriesHasNext),
    /// The next entry: slot by slot in slot index order, each slot's in the order put.
    JSB_METHOD_ON(next, &entriesNext),
};

// ---- skeletons ------------------------------------------------------------------------------------------------

constexpr Row kAttachmentForms[] = {
    JSB_FORM(0, static_cast<AttachmentBySlotName>(&spine::Skeleton::getAttachment)),
    JSB_FORM(1, static_cast<AttachmentBySlotIndex>(&spine::Skeleton::getAttachment)),
};
/// Makes a skeleton of skeleton data: bones and slots in their setup pose, no skin shown; null data fails.
constexpr Row kSkeletonNew = JSB_MAKE_EXACT(&makeSkeleton);
constexpr Row kSkeletonRows[] = {
    /// The skeleton data the skeleton was made from.
    JSB_GETTER(data, &spine::Skeleton::getData),
    /// A new array of the skeleton's bones, the root first, parents before children.
    JSB_GETTER(bones, &spine::Skeleton::getBones),
    /// A new array of the skeleton's slots, in setup order.
    JSB_GETTER(slots, &spine::Skeleton::getSlots),
    /// A new array of the skeleton's slots in the order they are drawn, back to front.
    JSB_GETTER(drawOrder, &spine::Skeleton::getDrawOrder),
    /// A new array of the skeleton's inverse kinematics constraints.
    JSB_GETTER(ikConstraints, &spine::Skeleton::getIkConstraints),
    /// A new array of the skeleton's transform constraints.
    JSB_GETTER(transformConstraints, &spine::Skeleton::getTransformConstraints),
    /// A new array of the skeleton's path constraints.
    JSB_GETTER(pathConstraints, &spine::Skeleton::getPathConstraints),
    /// A new array of the bones and constraints in the order updateWorldTransform updates them.
    JSB_GETTER(_updateCache, &spine::Skeleton::getUpdateCacheList),
    /// The skin shown, or null; a new skin shows its attachments where the old one's were, or the setup ones.
    JSB_PROPERTY_ON(skin, &skeletonSkin, &setSkeletonSkin),
    /// The colour the skeleton multiplies into every slot's.
    JSB_GETTER(color, &spine::Skeleton::getColor),
    /// The skeleton's clock in seconds, which update advances and attachment times count from.
    JSB_PROPERTY(time, &spine::Skeleton::getTime, &spine::Skeleton::setTime),
    /// The skeleton's scale along x; -1 flips it horizontally.
    JSB_PROPERTY(scaleX, &spine::Skeleton::getScaleX, &spine::Skeleton::setScaleX),
    /// The skeleton's scale along y; -1 flips it vertically.
    JSB_PROPERTY(scaleY, &spine::Skeleton::getScaleY, &spine::Skeleton::setScaleY),
    /// The skeleton's x position, where its root bone is placed.
    JSB_PROPERTY(x, &spine::Skeleton::getX, &spine::Skeleton::setX),
    /// The skeleton's y position, where its root bone is placed.
    JSB_PROPERTY(y, &spine::Skeleton::getY, &spine::Skeleton::setY),
    /// Rebuilds the order bones and constraints update in; needed after bones, constraints or the skin change.
    JSB_METHOD(updateCache, &spine::Skeleton::updateCache),
    /// Prints the update order, one bone or constraint a line, to standard output.
    JSB_METHOD(printUpdateCache, &spine::Skeleton::printUpdateCache),
    /// Computes the world transform of every bone and applies every constraint, in update order.
    JSB_METHOD(updateWorldTransform, &spine::Skeleton::updateWorldTransform),
    /// Puts the bones, constraints and slots back to their setup pose.
    JSB_METHOD(setToSetupPose, &spine::Skeleton::setToSetupPose),
    /// Puts the bones and constraints back to their setup pose.
    JSB_METHOD(setBonesToSetupPose, &spine::Skeleton::setBonesToSetupPose),
    /// Puts the slots back to their setup pose and the draw order back to the setup order.
    JSB_METHOD(setSlotsToSetupPose, &spine::Skeleton::setSlotsToSetupPose),
    /// The bone of that name, or null.
    JSB_METHOD(findBone, &spine::Skeleton::findBone),
    /// The index of the bone of that name, or -1.
    JSB_METHOD(findBoneIndex, &spine::Skeleton::findBoneIndex),
    /// The slot of that name, or null.
    JSB_METHOD(findSlot, &spine::Skeleton::findSlot),
    /// The index of the slot of that name, or -1.
    JSB_METHOD(findSlotIndex, &spine::Skeleton::findSlotIndex),
    /// Shows the skin of that name, as setting skin; an unknown name changes nothing.
    JSB_METHOD_ON(setSkinByName, &setSkinByName),
    /// The attachment of that name for a slot, by slot name or index: the skin's, else the default skin's, else null.
    JSB_OVERLOADS(getAttachment, kAttachmentForms),
    /// Shows the attachment of that name in the named slot; an empty name clears it, an unknown one changes nothing.
    JSB_METHOD(setAttachment, &spine::Skeleton::setAttachment),
    /// The inverse kinematics constraint of that name, or null.
    JSB_METHOD(findIkConstraint, &spine::Skeleton::findIkConstraint),
    /// The transform constraint of that name, or null.
    JSB_METHOD(findTransformConstraint, &spine::Skeleton::findTransformConstraint),
    /// The path constraint of that name, or null.
    JSB_METHOD(findPathConstraint, &spine::Skeleton::findPathConstraint),
    /// Advances the skeleton's clock by delta seconds.
    JSB_METHOD(update, &spine::Skeleton::update),
    /// The first bone, the root, or null when there are none.
    JSB_METHOD(getRootBone, &spine::Skeleton::getRootBone),
    /// Sets the skeleton's x and y position at once.
    JSB_METHOD(setPosition, &spine::Skeleton::setPosition),
    /// The attachment of that name for the named slot: the skin's, else the default skin's, else null.
    JSB_METHOD_ON(getAttachmentByName, &attachmentByName),
};

/// Makes empty skeleton data: no bones, slots, skins, animations or constraints; arguments are ignored.
constexpr Row kSkeletonDataNew = JSB_NEW_ANY(spine::SkeletonData);
constexpr Row kSkeletonDataRows[] = {
    /// The skeleton data's name.
    JSB_PROPERTY(name, &spine::SkeletonData::getName, &spine::SkeletonData::setName),
    /// A new array of the bones' setup data, parents before children.
    JSB_GETTER(bones, &spine::SkeletonData::getBones),
    /// A new array of the slots' setup data, in setup draw order.
    JSB_GETTER(slots, &spine::SkeletonData::getSlots),
    /// A new array of the skins, the default skin among them.
    JSB_GETTER(skins, &spine::SkeletonData::getSkins),
    /// The skin whose attachments are used where the skin shown has none, or null.
    JSB_PROPERTY(defaultSkin, &spine::SkeletonData::getDefaultSkin, &spine::SkeletonData::setDefaultSkin),
    /// A new array of the user events' data.
    JSB_GETTER(events, &spine::SkeletonData::getEvents),
    /// A new array of the animations.
    JSB_GETTER(animations, &spine::SkeletonData::getAnimations),
    /// A new array of the inverse kinematics constraints' data.
    JSB_GETTER(ikConstraints, &spine::SkeletonData::getIkConstraints),
    /// A new array of the transform constraints' data.
    JSB_GETTER(transformConstraints, &spine::SkeletonData::getTransformConstraints),
    /// A new array of the path constraints' data.
    JSB_GETTER(pathConstraints, &spine::SkeletonData::getPathConstraints),
    /// The x of the setup pose's bounding box, in skeleton units.
    JSB_PROPERTY(x, &spine::SkeletonData::getX, &spine::SkeletonData::setX),
    /// The y of the setup pose's bounding box, in skeleton units.
    JSB_PROPERTY(y, &spine::SkeletonData::getY, &spine::SkeletonData::setY),
    /// The width of the setup pose's bounding box, in skeleton units.
    JSB_PROPERTY(width, &spine::SkeletonData::getWidth, &spine::SkeletonData::setWidth),
    /// The height of the setup pose's bounding box, in skeleton units.
    JSB_PROPERTY(height, &spine::SkeletonData::getHeight, &spine::SkeletonData::setHeight),
    /// The version of the editor the data was exported from, or empty.
    JSB_PROPERTY(version, &spine::SkeletonData::getVersion, &spine::SkeletonData::setVersion),
    /// The hash of the exported data, or empty.
    JSB_PROPERTY(hash, &spine::SkeletonData::getHash, &spine::SkeletonData::setHash),
    /// The frames per second the editor's dopesheet showed, or 0.
    JSB_PROPERTY(fps, &spine::SkeletonData::getFps, &spine::SkeletonData::setFps),
    /// The path of the images directory the editor used, or empty.
    JSB_PROPERTY(imagesPath, &spine::SkeletonData::getImagesPath, &spine::SkeletonData::setImagesPath),
    /// The path of the audio directory the editor used, or empty.
    JSB_PROPERTY(audioPath, &spine::SkeletonData::getAudioPath, &spine::SkeletonData::setAudioPath),
    /// The data of the bone of that name, or null.
    JSB_METHOD(findBone, &spine::SkeletonData::findBone),
    /// The index of the bone of that name, or -1.
    JSB_METHOD(findBoneIndex, &spine::SkeletonData::findBoneIndex),
    /// The data of the slot of that name, or null.
    JSB_METHOD(findSlot, &spine::SkeletonData::findSlot),
    /// The index of the slot of that name, or -1.
    JSB_METHOD(findSlotIndex, &spine::SkeletonData::findSlotIndex),
    /// The skin of that name, or null.
    JSB_METHOD(findSkin, &spine::SkeletonData::findSkin),
    /// The data of the user event of that name, or null.
    JSB_METHOD(findEvent, &spine::SkeletonData::findEvent),
    /// The animation of that name, or null.
    JSB_METHOD(findAnimation, &spine::SkeletonData::findAnimation),
    /// The data of the inverse kinematics constraint of that name, or null.
    JSB_METHOD(findIkConstraint, &spine::SkeletonData::findIkConstraint),
    /// The data of the transform constraint of that name, or null.
    JSB_METHOD(findTransformConstraint, &spine::SkeletonData::findTransformConstraint),
    /// The data of the path constraint of that name, or null.
    JSB_METHOD(findPathConstraint, &spine::SkeletonData::findPathConstraint),
    /// The index of the path constraint of that name, or -1.
    JSB_METHOD(findPathConstraintIndex, &spine::SkeletonData::findPathConstraintIndex),
};

// ---- constraints ----------------------------------------------------------------------------------------------

/// Makes the data of a constraint of that name, update order 0.
constexpr Row kConstraintDataNew = JSB_NEW_EXACT(spine::ConstraintData, spine::String);
constexpr Row kConstraintDataRows[] = {
    /// The constraint's name.
    JSB_GETTER(name, &spine::ConstraintData::getName),
    /// Where the constraint comes in the skeleton's update order, relative to the other constraints.
    SPINE_PROPERTY_AS(order, Count, &spine::ConstraintData::getOrder, &spine::ConstraintData::setOrder),
    /// When true, the constraint is active only while the skin shown lists it.
    JSB_PROPERTY(skinRequired, &spine::ConstraintData::isSkinRequired, &spine::ConstraintData::setSkinRequired),
};

using IkData = spine::IkConstraintData;
/// Makes the setup data of an inverse kinematics constraint of that name, with no bones and no target.
constexpr Row kIkDataNew = JSB_NEW_EXACT(IkData, spine::String);
constexpr Row kIkDataRows[] = {
    /// A new array of the data of the one or two bones the constraint bends.
    JSB_GETTER(bones, &IkData::getBones),
    /// The data of the bone the constraint reaches for, or null.
    JSB_GETTER(target, &IkData::getTarget),
    /// Which way a two-bone chain bends: 1 or -1.
    JSB_PROPERTY(bendDirection, &IkData::getBendDirection, &IkData::setBendDirection),
    /// When true, a one-bone chain shrinks along its length to reach a near target.
    JSB_PROPERTY(compress, &IkData::getCompress, &IkData::setCompress),
    /// When true, the chain stretches along its length to reach a far target.
    JSB_PROPERTY(stretch, &IkData::getStretch, &IkData::setStretch),
    /// When true, a one-bone chain stretching or compressing scales both of its axes.
    JSB_PROPERTY(uniform, &IkData::getUniform, &IkData::setUniform),
    /// How much, 0 to 1, the constraint's solution replaces the bones' rotations.
    JSB_PROPERTY(mix, &IkData::getMix, &IkData::setMix),
    /// For a two-bone chain, the distance short of full reach at which its straightening starts to slow.
    JSB_PROPERTY(softness, &IkData::getSoftness, &IkData::setSoftness),
    /// Sets the data of the bone the constraint reaches for; one script owns is kept alive while it is the target.
    JSB_METHOD_ON(setTarget, (&setHeldTarget<IkData, spine::BoneData, &IkData::setTarget>)),
};
using Ik = spine::IkConstraint;
/// Makes a posed inverse kinematics constraint of its data in a skeleton, the skeleton's bones by the data's names.
constexpr Row kIkNew = JSB_MAKE_EXACT(&makeIk);
constexpr Row kIkRows[] = {
    /// The setup data the constraint was made from.
    JSB_GETTER(data, &Ik::getData),
    /// A new array of the one or two bones the constraint bends.
    JSB_GETTER(bones, &Ik::getBones),
    /// The bone the constraint reaches for, or null; one script owns is kept alive while it is the target.
    JSB_PROPERTY_ON(target, &targetOf<Ik>, (&setHeldTarget<Ik, spine::Bone, &Ik::setTarget>)),
    /// Which way a two-bone chain bends: 1 or -1.
    JSB_PROPERTY(bendDirection, &Ik::getBendDirection, &Ik::setBendDirection),
    /// When true, a one-bone chain shrinks along its length to reach a near target.
    JSB_PROPERTY(compress, &Ik::getCompress, &Ik::setCompress),
    /// When true, the chain stretches along its length to reach a far target.
    JSB_PROPERTY(stretch, &Ik::getStretch, &Ik::setStretch),
    /// How much, 0 to 1, the constraint's solution replaces the bones' rotations.
    JSB_PROPERTY(mix, &Ik::getMix, &Ik::setMix),
    /// For a two-bone chain, the distance short of full reach at which its straightening starts to slow.
    JSB_PROPERTY(softness, &Ik::getSoftness, &Ik::setSoftness),
    /// Whether the constraint is applied: false for a skin-required one the skin shown does not list.
    JSB_PROPERTY_ON(active, &activeOf<Ik>, &setActiveOf<Ik>),
    /// Bends the bones toward the target now, as update does.
    JSB_METHOD(apply, static_cast<void (Ik::*)()>(&Ik::apply)),
    /// Bends the bones toward the target by mix; without a target it does nothing.
    JSB_METHOD(update, &Ik::update),
    /// Where the constraint comes in the skeleton's update order.
    JSB_METHOD(getOrder, &Ik::getOrder),
    /// Turns one bone toward target x, y with compress, stretch, uniform, mixed in by alpha 0 to 1.
    JSB_METHOD_ON(apply1, &ikApplyOne),
    /// Bends parent and child so the child reaches target x, y: bend 1 or -1, stretch, softness, mixed in by alpha.
    JSB_METHOD_ON(apply2, &ikApplyTwo),
};

using PathData = spine::PathConstraintData;
/// Makes the setup data of a path constraint of that name, with no bones and no target.
constexpr Row kPathDataNew = JSB_NEW_EXACT(PathData, spine::String);
constexpr Row kPathDataRows[] = {
    /// A new array of the data of the bones the constraint moves along the path.
    JSB_GETTER(bones, &PathData::getBones),
    /// The data of the slot whose path attachment the bones follow, or null; one script owns is kept alive.
    JSB_PROPERTY_ON(target, &targetOf<PathData>, (&setHeldTarget<PathData, spine::SlotData, &PathData::setTarget>)),
    /// How position is measured: 0 fixed, in skeleton units, 1 percent, as a fraction of the path's length.
    JSB_PROPERTY(positionMode, &PathData::getPositionMode, &PathData::setPositionMode),
    /// How spacing is measured: 0 length, by the bones' lengths, 1 fixed, 2 percent of the path's length.
    JSB_PROPERTY(spacingMode, &PathData::getSpacingMode, &PathData::setSpacingMode),
    /// How the bones turn along the path: 0 tangent, 1 chain, 2 chain with scale.
    JSB_PROPERTY(rotateMode, &PathData::getRotateMode, &PathData::setRotateMode),
    /// The degrees added to each bone's rotation along the path.
    JSB_PROPERTY(offsetRotation, &PathData::getOffsetRotation, &PathData::setOffsetRotation),
    /// Where along the path the first bone is, by the position mode.
    JSB_PROPERTY(position, &PathData::getPosition, &PathData::setPosition),
    /// The spacing between the bones along the path, by the spacing mode.
    JSB_PROPERTY(spacing, &PathData::getSpacing, &PathData::setSpacing),
    /// How much, 0 to 1, the path's rotation replaces the bones'.
    JSB_PROPERTY(rotateMix, &PathData::getRotateMix, &PathData::setRotateMix),
    /// How much, 0 to 1, the path's positions replace the bones'.
    JSB_PROPERTY(translateMix, &PathData::getTranslateMix, &PathData::setTranslateMix),
};
using Path = spine::PathConstraint;
/// Makes a posed path constraint of its data in a skeleton, the skeleton's bones and slot by the data's names.
constexpr Row kPathNew = JSB_MAKE_EXACT(&makePath);
constexpr Row kPathRows[] = {
    /// The setup data the constraint was made from.
    JSB_GETTER(data, &Path::getData),
    /// A new array of the bones the constraint moves along the path.
    JSB_GETTER(bones, &Path::getBones),
    /// The slot whose path attachment the bones follow, or null; one script owns is kept alive while it is the target.
    JSB_PROPERTY_ON(target, &targetOf<Path>, (&setHeldTarget<Path, spine::Slot, &Path::setTarget>)),
    /// Where along the path the first bone is, by the position mode.
    JSB_PROPERTY(position, &Path::getPosition, &Path::setPosition),
    /// The spacing between the bones along the path, by the spacing mode.
    JSB_PROPERTY(spacing, &Path::getSpacing, &Path::setSpacing),
    /// How much, 0 to 1, the path's rotation replaces the bones'.
    JSB_PROPERTY(rotateMix, &Path::getRotateMix, &Path::setRotateMix),
    /// How much, 0 to 1, the path's positions replace the bones'.
    JSB_PROPERTY(translateMix, &Path::getTranslateMix, &Path::setTranslateMix),
    /// Whether the constraint is applied: false for a skin-required one the skin shown does not list.
    JSB_PROPERTY_ON(active, &activeOf<Path>, &setActiveOf<Path>),
    /// Moves the bones along the path now, as update does.
    JSB_METHOD(apply, &Path::apply),
    /// Moves the bones along the target slot's path; without a target showing a path it does nothing.
    JSB_METHOD(update, &Path::update),
    /// Where the constraint comes in the skeleton's update order.
    JSB_METHOD(getOrder, &Path::getOrder),
};

using TransformData = spine::TransformConstraintData;
/// Makes the setup data of a transform constraint of that name, with no bones and no target.
constexpr Row kTransformDataNew = JSB_NEW_EXACT(TransformData, spine::String);
constexpr Row kTransformDataRows[] = {
    /// A new array of the data of the bones the constraint moves.
    JSB_GETTER(bones, &TransformData::getBones),
    /// The data of the bone whose transform the constraint copies, or null.
    JSB_GETTER(target, &TransformData::getTarget),
    /// How much, 0 to 1, the target's rotation replaces the bones'.
    JSB_GETTER(rotateMix, &TransformData::getRotateMix),
    /// How much, 0 to 1, the target's position replaces the bones'.
    JSB_GETTER(translateMix, &TransformData::getTranslateMix),
    /// How much, 0 to 1, the target's scale replaces the bones'.
    JSB_GETTER(scaleMix, &TransformData::getScaleMix),
    /// How much, 0 to 1, the target's shear replaces the bones'.
    JSB_GETTER(shearMix, &TransformData::getShearMix),
    /// The degrees added to the target's rotation.
    JSB_GETTER(offsetRotation, &TransformData::getOffsetRotation),
    /// The x offset added to the target's position.
    JSB_GETTER(offsetX, &TransformData::getOffsetX),
    /// The y offset added to the target's position.
    JSB_GETTER(offsetY, &TransformData::getOffsetY),
    /// The offset added to the target's x scale.
    JSB_GETTER(offsetScaleX, &TransformData::getOffsetScaleX),
    /// The offset added to the target's y scale.
    JSB_GETTER(offsetScaleY, &TransformData::getOffsetScaleY),
    /// The degrees added to the target's y shear.
    JSB_GETTER(offsetShearY, &TransformData::getOffsetShearY),
    /// When true, the target's values are added to the bones' rather than replacing them.
    JSB_GETTER(relative, &TransformData::isRelative),
    /// When true, the constraint works on local values rather than world transforms.
    JSB_GETTER(local, &TransformData::isLocal),
};
using Transform = spine::TransformConstraint;
/// Makes a posed transform constraint of its data in a skeleton, the skeleton's bones by the data's names.
constexpr Row kTransformNew = JSB_MAKE_EXACT(&makeTransform);
constexpr Row kTransformRows[] = {
    /// The setup data the constraint was made from.
    JSB_GETTER(data, &Transform::getData),
    /// A new array of the bones the constraint moves.
    JSB_GETTER(bones, &Transform::getBones),
    /// The bone whose transform the constraint copies, or null; one script owns is kept alive while it is the target.
    JSB_PROPERTY_ON(target, &targetOf<Transform>, (&setHeldTarget<Transform, spine::Bone, &Transform::setTarget>)),
    /// How much, 0 to 1, the target's rotation replaces the bones'.
    JSB_PROPERTY(rotateMix, &Transform::getRotateMix, &Transform::setRotateMix),
    /// How much, 0 to 1, the target's position replaces the bones'.
    JSB_PROPERTY(translateMix, &Transform::getTranslateMix, &Transform::setTranslateMix),
    /// How much, 0 to 1, the target's scale replaces the bones'.
    JSB_PROPERTY(scaleMix, &Transform::getScaleMix, &Transform::setScaleMix),
    /// How much, 0 to 1, the target's shear replaces the bones'.
    JSB_PROPERTY(shearMix, &Transform::getShearMix, &Transform::setShearMix),
    /// Whether the constraint is applied: false for a skin-required one the skin shown does not list.
    JSB_PROPERTY_ON(active, &activeOf<Transform>, &setActiveOf<Transform>),
    /// Moves the bones toward the target's transform now, as update does.
    JSB_METHOD(apply, &Transform::apply),
    /// Moves the bones toward the target's transform by the mixes; without a target it does nothing.
    JSB_METHOD(update, &Transform::update),
    /// Where the constraint comes in the skeleton's update order.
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
/// Makes empty bounds: no polygons and a box that holds nothing; arguments are ignored.
constexpr Row kBoundsNew = JSB_NEW_ANY(spine::SkeletonBounds);
constexpr Row kBoundsRows[] = {
    /// Whether the point x, y lies in the box round the polygons.
    JSB_METHOD(aabbcontainsPoint, &spine::SkeletonBounds::aabbcontainsPoint),
    /// Whether the segment from x1, y1 to x2, y2 crosses the box round the polygons.
    JSB_METHOD(aabbintersectsSegment, &spine::SkeletonBounds::aabbintersectsSegment),
    /// Whether the box round the polygons overlaps the other bounds' box; null answers false.
    JSB_METHOD_ON(aabbIntersectsSkeleton, &aabbIntersectsSkeleton),
    /// By x, y: the first bounding box containing the point, or null; by polygon, x, y: whether it holds the point.
    JSB_OVERLOADS(containsPoint, kContainsForms),
    /// By x1, y1, x2, y2: the first bounding box the segment crosses, or null; with a polygon first: whether it does.
    JSB_OVERLOADS(intersectsSegment, kSegmentForms),
    /// The world polygon of a bounding box attachment the last update found, or null.
    JSB_METHOD(getPolygon, &spine::SkeletonBounds::getPolygon),
    /// The width of the box round the polygons.
    JSB_METHOD(getWidth, &spine::SkeletonBounds::getWidth),
    /// The height of the box round the polygons.
    JSB_METHOD(getHeight, &spine::SkeletonBounds::getHeight),
    /// Finds the skeleton's bounding boxes as world polygons; true also computes their box, false empties it.
    JSB_METHOD_ON(update, &boundsUpdate),
};
constexpr Row kPolygonRows[] = {
    /// How many numbers of the polygon's vertices are used: twice the number of its points.
    JSB_PROPERTY_ON(_count, &polygonCount, &setPolygonCount),
};

constexpr Row kBinaryForms[] = {
    JSB_MAKE(0, &makeBinary),
};
/// Makes a binary skeleton data reader whose attachments take their regions from the atlas, at scale 1.
constexpr Row kBinaryNew = JSB_CONSTRUCTORS(kBinaryForms);
constexpr Row kBinaryRows[] = {
    /// Sets the factor the reader scales positions and lengths by; 1 keeps them as exported.
    JSB_SETTER(scale, &spine::SkeletonBinary::setScale),
    /// Reads skeleton data from the binary file at the path; null on failure, with getError telling why.
    JSB_METHOD_ON(readSkeletonDataFile, &readBinaryFile),
    /// The one line saying why the last read failed, or null after one that succeeded.
    JSB_METHOD(getError, &spine::SkeletonBinary::getError),
    /// Reads skeleton data from bytes (typed array, ArrayBuffer or array of numbers); null on failure, see getError.
    JSB_METHOD_ON(readSkeletonData, &readBinaryData),
};

} // namespace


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
