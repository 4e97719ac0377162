// The custom pipeline's frame on the heap: once warmed up, a frame of a natively built render graph (the box scene
// of its benchmark, drawn in one pass, in the first of two subpasses, or by one pass whose attachments have names
// too long to be kept inside a string) takes all it needs from storage kept across frames and from the pipeline's per-frame pool, so
// the main thread makes no heap allocation from the graph's setup to the frame's submission. The count is the main
// thread's own (the agent's render thread allocates as it replays), read around each frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "allocations/AllocationCount.h"
#include "renderer/pipeline/custom/CustomBoxFrame.h"
#include "scene/Node.h"

namespace qz::test::boxes {
namespace {

constexpr int kWarmUpFrames = 4;
constexpr int kCountedFrames = 8;

size_t drawsQueued(const BoxFrame &boxes) {
    size_t draws = 0;
    for (const auto &queue : boxes.custom->renderContext.culling->renderQueues) draws += queue.opaqueDraws.size();
    return draws;
}

struct FrameCase {
    const char *what;
    Backend backend;
    // The camera steps between two places each frame, so that every frame culls and fills its queue anew.
    bool cameraMoves;
    Graph graph;
};

TEST(CustomFrameAllocations, AWarmedUpFrameOfANativeGraphAllocatesNothingOnTheMainThread) {
    const FrameCase cases[] = {
        {"a still frame on the empty device", Backend::EMPTY, false, Graph::PASS},
        {"a still frame through the device agent", Backend::AGENT_EMPTY, false, Graph::PASS},
        {"a moving camera on the empty device", Backend::EMPTY, true, Graph::PASS},
        {"a moving camera through the device agent", Backend::AGENT_EMPTY, true, Graph::PASS},
        {"two subpasses, a still frame", Backend::EMPTY, false, Graph::SUBPASSES},
        {"two subpasses through the device agent, a moving camera", Backend::AGENT_EMPTY, true, Graph::SUBPASSES},
        {"long attachment names, a still frame", Backend::EMPTY, false, Graph::LONG_NAMES},
        {"long attachment names through the device agent, a moving camera", Backend::AGENT_EMPTY, true,
         Graph::LONG_NAMES},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        BoxFrame boxes(Kind::CUSTOM, c.backend, c.graph);
        ASSERT_NE(boxes.device, nullptr);
        uint32_t step = 0;
        const auto frame = [&] {
            if (c.cameraMoves) boxes.cameraNode->setPosition(Vec3(4.5F, 4.5F, (step++ % 2) == 0 ? 30.0F : 31.0F));
            boxes.frame();
        };
        // The first frame makes the pipeline's device objects and storage: the counter sees it.
        const uint64_t first = bench::mainThreadAllocations();
        frame();
        EXPECT_GT(bench::mainThreadAllocations() - first, 0U);
        for (int i = 1; i < kWarmUpFrames; ++i) frame();
        // The frames counted draw the whole scene.
        ASSERT_EQ(drawsQueued(boxes), kBoxes);
        for (int i = 0; i < kCountedFrames; ++i) {
            const uint64_t before = bench::mainThreadAllocations();
            frame();
            EXPECT_EQ(bench::mainThreadAllocations() - before, 0U) << "frame " << kWarmUpFrames + i;
        }
        EXPECT_EQ(drawsQueued(boxes), kBoxes);
    }
}

} // namespace
} // namespace qz::test::boxes
