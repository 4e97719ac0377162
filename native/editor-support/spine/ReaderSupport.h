#pragma once

// Pieces the skeleton readers share: the fault they raise and catch at their top, owners that free what a failed
// read made, look-ups by name, colour text, names of enumerations and draw orders from offsets.

#include "spine.h"
#include "SkeletonReading.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace spine {
namespace reader {

struct Fault {
    char message[256];
};

[[noreturn]] inline void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void fail(const char *format, ...) {
    Fault fault;
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault.message, sizeof(fault.message), format, args);
    va_end(args);
    throw fault;
}

// Runs parse, which raises a Fault on bad input: what it made, or null with the reading's error "Invalid skeleton
// <format>: <the fault>".
template <typename Parse>
SkeletonData *guarded(SkeletonReading &reading, const char *format, Parse parse) {
    reading.error = String();
    try {
        return parse();
    } catch (const Fault &fault) {
        reading.error = String("Invalid skeleton ").append(format).append(": ").append(fault.message);
        return nullptr;
    }
}

// Deletes the object unless released.
template <typename T>
class Owned {
public:
    explicit Owned(T *object) : _object(object) {}
    ~Owned() { delete _object; }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    T *get() const { return _object; }
    T *operator->() const { return _object; }
    T &operator*() const { return *_object; }
    T *release() {
        T *object = _object;
        _object = nullptr;
        return object;
    }

private:
    T *_object;
};

// Deletes the timelines of an animation that failed to read.
class TimelineGuard {
public:
    explicit TimelineGuard(Vector<Timeline *> &timelines) : _timelines(&timelines) {}
    ~TimelineGuard() {
        if (_timelines) deleteAll(*_timelines);
    }
    void release() { _timelines = nullptr; }

private:
    Vector<Timeline *> *_timelines;
};

// The timelines of the animation being read, owned by a guard until the read succeeds, and its duration: the
// latest last frame of any of them.
struct AnimationTimelines {
    Vector<Timeline *> timelines;
    float duration = 0;

    // Listed before any frame is read, so that a failed read frees it.
    template <typename T>
    T *add(T *timeline) {
        timelines.add(timeline);
        return timeline;
    }
    void lastFrameAt(float time) { duration = MathUtil::max(duration, time); }
};

// A row of a reader's table of timeline kinds: the key the export gives (a name or a type byte), the floats each
// frame takes, the maker, the frame values of what was made, and the reader's own function that reads the frames
// and sets what the timeline keys.
template <typename Key, typename ReadFrames>
struct TimelineKind {
    Key key;
    size_t entries;
    Timeline *(*make)(int frameCount);
    float (*frameValue)(Timeline &timeline, size_t index);
    ReadFrames read;
};

template <typename T, size_t Entries = T::ENTRIES, typename Key, typename ReadFrames>
constexpr TimelineKind<Key, ReadFrames> timelineKind(Key key, ReadFrames read) {
    return {key, Entries, [](int frameCount) -> Timeline * { return new (__FILE__, __LINE__) T(frameCount); },
            [](Timeline &timeline, size_t index) -> float { return static_cast<T &>(timeline).getFrames()[index]; },
            read};
}

// Makes the kind's timeline of frameCount frames into `out`, then has `readFrames` fill it.
template <typename Key, typename ReadFrames, typename Fill>
void readTimeline(const TimelineKind<Key, ReadFrames> &kind, int frameCount, AnimationTimelines &out, Fill readFrames) {
    Timeline *timeline = out.add(kind.make(frameCount));
    readFrames(*timeline);
    out.lastFrameAt(kind.frameValue(*timeline, static_cast<size_t>(frameCount - 1) * kind.entries));
}

// A float of setup data as both exports give it: the JSON key and the value a missing key means, whether the
// skeleton's scale applies (a length), and the setter. A kind's fields are listed in the binary export's order.
template <typename Data>
struct FloatField {
    const char *key;
    float missing;
    bool scaled;
    void (Data::*set)(float);
};

// Parses each field's number with parse(field), in the fields' order.
template <typename Data, size_t N, typename Parse>
void parseFields(const FloatField<Data> (&fields)[N], float (&values)[N], Parse parse) {
    float *value = values;
    for (const FloatField<Data> &field : fields) *value++ = parse(field);
}

// Sets the parsed numbers, the lengths scaled.
template <typename Data, size_t N>
void setFields(Data &data, const FloatField<Data> (&fields)[N], const float (&values)[N], float scale) {
    const float *value = values;
    for (const FloatField<Data> &field : fields) {
        const float parsed = *value++;
        (data.*field.set)(field.scaled ? parsed * scale : parsed);
    }
}

template <typename Data, size_t N, typename Parse>
void readFields(Data &data, const FloatField<Data> (&fields)[N], float scale, Parse parse) {
    float values[N];
    parseFields(fields, values, parse);
    setFields(data, fields, values, scale);
}

inline constexpr FloatField<BoneData> kBoneFields[] = {
    {"rotation", 0, false, &BoneData::setRotation}, {"x", 0, true, &BoneData::setX},
    {"y", 0, true, &BoneData::setY},               {"scaleX", 1, false, &BoneData::setScaleX},
    {"scaleY", 1, false, &BoneData::setScaleY},    {"shearX", 0, false, &BoneData::setShearX},
    {"shearY", 0, false, &BoneData::setShearY},    {"length", 0, true, &BoneData::setLength}};

inline constexpr FloatField<IkConstraintData> kIkFields[] = {{"mix", 1, false, &IkConstraintData::setMix},
                                                             {"softness", 0, true, &IkConstraintData::setSoftness}};

inline constexpr FloatField<TransformConstraintData> kTransformFields[] = {
    {"rotation", 0, false, &TransformConstraintData::setOffsetRotation},
    {"x", 0, true, &TransformConstraintData::setOffsetX},
    {"y", 0, true, &TransformConstraintData::setOffsetY},
    {"scaleX", 0, false, &TransformConstraintData::setOffsetScaleX},
    {"scaleY", 0, false, &TransformConstraintData::setOffsetScaleY},
    {"shearY", 0, false, &TransformConstraintData::setOffsetShearY},
    {"rotateMix", 1, false, &TransformConstraintData::setRotateMix},
    {"translateMix", 1, false, &TransformConstraintData::setTranslateMix},
    {"scaleMix", 1, false, &TransformConstraintData::setScaleMix},
    {"shearMix", 1, false, &TransformConstraintData::setShearMix}};

// The position and spacing are lengths only in some modes: scaled after the modes are read (pathScale below).
inline constexpr FloatField<PathConstraintData> kPathFields[] = {
    {"rotation", 0, false, &PathConstraintData::setOffsetRotation},
    {"position", 0, false, &PathConstraintData::setPosition},
    {"spacing", 0, false, &PathConstraintData::setSpacing},
    {"rotateMix", 1, false, &PathConstraintData::setRotateMix},
    {"translateMix", 1, false, &PathConstraintData::setTranslateMix}};

// Scales a path constraint's position and spacing where its modes make them lengths.
inline void pathScale(PathConstraintData &data, float scale) {
    if (data.getPositionMode() == PositionMode_Fixed) data.setPosition(data.getPosition() * scale);
    if (data.getSpacingMode() == SpacingMode_Length || data.getSpacingMode() == SpacingMode_Fixed)
        data.setSpacing(data.getSpacing() * scale);
}

inline constexpr FloatField<RegionAttachment> kRegionFields[] = {
    {"rotation", 0, false, &RegionAttachment::setRotation}, {"x", 0, true, &RegionAttachment::setX},
    {"y", 0, true, &RegionAttachment::setY},               {"scaleX", 1, false, &RegionAttachment::setScaleX},
    {"scaleY", 1, false, &RegionAttachment::setScaleY},    {"width", 32, true, &RegionAttachment::setWidth},
    {"height", 32, true, &RegionAttachment::setHeight}};

inline constexpr FloatField<PointAttachment> kPointFields[] = {{"rotation", 0, false, &PointAttachment::setRotation},
                                                               {"x", 0, true, &PointAttachment::setX},
                                                               {"y", 0, true, &PointAttachment::setY}};

// The linked meshes of a read, each held (one reference) until every skin is read and it is linked to its parent.
class LinkedMeshes {
public:
    LinkedMeshes() = default;
    LinkedMeshes(const LinkedMeshes &) = delete;
    LinkedMeshes &operator=(const LinkedMeshes &) = delete;
    ~LinkedMeshes() { release(); }

    // Lists the mesh of the slot's entry, to be linked to the mesh `parent` of skin `skin` (no text: the default).
    void add(MeshAttachment *mesh, const String &skin, size_t slotIndex, const String &parent, bool inheritDeform) {
        mesh->reference(); // held while listed: a later entry of the same name may replace it in the skin
        _list.add(Entry{mesh, skin, slotIndex, parent, inheritDeform});
    }

    // Links each listed mesh that its skin still holds, then drops the list.
    void link(SkeletonData &data) {
        for (size_t i = 0; i < _list.size(); ++i) {
            Entry &linked = _list[i];
            if (linked.mesh->getRefCount() < 2) continue; // replaced in its skin: released below
            Skin *skin = !linked.skin.buffer() ? data.getDefaultSkin() : data.findSkin(linked.skin);
            if (!skin) fail("skin not found: %s", linked.skin.buffer() ? linked.skin.buffer() : "default");
            const char *parentName = linked.parent.buffer() ? linked.parent.buffer() : "";
            Attachment *parent = skin->getAttachment(linked.slotIndex, linked.parent);
            if (!parent) fail("parent mesh not found: %s", parentName);
            if (!parent->getRTTI().isExactly(MeshAttachment::rtti))
                fail("parent of a linked mesh is not a mesh: %s", parentName);
            MeshAttachment *parentMesh = static_cast<MeshAttachment *>(parent);
            if (parentMesh == linked.mesh) fail("mesh linked to itself: %s", parentName);
            linked.mesh->setDeformAttachment(linked.inheritDeform ? static_cast<VertexAttachment *>(parentMesh)
                                                                  : static_cast<VertexAttachment *>(linked.mesh));
            linked.mesh->setParentMesh(parentMesh);
            linked.mesh->updateUVs();
        }
        release();
    }

private:
    struct Entry {
        MeshAttachment *mesh;
        String skin;
        size_t slotIndex;
        String parent;
        bool inheritDeform;
    };

    // Drops the references the list holds; a mesh no skin holds any more goes with it.
    void release() {
        for (size_t i = 0; i < _list.size(); ++i) {
            MeshAttachment *mesh = _list[i].mesh;
            mesh->dereference();
            if (mesh->getRefCount() <= 0) delete mesh;
        }
        _list.clear();
    }

    Vector<Entry> _list;
};

// Finds named items of a list the way a scan from its start does (the first of equal names wins; equal as String's
// == has it), through a hash of the names: a reader looks up every bone's parent by name, and a scan per look-up
// makes a long chain of bones quadratic. The list may grow between look-ups, but nothing in it may move.
template <typename T>
class NameIndex {
public:
    explicit NameIndex(Vector<T *> &items) : _items(items) {}

    // The position of the first item of that name, or -1.
    int indexOf(const String &name) {
        if (!name.buffer()) return scan(name);
        for (; _indexed < _items.size(); ++_indexed) {
            const String &itemName = _items[_indexed]->getName();
            if (itemName.buffer()) _positions.emplace(key(itemName), static_cast<int>(_indexed));
        }
        auto found = _positions.find(key(name));
        return found == _positions.end() ? -1 : found->second;
    }
    T *find(const String &name) {
        int i = indexOf(name);
        return i < 0 ? nullptr : _items[static_cast<size_t>(i)];
    }

private:
    // Equal keys for equal names: the text up to its first NUL and the length.
    static std::string key(const String &name) {
        std::string k(name.buffer());
        k.push_back('\0');
        k += std::to_string(name.length());
        return k;
    }
    int scan(const String &name) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i]->getName() == name) return static_cast<int>(i);
        return -1;
    }

    Vector<T *> &_items;
    size_t _indexed = 0;
    std::unordered_map<std::string, int> _positions;
};

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" or "RRGGBB" (alpha 1 when hasAlpha); without hasAlpha only red, green and blue are set.
inline bool parseColor(const char *text, Color &out, bool hasAlpha) {
    if (*text == '#') ++text;
    size_t length = std::strlen(text);
    if (length != 6 && length != 8) return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < length / 2; ++i) {
        int hi = hexDigit(text[i * 2]), lo = hexDigit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out.r = channels[0];
    out.g = channels[1];
    out.b = channels[2];
    if (hasAlpha) out.a = channels[3];
    return true;
}

inline int indexOfName(const String &name, std::initializer_list<const char *> names) {
    int i = 0;
    for (const char *candidate : names) {
        if (name.buffer() && std::strcmp(name.buffer(), candidate) == 0) return i;
        ++i;
    }
    return -1;
}

inline int nonNegative(int value, const char *what) {
    if (value < 0) fail("negative %s", what);
    return value;
}

// The draw order of a frame from the slots that moved: getOffset(i, slot, offset) gives the i-th moved slot (in
// setup order) and how far it moved.
template <typename GetOffset>
void drawOrderFromOffsets(int slotCount, int offsetCount, Vector<int> &order, GetOffset getOffset) {
    if (offsetCount > slotCount) fail("draw order moves %d of %d slots", offsetCount, slotCount);
    order.setSize(static_cast<size_t>(slotCount), -1);
    Vector<int> unchanged;
    unchanged.setSize(static_cast<size_t>(slotCount - offsetCount), 0);
    int originalIndex = 0, unchangedIndex = 0;
    for (int i = 0; i < offsetCount; ++i) {
        int slot = 0, offset = 0;
        getOffset(i, slot, offset);
        if (slot < originalIndex || slot >= slotCount) fail("draw order slot %d out of order", slot);
        while (originalIndex != slot) {
            if (unchangedIndex >= slotCount - offsetCount) fail("bad draw order");
            unchanged[unchangedIndex++] = originalIndex++;
        }
        long long position = static_cast<long long>(originalIndex) + offset;
        if (position < 0 || position >= slotCount || order[static_cast<size_t>(position)] != -1)
            fail("draw order offset %d of slot %d leaves the slots", offset, slot);
        order[static_cast<size_t>(position)] = originalIndex++;
    }
    while (originalIndex < slotCount) {
        if (unchangedIndex >= slotCount - offsetCount) fail("bad draw order");
        unchanged[unchangedIndex++] = originalIndex++;
    }
    for (int i = slotCount - 1; i >= 0; --i) {
        if (order[i] == -1) {
            if (unchangedIndex <= 0) fail("bad draw order");
            order[i] = unchanged[--unchangedIndex];
        }
    }
}

} // namespace reader
} // namespace spine
