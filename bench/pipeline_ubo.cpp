// Filling the per-frame camera blocks for 8 cameras (every member computed from the camera, the main light, the
// ambient and the fog, then one upload of the whole camera buffer) against a plain copy of the same floats into one
// buffer followed by the same upload. Both run on the empty device with a 256-byte offset alignment, in interleaved
// pairs; the medians per frame and the median of the per-pair ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace {

constexpr uint32_t kCameras = 8;

class Device final : public qz::gfx::EmptyDevice {
protected:
    bool doInit(const qz::gfx::DeviceInfo &info) override {
        const bool ok = EmptyDevice::doInit(info);
        _caps.uboOffsetAlignment = 256;
        return ok;
    }
};

class BenchPipeline final : public qz::pipeline::RenderPipeline {
public:
    explicit BenchPipeline(qz::gfx::Device *device) {
        _device = device;
        manager.activate(device);
        _globalDSManager = &manager;
        _descriptorSet = manager.getGlobalDescriptorSet();
    }
    ~BenchPipeline() override {
        manager.destroy();
        _globalDSManager = nullptr;
    }
    qz::pipeline::GlobalDSManager manager;
};

// A root, a scene with a main light and 8 cameras placed by nodes, and the pipeline blocks made for them.
struct Frame {
    Frame() {
        device.initialize({});
        root = std::make_unique<qz::Root>(&device);
        root->initialize();
        pipeline = new BenchPipeline(&device);
        ubo.activate(&device, pipeline);
        scene = root->createScene({"bench"});
        light = new qz::scene::DirectionalLight();
        light->setNode(new qz::Node("sun"));
        scene->addDirectionalLight(light);
        scene->setMainLight(light);
        for (uint32_t i = 0; i < kCameras; ++i) {
            qz::IntrusivePtr<qz::scene::Camera> camera(root->createCamera());
            qz::IntrusivePtr<qz::Node> node(new qz::Node("eye"));
            node->setPosition(qz::Vec3(static_cast<float>(i), 1.0F, 2.0F));
            camera->setNode(node);
            camera->attachToScene(scene);
            camera->setNearClip(0.1F * static_cast<float>(i + 1));
            cameras.push_back(camera);
            list.push_back(camera.get());
        }
    }
    ~Frame() {
        cameras.clear();
        list.clear();
        light = nullptr;
        ubo.destroy();
        pipeline = nullptr;
        root.reset();
        device.destroy();
    }

    Device device;
    std::unique_ptr<qz::Root> root;
    qz::IntrusivePtr<BenchPipeline> pipeline;
    qz::pipeline::PipelineUBO ubo;
    qz::scene::RenderScene *scene = nullptr;
    qz::IntrusivePtr<qz::scene::DirectionalLight> light;
    std::vector<qz::IntrusivePtr<qz::scene::Camera>> cameras;
    std::vector<qz::scene::Camera *> list;
};

constexpr int kFramesPerSample = 64;

// Fill: every camera block computed and uploaded; copy: the same floats copied into a staging block and uploaded
// with the same call. Interleaved pairs (Interleaved.h), each sample kFramesPerSample frames by the wall clock.
void BM_FillCameraBlocksVsCopy(benchmark::State &state) {
    Frame frame;
    frame.ubo.updateCameraBlocks(&frame.pipeline->manager, frame.list);
    const std::vector<float> floats = frame.ubo.getCameraBlocks();
    std::vector<float> staging(floats.size());
    qz::gfx::Buffer *buffer = frame.ubo.getCameraBuffer();
    const auto fill = [&] {
        return bench::timed([&] {
            for (int i = 0; i < kFramesPerSample; ++i) {
                frame.ubo.updateCameraBlocks(&frame.pipeline->manager, frame.list);
                benchmark::DoNotOptimize(frame.ubo.getCameraBlocks().data());
                benchmark::ClobberMemory();
            }
        });
    };
    const auto copy = [&] {
        return bench::timed([&] {
            for (int i = 0; i < kFramesPerSample; ++i) {
                std::memcpy(staging.data(), floats.data(), floats.size() * sizeof(float));
                buffer->update(staging.data(), static_cast<uint32_t>(staging.size() * sizeof(float)));
                benchmark::DoNotOptimize(staging.data());
                benchmark::ClobberMemory();
            }
        });
    };
    bench::interleave(state, "fill", fill, "plain copy", copy, 1e9 / kFramesPerSample);
}

BENCHMARK(BM_FillCameraBlocksVsCopy)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    return bench::runInterleaved(argc, argv, "ns per frame of the camera blocks");
}
