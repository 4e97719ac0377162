// The Spine namespace across a restart, run by the real executable on tests/games/spine-restart: both boots find
// the namespace as registration makes it and use objects made in them (data by uuid, a skeleton posed by name, a
// player and its listener, a cached player, a slot keeping a script-made attachment through forced collections).
// The first boot leaves them all alive for the restart's tear-down, which must let go of every script object the
// unit held (the engine warns of any it finds still referenced) and leave nothing the second boot could reach.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

QZ_SHARED_GAME_FIXTURE(SpineRestartGame, "spine-restart");

TEST_F(SpineRestartGame, BothBootsPassTheirChecksAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
    // The checks of the second boot ran: the restart happened and the game went on in the new engine.
    EXPECT_TRUE(run->has("CHECK ok after the restart: the data loads")) << run->output;
    EXPECT_TRUE(run->has("CHECK ok after the restart: the slot kept its attachment through the collections"))
        << run->output;
    EXPECT_FALSE(run->has("THROWN")) << run->output;
}

TEST_F(SpineRestartGame, TheTearDownsFindNoScriptObjectStillHeld) {
    const std::string restart = section(*run, "restarting");
    ASSERT_NE(restart, "") << "the first boot did not reach its restart:\n" << run->output;
    EXPECT_EQ(restart.find("reference count"), std::string::npos) << restart;
    EXPECT_EQ(section(*run, "ending").find("reference count"), std::string::npos) << run->output;
}

} // namespace
