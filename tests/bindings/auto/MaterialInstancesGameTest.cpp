// Material instances run by the real executable on tests/games/material-instances: every script check passes
// ("_onRebuildPSO" once per pass change, nothing inside a silent change, the callback's index and instance), each
// bad call writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

QZ_SHARED_GAME_SUITE(MaterialInstancesGame, "material-instances")

const auto [kPlace, kFile] = qztest::boundFileLines("scene");
const std::string kProcessing = "Error processing arguments";

TEST_F(MaterialInstancesGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const Case cases[] = {
        {"callback of a number", {kFile, "Function: js_qz_MaterialInstance_setRebuildPSOCallback\n", kProcessing},
         "js_qz_MaterialInstance_setRebuildPSOCallback"},
        {"MaterialInstance without arguments", {kPlace, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_MaterialInstance"},
        {"MaterialInstance of a number", {kFile, "Function: js_new_qz_MaterialInstance\n", kProcessing},
         "js_new_qz_MaterialInstance"},
        {"PassInstance with one argument", {kPlace, "wrong number of arguments: 1, was expecting 2"},
         "js_new_qz_PassInstance"},
        {"PassInstance without a parent pass", {kFile, "Function: js_new_qz_PassInstance\n", kProcessing},
         "js_new_qz_PassInstance"},
        {"recompileShaders without arguments", {kPlace, "wrong number of arguments: 0\n"},
         "js_qz_MaterialInstance_recompileShaders"},
        {"recompileShaders of a number",
         {"Function: js_qz_MaterialInstance_recompileShaders__SWIG_0\n", kProcessing, kPlace,
          "wrong number of arguments: 1\n"},
         "js_qz_MaterialInstance_recompileShaders"},
        {"overridePipelineStates with three arguments", {kPlace, "wrong number of arguments: 3\n"},
         "js_qz_MaterialInstance_overridePipelineStates"},
        {"registerListeners on a plain object", {"js_assets_MaterialInstance_registerListeners", "Invalid Native Object"},
         "js_assets_MaterialInstance_registerListeners"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(MaterialInstancesGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet construction", "quiet rebuilds", "quiet pass instance"},
                                      {"is not a function", "Uncaught"});
}

} // namespace
