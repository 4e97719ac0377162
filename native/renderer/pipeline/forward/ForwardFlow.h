#pragma once

#include "renderer/pipeline/RenderFlow.h"

namespace qz::pipeline {

// The flow of the forward stage.
class ForwardFlow : public RenderFlow {
public:
    // The class's one record, alive for the whole run: what is changed in it reaches the stages made later.
    static RenderFlowInfo &getInitializeInfo();

    ForwardFlow() = default;
    ~ForwardFlow() override = default;

    // With no stage given, one forward stage of its own.
    bool initialize(const RenderFlowInfo &info) override;
};

} // namespace qz::pipeline
