#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "scene/FrameTestSupport.h"
#include "scene/Root.h"

namespace qz::test {

// A root on the frame-recording device with a new pipeline of type P set on it; the root, the pipeline and the
// device go again after the test.
template <typename P>
class RootWithPipelineTest : public testing::Test {
protected:
    void SetUp() override {
        device = makeFrameDevice();
        root = std::make_unique<Root>(device);
        pipeline = new P();
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
    }
    void TearDown() override {
        root.reset();
        pipeline = nullptr;
        gfx::test::shutDown(device);
    }

    FrameDevice *device = nullptr;
    std::unique_ptr<Root> root;
    IntrusivePtr<P> pipeline;
};

} // namespace qz::test
