// The property-list parser binding, run by the executable on tests/games/plist.
#include <gtest/gtest.h>

#include "bindings/manual/GameRunner.h"

namespace {

// Runs the game folder once and stops if the script did not finish, since the named sections of
// its output could then be incomplete. Each failed script check becomes its own test failure.
TEST(PlistGame, PropertyListsBecomeScriptValuesAndBadCallsFail) {
    qztest::GameFolder folder("plist");
    const qztest::GameRun run = folder.run();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.finished()) << run.output;
    for (const auto &line : run.failedChecks()) ADD_FAILURE() << line;

    const std::string twoArguments = qztest::section(run, "two arguments");
    // This search and the next leave out what the log prints between the comma and the closing
    // bracket, so that part can change without failing the test.
    EXPECT_NE(twoArguments.find("[SE_ERROR]  (bindings/manual/jsb_nerova_manual, "), std::string::npos) << twoArguments;
    EXPECT_NE(twoArguments.find("): js_PlistParser_parse : wrong number of arguments: 2, was expecting 1"),
              std::string::npos)
        << twoArguments;
    EXPECT_NE(twoArguments.find("Failed to invoke js_PlistParser_parse"), std::string::npos);
    const std::string boolean = qztest::section(run, "boolean text");
    EXPECT_NE(boolean.find("Function: js_PlistParser_parse\n"), std::string::npos) << boolean;
    EXPECT_NE(boolean.find("Error processing arguments"), std::string::npos);
}

} // namespace
