#pragma once

// The main of a benchmark whose reporter prints side-by-side ratios after the run: the reporter sees every run,
// then prints its table.

#include <benchmark/benchmark.h>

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
