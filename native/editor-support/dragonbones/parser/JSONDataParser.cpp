/*
 * Builds a DragonBonesData from JSON text, and fills a texture atlas from JSON of its own.
 * _parseDocument checks the document, then one Parse object reads the armatures in turn: bones,
 * constraints, slots, skins, animations and default actions, in that order, because later parts
 * look up earlier ones. Meshes and timelines become runs in the data's shared arrays and are found
 * by their offsets; binary data brings those arrays along, so its offsets are checked instead. A
 * part that does not fit is skipped or read with defaults while the rest goes on. Child armatures
 * are linked last.
 */
#include "editor-support/dragonbones/parser/JSONDataParser.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "editor-support/dragonbones/animation/TimelineSampler.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/geom/Transform.h"
#include "editor-support/dragonbones/model/AnimationData.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/model/SurfaceData.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/dragonbones/model/UserData.h"
#include "base/JsonDepthLimit.h"

namespace dragonBones {

namespace {

using Value = rapidjson::Value;

// Parses `json` into `document`; empty when it parsed, else why the data named `what` is refused: nested too deep,
// or not valid JSON (with the byte offset of the fault when `at`).
std::string jsonRefusal(rapidjson::Document& document, const char* json, std::size_t length, const std::string& what,
                        bool at) {
    const qz::json::ParseOutcome parsed = qz::json::parse(document, json, length);
    if (parsed.ok()) return std::string();
    if (parsed.tooDeep) {
        return what + " is nested deeper than " + std::to_string(qz::json::MAX_NESTING_DEPTH) + " levels; refused.";
    }
    std::string refusal = what + " is not valid JSON: " + rapidjson::GetParseError_En(parsed.result.Code());
    if (at) refusal += " at " + std::to_string(parsed.result.Offset());
    return refusal + ".";
}

// A JSON number as a float: out of the float range it would be undefined, so it is held at the range's ends.
float toFloat(double value) {
    constexpr double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -limit, limit));
}

// A float as an int, held at the int range's ends for the same reason.
int toInt(float value) {
    // The clamp is done in double because a float cannot hold 2147483647: it would round up to
    // 2147483648, one past the int range.
    return static_cast<int>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

// Gives null for a missing key and also for a value that is not an object, on which FindMember
// must not be called. That lets the readers below take whatever value the data holds and fall back
// to their defaults. The pointer leads into the document and is good only as long as the document
// lives.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

// A member of another type counts as missing, so callers have a single null case to handle.
const Value* arrayMember(const Value& object, const char* key) {
    const Value* value = member(object, key);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// A missing member, or one that is not a number, gives the fallback. A finite number beyond the
// float range does not: 1e300 comes back as the largest float.
float number(const Value& object, const char* key, float fallback) {
    const Value* value = member(object, key);
    if (value == nullptr || !value->IsNumber()) {
        return fallback;
    }
    const double result = value->GetDouble();
    return std::isfinite(result) ? toFloat(result) : fallback;
}

// Reads through a float, so fractions are cut towards zero (2.9 gives 2, -2.9 gives -2) and whole
// numbers are exact only up to 16777216. The limits are exclusive because 2147483647.0f is really
// 2147483648, which an int cannot hold. A number outside them gives the fallback, not the nearest
// end of the range as toInt does.
int integer(const Value& object, const char* key, int fallback) {
    const float value = number(object, key, static_cast<float>(fallback));
    if (!(value > -2147483648.0f && value < 2147483647.0f)) {
        return fallback;
    }
    return static_cast<int>(value);
}

// Takes numbers as well, with 0 as false and others as true. A string gives the fallback, even the
// text "true".
bool boolean(const Value& object, const char* key, bool fallback) {
    const Value* value = member(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (value->IsBool()) {
        return value->GetBool();
    }
    if (value->IsNumber()) {
        return value->GetDouble() != 0.0;
    }
    return fallback;
}

// A whole number is accepted as text, so a name written as 12 without quotes reads as "12" and
// matches a reference written as "12". A fraction, or a number of 1e15 and beyond, gives the
// fallback.
std::string string(const Value& object, const char* key, const std::string& fallback = std::string()) {
    const Value* value = member(object, key);
    if (value != nullptr && value->IsString()) {
        return std::string(value->GetString(), value->GetStringLength());
    }
    if (value != nullptr && value->IsNumber()) {
        const double d = value->GetDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
    }
    return fallback;
}

// The value must be a JSON array. An index past its end or an entry that is not a number reads as
// 0, so a short list does not show up here; callers that depend on a list's length compare its
// size first.
float numberAt(const Value& array, rapidjson::SizeType index) {
    if (index >= array.Size() || !array[index].IsNumber()) {
        return 0.0f;
    }
    const double value = array[index].GetDouble();
    return std::isfinite(value) ? toFloat(value) : 0.0f;
}

// Accepts the mode as a number or as a name in upper or lower case. A number is cast to the enum
// only when it lies between 0 and Subtract, so the check depends on Subtract being the highest
// value. Unknown names and numbers outside that range become Normal.
BlendMode blendModeOf(const Value& object) {
    const Value* value = member(object, "blendMode");
    if (value == nullptr) {
        return BlendMode::Normal;
    }
    if (value->IsNumber()) {
        const int mode = toInt(toFloat(value->GetDouble()));
        return mode >= 0 && mode <= static_cast<int>(BlendMode::Subtract) ? static_cast<BlendMode>(mode)
                                                                           : BlendMode::Normal;
    }
    static const std::map<std::string, BlendMode> names = {
        {"normal", BlendMode::Normal},     {"add", BlendMode::Add},           {"alpha", BlendMode::Alpha},
        {"darken", BlendMode::Darken},     {"difference", BlendMode::Difference}, {"erase", BlendMode::Erase},
        {"hardlight", BlendMode::HardLight}, {"invert", BlendMode::Invert},   {"layer", BlendMode::Layer},
        {"lighten", BlendMode::Lighten},   {"multiply", BlendMode::Multiply}, {"overlay", BlendMode::Overlay},
        {"screen", BlendMode::Screen},     {"subtract", BlendMode::Subtract}};
    std::string name = value->IsString() ? value->GetString() : "";
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can have for bytes outside ASCII.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = names.find(name);
    return it != names.end() ? it->second : BlendMode::Normal;
}

// The data gives two skew angles in degrees, while Transform keeps a rotation and the skew on top
// of it, in radians. With skX 30 and skY 10 the rotation is 10 degrees and the skew 20. Only the
// position is multiplied by the data's scale; scX and scY are factors and default to 1.
void readTransform(const Value& object, Transform& transform, float scale) {
    transform.x = number(object, "x", 0.0f) * scale;
    transform.y = number(object, "y", 0.0f) * scale;
    const float skewX = number(object, "skX", 0.0f) * Transform::DEG_RAD;
    const float skewY = number(object, "skY", 0.0f) * Transform::DEG_RAD;
    transform.rotation = Transform::normalizeRadian(skewY);
    transform.skew = Transform::normalizeRadian(skewX - skewY);
    transform.scaleX = number(object, "scX", 1.0f);
    transform.scaleY = number(object, "scY", 1.0f);
}

// Multipliers come in percent: 50 becomes 0.5 and a missing one counts as 100, so 1. Offsets are
// taken as whole numbers and default to 0. An empty colour object therefore leaves a display's
// colours unchanged.
void readColor(const Value& object, ColorTransform& color) {
    color.alphaMultiplier = number(object, "aM", 100.0f) * 0.01f;
    color.redMultiplier = number(object, "rM", 100.0f) * 0.01f;
    color.greenMultiplier = number(object, "gM", 100.0f) * 0.01f;
    color.blueMultiplier = number(object, "bM", 100.0f) * 0.01f;
    color.alphaOffset = integer(object, "aO", 0);
    color.redOffset = integer(object, "rO", 0);
    color.greenOffset = integer(object, "gO", 0);
    color.blueOffset = integer(object, "bO", 0);
}

// Gives null when the object has none of the three lists, so that objects without custom values
// carry no UserData. A list that is present but empty still yields an object. The caller stores
// the result, which is borrowed from the pool.
UserData* readUserData(const Value& object) {
    const Value* ints = arrayMember(object, "ints");
    const Value* floats = arrayMember(object, "floats");
    const Value* strings = arrayMember(object, "strings");
    if (ints == nullptr && floats == nullptr && strings == nullptr) {
        return nullptr;
    }
    UserData* data = BaseObject::borrowObject<UserData>();
    if (ints != nullptr) {
        for (const Value& v : ints->GetArray()) {
            // An entry of the wrong type is stored as 0, or as an empty string in the strings
            // list, rather than left out, so the later entries keep the indices the author gave
            // them.
            data->ints.push_back(v.IsNumber() ? static_cast<int>(std::clamp(v.GetDouble(), -2147483648.0, 2147483647.0)) : 0);
        }
    }
    if (floats != nullptr) {
        for (const Value& v : floats->GetArray()) {
            data->floats.push_back(v.IsNumber() && std::isfinite(v.GetDouble()) ? toFloat(v.GetDouble()) : 0.0f);
        }
    }
    if (strings != nullptr) {
        for (const Value& v : strings->GetArray()) {
            data->strings.push_back(v.IsString() ? v.GetString() : "");
        }
    }
    return data;
}

// Angles of a rotate timeline accumulate so that each tween takes the short way round, or turns the given number
// of times clockwise (positive) or anticlockwise (negative).
float accumulateRotation(float previous, float rotation, int clockwise) {
    // Only the difference to the previous angle is normalised, and then added to it. From 170 to
    // -170 degrees the difference of -340 becomes 20, so the result is 190 and a plain
    // interpolation between the two keys crosses 20 degrees instead of 340.
    rotation = previous + Transform::normalizeRadian(rotation - previous);
    // When the short way runs against the wanted direction, one PI_D turns it round; the block
    // below then adds the turns beyond the first. With clockwise 2 and a rotation under the
    // previous one, PI_D is added once here and once below. With a rotation already above the
    // previous one, only the step below adds it.
    if (clockwise > 0 && rotation < previous) {
        rotation += Transform::PI_D;
    } else if (clockwise < 0 && rotation > previous) {
        rotation -= Transform::PI_D;
    }
    if (clockwise != 0) {
        rotation += Transform::PI_D * static_cast<float>(clockwise > 0 ? clockwise - 1 : clockwise + 1);
    }
    return rotation;
}

// The most values one timeline's key frames may carry together (16 MiB of floats).
constexpr std::size_t kMaxTimelineValues = std::size_t{1} << 22;

// Key frames keep their position in 16-bit signed frame records, so no animation may run past this frame.
constexpr long long kMaxFramePosition = 32767;

// A "duration" in whole frames, none below 0; one past the int range is kept (up to 10^15) for the checks against
// kMaxFramePosition to see.
long long frameDuration(const Value& object) {
    // A missing duration counts as one frame. Fractions are cut, so 2.7 is 2 frames and 0.5 is
    // none, which puts the next key on the same frame. The cap at 1e15 keeps the conversion to
    // long long defined, since a float can be far larger than that type.
    const float duration = number(object, "duration", 1.0f);
    return duration > 0.0f ? static_cast<long long>(std::min(duration, 1e15f)) : 0;
}

// One parse: the data being filled and the armature whose parts are being read.
class Parse {
public:
    // The binary flag tells whether the data's arrays were filled beforehand. It decides whether
    // meshes and timelines are built from lists in the JSON or checked at the offsets the JSON
    // names.
    Parse(DragonBonesData* data, float scale, bool binary) : _data(data), _scale(scale), _binary(binary) {}

    bool armature(const Value& raw);

private:
    void bone(const Value& raw, std::vector<std::pair<BoneData*, std::string>>& parents);
    SurfaceData* surface(const Value& raw);
    void slot(const Value& raw, int zOrder);
    void skin(const Value& raw);
    DisplayData* display(const Value& raw, const std::string& slotName);
    bool meshFromJSON(const Value& raw, MeshDisplayData& mesh);
    // A JSON mesh's weights as read, before they go into the data's arrays.
    struct MeshWeights {
        std::vector<std::vector<std::pair<int, float>>> vertexBones;  // per vertex, (index in bones, weight)
        std::vector<int> bones;                                       // armature bone indices in data order, by first use
        std::vector<Matrix> bindPoses;                                // per entry of bones
        // The slot's pose at binding time; it keeps the default Matrix when the data gives no
        // usable "slotPose".
        Matrix slotPose;
    };
    bool meshListsFit(const MeshDisplayData& mesh, const Value& uvs, const Value& triangles, unsigned vertexCount,
                      unsigned triangleCount);
    bool readMeshWeights(const Value& raw, const Value& weights, const MeshDisplayData& mesh, unsigned vertexCount,
                         MeshWeights& out);
    bool writeMeshWeights(MeshDisplayData& mesh, const Value& vertices, unsigned vertexCount, const MeshWeights& weights);
    // The next offsets of the int and float arrays, when they can be kept in the mesh's ints: the int offset at
    // most `intLimit`, the float offset at most 65535 (read unsigned from an int); else none, the mesh logged as
    // skipped.
    struct ArrayEnds {
        std::size_t ints, floats;
    };
    std::optional<ArrayEnds> arrayEnds(const MeshDisplayData& mesh, std::size_t intLimit) const;
    bool meshFromArrays(const Value& raw, MeshDisplayData& mesh);
    bool checkMesh(unsigned offset, const std::string& name, WeightData** weight);
    void animation(const Value& raw);
    void actions(const Value& raw, const char* key, std::vector<ActionData*>& out);
    void eventFrames(const Value& raw, AnimationData& animation);
    TimelineData* timeline(const Value& frames, TimelineType type, unsigned target, unsigned valueCount,
                           bool inFloats, const std::string& owner);
    TimelineData* timelineFromArrays(TimelineType type, unsigned offset, const std::string& owner);
    template <typename PushValues>
    TimelineData* framesTimeline(const Value& frames, TimelineType type, unsigned valueCount, bool inFloats,
                                 const std::string& owner, const PushValues& pushValues);
    void readOffsetVertices(const Value& frame, float* out, std::size_t count) const;

    // What a deform timeline of a weighted mesh needs to take the mesh's offsets into its bones' bind spaces.
    struct WeightedMesh {
        Matrix slotPose;
        std::vector<std::vector<int>> vertexBones;  // per vertex, its bones' indices in bindPoses
        // One per entry of the mesh's bone list, inverted once by writeMeshWeights so that deform
        // timelines need not do it for every key frame.
        std::vector<Matrix> inverseBindPoses;
    };

    // Whose timelines an animation's list holds: bones', slots' or other animation states'.
    enum class TimelineOwner { Bone, Slot, State };

    void addTimeline(AnimationData& animation, TimelineOwner owner, const std::string& name, TimelineData* timeline);
    void binaryTimelines(const Value& raw, const char* key, TimelineOwner owner, AnimationData& animation);
    void binaryZOrderTimeline(const Value& raw, AnimationData& animation);
    void boneTimelines(const Value& entry, AnimationData& animation);
    void legacyBoneTimelines(const Value& frames, const std::string& name, AnimationData& animation);
    void slotTimelines(const Value& entry, AnimationData& animation);
    void legacySlotTimelines(const Value& frames, const std::string& name, AnimationData& animation);
    void pushColorValues(const ColorTransform& color);
    void zOrderTimeline(const Value& raw, AnimationData& animation);
    static bool drawPositions(const Value& moves, std::vector<int>& positions);
    void surfaceTimelines(const Value& raw, AnimationData& animation);
    void stateTimelines(const Value& raw, AnimationData& animation);
    void deformTimeline(const Value& entry, AnimationData& animation);
    void pushBindSpaceOffsets(const WeightedMesh& w, const std::vector<float>& offsets, unsigned vertexCount);

    // Not owned: _parseDocument borrows or receives the data and returns it to its caller.
    DragonBonesData* _data;
    float _scale;
    bool _binary;
    // Filled by writeMeshWeights and looked up by deformTimeline, with the mesh's address as key.
    // It is emptied for each armature, so a deform timeline finds only weighted meshes of the
    // armature being read.
    std::map<const MeshDisplayData*, WeightedMesh> _weightedMeshes;
    // Set while armature() runs and null otherwise. The readers of bones, slots, skins and
    // animations use it without a check, so they may be called only from there.
    ArmatureData* _armature = nullptr;
    // Mesh weights name a bone by its index in this list, which keeps the order in which bones
    // were read. The armature's own list is put into another order by sortBones and cannot serve
    // for that.
    std::vector<BoneData*> _bonesInDataOrder;
    // Shared by the timeline builders. Whoever calls timeline() has to clear it first and then
    // fill it with exactly one set of values per key frame, in frame order.
    std::vector<float> _frameValues;  // values of the timeline being built
    std::string _animationName;       // the animation being read, for the error lines of its timelines
};

void Parse::actions(const Value& raw, const char* key, std::vector<ActionData*>& out) {
    const Value* list = arrayMember(raw, key);
    if (list == nullptr) {
        return;
    }
    for (const Value& entry : list->GetArray()) {
        // An action can be written in two ways: "gotoAndPlay" with the animation's name, or a
        // "type" of "play" or 0 with the animation under "name". The first wins when both are
        // there. An entry that yields no name is dropped, as there would be nothing to play.
        std::string name = string(entry, "gotoAndPlay");
        if (name.empty() && (string(entry, "type") == "play" || integer(entry, "type", -1) == 0)) {
            name = string(entry, "name");
        }
        if (name.empty()) {
            continue;
        }
        ActionData* action = BaseObject::borrowObject<ActionData>();
        action->type = ActionType::Play;
        action->name = name;
        if (_armature != nullptr) {
            const std::string slotName = string(entry, "slot");
            if (!slotName.empty()) {
                action->slot = _armature->getSlot(slotName);
            }
        }
        out.push_back(action);
    }
}

bool Parse::armature(const Value& raw) {
    _armature = BaseObject::borrowObject<ArmatureData>();
    _armature->name = string(raw, "name");
    // Falls back to the data's frame rate and is held at 1 or more, because animation() divides by
    // it.
    _armature->frameRate = static_cast<unsigned>(std::max(integer(raw, "frameRate", static_cast<int>(_data->frameRate)), 1));
    _armature->scale = _scale;
    const std::string type = string(raw, "type", "Armature");
    _armature->type = type == "MovieClip" ? ArmatureType::MovieClip
                      : type == "Stage"   ? ArmatureType::Stage
                                          : ArmatureType::Armature;
    if (const Value* aabb = member(raw, "aabb")) {
        _armature->aabb.x = number(*aabb, "x", 0.0f) * _scale;
        _armature->aabb.y = number(*aabb, "y", 0.0f) * _scale;
        _armature->aabb.width = number(*aabb, "width", 0.0f) * _scale;
        _armature->aabb.height = number(*aabb, "height", 0.0f) * _scale;
    }
    _armature->userData = readUserData(raw);
    // Both containers hold pointers that belong to one armature. Carried over, they would let a
    // mesh of the next armature be weighted by bones of this one.
    _bonesInDataOrder.clear();
    _weightedMeshes.clear();

    if (const Value* bones = arrayMember(raw, "bone")) {
        std::vector<std::pair<BoneData*, std::string>> parents;
        for (const Value& entry : bones->GetArray()) {
            bone(entry, parents);
        }
        // Parents are linked in a second pass because a bone may be listed before its parent. A
        // bone that names itself or an unknown parent is logged and stays without one. sortBones
        // comes after this loop, when the links are complete.
        for (const auto& [boneData, parentName] : parents) {
            BoneData* parent = _armature->getBone(parentName);
            if (parent == nullptr || parent == boneData) {
                logError("Bone '" + boneData->name + "' names a missing parent '" + parentName + "'.");
                continue;
            }
            boneData->parent = parent;
        }
        _armature->sortBones();
    }
    if (const Value* constraints = arrayMember(raw, "ik")) {
        for (const Value& entry : constraints->GetArray()) {
            const BoneData* bone = _armature->getBone(string(entry, "bone"));
            const BoneData* target = _armature->getBone(string(entry, "target"));
            const int chain = integer(entry, "chain", 0);
            // With a chain above 0 the constraint starts at the bone's parent, so that parent has
            // to exist. The chain is not counted further: 1 and 3 both make the direct parent the
            // root, while 0 makes the bone its own root.
            if (bone == nullptr || target == nullptr || (chain > 0 && bone->parent == nullptr) || bone == target) {
                logError("Constraint '" + string(entry, "name") + "' names missing bones; skipped.");
                continue;
            }
            auto* constraint = BaseObject::borrowObject<ConstraintData>();
            constraint->name = string(entry, "name");
            constraint->bone = bone;
            constraint->root = chain > 0 ? bone->parent : bone;
            constraint->target = target;
            constraint->bendPositive = boolean(entry, "bendPositive", true);
            constraint->scaleEnabled = boolean(entry, "scale", false);
            constraint->weight = std::clamp(number(entry, "weight", 1.0f), 0.0f, 1.0f);
            _armature->addConstraint(constraint);
        }
    }
    if (const Value* slots = arrayMember(raw, "slot")) {
        // The counter moves on for skipped slots too, so a slot without a "z" of its own gets its
        // place in the list as its draw order.
        int zOrder = 0;
        for (const Value& entry : slots->GetArray()) {
            slot(entry, zOrder++);
        }
    }
    if (const Value* skins = arrayMember(raw, "skin")) {
        for (const Value& entry : skins->GetArray()) {
            skin(entry);
        }
    }
    if (const Value* animations = arrayMember(raw, "animation")) {
        for (const Value& entry : animations->GetArray()) {
            animation(entry);
        }
    }
    // Read last, so that a slot or an animation named by an action can be found. They are gathered
    // in a local list first, and addAction then enters them in the armature.
    std::vector<ActionData*> defaults;
    actions(raw, "defaultActions", defaults);
    for (ActionData* action : defaults) {
        _armature->addAction(action, true);
    }
    // The animation of the first default action becomes the armature's default. When no animation
    // has that name, the armature keeps the default it already has.
    if (!_armature->defaultActions.empty()) {
        AnimationData* animationData = _armature->getAnimation(_armature->defaultActions.front()->name);
        if (animationData != nullptr) {
            _armature->defaultAnimation = animationData;
        }
    }
    // The name is looked up before addArmature is called, since afterwards the lookup would also
    // find the armature just added. The data keeps the first armature of a name, and a second one
    // is reported through the result.
    const bool duplicate = _data->getArmature(_armature->name) != nullptr;
    _data->addArmature(_armature);
    _armature = nullptr;
    return !duplicate;
}

// Reads one bone entry. Its parent is only noted in the list as a name, because the parent may not
// have been read yet; armature() resolves these names once the whole bone list is through.
void Parse::bone(const Value& raw, std::vector<std::pair<BoneData*, std::string>>& parents) {
    const std::string type = string(raw, "type", "bone");
    BoneData* boneData = nullptr;
    if (type == "surface") {
        boneData = surface(raw);
    } else if (type != "bone") {
        logError("Bone '" + string(raw, "name") + "' of type '" + type + "' is not supported; read as a bone.");
    }
    // Reached for plain bones, for unknown types and for a surface whose grid was refused. Reading
    // the last two as plain bones keeps the name in the armature, so child bones and slots that
    // refer to it still find it.
    if (boneData == nullptr) {
        boneData = BaseObject::borrowObject<BoneData>();
    }
    boneData->name = string(raw, "name");
    boneData->inheritTranslation = boolean(raw, "inheritTranslation", true);
    boneData->inheritRotation = boolean(raw, "inheritRotation", true);
    boneData->inheritScale = boolean(raw, "inheritScale", true);
    boneData->inheritReflection = boolean(raw, "inheritReflection", true);
    boneData->length = number(raw, "length", 0.0f) * _scale;
    if (const Value* transform = member(raw, "transform")) {
        readTransform(*transform, boneData->transform, _scale);
    }
    boneData->userData = readUserData(raw);
    const std::string parentName = string(raw, "parent");
    const std::string name = boneData->name;
    // Looked up before addBone, because afterwards the name would be found in either case. A
    // duplicate is not touched again once it has been passed to addBone: it gets neither a parent
    // entry nor an index in _bonesInDataOrder.
    const bool duplicate = _armature->getBone(name) != nullptr;
    _armature->addBone(boneData);
    if (duplicate) {
        return;
    }
    _bonesInDataOrder.push_back(boneData);
    if (!parentName.empty()) {
        parents.emplace_back(boneData, parentName);
    }
}

// A surface's grid: its segment counts and a point for every corner of its cells; null (a bone is read instead)
// after an error line when they do not agree.
SurfaceData* Parse::surface(const Value& raw) {
    const std::string name = string(raw, "name");
    const int segmentX = integer(raw, "segmentX", 0);
    const int segmentY = integer(raw, "segmentY", 0);
    const Value* vertices = arrayMember(raw, "vertices");
    const int limit = static_cast<int>(SurfaceData::MAX_SEGMENTS);
    // Checked before the point count is worked out, which keeps that product small: the largest
    // grid, 100 by 100, needs 101 x 101 x 2 = 20402 numbers.
    if (segmentX < 1 || segmentY < 1 || segmentX > limit || segmentY > limit) {
        logError("Surface '" + name + "' has no usable segment counts; read as a bone.");
        return nullptr;
    }
    // A grid has one more point than cells in each direction. With 2 by 1 segments there are 3 x 2
    // = 6 points, so 12 numbers are expected. The list has to match exactly, neither shorter nor
    // longer.
    const auto needed = static_cast<rapidjson::SizeType>((segmentX + 1) * (segmentY + 1) * 2);
    if (vertices == nullptr || vertices->Size() != needed) {
        logError("Surface '" + name + "' does not have a point for every corner of its grid; read as a bone.");
        return nullptr;
    }
    auto* surfaceData = BaseObject::borrowObject<SurfaceData>();
    surfaceData->segmentX = static_cast<unsigned>(segmentX);
    surfaceData->segmentY = static_cast<unsigned>(segmentY);
    surfaceData->vertices.reserve(needed);
    for (rapidjson::SizeType i = 0; i < needed; ++i) {
        surfaceData->vertices.push_back(numberAt(*vertices, i) * _scale);
    }
    return surfaceData;
}

void Parse::slot(const Value& raw, int zOrder) {
    SlotData* slotData = BaseObject::borrowObject<SlotData>();
    slotData->name = string(raw, "name");
    slotData->displayIndex = integer(raw, "displayIndex", 0);
    // An explicit "z" takes precedence over the slot's place in the list.
    slotData->zOrder = integer(raw, "z", zOrder);
    slotData->blendMode = blendModeOf(raw);
    slotData->parent = _armature->getBone(string(raw, "parent"));
    // A slot without a bone is left out entirely. Skins and animations that name it are then
    // logged in turn, since they look slots up by name.
    if (slotData->parent == nullptr) {
        logError("Slot '" + slotData->name + "' names a missing bone '" + string(raw, "parent") + "'; slot skipped.");
        slotData->returnToPool();
        return;
    }
    if (const Value* color = member(raw, "color")) {
        slotData->color = SlotData::createColor();
        readColor(*color, *slotData->color);
    } else {
        // Slots without a colour point at the one shared DEFAULT_COLOR, so writing through this
        // pointer would change the colour of every such slot.
        slotData->color = &SlotData::DEFAULT_COLOR;
    }
    slotData->userData = readUserData(raw);
    _armature->addSlot(slotData);
}

// Reads a skin as lists of displays per slot name. A missing name and an empty one both become
// "default". Slots the armature does not have are logged and skipped, so the slots have to be read
// before the skins.
void Parse::skin(const Value& raw) {
    SkinData* skinData = BaseObject::borrowObject<SkinData>();
    skinData->name = string(raw, "name", "default");
    if (skinData->name.empty()) {
        skinData->name = "default";
    }
    if (const Value* slots = arrayMember(raw, "slot")) {
        for (const Value& slotEntry : slots->GetArray()) {
            const std::string slotName = string(slotEntry, "name");
            if (_armature->getSlot(slotName) == nullptr) {
                logError("Skin '" + skinData->name + "' names a missing slot '" + slotName + "'.");
                continue;
            }
            const Value* displays = arrayMember(slotEntry, "display");
            if (displays == nullptr) {
                continue;
            }
            for (const Value& displayEntry : displays->GetArray()) {
                // A display that cannot be read keeps its place, so the display indices stay right.
                skinData->addDisplay(slotName, display(displayEntry, slotName));
            }
        }
    }
    _armature->addSkin(skinData);
}

// Reads one display by its type. Null stands for an entry that cannot be used; skin() still adds
// it, so for the list image, damaged entry, mesh the mesh stays at index 2, where displayIndex and
// the display timelines look for it.
DisplayData* Parse::display(const Value& raw, const std::string& slotName) {
    if (!raw.IsObject()) {
        return nullptr;
    }
    const std::string type = string(raw, "type", "image");
    const std::string name = string(raw, "name");
    DisplayData* result = nullptr;
    if (type == "image") {
        auto* image = BaseObject::borrowObject<ImageDisplayData>();
        if (const Value* pivot = member(raw, "pivot")) {
            image->pivot.x = number(*pivot, "x", 0.5f);
            image->pivot.y = number(*pivot, "y", 0.5f);
        } else {
            // Without a pivot the image is centred: both coordinates are parts of its size, and
            // 0.5 is the middle.
            image->pivot.x = 0.5f;
            image->pivot.y = 0.5f;
        }
        result = image;
    } else if (type == "armature") {
        auto* armatureDisplay = BaseObject::borrowObject<ArmatureDisplayData>();
        armatureDisplay->inheritAnimation = boolean(raw, "inheritAnimation", true);
        actions(raw, "actions", armatureDisplay->actions);
        result = armatureDisplay;
    } else if (type == "mesh") {
        auto* mesh = BaseObject::borrowObject<MeshDisplayData>();
        // Set ahead of the common code at the end because the mesh readers put the name into their
        // error lines.
        mesh->name = name;
        mesh->vertices.inheritDeform = boolean(raw, "inheritDeform", true);
        const bool ok = _binary ? meshFromArrays(raw, *mesh) : meshFromJSON(raw, *mesh);
        if (!ok) {
            // Nothing else holds the mesh yet, so it goes straight back to its pool. What the
            // reader had added to the shared arrays has been taken out again by then.
            mesh->returnToPool();
            return nullptr;
        }
        result = mesh;
    } else if (type == "boundingBox") {
        auto* box = BaseObject::borrowObject<BoundingBoxDisplayData>();
        BoundingBoxData* data = BaseObject::borrowObject<BoundingBoxData>();
        const std::string subType = string(raw, "subType", "rectangle");
        // A subtype other than "ellipse" or "polygon" is read as a rectangle, without an error
        // line.
        data->type = subType == "ellipse"   ? BoundingBoxType::Ellipse
                     : subType == "polygon" ? BoundingBoxType::Polygon
                                            : BoundingBoxType::Rectangle;
        data->color = static_cast<unsigned>(std::max(integer(raw, "color", 0), 0));
        data->width = number(raw, "width", 0.0f) * _scale;
        data->height = number(raw, "height", 0.0f) * _scale;
        if (const Value* vertices = arrayMember(raw, "vertices")) {
            // Points are read in pairs and a single number left over is ignored: 7 numbers give 3
            // points.
            for (rapidjson::SizeType i = 0; i + 1 < vertices->Size(); i += 2) {
                data->vertices.push_back(numberAt(*vertices, i) * _scale);
                data->vertices.push_back(numberAt(*vertices, i + 1) * _scale);
            }
        }
        box->boundingBox = data;
        result = box;
    } else {
        logError("Display '" + name + "' of slot '" + slotName + "' has an unknown type '" + type + "'; skipped.");
        return nullptr;
    }
    result->name = name;
    // The path defaults to the name. For an armature display it is also the name under which
    // _parseDocument looks for the child armature, so it matters even where no image is involved.
    result->path = string(raw, "path", name);
    if (const Value* transform = member(raw, "transform")) {
        readTransform(*transform, result->transform, _scale);
    }
    return result;
}

// Appends one run to the int array (vertex count, triangle count, float offset, weight offset,
// triangle indices) and one to the float array (the vertices, then the texture coordinates). A
// quad of 4 vertices and 2 triangles takes 4 + 6 = 10 ints and 8 + 8 = 16 floats. The lists and
// weights are checked before the first value is added, so the one later step that can fail is
// writeMeshWeights.
bool Parse::meshFromJSON(const Value& raw, MeshDisplayData& mesh) {
    const Value* vertices = arrayMember(raw, "vertices");
    const Value* uvs = arrayMember(raw, "uvs");
    const Value* triangles = arrayMember(raw, "triangles");
    if (vertices == nullptr || uvs == nullptr || triangles == nullptr) {
        logError("Mesh '" + mesh.name + "' lacks its vertices, uvs or triangles; display skipped.");
        return false;
    }
    // Incomplete points or triangles at the end of a list are dropped: 9 numbers are 4 vertices,
    // and 8 indices are 2 triangles.
    const unsigned vertexCount = vertices->Size() / 2;
    const unsigned triangleCount = triangles->Size() / 3;
    if (!meshListsFit(mesh, *uvs, *triangles, vertexCount, triangleCount)) {
        return false;
    }
    MeshWeights weights;
    const Value* weightList = arrayMember(raw, "weights");
    // An empty weight list is treated like a missing one: the mesh is read as unweighted.
    if (weightList != nullptr && weightList->Size() > 0 && !readMeshWeights(raw, *weightList, mesh, vertexCount, weights)) {
        return false;
    }

    // The mesh's offset names it in deform timelines (16 bits), its float offset is kept in an int (16 bits,
    // read unsigned) and so is its weight offset (signed, -1 for none).
    const std::optional<ArrayEnds> ends = arrayEnds(mesh, 65535);
    if (!ends) {
        return false;
    }
    auto& ints = _data->intArray;
    auto& floats = _data->floatArray;
    ints.push_back(static_cast<int16_t>(vertexCount));
    ints.push_back(static_cast<int16_t>(triangleCount));
    // The offset is stored as the bit pattern of an unsigned 16-bit number. 40000 is kept as
    // -25536, and reading it back through uint16_t gives 40000 again.
    ints.push_back(static_cast<int16_t>(static_cast<uint16_t>(ends->floats)));
    // Holds the place of the weight offset; -1 means unweighted. writeMeshWeights overwrites it
    // when the mesh has weights.
    ints.push_back(-1);
    for (rapidjson::SizeType i = 0; i < triangleCount * 3; ++i) {
        ints.push_back(static_cast<int16_t>(numberAt(*triangles, i)));
    }
    for (rapidjson::SizeType i = 0; i < vertexCount * 2; ++i) {
        floats.push_back(numberAt(*vertices, i));
    }
    for (rapidjson::SizeType i = 0; i < vertexCount * 2; ++i) {
        floats.push_back(numberAt(*uvs, i));
    }
    // Must be set before writeMeshWeights is called, which finds the placeholder for the weight
    // offset through it.
    mesh.vertices.offset = static_cast<unsigned>(ends->ints);
    mesh.vertices.data = _data;

    if (!weights.vertexBones.empty() && !writeMeshWeights(mesh, *vertices, vertexCount, weights)) {
        // Takes back the run just added, so a skipped mesh leaves no unused values that would
        // bring later offsets closer to their 16-bit limit.
        ints.resize(ends->ints);
        floats.resize(ends->floats);
        return false;
    }
    return true;
}

bool Parse::meshListsFit(const MeshDisplayData& mesh, const Value& uvs, const Value& triangles, unsigned vertexCount,
                         unsigned triangleCount) {
    // Extra texture coordinates are accepted and ignored, since only two per vertex are copied.
    if (uvs.Size() < vertexCount * 2) {
        logError("Mesh '" + mesh.name + "' has fewer texture coordinates than vertices; display skipped.");
        return false;
    }
    // Counts and indices are stored as signed 16-bit numbers, whose highest value is 32767. 10922
    // triangles make 32766 indices, the last whole triangle under that limit.
    if (vertexCount > 32767 || triangleCount > 10922) {
        logError("Mesh '" + mesh.name + "' is too large; display skipped.");
        return false;
    }
    for (rapidjson::SizeType i = 0; i < triangleCount * 3; ++i) {
        const float index = numberAt(triangles, i);
        // With the vertex count already held to 32767, an index that passes this test also fits
        // the 16 bits it is stored in. A triangle entry that is not a number reads as 0 and passes
        // whenever the mesh has a vertex.
        if (!(index >= 0.0f && index < static_cast<float>(vertexCount))) {
            logError("Mesh '" + mesh.name + "' has a triangle index past its vertices; display skipped.");
            return false;
        }
    }
    return true;
}

// Per vertex a bone count, then (bone index, weight) pairs; the bind poses of the bones and the slot come with.
bool Parse::readMeshWeights(const Value& raw, const Value& weights, const MeshDisplayData& mesh, unsigned vertexCount,
                            MeshWeights& out) {
    // Each bind pose takes seven numbers: the bone's index, then the six of its matrix. An
    // incomplete pose at the end is ignored, and of two poses for one bone the later wins.
    std::map<int, Matrix> bonePoses;
    if (const Value* poses = arrayMember(raw, "bonePose")) {
        for (rapidjson::SizeType i = 0; i + 6 < poses->Size(); i += 7) {
            bonePoses[toInt(numberAt(*poses, i))] =
                Matrix(numberAt(*poses, i + 1), numberAt(*poses, i + 2), numberAt(*poses, i + 3),
                       numberAt(*poses, i + 4), numberAt(*poses, i + 5), numberAt(*poses, i + 6));
        }
    }
    if (const Value* pose = arrayMember(raw, "slotPose")) {
        if (pose->Size() >= 6) {
            out.slotPose = Matrix(numberAt(*pose, 0), numberAt(*pose, 1), numberAt(*pose, 2), numberAt(*pose, 3),
                                  numberAt(*pose, 4), numberAt(*pose, 5));
        }
    }
    // A cursor through the flat list. In 2, 0, 0.75, 3, 0.25, 1, 0, 1 the first vertex has two
    // bones, 0 with weight 0.75 and 3 with 0.25, and the second has bone 0 with weight 1.
    rapidjson::SizeType at = 0;
    for (unsigned v = 0; v < vertexCount; ++v) {
        if (at >= weights.Size()) {
            logError("Mesh '" + mesh.name + "' has fewer weights than vertices; display skipped.");
            return false;
        }
        const float count = numberAt(weights, at++);
        // Makes sure the whole group of pairs lies inside the list, so the loop below can read
        // without further checks. The limit of 64 bones also keeps the conversion to unsigned in
        // range.
        if (!(count >= 0.0f && count <= 64.0f) || at + static_cast<unsigned>(count) * 2 > weights.Size()) {
            logError("Mesh '" + mesh.name + "' has a damaged weight list; display skipped.");
            return false;
        }
        std::vector<std::pair<int, float>> bones;
        for (unsigned b = 0; b < static_cast<unsigned>(count); ++b) {
            const float boneIndex = numberAt(weights, at++);
            const float weight = numberAt(weights, at++);
            if (!(boneIndex >= 0.0f && boneIndex < static_cast<float>(_bonesInDataOrder.size()))) {
                logError("Mesh '" + mesh.name + "' is weighted by a missing bone; display skipped.");
                return false;
            }
            const int armatureIndex = static_cast<int>(boneIndex);
            // Bones are gathered in a short list of the ones this mesh uses, and the pairs refer
            // to places in that list. In the example above the list becomes 0, 3, so the first
            // vertex gets the pairs (0, 0.75) and (1, 0.25) and the second gets (0, 1).
            auto it = std::find(out.bones.begin(), out.bones.end(), armatureIndex);
            int weightIndex = static_cast<int>(it - out.bones.begin());
            if (it == out.bones.end()) {
                out.bones.push_back(armatureIndex);
                const auto pose = bonePoses.find(armatureIndex);
                // A pose is added for each new bone, even when the data has none, because bones
                // and bindPoses are read with the same index.
                out.bindPoses.push_back(pose != bonePoses.end() ? pose->second : Matrix());
            }
            bones.emplace_back(weightIndex, weight);
        }
        out.vertexBones.push_back(std::move(bones));
    }
    return true;
}

// Only the place where a run starts has to fit, since that is the number stored in the ints; the
// run itself may go on past it. This has to be asked before values are added, as the result is the
// offset of the next one.
std::optional<Parse::ArrayEnds> Parse::arrayEnds(const MeshDisplayData& mesh, std::size_t intLimit) const {
    const ArrayEnds ends{_data->intArray.size(), _data->floatArray.size()};
    if (ends.ints > intLimit || ends.floats > 65535) {
        logError("Mesh '" + mesh.name + "' does not fit the data's arrays; display skipped.");
        return std::nullopt;
    }
    return ends;
}

// Weighted points are kept in each bone's bind space: the slot's bind pose takes the point into the armature, the
// inverse of the bone's bind pose into the bone. False, with nothing written, when the arrays cannot hold them.
bool Parse::writeMeshWeights(MeshDisplayData& mesh, const Value& vertices, unsigned vertexCount,
                             const MeshWeights& weights) {
    // The limit is lower here than for the mesh itself, because the weight offset is stored signed
    // and negative values mean no weights.
    const std::optional<ArrayEnds> ends = arrayEnds(mesh, 32767);
    if (!ends) {
        return false;
    }
    auto& ints = _data->intArray;
    auto& floats = _data->floatArray;
    // Replaces the -1 placeholder that meshFromJSON left. From here on the method cannot fail, so
    // the mesh does not end up pointing at a half-written weight run.
    ints[mesh.vertices.offset + MESH_WEIGHT_OFFSET] = static_cast<int16_t>(ends->ints);
    // The weight run starts with the bone count, the float offset and the bone indices, followed
    // for each vertex by its count and its places in the bone list. With bones 0 and 3 and two
    // vertices of two and one bones, that is 2 + 2 + 3 + 2 = 9 ints.
    ints.push_back(static_cast<int16_t>(weights.bones.size()));
    ints.push_back(static_cast<int16_t>(static_cast<uint16_t>(ends->floats)));
    for (int boneIndex : weights.bones) {
        ints.push_back(static_cast<int16_t>(boneIndex));
    }
    WeightData* weight = BaseObject::borrowObject<WeightData>();
    weight->offset = static_cast<unsigned>(ends->ints);
    for (int boneIndex : weights.bones) {
        weight->addBone(_bonesInDataOrder[static_cast<std::size_t>(boneIndex)]);
    }
    WeightedMesh& weighted = _weightedMeshes[&mesh];
    weighted.slotPose = weights.slotPose;
    // Taken by value because invert() changes the matrix it is called on, and the loop over the
    // vertices still needs the original bind poses.
    for (Matrix pose : weights.bindPoses) {
        weighted.inverseBindPoses.push_back(pose.invert());
    }
    for (const auto& bones : weights.vertexBones) {
        std::vector<int> indices;
        for (const auto& entry : bones) {
            indices.push_back(entry.first);
        }
        weighted.vertexBones.push_back(std::move(indices));
    }
    for (unsigned v = 0; v < vertexCount; ++v) {
        float x = 0.0f, y = 0.0f;
        // The point is taken into the armature once per vertex, then into each of its bones below.
        // With the bind poses in place, applying a bone's pose to its stored point leads back to
        // the same spot.
        weights.slotPose.transformPoint(numberAt(vertices, v * 2), numberAt(vertices, v * 2 + 1), x, y);
        ints.push_back(static_cast<int16_t>(weights.vertexBones[v].size()));
        for (const auto& [weightIndex, w] : weights.vertexBones[v]) {
            ints.push_back(static_cast<int16_t>(weightIndex));
            Matrix inverse = weights.bindPoses[static_cast<std::size_t>(weightIndex)];
            inverse.invert();
            float lx = 0.0f, ly = 0.0f;
            inverse.transformPoint(x, y, lx, ly);
            // Three floats per pair: the point in the bone's space, then the weight. Their order,
            // vertex by vertex and bone by bone, is the one pushBindSpaceOffsets follows for
            // deform timelines, so the two must be changed together.
            floats.push_back(lx);
            floats.push_back(ly);
            floats.push_back(w);
            // Counts the pairs of all vertices together, 3 in the example of two and one bones.
            // deformTimeline takes the size of its frames from it, and checkMesh builds the same
            // total for binary data.
            ++weight->count;
        }
    }
    mesh.vertices.weight = weight;
    return true;
}

// Checks a mesh run of binary data before its offsets are followed, going from the fixed entries
// to the parts whose size they give. On success weightOut receives a borrowed WeightData, or null
// for an unweighted mesh. On failure it holds no WeightData, and one already borrowed has been
// returned to the pool.
bool Parse::checkMesh(unsigned offset, const std::string& name, WeightData** weightOut) {
    const auto& ints = _data->intArray;
    const auto& floats = _data->floatArray;
    auto fail = [&name](const char* why) {
        logError("Mesh '" + name + "' " + why + "; display skipped.");
        return false;
    };
    if (static_cast<std::size_t>(offset) + MESH_VERTEX_INDICES > ints.size()) {
        return fail("has its offset past the int array");
    }
    const int vertexCount = ints[offset + MESH_VERTEX_COUNT];
    const int triangleCount = ints[offset + MESH_TRIANGLE_COUNT];
    const int weightOffset = ints[offset + MESH_WEIGHT_OFFSET];
    // Read back as unsigned, the way meshFromJSON stores it; taken as signed, offsets above 32767
    // would come out negative.
    std::size_t floatOffset = static_cast<uint16_t>(ints[offset + MESH_FLOAT_ARRAY_OFFSET]);
    if (vertexCount < 0 || triangleCount < 0) {
        return fail("has a negative count");
    }
    if (offset + MESH_VERTEX_INDICES + static_cast<std::size_t>(triangleCount) * 3 > ints.size()) {
        return fail("has its triangles past the int array");
    }
    // Each vertex takes four floats, two for its position and two for its texture coordinates.
    if (floatOffset + static_cast<std::size_t>(vertexCount) * 4 > floats.size()) {
        return fail("has its vertices past the float array");
    }
    for (int i = 0; i < triangleCount * 3; ++i) {
        const int index = ints[offset + MESH_VERTEX_INDICES + static_cast<unsigned>(i)];
        if (index < 0 || index >= vertexCount) {
            return fail("has a triangle index past its vertices");
        }
    }
    *weightOut = nullptr;
    // A negative offset marks an unweighted mesh, which is complete at this point.
    if (weightOffset < 0) {
        return true;
    }
    const std::size_t w = static_cast<std::size_t>(weightOffset);
    if (w + WEIGHT_BONE_INDICES > ints.size()) {
        return fail("has its weights past the int array");
    }
    const int boneCount = ints[w + WEIGHT_BONE_COUNT];
    const std::size_t weightFloats = static_cast<uint16_t>(ints[w + WEIGHT_FLOAT_OFFSET]);
    if (boneCount < 0 || w + WEIGHT_BONE_INDICES + static_cast<std::size_t>(boneCount) > ints.size()) {
        return fail("has its weight bones past the int array");
    }
    WeightData* weight = BaseObject::borrowObject<WeightData>();
    weight->offset = static_cast<unsigned>(w);
    for (int b = 0; b < boneCount; ++b) {
        const int index = ints[w + WEIGHT_BONE_INDICES + static_cast<unsigned>(b)];
        if (index < 0 || static_cast<std::size_t>(index) >= _bonesInDataOrder.size()) {
            weight->returnToPool();
            return fail("is weighted by a missing bone");
        }
        weight->addBone(_bonesInDataOrder[static_cast<std::size_t>(index)]);
    }
    // The vertex weights begin right behind the bone list. They have no total length of their own,
    // so they are walked group by group, and the pairs are summed up on the way for the check of
    // the float array.
    std::size_t at = w + WEIGHT_BONE_INDICES + static_cast<std::size_t>(boneCount);
    for (int v = 0; v < vertexCount; ++v) {
        if (at >= ints.size()) {
            weight->returnToPool();
            return fail("has its vertex weights past the int array");
        }
        const int count = ints[at++];
        // Covers the whole group at once, so the loop over its bones reads inside the array.
        if (count < 0 || at + static_cast<std::size_t>(count) > ints.size()) {
            weight->returnToPool();
            return fail("has its vertex weights past the int array");
        }
        for (int b = 0; b < count; ++b) {
            const int index = ints[at++];
            // These are places in the mesh's own bone list, so they are held against boneCount and
            // not against the armature's bones.
            if (index < 0 || index >= boneCount) {
                weight->returnToPool();
                return fail("is weighted by a missing bone");
            }
        }
        weight->count += static_cast<unsigned>(count);
    }
    // Three floats per pair, the point and its weight, as writeMeshWeights lays them out.
    if (weightFloats + static_cast<std::size_t>(weight->count) * 3 > floats.size()) {
        weight->returnToPool();
        return fail("has its weighted points past the float array");
    }
    *weightOut = weight;
    return true;
}

bool Parse::meshFromArrays(const Value& raw, MeshDisplayData& mesh) {
    // A missing offset reads as -1 and is refused below with the same message as one that is out
    // of range. The mesh's fields are set only after checkMesh has passed, so a refused mesh holds
    // no WeightData.
    const float offset = number(raw, "offset", -1.0f);
    if (!(offset >= 0.0f && offset < 65536.0f)) {
        logError("Mesh '" + mesh.name + "' has no offset in the int array; display skipped.");
        return false;
    }
    WeightData* weight = nullptr;
    if (!checkMesh(static_cast<unsigned>(offset), mesh.name, &weight)) {
        return false;
    }
    mesh.vertices.offset = static_cast<unsigned>(offset);
    mesh.vertices.data = _data;
    mesh.vertices.weight = weight;
    return true;
}

// Lays out one timeline: its header in the timeline array, one record per key frame in the frame array (position,
// tween type, then the easing x 100 or the curve's points x 10000), its values in a frame value array. The values
// of the key frames come from _frameValues, valueCount per frame.
TimelineData* Parse::timeline(const Value& frames, TimelineType type, unsigned target, unsigned valueCount,
                              bool inFloats, const std::string& owner) {
    const unsigned keyFrameCount = frames.Size();
    // Without key frames there is nothing to build, and null is returned without an error line.
    // The second test guards the contract with the callers: 3 key frames of 2 values need exactly
    // 6 entries in _frameValues.
    if (keyFrameCount == 0 || _frameValues.size() != static_cast<std::size_t>(keyFrameCount) * valueCount) {
        return nullptr;
    }
    auto& timelines = _data->timelineArray;
    auto& frameArray = _data->frameArray;
    const std::size_t timelineOffset = timelines.size();
    const std::size_t valueOffset = inFloats ? _data->frameFloatArray.size() : _data->frameIntArray.size();
    // These numbers end up in 16-bit unsigned entries. For the values only the start is checked:
    // they may run on past 65535, but the next timeline using that array would then be refused.
    if (timelineOffset + TIMELINE_FRAME_OFFSET + keyFrameCount > 65535 || valueOffset > 65535 || valueCount > 65535 ||
        target > 65535) {
        logError("The timelines of '" + owner + "' do not fit the data's arrays; timeline skipped.");
        return nullptr;
    }
    // Records are collected here first, and the shared arrays are extended after the last check. A
    // timeline refused halfway therefore leaves nothing behind in them.
    std::vector<int16_t> records;
    std::vector<std::size_t> recordOffsets;
    long long position = 0;
    for (const Value& frame : frames.GetArray()) {
        // Tests where the key frame starts, so the length of the last one does not count. With
        // durations of 20000, 20000 and 1 the third key would start at 40000, and the whole
        // timeline is skipped.
        if (position > kMaxFramePosition) {
            logError("Animation '" + _animationName + "' has a key frame of '" + owner + "' at frame " +
                     std::to_string(position) + ", past the limit of " + std::to_string(kMaxFramePosition) +
                     " frames; timeline skipped.");
            return nullptr;
        }
        // Records differ in length (2 entries for a linear or missing tween, 3 for an eased one, 3
        // plus the points for a curve), so the timeline keeps the place of each. The size of
        // frameArray is added because the records will be appended there.
        recordOffsets.push_back(frameArray.size() + records.size());
        records.push_back(static_cast<int16_t>(position));
        const Value* curve = arrayMember(frame, "curve");
        const Value* easing = member(frame, "tweenEasing");
        // Usable curves have 4, 10, 16 and so on numbers, up to MAX_CURVE_POINTS. Such a curve
        // takes precedence over "tweenEasing".
        if (curve != nullptr && curve->Size() >= 4 && (curve->Size() + 2) % 6 == 0 &&
            curve->Size() <= timeline::MAX_CURVE_POINTS) {
            records.push_back(static_cast<int16_t>(TweenType::Curve));
            records.push_back(static_cast<int16_t>(curve->Size()));
            for (rapidjson::SizeType i = 0; i < curve->Size(); ++i) {
                // Held between -3 and 3, so that the scaled value stays within 30000 and fits a
                // signed 16-bit entry.
                records.push_back(static_cast<int16_t>(std::lround(std::clamp(numberAt(*curve, i), -3.0f, 3.0f) * 10000.0f)));
            }
        } else if (curve != nullptr || (easing != nullptr && easing->IsNumber())) {
            // A curve of an unusable length gives a linear tween, even when the frame has a
            // "tweenEasing" as well.
            const float e = curve != nullptr ? 0.0f : toFloat(easing->GetDouble());
            // 0 is linear; up to 1 eases out, down to -1 eases in; beyond either (up to 2) eases in and out.
            if (e == 0.0f || !std::isfinite(e)) {
                records.push_back(static_cast<int16_t>(TweenType::Line));
            } else if (std::fabs(e) > 1.0f) {
                records.push_back(static_cast<int16_t>(TweenType::QuadInOut));
                // The part above 1 is stored in hundredths: an easing of 1.5, or of -1.5, is kept
                // as 50, and from 2 on it stays at 100. In the branch below, -0.4 is kept as
                // QuadIn with 40.
                records.push_back(static_cast<int16_t>(std::lround(std::min(std::fabs(e) - 1.0f, 1.0f) * 100.0f)));
            } else {
                records.push_back(static_cast<int16_t>(e > 0.0f ? TweenType::QuadOut : TweenType::QuadIn));
                records.push_back(static_cast<int16_t>(std::lround(std::fabs(e) * 100.0f)));
            }
        } else {
            // Neither a curve nor a number: also the case for a "tweenEasing" of null, which is
            // not the same as 0, the linear tween.
            records.push_back(static_cast<int16_t>(TweenType::None));
        }
        position += frameDuration(frame);
    }
    // Needed as record offsets are stored in 16 bits. Since the total is checked, the offset of
    // the last record fits as well.
    if (frameArray.size() + records.size() > 65535) {
        logError("The timelines of '" + owner + "' do not fit the data's arrays; timeline skipped.");
        return nullptr;
    }
    frameArray.insert(frameArray.end(), records.begin(), records.end());
    // Six entries of fixed order come first: after two constants, the number of key frames, the
    // values per frame, the start of the values and the target. The offsets of the key frames'
    // records follow, so a timeline of 3 keys takes 9 entries.
    timelines.push_back(100);
    timelines.push_back(0);
    timelines.push_back(static_cast<uint16_t>(keyFrameCount));
    timelines.push_back(static_cast<uint16_t>(valueCount));
    timelines.push_back(static_cast<uint16_t>(valueOffset));
    timelines.push_back(static_cast<uint16_t>(target));
    for (std::size_t recordOffset : recordOffsets) {
        timelines.push_back(static_cast<uint16_t>(recordOffset));
    }
    if (inFloats) {
        _data->frameFloatArray.insert(_data->frameFloatArray.end(), _frameValues.begin(), _frameValues.end());
    } else {
        for (float v : _frameValues) {
            // Values are rounded and held to the range of the 16-bit entry, so a display index of
            // 40000 is stored as 32767 and does not wrap to a negative one.
            _data->frameIntArray.push_back(static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
        }
    }
    TimelineData* result = BaseObject::borrowObject<TimelineData>();
    result->type = type;
    result->offset = static_cast<unsigned>(timelineOffset);
    return result;
}

// A timeline of the frames whose values `pushValues(frame)` adds to _frameValues, valueCount a frame.
template <typename PushValues>
TimelineData* Parse::framesTimeline(const Value& frames, TimelineType type, unsigned valueCount, bool inFloats,
                                    const std::string& owner, const PushValues& pushValues) {
    // Covers the common case where a frame's values come from that frame alone or from state the
    // callback keeps. The frames are visited once, in order, which the rotation callback relies
    // on. The target is passed as 0; deformTimeline needs another one and calls timeline() itself.
    _frameValues.clear();
    for (const Value& frame : frames.GetArray()) {
        pushValues(frame);
    }
    return timeline(frames, type, 0, valueCount, inFloats, owner);
}

// A frame's "vertices" from its "offset" on, scaled, into the `count` values at `out`; those past the end are
// dropped and the others left as they are.
void Parse::readOffsetVertices(const Value& frame, float* out, std::size_t count) const {
    // A negative start is read as 0. With offset 4, the vertices 1 and 2 and a scale of 1, out[4]
    // becomes 1 and out[5] becomes 2. Callers fill the buffer with zeros beforehand, so points a
    // frame does not list have no offset.
    const int offset = std::max(integer(frame, "offset", 0), 0);
    if (const Value* vertices = arrayMember(frame, "vertices")) {
        for (rapidjson::SizeType i = 0; i < vertices->Size(); ++i) {
            const std::size_t at = static_cast<std::size_t>(offset) + i;
            if (at < count) {
                out[at] = numberAt(*vertices, i) * _scale;
            }
        }
    }
}

TimelineData* Parse::timelineFromArrays(TimelineType type, unsigned offset, const std::string& owner) {
    // A local object that only carries type and offset to readHeader. Nothing is borrowed from the
    // pool until the header has been accepted.
    TimelineData probe;
    probe.type = type;
    probe.offset = offset;
    timeline::Header header;
    // Display, colour and draw order values lie in the int array, others in the float array, as in
    // the timelines built from JSON.
    const bool inFloats = type != TimelineType::SlotDisplay && type != TimelineType::SlotColor &&
                          type != TimelineType::ZOrder;
    // The fewest values per frame a reader of that type needs: 1 for a display index, 8 for a
    // colour, 2 for an x, y pair. Deform and draw order get 0 because their count depends on the
    // mesh or the slots; binaryZOrderTimeline compares the latter itself.
    const unsigned needed = type == TimelineType::SlotDisplay ? 1 : type == TimelineType::SlotColor ? 8
                            : type == TimelineType::SlotDeform || type == TimelineType::ZOrder ? 0
                            : type == TimelineType::AnimationTime || type == TimelineType::AnimationWeight ? 1 : 2;
    if (!timeline::readHeader(*_data, probe, inFloats, header) || header.valueCount < needed) {
        logError("A timeline of '" + owner + "' lies past the data's arrays; timeline skipped.");
        return nullptr;
    }
    TimelineData* result = BaseObject::borrowObject<TimelineData>();
    result->type = type;
    result->offset = offset;
    return result;
}

void Parse::eventFrames(const Value& raw, AnimationData& animationData) {
    const Value* frames = arrayMember(raw, "frame");
    if (frames == nullptr) {
        return;
    }
    // The running start of the frames. Durations count for frames without events too: after frames
    // of 10 and 5, the third starts at 15, whether or not the first two hold something.
    unsigned position = 0;
    for (const Value& frame : frames->GetArray()) {
        ActionFrame actionFrame;
        actionFrame.frameStart = position;
        // Adds one action to the frame at hand. Bone, slot and custom values are taken from the
        // entry the event was read from, which is the event object itself or, for the short forms,
        // the whole frame.
        auto addEvent = [&](ActionType type, const std::string& name, const Value* source) {
            ActionData* action = BaseObject::borrowObject<ActionData>();
            action->type = type;
            action->name = name;
            if (source != nullptr) {
                action->bone = _armature->getBone(string(*source, "bone"));
                action->slot = _armature->getSlot(string(*source, "slot"));
                action->data = readUserData(*source);
            }
            actionFrame.actions.push_back(action);
        };
        if (const Value* events = arrayMember(frame, "events")) {
            for (const Value& event : events->GetArray()) {
                const std::string type = string(event, "type");
                // The type may be a word or a number: "sound" or 11 gives a sound event, and
                // everything else, including a missing type, a frame event.
                addEvent(type == "sound" || integer(event, "type", 10) == 11 ? ActionType::Sound : ActionType::Frame,
                         string(event, "name"), &event);
            }
        }
        // The short forms put a single name on the frame itself. They add to the "events" list and
        // do not replace it, so a frame with a list, an "event" and a "sound" yields the actions
        // of all three, in that order.
        const std::string eventName = string(frame, "event");
        if (!eventName.empty()) {
            addEvent(ActionType::Frame, eventName, &frame);
        }
        const std::string soundName = string(frame, "sound");
        if (!soundName.empty()) {
            addEvent(ActionType::Sound, soundName, &frame);
        }
        // Frames without actions are not stored, which is why each ActionFrame carries its own
        // start.
        if (!actionFrame.actions.empty()) {
            animationData.actionFrames.push_back(std::move(actionFrame));
        }
        position += static_cast<unsigned>(std::max(integer(frame, "duration", 1), 0));
    }
}

// Reads one animation. Since its timelines are checked against the armature's bones, slots and
// meshes, it can run only after those are complete. A timeline that is refused is left out, and
// the animation is still added with the others.
void Parse::animation(const Value& raw) {
    AnimationData* animationData = BaseObject::borrowObject<AnimationData>();
    animationData->name = string(raw, "name", "default");
    // An animation lasts at least one frame, so its duration in seconds is above 0 even when the
    // data says 0.
    const long long frameCount = std::max(frameDuration(raw), 1LL);
    if (frameCount > kMaxFramePosition) {
        logError("Animation '" + animationData->name + "' is " + std::to_string(frameCount) +
                 " frames long, past the limit of " + std::to_string(kMaxFramePosition) + " frames; animation skipped.");
        animationData->returnToPool();
        return;
    }
    // Kept for the error lines of timeline(), which has no access to the animation itself.
    _animationName = animationData->name;
    animationData->frameCount = static_cast<unsigned>(frameCount);
    animationData->playTimes = static_cast<unsigned>(std::max(integer(raw, "playTimes", 1), 0));
    // Seconds, from frames and the armature's rate: 30 frames at 24 per second last 1.25.
    animationData->duration = static_cast<float>(animationData->frameCount) / static_cast<float>(_armature->frameRate);
    animationData->fadeInTime = std::max(number(raw, "fadeInTime", 0.0f), 0.0f);
    animationData->scale = number(raw, "scale", 1.0f);
    if (animationData->scale <= 0.0f) {
        animationData->scale = 1.0f;
    }

    // Binary data lists its timelines as offsets, JSON data as key frames. Both kinds use the same
    // member names, "bone" and "slot", with different contents, so one form cannot be read by the
    // other's methods.
    if (_binary) {
        binaryTimelines(raw, "bone", TimelineOwner::Bone, *animationData);
        binaryTimelines(raw, "slot", TimelineOwner::Slot, *animationData);
        binaryTimelines(raw, "timeline", TimelineOwner::State, *animationData);
        binaryZOrderTimeline(raw, *animationData);
    } else {
        if (const Value* bones = arrayMember(raw, "bone")) {
            for (const Value& entry : bones->GetArray()) {
                boneTimelines(entry, *animationData);
            }
        }
        if (const Value* slots = arrayMember(raw, "slot")) {
            for (const Value& entry : slots->GetArray()) {
                slotTimelines(entry, *animationData);
            }
        }
        zOrderTimeline(raw, *animationData);
        surfaceTimelines(raw, *animationData);
        stateTimelines(raw, *animationData);
        // Deform entries may stand under either key. Both are read, with the same method and in
        // this order.
        for (const char* key : {"deform", "ffd"}) {
            if (const Value* deforms = arrayMember(raw, key)) {
                for (const Value& entry : deforms->GetArray()) {
                    deformTimeline(entry, *animationData);
                }
            }
        }
    }
    // Events are key frames in the JSON of both forms, so this step is shared.
    eventFrames(raw, *animationData);
    _armature->addAnimation(animationData);
}

void Parse::addTimeline(AnimationData& animation, TimelineOwner owner, const std::string& name, TimelineData* timeline) {
    if (owner == TimelineOwner::Bone) {
        animation.addBoneTimeline(name, timeline);
    } else if (owner == TimelineOwner::Slot) {
        animation.addSlotTimeline(name, timeline);
    } else {
        animation.addAnimationTimeline(name, timeline);
    }
}

// Each entry names its owner and lists (type, offset) pairs of timelines kept in the binary arrays.
void Parse::binaryTimelines(const Value& raw, const char* key, TimelineOwner owner, AnimationData& animation) {
    const Value* list = arrayMember(raw, key);
    if (list == nullptr) {
        return;
    }
    for (const Value& entry : list->GetArray()) {
        const std::string name = string(entry, "name");
        const Value* pairs = arrayMember(entry, "timeline");
        if (pairs == nullptr) {
            continue;
        }
        for (rapidjson::SizeType i = 0; i + 1 < pairs->Size(); i += 2) {
            const int type = toInt(numberAt(*pairs, i));
            const float offset = numberAt(*pairs, i + 1);
            // Lists the type numbers accepted for each kind of owner, so that the cast to
            // TimelineType below gets no other number and a slot timeline cannot be filed under a
            // bone. A pair that fails is skipped and the next one still read.
            const bool known = owner == TimelineOwner::Bone   ? ((type >= 11 && type <= 13) || type == 50)
                               : owner == TimelineOwner::Slot ? (type >= 20 && type <= 22)
                                                              : (type == 40 || type == 41);
            if (!known || !(offset >= 0.0f && offset < 65536.0f)) {
                logError("Animation '" + animation.name + "' has a damaged timeline of '" + name + "'; timeline skipped.");
                continue;
            }
            TimelineData* timelineData =
                timelineFromArrays(static_cast<TimelineType>(type), static_cast<unsigned>(offset), name);
            if (timelineData != nullptr) {
                addTimeline(animation, owner, name, timelineData);
            }
        }
    }
}

void Parse::binaryZOrderTimeline(const Value& raw, AnimationData& animation) {
    // A missing draw order reads as -1, and the method returns without an error line, as
    // animations need not have one.
    const float zOrder = number(raw, "zOrder", -1.0f);
    if (!(zOrder >= 0.0f && zOrder < 65536.0f)) {
        return;
    }
    TimelineData* t = timelineFromArrays(TimelineType::ZOrder, static_cast<unsigned>(zOrder), animation.name);
    if (t != nullptr) {
        timeline::Header header;
        // Reads the header a second time to get its value count. timelineFromArrays has already
        // accepted the same offset with the same array, so the result needs no check.
        timeline::readHeader(*_data, *t, false, header);
        // A frame holds one draw position per slot, so a different count cannot belong to this
        // armature.
        if (header.valueCount != _armature->sortedSlots.size()) {
            logError("Animation '" + animation.name + "' has a draw order that does not fit its slots; timeline skipped.");
            t->returnToPool();
            t = nullptr;
        }
    }
    animation.zOrderTimeline = t;
}

void Parse::boneTimelines(const Value& entry, AnimationData& animation) {
    const std::string name = string(entry, "name");
    if (_armature->getBone(name) == nullptr) {
        logError("Animation '" + animation.name + "' names a missing bone '" + name + "'.");
        return;
    }
    // Translation and scale frames are (x, y) pairs; translation is scaled with the data, scale is not.
    const auto pairs = [&](const char* key, TimelineType type, float missing, float scale) {
        const Value* frames = arrayMember(entry, key);
        if (frames == nullptr) {
            return;
        }
        TimelineData* t = framesTimeline(*frames, type, 2, true, name, [&](const Value& frame) {
            // The value for a missing coordinate is the neutral one of the timeline: 0 for a
            // translation, 1 for a scale.
            _frameValues.push_back(number(frame, "x", missing) * scale);
            _frameValues.push_back(number(frame, "y", missing) * scale);
        });
        if (t != nullptr) {
            animation.addBoneTimeline(name, t);
        }
    };
    pairs("translateFrame", TimelineType::BoneTranslate, 0.0f, _scale);
    if (const Value* frames = arrayMember(entry, "rotateFrame")) {
        // State carried from frame to frame by the callback. The first angle is taken as it
        // stands, and later ones are set relative to the accumulated angle before them: 350
        // degrees after 0 becomes -10. Without this, the tween would turn nearly a full circle the
        // other way.
        float previous = 0.0f;
        int clockwise = 0;
        bool first = true;
        TimelineData* t = framesTimeline(*frames, TimelineType::BoneRotate, 2, true, name, [&](const Value& frame) {
            float rotation = number(frame, "rotate", 0.0f) * Transform::DEG_RAD;
            if (!first) {
                rotation = accumulateRotation(previous, rotation, clockwise);
            }
            // A frame's turns apply to its tween, towards the next frame.
            clockwise = integer(frame, "clockwise", 0);
            first = false;
            previous = rotation;
            _frameValues.push_back(rotation);
            _frameValues.push_back(number(frame, "skew", 0.0f) * Transform::DEG_RAD);
        });
        if (t != nullptr) {
            animation.addBoneTimeline(name, t);
        }
    }
    pairs("scaleFrame", TimelineType::BoneScale, 1.0f, 1.0f);
    // Read in addition to the separate lists, so an entry that has both forms adds timelines from
    // both.
    if (const Value* frames = arrayMember(entry, "frame")) {
        legacyBoneTimelines(*frames, name, animation);
    }
}

// The earlier 5.x form: one list of whole transforms, read as the three timelines.
void Parse::legacyBoneTimelines(const Value& frames, const std::string& name, AnimationData& animation) {
    // The transforms are worked out in one pass, because each rotation builds on the one before
    // it. The timelines are then written from this list.
    std::vector<Transform> poses;
    float previous = 0.0f;
    int turns = 0;
    for (const Value& frame : frames.GetArray()) {
        Transform pose;
        if (const Value* transform = member(frame, "transform")) {
            readTransform(*transform, pose, _scale);
        }
        // The first pose has no predecessor and keeps its normalised rotation. For the others,
        // "tweenRotate" of the frame before gives the turns, since it describes the tween that
        // leads up to this one.
        if (!poses.empty()) {
            pose.rotation = accumulateRotation(previous, pose.rotation, turns);
        }
        turns = integer(frame, "tweenRotate", 0);
        previous = pose.rotation;
        poses.push_back(pose);
    }
    const std::pair<TimelineType, int> parts[] = {
        {TimelineType::BoneTranslate, 0}, {TimelineType::BoneRotate, 1}, {TimelineType::BoneScale, 2}};
    for (const auto& [type, part] : parts) {
        // The same frames are laid out three times with different values, x and y, rotation and
        // skew, then the two scales. Their positions and easings are repeated in each timeline.
        // timeline() is called directly because the values come from poses and not from the
        // frames.
        _frameValues.clear();
        for (const Transform& pose : poses) {
            _frameValues.push_back(part == 0 ? pose.x : part == 1 ? pose.rotation : pose.scaleX);
            _frameValues.push_back(part == 0 ? pose.y : part == 1 ? pose.skew : pose.scaleY);
        }
        if (TimelineData* t = timeline(frames, type, 0, 2, true, name)) {
            animation.addBoneTimeline(name, t);
        }
    }
}

// A colour frame's eight values: the multipliers in percent, then the offsets.
void Parse::pushColorValues(const ColorTransform& color) {
    // Reverses the division by 100 in readColor. timeline() rounds these values to whole numbers,
    // so 0.5 has to go in as 50; as a fraction it could only become 0 or 1.
    const float values[8] = {color.alphaMultiplier * 100.0f, color.redMultiplier * 100.0f,
                             color.greenMultiplier * 100.0f, color.blueMultiplier * 100.0f,
                             static_cast<float>(color.alphaOffset), static_cast<float>(color.redOffset),
                             static_cast<float>(color.greenOffset), static_cast<float>(color.blueOffset)};
    _frameValues.insert(_frameValues.end(), values, values + 8);
}

void Parse::slotTimelines(const Value& entry, AnimationData& animation) {
    const std::string name = string(entry, "name");
    if (_armature->getSlot(name) == nullptr) {
        logError("Animation '" + animation.name + "' names a missing slot '" + name + "'.");
        return;
    }
    if (const Value* frames = arrayMember(entry, "displayFrame")) {
        TimelineData* t = framesTimeline(*frames, TimelineType::SlotDisplay, 1, false, name, [&](const Value& frame) {
            // The index is taken from "value", then from "displayIndex", then 0.
            _frameValues.push_back(static_cast<float>(integer(frame, "value", integer(frame, "displayIndex", 0))));
        });
        if (t != nullptr) {
            animation.addSlotTimeline(name, t);
        }
    }
    if (const Value* frames = arrayMember(entry, "colorFrame")) {
        TimelineData* t = framesTimeline(*frames, TimelineType::SlotColor, 8, false, name, [&](const Value& frame) {
            // A frame without a "value" still adds its eight numbers, those of a default
            // ColorTransform, because timeline() refuses a list that does not have a full set for
            // each key frame.
            ColorTransform color;
            if (const Value* value = member(frame, "value")) {
                readColor(*value, color);
            }
            pushColorValues(color);
        });
        if (t != nullptr) {
            animation.addSlotTimeline(name, t);
        }
    }
    if (const Value* frames = arrayMember(entry, "frame")) {
        legacySlotTimelines(*frames, name, animation);
    }
}

// The earlier 5.x form: display index and colour in one frame list.
void Parse::legacySlotTimelines(const Value& frames, const std::string& name, AnimationData& animation) {
    TimelineData* display = framesTimeline(frames, TimelineType::SlotDisplay, 1, false, name, [&](const Value& frame) {
        _frameValues.push_back(static_cast<float>(integer(frame, "displayIndex", 0)));
    });
    if (display != nullptr) {
        animation.addSlotTimeline(name, display);
    }
    _frameValues.clear();
    // A display timeline is made for these frames in either case, but a colour timeline only if at
    // least one frame has a colour. Frames without one then take the default colour, so that the
    // values stay in step with the key frames.
    bool coloured = false;
    for (const Value& frame : frames.GetArray()) {
        ColorTransform color;
        if (const Value* value = member(frame, "color")) {
            readColor(*value, color);
            coloured = true;
        }
        pushColorValues(color);
    }
    if (coloured) {
        if (TimelineData* t = timeline(frames, TimelineType::SlotColor, 0, 8, false, name)) {
            animation.addSlotTimeline(name, t);
        }
    }
}

// Draw order: each key frame lists (slot index, offset) moves from the data's order; the timeline keeps the
// resulting draw position of every slot.
void Parse::zOrderTimeline(const Value& raw, AnimationData& animation) {
    const Value* zOrder = member(raw, "zOrder");
    if (zOrder == nullptr) {
        return;
    }
    const Value* frames = arrayMember(*zOrder, "frame");
    const std::size_t slotCount = _armature->sortedSlots.size();
    // An animation without draw order frames, or an armature without slots, is left without a
    // timeline and without an error line; so is one with more than 1024 slots, as each key frame
    // stores a value for every slot.
    if (frames == nullptr || slotCount == 0 || slotCount > 1024) {
        return;
    }
    _frameValues.clear();
    std::vector<int> positions(slotCount);
    for (const Value& frame : frames->GetArray()) {
        // Each key frame starts again from the data's order, so moves do not add up from one frame
        // to the next.
        for (std::size_t i = 0; i < slotCount; ++i) {
            positions[i] = static_cast<int>(i);
        }
        const Value* moves = arrayMember(frame, "zOrder");
        // Fewer than two numbers mean no move. Moves that do not fit leave the positions in the
        // data's order, and the frame is kept, which holds the number of values in step with the
        // key frames.
        if (moves != nullptr && moves->Size() >= 2 && !drawPositions(*moves, positions)) {
            logError("Animation '" + animation.name + "' has a draw order that does not fit its slots.");
        }
        for (int position : positions) {
            _frameValues.push_back(static_cast<float>(position));
        }
    }
    animation.zOrderTimeline =
        timeline(*frames, TimelineType::ZOrder, 0, static_cast<unsigned>(slotCount), false, animation.name);
}

// The draw position of every slot after the moves; false (positions untouched) for moves that do not fit.
bool Parse::drawPositions(const Value& moves, std::vector<int>& positions) {
    // Puts the moved slots at their targets and fills the gaps with the others in their old order.
    // With 4 slots and the move (1, 2), slot 1 goes to place 3, and slots 0, 2 and 3 are
    // unchanged. Filled from the back, the order is 0, 2, 3, 1, so the positions by slot are 0, 3,
    // 1, 2.
    const std::size_t slotCount = positions.size();
    std::vector<int> order(slotCount, -1);  // slot index at each draw position
    std::vector<int> unchanged;
    std::size_t original = 0;
    for (rapidjson::SizeType i = 0; i + 1 < moves.Size(); i += 2) {
        const float slotIndex = numberAt(moves, i);
        const float offset = numberAt(moves, i + 1);
        // Slot indices have to rise from pair to pair, since original only moves forwards. A
        // repeated or smaller index is refused, as is one past the last slot.
        if (!(slotIndex >= static_cast<float>(original) && slotIndex < static_cast<float>(slotCount))) {
            return false;
        }
        while (original < static_cast<std::size_t>(slotIndex)) {
            unchanged.push_back(static_cast<int>(original++));
        }
        const float target = static_cast<float>(original) + offset;
        // The target must lie inside the list and must still be free; two slots at one place would
        // leave another slot without any.
        if (!(target >= 0.0f && target < static_cast<float>(slotCount)) || order[static_cast<std::size_t>(target)] != -1) {
            return false;
        }
        order[static_cast<std::size_t>(target)] = static_cast<int>(original++);
    }
    while (original < slotCount) {
        unchanged.push_back(static_cast<int>(original++));
    }
    // Goes backwards because unchanged is emptied from its end, which keeps those slots in their
    // relative order. There are as many of them as free places, one for every slot that was not
    // moved, so the list does not run out.
    for (std::size_t p = slotCount; p-- > 0;) {
        if (order[p] == -1) {
            order[p] = unchanged.back();
            unchanged.pop_back();
        }
    }
    // Turns the list round, from the slot at each place to the place of each slot, which is what
    // the timeline stores.
    for (std::size_t p = 0; p < slotCount; ++p) {
        positions[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
    }
    return true;
}

// Surface timelines: offsets of a surface's grid points, "offset" the first value a frame's "vertices" start at.
void Parse::surfaceTimelines(const Value& raw, AnimationData& animation) {
    const Value* surfaces = arrayMember(raw, "surface");
    if (surfaces == nullptr) {
        return;
    }
    for (const Value& entry : surfaces->GetArray()) {
        const std::string name = string(entry, "name");
        // The cast gives null for an unknown name and also for a plain bone, so a surface whose
        // grid was refused ends up here as a missing one.
        const auto* surfaceData = dynamic_cast<const SurfaceData*>(_armature->getBone(name));
        const Value* frames = arrayMember(entry, "frame");
        if (surfaceData == nullptr || frames == nullptr) {
            logError("Animation '" + animation.name + "' moves a missing surface '" + name + "'.");
            continue;
        }
        // Two values per grid point. A 100 by 100 grid has 20402 of them, so at most 205 such key
        // frames stay within kMaxTimelineValues, which is 4194304.
        const std::size_t count = surfaceData->vertices.size();
        // A few bytes of frames would otherwise ask for a full grid of values each.
        if (count * frames->Size() > kMaxTimelineValues) {
            logError("Animation '" + animation.name + "' moves the surface '" + name +
                     "' in more values than a timeline holds; timeline skipped.");
            continue;
        }
        TimelineData* t = framesTimeline(*frames, TimelineType::Surface, static_cast<unsigned>(count), true, name,
                                         [&](const Value& frame) {
            // Room for a whole grid is appended as zeros and then overwritten where the frame
            // lists points. The pointer is taken after the resize, which may move the values to
            // new memory.
            const std::size_t first = _frameValues.size();
            _frameValues.resize(first + count, 0.0f);
            readOffsetVertices(frame, _frameValues.data() + first, count);
        });
        if (t != nullptr) {
            animation.addBoneTimeline(name, t);
        }
    }
}

// Timelines that drive other animation states of the armature: 40 sets the named state's playhead (as a part of
// its length, 0..1), 41 its weight.
void Parse::stateTimelines(const Value& raw, AnimationData& animation) {
    const Value* list = arrayMember(raw, "timeline");
    if (list == nullptr) {
        return;
    }
    for (const Value& entry : list->GetArray()) {
        const int type = integer(entry, "type", -1);
        const std::string name = string(entry, "name");
        const Value* frames = arrayMember(entry, "frame");
        if ((type != 40 && type != 41) || name.empty() || frames == nullptr) {
            logError("Animation '" + animation.name + "' has a damaged timeline of '" + name + "'; timeline skipped.");
            continue;
        }
        // Refused because the animation would set its own playhead or weight while it is being
        // played.
        if (name == animation.name) {
            logError("Animation '" + animation.name + "' drives itself; timeline skipped.");
            continue;
        }
        const bool isTime = type == 40;
        TimelineData* t = framesTimeline(*frames, static_cast<TimelineType>(type), 1, true, name,
                                         [&](const Value& frame) {
            // A key without a value puts the playhead at the start, or gives the other state its
            // full weight.
            const float value = number(frame, "value", isTime ? 0.0f : 1.0f);
            _frameValues.push_back(std::isfinite(value) ? value : 0.0f);
        });
        if (t != nullptr) {
            animation.addAnimationTimeline(name, t);
        }
    }
}

void Parse::deformTimeline(const Value& entry, AnimationData& animation) {
    const std::string slotName = string(entry, "slot");
    const std::string meshName = string(entry, "name");
    // Finds the mesh by skin, slot and display name. That works because the skins are read before
    // the animations, and it is why displays need their names set.
    const MeshDisplayData* mesh = _armature->getMesh(string(entry, "skin"), slotName, meshName);
    const Value* frames = arrayMember(entry, "frame");
    if (mesh == nullptr || frames == nullptr) {
        logError("Animation '" + animation.name + "' deforms a missing mesh '" + meshName + "'.");
        return;
    }
    // The bind poses are not kept in the mesh itself, so they are taken from what writeMeshWeights
    // noted. A weighted mesh without such a note cannot be deformed here, as its offsets could not
    // be brought into the bones' spaces.
    const auto weighted = _weightedMeshes.find(mesh);
    if (mesh->vertices.weight != nullptr && weighted == _weightedMeshes.end()) {
        logError("Animation '" + animation.name + "' deforms the weighted mesh '" + meshName +
                 "' of another armature; timeline skipped.");
        return;
    }
    const unsigned vertexCount = static_cast<unsigned>(_data->intArray[mesh->vertices.offset + MESH_VERTEX_COUNT]);
    // Unweighted meshes take an offset per vertex; weighted ones one per vertex and bone, in the bone's bind space,
    // as their points are kept.
    const unsigned count = mesh->vertices.weight != nullptr ? mesh->vertices.weight->count * 2 : vertexCount * 2;
    // Not null exactly for weighted meshes; the check above has made sure that the entry exists
    // before it is used.
    const WeightedMesh* w = mesh->vertices.weight != nullptr ? &weighted->second : nullptr;
    std::vector<float> offsets;
    _frameValues.clear();
    for (const Value& frame : frames->GetArray()) {
        // Starts each frame from zeros, so nothing of the frame before stays for vertices this one
        // does not list.
        offsets.assign(static_cast<std::size_t>(vertexCount) * 2, 0.0f);
        readOffsetVertices(frame, offsets.data(), offsets.size());
        if (w == nullptr) {
            _frameValues.insert(_frameValues.end(), offsets.begin(), offsets.end());
        } else {
            pushBindSpaceOffsets(*w, offsets, vertexCount);
        }
    }
    // The mesh's offset serves as the timeline's target and tells which mesh of the slot the
    // values belong to. The count must match what the loop added: 8 values a frame for 4
    // unweighted vertices, or 6 for three vertex and bone pairs.
    if (TimelineData* t = timeline(*frames, TimelineType::SlotDeform, mesh->vertices.offset, count, true, slotName)) {
        animation.addSlotTimeline(slotName, t);
    }
}

// A weighted mesh's offsets (x, y per vertex, in the slot's space) as one offset per vertex and bone, in that
// bone's bind space.
void Parse::pushBindSpaceOffsets(const WeightedMesh& w, const std::vector<float>& offsets, unsigned vertexCount) {
    // Follows the same path as the points in writeMeshWeights, through the slot's pose and the
    // inverse of each bone's, and in the same order, so value pair n moves weighted point n. These
    // are offsets and not positions, hence the last argument true, which the calls there leave
    // out.
    for (unsigned v = 0; v < vertexCount && v < w.vertexBones.size(); ++v) {
        float dx = 0.0f, dy = 0.0f;
        w.slotPose.transformPoint(offsets[v * 2], offsets[v * 2 + 1], dx, dy, true);
        for (int bone : w.vertexBones[v]) {
            float lx = 0.0f, ly = 0.0f;
            w.inverseBindPoses[static_cast<std::size_t>(bone)].transformPoint(dx, dy, lx, ly, true);
            _frameValues.push_back(lx);
            _frameValues.push_back(ly);
        }
    }
}

}  // namespace

// One shared instance. It keeps the source name and the embedded atlases between calls, so the
// atlases of one parse have to be taken before the next parse clears them.
JSONDataParser* JSONDataParser::getInstance() {
    static JSONDataParser instance;
    return &instance;
}

DragonBonesData* JSONDataParser::parseDragonBonesData(const char* rawData, float scale) {
    // The length is measured only when there is text, as char_traits cannot take a null pointer.
    return rawData != nullptr ? parseDragonBonesData(rawData, std::char_traits<char>::length(rawData), scale) : nullptr;
}

DragonBonesData* JSONDataParser::parseDragonBonesData(const char* rawData, std::size_t length, float scale) {
    if (rawData == nullptr) {
        return nullptr;
    }
    return _parseDocument(rawData, length, scale, nullptr);
}

// The common part of both forms. For JSON, arrays is null and a new data object is borrowed; for
// binary data it is the object with the filled arrays, and passing it also switches Parse to
// reading offsets. This method takes charge of that object: it is either the result or returned to
// its pool, so the caller must not use it after a null.
DragonBonesData* JSONDataParser::_parseDocument(const char* json, std::size_t length, float scale,
                                                DragonBonesData* arrays) {
    // Cleared first, so that a parse refused here does not leave the atlases of the one before to
    // be taken as its own.
    _embeddedTextureAtlases.clear();
    rapidjson::Document document;
    const std::string refusal = jsonRefusal(document, json, length, "DragonBones data" + sourceSuffix(), true);
    if (!refusal.empty()) {
        logError(refusal);
        if (arrays != nullptr) {
            arrays->returnToPool();
        }
        return nullptr;
    }
    const Value* armatures = arrayMember(document, "armature");
    if (!document.IsObject() || armatures == nullptr) {
        logError("DragonBones data has no armature list.");
        if (arrays != nullptr) {
            arrays->returnToPool();
        }
        return nullptr;
    }
    // Zero, negative and NaN scales fail the first test and infinity the second; the data is then
    // read at its own size.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        scale = 1.0f;
    }
    DragonBonesData* data = arrays != nullptr ? arrays : BaseObject::borrowObject<DragonBonesData>();
    data->name = string(document, "name");
    data->version = string(document, "version");
    // Held at 1 or more, as armatures without a rate of their own take this one over and animation
    // lengths are divided by it.
    data->frameRate = static_cast<unsigned>(std::max(integer(document, "frameRate", 24), 1));
    data->userData = readUserData(document);
    Parse parse(data, scale, arrays != nullptr);
    for (const Value& entry : armatures->GetArray()) {
        // Entries that are not objects are passed over without an error line. The result of
        // armature() is not needed, since a repeated name does not stop the others from being
        // read.
        if (entry.IsObject()) {
            parse.armature(entry);
        }
    }
    // Child armatures are found by name once every armature of the data is there.
    for (auto& [name, armatureData] : data->armatures) {
        (void)name;
        for (auto& [skinName, skin] : armatureData->skins) {
            (void)skinName;
            for (auto& [slotName, displays] : skin->displays) {
                (void)slotName;
                for (DisplayData* display : displays) {
                    if (display != nullptr && display->type == DisplayType::Armature) {
                        auto* armatureDisplay = static_cast<ArmatureDisplayData*>(display);
                        armatureDisplay->armature = data->getArmature(display->path);
                        // A display that names its own armature gets no child, because the
                        // armature would otherwise contain itself.
                        if (armatureDisplay->armature == armatureData) {
                            armatureDisplay->armature = nullptr;
                        }
                    }
                }
            }
        }
    }
    if (const Value* atlases = member(document, "textureAtlas")) {
        // The values belong to the document, which ends with this method, so each atlas is written
        // back to text that can be parsed later by parseTextureAtlasData.
        auto keep = [this](const Value& atlas) {
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            atlas.Accept(writer);
            _embeddedTextureAtlases.emplace_back(text.GetString(), text.GetSize());
        };
        // The member may be a list of atlases or a single one.
        if (atlases->IsArray()) {
            for (const Value& atlas : atlases->GetArray()) {
                keep(atlas);
            }
        } else {
            keep(*atlases);
        }
    }
    return data;
}

std::vector<std::string> JSONDataParser::takeEmbeddedTextureAtlases() {
    std::vector<std::string> result;
    // The swap leaves the member empty without copying the texts, so a second call gives an empty
    // list until another parse fills it.
    result.swap(_embeddedTextureAtlases);
    return result;
}

bool JSONDataParser::parseTextureAtlasData(const char* rawData, TextureAtlasData& textureAtlasData, float scale) {
    return rawData != nullptr &&
           parseTextureAtlasData(rawData, std::char_traits<char>::length(rawData), textureAtlasData, scale);
}

// All the refusals come before the first field is written, so an atlas for which this returns
// false is left as it was. After that point bad entries are skipped or read with defaults, and the
// result is true.
bool JSONDataParser::parseTextureAtlasData(const char* rawData, std::size_t length, TextureAtlasData& textureAtlasData,
                                           float scale) {
    if (rawData == nullptr) {
        return false;
    }
    rapidjson::Document document;
    const std::string refusal = jsonRefusal(document, rawData, length, "Texture atlas data" + sourceSuffix(), false);
    if (!refusal.empty()) {
        logError(refusal);
        return false;
    }
    const Value* textures = arrayMember(document, "SubTexture");
    if (!document.IsObject() || textures == nullptr) {
        logError("Texture atlas data has no SubTexture list.");
        return false;
    }
    // The name the atlas already has is kept when the JSON gives none. The image path has no such
    // fallback and becomes empty.
    textureAtlasData.name = string(document, "name", textureAtlasData.name);
    textureAtlasData.imagePath = string(document, "imagePath");
    textureAtlasData.width = static_cast<unsigned>(std::max(integer(document, "width", 0), 0));
    textureAtlasData.height = static_cast<unsigned>(std::max(integer(document, "height", 0), 0));
    // A scale in the JSON takes precedence over the argument, which is used only when the JSON has
    // none. If neither is above 0 the scale is 1.
    textureAtlasData.scale = number(document, "scale", scale > 0.0f ? scale : 1.0f);
    if (!(textureAtlasData.scale > 0.0f)) {
        textureAtlasData.scale = 1.0f;
    }
    for (const Value& entry : textures->GetArray()) {
        if (!entry.IsObject()) {
            continue;
        }
        // Made by the atlas because engines override createTexture with a kind of their own;
        // borrowing a plain TextureData here would bypass that.
        TextureData* texture = textureAtlasData.createTexture();
        texture->name = string(entry, "name");
        texture->rotated = boolean(entry, "rotated", false);
        texture->region.x = number(entry, "x", 0.0f);
        texture->region.y = number(entry, "y", 0.0f);
        texture->region.width = std::max(number(entry, "width", 0.0f), 0.0f);
        texture->region.height = std::max(number(entry, "height", 0.0f), 0.0f);
        const float frameWidth = number(entry, "frameWidth", -1.0f);
        const float frameHeight = number(entry, "frameHeight", -1.0f);
        // Missing sizes read as -1, so a frame is set only when both are given and above 0.
        // Without one the region counts as untrimmed. setFrame hands the new rectangle over to the
        // texture, which deletes it.
        if (frameWidth > 0.0f && frameHeight > 0.0f) {
            Rectangle* frame = TextureData::createRectangle();
            frame->x = number(entry, "frameX", 0.0f);
            frame->y = number(entry, "frameY", 0.0f);
            frame->width = frameWidth;
            frame->height = frameHeight;
            texture->setFrame(frame);
        }
        // Comes last, as addTexture files the texture under its name. The pointer must not be used
        // afterwards: if the name is taken, the texture has gone back to its pool.
        textureAtlasData.addTexture(texture);
    }
    return true;
}

}  // namespace dragonBones
