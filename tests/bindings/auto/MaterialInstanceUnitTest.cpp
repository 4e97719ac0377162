// Material instances from script on a real engine over the recording device: the rebuild forwarder calls
// "_onRebuildPSO" once per change and never inside a silent change, a script callback gets the sub-model index and
// the instance's own script object, the constructors read wrapped and plain records, and bad inputs write the
// unit's lines at their rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "assets/EffectAsset.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/UnitEngineFixtures.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "scene/FrameTestSupport.h"
#include "scene/MaterialInstance.h"
#include "scene/PassFixtures.h"
#include "scene/PassInstance.h"
#include "scene/Root.h"

namespace {

using qz::gfx::Type;

// Must equal the path the binding layer prints, because at() builds its expected text from it.
constexpr const char *kUnitPath = "bindings/auto/jsb_scene_auto.cpp";

// The source line of a member row of a class of the scene unit.
int rowLine(const char *cls, const char *member) {
    // The line is looked up in the unit's own tables at run time, so the expected texts follow a
    // row when it moves. A null member asks for the constructor. An unknown class or member gives
    // -1, which then appears in the expected text, so a misspelt name fails the comparison with
    // the log.
    const jsb::kit::Unit &unit = jsb::sceneUnit();
    for (size_t i = 0; i < unit.classCount(); ++i) {
        const jsb::kit::ClassDef &def = unit.classAt(i);
        if (std::string(def.script) != cls) continue;
        if (member == nullptr) return def.ctor ? def.ctor->line : -1;
        // The first row of that name wins. Rows may carry no name, and these are skipped before a
        // std::string is built, since building one from null is undefined.
        for (size_t j = 0; j < def.rowCount; ++j) {
            if (def.rows[j].name && std::string(def.rows[j].name) == member) return def.rows[j].line;
        }
    }
    return -1;
}
std::string at(const char *cls, const char *member) {
    return std::string(" (") + kUnitPath + ", " + std::to_string(rowLine(cls, member)) + "): ";
}

// Holds a native material instance with two passes, which script sees as the global "mi". The
// native objects are built before the script engine starts and are released after it has stopped.
class MaterialInstanceUnit : public qztest::SceneUnitsTest {
protected:
    void SetUp() override {
        device = new qz::test::FrameDevice();
        device->initialize(qz::gfx::DeviceInfo{});
        builtins.initBuiltinRes();
        root = std::make_unique<qz::Root>(device);
        pipeline = new qz::test::LayoutPipeline(device);
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        qz::IShaderInfo lit = qz::test::programWithBlocks(
            "lit", {qz::IBlockInfo{0, "Constants", {{"mainColor", Type::FLOAT4, 1}}, qz::gfx::ShaderStageFlagBit::FRAGMENT, {}}});
        // USE_FOG is the one define the tests switch through recompileShaders.
        lit.defines = {qz::IDefineInfo{"USE_FOG", "boolean", {}, {}, {}, {}, {}}};
        library.define(lit);
        qz::IPassInfoFull pass;
        pass.program = "lit";
        effect = new qz::EffectAsset();
        effect->setName("script-instance-effect");
        // One technique with the same pass twice gives pass indices 0 and 1, so the tests can use
        // 2 and 99 as indices that match no pass.
        effect->setTechniques({qz::ITechniqueInfo{{pass, pass}, {}}});
        parent = new qz::Material();
        qz::IMaterialInfo info;
        info.effectAsset = effect.get();
        parent->initialize(info);
        // The 4 is the sub-model index. It is what a rebuild callback receives, whichever pass
        // changed.
        instance = new qz::MaterialInstance(qz::IMaterialInstanceInfo{parent.get(), 4});
        // The script engine must be running before the instance can be wrapped and put on its
        // global object.
        SceneUnitsTest::SetUp();
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<qz::MaterialInstance>(instance.get(), wrapped));
        se::ScriptEngine::instance()->globalObject()->writeProperty("mi", wrapped);
    }
    void TearDown() override {
        instance->setRebuildPSOCallback(nullptr); // a script function must not outlive its engine
        SceneUnitsTest::TearDown();
        instance = nullptr;
        parent = nullptr;
        // The effect is taken out of the effect registry by hand before the fixture drops its own
        // reference.
        qz::EffectAsset::remove(effect.get());
        effect = nullptr;
        // The root lets go of the pipeline first, then the fixture does. The device goes last,
        // because the root and the pipeline were created on it.
        root->setRenderPipeline(nullptr);
        pipeline = nullptr;
        root.reset();
        qz::gfx::test::shutDown(device);
    }
    // The cast to a reference throws std::bad_cast if the pass is not a PassInstance. The index is
    // not checked, so callers pass 0 or 1.
    qz::PassInstance &pass(size_t i) { return dynamic_cast<qz::PassInstance &>(*(*instance->getPasses())[i]); }

    qz::test::FrameDevice *device = nullptr;
    qz::BuiltinResMgr builtins;
    qz::ProgramLib library;
    std::unique_ptr<qz::Root> root;
    qz::IntrusivePtr<qz::test::LayoutPipeline> pipeline;
    qz::IntrusivePtr<qz::EffectAsset> effect;
    qz::IntrusivePtr<qz::Material> parent;
    qz::IntrusivePtr<qz::MaterialInstance> instance;
};

TEST_F(MaterialInstanceUnit, TheForwarderCallsOnRebuildPSOOncePerChange) {
    // `receivers` counts only calls made on mi itself with no arguments. Comparing it with the
    // same total as `calls` shows that every call had that form.
    eval("var calls = 0, receivers = 0;"
         "mi._onRebuildPSO = function () { ++calls; if (this === mi && arguments.length === 0) ++receivers; };"
         "mi._registerListeners();");
    // The totals run on from step to step, so a new step shifts all later numbers. An override
    // without an index, or with -1, reaches both passes and announces each, even if the value is
    // unchanged: 1 becomes 3, then 5. A recompile announces only a define that changes: pass 1
    // already has fog at 6, so switching it on everywhere adds just pass 0 and gives 7. Indices 2
    // and 99 add nothing.
    const struct {
        const char *source;
        int calls; // in total after the step
    } steps[] = {
        {"mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } }, 0)", 1},
        {"mi.overridePipelineStates({ depthStencilState: { depthTest: false } })", 3},
        {"mi.overridePipelineStates({ depthStencilState: { depthTest: false } }, -1)", 5},
        {"mi.recompileShaders({ USE_FOG: true }, 1)", 6},
        {"mi.recompileShaders({ USE_FOG: true }, 1)", 6},
        {"mi.recompileShaders({ USE_FOG: false }, 99)", 6},
        {"mi.overridePipelineStates({ rasterizerState: { cullMode: 0 } }, 2)", 6},
        {"mi.recompileShaders({ USE_FOG: true })", 7},
        {"mi.onPassStateChange(true)", 7},
        {"mi.onPassStateChange(false)", 8},
    };
    for (const auto &step : steps) {
        eval(step.source);
        EXPECT_EQ(number("calls"), step.calls) << step.source;
        EXPECT_EQ(number("receivers"), step.calls) << step.source;
    }
    // The cull mode from the first step survives the later depth overrides on the same pass.
    EXPECT_EQ(pass(0).getRasterizerState().cullMode, qz::gfx::CullMode::FRONT) << "overrides accumulate";
    EXPECT_EQ(pass(0).getDepthStencilState().depthTest, 0U);
    // Pass 1 keeps its cull mode, since the first step named pass 0 only and the later cull change
    // named index 2.
    EXPECT_EQ(pass(1).getRasterizerState().cullMode, qz::gfx::CullMode::BACK);
    EXPECT_EQ(instance->getHash(), pass(0).getHash() ^ pass(1).getHash());

    // The silence covers the announcement, not the change: the cull mode still goes from FRONT to
    // BACK while the count stays at 8.
    pass(0).beginChangeStatesSilently();
    eval("mi.overridePipelineStates({ rasterizerState: { cullMode: 2 } }, 0); mi.recompileShaders({ USE_FOG: false }, 0)");
    EXPECT_EQ(number("calls"), 8) << "nothing inside the silent change";
    EXPECT_EQ(pass(0).getRasterizerState().cullMode, qz::gfx::CullMode::BACK);
    pass(0).endChangeStatesSilently();
    eval("mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } }, 0)");
    // One more than before the silence, so ending it does not make up for the announcements it
    // held back.
    EXPECT_EQ(number("calls"), 9);
}

TEST_F(MaterialInstanceUnit, AScriptCallbackGetsTheIndexAndTheInstanceUntilItIsCleared) {
    // The override names pass 1, yet the callback's first argument is 4, the sub-model index given
    // in SetUp.
    eval("var got = [];"
         "mi.setRebuildPSOCallback(function (index, material) { got.push([index, material === mi, this === mi]); });"
         "mi.overridePipelineStates({ rasterizerState: { cullMode: 1 } }, 1);");
    EXPECT_EQ(number("got.length === 1 && got[0][0] === 4 && got[0][1] && got[0][2]"), 1);

    // Values that are no function are refused and keep the callback; null clears it.
    const char *refused[] = {"5", "'f'", "({})", "true"};
    for (const char *value : refused) {
        setest::LogCapture capture;
        eval(std::string("mi.setRebuildPSOCallback(") + value + ")");
        const std::string log = capture.take();
        EXPECT_NE(log.find("Line: " + std::to_string(rowLine("MaterialInstance", "setRebuildPSOCallback")) +
                           ", Function: js_qz_MaterialInstance_setRebuildPSOCallback"),
                  std::string::npos)
            << value << "\n" << log;
        EXPECT_NE(log.find("Error processing arguments"), std::string::npos) << value;
    }
    // Fog is new to both passes, so two calls join the first one and make 3. This shows that the
    // refused values left the callback in place.
    eval("mi.recompileShaders({ USE_FOG: true })");
    EXPECT_EQ(number("got.length"), 3);
    eval("mi.setRebuildPSOCallback(null); mi.recompileShaders({ USE_FOG: false }); mi.onPassStateChange(false)");
    EXPECT_EQ(number("got.length"), 3);
    // A throwing callback is reported and the change goes on.
    eval("mi.setRebuildPSOCallback(function () { throw new Error('boom'); });"
         "mi.overridePipelineStates({ rasterizerState: { cullMode: 0 } }, 0)");
    // The native state must have changed although the callback threw.
    EXPECT_EQ(pass(0).getRasterizerState().cullMode, qz::gfx::CullMode::NONE);
    EXPECT_FALSE(reports.empty());
}

TEST_F(MaterialInstanceUnit, ConstructorsReadTheirRecords) {
    // Arguments given to the IMaterialInstanceInfo constructor leave its defaults untouched. `got`
    // starts at -1 so that a callback that never ran cannot pass for sub-model index 0, which the
    // empty record gives.
    const struct {
        const char *source;
        double expected;
    } cases[] = {
        {"var i = new jsb.IMaterialInstanceInfo(1, 2, 3); i.parent === null && i.subModelIdx === 0", 1},
        {"(function () { var i = new jsb.IMaterialInstanceInfo(); i.subModelIdx = 9; var m = new jsb.MaterialInstance(i);"
         " var got = -1; m.setRebuildPSOCallback(function (n) { got = n; }); m.onPassStateChange(false); return got; })()",
         9},
        {"(function () { var m = new jsb.MaterialInstance({}); var got = -1;"
         " m.setRebuildPSOCallback(function (n) { got = n; }); m.onPassStateChange(false); return got; })()",
         0},
        {"new jsb.MaterialInstance({ subModelIdx: 3 }) instanceof jsb.MaterialInstance", 1},
        {"jsb.MaterialInstance.__isJSB && jsb.PassInstance.__isJSB && jsb.IMaterialInstanceInfo.__isJSB", 1},
    };
    for (const auto &c : cases) EXPECT_EQ(number(c.source), c.expected) << c.source;

    // An instance made by script keeps that script object as its own.
    eval("var made = new jsb.MaterialInstance({ subModelIdx: 2 }); var same = 0;"
         "made._onRebuildPSO = function () { if (this === made) ++same; }; made._registerListeners();"
         "made.onPassStateChange(false);");
    EXPECT_EQ(number("same"), 1);
}

TEST_F(MaterialInstanceUnit, BadInputsWriteTheLinesOfTheirRows) {
    // A wrong count is reported at the member's row, a wrong type under the bound function's name.
    // Overloaded members report both: recompileShaders(5) first fails in the form that takes one
    // argument, and as no form is left the call ends with "wrong number of arguments: 1", although
    // one argument is a valid count.
    const struct {
        const char *source;
        std::vector<std::string> lines;
    } cases[] = {
        {"new jsb.MaterialInstance()", {at("MaterialInstance", nullptr) + "wrong number of arguments: 0, was expecting 1"}},
        {"new jsb.MaterialInstance(5)", {"Function: js_new_qz_MaterialInstance", "Error processing arguments"}},
        {"new jsb.PassInstance(null)", {at("PassInstance", nullptr) + "wrong number of arguments: 1, was expecting 2"}},
        {"new jsb.PassInstance(null, mi)", {"Function: js_new_qz_PassInstance", "Error processing arguments"}},
        {"mi.recompileShaders()", {at("MaterialInstance", "recompileShaders") + "wrong number of arguments: 0"}},
        {"mi.overridePipelineStates({}, 0, 1)",
         {at("MaterialInstance", "overridePipelineStates") + "wrong number of arguments: 3"}},
        {"mi.recompileShaders(5)",
         {"Function: js_qz_MaterialInstance_recompileShaders__SWIG_0", "Error processing arguments",
          at("MaterialInstance", "recompileShaders") + "wrong number of arguments: 1"}},
        {"mi.overridePipelineStates(5, 0)",
         {"Function: js_qz_MaterialInstance_overridePipelineStates__SWIG_1",
          at("MaterialInstance", "overridePipelineStates") + "wrong number of arguments: 2"}},
        {"mi.onPassStateChange()", {at("MaterialInstance", "onPassStateChange") + "wrong number of arguments: 0, was expecting 1"}},
        {"jsb.MaterialInstance.prototype._registerListeners.call({})", {"Invalid Native Object"}},
    };
    for (const auto &c : cases) {
        // A fresh capture for each case keeps the lines of one bad call from satisfying the next.
        // The lines may appear in any order.
        setest::LogCapture capture;
        se::Value ignored;
        engine->evalString(c.source, -1, &ignored, "bad.js");
        const std::string log = capture.take();
        for (const std::string &line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << c.source << "\n" << log;
    }
    // Checked once after all the cases, so it covers the refused overrides and recompiles
    // together.
    EXPECT_EQ(instance->getStates().size(), 2U);
    EXPECT_EQ(pass(0).getRasterizerState().cullMode, qz::gfx::CullMode::BACK) << "a refused call changes nothing";
}

} // namespace
