#pragma once

// The top node of a loaded scene: it owns the scene's render-side counterpart and its settings, spreads itself
// as the scene of every node below it when loaded, and pushes its settings into the active pipeline when it
// becomes the running scene.

#include <string>

#include "base/RefCounted.h"
#include "scene/Node.h"

namespace qz {
namespace gi {
class LightProbeInfo;
} // namespace gi
namespace scene {
class AmbientInfo;
class FogInfo;
class OctreeInfo;
class PostSettingsInfo;
class RenderScene;
class ShadowsInfo;
class SkinInfo;
class SkyboxInfo;
} // namespace scene

// One settings record of each kind a scene carries. The octree record joins when its kind exists.
class SceneGlobals final : public RefCounted {
public:
    SceneGlobals();
    ~SceneGlobals() override;

    // Applies every present record to the active pipeline's scene data, then tells the root.
    void activate(Scene *scene);

    scene::AmbientInfo *getAmbientInfo() const { return _ambientInfo.get(); }
    void setAmbientInfo(scene::AmbientInfo *info);
    scene::ShadowsInfo *getShadowsInfo() const { return _shadowsInfo.get(); }
    void setShadowsInfo(scene::ShadowsInfo *info);
    scene::SkyboxInfo *getSkyboxInfo() const { return _skyboxInfo.get(); }
    void setSkyboxInfo(scene::SkyboxInfo *info);
    scene::FogInfo *getFogInfo() const { return _fogInfo.get(); }
    void setFogInfo(scene::FogInfo *info);
    scene::OctreeInfo *getOctreeInfo() const { return _octreeInfo.get(); }
    void setOctreeInfo(scene::OctreeInfo *info);
    gi::LightProbeInfo *getLightProbeInfo() const { return _lightProbeInfo.get(); }
    void setLightProbeInfo(gi::LightProbeInfo *info);
    scene::SkinInfo *getSkinInfo() const { return _skinInfo.get(); }
    void setSkinInfo(scene::SkinInfo *info);
    scene::PostSettingsInfo *getPostSettingsInfo() const { return _postSettingsInfo.get(); }
    void setPostSettingsInfo(scene::PostSettingsInfo *info);

    bool bakedWithStationaryMainLight{false};
    bool bakedWithHighpLightmap{false};

private:
    IntrusivePtr<scene::AmbientInfo> _ambientInfo;
    IntrusivePtr<scene::ShadowsInfo> _shadowsInfo;
    IntrusivePtr<scene::SkyboxInfo> _skyboxInfo;
    IntrusivePtr<scene::FogInfo> _fogInfo;
    IntrusivePtr<scene::OctreeInfo> _octreeInfo;
    IntrusivePtr<gi::LightProbeInfo> _lightProbeInfo;
    IntrusivePtr<scene::SkinInfo> _skinInfo;
    IntrusivePtr<scene::PostSettingsInfo> _postSettingsInfo;
};

class Scene final : public Node {
public:
    explicit Scene(const std::string &name = {});
    ~Scene() override;

    bool _destroy() override;
    void onBatchCreated(bool dontChildPrefab) override;
    void updateScene() override { setSceneSelf(this); }

    void _load();
    void _activate(bool active = true);

    scene::RenderScene *getRenderScene() const { return _renderScene.get(); }
    SceneGlobals *getSceneGlobals() const { return _globals.get(); }
    void setSceneGlobals(SceneGlobals *globals) { _globals = globals; }
    bool isInited() const { return _inited; }

    bool autoReleaseAssets{false};

private:
    IntrusivePtr<scene::RenderScene> _renderScene;
    IntrusivePtr<SceneGlobals> _globals;
    bool _inited{false};
};

} // namespace qz
