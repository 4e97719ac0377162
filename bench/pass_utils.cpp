// Writing a material block the way a pass does: every member's value through its uniform handle and the writer of
// the handle's type, called through type2writer or applied in line by writeValueOfType, or through the block's write
// plan, against a plain copy of the same floats into the same buffer, in interleaved pairs (Interleaved.h). The
// block has 16 four-float vectors and 4 matrices (128 floats); the medians per block and the median of the per-pair
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Interleaved.h"
#include "renderer/core/PassUtils.h"
#include "renderer/core/ProgramUtils.h"

namespace {

constexpr uint32_t kVectors = 16;
constexpr uint32_t kMatrices = 4;
constexpr uint32_t kFloats = kVectors * 4 + kMatrices * 16;

struct MaterialBlock {
    std::vector<std::pair<uint32_t, qz::MaterialProperty>> members; // handle and value
    std::vector<float> floats;                                      // the same values, as laid out in the block
};

MaterialBlock makeBlock() {
    MaterialBlock block;
    block.floats.resize(kFloats);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < kVectors; ++i, offset += 4) {
        const qz::Vec4 v(static_cast<float>(i), 0.5F, -1.0F, 2.0F);
        block.members.emplace_back(qz::genHandle(qz::gfx::Type::FLOAT4, 0, 1, offset), v);
        std::memcpy(block.floats.data() + offset, &v.x, 4 * sizeof(float));
    }
    for (uint32_t i = 0; i < kMatrices; ++i, offset += 16) {
        qz::Mat4 m;
        m.m[12] = static_cast<float>(i);
        block.members.emplace_back(qz::genHandle(qz::gfx::Type::MAT4, 0, 1, offset), m);
        std::memcpy(block.floats.data() + offset, m.m, 16 * sizeof(float));
    }
    return block;
}

constexpr int kBlocksPerSample = 256;

// One sample of a side: the block written kBlocksPerSample times, by the wall clock.
template <typename Write>
double sample(std::vector<float> &buffer, const Write &write) {
    return bench::timed([&] {
        for (int i = 0; i < kBlocksPerSample; ++i) {
            write();
            benchmark::DoNotOptimize(buffer.data());
            benchmark::ClobberMemory();
        }
    });
}

void BM_HandlesThroughTheTableVsCopy(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<float> buffer(kFloats);
    const auto table = [&] {
        for (const auto &[handle, value] : block.members) {
            if (qz::TypeWriter writer = qz::type2writer.find(qz::getTypeFromHandle(handle))) {
                writer(buffer.data(), value, static_cast<int32_t>(qz::getOffsetFromHandle(handle)));
            }
        }
    };
    const auto copy = [&] { std::memcpy(buffer.data(), block.floats.data(), kFloats * sizeof(float)); };
    bench::interleave(
        state, "type2writer", [&] { return sample(buffer, table); }, "memcpy", [&] { return sample(buffer, copy); },
        1e9 / kBlocksPerSample);
    if (buffer != block.floats) state.SkipWithError("the block differs from its floats");
}

// The same writers applied in line through writeValueOfType's switch on the handle's type.
void BM_HandlesInLineVsCopy(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<float> buffer(kFloats);
    const auto inLine = [&] {
        for (const auto &[handle, value] : block.members) {
            qz::writeValueOfType(qz::getTypeFromHandle(handle), buffer.data(), value,
                                 static_cast<int32_t>(qz::getOffsetFromHandle(handle)));
        }
    };
    const auto copy = [&] { std::memcpy(buffer.data(), block.floats.data(), kFloats * sizeof(float)); };
    bench::interleave(
        state, "writeValueOfType", [&] { return sample(buffer, inLine); }, "memcpy",
        [&] { return sample(buffer, copy); }, 1e9 / kBlocksPerSample);
    if (buffer != block.floats) state.SkipWithError("the block differs from its floats");
}

// The block's write plan, made once from its handles: the sixteen vectors are one step and the four matrices another,
// each value copied after one check of its kind.
void BM_WritePlanVsCopy(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<uint32_t> handles;
    std::vector<qz::MaterialProperty> values;
    for (const auto &[handle, value] : block.members) {
        handles.push_back(handle);
        values.push_back(value);
    }
    const qz::BlockWritePlan plan(handles, kFloats);
    std::vector<float> buffer(kFloats);
    const auto planned = [&] { plan.write(buffer.data(), values.data(), values.size()); };
    const auto copy = [&] { std::memcpy(buffer.data(), block.floats.data(), kFloats * sizeof(float)); };
    bench::interleave(
        state, "BlockWritePlan", [&] { return sample(buffer, planned); }, "memcpy",
        [&] { return sample(buffer, copy); }, 1e9 / kBlocksPerSample);
    if (plan.stepCount() != 2) state.SkipWithError("the runs did not merge");
    if (buffer != block.floats) state.SkipWithError("the block differs from its floats");
}

BENCHMARK(BM_HandlesThroughTheTableVsCopy)->UseManualTime();
BENCHMARK(BM_HandlesInLineVsCopy)->UseManualTime();
BENCHMARK(BM_WritePlanVsCopy)->UseManualTime();

} // namespace

int main(int argc, char **argv) { return bench::runInterleaved(argc, argv, "ns per block of 128 floats"); }
