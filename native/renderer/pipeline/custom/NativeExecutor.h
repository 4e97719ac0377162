#pragma once

// The hand-over of a frame's render graph to its execution. Until the execution exists, a stand-in keeps a copy of
// the last graph handed over, with the pipeline and the frame it came from, so that what scripts built can be read
// back; it draws nothing.

#include <cstdint>
#include <memory>

#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz::render {

class NativePipeline;

void executeRenderGraph(NativePipeline &pipeline, RenderGraph &graph);

struct ExecutedFrame {
    const NativePipeline *pipeline{nullptr};
    uint64_t frame{0};
    RenderGraph graph;
};

// The last frame handed over, or null before the first; frameCount() counts every hand-over.
const ExecutedFrame *lastExecutedFrame();
uint64_t executedFrameCount();
void forgetExecutedFrames();

} // namespace qz::render
