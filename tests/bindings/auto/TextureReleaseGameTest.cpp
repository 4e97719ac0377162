// The real executable on tests/games/texture-release: a game without a root makes 1,000 textures a frame and
// gives each back at once (releaseTexture, then _destroyImmediate). Nothing may wait for a root frame that never
// comes: after the first rounds, which grow the allocator's free lists and the collector's heap, the resident size
// stays flat. A leak of one small object per texture would add some 22 MB a round of 50 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "bindings/manual/GameRunner.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

TEST(TextureReleaseGame, ReleasedTexturesAreFreedWithoutARoot) {
    constexpr int kRounds = 12;
    // The growth lasts into the fourth round under AddressSanitizer on a loaded machine (its rounds read 880, 889,
    // 911 MB, then no more than 915): the collections run every 60 frames, out of step with the rounds of 50.
    constexpr int kSettled = 5;
    constexpr long kFlatKiB = 20 * 1024;
    qztest::GameFolder folder("texture-release");
    std::map<int, long> rss; // by the round the game announced
    qztest::MarkedLines rounds("JS: RELEASE ROUND ");
    const qztest::GameRun run = folder.run(
        {"--rounds=" + std::to_string(kRounds)}, qztest::sanitizerEnvironment(), std::chrono::seconds(240),
        [&](pid_t pid) {
            rounds.readNew(folder.output(), [&](std::istringstream &line) {
                int round = 0;
                line >> round;
                rss[round] = qztest::residentSetKilobytes(pid);
            });
        });
    const std::string tail = run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    ASSERT_FALSE(run.timedOut) << tail;
    EXPECT_EQ(run.exitCode, 0) << tail;
    ASSERT_TRUE(run.has("JS: RELEASE PROBE true")) << "the textures have device textures\n" << tail;
    ASSERT_TRUE(run.has("JS: RELEASE DONE ")) << tail;
    EXPECT_EQ(run.output.find("rror"), std::string::npos) << tail;

    ASSERT_GT(rss.count(kSettled), 0U);
    ASSERT_GT(rss.count(kRounds), 0U);
    std::string trace;
    long highest = 0;
    for (const auto &[round, kib] : rss) {
        trace += std::to_string(round) + ":" + std::to_string(kib / 1024) + " ";
        if (round >= kSettled) highest = std::max(highest, kib);
    }
    RecordProperty("residentMegabytesByTheRound", trace);
    EXPECT_LT(highest - rss[kSettled], kFlatKiB) << "round:MB " << trace;
}

} // namespace
