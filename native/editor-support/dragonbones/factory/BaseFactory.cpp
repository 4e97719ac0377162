/*
 * Looks up parsed skeleton data and atlases by name and assembles armatures from them. Parsing
 * fills two maps, one of data and one of atlas lists; a build resolves its names to a package, has
 * the derived factory create the armature and its slots, and fills the slots with displays whose
 * textures come from the atlas map. Textures found are stored in the shared display data, so an
 * atlas must be cleared out of it before being disposed of. Child armatures re-enter the same
 * build path, with a stack of armatures in progress to stop cycles. The replace methods reuse the
 * lookups on armatures already built.
 */
#include "editor-support/dragonbones/factory/BaseFactory.h"

#include <algorithm>
#include <cstring>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/dragonbones/armature/Surface.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/model/AnimationData.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/model/SurfaceData.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/dragonbones/parser/BinaryDataParser.h"
#include "editor-support/dragonbones/parser/JSONDataParser.h"

namespace dragonBones {

JSONDataParser* BaseFactory::_jsonParser = JSONDataParser::getInstance();
BinaryDataParser* BaseFactory::_binaryParser = BinaryDataParser::getInstance();

// Asks for the JSON parser through getInstance rather than reading _jsonParser, so a factory
// constructed during static initialisation does not depend on that member being set yet.
BaseFactory::BaseFactory(DataParser* dataParser)
    : _dataParser(dataParser != nullptr ? dataParser : JSONDataParser::getInstance()) {}

BaseFactory::~BaseFactory() {
    // Must come before _dragonBones is nulled, because _dispose chooses its route by that pointer.
    // Called from a destructor, this runs BaseFactory's own clear even when a derived class
    // overrides it.
    clear(true);
    _dragonBones = nullptr;
    _dataParser = nullptr;
}

void BaseFactory::_dispose(BaseObject* object) {
    // Armatures still built from the data may be stepped once more before the core's next step returns it.
    if (_dragonBones != nullptr) {
        _dragonBones->bufferObject(object);
    } else {
        // With no core there is no later step to wait for, so the object goes back at once.
        object->returnToPool();
    }
}

DragonBonesData* BaseFactory::parseDragonBonesData(const char* rawData, const std::string& name, float scale) {
    // Null text becomes length 0, which keeps strlen off a null pointer and leaves the error line
    // to the other overload. The length ends at the first zero byte, so bytes that may contain
    // zeros need the overload that takes a length.
    return parseDragonBonesData(rawData, rawData != nullptr ? std::strlen(rawData) : 0, name, scale);
}

DragonBonesData* BaseFactory::parseDragonBonesData(const char* rawData, std::size_t length, const std::string& name,
                                                   float scale) {
    // A known name is answered before rawData is looked at, so null data is no error in that case.
    if (!name.empty()) {
        const auto it = _dragonBonesDataMap.find(name);
        if (it != _dragonBonesDataMap.end()) {
            return it->second;
        }
    }
    if (rawData == nullptr || length == 0) {
        logError("No DragonBones data to parse.");
        return nullptr;
    }
    DataParser* parser = BinaryDataParser::isBinary(rawData, length) ? static_cast<DataParser*>(_binaryParser) : _dataParser;
    DragonBonesData* data = parser->parseDragonBonesData(rawData, length, scale);
    if (data == nullptr) {
        return nullptr;
    }
    const std::vector<std::string> atlases = parser->takeEmbeddedTextureAtlases();
    // Without a given name the key is known only after parsing, which is why the map is searched a
    // second time. With name "" and data calling itself "hero", an already kept "hero" is returned
    // and the new parse is dropped. It goes straight to the pool, not through _dispose, since no
    // armature has been built from it.
    const std::string key = name.empty() ? data->name : name;
    const auto it = _dragonBonesDataMap.find(key);
    if (it != _dragonBonesDataMap.end()) {
        // Same name as data kept already: keep that one, with the atlases it brought.
        data->returnToPool();
        return it->second;
    }
    addDragonBonesData(data, key);
    // Atlases carried inside the data go under the data's name, where building its armatures looks first.
    for (const std::string& text : atlases) {
        // Null means the engine hook makes no atlas data, so trying the remaining texts would be
        // pointless. The skeleton data stays registered either way.
        TextureAtlasData* atlas = _buildTextureAtlasData(nullptr, nullptr);
        if (atlas == nullptr) {
            break;
        }
        // Read by the same parser that read the data, which may be the binary one. A text that
        // fails costs only its own atlas; the loop goes on with the next.
        if (!parser->parseTextureAtlasData(text.data(), text.size(), *atlas, scale)) {
            atlas->returnToPool();
            continue;
        }
        // The second hook call finishes the filled atlas, here with no texture to attach. It
        // precedes registration so that lookups find a finished atlas.
        _buildTextureAtlasData(atlas, nullptr);
        addTextureAtlasData(atlas, key);
    }
    return data;
}

// Unlike skeleton data, a name in use does not stop the parse: the new atlas joins the list under
// that name. Null text, a hook that returns nothing and a failed parse all give null and leave the
// map unchanged.
TextureAtlasData* BaseFactory::parseTextureAtlasData(const char* rawData, void* textureAtlas, const std::string& name,
                                                     float scale) {
    if (rawData == nullptr) {
        return nullptr;
    }
    TextureAtlasData* atlas = _buildTextureAtlasData(nullptr, nullptr);
    if (atlas == nullptr) {
        return nullptr;
    }
    if (!_dataParser->parseTextureAtlasData(rawData, std::strlen(rawData), *atlas, scale)) {
        atlas->returnToPool();
        return nullptr;
    }
    _buildTextureAtlasData(atlas, textureAtlas);
    addTextureAtlasData(atlas, name);
    return atlas;
}

DragonBonesData* BaseFactory::getDragonBonesData(const std::string& name) const {
    const auto it = _dragonBonesDataMap.find(name);
    return it != _dragonBonesDataMap.end() ? it->second : nullptr;
}

// The first data under a name wins. Adding the same pointer again does nothing, while different
// data gets an error line and is not kept, so it stays with the caller.
void BaseFactory::addDragonBonesData(DragonBonesData* data, const std::string& name) {
    if (data == nullptr) {
        return;
    }
    const std::string key = name.empty() ? data->name : name;
    const auto it = _dragonBonesDataMap.find(key);
    if (it != _dragonBonesDataMap.end()) {
        if (it->second != data) {
            logError("Can not add the same name data: " + key);
        }
        return;
    }
    _dragonBonesDataMap[key] = data;
}

void BaseFactory::removeDragonBonesData(const std::string& name, bool disposeData) {
    const auto it = _dragonBonesDataMap.find(name);
    if (it == _dragonBonesDataMap.end()) {
        return;
    }
    DragonBonesData* data = it->second;
    // Erased before disposal, so the name is free again and no lookup can return data on its way
    // to the pool. Without disposeData the factory just lets go, and the caller must still hold
    // the pointer.
    _dragonBonesDataMap.erase(it);
    if (disposeData) {
        _dispose(data);
    }
}

// Points into the map itself, so atlases added later under the name show up in it. It stays valid
// until that name is removed or the factory is cleared; adding other names does not move it.
std::vector<TextureAtlasData*>* BaseFactory::getTextureAtlasData(const std::string& name) {
    const auto it = _textureAtlasDataMap.find(name);
    return it != _textureAtlasDataMap.end() ? &it->second : nullptr;
}

void BaseFactory::addTextureAtlasData(TextureAtlasData* data, const std::string& name) {
    if (data == nullptr) {
        return;
    }
    // Creates an empty list for a new name. The search below keeps one atlas from standing twice
    // in that list, which would dispose of it twice on removal.
    auto& list = _textureAtlasDataMap[name.empty() ? data->name : name];
    if (std::find(list.begin(), list.end(), data) == list.end()) {
        list.push_back(data);
    }
}

void BaseFactory::removeTextureAtlasData(const std::string& name, bool disposeData) {
    const auto it = _textureAtlasDataMap.find(name);
    if (it == _textureAtlasDataMap.end()) {
        return;
    }
    std::vector<TextureAtlasData*> list;
    // Moves the pointers out so they survive the erase, and the entry is gone before any atlas is
    // disposed of.
    list.swap(it->second);
    _textureAtlasDataMap.erase(it);
    if (disposeData) {
        for (TextureAtlasData* atlas : list) {
            // Has to precede the disposal, since it compares the parent of textures that belong to
            // the atlas. When the atlas is not disposed of, displays keep their textures.
            _forgetTextures(atlas);
            _dispose(atlas);
        }
    }
}

// Walks the kept data down through armatures, skins and slots to the displays. A texture reset to
// null is looked up again by _getSlotDisplay the next time that display is used.
void BaseFactory::_forgetTextures(const TextureAtlasData* atlas) {
    // Displays keep the textures they were built with; those of a disposed atlas must not outlive it.
    for (const auto& dataEntry : _dragonBonesDataMap) {
        for (const auto& armatureEntry : dataEntry.second->armatures) {
            for (const auto& skinEntry : armatureEntry.second->skins) {
                for (const auto& slotEntry : skinEntry.second->displays) {
                    for (DisplayData* display : slotEntry.second) {
                        if (display == nullptr) {
                            continue;
                        }
                        // Image and mesh displays hold the texture in separate fields, so taking
                        // the field's address lets one test and one reset serve both. Other
                        // display types have none and yield null.
                        TextureData** texture = display->type == DisplayType::Image
                                                    ? &static_cast<ImageDisplayData*>(display)->texture
                                                : display->type == DisplayType::Mesh
                                                    ? &static_cast<MeshDisplayData*>(display)->texture
                                                    : nullptr;
                        if (texture != nullptr && *texture != nullptr && (*texture)->parent == atlas) {
                            *texture = nullptr;
                        }
                    }
                }
            }
        }
    }
}

// Uses the build lookup, so an empty dragonBonesName searches all kept data, and autoSearch
// applies as it does when building.
ArmatureData* BaseFactory::getArmatureData(const std::string& name, const std::string& dragonBonesName) const {
    BuildArmaturePackage dataPackage;
    if (!_fillBuildArmaturePackage(dataPackage, dragonBonesName, name, "", "")) {
        return nullptr;
    }
    return dataPackage.armature;
}

// Without disposeData the maps are only emptied, and the caller must hold whatever is still
// needed. Display textures are not reset one by one as in removeTextureAtlasData, because the kept
// data holding them is given up in the same call.
void BaseFactory::clear(bool disposeData) {
    if (disposeData) {
        for (auto& entry : _textureAtlasDataMap) {
            for (TextureAtlasData* atlas : entry.second) {
                _dispose(atlas);
            }
        }
        for (auto& entry : _dragonBonesDataMap) {
            _dispose(entry.second);
        }
    }
    _textureAtlasDataMap.clear();
    _dragonBonesDataMap.clear();
}

WorldClock* BaseFactory::getClock() const { return _dragonBones != nullptr ? _dragonBones->getClock() : nullptr; }

// Tries the atlases under the name in the order they were added, so the first with a matching
// texture wins. The wider search needs autoSearch on both the factory and the atlas, and goes
// through the names in sorted order.
TextureData* BaseFactory::_getTextureData(const std::string& textureAtlasName, const std::string& textureName) const {
    const auto it = _textureAtlasDataMap.find(textureAtlasName);
    if (it != _textureAtlasDataMap.end()) {
        for (const TextureAtlasData* atlas : it->second) {
            if (TextureData* texture = atlas->getTexture(textureName)) {
                return texture;
            }
        }
    }
    if (autoSearch) {
        for (const auto& entry : _textureAtlasDataMap) {
            for (const TextureAtlasData* atlas : entry.second) {
                if (atlas->autoSearch) {
                    if (TextureData* texture = atlas->getTexture(textureName)) {
                        return texture;
                    }
                }
            }
        }
    }
    return nullptr;
}

// Resolves names to pointers for a build or a replacement. On failure it returns false before
// writing to the package.
bool BaseFactory::_fillBuildArmaturePackage(BuildArmaturePackage& dataPackage, const std::string& dragonBonesName,
                                            const std::string& armatureName, const std::string& skinName,
                                            const std::string& textureAtlasName) const {
    DragonBonesData* dragonBonesData = nullptr;
    ArmatureData* armatureData = nullptr;
    std::string dataName = dragonBonesName;
    if (!dragonBonesName.empty()) {
        const auto it = _dragonBonesDataMap.find(dragonBonesName);
        if (it != _dragonBonesDataMap.end()) {
            dragonBonesData = it->second;
            armatureData = dragonBonesData->getArmature(armatureName);
        }
    }
    // An empty name searches all kept data whatever its own flag. A given name that misses goes
    // further only if the factory has autoSearch on, and then only into data flagged for it.
    if (armatureData == nullptr && (dragonBonesName.empty() || autoSearch)) {
        for (const auto& entry : _dragonBonesDataMap) {
            if (dragonBonesName.empty() || entry.second->autoSearch) {
                armatureData = entry.second->getArmature(armatureName);
                if (armatureData != nullptr) {
                    dragonBonesData = entry.second;
                    // Records where the armature was really found, since textures are looked up
                    // under this name. If "a" lacks the armature and flagged data "b" has it,
                    // dataName becomes "b".
                    dataName = entry.first;
                    break;
                }
            }
        }
    }
    if (armatureData == nullptr) {
        return false;
    }
    dataPackage.dataName = dataName;
    dataPackage.textureAtlasName = textureAtlasName;
    dataPackage.data = dragonBonesData;
    dataPackage.armature = armatureData;
    dataPackage.skin = nullptr;
    // An unknown skin name is not an error. With autoSearch it is sought in all armatures of all
    // kept data, whatever their flags; failing that, the armature's default skin is used, which
    // may itself be null.
    if (!skinName.empty()) {
        dataPackage.skin = armatureData->getSkin(skinName);
        if (dataPackage.skin == nullptr && autoSearch) {
            for (const auto& entry : _dragonBonesDataMap) {
                for (const auto& armatureEntry : entry.second->armatures) {
                    if (SkinData* skin = armatureEntry.second->getSkin(skinName)) {
                        dataPackage.skin = skin;
                        break;
                    }
                }
                // The inner break leaves just the armature loop, so this one is needed to keep the
                // first skin found.
                if (dataPackage.skin != nullptr) {
                    break;
                }
            }
        }
    }
    if (dataPackage.skin == nullptr) {
        dataPackage.skin = armatureData->defaultSkin;
    }
    return true;
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& dragonBonesName,
                                     const std::string& skinName, const std::string& textureAtlasName) {
    BuildArmaturePackage dataPackage;
    if (!_fillBuildArmaturePackage(dataPackage, dragonBonesName, armatureName, skinName, textureAtlasName)) {
        logError("No armature data: " + armatureName + ", " + dragonBonesName);
        return nullptr;
    }
    // Compares data pointers, not names, so the same armature reached under another name is still
    // caught. If A shows B and B shows A, the stack is [A, B] when A comes up again; that build
    // returns null and B's slot gets an empty display.
    if (std::find(_building.begin(), _building.end(), dataPackage.armature) != _building.end()) {
        logError("Armature '" + armatureName + "' would show itself as its own child armature; not built.");
        return nullptr;
    }
    Armature* armature = _buildArmature(dataPackage);
    if (armature == nullptr) {
        return nullptr;
    }
    // Kept on the stack while slots are built, because _buildSlots can come back here for child
    // armatures. Nothing may return between push and pop, or this armature would be refused from
    // then on.
    _building.push_back(dataPackage.armature);
    _buildBones(dataPackage, armature);
    _buildSlots(dataPackage, armature);
    _building.pop_back();
    // Runs once bones and slots are in place, so the caller gets an armature that has been stepped
    // once, by zero time.
    armature->invalidUpdate("", true);
    armature->advanceTime(0.0f);
    return armature;
}

void BaseFactory::_buildBones(const BuildArmaturePackage& dataPackage, Armature* armature) const {
    for (const BoneData* boneData : dataPackage.armature->sortedBones) {
        // Surface data needs a Surface object, and the data's dynamic type is what tells the two
        // apart. Objects come from the pool, so init must set them up before use.
        Bone* bone = dynamic_cast<const SurfaceData*>(boneData) != nullptr
                         ? static_cast<Bone*>(BaseObject::borrowObject<Surface>())
                         : BaseObject::borrowObject<Bone>();
        bone->init(boneData, armature);
    }
}

// Lays the chosen skin over the default one, slot by slot. With default {head: [h1], arm: [a1]}
// and skin {head: [h2]}, head gets [h2] and arm keeps [a1]; a slot's list is replaced whole, never
// merged.
void BaseFactory::_buildSlots(const BuildArmaturePackage& dataPackage, Armature* armature) const {
    SkinData* currentSkin = dataPackage.skin;
    SkinData* defaultSkin = dataPackage.armature->defaultSkin;
    std::map<std::string, std::vector<DisplayData*>*> skinSlots;
    if (defaultSkin != nullptr) {
        for (auto& entry : defaultSkin->displays) {
            skinSlots[entry.first] = &entry.second;
        }
    }
    if (currentSkin != nullptr && currentSkin != defaultSkin) {
        for (auto& entry : currentSkin->displays) {
            skinSlots[entry.first] = &entry.second;
        }
    }
    for (const SlotData* slotData : dataPackage.armature->sortedSlots) {
        const auto it = skinSlots.find(slotData->name);
        // A slot named in neither skin is still built, with null display data and an empty list.
        std::vector<DisplayData*>* displayDatas = it != skinSlots.end() ? it->second : nullptr;
        Slot* slot = _buildSlot(dataPackage, slotData, armature);
        if (slot == nullptr) {
            continue;
        }
        Slot::DisplayList displayList;
        if (displayDatas != nullptr) {
            for (DisplayData* displayData : *displayDatas) {
                // A null entry still takes a place in the list, so that display indices keep
                // matching: in [d0, null, d2], index 2 must remain d2.
                displayList.push_back(displayData != nullptr ? _getSlotDisplay(&dataPackage, displayData, nullptr, slot)
                                                             : std::make_pair(nullptr, DisplayType::Image));
            }
        }
        slot->setRawDisplayDatas(displayDatas);
        slot->_setDisplayList(displayList);
        // Set last, because the index selects from the list given just before.
        slot->_setDisplayIndex(slotData->displayIndex, true);
    }
}

Armature* BaseFactory::_buildChildArmature(const BuildArmaturePackage* dataPackage, Slot*, DisplayData* displayData) const {
    // The display's path names the child armature. The const_cast is needed as buildArmature
    // changes _building. The empty skin name gives the child its default skin, and the parent's
    // atlas name is passed on; without a package, all kept data is searched.
    return const_cast<BaseFactory*>(this)->buildArmature(displayData->path, dataPackage != nullptr ? dataPackage->dataName : "",
                                                         "", dataPackage != nullptr ? dataPackage->textureAtlasName : "");
}

// Climbs from display to skin to armature to data, then finds the key that data is kept under,
// which may differ from its own name. Data called "hero" but added as "boss" gives "boss", where
// its embedded atlases are. Data no longer kept falls back to its own name.
std::string BaseFactory::_dataNameOf(const DisplayData* displayData) const {
    const DragonBonesData* data = displayData->parent != nullptr && displayData->parent->parent != nullptr
                                      ? displayData->parent->parent->parent
                                      : nullptr;
    if (data == nullptr) {
        return std::string();
    }
    for (const auto& entry : _dragonBonesDataMap) {
        if (entry.second == data) {
            return entry.first;
        }
    }
    return data->name;
}

// Turns display data into what a slot shows. The package is null when replacing displays on a
// finished armature; the data name then comes from the display itself, which may belong to other
// data than the armature.
std::pair<void*, DisplayType> BaseFactory::_getSlotDisplay(const BuildArmaturePackage* dataPackage,
                                                           DisplayData* displayData, DisplayData*, Slot* slot) const {
    const std::string dataName = dataPackage != nullptr ? dataPackage->dataName : _dataNameOf(displayData);
    const std::string atlasName =
        dataPackage != nullptr && !dataPackage->textureAtlasName.empty() ? dataPackage->textureAtlasName : std::string();
    // An atlas named for the build wins even over a texture stored earlier. Otherwise a stored
    // texture is kept, and only a missing one is sought under the data's name. The reference
    // writes into the display data, so later uses of it see the result.
    auto findTexture = [&](TextureData*& texture) {
        if (!atlasName.empty()) {
            if (TextureData* found = _getTextureData(atlasName, displayData->path)) {
                texture = found;
                return;
            }
        }
        if (texture == nullptr) {
            texture = _getTextureData(dataName, displayData->path);
        }
    };
    switch (displayData->type) {
        case DisplayType::Image:
            findTexture(static_cast<ImageDisplayData*>(displayData)->texture);
            return {slot->getRawDisplay(), DisplayType::Image};
        case DisplayType::Mesh:
            findTexture(static_cast<MeshDisplayData*>(displayData)->texture);
            // Without mesh support the slot's raw display stands in, reported as Image so that the
            // type matches the object.
            return _isSupportMesh() ? std::make_pair(slot->getMeshDisplay(), DisplayType::Mesh)
                                    : std::make_pair(slot->getRawDisplay(), DisplayType::Image);
        case DisplayType::Armature: {
            Armature* child = _buildChildArmature(dataPackage, slot, displayData);
            // Happens when the child is unknown or already being built. The slot keeps an entry of
            // type Armature with nothing to show.
            if (child == nullptr) {
                return {nullptr, DisplayType::Armature};
            }
            child->inheritAnimation = static_cast<ArmatureDisplayData*>(displayData)->inheritAnimation;
            return {child, DisplayType::Armature};
        }
        case DisplayType::BoundingBox:
            return {nullptr, DisplayType::BoundingBox};
    }
    return {nullptr, DisplayType::Image};
}

void BaseFactory::_replaceDisplay(Slot* slot, DisplayData* displayData, int displayIndex) const {
    if (displayIndex < 0) {
        // A negative index means the display now shown, or the first when none is: -1 gives 2 if
        // the slot shows 2, and 0 if it shows nothing.
        displayIndex = slot->getDisplayIndex() < 0 ? 0 : slot->getDisplayIndex();
    }
    const auto index = static_cast<unsigned>(displayIndex);
    slot->_setDisplayData(index, displayData);
    Slot::DisplayList displayList = slot->getDisplayList();
    if (displayList.size() <= index) {
        // Fills the gap with empty displays: a list of 1 and index 3 grow to 4, with 1 and 2
        // empty. The list is a copy and takes effect when handed back whole below.
        displayList.resize(index + 1, {nullptr, DisplayType::Image});
    }
    displayList[index] = displayData != nullptr ? _getSlotDisplay(nullptr, displayData, nullptr, slot)
                                                : std::make_pair(nullptr, DisplayType::Image);
    slot->setDisplayList(displayList);
}

bool BaseFactory::replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                                     const std::string& slotName, const std::string& displayName, Slot* slot,
                                     int displayIndex) {
    if (slot == nullptr) {
        return false;
    }
    BuildArmaturePackage dataPackage;
    // The empty skin name means displays are taken from the armature's default skin. A miss at any
    // stage returns false with the slot untouched.
    if (!_fillBuildArmaturePackage(dataPackage, dragonBonesName, armatureName, "", "") || dataPackage.skin == nullptr) {
        return false;
    }
    std::vector<DisplayData*>* displays = dataPackage.skin->getDisplays(slotName);
    if (displays == nullptr) {
        return false;
    }
    for (DisplayData* displayData : *displays) {
        if (displayData != nullptr && displayData->name == displayName) {
            _replaceDisplay(slot, displayData, displayIndex);
            return true;
        }
    }
    return false;
}

// Returns true when at least one slot received displays; slots merely emptied by isOverride do not
// count.
bool BaseFactory::replaceSkin(Armature* armature, SkinData* skin, bool isOverride,
                              const std::vector<std::string>* exclude) {
    if (armature == nullptr || skin == nullptr) {
        return false;
    }
    bool success = false;
    SkinData* defaultSkin = skin->parent != nullptr ? skin->parent->defaultSkin : nullptr;
    for (Slot* slot : armature->getSlots()) {
        if (exclude != nullptr && std::find(exclude->begin(), exclude->end(), slot->getName()) != exclude->end()) {
            continue;
        }
        std::vector<DisplayData*>* displays = skin->getDisplays(slot->getName());
        if (displays == nullptr) {
            // Falls back to the default skin of the armature the new skin belongs to, not that of
            // the armature being changed. Only when both lack the slot does isOverride decide
            // between emptying it and leaving it alone.
            if (defaultSkin != nullptr && skin != defaultSkin) {
                displays = defaultSkin->getDisplays(slot->getName());
            }
            if (displays == nullptr) {
                if (isOverride) {
                    slot->setRawDisplayDatas(nullptr);
                    slot->setDisplayList({});
                }
                continue;
            }
        }
        Slot::DisplayList displayList;
        for (DisplayData* displayData : *displays) {
            displayList.push_back(displayData != nullptr ? _getSlotDisplay(nullptr, displayData, nullptr, slot)
                                                         : std::make_pair(nullptr, DisplayType::Image));
        }
        success = true;
        slot->setRawDisplayDatas(displays);
        slot->setDisplayList(displayList);
    }
    return success;
}

bool BaseFactory::replaceAnimation(Armature* armature, ArmatureData* armatureData, bool isOverride) {
    if (armature == nullptr || armatureData == nullptr || armatureData->defaultSkin == nullptr) {
        return false;
    }
    Animation* animation = armature->getAnimation();
    if (isOverride) {
        animation->setAnimations(armatureData->animations);
    } else {
        std::map<std::string, AnimationData*> animations = animation->getAnimations();
        for (const auto& entry : armatureData->animations) {
            // emplace leaves existing names alone, so the armature's own animations win: {walk,
            // run} merged with {walk, jump} keeps its walk and gains jump.
            animations.emplace(entry.first, entry.second);
        }
        animation->setAnimations(animations);
    }
    for (Slot* slot : armature->getSlots()) {
        Armature* child = slot->getChildArmature();
        std::vector<DisplayData*>* displays = armatureData->defaultSkin->getDisplays(slot->getName());
        if (child == nullptr || displays == nullptr) {
            continue;
        }
        for (DisplayData* displayData : *displays) {
            if (displayData != nullptr && displayData->type == DisplayType::Armature) {
                ArmatureData* childData = static_cast<ArmatureDisplayData*>(displayData)->armature;
                // Skips a child already built from this data. Otherwise the same replacement goes
                // down into the child, and its result does not affect the one returned here.
                if (childData != nullptr && childData != child->getArmatureData()) {
                    replaceAnimation(child, childData, isOverride);
                }
            }
        }
    }
    return true;
}

}  // namespace dragonBones
