// Materials and passes run by the real executable on tests/games/materials: every script check passes (block
// views over the root block, the linear colour, the hash of the passes, one announcement per rebuild, a pass
// skipped by its switch define, the pass and program-library classes), the material's own warnings name what they
// refused, each bad call writes its lines with the bound name of its member or form, and the good calls write none.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

QZ_SHARED_GAME_SUITE(MaterialsGame, "materials")

// The material's warnings: the call succeeds, changes nothing and names what it refused.
TEST_F(MaterialsGame, RefusedNamesIndicesTexturesAndSecondBuildsWarn) {
    const struct {
        const char *mark;
        const char *line;
    } cases[] = {
        {"illegal name", "illegal property name: nothing.\n"},
        {"illegal index", "illegal pass index: 2.\n"},
        {"illegal index read", "illegal pass index: 2.\n"},
        {"number as name", "illegal property name: 1.5.\n"},
        {"null texture", "::bindTexture failed, texture is nullptr"},
        {"texture size", "::bindTexture failed, texture size is 0"},
        {"second initialize", "warn 12005"},
    };
    for (const auto &c : cases) {
        const std::string text = section(*run, c.mark);
        EXPECT_NE(text.find("[WARN]"), std::string::npos) << c.mark << "\n" << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << c.mark << "\n" << text;
        EXPECT_EQ(text.find("Failed to invoke"), std::string::npos) << c.mark << "\n" << text;
    }
}

TEST_F(MaterialsGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [assets, assetsFile] = qztest::boundFileLines("assets");
    const auto [scene, sceneFile] = qztest::boundFileLines("scene");
    const std::string processing = "Error processing arguments";
    const Case cases[] = {
        {"setPropertyVec4 of a number",
         {assetsFile, "Function: js_qz_Material_setPropertyVec4__SWIG_1\n", processing, assets,
          "wrong number of arguments: 2\n"},
         "js_qz_Material_setPropertyVec4"},
        {"setPropertyFloat32 with four arguments", {assets, "wrong number of arguments: 4\n"},
         "js_qz_Material_setPropertyFloat32"},
        qztest::refusedArguments("initialize with a number", "js_qz_Material_initialize", assetsFile),
        qztest::refusedArguments("effectAsset of an image", "js_qz_Material__effectAsset_set", assetsFile),
        {"setPropertyTextureBase of a node",
         {assetsFile, "Function: js_qz_Material_setPropertyTextureBase__SWIG_1\n", processing, assets,
          "wrong number of arguments: 2\n"},
         "js_qz_Material_setPropertyTextureBase"},
        qztest::refusedArguments("setUniform of a string", "js_qz_scene_Pass_setUniform", sceneFile),
        {"getHandle with four arguments", {scene, "wrong number of arguments: 4\n"}, "js_qz_scene_Pass_getHandle"},
        {"IMacroPatch with one argument", {scene, "Illegal arguments for construction of IMacroPatch"},
         "js_new_qz_scene_IMacroPatch"},
        {"resetUniforms with two arguments", {assets, "wrong number of arguments: 2\n"},
         "js_qz_Material_resetUniforms"},
        {"blocks of an object without native pass",
         {"jsb: ERROR: File bindings/manual/jsb_scene_manual.cpp: Line: ", "Function: js_scene_Pass_blocks_getter\n",
          "Invalid Native Object"},
         "js_scene_Pass_blocks_getter"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(MaterialsGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"effect", "material", "property arrays", "rebuilds", "descriptions", "pass",
                                       "bad calls done"}, {"convert error", "[warn]", "[WARN]"});
}

} // namespace
