// Reading two hot-update manifests of 20,000 assets each and finding their difference, against RapidJSON's bare
// parse of the same two texts. The remote manifest is read on the main thread, so this is what a check costs
// there beyond the parse itself. The remote text changes one asset in ten, drops 500 and adds 500.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <string>

#include "extensions/assets-manager/Manifest.h"

namespace {

constexpr int kAssets = 20000;

// Writes a complete manifest with 20,000 entries for either side. By construction the two differ
// in 2,950 assets: 500 dropped, 500 added, and 1,950 of the 19,500 shared ones with another md5.
std::string manifestText(const char *version, bool remote) {
    std::string text = "{\n  \"packageUrl\": \"https://cdn.example/game/remote-assets/\",\n"
                       "  \"remoteManifestUrl\": \"https://cdn.example/game/project.manifest\",\n"
                       "  \"remoteVersionUrl\": \"https://cdn.example/game/version.manifest\",\n"
                       "  \"version\": \"";
    text += version;
    text += "\",\n  \"assets\": {\n";
    // The longest entry is about 100 characters, so snprintf does not truncate; longer paths or
    // more fields would eat into that margin.
    char entry[256];
    bool first = true;
    for (int i = 0; i < kAssets + 500; ++i) {
        // Local covers indices 0 to 19,999 and remote 500 to 20,499, a window of the same length
        // shifted by 500.
        const bool present = remote ? i >= 500 : i < kAssets;
        if (!present) continue;
        // Unsigned arithmetic wraps, giving well-spread but repeatable values. Adding 1 for every
        // tenth remote index changes that asset's hash while its path and size stay equal.
        const unsigned md5 = static_cast<unsigned>(i) * 2654435761u + ((remote && i % 10 == 0) ? 1u : 0u);
        // The separator is written before each entry but the first, because JSON allows no
        // trailing comma. Index 510 becomes level30/sprite_00510.png with size 4570.
        snprintf(entry, sizeof entry, "%s    \"assets/level%02d/sprite_%05d.png\": {\"size\": %d, \"md5\": \"%08x%08x%08x%08x\"}",
                 first ? "" : ",\n", i % 40, i, 1000 + i * 7, md5, md5 ^ 0x5bd1e995u, md5 * 3u, ~md5);
        text += entry;
        first = false;
    }
    text += "\n  },\n  \"searchPaths\": []\n}\n";
    return text;
}

// Built on the first call and kept, so later calls return the same string.
const std::string &localText() {
    static const std::string text = manifestText("1.0.0", false);
    return text;
}

const std::string &remoteText() {
    static const std::string text = manifestText("1.0.1", true);
    return text;
}

void BM_BareParseOfBoth(benchmark::State &state) {
    for (auto _ : state) {
        // Both documents live inside the loop, so allocating and freeing their trees is part of
        // the measured time.
        rapidjson::Document local;
        rapidjson::Document remote;
        local.Parse(localText().c_str(), localText().size());
        remote.Parse(remoteText().c_str(), remoteText().size());
        benchmark::DoNotOptimize(local.IsObject() && remote.IsObject());
    }
    // Counts the same bytes as the manifest benchmark, which makes the two throughputs directly
    // comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(localText().size() + remoteText().size()));
}
BENCHMARK(BM_BareParseOfBoth)->Unit(benchmark::kMillisecond);

void BM_ManifestsParsedAndDiffed(benchmark::State &state) {
    // Declared outside the loop so the last iteration's count can be reported as a counter.
    size_t changes = 0;
    for (auto _ : state) {
        qz::extension::Manifest local(localText(), "/storage/");
        qz::extension::Manifest remote(remoteText(), "/storage/");
        const auto diff = local.diffWith(remote);
        changes = diff.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["differences"] = static_cast<double>(changes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(localText().size() + remoteText().size()));
}
BENCHMARK(BM_ManifestsParsedAndDiffed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
