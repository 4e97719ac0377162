// A command buffer created through the device agent and destroyed with recording that no flush covered: the
// render thread never replays it, while what an earlier flush covered has been replayed once.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "renderer/gfx-agent/CommandBufferAgent.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-agent/RecordDraws.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/DeviceManager.h"

namespace qz::gfx {
namespace {

TEST(CommandBufferAgentDiscard, RecordingNoFlushCoveredIsNeverReplayed) {
    auto *standIn = new test::StandInDevice();
    DeviceAgent *agent = test::startAgent(standIn);
    ASSERT_NE(agent, nullptr) << testing::internal::GetCapturedStdout();

    CommandBuffer *cmd = agent->createCommandBuffer(CommandBufferInfo{agent->getQueue(), CommandBufferType::PRIMARY});
    test::recordDraws(cmd, 0, 3);
    agent->flushCommands(&cmd, 1);
    test::recordDraws(cmd, 100, 2000); // more than one chunk of recording, never flushed
    cmd->destroy();
    delete cmd;
    agent->getMessageQueue()->kickAndWait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const auto &j = standIn->journal;
    EXPECT_EQ(j.only("draw "), (std::vector<std::string>{"draw 0", "draw 1", "draw 2"}));
    for (size_t i = 0; i < j.entries.size(); ++i) {
        if (j.entries[i].rfind("draw ", 0) != 0) continue;
        EXPECT_NE(j.threads[i], std::this_thread::get_id()) << j.entries[i];
    }

    agent->destroy();
    delete agent;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Device::getInstance(), nullptr);
}

} // namespace
} // namespace qz::gfx
