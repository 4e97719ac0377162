// The shadow and sky-box bindings run by the real executable on tests/games/shadows-skybox: every script check
// passes, each bad call writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Both tests below read the same `run`, so they judge one recorded output and must not depend on
// which of them goes first.
QZ_SHARED_GAME_SUITE(ShadowsSkyboxGame, "shadows-skybox")

const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");

TEST_F(ShadowsSkyboxGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // A partial object gets one line for each property it lacks, while a number fails as a whole
    // with a single conversion line. The count for setMaterialProperty ends in a newline right
    // after the 4, because its message gives no expected count, unlike those of getShadowMapSize
    // and setEnvMaps.
    const Case cases[] = {
        {"shadows initialize from a partial object",
         {"Property 'planeDirection' is not set", "Property 'shadowColor' is not set"}, ""},
        qztest::refusedArguments("shadows initialize of a number",
                                 "js_qz_scene_Shadows_initialize", kSceneFile,
                                 {"Convert parameter to ShadowInfo failed!"}),
        {"getShadowMapSize with an argument", {kScenePlace, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_scene_Shadows_getShadowMapSize"},
        {"15001 lighting type without a map", {"15001"}, ""},
        {"skybox initialize from a partial object",
         {"Property 'envmap' is not set", "Property 'diffuseMap' is not set", "Property 'useHDR' is not set",
          "Property 'applyDiffuseMap' is not set"},
         ""},
        qztest::refusedArguments("skybox initialize of a number",
                                 "js_qz_scene_Skybox_initialize", kSceneFile,
                                 {"Convert parameter to SkyboxInfo failed!"}),
        {"setMaterialProperty with four arguments", {kScenePlace, "wrong number of arguments: 4\n"},
         "js_qz_scene_SkyboxInfo_setMaterialProperty"},
        {"setEnvMaps with one argument", {kScenePlace, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_scene_Skybox_setEnvMaps"},
    };
    // The table holds only text and calls no binding itself, so a new case also needs its bad call
    // in the game's script.
    qztest::expectFailureLines(*run, cases);
}

TEST_F(ShadowsSkyboxGame, GoodCallsWriteNoBindingErrors) {
    // The second list covers errors raised by the script engine: calling a member that was never
    // bound gives "is not a function", which has none of the binding wording expected above.
    qztest::expectQuietSections(*run, {"quiet shadows", "quiet sky box", "quiet sky box setters",
                                       "quiet sky box methods", "quiet scene globals"},
                                      {"is not a function", "Uncaught"});
}

} // namespace
