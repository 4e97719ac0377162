// The frame's bindings (root, windows, cameras, lights, render scenes, scenes and their records, render textures)
// run by the real executable on tests/games/frame: every script check passes, each bad call writes its lines with
// the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// The tests below read this fixture's `run`, the output of the game run. They look for text in
// what the script has already written, so nothing a test does can change what the next one sees.
QZ_SHARED_GAME_SUITE(FrameGame, "frame")

const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");
// One case needs this place: `initWindow` with a number, where the closing count line is reported
// from the assets unit and not from the scene unit.
const std::string kAssetsPlace = qztest::boundFileLines("assets").place;

// A case gives its mark, the texts expected in that order, and the bound name of the member that
// failed. The bound name is empty where the script call warns and carries on, as with aperture
// index 99, which is replaced by 22, the last index of 0..22.
TEST_F(FrameGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // A text such as "arguments: 2" followed by a line break excludes a ", was expecting" ending,
    // which the members with a single accepted count do write. In `initWindow` with a number, one
    // argument reaches the form `__SWIG_1`, its conversion fails, and the count line follows
    // although a form for one argument exists. In the partial vector writes, the second 'y' must
    // come after 'w', so it belongs to a later write than the first.
    const Case cases[] = {
        {"Root without arguments", {kScenePlace, "wrong number of arguments: 0, was expecting 1"}, "js_new_qz_Root"},
        {"frameMove with one argument", {kScenePlace, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_Root_frameMove"},
        {"system window with two arguments", {kScenePlace, "wrong number of arguments: 2\n"},
         "js_qz_Root_createRenderWindowFromSystemWindow"},
        qztest::refusedArguments("system window of an unknown handle",
                                 "js_qz_Root_createSystemWindow_static", kSceneFile,
                                 {"[warn] failed to convert to void *"}),
        {"window initialize with one argument", {kScenePlace, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_scene_RenderWindow_initialize"},
        {"aperture outside its table", {"Camera aperture index 99 is outside 0..22, using 22."}, ""},
        {"camera update with two arguments", {kScenePlace, "wrong number of arguments: 2\n"},
         "js_qz_scene_Camera_update"},
        qztest::refusedArguments("camera position of a number",
                                 "js_qz_scene_Camera_position_set", kSceneFile, {"Convert parameter to Vec3 failed!"}),
        {"remove absent lights",
         {"Try to remove invalid sphere light.", "Try to remove invalid spot light.",
          "Try to remove invalid point light.", "Try to remove invalid ranged directional light."},
         ""},
        {"light destroy with an argument", {kScenePlace, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_scene_Light_destroy"},
        {"update of a render scene without a stamp", {kScenePlace, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_scene_RenderScene_update"},
        {"partial vector writes",
         {"Function: set_member_field\n", "Property 'y' is not set", "Property 'z' is not set",
          "Property 'w' is not set", "Property 'y' is not set"},
         ""},
        qztest::refusedArguments("fog initialize of a number",
                                 "js_qz_scene_Fog_initialize", {}, {"Convert parameter to FogInfo failed!"}),
        {"scene _activate with two arguments", {kScenePlace, "wrong number of arguments: 2\n"},
         "js_qz_Scene__activate"},
        {"readPixels without a window", {"7606"}, ""},
        {"initWindow with a number",
         {"Function: js_qz_RenderTexture_initWindow__SWIG_1\n", "Error processing arguments", kAssetsPlace,
          "wrong number of arguments: 1\n"},
         "js_qz_RenderTexture_initWindow"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(FrameGame, GoodCallsWriteNoBindingErrors) {
    // A call to a member that was never bound fails inside the script engine and not in a binding,
    // so the two extra texts catch that kind of failure as well.
    qztest::expectQuietSections(*run, {"quiet frame", "quiet windows", "quiet cameras", "quiet lights",
                                       "quiet settings", "quiet settings lifetime", "quiet render textures"},
                                      {"is not a function", "Uncaught"});
}

} // namespace
