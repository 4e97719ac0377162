#pragma once

// Two sides of a ratio measured in alternation (A, B, A, B, ...) within one benchmark, so that whatever else the
// machine does at a moment weighs on both sides of that moment's pair. The figure is the median of the per-pair
// ratios, with the median of each side beside it: run one after the other, the two sides of a ratio swung by half
// from run to run on a loaded machine; measured in pairs the ratio holds.
//
// A side is a callable returning what one sample of it measured (seconds of some clock, or any per-sample value).
// The benchmark's counters are "a" and "b" (medians, multiplied by `scale`) and "ratio" (median of a / b); its
// label names the two sides. InterleavedReporter prints one closing line per benchmark from them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

inline double clockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The seconds `body` takes by `clock` (the wall clock by default; CLOCK_THREAD_CPUTIME_ID for the calling thread's
// own CPU time).
template <typename Body>
double timed(const Body &body, clockid_t clock = CLOCK_MONOTONIC) {
    const double begin = clockSeconds(clock);
    body();
    return clockSeconds(clock) - begin;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 != 0) return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid))) / 2;
}

struct PairMedians {
    double a{0};
    double b{0};
    double ratio{0};
};

// What the pairs of samples gave: the median of each side and of the per-pair ratios a / b.
inline PairMedians pairMedians(const std::vector<double> &a, const std::vector<double> &b) {
    std::vector<double> ratios;
    ratios.reserve(a.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (b[i] > 0) ratios.push_back(a[i] / b[i]);
    }
    return {median(a), median(b), median(ratios)};
}

// One pair per iteration of `state`, side A first, after `warmUp` unmeasured pairs. The iteration's time is the
// pair's when the benchmark uses manual time.
template <typename SideA, typename SideB>
PairMedians interleave(benchmark::State &state, const char *nameA, SideA &&sideA, const char *nameB, SideB &&sideB,
                       double scale = 1.0, int warmUp = 3) {
    for (int i = 0; i < warmUp; ++i) {
        sideA();
        sideB();
    }
    std::vector<double> a;
    std::vector<double> b;
    for (auto _ : state) {
        const double first = sideA();
        const double second = sideB();
        a.push_back(first);
        b.push_back(second);
        state.SetIterationTime(first + second);
    }
    const PairMedians m = pairMedians(a, b);
    state.counters["a"] = m.a * scale;
    state.counters["b"] = m.b * scale;
    state.counters["ratio"] = m.ratio;
    state.SetLabel(std::string(nameA) + " / " + nameB);
    return m;
}

// The console's table, then one line per interleaved benchmark: its sides' medians and the median ratio. `unit`
// names what "a" and "b" count (as the benchmark's `scale` made them).
class InterleavedReporter : public benchmark::ConsoleReporter {
public:
    explicit InterleavedReporter(std::string unit = "ns") : _unit(std::move(unit)) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.iterations == 0 || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
            const auto a = run.counters.find("a");
            const auto b = run.counters.find("b");
            const auto ratio = run.counters.find("ratio");
            if (a == run.counters.end() || b == run.counters.end() || ratio == run.counters.end()) continue;
            _lines.push_back({run.benchmark_name(), run.report_label, a->second.value, b->second.value,
                              ratio->second.value});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        if (_lines.empty()) return;
        std::printf("\nInterleaved pairs, medians in %s (a / b: median of the per-pair ratios):\n", _unit.c_str());
        for (const Line &line : _lines) {
            std::printf("%-48s %-28s %12.1f %12.1f %8.3fx\n", line.name.c_str(), line.label.c_str(), line.a, line.b,
                        line.ratio);
        }
    }

private:
    struct Line {
        std::string name;
        std::string label;
        double a;
        double b;
        double ratio;
    };
    std::string _unit;
    std::vector<Line> _lines;
};

inline int runInterleaved(int argc, char **argv, const char *unit = "ns") {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    InterleavedReporter reporter(unit);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
