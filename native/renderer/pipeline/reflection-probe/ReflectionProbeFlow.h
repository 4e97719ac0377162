#pragma once

// The flow that captures the live reflection probes that ask for it, before a camera's forward flow, and its stage.

#include <memory>

#include "renderer/core/ProbeCaptures.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class ReflectionProbeQueue;

class ReflectionProbeStage : public RenderStage {
public:
    // activate makes the probe queue; initialize adds one transparent, back-to-front descriptor of the "default"
    // phase with every call; render draws the capture's view into its target framebuffer with the probe camera's
    // block in the camera's slot, and gives the slot back to the camera afterwards: nothing without a capture of a
    // probe with a camera, a framebuffer and an activated pipeline.
    QZ_RENDER_STAGE_MEMBERS(ReflectionProbeStage)

    void setFramebuffer(gfx::Framebuffer *framebuffer) { _capture.framebuffer = framebuffer; }
    // The target drawn next, as the probes' walk hands it over: its record is kept (the probe and its camera as keys
    // only).
    void setCapture(const render::ProbeCaptureRecord &capture) {
        _capture = capture;
        _probeByHand = nullptr;
    }
    // The target and the probe given by hand: the probe's record is packed again at each render.
    void setUsage(gfx::Framebuffer *framebuffer, scene::ReflectionProbe *probe);
    gfx::Framebuffer *getFramebuffer() const { return _capture.framebuffer; }
    const scene::ReflectionProbe *getProbe() const { return _capture.probe; }
    ReflectionProbeQueue *getProbeQueue() const { return _probeQueue.get(); }

private:
    render::ProbeCaptureRecord _capture;
    const scene::ReflectionProbe *_probeByHand{nullptr};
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
