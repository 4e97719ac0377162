#pragma once

// The scene data the pipelines share, as far as the scene side reads and writes it before the pipelines exist:
// the HDR choice, the cascaded-shadow support, the shading scale and the settings objects the scene settings
// activate into. It owns the ambient, fog, skin and post settings; the sky box, the shadows, the octree and the
// light-probe data join when their subsystems land and are absent until then.

#include "base/RefCounted.h"
#include "scene/Ambient.h"
#include "scene/Fog.h"
#include "scene/PostSettings.h"
#include "scene/SettingsAttachment.h"

namespace qz::scene {
class Skybox;
class Shadows;
class Octree;
} // namespace qz::scene

namespace qz::gi {
class LightProbes;
} // namespace qz::gi

namespace qz::pipeline {

class PipelineSceneData : public RefCounted {
public:
    PipelineSceneData() = default;
    // The settings objects go with the scene data: their viewers are told first.
    ~PipelineSceneData() override {
        for (void *runtime : {static_cast<void *>(&_ambient), static_cast<void *>(&_fog), static_cast<void *>(&_skin),
                              static_cast<void *>(&_postSettings)}) {
            scene::notifyRuntimeReleased(runtime);
        }
    }

    bool isHDR() const { return _isHDR; }
    void setHDR(bool value) { _isHDR = value; }
    bool getCSMSupported() const { return _csmSupported; }
    void setCSMSupported(bool value) { _csmSupported = value; }
    float getShadingScale() const { return _shadingScale; }
    void setShadingScale(float value) { _shadingScale = value; }

    scene::Ambient *getAmbient() { return &_ambient; }
    scene::Skybox *getSkybox() const { return _skybox; }
    scene::Shadows *getShadows() const { return _shadows; }
    scene::Fog *getFog() { return &_fog; }
    scene::Octree *getOctree() const { return _octree; }
    gi::LightProbes *getLightProbes() const { return _lightProbes; }
    scene::Skin *getSkin() { return &_skin; }
    scene::PostSettings *getPostSettings() { return &_postSettings; }

protected:
    bool _isHDR{true};
    bool _csmSupported{true};
    float _shadingScale{1.0F};
    scene::Ambient _ambient;
    scene::Skybox *_skybox{nullptr};
    scene::Shadows *_shadows{nullptr};
    scene::Fog _fog;
    scene::Octree *_octree{nullptr};
    gi::LightProbes *_lightProbes{nullptr};
    scene::Skin _skin;
    scene::PostSettings _postSettings;
};

} // namespace qz::pipeline
