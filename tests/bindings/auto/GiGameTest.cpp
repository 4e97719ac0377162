// The light-probe bindings run by the real executable on tests/games/gi: every script check passes, each bad call
// writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

QZ_SHARED_GAME_SUITE(GiGame, "gi")

TEST_F(GiGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [place, file] = qztest::boundFileLines("gi");
    const std::string processing = "Error processing arguments";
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
        {"Delaunay from a number",
         {"[warn] failed to convert to qzstd::vector", "Function: js_new_qz_gi_Delaunay\n", processing},
         "js_new_qz_gi_Delaunay"},
        {"probes of a plain object",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_gi_LightProbesData_probes_set\n", processing},
         "js_qz_gi_LightProbesData_probes_set"},
        {"_probes of a number",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_gi_LightProbesData__probes_set\n", processing},
         "js_qz_gi_LightProbesData__probes_set"},
        {"probes with a bad element",
         {"Property 'y' is not set", "vector qz::gi::Vertex convert error at 1", "Convert parameter to Vertex failed!",
          "vector qz::gi::Vertex convert error at 2"},
         ""},
        {"neighbours of a short array", {"Function: js_qz_gi_Tetrahedron_neighbours_set\n", processing},
         "js_qz_gi_Tetrahedron_neighbours_set"},
        {"sphere of a number",
         {"Convert parameter to CircumSphere failed!", "Function: js_qz_gi_Tetrahedron_sphere_set\n", processing},
         "js_qz_gi_Tetrahedron_sphere_set"},
        {"getInterpolationWeights with two arguments", {place, "wrong number of arguments: 2, was expecting 3"},
         "js_qz_gi_LightProbesData_getInterpolationWeights"},
        {"update with two arguments", {place, "wrong number of arguments: 2\n"}, "js_qz_gi_LightProbeInfo_update"},
        {"activate with an object for the scene", {"Function: js_qz_gi_LightProbeInfo_activate\n", processing},
         "js_qz_gi_LightProbeInfo_activate"},
        {"_data of an empty object", {"Function: js_qz_gi_LightProbeInfo__data_set\n", processing},
         "js_qz_gi_LightProbeInfo__data_set"},
        {"data of a Vertex", {"Function: js_qz_gi_LightProbeInfo_data_set\n", processing},
         "js_qz_gi_LightProbeInfo_data_set"},
        {"initialize of a Vertex", {"Function: js_qz_gi_LightProbes_initialize\n", processing},
         "js_qz_gi_LightProbes_initialize"},
        {"contain on a Vertex", {"Function: js_qz_gi_Tetrahedron_contain\n", processing},
         "js_qz_gi_Tetrahedron_contain"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(GiGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet records", "quiet views", "members of an object without native object"},
                                      {"[warn]", "convert error"});
}

} // namespace
