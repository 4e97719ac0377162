#pragma once

// The flow that captures the live reflection probes that ask for it, before a camera's forward flow, and its stage.

#include <memory>

#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::gfx {
class Framebuffer;
} // namespace qz::gfx

namespace qz::scene {
class ReflectionProbe;
} // namespace qz::scene

namespace qz::pipeline {

class ReflectionProbeQueue;

class ReflectionProbeStage : public RenderStage {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderStageInfo &getInitializeInfo();

    ReflectionProbeStage();
    ~ReflectionProbeStage() override;

    // Makes the probe queue.
    void activate(RenderPipeline *pipeline, RenderFlow *flow) override;
    // Adds one transparent, back-to-front descriptor of the "default" phase with every call.
    bool initialize(const RenderStageInfo &info) override;
    void destroy() override;
    // Draws the probe's view into the target framebuffer with the probe camera's block in the camera's slot, and
    // gives the slot back to the camera afterwards; nothing without a probe with a capture camera, a framebuffer and
    // an activated pipeline.
    void render(scene::Camera *camera) override;

    void setFramebuffer(gfx::Framebuffer *framebuffer) { _framebuffer = framebuffer; }
    void setUsage(gfx::Framebuffer *framebuffer, scene::ReflectionProbe *probe) {
        _framebuffer = framebuffer;
        _probe = probe;
    }
    gfx::Framebuffer *getFramebuffer() const { return _framebuffer; }
    scene::ReflectionProbe *getProbe() const { return _probe; }
    ReflectionProbeQueue *getProbeQueue() const { return _probeQueue.get(); }

private:
    gfx::Framebuffer *_framebuffer{nullptr};
    scene::ReflectionProbe *_probe{nullptr};
    std::unique_ptr<ReflectionProbeQueue> _probeQueue;
};

class ReflectionProbeFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderFlowInfo &getInitializeInfo();

    ReflectionProbeFlow() = default;
    ~ReflectionProbeFlow() override;

    // With no stage given, one reflection-probe stage; the flow does not count as owning it.
    bool initialize(const RenderFlowInfo &info) override;
    // Captures every live probe that asks for it: a planar probe every frame, a cube probe's six faces once.
    void render(scene::Camera *camera) override;
};

} // namespace qz::pipeline
