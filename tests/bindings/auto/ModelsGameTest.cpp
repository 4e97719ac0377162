// Models and sub-models run by the real executable on tests/games/models: every script check passes (a model
// built in script drawn from a render scene, a model implemented in script running its own hooks, the records and
// the objects kept by plain pointer), each bad call writes its lines with the bound name of its member, and the
// good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Checks the log of one real game run on the "models" scripts from two sides: what bad calls must
// write and what good calls must not. The suite line ties both tests to that run, which they read
// through run. The first test hands a table of failure cases to a shared checker. The second names
// the sections that must stay free of error text. A changed message or bound name therefore shows
// up in the table and not in the scripts.
QZ_SHARED_GAME_SUITE(ModelsGame, "models")

TEST_F(ModelsGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // Generated scene bindings and the hand-written file log different source places, so each gets
    // its own pair. The first of a pair goes with wrong argument counts, the second mostly with
    // refused arguments.
    const auto [place, file] = qztest::boundFileLines("scene");
    const auto [manualPlace, manual] = qztest::sourceFileLines("bindings/manual/jsb_scene_manual.cpp");
    const std::string processing = "Error processing arguments";
    // Each case gives the section title, the lines expected in it, and the bound function's name.
    // The name is empty where the message comes from the engine or a list conversion and so names
    // no member, as with removeModel.
    const Case cases[] = {
        {"destroy with an argument", {place, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_scene_Model_destroy"},
        qztest::refusedArguments("createBoundingShape of a number", "js_qz_scene_Model_createBoundingShape", file),
        qztest::refusedArguments("initSubModel with a node as its sub-mesh", "js_qz_scene_Model_initSubModel", file),
        {"removeModel of a model not in the scene", {"Try to remove invalid model."}, ""},
        qztest::refusedArguments("addModel of a node", "js_qz_scene_RenderScene_addModel", file),
        qztest::refusedArguments("destroyModel of a camera", "js_qz_Root_destroyModel", file),
        {"_setInstancedAttribute with a plain object",
         {manualPlace, "js_Model_setInstancedAttribute : Error processing arguments"},
         "js_Model_setInstancedAttribute"},
        qztest::refusedArguments("_setInstancedAttribute with a boolean name",
                                 "js_Model_setInstancedAttribute", manual),
        {"_setInstancedAttribute with a name only", {manualPlace, "wrong number of arguments: 1, was expecting 2"},
         "js_Model_setInstancedAttribute"},
        {"_registerListeners without native model",
         {manual, "Function: js_Model_registerListeners\n", "Invalid Native Object"}, "js_Model_registerListeners"},
        {"_setInstancedAttribute without native model",
         {manual, "Function: js_Model_setInstancedAttribute\n", "Invalid Native Object"},
         "js_Model_setInstancedAttribute"},
        {"_setInstancedAttribute of a number",
         {manualPlace, "js_Model_setInstancedAttribute : Error processing arguments"},
         "js_Model_setInstancedAttribute"},
        {"nine passes", {"12004"}, ""},
        {"passes set to undefined", {"12004"}, ""},
        {"a pass list holding a node",
         {"vector qz::scene::Pass convert error at 1",
          "SubModel: pass 1 of the list is missing; the list is refused"},
         ""},
        qztest::refusedArguments("shaders of a plain object",
                                 "js_qz_scene_SubModel_shaders_set", {}, {"[warn] failed to convert to qzstd::vector"}),
        {"initialize with two arguments", {place, "wrong number of arguments: 2, was expecting 3"},
         "js_qz_scene_SubModel_initialize"},
        qztest::refusedArguments("setOwner of a node", "js_qz_scene_SubModel_setOwner", file),
    };
    qztest::expectFailureLines(*run, cases);
}

// The text "Try to remove" is searched for beside "ERROR" because the removeModel message names no
// binding and is matched by its own words.
TEST_F(ModelsGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet defaults", "quiet ghost", "quiet scene", "quiet instanced attributes",
                                       "quiet script model", "quiet sub-models", "quiet lifetime"},
                                      {"ERROR", "Try to remove"});
}

} // namespace
