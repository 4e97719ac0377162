// What each binding unit's registration costs at start-up: a script engine is made and booted with every module of
// the application's list, in its order, each registration timed on its own (the main thread's CPU clock and the
// wall clock), then every class is made (what a game that needs them all pays later), then torn down. One
// iteration is one whole boot; after the run the medians per unit are printed with their share of the boot, the
// engine's own set-up (V8's isolate and context, before the first registration) and the tear-down beside them, and
// the first boot's own figures (what a game's start-up pays).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "base/Scheduler.h"
#include "bindings/auto/jsb_2d_auto.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_audio_auto.h"
#include "bindings/auto/jsb_dragonbones_auto.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_extension_auto.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_gi_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_network_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/dop/jsb_dop.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_assets_manual.h"
#include "bindings/manual/jsb_audio_manual.h"
#include "bindings/manual/jsb_dragonbones_manual.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_gfx_manual.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_module_register.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "bindings/manual/jsb_network_manual.h"
#include "bindings/manual/jsb_pipeline_manual.h"
#include "bindings/manual/jsb_platform.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "bindings/manual/jsb_spine_manual.h"
#include "bindings/manual/jsb_xmlhttprequest.h"

namespace {

struct Sample {
    double cpu;
    double wall;
};

struct Clocks {
    double cpu{bench::clockSeconds(CLOCK_THREAD_CPUTIME_ID)};
    double wall{bench::clockSeconds(CLOCK_MONOTONIC)};
    Sample since(const Clocks &begin) const { return {cpu - begin.cpu, wall - begin.wall}; }
};

// Per step name, its samples over the boots, and the names in the order they ran.
std::map<std::string, std::vector<Sample>> g_samples;
std::vector<std::string> g_order;
Clocks g_made;

void record(const char *name, const Clocks &begin) {
    const Clocks end;
    if (g_samples.find(name) == g_samples.end()) g_order.emplace_back(name);
    g_samples[name].push_back(end.since(begin));
}

void BM_BootWithEveryUnit(benchmark::State &state) {
    for (auto _ : state) {
        const Clocks made;
        g_made = made;
        {
            se::ScriptEngine engine;
            // What jsb::registerModules adds around the modules, so that tear-down releases what they made.
            engine.queueBeforeCleanupHook([&engine]() {
                for (int i = 0; i < 2; ++i) {
                    engine.garbageCollect();
                    qz::PendingReleaseList::releaseAll();
                }
            });
            engine.queueRegistration([](se::Object *) {
                record("(engine set-up)", g_made);
                return true;
            });
#define QZ_TIMED_MODULE(name)                                                                                         \
    engine.queueRegistration([](se::Object *global) {                                                                  \
        const Clocks begin;                                                                                            \
        const bool ok = name(global);                                                                                  \
        record(#name, begin);                                                                                          \
        return ok;                                                                                                     \
    });
            QZ_SCRIPT_MODULES(QZ_TIMED_MODULE)
#undef QZ_TIMED_MODULE
            engine.queueAfterCleanupHook([]() {
                qz::PendingReleaseList::releaseAll();
                se::ClassRegistry::clear();
            });
            if (!engine.boot()) {
                state.SkipWithError("the script engine did not boot");
                return;
            }
            {
                // Classes are made when first needed: what a game that needs every one of them pays, later.
                const Clocks begin;
                se::ScopedHandleScope scope;
                for (se::ScriptClass *cls : se::ScriptClass::allClasses()) cls->ensureInstalled();
                record("(every class made, after the boot)", begin);
            }
            const Clocks tornFrom;
            engine.tearDown();
            record("(tear-down)", tornFrom);
        }
        record("(whole boot, made to torn down)", made);
    }
}
BENCHMARK(BM_BootWithEveryUnit)->Iterations(15)->Unit(benchmark::kMillisecond);

void printTable() {
    const auto medianOf = [](const std::vector<Sample> &samples, bool cpu) {
        std::vector<double> values;
        for (const Sample &s : samples) values.push_back(cpu ? s.cpu : s.wall);
        return bench::median(values) * 1e3;
    };
    double whole = 0;
    const auto found = g_samples.find("(whole boot, made to torn down)");
    if (found != g_samples.end()) whole = medianOf(found->second, false);
    // The first boot of the process is what a game's start-up pays: caches that later boots find filled (bound
    // names, the code's pages, the allocator's free lists) are still empty then. Its figures are given beside the
    // medians, which the later boots decide.
    std::printf("\nMedian per boot step over %zu boots (ms of main-thread CPU, ms of wall, share of the whole boot's "
                "wall), then the first boot's ms of wall:\n",
                found == g_samples.end() ? size_t{0} : found->second.size());
    for (const std::string &name : g_order) {
        const std::vector<Sample> &samples = g_samples[name];
        const double wall = medianOf(samples, false);
        std::printf("%-40s %8.2f %8.2f %6.1f %% %8.2f\n", name.c_str(), medianOf(samples, true), wall,
                    whole > 0 ? 100.0 * wall / whole : 0.0, samples.empty() ? 0.0 : samples.front().wall * 1e3);
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    benchmark::Shutdown();
    return 0;
}
