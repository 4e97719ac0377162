/*
 * Turns the JSON text of a skeleton into a SkeletonData, using a reader object made afresh for
 * each call. The parsed document is walked in order of dependence: bones, slots, constraints,
 * skins, linked meshes, events, then animations, since later parts look up by name what earlier
 * parts added. Small typed getters supply defaults and report wrong types or unknown names through
 * reader::fail, after which no caller expects to go on. Slot, bone and path timelines are picked
 * from tables that pair a JSON key with a timeline class and a frame reader, while the other
 * timelines have readers of their own. The public SkeletonJson methods at the end fetch the text
 * and run that reader inside reader::guarded.
 */
#include "spine.h"
#include "ReaderSupport.h"
#include "base/JsonDepthLimit.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

namespace spine {

using rapidjson::Value;
using reader::Fault;
using reader::Owned;

namespace {

// One instance serves one read. `_data` and both name indexes are set up inside read(), and the
// look-up helpers dereference them unchecked, so no helper that searches by name may run before
// that.
class JsonReader {
public:
    JsonReader(AttachmentLoader *loader, float scale) : _loader(loader), _scale(scale) {}

    SkeletonData *read(const char *json);

private:
    // Borrowed: the reader makes every attachment through it but never frees it.
    AttachmentLoader *_loader;
    // Factor for lengths in skeleton units, such as vertices, mesh width and height, path lengths,
    // bone translations and IK softness. Rotation angles, scale and shear keys and mix values are
    // stored as exported.
    float _scale;
    // Points to the object that read() holds in its local owner, so that the other methods can
    // reach it without passing it along.
    SkeletonData *_data = nullptr;
    // The data's bones and slots by name, for the many look-ups of a read.
    std::optional<reader::NameIndex<BoneData>> _boneNames;
    // Optional because an index is built over a list that exists only once read() has made the
    // data. Both indexes are created while their lists are still empty, so they have to find items
    // added later: readBones looks up parents while it is still filling the bone list.
    std::optional<reader::NameIndex<SlotData>> _slotNames;
    // Meshes that name a parent are noted here by readAttachment and joined to it by read() once
    // every skin is in, because the parent may belong to a skin that comes later.
    reader::LinkedMeshes _linkedMeshes;

    BoneData *findBone(const String &name) { return _boneNames->find(name); }
    // Callers take a negative result as not found, here and in findSlotIndex.
    int findBoneIndex(const String &name) { return _boneNames->indexOf(name); }
    SlotData *findSlot(const String &name) { return _slotNames->find(name); }
    int findSlotIndex(const String &name) { return _slotNames->indexOf(name); }
    // Wrapped as a member of the reader so that found() can take it through the same kind of
    // pointer as findBone and findSlot.
    EventData *findEvent(const String &name) { return _data->findEvent(name); }

    // Gives null for a missing key and also for a `map` that is not an object, since FindMember
    // may only be called on an object. The getters built on this therefore fall back to their
    // defaults for a non-object. A key whose value is JSON null does count as present.
    static const Value *member(const Value &map, const char *name) {
        if (!map.IsObject()) return nullptr;
        Value::ConstMemberIterator it = map.FindMember(name);
        return it == map.MemberEnd() ? nullptr : &it->value;
    }
    // Only an absent key gives the default. A value of another type fails, JSON null included, so
    // {"x": null} is an error and not 0.
    static float num(const Value &map, const char *name, float defaultValue) {
        const Value *v = member(map, name);
        if (!v) return defaultValue;
        if (!v->IsNumber()) reader::fail("\"%s\" is not a number", name);
        return static_cast<float>(v->GetDouble());
    }
    // Accepts any JSON number and drops its fraction: 2.9 gives 2 and -2.9 gives -2.
    static int integer(const Value &map, const char *name, int defaultValue) {
        const Value *v = member(map, name);
        if (!v) return defaultValue;
        if (!v->IsNumber()) reader::fail("\"%s\" is not a number", name);
        double d = v->GetDouble();
        // Must come before the cast, because converting a double outside the range of int is
        // undefined behaviour; 3000000000 stops here. The negated form also turns away a NaN, for
        // which both comparisons are false.
        if (!(d >= -2147483648.0 && d <= 2147483647.0)) reader::fail("\"%s\" is out of range", name);
        return static_cast<int>(d);
    }
    // Takes true and false only; the numbers 0 and 1 fail.
    static bool boolean(const Value &map, const char *name, bool defaultValue) {
        const Value *v = member(map, name);
        if (!v) return defaultValue;
        if (!v->IsBool()) reader::fail("\"%s\" is not a boolean", name);
        return v->GetBool();
    }
    // Null (no text) when absent.
    // The JSON export's number for a field of the shared tables: the map's value under the field's key.
    static auto keyed(const Value &map) {
        // The function returned refers to `map`, so it must not outlive that JSON value; callers
        // hand it straight to readFields. Its generic parameter lets the field tables of bones,
        // constraints and attachments share it.
        return [&map](const auto &field) { return num(map, field.key, field.missing); };
    }
    // An absent key and a JSON null both give a String without a buffer. Callers test buffer() to
    // tell "not given" from a given text, so that test decides whether a bone has a parent or a
    // mesh is linked.
    static String str(const Value &map, const char *name) {
        const Value *v = member(map, name);
        if (!v || v->IsNull()) return String();
        if (!v->IsString()) reader::fail("\"%s\" is not a string", name);
        return String(v->GetString());
    }
    // The default also replaces a JSON null, as the two-argument form makes no difference between
    // null and absent.
    static String str(const Value &map, const char *name, const char *defaultValue) {
        String s = str(map, name);
        return s.buffer() ? s : String(defaultValue);
    }
    // For arrays the format requires. The reference points into the parsed document and is good
    // only as long as that document lives.
    static const Value &array(const Value &map, const char *name) {
        const Value *v = member(map, name);
        if (!v || !v->IsArray()) reader::fail("\"%s\" is missing or not an array", name);
        return *v;
    }
    // For arrays that may be left out: null means absent, while a present value of another type,
    // JSON null included, fails.
    static const Value *optArray(const Value &map, const char *name) {
        const Value *v = member(map, name);
        if (v && !v->IsArray()) reader::fail("\"%s\" is not an array", name);
        return v;
    }
    // Checks the element's type but not the index. RapidJSON guards the index with no more than an
    // assertion, so the caller must keep `i` below the array's size.
    static float element(const Value &array, size_t i) {
        const Value &v = array[static_cast<rapidjson::SizeType>(i)];
        if (!v.IsNumber()) reader::fail("array element %zu is not a number", i);
        return static_cast<float>(v.GetDouble());
    }
    // The index among `names` of the name under `key` (`defaultName` when absent); another name fails as an
    // unknown `what`.
    static int named(const Value &map, const char *key, const char *defaultName,
                     std::initializer_list<const char *> names, const char *what) {
        // The result is the position in `names`, which callers mostly cast to an enum, so each
        // list must keep the order of its enum. For the transform modes "noScale" gives 3, and
        // inserting a name before it would shift that value.
        String text = str(map, key, defaultName);
        int index = reader::indexOfName(text, names);
        if (index < 0) reader::fail("unknown %s: %s", what, text.buffer());
        return index;
    }
    // What `find` gives for the name under `key`; no name, or one it finds nothing for, fails: `what` not found.
    template <typename Item>
    Item *found(const Value &map, const char *key, Item *(JsonReader::*find)(const String &), const char *what) {
        // The result is never null, so callers may dereference it at once. With no name given the
        // look-up is skipped, and the error shows an empty name.
        String name = str(map, key);
        Item *item = name.buffer() ? (this->*find)(name) : nullptr;
        if (!item) reader::fail("%s not found: %s", what, name.buffer() ? name.buffer() : "");
        return item;
    }
    // Leaves `out` alone when the key is absent, so the default is whatever the caller put there:
    // opaque white in the colour frames, the object's own initial colour elsewhere.
    static void color(const Value &map, const char *name, Color &out, bool hasAlpha) {
        String text = str(map, name);
        if (!text.buffer()) return;
        if (!reader::parseColor(text.buffer(), out, hasAlpha)) reader::fail("bad colour \"%s\"", text.buffer());
    }

    void readBones(const Value &root);
    void readSlots(const Value &root);
    void readConstraints(const Value &root);
    void readSkins(const Value &root);
    void readSkin(const Value &skinMap, const String &name);
    Attachment *readAttachment(const Value &map, Skin &skin, size_t slotIndex, const String &entryName);
    void readVertices(const Value &map, VertexAttachment &attachment, size_t verticesLength);
    void readEvents(const Value &root);
    void readAnimation(const Value &map, const String &name);
    // The reader of one kind's frames; it also sets what the timeline keys (`target`).
    using ReadFrames = void (JsonReader::*)(Timeline &timeline, const Value &frames, int target);
    using JsonTimelineKind = reader::TimelineKind<const char *, ReadFrames>;
    void readNamedTimelines(const Value &map, int target, const JsonTimelineKind *kinds, size_t kindCount,
                            const char *group, reader::AnimationTimelines &out);
    template <typename Find>
    void readTargetTimelines(const Value &map, const String &name, const char *key, const char *noun, Find find,
                             const JsonTimelineKind *kinds, size_t kindCount, const char *group,
                             reader::AnimationTimelines &out);
    void readSlotTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readBoneTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readPathTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readIkTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readTransformTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readDeformTimelines(const Value &map, const String &name, reader::AnimationTimelines &out);
    void readDeformTimeline(const Value &value, const char *attachmentName, int slotIndex, VertexAttachment &attachment,
                            reader::AnimationTimelines &out);
    void readDrawOrderTimeline(const Value &map, reader::AnimationTimelines &out);
    void readEventTimeline(const Value &map, reader::AnimationTimelines &out);
    // Each of these frame readers casts `timeline` down without a check, so in the tables of kinds
    // it must stand beside the class it casts to or one derived from it.
    void readAttachmentFrames(Timeline &timeline, const Value &frames, int slotIndex);
    void readColorFrames(Timeline &timeline, const Value &frames, int slotIndex);
    void readTwoColorFrames(Timeline &timeline, const Value &frames, int slotIndex);
    void readRotateFrames(Timeline &timeline, const Value &frames, int boneIndex);
    void readTranslateFrames(Timeline &timeline, const Value &frames, int boneIndex);
    void readScaleFrames(Timeline &timeline, const Value &frames, int boneIndex);
    void readShearFrames(Timeline &timeline, const Value &frames, int boneIndex);
    void readXYFrames(TranslateTimeline &timeline, const Value &frames, int boneIndex, float defaultValue,
                      float timelineScale);
    void readPathPositionFrames(Timeline &timeline, const Value &frames, int index);
    void readPathSpacingFrames(Timeline &timeline, const Value &frames, int index);
    void readPathValueFrames(PathConstraintPositionTimeline &timeline, const Value &frames, int index,
                             const char *valueName, float timelineScale);
    void readPathMixFrames(Timeline &timeline, const Value &frames, int index);
    static void readCurve(const Value &frame, CurveTimeline &timeline, size_t frameIndex);
    template <typename T>
    void boneList(const Value &map, Vector<BoneData *> &bones, const char *what);
    template <typename Data, typename ReadRest>
    void readConstraintList(const Value &root, const char *key, const char *what, Vector<Data *> &list,
                            const ReadRest &readRest);
};

// T cannot be deduced from the arguments, so callers spell it out. Bones are appended in the order
// listed, repeats included. The "bones" array is required here, so a caller for which it is
// optional has to test for the key first.
template <typename T>
void JsonReader::boneList(const Value &map, Vector<BoneData *> &bones, const char *what) {
    const Value &list = array(map, "bones");
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
        if (!list[i].IsString()) reader::fail("%s bone name is not a string", what);
        BoneData *bone = findBone(String(list[i].GetString()));
        if (!bone) reader::fail("%s bone not found: %s", what, list[i].GetString());
        bones.add(bone);
    }
}

// Each object of the constraint list under `key` starts the same way: its name, order and skin flag, the data
// listed at once; `readRest(map, data)` reads the rest of it. `what` names the kind in errors.
template <typename Data, typename ReadRest>
void JsonReader::readConstraintList(const Value &root, const char *key, const char *what, Vector<Data *> &list,
                                    const ReadRest &readRest) {
    const Value *maps = optArray(root, key);
    if (!maps) return;
    for (rapidjson::SizeType i = 0; i < maps->Size(); ++i) {
        const Value &map = (*maps)[i];
        // An entry that is not an object yields no name either, so it fails on the next line and
        // needs no check of its own.
        String name = str(map, "name");
        if (!name.buffer()) reader::fail("%s %u has no name", what, i);
        Data *data = new (__FILE__, __LINE__) Data(name);
        list.add(data);
        // Orders below zero are turned away before the cast to an unsigned type, where -1 would
        // become a huge number.
        data->setOrder(static_cast<size_t>(reader::nonNegative(integer(map, "order", 0), "order")));
        data->setSkinRequired(boolean(map, "skin", false));
        readRest(map, *data);
    }
}

SkeletonData *JsonReader::read(const char *json) {
    // All values handed to the readers below are references into this document, so it has to stay
    // alive until the last animation is read.
    rapidjson::Document doc;
    const qz::json::ParseOutcome parsed = qz::json::parse(doc, json, std::strlen(json));
    // Tested ahead of ok() so that text nested too deep gets a message naming the limit.
    if (parsed.tooDeep)
        reader::fail("JSON nested deeper than %u levels", static_cast<unsigned>(qz::json::MAX_NESTING_DEPTH));
    if (!parsed.ok())
        reader::fail("invalid JSON at offset %zu: %s", parsed.result.Offset(), rapidjson::GetParseError_En(parsed.result.Code()));
    if (!doc.IsObject()) reader::fail("the root is not an object");

    // Holds the half-built skeleton until the release at the end, so a failure in any step below
    // does not leave it behind. This is why the readers add each new object to the data's list
    // right after making it, before reading fields that may fail.
    Owned<SkeletonData> data(new (__FILE__, __LINE__) SkeletonData());
    _data = data.get();
    _boneNames.emplace(_data->getBones());
    _slotNames.emplace(_data->getSlots());

    // The section and each of its fields are optional. Without the section the data keeps what its
    // constructor set; the defaults written here, such as 30 for fps, count only when the section
    // is there but lacks the field.
    if (const Value *skeleton = member(doc, "skeleton")) {
        _data->setHash(str(*skeleton, "hash"));
        _data->setVersion(str(*skeleton, "spine"));
        _data->setX(num(*skeleton, "x", 0));
        _data->setY(num(*skeleton, "y", 0));
        _data->setWidth(num(*skeleton, "width", 0));
        _data->setHeight(num(*skeleton, "height", 0));
        _data->setFps(num(*skeleton, "fps", 30));
        _data->setImagesPath(str(*skeleton, "images"));
        _data->setAudioPath(str(*skeleton, "audio"));
    }
    // Slots name bones, constraints name bones and slots, and skins name all three, so these four
    // calls cannot change places.
    readBones(doc);
    readSlots(doc);
    readConstraints(doc);
    readSkins(doc);

    // Has to wait for the last skin, as a parent mesh may be in any of them, and has to come
    // before the animations: deform timelines size their frames by an attachment's vertices, and a
    // linked mesh has read none of its own.
    _linkedMeshes.link(*_data);

    // Comes before the animations because event timelines look up their events by name.
    readEvents(doc);

    if (const Value *animations = member(doc, "animations")) {
        if (!animations->IsObject()) reader::fail("\"animations\" is not an object");
        for (Value::ConstMemberIterator it = animations->MemberBegin(); it != animations->MemberEnd(); ++it)
            readAnimation(it->value, String(it->name.GetString()));
    }
    return data.release();
}

void JsonReader::readBones(const Value &root) {
    const Value *bones = optArray(root, "bones");
    if (!bones) return;
    for (rapidjson::SizeType i = 0; i < bones->Size(); ++i) {
        const Value &boneMap = (*bones)[i];
        if (!boneMap.IsObject()) reader::fail("bone %u is not an object", i);
        String name = str(boneMap, "name");
        if (!name.buffer()) reader::fail("bone %u has no name", i);
        // Only the first bone may go without a parent. A parent must also stand earlier in the
        // array, as the look-up knows only the bones added so far; a bone naming itself or a later
        // one fails as not found. The list therefore always has parents ahead of their children.
        BoneData *parent = nullptr;
        String parentName = str(boneMap, "parent");
        if (parentName.buffer()) {
            parent = findBone(parentName);
            if (!parent) reader::fail("parent bone not found: %s", parentName.buffer());
        } else if (i > 0) {
            reader::fail("bone %s has no parent", name.buffer());
        }
        // The list's size before the add is the new bone's index, which keeps each bone's index
        // equal to its position in the list.
        BoneData *data = new (__FILE__, __LINE__) BoneData(static_cast<int>(_data->getBones().size()), name, parent);
        _data->getBones().add(data);
        reader::readFields(*data, reader::kBoneFields, _scale, keyed(boneMap));
        // The names stand in the order of TransformMode, since the position found is cast to it.
        data->setTransformMode(static_cast<TransformMode>(
            named(boneMap, "transform", "normal",
                  {"normal", "onlyTranslation", "noRotationOrReflection", "noScale", "noScaleOrReflection"},
                  "transform mode")));
        data->setSkinRequired(boolean(boneMap, "skin", false));
        color(boneMap, "color", data->getColor(), true);
    }
}

// Each slot must name a bone already read. Its index is its position in the array, which skins,
// timelines and the draw order use to refer to it.
void JsonReader::readSlots(const Value &root) {
    const Value *slots = optArray(root, "slots");
    if (!slots) return;
    for (rapidjson::SizeType i = 0; i < slots->Size(); ++i) {
        const Value &slotMap = (*slots)[i];
        if (!slotMap.IsObject()) reader::fail("slot %u is not an object", i);
        String name = str(slotMap, "name");
        if (!name.buffer()) reader::fail("slot %u has no name", i);
        BoneData *boneData = found(slotMap, "bone", &JsonReader::findBone, "slot bone");
        SlotData *data = new (__FILE__, __LINE__) SlotData(static_cast<int>(_data->getSlots().size()), name, *boneData);
        _data->getSlots().add(data);
        color(slotMap, "color", data->getColor(), true);
        // Read without the color() helper because the slot also has to know whether a dark colour
        // was given at all: the flag below is set only then.
        String dark = str(slotMap, "dark");
        if (dark.buffer()) {
            // The text is parsed as a colour without alpha, so the alpha is filled in by hand.
            data->getDarkColor().a = 1;
            if (!reader::parseColor(dark.buffer(), data->getDarkColor(), false))
                reader::fail("bad colour \"%s\"", dark.buffer());
            data->setHasDarkColor(true);
        }
        // Only the name is kept. It cannot be checked here, because the skins that hold the
        // attachments are read later.
        data->setAttachmentName(str(slotMap, "attachment"));
        data->setBlendMode(static_cast<BlendMode>(
            named(slotMap, "blend", "normal", {"normal", "additive", "multiply", "screen"}, "blend mode")));
    }
}

void JsonReader::readConstraints(const Value &root) {
    readConstraintList(root, "ik", "IK constraint", _data->getIkConstraints(),
                       [&](const Value &map, IkConstraintData &data) {
        boneList<IkConstraintData>(map, data.getBones(), "IK");
        // boneList has already turned the names into bones, so this counts resolved ones: none or
        // three fail, one or two pass.
        if (data.getBones().size() == 0 || data.getBones().size() > 2)
            reader::fail("IK constraint %s needs one or two bones", data.getName().buffer());
        data.setTarget(found(map, "target", &JsonReader::findBone, "IK target bone"));
        reader::readFields(data, reader::kIkFields, _scale, keyed(map));
        // The flag is stored as a sign: true or absent gives 1, false gives -1.
        data.setBendDirection(boolean(map, "bendPositive", true) ? 1 : -1);
        data.setCompress(boolean(map, "compress", false));
        data.setStretch(boolean(map, "stretch", false));
        data.setUniform(boolean(map, "uniform", false));
    });
    readConstraintList(root, "transform", "transform constraint", _data->getTransformConstraints(),
                       [&](const Value &map, TransformConstraintData &data) {
        boneList<TransformConstraintData>(map, data.getBones(), "transform constraint");
        data.setTarget(found(map, "target", &JsonReader::findBone, "transform constraint target bone"));
        data.setLocal(boolean(map, "local", false));
        data.setRelative(boolean(map, "relative", false));
        reader::readFields(data, reader::kTransformFields, _scale, keyed(map));
    });
    readConstraintList(root, "path", "path constraint", _data->getPathConstraints(),
                       [&](const Value &map, PathConstraintData &data) {
        boneList<PathConstraintData>(map, data.getBones(), "path constraint");
        // The target is a slot here, whereas the other two kinds of constraint aim at a bone.
        data.setTarget(found(map, "target", &JsonReader::findSlot, "path constraint target slot"));
        data.setPositionMode(
            static_cast<PositionMode>(named(map, "positionMode", "percent", {"fixed", "percent"}, "position mode")));
        data.setSpacingMode(static_cast<SpacingMode>(
            named(map, "spacingMode", "length", {"length", "fixed", "percent"}, "spacing mode")));
        data.setRotateMode(static_cast<RotateMode>(
            named(map, "rotateMode", "tangent", {"tangent", "chain", "chainScale"}, "rotate mode")));
        reader::readFields(data, reader::kPathFields, _scale, keyed(map));
        // Gets nothing but the data and the scale, so the modes and the fields must already be
        // set.
        reader::pathScale(data, _scale);
    });
}

// Accepts two layouts: an array of skin objects with a "name", or one object keyed by skin name.
// Both end in readSkin. An absent section leaves the data without skins.
void JsonReader::readSkins(const Value &root) {
    const Value *skins = member(root, "skins");
    if (!skins) return;
    if (skins->IsArray()) {
        for (rapidjson::SizeType i = 0; i < skins->Size(); ++i) {
            const Value &skinMap = (*skins)[i];
            String name = str(skinMap, "name");
            if (!name.buffer()) reader::fail("skin %u has no name", i);
            readSkin(skinMap, name);
        }
    } else if (skins->IsObject()) {
        // The older layout: skin name to its slots.
        for (Value::ConstMemberIterator it = skins->MemberBegin(); it != skins->MemberEnd(); ++it) {
            // Rebuilds the entry as {"attachments": slots}, the shape readSkin expects. The value
            // is copied with the wrapper's own allocator, because AddMember moves its argument and
            // the source is const. The wrapper lives for this one skin only, which is enough since
            // readSkin keeps Strings made from the JSON and no references into it.
            rapidjson::Document wrapper;
            wrapper.SetObject();
            Value copy(it->value, wrapper.GetAllocator());
            wrapper.AddMember("attachments", copy, wrapper.GetAllocator());
            readSkin(wrapper, String(it->name.GetString()));
        }
    } else {
        reader::fail("\"skins\" is neither an array nor an object");
    }
}

void JsonReader::readSkin(const Value &skinMap, const String &name) {
    Skin *skin = new (__FILE__, __LINE__) Skin(name);
    // Listed before its contents are read, so that the data already holds it should something
    // below fail.
    _data->getSkins().add(skin);
    if (name == String("default")) _data->setDefaultSkin(skin);
    if (!skinMap.IsObject()) reader::fail("skin %s is not an object", name.buffer());
    // Bones are optional for a skin, but boneList insists on the array, hence the test for the
    // key.
    if (member(skinMap, "bones")) boneList<Skin>(skinMap, skin->getBones(), "skin");
    // Pairs a JSON key with the number that selects the matching look-up below.
    struct ConstraintList {
        const char *key;
        int kind;
    };
    for (ConstraintList list : {ConstraintList{"ik", 0}, ConstraintList{"transform", 1}, ConstraintList{"path", 2}}) {
        const Value *names = optArray(skinMap, list.key);
        if (!names) continue;
        for (rapidjson::SizeType i = 0; i < names->Size(); ++i) {
            if (!(*names)[i].IsString()) reader::fail("skin constraint name is not a string");
            String constraintName((*names)[i].GetString());
            // The casts give the three branches one common pointer type, without which the
            // conditional expression would not compile. An unknown name gives null in each branch
            // and fails below.
            ConstraintData *constraint = list.kind == 0   ? static_cast<ConstraintData *>(_data->findIkConstraint(constraintName))
                                         : list.kind == 1 ? static_cast<ConstraintData *>(_data->findTransformConstraint(constraintName))
                                                          : static_cast<ConstraintData *>(_data->findPathConstraint(constraintName));
            if (!constraint) reader::fail("skin constraint not found: %s", constraintName.buffer());
            skin->getConstraints().add(constraint);
        }
    }
    // Laid out in two levels: slot name, then entry name, then the attachment itself.
    const Value *attachments = member(skinMap, "attachments");
    if (!attachments) return;
    if (!attachments->IsObject()) reader::fail("attachments of skin %s are not an object", name.buffer());
    for (Value::ConstMemberIterator slotIt = attachments->MemberBegin(); slotIt != attachments->MemberEnd(); ++slotIt) {
        int slotIndex = findSlotIndex(String(slotIt->name.GetString()));
        if (slotIndex < 0) reader::fail("skin slot not found: %s", slotIt->name.GetString());
        if (!slotIt->value.IsObject()) reader::fail("attachments of slot %s are not an object", slotIt->name.GetString());
        for (Value::ConstMemberIterator it = slotIt->value.MemberBegin(); it != slotIt->value.MemberEnd(); ++it) {
            String entryName(it->name.GetString());
            // `entryName` is the key the skin files the attachment under. The attachment's own
            // name may differ, since readAttachment prefers a "name" inside the object.
            Attachment *attachment = readAttachment(it->value, *skin, static_cast<size_t>(slotIndex), entryName);
            skin->setAttachment(static_cast<size_t>(slotIndex), entryName, attachment);
        }
    }
}

// Each case keeps its new attachment in an Owned holder while reading it, so that a failure
// half-way does not lose it. The loader's configureAttachment is called when the fields are in,
// and release() then passes ownership to the caller.
Attachment *JsonReader::readAttachment(const Value &map, Skin &skin, size_t slotIndex, const String &entryName) {
    if (!map.IsObject()) reader::fail("attachment %s is not an object", entryName.buffer());
    // Names fall back in steps: the entry key serves when "name" is absent, and the result serves
    // as the path when "path" is absent. An entry "head" with the name "head-1" and no path asks
    // the loader for "head-1".
    String name = str(map, "name", entryName.buffer());
    // The list follows the order of AttachmentType, to which the position is cast for the switch.
    int kind = named(map, "type", "region",
                     {"region", "boundingbox", "mesh", "linkedmesh", "path", "point", "clipping"}, "attachment type");
    switch (static_cast<AttachmentType>(kind)) {
    case AttachmentType_Region: {
        String path = str(map, "path", name.buffer());
        Owned<RegionAttachment> region(_loader->newRegionAttachment(skin, name, path));
        if (!region.get()) reader::fail("region not found in atlas: %s (attachment %s)", path.buffer(), name.buffer());
        region->setPath(path);
        reader::readFields(*region, reader::kRegionFields, _scale, keyed(map));
        color(map, "color", region->getColor(), true);
        // Works out the region's corners from the position, size and rotation just set, so it has
        // to follow them.
        region->updateOffset();
        _loader->configureAttachment(region.get());
        return region.release();
    }
    case AttachmentType_Boundingbox: {
        Owned<BoundingBoxAttachment> box(_loader->newBoundingBoxAttachment(skin, name));
        if (!box.get()) reader::fail("bounding box not made: %s", name.buffer());
        // The export counts vertices while readVertices wants the number of coordinates, two for
        // each: 4 becomes 8. Negative counts are stopped before the cast to an unsigned type.
        readVertices(map, *box, static_cast<size_t>(reader::nonNegative(integer(map, "vertexCount", 0), "vertexCount")) << 1);
        color(map, "color", box->getColor(), true);
        _loader->configureAttachment(box.get());
        return box.release();
    }
    case AttachmentType_Mesh:
    case AttachmentType_Linkedmesh: {
        String path = str(map, "path", name.buffer());
        Owned<MeshAttachment> mesh(_loader->newMeshAttachment(skin, name, path));
        if (!mesh.get()) reader::fail("region not found in atlas: %s (attachment %s)", path.buffer(), name.buffer());
        mesh->setPath(path);
        color(map, "color", mesh->getColor(), true);
        // An absent size counts as 32 units and is scaled like a given one: at a scale of 0.5 it
        // becomes 16.
        mesh->setWidth(num(map, "width", 32) * _scale);
        mesh->setHeight(num(map, "height", 32) * _scale);
        String parent = str(map, "parent");
        // The parent name decides whether a mesh is linked, not the type: a "mesh" with a parent
        // takes this path, and a "linkedmesh" without one must bring its own uvs, vertices and
        // triangles. A linked mesh returns here with no geometry, leaving the rest to the link
        // step in read().
        if (parent.buffer()) {
            // Keeps a plain pointer to the mesh, along with the skin name, slot, parent name and
            // deform flag needed to find the parent later. The skin receives the mesh itself
            // through the return value.
            _linkedMeshes.add(mesh.get(), str(map, "skin"), slotIndex, parent, boolean(map, "deform", true));
            _loader->configureAttachment(mesh.get());
            return mesh.release();
        }
        const Value &uvs = array(map, "uvs");
        // There are two uv numbers for each vertex, as many as there are x and y values, so the
        // same number serves as the expected length of the vertices: 8 uvs mean 4 vertices.
        size_t uvCount = uvs.Size();
        readVertices(map, *mesh, uvCount);
        size_t vertexCount = uvCount / 2;
        const Value &triangles = array(map, "triangles");
        if (triangles.Size() % 3 != 0) reader::fail("mesh %s: triangle indices not a multiple of 3", name.buffer());
        for (rapidjson::SizeType i = 0; i < triangles.Size(); ++i) {
            float v = element(triangles, i);
            // Lets through only whole numbers from 0 to vertexCount - 1: with 4 vertices 3 passes,
            // while 4, -1 and 1.5 fail. Writing !(v >= 0) instead of v < 0 catches a NaN too.
            if (!(v >= 0) || v >= static_cast<float>(vertexCount) || v != static_cast<float>(static_cast<int>(v)))
                reader::fail("mesh %s: triangle index %g past the %zu vertices", name.buffer(), static_cast<double>(v),
                             vertexCount);
            mesh->getTriangles().add(static_cast<unsigned short>(v));
        }
        for (size_t i = 0; i < uvCount; ++i) mesh->getRegionUVs().add(element(uvs, i));
        // Derives the uvs used for drawing from the region uvs, so that list must be complete
        // first.
        mesh->updateUVs();
        if (const Value *edges = optArray(map, "edges")) {
            for (rapidjson::SizeType i = 0; i < edges->Size(); ++i) {
                float v = element(*edges, i);
                // Keeps the cast below within the range of unsigned short: 65535 passes, 65536
                // fails.
                if (!(v >= 0 && v < 65536)) reader::fail("mesh %s: bad edge", name.buffer());
                mesh->getEdges().add(static_cast<unsigned short>(v));
            }
        }
        // Exported as a number of vertices and stored as a number of coordinates: a hull of 4
        // becomes 8.
        mesh->setHullLength(reader::nonNegative(integer(map, "hull", 0), "hull") * 2);
        _loader->configureAttachment(mesh.get());
        return mesh.release();
    }
    case AttachmentType_Path: {
        Owned<PathAttachment> path(_loader->newPathAttachment(skin, name));
        if (!path.get()) reader::fail("path not made: %s", name.buffer());
        path->setClosed(boolean(map, "closed", false));
        path->setConstantSpeed(boolean(map, "constantSpeed", true));
        int vertexCount = reader::nonNegative(integer(map, "vertexCount", 0), "vertexCount");
        // A path is a chain of cubic curves in which each point takes three vertices, the anchor
        // and its two handles. Six vertices make the two points that a single curve needs.
        if (vertexCount < 6 || vertexCount % 3 != 0) reader::fail("path %s: bad vertex count %d", name.buffer(), vertexCount);
        readVertices(map, *path, static_cast<size_t>(vertexCount) << 1);
        const Value &lengths = array(map, "lengths");
        // One length for each group of three vertices: 9 vertices need exactly 3 lengths, and any
        // other number fails.
        if (lengths.Size() != static_cast<rapidjson::SizeType>(vertexCount / 3))
            reader::fail("path %s: %u lengths for %d vertices", name.buffer(), lengths.Size(), vertexCount);
        for (rapidjson::SizeType i = 0; i < lengths.Size(); ++i) path->getLengths().add(element(lengths, i) * _scale);
        color(map, "color", path->getColor(), true);
        _loader->configureAttachment(path.get());
        return path.release();
    }
    case AttachmentType_Point: {
        Owned<PointAttachment> point(_loader->newPointAttachment(skin, name));
        if (!point.get()) reader::fail("point not made: %s", name.buffer());
        reader::readFields(*point, reader::kPointFields, _scale, keyed(map));
        color(map, "color", point->getColor(), true);
        _loader->configureAttachment(point.get());
        return point.release();
    }
    case AttachmentType_Clipping: {
        Owned<ClippingAttachment> clip(_loader->newClippingAttachment(skin, name));
        if (!clip.get()) reader::fail("clipping not made: %s", name.buffer());
        // The end slot is optional, but a name that is given has to match a slot.
        String end = str(map, "end");
        if (end.buffer()) {
            SlotData *slot = findSlot(end);
            if (!slot) reader::fail("clipping end slot not found: %s", end.buffer());
            clip->setEndSlot(slot);
        }
        int vertexCount = reader::nonNegative(integer(map, "vertexCount", 0), "vertexCount");
        // A clipping polygon needs at least three corners to enclose an area.
        if (vertexCount < 3) reader::fail("clipping %s: fewer than 3 vertices", name.buffer());
        readVertices(map, *clip, static_cast<size_t>(vertexCount) << 1);
        color(map, "color", clip->getColor(), true);
        _loader->configureAttachment(clip.get());
        return clip.release();
    }
    }
    // Reached only if a name in the list above had no case in the switch.
    return nullptr;
}

// Tells the two layouts apart by length alone. Plain data has exactly two numbers for each vertex.
// Weighted data has at least five, a bone count and four numbers for one bone, so for the same
// vertices it is always longer and cannot be mistaken for plain data.
void JsonReader::readVertices(const Value &map, VertexAttachment &attachment, size_t verticesLength) {
    attachment.setWorldVerticesLength(verticesLength);
    const Value &vertices = array(map, "vertices");
    size_t count = vertices.Size();
    if (verticesLength == count) {
        // Bones stay empty in the plain layout, which is how readDeformTimeline later knows that
        // the attachment is unweighted.
        for (size_t i = 0; i < count; ++i) attachment.getVertices().add(element(vertices, i) * _scale);
        return;
    }
    // Weighted: per vertex a bone count, then bone index, x, y and weight for each bone.
    size_t boneTotal = _data->getBones().size();
    size_t vertexTotal = 0;
    for (size_t i = 0; i < count;) {
        float boneCountValue = element(vertices, i++);
        // Checks the bone count before it is used: it must be at least 1, small enough to convert
        // and multiply without trouble, and its numbers must fit in the array. With 11 numbers and
        // `i` at 1, two bones end at 9 and pass, while three would end at 13 and fail.
        if (!(boneCountValue >= 1) || boneCountValue > 1000000 || i + static_cast<size_t>(boneCountValue) * 4 > count)
            reader::fail("weighted vertices of %s run past their data", attachment.getName().buffer());
        size_t boneCount = static_cast<size_t>(boneCountValue);
        // Bones receive the count followed by that many bone indices, and vertices receive x, y
        // and weight for each of them. A vertex tied to bones 2 and 5 adds 2, 2, 5 to the bones
        // and six floats to the vertices.
        attachment.getBones().add(boneCount);
        for (size_t nn = i + boneCount * 4; i < nn; i += 4) {
            float bone = element(vertices, i);
            // An index is compared with the number of bones read, which is another reason why
            // bones come before skins.
            if (!(bone >= 0) || bone >= static_cast<float>(boneTotal))
                reader::fail("weight of %s names a missing bone %g", attachment.getName().buffer(), static_cast<double>(bone));
            attachment.getBones().add(static_cast<size_t>(bone));
            attachment.getVertices().add(element(vertices, i + 1) * _scale);
            attachment.getVertices().add(element(vertices, i + 2) * _scale);
            // The weight is a share, not a length, so it is not scaled.
            attachment.getVertices().add(element(vertices, i + 3));
        }
        ++vertexTotal;
    }
    // The loop goes by the data alone, so only here can the number of vertices found be held
    // against the number declared: a length of 8 needs 4 of them.
    if (vertexTotal * 2 != verticesLength)
        reader::fail("%s has %zu weighted vertices, expected %zu", attachment.getName().buffer(), vertexTotal,
                     verticesLength / 2);
}

void JsonReader::readEvents(const Value &root) {
    const Value *events = member(root, "events");
    if (!events) return;
    if (!events->IsObject()) reader::fail("\"events\" is not an object");
    for (Value::ConstMemberIterator it = events->MemberBegin(); it != events->MemberEnd(); ++it) {
        EventData *data = new (__FILE__, __LINE__) EventData(String(it->name.GetString()));
        _data->getEvents().add(data);
        // These values are the defaults that readEventTimeline falls back on when a frame does not
        // set its own.
        data->setIntValue(integer(it->value, "int", 0));
        data->setFloatValue(num(it->value, "float", 0));
        data->setStringValue(str(it->value, "string", ""));
        data->setAudioPath(str(it->value, "audio"));
        // Volume and balance are read only for events that name an audio file; the rest keep what
        // the constructor set.
        if (data->getAudioPath().buffer()) {
            data->setVolume(num(it->value, "volume", 1));
            data->setBalance(num(it->value, "balance", 0));
        }
    }
}

// Sets how the timeline moves from this frame towards the next. An absent curve and the text
// "linear" both leave the timeline untouched, so linear is the state a new timeline starts in. The
// frame itself must have been set by the caller.
void JsonReader::readCurve(const Value &frame, CurveTimeline &timeline, size_t frameIndex) {
    const Value *curve = member(frame, "curve");
    if (!curve) return;
    if (curve->IsString()) {
        if (std::strcmp(curve->GetString(), "stepped") == 0)
            timeline.setStepped(frameIndex);
        else if (std::strcmp(curve->GetString(), "linear") != 0)
            reader::fail("unknown curve: %s", curve->GetString());
    } else if (curve->IsNumber()) {
        // In this form "curve" is itself the first of four control values, and the others sit
        // beside it in the frame. A frame with only "curve": 0.25 gives 0.25, 0, 1, 1.
        timeline.setCurve(frameIndex, static_cast<float>(curve->GetDouble()), num(frame, "c2", 0), num(frame, "c3", 1),
                          num(frame, "c4", 1));
    } else if (curve->IsArray() && curve->Size() == 4) {
        // Here all four control values are in one array. An array of any other length falls
        // through to the failure below.
        timeline.setCurve(frameIndex, element(*curve, 0), element(*curve, 1), element(*curve, 2), element(*curve, 3));
    } else {
        reader::fail("bad curve");
    }
}

// Frames of a timeline: an array of objects, at least one.
static const Value &frameList(const Value &v, const char *what) {
    // The callers rely on both checks. They take the time of the last frame at an index built from
    // the count minus one, which would be negative for an empty list, and they read each frame as
    // an object.
    if (!v.IsArray() || v.Size() == 0) reader::fail("%s timeline has no frames", what);
    for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        if (!v[i].IsObject()) reader::fail("%s frame %u is not an object", what, i);
    return v;
}

void JsonReader::readAnimation(const Value &map, const String &name) {
    if (!map.IsObject()) reader::fail("animation %s is not an object", name.buffer());
    reader::AnimationTimelines out;
    // Until the Animation takes the list over, nothing else holds the timelines read so far, so
    // the guard covers them if a later one fails. It is released just before the hand-over, as
    // they would otherwise have two owners.
    reader::TimelineGuard guard(out.timelines);
    readSlotTimelines(map, name, out);
    readBoneTimelines(map, name, out);
    readIkTimelines(map, name, out);
    readTransformTimelines(map, name, out);
    readPathTimelines(map, name, out);
    readDeformTimelines(map, name, out);
    readDrawOrderTimeline(map, out);
    readEventTimeline(map, out);
    guard.release();
    // The duration has been gathered in `out` along the way, as each timeline reported the time of
    // its last frame.
    _data->getAnimations().add(new (__FILE__, __LINE__) Animation(name, out.timelines, out.duration));
}

// The timelines keyed under one slot, bone or path constraint (`target`), each read by the row of its name.
void JsonReader::readNamedTimelines(const Value &map, int target, const JsonTimelineKind *kinds, size_t kindCount,
                                    const char *group, reader::AnimationTimelines &out) {
    for (Value::ConstMemberIterator it = map.MemberBegin(); it != map.MemberEnd(); ++it) {
        const char *timelineName = it->name.GetString();
        const Value &frames = frameList(it->value, timelineName);
        const JsonTimelineKind *kind = nullptr;
        // Stops at the first row whose key matches; without a match `kind` stays null and the name
        // is reported as unknown.
        for (size_t k = 0; k < kindCount && !kind; ++k)
            if (std::strcmp(timelineName, kinds[k].key) == 0) kind = &kinds[k];
        if (!kind) reader::fail("unknown %s timeline: %s", group, timelineName);
        // readTimeline gets the row, the frame count and a callback for the frames. The callback
        // runs the row's member function on this reader, passing the JSON frames and the index of
        // the slot, bone or constraint.
        reader::readTimeline(*kind, static_cast<int>(frames.Size()), out,
                             [&](Timeline &timeline) { (this->*kind->read)(timeline, frames, target); });
    }
}

// The timelines keyed under each slot, bone or path constraint (`noun`; find gives its index from its name) of the
// animation's object `key`.
template <typename Find>
void JsonReader::readTargetTimelines(const Value &map, const String &name, const char *key, const char *noun,
                                     Find find, const JsonTimelineKind *kinds, size_t kindCount, const char *group,
                                     reader::AnimationTimelines &out) {
    const Value *targets = member(map, key);
    if (!targets) return;
    if (!targets->IsObject()) reader::fail("\"%s\" of animation %s is not an object", key, name.buffer());
    for (Value::ConstMemberIterator it = targets->MemberBegin(); it != targets->MemberEnd(); ++it) {
        // `find` has to answer with a negative number for an unknown name. Frame readers receive
        // only indices that passed this test and use them without checking again.
        int index = find(String(it->name.GetString()));
        if (index < 0) reader::fail("animation %s not found: %s", noun, it->name.GetString());
        if (!it->value.IsObject()) reader::fail("timelines of %s %s are not an object", noun, it->name.GetString());
        readNamedTimelines(it->value, index, kinds, kindCount, group, out);
    }
}

void JsonReader::readSlotTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    // Each row ties a JSON key to the timeline class to create and the method that fills it. A
    // further kind of slot timeline needs a row here and a frame reader that casts to the same
    // class.
    static constexpr JsonTimelineKind kinds[] = {
        reader::timelineKind<AttachmentTimeline, 1>("attachment", &JsonReader::readAttachmentFrames),
        reader::timelineKind<ColorTimeline>("color", &JsonReader::readColorFrames),
        reader::timelineKind<TwoColorTimeline>("twoColor", &JsonReader::readTwoColorFrames),
    };
    readTargetTimelines(map, name, "slots", "slot", [this](const String &slot) { return findSlotIndex(slot); }, kinds,
                        std::size(kinds), "slot", out);
}

void JsonReader::readBoneTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    // Scale and shear have classes of their own here, yet their readers treat them as
    // TranslateTimeline, which works because both derive from it.
    static constexpr JsonTimelineKind kinds[] = {
        reader::timelineKind<RotateTimeline>("rotate", &JsonReader::readRotateFrames),
        reader::timelineKind<TranslateTimeline>("translate", &JsonReader::readTranslateFrames),
        reader::timelineKind<ScaleTimeline>("scale", &JsonReader::readScaleFrames),
        reader::timelineKind<ShearTimeline>("shear", &JsonReader::readShearFrames),
    };
    readTargetTimelines(map, name, "bones", "bone", [this](const String &bone) { return findBoneIndex(bone); }, kinds,
                        std::size(kinds), "bone", out);
}

void JsonReader::readPathTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    static constexpr JsonTimelineKind kinds[] = {
        reader::timelineKind<PathConstraintPositionTimeline>("position", &JsonReader::readPathPositionFrames),
        reader::timelineKind<PathConstraintSpacingTimeline>("spacing", &JsonReader::readPathSpacingFrames),
        reader::timelineKind<PathConstraintMixTimeline>("mix", &JsonReader::readPathMixFrames),
    };
    readTargetTimelines(
        map, name, "path", "path constraint",
        [this](const String &constraint) { return _data->findPathConstraintIndex(constraint); }, kinds,
        std::size(kinds), "path", out);
}

void JsonReader::readAttachmentFrames(Timeline &t, const Value &frames, int slotIndex) {
    auto &timeline = static_cast<AttachmentTimeline &>(t);
    timeline.setSlotIndex(static_cast<size_t>(slotIndex));
    // There is no curve to read, as one attachment gives way to the next with nothing in between.
    // A frame without "name" passes a String with no text, which keys the slot to show no
    // attachment.
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i)
        timeline.setFrame(i, num(frames[i], "time", 0), str(frames[i], "name"));
}

void JsonReader::readColorFrames(Timeline &t, const Value &frames, int slotIndex) {
    auto &timeline = static_cast<ColorTimeline &>(t);
    timeline.setSlotIndex(slotIndex);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        // Made anew for every frame, so a frame without a colour means opaque white and not the
        // colour of the frame before it.
        Color c(1, 1, 1, 1);
        color(frames[i], "color", c, true);
        timeline.setFrame(i, num(frames[i], "time", 0), c.r, c.g, c.b, c.a);
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

void JsonReader::readTwoColorFrames(Timeline &t, const Value &frames, int slotIndex) {
    auto &timeline = static_cast<TwoColorTimeline &>(t);
    timeline.setSlotIndex(slotIndex);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        // The dark colour is parsed without alpha and only its red, green and blue are stored, so
        // a frame carries seven colour values. Either colour is white when absent.
        Color light(1, 1, 1, 1), dark(1, 1, 1, 1);
        color(frames[i], "light", light, true);
        color(frames[i], "dark", dark, false);
        timeline.setFrame(i, num(frames[i], "time", 0), light.r, light.g, light.b, light.a, dark.r, dark.g, dark.b);
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

void JsonReader::readRotateFrames(Timeline &t, const Value &frames, int boneIndex) {
    auto &timeline = static_cast<RotateTimeline &>(t);
    timeline.setBoneIndex(boneIndex);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        // An absent time counts as 0, here and in the other frame readers, so the first frame may
        // leave it out.
        timeline.setFrame(i, num(frames[i], "time", 0), num(frames[i], "angle", 0));
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

// Translation is in skeleton units and scaled with the skeleton; scale (absent: 1) and shear (absent: 0) are not.
void JsonReader::readTranslateFrames(Timeline &t, const Value &frames, int boneIndex) {
    readXYFrames(static_cast<TranslateTimeline &>(t), frames, boneIndex, 0, _scale);
}
void JsonReader::readScaleFrames(Timeline &t, const Value &frames, int boneIndex) {
    readXYFrames(static_cast<TranslateTimeline &>(t), frames, boneIndex, 1, 1);
}
void JsonReader::readShearFrames(Timeline &t, const Value &frames, int boneIndex) {
    readXYFrames(static_cast<TranslateTimeline &>(t), frames, boneIndex, 0, 1);
}

// The shared loop for the three kinds of bone timeline that key an x and a y. The default is
// multiplied by `timelineScale` as well, which changes nothing: it is 0 wherever the factor can
// differ from 1. At a skeleton scale of 0.5 a translation of 10 is stored as 5, while a scale key
// of 2 stays 2.
void JsonReader::readXYFrames(TranslateTimeline &timeline, const Value &frames, int boneIndex, float defaultValue,
                              float timelineScale) {
    timeline.setBoneIndex(boneIndex);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        float x = num(frames[i], "x", defaultValue), y = num(frames[i], "y", defaultValue);
        timeline.setFrame(i, num(frames[i], "time", 0), x * timelineScale, y * timelineScale);
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

// Positions and spacings are scaled with the skeleton where the constraint measures them in skeleton units.
void JsonReader::readPathPositionFrames(Timeline &t, const Value &frames, int index) {
    // The index comes from readTargetTimelines, which has already turned away names without a
    // constraint. The constraint is needed for its mode: in percent mode a position is a fraction
    // of the path and must not be scaled.
    PathConstraintData *data = _data->getPathConstraints()[index];
    readPathValueFrames(static_cast<PathConstraintPositionTimeline &>(t), frames, index, "position",
                        data->getPositionMode() == PositionMode_Fixed ? _scale : 1);
}
void JsonReader::readPathSpacingFrames(Timeline &t, const Value &frames, int index) {
    PathConstraintData *data = _data->getPathConstraints()[index];
    // Length and fixed spacing are distances, so they follow the skeleton's scale; percent spacing
    // does not.
    const bool scaled = data->getSpacingMode() == SpacingMode_Length || data->getSpacingMode() == SpacingMode_Fixed;
    readPathValueFrames(static_cast<PathConstraintPositionTimeline &>(t), frames, index, "spacing", scaled ? _scale : 1);
}

void JsonReader::readPathValueFrames(PathConstraintPositionTimeline &timeline, const Value &frames, int index,
                                     const char *valueName, float timelineScale) {
    timeline.setPathConstraintIndex(index);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        // At a scale of 0.5 a fixed position of 100 is stored as 50, while in percent mode 0.5
        // stays 0.5.
        timeline.setFrame(i, num(frames[i], "time", 0), num(frames[i], valueName, 0) * timelineScale);
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

void JsonReader::readPathMixFrames(Timeline &t, const Value &frames, int index) {
    auto &timeline = static_cast<PathConstraintMixTimeline &>(t);
    timeline.setPathConstraintIndex(index);
    for (int i = 0, n = static_cast<int>(frames.Size()); i < n; ++i) {
        // An absent mix means 1, so the constraint applies in full.
        timeline.setFrame(i, num(frames[i], "time", 0), num(frames[i], "rotateMix", 1), num(frames[i], "translateMix", 1));
        readCurve(frames[i], timeline, static_cast<size_t>(i));
    }
}

// Works without a table of kinds because each constraint has a single array of frames directly
// under its name, not one array for each kind of timeline.
void JsonReader::readIkTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    const Value *ik = member(map, "ik");
    if (!ik) return;
    if (!ik->IsObject()) reader::fail("ik of animation %s is not an object", name.buffer());
    for (Value::ConstMemberIterator it = ik->MemberBegin(); it != ik->MemberEnd(); ++it) {
        IkConstraintData *constraint = _data->findIkConstraint(String(it->name.GetString()));
        if (!constraint) reader::fail("animation IK constraint not found: %s", it->name.GetString());
        const Value &frames = frameList(it->value, "ik");
        int frameCount = static_cast<int>(frames.Size());
        // Added to `out` as soon as it is made, so that the guard in readAnimation covers it while
        // its frames are read.
        IkConstraintTimeline *timeline = out.add(new (__FILE__, __LINE__) IkConstraintTimeline(frameCount));
        timeline->setIkConstraintIndex(_data->getIkConstraints().indexOf(constraint));
        for (int i = 0; i < frameCount; ++i) {
            const Value &f = frames[i];
            // Softness is a distance and takes the skeleton's scale; the mix is a proportion and
            // does not. The bend flag becomes 1 or -1, as it does in the setup data.
            timeline->setFrame(i, num(f, "time", 0), num(f, "mix", 1), num(f, "softness", 0) * _scale,
                               boolean(f, "bendPositive", true) ? 1 : -1, boolean(f, "compress", false),
                               boolean(f, "stretch", false));
            readCurve(f, *timeline, static_cast<size_t>(i));
        }
        // Frames lie one after another in a flat list, ENTRIES numbers to a frame with the time
        // first. With 3 frames the last time is at 2 * ENTRIES.
        out.lastFrameAt(timeline->getFrames()[(frameCount - 1) * IkConstraintTimeline::ENTRIES]);
    }
}

void JsonReader::readTransformTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    const Value *transform = member(map, "transform");
    if (!transform) return;
    if (!transform->IsObject()) reader::fail("transform of animation %s is not an object", name.buffer());
    for (Value::ConstMemberIterator it = transform->MemberBegin(); it != transform->MemberEnd(); ++it) {
        TransformConstraintData *constraint = _data->findTransformConstraint(String(it->name.GetString()));
        if (!constraint) reader::fail("animation transform constraint not found: %s", it->name.GetString());
        const Value &frames = frameList(it->value, "transform");
        int frameCount = static_cast<int>(frames.Size());
        TransformConstraintTimeline *timeline =
            out.add(new (__FILE__, __LINE__) TransformConstraintTimeline(frameCount));
        timeline->setTransformConstraintIndex(_data->getTransformConstraints().indexOf(constraint));
        for (int i = 0; i < frameCount; ++i) {
            const Value &f = frames[i];
            // All four mixes default to 1, so a frame that gives only a time applies the
            // constraint in full.
            timeline->setFrame(static_cast<size_t>(i), num(f, "time", 0), num(f, "rotateMix", 1),
                               num(f, "translateMix", 1), num(f, "scaleMix", 1), num(f, "shearMix", 1));
            readCurve(f, *timeline, static_cast<size_t>(i));
        }
        out.lastFrameAt(timeline->getFrames()[(frameCount - 1) * TransformConstraintTimeline::ENTRIES]);
    }
}

void JsonReader::readDeformTimelines(const Value &map, const String &name, reader::AnimationTimelines &out) {
    const Value *deform = member(map, "deform");
    // "ffd" is another accepted key for the same section and is looked at only when "deform" is
    // absent.
    if (!deform) deform = member(map, "ffd");
    if (!deform) return;
    if (!deform->IsObject()) reader::fail("deform of animation %s is not an object", name.buffer());
    for (Value::ConstMemberIterator skinIt = deform->MemberBegin(); skinIt != deform->MemberEnd(); ++skinIt) {
        Skin *skin = _data->findSkin(String(skinIt->name.GetString()));
        if (!skin) reader::fail("deform skin not found: %s", skinIt->name.GetString());
        if (!skinIt->value.IsObject()) reader::fail("deform slots are not an object");
        for (Value::ConstMemberIterator slotIt = skinIt->value.MemberBegin(); slotIt != skinIt->value.MemberEnd();
             ++slotIt) {
            int slotIndex = findSlotIndex(String(slotIt->name.GetString()));
            if (slotIndex < 0) reader::fail("deform slot not found: %s", slotIt->name.GetString());
            if (!slotIt->value.IsObject()) reader::fail("deform attachments are not an object");
            for (Value::ConstMemberIterator it = slotIt->value.MemberBegin(); it != slotIt->value.MemberEnd(); ++it) {
                // Looks only in the skin that the section names, so the attachment has to be
                // entered in that very skin under this slot and key.
                Attachment *baseAttachment =
                    skin->getAttachment(static_cast<size_t>(slotIndex), String(it->name.GetString()));
                // The type test has to come before the cast below: regions and points have no
                // vertex list to deform, and they are reported as not found just like a missing
                // name.
                if (!baseAttachment || !baseAttachment->getRTTI().instanceOf(VertexAttachment::rtti))
                    reader::fail("deform attachment not found: %s", it->name.GetString());
                readDeformTimeline(it->value, it->name.GetString(), slotIndex,
                                   *static_cast<VertexAttachment *>(baseAttachment), out);
            }
        }
    }
}

// Each frame keys the offsets from the setup vertices of an unweighted mesh, or the weighted vertices' own
// offsets; a frame without vertices keys the setup pose.
void JsonReader::readDeformTimeline(const Value &value, const char *attachmentName, int slotIndex,
                                    VertexAttachment &attachment, reader::AnimationTimelines &out) {
    bool weighted = attachment.getBones().size() != 0;
    Vector<float> &vertices = attachment.getVertices();
    // Weighted vertices are stored as x, y and weight, and a deform moves only x and y. 12 stored
    // floats are 4 bone influences and need 8 offsets, while an unweighted mesh needs one value
    // for each stored float.
    size_t deformLength = weighted ? vertices.size() / 3 * 2 : vertices.size();
    const Value &frames = frameList(value, "deform");
    int frameCount = static_cast<int>(frames.Size());
    DeformTimeline *timeline = out.add(new (__FILE__, __LINE__) DeformTimeline(frameCount));
    timeline->setSlotIndex(slotIndex);
    timeline->setAttachment(&attachment);
    for (int i = 0; i < frameCount; ++i) {
        const Value &f = frames[i];
        Vector<float> deformValues;
        const Value *values = optArray(f, "vertices");
        if (!values) {
            // Frames of an unweighted mesh hold full positions, so "no change" is a copy of the
            // setup vertices; weighted frames hold offsets, so it is all zeros.
            if (weighted)
                deformValues.setSize(deformLength, 0);
            else
                deformValues.clearAndAddAll(vertices);
        } else {
            // The list may cover just a stretch of the values, so everything outside it has to
            // start at zero.
            deformValues.setSize(deformLength, 0);
            // The offset counts single numbers, not vertices: 2 starts at the x of the second
            // vertex.
            int start = reader::nonNegative(integer(f, "offset", 0), "offset");
            // Must precede the writes below, which do not check their index. With a length of 8,
            // four values from offset 2 fill places 2 to 5 and pass; four from offset 6 would end
            // at 10 and fail.
            if (static_cast<size_t>(start) + values->Size() > deformLength)
                reader::fail("deform of %s runs past its vertices", attachmentName);
            for (rapidjson::SizeType v = 0; v < values->Size(); ++v) deformValues[start + v] = element(*values, v) * _scale;
            // Turns the offsets into full positions. They are already scaled at this point, as the
            // setup vertices have been since readVertices, so the two can be added.
            if (!weighted)
                for (size_t v = 0; v < deformLength; ++v) deformValues[v] += vertices[v];
        }
        timeline->setFrame(i, num(f, "time", 0), deformValues);
        readCurve(f, *timeline, static_cast<size_t>(i));
    }
    // This timeline's frame list holds nothing but times, so the last one is at frameCount - 1
    // with no factor for entries.
    out.lastFrameAt(timeline->getFrames()[frameCount - 1]);
}

void JsonReader::readDrawOrderTimeline(const Value &map, reader::AnimationTimelines &out) {
    const Value *drawOrder = member(map, "drawOrder");
    // Both spellings of the key are accepted; the second counts only when the first is absent.
    if (!drawOrder) drawOrder = member(map, "draworder");
    if (!drawOrder) return;
    const Value &frames = frameList(*drawOrder, "draw order");
    int frameCount = static_cast<int>(frames.Size());
    DrawOrderTimeline *timeline = out.add(new (__FILE__, __LINE__) DrawOrderTimeline(frameCount));
    int slotCount = static_cast<int>(_data->getSlots().size());
    for (int i = 0; i < frameCount; ++i) {
        const Value &f = frames[i];
        // Stays empty when the frame has no "offsets", which stands for the setup draw order.
        Vector<int> order;
        if (const Value *offsets = optArray(f, "offsets")) {
            // The frame lists only the slots that move and by how far; the helper builds the full
            // order from them. The callback supplies the slot index and shift of entry `ii`
            // whenever the helper asks.
            reader::drawOrderFromOffsets(slotCount, static_cast<int>(offsets->Size()), order, [&](int ii, int &slot, int &offset) {
                const Value &o = (*offsets)[static_cast<rapidjson::SizeType>(ii)];
                String slotName = str(o, "slot");
                // A missing name is turned into -1 as well, so that one test below covers both a
                // missing and an unknown slot.
                slot = slotName.buffer() ? findSlotIndex(slotName) : -1;
                if (slot < 0) reader::fail("draw order slot not found: %s", slotName.buffer() ? slotName.buffer() : "");
                offset = integer(o, "offset", 0);
            });
        }
        timeline->setFrame(static_cast<size_t>(i), num(f, "time", 0), order);
    }
    out.lastFrameAt(timeline->getFrames()[frameCount - 1]);
}

void JsonReader::readEventTimeline(const Value &map, reader::AnimationTimelines &out) {
    const Value *events = member(map, "events");
    if (!events) return;
    const Value &frames = frameList(*events, "event");
    int frameCount = static_cast<int>(frames.Size());
    EventTimeline *timeline = out.add(new (__FILE__, __LINE__) EventTimeline(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        const Value &f = frames[i];
        EventData *eventData = found(f, "name", &JsonReader::findEvent, "event");
        Event *event = new (__FILE__, __LINE__) Event(num(f, "time", 0), *eventData);
        // Stored in the timeline before the remaining fields are read, so that the event already
        // has an owner if one of them fails.
        timeline->setFrame(static_cast<size_t>(i), event);
        // What a frame leaves out comes from the event's own definition: with a defined int of 5,
        // a frame without "int" fires with 5.
        event->setIntValue(integer(f, "int", eventData->getIntValue()));
        event->setFloatValue(num(f, "float", eventData->getFloatValue()));
        event->setStringValue(str(f, "string", eventData->getStringValue().buffer()));
        // The same condition as in readEvents: sound settings are read only for an event that has
        // an audio path.
        if (eventData->getAudioPath().buffer()) {
            event->setVolume(num(f, "volume", 1));
            event->setBalance(num(f, "balance", 0));
        }
    }
    out.lastFrameAt(timeline->getFrames()[frameCount - 1]);
}

} // namespace

SkeletonJson::SkeletonJson(Atlas *atlas) : _reading(atlas) {}

// `ownsLoader` is passed on to `_reading`, which keeps the loader together with the scale for
// later reads.
SkeletonJson::SkeletonJson(AttachmentLoader *attachmentLoader, bool ownsLoader)
    : _reading(attachmentLoader, ownsLoader) {}

SkeletonJson::~SkeletonJson() = default;

SkeletonData *SkeletonJson::readSkeletonDataFile(const String &path) {
    int length = 0;
    char *json = _reading.readFile(path, length);
    if (!json) return nullptr;
    // Copied with an explicit length because the parser's input is measured with strlen and must
    // therefore end in a zero, which the raw file bytes need not have. The raw buffer can be freed
    // right after this.
    String text(json, static_cast<size_t>(length));
    SpineExtension::free(json, __FILE__, __LINE__);
    return readSkeletonData(text.buffer());
}

SkeletonData *SkeletonJson::readSkeletonData(const char *json) {
    // Every fault raised while reading ends up here, so the JSON entry point reports them all in
    // one way.
    return reader::guarded(_reading, "JSON", [&] {
        // Tested inside the guarded call, so that a null pointer is reported like any other fault,
        // and ahead of the read, which runs strlen on the text.
        if (!json) reader::fail("no data");
        // A new reader for every call means that no names, linked meshes or data are carried over
        // from an earlier read. The loader and scale are those in force at the time of the call.
        return JsonReader(_reading.loader, _reading.scale).read(json);
    });
}

} // namespace spine
