// The octree bindings run by the real executable on tests/games/octree: every script check passes, each bad call
// writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Holds the log of one real game run on the "octree" scripts against a table of expected failure
// lines and a list of quiet sections. Both tests read the same run, so neither depends on the
// other having gone first. The table mostly covers how overloaded constructors and methods report
// a failed match, next to plain members with one fixed argument count.
QZ_SHARED_GAME_SUITE(OctreeGame, "octree")

TEST_F(OctreeGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [place, file] = qztest::boundFileLines("scene");
    const std::string processing = "Error processing arguments";
    // An overloaded member logs each form it tried before the closing line. Calling contain with a
    // number fits the count of two forms, so SWIG_0 and SWIG_1 each add a Function line and a
    // processing line, and the count line comes last without an expected number.
    const Case cases[] = {
        {"box of an empty object", {"Property 'halfExtents' is not set", "Property 'center' is not set"}, ""},
        {"box of three arguments", {place, "Illegal arguments for construction of BBox"}, "js_new_qz_scene_BBox"},
        {"box of a number",
         {"Convert parameter to AABB failed!", file, "Function: js_new_qz_scene_BBox__SWIG_1\n", processing, place,
          "Illegal arguments for construction of BBox"},
         "js_new_qz_scene_BBox"},
        {"contain without arguments", {place, "wrong number of arguments: 0\n"}, "js_qz_scene_BBox_contain"},
        {"contain of a number",
         {"Convert parameter to Vec3 failed!", "Function: js_qz_scene_BBox_contain__SWIG_0\n", processing,
          "Function: js_qz_scene_BBox_contain__SWIG_1\n", processing, place, "wrong number of arguments: 1\n"},
         "js_qz_scene_BBox_contain"},
        qztest::refusedArguments("queryVisibility with a plain object",
                                 "js_qz_scene_Octree_queryVisibility", {},
                                 {"[warn] failed to convert to qzstd::vector"}),
        {"queryVisibility with three arguments", {place, "wrong number of arguments: 3, was expecting 4"},
         "js_qz_scene_Octree_queryVisibility"},
        qztest::refusedArguments("minPos of a number",
                                 "js_qz_scene_OctreeInfo_minPos_set", {}, {"Convert parameter to Vec3 failed!"}),
        {"getMaxDepth with an argument", {place, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_scene_Octree_getMaxDepth"},
    };
    qztest::expectFailureLines(*run, cases);
}

// Conversion warnings count as failures here too, since a good call could return a value and still
// have logged one.
TEST_F(OctreeGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet records", "quiet lifetime"}, {"[warn]", "convert error", "WARN"});
}

} // namespace
