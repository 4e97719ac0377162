#pragma once

// Fixtures of the pipeline tests: the root on the recording device with a classic pipeline standing in for the
// real ones, so that the root's bridge hands its defines and state changes to the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-empty/EmptyObjects.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Fog.h"
#include "scene/Root.h"

namespace qz::pipeline::test {

// Starts the device with the default binding mapping, and an initialised root on it.
inline void startRoot(gfx::Device *device, std::unique_ptr<Root> &root) {
    gfx::DeviceInfo info;
    info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
    ASSERT_TRUE(device->initialize(info));
    root = std::make_unique<Root>(device);
    root->initialize();
}

// The fog's distances and falloff as a test sets them.
struct FogFalloff {
    float start, end, density, top, range, atten;
};
inline void setFogFalloff(scene::Fog *fog, const FogFalloff &f) {
    fog->fogStart = f.start;
    fog->fogEnd = f.end;
    fog->fogDensity = f.density;
    fog->fogTop = f.top;
    fog->fogRange = f.range;
    fog->fogAtten = f.atten;
}

// A command buffer that keeps the buffer updates recorded into it.
class RecordingCommandBuffer final : public gfx::EmptyCommandBuffer {
public:
    struct Update {
        gfx::Buffer *buffer;
        uint32_t size;
    };
    void updateBuffer(gfx::Buffer *buffer, const void * /*data*/, uint32_t size) override {
        updates.push_back({buffer, size});
    }
    std::vector<Update> updates;
};

// A classic pipeline that counts the shader-variant rebuilds the root asks of it. Given a device, it holds what a
// real pipeline's activation makes: the global descriptor-set manager, its global set and one command buffer.
class StandInPipeline final : public RenderPipeline {
public:
    ~StandInPipeline() override { _globalDSManager = nullptr; }
    // Activation and destruction are the test's: prepare() and releaseDeviceObjects().
    bool activate(gfx::Swapchain * /*swapchain*/) override { return true; }
    bool destroy() override { return true; }
    void onGlobalPipelineStateChanged() override { ++stateChanges; }

    void prepare(gfx::Device *device) {
        _device = device;
        manager.activate(device);
        _globalDSManager = &manager;
        _descriptorSet = manager.getGlobalDescriptorSet();
        _commandBuffers = {commands.get()};
    }
    void releaseDeviceObjects() { manager.destroy(); }

    int stateChanges = 0;
    GlobalDSManager manager;
    IntrusivePtr<RecordingCommandBuffer> commands{new RecordingCommandBuffer()};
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
