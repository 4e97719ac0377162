#pragma once

// The scene data the pipelines share, as far as the scene side reads and writes it before the pipelines exist:
// the HDR choice, the cascaded-shadow support, the shading scale and the settings objects the scene settings
// activate into. The settings objects and the octree are created by the pipelines' own scene data when they
// land; until then they are absent.

#include "base/RefCounted.h"

namespace qz::scene {
class Ambient;
class Skybox;
class Shadows;
class Fog;
class Octree;
class Skin;
class PostSettings;
} // namespace qz::scene

namespace qz::gi {
class LightProbes;
} // namespace qz::gi

namespace qz::pipeline {

class PipelineSceneData : public RefCounted {
public:
    PipelineSceneData() = default;
    ~PipelineSceneData() override = default;

    bool isHDR() const { return _isHDR; }
    void setHDR(bool value) { _isHDR = value; }
    bool getCSMSupported() const { return _csmSupported; }
    void setCSMSupported(bool value) { _csmSupported = value; }
    float getShadingScale() const { return _shadingScale; }
    void setShadingScale(float value) { _shadingScale = value; }

    scene::Ambient *getAmbient() const { return _ambient; }
    scene::Skybox *getSkybox() const { return _skybox; }
    scene::Shadows *getShadows() const { return _shadows; }
    scene::Fog *getFog() const { return _fog; }
    scene::Octree *getOctree() const { return _octree; }
    gi::LightProbes *getLightProbes() const { return _lightProbes; }
    scene::Skin *getSkin() const { return _skin; }
    scene::PostSettings *getPostSettings() const { return _postSettings; }

protected:
    bool _isHDR{true};
    bool _csmSupported{true};
    float _shadingScale{1.0F};
    scene::Ambient *_ambient{nullptr};
    scene::Skybox *_skybox{nullptr};
    scene::Shadows *_shadows{nullptr};
    scene::Fog *_fog{nullptr};
    scene::Octree *_octree{nullptr};
    gi::LightProbes *_lightProbes{nullptr};
    scene::Skin *_skin{nullptr};
    scene::PostSettings *_postSettings{nullptr};
};

} // namespace qz::pipeline
