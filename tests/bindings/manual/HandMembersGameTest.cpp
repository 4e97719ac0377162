// Hand-written members (of the manual bindings, the core unit and the buffer pools) on receivers of other classes,
// and sizes from script, run by the executable on tests/games/hand-members: a foreign receiver is the member's
// message and a failed call, never a cast, and every receiver works on afterwards; a size that is negative,
// fractional or not finite is refused with the conversion lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

QZ_SHARED_GAME_FIXTURE(HandMembersGame, "hand-members");

TEST_F(HandMembersGame, EveryCallSurvivesAndEveryReceiverWorksOn) {
    qztest::expectEveryCheckPasses(*run);
}

TEST_F(HandMembersGame, AForeignReceiverIsTheMembersMessageAndAFailedCall) {
    struct Member {
        const char *name;
        const char *message; // after the receiver's mark; empty when the member fails without one
        const char *bound;
    };
    const Member members[] = {
        {"FileUtils.listFilesRecursively", "Invalid Native Object", "js_engine_FileUtils_listFilesRecursively"},
        {"FileUtils.getFileDataFromZip", "Function: js_qz_FileUtils_getFileDataFromZip\n",
         "js_qz_FileUtils_getFileDataFromZip"},
        {"FileUtils.getValueMapFromData", "Function: js_qz_FileUtils_getValueMapFromData\n",
         "js_qz_FileUtils_getValueMapFromData"},
        {"Vec3.underlyingData", "", "js_qz_Vec3_underlyingData"},
        {"Mat4.underlyingData", "", "js_qz_Mat4_underlyingData"},
        {"Color._data get", "Invalid Native Object", "js_engine_Color_get_data"},
        {"Color._data set", "Invalid Native Object", "js_engine_Color_set_data"},
        {"NativeBufferAllocator.alloc", "Invalid Native Object", "jsb_BufferAllocator_alloc"},
        {"NativeBufferAllocator.free", "Invalid Native Object", "jsb_BufferAllocator_free"},
        {"NativeBufferPool.allocateNewChunk", "Invalid Native Object", "jsb_BufferPool_allocateNewChunk"},
        {"canvas._setCanvasBufferUpdatedCallback", "Invalid Native Object",
         "js_CanvasRenderingContext2D_setCanvasBufferUpdatedCallback"},
        {"canvas.fillRect", "Invalid Native Object", "js_engine_CanvasRenderingContext2D_fillRect"},
        {"canvas.fillText", "Invalid Native Object", "js_engine_CanvasRenderingContext2D_fillText"},
        {"canvas.strokeText", "Invalid Native Object", "js_engine_CanvasRenderingContext2D_strokeText"},
        {"canvas.measureText", "Invalid Native Object", "js_engine_CanvasRenderingContext2D_measureText"},
    };
    // Receivers that wrap a native object of another class; the own class of each member is left out by the game.
    const char *receivers[] = {"Vec3", "Mat4",   "Color",       "QZObject",       "buffer pool",
                               "buffer allocator", "window info", "window", "data holder", "file utilities",
                               "canvas"};
    for (const Member &m : members) {
        for (const char *r : receivers) {
            const std::string mark = std::string(m.name) + " on " + r;
            const std::string text = section(*run, mark);
            if (text.empty()) continue; // the member's own class
            if (*m.message) {
                EXPECT_NE(text.find(m.message), std::string::npos) << mark << "\n" << text;
            }
            EXPECT_NE(text.find(std::string("Failed to invoke ") + m.bound + "\n"), std::string::npos) << mark << "\n"
                                                                                                      << text;
        }
    }
    // Without any native object the kit's members do nothing and report nothing.
    const std::string plain = section(*run, "FileUtils.getFileDataFromZip on plain object");
    EXPECT_EQ(plain.find("Failed to invoke"), std::string::npos) << plain;
}

TEST_F(HandMembersGame, SizesThatAreNoWholeLengthAreRefused) {
    for (const char *size : {"-1", "1.5", "NaN", "Infinity", "-Infinity", "2^32", "the text 8", "undefined", "an object"}) {
        const std::string text = section(*run, std::string("createExternalArrayBuffer of ") + size);
        EXPECT_NE(text.find("Function: jsb_createExternalArrayBuffer\n"), std::string::npos) << size << "\n" << text;
        EXPECT_NE(text.find("Error processing arguments"), std::string::npos) << size;
        EXPECT_NE(text.find("Failed to invoke jsb_createExternalArrayBuffer\n"), std::string::npos) << size;
    }
    for (const char *size : {"-1", "1.5", "NaN"}) {
        const std::string text = section(*run, std::string("alloc of ") + size + " bytes");
        EXPECT_NE(text.find("Function: jsb_BufferAllocator_alloc\n"), std::string::npos) << size << "\n" << text;
        EXPECT_NE(text.find("Error processing arguments"), std::string::npos) << size;
    }
    for (const char *size : {"-1", "1.5", "NaN"}) {
        const std::string text = section(*run, std::string("inflateMemory with a hint of ") + size);
        EXPECT_NE(text.find("outLengthHint is invalid!"), std::string::npos) << size << "\n" << text;
    }
    for (const char *pool : {"entry bits -1", "entry size -12", "entry bits 1.5", "entry size NaN"}) {
        const std::string text = section(*run, std::string("pool of ") + pool);
        EXPECT_NE(text.find("Function: jsb_BufferPool_constructor\n"), std::string::npos) << pool << "\n" << text;
        EXPECT_NE(text.find("Failed to invoke jsb_BufferPool_constructor\n"), std::string::npos) << pool;
    }
}

} // namespace
