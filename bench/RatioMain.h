#pragma once

// The main of a benchmark whose reporter prints side-by-side ratios after the run: the reporter sees every run,
// then prints its table.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

template <typename Reporter>
int runWithRatios(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

// Two benchmarks run side by side: the median of each (CPU time per iteration, or the value of `counter` when one
// is named) and one closing line with both and their ratio. `first` is a fragment of the first benchmark's name;
// every other median is the second's.
struct MedianPair {
    const char *first;
    const char *counter;
    void (*print)(double first, double second);
};

class MedianPairReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianPairReporter(const MedianPair &pair) : _pair(pair) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median" || run.iterations == 0) continue;
            double value = run.GetAdjustedCPUTime();
            if (_pair.counter != nullptr) {
                const auto found = run.counters.find(_pair.counter);
                if (found == run.counters.end()) continue;
                value = found->second.value;
            }
            (run.run_name.function_name.find(_pair.first) != std::string::npos ? _first : _second) = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        if (_first > 0 && _second > 0) _pair.print(_first, _second);
    }

private:
    MedianPair _pair;
    double _first{0};
    double _second{0};
};

inline int runMedianPair(int argc, char **argv, const MedianPair &pair) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianPairReporter reporter(pair);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
