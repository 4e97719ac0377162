// Reflection probes run by the real executable on tests/games/probes: every script check passes, each bad call
// writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

QZ_SHARED_GAME_SUITE(ProbesGame, "probes")

const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");

TEST_F(ProbesGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const Case cases[] = {
        {"ReflectionProbe without arguments", {kScenePlace, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_scene_ReflectionProbe"},
        {"size of a number",
         {"Convert parameter to Vec3 failed!", kSceneFile, "Function: js_qz_scene_ReflectionProbe_size_set\n",
          "Error processing arguments"},
         "js_qz_scene_ReflectionProbe_size_set"},
        {"backgroundColor of a string",
         {kSceneFile, "Function: js_qz_scene_ReflectionProbe_backgroundColor_set\n", "Error processing arguments"},
         "js_qz_scene_ReflectionProbe_backgroundColor_set"},
        {"initialize with a render scene",
         {kSceneFile, "Function: js_qz_scene_ReflectionProbe_initialize\n", "Error processing arguments"},
         "js_qz_scene_ReflectionProbe_initialize"},
        {"renderPlanarReflection of a node",
         {kSceneFile, "Function: js_qz_scene_ReflectionProbe_renderPlanarReflection\n", "Error processing arguments"},
         "js_qz_scene_ReflectionProbe_renderPlanarReflection"},
        {"setNeedRender with two arguments", {kScenePlace, "wrong number of arguments: 2, was expecting 1"},
         "js_qz_scene_ReflectionProbe_setNeedRender"},
        {"reflect of a number",
         {"Convert parameter to Vec3 failed!", kSceneFile, "Function: js_qz_scene_ReflectionProbe_reflect_static\n",
          "Error processing arguments"},
         "js_qz_scene_ReflectionProbe_reflect_static"},
        {"getProbeId on a node", {kSceneFile, "Function: js_qz_scene_ReflectionProbe_getProbeId\n"},
         "js_qz_scene_ReflectionProbe_getProbeId"},
        {"getProbeId on a plain object", {}, ""},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(ProbesGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet probes"}, {"is not a function", "Uncaught"});
}

} // namespace
