// The effect classes of the asset unit run by the real executable on tests/games/effects: every script check
// passes (the registry, the records from plain objects, the variant values, views outliving their owners' script
// references under forced collections), each bad call writes its lines with the bound name of its member or form,
// and the good calls write none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

// Runs the "effects" game once for the suite and lets the tests read its recorded output. The
// output is cut into named sections, one for a step of the script, and a test looks up the lines
// of a section by that name. The names used here must therefore match those the game's script
// prints.
QZ_SHARED_GAME_SUITE(EffectsGame, "effects")

size_t occurrences(const std::string &text, const std::string &what) {
    // Counts matches that do not overlap, since the search resumes behind the one found: "aa"
    // occurs twice in "aaaa". The text sought must not be empty, or the search would never move
    // on.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST_F(EffectsGame, ALegacyNameThatNothingAnswersWarnsOnce) {
    const std::string text = section(*run, "standard unregistered");
    EXPECT_EQ(occurrences(text, "[WARN]"), 1U) << text;
    // Together with the count above, this proves that the single warning is this one. The newline
    // in the text makes the name the end of its line.
    EXPECT_EQ(occurrences(text, "errors#16101 to see details. standard\n"), 1U) << text;
}

TEST_F(EffectsGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // A wrong number of arguments is reported with the place, a refused argument with the file and
    // then the function's name.
    const auto [place, file] = qztest::boundFileLines("assets");
    const std::string processing = "Error processing arguments";
    const std::string vector = "[warn] failed to convert to qzstd::vector";
    // Overloads are tried in turn, and each refusal writes its own lines. In "remove by effect"
    // the first form refuses and the second accepts, so no argument-count line follows; in "remove
    // of an image asset" both refuse, and the call ends with the count error. The cases that list
    // just a "convert error" line show conversions that complain about an element while the
    // binding reports no failure.
    const Case cases[] = {
        {"defines element of an object name", {"vector qz::IDefineInfo convert error at 1\n"}, ""},
        {"combination of an empty list", {"vector qz::EffectCombination convert error at 1\n"}, ""},
        {"remove by effect", {file, "Function: js_qz_EffectAsset_remove_static__SWIG_0\n", processing}, ""},
        {"range of a plain object", {vector, file, "Function: js_qz_IDefineInfo_range_set\n", processing},
         "js_qz_IDefineInfo_range_set"},
        qztest::refusedArguments("register an image asset", "js_qz_EffectAsset_cpp_keyword_register_static", file),
        qztest::refusedArguments("get of a boolean", "js_qz_EffectAsset_get_static", file),
        {"remove of an image asset",
         {"Function: js_qz_EffectAsset_remove_static__SWIG_0\n", processing,
          "Function: js_qz_EffectAsset_remove_static__SWIG_1\n", processing, place, "wrong number of arguments: 1\n"},
         "js_qz_EffectAsset_remove_static"},
        {"techniques of a plain object", {vector, file, "Function: js_qz_EffectAsset_techniques_set\n", processing},
         "js_qz_EffectAsset_techniques_set"},
        qztest::refusedArguments("program of true", "js_qz_IPassInfoFull_program_set", file),
        qztest::refusedArguments("phase of an object", "js_qz_IPassInfoFull_phase_set", file),
        {"overrides without argument", {place, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_IPassStates_overrides"},
        qztest::refusedArguments("overrides of a foreign record", "js_qz_IPassStates_overrides", file),
        {"getSource of an object",
         {"Function: js_qz_IShaderInfo_getSource__SWIG_0\n", processing, "Function: js_qz_IShaderInfo_getSource__SWIG_1\n",
          processing, place, "wrong number of arguments: 1\n"},
         "js_qz_IShaderInfo_getSource"},
        {"IPassInfoFull with two arguments", {place, "Illegal arguments for construction of IPassInfoFull"},
         "js_new_qz_IPassInfoFull"},
        {"targets of a plain object", {vector, file, "Function: js_qz_BlendStateInfo_targets_set\n", processing},
         "js_qz_BlendStateInfo_targets_set"},
        {"combination of an object", {"faild to convert to IPreCompileInfoValueType", "vector qz::EffectCombination convert error at 0\n"}, ""},
        {"fromGFXBlendState without argument", {place, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_BlendStateInfo_fromGFXBlendState"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(EffectsGame, GoodCallsWriteNoBindingErrors) {
    // The two extra texts are needed because a conversion can complain without a binding error, as
    // the "convert error" cases of the failure test show. The section "standard unregistered" is
    // left out, as it has a warning by design.
    qztest::expectQuietSections(*run, {"registry", "standard done", "registry after removal", "records", "defines done",
                                       "combination done", "range done", "lifetime", "bad calls done"},
                                      {"convert error", "[warn]"});
}

} // namespace
