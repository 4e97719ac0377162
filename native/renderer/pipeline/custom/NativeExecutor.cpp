#include "renderer/pipeline/custom/NativeExecutor.h"

#include "renderer/pipeline/custom/NativePipeline.h"

namespace qz::render {

namespace {

std::unique_ptr<ExecutedFrame> &lastFrame() {
    static std::unique_ptr<ExecutedFrame> frame;
    return frame;
}
uint64_t g_executed = 0;

} // namespace

void executeRenderGraph(NativePipeline &pipeline, RenderGraph &graph) {
    ++pipeline.renderContext.frame;
    ++pipeline.resourceGraph.nextFenceValue;
    auto frame = std::make_unique<ExecutedFrame>();
    frame->pipeline = &pipeline;
    frame->frame = pipeline.renderContext.frame;
    frame->graph = RenderGraph(graph, PmrAllocator<char>(defaultResource()));
    lastFrame() = std::move(frame);
    ++g_executed;
}

const ExecutedFrame *lastExecutedFrame() { return lastFrame().get(); }
uint64_t executedFrameCount() { return g_executed; }
void forgetExecutedFrames() {
    lastFrame().reset();
    g_executed = 0;
}

} // namespace qz::render
