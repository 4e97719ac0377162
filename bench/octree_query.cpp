// What a visibility query over an octree of 20,000 models costs the calling thread, in wall-clock time: the
// parallel form (one worker task per child of the root, joined in slot order) against the serial form over the
// same tree, camera and frustum. The medians and their ratio are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RatioMain.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Octree.h"

namespace {

using namespace qz;

constexpr int kModels = 20000;

struct Setup {
    scene::Octree tree;
    std::vector<IntrusivePtr<scene::Model>> models;
    scene::Camera camera{nullptr};
    geometry::Frustum frustum;

    Setup() {
        IntrusivePtr<scene::OctreeInfo> info(new scene::OctreeInfo());
        tree.initialize(*info);
        // A fixed scatter over the world, small boxes with a few large ones that stay near the root.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525U + 1013904223U;
            return static_cast<float>(seed >> 8) / static_cast<float>(1U << 24);
        };
        for (int i = 0; i < kModels; ++i) {
            const float half = (i % 500 == 0) ? 200.0F : 0.5F + 4.0F * next();
            IntrusivePtr<scene::Model> model(new scene::Model());
            model->setWorldBounds(new geometry::AABB(next() * 2000.0F - 1000.0F, next() * 2000.0F - 1000.0F,
                                                     next() * 2000.0F - 1000.0F, half, half, half));
            model->setEnabled(true);
            model->setVisFlags(1);
            model->setCastShadow(i % 2 == 0);
            tree.insert(model);
            models.push_back(model);
        }
        camera.setVisibility(1);
        // A view box over most of the world.
        const float planes[6][4] = {{1, 0, 0, -800},  {-1, 0, 0, -800}, {0, 1, 0, -800},
                                    {0, -1, 0, -800}, {0, 0, 1, -800},  {0, 0, -1, -800}};
        for (size_t p = 0; p < 6; ++p) {
            frustum.planes[p]->n = Vec3(planes[p][0], planes[p][1], planes[p][2]);
            frustum.planes[p]->d = planes[p][3];
        }
    }
};

Setup &setup() {
    static Setup instance;
    return instance;
}

void BM_OctreeQuerySerial(benchmark::State &state) {
    Setup &s = setup();
    std::vector<scene::Model *> results;
    for (auto _ : state) {
        results.clear();
        s.tree.queryVisibilitySerial(&s.camera, s.frustum, false, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["visible"] = static_cast<double>(results.size());
}

void BM_OctreeQueryParallel(benchmark::State &state) {
    Setup &s = setup();
    std::vector<scene::Model *> results;
    for (auto _ : state) {
        results.clear();
        s.tree.queryVisibilityParallel(&s.camera, s.frustum, false, results);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["visible"] = static_cast<double>(results.size());
}

BENCHMARK(BM_OctreeQuerySerial)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeQueryParallel)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            const bool parallel = run.run_name.function_name.find("Parallel") != std::string::npos;
            (parallel ? _parallel : _serial) = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        if (_parallel <= 0 || _serial <= 0) return;
        std::printf("\nMedian us per query of %d models: serial %.1f, parallel %.1f, ratio %.2f\n", kModels, _serial,
                    _parallel, _parallel / _serial);
    }

private:
    double _serial{0};
    double _parallel{0};
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<RatioReporter>(argc, argv); }
