#pragma once

// The scene-wide state a pipeline renders with: the environment objects (fog, ambient light, shadows, skin, post
// settings, cascaded-shadow layers), the HDR and shading-scale settings, and the per-camera lists culling fills and
// the stages read (render objects, valid punctual lights, shadow framebuffers). The sky box is there too; the
// octree and the light-probe settings join when their subsystems land and are absent until then. The scene reads
// and fills its settings through render::SceneSettings, whose members are final here.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/core/SceneSettings.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Framebuffer.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/RenderObject.h"

namespace qz {
class Material;
} // namespace qz

namespace qz::gi {
struct LightProbes;
} // namespace qz::gi

namespace qz::pipeline {

class SceneCullingCache;

class PipelineSceneData : public RefCounted, public render::SceneSettings {
public:
    PipelineSceneData();
    // The settings objects go with the scene data: their viewers are told first.
    ~PipelineSceneData() override;

    virtual void activate(gfx::Device *device) { _device = device; }
    virtual void updatePipelineSceneData() {}
    // Drops the shadow framebuffers, the valid punctual lights and the two skin models; the environment objects
    // stay.
    void destroy();

    bool isHDR() const final { return _isHDR; }
    void setHDR(bool value) final { _isHDR = value; }
    bool getCSMSupported() const final { return _csmSupported; }
    void setCSMSupported(bool value) { _csmSupported = value; }
    float getShadingScale() const { return _shadingScale; }
    // A scale that is not a positive finite number is refused with a warning; the old one stays.
    void setShadingScale(float value);

    gfx::Device *getDevice() const { return _device; }
    scene::Ambient *getAmbient() final { return _ambient.get(); }
    scene::Skybox *getSkybox() final { return _skybox.get(); }
    scene::Shadows *getShadows() final { return _shadows.get(); }
    const scene::Shadows *getShadows() const { return _shadows.get(); }
    scene::Fog *getFog() final { return _fog.get(); }
    scene::Octree *getOctree() const final { return _octree.get(); }
    // The renderer's light-probe settings, which the scene's light-probe info is activated into.
    gi::LightProbes *getLightProbes() const final { return _lightProbes.get(); }
    scene::Skin *getSkin() final { return _skin.get(); }
    scene::PostSettings *getPostSettings() final { return _postSettings.get(); }
    CSMLayers *getCSMLayers() const { return _csmLayers.get(); }
    // What scene culling last found for each camera culled into this scene data.
    SceneCullingCache *getCullingCache() const { return _cullingCache.get(); }

    const std::vector<RenderObject> &getRenderObjects() const { return _renderObjects; }
    // Out of line: copying and dropping the records counts their models, whose class this header does not see.
    void setRenderObjects(std::vector<RenderObject> objects);
    // Hands the list over, with its storage, and leaves none.
    std::vector<RenderObject> takeRenderObjects();
    void addRenderObject(const RenderObject &object);
    void clearRenderObjects();

    const std::vector<const scene::Light *> &getValidPunctualLights() const { return _validPunctualLights; }
    void setValidPunctualLights(std::vector<const scene::Light *> lights);
    void addValidPunctualLight(const scene::Light *light);
    void clearValidPunctualLights();

    // One framebuffer per shadow-casting light; setting it again replaces it.
    using ShadowFramebufferMap = std::unordered_map<const scene::Light *, IntrusivePtr<gfx::Framebuffer>>;
    const ShadowFramebufferMap &getShadowFramebufferMap() const { return _shadowFrameBufferMap; }
    void setShadowFramebuffer(const scene::Light *light, gfx::Framebuffer *framebuffer);
    void eraseShadowFramebuffer(const scene::Light *light);

    // The models the skin settings are shown on, held counted (null for none).
    scene::Model *getStandardSkinModel() const { return _standardSkinModel.get(); }
    void setStandardSkinModel(scene::Model *model);
    scene::Model *getSkinMaterialModel() const { return _skinMaterialModel.get(); }
    void setSkinMaterialModel(scene::Model *model);

    // What the geometry renderer draws with, one entry per primitive kind; nothing in this build makes them, so
    // the lists are empty.
    const std::vector<IntrusivePtr<Material>> &getGeometryRendererMaterials() const { return _geometryRendererMaterials; }
    const std::vector<scene::Pass *> &getGeometryRendererPasses() const { return _geometryRendererPasses; }
    const std::vector<gfx::Shader *> &getGeometryRendererShaders() const { return _geometryRendererShaders; }

    // Nothing in the pipelines makes the occlusion-query or debug-renderer objects; they read as none.
    gfx::InputAssembler *getOcclusionQueryInputAssembler() const { return nullptr; }
    gfx::Shader *getOcclusionQueryShader() const { return nullptr; }
    scene::Pass *getOcclusionQueryPass() const final { return nullptr; }
    gfx::Shader *getDebugRendererShader() const { return nullptr; }
    scene::Pass *getDebugRendererPass() const { return nullptr; }

protected:
    gfx::Device *_device{nullptr};
    // The environment objects, each made once with the scene data and kept at its address until it goes.
    std::unique_ptr<scene::Fog> _fog;
    std::unique_ptr<scene::Ambient> _ambient;
    std::unique_ptr<scene::Shadows> _shadows;
    std::unique_ptr<scene::Skybox> _skybox;
    std::unique_ptr<CSMLayers> _csmLayers;
    std::unique_ptr<SceneCullingCache> _cullingCache;
    std::unique_ptr<scene::Octree> _octree;
    std::unique_ptr<gi::LightProbes> _lightProbes;
    std::unique_ptr<scene::Skin> _skin;
    std::unique_ptr<scene::PostSettings> _postSettings;
    bool _isHDR{true};
    bool _csmSupported{true};
    float _shadingScale{1.0F};
    std::vector<RenderObject> _renderObjects;
    std::vector<const scene::Light *> _validPunctualLights;
    ShadowFramebufferMap _shadowFrameBufferMap;
    IntrusivePtr<scene::Model> _standardSkinModel;
    IntrusivePtr<scene::Model> _skinMaterialModel;
    std::vector<IntrusivePtr<Material>> _geometryRendererMaterials;
    std::vector<scene::Pass *> _geometryRendererPasses;
    std::vector<gfx::Shader *> _geometryRendererShaders;
};

} // namespace qz::pipeline
