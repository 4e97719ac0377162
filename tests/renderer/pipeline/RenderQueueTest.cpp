// Render queues: the two sort orders (NaN depths last, both orders strict), a sort that stays within its records
// whatever the comparison answers, records put in place along any cycles of a sort, which passes a queue takes, the
// calls it records, drawing again after a model is gone, the rules by which a kept fill keeps the records, a kept run
// of draws after a pass changed in place, and the profiler's camera and draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "renderer/core/InstancedDraws.h"
#include "renderer/pipeline/ProfilerDraw.h"
#include "renderer/pipeline/RenderInstancedQueue.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "scene/Camera.h"
#include "scene/InstancedBuffer.h"
#include "scene/Pass.h"
#include "scene/RenderWindow.h"

namespace qz::pipeline {
namespace {

using test::CallRecordingCommandBuffer;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

RenderPass record(uint32_t priority, uint32_t hash, float depth, uint32_t shaderID) {
    RenderPass r;
    r.priority = priority;
    r.hash = hash;
    r.depth = depth;
    r.shaderID = shaderID;
    return r;
}

TEST(RenderQueueOrderTest, KeysTakePrecedenceInTheirOrderAndNaNDepthsComeLast) {
    struct Case {
        const char *what;
        RenderPass a;
        RenderPass b;
        bool opaqueAFirst;
        bool transparentAFirst;
    };
    const std::vector<Case> cases = {
        {"lower hash first, whatever the depth", record(0, 1, 9.0F, 5), record(0, 2, 1.0F, 1), true, true},
        {"same hash: opaque nearer first, transparent farther first", record(0, 3, 1.0F, 9), record(0, 3, 2.0F, 1),
         true, false},
        {"same hash and depth: lower shader first", record(0, 3, 2.0F, 1), record(0, 3, 2.0F, 4), true, true},
        {"transparent: lower model priority first, whatever the depth; opaque ignores it", record(2, 3, 1.0F, 0), record(1, 3, 9.0F, 0),
         true, false},
        {"a NaN depth after a number in both orders", record(0, 3, kNaN, 0), record(0, 3, 5.0F, 9), false, false},
        {"a number before a NaN depth in both orders", record(0, 3, -5.0F, 9), record(0, 3, kNaN, 0), true, true},
        {"two NaN depths fall through to the shader", record(0, 3, kNaN, 1), record(0, 3, kNaN, 2), true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(opaqueCompareFn(c.a, c.b), c.opaqueAFirst) << c.what;
        EXPECT_EQ(transparentCompareFn(c.a, c.b), c.transparentAFirst) << c.what;
        EXPECT_FALSE(opaqueCompareFn(c.a, c.b) && opaqueCompareFn(c.b, c.a)) << c.what;
        EXPECT_FALSE(transparentCompareFn(c.a, c.b) && transparentCompareFn(c.b, c.a)) << c.what;
    }

    // Sort mode 1 is the transparent order; 0 and unknown modes the opaque one.
    const RenderPass nearer = record(0, 3, 1.0F, 0);
    const RenderPass farther = record(0, 3, 2.0F, 0);
    EXPECT_TRUE(convertQueueSortFunc(0)(nearer, farther));
    EXPECT_TRUE(convertQueueSortFunc(7)(nearer, farther));
    EXPECT_FALSE(convertQueueSortFunc(1)(nearer, farther));
}

TEST(RenderQueueOrderTest, BothOrdersAreStrictWeakOrdersOverDepthsWithNaN) {
    const std::vector<float> depths = {kNaN, 0.0F, -0.0F, 1.0F, -3.0F, kNaN, std::numeric_limits<float>::infinity()};
    std::vector<RenderPass> records;
    for (uint32_t hash : {1U, 2U}) {
        for (float depth : depths) {
            for (uint32_t shader : {4U, 5U}) records.push_back(record(hash % 2, hash, depth, shader));
        }
    }
    using Fn = bool (*)(const RenderPass &, const RenderPass &);
    for (Fn less : {Fn(opaqueCompareFn), Fn(transparentCompareFn)}) {
        const auto equivalent = [&](const RenderPass &x, const RenderPass &y) { return !less(x, y) && !less(y, x); };
        for (const RenderPass &a : records) {
            ASSERT_FALSE(less(a, a));
            for (const RenderPass &b : records) {
                for (const RenderPass &c : records) {
                    if (less(a, b) && less(b, c)) {
                        ASSERT_TRUE(less(a, c));
                    }
                    if (equivalent(a, b) && equivalent(b, c)) {
                        ASSERT_TRUE(equivalent(a, c));
                    }
                }
            }
        }
        std::vector<RenderPass> sorted = records;
        sortWithinRange(sorted, less);
        for (size_t i = 1; i < sorted.size(); ++i) ASSERT_FALSE(less(sorted[i], sorted[i - 1])) << "position " << i;
        // Within each hash, the NaN depths close the run.
        for (size_t i = 1; i < sorted.size(); ++i) {
            if (sorted[i].hash == sorted[i - 1].hash && std::isnan(sorted[i - 1].depth)) {
                ASSERT_TRUE(std::isnan(sorted[i].depth)) << "position " << i;
            }
        }
    }
}

TEST(RenderQueueOrderTest, ASortKeepsEveryRecordWhateverTheComparisonAnswers) {
    std::mt19937 random(27);
    using Less = std::function<bool(const RenderPass &, const RenderPass &)>;
    const std::vector<std::pair<const char *, Less>> comparisons = {
        {"always true", [](const RenderPass &, const RenderPass &) { return true; }},
        {"random", [&](const RenderPass &, const RenderPass &) { return (random() & 1U) != 0; }},
        {"reflexive", [](const RenderPass &a, const RenderPass &b) { return a.shaderID <= b.shaderID; }},
    };
    for (const auto &[what, less] : comparisons) {
        for (uint32_t n : {2U, 17U, 300U}) {
            std::vector<RenderPass> records;
            for (uint32_t i = 0; i < n; ++i) records.push_back(record(0, 0, 0.0F, i % 5 == 0 ? 7 : i));
            sortWithinRange(records, less);
            std::vector<uint32_t> shaders;
            for (const RenderPass &r : records) shaders.push_back(r.shaderID);
            std::sort(shaders.begin(), shaders.end());
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < n; ++i) expected.push_back(i % 5 == 0 ? 7 : i);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shaders, expected) << what << ", " << n << " records";
        }
    }
}

class RenderQueueTest : public test::SceneWithModels {
protected:
    static IPassInfoFull passOf(bool blended, const char *phase = nullptr, int32_t priority = -1) {
        IPassInfoFull pass;
        if (blended) {
            BlendStateInfo blend;
            blend.targets = std::vector<BlendTargetInfo>{BlendTargetInfo{}};
            blend.targets->at(0).blend = true;
            pass.blendState = blend;
        }
        if (phase != nullptr) pass.phase = phase;
        if (priority >= 0) pass.priority = priority;
        return pass;
    }
    IntrusivePtr<scene::Model> modelWith(std::vector<IPassInfoFull> passes) {
        models.push_back(modelAt(Vec3(0.0F, 0.0F, 0.0F), material(std::move(passes)), mesh()));
        return models.back();
    }
    // A model of one pass that takes the instanced path, with an instanced attribute.
    IntrusivePtr<scene::Model> instancedModel() {
        IntrusivePtr<scene::Model> instanced = modelWith({IPassInfoFull{}});
        scene::Pass *pass = instanced->getSubModels()[0]->getPass(0);
        pass->getDefines()["USE_INSTANCING"] = true;
        pass->updateBatchingScheme();
        instanced->getSubModels()[0]->buildInstancedAttributeBlock({{"a_tint", gfx::Format::RGBA32F, false, 0, true, 5}});
        return instanced;
    }
    // Boxes of one material whose one pass is instancing, with the world rows (a_matWorld0..2) as instance bytes.
    Material *instancedBoxes() {
        Material *boxes = material({IPassInfoFull{}});
        scene::Pass *pass = (*boxes->getPasses())[0].get();
        pass->getDefines()["USE_INSTANCING"] = true;
        pass->updateBatchingScheme();
        return boxes;
    }
    // A model of `boxes` on `geometry` placed at `position`, its world rows written as a frame's update writes them.
    IntrusivePtr<scene::Model> boxAt(const Vec3 &position, Material *boxes, RenderingSubMesh *geometry) {
        models.push_back(modelAt(position, boxes, geometry));
        scene::Model *box = models.back().get();
        box->getSubModels()[0]->buildInstancedAttributeBlock(
            {{"a_matWorld0", gfx::Format::RGBA32F, false, 0, true, 6},
             {"a_matWorld1", gfx::Format::RGBA32F, false, 0, true, 7},
             {"a_matWorld2", gfx::Format::RGBA32F, false, 0, true, 8}});
        moveTo(*box, position);
        return models.back();
    }
    void moveTo(scene::Model &box, const Vec3 &position) {
        box.getNode()->setPosition(position);
        box.updateTransform(++stamp);
        box.updateUBOs(stamp);
    }
    // The places of the instances the buffer draws, sorted, read from their world rows: a box moved without turning
    // or scaling has the rows (1 0 0 x) (0 1 0 y) (0 0 1 z).
    static std::vector<std::vector<float>> drawnPlaces(const InstancedBuffer &buffer) {
        std::vector<std::vector<float>> places;
        for (const InstancedItem &item : buffer.getInstances()) {
            if (item.stride != 48) continue;
            for (uint32_t slot = 0; slot < item.drawInfo.instanceCount; ++slot) {
                float rows[12];
                std::memcpy(rows, item.data.data() + slot * item.stride, sizeof(rows));
                const std::vector<float> turn = {rows[0], rows[1], rows[2], rows[4], rows[5],
                                                 rows[6], rows[8], rows[9], rows[10]};
                EXPECT_EQ(turn, std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
                places.push_back({rows[3], rows[7], rows[11]});
            }
        }
        std::sort(places.begin(), places.end());
        return places;
    }
    std::vector<IntrusivePtr<scene::Model>> models;
    uint32_t stamp{0};
};

TEST_F(RenderQueueTest, AQueueTakesOnlyPassesOfItsBlendingAndPhase) {
    const uint32_t defaultPhase = getPhaseID("default");
    const uint32_t shadowPhase = getPhaseID("planar-shadow");
    IntrusivePtr<scene::Model> model =
        modelWith({passOf(false), passOf(true), passOf(false, "planar-shadow"), passOf(true, "planar-shadow")});
    model->setPriority(3);
    model->getSubModels()[0]->setPriority(2);
    const RenderObject object{4.5F, model.get()};

    struct Case {
        const char *what;
        bool transparent;
        uint32_t phases;
        std::vector<uint32_t> accepted; // pass indices out of 0..3, then index 4 and sub-model 1 are never taken
    };
    const std::vector<Case> cases = {
        {"opaque default", false, defaultPhase, {0}},
        {"transparent default", true, defaultPhase, {1}},
        {"transparent default and planar shadow", true, defaultPhase | shadowPhase, {1, 3}},
        {"opaque of a phase no pass has", false, getPhaseID("queue-test-unused"), {}},
    };
    for (const Case &c : cases) {
        RenderQueue queue(pipeline.get(), {c.transparent, c.phases, opaqueCompareFn});
        std::vector<uint32_t> accepted;
        for (uint32_t pass = 0; pass < 5; ++pass) {
            if (queue.insertRenderPass(object, 0, pass)) accepted.push_back(pass);
        }
        EXPECT_FALSE(queue.insertRenderPass(object, 1, 0)) << c.what;
        EXPECT_FALSE(queue.insertRenderPass(RenderObject{0.0F, nullptr}, 0, 0)) << c.what;
        EXPECT_EQ(accepted, c.accepted) << c.what;
        ASSERT_EQ(queue.getQueue().size(), c.accepted.size()) << c.what;
        for (size_t i = 0; i < accepted.size(); ++i) {
            const RenderPass &r = queue.getQueue()[i];
            const scene::SubModel *subModel = model->getSubModels()[0].get();
            EXPECT_EQ(r.priority, 3U);
            EXPECT_EQ(r.hash, (subModel->getPass(accepted[i])->getPriority() << 16U) | (2U << 8U) | accepted[i]);
            EXPECT_EQ(r.depth, 4.5F);
            EXPECT_EQ(r.shaderID, shaderIdentity(subModel->getShader(accepted[i])));
            EXPECT_EQ(r.passIndex, accepted[i]);
            EXPECT_EQ(r.subModel.get(), subModel);
        }
    }
}

TEST_F(RenderQueueTest, AQueueSortsInTheOrderOfAStableSortByItsFunction) {
    // Opaque and blended models of two pass priorities, two model priorities and two sub-model priorities, every
    // one at depths with ties, both zeros, infinities and NaNs, offered in an interleaved order.
    std::vector<IntrusivePtr<scene::Model>> opaque;
    std::vector<IntrusivePtr<scene::Model>> blended;
    for (bool blends : {false, true}) {
        for (int32_t passPriority : {0, 5}) {
            for (uint32_t modelPriority : {2U, 0U}) {
                for (uint32_t subModelPriority : {1U, 0U}) {
                    IntrusivePtr<scene::Model> model = modelWith({passOf(blends, nullptr, passPriority)});
                    model->setPriority(modelPriority);
                    model->getSubModels()[0]->setPriority(subModelPriority);
                    (blends ? blended : opaque).push_back(model);
                }
            }
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> depths = {3.0F, -0.0F, kNaN, 0.0F, -inf, 3.0F, inf, -2.0F, -kNaN, 1e-30F, -1e-30F};

    using Less = bool (*)(const RenderPass &, const RenderPass &);
    struct Case {
        const char *what;
        bool transparent;
        Less order;
        RenderQueueSortFunc sortFunc;
    };
    const std::vector<Case> cases = {
        {"the opaque order", false, opaqueCompareFn, convertQueueSortFunc(0)},
        {"the transparent order", true, transparentCompareFn, convertQueueSortFunc(1)},
        {"a function calling the opaque order", false, opaqueCompareFn,
         [](const RenderPass &a, const RenderPass &b) { return opaqueCompareFn(a, b); }},
        {"a function calling the transparent order", true, transparentCompareFn,
         [](const RenderPass &a, const RenderPass &b) { return transparentCompareFn(a, b); }},
    };
    for (const Case &c : cases) {
        RenderQueue queue(pipeline.get(), {c.transparent, getPhaseID("default"), c.sortFunc});
        for (size_t i = 0; i < depths.size(); ++i) {
            const auto &models = c.transparent ? blended : opaque;
            for (size_t m = 0; m < models.size(); ++m) {
                const auto &model = models[(m + i) % models.size()];
                ASSERT_TRUE(queue.insertRenderPass({depths[i], model.get()}, 0, 0)) << c.what;
            }
        }
        std::vector<RenderPass> expected = queue.getQueue();
        sortWithinRange(expected, c.order);
        // Sorting twice gives the same order: the queue's storage is reused.
        for (int round = 0; round < 2; ++round) {
            queue.sort();
            const std::vector<RenderPass> &sorted = queue.getQueue();
            ASSERT_EQ(sorted.size(), expected.size()) << c.what;
            for (size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(sorted[i].subModel.get(), expected[i].subModel.get()) << c.what << ", position " << i;
                ASSERT_EQ(std::memcmp(&sorted[i].depth, &expected[i].depth, sizeof(float)), 0)
                    << c.what << ", position " << i << ": " << sorted[i].depth << " for " << expected[i].depth;
            }
        }
    }
}

// Records are put in their places along the cycles of the sort's permutation: every shape of cycle lands each record
// where the order puts it, and a refill with the same keys, which takes the last sort's order again, does as well.
TEST_F(RenderQueueTest, EveryRecordLandsInItsPlaceWhateverTheCyclesOfTheSortAndWhenTheOrderIsKept) {
    IntrusivePtr<scene::Model> model = modelWith({passOf(false)});
    std::vector<float> strided;
    for (int i = 0; i < 40; ++i) strided.push_back(static_cast<float>(i * 7 % 40));
    struct Case {
        const char *what;
        std::vector<float> offered; // the depths of one sub-model's records, in the order they are offered
    };
    const std::vector<Case> cases = {
        {"in order already", {1.0F, 2.0F, 3.0F, 4.0F, 5.0F}},
        {"reversed: two 2-cycles and a fixed point", {5.0F, 4.0F, 3.0F, 2.0F, 1.0F}},
        {"rotated by one: a single cycle", {2.0F, 3.0F, 4.0F, 5.0F, 1.0F}},
        {"a 2-cycle, a fixed point and a 2-cycle", {2.0F, 1.0F, 3.0F, 5.0F, 4.0F}},
        {"forty, offered by a stride of seven", strided},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The records differ by depth alone: the opaque order puts them nearer first.
        std::vector<float> expected = c.offered;
        std::sort(expected.begin(), expected.end());
        RenderQueue queue(pipeline.get(), {false, getPhaseID("default"), opaqueCompareFn});
        for (int fill = 0; fill < 3; ++fill) {
            queue.clear();
            for (float depth : c.offered) ASSERT_TRUE(queue.insertRenderPass({depth, model.get()}, 0, 0));
            queue.sort();
            std::vector<float> sorted;
            for (const RenderPass &r : queue.getQueue()) sorted.push_back(r.depth);
            EXPECT_EQ(sorted, expected) << "fill " << fill;
            // The second and third fills give the keys of the first in the same order: its order is taken again.
            EXPECT_EQ(queue.getKeptOrderCount(), static_cast<uint32_t>(fill)) << "fill " << fill;
        }
    }
}

// Bound state stays bound from one draw to the next: the first draw binds its pipeline state, material and local
// sets and input assembler, each later one only what differs from the draw before it.
TEST_F(RenderQueueTest, EachDrawBindsWhatDiffersFromTheDrawBeforeAndSkipsModelsDestroyedSince) {
    IntrusivePtr<scene::Model> near = modelWith({passOf(false, nullptr, 10)});
    IntrusivePtr<scene::Model> far = modelWith({passOf(false, nullptr, 10)});
    // Far's material on a sub-model of its own: the same material set, another local set and input assembler.
    Material *farMaterial = materials.back().get();
    models.push_back(modelAt(Vec3(0.0F, 0.0F, 0.0F), farMaterial, mesh()));
    IntrusivePtr<scene::Model> twin = models.back();
    RenderQueue queue(pipeline.get(), {false, getPhaseID("default"), convertQueueSortFunc(0)});
    ASSERT_TRUE(queue.insertRenderPass({9.0F, twin.get()}, 0, 0));
    ASSERT_TRUE(queue.insertRenderPass({8.0F, far.get()}, 0, 0));
    ASSERT_TRUE(queue.insertRenderPass({2.0F, near.get()}, 0, 0));
    queue.sort();

    CallRecordingCommandBuffer commands;
    const auto stateOf = [&](scene::Model *model) {
        scene::SubModel *subModel = model->getSubModels()[0].get();
        return PipelineStateManager::getOrCreatePipelineState(subModel->getPass(0), subModel->getShader(0),
                                                              subModel->getInputAssembler(), renderPass.get(), 0);
    };
    // One pass state, shader and vertex layout: one pipeline state for all three.
    ASSERT_EQ(stateOf(near.get()), stateOf(far.get()));
    ASSERT_EQ(stateOf(near.get()), stateOf(twin.get()));
    commands.names.emplace_back(stateOf(near.get()), "state");
    const auto name = [&](scene::Model *model, const std::string &prefix) {
        const scene::SubModel *subModel = model->getSubModels()[0].get();
        commands.names.emplace_back(subModel->getDescriptorSet(), prefix + "Local");
        commands.names.emplace_back(subModel->getInputAssembler(), prefix + "IA");
    };
    name(near.get(), "near");
    name(far.get(), "far");
    name(twin.get(), "twin");
    commands.names.emplace_back(near->getSubModels()[0]->getPass(0)->getDescriptorSet(), "nearMaterial");
    commands.names.emplace_back(farMaterial->getPasses()->at(0)->getDescriptorSet(), "farMaterial");
    ASSERT_EQ(twin->getSubModels()[0]->getPass(0)->getDescriptorSet(),
              far->getSubModels()[0]->getPass(0)->getDescriptorSet());
    queue.recordCommandBuffer(&device, nullptr, renderPass.get(), &commands);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"pso state", "set 1 nearMaterial", "set 2 nearLocal", "ia nearIA",
                                                        "draw 0", "set 1 farMaterial", "set 2 farLocal", "ia farIA",
                                                        "draw 0", "set 2 twinLocal", "ia twinIA", "draw 0"}));

    // The queue is drawn again without a refill after the far model went away entirely: the twin, now after the
    // near model, binds far's material set again.
    far->destroy();
    scene.removeModel(far.get());
    models.erase(std::find(models.begin(), models.end(), far));
    far = nullptr;
    commands.calls.clear();
    queue.recordCommandBuffer(&device, nullptr, renderPass.get(), &commands);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"pso state", "set 1 nearMaterial", "set 2 nearLocal", "ia nearIA",
                                                        "draw 0", "set 1 farMaterial", "set 2 twinLocal", "ia twinIA",
                                                        "draw 0"}));
}

TEST_F(RenderQueueTest, EachDrawBindsThePipelineStateOfItsOwnPassStatesShaderAndVertexLayout) {
    IPassInfoFull clockwise = passOf(false);
    RasterizerStateInfo raster;
    raster.isFrontFaceCCW = false;
    clockwise.rasterizerState = raster;
    IntrusivePtr<gfx::Buffer> vertices(
        device.createBuffer(gfx::BufferInfo{gfx::BufferUsageBit::VERTEX, gfx::MemoryUsageBit::DEVICE, 48, 16}));
    meshes.emplace_back(new RenderingSubMesh({vertices.get()}, {gfx::Attribute{"a_position", gfx::Format::RGBA32F}},
                                             gfx::PrimitiveMode::TRIANGLE_LIST));
    RenderingSubMesh *otherLayout = meshes.back().get();

    // In drawing order: two alike, one of other pass states, one of another vertex layout, one alike again.
    std::vector<IntrusivePtr<scene::Model>> drawn = {modelWith({passOf(false)}), modelWith({passOf(false)}),
                                                     modelWith({clockwise})};
    models.push_back(modelAt(Vec3(0.0F, 0.0F, 0.0F), material({passOf(false)}), otherLayout));
    drawn.push_back(models.back());
    drawn.push_back(modelWith({passOf(false)}));
    RenderQueue queue(pipeline.get(), {false, getPhaseID("default"), convertQueueSortFunc(0)});
    for (const auto &model : drawn) ASSERT_TRUE(queue.insertRenderPass({1.0F, model.get()}, 0, 0));

    CallRecordingCommandBuffer commands;
    std::vector<std::string> expected;
    for (size_t i = 0; i < drawn.size(); ++i) {
        scene::SubModel *subModel = drawn[i]->getSubModels()[0].get();
        gfx::PipelineState *state = PipelineStateManager::getOrCreatePipelineState(
            subModel->getPass(0), subModel->getShader(0), subModel->getInputAssembler(), renderPass.get(), 0);
        commands.names.emplace_back(state, "state of " + std::to_string(i));
        expected.push_back("pso " + commands.name(state));
    }
    EXPECT_EQ(expected[0], expected[1]);
    EXPECT_EQ(expected[0], expected[4]);
    EXPECT_NE(expected[0], expected[2]);
    EXPECT_NE(expected[0], expected[3]);
    queue.recordCommandBuffer(&device, nullptr, renderPass.get(), &commands);
    std::vector<std::string> bound;
    for (const std::string &call : commands.calls) {
        if (call.rfind("pso ", 0) == 0) bound.push_back(call);
    }
    // The second draw's state is the first's, still bound; the last differs from the one before it.
    EXPECT_EQ(bound, (std::vector<std::string>{expected[0], expected[2], expected[3], expected[4]}));
}

// The plain model's fourth pass names a layout pass of its own: it is left to the custom pipeline, whatever its
// phase and blending.
TEST_F(RenderQueueTest, ARefillSendsInstancingPassesToTheirBuffersAndOffersTheOthersToEveryQueue) {
    IPassInfoFull ownLayout = passOf(false);
    ownLayout.pass = std::string("queue-test-layout");
    IntrusivePtr<scene::Model> plain =
        modelWith({passOf(false), passOf(true), passOf(false, "planar-shadow"), ownLayout});
    ASSERT_NE(plain->getSubModels()[0]->getPass(3)->getPassID(), kUnresolvedLayoutId);
    IntrusivePtr<scene::Model> instanced = instancedModel();
    scene::Pass *instancingPass = instanced->getSubModels()[0]->getPass(0);
    ASSERT_EQ(instancingPass->getBatchingScheme(), 1U);

    std::vector<std::unique_ptr<RenderQueue>> queues;
    queues.push_back(std::make_unique<RenderQueue>(
        pipeline.get(), RenderQueueCreateInfo{false, getPhaseID("default"), convertQueueSortFunc(0)}));
    queues.push_back(std::make_unique<RenderQueue>(
        pipeline.get(),
        RenderQueueCreateInfo{true, getPhaseID("default") | getPhaseID("planar-shadow"), convertQueueSortFunc(1)}));
    RenderInstancedQueue instancedQueue;
    const std::vector<RenderObject> objects = {{1.0F, plain.get()}, {2.0F, instanced.get()}, {3.0F, nullptr}};
    for (int frame = 0; frame < 2; ++frame) {
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues);
        ASSERT_EQ(queues[0]->getQueue().size(), 1U) << "frame " << frame;
        EXPECT_EQ(queues[0]->getQueue()[0].passIndex, 0U);
        ASSERT_EQ(queues[1]->getQueue().size(), 1U) << "the planar-shadow pass is not of the stage's phase";
        EXPECT_EQ(queues[1]->getQueue()[0].passIndex, 1U);
        ASSERT_EQ(instancedQueue.getQueue().size(), 1U);
        EXPECT_EQ(instancedQueue.getQueue()[0], instancingPass->getInstancedBuffer());
        ASSERT_EQ(instancingPass->getInstancedBuffer()->getInstances().size(), 1U);
        EXPECT_EQ(instancingPass->getInstancedBuffer()->getInstances()[0].drawInfo.instanceCount, 1U)
            << "a refill starts the blocks over";
        EXPECT_EQ(instancedQueue.getSortedQueue().size(), 1U);
    }
}

// A record holds one reference on its sub-model: each copy one more, an assignment moves it from the sub-model it
// named to the one it names now, and a record destroyed lets its reference go.
TEST_F(RenderQueueTest, ARecordHoldsOneReferenceOnItsSubModelThroughCopiesAndAssignments) {
    IntrusivePtr<scene::Model> first = modelWith({passOf(false)});
    IntrusivePtr<scene::Model> second = modelWith({passOf(false)});
    scene::SubModel *a = first->getSubModels()[0].get();
    scene::SubModel *b = second->getSubModels()[0].get();
    const int32_t baseA = a->getReferenceCount();
    const int32_t baseB = b->getReferenceCount();
    {
        RenderPass held;
        held.setSubModel(a);
        EXPECT_EQ(held.subModel.get(), a);
        EXPECT_EQ(a->getReferenceCount(), baseA + 1);
        std::vector<RenderPass> copies(3, held);
        EXPECT_EQ(a->getReferenceCount(), baseA + 4);
        RenderPass other;
        other.setSubModel(b);
        copies[0] = other;
        EXPECT_EQ(copies[0].subModel.get(), b);
        EXPECT_EQ(a->getReferenceCount(), baseA + 3);
        EXPECT_EQ(b->getReferenceCount(), baseB + 2);
        held.setSubModel(b);
        EXPECT_EQ(a->getReferenceCount(), baseA + 2);
        EXPECT_EQ(b->getReferenceCount(), baseB + 3);
    }
    EXPECT_EQ(a->getReferenceCount(), baseA);
    EXPECT_EQ(b->getReferenceCount(), baseB);

    // A queue's records as inspected hold their sub-models until the queue is gone.
    {
        RenderQueue queue(pipeline.get(), {false, getPhaseID("default"), opaqueCompareFn});
        ASSERT_TRUE(queue.insertRenderPass(RenderObject{1.0F, first.get()}, 0, 0));
        ASSERT_EQ(queue.getQueue().size(), 1U);
        EXPECT_EQ(queue.getQueue()[0].subModel.get(), a);
        EXPECT_GT(a->getReferenceCount(), baseA);
    }
    EXPECT_EQ(a->getReferenceCount(), baseA);
}

// A stage's kept fill lets a refill keep the queues' records only when it would make the same ones: also with an
// instancing pass among them, but never with a queue of its own sort function (a script's function may answer
// differently), nor after a queue was changed since, nor from other render objects or another phase.
TEST_F(RenderQueueTest, AKeptFillKeepsOnlyRecordsARefillWouldMakeAgain) {
    IntrusivePtr<scene::Model> first = modelWith({passOf(false), passOf(true)});
    IntrusivePtr<scene::Model> second = modelWith({passOf(false)});
    IntrusivePtr<scene::Model> instanced = instancedModel();
    scene::Pass *instancingPass = instanced->getSubModels()[0]->getPass(0);
    ASSERT_EQ(instancingPass->getBatchingScheme(), 1U);

    const uint32_t phase = getPhaseID("default");
    int ownSorts = 0;
    const RenderQueueSortFunc own = [&](const RenderPass &a, const RenderPass &b) {
        ++ownSorts;
        return a.depth < b.depth;
    };
    struct Refill {
        std::vector<RenderObject> objects;
        uint32_t phase;
    };
    const Refill still{{{1.0F, first.get()}, {2.0F, second.get()}}, phase};
    const struct {
        const char *what;
        bool ownSort;
        Refill before;
        std::function<void(RenderQueue &opaque)> between;
        Refill after;
        bool keeps;
        size_t opaqueRecords;
    } cases[] = {
        {"the same objects and phase, nothing changed", false, still, nullptr, still, true, 2},
        {"an instancing pass among them", false,
         {{{1.0F, first.get()}, {3.0F, instanced.get()}}, phase}, nullptr,
         {{{1.0F, first.get()}, {3.0F, instanced.get()}}, phase}, true, 1},
        {"a queue of its own sort function", true, still, nullptr, still, false, 2},
        {"a queue changed since the fill", false, still,
         [&](RenderQueue &opaque) { ASSERT_TRUE(opaque.insertRenderPass({1.0F, first.get()}, 0, 0)); }, still, false,
         2},
        {"another depth", false, still, nullptr, {{{1.0F, first.get()}, {0.5F, second.get()}}, phase}, false, 2},
        {"another object", false, still, nullptr, {{{1.0F, first.get()}}, phase}, false, 1},
        {"another phase", false, still, nullptr, {still.objects, getPhaseID("planar-shadow")}, false, 0},
    };
    for (const auto &c : cases) {
        std::vector<std::unique_ptr<RenderQueue>> queues;
        queues.push_back(std::make_unique<RenderQueue>(
            pipeline.get(), RenderQueueCreateInfo{false, phase, c.ownSort ? own : convertQueueSortFunc(0)}));
        queues.push_back(
            std::make_unique<RenderQueue>(pipeline.get(), RenderQueueCreateInfo{true, phase, convertQueueSortFunc(1)}));
        RenderInstancedQueue instancedQueue;
        RenderQueueFill fill;
        refillRenderQueues(c.before.objects, c.before.phase, &instancedQueue, queues, &fill);
        ASSERT_EQ(fill.getWalkCount(), 1U) << c.what;
        if (c.between) c.between(*queues[0]);
        ownSorts = 0;
        refillRenderQueues(c.after.objects, c.after.phase, &instancedQueue, queues, &fill);
        EXPECT_EQ(fill.getKeptCount(), c.keeps ? 1U : 0U) << c.what;
        EXPECT_EQ(fill.getWalkCount(), c.keeps ? 1U : 2U) << c.what;
        EXPECT_EQ(queues[0]->getQueue().size(), c.opaqueRecords) << c.what;
        if (c.ownSort) {
            EXPECT_GT(ownSorts, 0) << c.what << ": its function sorts every refill";
        }
        for (const auto &draw : queues[0]->getDraws()) {
            EXPECT_EQ(draw.pass->getPhase(), c.after.phase) << c.what;
        }
        instancedQueue.clear();
    }
}

// A kept fill that merged a sub-model into an instanced buffer keeps the buffer's instances while a merge would read
// the same, also after its instance bytes are written (which reach its slot); after a light map is bound to its
// local set, its probe type changes or another queue clears its buffer, the next frame merges again: the sub-model
// is drawn once, with its bytes as they are now.
TEST_F(RenderQueueTest, AKeptFillKeepsInstancesUntilAMergeWouldReadOtherwise) {
    const uint32_t phase = getPhaseID("default");
    const IntrusivePtr<gfx::Texture> lightmap(device.createTexture(
        gfx::TextureInfo{gfx::TextureType::TEX2D, gfx::TextureUsageBit::SAMPLED, gfx::Format::RGBA8, 4, 4}));
    const auto tint = [](scene::SubModel *subModel, float red) {
        Float32Array value(4);
        value[0] = red;
        subModel->setInstancedAttribute("a_tint", value);
    };
    const struct {
        const char *what;
        std::function<void(scene::SubModel *, InstancedBuffer *)> between;
        bool keeps;
        float red; // the first byte's value of the sub-model's instance as drawn after
    } cases[] = {
        {"nothing changed", nullptr, true, 0.25F},
        {"its instance bytes written, into its slot", [&](scene::SubModel *s, InstancedBuffer *) { tint(s, 0.75F); },
         true, 0.75F},
        {"a light map bound to its local set",
         [&](scene::SubModel *s, InstancedBuffer *) {
             s->getDescriptorSet()->bindTexture(InstancedBuffer::kLightmapBinding, lightmap.get(), 0);
         },
         false, 0.25F},
        {"another probe type", [](scene::SubModel *s, InstancedBuffer *) { s->setReflectionProbeType(2); }, false,
         0.25F},
        {"its buffer cleared by another queue",
         [](scene::SubModel *, InstancedBuffer *buffer) {
             RenderInstancedQueue other;
             other.add(buffer);
             other.clear();
         },
         false, 0.25F},
    };
    for (const auto &c : cases) {
        IntrusivePtr<scene::Model> plain = modelWith({passOf(false)});
        IntrusivePtr<scene::Model> instanced = instancedModel();
        scene::SubModel *subModel = instanced->getSubModels()[0].get();
        InstancedBuffer *buffer = subModel->getPass(0)->getInstancedBuffer();
        tint(subModel, 0.25F);
        std::vector<std::unique_ptr<RenderQueue>> queues;
        queues.push_back(std::make_unique<RenderQueue>(
            pipeline.get(), RenderQueueCreateInfo{false, phase, convertQueueSortFunc(0)}));
        RenderInstancedQueue instancedQueue;
        RenderQueueFill fill;
        const std::vector<RenderObject> objects{{1.0F, plain.get()}, {2.0F, instanced.get()}};
        refillRenderQueues(objects, phase, &instancedQueue, queues, &fill);
        if (c.between) c.between(subModel, buffer);
        refillRenderQueues(objects, phase, &instancedQueue, queues, &fill);
        EXPECT_EQ(fill.getKeptCount(), c.keeps ? 1U : 0U) << c.what;
        EXPECT_EQ(fill.getWalkCount(), c.keeps ? 1U : 2U) << c.what;
        EXPECT_EQ(queues[0]->getQueue().size(), 1U) << c.what;
        ASSERT_EQ(instancedQueue.getQueue().size(), 1U) << c.what;
        EXPECT_EQ(instancedQueue.getQueue()[0], buffer) << c.what;
        EXPECT_NE(render::drawnPassOf(*buffer), nullptr) << c.what;
        uint32_t drawn = 0;
        for (const InstancedItem &item : buffer->getInstances()) {
            if (item.drawInfo.instanceCount == 0) continue;
            drawn += item.drawInfo.instanceCount;
            ASSERT_EQ(item.stride, 16U) << c.what << ": one RGBA32F attribute";
            float red = 0.0F;
            std::memcpy(&red, item.data.data(), sizeof(red));
            EXPECT_EQ(red, c.red) << c.what;
        }
        EXPECT_EQ(drawn, 1U) << c.what;
        instancedQueue.clear();
    }
}

// A box drawn only through an instanced buffer decides no queue's order by its depth: moved, the kept fill stays
// without a walk and writes its new world rows into its slot, and the upload sends its block up to that slot while the
// block of the other mesh sends nothing. It is not counted as a fill kept from the same objects (a later stage that
// reads their depths must read them again); the still frame after is. Rows written again unchanged send nothing.
TEST_F(RenderQueueTest, AMovedInstancedBoxKeepsTheFillAndReachesItsSlot) {
    Material *boxes = instancedBoxes();
    RenderingSubMesh *first = mesh();
    RenderingSubMesh *second = mesh();
    const std::vector<IntrusivePtr<scene::Model>> box = {
        boxAt({0, 0, -1}, boxes, first), boxAt({1, 0, -2}, boxes, first), boxAt({2, 0, -3}, boxes, second)};
    IntrusivePtr<scene::Model> plain = modelWith({passOf(false)});
    InstancedBuffer *buffer = (*boxes->getPasses())[0]->getInstancedBuffer();
    ASSERT_NE(buffer, nullptr);
    std::vector<std::unique_ptr<RenderQueue>> queues;
    queues.push_back(std::make_unique<RenderQueue>(
        pipeline.get(), RenderQueueCreateInfo{false, getPhaseID("default"), convertQueueSortFunc(0)}));
    RenderInstancedQueue instancedQueue;
    RenderQueueFill fill;
    CallRecordingCommandBuffer commands;
    std::vector<float> depths = {1, 2, 3, 4};
    const auto frame = [&] {
        const std::vector<RenderObject> objects = {
            {depths[0], box[0].get()}, {depths[1], box[1].get()}, {depths[2], box[2].get()}, {depths[3], plain.get()}};
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues, &fill);
        commands.calls.clear();
        commands.names.clear();
        for (size_t b = 0; b < buffer->getInstances().size(); ++b) {
            commands.names.emplace_back(buffer->getInstances()[b].vb.get(), "vb" + std::to_string(b));
        }
        instancedQueue.uploadBuffers(&commands);
        EXPECT_EQ(queues[0]->getQueue().size(), 1U) << "the plain model's record";
        return commands.calls;
    };
    using Places = std::vector<std::vector<float>>;
    // The boxes of one mesh take one block's slots in the order they merge, 48 bytes each; an update sends its
    // block from the start.
    EXPECT_EQ(frame(), (std::vector<std::string>{"update vb0 96", "update vb1 48"}));
    EXPECT_EQ(drawnPlaces(*buffer), (Places{{0, 0, -1}, {1, 0, -2}, {2, 0, -3}}));
    EXPECT_EQ(frame(), std::vector<std::string>{}) << "a still frame sends nothing";
    ASSERT_EQ(fill.getKeptCount(), 1U);

    moveTo(*box[1], {5, 6, -7});
    depths[1] = 7;
    EXPECT_EQ(frame(), std::vector<std::string>{"update vb0 96"});
    EXPECT_EQ(fill.getWalkCount(), 1U) << "the move walks no model";
    EXPECT_EQ(fill.getKeptCount(), 1U) << "another depth is not the same objects";
    EXPECT_EQ(drawnPlaces(*buffer), (Places{{0, 0, -1}, {2, 0, -3}, {5, 6, -7}}));

    EXPECT_EQ(frame(), std::vector<std::string>{});
    EXPECT_EQ(fill.getKeptCount(), 2U) << "the still frame after keeps the same objects";

    moveTo(*box[0], {0, 0, -1});
    EXPECT_EQ(frame(), std::vector<std::string>{}) << "the same rows written again";
    moveTo(*box[2], {-3, 1, -2});
    depths[2] = 2;
    EXPECT_EQ(frame(), std::vector<std::string>{"update vb1 48"});
    EXPECT_EQ(drawnPlaces(*buffer), (Places{{-3, 1, -2}, {0, 0, -1}, {5, 6, -7}}));
    EXPECT_EQ(fill.getWalkCount(), 1U);
    EXPECT_EQ(fill.getKeptCount(), 3U) << "the frame of the rows written again kept the same objects";
}

// A box moved in the same frame as another change that decides the queues is filled again: gone from the frustum it
// leaves the instanced draw; with its pass no longer instancing, a light map bound, its bytes of another length or
// a plain model moved nearer than another, the walk makes what a first fill would. Instanced or not, the plain
// models are drawn nearer first.
TEST_F(RenderQueueTest, AMovedBoxWithAnotherChangeIsFilledAgain) {
    const IntrusivePtr<gfx::Texture> lightmap(device.createTexture(
        gfx::TextureInfo{gfx::TextureType::TEX2D, gfx::TextureUsageBit::SAMPLED, gfx::Format::RGBA8, 4, 4}));
    using Places = std::vector<std::vector<float>>;
    const Vec3 moved{5, 6, -7};
    struct Case {
        const char *what;
        std::function<void(scene::Model &box, scene::Model &far, std::vector<RenderObject> &objects)> change;
        bool walks;
        Places places;            // where the instanced boxes are drawn
        size_t otherStride;       // the stride of a block drawing the moved box apart, or 0
        std::vector<int> opaque;  // the opaque queue's records: 0 1 2 the boxes, 3 and 4 the plain models
    };
    const std::vector<Case> cases = {
        {"only moved", [](scene::Model &, scene::Model &, std::vector<RenderObject> &) {}, false,
         {{0, 0, -1}, {2, 0, -3}, {5, 6, -7}}, 0, {3, 4}},
        {"moved out of the frustum",
         [](scene::Model &, scene::Model &, std::vector<RenderObject> &objects) { objects.erase(objects.begin() + 1); },
         true, {{0, 0, -1}, {2, 0, -3}}, 0, {3, 4}},
        {"its pass no longer instancing",
         [](scene::Model &box, scene::Model &, std::vector<RenderObject> &) {
             scene::Pass *pass = box.getSubModels()[0]->getPass(0);
             pass->getDefines()["USE_INSTANCING"] = false;
             pass->updateBatchingScheme();
         },
         true, {}, 0, {0, 2, 3, 4, 1}},
        {"a light map bound to its local set",
         [&](scene::Model &box, scene::Model &, std::vector<RenderObject> &) {
             box.getSubModels()[0]->getDescriptorSet()->bindTexture(InstancedBuffer::kLightmapBinding, lightmap.get(),
                                                                    0);
         },
         true, {{0, 0, -1}, {2, 0, -3}, {5, 6, -7}}, 0, {3, 4}},
        {"its bytes of another length",
         [](scene::Model &box, scene::Model &, std::vector<RenderObject> &) {
             box.getSubModels()[0]->getInstancedAttributeBlock().buffer = Uint8Array(64);
         },
         true, {{0, 0, -1}, {2, 0, -3}}, 64, {3, 4}},
        {"the far plain model moved nearest",
         [](scene::Model &, scene::Model &far, std::vector<RenderObject> &objects) { objects[4] = {0.5F, &far}; },
         true, {{0, 0, -1}, {2, 0, -3}, {5, 6, -7}}, 0, {4, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Material *boxes = instancedBoxes();
        RenderingSubMesh *geometry = mesh();
        const std::vector<IntrusivePtr<scene::Model>> box = {
            boxAt({0, 0, -1}, boxes, geometry), boxAt({1, 0, -2}, boxes, geometry), boxAt({2, 0, -3}, boxes, geometry),
            modelWith({passOf(false)}), modelWith({passOf(false)})};
        InstancedBuffer *buffer = (*boxes->getPasses())[0]->getInstancedBuffer();
        std::vector<std::unique_ptr<RenderQueue>> queues;
        queues.push_back(std::make_unique<RenderQueue>(
            pipeline.get(), RenderQueueCreateInfo{false, getPhaseID("default"), convertQueueSortFunc(0)}));
        RenderInstancedQueue instancedQueue;
        RenderQueueFill fill;
        std::vector<RenderObject> objects;
        for (size_t i = 0; i < box.size(); ++i) objects.push_back({static_cast<float>(i + 1), box[i].get()});
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues, &fill);
        ASSERT_EQ(drawnPlaces(*buffer), (Places{{0, 0, -1}, {1, 0, -2}, {2, 0, -3}}));

        moveTo(*box[1], moved);
        objects[1].depth = 7;
        c.change(*box[1], *box[4], objects);
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues, &fill);
        EXPECT_EQ(fill.getWalkCount(), c.walks ? 2U : 1U);
        EXPECT_EQ(drawnPlaces(*buffer), c.places);
        uint32_t apart = 0;
        for (const InstancedItem &item : buffer->getInstances()) {
            if (item.stride == c.otherStride) apart += item.drawInfo.instanceCount;
        }
        EXPECT_EQ(apart, c.otherStride != 0 ? 1U : 0U) << "the moved box in a block of its new stride";
        std::vector<int> opaque;
        for (const QueuedDraw &draw : queues[0]->getDraws()) {
            for (size_t i = 0; i < box.size(); ++i) {
                if (draw.subModel == box[i]->getSubModels()[0].get()) opaque.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(opaque, c.opaque);
        instancedQueue.clear();
    }
}

// A queue draws with the local set its fill read; a sub-model given another set since is filled again, so that the
// kept records never bind the set it had before, and the still frame after keeps the new one.
TEST_F(RenderQueueTest, AKeptFillDrawsTheLocalSetASubModelWasGivenSince) {
    IntrusivePtr<scene::Model> model = modelWith({passOf(false)});
    scene::SubModel *subModel = model->getSubModels()[0].get();
    const IntrusivePtr<gfx::DescriptorSet> own(subModel->getDescriptorSet());
    const IntrusivePtr<gfx::DescriptorSet> given(
        device.createDescriptorSet(gfx::DescriptorSetInfo{subModel->getPass(0)->getLocalSetLayout()}));
    std::vector<std::unique_ptr<RenderQueue>> queues;
    queues.push_back(std::make_unique<RenderQueue>(
        pipeline.get(), RenderQueueCreateInfo{false, getPhaseID("default"), convertQueueSortFunc(0)}));
    RenderInstancedQueue instancedQueue;
    RenderQueueFill fill;
    const std::vector<RenderObject> objects{{1.0F, model.get()}};
    CallRecordingCommandBuffer commands;
    commands.names.emplace_back(own.get(), "own");
    commands.names.emplace_back(given.get(), "given");
    const auto localSetOfFrame = [&] {
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues, &fill);
        commands.calls.clear();
        queues[0]->recordCommandBuffer(&device, nullptr, renderPass.get(), &commands);
        const auto found = std::find_if(commands.calls.begin(), commands.calls.end(),
                                        [](const std::string &call) { return call.rfind("set 2 ", 0) == 0; });
        return found != commands.calls.end() ? *found : std::string();
    };
    EXPECT_EQ(localSetOfFrame(), "set 2 own");
    EXPECT_EQ(localSetOfFrame(), "set 2 own");
    ASSERT_EQ(fill.getKeptCount(), 1U);
    subModel->setDescriptorSet(given.get());
    EXPECT_EQ(localSetOfFrame(), "set 2 given");
    EXPECT_EQ(fill.getKeptCount(), 1U) << "the new set is read by a fill, not kept";
    EXPECT_EQ(localSetOfFrame(), "set 2 given");
    EXPECT_EQ(fill.getKeptCount(), 2U) << "the still frame after keeps again";
    subModel->setDescriptorSet(own.get());
    given->destroy();
}

// A still scene keeps its fill and its run of draws; a pass whose states a script changes in place (and whose hash
// it updates) binds the pipeline state of its new states from the next frame on, and the still frames after keep it.
TEST_F(RenderQueueTest, AKeptRunBindsThePipelineStateOfAPassChangedInPlace) {
    std::vector<IntrusivePtr<scene::Model>> drawn = {modelWith({passOf(false)}), modelWith({passOf(false)})};
    scene::SubModel *subModel = drawn[0]->getSubModels()[0].get();
    scene::Pass *pass = subModel->getPass(0);
    std::vector<std::unique_ptr<RenderQueue>> queues;
    queues.push_back(std::make_unique<RenderQueue>(
        pipeline.get(), RenderQueueCreateInfo{false, getPhaseID("default"), convertQueueSortFunc(0)}));
    RenderInstancedQueue instancedQueue;
    RenderQueueFill fill;
    const std::vector<RenderObject> objects{{1.0F, drawn[0].get()}, {2.0F, drawn[1].get()}};
    CallRecordingCommandBuffer commands;
    const auto stateNow = [&] {
        return PipelineStateManager::getOrCreatePipelineState(pass, subModel->getShader(0),
                                                              subModel->getInputAssembler(), renderPass.get(), 0);
    };
    gfx::PipelineState *before = stateNow();
    commands.names.emplace_back(before, "before");
    const auto statesOfFrame = [&] {
        refillRenderQueues(objects, getPhaseID("default"), &instancedQueue, queues, &fill);
        commands.calls.clear();
        queues[0]->recordCommandBuffer(&device, nullptr, renderPass.get(), &commands);
        std::vector<std::string> bound;
        for (const std::string &call : commands.calls) {
            if (call.rfind("pso ", 0) == 0) bound.push_back(call);
        }
        return bound;
    };
    EXPECT_EQ(statesOfFrame(), (std::vector<std::string>{"pso before"}));
    EXPECT_EQ(statesOfFrame(), (std::vector<std::string>{"pso before"}));
    ASSERT_EQ(fill.getKeptCount(), 1U);

    pass->getRasterizerState().isFrontFaceCCW = !pass->getRasterizerState().isFrontFaceCCW;
    pass->_updatePassHash();
    gfx::PipelineState *after = stateNow();
    ASSERT_NE(after, before);
    commands.names.emplace_back(after, "after");
    // The first draw binds the changed pass's state, the second (of the other material) the one it had.
    EXPECT_EQ(statesOfFrame(), (std::vector<std::string>{"pso after", "pso before"}));
    EXPECT_EQ(statesOfFrame(), (std::vector<std::string>{"pso after", "pso before"}));
    EXPECT_EQ(fill.getKeptCount(), 3U) << "the scene stood still throughout";
}

TEST_F(RenderQueueTest, TheProfilerIsDrawnOnceByTheLastCameraWithASwapchainWindow) {
    std::vector<IntrusivePtr<scene::RenderWindow>> windows;
    std::vector<std::unique_ptr<gfx::Swapchain>> swapchains;
    const auto window = [&](uint32_t width, uint32_t height, bool onScreen) {
        scene::IRenderWindowInfo info;
        info.width = width;
        info.height = height;
        info.renderPassInfo.colorAttachments.push_back({gfx::Format::RGBA8});
        windows.emplace_back(new scene::RenderWindow());
        windows.back()->initialize(&device, info);
        if (onScreen) {
            gfx::SwapchainInfo swapchainInfo;
            swapchainInfo.width = width;
            swapchainInfo.height = height;
            swapchains.emplace_back(device.createSwapchain(swapchainInfo));
            windows.back()->setSwapchain(swapchains.back().get());
        }
        return windows.back().get();
    };
    const auto camera = [&](scene::RenderWindow *target) {
        IntrusivePtr<scene::Camera> made(new scene::Camera(&device));
        scene::ICameraInfo info;
        info.window = target;
        made->initialize(info);
        return made;
    };
    scene::RenderWindow *screen = window(320, 200, true);
    scene::RenderWindow *otherScreen = window(64, 32, true);
    scene::RenderWindow *offscreen = window(16, 16, false);
    IntrusivePtr<scene::Camera> first = camera(screen);
    IntrusivePtr<scene::Camera> second = camera(otherScreen);
    IntrusivePtr<scene::Camera> last = camera(offscreen);

    IntrusivePtr<scene::Model> profiler = modelWith({passOf(false)});
    CallRecordingCommandBuffer commands;
    commands.names.emplace_back(profiler->getSubModels()[0]->getInputAssembler(), "profilerIA");

    decideProfilerCamera({first.get(), second.get(), last.get()});
    EXPECT_EQ(getProfilerCamera(), second.get());
    for (scene::Camera *cam : {first.get(), second.get(), last.get()}) {
        renderProfiler(renderPass.get(), &commands, profiler.get(), cam);
    }
    ASSERT_EQ(commands.calls.size(), 7U);
    EXPECT_EQ(commands.calls[0], "viewport 0 0 64 32");
    EXPECT_EQ(commands.calls[1], "scissor 0 0 64 32");
    EXPECT_EQ(commands.calls[5], "ia profilerIA");
    EXPECT_EQ(commands.calls[6], "draw 0");

    // No draw for a disabled model, for an object that is no model, or when no window has a swap chain.
    commands.calls.clear();
    profiler->setEnabled(false);
    renderProfiler(renderPass.get(), &commands, profiler.get(), second.get());
    profiler->setEnabled(true);
    IntrusivePtr<RefCounted> notAModel(new scene::RenderWindow());
    renderProfiler(renderPass.get(), &commands, notAModel.get(), second.get());
    decideProfilerCamera({last.get()});
    EXPECT_EQ(getProfilerCamera(), nullptr);
    renderProfiler(renderPass.get(), &commands, profiler.get(), last.get());
    EXPECT_TRUE(commands.calls.empty());
    decideProfilerCamera({});
}

// A refill whose keys differ from the last sort's keeps that sort's order only when it still sorts them, ties in
// the order they were offered: whatever the refill, the records end in the stable order by depth.
TEST_F(RenderQueueTest, ARefillKeepsTheLastOrderOnlyWhereItStillSortsTheNewKeys) {
    std::vector<IntrusivePtr<scene::Model>> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back(modelWith({passOf(false)}));
    struct Case {
        const char *what;
        std::vector<float> first;  // the depths of models 0, 1, ... offered in that order at the first fill
        std::vector<float> second; // and at the refill
        std::vector<int> drawn;    // the models in the order the refill sorts them
        bool kept;                 // whether the refill kept the first fill's order
    };
    const std::vector<Case> cases = {
        {"nearer, in the same order", {4.0F, 1.0F, 3.0F, 2.0F}, {3.5F, 0.5F, 2.5F, 1.5F}, {1, 3, 2, 0}, true},
        {"two swapped", {4.0F, 1.0F, 3.0F, 2.0F}, {4.0F, 1.0F, 2.0F, 3.0F}, {1, 2, 3, 0}, false},
        {"made equal, offered in the kept order", {1.0F, 2.0F, 3.0F, 4.0F}, {2.0F, 2.0F, 3.0F, 4.0F}, {0, 1, 2, 3},
         true},
        {"made equal, offered against the kept order", {2.0F, 1.0F, 3.0F, 4.0F}, {1.0F, 1.0F, 3.0F, 4.0F},
         {0, 1, 2, 3}, false},
        {"all equal after a reversed fill", {4.0F, 3.0F, 2.0F, 1.0F}, {1.0F, 1.0F, 1.0F, 1.0F}, {0, 1, 2, 3}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RenderQueue queue(pipeline.get(), {false, getPhaseID("default"), opaqueCompareFn});
        for (const std::vector<float> *depths : {&c.first, &c.second}) {
            queue.clear();
            for (size_t i = 0; i < depths->size(); ++i) {
                ASSERT_TRUE(queue.insertRenderPass({(*depths)[i], boxes[i].get()}, 0, 0));
            }
            queue.sort();
        }
        std::vector<int> drawn;
        for (const RenderPass &r : queue.getQueue()) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (r.subModel.get() == boxes[i]->getSubModels()[0].get()) drawn.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(queue.getKeptOrderCount(), c.kept ? 1U : 0U);
    }
}

} // namespace
} // namespace qz::pipeline
