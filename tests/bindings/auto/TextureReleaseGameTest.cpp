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

// Resident set size of a running process in kB, 0 when it cannot be read.
long residentKilobytes(pid_t pid) { return qztest::processStatusKilobytes(pid, "VmRSS:"); }

TEST(TextureReleaseGame, ReleasedTexturesAreFreedWithoutARoot) {
    constexpr int kRounds = 12;
    constexpr int kSettled = 3;
    constexpr long kFlatKiB = 20 * 1024;
    qztest::GameFolder folder("texture-release");
    std::map<int, long> rss; // by the round the game announced
    size_t seen = 0;
    const qztest::GameRun run = folder.run(
        {"--rounds=" + std::to_string(kRounds)}, qztest::sanitizerEnvironment(), std::chrono::seconds(240),
        [&](pid_t pid) {
            const std::string out = folder.output();
            for (size_t at = out.find("JS: RELEASE ROUND ", seen); at != std::string::npos;
                 at = out.find("JS: RELEASE ROUND ", seen)) {
                const size_t end = out.find('\n', at);
                if (end == std::string::npos) break; // the rest of the line comes with the next look
                seen = end;
                std::istringstream line(out.substr(at + 18, end - at - 18));
                int round = 0;
                line >> round;
                rss[round] = residentKilobytes(pid);
            }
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
