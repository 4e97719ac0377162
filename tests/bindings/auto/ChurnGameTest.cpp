// The real executable on tests/games/churn: 10,000 textures, materials and nodes made and destroyed every frame for
// 60 seconds, in frames that present nothing, with a full collection after every frame (so that the garbage between
// collections is one frame's, however many frames a second the machine runs). Everything destroyed gives its
// device objects back, so once settled the resident size stays within 50 MB of what it was then. It settles after
// the first 10 seconds, or after the first 250 frames when they take longer: the allocator's free lists grow for
// about that many frames of objects made on the main thread and deleted on the render thread (a busy machine runs
// fewer frames a second); at 40 seconds at the latest, so that 20 remain. In the AddressSanitizer pass the
// quarantine of freed blocks is kept small, as it would grow the resident size by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "bindings/manual/GameRunner.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

TEST(ChurnGame, SixtySecondsOfMadeAndDestroyedObjectsKeepTheResidentSizeFlat) {
    constexpr int kSeconds = 60;
    constexpr int kSettled = 10;
    constexpr int kLatestSettled = 40;
    constexpr long kSettleFrames = 250;
    constexpr long kFlatKiB = 50 * 1024;
    qztest::GameFolder folder("churn");
    std::vector<std::string> env = qztest::sanitizerEnvironment();
    for (std::string &entry : env) {
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":quarantine_size_mb=16";
    }
    std::map<int, long> rss;   // by the second the game announced
    std::map<int, long> frames; // frames made by then
    qztest::MarkedLines seconds("JS: CHURN SECOND ");
    const qztest::GameRun run = folder.run(
        {"--seconds=" + std::to_string(kSeconds)}, env, std::chrono::seconds(kSeconds + 90), [&](pid_t pid) {
            seconds.readNew(folder.output(), [&](std::istringstream &line) {
                int second = 0;
                long made = 0;
                line >> second >> made;
                rss[second] = qztest::residentSetKilobytes(pid);
                frames[second] = made;
            });
        });
    ASSERT_FALSE(run.timedOut) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    ASSERT_TRUE(run.has("JS: CHURN PROBE true 1 true")) << "each kind builds its device objects\n"
                                                        << run.output.substr(0, 4000);
    ASSERT_TRUE(run.has("JS: CHURN DONE ")) << run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("rror"), std::string::npos) << run.output.substr(0, 4000);

    ASSERT_GE(rss.size(), 1U);
    ASSERT_GE(rss.rbegin()->first, kSeconds - 1);
    int settledAt = kSettled;
    while (settledAt < kLatestSettled && (frames.count(settledAt) == 0 || frames[settledAt] < kSettleFrames)) {
        ++settledAt;
    }
    ASSERT_GT(rss.count(settledAt), 0U);
    const long settled = rss[settledAt];
    ASSERT_GT(settled, 0);
    long highest = settled;
    int highestAt = settledAt;
    std::string trace;
    for (const auto &[second, kib] : rss) {
        trace += std::to_string(second) + ":" + std::to_string(kib / 1024) + "/" + std::to_string(frames[second]) + " ";
        if (second >= settledAt && kib > highest) {
            highest = kib;
            highestAt = second;
        }
    }
    RecordProperty("residentMegabytesByTheSecond", trace);
    EXPECT_LT(highest - settled, kFlatKiB) << "MB settled at " << settledAt << " s: " << settled / 1024 << ", at "
                                           << highestAt << " s: " << highest / 1024 << "\nseconds:MB/frames " << trace;
}

} // namespace
