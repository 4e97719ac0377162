#pragma once

#include <memory>

#include "renderer/pipeline/forward/ObjectStage.h"

namespace qz::pipeline {

// Draws the opaque "default" passes of a camera's render objects into three colour targets
// ("gbufferAlbedoTexture", "gbufferNormalTexture", "gbufferEmissiveTexture") and "depthTexture", in the first
// subpass of the pass the lighting stage ends ("deferredGbufferPass"). A still scene keeps last frame's queues
// (RenderQueueFill), as the forward stage does.
class GbufferStage : public ObjectStage {
public:
    static RenderStageInfo &getInitializeInfo();

    GbufferStage();
    ~GbufferStage() override;

    void render(scene::Camera *camera) override;
};

} // namespace qz::pipeline
