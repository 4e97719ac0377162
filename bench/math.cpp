// Costs of the hot math paths: node world matrices, camera projections and the per-viewport uniform cache.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace {

// No element is zero, so nothing here is a plain affine matrix that could take a shortcut. Its
// determinant is about -4.99, so it has an inverse.
const qz::Mat4 kMatrix(2.0F, 0.5F, -1.0F, 0.1F, 0.3F, 3.0F, 0.7F, -0.2F, -0.4F, 1.1F, 1.5F, 0.05F, 4.0F, -2.0F, 6.0F,
                       1.0F);

void BM_Mat4Multiply(benchmark::State &state) {
    qz::Mat4 out(kMatrix);
    for (auto _ : state) {
        // `out` is both an input and the destination, so each product waits for the previous one
        // and multiply has to cope with that aliasing.
        qz::Mat4::multiply(kMatrix, out, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4Inverse(benchmark::State &state) {
    qz::Mat4 m(kMatrix);
    for (auto _ : state) {
        m.inverse();
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Mat4Inverse);

void BM_Mat4FromRTSAndDecompose(benchmark::State &state) {
    const qz::Quaternion q(qz::Vec3(0.2F, -1.0F, 0.4F), 2.1F);
    qz::Mat4 m;
    qz::Vec3 s;
    qz::Quaternion r;
    qz::Vec3 t;
    for (auto _ : state) {
        // A different scale on each axis gives decompose real work in separating scale from
        // rotation.
        qz::Mat4::fromRTS(q, qz::Vec3(1, 2, 3), qz::Vec3(2, 3, 4), &m);
        m.decompose(&s, &r, &t);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Mat4FromRTSAndDecompose);

void BM_Mat4CreatePerspective(benchmark::State &state) {
    qz::Mat4 m;
    float fov = 1.0F;
    for (auto _ : state) {
        qz::Mat4::createPerspective(fov, 1.5F, 0.1F, 1000.0F, true, -1.0F, 1.0F, 1, &m);
        benchmark::DoNotOptimize(m);
        // The field of view depends on the last matrix and creeps upward, so the call cannot be
        // folded to a constant. At 1.0 a float step is about 1.2e-7, so adding 1e-6 does register.
        fov = m.m[1] > 10.0F ? 1.0F : fov + 1e-6F;
    }
}
BENCHMARK(BM_Mat4CreatePerspective);

void BM_Vec3TransformMat4(benchmark::State &state) {
    qz::Vec3 p(1.0F, 2.0F, 3.0F);
    qz::Vec3 out;
    for (auto _ : state) {
        // Makes the compiler treat the point as changed, so the transform cannot be moved out of
        // the loop.
        benchmark::DoNotOptimize(p);
        qz::Vec3::transformMat4(p, kMatrix, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Vec3TransformMat4);

void BM_Vec4HashCacheLookup(benchmark::State &state) {
    std::unordered_map<qz::Vec4, int, qz::Vec4Hash> cache;
    for (int i = 0; i < 64; ++i) {
        cache[qz::Vec4(0.0F, 0.0F, static_cast<float>(i) / 64.0F, 1.0F)] = i;
    }
    int i = 0;
    for (auto _ : state) {
        // The mask cycles through the 64 stored keys, so each lookup hits: 70 & 63 is 6, giving z
        // = 0.09375. Sixty-fourths are exact in float, so the rebuilt key equals the stored one.
        benchmark::DoNotOptimize(cache.find(qz::Vec4(0.0F, 0.0F, static_cast<float>(i & 63) / 64.0F, 1.0F)));
        ++i;
    }
}
BENCHMARK(BM_Vec4HashCacheLookup);

} // namespace

BENCHMARK_MAIN();
