#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class Armature;
class ArmatureData;
class DataParser;
class DisplayData;
class DragonBonesData;
class BinaryDataParser;
class JSONDataParser;
class SkinData;
class Slot;
class SlotData;
class TextureAtlasData;
class TextureData;
class WorldClock;

// What one armature build draws on: the data, the armature and skin in it, and the names to find textures under.
class BuildArmaturePackage {
public:
    std::string dataName;
    std::string textureAtlasName;
    DragonBonesData* data = nullptr;
    ArmatureData* armature = nullptr;
    SkinData* skin = nullptr;
};

// Keeps parsed data and atlases under names and builds armatures from them. An engine derives its factory and
// provides the three build hooks: the atlas data, the armature with its proxy, and the slot.
class BaseFactory {
public:
    bool autoSearch = false;

    explicit BaseFactory(DataParser* dataParser = nullptr);
    BaseFactory(const BaseFactory&) = delete;
    BaseFactory& operator=(const BaseFactory&) = delete;
    virtual ~BaseFactory();

    // Parses JSON text, or ".dbbin" bytes (told by their tag), and keeps the data under the name (the data's own
    // name when empty). A name already in use returns its data without reading rawData.
    virtual DragonBonesData* parseDragonBonesData(const char* rawData, const std::string& name = "", float scale = 1.0f);
    DragonBonesData* parseDragonBonesData(const char* rawData, std::size_t length, const std::string& name,
                                          float scale = 1.0f);
    // Parses atlas JSON into a new atlas data of the engine's kind, lets the engine attach its texture and keeps it
    // under the name (the atlas's own name when empty).
    virtual TextureAtlasData* parseTextureAtlasData(const char* rawData, void* textureAtlas, const std::string& name = "",
                                                    float scale = 1.0f);

    DragonBonesData* getDragonBonesData(const std::string& name) const;
    void addDragonBonesData(DragonBonesData* data, const std::string& name = "");
    void removeDragonBonesData(const std::string& name, bool disposeData = true);
    std::vector<TextureAtlasData*>* getTextureAtlasData(const std::string& name);
    void addTextureAtlasData(TextureAtlasData* data, const std::string& name = "");
    void removeTextureAtlasData(const std::string& name, bool disposeData = true);
    ArmatureData* getArmatureData(const std::string& name, const std::string& dragonBonesName = "") const;
    // Empties both maps; with disposeData the data goes back to the pools.
    virtual void clear(bool disposeData = true);

    // Builds an armature of the named data (any data for an empty name) with the named skin (the default one for
    // an empty name), finding its textures under the atlas name (the data's name when empty). Null after an error
    // line when there is no such armature.
    virtual Armature* buildArmature(const std::string& armatureName, const std::string& dragonBonesName = "",
                                    const std::string& skinName = "", const std::string& textureAtlasName = "");
    bool replaceSlotDisplay(const std::string& dragonBonesName, const std::string& armatureName,
                            const std::string& slotName, const std::string& displayName, Slot* slot,
                            int displayIndex = -1);
    bool replaceSkin(Armature* armature, SkinData* skin, bool isOverride = false,
                     const std::vector<std::string>* exclude = nullptr);
    bool changeSkin(Armature* armature, SkinData* skin, const std::vector<std::string>* exclude = nullptr) {
        return replaceSkin(armature, skin, false, exclude);
    }
    bool replaceAnimation(Armature* armature, ArmatureData* armatureData, bool isOverride = true);

    const std::map<std::string, DragonBonesData*>& getAllDragonBonesData() const { return _dragonBonesDataMap; }
    const std::map<std::string, std::vector<TextureAtlasData*>>& getAllTextureAtlasData() const {
        return _textureAtlasDataMap;
    }
    WorldClock* getClock() const;
    DragonBones* getDragonBones() const { return _dragonBones; }

protected:
    static JSONDataParser* _jsonParser;
    static BinaryDataParser* _binaryParser;

    std::map<std::string, DragonBonesData*> _dragonBonesDataMap;
    std::map<std::string, std::vector<TextureAtlasData*>> _textureAtlasDataMap;
    DragonBones* _dragonBones = nullptr;
    DataParser* _dataParser = nullptr;
    // The armatures being built, outermost first: one that shows itself, directly or through others, stops there.
    std::vector<const ArmatureData*> _building;

    virtual bool _isSupportMesh() const { return true; }
    virtual TextureData* _getTextureData(const std::string& textureAtlasName, const std::string& textureName) const;
    virtual bool _fillBuildArmaturePackage(BuildArmaturePackage& dataPackage, const std::string& dragonBonesName,
                                           const std::string& armatureName, const std::string& skinName,
                                           const std::string& textureAtlasName) const;
    virtual void _buildBones(const BuildArmaturePackage& dataPackage, Armature* armature) const;
    virtual void _buildSlots(const BuildArmaturePackage& dataPackage, Armature* armature) const;
    virtual Armature* _buildChildArmature(const BuildArmaturePackage* dataPackage, Slot* slot,
                                          DisplayData* displayData) const;
    virtual std::pair<void*, DisplayType> _getSlotDisplay(const BuildArmaturePackage* dataPackage,
                                                          DisplayData* displayData, DisplayData* rawDisplayData,
                                                          Slot* slot) const;
    void _replaceDisplay(Slot* slot, DisplayData* displayData, int displayIndex) const;

    // Engine hooks. Without data, a new atlas data of the engine's kind; with data, finishes it for the texture.
    virtual TextureAtlasData* _buildTextureAtlasData(TextureAtlasData* textureAtlasData, void* textureAtlas) const = 0;
    // A new armature initialised with the package's armature data, the engine's proxy and this factory's core.
    virtual Armature* _buildArmature(const BuildArmaturePackage& dataPackage) const = 0;
    // A new slot of the engine's kind initialised for the slot data and armature.
    virtual Slot* _buildSlot(const BuildArmaturePackage& dataPackage, const SlotData* slotData,
                             Armature* armature) const = 0;

private:
    void _forgetTextures(const TextureAtlasData* atlas);
    void _dispose(BaseObject* object);
    std::string _dataNameOf(const DisplayData* displayData) const;
};

}  // namespace dragonBones
