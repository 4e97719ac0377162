// Reading skeletons of N chained bones (each bone the parent of the next), N = 10 000, 40 000 and 200 000: the
// Spine JSON reader and the DragonBones JSON reader, the chain in data order and, for DragonBones, in reverse
// order (each parent after its child). The time per read grows linearly with N when every parent look-up and
// the bone sort take constant time per bone; a look-up that scans would make the figures grow with N squared.

#include <benchmark/benchmark.h>

#include "editor-support/dragonbones/DragonBonesHeaders.h"
#include "editor-support/spine/spine.h"

#include <string>

namespace {

std::string spineChain(int count) {
    std::string json = R"({"skeleton": {"spine": "3.8.99"}, "bones": [{"name": "b0"})";
    for (int i = 1; i < count; ++i)
        json += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(i - 1) + "\",\"x\":1}";
    return json + "]}";
}

std::string dragonBonesChain(int count, bool reversed) {
    std::string bones;
    for (int k = 0; k < count; ++k) {
        const int i = reversed ? count - 1 - k : k;
        bones += std::string(k ? "," : "") + "{\"name\":\"b" + std::to_string(i) + "\"" +
                 (i > 0 ? ",\"parent\":\"b" + std::to_string(i - 1) + "\"" : "") + ",\"transform\":{\"x\":1}}";
    }
    return R"({"name": "chain", "version": "5.5", "armature": [{"name": "chain", "bone": [)" + bones + "]}]}";
}

void BM_SpineJsonChainedBones(benchmark::State &state) {
    const std::string json = spineChain(static_cast<int>(state.range(0)));
    spine::AtlasAttachmentLoader loader(nullptr);
    for (auto _ : state) {
        spine::SkeletonJson reader(&loader, false);
        spine::SkeletonData *data = reader.readSkeletonData(json.c_str());
        if (!data || data->getBones().size() != static_cast<size_t>(state.range(0))) state.SkipWithError("not read");
        delete data;
    }
}
BENCHMARK(BM_SpineJsonChainedBones)->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void readDragonBones(benchmark::State &state, bool reversed) {
    const std::string json = dragonBonesChain(static_cast<int>(state.range(0)), reversed);
    dragonBones::JSONDataParser *parser = dragonBones::JSONDataParser::getInstance();
    for (auto _ : state) {
        dragonBones::DragonBonesData *data = parser->parseDragonBonesData(json.data(), json.size());
        if (!data || data->getArmature("chain")->sortedBones.size() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("not read");
        if (data) data->returnToPool();
    }
}

void BM_DragonBonesJsonChainedBones(benchmark::State &state) { readDragonBones(state, false); }
BENCHMARK(BM_DragonBonesJsonChainedBones)->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DragonBonesJsonChainedBonesReversed(benchmark::State &state) { readDragonBones(state, true); }
BENCHMARK(BM_DragonBonesJsonChainedBonesReversed)->Arg(10000)->Arg(40000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
