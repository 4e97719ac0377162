// Restarting the virtual machine again and again must not make the process grow: everything a restart tears down
// (the device agent's queues and chunks among it) is freed or reused by the next start.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bindings/manual/GameRunner.h"

namespace {

// Resident anonymous memory of a running process in kB (the heaps, stacks and mappings nothing backs on disk), 0
// when it cannot be read. What a restart leaks lands there; the resident pages of the libraries and other files do
// not count, since a machine short of memory drops and reloads them at will and would move the figure by megabytes.
long residentKilobytes(pid_t pid) { return qztest::processStatusKilobytes(pid, "RssAnon:"); }

TEST(RestartMemory, TwoHundredRestartsKeepTheResidentSizeFlat) {
    qztest::GameFolder folder("restarts");
    // The game stays a few frames at each numbered start and prints "HOLD <n>" there. Each start makes the device
    // and the virtual machine anew, about a quarter of a second on a busy machine: the run has time for all 200.
    const std::vector<int> holds = {50, 200};
    std::map<int, long> rss;
    const qztest::GameRun run =
        folder.run({"--restarts=200", "--hold=50,200"}, {}, std::chrono::seconds(240), [&](pid_t pid) {
            const std::string out = folder.output();
            for (int hold : holds) {
                if (rss.count(hold) == 0 && out.find("JS: HOLD " + std::to_string(hold) + "\n") != std::string::npos) {
                    rss[hold] = residentKilobytes(pid);
                }
            }
        });
    ASSERT_FALSE(run.timedOut) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.has("RESTARTS DONE 200")) << run.output.substr(0, 4000);
    // The threaded device came up on every start, so its queues were made and torn down each time.
    size_t detached = 0;
    for (size_t at = run.output.find("Device thread detached."); at != std::string::npos;
         at = run.output.find("Device thread detached.", at + 1)) {
        ++detached;
    }
    EXPECT_EQ(detached, 201U);
    ASSERT_EQ(rss.size(), 2U);
    ASSERT_GT(rss[50], 0);
    EXPECT_LT(rss[200] - rss[50], 5 * 1024) << "kB at restart 50: " << rss[50] << ", at 200: " << rss[200];
}

} // namespace
