// CPU per frame for 1,000 boxes lit by the main light, drawn by the custom pipeline (a render graph of one render
// pass on the window's colour and depth-stencil with a scene queue of the camera, built natively each frame as a
// game's buildRenderPipeline would, then executed: tests/renderer/pipeline/custom/CustomBoxFrame.h) against the
// forward pipeline on the same scene. The device is the device agent recording for its render thread in front of
// the headless GLES3 device on llvmpipe, and, for the pipelines' own cost, the empty device. A frame's figures are
// the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID), the render thread's CPU time for the frame's replay
// (read by its own clock around the frame, the replay waited for after it, outside the main thread's time) and the
// main thread's heap allocations. Each pipeline has its own root, so the two sides run as interleaved pairs of runs
// (custom, forward, custom, ...; RatioMain.h): the closing lines give each side's median and quartiles, and those
// of the per-pair ratios. BM_CustomResidentMemory reads the resident set of the custom pipeline over 10,000 frames
// and 100 restarts.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "allocations/AllocationCount.h"
#include "Interleaved.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/pipeline/custom/CustomBoxFrame.h"

namespace {

using namespace qz;
using qz::test::boxes::Backend;
using qz::test::boxes::BoxFrame;
using qz::test::boxes::Kind;
using qz::test::boxes::kBoxes;

// The render thread's CPU clock, read on the render thread itself once; the empty device has none.
struct RenderThreadClock {
    explicit RenderThreadClock(gfx::Device *device) : agent(dynamic_cast<gfx::DeviceAgent *>(device)) {
        if (agent == nullptr || !agent->isMultithreaded()) return;
        clockid_t *out = &clock;
        agent->getMessageQueue()->enqueueCall([out] { pthread_getcpuclockid(pthread_self(), out); });
        agent->getMessageQueue()->kickAndWait();
    }
    double seconds() const { return clock == CLOCK_THREAD_CPUTIME_ID ? 0.0 : bench::clockSeconds(clock); }
    // Returns once the render thread has replayed everything posted so far.
    void drain() const {
        if (clock != CLOCK_THREAD_CPUTIME_ID) agent->getMessageQueue()->kickAndWait();
    }
    gfx::DeviceAgent *agent;
    clockid_t clock{CLOCK_THREAD_CPUTIME_ID};
};

constexpr int kFrames = 200;

void boxFrames(benchmark::State &state, Kind kind, Backend backend) {
    BoxFrame boxes(kind, backend);
    if (boxes.device == nullptr) {
        state.SkipWithError("the device did not start");
        return;
    }
    for (int warm = 0; warm < 3; ++warm) boxes.frame();
    if (kind == Kind::CUSTOM) {
        // The frame must draw what the forward pipeline draws: every box passes the camera's culling.
        size_t draws = 0;
        for (const auto &queue : boxes.custom->renderContext.culling->renderQueues) draws += queue.opaqueDraws.size();
        if (draws != kBoxes) {
            state.SkipWithError("the custom pipeline's queues do not hold every box");
            return;
        }
    }
    const RenderThreadClock render(boxes.device);
    std::vector<double> mains;
    std::vector<double> renders;
    std::vector<double> allocations;
    for (auto _ : state) {
        render.drain();
        const double renderBegin = render.seconds();
        const uint64_t allocationsBegin = bench::mainThreadAllocations();
        const double spent = bench::timed([&] { boxes.frame(); }, CLOCK_THREAD_CPUTIME_ID);
        allocations.push_back(static_cast<double>(bench::mainThreadAllocations() - allocationsBegin));
        render.drain();
        renders.push_back(render.seconds() - renderBegin);
        mains.push_back(spent);
        state.SetIterationTime(spent);
    }
    state.counters["main_ns_per_frame"] = bench::median(mains) * 1e9;
    state.counters["render_ns_per_frame"] = bench::median(renders) * 1e9;
    state.counters["allocations_per_frame"] = bench::median(allocations);
}
void BM_CustomBoxesAgentGLES3(benchmark::State &state) { boxFrames(state, Kind::CUSTOM, Backend::AGENT_GLES3); }
void BM_ForwardBoxesAgentGLES3(benchmark::State &state) { boxFrames(state, Kind::FORWARD, Backend::AGENT_GLES3); }
void BM_CustomBoxesEmpty(benchmark::State &state) { boxFrames(state, Kind::CUSTOM, Backend::EMPTY); }
void BM_ForwardBoxesEmpty(benchmark::State &state) { boxFrames(state, Kind::FORWARD, Backend::EMPTY); }

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The resident set of the custom pipeline on the empty device with its graph alive: after 1,000 and after 10,000
// frames of one set-up, then after 10 and after 100 restarts (the root, its pipeline and the scene made again,
// ten frames each).
void BM_CustomResidentMemory(benchmark::State &state) {
    for (auto _ : state) {
        {
            BoxFrame boxes(Kind::CUSTOM, Backend::EMPTY);
            if (boxes.device == nullptr) {
                state.SkipWithError("the device did not start");
                return;
            }
            for (int i = 0; i < 1000; ++i) boxes.frame();
            state.counters["kib_after_1000_frames"] = static_cast<double>(residentKiB());
            for (int i = 1000; i < 10000; ++i) boxes.frame();
            state.counters["kib_after_10000_frames"] = static_cast<double>(residentKiB());
        }
        for (int restart = 1; restart <= 100; ++restart) {
            BoxFrame boxes(Kind::CUSTOM, Backend::EMPTY);
            for (int i = 0; i < 10; ++i) boxes.frame();
            if (restart == 10) state.counters["kib_after_10_restarts"] = static_cast<double>(residentKiB());
        }
        state.counters["kib_after_100_restarts"] = static_cast<double>(residentKiB());
    }
}
BENCHMARK(BM_CustomResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

// The quartiles of `values`, for the spread beside a median.
std::pair<double, double> quartiles(std::vector<double> values) {
    if (values.empty()) return {0, 0};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))]; };
    return {at(0.25), at(0.75)};
}

// Each pair's two runs, by side and counter: the medians of either side, and the median and quartiles of the
// per-pair ratios custom / forward, each with its quartiles.
class PairsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            const std::string &name = run.run_name.function_name;
            const size_t cut = name.find("/pair:");
            if (cut == std::string::npos) continue;
            for (const auto &[counter, value] : run.counters) values[name.substr(0, cut)][counter].push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        std::printf("\nInterleaved pairs of runs, %u boxes, medians per frame [quartiles]:\n", kBoxes);
        for (const char *device : {"AgentGLES3", "Empty"}) {
            const auto c = values.find(std::string("BM_CustomBoxes") + device);
            const auto f = values.find(std::string("BM_ForwardBoxes") + device);
            if (c == values.end() || f == values.end()) continue;
            for (const char *counter : {"main_ns_per_frame", "render_ns_per_frame", "allocations_per_frame"}) {
                const auto cv = c->second.find(counter);
                const auto fv = f->second.find(counter);
                if (cv == c->second.end() || fv == f->second.end()) continue;
                const bench::PairMedians m = bench::pairMedians(cv->second, fv->second);
                std::vector<double> ratios;
                for (size_t i = 0; i < cv->second.size() && i < fv->second.size(); ++i) {
                    if (fv->second[i] > 0) ratios.push_back(cv->second[i] / fv->second[i]);
                }
                const auto [low, high] = quartiles(ratios);
                const auto [customLow, customHigh] = quartiles(cv->second);
                const auto [forwardLow, forwardHigh] = quartiles(fv->second);
                std::printf("%-10s %-22s custom %9.0f [%.0f, %.0f]  forward %9.0f [%.0f, %.0f]  custom/forward %.3f "
                            "[%.3f, %.3f] (%zu pairs)\n",
                            device, counter, m.a, customLow, customHigh, m.b, forwardLow, forwardHigh, m.ratio, low,
                            high, ratios.size());
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> values;
};

constexpr int kRounds = 9;

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::pair<const char *, void (*)(benchmark::State &)> sides[][2] = {
        {{"BM_CustomBoxesAgentGLES3", &BM_CustomBoxesAgentGLES3}, {"BM_ForwardBoxesAgentGLES3", &BM_ForwardBoxesAgentGLES3}},
        {{"BM_CustomBoxesEmpty", &BM_CustomBoxesEmpty}, {"BM_ForwardBoxesEmpty", &BM_ForwardBoxesEmpty}}};
    for (const auto &pair : sides) {
        for (int i = 0; i < kRounds; ++i) {
            for (const auto &[name, run] : pair) {
                benchmark::RegisterBenchmark((std::string(name) + "/pair:" + std::to_string(i)).c_str(), run)
                    ->UseManualTime()
                    ->Iterations(kFrames);
            }
        }
    }
    PairsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
