// The pipeline-state cache from script, run by the real executable on tests/games/pipeline-states (GLES3 headless):
// every script check passes, each bad call writes its lines, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

QZ_SHARED_GAME_SUITE(PipelineStatesGame, "pipeline-states")

TEST_F(PipelineStatesGame, BadCallsWriteTheirLinesAndGoodOnesNone) {
    const auto [place, located] = qztest::sourceFileLines("bindings/manual/jsb_pipeline_manual.cpp");
    const std::string function = "Function: JSB_getOrCreatePipelineState\n";
    const qztest::FailureCase cases[] = {
        {"three arguments",
         {place, "wrong number of arguments: 3, was expecting 4"},
         "JSB_getOrCreatePipelineState"},
        {"a render pass in place of the shader", {located, function, "Error processing arguments"},
         "JSB_getOrCreatePipelineState"},
        {"a plain object in place of the pass", {located, function, "Error processing arguments"},
         "JSB_getOrCreatePipelineState"},
    };
    qztest::expectFailureLines(*run, cases);
    const std::string quiet = section(*run, "quiet states");
    ASSERT_FALSE(quiet.empty());
    for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]", "[warn]", "[ERROR]"}) {
        EXPECT_EQ(quiet.find(line), std::string::npos) << quiet;
    }
}

} // namespace
