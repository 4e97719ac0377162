// What the main thread pays to get a pass's uniforms to the device: for 1,000 passes, eight four-float writes into
// each pass's root block and one Pass::update (one upload of the block), against a native loop doing the same
// device work (one 128-byte update per pass). Both go through the threaded device agent over the empty device, in
// interleaved pairs (Interleaved.h); the medians per 1,000 passes and the median ratio are printed at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Interleaved.h"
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

// A: every pass takes its eight vectors through uniform handles and uploads its block once. B, the reference with
// the same device work: a native loop writes the same eight vectors into one 128-byte block per pass and updates
// that pass's buffer with it. Pairs of frames, each timed by the main thread's CPU clock; the render thread's
// replay is waited for after each frame, outside its time.
void BM_PassWritesVsNativeBlocks(benchmark::State &state) {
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

    std::vector<IntrusivePtr<gfx::Buffer>> buffers;
    gfx::BufferInfo bufferInfo;
    bufferInfo.usage = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
    bufferInfo.memUsage = gfx::MemoryUsageBit::DEVICE;
    bufferInfo.size = kVectors * sizeof(Vec4);
    for (int b = 0; b < kPasses; ++b) buffers.emplace_back(setup.agent->createBuffer(bufferInfo));
    setup.drain();

    float frame = 0;
    const auto passSide = [&] {
        frame += 1;
        const double spent = bench::timed(
            [&] {
                for (const auto &pass : passes) {
                    for (uint32_t i = 0; i < kVectors; ++i) pass->setUniform(handles[i], Vec4{frame, 1, 2, 3});
                    pass->update();
                }
            },
            CLOCK_THREAD_CPUTIME_ID);
        setup.drain();
        return spent;
    };
    const auto nativeSide = [&] {
        const double spent = bench::timed(
            [&] {
                Vec4 block[kVectors];
                for (const auto &buffer : buffers) {
                    for (uint32_t i = 0; i < kVectors; ++i) block[i] = Vec4{frame, 1, 2, 3};
                    buffer->update(block, sizeof(block));
                }
            },
            CLOCK_THREAD_CPUTIME_ID);
        setup.drain();
        return spent;
    };
    bench::interleave(state, "pass writes + update", passSide, "native block + update", nativeSide, 1e6);
    for (auto &buffer : buffers) buffer->destroy();
    for (auto &pass : passes) pass->destroy();
}

BENCHMARK(BM_PassWritesVsNativeBlocks)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench::runInterleaved(argc, argv, "us of main-thread CPU per 1,000 passes");
}
