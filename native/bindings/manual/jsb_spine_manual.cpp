#include "bindings/manual/jsb_spine_manual.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "base/Log.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "editor-support/middleware/Texture2D.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/spine.h"
#include "math/Vec2.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "bindings/manual/jsb_manual_common.h"
#include "platform/FileUtils.h"

namespace {

using qz::SkeletonDataMgr;
using qz::middleware::Texture2D;

constexpr const char *kUnit = "bindings/manual/jsb_spine_manual.cpp";

// ---- conversions ------------------------------------------------------------------------------------------------

// A text argument (uuid, path, atlas): strings copied, numbers printed, undefined and null empty; false for
// anything else, after the failure line `reason` under `function`.
bool textOf(const se::Value &v, const char *function, const char *reason, std::string &out) {
    if (!v.isObject() && jsb::kit::Conv<std::string>::from(v, out)) return true;
    SE_PRECONDITION_FAIL(kUnit, function, reason);
    return false;
}

// The textures of one atlas by page name, each with one counted reference for as long as the map lives.
class TextureMap {
public:
    TextureMap() = default;
    TextureMap(const TextureMap &) = delete;
    TextureMap &operator=(const TextureMap &) = delete;
    ~TextureMap() {
        for (auto &[name, texture] : _textures) texture->release();
    }

    // Only properties named like an image file are textures; each must hold a texture object. False (the map
    // then holds what it took so far, released with it) for a value that is no object or a property that
    // holds no texture.
    bool read(const se::Value &v) {
        if (!v.isObject()) return false;
        std::vector<std::string> names;
        if (!v.asObject()->ownPropertyNames(&names)) return false;
        for (const std::string &name : names) {
            if (name.find(".png") == std::string::npos && name.find(".jpg") == std::string::npos) continue;
            se::Value value;
            if (!v.asObject()->readProperty(name.c_str(), &value) || !value.isObject()) return false;
            bool foreign = false;
            Texture2D *texture = se::nativeOf<Texture2D>(value.asObject(), &foreign);
            if (foreign || !texture) return false;
            texture->addRef();
            auto [at, added] = _textures.emplace(name, texture);
            if (!added) {
                at->second->release();
                at->second = texture;
            }
        }
        return true;
    }
    Texture2D *find(const char *name) const {
        auto at = _textures.find(name);
        return at == _textures.end() ? nullptr : at->second;
    }
    std::vector<int32_t> realIndices() const {
        std::vector<int32_t> indices;
        indices.reserve(_textures.size());
        for (const auto &[name, texture] : _textures) indices.push_back(texture->getRealTextureIndex());
        return indices;
    }

private:
    std::map<std::string, Texture2D *> _textures;
};

// The map an atlas under construction takes its page textures from; set only for that construction.
const TextureMap *g_lookUpMap = nullptr;

Texture2D *lookUpAtlasTexture(const char *path, spine::AtlasPage & /*page*/) {
    return g_lookUpMap ? g_lookUpMap->find(path) : nullptr;
}

bool endsWith(const std::string &text, const char *suffix) {
    const std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The registry's data for script: its script object (a view, never owning the data).
bool wrapData(spine::SkeletonData *data, se::Value &out) {
    if (!data) return true;
    return jsb::kit::wrap(data, out);
}

// ---- the namespace functions ------------------------------------------------------------------------------------

// A reader's error as one line of text.
std::string readerError(const spine::String &error) {
    std::string text = error.buffer() ? error.buffer() : "unknown error";
    for (char &c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

bool js_register_spine_initSkeletonData(se::CallState &s) {
    constexpr const char *kName = "js_register_spine_initSkeletonData";
    if (!jsb::argumentsAre(s, kUnit, 5)) return false;
    const se::ValueArray &args = s.args();
    std::string uuid;
    if (!textOf(args[0], kName, "Invalid uuid content!", uuid)) return false;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    // A known uuid gives its data again: nothing else is read.
    if (registry->hasData(uuid)) return wrapData(registry->findData(uuid), s.rval());

    std::string path;
    std::string atlasText;
    if (!textOf(args[1], kName, "Invalid json path!", path)) return false;
    if (!textOf(args[2], kName, "Invalid atlas content!", atlasText)) return false;
    TextureMap textures;
    if (!textures.read(args[3])) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Invalid textures!");
        return false;
    }
    float scale = 1.0F;
    jsb::kit::Conv<float>::from(args[4], scale);

    g_lookUpMap = &textures;
    const auto previousGetter = qz::Nerova2dTextureLoader::getTextureGetter();
    qz::Nerova2dTextureLoader::setTextureGetter(&lookUpAtlasTexture);
    auto *atlas = new spine::Atlas(atlasText.c_str(), static_cast<int>(atlasText.size()), "",
                                   qz::Nerova2dTextureLoader::scriptLoader(), true);
    qz::Nerova2dTextureLoader::setTextureGetter(previousGetter);
    g_lookUpMap = nullptr;
    auto *loader = new qz::Nerova2dAtlasAttachmentLoader(atlas);

    spine::SkeletonData *data = nullptr;
    std::string error;
    if (endsWith(path, ".skel") || endsWith(path, ".bin")) {
        qz::FileUtils *files = qz::FileUtils::getInstance();
        if (files && files->isFileExist(path)) {
            const qz::Data bytes = files->getDataFromFile(files->fullPathForFilename(path));
            spine::SkeletonBinary reader(loader);
            reader.setScale(scale);
            data = reader.readSkeletonData(bytes.getBytes(), static_cast<int>(bytes.getSize()));
            if (!data) error = readerError(reader.getError());
        } else {
            error = "no such file";
        }
    } else {
        spine::SkeletonJson reader(loader);
        reader.setScale(scale);
        data = reader.readSkeletonDataFile(path.c_str());
        if (!data) error = readerError(reader.getError());
    }
    if (!data) {
        // A load that gives nothing is no failure of the call: undefined, and no record; the line says why.
        QZ_LOGE("initSkeletonData: the skeleton data %s was not loaded: %s", path.c_str(), error.c_str());
        delete loader;
        delete atlas;
        return true;
    }
    registry->storeData(uuid, data, atlas, loader, textures.realIndices());
    return wrapData(data, s.rval());
}
SE_BIND_FUNC(js_register_spine_initSkeletonData);

// The uuid of a call whose one argument is a uuid; false after the count line or the argument's failure line.
bool uuidArgument(se::CallState &s, const char *function, std::string &uuid) {
    return jsb::argumentsAre(s, kUnit, 1) && textOf(s.args()[0], function, "Invalid uuid content!", uuid);
}

bool js_register_spine_retainSkeletonData(se::CallState &s) {
    std::string uuid;
    if (!uuidArgument(s, "js_register_spine_retainSkeletonData", uuid)) return false;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    return !registry->hasData(uuid) || wrapData(registry->findData(uuid), s.rval());
}
SE_BIND_FUNC(js_register_spine_retainSkeletonData);

bool js_register_spine_disposeSkeletonData(se::CallState &s) {
    std::string uuid;
    if (!uuidArgument(s, "js_register_spine_disposeSkeletonData", uuid)) return false;
    if (SkeletonDataMgr::getInstance()->hasData(uuid)) SkeletonDataMgr::getInstance()->releaseData(uuid);
    return true;
}
SE_BIND_FUNC(js_register_spine_disposeSkeletonData);

bool js_register_spine_initSkeletonRenderer(se::CallState &s) {
    constexpr const char *kName = "js_register_spine_initSkeletonRenderer";
    if (!jsb::argumentsAre(s, kUnit, 2)) return false;
    const se::Value &target = s.args()[0];
    qz::SkeletonRenderer *renderer = nullptr;
    if (target.isObject()) {
        bool foreign = false;
        renderer = se::nativeOf<qz::SkeletonRenderer>(target.asObject(), &foreign);
        if (foreign || !renderer) {
            SE_PRECONDITION_FAIL(kUnit, kName, "Converting SpineRenderer failed!");
            return false;
        }
    } else if (!target.isNullOrUndefined()) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Converting SpineRenderer failed!");
        return false;
    }
    std::string uuid;
    if (!textOf(s.args()[1], kName, "Invalid uuid content!", uuid)) return false;
    // A known uuid binds the renderer; with no renderer there is nothing to bind, whatever the uuid.
    if (renderer && SkeletonDataMgr::getInstance()->hasData(uuid)) renderer->initWithUUID(uuid);
    return true;
}
SE_BIND_FUNC(js_register_spine_initSkeletonRenderer);

namespace hand = jsb::kit::hand;
using Uuid = hand::Say<"string (a number as its text; an object is refused)">;
using LoadedData = hand::OneOf<hand::Object<spine::SkeletonData>, hand::Say<"undefined">>;
constexpr jsb::kit::HandFunction kNamespaceFunctions[] = {
    /// Binds the skeleton renderer given first to the skeleton data loaded under the uuid given second.
    JSB_DECLARE(jsb::kit::handFunction("initSkeletonRenderer", _SE(js_register_spine_initSkeletonRenderer)), void,
                hand::OneOf<hand::Object<qz::SkeletonRenderer>, hand::Say<"undefined or null (nothing is bound)">>,
                Uuid),
    /// Loads skeleton data (uuid, skeleton file path, atlas text, textures by page, scale); undefined on failure.
    JSB_DECLARE(jsb::kit::handFunction("initSkeletonData", _SE(js_register_spine_initSkeletonData)), LoadedData,
                Uuid, hand::Say<"string: the skeleton file's path (.skel or .bin: binary, else JSON)">,
                hand::Say<"string: the atlas text">,
                hand::Then<hand::Say<"object by page file name (names holding .png or .jpg) of ">,
                           hand::Object<Texture2D>>,
                hand::Say<"number: the scale (a value that reads as no number leaves 1)">),
    /// Answers the skeleton data loaded under the uuid, or undefined when none is.
    JSB_DECLARE(jsb::kit::handFunction("retainSkeletonData", _SE(js_register_spine_retainSkeletonData)), LoadedData,
                Uuid),
    /// Frees the skeleton data loaded under the uuid.
    JSB_DECLARE(jsb::kit::handFunction("disposeSkeletonData", _SE(js_register_spine_disposeSkeletonData)), void,
                Uuid),
};

// ---- the hand-written methods ----------------------------------------------------------------------------------

// The native object of a runtime class in an argument: an object of the class (or a subclass) with its native
// object; anything else is null.
template <typename T>
T *runtimeObjectOf(const se::Value &v) {
    if (!v.isObject()) return nullptr;
    bool foreign = false;
    T *native = se::nativeOf<T>(v.asObject(), &foreign);
    return foreign ? nullptr : native;
}

// The this-object's native object; null (the member then answers undefined) when it has none or is of another
// class, the latter with the conversion lines.
template <typename T>
T *selfOf(se::CallState &s, const char *function, bool *ok) {
    *ok = true;
    if (!s.thisObject()) return nullptr;
    bool foreign = false;
    T *self = se::nativeOf<T>(s.thisObject(), &foreign);
    if (foreign) {
        SE_PRECONDITION_FAIL(kUnit, function, "Error processing arguments");
        *ok = false;
        return nullptr;
    }
    return self;
}

// A whole number argument: numbers truncated, anything else false.
bool integerOf(const se::Value &v, int64_t &out) {
    if (!v.isNumber()) return false;
    const double d = v.asDouble();
    if (!(d > -9.0e15 && d < 9.0e15)) return false; // NaN and magnitudes no index reaches
    out = static_cast<int64_t>(d);
    return true;
}

// Runs the member's `body(self)` on the this-object's native object; without one the member answers undefined,
// and a this-object of another class fails with the conversion lines.
template <typename T, typename Body>
bool onSelf(se::CallState &s, const char *function, Body body) {
    bool ok = true;
    T *self = selfOf<T>(s, function, &ok);
    return self ? body(self) : ok;
}

bool failArguments(const char *function) {
    SE_PRECONDITION_FAIL(kUnit, function, "Error processing arguments");
    return false;
}

se::Object *newPoint(float x, float y) {
    se::Object *point = se::Object::newPlainObject();
    point->writeProperty("x", se::Value(static_cast<double>(x)));
    point->writeProperty("y", se::Value(static_cast<double>(y)));
    return point;
}
void returnPoint(se::CallState &s, float x, float y) {
    se::Object *point = newPoint(x, y);
    s.rval().assignObject(point);
    se::dropReference(point);
}

// Where world vertices go: a typed array's floats (its length known), or a script array.
struct VertexTarget {
    float *floats{nullptr};
    size_t floatCount{0};
    se::Object *array{nullptr};
};
bool targetOf(const se::Value &v, VertexTarget &out) {
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    uint8_t *data = nullptr;
    size_t bytes = 0;
    if (object->typedArrayData(&data, &bytes)) {
        out.floats = reinterpret_cast<float *>(data);
        out.floatCount = data ? bytes / sizeof(float) : 0;
        return true;
    }
    if (object->isArray()) {
        out.array = object;
        return true;
    }
    return false;
}

// The last position pairs written at offset, offset + stride, ... reach: pairs - 1 strides on, plus the pair.
bool pairsFit(int64_t offset, int64_t stride, int64_t pairs, size_t length) {
    if (pairs == 0) return true;
    const int64_t last = offset + (pairs - 1) * stride + 1;
    return last >= 0 && static_cast<uint64_t>(last) < length;
}

// Where world vertices go (a typed array's floats or a script array) and how they are spread there: coordinate
// pairs at offset, offset + stride, ...
struct Placement {
    VertexTarget target;
    int64_t offset{0};
    int64_t stride{0};
};

// The target, offset and stride arguments: offset and stride whole numbers, neither negative, the stride at most
// 2^31.
bool placementOf(const se::Value &t, const se::Value &o, const se::Value &st, Placement &out) {
    return targetOf(t, out.target) && integerOf(o, out.offset) && integerOf(st, out.stride) && out.offset >= 0 &&
           out.stride >= 0 && out.stride <= (int64_t{1} << 31);
}

// Has `compute(floats, offset, stride)` write `pairs` coordinate pairs where the placement says: straight into a
// typed array long enough for them (a shorter one gets nothing), or packed into `scratch` floats (none computed
// for 0) and then set into a script array, as far as an array index reaches.
template <typename Compute>
void placePairs(const Placement &at, int64_t pairs, size_t scratch, Compute compute) {
    if (se::Object *array = at.target.array) {
        std::vector<float> xy(scratch, 0.0F);
        if (scratch > 0) compute(xy.data(), 0, 2);
        for (int64_t k = 0; k < pairs; ++k) {
            const int64_t index = at.offset + k * at.stride;
            if (index + 1 > UINT32_MAX - 1) break;
            array->setElementAt(static_cast<uint32_t>(index), se::Value(static_cast<double>(xy[2 * k])));
            array->setElementAt(static_cast<uint32_t>(index + 1), se::Value(static_cast<double>(xy[2 * k + 1])));
        }
        return;
    }
    if (pairs == 0 || !pairsFit(at.offset, at.stride, pairs, at.target.floatCount)) return;
    compute(at.target.floats, static_cast<size_t>(at.offset), static_cast<size_t>(at.stride));
}

// (bone, vertices, offset, stride): the region's four corners at offset, offset + stride, ...
bool js_RegionAttachment_computeWorldVertices(se::CallState &s) {
    constexpr const char *kName = "js_RegionAttachment_computeWorldVertices";
    return onSelf<spine::RegionAttachment>(s, kName, [&](spine::RegionAttachment *region) {
        const se::ValueArray &args = s.args();
        spine::Bone *bone = args.size() > 0 ? runtimeObjectOf<spine::Bone>(args[0]) : nullptr;
        Placement at;
        if (!bone || args.size() < 4 || !placementOf(args[1], args[2], args[3], at)) return failArguments(kName);
        placePairs(at, 4, 8, [&](float *floats, size_t offset, size_t stride) {
            region->computeWorldVertices(*bone, floats, offset, stride);
        });
        return true;
    });
}
SE_BIND_FUNC(js_RegionAttachment_computeWorldVertices);

// (slot, start, vertices, count, offset, stride): count floats of the attachment's world vertices from start, as
// pairs at offset, offset + stride, ...
bool js_VertexAttachment_computeWorldVertices(se::CallState &s) {
    constexpr const char *kName = "js_VertexAttachment_computeWorldVertices";
    return onSelf<spine::VertexAttachment>(s, kName, [&](spine::VertexAttachment *attachment) {
        const se::ValueArray &args = s.args();
        spine::Slot *slot = args.size() > 0 ? runtimeObjectOf<spine::Slot>(args[0]) : nullptr;
        int64_t start = 0;
        int64_t count = 0;
        Placement at;
        if (!slot || args.size() < 6 || !integerOf(args[1], start) || !integerOf(args[3], count) ||
            !placementOf(args[2], args[4], args[5], at)) {
            return failArguments(kName);
        }
        // Only the attachment's own vertices are read: pairs from an even start, within its length.
        const auto length = static_cast<int64_t>(attachment->getWorldVerticesLength());
        if (start < 0 || count < 0 || (start & 1) != 0 || start + count > length) return failArguments(kName);
        // A weighted attachment names bones by their place in the slot's skeleton: a slot of a smaller skeleton
        // would have them read past its bones.
        spine::Vector<size_t> &weights = attachment->getBones();
        const size_t boneCount = slot->getBone().getSkeleton().getBones().size();
        for (size_t i = 0; i < weights.size();) {
            const size_t n = weights[i++];
            for (size_t k = 0; k < n && i < weights.size(); ++k) {
                if (weights[i++] >= boneCount) return failArguments(kName);
            }
        }
        placePairs(at, count / 2, static_cast<size_t>(count), [&](float *floats, size_t offset, size_t stride) {
            attachment->computeWorldVertices(*slot, static_cast<size_t>(start), static_cast<size_t>(count), floats,
                                             offset, stride);
        });
        return true;
    });
}
SE_BIND_FUNC(js_VertexAttachment_computeWorldVertices);

// (offset, size, vertex buffer): the bounds' corner into offset's x and y, their size into size's x and y, the
// vertices into the third argument when it is an object.
bool js_Skeleton_getBounds(se::CallState &s) {
    return onSelf<spine::Skeleton>(s, "js_Skeleton_getBounds", [&](spine::Skeleton *skeleton) {
        const se::ValueArray &args = s.args();
        if (args.size() < 2 || !args[0].isObject() || !args[1].isObject()) {
            return failArguments("js_Skeleton_getBounds");
        }
        float x = 0, y = 0, width = 0, height = 0;
        spine::Vector<float> vertices;
        skeleton->getBounds(x, y, width, height, vertices);
        args[0].asObject()->writeProperty("x", se::Value(static_cast<double>(x)));
        args[0].asObject()->writeProperty("y", se::Value(static_cast<double>(y)));
        args[1].asObject()->writeProperty("x", se::Value(static_cast<double>(width)));
        args[1].asObject()->writeProperty("y", se::Value(static_cast<double>(height)));
        if (args.size() > 2 && args[2].isObject()) {
            for (size_t i = 0; i < vertices.size() && i < UINT32_MAX; ++i) {
                const se::Value value(static_cast<double>(vertices[i]));
                args[2].asObject()->setElementAt(static_cast<uint32_t>(i), value);
            }
        }
        return true;
    });
}
SE_BIND_FUNC(js_Skeleton_getBounds);

bool js_spine_Skeleton_setSkin(se::CallState &s) {
    if (!jsb::argumentsAre(s, kUnit, 1)) return false;
    return onSelf<spine::Skeleton>(s, "js_spine_Skeleton_setSkin", [&](spine::Skeleton *skeleton) {
        spine::Skin *skin = nullptr;
        if (!s.args()[0].isNullOrUndefined()) {
            skin = runtimeObjectOf<spine::Skin>(s.args()[0]);
            if (!skin) return failArguments("js_spine_Skeleton_setSkin");
        }
        skeleton->setSkin(skin);
        return true;
    });
}
SE_BIND_FUNC(js_spine_Skeleton_setSkin);

// The skin's entries in its iterator's order, with the first entry of the bucket each is in: the iterator walks
// the buckets one after the other, each bucket's entries side by side in one block of slot-index entries.
template <typename Visit>
bool eachEntry(spine::Skin *skin, Visit visit) {
    using Entry = spine::Skin::AttachmentMap::Entry;
    spine::Skin::AttachmentMap::Entries entries = skin->getAttachments();
    Entry *previous = nullptr;
    Entry *bucket = nullptr;
    while (entries.hasNext()) {
        Entry &entry = entries.next();
        if (!previous || &entry != previous + 1 || entry._slotIndex != previous->_slotIndex) bucket = &entry;
        previous = &entry;
        if (!visit(entry, bucket)) return false;
    }
    return true;
}

// The skin's entries (those of one slot index, or all) into `out` from element 0, each wrapped as a view that
// remembers its bucket; false when one does not wrap.
bool writeEntries(spine::Skin *skin, se::Object *out, std::optional<int64_t> slotIndex) {
    using Entry = spine::Skin::AttachmentMap::Entry;
    uint32_t next = 0;
    se::Value wrapped;
    return eachEntry(skin, [&](Entry &entry, Entry *bucket) {
        if (slotIndex && static_cast<int64_t>(entry._slotIndex) != *slotIndex) return true;
        jsb::rememberEntryView(skin, bucket, &entry);
        if (!jsb::kit::wrap(&entry, wrapped)) return false;
        out->setElementAt(next++, wrapped);
        return true;
    });
}

bool js_Skin_findAttachmentsForSlot(se::CallState &s) {
    constexpr const char *kName = "js_Skin_findAttachmentsForSlot";
    return onSelf<spine::Skin>(s, kName, [&](spine::Skin *skin) {
        const se::ValueArray &args = s.args();
        int64_t slotIndex = 0;
        if (args.size() < 2 || !integerOf(args[0], slotIndex) || !args[1].isObject()) return failArguments(kName);
        return writeEntries(skin, args[1].asObject(), slotIndex);
    });
}
SE_BIND_FUNC(js_Skin_findAttachmentsForSlot);

bool js_spine_Skin_getAttachments(se::CallState &s) {
    if (!jsb::argumentsAre(s, kUnit, 0)) return false;
    return onSelf<spine::Skin>(s, "js_spine_Skin_getAttachments", [&](spine::Skin *skin) {
        se::Object *array = se::Object::newArray(0);
        if (!array) return false;
        se::Value keep(array, true); // rooted while filled: wrapping an entry may collect
        se::dropReference(array);
        if (!writeEntries(skin, array, std::nullopt)) return false;
        s.rval() = keep;
        return true;
    });
}
SE_BIND_FUNC(js_spine_Skin_getAttachments);

// Bone coordinates: a point {x, y} to a new point.
template <bool kToWorld>
bool convertPoint(se::CallState &s, const char *function) {
    return onSelf<spine::Bone>(s, function, [&](spine::Bone *bone) {
        qz::Vec2 point;
        if (s.args().empty() || !jsb::kit::Conv<qz::Vec2>::from(s.args()[0], point)) return failArguments(function);
        float x = 0, y = 0;
        if constexpr (kToWorld) {
            bone->localToWorld(point.x, point.y, x, y);
        } else {
            bone->worldToLocal(point.x, point.y, x, y);
        }
        returnPoint(s, x, y);
        return true;
    });
}
bool js_Bone_worldToLocal(se::CallState &s) { return convertPoint<false>(s, "js_Bone_worldToLocal"); }
SE_BIND_FUNC(js_Bone_worldToLocal);
bool js_Bone_localToWorld(se::CallState &s) { return convertPoint<true>(s, "js_Bone_localToWorld"); }
SE_BIND_FUNC(js_Bone_localToWorld);

bool js_PointAttachment_computeWorldPosition(se::CallState &s) {
    constexpr const char *kName = "js_PointAttachment_computeWorldPosition";
    return onSelf<spine::PointAttachment>(s, kName, [&](spine::PointAttachment *point) {
        spine::Bone *bone = s.args().empty() ? nullptr : runtimeObjectOf<spine::Bone>(s.args()[0]);
        if (!bone) return failArguments(kName);
        float x = 0, y = 0;
        point->computeWorldPosition(*bone, x, y);
        returnPoint(s, x, y);
        return true;
    });
}
SE_BIND_FUNC(js_PointAttachment_computeWorldPosition);

// The effect's transform of the origin, written into the point's x and y (what the point held is not read).
bool transformOrigin(se::CallState &s, const char *function) {
    return onSelf<spine::VertexEffect>(s, function, [&](spine::VertexEffect *effect) {
        if (s.args().empty() || !s.args()[0].isObject()) return failArguments(function);
        float x = 0, y = 0;
        effect->transform(x, y);
        s.args()[0].asObject()->writeProperty("x", se::Value(static_cast<double>(x)));
        s.args()[0].asObject()->writeProperty("y", se::Value(static_cast<double>(y)));
        return true;
    });
}
bool js_VertexEffect_transform(se::CallState &s) { return transformOrigin(s, "js_VertexEffect_transform"); }
SE_BIND_FUNC(js_VertexEffect_transform);
bool js_SwirlVertexEffect_transform(se::CallState &s) { return transformOrigin(s, "js_SwirlVertexEffect_transform"); }
SE_BIND_FUNC(js_SwirlVertexEffect_transform);
bool js_JitterVertexEffect_transform(se::CallState &s) { return transformOrigin(s, "js_JitterVertexEffect_transform"); }
SE_BIND_FUNC(js_JitterVertexEffect_transform);

bool js_spine_Slot_setAttachment(se::CallState &s) {
    return onSelf<spine::Slot>(s, "js_spine_Slot_setAttachment", [&](spine::Slot *slot) {
        spine::Attachment *attachment = nullptr;
        if (!s.args().empty() && !s.args()[0].isNullOrUndefined()) {
            attachment = runtimeObjectOf<spine::Attachment>(s.args()[0]);
            if (!attachment) return failArguments("js_spine_Slot_setAttachment");
        }
        jsb::setSlotAttachment(slot, attachment);
        return true;
    });
}
SE_BIND_FUNC(js_spine_Slot_setAttachment);

// An empty slot answers false: the call wrapper's failure line, and undefined for the script.
bool js_spine_Slot_getAttachment(se::CallState &s) {
    return onSelf<spine::Slot>(s, "js_spine_Slot_getAttachment", [&](spine::Slot *slot) {
        spine::Attachment *attachment = slot->getAttachment();
        if (!attachment) return false;
        return jsb::kit::wrap(attachment, s.rval());
    });
}
SE_BIND_FUNC(js_spine_Slot_getAttachment);

void attachMethods() {
    namespace hand = jsb::kit::hand;
    using Vertices = hand::Say<"Float32Array or array (the coordinates are written into it)">;
    using Point = hand::Say<"object (its x and y are written)">;
    using NewPoint = hand::Say<"{x, y} (a new plain object)">;
    static constexpr jsb::kit::HandMember kMembers[] = {
        /// Writes count world coordinates from start into the array (slot, start, array, count, offset, stride).
        JSB_DECLARE(jsb::kit::handMethod("VertexAttachment", "computeWorldVertices",
                                         _SE(js_VertexAttachment_computeWorldVertices)),
                    void, hand::Object<spine::Slot>, hand::Say<"integer (even)">, Vertices, int64_t, int64_t, int64_t),
        /// Writes the region's four world corners into the array (bone, array, offset, stride).
        JSB_DECLARE(jsb::kit::handMethod("RegionAttachment", "computeWorldVertices",
                                         _SE(js_RegionAttachment_computeWorldVertices)),
                    void, hand::Object<spine::Bone>, Vertices, int64_t, int64_t),
        /// Writes the bounds' corner into offset's x, y and their size into size's (offset, size, vertex array).
        JSB_DECLARE(jsb::kit::handMethod("Skeleton", "getBounds", _SE(js_Skeleton_getBounds)), void, Point, Point,
                    hand::Optional<hand::Say<"array (the vertices are written into it)">>),
        /// Sets the skeleton's skin (a Skin, or null for none).
        JSB_DECLARE(jsb::kit::handMethod("Skeleton", "setSkin", _SE(js_spine_Skeleton_setSkin)), void, spine::Skin *),
        /// Fills the array given second with the skin's entries for the slot index given first.
        JSB_DECLARE(jsb::kit::handMethod("Skin", "getAttachmentsForSlot", _SE(js_Skin_findAttachmentsForSlot)), void,
                    int64_t, hand::Say<"array (the entries are written into it)">),
        /// Answers the world point given ({x, y}) in the bone's local coordinates, as a new point.
        JSB_DECLARE(jsb::kit::handMethod("Bone", "worldToLocal", _SE(js_Bone_worldToLocal)), NewPoint, qz::Vec2),
        /// Answers the local point given ({x, y}) in world coordinates, as a new point.
        JSB_DECLARE(jsb::kit::handMethod("Bone", "localToWorld", _SE(js_Bone_localToWorld)), NewPoint, qz::Vec2),
        /// Answers the point's world position on the bone given, as a new point {x, y}.
        JSB_DECLARE(jsb::kit::handMethod("PointAttachment", "computeWorldPosition",
                                         _SE(js_PointAttachment_computeWorldPosition)),
                    NewPoint, hand::Object<spine::Bone>),
        /// Writes the effect's transform of the origin into the x and y of the object given.
        JSB_DECLARE(jsb::kit::handMethod("VertexEffect", "transform", _SE(js_VertexEffect_transform)), void, Point),
        /// Writes the swirl's transform of the origin into the x and y of the object given.
        JSB_DECLARE(jsb::kit::handMethod("SwirlEffect", "transform", _SE(js_SwirlVertexEffect_transform)), void, Point),
        /// Writes the jitter's transform of the origin into the x and y of the object given.
        JSB_DECLARE(jsb::kit::handMethod("JitterEffect", "transform", _SE(js_JitterVertexEffect_transform)), void,
                    Point),
        /// Answers the skin's entries (slot index, name, attachment) as a new array.
        JSB_DECLARE(jsb::kit::handMethod("Skin", "getAttachments", _SE(js_spine_Skin_getAttachments)),
                    hand::ListOf<hand::Object<spine::Skin::AttachmentMap::Entry>>),
        /// Sets the attachment the slot shows (an attachment, or null for none).
        JSB_DECLARE(jsb::kit::handMethod("Slot", "setAttachment", _SE(js_spine_Slot_setAttachment)), void,
                    spine::Attachment *),
        /// Answers the attachment the slot shows; undefined when it shows none.
        JSB_DECLARE(jsb::kit::handMethod("Slot", "getAttachment", _SE(js_spine_Slot_getAttachment)),
                    hand::OneOf<hand::Object<spine::Attachment>, hand::Say<"undefined (the slot shows none)">>),
    };
    jsb::spineUnit().attachWhenMade(kMembers);
}

// ---- lifetime ---------------------------------------------------------------------------------------------------

// The runtime is about to free `memory`: its script objects stop naming it, so that an object later made at the
// same address gets a script object of its own, and its views (script objects that own nothing) lose it, so that
// none of their members reaches the freed memory. A script object that owns the memory is the one freeing it.
void forgetFreedSpineObject(void *memory, const char * /*file*/, int /*line*/) {
    jsb::forgetFreedSpineMemory(memory);
    if (!se::NativePtrToSeObjectMap::isValid()) return;
    std::vector<se::Object *> views;
    auto range = se::NativePtrToSeObjectMap::findAll(memory);
    for (auto it = range.first; it != range.second; ++it) {
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(it->second->privateObject());
        if (raw && !raw->deletesOnCollect()) views.push_back(it->second);
    }
    se::NativePtrToSeObjectMap::forgetNative(memory);
    for (se::Object *view : views) {
        se::PrivateObjectBase *priv = view->privateObject();
        view->attachPrivateObject(nullptr);
        delete priv; // a view's holder only: the native object is the runtime's
    }
}

// Before the script engine goes, the registry and its data go, and the registry's views with them.
void destroySkeletonDataMgr() {
    if (SkeletonDataMgr *registry = SkeletonDataMgr::existingInstance()) jsb::kit::detachViews(registry);
    SkeletonDataMgr::destroyInstance();
}

} // namespace

bool register_all_spine_manual(se::Object *global) {
    se::Object *ns = jsb::namespaceObject(global, "spine");
    jsb::kit::attachAll(ns, kNamespaceFunctions);
    se::dropReference(ns);
    attachMethods();

    qz::Nerova2dExtension::setFreeCallback(&forgetFreedSpineObject);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) engine->queueBeforeCleanupHook(&destroySkeletonDataMgr);
    return true;
}
