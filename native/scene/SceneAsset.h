#pragma once

// An asset that holds the root of a loaded scene; the scene lives while the asset (or anyone else) holds it.

#include "assets/Asset.h"
#include "base/RefCounted.h"
#include "scene/Scene.h"

namespace qz {

class SceneAsset final : public Asset {
public:
    SceneAsset() = default;
    ~SceneAsset() override = default;

    Scene *getScene() const { return _scene.get(); }
    void setScene(Scene *scene) { _scene = scene; }
    bool validate() const override { return _scene != nullptr; }

private:
    IntrusivePtr<Scene> _scene;
};

} // namespace qz
