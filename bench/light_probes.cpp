// A model's light-probe walk among 1,000 probes while it moves a little each frame: started at the tetrahedron it
// found last frame, as models cache it, against started at tetrahedron 0 every frame. Also the build of those
// tetrahedra, which runs when probes are edited or loaded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "gi/LightProbe.h"

namespace {

std::vector<qz::Vec3> cloud() {
    std::mt19937 rng(26);
    std::uniform_real_distribution<float> u(-10.0F, 10.0F);
    std::vector<qz::Vec3> points;
    for (int i = 0; i < 1000; ++i) points.emplace_back(u(rng), u(rng), u(rng));
    return points;
}

const qz::gi::LightProbesData &probes() {
    static qz::IntrusivePtr<qz::gi::LightProbesData> data = [] {
        qz::IntrusivePtr<qz::gi::LightProbesData> d(new qz::gi::LightProbesData());
        d->updateProbes(cloud());
        d->updateTetrahedrons();
        return d;
    }();
    return *data;
}

// A closed curve inside the cloud, 4,096 frames round: steps of 0.01 to 0.06.
const std::vector<qz::Vec3> &path() {
    static const std::vector<qz::Vec3> frames = [] {
        std::vector<qz::Vec3> p;
        const int n = 4096;
        for (int i = 0; i < n; ++i) {
            const float t = 6.2831855F * static_cast<float>(i) / static_cast<float>(n);
            p.emplace_back(6.0F * std::sin(t), 6.0F * std::sin(2.0F * t + 0.3F), 6.0F * std::cos(3.0F * t));
        }
        return p;
    }();
    return frames;
}

void walk(benchmark::State &state, bool fromLast) {
    const qz::gi::LightProbesData &data = probes();
    const std::vector<qz::Vec3> &frames = path();
    size_t frame = 0;
    int32_t last = -1;
    qz::Vec4 weights;
    for (auto _ : state) {
        const int32_t found = data.getInterpolationWeights(frames[frame], fromLast ? last : 0, weights);
        last = found;
        benchmark::DoNotOptimize(weights);
        frame = (frame + 1) % frames.size();
    }
    state.counters["tetrahedra"] = static_cast<double>(data._tetrahedrons.size());
}

void BM_WalkFromLastTetrahedron(benchmark::State &state) { walk(state, true); }
BENCHMARK(BM_WalkFromLastTetrahedron);

void BM_WalkFromTetrahedronZero(benchmark::State &state) { walk(state, false); }
BENCHMARK(BM_WalkFromTetrahedronZero);

void BM_BuildThousandProbes(benchmark::State &state) {
    const std::vector<qz::Vec3> points = cloud();
    for (auto _ : state) {
        qz::gi::LightProbesData data;
        data.updateProbes(points);
        data.updateTetrahedrons();
        benchmark::DoNotOptimize(data._tetrahedrons.data());
    }
}
BENCHMARK(BM_BuildThousandProbes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
