// The canvas bindings run by the real executable on tests/games/canvas, with two font files copied into the game
// first: every script check passes, each bad call writes its lines with the bound name of its member, and the
// good calls write none.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

// The class passes itself to its base as the template argument, so the base can reach kGame and
// prepare without virtual calls. Both must stay public and static for that. The tests below read
// the game's output through `run` and never start the game themselves.
class CanvasGame : public qztest::SharedGameRun<CanvasGame> {
public:
    static constexpr const char *kGame = "canvas";
    static void prepare(const qztest::GameFolder &folder) {
        namespace fs = std::filesystem;
        // The fonts come from the machine, not from the game's folder: without the DejaVu files at
        // this path copy_file throws and the run has no usable fonts.
        const fs::path fonts = "/usr/share/fonts/truetype/dejavu";
        // copy_file does not make missing parent folders, so this has to come before the two
        // copies. It does no harm when the folder is already there.
        fs::create_directories(folder.root() / "fonts");
        fs::copy_file(fonts / "DejaVuSans.ttf", folder.root() / "fonts" / "t.ttf");
        fs::copy_file(fonts / "DejaVuSansMono.ttf", folder.root() / "fonts" / "mono.ttf");
    }
};

TEST_F(CanvasGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

TEST_F(CanvasGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // The first text goes with the lines about a wrong argument count, the second with the lines
    // about arguments that could not be converted. The hand-written file gets the same pair below.
    const auto [unitPlace, unitFile] = qztest::boundFileLines("nerova");
    const auto [handPlace, handFile] = qztest::sourceFileLines("bindings/manual/jsb_canvas.cpp");
    // Only the file text is needed here, as the one case that uses it is an argument error (a
    // boolean family given to jsbLoadFont).
    const std::string fontFile = qztest::sourceFileLines("bindings/manual/linux/jsb_platform-linux.cpp").file;
    // Each entry holds the section's mark, the texts expected in it and the bound name of the
    // failing member. The three loadFont cases about a font that doesn't exist leave the name
    // empty. Counts are matched as printed: fillRect with four arguments expects "4, was expecting
    // 4", and measureText with one expects "1, was expecting 1".
    const Case cases[] = {
        {"setTransform with five arguments",
         {unitPlace, "wrong number of arguments: 5, was expecting 6"},
         "js_qz_ICanvasRenderingContext2D_setTransform"},
        qztest::refusedArguments("fillImageData with an array",
                                 "js_qz_ICanvasRenderingContext2D_fillImageData", unitFile,
                                 {"Convert parameter to Data failed!"}),
        {"context with one argument", {"wrong number of arguments: 1, was expecting 2"},
         "js_new_qz_CanvasRenderingContext2D"},
        qztest::refusedArguments("fillStyle of an object", "js_qz_ICanvasRenderingContext2D_fillStyle_set", unitFile),
        qztest::refusedArguments("_fillStyle of an object", "js_qz_CanvasRenderingContext2D__fillStyle_set"),
        qztest::refusedArguments("addColorStop of an object", "js_qz_ICanvasGradient_addColorStop"),
        {"fillRect without attributes",
         {handFile, "Function: js_engine_CanvasRenderingContext2D_fillRect\n", "no attributes set."},
         "js_engine_CanvasRenderingContext2D_fillRect"},
        // The drawing calls name the count without their attribute set.
        {"fillRect with four arguments", {handPlace, "wrong number of arguments: 4, was expecting 4"},
         "js_engine_CanvasRenderingContext2D_fillRect"},
        qztest::refusedArguments("fillText of a boolean", "js_engine_CanvasRenderingContext2D_fillText"),
        {"fillText with four arguments", {handPlace, "wrong number of arguments: 4, was expecting 4"},
         "js_engine_CanvasRenderingContext2D_fillText"},
        {"strokeText with three arguments", {"wrong number of arguments: 3, was expecting 4"},
         "js_engine_CanvasRenderingContext2D_strokeText"},
        {"measureText with one argument", {"wrong number of arguments: 1, was expecting 1"},
         "js_engine_CanvasRenderingContext2D_measureText"},
        qztest::refusedArguments("measureText of an object", "js_engine_CanvasRenderingContext2D_measureText"),
        {"hand-written member of a context without native object",
         {"Function: js_engine_CanvasRenderingContext2D_fillRect\n", "Invalid Native Object"},
         "js_engine_CanvasRenderingContext2D_fillRect"},
        {"loadFont of a bare path", {"E/ Font () doesn't exist!"}, ""},
        {"loadFont of a missing file", {"E/ Font () doesn't exist!"}, ""},
        {"loadFont of a family only", {"E/ Font () doesn't exist!"}, ""},
        {"loadFont without arguments", {"wrong number of arguments: 0, was expecting 1"}, "jsbLoadFont"},
        {"loadFont of a boolean family",
         {fontFile, "Function: jsbLoadFont\n", "Error processing argument: originalFamilyName"}, "jsbLoadFont"},
        {"loadFont of an object source", {"Function: jsbLoadFont\n", "Error processing argument: source"},
         "jsbLoadFont"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(CanvasGame, GoodCallsWriteNoBindingErrors) {
    // Members of a context without native object belong to the quiet calls, while the hand-written
    // fillRect on such a context is a failure case of the test above. A change to how a missing
    // native object is handled has to respect both.
    qztest::expectQuietSections(*run, {"quiet pixels", "quiet members", "quiet fonts",
                                       "members of a context without native object"}, {"doesn't exist"});
}

// Every call of a canvas member on a receiver of another class fails, and for each member one of the calls (the
// one with its count) fails at the receiver with the member's argument-error lines.
TEST_F(CanvasGame, MembersOnForeignReceiversFailAtTheReceiver) {
    // Each section is paired with the prefix its members' bound names share: the first prefix plus
    // "setTransform" gives the name in the first failure case above. The three prefixes each meet
    // two receivers, a Vec3 and an object of another canvas class, so a related class is tried as
    // well as an unrelated one.
    const std::pair<const char *, const char *> sections[] = {
        {"context members on a Vec3", "js_qz_ICanvasRenderingContext2D_"},
        {"context members on a gradient", "js_qz_ICanvasRenderingContext2D_"},
        {"context fields members on a Vec3", "js_qz_CanvasRenderingContext2D_"},
        {"context fields members on a gradient", "js_qz_CanvasRenderingContext2D_"},
        {"gradient members on a Vec3", "js_qz_ICanvasGradient_"},
        {"gradient members on a context", "js_qz_ICanvasGradient_"},
    };
    qztest::expectMembersFailAtTheReceiver(*run, sections);
}

} // namespace
