// 100 DragonBones armatures of 20 bones and 20 image slots through the middleware's frame (update, then render
// into the shared buffers and the render entities' draws): advanced and rendered live by the factory's clock
// against cached displays copying baked frames (the cache baked before timing), in interleaved pairs
// (Interleaved.h). The run ends with both medians and the median of the per-pair ratios (goal: the cache at least
// 3 times cheaper).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/RenderEntity.h"
#include "Interleaved.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/dragonbones/DragonBonesHeaders.h"
#include "editor-support/dragonbones-support/QZArmatureCacheDisplay.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZFactory.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/Texture2D.h"
#include "scene/Node.h"

namespace {

constexpr int kCrowd = 100;
constexpr int kBones = 20;
constexpr float kFrame = 1.0F / 60;

// A chain of bones, each with one image slot; "dance" turns every bone back and forth over two seconds.
std::string crowdJson() {
    std::string bones = R"({"name": "b0"})";
    std::string slots;
    std::string skins;
    std::string timelines;
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "b" + std::to_string(i);
        if (i > 0) bones += R"(, {"name": ")" + name + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "length": 10, "transform": {"x": 10}})";
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "parent": ")" + name + "\"}";
        skins += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "display": [{"name": "r)" + std::to_string(i % 4) + "\"}]}";
        timelines += std::string(i ? ", " : "") + R"({"name": ")" + name +
                     R"(", "rotateFrame": [{"duration": 30, "tweenEasing": 0, "rotate": 0}, {"duration": 30, "tweenEasing": 0, "rotate": 20}, {"duration": 0, "rotate": 0}]})";
    }
    return R"({"name": "crowd", "version": "5.5", "frameRate": 30, "armature": [{"name": "crowd", "bone": [)" + bones +
           R"(], "slot": [)" + slots + R"(], "skin": [{"slot": [)" + skins +
           R"(]}], "animation": [{"name": "dance", "duration": 60, "playTimes": 0, "bone": [)" + timelines + "]}]}]}";
}

constexpr const char *kCrowdAtlas = R"({"name": "crowd", "imagePath": "crowd.png", "width": 64, "height": 64,
  "SubTexture": [{"name": "r0", "x": 0, "y": 0, "width": 16, "height": 16}, {"name": "r1", "x": 16, "y": 0, "width": 16, "height": 16},
                 {"name": "r2", "x": 32, "y": 0, "width": 16, "height": 16}, {"name": "r3", "x": 48, "y": 0, "width": 16, "height": 16}]})";

// The script engine the middleware's typed arrays live in, and the crowd's data and atlas in the factory.
bool world() {
    static std::unique_ptr<se::ScriptEngine> engine;
    static qz::IntrusivePtr<qz::middleware::Texture2D> page;
    if (engine) return true;
    engine = std::make_unique<se::ScriptEngine>();
    engine->queueRegistration([](se::Object *) { return true; });
    if (!engine->boot()) return false;
    page = new qz::middleware::Texture2D();
    page->setPixelsWide(64);
    page->setPixelsHigh(64);
    dragonBones::QZFactory *factory = dragonBones::QZFactory::getFactory();
    const std::string json = crowdJson();
    return factory->parseDragonBonesData(json.c_str(), "crowd") != nullptr &&
           factory->parseTextureAtlasData(kCrowdAtlas, page.get(), "crowd") != nullptr;
}

struct Stage {
    std::vector<qz::IntrusivePtr<qz::Node>> nodes;
    std::vector<qz::IntrusivePtr<qz::RenderEntity>> entities;
    qz::RenderEntity *entity(int i) {
        nodes.emplace_back(new qz::Node("armature" + std::to_string(i)));
        entities.emplace_back(new qz::RenderEntity(qz::RenderEntityType::DYNAMIC));
        entities.back()->setNode(nodes.back().get());
        return entities.back().get();
    }
    std::size_t draws() const {
        std::size_t n = 0;
        for (const auto &e : entities) n += e->getDynamicRenderDrawInfos().size();
        return n;
    }
};

void frame(qz::middleware::MiddlewareManager *manager) {
    manager->update(kFrame);
    manager->render(kFrame);
}

// One sample of a side: kSampleFrames frames of the middleware manager, by the main thread's CPU clock.
constexpr int kSampleFrames = 20;

double sampleFrames(qz::middleware::MiddlewareManager *manager) {
    return bench::timed(
        [manager] {
            for (int i = 0; i < kSampleFrames; ++i) frame(manager);
        },
        CLOCK_THREAD_CPUTIME_ID);
}

// Both crowds stand side by side; before each sample the manager's list is switched to that side's players and
// one untimed frame applies the switch, so that each sample times its own side's frames alone.
void BM_DragonBonesLiveVsBakedFrames100x20(benchmark::State &state) {
    if (!world()) {
        state.SkipWithError("crowd data did not load");
        return;
    }
    dragonBones::QZFactory *factory = dragonBones::QZFactory::getFactory();
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    Stage stage;
    std::vector<dragonBones::QZArmatureDisplay *> live;
    for (int i = 0; i < kCrowd; ++i) {
        dragonBones::QZArmatureDisplay *display = factory->buildArmatureDisplay("crowd", "crowd");
        if (display == nullptr) {
            state.SkipWithError("no armature");
            return;
        }
        display->setRenderEntity(stage.entity(i));
        display->getAnimation()->play("dance");
        // Each armature at its own place in the loop, as a crowd would be.
        display->armature()->advanceTime(static_cast<float>(i) * 0.013F);
        factory->add(display->armature());
        live.push_back(display);
    }
    std::vector<qz::IntrusivePtr<dragonBones::QZArmatureCacheDisplay>> baked;
    for (int i = 0; i < kCrowd; ++i) {
        baked.emplace_back(new dragonBones::QZArmatureCacheDisplay("crowd", "crowd", "crowd", true));
        baked.back()->playAnimation("dance", 0);
        baked.back()->setRenderEntity(stage.entity(kCrowd + i));
    }
    // The cache is baked once, before the timing; each display starts at its own place in the loop.
    baked.front()->getArmatureCache()->updateToFrame("dance", -1);
    for (int i = 0; i < kCrowd; ++i) baked[static_cast<size_t>(i)]->update(static_cast<float>(i) * 0.013F);

    const auto liveSide = [&] {
        for (auto &display : baked) display->stopSchedule();
        manager->addToUpdateList(factory);
        frame(manager);
        return sampleFrames(manager);
    };
    const auto bakedSide = [&] {
        factory->stopSchedule();
        for (auto &display : baked) display->beginSchedule();
        frame(manager);
        return sampleFrames(manager);
    };
    bench::interleave(state, "advanced live", liveSide, "baked frames", bakedSide, 1e6 / kSampleFrames);
    state.counters["draws"] = static_cast<double>(stage.draws());

    for (auto &display : baked) display->stopSchedule();
    manager->addToUpdateList(factory);
    for (dragonBones::QZArmatureDisplay *display : live) {
        factory->remove(display->armature());
        display->setRenderEntity(nullptr);
        display->dispose();
    }
    factory->update(0); // the armatures go back to their pools
    baked.clear();
    frame(manager);
}
BENCHMARK(BM_DragonBonesLiveVsBakedFrames100x20)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(7);

} // namespace

int main(int argc, char **argv) {
    return bench::runInterleaved(argc, argv, "us a frame of 100 armatures (live / baked: goal at least 3x)");
}
