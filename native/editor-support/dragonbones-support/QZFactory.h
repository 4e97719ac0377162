#pragma once

// The engine's DragonBones factory and the driver of the runtime's world clock: it reads DragonBones data (".dbbin"
// files or JSON text) and atlas data under names, builds armatures whose proxies are armature displays and whose
// slots are engine slots, and, in the middleware's frame cycle, advances the clock and renders every armature in
// it. One per process, made on first use. Main thread only.

#include <string>

#include "editor-support/dragonbones/factory/BaseFactory.h"
#include "editor-support/middleware/MiddlewareManager.h"

namespace dragonBones {

class QZArmatureDisplay;
class QZTextureAtlasData;

class QZFactory : public BaseFactory, public qz::middleware::IMiddleware {
public:
    static QZFactory *getFactory();
    static bool isInit() { return s_factory != nullptr; }
    // Takes the factory out of the frame cycle, deletes the runtime instance (its clock and event manager), then
    // the factory, whose data is forgotten, not returned to the pools.
    static void destroyFactory();

    QZFactory();
    ~QZFactory() override;

    void update(float dt) override;
    void render(float dt) override;

    // Data kept under a non-empty name is returned as it is. A path containing ".dbbin" is read as a binary file
    // (null when missing); any other argument is the JSON text itself.
    DragonBonesData *parseDragonBonesDataByPath(const std::string &filePath, const std::string &name = "",
                                                float scale = 1.0F);
    DragonBonesData *loadDragonBonesDataFromFile(const std::string &filePath, const std::string &name = "",
                                                 float scale = 1.0F);
    // Remembers the file's path: the atlas's image path is taken from its folder.
    TextureAtlasData *loadTextureAtlasDataFromFile(const std::string &filePath, const std::string &name = "",
                                                   float scale = 1.0F);
    QZArmatureDisplay *buildArmatureDisplay(const std::string &armatureName, const std::string &dragonBonesName = "",
                                            const std::string &skinName = "", const std::string &textureAtlasName = "");

    DragonBonesData *getDragonBonesDataByUUID(const std::string &uuid) const;
    void removeDragonBonesDataByUUID(const std::string &uuid, bool disposeData = true);
    QZTextureAtlasData *getTextureAtlasDataByIndex(const std::string &name, int textureIndex) const;
    void removeTextureAtlasDataByIndex(const std::string &name, int textureIndex);

    void setTimeScale(float scale);
    float getTimeScale() const;
    QZArmatureDisplay *getSoundEventManager() const;
    void stopSchedule();
    void add(Armature *armature);
    void remove(Armature *armature);

protected:
    TextureAtlasData *_buildTextureAtlasData(TextureAtlasData *textureAtlasData, void *textureAtlas) const override;
    Armature *_buildArmature(const BuildArmaturePackage &dataPackage) const override;
    Slot *_buildSlot(const BuildArmaturePackage &dataPackage, const SlotData *slotData, Armature *armature) const override;

private:
    std::string _prevPath;

    static inline QZFactory *s_factory = nullptr;
    static inline DragonBones *s_dragonBones = nullptr;
    static inline QZArmatureDisplay *s_eventManager = nullptr;
};

} // namespace dragonBones
