// The 2D bindings run by the real executable on tests/games/twod: two sprites batched from script memory, the
// attribute blocks through their views and accessors, draw infos an entity lists outliving their dropped script
// objects, and each bad call writing its lines with its bound name.
#include <gtest/gtest.h>

#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

QZ_SHARED_GAME_SUITE(TwoDGame, "twod")

TEST_F(TwoDGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [place, file] = qztest::boundFileLines("2d");
    const std::string processing = "Error processing arguments";
    const Case cases[] = {
        {"Batcher2d with two arguments", {place, "Illegal arguments for construction of Batcher2d"},
         "js_new_qz_Batcher2d"},
        {"RenderEntity without arguments", {place, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_RenderEntity"},
        {"initialize with three arguments", {place, "wrong number of arguments: 3\n"},
         "js_qz_UIMeshBuffer_initialize"},
        {"initialize of a plain object",
         {"[warn] failed to convert to qzstd::vector", file, "Function: js_qz_UIMeshBuffer_initialize__SWIG_1\n",
          processing, place, "wrong number of arguments: 1\n"},
         "js_qz_UIMeshBuffer_initialize"},
        qztest::refusedArguments("setRender2dBufferToNative of a number",
                                 "js_qz_RenderDrawInfo_setRender2dBufferToNative", file),
        qztest::refusedArguments("syncSharedBufferToNative of a short buffer",
                                 "js_qz_UIMeshBuffer_syncSharedBufferToNative", file),
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(TwoDGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet frame"});
}

} // namespace
