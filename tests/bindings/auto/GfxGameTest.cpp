// The device bindings run by the real executable on tests/games/gfx, once on the GLES3 device (headless: EGL's
// surfaceless display with pbuffers, llvmpipe) and once with EGL made to fail, so that the engine falls back to the
// empty device: every script check passes on both, the script's triangle is read back on GLES3, and each bad call
// writes its lines with the bound name of its member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

// This fixture takes nothing but the game's name. The empty-device run needs an extra environment
// entry, so its fixture below starts the game itself.
QZ_SHARED_GAME_FIXTURE(GfxGame, "gfx");

// The same game with no usable EGL: the device manager falls back to the empty device.
class GfxEmptyGame : public testing::Test {
protected:
    // GoogleTest calls this once, before the suite's first test, so the tests of the suite share
    // one process run and must treat its output as read-only.
    static void SetUpTestSuite() {
        folder = new qztest::GameFolder("gfx");
        // The extra entry is appended to the sanitizer settings, which therefore still apply to
        // the child process.
        std::vector<std::string> env = qztest::sanitizerEnvironment();
        // The GL vendor library reads this variable in place of its usual search for vendor files.
        // A path that does not exist leaves it without any EGL implementation, so no display can
        // be opened.
        env.emplace_back("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
        run = new qztest::GameRun(folder->run({}, env));
    }
    // The run goes before the folder it was started from. The pointers are cleared because they
    // are static and outlive the suite, and a repeated suite assigns them again in its set-up.
    static void TearDownTestSuite() {
        delete run;
        delete folder;
        run = nullptr;
        folder = nullptr;
    }
    // Static, because GoogleTest makes a new fixture object for each test and the suite set-up
    // runs without one.
    static inline qztest::GameFolder *folder = nullptr;
    static inline qztest::GameRun *run = nullptr;
};

// llvmpipe is Mesa's software rasteriser. Requiring its name means that a run picking up a
// hardware driver fails here, before anyone compares pixels from a different renderer.
TEST_F(GfxGame, RunsOnTheGLES3DeviceAndEveryScriptCheckPasses) {
    EXPECT_TRUE(run->has("DEVICE gles3 2 llvmpipe")) << run->output;
    qztest::expectEveryCheckPasses(*run);
}

// The script drew a red triangle over the lower-left half of a blue-cleared 16 x 16 target and read it back.
TEST_F(GfxGame, TheTriangleTheScriptDrewIsReadBack) {
    // The first pixel is the red of the triangle and the second the blue of the clear, so one line
    // shows both that the draw covered its part and that it left the rest alone. The line break at
    // the end rules out further pixels.
    EXPECT_TRUE(run->has("PIXELS 255,0,0,255 0,0,255,255\n")) << section(*run, "frame");
}

// The fallback is proved twice: by the device line and by pixels of 7,7,7,7, which are neither the
// red nor the blue that a drawing device reads back.
TEST_F(GfxEmptyGame, RunsOnTheEmptyDeviceAndEveryScriptCheckPasses) {
    EXPECT_TRUE(run->has("DEVICE empty 0")) << run->output;
    EXPECT_TRUE(run->has("PIXELS 7,7,7,7 7,7,7,7\n")) << run->output;
    qztest::expectEveryCheckPasses(*run);
}

// Most refusals have the usual shape and go through `refusedArguments`; the cases written out in
// full are those whose lines differ, such as a count error or a failed form followed by one.
TEST_F(GfxGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    // The first text comes before a wrong argument count, the second before the "Function:" line
    // of a call whose arguments could not be processed. Swapping them in a case makes it fail.
    const auto [unitPlace, unitFile] = qztest::boundFileLines("gfx");
    // The text stops before the line number, so edits that move code in the hand-written file do
    // not break the cases.
    const std::string handFile = "jsb: ERROR: File bindings/manual/jsb_gfx_manual.cpp: Line: ";
    const std::string vectorWarning = "E/ [warn] failed to convert to qzstd::vector\n";
    const std::string handleWarning = "E/ [warn] failed to convert to void *\n";
    // Where a member has several forms, the trace names the form and then the member.
    // `pipelineBarrier` with five arguments enters `__SWIG_1`, fails there on the short buffer
    // list, and then ends with "wrong number of arguments: 5" under the plain bound name. The
    // record list case splits its text around the element type, so that type's name is left open
    // while the reported index, 1, is fixed.
    const Case cases[] = {
        {"scissor of two properties", {"Property 'width' is not set", "Property 'height' is not set"}, ""},
        {"render pass with one colour object",
         {unitFile, "Function: js_qz_gfx_CommandBuffer_beginRenderPass__SWIG_2\n", "Error processing arguments"}, ""},
        {"list setter given a plain object",
         {vectorWarning, unitFile, "Function: js_qz_gfx_BindingMappingInfo_maxBlockCounts_set\n",
          "Error processing arguments"},
         "js_qz_gfx_BindingMappingInfo_maxBlockCounts_set"},
        qztest::refusedArguments("string field given a boolean", "js_qz_gfx_ShaderInfo_name_set"),
        {"copy without arguments", {unitPlace, "wrong number of arguments: 0, was expecting 1"},
         "js_qz_gfx_QueryPoolInfo_copy"},
        qztest::refusedArguments("window handle of a string",
                                 "js_qz_gfx_SwapchainInfo_windowHandle_set", handleWarning),
        {"window handle of an unknown window",
         {handleWarning, "Function: js_qz_gfx_SwapchainInfo_windowHandle_set\n"},
         "js_qz_gfx_SwapchainInfo_windowHandle_set"},
        {"texture name of an object",
         {handleWarning, "Function: js_qz_gfx_TextureInfo_externalRes_set\n"}, "js_qz_gfx_TextureInfo_externalRes_set"},
        {"record list element of a number", {"E/ vector ", " convert error at 1\n"}, ""},
        qztest::refusedArguments("a number field given text that is no number", "js_qz_gfx_BufferInfo_size_set"),
        qztest::refusedArguments("a signed field given text that is no number", "js_qz_gfx_Viewport_left_set"),
        qztest::refusedArguments("record list of a typed array",
                                 "js_qz_gfx_DescriptorSetLayoutInfo_bindings_set", vectorWarning),
        {"sampler without arguments", {unitPlace, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_gfx_Sampler"},
        qztest::refusedArguments("GFXObject members on a record", "js_qz_gfx_GFXObject_objectID_get"),
        {"bindBuffer with five arguments", {unitPlace, "wrong number of arguments: 5\n"},
         "js_qz_gfx_DescriptorSet_bindBuffer"},
        {"pipelineBarrier with a buffer list shorter than its barriers",
         {"Function: js_qz_gfx_CommandBuffer_pipelineBarrier__SWIG_1\n", "Error processing arguments",
          "wrong number of arguments: 5\n"},
         "js_qz_gfx_CommandBuffer_pipelineBarrier"},
        qztest::refusedArguments("draw without an input assembler", "js_qz_gfx_CommandBuffer_draw"),
        // Object arguments of another class: refused on the hot members' fast paths as on every other.
        qztest::refusedArguments("bindPipelineState given an input assembler",
                                 "js_qz_gfx_CommandBuffer_bindPipelineState"),
        qztest::refusedArguments("draw given a pipeline state", "js_qz_gfx_CommandBuffer_draw"),
        {"submit of an empty entry",
         {"Function: js_qz_gfx_Queue_submit__SWIG_0\n", "Error processing arguments", "wrong number of arguments: 1\n"},
         "js_qz_gfx_Queue_submit"},
        qztest::refusedArguments("a texture member on a buffer", "js_qz_gfx_Texture_resize"),
        {"copyBuffersToTexture of a plain object",
         {handFile, "Function: js_gfx_Device_copyBuffersToTexture\n", "Buffers must be an array!"},
         "js_gfx_Device_copyBuffersToTexture"},
        qztest::refusedArguments("execute past the list", "js_gfx_CommandBuffer_execute"),
        qztest::refusedArguments("updateBuffer past the buffer", "js_gfx_CommandBuffer_updateBuffer"),
        qztest::refusedArguments("frame with a short colour list", "js_qz_gfx_CommandBuffer_beginRenderPass"),
        qztest::refusedArguments("read back into a short block", "js_gfx_Device_copyTextureToBuffers", handFile),
        qztest::refusedArguments("read back into a number", "js_gfx_Device_copyTextureToBuffers"),
        qztest::refusedArguments("buffer update past the data", "js_gfx_GFXBuffer_update"),
        qztest::refusedArguments("setScissor with a number",
                                 "js_qz_gfx_CommandBuffer_setScissor", {}, {"Convert parameter to Rect failed!"}),
        {"begin with four arguments", {unitPlace, "wrong number of arguments: 4\n"}, "js_qz_gfx_CommandBuffer_begin"},
        {"descriptor offsets past the memory",
         {"Function: js_qz_gfx_CommandBuffer_bindDescriptorSet__SWIG_0\n", "Error processing arguments",
          "wrong number of arguments: 4\n"},
         "js_qz_gfx_CommandBuffer_bindDescriptorSet"},
        qztest::refusedArguments("copyTexture counting more regions than given", "js_qz_gfx_CommandBuffer_copyTexture"),
        {"blitTexture counting more regions than given",
         {"Function: js_qz_gfx_CommandBuffer_blitTexture__SWIG_0\n", "Error processing arguments",
          "wrong number of arguments: 5\n"},
         "js_qz_gfx_CommandBuffer_blitTexture"},
        qztest::refusedArguments("a pointer field given an object of another class",
                                 "js_qz_gfx_FramebufferInfo_renderPass_set"),
        qztest::refusedArguments("custom command of a number", "js_qz_gfx_CommandBuffer_customCommand"),
        {"acquire with a count past the list",
         {"Function: js_qz_gfx_Device_acquire__SWIG_1\n", "Error processing arguments", "wrong number of arguments: 2\n"},
         "js_qz_gfx_Device_acquire"},
    };
    // The cases are matched against the GLES3 run alone; the empty-device suite has no list of its
    // own.
    qztest::expectFailureLines(*run, cases);
}

// After the script destroyed the device, each of its script objects, and each view into one, fails every call
// with the line naming the destroyed device instead of reaching the freed state; records still work, and the
// process ends by itself (the exit code and the last check line are read by the tests above).
void expectCallsRefusedAfterDestroy(const qztest::GameRun &run) {
    // The line break belongs to the text, so the reason has to end its line.
    const std::string reason = "the graphics device was destroyed\n";
    struct Case {
        const char *mark;
        const char *bound;
    };
    // The marks cover generated members (`js_qz_gfx_`) as well as hand-written ones (`js_gfx_`).
    // For a view the expected name is that of the view's own class: reading a width through a
    // texture's info is reported as `TextureInfo_width_get`, not as a member of the texture.
    const Case cases[] = {
        {"a command buffer method", "js_qz_gfx_CommandBuffer_begin"},
        {"a command buffer member of its own", "js_qz_gfx_CommandBuffer_draw"},
        {"a number getter", "js_qz_gfx_CommandBuffer_numDrawCalls_get"},
        {"a view of a texture", "js_qz_gfx_TextureInfo_width_get"},
        {"a view of a view of the device", "js_qz_gfx_Size_x_get"},
        {"a written view", "js_qz_gfx_BlendState_isA2C_set"},
        {"a base object getter", "js_qz_gfx_GFXObject_objectID_get"},
        {"a hand-written buffer member", "js_gfx_GFXBuffer_update"},
        {"a hand-written device member", "js_gfx_Device_createBuffer"},
        {"a device method", "js_qz_gfx_Device_present"},
        {"a second destroy", "js_qz_gfx_Device_destroy"},
        {"the device the manager still gives", "js_qz_gfx_Device_renderer_get"},
    };
    for (const Case &c : cases) {
        // The mark is completed to the section's full name, for example "after destroy: a number
        // getter", which the script has to print in exactly this form.
        const std::string text = section(run, std::string("after destroy: ") + c.mark);
        // This check must come first. In an empty text both searches of the single-refusal check
        // find nothing and compare equal, and the count check passes too, so a missing section
        // would be noticed by the order check alone. A failure leaves the function, and the
        // remaining cases are not looked at.
        ASSERT_FALSE(text.empty()) << c.mark;
        // `missingInOrder` answers an empty string when the three texts are found one after the
        // other, and its answer is otherwise printed by the comparison.
        EXPECT_EQ(qztest::missingInOrder(text, {std::string("Function: ") + c.bound + "\n", reason,
                                                std::string("[ERROR] Failed to invoke ") + c.bound + "\n"}),
                  "")
            << c.mark << "\n" << text;
        // One refusal, no form or converter tried after it.
        EXPECT_EQ(text.find(reason), text.rfind(reason)) << c.mark << "\n" << text;
        // Members with several forms, such as `begin`, close a failed search for a form with this
        // line. Its absence shows that the refusal came before any form was chosen.
        EXPECT_EQ(text.find("wrong number of arguments"), std::string::npos) << c.mark << "\n" << text;
    }
    const std::string quiet = section(run, "quiet after destroy");
    // Without this, a section the script never reached would count as quiet.
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(quiet.find("jsb: ERROR"), std::string::npos) << quiet;
}

TEST_F(GfxGame, EveryCallAfterDestroyFailsWithTheDestroyedDeviceLine) { expectCallsRefusedAfterDestroy(*run); }
// The same list holds for the empty device, so the refusal must not depend on which device was
// created.
TEST_F(GfxEmptyGame, EveryCallAfterDestroyFailsWithTheDestroyedDeviceLine) { expectCallsRefusedAfterDestroy(*run); }

TEST_F(GfxGame, GoodCallsWriteNoBindingErrors) {
    // Converters write "[warn]" lines of their own, without the "jsb: ERROR" prefix, so that text
    // is passed in addition to catch a conversion that fails in a good call.
    qztest::expectQuietSections(*run, {"quiet records", "quiet lists", "device", "quiet objects", "frame",
                                       "quiet uploads", "quiet end"}, {"[warn]"});
}

} // namespace
