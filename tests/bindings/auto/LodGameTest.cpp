// The scene unit's level-of-detail classes and the render scene's LOD members, run by the real executable on
// tests/games/lod: every script check passes, each bad call writes its lines with the bound name of its member,
// and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Declares the LodGame fixture for the game named "lod". Both tests below read that game's output
// through the fixture's `run`, so a check here can only see what the scripts of that game wrote.
QZ_SHARED_GAME_SUITE(LodGame, "lod")

const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");

// The index cases sit on both sides of a filled group: with two levels the valid indices are 0 and
// 1, so 3 and 300 are refused, while an empty group refuses even 0.
TEST_F(LodGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // The last field is the bound name of the failing member. It stays empty where the expected
    // texts are the native code's own messages and name no bound function, as for an absent LOD
    // group.
    const Case cases[] = {
        {"eraseLOD(300) of two levels", {"LODGroup eraseLOD error, index out of range."}, ""},
        {"eraseLOD(0) of no levels", {"LODGroup eraseLOD error, index out of range."}, ""},
        {"updateLOD(3) of two levels", {"LODGroup updateLOD error, index out of range."}, ""},
        {"remove an absent LOD group", {"Try to remove invalid LODGroup."}, ""},
        qztest::refusedArguments("lockLODLevels of a number",
                                 "js_qz_scene_LODGroup_lockLODLevels", kSceneFile,
                                 {"[warn] failed to convert to qzstd::vector\n"}),
        {"lockLODLevels of the bytes getLockedLODLevels gives",
         {"[warn] failed to convert to qzstd::vector\n", "Function: js_qz_scene_LODGroup_lockLODLevels\n"},
         "js_qz_scene_LODGroup_lockLODLevels"},
        {"lockLODLevels without arguments", {kScenePlace, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_scene_LODGroup_lockLODLevels"},
        {"insertLOD with one argument", {kScenePlace, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_scene_LODGroup_insertLOD"},
        {"getVisibleLODLevel without arguments", {kScenePlace, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_scene_LODGroup_getVisibleLODLevel"},
        qztest::refusedArguments("localBoundaryCenter of a number",
                                 "js_qz_scene_LODGroup_localBoundaryCenter_set", kSceneFile,
                                 {"Convert parameter to Vec3 failed!"}),
        {"localBoundaryCenter of an object with only x", {"Property 'y' is not set", "Property 'z' is not set"}, ""},
        qztest::refusedArguments("addModel of a Vec3", "js_qz_scene_LODData_addModel"),
        qztest::refusedArguments("addLODGroup of a level", "js_qz_scene_RenderScene_addLODGroup"),
        {"LOD members on a receiver of another class", {"js_qz_scene_LODGroup_eraseLOD"},
         "js_qz_scene_LODGroup_eraseLOD"},
    };
    qztest::expectFailureLines(*run, cases);
}

// Three of the forbidden texts are fragments of messages the failure cases above expect, so a good
// call that strays onto one of those paths shows up here. "Uncaught" adds script exceptions. A new
// kind of message needs its own fragment in this list.
TEST_F(LodGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet lod data", "quiet lod groups", "quiet render scene lod",
                                       "quiet lod lifetime"},
                                      {"[warn]", "Try to remove", "index out of range", "Uncaught"});
}

} // namespace
