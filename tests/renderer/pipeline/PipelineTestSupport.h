#pragma once

// Fixtures of the pipeline tests: the root on the recording device with a classic pipeline standing in for the
// real ones, so that the root's bridge hands its defines and state changes to the test.

#include <memory>
#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/custom/PipelineRuntime.h"
#include "scene/Root.h"

namespace qz::pipeline::test {

// A classic pipeline that counts the shader-variant rebuilds the root asks of it.
class StandInPipeline final : public RenderPipeline {
public:
    void onGlobalPipelineStateChanged() override { ++stateChanges; }
    int stateChanges = 0;
};

// A root on the recording device (with the capabilities the test chose before SetUp) driving a stand-in pipeline.
class RootWithPipeline : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.initialize({}));
        root = std::make_unique<Root>(&device);
        root->initialize();
        pipeline = new StandInPipeline();
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        pipeline->stateChanges = 0;
    }
    void TearDown() override {
        root.reset();
        pipeline = nullptr;
        device.destroy();
    }

    render::PipelineRuntime *runtime() const { return root->getPipeline(); }

    gfx::test::RecordingDevice device;
    std::unique_ptr<Root> root;
    IntrusivePtr<StandInPipeline> pipeline;
};

} // namespace qz::pipeline::test
