// The classic pipeline's bindings run by the real executable on tests/games/nr-unit: every script check passes,
// each bad call writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Compares the log of one real game run on the "nr-unit" scripts with the lines the classic
// pipeline's bindings must write. One test walks a table of bad calls, from wrong counts through
// refused overloads to getters that cannot convert their value. The other requires whole sections
// of good calls to log no conversion trouble. Both read the shared run and change nothing in it.
QZ_SHARED_GAME_SUITE(PipelineUnitGame, "nr-unit")

TEST_F(PipelineUnitGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // Only the place is taken, because the refused-argument cases below pass no file to the
    // helper.
    const std::string place = qztest::boundFileLines("pipeline").place;
    const std::string processing = "Error processing arguments";
    // Logged by the list conversion itself, ahead of the argument error, when the value given is
    // no list at all.
    const std::string vector = "[warn] failed to convert to qzstd::vector";
    // The number at the end is the position of the bad element in the list, here the second one,
    // counted from 0.
    const std::string stageElement = "vector qz::IntrusivePtr<qz::pipeline::RenderStage> convert error at 1";
    // A boolean name given to setValue fails all three overloads, so three pairs of Function and
    // processing lines come before the count line. That last line reads "wrong number of
    // arguments: 2" although the count was right: it is the common ending when no overload
    // matched.
    const Case cases[] = {
        {"initLayout with two arguments", {place, "wrong number of arguments: 2, was expecting 1"},
         "js_qz_pipeline_UBOSkinning_initLayout_static"},
        {"setValue with one argument", {place, "wrong number of arguments: 1\n"},
         "js_qz_pipeline_RenderPipeline_setValue"},
        {"setValue with a boolean name",
         {"Function: js_qz_pipeline_RenderPipeline_setValue__SWIG_0\n", processing,
          "Function: js_qz_pipeline_RenderPipeline_setValue__SWIG_1\n", processing,
          "Function: js_qz_pipeline_RenderPipeline_setValue__SWIG_2\n", processing, place,
          "wrong number of arguments: 2\n"},
         "js_qz_pipeline_RenderPipeline_setValue"},
        qztest::refusedArguments("sortFunc of a number", "js_qz_pipeline_RenderQueueCreateInfo_sortFunc_set"),
        qztest::refusedArguments("reading sortFunc", "js_qz_pipeline_RenderQueueCreateInfo_sortFunc_get"),
        qztest::refusedArguments("stages of a number", "js_qz_pipeline_RenderFlowInfo_stages_set", vector),
        {"_stages with a DebugView", {stageElement}, ""},
        qztest::refusedArguments("activate with a DebugView", "js_qz_pipeline_RenderFlow_activate"),
        qztest::refusedArguments("stage activate with scene data for the pipeline",
                                 "js_qz_pipeline_RenderStage_activate"),
        qztest::refusedArguments("render object with a flow as model",
                                 "js_qz_pipeline_PipelineSceneData_addRenderObject"),
        qztest::refusedArguments("subModel of a flow", "js_qz_pipeline_RenderPass_subModel_set"),
        qztest::refusedArguments("light of a stage", "js_qz_pipeline_PipelineSceneData_addValidPunctualLight"),
        qztest::refusedArguments("manager activate with a stage", "js_qz_pipeline_GlobalDSManager_activate"),
        {"RenderQueueDesc with one argument", {place, "Illegal arguments for construction of RenderQueueDesc"},
         "js_new_qz_pipeline_RenderQueueDesc"},
        {"setUsage with two arguments", {place, "wrong number of arguments: 2\n"},
         "js_qz_pipeline_ShadowStage_setUsage"},
        {"reading a valid frustum", {"should not convert qzstd::any"}, ""},
        qztest::refusedArguments("binding buffer of a flow", "js_qz_pipeline_InternalBindingInst_buffer_set"),
        qztest::refusedArguments("instance bytes of a number", "js_qz_pipeline_InstancedItem_data_set"),
    };
    qztest::expectFailureLines(*run, cases);
}

// Calls on an object that has lost its native side belong to the quiet group as well: they may not
// log a warning or a conversion error.
TEST_F(PipelineUnitGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet records", "quiet flows", "quiet scene data", "quiet descriptions",
                                       "quiet concrete flows", "quiet pipeline",
                                       "members of an object without native object"}, {"[warn]", "convert error"});
}

} // namespace
