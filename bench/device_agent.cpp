// Cost per draw call for a frame of N small draws on the headless GLES3 device, issued through the device agent
// (recorded, replayed on the render thread) against the same draws issued to the device directly.
//
// Three clocks per frame: the main thread's own CPU time (what the game's thread pays; the agent's wait for the
// render thread at present does not count), the whole process's CPU time (main and render thread together, and
// the rasteriser's own threads in both cases) and wall time. The benchmark's time column is the main thread's;
// after the run the medians of all three are printed side by side with their agent-to-direct ratios.

#include <benchmark/benchmark.h>

#include "RatioMain.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"

namespace {

using namespace qz;
using namespace qz::gfx;

constexpr const char *kVS = R"(
in vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); })";

constexpr const char *kFS = R"(
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.5, 0.25, 1.0); })";

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The three clocks, read together.
struct Clocks {
    double main{0};
    double process{0};
    double wall{0};

    static Clocks now() {
        return {seconds(CLOCK_THREAD_CPUTIME_ID), seconds(CLOCK_PROCESS_CPUTIME_ID), seconds(CLOCK_MONOTONIC)};
    }
    Clocks operator-(const Clocks &o) const { return {main - o.main, process - o.process, wall - o.wall}; }
    Clocks &operator+=(const Clocks &o) {
        main += o.main;
        process += o.process;
        wall += o.wall;
        return *this;
    }
};

constexpr const char *kCounters[] = {"main_ns_per_draw", "process_ns_per_draw", "wall_ns_per_draw"};

// One device with a tiny off-screen target and a one-triangle draw.
struct Scene {
    Device *device{nullptr};
    std::vector<IntrusivePtr<RefCounted>> objects;
    RenderPass *pass{nullptr};
    Framebuffer *fb{nullptr};
    PipelineState *pso{nullptr};
    InputAssembler *ia{nullptr};

    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    bool start(bool throughAgent) {
        DeviceInfo info;
        info.bindingMappingInfo = defaultBindingMappingInfo;
        Device *backend = new GLES3Device();
        device = throughAgent ? new DeviceAgent(backend) : backend;
        if (!device->initialize(info)) {
            delete device;
            device = nullptr;
            return false;
        }

        TextureInfo targetInfo;
        targetInfo.format = Format::RGBA8;
        targetInfo.width = targetInfo.height = 8;
        targetInfo.usage = TextureUsageBit::COLOR_ATTACHMENT;
        Texture *target = keep(device->createTexture(targetInfo));
        RenderPassInfo passInfo;
        ColorAttachment color;
        color.format = Format::RGBA8;
        passInfo.colorAttachments.push_back(color);
        pass = keep(device->createRenderPass(passInfo));
        FramebufferInfo fbInfo;
        fbInfo.renderPass = pass;
        fbInfo.colorTextures = {target};
        fb = keep(device->createFramebuffer(fbInfo));

        ShaderInfo shaderInfo;
        shaderInfo.name = "bench";
        shaderInfo.stages.push_back({ShaderStageFlagBit::VERTEX, kVS});
        shaderInfo.stages.push_back({ShaderStageFlagBit::FRAGMENT, kFS});
        Shader *shader = keep(device->createShader(shaderInfo));

        const float vertices[] = {-0.1F, -0.1F, 0.1F, -0.1F, 0.0F, 0.1F};
        BufferInfo vbInfo;
        vbInfo.usage = BufferUsageBit::VERTEX | BufferUsageBit::TRANSFER_DST;
        vbInfo.memUsage = MemoryUsageBit::DEVICE;
        vbInfo.size = sizeof(vertices);
        vbInfo.stride = 2 * sizeof(float);
        Buffer *vb = keep(device->createBuffer(vbInfo));
        vb->update(vertices, sizeof(vertices));
        const std::vector<Attribute> attributes = {{"a_position", Format::RG32F, false, 0, false, 0}};
        InputAssemblerInfo iaInfo;
        iaInfo.attributes = attributes;
        iaInfo.vertexBuffers = {vb};
        ia = keep(device->createInputAssembler(iaInfo));
        DrawInfo draw;
        draw.vertexCount = 3;
        ia->setDrawInfo(draw);

        PipelineStateInfo psoInfo;
        psoInfo.shader = shader;
        psoInfo.renderPass = pass;
        psoInfo.inputState.attributes = attributes;
        psoInfo.rasterizerState.cullMode = CullMode::NONE;
        pso = keep(device->createPipelineState(psoInfo));
        return true;
    }

    void frame(int64_t draws) {
        CommandBuffer *cmd = device->getCommandBuffer();
        const Color clear{};
        cmd->begin();
        cmd->beginRenderPass(pass, fb, Rect{0, 0, 8, 8}, &clear, 1.0F, 0);
        cmd->bindPipelineState(pso);
        cmd->bindInputAssembler(ia);
        const DrawInfo &draw = ia->getDrawInfo();
        for (int64_t i = 0; i < draws; ++i) cmd->draw(draw);
        cmd->endRenderPass();
        cmd->end();
        device->flushCommands(&cmd, 1);
        device->getQueue()->submit(&cmd, 1);
        device->present();
    }

    void stop() {
        objects.clear();
        if (device) {
            device->destroy();
            delete device;
        }
        device = nullptr;
    }
};

void runFrames(benchmark::State &state, bool throughAgent) {
    Scene scene;
    if (!scene.start(throughAgent)) {
        state.SkipWithError("the GLES3 device did not start");
        return;
    }
    const int64_t draws = state.range(0);
    for (int warm = 0; warm < 3; ++warm) scene.frame(draws);
    Clocks total;
    for (auto _ : state) {
        const Clocks begin = Clocks::now();
        scene.frame(draws);
        const Clocks spent = Clocks::now() - begin;
        state.SetIterationTime(spent.main);
        total += spent;
    }
    const double perDraw = 1e9 / (static_cast<double>(draws) * static_cast<double>(state.iterations()));
    state.counters["draws"] = static_cast<double>(draws);
    state.counters[kCounters[0]] = total.main * perDraw;
    state.counters[kCounters[1]] = total.process * perDraw;
    state.counters[kCounters[2]] = total.wall * perDraw;
    scene.stop();
}

void BM_DrawsDirect(benchmark::State &state) { runFrames(state, false); }
void BM_DrawsThroughAgent(benchmark::State &state) { runFrames(state, true); }

// Both modes for each N, next to each other, with medians of five repetitions.
void frameSizes(benchmark::internal::Benchmark *b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DrawsDirect)->Apply(frameSizes);
BENCHMARK(BM_DrawsThroughAgent)->Apply(frameSizes);

// Keeps the medians of the per-draw counters and prints the agent-to-direct ratios per N at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median") continue;
            const auto draws = run.counters.find("draws");
            if (draws == run.counters.end()) continue;
            const bool agent = run.run_name.function_name.find("Agent") != std::string::npos;
            PerDraw &figures = (agent ? _agent : _direct)[static_cast<int64_t>(draws->second.value)];
            for (size_t i = 0; i < std::size(kCounters); ++i) {
                const auto counter = run.counters.find(kCounters[i]);
                if (counter != run.counters.end()) figures[i] = counter->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nMedian ns per draw (direct / agent / agent-to-direct):\n%8s %28s %28s %28s\n", "N",
                    "main thread CPU", "process CPU", "wall");
        for (const auto &[n, direct] : _direct) {
            const auto agent = _agent.find(n);
            if (agent == _agent.end()) continue;
            std::printf("%8lld", static_cast<long long>(n));
            for (size_t i = 0; i < std::size(kCounters); ++i) {
                const double ratio = direct[i] > 0 ? agent->second[i] / direct[i] : 0;
                std::printf(" %9.1f %9.1f %8.3fx", direct[i], agent->second[i], ratio);
            }
            std::printf("\n");
        }
    }

private:
    using PerDraw = std::array<double, std::size(kCounters)>;
    std::map<int64_t, PerDraw> _direct;
    std::map<int64_t, PerDraw> _agent;
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<RatioReporter>(argc, argv); }
