#include "renderer/pipeline/reflection-probe/ReflectionProbeFlow.h"

#include "scene/ReflectionProbeRegistry.h"

namespace qz::pipeline {

RenderStageInfo &ReflectionProbeStage::getInitializeInfo() {
    static RenderStageInfo info{"ReflectionStage", 10, 0, {}};
    return info;
}

bool ReflectionProbeStage::initialize(const RenderStageInfo &info) {
    RenderStage::initialize(info);
    _renderQueueDescriptors.emplace_back(new RenderQueueDesc(true, 1, {"default"}));
    return true;
}

void ReflectionProbeStage::destroy() {
    _framebuffer = nullptr;
    _probe = nullptr;
    RenderStage::destroy();
}

RenderFlowInfo &ReflectionProbeFlow::getInitializeInfo() {
    static RenderFlowInfo info{"ReflectionProbeFlow", 0, 0, {}};
    return info;
}

ReflectionProbeFlow::~ReflectionProbeFlow() { destroy(); }

bool ReflectionProbeFlow::initialize(const RenderFlowInfo &info) {
    RenderFlow::initialize(info);
    if (_stages.empty()) {
        IntrusivePtr<ReflectionProbeStage> stage(new ReflectionProbeStage());
        stage->initialize(ReflectionProbeStage::getInitializeInfo());
        _stages.emplace_back(stage);
    }
    return true;
}

void ReflectionProbeFlow::render(scene::Camera * /*camera*/) {
    const scene::ReflectionProbeRegistry *registry = scene::ReflectionProbeRegistry::getInstance();
    if (registry == nullptr || registry->getProbes().empty()) return;
    // Capturing probes belongs to the probe-capture path, which this build does not draw yet.
}

} // namespace qz::pipeline
