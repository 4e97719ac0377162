/*
 * Parses a binary skeleton export held in memory into a SkeletonData. A bounds-checked cursor
 * hands out numbers, strings, counts and indices, and BinaryReader uses it to walk the sections in
 * their one fixed order. Sections refer to earlier ones by position, so bones come before slots,
 * slots before path constraints, skins before deform timelines and events before event timelines.
 * No section stores its own length, so a field read too much or too little shifts everything after
 * it. Bad input ends in reader::fail, and objects under construction are listed in their owner or
 * held by a guard while their fields are read. SkeletonBinary at the end wraps one such pass per
 * call.
 */
#include "spine.h"
#include "ReaderSupport.h"

#include <cstdio>
#include <iterator>

namespace spine {

using reader::Fault;
using reader::Owned;

namespace {

// Big-endian reads that never pass the end of the data: a read that would raises a fault.
class Input {
public:
    // Keeps pointers into the caller's bytes without copying them, so the buffer has to outlive
    // the Input.
    Input(const unsigned char *data, size_t length) : _begin(data), _cur(data), _end(data + length) {}

    size_t remaining() const { return static_cast<size_t>(_end - _cur); }
    size_t offset() const { return static_cast<size_t>(_cur - _begin); }

    // Each fixed-size read asks here before it touches a byte. The test compares n with the bytes
    // left instead of advancing the pointer first, so a huge n cannot carry a pointer past the end
    // of the buffer.
    void need(size_t n) {
        if (remaining() < n) reader::fail("truncated at byte %zu (%zu more needed)", offset(), n);
    }
    // Sign-extends: the byte 0xFF comes back as -1, where readUnsignedByte() gives 255. Bend
    // directions rely on the sign.
    int readByte() {
        need(1);
        return static_cast<signed char>(*_cur++);
    }
    int readUnsignedByte() {
        need(1);
        return *_cur++;
    }
    bool readBoolean() { return readByte() != 0; }
    int readShort() {
        need(2);
        // The cast to int16_t brings the sign in: bytes FF FE make 0xFFFE, which is returned as
        // -2. readShortArray() casts back to unsigned and gets 65534 from the same bytes.
        int value = static_cast<int16_t>((_cur[0] << 8) | _cur[1]);
        _cur += 2;
        return value;
    }
    int readInt32() {
        need(4);
        // Assembled in unsigned arithmetic, because shifting a byte of 0x80 or more into the top
        // of a signed int would reach the sign bit.
        uint32_t value = (static_cast<uint32_t>(_cur[0]) << 24) | (static_cast<uint32_t>(_cur[1]) << 16) |
                         (static_cast<uint32_t>(_cur[2]) << 8) | static_cast<uint32_t>(_cur[3]);
        _cur += 4;
        return static_cast<int>(value);
    }
    float readFloat() {
        uint32_t bits = static_cast<uint32_t>(readInt32());
        float value;
        // Copies the bit pattern rather than converting the number: 0x3F800000 becomes 1.0f, not
        // 1065353216.
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Reads one to five bytes, seven bits from each, lowest group first; a set high bit announces
    // another byte. Bytes 96 01 give 0x16 + (1 << 7) = 150. Pass true for counts and indices,
    // false for values stored in zigzag form. The result can still be negative when bit 31 is set,
    // which is why callers that need a size test for n < 0.
    int readVarint(bool optimizePositive) {
        uint32_t b = static_cast<uint32_t>(readUnsignedByte());
        uint32_t result = b & 0x7F;
        if (b & 0x80) {
            b = static_cast<uint32_t>(readUnsignedByte());
            result |= (b & 0x7F) << 7;
            if (b & 0x80) {
                b = static_cast<uint32_t>(readUnsignedByte());
                result |= (b & 0x7F) << 14;
                if (b & 0x80) {
                    b = static_cast<uint32_t>(readUnsignedByte());
                    result |= (b & 0x7F) << 21;
                    if (b & 0x80) {
                        b = static_cast<uint32_t>(readUnsignedByte());
                        // The fifth byte is the last one read whatever its high bit says, and only
                        // its low four bits fit into the 32-bit result.
                        result |= (b & 0x7F) << 28;
                    }
                }
            }
        }
        // Undoes zigzag coding, in which the lowest bit carries the sign: 4 becomes 2, 3 becomes
        // -2 and 1 becomes -1.
        if (!optimizePositive) result = (result >> 1) ^ (0u - (result & 1));
        return static_cast<int>(result);
    }
    // A count of items that each take at least one byte: never more than the bytes left.
    size_t readCount(const char *what) {
        // Remembered before the number is consumed, so that the message points at the count itself
        // and not at what follows it.
        size_t at = offset();
        int n = readVarint(true);
        // The bytes left are measured after the count was read. With 50 bytes left a count of 200
        // fails here, before a caller sizes a list or starts a loop with it. The bound holds for
        // items of one byte or more; arrays of wider items check again with need().
        if (n < 0 || static_cast<size_t>(n) > remaining())
            reader::fail("%s count %u at byte %zu is past the data", what, static_cast<unsigned>(n), at);
        return static_cast<size_t>(n);
    }
    // Answers a position in 0 to size - 1. With an empty list every index fails, so a reference
    // into a section that had no entries raises a fault instead of reaching the list.
    size_t readIndex(size_t size, const char *what) {
        size_t at = offset();
        int n = readVarint(true);
        if (n < 0 || static_cast<size_t>(n) >= size)
            reader::fail("%s index %d at byte %zu is out of range", what, n, at);
        return static_cast<size_t>(n);
    }
    // The stored number is the byte length plus one: 0 stands for no string at all, 1 for a string
    // of no bytes, and 6 for five bytes that follow. Callers tell an absent string by its null
    // buffer().
    String readString() {
        int byteCount = readVarint(true);
        if (byteCount == 0) return String();
        if (byteCount < 0) reader::fail("bad string length at byte %zu", offset());
        size_t n = static_cast<size_t>(byteCount - 1);
        need(n);
        String s(reinterpret_cast<const char *>(_cur), n);
        _cur += n;
        return s;
    }
    // Looks a string up in the table that read() fills at the start. References count from one, so
    // 3 means strings[2], and 0 means no string; an index equal to the table's size is therefore
    // still valid.
    String readStringRef() {
        int index = readVarint(true);
        if (index == 0) return String();
        if (index < 0 || static_cast<size_t>(index) > strings.size())
            reader::fail("string reference %d at byte %zu is out of range", index, offset());
        return strings[static_cast<size_t>(index - 1)];
    }
    // Unpacks red, green, blue and alpha from the highest byte to the lowest and maps 0..255 to
    // 0..1: 0xFF8000FF gives r = 1, g = 128 / 255 (about 0.502), b = 0, a = 1.
    void readColor(Color &color) {
        uint32_t value = static_cast<uint32_t>(readInt32());
        color.r = ((value & 0xff000000u) >> 24) / 255.0f;
        color.g = ((value & 0x00ff0000u) >> 16) / 255.0f;
        color.b = ((value & 0x0000ff00u) >> 8) / 255.0f;
        color.a = (value & 0x000000ffu) / 255.0f;
    }

    // The shared string table. It has to be complete before the first readStringRef(), and its
    // order must not change, since references are positions in it.
    Vector<String> strings;

private:
    const unsigned char *_begin;
    const unsigned char *_cur;
    const unsigned char *_end;
};

// One pass over one export. The cursor, the string table and the pending linked meshes all belong
// to that pass, so an instance serves for a single read().
class BinaryReader {
public:
    BinaryReader(AttachmentLoader *loader, float scale, const unsigned char *data, size_t length)
        : _loader(loader), _scale(scale), _in(data, length) {}
    SkeletonData *read();

private:
    AttachmentLoader *_loader;
    float _scale;
    Input _in;
    // Not owned here: read() holds the object in an Owned and sets this pointer before any section
    // is read.
    SkeletonData *_data = nullptr;
    // Linked meshes whose parent is still to be looked up; read() resolves them once the skins are
    // complete.
    reader::LinkedMeshes _linkedMeshes;
    // The binary export's number for a field of the shared tables: the next float of the input.
    struct NextFloat {
        // Ignores which field it is asked for and takes whatever float comes next, so the order in
        // which a shared table's fields are requested has to equal their order in the export.
        Input &in;
        template <typename Field>
        float operator()(const Field &) const {
            return in.readFloat();
        }
    };
    // Holds a reference to this object's own _in, so it advances the same cursor as the direct
    // reads and can be mixed with them.
    NextFloat _readFloat{_in};

    bool readHeader();
    void readBones(bool nonessential);
    void readSlots();
    template <typename Data>
    Data *readConstraint(Vector<Data *> &list);
    void readBoneList(Vector<BoneData *> &bones, size_t count, const char *what);
    void readIkConstraints();
    void readTransformConstraints();
    void readPathConstraints();
    void readSkins(bool nonessential);
    void readEvents();
    Skin *readSkin(bool defaultSkin, bool nonessential);
    template <typename Kept, typename Data>
    void readSkinReferences(Vector<Kept *> &into, Vector<Data *> &from, const char *what);
    void readSkinAttachments(Skin &skin, size_t slotCount, bool nonessential);
    Attachment *readAttachment(Skin &skin, size_t slotIndex, const String &attachmentName, bool nonessential);
    Attachment *readRegionAttachment(Skin &skin, const String &name);
    Attachment *readMeshAttachment(Skin &skin, const String &name, bool nonessential);
    Attachment *readLinkedMesh(Skin &skin, size_t slotIndex, const String &name, bool nonessential);
    void readVertices(VertexAttachment &attachment, size_t vertexCount);
    void readFloatArray(Vector<float> &out, size_t n, float scale);
    void readShortArray(Vector<unsigned short> &out);
    void readAnimation(const String &name);
    // The reader of one kind's frames; it also sets what the timeline keys (`target`).
    using ReadFrames = void (BinaryReader::*)(Timeline &timeline, int frames, int target);
    using BinaryTimelineKind = reader::TimelineKind<int, ReadFrames>;
    void readTypedTimelines(int target, const BinaryTimelineKind *kinds, size_t kindCount, const char *group,
                            reader::AnimationTimelines &out);
    void readTargetTimelines(const char *what, const char *indexWhat, size_t targets, const BinaryTimelineKind *kinds,
                             size_t kindCount, const char *group, reader::AnimationTimelines &out);
    void readSlotTimelines(reader::AnimationTimelines &out);
    void readBoneTimelines(reader::AnimationTimelines &out);
    void readPathTimelines(reader::AnimationTimelines &out);
    void readIkTimelines(reader::AnimationTimelines &out);
    void readTransformTimelines(reader::AnimationTimelines &out);
    void readDeformTimelines(reader::AnimationTimelines &out);
    void readDeformTimeline(const String &attachmentName, int slotIndex, VertexAttachment &attachment,
                            reader::AnimationTimelines &out);
    void readDrawOrderTimeline(reader::AnimationTimelines &out);
    void readEventTimeline(reader::AnimationTimelines &out);
    void readAttachmentFrames(Timeline &timeline, int frames, int slotIndex);
    void readColorFrames(Timeline &timeline, int frames, int slotIndex);
    void readTwoColorFrames(Timeline &timeline, int frames, int slotIndex);
    void readRotateFrames(Timeline &timeline, int frames, int boneIndex);
    void readTranslateFrames(Timeline &timeline, int frames, int boneIndex);
    void readUnscaledXYFrames(Timeline &timeline, int frames, int boneIndex);
    void readXYFrames(TranslateTimeline &timeline, int frames, int boneIndex, float timelineScale);
    void readPathPositionFrames(Timeline &timeline, int frames, int index);
    void readPathSpacingFrames(Timeline &timeline, int frames, int index);
    void readPathValueFrames(PathConstraintPositionTimeline &timeline, int frames, int index, float timelineScale);
    void readPathMixFrames(Timeline &timeline, int frames, int index);
    void readCurve(size_t frameIndex, CurveTimeline &timeline);
    // Reads each frame's time and N floats (times scale), has set(frame, time, values) store them, then reads the
    // curve to the next frame.
    template <size_t N, typename Set>
    void readFrames(CurveTimeline &timeline, int frames, float scale, Set set) {
        // A timeline of 3 frames is laid out as frame, curve, frame, curve, frame. The scale
        // applies to the values and not to the time.
        for (int f = 0; f < frames; ++f) {
            float time = _in.readFloat();
            float values[N];
            for (float &value : values) value = _in.readFloat() * scale;
            set(f, time, values);
            // The last frame has no successor and so no curve in the input; reading one there
            // would swallow the first byte of the next item.
            if (f < frames - 1) readCurve(static_cast<size_t>(f), timeline);
        }
    }
    // For timelines that must have at least one frame. Callers index the frame array with frames -
    // 1 to find the last time, which a count of zero would turn into -1.
    size_t frameCount() {
        size_t n = _in.readCount("frame");
        if (n == 0) reader::fail("timeline without frames at byte %zu", _in.offset());
        return n;
    }
};

// The Owned keeps the half-filled data while sections may still raise a fault, and lets go of it
// only after the last animation. The call order below is the order of the bytes and cannot be
// changed.
SkeletonData *BinaryReader::read() {
    Owned<SkeletonData> data(new (__FILE__, __LINE__) SkeletonData());
    _data = data.get();

    bool nonessential = readHeader();
    // The count is read once, in the loop's initializer; in the condition it would be read from
    // the input again on each turn. The other counted loops have the same form.
    for (size_t i = 0, n = _in.readCount("string"); i < n; ++i) _in.strings.add(_in.readString());
    readBones(nonessential);
    readSlots();
    readIkConstraints();
    readTransformConstraints();
    readPathConstraints();
    readSkins(nonessential);
    // Has to wait for all skins, since a linked mesh may name a parent in a skin read later, and
    // has to come before the animations, since readDeformTimeline() sizes its frames by the mesh's
    // vertices.
    _linkedMeshes.link(*_data);
    readEvents();
    for (size_t i = 0, n = _in.readCount("animation"); i < n; ++i) {
        String name = _in.readString();
        readAnimation(name);
    }
    return data.release();
}

// The hash, version, bounds and, when the export keeps them, the nonessential fields; answers whether it does.
bool BinaryReader::readHeader() {
    _data->setHash(_in.readString());
    _data->setVersion(_in.readString());
    // Refuses exactly this one version string. A different version, or none (null buffer), goes on
    // to be parsed.
    if (_data->getVersion().buffer() && std::strcmp(_data->getVersion().buffer(), "3.8.75") == 0)
        reader::fail("unsupported skeleton data version 3.8.75");
    _data->setX(_in.readFloat());
    _data->setY(_in.readFloat());
    _data->setWidth(_in.readFloat());
    _data->setHeight(_in.readFloat());
    // This flag changes the layout further on: bone and attachment colours, mesh edges and sizes
    // are present only when it is set. It is therefore handed down to the readers concerned.
    bool nonessential = _in.readBoolean();
    if (nonessential) {
        _data->setFps(_in.readFloat());
        _data->setImagesPath(_in.readString());
        _data->setAudioPath(_in.readString());
    }
    return nonessential;
}

void BinaryReader::readBones(bool nonessential) {
    for (size_t i = 0, n = _in.readCount("bone"); i < n; ++i) {
        String name = _in.readString();
        // Bone 0 is the root and stores no parent index. For the others the limit is i, not the
        // bone count, so a parent always stands earlier in the list: bone 3 may name 0, 1 or 2.
        // This rules out cycles and a bone that is its own parent.
        BoneData *parent = i == 0 ? nullptr : _data->getBones()[_in.readIndex(i, "parent bone")];
        BoneData *bone = new (__FILE__, __LINE__) BoneData(static_cast<int>(i), name, parent);
        // Listed before its fields are read, so that a fault in one of them leaves no bone outside
        // _data.
        _data->getBones().add(bone);
        reader::readFields(*bone, reader::kBoneFields, _scale, _readFloat);
        // The mode is an enum value stored as an index; the limit of 5 keeps numbers without an
        // enumerator out of the cast.
        bone->setTransformMode(static_cast<TransformMode>(_in.readIndex(5, "transform mode")));
        bone->setSkinRequired(_in.readBoolean());
        if (nonessential) _in.readColor(bone->getColor());
    }
}

void BinaryReader::readSlots() {
    for (size_t i = 0, n = _in.readCount("slot"); i < n; ++i) {
        String name = _in.readString();
        BoneData *boneData = _data->getBones()[_in.readIndex(_data->getBones().size(), "slot bone")];
        SlotData *slot = new (__FILE__, __LINE__) SlotData(static_cast<int>(i), name, *boneData);
        _data->getSlots().add(slot);
        _in.readColor(slot->getColor());
        // All 32 bits set, read as -1, means the slot has no dark colour. An opaque white dark
        // colour is 0x00FFFFFF and so stays distinct from it.
        int dark = _in.readInt32();
        if (dark != -1) {
            uint32_t value = static_cast<uint32_t>(dark);
            Color &c = slot->getDarkColor();
            // Packed as 0x00RRGGBB, unlike the light colour, which has its alpha in the low byte:
            // 0x00FF8000 gives r = 1, g = 128 / 255, b = 0. Alpha is not stored and is set to 1.
            c.r = ((value & 0xff0000u) >> 16) / 255.0f;
            c.g = ((value & 0x00ff00u) >> 8) / 255.0f;
            c.b = (value & 0x0000ffu) / 255.0f;
            c.a = 1;
            slot->setHasDarkColor(true);
        }
        // A reference of 0 leaves the name without a buffer, which stands for a slot with no
        // attachment in the setup pose.
        slot->setAttachmentName(_in.readStringRef());
        slot->setBlendMode(static_cast<BlendMode>(_in.readIndex(4, "blend mode")));
    }
}

// A constraint's name, order and skin flag, as each kind starts; listed in the data at once.
template <typename Data>
Data *BinaryReader::readConstraint(Vector<Data *> &list) {
    Data *data = new (__FILE__, __LINE__) Data(_in.readString());
    // The object is reachable through _data from here on, so callers may fault while they read the
    // rest without having to release it.
    list.add(data);
    data->setOrder(static_cast<size_t>(_in.readVarint(true)));
    data->setSkinRequired(_in.readBoolean());
    return data;
}

// count bones by their index among the skeleton's.
void BinaryReader::readBoneList(Vector<BoneData *> &bones, size_t count, const char *what) {
    for (size_t i = 0; i < count; ++i) bones.add(_data->getBones()[_in.readIndex(_data->getBones().size(), what)]);
}

// The layout is the common start, the bones, the target, the floats of the shared table, then the
// bend direction and the flags.
void BinaryReader::readIkConstraints() {
    for (size_t i = 0, n = _in.readCount("IK constraint"); i < n; ++i) {
        IkConstraintData *data = readConstraint(_data->getIkConstraints());
        size_t boneCount = _in.readCount("IK bone");
        // One or two bones are accepted. The count is checked before the list is filled, so the
        // constraint does not end up with another number.
        if (boneCount == 0 || boneCount > 2) reader::fail("IK constraint with %zu bones", boneCount);
        readBoneList(data->getBones(), boneCount, "IK bone");
        data->setTarget(_data->getBones()[_in.readIndex(_data->getBones().size(), "IK target")]);
        reader::readFields(*data, reader::kIkFields, _scale, _readFloat);
        // Read as a signed byte, so that 0xFF arrives as -1.
        data->setBendDirection(_in.readByte());
        data->setCompress(_in.readBoolean());
        data->setStretch(_in.readBoolean());
        data->setUniform(_in.readBoolean());
    }
}

// The bones may be of any number here, and the two flags stand before the floats, where the IK
// layout has its flags after them.
void BinaryReader::readTransformConstraints() {
    for (size_t i = 0, n = _in.readCount("transform constraint"); i < n; ++i) {
        TransformConstraintData *data = readConstraint(_data->getTransformConstraints());
        readBoneList(data->getBones(), _in.readCount("transform bone"), "transform bone");
        data->setTarget(_data->getBones()[_in.readIndex(_data->getBones().size(), "transform target")]);
        data->setLocal(_in.readBoolean());
        data->setRelative(_in.readBoolean());
        reader::readFields(*data, reader::kTransformFields, _scale, _readFloat);
    }
}

void BinaryReader::readPathConstraints() {
    for (size_t i = 0, n = _in.readCount("path constraint"); i < n; ++i) {
        PathConstraintData *data = readConstraint(_data->getPathConstraints());
        readBoneList(data->getBones(), _in.readCount("path bone"), "path bone");
        // The target is a slot, not a bone as for the other two kinds of constraint, and so the
        // index is checked against the slots.
        data->setTarget(_data->getSlots()[_in.readIndex(_data->getSlots().size(), "path target")]);
        // The modes matter again later: readPathPositionFrames() and readPathSpacingFrames() look
        // at them to decide whether keyed values are scaled.
        data->setPositionMode(static_cast<PositionMode>(_in.readIndex(2, "position mode")));
        data->setSpacingMode(static_cast<SpacingMode>(_in.readIndex(3, "spacing mode")));
        data->setRotateMode(static_cast<RotateMode>(_in.readIndex(3, "rotate mode")));
        reader::readFields(*data, reader::kPathFields, _scale, _readFloat);
        // Runs last, when both the modes and the raw values from the table are in place.
        reader::pathScale(*data, _scale);
    }
}

// The default skin, then the others.
void BinaryReader::readSkins(bool nonessential) {
    // Comes first in the list of skins when there is one. Deform timelines refer to skins by their
    // position there, so index 0 means the default skin if it exists and the first named skin
    // otherwise.
    Skin *defaultSkin = readSkin(true, nonessential);
    if (defaultSkin) {
        _data->setDefaultSkin(defaultSkin);
        _data->getSkins().add(defaultSkin);
    }
    // The result is dropped on purpose: a named skin lists itself in _data inside readSkin(), and
    // adding it here would enter it twice.
    for (size_t i = 0, n = _in.readCount("skin"); i < n; ++i) readSkin(false, nonessential);
}

void BinaryReader::readEvents() {
    for (size_t i = 0, n = _in.readCount("event"); i < n; ++i) {
        String name = _in.readStringRef();
        // Names are stored as references here, and 0 is a legal reference, so its absence has to
        // be tested by hand.
        if (!name.buffer()) reader::fail("event without a name");
        EventData *data = new (__FILE__, __LINE__) EventData(name);
        _data->getEvents().add(data);
        // Zigzag coded, since an event's integer may be negative.
        data->setIntValue(_in.readVarint(false));
        data->setFloatValue(_in.readFloat());
        data->setStringValue(_in.readString());
        data->setAudioPath(_in.readString());
        // Volume and balance are in the input only for events with an audio path.
        // readEventTimeline() repeats this test, and the two must agree or the cursor slips by
        // eight bytes.
        if (data->getAudioPath().buffer()) {
            data->setVolume(_in.readFloat());
            data->setBalance(_in.readFloat());
        }
    }
}

// The two layouts differ. The default skin begins with its slot count and has no name, bones or
// constraints; a named skin has all of these before its slot count. Ownership differs as well: the
// default skin is returned for the caller to list, a named one is already listed when this
// returns.
Skin *BinaryReader::readSkin(bool defaultSkin, bool nonessential) {
    Skin *skin;
    if (defaultSkin) {
        size_t slotCount = _in.readCount("default skin slot");
        // No slots means there is no default skin; the null tells readSkins() to list nothing.
        if (slotCount == 0) return nullptr;
        skin = new (__FILE__, __LINE__) Skin(String("default"));
        // Entered by the caller; held here until then.
        Owned<Skin> owned(skin);
        readSkinAttachments(*skin, slotCount, nonessential);
        return owned.release();
    }
    String skinName = _in.readStringRef();
    if (!skinName.buffer()) reader::fail("skin without a name");
    skin = new (__FILE__, __LINE__) Skin(skinName);
    // Listed before its contents are read, so a fault further down leaves it with _data.
    _data->getSkins().add(skin);
    readSkinReferences(skin->getBones(), _data->getBones(), "skin bone");
    // The three kinds of constraint go into one list, but each group of indices counts within its
    // own kind: index 0 means the first IK constraint here and the first transform constraint in
    // the next call.
    readSkinReferences(skin->getConstraints(), _data->getIkConstraints(), "skin IK constraint");
    readSkinReferences(skin->getConstraints(), _data->getTransformConstraints(), "skin transform constraint");
    readSkinReferences(skin->getConstraints(), _data->getPathConstraints(), "skin path constraint");
    readSkinAttachments(*skin, _in.readCount("skin slot"), nonessential);
    return skin;
}

// What a skin keeps of the skeleton's bones or constraints (`from`): their count, then each one's index there.
template <typename Kept, typename Data>
void BinaryReader::readSkinReferences(Vector<Kept *> &into, Vector<Data *> &from, const char *what) {
    for (size_t i = 0, n = _in.readCount(what); i < n; ++i) into.add(from[_in.readIndex(from.size(), what)]);
}

// The attachments of a skin's `slotCount` slots: per slot its index, then its named attachments.
void BinaryReader::readSkinAttachments(Skin &skin, size_t slotCount, bool nonessential) {
    for (size_t i = 0; i < slotCount; ++i) {
        size_t slotIndex = _in.readIndex(_data->getSlots().size(), "skin slot");
        for (size_t ii = 0, nn = _in.readCount("skin attachment"); ii < nn; ++ii) {
            String name = _in.readStringRef();
            if (!name.buffer()) reader::fail("skin attachment without a name");
            // The skin files the attachment under `name`, the key that timelines and lookups use.
            // The attachment's own name may differ, as readAttachment() reads it separately.
            skin.setAttachment(slotIndex, name, readAttachment(skin, slotIndex, name, nonessential));
        }
    }
}

void BinaryReader::readFloatArray(Vector<float> &out, size_t n, float scale) {
    // Tests the whole array before allocating. Callers pass n as a multiple of a checked count,
    // such as two floats per vertex, so n itself can exceed the bytes left.
    _in.need(n * 4);
    out.setSize(n, 0);
    // Skips the multiplication at scale 1, which is what mesh UVs are read with.
    for (size_t i = 0; i < n; ++i) out[i] = scale == 1 ? _in.readFloat() : _in.readFloat() * scale;
}

void BinaryReader::readShortArray(Vector<unsigned short> &out) {
    size_t n = _in.readCount("short");
    // readCount() vouched for one byte per item, but these take two: a count of 40 with 60 bytes
    // left passes there and fails here.
    _in.need(n * 2);
    out.setSize(n, 0);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned short>(_in.readShort());
}

// Fills the vertices in one of two layouts. Unweighted, they are x, y pairs and the bones list
// stays empty. Weighted, the bones list gets a count followed by that many indices per vertex, and
// the vertices get x, y, weight per index: a vertex with 2 bones adds 3 entries to the bones and 6
// floats to the vertices.
void BinaryReader::readVertices(VertexAttachment &attachment, size_t vertexCount) {
    size_t verticesLength = vertexCount << 1;
    // Two floats per vertex whatever the layout, because weighted vertices are blended down to one
    // x, y each in world space.
    attachment.setWorldVerticesLength(verticesLength);
    if (!_in.readBoolean()) {
        readFloatArray(attachment.getVertices(), verticesLength, _scale);
        return;
    }
    size_t boneTotal = _data->getBones().size();
    for (size_t i = 0; i < vertexCount; ++i) {
        size_t boneCount = _in.readCount("vertex bone");
        // A vertex without bones would have no position, so each one must name at least one. This
        // also lets readDeformTimeline() tell weighted attachments by a bones list that is not
        // empty.
        if (boneCount == 0) reader::fail("weighted vertex without bones at byte %zu", _in.offset());
        attachment.getBones().add(boneCount);
        for (size_t ii = 0; ii < boneCount; ++ii) {
            attachment.getBones().add(_in.readIndex(boneTotal, "weight bone"));
            attachment.getVertices().add(_in.readFloat() * _scale);
            attachment.getVertices().add(_in.readFloat() * _scale);
            // The weight is a proportion, so unlike x and y before it, it is not multiplied by the
            // skeleton's scale.
            attachment.getVertices().add(_in.readFloat());
        }
    }
}

// Reads the common start, an optional name and the type byte, and then the layout of that type.
// Each branch holds the new attachment in an Owned while reads may still fail, configures it once
// its fields are set, and releases it to the caller, who enters it in the skin.
Attachment *BinaryReader::readAttachment(Skin &skin, size_t slotIndex, const String &attachmentName,
                                         bool nonessential) {
    String name = _in.readStringRef();
    // The export leaves the name out where it equals the key in the skin, so the key takes its
    // place.
    if (!name.buffer()) name = attachmentName;
    int type = _in.readByte();
    switch (type) {
    case AttachmentType_Region:
        return readRegionAttachment(skin, name);
    case AttachmentType_Boundingbox: {
        size_t vertexCount = _in.readCount("bounding box vertex");
        Owned<BoundingBoxAttachment> box(_loader->newBoundingBoxAttachment(skin, name));
        if (!box.get()) reader::fail("bounding box not made: %s", name.buffer());
        readVertices(*box, vertexCount);
        if (nonessential) _in.readColor(box->getColor());
        _loader->configureAttachment(box.get());
        return box.release();
    }
    case AttachmentType_Mesh:
        return readMeshAttachment(skin, name, nonessential);
    case AttachmentType_Linkedmesh:
        return readLinkedMesh(skin, slotIndex, name, nonessential);
    case AttachmentType_Path: {
        bool closed = _in.readBoolean();
        bool constantSpeed = _in.readBoolean();
        size_t vertexCount = _in.readCount("path vertex");
        // Path vertices come in threes, a point with its two handles, and at least two points are
        // needed: 6 and 9 pass, 3 and 8 fail.
        if (vertexCount < 6 || vertexCount % 3 != 0) reader::fail("path %s: bad vertex count %zu", name.buffer(), vertexCount);
        Owned<PathAttachment> path(_loader->newPathAttachment(skin, name));
        if (!path.get()) reader::fail("path not made: %s", name.buffer());
        path->setClosed(closed);
        path->setConstantSpeed(constantSpeed);
        readVertices(*path, vertexCount);
        // One length for each group of three vertices, so 9 vertices are followed by 3 lengths.
        // They are distances and scale with the skeleton.
        readFloatArray(path->getLengths(), vertexCount / 3, _scale);
        if (nonessential) _in.readColor(path->getColor());
        _loader->configureAttachment(path.get());
        return path.release();
    }
    case AttachmentType_Point: {
        // The floats go into a local array first, because they have to be taken from the input in
        // order but can be stored only once the loader has made the point.
        float values[std::size(reader::kPointFields)];
        reader::parseFields(reader::kPointFields, values, _readFloat);
        Owned<PointAttachment> point(_loader->newPointAttachment(skin, name));
        if (!point.get()) reader::fail("point not made: %s", name.buffer());
        reader::setFields(*point, reader::kPointFields, values, _scale);
        if (nonessential) _in.readColor(point->getColor());
        _loader->configureAttachment(point.get());
        return point.release();
    }
    case AttachmentType_Clipping: {
        // Read before the vertex count, as the input has it, and kept as a checked index until the
        // attachment exists.
        size_t endSlotIndex = _in.readIndex(_data->getSlots().size(), "clipping end slot");
        size_t vertexCount = _in.readCount("clipping vertex");
        if (vertexCount < 3) reader::fail("clipping %s: fewer than 3 vertices", name.buffer());
        Owned<ClippingAttachment> clip(_loader->newClippingAttachment(skin, name));
        if (!clip.get()) reader::fail("clipping not made: %s", name.buffer());
        clip->setEndSlot(_data->getSlots()[endSlotIndex]);
        readVertices(*clip, vertexCount);
        if (nonessential) _in.readColor(clip->getColor());
        _loader->configureAttachment(clip.get());
        return clip.release();
    }
    default:
        // The type byte is already consumed, hence the - 1 to point at it. The branch returns
        // nothing and so depends on reader::fail not coming back.
        reader::fail("unknown attachment type %d at byte %zu", type, _in.offset() - 1);
    }
}

// The loader needs the path to find the image, so all fields are read into locals first and stored
// once the region exists.
Attachment *BinaryReader::readRegionAttachment(Skin &skin, const String &name) {
    String path = _in.readStringRef();
    float values[std::size(reader::kRegionFields)];
    reader::parseFields(reader::kRegionFields, values, _readFloat);
    Color color;
    _in.readColor(color);
    // Without a path of its own, the attachment's name serves as the path in the atlas.
    if (!path.buffer()) path = name;
    Owned<RegionAttachment> region(_loader->newRegionAttachment(skin, name, path));
    if (!region.get()) reader::fail("region not found in atlas: %s (attachment %s)", path.buffer(), name.buffer());
    region->setPath(path);
    reader::setFields(*region, reader::kRegionFields, values, _scale);
    region->getColor() = color;
    // Works out the corner offsets from the position, scale, rotation and size set above, so it
    // has to follow setFields(); fields changed afterwards would need another call.
    region->updateOffset();
    _loader->configureAttachment(region.get());
    return region.release();
}

// Reads the geometry in the order UVs, triangles, vertices. The vertex count stands before all
// three and gives 2 UV floats per vertex: 4 vertices take 8.
Attachment *BinaryReader::readMeshAttachment(Skin &skin, const String &name, bool nonessential) {
    String path = _in.readStringRef();
    Color color;
    _in.readColor(color);
    size_t vertexCount = _in.readCount("mesh vertex");
    if (!path.buffer()) path = name;
    Owned<MeshAttachment> mesh(_loader->newMeshAttachment(skin, name, path));
    if (!mesh.get()) reader::fail("region not found in atlas: %s (attachment %s)", path.buffer(), name.buffer());
    mesh->setPath(path);
    mesh->getColor() = color;
    // UVs are fractions of the region rather than lengths, so they are read with a scale of 1.
    readFloatArray(mesh->getRegionUVs(), vertexCount << 1, 1);
    readShortArray(mesh->getTriangles());
    Vector<unsigned short> &triangles = mesh->getTriangles();
    if (triangles.size() % 3 != 0) reader::fail("mesh %s: triangle indices not a multiple of 3", name.buffer());
    // Rendering uses these as positions in the vertex list, so each is checked once here: with 4
    // vertices, 0 to 3 pass and 4 fails.
    for (size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] >= vertexCount)
            reader::fail("mesh %s: triangle index %u past the %zu vertices", name.buffer(), triangles[i], vertexCount);
    readVertices(*mesh, vertexCount);
    // Maps the region's UVs just read to the texture page, so it must come after readFloatArray()
    // has filled them.
    mesh->updateUVs();
    // The input counts hull vertices while the mesh keeps the number of floats: 4 becomes 8.
    mesh->setHullLength(_in.readVarint(true) << 1);
    if (nonessential) {
        readShortArray(mesh->getEdges());
        mesh->setWidth(_in.readFloat() * _scale);
        mesh->setHeight(_in.readFloat() * _scale);
    }
    _loader->configureAttachment(mesh.get());
    return mesh.release();
}

// A mesh sharing its parent's geometry; the parent is found once every skin is read.
Attachment *BinaryReader::readLinkedMesh(Skin &skin, size_t slotIndex, const String &name, bool nonessential) {
    String path = _in.readStringRef();
    Color color;
    _in.readColor(color);
    // Both names go to the later lookup. The skin's name may be absent and is passed on as it is,
    // whereas a missing parent is refused below.
    String skinName = _in.readStringRef();
    String parent = _in.readStringRef();
    bool inheritDeform = _in.readBoolean();
    float width = 0, height = 0;
    // Width and height precede the point where the mesh can be made, so they wait in locals;
    // scaling is applied when they are stored.
    if (nonessential) {
        width = _in.readFloat();
        height = _in.readFloat();
    }
    if (!path.buffer()) path = name;
    if (!parent.buffer()) reader::fail("linked mesh %s without a parent", name.buffer());
    Owned<MeshAttachment> mesh(_loader->newMeshAttachment(skin, name, path));
    if (!mesh.get()) reader::fail("region not found in atlas: %s (attachment %s)", path.buffer(), name.buffer());
    mesh->setPath(path);
    mesh->getColor() = color;
    if (nonessential) {
        mesh->setWidth(width * _scale);
        mesh->setHeight(height * _scale);
    }
    // Records the mesh while the caller takes ownership of it through release(), so the mesh must
    // stay alive until read() calls link(). The loader configures it on the next line, which is
    // before its parent's geometry has been linked.
    _linkedMeshes.add(mesh.get(), skinName, slotIndex, parent, inheritDeform);
    _loader->configureAttachment(mesh.get());
    return mesh.release();
}

// Sets how the timeline moves from frameIndex to the following frame. One type byte is read,
// followed by four floats for a Bezier curve and nothing for the other two.
void BinaryReader::readCurve(size_t frameIndex, CurveTimeline &timeline) {
    int type = _in.readByte();
    switch (type) {
    // Nothing to store: a frame whose curve is not set is interpolated linearly.
    case SkeletonBinary::CURVE_LINEAR:
        break;
    case SkeletonBinary::CURVE_STEPPED:
        timeline.setStepped(frameIndex);
        break;
    case SkeletonBinary::CURVE_BEZIER: {
        float cx1 = _in.readFloat();
        float cy1 = _in.readFloat();
        float cx2 = _in.readFloat();
        float cy2 = _in.readFloat();
        timeline.setCurve(frameIndex, cx1, cy1, cx2, cy2);
        break;
    }
    default:
        reader::fail("unknown curve type %d at byte %zu", type, _in.offset() - 1);
    }
}

// Collects the timelines of all kinds in `out`, along with the duration, and builds the Animation
// from them at the end. Each kind's section is present even if empty, as a count of zero, so none
// of the calls can be skipped.
void BinaryReader::readAnimation(const String &name) {
    reader::AnimationTimelines out;
    // Looks after the timelines gathered so far in case a later one faults.
    reader::TimelineGuard guard(out.timelines);
    readSlotTimelines(out);
    readBoneTimelines(out);
    readIkTimelines(out);
    readTransformTimelines(out);
    readPathTimelines(out);
    readDeformTimelines(out);
    readDrawOrderTimeline(out);
    readEventTimeline(out);
    // Released just before the list is handed to the Animation, so that the timelines do not have
    // two owners.
    guard.release();
    _data->getAnimations().add(new (__FILE__, __LINE__) Animation(name, out.timelines, out.duration));
}

// The timelines keyed under one slot, bone or path constraint (`target`): a count, then per timeline its type byte
// and frame count, each read by the row of its type.
void BinaryReader::readTypedTimelines(int target, const BinaryTimelineKind *kinds, size_t kindCount, const char *group,
                                      reader::AnimationTimelines &out) {
    char what[32];
    std::snprintf(what, sizeof(what), "%s timeline", group);
    for (size_t ii = 0, nn = _in.readCount(what); ii < nn; ++ii) {
        int timelineType = _in.readByte();
        // The frame count follows the type byte directly and is taken before the type is looked
        // up; the timeline needs it at construction.
        int frames = static_cast<int>(frameCount());
        // A linear search that stops at the first match; the tables have at most four rows. A type
        // without a row fails, since its frames' length is unknown and they could not be skipped.
        const BinaryTimelineKind *kind = nullptr;
        for (size_t k = 0; k < kindCount && !kind; ++k)
            if (kinds[k].key == timelineType) kind = &kinds[k];
        if (!kind) reader::fail("unknown %s timeline type %d", group, timelineType);
        // The row supplies the timeline's class and its frame reader. The reader is a member
        // function pointer, so it is called on this object, with the target's index bound through
        // the lambda.
        reader::readTimeline(*kind, frames, out, [&](Timeline &timeline) { (this->*kind->read)(timeline, frames, target); });
    }
}

// The timelines of each slot, bone or path constraint the animation keys: their count (`what`), then for each its
// index among the `targets`, then its timelines.
void BinaryReader::readTargetTimelines(const char *what, const char *indexWhat, size_t targets,
                                       const BinaryTimelineKind *kinds, size_t kindCount, const char *group,
                                       reader::AnimationTimelines &out) {
    for (size_t i = 0, n = _in.readCount(what); i < n; ++i) {
        int index = static_cast<int>(_in.readIndex(targets, indexWhat));
        readTypedTimelines(index, kinds, kindCount, group, out);
    }
}

void BinaryReader::readSlotTimelines(reader::AnimationTimelines &out) {
    // Pairs each type byte with a timeline class and the method that reads its frames. The method
    // casts to that class without a check, so the two entries of a row have to match.
    static constexpr BinaryTimelineKind kinds[] = {
        reader::timelineKind<AttachmentTimeline, 1>(SkeletonBinary::SLOT_ATTACHMENT, &BinaryReader::readAttachmentFrames),
        reader::timelineKind<ColorTimeline>(SkeletonBinary::SLOT_COLOR, &BinaryReader::readColorFrames),
        reader::timelineKind<TwoColorTimeline>(SkeletonBinary::SLOT_TWO_COLOR, &BinaryReader::readTwoColorFrames),
    };
    readTargetTimelines("animated slot", "animated slot", _data->getSlots().size(), kinds, std::size(kinds), "slot",
                        out);
}

void BinaryReader::readBoneTimelines(reader::AnimationTimelines &out) {
    // Scale and shear share one reader. Their classes derive from TranslateTimeline, which is what
    // makes the cast in readUnscaledXYFrames() valid.
    static constexpr BinaryTimelineKind kinds[] = {
        reader::timelineKind<RotateTimeline>(SkeletonBinary::BONE_ROTATE, &BinaryReader::readRotateFrames),
        reader::timelineKind<TranslateTimeline>(SkeletonBinary::BONE_TRANSLATE, &BinaryReader::readTranslateFrames),
        reader::timelineKind<ScaleTimeline>(SkeletonBinary::BONE_SCALE, &BinaryReader::readUnscaledXYFrames),
        reader::timelineKind<ShearTimeline>(SkeletonBinary::BONE_SHEAR, &BinaryReader::readUnscaledXYFrames),
    };
    readTargetTimelines("animated bone", "animated bone", _data->getBones().size(), kinds, std::size(kinds), "bone",
                        out);
}

void BinaryReader::readPathTimelines(reader::AnimationTimelines &out) {
    // The spacing timeline derives from the position timeline, so both can go through
    // readPathValueFrames().
    static constexpr BinaryTimelineKind kinds[] = {
        reader::timelineKind<PathConstraintPositionTimeline>(SkeletonBinary::PATH_POSITION,
                                                             &BinaryReader::readPathPositionFrames),
        reader::timelineKind<PathConstraintSpacingTimeline>(SkeletonBinary::PATH_SPACING,
                                                            &BinaryReader::readPathSpacingFrames),
        reader::timelineKind<PathConstraintMixTimeline>(SkeletonBinary::PATH_MIX, &BinaryReader::readPathMixFrames),
    };
    readTargetTimelines("path timeline", "path timeline constraint", _data->getPathConstraints().size(), kinds,
                        std::size(kinds), "path", out);
}

void BinaryReader::readAttachmentFrames(Timeline &t, int frames, int slotIndex) {
    auto &timeline = static_cast<AttachmentTimeline &>(t);
    timeline.setSlotIndex(static_cast<size_t>(slotIndex));
    // No curves are read between these frames: an attachment is switched at its time and not
    // blended.
    for (int f = 0; f < frames; ++f) {
        float time = _in.readFloat();
        timeline.setFrame(f, time, _in.readStringRef());
    }
}

// Has its own loop because a colour is packed into one 32-bit integer, whereas readFrames()
// expects a float for each value.
void BinaryReader::readColorFrames(Timeline &t, int frames, int slotIndex) {
    auto &timeline = static_cast<ColorTimeline &>(t);
    timeline.setSlotIndex(slotIndex);
    Color c1;
    for (int f = 0; f < frames; ++f) {
        float time = _in.readFloat();
        _in.readColor(c1);
        timeline.setFrame(f, time, c1.r, c1.g, c1.b, c1.a);
        if (f < frames - 1) readCurve(static_cast<size_t>(f), timeline);
    }
}

void BinaryReader::readTwoColorFrames(Timeline &t, int frames, int slotIndex) {
    auto &timeline = static_cast<TwoColorTimeline &>(t);
    timeline.setSlotIndex(slotIndex);
    Color c1, c2;
    for (int f = 0; f < frames; ++f) {
        float time = _in.readFloat();
        _in.readColor(c1);
        // The dark colour is packed as in readSlots(), with the top byte ignored and no alpha.
        // There is no test for -1 here: each frame of this timeline has a dark colour.
        uint32_t dark = static_cast<uint32_t>(_in.readInt32());
        c2.r = ((dark & 0xff0000u) >> 16) / 255.0f;
        c2.g = ((dark & 0x00ff00u) >> 8) / 255.0f;
        c2.b = (dark & 0x0000ffu) / 255.0f;
        timeline.setFrame(f, time, c1.r, c1.g, c1.b, c1.a, c2.r, c2.g, c2.b);
        if (f < frames - 1) readCurve(static_cast<size_t>(f), timeline);
    }
}

void BinaryReader::readRotateFrames(Timeline &t, int frames, int boneIndex) {
    auto &timeline = static_cast<RotateTimeline &>(t);
    timeline.setBoneIndex(boneIndex);
    // Angles do not depend on the skeleton's size, hence the scale of 1.
    readFrames<1>(timeline, frames, 1, [&](int f, float time, float *v) { timeline.setFrame(f, time, v[0]); });
}

// Translation is in skeleton units and scaled with the skeleton; scale and shear are not.
void BinaryReader::readTranslateFrames(Timeline &t, int frames, int boneIndex) {
    readXYFrames(static_cast<TranslateTimeline &>(t), frames, boneIndex, _scale);
}
void BinaryReader::readUnscaledXYFrames(Timeline &t, int frames, int boneIndex) {
    readXYFrames(static_cast<TranslateTimeline &>(t), frames, boneIndex, 1);
}

void BinaryReader::readXYFrames(TranslateTimeline &timeline, int frames, int boneIndex, float timelineScale) {
    timeline.setBoneIndex(boneIndex);
    readFrames<2>(timeline, frames, timelineScale,
                  [&](int f, float time, float *v) { timeline.setFrame(f, time, v[0], v[1]); });
}

// Positions and spacings are scaled with the skeleton where the constraint measures them in skeleton units.
void BinaryReader::readPathPositionFrames(Timeline &t, int frames, int index) {
    PathConstraintData *data = _data->getPathConstraints()[index];
    // In fixed mode the position is a distance along the path, so at a scale of 0.5 a keyed 100
    // becomes 50. Otherwise it is a fraction of the path, and 0.25 has to stay 0.25.
    readPathValueFrames(static_cast<PathConstraintPositionTimeline &>(t), frames, index,
                        data->getPositionMode() == PositionMode_Fixed ? _scale : 1);
}
void BinaryReader::readPathSpacingFrames(Timeline &t, int frames, int index) {
    PathConstraintData *data = _data->getPathConstraints()[index];
    // Length and fixed spacing are distances; the remaining mode is a proportion and is left
    // unscaled.
    const bool scaled = data->getSpacingMode() == SpacingMode_Length || data->getSpacingMode() == SpacingMode_Fixed;
    readPathValueFrames(static_cast<PathConstraintPositionTimeline &>(t), frames, index, scaled ? _scale : 1);
}

void BinaryReader::readPathValueFrames(PathConstraintPositionTimeline &timeline, int frames, int index,
                                       float timelineScale) {
    timeline.setPathConstraintIndex(index);
    readFrames<1>(timeline, frames, timelineScale,
                  [&](int f, float time, float *v) { timeline.setFrame(f, time, v[0]); });
}

void BinaryReader::readPathMixFrames(Timeline &t, int frames, int index) {
    auto &timeline = static_cast<PathConstraintMixTimeline &>(t);
    timeline.setPathConstraintIndex(index);
    // The two values are the rotate and translate mixes, which are proportions and so are not
    // scaled.
    readFrames<2>(timeline, frames, 1, [&](int f, float time, float *v) { timeline.setFrame(f, time, v[0], v[1]); });
}

// There is one kind of IK timeline, so the input has no type byte and no nested count: each entry
// is the constraint's index, the frame count and the frames.
void BinaryReader::readIkTimelines(reader::AnimationTimelines &out) {
    for (size_t i = 0, n = _in.readCount("IK timeline"); i < n; ++i) {
        int index = static_cast<int>(_in.readIndex(_data->getIkConstraints().size(), "IK timeline constraint"));
        int frames = static_cast<int>(frameCount());
        // Entered in `out` as soon as it is made, which puts it under the guard of readAnimation()
        // while its frames are read.
        IkConstraintTimeline *timeline = out.add(new (__FILE__, __LINE__) IkConstraintTimeline(frames));
        timeline->setIkConstraintIndex(index);
        for (int f = 0; f < frames; ++f) {
            float time = _in.readFloat();
            float mix = _in.readFloat();
            // Of a frame's values only the softness is a distance, so it alone is scaled. The mix
            // of floats, a signed byte and booleans is why readFrames() does not fit here.
            float softness = _in.readFloat() * _scale;
            int bendDirection = _in.readByte();
            bool compress = _in.readBoolean();
            bool stretch = _in.readBoolean();
            timeline->setFrame(f, time, mix, softness, bendDirection, compress, stretch);
            if (f < frames - 1) readCurve(static_cast<size_t>(f), *timeline);
        }
        // Frames lie one after the other with ENTRIES floats each, the time first, so for 3 frames
        // the last time is at 2 * ENTRIES. It is reported to `out`, which carries the animation's
        // duration.
        out.lastFrameAt(timeline->getFrames()[(frames - 1) * IkConstraintTimeline::ENTRIES]);
    }
}

void BinaryReader::readTransformTimelines(reader::AnimationTimelines &out) {
    for (size_t i = 0, n = _in.readCount("transform timeline"); i < n; ++i) {
        int index = static_cast<int>(
            _in.readIndex(_data->getTransformConstraints().size(), "transform timeline constraint"));
        int frames = static_cast<int>(frameCount());
        TransformConstraintTimeline *timeline = out.add(new (__FILE__, __LINE__) TransformConstraintTimeline(frames));
        timeline->setTransformConstraintIndex(index);
        // The four values are mixes, so the scale is 1.
        readFrames<4>(*timeline, frames, 1, [&](int f, float time, float *v) {
            timeline->setFrame(static_cast<size_t>(f), time, v[0], v[1], v[2], v[3]);
        });
        out.lastFrameAt(timeline->getFrames()[(frames - 1) * TransformConstraintTimeline::ENTRIES]);
    }
}

// Three nested levels: skin, slot, attachment, with one timeline for each attachment. The skin's
// index counts in the list that readSkins() built, default skin first if present.
void BinaryReader::readDeformTimelines(reader::AnimationTimelines &out) {
    for (size_t i = 0, n = _in.readCount("deform skin"); i < n; ++i) {
        Skin *skin = _data->getSkins()[_in.readIndex(_data->getSkins().size(), "deform skin")];
        for (size_t ii = 0, nn = _in.readCount("deform slot"); ii < nn; ++ii) {
            int slotIndex = static_cast<int>(_in.readIndex(_data->getSlots().size(), "deform slot"));
            for (size_t iii = 0, nnn = _in.readCount("deform attachment"); iii < nnn; ++iii) {
                String attachmentName = _in.readStringRef();
                Attachment *base = attachmentName.buffer()
                                       ? skin->getAttachment(static_cast<size_t>(slotIndex), attachmentName)
                                       : nullptr;
                // The type is checked before the static_cast below, because a name can also lead
                // to an attachment without vertices, such as a region.
                if (!base || !base->getRTTI().instanceOf(VertexAttachment::rtti))
                    reader::fail("deform attachment not found: %s", attachmentName.buffer() ? attachmentName.buffer() : "");
                readDeformTimeline(attachmentName, slotIndex, *static_cast<VertexAttachment *>(base), out);
            }
        }
    }
}

// Each frame keys the offsets from the setup vertices of an unweighted mesh, or the weighted vertices' own
// offsets; a frame without vertices keys the setup pose.
void BinaryReader::readDeformTimeline(const String &attachmentName, int slotIndex, VertexAttachment &attachment,
                                      reader::AnimationTimelines &out) {
    bool weighted = attachment.getBones().size() != 0;
    Vector<float> &vertices = attachment.getVertices();
    // Weighted vertices hold x, y, weight for each bone influence, and a deform has only x, y for
    // each: 30 floats are 10 influences and give 20 values. Unweighted vertices are already x, y
    // pairs, so the lengths are equal.
    size_t deformLength = weighted ? vertices.size() / 3 * 2 : vertices.size();
    int frames = static_cast<int>(frameCount());
    DeformTimeline *timeline = out.add(new (__FILE__, __LINE__) DeformTimeline(frames));
    timeline->setSlotIndex(slotIndex);
    timeline->setAttachment(&attachment);
    for (int f = 0; f < frames; ++f) {
        float time = _in.readFloat();
        Vector<float> deform;
        // Holds the number of keyed values at first and becomes the end position below. The masks
        // here and on `start` keep both under 2^31, so their sum does not wrap even where size_t
        // has 32 bits.
        size_t end = static_cast<size_t>(_in.readVarint(true)) & 0x7fffffffu;
        // Nothing more is stored for such a frame, not even a start. An unweighted deform holds
        // positions, so the setup pose is a copy of the vertices; a weighted one holds offsets, so
        // it is all zeros.
        if (end == 0) {
            if (weighted)
                deform.setSize(deformLength, 0);
            else
                deform.clearAndAddAll(vertices);
        } else {
            // Only a run of values is stored and the rest stay zero. With start 4 and a count of
            // 6, positions 4 to 9 are read, which needs a deform length of at least 10.
            deform.setSize(deformLength, 0);
            size_t start = static_cast<size_t>(_in.readVarint(true)) & 0x7fffffffu;
            if (start + end > deformLength) reader::fail("deform runs past the vertices of %s", attachmentName.buffer());
            end += start;
            for (size_t v = start; v < end; ++v) deform[v] = _in.readFloat() * _scale;
            // Turns the offsets into positions. It runs over the whole length and not just the
            // keyed run, so that vertices outside the run end up at their setup position instead
            // of at zero.
            if (!weighted)
                for (size_t v = 0; v < deformLength; ++v) deform[v] += vertices[v];
        }
        timeline->setFrame(f, time, deform);
        if (f < frames - 1) readCurve(static_cast<size_t>(f), *timeline);
    }
    // This timeline keeps only times in its frame array, one float per frame, so no ENTRIES factor
    // is needed.
    out.lastFrameAt(timeline->getFrames()[frames - 1]);
}

void BinaryReader::readDrawOrderTimeline(reader::AnimationTimelines &out) {
    size_t drawOrderCount = _in.readCount("draw order");
    // An animation without draw order changes gets no timeline; going on would index the times
    // with -1 at the end.
    if (drawOrderCount == 0) return;
    DrawOrderTimeline *timeline = out.add(new (__FILE__, __LINE__) DrawOrderTimeline(static_cast<int>(drawOrderCount)));
    int slotCount = static_cast<int>(_data->getSlots().size());
    for (size_t i = 0; i < drawOrderCount; ++i) {
        float time = _in.readFloat();
        int offsetCount = static_cast<int>(_in.readCount("draw order offset"));
        Vector<int> order;
        // The input lists only the slots that move, each with an offset, and the helper works out
        // the full order of slotCount entries from these pairs. The lambda is its source, reading
        // the slot before the offset.
        reader::drawOrderFromOffsets(slotCount, offsetCount, order, [&](int, int &slot, int &offset) {
            slot = _in.readVarint(true);
            // Not zigzag coded: the 32 bits are taken as a signed number, so an offset of -2
            // arrives as a five-byte varint.
            offset = _in.readVarint(true);
        });
        timeline->setFrame(i, time, order);
    }
    out.lastFrameAt(timeline->getFrames()[drawOrderCount - 1]);
}

void BinaryReader::readEventTimeline(reader::AnimationTimelines &out) {
    size_t eventCount = _in.readCount("event frame");
    // As with the draw order, no events means no timeline.
    if (eventCount == 0) return;
    EventTimeline *timeline = out.add(new (__FILE__, __LINE__) EventTimeline(static_cast<int>(eventCount)));
    for (size_t i = 0; i < eventCount; ++i) {
        float time = _in.readFloat();
        EventData *eventData = _data->getEvents()[_in.readIndex(_data->getEvents().size(), "event")];
        Event *event = new (__FILE__, __LINE__) Event(time, *eventData);
        // Handed to the timeline before the remaining fields are read, so that a fault in one of
        // them leaves no event without a holder. The fields are then set through the pointer.
        timeline->setFrame(i, event);
        event->setIntValue(_in.readVarint(false));
        event->setFloatValue(_in.readFloat());
        bool freshString = _in.readBoolean();
        // When the flag is false no string follows in the input, and the event takes the default
        // text from its EventData.
        event->setStringValue(freshString ? _in.readString() : eventData->getStringValue());
        // Depends on the event's definition, not on the frame: the two floats are present exactly
        // when readEvents() found an audio path.
        if (eventData->getAudioPath().buffer()) {
            event->setVolume(_in.readFloat());
            event->setBalance(_in.readFloat());
        }
    }
    out.lastFrameAt(timeline->getFrames()[eventCount - 1]);
}

} // namespace

SkeletonBinary::SkeletonBinary(Atlas *atlas) : _reading(atlas) {}

// For a loader supplied by the host; ownsLoader passes on whether responsibility for it comes
// along.
SkeletonBinary::SkeletonBinary(AttachmentLoader *attachmentLoader, bool ownsLoader)
    : _reading(attachmentLoader, ownsLoader) {}

SkeletonBinary::~SkeletonBinary() = default;

// Parses one export from memory. The parse runs inside reader::guarded(), which is where faults
// raised by reader::fail arrive. Each call makes a new BinaryReader, so no strings or pending
// meshes carry over, and the loader and scale are those held in _reading at that moment.
SkeletonData *SkeletonBinary::readSkeletonData(const unsigned char *binary, int length) {
    return reader::guarded(_reading, "binary", [&] {
        // Tested before the cast to size_t below, which would turn a negative length into an
        // enormous one.
        if (!binary || length <= 0) reader::fail("no data");
        return BinaryReader(_reading.loader, _reading.scale, binary, static_cast<size_t>(length)).read();
    });
}

SkeletonData *SkeletonBinary::readSkeletonDataFile(const String &path) {
    int length = 0;
    char *binary = _reading.readFile(path, length);
    // A file that could not be read gives null without starting a parse.
    if (!binary) return nullptr;
    SkeletonData *data = readSkeletonData(reinterpret_cast<unsigned char *>(binary), length);
    // The file's bytes are released before the result is returned, so nothing in the SkeletonData
    // may keep a pointer into them; strings have to be copies.
    SpineExtension::free(binary, __FILE__, __LINE__);
    return data;
}

} // namespace spine
