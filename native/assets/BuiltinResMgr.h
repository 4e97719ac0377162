#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "assets/Asset.h"

namespace qz {

// The registry of built-in assets by name: the engine's fallback textures, made here, and whatever the scripts
// register (built-in materials and effects). One instance per engine life, published while it lives. Main thread.
// A manager made later (a script's) is the published one from then on; when it goes, the newest manager still
// alive is published again, so that a script's manager never leaves the engine without its own.
class BuiltinResMgr final {
public:
    static BuiltinResMgr *getInstance() { return instance; }

    BuiltinResMgr();
    ~BuiltinResMgr();
    BuiltinResMgr(const BuiltinResMgr &) = delete;
    BuiltinResMgr &operator=(const BuiltinResMgr &) = delete;

    // Makes the built-in textures on the first call ("black-texture", "empty-texture", "grey-texture",
    // "white-texture", "normal-texture", "default-texture" and the cube textures "black-cube-texture",
    // "grey-cube-texture", "white-cube-texture", "default-cube-texture"); later calls do nothing. Always true.
    bool initBuiltinRes();
    bool isInitialized() const { return _initialized; }
    // Registers the asset under the name unless the name is taken.
    void addAsset(const std::string &name, Asset *asset);
    // The asset, not as an extra counted reference; null for an unknown name.
    Asset *getAsset(const std::string &name) const;

private:
    void addTexture2D(const std::string &name, const uint8_t *pixels, uint32_t length, uint32_t width, uint32_t height);
    void addTextureCube(const std::string &name, const uint8_t *pixels, uint32_t length, uint32_t width,
                        uint32_t height);

    std::unordered_map<std::string, IntrusivePtr<Asset>> _resources;
    bool _initialized{false};

    static inline BuiltinResMgr *instance = nullptr;
    static inline std::vector<BuiltinResMgr *> alive; // in the order they were made
};

} // namespace qz
