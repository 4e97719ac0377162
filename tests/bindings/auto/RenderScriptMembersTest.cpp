// Members of the custom pipeline's script classes read back natively: the four pair lists of the copy, resolve,
// move and upload passes as the converters fill them, the pipeline runtime's macros and accessors, and what the
// compute builders put into the frame's graph, and the clear colours and lights of plain objects.
#include <gtest/gtest.h>

#include <boost/container/pmr/unsynchronized_pool_resource.hpp>
#include <memory>
#include <string>
#include <vector>

#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_pipeline_auto.h"
#include "bindings/auto/jsb_render_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/auto/RenderScriptFixture.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Camera.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"

namespace {

using qz::render::kNullId;
using qz::render::PmrString;

// Copies by pointer and length rather than up to a terminator, so a name on any memory resource
// compares as an ordinary string, even one holding a zero character.
std::string textOf(const PmrString &s) { return {s.data(), s.size()}; }

// Starts each test with the pipeline installed on the root and a setup already open on the script
// global `p`. The tests add passes from script, then read the graph natively while that setup is
// still open, so vertex indices simply follow the order of the script calls.
class RenderScriptMembers : public qz::test::RenderScriptTest {
protected:
    // The base set-up comes first, since install() evaluates script that uses `device` and
    // `layoutBytes` and then asks the root for its pipeline. The factory hands script the pipeline
    // the root already has, so `p` and `native` are the same object.
    void SetUp() override {
        RenderScriptTest::SetUp();
        native = install();
        ASSERT_NE(native, nullptr);
        eval("var p = render.Factory.createPipeline(); p.beginSetup();");
    }
    // A reference into the pipeline, not a copy: passes added later in the same setup show through
    // it. It must not be used once the root has deleted the pipeline.
    qz::render::RenderGraph &graph() const { return native->renderGraph; }

    // Not owned: the root owns the installed pipeline, so this pointer dangles after root.reset().
    qz::render::NativePipeline *native = nullptr;
};

// An empty object gives every default; null and undefined count as absent; counters are truncated (2.9 -> 2) and
// kept modulo 2^32 (-1 -> 0xFFFFFFFF); a number where a pair should be is reported and left at the defaults.
TEST_F(RenderScriptMembers, PairListsTakeDefaultsTruncatedCountersAndNullAsAbsent) {
    // Each list pairs an empty object at index 0, for the defaults, with a filled one at index 1,
    // for the conversions. The four calls become vertices 0 to 3 in this order.
    eval(R"(
        p.addCopyPass([{}, { source: 'a', target: 'b', mipLevels: 2.9, numSlices: -1, sourceMostDetailedMip: null,
                             sourceFirstSlice: undefined, sourcePlaneSlice: 1, targetMostDetailedMip: 3,
                             targetFirstSlice: 4.5, targetPlaneSlice: 5 }]);
        p.addResolvePass([{}, { source: 'ms', target: 'rs', resolveFlags: 3, mode: 2.9, mode1: null }]);
        p.addMovePass([{}, { source: 's', target: 't', mipLevels: -1, numSlices: 2.9, targetMostDetailedMip: 1,
                             targetFirstSlice: null, targetPlaneSlice: 2 }]);
        p.addUploadPass([{}, { source: new Uint8Array([1, 2, 3]), target: 'u', mipLevels: 2.9, numSlices: -1,
                               targetMostDetailedMip: 7, targetFirstSlice: undefined, targetPlaneSlice: 1 }]);
    )");
    const qz::render::RenderGraph &g = graph();
    // Fatal on a mismatch, because the reads below index vertices 0 to 3 directly.
    ASSERT_EQ(g.numVertices(), 4U);
    EXPECT_EQ(g.sortedVertices.size(), 4U);
    // Copy and upload passes share kind 6. Both are read back through CopyPassTag, one by its
    // copyPairs and the other by its uploadPairs.
    EXPECT_EQ(g.kindOf(0), 6U);
    EXPECT_EQ(g.kindOf(1), 5U);
    EXPECT_EQ(g.kindOf(2), 7U);
    EXPECT_EQ(g.kindOf(3), 6U);

    const auto &copies = get(qz::render::CopyPassTag{}, 0, g).copyPairs;
    ASSERT_EQ(copies.size(), 2U);
    EXPECT_TRUE(copies[0].source.empty() && copies[0].target.empty());
    // The two counts default to all ones, while the slice and plane fields checked below default
    // to 0.
    EXPECT_EQ(copies[0].mipLevels, 0xFFFFFFFFU);
    EXPECT_EQ(copies[0].numSlices, 0xFFFFFFFFU);
    EXPECT_EQ(copies[0].sourcePlaneSlice + copies[0].targetFirstSlice + copies[0].targetPlaneSlice, 0U);
    const qz::render::CopyPair &c = copies[1];
    EXPECT_EQ(textOf(c.source), "a");
    EXPECT_EQ(textOf(c.target), "b");
    // Gathered in declaration order, so one comparison covers the record and a failure prints the
    // whole row. Traced: 2.9 gives 2, -1 gives 0xFFFFFFFF, the null mip and undefined slice stay
    // 0, then 1 and 3 pass through, 4.5 gives 4, and 5 stays.
    const std::vector<uint32_t> copyCounters{c.mipLevels,        c.numSlices,           c.sourceMostDetailedMip,
                                             c.sourceFirstSlice, c.sourcePlaneSlice,    c.targetMostDetailedMip,
                                             c.targetFirstSlice, c.targetPlaneSlice};
    EXPECT_EQ(copyCounters, std::vector<uint32_t>({2, 0xFFFFFFFFU, 0, 0, 1, 3, 4, 5}));

    const auto &resolves = get(qz::render::ResolvePassTag{}, 1, g).resolvePairs;
    ASSERT_EQ(resolves.size(), 2U);
    EXPECT_EQ(resolves[0].resolveFlags, 0U);
    // Both modes default to 1, unlike resolveFlags, which makes them the fields that can tell an
    // absent value from a zero.
    EXPECT_EQ(resolves[0].mode, 1U);
    EXPECT_EQ(resolves[0].mode1, 1U);
    EXPECT_EQ(textOf(resolves[1].source), "ms");
    EXPECT_EQ(textOf(resolves[1].target), "rs");
    EXPECT_EQ(resolves[1].resolveFlags, 3U);
    EXPECT_EQ(resolves[1].mode, 2U);
    // The script passed null here. A null converted as a number would give 0; the 1 shows that the
    // default was kept.
    EXPECT_EQ(resolves[1].mode1, 1U);

    const auto &moves = get(qz::render::MovePassTag{}, 2, g).movePairs;
    ASSERT_EQ(moves.size(), 2U);
    EXPECT_EQ(moves[0].mipLevels, 0xFFFFFFFFU);
    const qz::render::MovePair &m = moves[1];
    // Joining the names checks both at once, and their order: a swap would read "ts".
    EXPECT_EQ(textOf(m.source) + textOf(m.target), "st");
    // Traced: -1 wraps to 0xFFFFFFFF, 2.9 gives 2, 1 stays, the null slice keeps its default 0,
    // and 2 stays. The wrapped mip count equals the default, so numSlices is the count that proves
    // a conversion took place.
    EXPECT_EQ(std::vector<uint32_t>({m.mipLevels, m.numSlices, m.targetMostDetailedMip, m.targetFirstSlice,
                                     m.targetPlaneSlice}),
              std::vector<uint32_t>({0xFFFFFFFFU, 2, 1, 0, 2}));

    const auto &uploads = get(qz::render::CopyPassTag{}, 3, g).uploadPairs;
    ASSERT_EQ(uploads.size(), 2U);
    EXPECT_TRUE(uploads[0].source.empty());
    EXPECT_EQ(uploads[0].numSlices, 0xFFFFFFFFU);
    const qz::render::UploadPair &u = uploads[1];
    // An upload's source is the bytes themselves, not a resource name, so the record holds the
    // contents of the typed array.
    EXPECT_EQ(u.source, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(textOf(u.target), "u");
    // Traced: 2.9 gives 2, -1 wraps to 0xFFFFFFFF, 7 stays, the undefined slice keeps 0, and 1
    // stays.
    EXPECT_EQ(std::vector<uint32_t>({u.mipLevels, u.numSlices, u.targetMostDetailedMip, u.targetFirstSlice,
                                     u.targetPlaneSlice}),
              std::vector<uint32_t>({2, 0xFFFFFFFFU, 7, 0, 1}));

    // A number in place of a pair: the source line and the record's message, the element's index, and the pass
    // is added all the same with that element at its defaults.
    struct Refusal {
        // The method of `p`, spliced into the script source below.
        const char *call;
        // The line the record's own converter logs; its leading space is part of the text searched
        // for.
        const char *message;
    };
    // The order matters: these calls append vertices 4 to 7 as copy, resolve, move and upload, and
    // the checks after the loop rely on it.
    for (const Refusal &r : {Refusal{"addCopyPass", " Convert parameter to CopyPair failed !"},
                             Refusal{"addResolvePass", " Convert parameter to ResolvePair failed !"},
                             Refusal{"addMovePass", " Convert parameter to MovePair failed !"},
                             Refusal{"addUploadPass", " Convert parameter to UploadPair failed !"}}) {
        // The script's try keeps a thrown error from ending the evaluation, so the outcome is
        // judged by the log alone. The bad element stands second, hence the zero-based index 1 in
        // the expected message.
        const std::string log = qz::gfx::test::captureLog(
            [&] { eval(std::string("try { p.") + r.call + "([{}, 5]); } catch (e) {}"); });
        EXPECT_NE(log.find("File bindings/auto/RenderCommonJsb: Line: "), std::string::npos) << log;
        EXPECT_NE(log.find("Function: sevalue_to_native"), std::string::npos) << log;
        EXPECT_NE(log.find(r.message), std::string::npos) << r.call << log;
        EXPECT_NE(log.find("convert error at 1"), std::string::npos) << r.call << log;
    }
    // Four passes from before plus one for each refused list. `g` still refers to the same graph,
    // as no new setup began in between.
    ASSERT_EQ(g.numVertices(), 8U);
    const auto &failedCopy = get(qz::render::CopyPassTag{}, 4, g).copyPairs;
    // The refused element keeps its place in the list; it is not dropped, so the list is still as
    // long as the script's array.
    ASSERT_EQ(failedCopy.size(), 2U);
    EXPECT_EQ(failedCopy[1].mipLevels, 0xFFFFFFFFU);
    EXPECT_TRUE(failedCopy[1].source.empty());
    // at() throws if the list is too short, where operator[] would read past its end.
    EXPECT_EQ(get(qz::render::ResolvePassTag{}, 5, g).resolvePairs.at(1).mode, 1U);
}

// The member-wise constructor: every field in order, the names moved onto the record's resource.
TEST(CopyPairRecord, TheMemberwiseConstructorSetsEveryFieldAndTakesTheNamesOver) {
    // Declared before the strings and the record, so it is destroyed after them and can still take
    // their memory back.
    boost::container::pmr::unsynchronized_pool_resource pool;
    // Long enough not to fit in the string's inline buffer. A short name would live inside the
    // string object, and its address would change on a move even when nothing was copied.
    const std::string longName(64, 's');
    PmrString source(longName.c_str(), &pool);
    PmrString target("target", &pool);
    // Taken before the move, since `source` has unspecified contents afterwards.
    const char *storage = source.data();
    // The counters run from 2 to 9 without a repeat, so two fields set in the wrong order would
    // show in the comparison below.
    const qz::render::CopyPair c(std::move(source), std::move(target), 2, 3, 4, 5, 6, 7, 8, 9, &pool);
    EXPECT_EQ(textOf(c.source), longName);
    EXPECT_EQ(c.source.data(), storage) << "same resource: the storage is handed over";
    EXPECT_EQ(textOf(c.target), "target");
    EXPECT_EQ(std::vector<uint32_t>({c.mipLevels, c.numSlices, c.sourceMostDetailedMip, c.sourceFirstSlice,
                                     c.sourcePlaneSlice, c.targetMostDetailedMip, c.targetFirstSlice,
                                     c.targetPlaneSlice}),
              std::vector<uint32_t>({2, 3, 4, 5, 6, 7, 8, 9}));
    // Memory can only go back to the resource it came from, so storage from this pool cannot be
    // handed to a record living on the other one.
    boost::container::pmr::unsynchronized_pool_resource other;
    PmrString elsewhere(longName.c_str(), &other);
    const qz::render::CopyPair d(std::move(elsewhere), PmrString(&other), 1, 1, 0, 0, 0, 0, 0, 0, &pool);
    EXPECT_EQ(textOf(d.source), longName);
    EXPECT_EQ(d.source.get_allocator().resource(), &pool) << "another resource: the text is copied onto the record's";
}

// Values are set from script and read back by script and natively, to show that both sides see one
// store. The single-object accessors are then checked for what they return and whether it stays
// the same object.
TEST_F(RenderScriptMembers, TheRuntimeShowsItsMacrosAndObjects) {
    // Each read of `macros` builds a new object, so two reads are never identical even with equal
    // contents.
    EXPECT_TRUE(truth("var a = p.macros, b = p.macros; a !== b"));
    // setMacroBool takes more than booleans: 0 and null are stored as false, 2 as true.
    eval("p.setMacroInt('A', 3); p.setMacroBool('B', 0); p.setMacroBool('C', 2); p.setMacroBool('D', null);"
         "p.setMacroString('E', 'text');");
    EXPECT_TRUE(truth("p.macros.A === 3 && p.getMacroInt('A') === 3"));
    EXPECT_TRUE(truth("p.macros.B === false && p.macros.C === true && p.macros.D === false"));
    EXPECT_TRUE(truth("p.getMacroString('E') === 'text' && p.macros.E === 'text'"));
    // Asking for a name that was never set gives the zero value of the type asked for, not
    // undefined or an error.
    EXPECT_TRUE(truth("p.getMacroBool('none') === false && p.getMacroInt('none') === 0 && "
                      "p.getMacroString('none') === ''"));
    EXPECT_EQ(native->getMacroInt("A"), 3);
    EXPECT_TRUE(native->getMacroBool("C"));
    EXPECT_TRUE(truth("p.geometryRenderer === undefined"));
    // Identity with the fixture's global shows that a native object already wrapped is given the
    // same script object again.
    EXPECT_TRUE(truth("p.device instanceof gfx.Device && p.device === device"));
    EXPECT_TRUE(truth("p.pipelineSceneData !== null && p.pipelineSceneData === p.pipelineSceneData"));
    EXPECT_TRUE(truth("p.descriptorSetLayout !== null && p.descriptorSet !== null"));
    // The expected length comes from the native list, so the test does not fix how many command
    // buffers a pipeline has.
    EXPECT_TRUE(truth("Array.isArray(p.commandBuffers) && p.commandBuffers.length === " +
                      std::to_string(native->commandBuffers.size())));
    EXPECT_TRUE(truth("typeof p.constantMacros === 'string' && p.constantMacros.length > 0"));
    EXPECT_EQ(eval("p.constantMacros").asString(), native->constantMacros);
    eval("p.shadingScale = 0.5;");
    // 0.5 is exact in both double and float, so plain equality holds after the conversion.
    EXPECT_EQ(native->getShadingScale(), 0.5F);
    eval("p.profiler = null;");
    EXPECT_TRUE(truth("p.profiler === null"));
    // destroy takes no arguments. The surplus one must stop the call before it reaches the native
    // method, which the root's unchanged pipeline confirms below.
    const std::string log =
        qz::gfx::test::captureLog([&] { eval("try { p.destroy(1); } catch (e) {}"); });
    EXPECT_NE(log.find("wrong number of arguments: 1, was expecting 0"), std::string::npos) << log;
    EXPECT_EQ(root->getPipeline(), native) << "not destroyed";
}

TEST_F(RenderScriptMembers, ComputeBuildersPutTheirViewsQueuesAndDispatchesIntoTheGraph) {
    // Uses the short and long forms of the overloads side by side. The vertices come out as the
    // pass at 0, the queues at 1 and 2, and the dispatches at 3 and 4; views and material textures
    // are stored in the pass and add no vertex.
    eval(R"(
        var c = p.addComputePass('default');
        c.addStorageBuffer('particles', 2, 'cs_buffer');
        c.addStorageImage('image', 1, 'cs_image');
        c.addTexture('input', 'cs_input');
        c.addTexture('input2', 'cs_input2', null);
        c.addTexture('ds', 'cs_depth', null, 1);
        c.addMaterialTexture('albedo');
        c.addMaterialTexture('normal', 16);
        c.setCustomShaderStages('particles', 48);
        var q0 = c.addQueue();
        var q1 = c.addQueue('default');
        q0.addDispatch(8, 4, 1);
        q0.addDispatch(2, 3, 4, null, 5);
    )");
    const qz::render::RenderGraph &g = graph();
    ASSERT_GE(g.numVertices(), 5U);
    EXPECT_EQ(g.kindOf(0), 4U);
    const qz::render::ComputePassData &pass = get(qz::render::ComputePassTag{}, 0, g);
    // The explicit reference return type matters: a deduced one would return a copy of the list,
    // and `buffer` below would refer into a destroyed temporary. at() throws for a resource the
    // pass does not hold.
    const auto views = [&](const char *name) -> const qz::render::PmrVector<qz::render::BindingView> & {
        return pass.bindingViews.at(PmrString(name));
    };
    const qz::render::BindingView &buffer = views("particles").at(0);
    EXPECT_EQ(textOf(buffer.name), "cs_buffer");
    EXPECT_EQ(buffer.accessType, 2U);
    EXPECT_EQ(buffer.shaderStageFlags, 48U) << "set by setCustomShaderStages";
    EXPECT_EQ(views("image").at(0).accessType, 1U);
    EXPECT_EQ(views("input").at(0).accessType, 0U) << "textures are read";
    // The plane was left out of this call and reads as 0; the next one passes 1 as its fourth
    // argument.
    EXPECT_EQ(views("input2").at(0).plane, 0U);
    EXPECT_EQ(views("ds").at(0).plane, 1U);
    EXPECT_EQ(pass.materialTextures.at(PmrString("albedo")), 32U) << "the default stages";
    EXPECT_EQ(pass.materialTextures.at(PmrString("normal")), 16U);

    // Both queues under the pass, then the dispatches under the first.
    EXPECT_EQ(g.kindOf(1), 9U);
    EXPECT_EQ(g.parentOf(1), 0U);
    EXPECT_EQ(g.kindOf(2), 9U);
    EXPECT_EQ(g.parentOf(2), 0U);
    // The short form of addDispatch leaves out the material and the pass, which read back as null
    // and 0. The second dispatch gives null and 5 for them.
    const qz::render::DispatchData &first = get(qz::render::DispatchTag{}, 3, g);
    EXPECT_EQ(g.parentOf(3), 1U);
    EXPECT_EQ(std::vector<uint32_t>({first.threadGroupCountX, first.threadGroupCountY, first.threadGroupCountZ,
                                     first.passID}),
              std::vector<uint32_t>({8, 4, 1, 0}));
    EXPECT_EQ(first.material, nullptr);
    const qz::render::DispatchData &second = get(qz::render::DispatchTag{}, 4, g);
    EXPECT_EQ(std::vector<uint32_t>({second.threadGroupCountX, second.threadGroupCountY, second.threadGroupCountZ,
                                     second.passID}),
              std::vector<uint32_t>({2, 3, 4, 5}));

    // Counts the overloads do not have.
    std::string log = qz::gfx::test::captureLog([&] { eval("try { c.addTexture('r'); } catch (e) {}"); });
    EXPECT_NE(log.find("wrong number of arguments: 1"), std::string::npos) << log;
    log = qz::gfx::test::captureLog([&] { eval("try { q0.addDispatch(8, 8); } catch (e) {}"); });
    EXPECT_NE(log.find("wrong number of arguments: 2"), std::string::npos) << log;
    // A dispatch accepted by mistake would have been a sixth vertex.
    EXPECT_EQ(g.numVertices(), 5U);
}

// A pipeline a script made and kept, never installed, goes when the script engine does.
TEST_F(RenderScriptMembers, AnUninstalledPipelineAScriptKeepsGoesWithTheEngine) {
    // Deletes the installed pipeline first. Otherwise the factory would hand out that one again
    // instead of making one that no root owns. `native` must not be used from here on.
    root.reset();
    // Counted after the root is gone, so the installed pipeline is not part of the baseline.
    const size_t before = qz::render::NativePipeline::liveCount();
    EXPECT_TRUE(truth("var kept = render.Factory.createPipeline(); kept instanceof render.Pipeline"));
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before + 1);
    // The global `kept` holds the script object reachable until now, so it is the engine's end,
    // not an earlier collection, that releases the pipeline.
    engine.reset();
    EXPECT_EQ(qz::render::NativePipeline::liveCount(), before);
}

} // namespace

// A render target's clear colour and a scene's light from plain objects, as their records read them: a missing or
// null component keeps 0, text that is a number counts, a colour object of its class is copied, each property is
// read once; text that is no number fails the call with its lines and adds nothing, and a light that is no object
// is refused with its converter's line.
TEST_F(RenderScriptMembers, ClearColoursAndLightsAreReadFromPlainObjectsAsTheRecordsReadThem) {
    qz::IntrusivePtr<qz::scene::Camera> camera = cameraOnWindow(64, 64);
    camera->attachToScene(root->createScene({"scene"}));
    // A fatal failure inside expose() only returns from expose(); this wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(expose("camera", camera.get()));

    struct ColourCase {
        // Script source for the colour, spliced into the call as its last argument.
        const char *colour;
        qz::gfx::Color expected;
    };
    // Components are converted but not clamped: true gives 1, -1 stays negative and 1e3 gives
    // 1000.
    const ColourCase colours[] = {
        {"{ x: 0.25, y: 0.5, z: 0.75, w: 1 }", {0.25F, 0.5F, 0.75F, 1.0F}},
        {"{ y: 0.5 }", {0.0F, 0.5F, 0.0F, 0.0F}},
        {"{ x: null, y: undefined, z: 2, w: '0.5' }", {0.0F, 0.0F, 2.0F, 0.5F}},
        {"{ x: true, y: -1, z: 1e3, w: 0 }", {1.0F, -1.0F, 1000.0F, 0.0F}},
        {"(function () { var c = new gfx.Color(); c.x = 0.1; c.y = 0.2; c.z = 0.3; c.w = 0.4; return c; })()",
         {0.1F, 0.2F, 0.3F, 0.4F}},
    };
    // Only x and w have getters, so a single read of each makes `reads` 2, while y and z are
    // simply missing.
    eval("var reads = 0; var counted = { get x() { ++reads; return 0.5; }, get w() { ++reads; return 1; } };"
         "var pass = p.addRenderPass(64, 64, 'default');");
    std::string targets;
    for (size_t i = 0; i < std::size(colours); ++i) {
        // The quotes are part of the script source; the native lookup further down uses the bare
        // name, such as c0.
        const std::string name = "'c" + std::to_string(i) + "'";
        eval("p.addRenderTarget(" + name + ", 35, 64, 64); pass.addRenderTarget(" + name + ", 1, 0, " +
             colours[i].colour + ");");
    }
    eval("p.addRenderTarget('counted', 35, 64, 64); pass.addRenderTarget('counted', 1, 0, counted);");
    EXPECT_TRUE(truth("reads === 2")) << "each property once";
    const std::string log = qz::gfx::test::captureLog(
        [&] { eval("p.addRenderTarget('bad', 35, 64, 64); pass.addRenderTarget('bad', 1, 0, { x: 'red' });"); });
    // The overload reports its failed argument first, then the dispatcher reports that no overload
    // took the call. The count of 4 is logged although four arguments with a usable colour are
    // accepted.
    for (const char *line : {"Function: js_qz_render_BasicRenderPassBuilder_addRenderTarget__SWIG_0\n",
                             "Error processing arguments", "wrong number of arguments: 4",
                             "Failed to invoke js_qz_render_BasicRenderPassBuilder_addRenderTarget\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }

    const qz::render::RenderPassData &pass = get(qz::render::RasterPassTag{}, 0, graph());
    for (size_t i = 0; i < std::size(colours); ++i) {
        const qz::gfx::Color &c = pass.attachments.at(PmrString(("c" + std::to_string(i)).c_str())).clearColor;
        EXPECT_EQ(std::vector<float>({c.x, c.y, c.z, c.w}),
                  std::vector<float>({colours[i].expected.x, colours[i].expected.y, colours[i].expected.z,
                                      colours[i].expected.w}))
            << colours[i].colour;
    }
    // The getters gave x 0.5 and w 1; the missing y and z stay 0.
    const qz::gfx::Color &counted = pass.attachments.at(PmrString("counted")).clearColor;
    EXPECT_EQ(std::vector<float>({counted.x, counted.y, counted.z, counted.w}),
              std::vector<float>({0.5F, 0.0F, 0.0F, 1.0F}));
    // The pipeline did get a target called 'bad' from the first call; only the pass has no
    // attachment for it.
    EXPECT_EQ(pass.attachments.count(PmrString("bad")), 0U);

    // Lights: the level as a counter (2.9 -> 2), culledByLight by truth, null as absent, the level argument apart.
    struct LightCase {
        const char *call;
        uint32_t level;
        bool culledByLight;
    };
    // -1 wraps to 0xFFFFFFFF. For culledByLight, 1 and true set the flag, but the text 'yes'
    // leaves it false. In the last row the level argument 3 does not reach the light record, whose
    // null level reads as 0.
    const LightCase lights[] = {
        {"q.addSceneOfCamera(camera, {}, 0)", 0, false},
        {"q.addSceneOfCamera(camera, { level: 2.9, culledByLight: 1 }, 0)", 2, true},
        {"q.addSceneOfCamera(camera, { light: null, probe: undefined, level: -1, culledByLight: 'yes' })",
         0xFFFFFFFFU, false},
        {"q.addSceneOfCamera(camera, { culledByLight: true, level: null }, 3)", 0, true},
    };
    eval("var q = pass.addQueue(0, 'default');");
    // Taken once the queue exists, so it is the index the first scene will get: 2, after the pass
    // at 0 and the queue at 1.
    const uint32_t firstScene = graph().numVertices();
    for (const LightCase &c : lights) eval(c.call + std::string(";"));
    const std::string refused = qz::gfx::test::captureLog([&] { eval("q.addSceneOfCamera(camera, 5, 0);"); });
    EXPECT_NE(refused.find(" Convert parameter to LightInfo failed !"), std::string::npos) << refused;
    ASSERT_EQ(graph().numVertices(), firstScene + std::size(lights)) << "the refused light adds no scene";
    for (uint32_t i = 0; i < std::size(lights); ++i) {
        const qz::render::SceneDrawData &scene = get(qz::render::SceneTag{}, firstScene + i, graph());
        EXPECT_EQ(scene.camera, camera.get()) << lights[i].call;
        EXPECT_EQ(scene.light.light, nullptr) << lights[i].call;
        EXPECT_EQ(scene.light.probe, nullptr) << lights[i].call;
        EXPECT_EQ(scene.light.level, lights[i].level) << lights[i].call;
        EXPECT_EQ(scene.light.culledByLight, lights[i].culledByLight) << lights[i].call;
    }
}

// A clear colour and a light are read once a call, by the frame's shape of call (a text, two numbers and a plain
// object; a camera, a light and a level) as by the others (a number as the name, a light without its level), and
// each call adds what its member adds.
TEST_F(RenderScriptMembers, RecordsAreReadOnceWhicheverShapeTheCallHas) {
    qz::IntrusivePtr<qz::scene::Camera> camera = cameraOnWindow(64, 64);
    camera->attachToScene(root->createScene({"scene"}));
    ASSERT_NO_FATAL_FAILURE(expose("camera", camera.get()));
    // Every getter adds to the one counter, so a record read twice would double its count. The
    // targets are created under text names, '7' among them, for the call that passes the number 7.
    eval("var reads = 0;"
         "var colour = { get x() { ++reads; return 0.5; }, get y() { ++reads; return 0.25; },"
         "               get z() { ++reads; return 0; }, get w() { ++reads; return 1; } };"
         "var light = { get level() { ++reads; return 2; }, get culledByLight() { ++reads; return true; } };"
         "var pass = p.addRenderPass(64, 64, 'default');"
         "p.addRenderTarget('a', 35, 64, 64); p.addRenderTarget('7', 35, 64, 64);"
         "var q = pass.addQueue(0, 'default');");
    struct Case {
        const char *call;
        int reads; // one per getter of the record
    };
    // Four reads for a colour's components and two for a light's properties, the same for both
    // shapes of each call.
    const Case cases[] = {
        {"pass.addRenderTarget('a', 1, 0, colour)", 4},
        {"pass.addRenderTarget(7, 1, 0, colour)", 4},
        {"q.addSceneOfCamera(camera, light, 1)", 2},
        {"q.addSceneOfCamera(camera, light)", 2},
    };
    const uint32_t firstScene = graph().numVertices();
    for (const Case &c : cases) {
        // The counter is reset in the same script as the call, so each case counts only its own
        // reads.
        eval(std::string("reads = 0; ") + c.call + ";");
        EXPECT_TRUE(truth("reads === " + std::to_string(c.reads))) << c.call;
    }
    const qz::render::RenderPassData &pass = get(qz::render::RasterPassTag{}, 0, graph());
    // The number 7 given as a name must arrive as the text "7".
    for (const char *name : {"a", "7"}) {
        ASSERT_EQ(pass.attachments.count(PmrString(name)), 1U) << name;
        const qz::gfx::Color &c = pass.attachments.at(PmrString(name)).clearColor;
        EXPECT_EQ(std::vector<float>({c.x, c.y, c.z, c.w}), std::vector<float>({0.5F, 0.25F, 0.0F, 1.0F})) << name;
    }
    // Two of the four calls draw scenes, each adding one vertex; the render target calls add none.
    ASSERT_EQ(graph().numVertices(), firstScene + 2);
    for (uint32_t i = 0; i < 2; ++i) {
        const qz::render::SceneDrawData &scene = get(qz::render::SceneTag{}, firstScene + i, graph());
        EXPECT_EQ(scene.camera, camera.get());
        // The level stays the record's 2 in both scenes, although the first call also passes 1 as
        // its separate level argument.
        EXPECT_EQ(scene.light.level, 2U);
        EXPECT_TRUE(scene.light.culledByLight);
    }
}
