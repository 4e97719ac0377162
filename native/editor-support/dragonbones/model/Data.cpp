/*
 * Implements how skeleton, animation, display and texture data are filled, looked up and emptied.
 * Bones, slots, skins, animations, armatures and textures come in through enterByName, which
 * admits one object per name and map. They leave through their owner's _onClear, which returns
 * them to their pools, empties the references and restores the defaults, so that clearing again
 * finds nothing left to release. sortBones and the two cacheFrames methods work on what has been
 * added by then, so they belong after the loading.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "editor-support/dragonbones/model/AnimationData.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/dragonbones/model/UserData.h"

namespace dragonBones {

namespace {

// Returns the objects of an owning list to their pools, stepping over null entries. The list is
// emptied at the end, so a second clear cannot return them twice.
template <class T>
void returnAll(std::vector<T*>& objects) {
    for (T* object : objects) {
        if (object != nullptr) {
            object->returnToPool();
        }
    }
    objects.clear();
}

// Enters `value` under its name. A null value or a name already taken is logged as "Same <kind>: <name>", the
// object goes back to its pool and the answer is false.
template <class T>
bool enterByName(std::map<std::string, T*>& byName, T* value, const char* kind) {
    // The null test has to come first, as the lookup reads the object's name.
    if (value == nullptr || byName.count(value->name) != 0) {
        logError(std::string("Same ") + kind + ": " + (value != nullptr ? value->name : std::string()));
        if (value != nullptr) {
            value->returnToPool();
        }
        return false;
    }
    // The key is a copy of the name as it is now; renaming the object later leaves it filed under
    // the old name.
    byName[value->name] = value;
    return true;
}

// Enters `value` as above, as one of `parent`'s.
template <class T, class P>
bool enterByName(std::map<std::string, T*>& byName, T* value, const char* kind, P* parent) {
    if (!enterByName(byName, value, kind)) {
        return false;
    }
    // Set only after a successful entry, since a rejected object is already back in its pool and
    // must not be written to.
    value->parent = parent;
    return true;
}

// The object entered under `name`, or null.
template <class T>
T* foundByName(const std::map<std::string, T*>& byName, const std::string& name) {
    const auto it = byName.find(name);
    return it != byName.end() ? it->second : nullptr;
}

template <class K, class T>
void returnAll(std::map<K, T*>& objects) {
    for (auto& entry : objects) {
        if (entry.second != nullptr) {
            entry.second->returnToPool();
        }
    }
    objects.clear();
}

// Takes the pointer by reference so that the owner's field is null once the object is back in its
// pool.
void returnUserData(UserData*& value) {
    if (value != nullptr) {
        value->returnToPool();
        value = nullptr;
    }
}

}  // namespace

// One object shared by the slots whose color points at it, so a write through one of them shows in
// the others.
ColorTransform SlotData::DEFAULT_COLOR;

void VerticesData::clear() {
    // A shared weight belongs to the VerticesData it was taken from, and returning it here as well
    // would put it in the pool twice. The test has to come before isShared is reset.
    if (!isShared && weight != nullptr) {
        weight->returnToPool();
    }
    isShared = false;
    inheritDeform = false;
    offset = 0;
    data = nullptr;
    weight = nullptr;
}

// Copies the pointers, not what they point to: the source keeps ownership of the weight and must
// not be cleared while this is in use. inheritDeform stays as it was.
void VerticesData::shareFrom(const VerticesData& value) {
    isShared = true;
    offset = value.offset;
    weight = value.weight;
    data = value.data;
}

void ArmatureDisplayData::_onClear() {
    // The base method sets type to Image, so it has to run before type is set to Armature.
    DisplayData::_onClear();
    type = DisplayType::Armature;
    for (ActionData* action : actions) {
        action->returnToPool();
    }
    actions.clear();
    inheritAnimation = true;
    armature = nullptr;
}

bool BoundingBoxData::containsPoint(float x, float y) const {
    switch (type) {
        case BoundingBoxType::Rectangle:
            // The edges count as inside: with a width of 100, x = 50 is in and x = 51 is out.
            return std::fabs(x) <= width * 0.5f && std::fabs(y) <= height * 0.5f;
        case BoundingBoxType::Ellipse: {
            // A flat ellipse contains nothing, and leaving here keeps the divisions below from
            // dividing by 0.
            if (width <= 0.0f || height <= 0.0f) {
                return false;
            }
            const float nx = x / (width * 0.5f);
            const float ny = y / (height * 0.5f);
            // The point is scaled to a unit circle: in an ellipse of 100 x 50, (30, 15) becomes
            // (0.6, 0.6), and 0.36 + 0.36 = 0.72 is inside.
            return nx * nx + ny * ny <= 1.0f;
        }
        case BoundingBoxType::Polygon: {
            // Even-odd rule over the polygon's edges.
            bool inside = false;
            const std::size_t count = vertices.size() / 2;
            // j trails i and starts at the last vertex, so the closing edge is tested too. With no
            // vertices count - 1 wraps round, but the loop body never runs.
            for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
                const float xi = vertices[i * 2], yi = vertices[i * 2 + 1];
                const float xj = vertices[j * 2], yj = vertices[j * 2 + 1];
                // An edge counts if its ends lie on different sides of y, which also rules out a
                // division by 0, and if it crosses to the right of x. For the edge (10, 0) to (10,
                // 10) and the point (5, 5), 5 < 10 flips the answer.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                    inside = !inside;
                }
            }
            return inside;
        }
    }
    return false;
}

void BoneData::_onClear() {
    returnUserData(userData);
    inheritTranslation = inheritRotation = inheritScale = inheritReflection = true;
    length = 0.0f;
    name.clear();
    transform.identity();
    parent = nullptr;
}

void SlotData::_onClear() {
    returnUserData(userData);
    // DEFAULT_COLOR is a static object and must not be deleted; any other colour is the slot's
    // own.
    if (color != nullptr && color != &DEFAULT_COLOR) {
        delete color;
    }
    blendMode = BlendMode::Normal;
    displayIndex = 0;
    zOrder = 0;
    name.clear();
    parent = nullptr;
    color = nullptr;
}

void SkinData::_onClear() {
    for (auto& entry : displays) {
        for (DisplayData* display : entry.second) {
            if (display != nullptr) {
                display->returnToPool();
            }
        }
    }
    displays.clear();
    name.clear();
    parent = nullptr;
}

void SkinData::addDisplay(const std::string& slotName, DisplayData* value) {
    if (value != nullptr) {
        value->parent = this;
    }
    // The slot's list is created on first use. A null value is stored as well and takes up an
    // index.
    displays[slotName].push_back(value);
}

DisplayData* SkinData::getDisplay(const std::string& slotName, const std::string& displayName) const {
    const auto it = displays.find(slotName);
    if (it == displays.end()) {
        return nullptr;
    }
    for (DisplayData* display : it->second) {
        // Null entries are stepped over, and of several displays with one name the first wins.
        if (display != nullptr && display->name == displayName) {
            return display;
        }
    }
    return nullptr;
}

std::vector<DisplayData*>* SkinData::getDisplays(const std::string& slotName) {
    const auto it = displays.find(slotName);
    // Map elements do not move, so the pointer stays good while other slots are added, until the
    // skin is cleared.
    return it != displays.end() ? &it->second : nullptr;
}

void ArmatureData::_onClear() {
    returnAll(defaultActions);
    returnAll(actions);
    returnAll(bones);
    returnAll(slots);
    returnAll(skins);
    returnAll(animations);
    returnAll(constraints);
    returnUserData(userData);
    type = ArmatureType::Armature;
    frameRate = 0;
    cacheFrameRate = 0;
    scale = 1.0f;
    name.clear();
    aabb.clear();
    animationNames.clear();
    sortedBones.clear();
    sortedSlots.clear();
    defaultSkin = nullptr;
    defaultAnimation = nullptr;
    parent = nullptr;
}

void ArmatureData::sortBones() {
    // A stable topological order, the one repeated passes over the data would give, each appending in data order
    // the bones whose parent is placed already (earlier in the same pass included). A bone's pass is its parent's
    // when the parent comes before it in data order, else the one after; bones whose parent lies outside the
    // armature or on a cycle are never placed and follow in data order. Passes are found per bone up its chain
    // and remembered, so that a long chain in any order costs linear time.
    const std::size_t count = sortedBones.size();
    // The largest value there is, so bones that cannot be placed sort behind all the others.
    constexpr std::size_t UNPLACED = static_cast<std::size_t>(-1);
    std::unordered_map<const BoneData*, std::size_t> position;
    position.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // These indices keep meaning the data order throughout, as sortedBones is only replaced at
        // the end.
        position.emplace(sortedBones[i], i);
    }
    enum class Mark : unsigned char { Unseen, OnPath, Done };
    std::vector<Mark> marks(count, Mark::Unseen);
    std::vector<std::size_t> pass(count, 0);
    std::vector<std::size_t> path;
    // For the data order C, P, R, with R the root, P its child and C the child of P, the path from
    // C is 0, 1, 2. Going down, R gets pass 0, P gets 1 because R comes after it, and C gets 2,
    // which sorts to R, P, C. In the order R, P, C all three get pass 0 and stay put.
    for (std::size_t start = 0; start < count; ++start) {
        path.clear();
        std::size_t at = start;
        // Up the chain to a root, a bone already done, or a dead end (a parent outside or a cycle).
        std::size_t known = UNPLACED;
        while (marks[at] == Mark::Unseen) {
            marks[at] = Mark::OnPath;
            path.push_back(at);
            const BoneData* parent = sortedBones[at]->parent;
            if (parent == nullptr) {
                known = 0;
                break;
            }
            const auto found = position.find(parent);
            // OnPath means that the chain has met itself, as with a bone that is its own parent;
            // known then stays UNPLACED for the whole path.
            if (found == position.end() || marks[found->second] == Mark::OnPath) {
                break;
            }
            at = found->second;
        }
        // The chain has joined one worked out earlier and carries on from that bone's pass, which
        // may itself be UNPLACED.
        if (marks[at] == Mark::Done) {
            known = pass[at];
        }
        // Down again: a root takes pass 0, every child its parent's pass, one later when it comes first.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const std::size_t bone = *it;
            const BoneData* parent = sortedBones[bone]->parent;
            if (parent == nullptr) {
                pass[bone] = 0;
            } else if (known == UNPLACED || it == path.rbegin()) {
                // UNPLACED is handed down unchanged, since adding 1 would wrap it to 0 and move
                // the bone to the front.
                pass[bone] = known == UNPLACED ? UNPLACED : known + (position[parent] > bone ? 1 : 0);
            } else {
                // The path was filled from child to parent and is read backwards, so *(it - 1) is
                // this bone's parent, whose pass is already set.
                pass[bone] = pass[*(it - 1)] == UNPLACED ? UNPLACED : pass[*(it - 1)] + (*(it - 1) > bone ? 1 : 0);
            }
            marks[bone] = Mark::Done;
        }
    }
    std::vector<BoneData*> sorted = sortedBones;
    // Parent and child often share a pass, so the sort has to be stable: otherwise the child could
    // end up before its parent.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const BoneData* a, const BoneData* b) {
        return pass[position[a]] < pass[position[b]];
    });
    sortedBones.swap(sorted);
}

void ArmatureData::cacheFrames(unsigned value) {
    // Once a rate is set, later calls change nothing, even with another rate. An animation added
    // afterwards gets no tables from here.
    if (cacheFrameRate > 0) {
        return;
    }
    cacheFrameRate = value;
    for (auto& entry : animations) {
        entry.second->cacheFrames(static_cast<float>(cacheFrameRate));
    }
}

void ArmatureData::addBone(BoneData* value) {
    if (!enterByName(bones, value, "bone")) {
        return;
    }
    // Appended in data order, so a child may stand before its parent until sortBones runs.
    sortedBones.push_back(value);
}

void ArmatureData::addSlot(SlotData* value) {
    if (!enterByName(slots, value, "slot")) {
        return;
    }
    sortedSlots.push_back(value);
}

void ArmatureData::addSkin(SkinData* value) {
    if (!enterByName(skins, value, "skin", this)) {
        return;
    }
    // The first skin serves as the default until one named "default" arrives: after "a", "default"
    // and "b", the second is the default.
    if (defaultSkin == nullptr) {
        defaultSkin = value;
    }
    if (value->name == "default") {
        defaultSkin = value;
    }
}

void ArmatureData::addAnimation(AnimationData* value) {
    if (!enterByName(animations, value, "animation", this)) {
        return;
    }
    animationNames.push_back(value->name);
    if (defaultAnimation == nullptr) {
        defaultAnimation = value;
    }
}

void ArmatureData::addConstraint(ConstraintData* value) {
    // The index the constraint is about to take, so order counts from 0. The value must not be
    // null, as it is written to before it is stored.
    value->order = static_cast<int>(constraints.size());
    constraints.push_back(value);
}

void ArmatureData::addAction(ActionData* value, bool isDefault) {
    (isDefault ? defaultActions : actions).push_back(value);
}

BoneData* ArmatureData::getBone(const std::string& boneName) const {
    return foundByName(bones, boneName);
}

SlotData* ArmatureData::getSlot(const std::string& slotName) const {
    return foundByName(slots, slotName);
}

SkinData* ArmatureData::getSkin(const std::string& skinName) const {
    // An empty name asks for the default skin, which is null while there is none.
    if (skinName.empty()) {
        return defaultSkin;
    }
    return foundByName(skins, skinName);
}

MeshDisplayData* ArmatureData::getMesh(const std::string& skinName, const std::string& slotName,
                                       const std::string& meshName) const {
    SkinData* skin = getSkin(skinName);
    if (skin == nullptr) {
        return nullptr;
    }
    DisplayData* display = skin->getDisplay(slotName, meshName);
    // The type is checked before the cast, so an image found first under the mesh's name gives
    // null.
    return display != nullptr && display->type == DisplayType::Mesh ? static_cast<MeshDisplayData*>(display) : nullptr;
}

AnimationData* ArmatureData::getAnimation(const std::string& animationName) const {
    return foundByName(animations, animationName);
}

int ArmatureData::getBoneIndex(const BoneData* bone) const {
    // A linear search, whose result holds until sortBones reorders the list.
    const auto it = std::find(sortedBones.begin(), sortedBones.end(), bone);
    return it != sortedBones.end() ? static_cast<int>(it - sortedBones.begin()) : -1;
}

void AnimationData::_onClear() {
    // returnAll empties the lists inside the map; the entries themselves go with the clear() calls
    // below.
    for (auto& entry : boneTimelines) {
        returnAll(entry.second);
    }
    for (auto& entry : slotTimelines) {
        returnAll(entry.second);
    }
    for (auto& entry : animationTimelines) {
        returnAll(entry.second);
    }
    for (auto& frame : actionFrames) {
        returnAll(frame.actions);
    }
    // This timeline is held by its own pointer, outside the three maps, so it has to be returned
    // separately.
    if (zOrderTimeline != nullptr) {
        zOrderTimeline->returnToPool();
    }
    frameCount = 0;
    playTimes = 1;
    duration = 0.0f;
    scale = 1.0f;
    fadeInTime = 0.0f;
    cacheFrameRate = 0.0f;
    name.clear();
    cachedFrames.clear();
    boneTimelines.clear();
    slotTimelines.clear();
    animationTimelines.clear();
    boneCachedFrameIndices.clear();
    slotCachedFrameIndices.clear();
    actionFrames.clear();
    zOrderTimeline = nullptr;
    parent = nullptr;
}

void AnimationData::cacheFrames(float frameRate) {
    if (cacheFrameRate > 0.0f) {
        return;
    }
    // Rounded up and at least 1, so the rate is above 0 afterwards and the test above stops a
    // second build.
    cacheFrameRate = std::max(std::ceil(frameRate * scale), 1.0f);
    // One entry more than the frames, for the end position: 24 frames a second over 0.5 seconds
    // gives 12 + 1 = 13.
    const auto cacheFrameCount = static_cast<std::size_t>(std::ceil(cacheFrameRate * duration)) + 1;
    cachedFrames.assign(cacheFrameCount, false);
    for (const auto& entry : boneTimelines) {
        // Entries start at -1, which is no valid index. Only bones with timelines get a table, so
        // the timelines have to be added first.
        boneCachedFrameIndices[entry.first].assign(cacheFrameCount, -1);
    }
    for (const auto& entry : slotTimelines) {
        slotCachedFrameIndices[entry.first].assign(cacheFrameCount, -1);
    }
}

// Takes ownership, which ends in _onClear. One bone can have several timelines, kept in the order
// of adding.
void AnimationData::addBoneTimeline(const std::string& boneName, TimelineData* value) {
    boneTimelines[boneName].push_back(value);
}

void AnimationData::addSlotTimeline(const std::string& slotName, TimelineData* value) {
    slotTimelines[slotName].push_back(value);
}

void AnimationData::addAnimationTimeline(const std::string& stateName, TimelineData* value) {
    animationTimelines[stateName].push_back(value);
}

std::vector<TimelineData*>* AnimationData::getBoneTimelines(const std::string& boneName) {
    const auto it = boneTimelines.find(boneName);
    return it != boneTimelines.end() ? &it->second : nullptr;
}

std::vector<TimelineData*>* AnimationData::getSlotTimelines(const std::string& slotName) {
    const auto it = slotTimelines.find(slotName);
    return it != slotTimelines.end() ? &it->second : nullptr;
}

// Null before cacheFrames has run and for a bone that had no timelines then. Otherwise the caller
// gets the table itself and can fill it in.
std::vector<int>* AnimationData::getBoneCachedFrameIndices(const std::string& boneName) {
    const auto it = boneCachedFrameIndices.find(boneName);
    return it != boneCachedFrameIndices.end() ? &it->second : nullptr;
}

std::vector<int>* AnimationData::getSlotCachedFrameIndices(const std::string& slotName) {
    const auto it = slotCachedFrameIndices.find(slotName);
    return it != slotCachedFrameIndices.end() ? &it->second : nullptr;
}

void DragonBonesData::_onClear() {
    returnAll(armatures);
    returnUserData(userData);
    autoSearch = false;
    frameRate = 0;
    version.clear();
    name.clear();
    frameIndices.clear();
    cachedFrames.clear();
    armatureNames.clear();
    intArray.clear();
    floatArray.clear();
    frameIntArray.clear();
    frameFloatArray.clear();
    frameArray.clear();
    timelineArray.clear();
}

void DragonBonesData::addArmature(ArmatureData* value) {
    // A null armature is passed over quietly.
    if (value == nullptr || !enterByName(armatures, value, "armature", this)) {
        return;
    }
    armatureNames.push_back(value->name);
}

ArmatureData* DragonBonesData::getArmature(const std::string& armatureName) const {
    return foundByName(armatures, armatureName);
}

void TextureData::_onClear() {
    // The frame is owned by the texture. Deleting a null pointer does nothing, so a texture
    // without a frame needs no test.
    delete frame;
    rotated = false;
    name.clear();
    region.clear();
    frame = nullptr;
    parent = nullptr;
}

void TextureAtlasData::_onClear() {
    returnAll(textures);
    autoSearch = false;
    width = 0;
    height = 0;
    scale = 1.0f;
    name.clear();
    imagePath.clear();
}

void TextureAtlasData::addTexture(TextureData* value) {
    // A null texture is passed over quietly.
    if (value != nullptr) {
        // The answer can be ignored, as no second list has to be kept in step; a duplicate is
        // already logged and back in its pool.
        enterByName(textures, value, "texture", this);
    }
}

TextureData* TextureAtlasData::getTexture(const std::string& textureName) const {
    return foundByName(textures, textureName);
}

}  // namespace dragonBones
