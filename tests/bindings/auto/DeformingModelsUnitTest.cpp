// The deforming models and the morph renderings on a real script engine: kinds and prototype chains, the argument
// rules of the baked model's members, the morph classes without constructors, the instance a rendering hands out,
// and the mesh's morph-rendering accessor.
#include <gtest/gtest.h>

#include <string>

#include "3d/models/BakedSkinningModel.h"
#include "3d/models/MorphRendering.h"
#include "3d/models/SkinningModel.h"
#include "assets/Mesh.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_rows.h"
#include "bindings/manual/jsb_geometry_manual.h"

namespace {

// Runs script snippets in an engine holding the registered bindings and checks the outcome from
// both sides: script expressions through `truth` and `number`, native state by unwrapping a script
// variable with `nativeOf`. Calls that must be refused are judged by the text `logOf` captures.
// Variables declared with `var` in one `eval` are used by later snippets and by `nativeOf`, so the
// statements inside a test depend on their order.
class DeformingModels : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        // Deducing the braced list needs one common type, so a registration function added here
        // must have the same signature as the others. The list is queued in the order written.
        for (auto *callback : {&register_all_nerova, &register_all_geometry, &register_all_geometry_manual,
                               &register_all_assets, &register_all_scene}) {
            engine->queueRegistration(callback);
        }
        // This entry registers no class. It runs as a registration to queue a hook that empties
        // the static class registry after the engine's cleanup; returning true reports success.
        engine->queueRegistration([](se::Object *) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return true;
        });
    }
    // What evaluating `source` wrote to the log.
    std::string logOf(const std::string &source) {
        // The capture has to exist before the evaluation, or the lines written by the call would
        // be missed.
        setest::LogCapture capture;
        eval(source);
        return capture.take();
    }
    // Gives null when the expression is not an object, hence the ASSERT_NE before a result is
    // dereferenced. Name a global variable in the expression: the local value is gone on return,
    // and the variable keeps the script object referenced.
    template <typename T>
    T *nativeOf(const std::string &expression) {
        se::Value v = eval(expression);
        return v.isObject() ? se::nativeOf<T>(v.asObject()) : nullptr;
    }
};

TEST_F(DeformingModels, KindsAndPrototypeChainsFollowTheNativeTree) {
    EXPECT_EQ(number("new jsb.MorphModel().type"), 0);
    EXPECT_EQ(number("new jsb.SkinningModel().type"), 1);
    EXPECT_EQ(number("new jsb.BakedSkinningModel().type"), 2);
    EXPECT_TRUE(truth("new jsb.BakedSkinningModel().isModelImplementedInJS() === false"));
    EXPECT_TRUE(truth("Object.getPrototypeOf(jsb.MorphModel.prototype) === jsb.Model.prototype"));
    EXPECT_TRUE(truth("Object.getPrototypeOf(jsb.SkinningModel.prototype) === jsb.MorphModel.prototype"));
    // The baked model is a sibling of SkinningModel, not a subclass: both hang directly below
    // MorphModel.
    EXPECT_TRUE(truth("Object.getPrototypeOf(jsb.BakedSkinningModel.prototype) === jsb.MorphModel.prototype"));
    EXPECT_TRUE(truth("Object.getPrototypeOf(jsb.StdMorphRendering.prototype) === jsb.MorphRendering.prototype"));
    for (const char *cls : {"MorphModel", "SkinningModel", "BakedSkinningModel", "MorphRendering",
                            "MorphRenderingInstance", "StdMorphRendering"}) {
        EXPECT_TRUE(truth(std::string("jsb.") + cls + ".__isJSB === true")) << cls;
    }
    // A skinning model native code hands to script is a SkinningModel there.
    qz::IntrusivePtr<qz::scene::Model> made(new qz::SkinningModel());
    se::Value wrapped;
    // The pointer's static type is the base Model, so the wrapper has to pick the script class
    // from the object's dynamic type.
    ASSERT_TRUE(jsb::kit::wrap<qz::scene::Model>(made.get(), wrapped));
    engine->globalObject()->writeProperty("made", wrapped);
    EXPECT_TRUE(truth("made instanceof jsb.SkinningModel && made.type === 1"));
}

TEST_F(DeformingModels, TheBakedModelsMembersConvertTheirArgumentsOrRefuseTheCall) {
    eval("var baked = new jsb.BakedSkinningModel(); var frame = new Float32Array(4);");
    // The seven values given would suit the first seven parameters; only `frame` is left out, so
    // the count alone causes the refusal.
    std::string log = logOf("baked.syncDataForJS([], undefined, 0, 0, 0, 0, null)");
    EXPECT_NE(log.find("wrong number of arguments: 7, was expecting 8"), std::string::npos) << log;
    log = logOf("baked.syncDataForJS({}, undefined, 0, 0, 0, 0, null, frame)");
    EXPECT_NE(log.find("[warn] failed to convert to qzstd::vector"), std::string::npos) << log;
    EXPECT_NE(log.find("js_qz_BakedSkinningModel_syncDataForJS"), std::string::npos) << log;
    EXPECT_NE(log.find("Error processing arguments"), std::string::npos) << log;
    // Undefined in this place means no box and is accepted further down, whereas 5 is neither a
    // box nor undefined.
    log = logOf("baked.syncDataForJS([], 5, 0, 0, 0, 0, null, frame)");
    EXPECT_NE(log.find("Error processing arguments"), std::string::npos) << "a number is no box: " << log;

    // The corners -1 and 1 give a bounding shape centred on the origin, so the centre (0, 1, 0)
    // read below can only come from the box passed to the sync.
    eval("baked.createBoundingShape({x: -1, y: -1, z: -1}, {x: 1, y: 1, z: 1});"
         "baked.syncDataForJS([null, {center: {x: 3, y: 0, z: 0}, halfExtents: {x: 1, y: 2, z: 3}}],"
         "                    {center: {x: 0, y: 1, z: 0}, halfExtents: {x: 4, y: 4, z: 4}}, 1, 2, 3, 4, null, frame);");
    auto *native = nativeOf<qz::BakedSkinningModel>("baked");
    ASSERT_NE(native, nullptr);
    const auto &bounds = native->getJointMedium().boundsInfo;
    ASSERT_EQ(bounds.size(), 2U);
    // A null entry becomes an empty optional instead of being dropped, so the box after it keeps
    // index 1.
    EXPECT_FALSE(bounds[0].has_value());
    ASSERT_TRUE(bounds[1].has_value());
    EXPECT_EQ(bounds[1]->halfExtents, qz::Vec3(1, 2, 3));
    EXPECT_EQ(native->getModelBounds()->center, qz::Vec3(0, 1, 0));
    EXPECT_TRUE(truth("baked.updateModelBounds(undefined) === undefined"));
    EXPECT_EQ(native->getModelBounds()->center, qz::Vec3(0, 1, 0)) << "undefined changes nothing";

    // The animation memory is script's: the frame the model reads is the one script writes.
    eval("var dirty = new Uint8Array(1); baked.syncAnimInfoForJS(null, frame, dirty); frame[0] = 2.5;");
    ASSERT_NE(native->getJointMedium().animInfo.curFrame, nullptr);
    // Script writes 2.5 after the sync call; a copy taken during the call would still hold the
    // array's initial 0.
    EXPECT_EQ(*native->getJointMedium().animInfo.curFrame, 2.5F);
    // Four floats of 4 bytes each make 16.
    EXPECT_EQ(native->getJointMedium().animInfo.frameDataBytes, 16U);
    // Undefined acts differently here than in `updateModelBounds`: there the bounds stay, here
    // they are released. The empty array likewise replaces the two joint entries.
    eval("baked.syncDataForJS([], undefined, 0, 0, 0, 0, null, frame)");
    EXPECT_TRUE(truth("baked.modelBounds === null")) << "no model bound releases the model bounds";
    EXPECT_TRUE(native->getJointMedium().boundsInfo.empty());
}

TEST_F(DeformingModels, MorphRenderingsHandOutInstancesAndMeshesHoldThem) {
    // The interfaces have no constructor: `new` gives an object without native object, whose members do nothing.
    EXPECT_TRUE(truth("var bare = new jsb.MorphRenderingInstance(); bare.requiredPatches(0) === undefined"));
    EXPECT_TRUE(truth("new jsb.MorphRendering().createInstance() === undefined"));
    std::string log = logOf("new jsb.StdMorphRendering(new jsb.Mesh())");
    EXPECT_NE(log.find("wrong number of arguments: 1, was expecting 2"), std::string::npos) << log;

    eval("var mesh = new jsb.Mesh(); var rendering = new jsb.StdMorphRendering(mesh, null);"
         "var instance = rendering.createInstance();");
    EXPECT_TRUE(truth("instance instanceof jsb.MorphRenderingInstance && instance !== rendering.createInstance()"));
    // With no morph data the list is empty, yet still an array, unlike the undefined a bare
    // instance gives. Each of the two calls builds its own array.
    EXPECT_TRUE(truth("var a = instance.requiredPatches(0), b = instance.requiredPatches(0);"
                      "Array.isArray(a) && a.length === 0 && a !== b"));
    log = logOf("instance.destroy(1)");
    EXPECT_NE(log.find("wrong number of arguments: 1, was expecting 0"), std::string::npos) << log;
    EXPECT_TRUE(truth("instance.setWeights(4, [1, 2]) === undefined"));

    EXPECT_TRUE(truth("mesh.morphRendering === null"));
    eval("mesh.morphRendering = rendering;");
    auto *mesh = nativeOf<qz::Mesh>("mesh");
    ASSERT_NE(mesh, nullptr);
    // Comparing addresses shows that the mesh holds the very object script assigned, not a copy.
    EXPECT_EQ(mesh->getMorphRendering(), nativeOf<qz::MorphRendering>("rendering"));
    EXPECT_TRUE(truth("mesh.morphRendering = null; mesh.morphRendering === rendering")) << "null changes nothing";
    eval("var model = new jsb.MorphModel(); model.setMorphRendering(instance);");
    // Other patches may be returned; only names containing MORPH are ruled out.
    EXPECT_TRUE(truth("model.getMacroPatches(0).every(function (p) { return p.name.indexOf('MORPH') < 0; })"))
        << "a mesh without morph data asks for no morph patch";
}

} // namespace
