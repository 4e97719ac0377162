#pragma once

// The flow that captures the live reflection probes that ask for it, before a camera's forward flow, and its stage.

#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::gfx {
class Framebuffer;
} // namespace qz::gfx

namespace qz::scene {
class ReflectionProbe;
} // namespace qz::scene

namespace qz::pipeline {

class ReflectionProbeStage : public RenderStage {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderStageInfo &getInitializeInfo();

    ReflectionProbeStage() = default;
    ~ReflectionProbeStage() override = default;

    // Adds one transparent, back-to-front descriptor of the "default" phase with every call.
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;

    void setFramebuffer(gfx::Framebuffer *framebuffer) { _framebuffer = framebuffer; }
    void setUsage(gfx::Framebuffer *framebuffer, scene::ReflectionProbe *probe) {
        _framebuffer = framebuffer;
        _probe = probe;
    }
    gfx::Framebuffer *getFramebuffer() const { return _framebuffer; }
    scene::ReflectionProbe *getProbe() const { return _probe; }

private:
    gfx::Framebuffer *_framebuffer{nullptr};
    scene::ReflectionProbe *_probe{nullptr};
};

class ReflectionProbeFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderFlowInfo &getInitializeInfo();

    ReflectionProbeFlow() = default;
    ~ReflectionProbeFlow() override;

    // With no stage given, one reflection-probe stage; the flow does not count as owning it.
    bool initialize(const RenderFlowInfo &info) override;
    // Without a live probe there is nothing to capture.
    void render(scene::Camera *camera) override;
};

} // namespace qz::pipeline
