// The real executable on tests/games/dragonbones-churn: 10,000 armatures made, played, read through the script
// views of their bones and slots, and disposed, without a forced collection, so that the collector runs in the middle
// of the runtime handing their objects back to its pools. A few rounds a frame, as a game spawning and dropping
// characters; and all 10,000 in one frame, as a game building its armatures at a level's start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bindings/manual/GameRunner.h"
#include "bindings/manual/SharedGameRun.h"

namespace {

TEST(DragonBonesChurnGame, TenThousandArmaturesMadeAndDisposedWithoutAForcedCollection) {
    struct Case {
        const char *name;
        int perFrame;
    } cases[] = {{"25 a frame", 25}, {"all in one frame", 10000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qztest::GameFolder folder("dragonbones-churn");
        const qztest::GameRun run = folder.run({"--rounds=10000", "--per-frame=" + std::to_string(c.perFrame)},
                                               qztest::sanitizerEnvironment(), std::chrono::seconds(240));
        qztest::expectEveryCheckPasses(run);
        EXPECT_TRUE(run.has("DB CHURN DONE 10000")) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    }
}

} // namespace
