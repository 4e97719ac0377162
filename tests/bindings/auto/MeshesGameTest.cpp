// The mesh classes of the asset unit run by the real executable on tests/games/meshes (on the GLES3 device,
// headless): every script check passes, each bad call writes its lines with the bound name of its member or form,
// and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

QZ_SHARED_GAME_SUITE(MeshesGame, "meshes")

TEST_F(MeshesGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // `place` introduces the messages about a wrong argument count, `file` those about an argument
    // that could not be converted.
    const auto [place, file] = qztest::boundFileLines("assets");
    const std::string processing = "Error processing arguments";
    // Overloaded members write two reports: createMesh of a number fails in its one-argument form,
    // then ends with "wrong number of arguments: 1". The sizes in the other texts come from the
    // game's data. The bundle needs 4 vertices of 12 bytes, 48 in all, where the mesh has 24. The
    // misaligned view would fit, as 1 + 12 is within 16 bytes, but byte 1 is not a multiple of the
    // 4 bytes of a float. The oversized stream passes its view by 12 bytes, 108 against 96.
    const Case cases[] = {
        {"createMesh with four arguments", {place, "wrong number of arguments: 4\n"},
         "js_qz_MeshUtils_createMesh_static"},
        {"createMesh of a number",
         {file, "Function: js_qz_MeshUtils_createMesh_static__SWIG_2\n", processing, place,
          "wrong number of arguments: 1\n"},
         "js_qz_MeshUtils_createMesh_static"},
        {"createMesh with normals of a plain object",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_MeshUtils_createMesh_static__SWIG_2\n",
          processing},
         "js_qz_MeshUtils_createMesh_static"},
        {"inflateMesh with one argument", {place, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_MeshUtils_inflateMesh_static"},
        {"decodeMesh of bytes that do not decode", {"MeshUtils::decodeMesh: vertex bundle 0 does not decode"}, ""},
        {"a bundle reaching past the data",
         {"Mesh: vertex bundle 0 (offset 0, length 48, count 4, stride 12) reaches past the mesh data (24 "}, ""},
        qztest::refusedArguments("a view misaligned for its elements",
                                 "js_qz_IDynamicGeometry_positions_set", {},
                                 {"Float32Array of 12 bytes at byte 1 does not fit a buffer of 16 bytes or is not "
                                  "aligned to its elements"}),
        qztest::refusedArguments("setData of a number", "js_qz_Mesh_setData", file),
        {"readAttribute with one argument", {place, "wrong number of arguments: 1, was expecting 2"},
         "js_qz_Mesh_readAttribute"},
        {"merge with four arguments", {place, "wrong number of arguments: 4\n"}, "js_qz_Mesh_merge"},
        qztest::refusedArguments("setMinPosition of a number",
                                 "js_qz_Mesh_IStruct_setMinPosition", {}, {"Convert parameter to Vec3 failed!"}),
        qztest::refusedArguments("struct of a creation record set to a number",
                                 "js_qz_Mesh_ICreateInfo_cpp_keyword_struct_set", file),
        {"RenderingSubMesh with two arguments", {place, "Illegal arguments for construction of RenderingSubMesh"},
         "js_new_qz_RenderingSubMesh"},
        {"copyIndices into a short array", {"Mesh::copyIndices: the output holds 2 elements, primitive 0 has 6 indices"},
         ""},
        {"updateSubMesh past the views", {"Mesh::updateSubMesh: stream 0 of primitive 0 holds 108 bytes, its view 96"},
         ""},
    };
    // The texts must match the messages word for word, numbers included, so changing the geometry
    // in the game's scripts means changing them here too.
    qztest::expectFailureLines(*run, cases);
}

TEST_F(MeshesGame, GoodCallsWriteNoBindingErrors) {
    // Only the capitalised word is searched for, and only in these two sections, so output from
    // the rest of the game does not affect this test.
    qztest::expectQuietSections(*run, {"quiet quad", "quiet records"}, {"ERROR"});
}

} // namespace
