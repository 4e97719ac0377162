// 100 DragonBones armatures of 20 bones and 20 image slots through the middleware's frame (update, then render
// into the shared buffers and the render entities' draws): once advanced and rendered live by the factory's
// clock, once as cached displays copying baked frames (the cache baked before timing). The run ends with both
// medians and their ratio (goal: the cache at least 3 times cheaper).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "2d/renderer/RenderEntity.h"
#include "RatioMain.h"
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

void BM_DragonBonesLiveThroughMiddleware100x20(benchmark::State &state) {
    if (!world()) {
        state.SkipWithError("crowd data did not load");
        return;
    }
    dragonBones::QZFactory *factory = dragonBones::QZFactory::getFactory();
    Stage stage;
    std::vector<dragonBones::QZArmatureDisplay *> crowd;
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
        crowd.push_back(display);
    }
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    frame(manager);
    for (auto _ : state) frame(manager);
    state.counters["draws"] = static_cast<double>(stage.draws());
    for (dragonBones::QZArmatureDisplay *display : crowd) {
        factory->remove(display->armature());
        display->setRenderEntity(nullptr);
        display->dispose();
    }
    factory->update(0); // the armatures go back to their pools
}
BENCHMARK(BM_DragonBonesLiveThroughMiddleware100x20)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DragonBonesBakedFramesThroughMiddleware100x20(benchmark::State &state) {
    if (!world()) {
        state.SkipWithError("crowd data did not load");
        return;
    }
    Stage stage;
    std::vector<qz::IntrusivePtr<dragonBones::QZArmatureCacheDisplay>> crowd;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.emplace_back(new dragonBones::QZArmatureCacheDisplay("crowd", "crowd", "crowd", true));
        crowd.back()->playAnimation("dance", 0);
        crowd.back()->setRenderEntity(stage.entity(i));
        crowd.back()->beginSchedule();
    }
    // The cache is baked once, before the timing; each display starts at its own place in the loop.
    crowd.front()->getArmatureCache()->updateToFrame("dance", -1);
    for (int i = 0; i < kCrowd; ++i) crowd[static_cast<size_t>(i)]->update(static_cast<float>(i) * 0.013F);
    auto *manager = qz::middleware::MiddlewareManager::getInstance();
    frame(manager);
    for (auto _ : state) frame(manager);
    state.counters["draws"] = static_cast<double>(stage.draws());
    for (auto &display : crowd) display->stopSchedule();
    crowd.clear();
    frame(manager);
}
BENCHMARK(BM_DragonBonesBakedFramesThroughMiddleware100x20)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv) {
    return runMedianPair(argc, argv, {"Live", nullptr, [](double live, double baked) {
                                          std::printf("100 armatures x 20 slots through the middleware: advanced and "
                                                      "rendered live %.1f us/frame, from baked frames %.1f us/frame, "
                                                      "the cache %.2f times cheaper (goal: at least 3)\n",
                                                      live, baked, live / baked);
                                      }});
}
