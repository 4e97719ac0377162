// The editor-support unit on a real script engine, with a stand-in class for the engine's textures (the assets
// unit's own is another unit's): its totals, the typed arrays the scripts share with the middleware, the two
// callbacks into script, the global manager and its views, the sprite frame's forms and the texture handles.
#include <gtest/gtest.h>

#include <string>

#include "assets/Texture2D.h"
#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/SpriteFrame.h"
#include "editor-support/middleware/Texture2D.h"

namespace {

using qz::middleware::MiddlewareManager;

// Runs the middleware bindings in a real engine and looks at both ends: scripts are evaluated for
// their results and log lines, while native calls on the same manager, buffer or texture cause the
// changes the scripts must see. The fixture registers the unit and a small texture unit, and
// destroys the global manager after each test. Script globals such as m, info and calls carry
// state from one eval to the next within a test, so the order of the statements matters.
constexpr jsb::kit::Row kTextureBaseNew = JSB_NEW_ANY(qz::Texture2D);
// The trailing 0 is the parent's index in this table, so TextureBase has to stay first. It has no
// constructor; scripts make an EngineTexture, a name that keeps it apart from
// middleware.Texture2D.
constexpr jsb::kit::ClassDef kTextureClasses[] = {
    jsb::kit::classOf<qz::TextureBase>("TextureBase", "TextureBase", nullptr),
    jsb::kit::classOf<qz::Texture2D>("EngineTexture", "Texture2D", &kTextureBaseNew, 0),
};
// constinit has the unit initialised at compile time, so it does not depend on the order in which
// other static objects are built. Its namespace "jsb" is where the scripts find EngineTexture.
constinit jsb::kit::Unit g_textureUnit{"tests/bindings/auto/EditorSupportUnitTest.cpp", "jsb", "qz", kTextureClasses};

class EditorSupportUnit : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_editor_support);
        engine->queueRegistration([](se::Object *global) {
            // The class registry is static and would keep its entries past the engine they were
            // made for, so it is cleared once the engine has finished its cleanup.
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return g_textureUnit.registerAll(global);
        });
    }
    // The manager is a global that outlives a test unless destroyed. It goes first, while the
    // fixture's engine is still there for the script objects tied to it.
    void TearDown() override {
        MiddlewareManager::destroyInstance();
        EngineTest::TearDown();
    }
};

TEST_F(EditorSupportUnit, RegistersItsFourClassesWithTheirMembersOnTheMiddlewareNamespace) {
    const jsb::kit::Unit &unit = jsb::editorSupportUnit();
    EXPECT_EQ(unit.classCount(), 4U);
    // 27 members in all. The classes' own counts are not compared, so a member moved from one
    // class to another would pass here.
    EXPECT_EQ(unit.memberCount(), 9U + 4U + 2U + 12U);
    const char *order[] = {"Texture2D", "SpriteFrame", "SharedBufferManager", "MiddlewareManager"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(unit.classAt(i).script, order[i]);
        EXPECT_TRUE(truth(std::string("middleware.") + order[i] + ".__isJSB === true")) << order[i];
    }
    EXPECT_NE(se::ClassRegistry::get<qz::middleware::SpriteFrame>(), nullptr);
    setest::LogCapture log;
    // Calling update without its argument makes the binding log three things: the generated
    // source's path, the count it got against the count it wants, and the bound function's name.
    eval("middleware.MiddlewareManager.getInstance().update()");
    const std::string text = log.take();
    EXPECT_NE(text.find(" (bindings/auto/jsb_editor_support_auto.cpp, "), std::string::npos) << text;
    EXPECT_NE(text.find("): wrong number of arguments: 0, was expecting 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to invoke js_qz_middleware_MiddlewareManager_update"), std::string::npos) << text;
}

TEST_F(EditorSupportUnit, ModuleIdsCountUpFromOneAndWrapTo0) {
    EXPECT_TRUE(truth("var M = middleware.MiddlewareManager; M.generateModuleID() === 1 && M.generateModuleID() === 2 &&"
                      "M.generateModuleID() === 3"));
    // Ids 1 to 3 are taken above and the loop takes 252 more, up to 255. The 256th call then gives
    // 0, so an id fits in one byte and repeats after 256 calls.
    EXPECT_EQ(number("for (var i = 4; i < 256; ++i) M.generateModuleID(); M.generateModuleID()"), 0);
}

TEST_F(EditorSupportUnit, MeshBufferArraysAppearWithTheirFormatAndShowWhatNativeCodeWrote) {
    eval("var m = middleware.MiddlewareManager.getInstance();");
    // Asking for arrays of a format not used yet gives null and creates nothing. The count asked
    // next is what brings the first buffer into being, so these two checks cannot change places.
    EXPECT_TRUE(truth("m.getVBTypedArray(6, 0) === null && m.getIBTypedArray(6, 0) === null && m.getVBTypedArrayLength(6, 0) === 0"));
    EXPECT_EQ(number("m.getBufferCount(6)"), 1);
    // The vertex array has its full capacity from the start, 6 * 65535 = 393210 floats, while the
    // separate length call tells how much is filled, here 0. Indices 1 and -1 lie outside the
    // single buffer and give null.
    EXPECT_TRUE(truth("var vb = m.getVBTypedArray(6, 0); vb instanceof Float32Array && vb.length === 6 * 65535 &&"
                      "m.getIBTypedArray(6, 0) instanceof Uint16Array && m.getVBTypedArrayLength(6, 0) === 0 &&"
                      "m.getVBTypedArray(6, 1) === null && m.getVBTypedArray(6, -1) === null"));
    // The native side writes two floats and uploads: script reads them in place, with their length.
    qz::middleware::MeshBuffer *buffer = MiddlewareManager::getInstance()->getMeshBuffer(6);
    buffer->getVB().writeFloat(1.5F);
    buffer->getVB().writeFloat(-2.0F);
    buffer->uploadVB();
    // The length is in bytes: two floats of 4 bytes make 8. The array object is the one script
    // fetched before the write, so script may keep it and need not ask again.
    EXPECT_TRUE(truth("vb === m.getVBTypedArray(6, 0) && vb[0] === 1.5 && vb[1] === -2 && m.getVBTypedArrayLength(6, 0) === 8"));
}

TEST_F(EditorSupportUnit, ASharedBufferIsTheSameArrayUntilItGrowsAndThenTheCallbackRunsOnce) {
    eval("var m = middleware.MiddlewareManager.getInstance(), info = m.getAttachInfoMgr(), calls = 0;"
         "var first = info.getSharedBuffer(); info.setResizeCallback(function () { ++calls; });");
    EXPECT_TRUE(truth("first instanceof Float32Array && info.getSharedBuffer() === first && info === m.getAttachInfoMgr()"));
    qz::middleware::IOTypedArray *native = MiddlewareManager::getInstance()->getAttachInfoMgr()->getBuffer();
    // Asking for more than the whole capacity forces new storage whatever has been written so far.
    // The array script held before still exists but is no longer the shared one.
    native->ensureSpace(native->getCapacity() + 4, true);
    EXPECT_TRUE(truth("calls === 1 && info.getSharedBuffer() !== first && info.getSharedBuffer().length > first.length"));

    // A number is no callback: the binding error, and the previous callback stays.
    setest::LogCapture log;
    eval("info.setResizeCallback(5)");
    const std::string text = log.take();
    EXPECT_NE(text.find("Function: js_qz_middleware_SharedBufferManager_setResizeCallback"), std::string::npos) << text;
    EXPECT_NE(text.find("Error processing arguments"), std::string::npos) << text;
    // Growing again shows which callback is installed: the count rises to 2 through the function
    // set at first. After null is set, a third growth leaves it at 2.
    native->ensureSpace(native->getCapacity() + 4, true);
    EXPECT_EQ(number("calls"), 2);
    eval("info.setResizeCallback(null)");
    native->ensureSpace(native->getCapacity() + 4, true);
    EXPECT_EQ(number("calls"), 2);
    // A manager of its own has its own buffers; a shared buffer made by script has the kind asked.
    EXPECT_TRUE(truth("var own = new middleware.MiddlewareManager(); own !== m && own.getAttachInfoMgr().getSharedBuffer() !== info.getSharedBuffer()"));
    EXPECT_TRUE(truth("new middleware.SharedBufferManager(7).getSharedBuffer() instanceof Uint32Array"));
}

TEST_F(EditorSupportUnit, TheGlobalManagersViewsLetGoWhenItIsDestroyed) {
    eval("var M = middleware.MiddlewareManager, m = M.getInstance(), info = m.getRenderInfoMgr();");
    EXPECT_TRUE(truth("M.getInstance() === m"));
    // The second call finds no instance and must do nothing.
    eval("M.destroyInstance(); M.destroyInstance();");
    EXPECT_EQ(MiddlewareManager::getInstance() != nullptr, true); // made again by the native side on request
    // The old views reach nothing: their members do nothing and answer undefined.
    EXPECT_TRUE(truth("m.getRenderInfoMgr() === undefined && info.getSharedBuffer() === undefined && m.getBufferCount(6) === undefined"));
    EXPECT_TRUE(truth("var again = M.getInstance(); again !== m && again.getRenderInfoMgr() !== info"));
    collect();
}

TEST_F(EditorSupportUnit, SpriteFramesTakeTwoOrFiveArgumentsAndShareTheirTextureObject) {
    eval("var t = new middleware.Texture2D(), r = {x: 1, y: 2, width: 30, height: 40};");
    setest::LogCapture log;
    EXPECT_TRUE(truth("middleware.SpriteFrame.createWithTexture(t, r, true) === undefined"));
    const std::string text = log.take();
    EXPECT_NE(text.find("): wrong number of arguments: 3"), std::string::npos) << text;
    // Two argument counts are accepted, so the message cannot name one expected number as it does
    // for update.
    EXPECT_EQ(text.find("was expecting"), std::string::npos) << text;
    EXPECT_TRUE(truth("var f = middleware.SpriteFrame.createWithTexture(t, r); f instanceof middleware.SpriteFrame && f.getTexture() === t"));
    // The five-argument form accepts null for the texture and still succeeds; the texture can be
    // set afterwards.
    EXPECT_TRUE(truth("var g = new middleware.SpriteFrame(); g.initWithTexture(null, r, 1, {x: 1, y: 1}, {width: 2, height: 2}) === true &&"
                      "g.getTexture() === null"));
    eval("g.setTexture(t);");
    EXPECT_TRUE(truth("g.getTexture() === t"));
    // A number is no texture.
    setest::LogCapture second;
    eval("g.setTexture(12345)");
    EXPECT_NE(second.take().find("Error processing arguments"), std::string::npos);
    // A refused argument leaves the previous texture in place.
    EXPECT_TRUE(truth("g.getTexture() === t"));
}

TEST_F(EditorSupportUnit, TextureHandlesNameOnlyTexturesThatMiddlewareTexturesHold) {
    eval("var a = new middleware.Texture2D(), b = new middleware.Texture2D(), engineTexture = new jsb.EngineTexture();");
    EXPECT_TRUE(truth("a.getRealTexture() === undefined"));
    // A handle can be set from an engine texture object or from the number another middleware
    // texture returns, which is how b comes to share a's texture.
    eval("a.setRealTexture(engineTexture); b.setRealTexture(a.getRealTexture());");
    EXPECT_TRUE(truth("typeof a.getRealTexture() === 'number' && b.getRealTexture() === a.getRealTexture()"));
    setest::LogCapture log;
    eval("b.setRealTexture('texture')");
    std::string text = log.take();
    EXPECT_NE(text.find("[warn] failed to convert to void *"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to invoke js_qz_middleware_Texture2D_setRealTexture"), std::string::npos) << text;
    // A number that no live middleware texture holds is refused, not read as a texture.
    setest::LogCapture second;
    // The offset makes a number that neither a nor b holds. The call has to fail without changing
    // b's handle, which the next check confirms.
    eval("b.setRealTexture(a.getRealTexture() + 64)");
    EXPECT_NE(second.take().find("[warn] failed to convert to void *"), std::string::npos);
    EXPECT_TRUE(truth("b.getRealTexture() === a.getRealTexture()"));

    // The parameter callback gets the index and the four parameters.
    eval("var got = null; a.setRealTextureIndex(3); a.setPixelsWide(64); a.setTexParamCallback(function () {"
         "  got = Array.prototype.slice.call(arguments); });");
    auto *native = se::nativeOf<qz::middleware::Texture2D>(eval("a").asObject());
    ASSERT_NE(native, nullptr);
    // The callback receives 3 first, the index set above, and then these four numbers unchanged
    // and in this order.
    native->setTexParameters(9729, 9728, 33071, 10497);
    EXPECT_TRUE(truth("got.join(',') === '3,9729,9728,33071,10497' && a.getPixelsWide() === 64 && a.getPixelsHigh() === 0"));
}

} // namespace
