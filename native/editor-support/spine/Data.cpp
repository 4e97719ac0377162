/*
 * Implements the starting values of the setup data, the attachment map inside a skin, and the
 * ownership and name lookup of a skeleton's data. Attachments are reference counted: the map takes
 * a reference when an entry is put and gives it back when the entry is replaced, removed or
 * destroyed, and the last one given back deletes the attachment. Skins are merged or copied by
 * walking one map and putting each entry into another, so those counts stay right without extra
 * work. SkeletonData deletes the objects in its lists, and its finders return plain pointers into
 * them, or null.
 */
#include "Data.h"
#include "Animation.h"
#include "Attachments.h"
#include "Constraints.h"
#include "Skeleton.h"

namespace spine {

// Scale starts at 1 and the other transform values at 0, so an untouched bone adds no change to
// its parent's transform.
BoneData::BoneData(int index, const String &name, BoneData *parent)
    : _index(index), _name(name), _parent(parent), _length(0), _x(0), _y(0), _rotation(0), _scaleX(1), _scaleY(1),
      _shearX(0), _shearY(0), _transformMode(TransformMode_Normal), _skinRequired(false), _color(0.61f, 0.61f, 0.61f, 1) {}

SlotData::SlotData(int index, const String &name, BoneData &boneData)
    : _index(index), _name(name), _boneData(boneData), _color(1, 1, 1, 1), _darkColor(0, 0, 0, 0),
      _hasDarkColor(false), _blendMode(BlendMode_Normal) {}

EventData::EventData(const String &name)
    : _name(name), _intValue(0), _floatValue(0), _stringValue(""), _volume(1), _balance(0) {}

// Values start at fixed defaults and are not taken from data, so whoever creates the event has to
// copy over those it should carry.
Event::Event(float time, const EventData &data)
    : _data(data), _time(time), _intValue(0), _floatValue(0), _stringValue(), _volume(1), _balance(0) {}

SPINE_RTTI_IMPL_NOPARENT(ConstraintData)
SPINE_RTTI_IMPL(IkConstraintData, ConstraintData)
SPINE_RTTI_IMPL(TransformConstraintData, ConstraintData)
SPINE_RTTI_IMPL(PathConstraintData, ConstraintData)

ConstraintData::ConstraintData(const String &name) : _name(name), _order(0), _skinRequired(false) {}
ConstraintData::~ConstraintData() = default;

IkConstraintData::IkConstraintData(const String &name)
    : ConstraintData(name), _target(nullptr), _bendDirection(1), _compress(false), _stretch(false), _uniform(false),
      _mix(1), _softness(0) {}

// The four mixes start at 0, unlike the IK mix, which starts at 1.
TransformConstraintData::TransformConstraintData(const String &name)
    : ConstraintData(name), _target(nullptr), _rotateMix(0), _translateMix(0), _scaleMix(0), _shearMix(0),
      _offsetRotation(0), _offsetX(0), _offsetY(0), _offsetScaleX(0), _offsetScaleY(0), _offsetShearY(0),
      _relative(false), _local(false) {}

PathConstraintData::PathConstraintData(const String &name)
    : ConstraintData(name), _target(nullptr), _positionMode(PositionMode_Fixed), _spacingMode(SpacingMode_Length),
      _rotateMode(RotateMode_Tangent), _offsetRotation(0), _position(0), _spacing(0), _rotateMix(0),
      _translateMix(0) {}

// ---- Skin

static void disposeAttachment(Attachment *attachment) {
    // Gives back one reference and deletes on the last. An attachment held by two skins goes from
    // 2 to 1 and lives; the second skin's call takes it to 0. Each call must therefore pair with
    // one reference() made in put.
    if (!attachment) return;
    attachment->dereference();
    if (attachment->getRefCount() <= 0) delete attachment;
}

Skin::AttachmentMap::AttachmentMap() = default;

Skin::AttachmentMap::~AttachmentMap() {
    // One release per entry: an attachment stored under two names holds two references and goes
    // with the second.
    for (size_t i = 0; i < _buckets.size(); ++i)
        for (size_t j = 0; j < _buckets[i].size(); ++j) disposeAttachment(_buckets[i][j]._attachment);
}

int Skin::AttachmentMap::findInBucket(Vector<Entry> &bucket, const String &attachmentName) {
    // A linear search by name within one slot. The index it finds holds only until the bucket
    // changes, as removeAt shifts later entries.
    for (size_t i = 0; i < bucket.size(); ++i)
        if (bucket[i]._name == attachmentName) return static_cast<int>(i);
    return -1;
}

// The buckets are a dense list by slot index: an index no skeleton could have slots for would grow it without
// bound (a script's -1 reads as the largest index), so such an attachment is not put.
static constexpr size_t kSlotLimit = 1 << 16;

void Skin::AttachmentMap::put(size_t slotIndex, const String &attachmentName, Attachment *attachment) {
    // A null attachment is ignored rather than treated as a removal, so an entry already under
    // that name stays. The highest slot index accepted is 65535.
    if (!attachment || slotIndex >= kSlotLimit) return;
    // Putting slot 5 into a map of 2 buckets makes 6, with 2 to 4 left empty. This comes before
    // the bucket reference below is taken, because growing may move the buckets.
    if (slotIndex >= _buckets.size()) _buckets.setSize(slotIndex + 1, Vector<Entry>());
    Vector<Entry> &bucket = _buckets[slotIndex];
    int existing = findInBucket(bucket, attachmentName);
    // Must come before the old entry is released. If the same attachment is put again while its
    // count is 1, it goes to 2 and back to 1; the other way round it would be deleted and then
    // stored.
    attachment->reference();
    if (existing >= 0) {
        disposeAttachment(bucket[existing]._attachment);
        bucket[existing]._attachment = attachment;
    } else {
        bucket.add(Entry(slotIndex, attachmentName, attachment));
    }
}

Attachment *Skin::AttachmentMap::get(size_t slotIndex, const String &attachmentName) {
    // Absent slots and names both give null. The pointer comes without a reference of its own, so
    // it lasts only while some holder keeps the attachment.
    if (slotIndex >= _buckets.size()) return nullptr;
    int existing = findInBucket(_buckets[slotIndex], attachmentName);
    return existing >= 0 ? _buckets[slotIndex][existing]._attachment : nullptr;
}

void Skin::AttachmentMap::remove(size_t slotIndex, const String &attachmentName) {
    if (slotIndex >= _buckets.size()) return;
    int existing = findInBucket(_buckets[slotIndex], attachmentName);
    if (existing >= 0) {
        // Release first, while the index still points at this entry; removeAt then drops the entry
        // with its stale pointer.
        disposeAttachment(_buckets[slotIndex][existing]._attachment);
        _buckets[slotIndex].removeAt(existing);
    }
}

Skin::AttachmentMap::Entries Skin::AttachmentMap::getEntries() { return Entries(_buckets); }

bool Skin::AttachmentMap::Entries::hasNext() {
    // Steps over used-up and empty buckets. With bucket sizes 2, 0 and 1, the call after the
    // second entry moves from slot 0 past slot 1 to slot 2 and returns true. Calling it again
    // without next() changes nothing.
    while (true) {
        if (_slotIndex >= _buckets.size()) return false;
        if (_bucketIndex >= _buckets[_slotIndex].size()) {
            _bucketIndex = 0;
            ++_slotIndex;
            continue;
        }
        return true;
    }
}

Skin::AttachmentMap::Entry &Skin::AttachmentMap::Entries::next() {
    // Does no range check and never moves to another bucket, so hasNext() must have returned true
    // just before.
    Entry &result = _buckets[_slotIndex][_bucketIndex];
    ++_bucketIndex;
    return result;
}

Skin::Skin(const String &name) : _name(name) {}
Skin::~Skin() = default;

void Skin::setAttachment(size_t slotIndex, const String &name, Attachment *attachment) {
    _attachments.put(slotIndex, name, attachment);
}

Attachment *Skin::getAttachment(size_t slotIndex, const String &name) { return _attachments.get(slotIndex, name); }

void Skin::removeAttachment(size_t slotIndex, const String &name) { _attachments.remove(slotIndex, name); }

void Skin::findNamesForSlot(size_t slotIndex, Vector<String> &names) {
    Skin::AttachmentMap::Entries entries = _attachments.getEntries();
    // Walks the entries of all slots and keeps those of this one. Names are appended, so anything
    // already in the list stays.
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        if (entry._slotIndex == slotIndex) names.add(entry._name);
    }
}

void Skin::findAttachmentsForSlot(size_t slotIndex, Vector<Attachment *> &attachments) {
    Skin::AttachmentMap::Entries entries = _attachments.getEntries();
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        // An attachment stored under two names in the slot is added twice, and no reference is
        // taken for the caller.
        if (entry._slotIndex == slotIndex) attachments.add(entry._attachment);
    }
}

// Adds the items of `from` that `to` lacks, in their order.
template <typename T>
static void addMissing(Vector<T *> &to, Vector<T *> &from) {
    // Compares pointers, so two different objects with equal names both end up in the list.
    for (size_t i = 0; i < from.size(); ++i)
        if (!to.contains(from[i])) to.add(from[i]);
}

// Adds the other skin's bones and constraints that the skin lacks, and each of its attachments as take gives it.
template <typename Take>
static void addFrom(Skin &skin, Skin &other, Take take) {
    addMissing(skin.getBones(), other.getBones());
    addMissing(skin.getConstraints(), other.getConstraints());
    Skin::AttachmentMap::Entries entries = other.getAttachments();
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        // Goes through put, so where both skins have the same slot and name, the other skin's
        // attachment replaces this one's. Entries found only in this skin stay.
        skin.setAttachment(entry._slotIndex, entry._name, take(entry._attachment));
    }
}

void Skin::addSkin(Skin *other) {
    // Both skins then share the same attachment objects, and the reference taken by put keeps each
    // alive until the last skin lets go.
    if (other) addFrom(*this, *other, [](Attachment *attachment) { return attachment; });
}

void Skin::copySkin(Skin *other) {
    if (!other) return;
    addFrom(*this, *other, [](Attachment *attachment) {
        // The exact type test makes the cast valid and sends only plain meshes to newLinkedMesh();
        // the other kinds go through copy(). Either way this skin stores the returned object
        // rather than the other skin's.
        return attachment->getRTTI().isExactly(MeshAttachment::rtti)
                   ? static_cast<MeshAttachment *>(attachment)->newLinkedMesh()
                   : attachment->copy();
    });
}

void Skin::attachAll(Skeleton &skeleton, Skin &oldSkin) {
    Vector<Slot *> &slots = skeleton.getSlots();
    Skin::AttachmentMap::Entries entries = oldSkin.getAttachments();
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        // A skin may hold slot indices beyond this skeleton's slots, since put checks only the
        // fixed limit.
        if (entry._slotIndex >= slots.size()) continue;
        Slot *slot = slots[entry._slotIndex];
        // Only slots still showing the old skin's attachment are switched, so one that was set to
        // something else keeps it. If this skin has nothing under the same slot and name, the old
        // attachment stays as well.
        if (slot->getAttachment() == entry._attachment) {
            Attachment *attachment = getAttachment(entry._slotIndex, entry._name);
            if (attachment) slot->setAttachment(attachment);
        }
    }
}

// ---- SkeletonData

SkeletonData::SkeletonData()
    : _defaultSkin(nullptr), _x(0), _y(0), _width(0), _height(0), _fps(0) {}

// Slots are deleted before the bones they refer to. The default skin is not deleted separately, so
// it is freed here only if it is also in _skins. Live objects holding references to this data,
// such as constraints, must be gone by then.
SkeletonData::~SkeletonData() {
    deleteAll(_animations);
    deleteAll(_skins);
    deleteAll(_slots);
    deleteAll(_bones);
    deleteAll(_events);
    deleteAll(_ikConstraints);
    deleteAll(_transformConstraints);
    deleteAll(_pathConstraints);
}

template <typename T>
static T *findByName(Vector<T *> &items, const String &name) {
    // Scans in list order, so with duplicate names the first one wins, and an empty list gives
    // null.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->getName() == name) return items[i];
    return nullptr;
}

template <typename T>
static int findIndexByName(Vector<T *> &items, const String &name) {
    // The result is a position in the list as it stands now, with -1 for no match, so callers must
    // test it before indexing.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->getName() == name) return static_cast<int>(i);
    return -1;
}

BoneData *SkeletonData::findBone(const String &boneName) { return findByName(_bones, boneName); }
int SkeletonData::findBoneIndex(const String &boneName) { return findIndexByName(_bones, boneName); }
SlotData *SkeletonData::findSlot(const String &slotName) { return findByName(_slots, slotName); }
int SkeletonData::findSlotIndex(const String &slotName) { return findIndexByName(_slots, slotName); }
Skin *SkeletonData::findSkin(const String &skinName) { return findByName(_skins, skinName); }
EventData *SkeletonData::findEvent(const String &eventDataName) { return findByName(_events, eventDataName); }
Animation *SkeletonData::findAnimation(const String &animationName) { return findByName(_animations, animationName); }
IkConstraintData *SkeletonData::findIkConstraint(const String &constraintName) {
    return findByName(_ikConstraints, constraintName);
}
TransformConstraintData *SkeletonData::findTransformConstraint(const String &constraintName) {
    return findByName(_transformConstraints, constraintName);
}
PathConstraintData *SkeletonData::findPathConstraint(const String &constraintName) {
    return findByName(_pathConstraints, constraintName);
}
int SkeletonData::findPathConstraintIndex(const String &pathConstraintName) {
    return findIndexByName(_pathConstraints, pathConstraintName);
}

} // namespace spine
