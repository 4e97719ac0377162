// Cost per draw call for a frame of N small draws on the headless GLES3 device, issued through the device agent
// (recorded, replayed on the render thread) against the same draws issued to the device directly.
//
// Both sides run on one device in interleaved pairs of samples of eight frames (Interleaved.h): the agent's
// frames, the render thread's replay of them waited for inside the sample; then, with the agent's work moved onto
// the main thread (setMultithreaded(false), outside the samples), the same frames issued straight to the agent's
// backend device and its objects. Three clocks: the main thread's own CPU time (what the game's thread pays; the
// agent's wait for the render thread does not count), the whole process's CPU time (main and render thread
// together, and the rasteriser's own threads in both cases) and wall time. After the run the medians of all three
// are printed side by side with the medians of the per-pair agent-to-direct ratios.
#include <benchmark/benchmark.h>

#include "Interleaved.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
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

// The three clocks, read together.
struct Clocks {
    double main{0};
    double process{0};
    double wall{0};

    static Clocks now() {
        return {bench::clockSeconds(CLOCK_THREAD_CPUTIME_ID), bench::clockSeconds(CLOCK_PROCESS_CPUTIME_ID),
                bench::clockSeconds(CLOCK_MONOTONIC)};
    }
    Clocks operator-(const Clocks &o) const { return {main - o.main, process - o.process, wall - o.wall}; }
};

// One device with a tiny off-screen target and a one-triangle draw.
struct Scene {
    DeviceAgent *agent{nullptr};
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

    bool start() {
        DeviceInfo info;
        info.bindingMappingInfo = defaultBindingMappingInfo;
        agent = new DeviceAgent(new GLES3Device());
        device = agent;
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

    // The frame on `on` with its objects: the agent's, or (agent false) their actors on the backend device.
    void frame(int64_t draws, bool throughAgent) {
        Device *on = throughAgent ? device : agent->getActor();
        CommandBuffer *cmd = on->getCommandBuffer();
        RenderPass *renderPass = throughAgent ? pass : actorOf(pass);
        Framebuffer *framebuffer = throughAgent ? fb : actorOf(fb);
        PipelineState *state = throughAgent ? pso : actorOf(pso);
        InputAssembler *inputAssembler = throughAgent ? ia : actorOf(ia);
        const Color clear{};
        cmd->begin();
        cmd->beginRenderPass(renderPass, framebuffer, Rect{0, 0, 8, 8}, &clear, 1.0F, 0);
        cmd->bindPipelineState(state);
        cmd->bindInputAssembler(inputAssembler);
        const DrawInfo &draw = inputAssembler->getDrawInfo();
        for (int64_t i = 0; i < draws; ++i) cmd->draw(draw);
        cmd->endRenderPass();
        cmd->end();
        on->flushCommands(&cmd, 1);
        on->getQueue()->submit(&cmd, 1);
        on->present();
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

constexpr int kFramesPerSample = 8;

void BM_DrawsThroughAgentVsDirect(benchmark::State &state) {
    Scene scene;
    if (!scene.start()) {
        state.SkipWithError("the GLES3 device did not start");
        return;
    }
    scene.agent->setMultithreaded(true);
    const int64_t draws = state.range(0);
    // A sample is a run of frames, so that the agent's frames overlap their replay as they do in a game; it ends
    // when the render thread has replayed the last of them, so that the sample holds all of that work.
    const auto sample = [&](bool throughAgent) {
        if (!throughAgent) scene.agent->setMultithreaded(false);
        const Clocks begin = Clocks::now();
        for (int f = 0; f < kFramesPerSample; ++f) scene.frame(draws, throughAgent);
        if (throughAgent) scene.agent->getMessageQueue()->kickAndWait();
        const Clocks spent = Clocks::now() - begin;
        if (!throughAgent) scene.agent->setMultithreaded(true);
        return spent;
    };
    for (int warm = 0; warm < 3; ++warm) {
        sample(true);
        sample(false);
    }
    std::vector<double> agent[3];
    std::vector<double> direct[3];
    for (auto _ : state) {
        const Clocks a = sample(true);
        const Clocks d = sample(false);
        const double perDraw = 1e9 / static_cast<double>(draws * kFramesPerSample);
        agent[0].push_back(a.main * perDraw);
        agent[1].push_back(a.process * perDraw);
        agent[2].push_back(a.wall * perDraw);
        direct[0].push_back(d.main * perDraw);
        direct[1].push_back(d.process * perDraw);
        direct[2].push_back(d.wall * perDraw);
        state.SetIterationTime(a.main + d.main);
    }
    static const char *const kClocks[] = {"main", "process", "wall"};
    for (int c = 0; c < 3; ++c) {
        const bench::PairMedians m = bench::pairMedians(agent[c], direct[c]);
        state.counters[std::string(kClocks[c]) + "_agent_ns_per_draw"] = m.a;
        state.counters[std::string(kClocks[c]) + "_direct_ns_per_draw"] = m.b;
        state.counters[std::string(kClocks[c]) + "_ratio"] = m.ratio;
    }
    state.counters["draws"] = static_cast<double>(draws);
    scene.stop();
}

BENCHMARK(BM_DrawsThroughAgentVsDirect)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Prints the medians per N at the end: per clock, direct, agent and the median of the per-pair ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const auto draws = run.counters.find("draws");
            if (draws == run.counters.end() || run.iterations == 0) continue;
            Line &line = _lines[static_cast<int64_t>(draws->second.value)];
            for (size_t c = 0; c < std::size(kClocks); ++c) {
                const std::string clock = kClocks[c];
                line[c] = {value(run, clock + "_direct_ns_per_draw"), value(run, clock + "_agent_ns_per_draw"),
                           value(run, clock + "_ratio")};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nMedian ns per draw (direct / agent / median of the per-pair agent-to-direct ratios):\n%8s %28s "
                    "%28s %28s\n",
                    "N", "main thread CPU", "process CPU", "wall");
        for (const auto &[n, line] : _lines) {
            std::printf("%8lld", static_cast<long long>(n));
            for (const auto &figures : line) std::printf(" %9.1f %9.1f %8.3fx", figures[0], figures[1], figures[2]);
            std::printf("\n");
        }
    }

private:
    static constexpr const char *kClocks[] = {"main", "process", "wall"};
    static double value(const Run &run, const std::string &name) {
        const auto found = run.counters.find(name);
        return found == run.counters.end() ? 0 : found->second.value;
    }
    using Line = std::array<std::array<double, 3>, 3>;
    std::map<int64_t, Line> _lines;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
