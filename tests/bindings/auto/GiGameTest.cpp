// The light-probe bindings run by the real executable on tests/games/gi: every script check passes, each bad call
// writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

// Both tests read the `run` this fixture provides, so the failing and the quiet sections come from
// the same execution of the script.
QZ_SHARED_GAME_SUITE(GiGame, "gi")

TEST_F(GiGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // `place` goes before a complaint about the number of arguments or about construction as a
    // whole, `file` before the "Function:" line of a form that was entered and failed.
    const auto [place, file] = qztest::boundFileLines("gi");
    const std::string processing = "Error processing arguments";
    // Constructors with several forms end in "Illegal arguments for construction", while
    // `Delaunay`, with one accepted count, reports the count. Two arguments to `Vertex` match no
    // form, so that line stands alone. A boolean is one argument: it enters `__SWIG_1`, the Vec3
    // conversion fails, the form reports its error, and the construction line follows under the
    // name without the suffix. The probes case has two bad elements, reported at 1 and at 2, so
    // conversion goes on after the first one.
    const Case cases[] = {
        {"Vertex with two arguments", {place, "Illegal arguments for construction of Vertex"}, "js_new_qz_gi_Vertex"},
        {"Vertex from a boolean",
         {"Convert parameter to Vec3 failed!", file, "Function: js_new_qz_gi_Vertex__SWIG_1\n", processing, place,
          "Illegal arguments for construction of Vertex"},
         "js_new_qz_gi_Vertex"},
        {"Tetrahedron with three arguments", {place, "Illegal arguments for construction of Tetrahedron"},
         "js_new_qz_gi_Tetrahedron"},
        {"Tetrahedron from another class",
         {"Function: js_new_qz_gi_Tetrahedron__SWIG_1\n", processing, "Illegal arguments for construction of Tetrahedron"},
         "js_new_qz_gi_Tetrahedron"},
        {"Delaunay without arguments", {place, "wrong number of arguments: 0, was expecting 1"}, "js_new_qz_gi_Delaunay"},
        qztest::refusedArguments("Delaunay from a number",
                                 "js_new_qz_gi_Delaunay", {}, {"[warn] failed to convert to qzstd::vector"}),
        qztest::refusedArguments("probes of a plain object",
                                 "js_qz_gi_LightProbesData_probes_set", {},
                                 {"[warn] failed to convert to qzstd::vector"}),
        qztest::refusedArguments("_probes of a number",
                                 "js_qz_gi_LightProbesData__probes_set", {},
                                 {"[warn] failed to convert to qzstd::vector"}),
        {"probes with a bad element",
         {"Property 'y' is not set", "vector qz::gi::Vertex convert error at 1", "Convert parameter to Vertex failed!",
          "vector qz::gi::Vertex convert error at 2"},
         ""},
        qztest::refusedArguments("neighbours of a short array", "js_qz_gi_Tetrahedron_neighbours_set"),
        qztest::refusedArguments("sphere of a number",
                                 "js_qz_gi_Tetrahedron_sphere_set", {}, {"Convert parameter to CircumSphere failed!"}),
        {"getInterpolationWeights with two arguments", {place, "wrong number of arguments: 2, was expecting 3"},
         "js_qz_gi_LightProbesData_getInterpolationWeights"},
        {"update with two arguments", {place, "wrong number of arguments: 2\n"}, "js_qz_gi_LightProbeInfo_update"},
        qztest::refusedArguments("activate with an object for the scene", "js_qz_gi_LightProbeInfo_activate"),
        qztest::refusedArguments("_data of an empty object", "js_qz_gi_LightProbeInfo__data_set"),
        qztest::refusedArguments("data of a Vertex", "js_qz_gi_LightProbeInfo_data_set"),
        qztest::refusedArguments("initialize of a Vertex", "js_qz_gi_LightProbes_initialize"),
        qztest::refusedArguments("contain on a Vertex", "js_qz_gi_Tetrahedron_contain"),
    };
    // The texts of a case must appear in the order given, so a change in the order of conversion
    // and reporting fails here even when the same lines are written.
    qztest::expectFailureLines(*run, cases);
}

TEST_F(GiGame, GoodCallsWriteNoBindingErrors) {
    // The element errors of a list read "convert error at" and need not carry "[warn]", so both
    // texts are passed. Using members of an object that has no native object counts as a good call
    // here: it has to stay silent.
    qztest::expectQuietSections(*run, {"quiet records", "quiet views", "members of an object without native object"},
                                      {"[warn]", "convert error"});
}

} // namespace
