#pragma once

// The posed skeleton: bones with their world transforms, slots with what they show, and the skeleton that orders
// their updates.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

class Bone final : public Updatable {
    SPINE_RTTI_DECL
public:
    static void setYDown(bool inValue);
    static bool isYDown();

    Bone(BoneData &data, Skeleton &skeleton, Bone *parent = nullptr);

    void update() override;
    void updateWorldTransform();
    // Computes the world transform from the given applied values (which it stores) and the parent's world transform.
    void updateWorldTransform(float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY);
    void setToSetupPose();
    void worldToLocal(float worldX, float worldY, float &outLocalX, float &outLocalY);
    void localToWorld(float localX, float localY, float &outWorldX, float &outWorldY);
    float worldToLocalRotation(float worldRotation);
    float localToWorldRotation(float localRotation);
    void rotateWorld(float degrees);
    float getWorldToLocalRotationX();
    float getWorldToLocalRotationY();
    // Recomputes the applied values from the world transform.
    void updateAppliedTransform();

    BoneData &getData() { return _data; }
    Skeleton &getSkeleton() { return *_skeleton.get(); }
    Bone *getParent() { return _parent; }
    // The bones whose parent this is, of those the skeleton made (listed when first asked).
    Vector<Bone *> &getChildren();
    SPINE_LOCAL_TRANSFORM_ACCESSORS
    float getAppliedRotation() const { return _arotation; }
    void setAppliedRotation(float v) { _arotation = v; }
    float getAX() const { return _ax; }
    void setAX(float v) { _ax = v; }
    float getAY() const { return _ay; }
    void setAY(float v) { _ay = v; }
    float getAScaleX() const { return _ascaleX; }
    void setAScaleX(float v) { _ascaleX = v; }
    float getAScaleY() const { return _ascaleY; }
    void setAScaleY(float v) { _ascaleY = v; }
    float getAShearX() const { return _ashearX; }
    void setAShearX(float v) { _ashearX = v; }
    float getAShearY() const { return _ashearY; }
    void setAShearY(float v) { _ashearY = v; }
    bool isAppliedValid() const { return _skeleton.flag(kAppliedValid); }
    void setAppliedValid(bool v) { _skeleton.setFlag(kAppliedValid, v); }
    float getA() const { return _a; }
    void setA(float v) { _a = v; }
    float getB() const { return _b; }
    void setB(float v) { _b = v; }
    float getC() const { return _c; }
    void setC(float v) { _c = v; }
    float getD() const { return _d; }
    void setD(float v) { _d = v; }
    float getWorldX() const { return _worldX; }
    void setWorldX(float v) { _worldX = v; }
    float getWorldY() const { return _worldY; }
    void setWorldY(float v) { _worldY = v; }
    float getWorldRotationX();
    float getWorldRotationY();
    float getWorldScaleX();
    float getWorldScaleY();
    bool isActive() override { return _skeleton.flag(kActive); }
    void setActive(bool v) override { _skeleton.setFlag(kActive, v); }

private:
    friend class Skeleton;
    friend class IkConstraint;
    friend class TransformConstraint;
    friend class PathConstraint;
    friend class VertexAttachment;
    static bool yDown;
    // The world transform from the local values (which become the applied ones), as updateWorldTransform() works
    // it out; inlined into the skeleton's update.
    void updateFromLocal();
    // Stores the applied values and marks them valid.
    void setApplied(float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY) {
        _ax = x;
        _ay = y;
        _arotation = rotation;
        _ascaleX = scaleX;
        _ascaleY = scaleY;
        _ashearX = shearX;
        _ashearY = shearY;
        setAppliedValid(true);
    }
    void inheritWhole(const Bone &parent, float la, float lb, float lc, float ld);
    void inheritByMode(TransformMode mode, float rotation, float scaleX, float scaleY, float shearX, float shearY,
                       float sx, float sy);

    // The flags of the skeleton pointer's low bits.
    enum : unsigned { kAppliedValid = 0, kSorted = 1, kActive = 2 };
    bool sorted() const { return _skeleton.flag(kSorted); }
    void setSorted(bool v) { _skeleton.setFlag(kSorted, v); }

    BoneData &_data;
    FlaggedPointer<Skeleton> _skeleton; // and whether the applied values are valid, the bone sorted and active
    Bone *_parent;
    Vector<Bone *> _children;
    float _x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY;
    float _ax, _ay, _arotation, _ascaleX, _ascaleY, _ashearX, _ashearY;
    float _a, _b, _c, _d, _worldX, _worldY;
};

class Slot : public SpineObject {
public:
    Slot(SlotData &data, Bone &bone);
    void setToSetupPose();
    SlotData &getData() { return _data; }
    Bone &getBone() { return *_bone.get(); }
    Skeleton &getSkeleton() { return _bone.get()->getSkeleton(); }
    Color &getColor() { return _color; }
    Color &getDarkColor() { return _darkColor; }
    bool hasDarkColor() const { return _bone.flag(kHasDarkColor); }
    Attachment *getAttachment() { return _attachment; }
    // Replaces the attachment; a change resets the attachment time and the deform values.
    void setAttachment(Attachment *inValue);
    // Told after any slot's attachment changed, whoever changed it (null: nobody is told). A host that keeps alive
    // what slots show lets go here of what a slot no longer shows.
    using AttachmentListener = void (*)(Slot &slot);
    static void setAttachmentListener(AttachmentListener listener) { attachmentListener = listener; }
    int getAttachmentState() const { return _attachmentState; }
    void setAttachmentState(int v) { _attachmentState = v; }
    float getAttachmentTime();
    void setAttachmentTime(float inValue);
    Vector<float> &getDeform() { return _deform; }

private:
    // What a frame reads and writes first (the bone, the attachment shown, the colour), in the slot's first bytes.
    enum : unsigned { kHasDarkColor = 0 }; // the flag of the bone pointer's low bits
    SlotData &_data;
    FlaggedPointer<Bone> _bone; // and whether the slot has a dark colour
    Attachment *_attachment;
    Color _color;
    Color _darkColor;
    int _attachmentState;
    float _attachmentTime;
    Vector<float> _deform;
    static inline AttachmentListener attachmentListener = nullptr;
};

class Skeleton : public SpineObject {
public:
    explicit Skeleton(SkeletonData *skeletonData);
    ~Skeleton() override;

    // Rebuilds the order in which bones and constraints update; needed after bones, constraints or the skin change.
    void updateCache();
    void printUpdateCache();
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    Bone *findBone(const String &boneName);
    int findBoneIndex(const String &boneName);
    Slot *findSlot(const String &slotName);
    int findSlotIndex(const String &slotName);
    void setSkin(const String &skinName);
    // Shows the new skin's attachments where the old skin's were shown; without an old skin, the setup attachments.
    void setSkin(Skin *newSkin);
    Attachment *getAttachment(const String &slotName, const String &attachmentName);
    // The skin's attachment of that name for the slot, else the default skin's.
    Attachment *getAttachment(int slotIndex, const String &attachmentName);
    void setAttachment(const String &slotName, const String &attachmentName);
    IkConstraint *findIkConstraint(const String &constraintName);
    TransformConstraint *findTransformConstraint(const String &constraintName);
    PathConstraint *findPathConstraint(const String &constraintName);
    // The box around every region and mesh attachment's world vertices.
    void getBounds(float &outX, float &outY, float &outWidth, float &outHeight, Vector<float> &outVertexBuffer);
    Bone *getRootBone();
    void update(float delta);
    // Starts bringing the bones and slots into the processor's cache, ahead of a pose that reads them all: a crowd
    // of skeletons posed one after the other waits on memory otherwise, one bone and slot at a time.
    void prefetchPose() const;

    SkeletonData *getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Vector<Updatable *> &getUpdateCacheList() { return _updateCache; }
    Vector<Slot *> &getSlots() { return _slots; }
    Vector<Slot *> &getDrawOrder() { return _drawOrder; }
    Vector<IkConstraint *> &getIkConstraints() { return _ikConstraints; }
    Vector<PathConstraint *> &getPathConstraints() { return _pathConstraints; }
    Vector<TransformConstraint *> &getTransformConstraints() { return _transformConstraints; }
    Skin *getSkin() { return _skin; }
    Color &getColor() { return _color; }
    float getTime() const { return _time; }
    void setTime(float v) { _time = v; }
    void setPosition(float x, float y) { _x = x; _y = y; }
    SPINE_POSITION_ACCESSORS
    SPINE_SCALE_ACCESSORS

private:
    SkeletonData *_data;
    // The lists of bones, slots, the update order and the draw order, then the bones and the slots, made in one
    // block: what a frame walks lies together, in the order of the data, and a crowd takes one block per skeleton
    // rather than one per bone, slot and list.
    char *_poseBlock;
    Bone **_childBlock; // the bones' children lists, once listed
    uint32_t _poseBones, _poseSlots;
    Vector<Bone *> _bones;
    Vector<Slot *> _slots;
    Vector<Slot *> _drawOrder;
    Vector<IkConstraint *> _ikConstraints;
    Vector<TransformConstraint *> _transformConstraints;
    Vector<PathConstraint *> _pathConstraints;
    Vector<Updatable *> _updateCache;
    Vector<Bone *> _updateCacheReset;
    Skin *_skin;
    Color _color;
    float _time;
    float _scaleX, _scaleY;
    float _x, _y;
    uint32_t _poseListBytes; // where the bones start in the block

    friend class Bone;
    Bone *poseBones() const;
    void listChildren();
    void sortIkConstraint(IkConstraint *constraint);
    void sortPathConstraint(PathConstraint *constraint);
    void sortTransformConstraint(TransformConstraint *constraint);
    void sortPathConstraintAttachment(Skin *skin, size_t slotIndex, Bone &slotBone);
    void sortPathConstraintAttachment(Attachment *attachment, Bone &slotBone);
    void sortBone(Bone *bone);
    static void sortReset(Vector<Bone *> &bones);
};

} // namespace spine
