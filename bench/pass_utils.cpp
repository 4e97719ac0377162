// Writing a material block the way a pass does: every member's value through its uniform handle and the writer of
// the handle's type, called through type2writer or applied in line by writeValueOfType, against a plain copy of the
// same floats into the same buffer. The block has 16 four-float vectors and 4 matrices (128 floats); the medians per
// block and their ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "RatioMain.h"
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

void BM_WriteBlockThroughHandles(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<float> buffer(kFloats);
    for (auto _ : state) {
        for (const auto &[handle, value] : block.members) {
            if (qz::TypeWriter writer = qz::type2writer.find(qz::getTypeFromHandle(handle))) {
                writer(buffer.data(), value, static_cast<int32_t>(qz::getOffsetFromHandle(handle)));
            }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    if (buffer != block.floats) state.SkipWithError("the block differs from its floats");
}

// The same writers applied in line through writeValueOfType's switch on the handle's type.
void BM_WriteBlockThroughHandlesInLine(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<float> buffer(kFloats);
    for (auto _ : state) {
        for (const auto &[handle, value] : block.members) {
            qz::writeValueOfType(qz::getTypeFromHandle(handle), buffer.data(), value,
                                 static_cast<int32_t>(qz::getOffsetFromHandle(handle)));
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    if (buffer != block.floats) state.SkipWithError("the block differs from its floats");
}

void BM_CopyBlockFloats(benchmark::State &state) {
    const MaterialBlock block = makeBlock();
    std::vector<float> buffer(kFloats);
    for (auto _ : state) {
        std::memcpy(buffer.data(), block.floats.data(), kFloats * sizeof(float));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_WriteBlockThroughHandles)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteBlockThroughHandlesInLine)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyBlockFloats)->Repetitions(5)->ReportAggregatesOnly(true);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            const std::string &name = run.run_name.function_name;
            if (name.find("InLine") != std::string::npos) {
                _inLine = run.GetAdjustedCPUTime();
            } else if (name.find("ThroughHandles") != std::string::npos) {
                _table = run.GetAdjustedCPUTime();
            } else {
                _copy = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        if (_table <= 0 || _inLine <= 0 || _copy <= 0) return;
        std::printf("\nMedian ns per block of %u floats: handles through the table %.1f, handles in line %.1f, plain "
                    "copy %.1f; table/copy %.2f, in line/copy %.2f\n",
                    kFloats, _table, _inLine, _copy, _table / _copy, _inLine / _copy);
    }

private:
    double _table{0};
    double _inLine{0};
    double _copy{0};
};

} // namespace

int main(int argc, char **argv) { return runWithRatios<RatioReporter>(argc, argv); }
