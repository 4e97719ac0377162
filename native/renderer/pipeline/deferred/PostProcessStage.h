#pragma once

#include <memory>

#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {

class UIPhase;

// The last stage of the main flow: draws the lit image (or bloom's result) through the post-process material into
// a target at the window's scaled size ("pipelinePostPass"), the 2D batches and the profiler on top, and presents
// that target to the camera's window.
class PostProcessStage : public RenderStage {
public:
    QZ_RENDER_STAGE_MEMBERS(PostProcessStage)

    UIPhase *getUIPhase() const { return _uiPhase.get(); }

private:
    std::unique_ptr<UIPhase> _uiPhase;
    uint32_t _phaseID{0};
};

} // namespace qz::pipeline
