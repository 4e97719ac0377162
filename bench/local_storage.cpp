// 10,000 localStorage.setItem calls of 16-byte values on the store's database file (write-ahead logging, the
// changes batched behind the pending log) against the same statements on an in-memory SQLite database, where
// nothing is kept. Each iteration starts on an empty table and ends with every change in the database.
// Run both in one process, interleaved: bench_local_storage --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/local-storage/LocalStorage.h"

namespace {

constexpr int kItems = 10000;

void BM_SetItem(benchmark::State &state, bool onFile) {
    std::string folder;
    if (onFile) {
        char pattern[] = "/tmp/qz-bench-store-XXXXXX";
        if (!mkdtemp(pattern)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        folder = pattern;
    }
    qz::localStorageInit(onFile ? folder + "/jsb.sqlite" : std::string());
    std::vector<std::string> keys;
    for (int i = 0; i < kItems; ++i) keys.push_back("key" + std::to_string(i));
    const std::string value = "0123456789abcdef";
    for (auto _ : state) {
        state.PauseTiming();
        qz::localStorageClear();
        qz::localStorageFlush();
        state.ResumeTiming();
        for (const std::string &key : keys) qz::localStorageSetItem(key, value);
        qz::localStorageFlush();
    }
    int32_t length = 0;
    qz::localStorageGetLength(length);
    if (length != kItems) state.SkipWithError("the table does not hold every key");
    qz::localStorageFree();
    if (onFile) std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK_CAPTURE(BM_SetItem, file, true)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_SetItem, memory, false)->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.5);

} // namespace

BENCHMARK_MAIN();
