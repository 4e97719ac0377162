#pragma once

// An asset that holds the root of a loaded scene; the scene lives while the asset (or anyone else) holds it.

#include <optional>
#include <string>

#include "assets/Asset.h"
#include "base/RefCounted.h"
#include "scene/Scene.h"

namespace qz {

class SceneAsset final : public Asset {
public:
    SceneAsset() = default;
    ~SceneAsset() override = default;

    using Asset::initDefault;
    // A default scene asset holds a fresh empty scene named "New Scene", replacing the one it held.
    void initDefault(const std::optional<std::string> &uuid) override {
        Asset::initDefault(uuid);
        _scene = new Scene("New Scene");
    }

    Scene *getScene() const { return _scene.get(); }
    void setScene(Scene *scene) { _scene = scene; }
    bool validate() const override { return _scene != nullptr; }

private:
    IntrusivePtr<Scene> _scene;
};

} // namespace qz
