// Material instances run by the real executable on tests/games/material-instances: every script check passes
// ("_onRebuildPSO" once per pass change, nothing inside a silent change, the callback's index and instance), each
// bad call writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

class MaterialInstancesGame : public qztest::SharedGameRun<MaterialInstancesGame> {
public:
    static constexpr const char *kGame = "material-instances";
};

TEST_F(MaterialInstancesGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

const std::string kFile = "jsb: ERROR: File bindings/auto/jsb_scene_auto.cpp: Line: ";
const std::string kPlace = "[SE_ERROR]  (bindings/auto/jsb_scene_auto.cpp, ";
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
    for (const char *mark : {"quiet construction", "quiet rebuilds", "quiet pass instance"}) {
        const std::string text = section(*run, mark);
        ASSERT_FALSE(text.empty()) << mark;
        for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]", "is not a function", "Uncaught"}) {
            EXPECT_EQ(text.find(line), std::string::npos) << mark << "\n" << text;
        }
    }
}

} // namespace
