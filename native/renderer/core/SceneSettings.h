#pragma once

// The pipeline's scene data as the scene reads and fills it: the settings objects a scene activates its settings
// into, the HDR and cascade-support flags, and the occlusion-query pass. The pipeline's scene data implements it;
// the scene reaches it through the active pipeline's runtime, as it reaches the rest of its pipeline.

#include "renderer/core/SceneDeclarations.h"

namespace qz::gi {
struct LightProbes;
} // namespace qz::gi

namespace qz::render {

class SceneSettings {
public:
    virtual bool isHDR() const = 0;
    virtual void setHDR(bool value) = 0;
    virtual bool getCSMSupported() const = 0;

    virtual scene::Ambient *getAmbient() = 0;
    virtual scene::Skybox *getSkybox() = 0;
    virtual scene::Shadows *getShadows() = 0;
    virtual scene::Fog *getFog() = 0;
    virtual scene::Octree *getOctree() const = 0;
    virtual gi::LightProbes *getLightProbes() const = 0;
    virtual scene::Skin *getSkin() = 0;
    virtual scene::PostSettings *getPostSettings() = 0;
    virtual scene::Pass *getOcclusionQueryPass() const = 0;

protected:
    ~SceneSettings() = default;
};

} // namespace qz::render
