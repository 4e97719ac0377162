/*
 * Describes a skeleton at rest. SkeletonData gathers lists of the other types, which refer to one
 * another by pointer or reference: a bone's parent and a slot's bone are constructor arguments and
 * must exist first, while constraints get their bones and target afterwards. Readers fill the
 * float values through the setter tables in ReaderSupport.h, and the channel tables in
 * PoseChannels.h call the matching getters to put posed bones and constraints back to setup. The
 * accessor macros keep value names the same on both sides. Skins hold counted references to
 * attachments, because several skins can share one.
 */
#pragma once

// Setup data shared by every skeleton made from it: bones, slots, events, constraints, skins.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

class BoneData : public SpineObject {
public:
    // A null parent makes a root bone. There is no setter for the parent, so bones have to be
    // created parents first.
    BoneData(int index, const String &name, BoneData *parent = nullptr);
    int getIndex() const { return _index; }
    const String &getName() const { return _name; }
    BoneData *getParent() { return _parent; }
    float getLength() const { return _length; }
    void setLength(float inValue) { _length = inValue; }
    SPINE_LOCAL_TRANSFORM_ACCESSORS
    TransformMode getTransformMode() const { return _transformMode; }
    void setTransformMode(TransformMode inValue) { _transformMode = inValue; }
    bool isSkinRequired() const { return _skinRequired; }
    void setSkinRequired(bool inValue) { _skinRequired = inValue; }
    Color &getColor() { return _color; }

private:
    // Fixed at construction: reordering the list that holds the bone does not update it.
    const int _index;
    // A name that cannot change lets reader::NameIndex hash each bone's name once and still trust
    // the result as the list grows.
    const String _name;
    BoneData *_parent;
    // Readers multiply x, y and length by the skeleton's scale and leave angles and scale factors
    // alone: at scale 0.5, x 40 becomes 20 while rotation 40 stays 40. A missing scaleX or scaleY
    // means 1, the rest 0. PoseChannels.h has channels for x, y, scale and shear, so a reset
    // through those tables does not touch rotation.
    float _length, _x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY;
    TransformMode _transformMode;
    bool _skinRequired;
    Color _color;
};

class SlotData : public SpineObject {
public:
    SlotData(int index, const String &name, BoneData &boneData);
    int getIndex() const { return _index; }
    const String &getName() const { return _name; }
    BoneData &getBoneData() { return _boneData; }
    // There is no setColor: callers change the colour in place through this reference.
    Color &getColor() { return _color; }
    Color &getDarkColor() { return _darkColor; }
    bool hasDarkColor() const { return _hasDarkColor; }
    // Writing to getDarkColor() does not raise this flag, so a slot with a dark colour needs both
    // steps.
    void setHasDarkColor(bool inValue) { _hasDarkColor = inValue; }
    const String &getAttachmentName() const { return _attachmentName; }
    void setAttachmentName(const String &inValue) { _attachmentName = inValue; }
    BlendMode getBlendMode() const { return _blendMode; }
    void setBlendMode(BlendMode inValue) { _blendMode = inValue; }

private:
    const int _index;
    String _name;
    // A reference, so a slot has a bone from the start and cannot be moved to another; the bone
    // data must outlive the slot data.
    BoneData &_boneData;
    Color _color;
    Color _darkColor;
    bool _hasDarkColor;
    // A name and not a pointer: together with the slot index it forms the key a Skin looks up, so
    // one slot can show different attachments under different skins.
    String _attachmentName;
    BlendMode _blendMode;
};

// The values an event carries, set up by its data and copied into each event fired.
#define SPINE_EVENT_VALUE_ACCESSORS                                                                                    \
    SPINE_ACCESSORS(int, IntValue, _intValue)                                                                          \
    SPINE_ACCESSORS(float, FloatValue, _floatValue)                                                                    \
    SPINE_REF_ACCESSORS(String, StringValue, _stringValue)                                                             \
    SPINE_ACCESSORS(float, Volume, _volume)                                                                            \
    SPINE_ACCESSORS(float, Balance, _balance)

class EventData : public SpineObject {
public:
    explicit EventData(const String &name);
    const String &getName() const { return _name; }
    SPINE_EVENT_VALUE_ACCESSORS
    SPINE_REF_ACCESSORS(String, AudioPath, _audioPath)

private:
    const String _name;
    int _intValue;
    float _floatValue;
    String _stringValue;
    String _audioPath;
    float _volume;
    float _balance;
};

// One firing of an event. Its values are its own, so changing them leaves the EventData as it was;
// the audio path is not copied and is reached through getData().
class Event : public SpineObject {
public:
    Event(float time, const EventData &data);
    const EventData &getData() const { return _data; }
    float getTime() const { return _time; }
    SPINE_EVENT_VALUE_ACCESSORS

private:
    // Held by reference, so the event data must outlive the events made from it.
    const EventData &_data;
    const float _time;
    int _intValue;
    float _floatValue;
    String _stringValue;
    float _volume;
    float _balance;
};

// Common base of the three constraint kinds. It lets a Skin list them together, and the RTTI tells
// which kind a base pointer refers to.
class ConstraintData : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    explicit ConstraintData(const String &name);
    ~ConstraintData() override;
    const String &getName() const { return _name; }
    size_t getOrder() const { return _order; }
    void setOrder(size_t inValue) { _order = inValue; }
    bool isSkinRequired() const { return _skinRequired; }
    void setSkinRequired(bool inValue) { _skinRequired = inValue; }

private:
    const String _name;
    // SkeletonData keeps a separate list for each kind, which loses the sequence across kinds;
    // this number keeps it. IK constraints with orders 0 and 2 can thus have a path constraint
    // with order 1 between them.
    size_t _order;
    bool _skinRequired;
};

// What each constraint kind's data sets up and its posed constraint carries and timelines key.
#define SPINE_IK_ACCESSORS                                                                                             \
    SPINE_ACCESSORS(int, BendDirection, _bendDirection)                                                                \
    SPINE_ACCESSORS(bool, Compress, _compress)                                                                         \
    SPINE_ACCESSORS(bool, Stretch, _stretch)                                                                           \
    SPINE_ACCESSORS(float, Mix, _mix)                                                                                  \
    SPINE_ACCESSORS(float, Softness, _softness)
// Creates accessors only: a class using it, directly or through the two groups below, must declare
// _rotateMix and _translateMix itself. PoseChannels.h takes the addresses of these getters and
// setters, so their names and signatures must match on the data and the posed constraint.
#define SPINE_MOVE_MIX_ACCESSORS                                                                                       \
    SPINE_ACCESSORS(float, RotateMix, _rotateMix) SPINE_ACCESSORS(float, TranslateMix, _translateMix)
#define SPINE_TRANSFORM_MIX_ACCESSORS                                                                                  \
    SPINE_MOVE_MIX_ACCESSORS                                                                                           \
    SPINE_ACCESSORS(float, ScaleMix, _scaleMix)                                                                        \
    SPINE_ACCESSORS(float, ShearMix, _shearMix)
#define SPINE_PATH_ACCESSORS                                                                                           \
    SPINE_ACCESSORS(float, Position, _position)                                                                        \
    SPINE_ACCESSORS(float, Spacing, _spacing)                                                                          \
    SPINE_MOVE_MIX_ACCESSORS

class IkConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit IkConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    BoneData *getTarget() { return _target; }
    // The constructor takes only a name, so the target has to be set before the constraint is put
    // to use.
    void setTarget(BoneData *inValue) { _target = inValue; }
    SPINE_IK_ACCESSORS
    SPINE_ACCESSORS(bool, Uniform, _uniform)

private:
    Vector<BoneData *> _bones;
    BoneData *_target;
    int _bendDirection;
    // These and the bend direction are not floats, so kIkMixes leaves them out; code that restores
    // the setup pose through that table must reset them separately. _uniform is also outside
    // SPINE_IK_ACCESSORS, the group shared with the posed constraint.
    bool _compress, _stretch, _uniform;
    // Softness is a length and mix a proportion: at scale 0.5, softness 20 is stored as 10 and mix
    // 1 stays 1. A missing mix means 1, full effect.
    float _mix, _softness;
};

class TransformConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit TransformConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    BoneData *getTarget() { return _target; }
    void setTarget(BoneData *inValue) { _target = inValue; }
    SPINE_TRANSFORM_MIX_ACCESSORS
    // The offsets added to the target's transform.
    SPINE_ACCESSORS(float, OffsetRotation, _offsetRotation)
    SPINE_ACCESSORS(float, OffsetX, _offsetX) SPINE_ACCESSORS(float, OffsetY, _offsetY)
    SPINE_ACCESSORS(float, OffsetScaleX, _offsetScaleX) SPINE_ACCESSORS(float, OffsetScaleY, _offsetScaleY)
    SPINE_ACCESSORS(float, OffsetShearY, _offsetShearY)
    bool isRelative() const { return _relative; }
    void setRelative(bool v) { _relative = v; }
    bool isLocal() const { return _local; }
    void setLocal(bool v) { _local = v; }

private:
    Vector<BoneData *> _bones;
    BoneData *_target;
    float _rotateMix, _translateMix, _scaleMix, _shearMix;
    // A missing offset means 0, even for the scale offsets, because they are added and not
    // multiplied. Only X and Y are lengths that take the skeleton's scale.
    float _offsetRotation, _offsetX, _offsetY, _offsetScaleX, _offsetScaleY, _offsetShearY;
    bool _relative, _local;
};

class PathConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit PathConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    // A slot, where the IK and transform kinds target a bone.
    SlotData *getTarget() { return _target; }
    void setTarget(SlotData *inValue) { _target = inValue; }
    PositionMode getPositionMode() const { return _positionMode; }
    // Both this and the spacing mode must be set before reader::pathScale runs, since it reads
    // them to decide what to scale.
    void setPositionMode(PositionMode v) { _positionMode = v; }
    SpacingMode getSpacingMode() const { return _spacingMode; }
    void setSpacingMode(SpacingMode v) { _spacingMode = v; }
    RotateMode getRotateMode() const { return _rotateMode; }
    void setRotateMode(RotateMode v) { _rotateMode = v; }
    SPINE_ACCESSORS(float, OffsetRotation, _offsetRotation)
    SPINE_PATH_ACCESSORS

private:
    Vector<BoneData *> _bones;
    SlotData *_target;
    PositionMode _positionMode;
    SpacingMode _spacingMode;
    RotateMode _rotateMode;
    // kPathFields marks position and spacing as unscaled, and pathScale then multiplies them in
    // place, so it must run just once. At scale 0.5, position 100 becomes 50 under
    // PositionMode_Fixed and stays 100 otherwise; spacing is scaled under SpacingMode_Length and
    // SpacingMode_Fixed.
    float _offsetRotation, _position, _spacing, _rotateMix, _translateMix;
};

// A skin's attachments keyed by slot index and attachment name; the map holds one reference on each.
class Skin : public SpineObject {
public:
    class AttachmentMap : public SpineObject {
    public:
        class Entry {
        public:
            // Stores the bare pointer without touching the reference count, so entries can be
            // copied as a bucket grows; taking and dropping references is left to the map.
            Entry(size_t slotIndex, const String &name, Attachment *attachment)
                : _slotIndex(slotIndex), _name(name), _attachment(attachment) {}
            size_t _slotIndex;
            String _name;
            Attachment *_attachment;
        };

        // Walks the entries bucket by bucket (slot index order), each bucket in insertion order.
        class Entries {
        public:
            // Ask this before each next(), which returns a reference and so has no way to report
            // the end.
            bool hasNext();
            Entry &next();
            explicit Entries(Vector<Vector<Entry>> &buckets) : _buckets(buckets), _slotIndex(0), _bucketIndex(0) {}

        private:
            // Refers to the map's own buckets, so a walk must not outlive the map, and adding or
            // removing entries meanwhile can shift what the two cursors point at.
            Vector<Vector<Entry>> &_buckets;
            size_t _slotIndex;
            size_t _bucketIndex;
        };

        AttachmentMap();
        ~AttachmentMap() override;
        void put(size_t slotIndex, const String &attachmentName, Attachment *attachment);
        Attachment *get(size_t slotIndex, const String &attachmentName);
        void remove(size_t slotIndex, const String &attachmentName);
        Entries getEntries();

    private:
        int findInBucket(Vector<Entry> &bucket, const String &attachmentName);
        // The outer position is the slot index: an attachment for slot 3 lies in _buckets[3], so
        // buckets 0 to 2 must exist even when empty.
        Vector<Vector<Entry>> _buckets;
    };

    explicit Skin(const String &name);
    ~Skin() override;

    // Setting a key again replaces what it held. LinkedMeshes therefore takes a reference of its
    // own on each listed mesh: a count of 2 or more means the mesh is still held elsewhere, and a
    // count of 1 means it was replaced and is skipped when linking.
    void setAttachment(size_t slotIndex, const String &name, Attachment *attachment);
    // Returns null for an unknown key, which LinkedMeshes::link reports as a missing parent mesh.
    // The pointer carries no reference, so a caller that keeps it beyond the skin's hold must call
    // reference().
    Attachment *getAttachment(size_t slotIndex, const String &name);
    void removeAttachment(size_t slotIndex, const String &name);
    void findNamesForSlot(size_t slotIndex, Vector<String> &names);
    void findAttachmentsForSlot(size_t slotIndex, Vector<Attachment *> &attachments);
    const String &getName() const { return _name; }
    AttachmentMap::Entries getAttachments() { return _attachments.getEntries(); }
    // Adds the other skin's attachments (shared), bones and constraints.
    void addSkin(Skin *other);
    // Like addSkin, but with copies of the attachments (meshes as linked meshes).
    void copySkin(Skin *other);
    Vector<BoneData *> &getBones() { return _bones; }
    Vector<ConstraintData *> &getConstraints() { return _constraints; }
    // Attaches this skin's attachments where the skeleton shows the old skin's attachment of the same key.
    void attachAll(Skeleton &skeleton, Skin &oldSkin);

private:
    const String _name;
    AttachmentMap _attachments;
    Vector<BoneData *> _bones;
    Vector<ConstraintData *> _constraints;
};

class SkeletonData : public SpineObject {
public:
    SkeletonData();
    ~SkeletonData() override;

    BoneData *findBone(const String &boneName);
    int findBoneIndex(const String &boneName);
    SlotData *findSlot(const String &slotName);
    int findSlotIndex(const String &slotName);
    // Null when no skin has the name; LinkedMeshes::link turns that into a failed read.
    Skin *findSkin(const String &skinName);
    EventData *findEvent(const String &eventDataName);
    Animation *findAnimation(const String &animationName);
    IkConstraintData *findIkConstraint(const String &constraintName);
    TransformConstraintData *findTransformConstraint(const String &constraintName);
    PathConstraintData *findPathConstraint(const String &constraintName);
    int findPathConstraintIndex(const String &pathConstraintName);

    const String &getName() const { return _name; }
    void setName(const String &inValue) { _name = inValue; }
    Vector<BoneData *> &getBones() { return _bones; }
    Vector<SlotData *> &getSlots() { return _slots; }
    Vector<Skin *> &getSkins() { return _skins; }
    Skin *getDefaultSkin() { return _defaultSkin; }
    // Set this before LinkedMeshes::link runs: a linked mesh that names no skin looks for its
    // parent mesh here, and a null default skin fails the read.
    void setDefaultSkin(Skin *inValue) { _defaultSkin = inValue; }
    Vector<EventData *> &getEvents() { return _events; }
    Vector<Animation *> &getAnimations() { return _animations; }
    // Each constraint kind has its own list, so a position here says nothing about order relative
    // to the other kinds; getOrder() does.
    Vector<IkConstraintData *> &getIkConstraints() { return _ikConstraints; }
    Vector<TransformConstraintData *> &getTransformConstraints() { return _transformConstraints; }
    Vector<PathConstraintData *> &getPathConstraints() { return _pathConstraints; }
    SPINE_POSITION_ACCESSORS
    SPINE_SIZE_ACCESSORS
    const String &getVersion() const { return _version; }
    void setVersion(const String &v) { _version = v; }
    const String &getHash() const { return _hash; }
    void setHash(const String &v) { _hash = v; }
    const String &getImagesPath() const { return _imagesPath; }
    void setImagesPath(const String &v) { _imagesPath = v; }
    const String &getAudioPath() const { return _audioPath; }
    void setAudioPath(const String &v) { _audioPath = v; }
    float getFps() const { return _fps; }
    void setFps(float v) { _fps = v; }

private:
    String _name;
    Vector<BoneData *> _bones;
    Vector<SlotData *> _slots;
    Vector<Skin *> _skins;
    Skin *_defaultSkin;
    Vector<EventData *> _events;
    Vector<Animation *> _animations;
    Vector<IkConstraintData *> _ikConstraints;
    Vector<TransformConstraintData *> _transformConstraints;
    Vector<PathConstraintData *> _pathConstraints;
    float _x, _y, _width, _height;
    String _version;
    String _hash;
    float _fps;
    String _imagesPath;
    String _audioPath;
};

} // namespace spine
