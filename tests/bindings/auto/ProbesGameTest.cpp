// Reflection probes run by the real executable on tests/games/probes: every script check passes, each bad call
// writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

class ProbesGame : public qztest::SharedGameRun<ProbesGame> {
public:
    static constexpr const char *kGame = "probes";
};

TEST_F(ProbesGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

const std::string kSceneFile = "jsb: ERROR: File bindings/auto/jsb_scene_auto.cpp: Line: ";
const std::string kScenePlace = "[SE_ERROR]  (bindings/auto/jsb_scene_auto.cpp, ";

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
    const std::string text = section(*run, "quiet probes");
    ASSERT_FALSE(text.empty());
    for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]", "is not a function", "Uncaught"}) {
        EXPECT_EQ(text.find(line), std::string::npos) << text;
    }
}

} // namespace
