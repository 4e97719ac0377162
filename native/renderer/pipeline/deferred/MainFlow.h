#pragma once

#include "renderer/pipeline/RenderFlow.h"

namespace qz::pipeline {

// The deferred pipeline's main flow: the G-buffer, lighting, bloom and post-process stages, in that order.
class MainFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run.
    static RenderFlowInfo &getInitializeInfo();

    MainFlow() = default;
    ~MainFlow() override = default;

    // With no stage given, the four stages of its own.
    bool initialize(const RenderFlowInfo &info) override;
};

} // namespace qz::pipeline
