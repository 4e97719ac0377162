// The asset binding units and the script image functions run by the real executable on tests/games/assets, with
// two PNG files and a data: URL written into the game first: every script check passes (loads answered on later
// frames, pixels widened to RGBA8, a texture made from a loaded image with its events, a saved PNG read back,
// script memory kept by the image assets pointing at it), and each bad call writes its lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/ServedGameRun.h"
#include "image/ImageFixtures.h"

namespace {

std::string base64(const qz::test::Bytes &bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? uint32_t{bytes[i + 2]} : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

std::string text(const qz::test::Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The game's remote images are served by the test: rgba.png, a 404 and an empty body.
class AssetsGame : public qztest::ServedGameRun<AssetsGame> {
public:
    static constexpr const char *kGame = "assets";
    static void answer(const qz::test::HttpExchange &request, qz::test::Reply &reply);
    // The game reads the server's address with its fixtures, from fixtures.js.
    static void prepare(const qztest::GameFolder &folder);
};

void AssetsGame::answer(const qz::test::HttpExchange &request, qz::test::Reply &reply) {
    if (request.target == "/rgba.png") {
        qz::test::serveResource(request, reply, text(qz::test::rgbaPng(4, 2, qz::test::patternRgba(4, 2))), false);
    } else if (request.target == "/empty.png") {
        qz::test::serveResource(request, reply, "", false);
    } else {
        reply.respond(404, "Not Found", {}, "");
    }
}

void AssetsGame::prepare(const qztest::GameFolder &folder) {
    using namespace qz::test; // NOLINT(google-build-using-namespace)
    folder.writeFile("rgba.png", text(rgbaPng(4, 2, patternRgba(4, 2))));
    folder.writeFile("grey.png", text(png(2, 1, PNG_COLOR_TYPE_GRAY, {7, 200})));
    ASSERT_TRUE(server()->listening());
    folder.writeFile("fixtures.js", "var inlinePng = 'data:image/png;base64," +
                                        base64(rgbaPng(2, 2, patternRgba(2, 2))) + "';\nvar serverBase = '" +
                                        server()->url("") + "';\n");
}

TEST_F(AssetsGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

using Case = qztest::FailureCase;

TEST_F(AssetsGame, EachFailureWritesItsLinesInOrder) {
    const std::string global = "bindings/manual/jsb_global";
    const auto [unitPlace, unitFile] = qztest::boundFileLines("assets");
    const auto [handPlace, handFile] = qztest::sourceFileLines("bindings/manual/jsb_assets_manual.cpp");
    const Case cases[] = {
        {"missing file", {"[SE_ERROR]  (" + global + ", ", "File (missing.png) doesn't exist!"}, "js_loadImage"},
        {"bad base64", {"Decode base64 image data failed!"}, "js_loadImage"},
        {"loadImage of an object path",
         {"jsb: ERROR: File " + global + ": Line: ", "Function: js_loadImage\n", "Error processing arguments"},
         "js_loadImage"},
        {"destroyImage without arguments", {"wrong number of arguments: 0, was expecting 1"}, "js_destroyImage"},
        {"saveImageData to an object path",
         {"Function: js_saveImageData\n", "js_saveImageData : Error processing arguments"}, "js_saveImageData"},
        {"loadImage with one argument", {"wrong number of arguments: 1, was expecting 2"}, "js_loadImage"},
        {"short pixel data",
         {"jsb: ERROR: File " + global + ": Line: ", "Function: js_saveImageData\n",
          "js_saveImageData : the pixel data is shorter than width x height x 4 bytes"},
         "js_saveImageData"},
        {"saveImageData with three arguments", {"wrong number of arguments: 3, was expecting 4 or 5"},
         "js_saveImageData"},
        {"decAssetRef with two arguments", {unitPlace, "wrong number of arguments: 2\n"}, "js_qz_Asset_decAssetRef"},
        {"initDefault of true",
         {unitFile, "Function: js_qz_Asset_initDefault__SWIG_1\n", "Error processing arguments",
          "wrong number of arguments: 1\n"},
         "js_qz_Asset_initDefault"},
        {"getNativeAsset", {"E/ should not convert qzstd::any"}, ""},
        qztest::refusedArguments("setNativeAsset",
                                 "js_qz_Asset_setNativeAsset", {}, {"E/ Can not convert any to specific types"}),
        {"uploadData of a string",
         {"Function: js_qz_SimpleTexture_uploadData__SWIG_2\n", "Error processing arguments",
          "wrong number of arguments: 1\n"},
         "js_qz_SimpleTexture_uploadData"},
        qztest::refusedArguments("fromTexture2DArray of a number",
                                 "js_qz_TextureCube_fromTexture2DArray_static", {},
                                 {"E/ [warn] failed to convert to qzstd::vector"}),
        {"create with one argument", {unitPlace, "wrong number of arguments: 1\n"}, "js_qz_Texture2D_create"},
        {"NativeDep with two arguments", {unitPlace, "Illegal arguments for construction of NativeDep"},
         "js_new_qz_NativeDep"},
        qztest::refusedArguments("url of true", "js_qz_ImageAsset_url_set"),
        {"setData with two arguments", {handPlace, "wrong number of arguments: 2, was expecting 1"},
         "js_assets_ImageAsset_setData"},
        qztest::refusedArguments("setData of a plain object", "js_assets_ImageAsset_setData", handFile),
        {"setData on an object without native object",
         {handFile, "Function: js_assets_ImageAsset_setData\n", "Invalid Native Object"},
         "js_assets_ImageAsset_setData"},
        {"uploadData of a short view",
         {"Texture upload refused: level 0 of 4 x 4 needs 64 bytes of RGBA8, the image holds 60"}, ""},
        {"uploadData of a short view at level 2",
         {"Texture upload refused: level 2 of 1 x 1 needs 4 bytes of RGBA8, the image holds 3"}, ""},
        qztest::refusedArguments("getGfxTextureViewCreateInfo of a texture asset",
                                 "js_qz_Texture2D_getGfxTextureViewCreateInfo", unitFile),
        {"getWidth with one argument", {unitPlace, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_ImageAsset_getWidth"},
        qztest::refusedArguments("msg of true", "js_qz_Error_msg_set", unitFile),
    };
    qztest::expectFailureLines(*run, cases);
}

// The answers that come on later frames write their lines there: a decoding that fails, and downloads that
// cannot connect, find nothing or bring no bytes (whose callbacks get no record and why).
TEST_F(AssetsGame, LateFailuresAreReportedWhenTheyHappen) {
    const std::string late = run->output.substr(run->output.find("JS: MARK bad calls done"));
    EXPECT_NE(late.find("initWithImageFile: data:image/png;base64,aGVsbG8= failed!"), std::string::npos) << late;
    for (const std::string &url :
         {std::string("http://127.0.0.1:1/x.png"), server()->url("/missing.png"), server()->url("/empty.png")}) {
        EXPECT_NE(late.find("Getting image from (" + url + ") failed!"), std::string::npos) << url << "\n" << late;
    }
    EXPECT_EQ(late.find("Getting image from (" + server()->url("/rgba.png") + ")"), std::string::npos) << late;
}

TEST_F(AssetsGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"empty path", "loads done"});
    // Before the loads: the classes, records, assets and textures, whose uploads of whole levels are not refused.
    const std::string head = run->output.substr(0, run->output.find("JS: MARK undecodable bytes"));
    for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]", "Texture upload refused"}) {
        EXPECT_EQ(head.find(line), std::string::npos) << head;
    }
}

} // namespace
