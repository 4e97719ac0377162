// What the main thread pays to get a pass's uniforms to the device: for 1,000 passes, eight four-float writes into
// each pass's root block and one Pass::update (one upload of the block), against eight separate 16-byte buffer
// updates per pass. Both go through the threaded device agent over the empty device; the render thread's replay is
// waited for outside the timed region. The medians per 1,000 passes and their ratio are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RatioMain.h"
#include "base/threading/MessageQueue.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "scene/Pass.h"
#include "scene/Root.h"

namespace {

using namespace qz;

constexpr int kPasses = 1000;
constexpr uint32_t kVectors = 8;

// The agent over the empty device, a root on it and the classic library with one program of eight vectors.
struct Setup {
    gfx::DeviceAgent *agent{nullptr};
    std::unique_ptr<Root> root;
    std::unique_ptr<ProgramLib> library;

    Setup() {
        agent = new gfx::DeviceAgent(new gfx::EmptyDevice());
        gfx::DeviceInfo info;
        info.bindingMappingInfo = gfx::defaultBindingMappingInfo;
        agent->initialize(info);
        root = std::make_unique<Root>(agent);
        library = std::make_unique<ProgramLib>();
        IShaderInfo shader;
        shader.name = "eight-vectors";
        shader.hash = 8;
        IBlockInfo block;
        block.binding = 0;
        block.name = "Constants";
        for (uint32_t i = 0; i < kVectors; ++i) block.members.push_back({"v" + std::to_string(i), gfx::Type::FLOAT4, 1});
        shader.blocks.push_back(block);
        library->define(shader);
    }
    ~Setup() {
        root.reset();
        library.reset();
        agent->destroy();
        delete agent;
    }
    void drain() const { agent->getMessageQueue()->kickAndWait(); }
};

void BM_PassWritesAndOneUpdate(benchmark::State &state) {
    Setup setup;
    IPassInfoFull info;
    info.program = "eight-vectors";
    std::vector<IntrusivePtr<scene::Pass>> passes;
    std::vector<uint32_t> handles;
    for (int p = 0; p < kPasses; ++p) {
        passes.emplace_back(new scene::Pass(setup.root.get()));
        passes.back()->initialize(info);
    }
    for (uint32_t i = 0; i < kVectors; ++i) handles.push_back(passes[0]->getHandle("v" + std::to_string(i)));
    setup.drain();
    float frame = 0;
    for (auto _ : state) {
        frame += 1;
        for (const auto &pass : passes) {
            for (uint32_t i = 0; i < kVectors; ++i) pass->setUniform(handles[i], Vec4{frame, 1, 2, 3});
            pass->update();
        }
        state.PauseTiming();
        setup.drain();
        state.ResumeTiming();
    }
    for (auto &pass : passes) pass->destroy();
}

void BM_EightSeparateBufferUpdates(benchmark::State &state) {
    Setup setup;
    std::vector<IntrusivePtr<gfx::Buffer>> buffers;
    gfx::BufferInfo info;
    info.usage = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
    info.memUsage = gfx::MemoryUsageBit::DEVICE;
    info.size = 16;
    for (int b = 0; b < kPasses * static_cast<int>(kVectors); ++b) buffers.emplace_back(setup.agent->createBuffer(info));
    setup.drain();
    float frame = 0;
    for (auto _ : state) {
        frame += 1;
        const Vec4 value{frame, 1, 2, 3};
        for (const auto &buffer : buffers) buffer->update(&value, 16);
        state.PauseTiming();
        setup.drain();
        state.ResumeTiming();
    }
    for (auto &buffer : buffers) buffer->destroy();
}

BENCHMARK(BM_PassWritesAndOneUpdate)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EightSeparateBufferUpdates)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return runMedianPair(argc, argv, {"PassWrites", nullptr, [](double pass, double separate) {
        std::printf("\nMedian us per %d passes: writes + one update %.1f, eight 16-byte updates %.1f, ratio %.2f\n",
                    kPasses, pass, separate, pass / separate);
    }});
}
