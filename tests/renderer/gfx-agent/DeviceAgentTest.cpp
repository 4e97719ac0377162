// The device agent in front of a recording stand-in device: what reaches the backend, in which order and on which
// thread, the frame hand-off, staged uploads, immediate mode and shutdown with work still queued.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "renderer/gfx-agent/CommandBufferAgent.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/ObjectAgents.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-agent/RecordDraws.h"
#include "renderer/gfx-agent/StandInDevice.h"

namespace qz::gfx {
namespace {

using test::StandInDevice;

int countLines(const std::string &log, const std::string &message) {
    int n = 0;
    const std::string needle = "]: " + message + "\n";
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
}

class DeviceAgentTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Device::getInstance(), nullptr);
        standIn = new StandInDevice();
        agent = new DeviceAgent(standIn);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(agent->initialize(deviceInfo()));
    }

    void TearDown() override {
        if (agent && !destroyed) destroy();
        if (agent) finish();
        EXPECT_EQ(Device::getInstance(), nullptr);
        EXPECT_EQ(DeviceAgent::getInstance(), nullptr);
    }

    static DeviceInfo deviceInfo() {
        DeviceInfo info;
        info.bindingMappingInfo = defaultBindingMappingInfo;
        return info;
    }

    // Shuts the agent down and returns what was logged since SetUp; the stand-in's journal stays readable until
    // finish().
    std::string destroy() {
        objects.clear();
        agent->destroy();
        destroyed = true;
        return testing::internal::GetCapturedStdout();
    }
    void finish() {
        delete agent;
        agent = nullptr;
        standIn = nullptr;
    }

    // Waits until the render thread has run everything posted so far.
    void sync() { agent->getMessageQueue()->kickAndWait(); }

    template <typename T>
    T *keep(T *object) {
        objects.emplace_back(object);
        return object;
    }

    void submitAndPresent(std::vector<CommandBuffer *> cmds) {
        agent->flushCommands(cmds);
        agent->getQueue()->submit(cmds);
        agent->present();
    }

    // Records `run` whole into `cmd`, posts the frame and waits for the render thread; returns where the frame's
    // entries start in the stand-in's journal.
    size_t replayRun(CommandBuffer *cmd, const DrawRun &run) {
        const size_t from = standIn->journal.entries.size();
        cmd->begin();
        cmd->drawRun(run);
        cmd->end();
        submitAndPresent({cmd});
        sync();
        return from;
    }
    // The binds and draws the render thread replayed of `run` recorded whole into `cmd`, in order.
    std::vector<std::string> replayedCalls(CommandBuffer *cmd, const DrawRun &run) {
        const auto &j = standIn->journal;
        const size_t from = replayRun(cmd, run);
        std::vector<std::string> out;
        for (size_t i = from; i < j.entries.size(); ++i) {
            if (j.entries[i].rfind("bind", 0) == 0 || j.entries[i].rfind("draw ", 0) == 0) out.push_back(j.entries[i]);
        }
        return out;
    }

    std::thread::id mainThread = std::this_thread::get_id();
    StandInDevice *standIn{nullptr};
    DeviceAgent *agent{nullptr};
    bool destroyed{false};
    std::vector<IntrusivePtr<RefCounted>> objects;
};

// ---- start-up and shutdown -----------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, StartsOnTheMainThreadThenRunsEverythingOnOneRenderThread) {
    EXPECT_EQ(Device::getInstance(), agent);
    EXPECT_EQ(DeviceAgent::getInstance(), agent);
    EXPECT_TRUE(agent->isMultithreaded());
    // Descriptive state answers without a message.
    EXPECT_EQ(agent->getDeviceName(), "StandIn");
    EXPECT_EQ(agent->getRenderer(), "stand-in renderer");
    EXPECT_EQ(agent->getCapabilities().maxTextureSize, 1234U);
    EXPECT_TRUE(agent->hasFeature(Feature::INSTANCED_ARRAYS));
    EXPECT_NE(dynamic_cast<QueueAgent *>(agent->getQueue()), nullptr);
    EXPECT_NE(dynamic_cast<QueryPoolAgent *>(agent->getQueryPool()), nullptr);
    auto *cmd = dynamic_cast<CommandBufferAgent *>(agent->getCommandBuffer());
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getActor(), standIn->getCommandBuffer());
    EXPECT_EQ(cmd->getTypedID(), standIn->getCommandBuffer()->getTypedID());

    for (uint32_t frame = 0; frame < 3; ++frame) {
        test::recordDraws(cmd, frame * 10, 2);
        submitAndPresent({cmd});
    }
    const std::string c = test::id(standIn->getCommandBuffer());
    const std::string log = destroy();
    const auto &j = standIn->journal;

    EXPECT_EQ(countLines(log, "Device thread detached."), 1) << log;
    ASSERT_GE(j.entries.size(), 4U);
    EXPECT_EQ(j.entries[0], "init device");
    EXPECT_EQ(j.threads[0], mainThread);
    const auto release = std::find(j.entries.begin(), j.entries.end(), "makeCurrent false") - j.entries.begin();
    const auto bind = std::find(j.entries.begin(), j.entries.end(), "makeCurrent true") - j.entries.begin();
    ASSERT_LT(release, bind);
    EXPECT_EQ(j.threads[release], mainThread);
    // From the context's move on, one thread that is not the main thread makes every call.
    const std::thread::id renderThread = j.threads[bind];
    EXPECT_NE(renderThread, mainThread);
    for (size_t i = bind; i < j.entries.size(); ++i) EXPECT_EQ(j.threads[i], renderThread) << j.entries[i];

    std::vector<std::string> expected;
    for (uint32_t frame = 0; frame < 3; ++frame) {
        expected.insert(expected.end(), {"begin " + c, "draw " + std::to_string(frame * 10),
                                         "draw " + std::to_string(frame * 10 + 1), "end " + c, "submit " + c,
                                         "present"});
    }
    std::vector<std::string> replayed(j.entries.begin() + bind + 1, j.entries.end());
    replayed.resize(std::min(replayed.size(), expected.size()));
    EXPECT_EQ(replayed, expected);
    EXPECT_EQ(j.entries[bind + 1 + expected.size()], "destroy device");
}

TEST_F(DeviceAgentTest, DetachesOnceEvenWhenNoFrameWasEverPresented) {
    const std::string log = destroy();
    EXPECT_EQ(countLines(log, "Device thread detached."), 1) << log;
    EXPECT_EQ(standIn->journal.only("destroy device").size(), 1U);
}

// Work still queued when the device is destroyed all runs before destroy returns, and nothing runs afterwards.
TEST_F(DeviceAgentTest, DisposeWithWorkInFlightRunsAllOfItFirst) {
    CommandBuffer *cmd = agent->getCommandBuffer();
    BufferInfo bufferInfo;
    bufferInfo.size = 4;
    Buffer *buffer = keep(agent->createBuffer(bufferInfo));

    std::atomic<bool> slowDone{false};
    test::recordDraws(cmd, 0, 500);
    cmd->customCommand([&slowDone](void *) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slowDone.store(true);
    });
    test::recordDraws(cmd, 500, 500);
    agent->flushCommands({cmd});
    for (int i = 0; i < 100; ++i) buffer->update("wxyz", 4);

    // A second command buffer deleted with its recording in flight: deleting waits for the render thread.
    std::atomic<bool> secondDone{false};
    CommandBuffer *second = agent->createCommandBuffer(CommandBufferInfo{agent->getQueue(), CommandBufferType::PRIMARY});
    second->customCommand([&secondDone](void *) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        secondDone.store(true);
    });
    agent->flushCommands({second});
    second->destroy();
    delete second;
    EXPECT_TRUE(secondDone.load());

    std::atomic<bool> actorDeleted{false};
    standIn->deleted = &actorDeleted;
    destroy();
    EXPECT_TRUE(slowDone.load());
    EXPECT_EQ(agent->getMessageQueue(), nullptr); // the render thread has been joined
    const auto &j = standIn->journal;
    EXPECT_EQ(j.only("draw ").size(), 1000U);
    EXPECT_EQ(j.only("update ").size(), 100U);
    const auto destroyed = std::find(j.entries.begin(), j.entries.end(), "destroy device");
    ASSERT_NE(destroyed, j.entries.end());
    EXPECT_EQ(std::count(destroyed, j.entries.end(), "draw 999"), 0);
    EXPECT_EQ(j.only("update ").size(), 100U);

    const size_t entries = j.entries.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(j.entries.size(), entries);
    EXPECT_FALSE(actorDeleted.load());
    finish();
    EXPECT_TRUE(actorDeleted.load()); // the agent deletes its actor, on the main thread
}

// ---- recording and replay ------------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, ReplaysCommandBuffersInFlushOrderWithActorsAndCopiedArguments) {
    CommandBuffer *first = agent->getCommandBuffer();
    CommandBuffer *second =
        keep(agent->createCommandBuffer(CommandBufferInfo{agent->getQueue(), CommandBufferType::SECONDARY}));
    auto *secondActor = static_cast<CommandBufferAgent *>(second)->getActor();

    TextureInfo textureInfo;
    textureInfo.format = Format::RGBA8;
    textureInfo.width = textureInfo.height = 4;
    textureInfo.usage = TextureUsageBit::COLOR_ATTACHMENT;
    Texture *color = keep(agent->createTexture(textureInfo));
    RenderPassInfo passInfo;
    passInfo.colorAttachments.push_back(ColorAttachment{});
    passInfo.colorAttachments[0].format = Format::RGBA8;
    RenderPass *pass = keep(agent->createRenderPass(passInfo));
    FramebufferInfo fbInfo;
    fbInfo.renderPass = pass;
    fbInfo.colorTextures = {color};
    Framebuffer *fbo = keep(agent->createFramebuffer(fbInfo));
    PipelineState *pso = keep(agent->createPipelineState(PipelineStateInfo{}));
    BufferInfo bufferInfo;
    bufferInfo.size = 4;
    Buffer *buffer = keep(agent->createBuffer(bufferInfo));
    auto actorId = [](auto *object) { return test::id(actorOf(object)); };

    // The second buffer records first; the flush order decides the replay order.
    test::recordDraws(second, 100, 2);
    first->begin();
    Color clear{0.5F, 0, 0, 1};
    first->beginRenderPass(pass, fbo, Rect{0, 0, 4, 4}, &clear, 1.0F, 0);
    clear.x = 0.25F; // copied at the call
    first->bindPipelineState(pso);
    uint32_t offsets[] = {16, 32};
    first->bindDescriptorSet(2, nullptr, 2, offsets);
    offsets[0] = 99;
    first->updateBuffer(buffer, "abcd", 4);
    const Buffer *barrierBuffers[] = {buffer};
    first->pipelineBarrier(nullptr, nullptr, barrierBuffers, 1, nullptr, nullptr, 0);
    first->execute(&second, 1);
    first->execute(nullptr, 0); // posts nothing
    first->endRenderPass();
    first->end();
    agent->flushCommands({first, second});
    // Recorded after the flush: replayed by the next one.
    DrawInfo late;
    late.firstVertex = 999;
    first->draw(late);
    agent->getQueue()->submit({first, second});
    agent->present();
    sync();

    const std::string a = test::id(standIn->getCommandBuffer());
    const std::string b = test::id(secondActor);
    std::vector<std::string> expected = {
        "begin " + a,
        "beginRenderPass " + actorId(pass) + " " + actorId(fbo) + " 4 clear 0.500000 1.000000 0 0",
        "bindPipelineState " + actorId(pso),
        "bindDescriptorSet 2 0 16 32",
        "updateBuffer " + actorId(buffer) + " abcd",
        "barrier " + actorId(buffer),
        "execute " + b,
        "endRenderPass",
        "end " + a,
        "begin " + b,
        "draw 100",
        "draw 101",
        "end " + b,
        "submit " + a + " " + b,
        "present",
    };
    const auto &j = standIn->journal;
    auto start = std::find(j.entries.begin(), j.entries.end(), "begin " + a);
    ASSERT_NE(start, j.entries.end());
    std::vector<std::string> replayed(start, j.entries.end());
    EXPECT_EQ(replayed, expected);

    agent->flushCommands({first});
    agent->present();
    sync();
    EXPECT_EQ(j.entries.back(), "present");
    EXPECT_EQ(j.entries[j.entries.size() - 2], "draw 999");
}

// A run of draws reaches the actor on the render thread as its binds and draws one by one, over the actors'
// objects: a later draw binds only what differs from the one before it. Recorded again on the next frame, the same
// run replays the same calls.
TEST_F(DeviceAgentTest, ARunOfDrawsReplaysAsItsCallsOnTheActorOnEachFrameItIsRecorded) {
    CommandBuffer *cmd = agent->getCommandBuffer();
    PipelineState *first = keep(agent->createPipelineState(PipelineStateInfo{}));
    PipelineState *second = keep(agent->createPipelineState(PipelineStateInfo{}));
    DescriptorSetLayout *layout = keep(agent->createDescriptorSetLayout(DescriptorSetLayoutInfo{}));
    DescriptorSet *material = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *localA = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *localB = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    InputAssembler *ia = keep(agent->createInputAssembler(InputAssemblerInfo{}));
    InputAssembler *otherIa = keep(agent->createInputAssembler(InputAssemblerInfo{}));
    auto actorId = [](auto *object) { return test::id(actorOf(object)); };

    DrawRun run(1, 2);
    DrawInfo draw;
    const struct {
        PipelineState *state;
        DescriptorSet *local;
        InputAssembler *ia;
    } draws[] = {{first, localA, ia}, {first, localB, ia}, {first, localB, otherIa}, {second, localA, otherIa}};
    for (const auto &d : draws) {
        run.add(d.state, material, d.local, d.ia, draw);
        ++draw.firstVertex;
    }
    const std::string a = test::id(standIn->getCommandBuffer());
    const std::vector<std::string> frame = {
        "begin " + a,
        "bindPipelineState " + actorId(first),
        "bindDescriptorSet 1 " + actorId(material),
        "bindDescriptorSet 2 " + actorId(localA),
        "bindInputAssembler " + actorId(ia),
        "draw 0",
        "bindDescriptorSet 2 " + actorId(localB),
        "draw 1",
        "bindInputAssembler " + actorId(otherIa),
        "draw 2",
        "bindPipelineState " + actorId(second),
        "bindDescriptorSet 2 " + actorId(localA),
        "draw 3",
        "end " + a,
    };
    const auto &j = standIn->journal;
    for (int n = 0; n < 2; ++n) {
        const size_t from = replayRun(cmd, run);
        auto start = std::find(j.entries.begin() + static_cast<std::ptrdiff_t>(from), j.entries.end(), "begin " + a);
        ASSERT_NE(start, j.entries.end()) << "frame " << n;
        const auto at = static_cast<size_t>(start - j.entries.begin());
        ASSERT_GE(j.entries.size() - at, frame.size()) << "frame " << n;
        EXPECT_EQ(std::vector<std::string>(start, start + static_cast<std::ptrdiff_t>(frame.size())), frame)
            << "frame " << n;
        for (size_t i = at; i < at + frame.size(); ++i) EXPECT_NE(j.threads[i], mainThread) << j.entries[i];
    }
}

// A run emptied in place and given other draws is posted with those: the form of it made for the actor before goes
// with the old draws. Its local sets then bind with the run's dynamic offset.
TEST_F(DeviceAgentTest, ARunEmptiedAndRefilledInPlaceReplaysItsNewDraws) {
    CommandBuffer *cmd = agent->getCommandBuffer();
    PipelineState *state = keep(agent->createPipelineState(PipelineStateInfo{}));
    DescriptorSetLayout *layout = keep(agent->createDescriptorSetLayout(DescriptorSetLayoutInfo{}));
    DescriptorSet *material = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *local = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    InputAssembler *ia = keep(agent->createInputAssembler(InputAssemblerInfo{}));
    auto actorId = [](auto *object) { return test::id(actorOf(object)); };
    const auto replayed = [&](const DrawRun &run) { return replayedCalls(cmd, run); };
    DrawRun run(1, 2);
    DrawInfo draw;
    run.add(state, material, local, ia, draw);
    const std::vector<std::string> first = {"bindPipelineState " + actorId(state),
                                            "bindDescriptorSet 1 " + actorId(material),
                                            "bindDescriptorSet 2 " + actorId(local), "bindInputAssembler " + actorId(ia),
                                            "draw 0"};
    EXPECT_EQ(replayed(run), first);
    EXPECT_EQ(replayed(run), first) << "posted again";

    run.clear(256);
    draw.firstVertex = 7;
    run.add(state, material, local, ia, draw);
    run.add(state, material, material, ia, draw);
    const std::vector<std::string> refilled = {"bindPipelineState " + actorId(state),
                                               "bindDescriptorSet 1 " + actorId(material),
                                               "bindDescriptorSet 2 " + actorId(local) + " 256",
                                               "bindInputAssembler " + actorId(ia),
                                               "draw 7",
                                               "bindDescriptorSet 2 " + actorId(material) + " 256",
                                               "draw 7"};
    EXPECT_EQ(replayed(run), refilled);
    EXPECT_EQ(replayed(run), refilled) << "posted again";
}

// States, material sets and draw infos that come back to earlier ones, changing apart from each other and from the
// local sets: each draw replays with its own, binding only what differs from the draw before.
TEST_F(DeviceAgentTest, ARunReplaysEachDrawWithItsOwnStateMaterialAndDrawInfoAsTheyComeAndGo) {
    CommandBuffer *cmd = agent->getCommandBuffer();
    PipelineState *first = keep(agent->createPipelineState(PipelineStateInfo{}));
    PipelineState *second = keep(agent->createPipelineState(PipelineStateInfo{}));
    DescriptorSetLayout *layout = keep(agent->createDescriptorSetLayout(DescriptorSetLayoutInfo{}));
    DescriptorSet *m1 = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *m2 = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *localA = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    DescriptorSet *localB = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    InputAssembler *ia = keep(agent->createInputAssembler(InputAssemblerInfo{}));
    auto actorId = [](auto *object) { return test::id(actorOf(object)); };
    const struct {
        PipelineState *state;
        DescriptorSet *material;
        DescriptorSet *local;
        uint32_t firstVertex;
    } draws[] = {{first, m1, localA, 0},  {first, m1, localA, 0},  {second, m2, localA, 5},
                 {first, m2, localB, 5}, {first, m1, localB, 0}, {second, m1, localB, 5}};
    DrawRun run(1, 2);
    for (const auto &d : draws) {
        DrawInfo info;
        info.firstVertex = d.firstVertex;
        run.add(d.state, d.material, d.local, ia, info);
    }
    EXPECT_EQ(run.size(), 6U);
    const std::vector<std::string> expected = {
        "bindPipelineState " + actorId(first), "bindDescriptorSet 1 " + actorId(m1),
        "bindDescriptorSet 2 " + actorId(localA), "bindInputAssembler " + actorId(ia), "draw 0",
        "draw 0",
        "bindPipelineState " + actorId(second), "bindDescriptorSet 1 " + actorId(m2), "draw 5",
        "bindPipelineState " + actorId(first), "bindDescriptorSet 2 " + actorId(localB), "draw 5",
        "bindDescriptorSet 1 " + actorId(m1), "draw 0",
        "bindPipelineState " + actorId(second), "draw 5"};
    for (int n = 0; n < 2; ++n) EXPECT_EQ(replayedCalls(cmd, run), expected) << "frame " << n;
}

TEST_F(DeviceAgentTest, StatisticsReportWhatTheRenderThreadHasReplayed) {
    CommandBuffer *cmd = agent->getCommandBuffer();
    test::recordDraws(cmd, 0, 3);
    EXPECT_EQ(cmd->getNumDrawCalls(), 0U); // recorded, not yet replayed
    submitAndPresent({cmd});
    sync();
    EXPECT_EQ(cmd->getNumDrawCalls(), 3U);
}

// A descriptor set forwards its binds, but its update only when a bind since the last one changed a slot.
TEST_F(DeviceAgentTest, DescriptorSetUpdatesOnlyWhatChanged) {
    DescriptorSetLayout *layout =
        keep(agent->createDescriptorSetLayout(test::oneDescriptorLayout(DescriptorType::UNIFORM_BUFFER)));
    DescriptorSet *set = keep(agent->createDescriptorSet(DescriptorSetInfo{layout}));
    BufferInfo bufferInfo;
    bufferInfo.size = 16;
    Buffer *buffer = keep(agent->createBuffer(bufferInfo));

    set->bindBuffer(0, buffer, 0);
    set->update();
    set->update();                 // nothing changed since
    set->bindBuffer(0, buffer, 0); // the object already in the slot
    set->update();
    set->forceUpdate();
    sync();

    const std::string b = test::id(actorOf(buffer));
    const std::vector<std::string> expected = {"set init with layout " + test::id(actorOf(layout)), "set bind 0 " + b,
                                               "set update", "set bind 0 " + b, "set forceUpdate"};
    EXPECT_EQ(standIn->journal.only("set "), expected);
}

// ---- frame hand-off ------------------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, PresentLetsTheMainThreadRunAtMostOneFrameAhead) {
    Semaphore gate(0);
    standIn->presentGate = &gate;
    std::atomic<int> returned{0};

    std::thread releaser([&] {
        while (returned.load() < 1) std::this_thread::yield();
        // The render thread holds the first present; the second present must not return meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(returned.load(), 1);
        EXPECT_EQ(standIn->presentsDone.load(), 0);
        gate.signal(2);
    });
    agent->present();
    returned.store(1);
    agent->present();
    returned.store(2);
    releaser.join();
    EXPECT_GE(standIn->presentsDone.load(), 1);
    sync(); // the second present has passed the gate too
    EXPECT_EQ(standIn->presentsDone.load(), 2);
    standIn->presentGate = nullptr;
}

TEST_F(DeviceAgentTest, FrameIndexAlternatesWithEachPresent) {
    EXPECT_EQ(agent->getCurrentIndex(), 0U);
    for (uint32_t k = 1; k <= 5; ++k) {
        agent->present();
        EXPECT_EQ(agent->getCurrentIndex(), k % 2);
    }
}

// Frames that present nothing (no camera, a loading phase) still hand their work over at the next frameSync, as
// a present would: the objects made and dropped in them are deleted on the render thread, the staging half moves
// on, and the main thread again runs at most one frame ahead. A frame that presented is not handed over twice.
TEST_F(DeviceAgentTest, FramesThatPresentNothingHandTheirWorkOverAtTheNextSync) {
    const int deletedBefore = test::standInBuffersDeleted.load();
    BufferInfo info;
    info.size = 16;
    agent->frameSync();
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        for (int i = 0; i < 10; ++i) IntrusivePtr<Buffer>(agent->createBuffer(info)); // made and dropped
        agent->frameSync();
        EXPECT_EQ(agent->getCurrentIndex(), frame % 2) << frame;
    }
    // The third sync returned once the render thread had ended the first frame, so its ten are gone whatever the
    // render thread does now.
    EXPECT_GE(test::standInBuffersDeleted.load() - deletedBefore, 10);

    const uint32_t index = agent->getCurrentIndex();
    agent->present();
    agent->frameSync();
    EXPECT_EQ(agent->getCurrentIndex(), index ^ 1U) << "one hand-over for the presented frame";
    sync();
    EXPECT_EQ(test::standInBuffersDeleted.load() - deletedBefore, 30);
}

// ---- buffer updates ------------------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, BufferUpdatesCarryTheCallersBytesWhateverTheirSize) {
    for (uint32_t size : {4U, 32768U, 32769U}) {
        BufferInfo info;
        info.size = size;
        Buffer *buffer = keep(agent->createBuffer(info));
        EXPECT_EQ(buffer->getStagingAddress(), nullptr);
        std::string data(size, 'a');
        data.back() = 'z';
        buffer->update(data.data(), size);
        std::fill(data.begin(), data.end(), '-'); // the caller may reuse its memory at once
        sync();
        std::string expected(size, 'a');
        expected.back() = 'z';
        EXPECT_EQ(standIn->journal.entries.back(), "update " + test::id(actorOf(buffer)) + " " + expected) << size;
    }
}

// The actor gets the call a direct caller makes, with bytes of the agent's own: the caller may reuse its memory as
// soon as the call returns. A staged buffer takes them into its half at the offset. A range outside the buffer is
// refused on the calling thread and posts nothing.
TEST_F(DeviceAgentTest, RangedUpdatesCarryTheirBytesAndRangesOutsideTheBufferPostNothing) {
    BufferInfo info;
    info.size = 16;
    Buffer *buffer = keep(agent->createBuffer(info));
    std::string data = "abcd";
    EXPECT_TRUE(buffer->update(data.data(), 12, 4));
    data = "----";
    EXPECT_FALSE(buffer->update("efgh", 14, 4));
    EXPECT_FALSE(buffer->update("efgh", 0xFFFFFFFEU, 4)) << "an offset that wraps in 32 bits";

    info.size = 8;
    info.flags = BufferFlagBit::ENABLE_STAGING_WRITE;
    Buffer *staged = keep(agent->createBuffer(info));
    EXPECT_TRUE(staged->update("wx", 6, 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(staged->getStagingAddress()) + 6, 2), "wx");
    sync();

    const std::vector<std::string> expected = {"update " + test::id(actorOf(buffer)) + " at 12 abcd",
                                               "update " + test::id(actorOf(staged)) + " at 6 wx"};
    EXPECT_EQ(standIn->journal.only("update "), expected);
    const std::string log = destroy();
    EXPECT_EQ(countLines(log, "Buffer::update: the range of 4 bytes at offset 14 lies outside the buffer of 16 bytes."),
              1)
        << log;
    EXPECT_EQ(countLines(log, "Buffer::update: the range of 4 bytes at offset 4294967294 lies outside the buffer of "
                              "16 bytes."),
              1)
        << log;
}

TEST_F(DeviceAgentTest, StagedBuffersWriteTheHalfOfTheCurrentFrame) {
    BufferInfo info;
    info.size = 4;
    info.flags = BufferFlagBit::ENABLE_STAGING_WRITE;
    Buffer *buffer = keep(agent->createBuffer(info));
    uint8_t *half0 = buffer->getStagingAddress();
    ASSERT_NE(half0, nullptr);

    buffer->update("1111", 4);
    buffer->update("2222", 4); // the same half: the replay reads what it holds when the batch runs
    agent->present();
    uint8_t *half1 = buffer->getStagingAddress();
    EXPECT_EQ(half1, half0 + 4);
    buffer->update("3333", 4);
    std::memcpy(buffer->getStagingAddress(), "4444", 4);
    buffer->update(); // flush: the staging half itself is posted
    agent->present();
    EXPECT_EQ(buffer->getStagingAddress(), half0);
    sync();

    const std::string actor = test::id(actorOf(buffer));
    const std::vector<std::string> expected = {"update " + actor + " 2222", "update " + actor + " 2222",
                                               "update " + actor + " 4444", "update " + actor + " 4444"};
    EXPECT_EQ(standIn->journal.only("update "), expected);
}

TEST(BufferAgentStaging, BlockSizesAreComputedIn64Bits) {
    struct Case {
        uint32_t size;
        BufferFlagBit flags;
        MemoryUsageBit memUsage;
        uint64_t expected;
    } cases[] = {
        {32768, BufferFlagBit::NONE, MemoryUsageBit::HOST, 0},
        {32769, BufferFlagBit::NONE, MemoryUsageBit::HOST, 65538},
        {32769, BufferFlagBit::NONE, MemoryUsageBit::DEVICE, 0},
        {16, BufferFlagBit::ENABLE_STAGING_WRITE, MemoryUsageBit::DEVICE, 32},
        {0xC0000000U, BufferFlagBit::ENABLE_STAGING_WRITE, MemoryUsageBit::HOST, 0x180000000ULL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BufferAgent::stagingBlockSize(c.size, c.flags, c.memUsage), c.expected) << c.size;
    }
}

// ---- texture uploads and read-back ---------------------------------------------------------------------------------

struct UploadCase {
    const char *name;
    Format format;
    std::vector<BufferTextureCopy> regions;
    size_t sourceBytes;
    // Per staged layer: the source byte offsets of each packed row, and the row length.
    std::vector<std::vector<size_t>> rowStarts;
    size_t rowBytes;
};

BufferTextureCopy region(uint32_t w, uint32_t h, uint32_t stride, uint32_t height, uint32_t offset,
                         uint32_t layers = 1) {
    BufferTextureCopy r;
    r.texExtent = {w, h, 1};
    r.buffStride = stride;
    r.buffTexHeight = height;
    r.buffOffset = offset;
    r.texSubres.layerCount = layers;
    return r;
}

TEST_F(DeviceAgentTest, TextureUploadsAreStagedTightlyPacked) {
    const UploadCase cases[] = {
        {"rows of the region's own width", Format::RGBA8, {region(2, 2, 0, 0, 0)}, 16, {{0, 8}}, 8},
        {"stride skips the padding", Format::RGBA8, {region(2, 2, 3, 0, 4)}, 32, {{4, 16}}, 8},
        {"a layer count of 0 consumes no source", Format::RGBA8, {region(2, 1, 0, 0, 0, 0), region(1, 2, 0, 0, 0)},
         8, {{0, 4}}, 4},
        {"compressed: one row per block row", Format::ETC2_RGB8, {region(8, 8, 12, 0, 0)}, 64, {{0, 24}}, 16},
    };
    for (const UploadCase &c : cases) {
        TextureInfo info;
        info.format = c.format;
        info.width = info.height = 8;
        Texture *texture = keep(agent->createTexture(info));
        std::vector<uint8_t> source(c.sourceBytes);
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
        const uint8_t *buffers[] = {source.data()};
        standIn->uploads.clear();
        agent->copyBuffersToTexture(buffers, texture, c.regions.data(), static_cast<uint32_t>(c.regions.size()));
        std::fill(source.begin(), source.end(), 0); // staged at the call
        sync();

        ASSERT_EQ(standIn->uploads.size(), c.rowStarts.size()) << c.name;
        for (size_t layer = 0; layer < c.rowStarts.size(); ++layer) {
            std::vector<uint8_t> expected;
            for (size_t start : c.rowStarts[layer]) {
                for (size_t b = 0; b < c.rowBytes; ++b) expected.push_back(static_cast<uint8_t>(start + b + 1));
            }
            EXPECT_EQ(standIn->uploads[layer], expected) << c.name;
        }
        EXPECT_EQ(standIn->journal.entries.back(),
                  "upload " + test::id(actorOf(texture)) + " " + std::to_string(c.regions.size()));
    }
}

// A large image goes up from the caller's own memory, read before the call returns: a staged copy would hold the
// pixels twice. Small uploads stay staged; in immediate mode nothing is.
TEST_F(DeviceAgentTest, LargeAndImmediateUploadsAreReadInPlaceBeforeTheCallReturns) {
    TextureInfo info;
    info.format = Format::RGBA8;
    info.width = 2048;
    info.height = 2048; // 16 MiB of pixels with the staging head past the limit
    Texture *texture = keep(agent->createTexture(info));
    std::vector<uint8_t> pixels(size_t{2048} * 2048 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4099) pixels[i] = static_cast<uint8_t>(i % 251 + 1);
    const std::vector<uint8_t> sent = pixels;
    const uint8_t *buffers[] = {pixels.data()};
    const BufferTextureCopy whole = region(2048, 2048, 0, 0, 0);
    const BufferTextureCopy small = region(8, 8, 0, 0, 0);

    standIn->uploads.clear();
    standIn->uploadSources.clear();
    agent->copyBuffersToTexture(buffers, texture, &whole, 1);
    ASSERT_EQ(standIn->uploads.size(), 1U) << "done when the call returns";
    EXPECT_EQ(standIn->uploadSources[0], pixels.data());
    EXPECT_TRUE(standIn->uploads[0] == sent);
    EXPECT_NE(standIn->journal.threads.back(), mainThread) << "on the render thread";

    agent->copyBuffersToTexture(buffers, texture, &small, 1);
    sync();
    ASSERT_EQ(standIn->uploadSources.size(), 2U);
    EXPECT_NE(standIn->uploadSources[1], pixels.data()) << "a small upload is staged";

    agent->setMultithreaded(false);
    agent->copyBuffersToTexture(buffers, texture, &small, 1);
    ASSERT_EQ(standIn->uploadSources.size(), 3U);
    EXPECT_EQ(standIn->uploadSources[2], pixels.data()) << "immediate mode reads the caller's rows at once";
    EXPECT_EQ(standIn->journal.threads.back(), mainThread);
}

TEST(StagedUploadSize, CountsIn64Bits) {
    BufferTextureCopy large = region(65536, 65536, 0, 0, 0, 2);
    // Two layers of 64 GiB each, past what 32 bits hold; the head is one region record and two pointers.
    EXPECT_EQ(stagedUploadSize(Format::RGBA32F, &large, 1), 48ULL + 16ULL + 2ULL * 65536ULL * 65536ULL * 16ULL);
    BufferTextureCopy small = region(3, 1, 0, 0, 0);
    EXPECT_EQ(stagedUploadSize(Format::RGBA8, &small, 1), 48ULL + 16ULL + 16ULL); // 12 bytes padded to 16
}

TEST_F(DeviceAgentTest, ReadBackHasFilledTheCallersBuffersWhenItReturns) {
    TextureInfo info;
    info.format = Format::RGBA8;
    info.width = info.height = 2;
    Texture *texture = keep(agent->createTexture(info));
    std::vector<uint8_t> pixels(16, 0xCD);
    uint8_t *buffers[] = {pixels.data()};
    BufferTextureCopy r = region(2, 2, 0, 0, 0);
    agent->copyTextureToBuffers(texture, buffers, &r, 1);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], i);
}

struct QueryPoolAccess : QueryPool {
    static void store(QueryPool *pool, uint32_t id, uint64_t value) {
        std::lock_guard<std::mutex> lock(pool->*(&QueryPoolAccess::_mutex));
        (pool->*(&QueryPoolAccess::_results))[id] = value;
    }
};

TEST_F(DeviceAgentTest, QueryResultsAreThoseOfTheEarlierFetch) {
    standIn->fetchedInto = [](QueryPool *pool, int fetches) {
        QueryPoolAccess::store(pool, 0, static_cast<uint64_t>(fetches));
    };
    QueryPool *pool = agent->getQueryPool();
    agent->getQueryPoolResults(pool);
    EXPECT_FALSE(pool->hasResult(0)); // the first call returns the empty map
    sync();
    agent->getQueryPoolResults(pool);
    EXPECT_EQ(pool->getResult(0), 1U);
    sync();
}

// ---- swapchains ----------------------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, SwapchainOperationsReturnWhenTheRenderThreadHasDoneThem) {
    SwapchainInfo info;
    info.width = 64;
    info.height = 32;
    std::unique_ptr<Swapchain> swapchain(agent->createSwapchain(info));
    auto *color = dynamic_cast<TextureAgent *>(swapchain->getColorTexture());
    auto *depth = dynamic_cast<TextureAgent *>(swapchain->getDepthStencilTexture());
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_FALSE(color->ownsTheActor());
    EXPECT_EQ(color->getFormat(), Format::RGBA8);
    EXPECT_EQ(depth->getFormat(), Format::DEPTH_STENCIL);
    EXPECT_EQ(swapchain->getWidth(), 64U);
    EXPECT_EQ(color->getSwapchain(), swapchain.get());

    swapchain->resize(100, 50, SurfaceTransform::IDENTITY);
    EXPECT_EQ(swapchain->getWidth(), 100U);
    EXPECT_EQ(depth->getHeight(), 50U);

    Swapchain *list[] = {swapchain.get()};
    agent->acquire(list, 1);
    agent->present();
    sync();
    auto *actor = static_cast<SwapchainAgent *>(swapchain.get())->getActor();
    EXPECT_EQ(standIn->journal.only("acquire ").back(), "acquire 1 " + test::id(actor));
    swapchain->destroy();
}

// ---- immediate mode ------------------------------------------------------------------------------------------------

TEST_F(DeviceAgentTest, ImmediateModeCallsTheActorAtOnceOnTheCallingThread) {
    agent->setMultithreaded(false);
    agent->setMultithreaded(false); // the current value: nothing happens
    EXPECT_TRUE(agent->getMessageQueue()->isImmediateMode());
    const auto &j = standIn->journal;

    CommandBuffer *cmd = agent->getCommandBuffer();
    DrawInfo draw;
    draw.firstVertex = 7;
    cmd->draw(draw);
    EXPECT_EQ(j.entries.back(), "draw 7");
    EXPECT_EQ(j.threads.back(), mainThread);
    const size_t before = j.entries.size();
    agent->flushCommands({cmd}); // nothing to do
    EXPECT_EQ(j.entries.size(), before);
    agent->present();
    agent->present(); // never blocks
    EXPECT_EQ(j.entries.back(), "present");
    EXPECT_EQ(j.threads.back(), mainThread);

    const std::string log = destroy();
    EXPECT_EQ(countLines(log, "Device thread joined."), 1) << log;
    EXPECT_EQ(j.only("destroy device").size(), 1U);
    EXPECT_EQ(j.threads.back(), mainThread);
}

// ---- device choice -------------------------------------------------------------------------------------------------

class FailingStandIn final : public EmptyDevice {
public:
    explicit FailingStandIn(std::atomic<bool> *deleted) : _deleted(deleted) {}
    ~FailingStandIn() override { _deleted->store(true); }

protected:
    bool doInit(const DeviceInfo & /*info*/) override { return false; }

private:
    std::atomic<bool> *_deleted;
};

std::atomic<bool> failingDeleted{false};

TEST(DeviceAgentChoice, TheManagerWrapsWorkingBackendsAndFallsBackWithoutTheAgent) {
    ASSERT_EQ(Device::getInstance(), nullptr);
    DeviceManager::resetRegistrations();
    DeviceManager::registerBackend("StandIn", []() -> Device * { return new StandInDevice(); });
    registerDeviceAgent();
    registerEmptyDeviceFallback();
    testing::internal::CaptureStdout();
    Device *device = DeviceManager::create();
    auto *wrapped = dynamic_cast<DeviceAgent *>(device);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_NE(dynamic_cast<StandInDevice *>(wrapped->getActor()), nullptr);
    device->destroy();
    delete device;

    DeviceManager::resetRegistrations();
    DeviceManager::registerBackend("Failing", []() -> Device * { return new FailingStandIn(&failingDeleted); });
    registerDeviceAgent();
    registerEmptyDeviceFallback();
    device = DeviceManager::create();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failingDeleted.load()); // the agent deletes the backend it wraps
    EXPECT_NE(dynamic_cast<EmptyDevice *>(device), nullptr);
    EXPECT_EQ(dynamic_cast<DeviceAgent *>(device), nullptr);
    EXPECT_FALSE(DeviceManager::agentEnabled);
    device->destroy();
    delete device;
    DeviceManager::resetRegistrations();
}

} // namespace
} // namespace qz::gfx
