// Reflection probes run by the real executable on tests/games/probes: every script check passes, each bad call
// writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Supplies the ProbesGame fixture that both TEST_F bodies need, so it has to come before them;
// "probes" is the folder name under tests/games, and both tests read the same `run`.
QZ_SHARED_GAME_SUITE(ProbesGame, "probes")

const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");

TEST_F(ProbesGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // Each row gives a label, the expected lines and the bound name. Wrong-count rows start from
    // kScenePlace and state the count passed before the count expected: setNeedRender with two
    // arguments gives "2, was expecting 1". Refused arguments use kSceneFile instead, and the two
    // Vec3 rows add the conversion message. getProbeId appears twice because the receiver matters:
    // a node yields a "Function:" line, while a plain object has an empty list and an empty name.
    const Case cases[] = {
        {"ReflectionProbe without arguments", {kScenePlace, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_scene_ReflectionProbe"},
        qztest::refusedArguments("size of a number",
                                 "js_qz_scene_ReflectionProbe_size_set", kSceneFile,
                                 {"Convert parameter to Vec3 failed!"}),
        qztest::refusedArguments("backgroundColor of a string",
                                 "js_qz_scene_ReflectionProbe_backgroundColor_set", kSceneFile),
        qztest::refusedArguments("initialize with a render scene",
                                 "js_qz_scene_ReflectionProbe_initialize", kSceneFile),
        qztest::refusedArguments("renderPlanarReflection of a node",
                                 "js_qz_scene_ReflectionProbe_renderPlanarReflection", kSceneFile),
        {"setNeedRender with two arguments", {kScenePlace, "wrong number of arguments: 2, was expecting 1"},
         "js_qz_scene_ReflectionProbe_setNeedRender"},
        qztest::refusedArguments("reflect of a number",
                                 "js_qz_scene_ReflectionProbe_reflect_static", kSceneFile,
                                 {"Convert parameter to Vec3 failed!"}),
        {"getProbeId on a node", {kSceneFile, "Function: js_qz_scene_ReflectionProbe_getProbeId\n"},
         "js_qz_scene_ReflectionProbe_getProbeId"},
        {"getProbeId on a plain object", {}, ""},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(ProbesGame, GoodCallsWriteNoBindingErrors) {
    // A call to a missing member raises a JavaScript "is not a function" error, not a
    // refused-argument line, hence the extra texts.
    qztest::expectQuietSections(*run, {"quiet probes"}, {"is not a function", "Uncaught"});
}

} // namespace
