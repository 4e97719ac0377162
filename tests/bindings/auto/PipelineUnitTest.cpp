// The classic pipeline's unit on a real script engine: its classes in order with their parents and members, the
// skinning layout, the pipeline's defines, the two sort orders and script comparators, list and record
// conversions, the class test on every object argument, and views that keep what they show alive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>

#include "assets/Asset.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineDescriptions.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/forward/ForwardStage.h"
#include "renderer/pipeline/shadow/ShadowFlow.h"
#include "scene/InstancedBuffer.h"
#include "scene/Model.h"
#include "scene/SubModel.h"

namespace {

using qz::pipeline::RenderPass;

// Runs the pipeline bindings on an in-process script engine and checks each effect from both
// sides. A test typically evaluates a script that builds objects in globals, fetches the native
// object behind one of them with native, and compares its state with what script reads back.
// Refusals are checked through a log capture plus a look at the unchanged state. Lifetimes are
// checked by counting wrappers of a class after a collection. Some native state is static and
// outlives a test, so tests that change it put it back.
class PipelineUnit : public setest::EngineTest {
protected:
    // Assets are queued before the pipeline because RenderPipeline may name Asset as its parent,
    // and the link between prototypes needs the parent to exist. Geometry and scene add further
    // classes the tests pass in.
    void queueRegistrations() override {
        for (auto *callback : {&register_all_nerova, &register_all_gfx, &register_all_assets, &registerPipelineBindings,
                               &register_all_geometry, &register_all_scene, &register_all_scene_manual}) {
            engine->queueRegistration(callback);
        }
    }
    // Evaluates an expression and returns the native object behind the result, or null when the
    // result is no object or its native side is gone. The pointer owns nothing, so the script
    // global it came from must stay reachable while the pointer is used.
    template <typename T>
    T *native(const std::string &source) {
        se::Value v = eval(source);
        return v.isObject() ? se::nativeOf<T>(v.asObject()) : nullptr;
    }
};

// The registration order of the namespace, with each class's parent and its own member count.
struct ClassRow {
    // Name inside the nr namespace; the test builds script expressions from it.
    const char *script;
    const char *parent; // "" for none
    // Inherited members are not counted: InternalBindingInst has 3 here, while the 4 of
    // InternalBindingDesc stand in that row only.
    size_t members;
};
// The position of a row matters, since row i is compared with class i of the unit. A class added
// to the bindings needs its row at the same place, not at the end.
constexpr ClassRow kExpected[] = {
    {"SkinningJointCapacity", "", 0},
    {"RenderObject", "", 2},
    {"RenderTargetInfo", "", 2},
    {"RenderPass", "", 6},
    {"RenderPassDesc", "", 3},
    {"RenderTextureDesc", "", 6},
    {"FrameBufferDesc", "", 4},
    {"InternalBindingDesc", "", 4},
    {"InternalBindingInst", "InternalBindingDesc", 3},
    {"RenderQueueCreateInfo", "", 3},
    {"RenderQueueDesc", "", 3},
    {"UBOLocalBatched", "", 0},
    {"UBOLocal", "", 0},
    {"UBOWorldBound", "", 0},
    {"UBOForwardLight", "", 0},
    {"UBODeferredLight", "", 0},
    {"UBOSkinningTexture", "", 0},
    {"UBOSkinningAnimation", "", 0},
    {"UBOSkinning", "", 1},
    {"UBOMorph", "", 0},
    {"UBOUILocal", "", 0},
    {"UBOSH", "", 0},
    {"UBOGlobal", "", 0},
    {"UBOCamera", "", 0},
    {"UBOShadow", "", 0},
    {"UBOCSM", "", 0},
    {"DescriptorSetLayoutInfos", "", 4},
    {"SHADOWMAP", "", 0},
    {"ENVIRONMENT", "", 0},
    {"SPOTSHADOWMAP", "", 0},
    {"DIFFUSEMAP", "", 0},
    {"JOINTTEXTURE", "", 0},
    {"REALTIMEJOINTTEXTURE", "", 0},
    {"POSITIONMORPH", "", 0},
    {"NORMALMORPH", "", 0},
    {"TANGENTMORPH", "", 0},
    {"LIGHTMAPTEXTURE", "", 0},
    {"SPRITETEXTURE", "", 0},
    {"REFLECTIONPROBECUBEMAP", "", 0},
    {"REFLECTIONPROBEPLANARMAP", "", 0},
    {"REFLECTIONPROBEDATAMAP", "", 0},
    {"REFLECTIONPROBEBLENDCUBEMAP", "", 0},
    {"RenderPipelineInfo", "", 2},
    {"RenderPipeline", std::is_base_of_v<qz::Asset, qz::pipeline::RenderPipeline> ? "Asset" : "", 43},
    {"RenderFlowInfo", "", 4},
    {"RenderFlow", "", 9},
    {"RenderStageInfo", "", 4},
    {"RenderStage", "", 8},
    {"DebugView", "", 8},
    {"ForwardPipeline", "RenderPipeline", 5},
    {"ForwardFlow", "RenderFlow", 1},
    {"ForwardStage", "RenderStage", 1},
    {"ShadowFlow", "RenderFlow", 1},
    {"ShadowStage", "RenderStage", 4},
    {"ShadowTransformInfo", "", 21},
    {"CSMLayerInfo", "ShadowTransformInfo", 5},
    {"CSMLayers", "", 0},
    {"GlobalDSManager", "", 12},
    {"InstancedItem", "", 13},
    {"InstancedBuffer", "", 11},
    {"DeferredPipeline", "RenderPipeline", 6},
    {"MainFlow", "RenderFlow", 1},
    {"GbufferStage", "RenderStage", 1},
    {"RenderElem", "", 4},
    {"LightingStage", "RenderStage", 1},
    {"BloomStage", "RenderStage", 9},
    {"PostProcessStage", "RenderStage", 1},
    {"PipelineSceneData", "", 31},
    {"ReflectionProbeFlow", "RenderFlow", 1},
    {"ReflectionProbeStage", "RenderStage", 3},
};

TEST_F(PipelineUnit, RegistersItsClassesInOrderWithTheirParentsAndMembers) {
    const jsb::kit::Unit &unit = jsb::pipelineUnit();
    // Stops the test on a mismatch, because the loop below indexes the unit by the table's length.
    ASSERT_EQ(unit.classCount(), std::size(kExpected));
    size_t total = 0;
    for (size_t i = 0; i < std::size(kExpected); ++i) {
        const ClassRow &row = kExpected[i];
        const jsb::kit::ClassDef &def = unit.classAt(i);
        EXPECT_STREQ(def.script, row.script) << i;
        EXPECT_EQ(def.rowCount, row.members) << row.script;
        total += row.members;
        EXPECT_TRUE(truth(std::string("nr.") + row.script + ".__isJSB === true")) << row.script;
        // Tries to overwrite the marker; the check that follows must still read true, which shows
        // that the write had no effect.
        eval(std::string("nr.") + row.script + ".__isJSB = false;");
        EXPECT_TRUE(truth(std::string("nr.") + row.script + ".__isJSB === true")) << row.script << " is read-only";
        const std::string parent = row.parent;
        if (parent.empty()) {
            EXPECT_TRUE(truth(std::string("Object.getPrototypeOf(nr.") + row.script + ".prototype) === Object.prototype"))
                << row.script;
        } else {
            // Asset is the one parent that lives in the jsb namespace; the other parents are
            // classes of this same unit.
            const std::string owner = parent == "Asset" ? "jsb." : "nr.";
            EXPECT_TRUE(truth(std::string("Object.getPrototypeOf(nr.") + row.script + ".prototype) === " + owner +
                              parent + ".prototype"))
                << row.script << " inherits from " << parent;
        }
    }
    // The unit's own total must equal the sum of the rows, so a member counted for the unit but
    // missing from its class would show.
    EXPECT_EQ(unit.memberCount(), total);
    EXPECT_TRUE(truth("new nr.ForwardPipeline() instanceof nr.RenderPipeline"));
    // The hand-written pipeline-state cache joins the same namespace object.
    EXPECT_TRUE(truth("typeof nr === 'object' && Object.keys(nr).length >= " + std::to_string(std::size(kExpected))));
}

// Each joint takes 12 floats, which is 48 bytes in 3 rows. A capacity of 30 therefore gives 360
// floats, 1440 bytes and 90 rows, and the string '4' is converted to a number and gives 48, 192
// and 12.
TEST_F(PipelineUnit, SkinningLayoutFollowsTheJointCapacity) {
    using qz::pipeline::UBOSkinning;
    // The layout is static and shared by the whole process, so the values found on entry are kept
    // and restored at the end.
    const uint32_t count = UBOSkinning::count;
    const uint32_t size = UBOSkinning::size;
    // Despite its name this holds the row count of the layout, three for each joint.
    const uint32_t joints = UBOSkinning::layout.members[0].count;
    struct Case {
        const char *capacity;
        uint32_t floats, bytes, rows;
    };
    for (const Case &c : {Case{"30", 360, 1440, 90}, Case{"0", 0, 0, 0}, Case{"'4'", 48, 192, 12}}) {
        eval(std::string("nr.UBOSkinning.initLayout(") + c.capacity + ");");
        EXPECT_EQ(UBOSkinning::count, c.floats) << c.capacity;
        EXPECT_EQ(UBOSkinning::size, c.bytes) << c.capacity;
        EXPECT_EQ(UBOSkinning::layout.members[0].count, c.rows) << c.capacity;
    }
    setest::LogCapture log;
    eval("nr.UBOSkinning.initLayout(1, 2);");
    EXPECT_NE(log.take().find("wrong number of arguments: 2, was expecting 1"), std::string::npos);
    // 48 is what the last good call, with capacity 4, left behind.
    EXPECT_EQ(UBOSkinning::count, 48U) << "a wrong count changes nothing";
    // Dividing the saved rows by 3 gives back the joint capacity that initLayout expects.
    UBOSkinning::initLayout(joints / 3);
    EXPECT_EQ(UBOSkinning::count, count);
    EXPECT_EQ(UBOSkinning::size, size);
}

// The kind of the script value picks the variant's alternative. Numbers are stored as int32 and
// cut toward zero, so 2.9 becomes 2 and -3.5 becomes -3, and a number used as a name turns into
// text, 7 into "7".
TEST_F(PipelineUnit, DefinesTakeTheKindOfTheirValue) {
    eval("var p = new nr.ForwardPipeline(); p.setValue('A', 2.9); p.setValue('B', true); p.setValue('C', 'x');"
         "p.setValue(7, -3.5);");
    auto *pipeline = native<qz::pipeline::RenderPipeline>("p");
    ASSERT_NE(pipeline, nullptr);
    const qz::MacroRecord &macros = pipeline->getMacros();
    EXPECT_EQ(std::get<int32_t>(macros.at("A")), 2);
    EXPECT_EQ(std::get<bool>(macros.at("B")), true);
    EXPECT_EQ(std::get<std::string>(macros.at("C")), "x");
    EXPECT_EQ(std::get<int32_t>(macros.at("7")), -3);
    // Each call to getMacros builds a new object, so script can change what it received without
    // touching the defines.
    EXPECT_TRUE(truth("var m = p.getMacros(); m.A === 2 && m.B === true && m.C === 'x' && m !== p.getMacros()"));
    setest::LogCapture log;
    EXPECT_TRUE(truth("p.setValue(true, 1) === undefined")) << "a boolean name is refused";
    eval("p.setValue('D');");
    const std::string out = log.take();
    EXPECT_NE(out.find("Error processing arguments"), std::string::npos);
    EXPECT_NE(out.find("wrong number of arguments: 1"), std::string::npos);
    // The call with a name but no value must not leave an empty define under that name.
    EXPECT_EQ(macros.count("D"), 0U);
    EXPECT_TRUE(truth("!p.clusterEnabled && !p.bloomEnabled && p.isRenderQueueReset() && p.shadingScale === 1"));
    // Asking for occlusion queries is not enough to turn them on: the getter still answers false
    // on this pipeline, which has not been activated.
    EXPECT_TRUE(truth("p.setOcclusionQueryEnabled(true); p.isOcclusionQueryEnabled() === false"));
}

// The script's pipeline: the instance it made, initialised from a plain object or a wrapped record, its flows and
// tag both ways, and the camera and light members without a camera or with nothing listed.
TEST_F(PipelineUnit, AScriptPipelineIsTheInstanceAndTakesItsFlowsFromItsRecord) {
    eval("var p = new nr.ForwardPipeline();");
    EXPECT_TRUE(truth("nr.RenderPipeline.getInstance() === p"));
    EXPECT_TRUE(truth("p.initialize({}) === true"));
    // An empty record makes the forward pipeline supply its own flows, and their order is part of
    // the check.
    EXPECT_TRUE(truth("p._flows.map(function (f) { return f._name; }).join() === "
                      "'ShadowFlow,ReflectionProbeFlow,ForwardFlow'"));
    // The list is new on each read, but its elements are the same script objects, so identity
    // comparisons on a flow hold.
    EXPECT_TRUE(truth("var a = p._flows, b = p._flows; a !== b && a[2] === b[2] && a[2] instanceof nr.RenderFlow"));
    EXPECT_TRUE(truth("p._tag === 0 && (p._tag = 7, p._tag === 7)"));
    EXPECT_TRUE(truth("p.getRenderstageByName('ForwardStage') instanceof nr.RenderStage && "
                      "p.getRenderstageByName('none') === null"));

    // A wrapped record is copied, flows and tag; a new record has tag 0 and no flows.
    eval("var q = new nr.ForwardPipeline(); var info = new nr.RenderPipelineInfo();"
         "var fresh = info.tag + ':' + info.flows.length; info.tag = 3; info.flows = [p._flows[2]];"
         "var made = q.initialize(info);");
    // Here q shares the flow object with p: copying the record copies the list, not the flows in
    // it.
    EXPECT_TRUE(truth("fresh === '0:0' && made === true && q._tag === 3 && q._flows.length === 1 && "
                      "q._flows[0] === p._flows[2]"));
    EXPECT_TRUE(truth("nr.RenderPipeline.getInstance() === q")) << "the pipeline made last";
    std::string refused;
    {
        // The capture covers both bad calls below, and its text is taken out before the block
        // closes so that the later checks can print it.
        setest::LogCapture log;
        // The list fails on its second element, a DebugView, and the record fails because its
        // flows are a string.
        eval("q._flows = [q._flows[0], new nr.DebugView()]; var refusedInit = q.initialize({ flows: 'none' });");
        refused = log.take();
    }
    EXPECT_NE(refused.find("Error processing arguments"), std::string::npos) << refused;
    EXPECT_TRUE(truth("q._flows.length === 1")) << "a failed list replaces nothing";
    // A refused initialize returns undefined rather than false and leaves the tag at the 3 set
    // earlier.
    EXPECT_TRUE(truth("refusedInit === undefined && q._tag === 3"));
    // A pipeline activates and renders every flow it holds: empty entries are dropped.
    EXPECT_TRUE(truth("q._flows = [null, p._flows[0], undefined]; q._flows.length === 1"));
    // The plain record has no tag, and that sets the tag to 0 instead of keeping 3. The null in
    // its list is dropped just as in a direct assignment.
    EXPECT_TRUE(truth("q.initialize({ flows: [p._flows[1], null] }); q._flows.length === 1 && q._tag === 0"));

    // No camera: no area and no clear colour; a camera list renders and sizes only what it holds.
    EXPECT_TRUE(truth("var r = nr.RenderPipeline.getRenderArea(null);"
                      "r.x === 0 && r.y === 0 && r.width === 0 && r.height === 0 && !(r instanceof gfx.Rect)"));
    EXPECT_TRUE(truth("var s = p.getScissor(undefined); s.width === 0 && s.height === 0"));
    // Viewport and colour come back as wrapped gfx objects, unlike the render area above, which is
    // a plain object. The depth range still ends at 1 although the size is 0.
    EXPECT_TRUE(truth("var v = p.getViewport(null); v instanceof gfx.Viewport && v.width === 0 && v.maxDepth === 1"));
    EXPECT_TRUE(truth("var c = p.getClearcolor(null); c instanceof gfx.Color && c.x + c.y + c.z + c.w === 0"));
    // Null cameras in the lists are passed over, so nothing is drawn and the size stays 0 by 0.
    eval("p.render([null]); p.ensureEnoughSize([null, null]);");
    EXPECT_TRUE(truth("p.getWidth() === 0 && p.getHeight() === 0"));
    EXPECT_TRUE(truth("[p.getValidLights(), p.getLightBuffers(), p.getLightIndexOffsets(), p.getLightIndices()]"
                      ".every(function (l) { return Array.isArray(l) && l.length === 0; })"));
    EXPECT_TRUE(truth("p.isEnvmapEnabled() === false && Array.isArray(p.getQueryPools())"));
    EXPECT_TRUE(truth("p.geometryRenderer === undefined && p.getPipelineUBO() === null"));
    EXPECT_TRUE(truth("p.getIAByRenderArea({ x: 0, y: 0, width: 8, height: 8 }) === null")) << "no quad before a size";
    // A null target buffer is accepted here without a size or a device having been set.
    eval("p.updateQuadVertexData({ x: 0, y: 0, z: 1, w: 1 }, null);");

    // Without a device no quad input assembler is made; the index and vertex buffers must be device buffers.
    EXPECT_TRUE(truth("p.createQuadInputAssembler(null, null, null) === null"));
    // The three calls fail for different reasons: a model in place of a buffer, a pipeline as the
    // first argument, and one argument too few. The check looks only for the member's name, which
    // all three log.
    for (const char *call : {"p.createQuadInputAssembler(null, new jsb.Model(), null)",
                             "p.createQuadInputAssembler(p, null, null)", "p.createQuadInputAssembler(null, null)"}) {
        setest::LogCapture log;
        eval(call);
        EXPECT_NE(log.take().find("createQuadInputAssembler"), std::string::npos) << call;
    }
    // No binding of its own: a new empty object each time. A model without bounds is never occluded.
    EXPECT_TRUE(truth("var g = p.getGlobalBindings(); Object.keys(g).length === 0 && g !== p.getGlobalBindings()"));
    // Neither a camera nor bounds are given, so there is nothing to test against and the answer is
    // false.
    EXPECT_TRUE(truth("p.isOccluded(null, new jsb.Model()) === false"));

    // The quad's 16 floats into a typed array at its offset; memory that holds fewer takes what fits.
    eval("var quad = new Float32Array(17); p.genQuadVertexData({ x: 0, y: 0, z: 0.5, w: 1 }, quad.subarray(1));"
         "var short = new Float32Array(2); short[1] = 9; p.genQuadVertexData({ x: 0, y: 0, z: 1, w: 1 }, short);");
    // The subarray starts at float 1, so quad[0] must stay 0. Each of the four corners takes 4
    // floats: the first fills floats 1 to 4 with -1,-1,0,1, and the last fills floats 13 to 16
    // with 1,1,0.5,0, where 0.5 is the area's width.
    EXPECT_TRUE(truth("quad[0] === 0 && Array.prototype.slice.call(quad, 1, 5).join() === '-1,-1,0,1' && "
                      "Array.prototype.slice.call(quad, 13).join() === '1,1,0.5,0'"));
    // Only two floats fit, so the first corner's position is written, replacing the 9, and the
    // rest is left out.
    EXPECT_TRUE(truth("short[0] === -1 && short[1] === -1"));

    // The profiler's model is counted while it is set: it outlives its script object.
    eval("(function () { var m = new jsb.Model(); m.priority = 5; p.profiler = m; })();");
    // The function that made the model has returned, so script no longer refers to it and only the
    // pipeline can keep it.
    gc();
    EXPECT_TRUE(truth("p.profiler instanceof jsb.Model && p.profiler.priority === 5"));
    // Setting null gives the held model up, and the getter then answers null rather than
    // undefined.
    EXPECT_TRUE(truth("p.profiler = null; p.profiler === null"));
}

// The two orders on (priority, hash, depth, shader): whether a sorts before b.
TEST(PipelineSortOrders, KeysTakeTheirTurnsAndNaNDepthsComeLast) {
    // Comparisons with NaN are false, so a bare depth comparison would treat NaN as equal to every
    // number and give a sort an inconsistent order. Both orders must therefore place it
    // explicitly.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case holds one pair and two answers, one for each comparison function, because most
    // differences in depth flip between them.
    struct Case {
        const char *what;
        RenderPass a, b;
        bool frontToBack, backToFront;
    };
    auto pass = [](uint32_t priority, uint32_t hash, float depth, uint32_t shader) {
        RenderPass p;
        p.priority = priority;
        p.hash = hash;
        p.depth = depth;
        p.shaderID = shader;
        return p;
    };
    // With priorities 5 and 1, equal hashes and depths 1 and 2, the front to back order ignores
    // priority and sorts a first as the nearer one, while the back to front order puts b first for
    // its lower priority. Swapped pairs are listed too, to show that both directions cannot be
    // true at once.
    const Case cases[] = {
        {"equal keys: lower shader first", pass(0, 1, 1, 3), pass(0, 1, 1, 4), true, true},
        {"equal keys, shaders swapped", pass(0, 1, 1, 4), pass(0, 1, 1, 3), false, false},
        {"nearer first / farther first", pass(0, 1, 1, 0), pass(0, 1, 2, 0), true, false},
        {"farther against nearer", pass(0, 1, 2, 0), pass(0, 1, 1, 0), false, true},
        {"priority ignored front to back", pass(5, 1, 1, 0), pass(1, 1, 2, 0), true, false},
        {"lower priority first back to front", pass(1, 1, 1, 0), pass(5, 1, 2, 0), true, true},
        {"hash before depth", pass(0, 1, 9, 0), pass(0, 2, 1, 0), true, true},
        {"a number before NaN", pass(0, 1, 5, 0), pass(0, 1, nan, 0), true, true},
        {"NaN after a number", pass(0, 1, nan, 0), pass(0, 1, 5, 0), false, false},
        {"two NaNs fall through to the shader", pass(0, 1, nan, 1), pass(0, 1, nan, 2), true, true},
    };
    for (const Case &c : cases) {
        // A sort needs a strict order, so a pair that differs only in shader must answer true one
        // way round and false the other.
        EXPECT_EQ(qz::pipeline::opaqueCompareFn(c.a, c.b), c.frontToBack) << c.what;
        EXPECT_EQ(qz::pipeline::transparentCompareFn(c.a, c.b), c.backToFront) << c.what;
    }
    // Sort mode 1 is back to front; 0 and any other mode front to back.
    const RenderPass nearer = pass(0, 1, 1, 0);
    const RenderPass farther = pass(0, 1, 2, 0);
    for (uint32_t mode : {0U, 1U, 7U}) {
        // With the nearer pass as first argument, modes 0 and 7 answer true and mode 1 answers
        // false.
        EXPECT_EQ(qz::pipeline::convertQueueSortFunc(mode)(nearer, farther), mode != 1) << mode;
    }
}

// The result of the script function is turned into a boolean by the bindings' own rule: NaN counts
// as true, unlike in JavaScript. No result, 0, null and a thrown error all count as false, so a
// failing comparator does not stop the sort.
TEST_F(PipelineUnit, ScriptComparatorsAnswerByTheBooleanRule) {
    // The list seen collects the first argument of every call, for the checks on copies after the
    // loop.
    eval("var info = new nr.RenderQueueCreateInfo(), seen = [];");
    auto *info = native<qz::pipeline::RenderQueueCreateInfo>("info");
    ASSERT_NE(info, nullptr);
    RenderPass a;
    a.depth = 0.5F;
    RenderPass b;
    b.depth = 2.0F;
    struct Case {
        const char *body;
        bool result;
    };
    for (const Case &c : {Case{"return NaN;", true}, Case{"", false}, Case{"return 0;", false},
                          Case{"return -1;", true}, Case{"return null;", false}, Case{"return x.depth < y.depth;", true},
                          Case{"throw new Error('bad');", false}}) {
        eval(std::string("info.sortFunc = function (x, y) { seen.push(x); ") + c.body + " };");
        ASSERT_TRUE(info->sortFunc) << c.body;
        // Called natively, as a queue would do it. In the case that compares depths, 0.5 is less
        // than 2.0, so the answer is true.
        EXPECT_EQ(info->sortFunc(a, b), c.result) << c.body;
    }
    // The records reach script as copies: keeping one after the call reaches nothing of the queue.
    EXPECT_TRUE(truth("seen.length === 7 && seen[0] instanceof nr.RenderPass && seen[0].depth === 0.5"));
    // Writes to a record kept from the first call; the native pass must still have depth 0.5
    // afterwards.
    eval("seen[0].depth = 9;");
    EXPECT_EQ(a.depth, 0.5F);
    // Null empties the native function, so a caller has to test it before calling.
    eval("info.sortFunc = null;");
    EXPECT_FALSE(info->sortFunc);
    setest::LogCapture log;
    // The refused number leaves the function empty, as it was. The getter cannot turn a native
    // function into a script value, so reading gives undefined.
    eval("info.sortFunc = 3; var read = info.sortFunc;");
    EXPECT_NE(log.take().find("Error processing arguments"), std::string::npos);
    EXPECT_FALSE(info->sortFunc);
    EXPECT_TRUE(truth("read === undefined"));
}

// Info records and flows treat a null element differently. A record keeps the list's length and
// leaves that slot alone, while a flow drops the element, because it later calls into every stage
// it holds.
TEST_F(PipelineUnit, StageListsKeepOrEmptyTheSlotsOfNullElements) {
    eval("function st(n) { var s = new nr.RenderStage(); s._name = n; return s; }"
         "var info = new nr.RenderFlowInfo(); info.stages = [st('a'), st('b'), st('c')];"
         "info.stages = [st('x'), null, st('z')];"
         "var fresh = new nr.RenderFlowInfo(); fresh.stages = [st('x'), undefined, st('z')];");
    // The second assignment overwrites slots 0 and 2 only, so 'b' from the first one survives
    // between 'x' and 'z'.
    EXPECT_TRUE(truth("info.stages.map(function (s) { return s._name; }).join() === 'x,b,z'"))
        << "a null element keeps the slot's stage";
    EXPECT_TRUE(truth("var f = fresh.stages; f.length === 3 && f[1] === null && f[2]._name === 'z'"))
        << "a new slot stays empty";
    // A flow holds only stages it can order, activate and render.
    eval("var flow = new nr.RenderFlow(); flow._stages = [st('p'), null, st('q')];"
         "var other = new nr.RenderFlow(); other.initialize(fresh); other.activate(null); flow.activate(null);");
    // Both flows were given three slots with an empty one in the middle. It makes no difference
    // whether the list arrived by assignment or through a record: two stages remain, and 'z' moves
    // to index 1.
    EXPECT_TRUE(truth("flow._stages.length === 2 && other._stages.length === 2 && other._stages[1]._name === 'z'"));
    // Looking up a name finds the same script object as the list, and an unknown name gives null.
    EXPECT_TRUE(truth("other.getRenderstageByName('z') === other._stages[1] && flow.getRenderstageByName('b') === null"));
    // Activating the flow, even with a null pipeline, is what links each stage back to it.
    EXPECT_TRUE(truth("flow._stages[0].getFlow() === flow && flow._stages !== flow._stages"));
    setest::LogCapture log;
    eval("flow._stages = [st('r'), new nr.DebugView()];");
    // The position in the message is that of the DebugView, which follows a good stage at 0.
    EXPECT_NE(log.take().find("vector qz::IntrusivePtr<qz::pipeline::RenderStage> convert error at 1"),
              std::string::npos);
}

// Fields absent from a plain object keep the defaults of a new record: no model and depth 0. The
// string '2.5' is read as the number 2.5.
TEST_F(PipelineUnit, RenderObjectsReadFromPlainObjectsKeepWhatIsMissing) {
    eval("var data = new nr.PipelineSceneData(); data.addRenderObject({depth: '2.5'});"
         "var ro = new nr.RenderObject(); ro.depth = 4; data.addRenderObject(ro); data.addRenderObject({});");
    auto *data = native<qz::pipeline::PipelineSceneData>("data");
    ASSERT_NE(data, nullptr);
    const auto &objects = data->getRenderObjects();
    // The size must hold before the three entries are indexed below.
    ASSERT_EQ(objects.size(), 3U);
    EXPECT_EQ(objects[0].depth, 2.5F);
    EXPECT_EQ(objects[0].model, nullptr);
    EXPECT_EQ(objects[1].depth, 4.0F) << "a wrapped record is copied";
    EXPECT_EQ(objects[2].depth, 0.0F);
    EXPECT_TRUE(truth("data.isHDR && data.csmSupported && data.shadingScale === 1"));
}

// Every object argument and field takes only objects of its class; anything else is the argument error, never a
// cast, and the native object stays as it was.
TEST_F(PipelineUnit, ObjectArgumentsOfAnotherClassAreRefused) {
    // One object of each class is shared by all the calls, and each is passed where another class
    // is expected.
    eval("var flow = new nr.RenderFlow(), stage = new nr.RenderStage(), data = new nr.PipelineSceneData();"
         "var dv = new nr.DebugView(), pass = new nr.RenderPass(), manager = new nr.GlobalDSManager();");
    struct Case {
        const char *call;
        // Most calls give the general argument error; the list assignment reports the element's
        // position instead.
        const char *line; // what the log shows
    };
    constexpr const char *kRefused = "Error processing arguments";
    const Case cases[] = {
        {"flow.activate(dv)", kRefused},
        {"flow.render(stage)", kRefused},
        {"flow.initialize(dv)", kRefused},
        {"stage.activate(data, flow)", kRefused},
        {"stage.activate(null, dv)", kRefused},
        {"data.addRenderObject({depth: 1, model: flow})", kRefused},
        {"data.addValidPunctualLight(stage)", kRefused},
        // A list keeps going past an element of another class, which stays empty.
        {"data.validPunctualLights = [stage]", "vector qz::scene::Light convert error at 0"},
        {"data.setShadowFramebuffer(dv, null)", kRefused},
        {"pass.subModel = flow", kRefused},
        {"manager.activate(stage)", kRefused},
        {"manager.bindBuffer(0, dv)", kRefused},
        {"manager.getOrCreateDescriptorSet(flow)", kRefused},
        {"new nr.ShadowStage().setUsage(flow, null, null)", kRefused},
        {"new nr.ShadowStage().setUsage(null, stage, null, 1)", kRefused},
        {"new nr.ShadowStage().clearFramebuffer(dv)", kRefused},
        {"new nr.ReflectionProbeStage().setUsage(dv, null)", kRefused},
        {"new nr.ForwardStage().activate(null, dv)", kRefused},
        {"new nr.ShadowTransformInfo(0).createMatrix(new ns.Frustum(), stage, 1, false)", kRefused},
        {"new nr.ShadowTransformInfo(0).copyToValidFrustum(dv)", kRefused},
        {"new nr.InternalBindingInst().texture = dv", kRefused},
        {"data.skinMaterialModel = stage", kRefused},
    };
    for (const Case &c : cases) {
        // A new capture for each call, so that a line left by an earlier one cannot satisfy the
        // check.
        setest::LogCapture log;
        // Some calls might throw as well as log. The script catches that, and the check rests on
        // the log alone.
        eval(std::string("try { ") + c.call + "; } catch (e) {}");
        EXPECT_NE(log.take().find(c.line), std::string::npos) << c.call;
    }
    // The one entry comes from the list assignment, whose bad element left an empty slot. The
    // refused addValidPunctualLight added nothing, or the length would be 2.
    EXPECT_TRUE(truth("var l = data.validPunctualLights; l.length === 1 && l[0] === null"));
    eval("data.clearValidPunctualLights();");
    auto *data = native<qz::pipeline::PipelineSceneData>("data");
    ASSERT_NE(data, nullptr);
    // The refused render object was not added with an empty model in its place; the whole call was
    // dropped.
    EXPECT_TRUE(data->getRenderObjects().empty());
    EXPECT_TRUE(data->getValidPunctualLights().empty());
    // A manager never activated on a device has nothing to bind to and makes no sets.
    EXPECT_TRUE(truth("manager.activate(null); manager.bindBuffer(3, null); manager.update();"
                      "manager.getOrCreateDescriptorSet(null) === null && manager.getDescriptorSetLayout() === null"));
    // A null light passes the class test, unlike a stage, and is appended as an empty entry.
    EXPECT_TRUE(truth("data.addValidPunctualLight(null); var l = data.validPunctualLights; l.length === 1 && l[0] === null"));
}

// The scene data's settings objects live inside it: their script objects keep the scene data's alive.
TEST_F(PipelineUnit, ViewsKeepTheSceneDataTheyShowAlive) {
    // Wrappers left by earlier work are collected first, so that the counts below speak only of
    // this test's objects.
    collect();
    ASSERT_EQ(wrappers("PipelineSceneData"), 0);
    // The scene data is a local of a function that has returned, so after the collection only the
    // three views can be keeping it.
    eval("var views = (function () { var d = new nr.PipelineSceneData(); return [d.fog, d.ambient, d.shadows]; })();");
    collect();
    // The count is one because all three views lead back to the same scene data.
    EXPECT_EQ(wrappers("PipelineSceneData"), 1);
    EXPECT_TRUE(truth("views[0] !== null && views[1] !== null && views[2] !== null"));
    eval("views = null;");
    collect();
    EXPECT_EQ(wrappers("PipelineSceneData"), 0);
}

// A script view of the pipeline's descriptor-set manager lets go of it when the pipeline destroys the manager.
TEST_F(PipelineUnit, TheManagerViewLetsGoWhenThePipelineDestroysIt) {
    // The manager belongs to the pipeline, and script holds only a view of it, so its life ends
    // with destroy and not with the collection of the view.
    eval("var fp = new nr.ForwardPipeline(); var manager = fp.globalDSManager;");
    ASSERT_NE(native<qz::pipeline::GlobalDSManager>("manager"), nullptr);
    eval("fp.destroy();");
    // The script object still exists at this point but has no native side any more.
    EXPECT_EQ(native<qz::pipeline::GlobalDSManager>("manager"), nullptr);
    // A call through the detached view gives undefined instead of reaching the destroyed manager.
    EXPECT_TRUE(truth("manager.getLinearSampler() === undefined"));
}

// Shadow objects are stored by the layer and read back as a list, while its matrices and the
// instanced buffer's sort pass are shown as views into the owner. Views have to keep that owner
// alive, which the second half checks for two classes.
TEST_F(PipelineUnit, ShadowLayersKeepTheirObjectsAndShowTheirMatricesAsViews) {
    eval("var layer = new nr.CSMLayerInfo(2); layer.setShadowObjects([{depth: '2.5'}, new nr.RenderObject()]);"
         "layer.addShadowObject({depth: 7});");
    EXPECT_TRUE(truth("layer instanceof nr.ShadowTransformInfo && layer.getLevel() === 2"));
    // Setting the list accepts plain and wrapped records side by side, and adding puts one more at
    // the end: 2.5, then the default 0, then 7.
    EXPECT_TRUE(truth("layer.getShadowObjects().map(function (o) { return o.depth; }).join() === '2.5,0,7'"));
    setest::LogCapture log;
    eval("layer.setShadowObjects(4);");
    EXPECT_NE(log.take().find("[warn] failed to convert to qzstd::vector"), std::string::npos);
    EXPECT_TRUE(truth("layer.getShadowObjects().length === 3")) << "a failed list leaves the objects";
    // Reading the matrix twice gives the same script object, so a view can be compared by
    // identity.
    EXPECT_TRUE(truth("layer.getMatShadowView() === layer.getMatShadowView()"));
    collect();
    // Both owners are locals of the function and only a view of each is returned. After the
    // collection, each count of 1 is owed to its view.
    eval("var views = (function () { var l = new nr.ShadowTransformInfo(1); var b = new nr.InstancedBuffer(null);"
         "  return [l.getMatShadowProj(), b.getSortRender()]; })();");
    collect();
    EXPECT_EQ(wrappers("ShadowTransformInfo"), 1);
    EXPECT_EQ(wrappers("InstancedBuffer"), 1);
    EXPECT_TRUE(truth("views[1].depth === 0 && views[1] instanceof nr.RenderPass"));
    eval("views = null;");
    collect();
    EXPECT_EQ(wrappers("ShadowTransformInfo"), 0);
    EXPECT_EQ(wrappers("InstancedBuffer"), 0);
}

TEST_F(PipelineUnit, InstancedBuffersIgnoreWhatTheyCannotMerge) {
    // A missing sub-model is ignored without an error, whether it comes as null or undefined and
    // with two or three arguments. Setting offset 3 on an empty list makes it four long, with
    // zeros before the 80.
    eval("var buffer = new nr.InstancedBuffer(null); buffer.merge(null, 0); buffer.merge(undefined, 1, null);"
         "buffer.uploadBuffers(null); buffer.setDynamicOffset(3, 80);");
    EXPECT_TRUE(truth("!buffer.hasPendingModels() && buffer.dynamicOffsets().join() === '0,0,0,80' &&"
                      "buffer.getPass() === null"));
    setest::LogCapture log;
    // An object of another class is an argument error, not something to ignore like null.
    eval("buffer.merge(new nr.RenderFlow(), 0);");
    EXPECT_NE(log.take().find("Error processing arguments"), std::string::npos);
    // An index past the local set's bindings would size the list by the index (-1: four billion entries).
    setest::LogCapture refused;
    // The index is read as an unsigned 32-bit number, so -1 becomes 4294967295. Index 16 is the
    // first one past the end.
    eval("buffer.setDynamicOffset(-1, 5); buffer.setDynamicOffset(16, 5);");
    EXPECT_NE(refused.take().find("dynamic offset index 4294967295 refused"), std::string::npos);
    // Neither refused index changed the list, and 15, the highest index accepted, makes it 16
    // long.
    EXPECT_TRUE(truth("buffer.dynamicOffsets().join() === '0,0,0,80' && (buffer.setDynamicOffset(15, 1),"
                      "buffer.dynamicOffsets().length === 16)"));
}

// The scene data lists lights by plain pointer: it keeps the script object of every light it lists alive.
TEST_F(PipelineUnit, ListedLightsStayAliveWithTheSceneData) {
    // The counts of lights below are absolute, so leftovers have to go first.
    collect();
    ASSERT_EQ(wrappers("Light"), 0);
    // The light class is looked up under jsb.scene and then under jsb, whichever exists. Four
    // lights are made: one added, two assigned as a new list, and one that is never listed.
    eval("var L = (jsb.scene && jsb.scene.Light) || jsb.Light; var data = new nr.PipelineSceneData();"
         "(function () { data.addValidPunctualLight(new L()); data.validPunctualLights = [new L(), new L()];"
         "  new L(); })();");
    collect();
    // The light added first and the two assigned make three; the fourth, never listed, has been
    // collected.
    EXPECT_EQ(wrappers("Light"), 3);
    auto *data = native<qz::pipeline::PipelineSceneData>("data");
    ASSERT_NE(data, nullptr);
    // Assigning the list replaced the light added before it, so the native list holds two. That
    // first light's script object nevertheless stays held until the scene data goes.
    EXPECT_EQ(data->getValidPunctualLights().size(), 2U);
    eval("data = null;");
    collect();
    // Letting go of the scene data releases all three lights together.
    EXPECT_EQ(wrappers("Light"), 0);
}

TEST_F(PipelineUnit, DebugViewSwitchesModesWithoutAPipeline) {
    eval("var v = new nr.DebugView();");
    // A new view has every composite mode up to 15 on, and that state counts as not enabled:
    // isEnabled tells whether something differs from the defaults.
    EXPECT_TRUE(truth("v.singleMode === 0 && !v.isEnabled() && v.isCompositeModeEnabled(15) &&"
                      "!v.isCompositeModeEnabled(16)"));
    // Turning one mode off makes the view enabled. A mode number as high as 35 is answered with
    // false.
    EXPECT_TRUE(truth("v.enableCompositeMode(3, false); v.isEnabled() && !v.isCompositeModeEnabled(35)"));
    // Switching all modes off clears mode 0 but leaves mode 20, which was turned on by hand and
    // lies outside the standard ones.
    EXPECT_TRUE(truth("v.enableCompositeMode(20, true); v.enableAllCompositeMode(false);"
                      "v.isCompositeModeEnabled(20) && !v.isCompositeModeEnabled(0)"));
    // Reset clears the single mode and also undoes the composite changes made above, since the
    // view is no longer enabled.
    EXPECT_TRUE(truth("v.singleMode = 5; v.reset(); v.singleMode === 0 && !v.isEnabled()"));
}

// There is no form between the two, so a lone transparency flag is refused and not completed with
// defaults.
TEST_F(PipelineUnit, QueueDescriptionsTakeNoneOrThreeArguments) {
    EXPECT_TRUE(truth("var d = new nr.RenderQueueDesc(); !d.isTransparent && d.sortMode === 0 && d.stages.length === 0"));
    EXPECT_TRUE(truth("var e = new nr.RenderQueueDesc(true, 1, ['default']);"
                      "e.isTransparent && e.sortMode === 1 && e.stages.join() === 'default'"));
    setest::LogCapture log;
    // The catch keeps a throwing constructor from ending the script; what matters is the logged
    // line.
    eval("try { new nr.RenderQueueDesc(true); } catch (e) {}");
    EXPECT_NE(log.take().find("Illegal arguments for construction of RenderQueueDesc"), std::string::npos);
}

// The render-pass, texture and framebuffer descriptions: their defaults, attachments read as copies, the
// depth-stencil attachment as a view that keeps its description alive, and the string rules of their names.
TEST_F(PipelineUnit, DescriptionsReadAttachmentsAsCopiesAndTheDepthStencilAsAView) {
    EXPECT_TRUE(truth("var t = new nr.RenderTextureDesc(); t.type === 1 && t.usage === 16 && t.format === 0 &&"
                      "t.width === -1 && t.height === -1 && t.name === ''"));
    // The constructor takes no notice of the 1 and 2 it is given: both sizes stay 0.
    EXPECT_TRUE(truth("var r = new nr.RenderTargetInfo(1, 2); r.width === 0 && r.height === 0"));
    eval("var d = new nr.RenderPassDesc(); d.colorAttachments = [{format: 5}, {}];");
    auto *desc = native<qz::pipeline::RenderPassDesc>("d");
    ASSERT_NE(desc, nullptr);
    // Guards the two indexed reads below.
    ASSERT_EQ(desc->colorAttachments.size(), 2U);
    EXPECT_EQ(desc->colorAttachments[0].format, static_cast<qz::gfx::Format>(5));
    EXPECT_EQ(desc->colorAttachments[1].loadOp, qz::gfx::LoadOp::CLEAR) << "a new attachment has its defaults";
    // Every read of the list builds new element objects as well as a new array.
    EXPECT_TRUE(truth("var a = d.colorAttachments, b = d.colorAttachments; a !== b && a[0] !== b[0] && a[0].format === 5"));
    eval("a[0].format = 9;");
    EXPECT_EQ(desc->colorAttachments[0].format, static_cast<qz::gfx::Format>(5)) << "an element read is a copy";
    // The depth-stencil attachment is a single member, so it is shown by one lasting view, unlike
    // the elements of the colour list, which could move.
    EXPECT_TRUE(truth("d.depthStencilAttachment === d.depthStencilAttachment"));
    // The first assignment copies a partial object into the record. The second goes through the
    // view and writes the native field directly.
    eval("d.depthStencilAttachment = {format: 3}; d.depthStencilAttachment.stencilStoreOp = 1;");
    EXPECT_EQ(desc->depthStencilAttachment.format, static_cast<qz::gfx::Format>(3));
    EXPECT_EQ(desc->depthStencilAttachment.depthLoadOp, qz::gfx::LoadOp::CLEAR) << "only the format was given";
    EXPECT_EQ(desc->depthStencilAttachment.stencilStoreOp, qz::gfx::StoreOp::DISCARD) << "the view reaches the record";
    collect();
    // The global d still holds a description, so the test compares with this count and not with
    // zero.
    const int before = wrappers("RenderPassDesc");
    eval("var ds = (function () { return new nr.RenderPassDesc().depthStencilAttachment; })();");
    collect();
    EXPECT_EQ(wrappers("RenderPassDesc"), before + 1) << "the view keeps its description";
    eval("ds = null;");
    collect();
    EXPECT_EQ(wrappers("RenderPassDesc"), before);

    // Names are converted to text, 12 to '12', and null becomes the empty string instead of an
    // error.
    eval("var f = new nr.FrameBufferDesc(); f.name = 12; f.colorTextures = ['c0', 'c1']; f.depthStencilTexture = null;");
    EXPECT_TRUE(truth("f.name === '12' && f.colorTextures.join() === 'c0,c1' && f.colorTextures !== f.colorTextures &&"
                      "f.depthStencilTexture === '' && f.renderPass === 0"));
    setest::LogCapture log;
    // The two refusals end differently: the name is emptied, while the list keeps its former two
    // entries.
    eval("f.name = {}; f.colorTextures = 5;");
    const std::string out = log.take();
    EXPECT_NE(out.find("Error processing arguments"), std::string::npos);
    EXPECT_NE(out.find("[warn] failed to convert to qzstd::vector"), std::string::npos);
    EXPECT_TRUE(truth("f.name === '' && f.colorTextures.join() === 'c0,c1'")) << "a refused name is emptied";
}

// The nested descriptions can be changed through a view or replaced from a plain object, and both
// ways reach the native record. Buffer, texture and sampler take only gfx objects or null.
TEST_F(PipelineUnit, InternalBindingsShowTheirDescriptionsAsViewsAndTakeOnlyDeviceObjects) {
    eval("var inst = new nr.InternalBindingInst();");
    EXPECT_TRUE(truth("inst instanceof nr.InternalBindingDesc && inst.buffer === null && inst.sampler === null &&"
                      "inst.texture === null && inst.type === 0"));
    eval("inst.type = -1; inst.blockInfo.name = 'QZLocal'; inst.samplerInfo = {binding: 4}; inst.defaultValue = 'white';");
    auto *binding = native<qz::pipeline::InternalBindingInst>("inst");
    ASSERT_NE(binding, nullptr);
    // The type is read back with its sign, as -1 and not as a large unsigned number.
    EXPECT_TRUE(truth("inst.type === -1 && inst.defaultValue === 'white'"));
    EXPECT_EQ(binding->blockInfo.name, "QZLocal") << "the block view reaches the record";
    EXPECT_EQ(binding->samplerInfo.binding, 4U);
    // Tries a flow as buffer, the binding itself as texture and a bare number as sampler. The
    // pointers must still be null afterwards.
    for (const char *assignment : {"inst.buffer = new nr.RenderFlow()", "inst.texture = inst", "inst.sampler = 3"}) {
        setest::LogCapture log;
        eval(std::string(assignment) + ";");
        EXPECT_NE(log.take().find("Error processing arguments"), std::string::npos) << assignment;
    }
    EXPECT_EQ(binding->buffer, nullptr);
    EXPECT_EQ(binding->texture, nullptr);
    // Null and undefined are both accepted and leave the member empty.
    EXPECT_TRUE(truth("inst.buffer = null; inst.texture = undefined; inst.buffer === null && inst.texture === null"));
}

// Each concrete flow and stage hands out its class's one record; a flow given no stages makes its own from them.
// Flows and stages driven from script without an activated pipeline draw nothing.
TEST_F(PipelineUnit, ConcreteFlowsMakeTheirStagesFromTheSharedRecords) {
    qz::pipeline::RenderStageInfo &shared = qz::pipeline::ForwardStage::getInitializeInfo();
    // The record is shared by the whole process, so its priority is saved before script changes
    // it; otherwise later tests would see 5.
    const uint32_t priority = shared.priority;
    EXPECT_TRUE(truth("var info = nr.ForwardStage.getInitializeInfo(); info === nr.ForwardStage.getInitializeInfo()"));
    // The flow is initialised while the record's priority is 5, because it builds its stage from
    // the record at that moment.
    eval("info.priority = 5; var flow = new nr.ForwardFlow(); var made = flow.initialize({});");
    EXPECT_EQ(shared.priority, 5U) << "the record itself was changed";
    // Put back before the next checks. The stage already made keeps its own 5, so the order of
    // these lines does no harm.
    shared.priority = priority;
    EXPECT_TRUE(truth("made === true && flow._stages.length === 1 && flow._stages[0] instanceof nr.ForwardStage &&"
                      "flow._stages[0]._priority === 5 && flow._stages[0] === flow._stages[0]"));
    // Class names and the names in the records are separate columns because they can differ:
    // ReflectionProbeStage calls itself 'ReflectionStage'.
    struct Case {
        const char *flow, *flowName, *stage, *stageName;
    };
    for (const Case &c : {Case{"ForwardFlow", "ForwardFlow", "ForwardStage", "ForwardStage"},
                          Case{"ShadowFlow", "ShadowFlow", "ShadowStage", "ShadowStage"},
                          Case{"ReflectionProbeFlow", "ReflectionProbeFlow", "ReflectionProbeStage", "ReflectionStage"},
                          Case{"MainFlow", "MainFlow", "GbufferStage", "GbufferStage"}}) {
        const std::string flow = std::string("nr.") + c.flow;
        const std::string stage = std::string("nr.") + c.stage;
        EXPECT_TRUE(truth(flow + ".getInitializeInfo().name === '" + c.flowName + "' && " + stage +
                          ".getInitializeInfo().name === '" + c.stageName + "'"))
            << c.flow;
        // A record without stages makes the flow create its own, so slot 0 exists here without
        // script having made a stage.
        EXPECT_TRUE(truth("var f = new " + flow + "(); f.initialize({}); var s = f._stages[0];"
                          "s instanceof " + stage + " && s instanceof nr.RenderStage && f instanceof nr.RenderFlow"))
            << c.flow;
        // Activated without a pipeline, on one without scene data and on one never activated, then rendered and
        // destroyed: nothing is drawn and nothing breaks.
        EXPECT_TRUE(truth("f.activate(null); s.getFlow() === f && (f.render(null), f.activate(new nr.RenderPipeline()),"
                          "f.activate(new nr.ForwardPipeline()), f.render(null), s.destroy(), s.activate(null, f),"
                          "s.render(null), f.destroy(), f._stages.length === 0)"))
            << c.flow;
    }
}

// A shadow stage takes three or four arguments to its usage, and keeps what it was given alive.
TEST_F(PipelineUnit, ShadowStagesKeepTheirTargetsAlive) {
    eval("var stage = new nr.ShadowStage(); stage.setUsage(null, null, null, 3);");
    auto *stage = native<qz::pipeline::ShadowStage>("stage");
    ASSERT_NE(stage, nullptr);
    // The fourth argument is the level.
    EXPECT_EQ(stage->getLevel(), 3U);
    eval("stage.setUsage(null, null, null);");
    EXPECT_EQ(stage->getLevel(), 0U) << "three arguments: level 0";
    // One argument below and one above the two accepted counts.
    for (const char *call : {"stage.setUsage(null, null)", "stage.setUsage(null, null, null, 1, 2)"}) {
        setest::LogCapture log;
        eval(std::string(call) + ";");
        const std::string out = log.take();
        EXPECT_NE(out.find("wrong number of arguments: "), std::string::npos) << call;
        // Since both three and four arguments are valid, the message cannot name a single expected
        // count.
        EXPECT_EQ(out.find("was expecting"), std::string::npos) << "the short form: " << call;
    }
    collect();
    ASSERT_EQ(wrappers("Light"), 0);
    // The light is made inside a function and passed straight to the stage, so nothing else refers
    // to it. Clearing a null framebuffer afterwards must not drop it.
    eval("var L = (jsb.scene && jsb.scene.Light) || jsb.Light;"
         "(function () { stage.setUsage(null, new L(), null, 2); stage.clearFramebuffer(null); })();");
    collect();
    EXPECT_EQ(wrappers("Light"), 1) << "the stage's light stays while the stage lives";
    EXPECT_NE(stage->getLight(), nullptr);
    // Drops the last script reference. After the collection the native pointer of the same name
    // must no longer be used.
    eval("stage = null;");
    collect();
    EXPECT_EQ(wrappers("Light"), 0);
}

// The getters of these frustums and boxes cannot convert their native type, so script only writes
// them and the test reads the results through the native layer.
TEST_F(PipelineUnit, LayerFrustumsAreSetFromScriptAndReadNatively) {
    eval("var layer = new nr.ShadowTransformInfo(0);");
    for (const char *getter : {"getValidFrustum", "getSplitFrustum", "getLightViewFrustum",
                               "getCastLightViewBoundingBox"}) {
        setest::LogCapture log;
        // A failed getter gives undefined and logs the conversion; it does not throw.
        EXPECT_TRUE(truth(std::string("layer.") + getter + "() === undefined")) << getter;
        EXPECT_NE(log.take().find("should not convert qzstd::any"), std::string::npos) << getter;
    }
    auto *layer = native<qz::pipeline::ShadowTransformInfo>("layer");
    ASSERT_NE(layer, nullptr);
    // The vertices get x values from 1 to 8, so the last one can be recognised by its 8.
    eval("var fr = new ns.Frustum(); var v = []; for (var i = 0; i < 8; ++i) v.push(new jsb.Vec3(i + 1, 0, 0));"
         "fr.vertices = v; layer.copyToValidFrustum(fr);");
    EXPECT_EQ(layer->getValidFrustum().vertices[7].x, 8.0F) << "the valid frustum is a copy of the one given";
    // Changes the script's frustum and then has the layer compute its own, so vertex 7 has to lose
    // the copied value.
    eval("fr.vertices[7].x = 0; layer.calculateValidFrustumOrtho(4, 4, 1, 9, new jsb.Mat4());");
    EXPECT_NE(layer->getValidFrustum().vertices[7].x, 8.0F) << "the orthographic frustum replaced the copy";
    // Taken by value, so it keeps the numbers from before the calls that follow.
    const qz::geometry::Frustum split = layer->getLightViewFrustum();
    setest::LogCapture log;
    // The first call has no light and must leave the frustum alone. The second has one argument
    // too few and provides the line looked for next.
    eval("layer.createMatrix(new ns.Frustum(), null, 1024, false); layer.calculateSplitFrustum(1, 2, 3, 4);");
    EXPECT_NE(log.take().find("wrong number of arguments: 4, was expecting 5"), std::string::npos);
    EXPECT_EQ(layer->getLightViewFrustum().vertices[0].x, split.vertices[0].x) << "no light: nothing changes";
    // Without a light nothing was computed above. Now a real perspective frustum, near 1 and far
    // 10, is given together with a directional light.
    eval("var split = new ns.Frustum(); ns.Frustum.createPerspective(split, 0.8, 1, 1, 10, new jsb.Mat4());"
         "layer.createMatrix(split, new jsb.DirectionalLight(), 1024, false);");
    EXPECT_GT(layer->getShadowCameraFar(), 0.0F) << "a light makes the layer's shadow camera";
    // Differs from the copy taken earlier, which shows that the light view was computed this time.
    EXPECT_NE(layer->getLightViewFrustum().vertices[0].x, split.vertices[0].x);
}

// Instance blocks reach script as copies: reading twice gives distinct objects, a copy never changes the buffer,
// and copies stay readable after the buffer's list grows or is emptied.
TEST_F(PipelineUnit, InstanceBlocksAreCopiesThatOutliveTheList) {
    eval("var buffer = new nr.InstancedBuffer(null);");
    auto *buffer = native<qz::pipeline::InstancedBuffer>("buffer");
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(truth("buffer.getInstances().length === 0"));
    // The two blocks differ in every number checked: the first has 4 instances and four bytes of
    // 4, the second 7 instances and seven bytes of 7.
    for (uint32_t count : {4U, 7U}) {
        qz::pipeline::InstancedItem item;
        item.stride = 16;
        item.drawInfo.instanceCount = count;
        item.data.assign(count, static_cast<uint8_t>(count));
        buffer->getInstances().push_back(std::move(item));
    }
    EXPECT_TRUE(truth("var a = buffer.getInstances(), b = buffer.getInstances(); a.length === 2 && a[0] !== b[0] &&"
                      "a[0] instanceof nr.InstancedItem && a[0].drawInfo.instanceCount === 4 &&"
                      "a[1].stride === 16 && a[1].vb === null"));
    // Each copy carries a copy of its block's bytes.
    EXPECT_TRUE(truth("Array.prototype.join.call(new Uint8Array(a[1].data), ',') === '7,7,7,7,7,7,7'"));
    // Changes a plain field, a nested record and the bytes of the copy, which would show a shallow
    // copy at any of these depths.
    eval("a[0].stride = 99; a[0].drawInfo.instanceCount = 1; a[0].data = new Uint8Array([1]);");
    EXPECT_EQ(buffer->getInstances()[0].data, std::vector<uint8_t>(4, 4));
    EXPECT_EQ(buffer->getInstances()[0].stride, 16U);
    EXPECT_EQ(buffer->getInstances()[0].drawInfo.instanceCount, 4U);
    // Adding 64 entries makes the vector reallocate, so a copy that secretly pointed into it would
    // now read freed memory.
    for (int i = 0; i < 64; ++i) buffer->getInstances().emplace_back(); // the list moves
    // Clearing sets the instance counts to 0 but keeps the blocks, so index 0 can still be read.
    // The earlier copy goes on showing 7.
    eval("buffer.clear();");
    EXPECT_TRUE(truth("!buffer.hasPendingModels() && buffer.getInstances()[0].drawInfo.instanceCount === 0 &&"
                      "a[1].drawInfo.instanceCount === 7"));
    // The native list is emptied completely here, in contrast to the script's clear above.
    buffer->getInstances().clear();
    eval("a = null; b = null;");
    collect();
    EXPECT_TRUE(truth("buffer.getInstances().length === 0"));
}

// The two skin models are counted references of the scene data. Each can be given up alone by
// setting null, or both by destroy.
TEST_F(PipelineUnit, SceneDataHoldsItsSkinModelsUntilDestroyed) {
    eval("var data = new nr.PipelineSceneData();");
    EXPECT_TRUE(truth("data.standardSkinModel === null && data.skinMaterialModel === null &&"
                      "data.getGeometryRendererMaterials().length === 0 && data.getGeometryRendererPasses().length === 0 &&"
                      "data.getGeometryRendererShaders().length === 0"));
    // The models are made in a function that returns at once, so after the collection only the
    // scene data holds them.
    eval("(function () { data.standardSkinModel = new jsb.Model(); data.skinMaterialModel = new jsb.Model(); })();");
    collect();
    auto *data = native<qz::pipeline::PipelineSceneData>("data");
    ASSERT_NE(data, nullptr);
    // Stops here if the model has gone, as the checks below rely on it.
    ASSERT_NE(data->getStandardSkinModel(), nullptr) << "the models are held while only the scene data has them";
    EXPECT_TRUE(truth("data.standardSkinModel instanceof jsb.Model && data.standardSkinModel !== data.skinMaterialModel"));
    setest::LogCapture log;
    eval("data.standardSkinModel = new nr.RenderFlow();");
    EXPECT_NE(log.take().find("Error processing arguments"), std::string::npos);
    EXPECT_NE(data->getStandardSkinModel(), nullptr) << "a refused model keeps the one held";
    // One model is released by null and the other by destroy. The scene data can still be read
    // from script afterwards and shows null for both.
    eval("data.skinMaterialModel = null; data.destroy();");
    EXPECT_TRUE(truth("data.standardSkinModel === null && data.skinMaterialModel === null"));
}

} // namespace
