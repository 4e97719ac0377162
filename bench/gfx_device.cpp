// Costs of the device's hot helpers: image sizes, record hashes and the sampler and barrier cache look-ups.
#include <benchmark/benchmark.h>

#include "renderer/gfx-device/Gfx.h"
#include "renderer/gfx-empty/EmptyDevice.h"

namespace {

using namespace qz::gfx;

void BM_FormatSizePlain(benchmark::State &state) {
    uint32_t w = 1024;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatSize(Format::RGBA8, w, 768, 1));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatSizePlain);

// ASTC stores whole blocks, and neither side here is a multiple of the 6 x 5 block: 1023 / 6 is
// 170.5 and 767 / 5 is 153.4, so such an image takes 171 x 154 blocks.
void BM_FormatSizeCompressed(benchmark::State &state) {
    uint32_t w = 1023;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatSize(Format::ASTC_RGBA_6X5, w, 767, 1));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatSizeCompressed);

void BM_HashTextureInfo(benchmark::State &state) {
    TextureInfo info;
    info.format = Format::RGBA8;
    info.width = 512;
    info.height = 512;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Texture::computeHash(info));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HashTextureInfo);

void BM_HashTextureBarrierInfo(benchmark::State &state) {
    TextureBarrierInfo info;
    info.range.numSlices = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextureBarrier::computeHash(info));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HashTextureBarrierInfo);

// A cache hit: hash, bucket walk and one byte comparison. Samplers and barriers are requested per pass and frame.
void BM_SamplerCacheHit(benchmark::State &state) {
    auto *device = new EmptyDevice();
    device->initialize(DeviceInfo{});
    SamplerInfo infos[16];
    // The infos differ in this field alone, 0 to 15, which makes them sixteen distinct keys.
    for (uint32_t i = 0; i < 16; ++i) infos[i].maxAnisotropy = i;
    // Each info is requested once before timing starts, so the timed loop asks only for samplers
    // requested before.
    for (const SamplerInfo &info : infos) device->getSampler(info);
    uint32_t i = 0;
    for (auto _ : state) {
        // Masking with 15 walks the infos in a circle: request 16 is back at infos[0]. The mask
        // must stay the array's length minus one, and that length a power of two.
        benchmark::DoNotOptimize(device->getSampler(infos[i++ & 15]));
    }
    device->destroy();
    delete device;
}
BENCHMARK(BM_SamplerCacheHit);

void BM_TextureBarrierCacheHit(benchmark::State &state) {
    auto *device = new EmptyDevice();
    device->initialize(DeviceInfo{});
    TextureBarrierInfo infos[16];
    // The first slice alone tells these sixteen barriers apart, as the anisotropy does for the
    // samplers above.
    for (uint32_t i = 0; i < 16; ++i) infos[i].range.firstSlice = i;
    for (const TextureBarrierInfo &info : infos) device->getTextureBarrier(info);
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(device->getTextureBarrier(infos[i++ & 15]));
    }
    device->destroy();
    delete device;
}
BENCHMARK(BM_TextureBarrierCacheHit);

} // namespace

BENCHMARK_MAIN();
