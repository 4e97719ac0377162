#pragma once

// The main of a benchmark whose reporter prints side-by-side ratios after the run: the reporter sees every run,
// then prints its table.

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Two sides of a benchmark measured in turns (A, B, A, B, ...), so that both see the same load on a shared machine:
// `pairs` runs of each side, registered alternately under "<name>/pair:<i>". Every run reports one value (the
// counter named `counter`, or CPU time per iteration when it is null); each pair gives the ratio first / second,
// and the closing line (`print`) has the median of each side and the median of the per-pair ratios. Several such
// comparisons may run one after the other in one executable.
struct InterleavedPair {
    std::string first;  // name of the first side's runs
    std::string second; // name of the second side's runs
    void (*runFirst)(benchmark::State &);
    void (*runSecond)(benchmark::State &);
    const char *counter;
    void (*print)(const InterleavedPair &pair, double first, double second, double ratio, int pairs);
};

class InterleavedPairReporter : public benchmark::ConsoleReporter {
public:
    explicit InterleavedPairReporter(const std::vector<InterleavedPair> &pairs)
        : _pairs(pairs), _firsts(pairs.size()), _seconds(pairs.size()) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            const std::string &name = run.run_name.function_name;
            for (size_t k = 0; k < _pairs.size(); ++k) {
                const InterleavedPair &pair = _pairs[k];
                double value = run.GetAdjustedCPUTime();
                if (pair.counter != nullptr) {
                    const auto found = run.counters.find(pair.counter);
                    if (found == run.counters.end()) continue;
                    value = found->second.value;
                }
                if (name.rfind(pair.first + "/pair:", 0) == 0) _firsts[k].push_back(value);
                if (name.rfind(pair.second + "/pair:", 0) == 0) _seconds[k].push_back(value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        for (size_t k = 0; k < _pairs.size(); ++k) {
            const size_t n = std::min(_firsts[k].size(), _seconds[k].size());
            if (n == 0) continue;
            std::vector<double> ratios;
            for (size_t i = 0; i < n; ++i) ratios.push_back(_firsts[k][i] / _seconds[k][i]);
            _pairs[k].print(_pairs[k], median(_firsts[k]), median(_seconds[k]), median(ratios), static_cast<int>(n));
        }
    }

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

private:
    std::vector<InterleavedPair> _pairs;
    std::vector<std::vector<double>> _firsts;
    std::vector<std::vector<double>> _seconds;
};

// Registers `rounds` runs of each side of every comparison alternately, runs them and prints the closing lines.
// `configure` sets each run up (iterations, manual time...).
inline int runInterleavedPairs(int argc, char **argv, const std::vector<InterleavedPair> &pairs, int rounds,
                               void (*configure)(benchmark::internal::Benchmark *)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const InterleavedPair &pair : pairs) {
        for (int i = 0; i < rounds; ++i) {
            const std::string index = "/pair:" + std::to_string(i);
            configure(benchmark::RegisterBenchmark((pair.first + index).c_str(), pair.runFirst));
            configure(benchmark::RegisterBenchmark((pair.second + index).c_str(), pair.runSecond));
        }
    }
    InterleavedPairReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
