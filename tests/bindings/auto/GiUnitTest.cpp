// The light-probe unit on a real script engine, with a stand-in node class (the scene's own node class is another
// unit's): its totals, probe groups and their update forms, and what the settings and the views keep alive
// under forced collection.
#include <gtest/gtest.h>

#include <string>

#include "bindings/auto/jsb_gi_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/manual/jsb_nerova_values.h"
#include "gi/LightProbe.h"
#include "scene/Node.h"

namespace {

// It has to be a constant with static storage, because the class table below stores its address in
// a constant expression.
constexpr jsb::kit::Row kNodeNew = JSB_NEW_ANY(qz::Node);
constexpr jsb::kit::ClassDef kNodeClasses[] = {jsb::kit::classOf<qz::Node>("Node", "Node", &kNodeNew)};
// `constinit` has the unit ready before any code runs, so no other static initialiser can meet it
// half built, yet it stays writable for `registerAll`.
constinit jsb::kit::Unit g_nodeUnit{"tests/bindings/auto/GiUnitTest.cpp", "jsb", "qz", kNodeClasses};

class GiUnit : public setest::EngineTest {
protected:
    // The order matters: the second step reads the global `jsb` left by an earlier one and answers
    // false if it is absent. The value classes, such as Vec3, are queued ahead of the light-probe
    // unit, whose tests pass them in.
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration([](se::Object *global) {
            se::Value jsb;
            return global->readProperty("jsb", &jsb) && jsb.isObject() && jsb::registerValueBindings(jsb.asObject());
        });
        engine->queueRegistration(register_all_gi);
        engine->queueRegistration([](se::Object *global) {
            // The class registry is reached through static calls and not through an engine.
            // Clearing it after clean-up keeps the next engine from finding classes that belonged
            // to this one.
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return g_nodeUnit.registerAll(global);
        });
    }
};

TEST_F(GiUnit, RegistersItsSevenClassesWithTheirMembers) {
    const jsb::kit::Unit &unit = jsb::giUnit();
    EXPECT_EQ(unit.classCount(), 7U);
    // One term for each of the seven classes, 78 together. A member added or removed changes its
    // class's term.
    EXPECT_EQ(unit.memberCount(), 3U + 3U + 13U + 1U + 11U + 20U + 27U);
    for (const char *name :
         {"Vertex", "CircumSphere", "Tetrahedron", "Delaunay", "LightProbesData", "LightProbes", "LightProbeInfo"}) {
        EXPECT_NE(unit.classNamed(name), nullptr) << name;
        EXPECT_TRUE(truth(std::string("jsb.") + name + ".__isJSB === true")) << name;
    }
    EXPECT_NE(se::ClassRegistry::get<qz::gi::LightProbeInfo>(), nullptr);
}

TEST_F(GiUnit, ProbeGroupsAddOnceAndUpdateWithOrWithoutTetrahedra) {
    eval("var info = new jsb.LightProbeInfo(), a = new jsb.Node(), b = new jsb.Node();"
         "function v(x, y, z) { return new jsb.Vec3(x, y, z); }");
    // `isUniqueNode` is true for exactly one node: false with none, true after `a`, still true
    // after `a` is refused a second time, and false once `b` joins.
    EXPECT_TRUE(truth("!info.isUniqueNode() && info.addNode(a) === true && info.addNode(a) === false"));
    EXPECT_TRUE(truth("info.isUniqueNode() && info.addNode(b) && !info.isUniqueNode()"));
    // Without scene hooks the groups sit at their offsets from the origin.
    eval("info.syncData(a, [v(0, 0, 0), v(1, 0, 0)]); info.syncData(b, [v(0, 1, 0), v(0, 0, 1)]);"
         "info.syncData(new jsb.Node(), [v(5, 5, 5)]); info.update();");
    // The two groups give 2 + 2 = 4 probes. The point at 5, 5, 5 belongs to a node that was never
    // added, so it does not count.
    EXPECT_TRUE(truth("info.data.probes.length === 4 && info.data.tetrahedrons.length === 5"));
    eval("info.syncData(b, [v(0, 3, 0), v(0, 0, 3)]); info.update(undefined);");
    // The first build has the corners (0,0,0), (1,0,0), (0,1,0) and (0,0,1); their sphere is
    // centred at 0.5, 0.5, 0.5 with squared radius 3 × 0.25 = 0.75. Finding 0.75 while the last
    // probe already has z = 3 shows that the positions moved and the old tetrahedra stayed.
    EXPECT_TRUE(truth("var d = info.data; d.probes.length === 4 && d.tetrahedrons.length === 5 &&"
                      "new Float32Array(d.probes[3].position.underlyingData())[2] === 3 &&"
                      "d.tetrahedrons.some(function (t) { return Math.abs(t.sphere.radiusSquared - 0.75) < 1e-5; })"))
        << "update(undefined) moves the probes and keeps the tetrahedra";
    eval("info.update(false); info.update(true);");
    // With the moved corners the centre is 0.5, 1.5, 1.5 and the squared radius 0.25 + 2.25 + 2.25
    // = 4.75, so no sphere near 0.75 may remain.
    EXPECT_TRUE(truth("info.data.tetrahedrons.every(function (t) { return Math.abs(t.sphere.radiusSquared - 0.75) > 1e-3; })"))
        << "update(true) rebuilds them";
    EXPECT_TRUE(truth("info.removeNode(a) === true && info.removeNode(a) === false && info.isUniqueNode()"));
    // Only the two probes of `b` are left. The data ends up empty, with a probe count of 0 and not
    // 2.
    eval("info.update();");
    EXPECT_TRUE(truth("info.data.empty() && info.data.probes.length === 0")) << "two probes are too few";
}

// The info remembers its nodes and resource by plain pointer: their script objects live as long as the info's,
// and a removed node's goes.
TEST_F(GiUnit, SettingsKeepWhatTheyRememberAlive) {
    collect();
    // The later counts are absolute, so the test must start from none.
    ASSERT_EQ(wrappers("Node"), 0);
    // The function keeps its objects out of any script variable once it returns. Of three nodes
    // two are added, and of two `LightProbes` one is activated, so the collection must leave 2 and
    // 1.
    eval("var info = new jsb.LightProbeInfo();"
         "(function () { info.addNode(new jsb.Node()); info.addNode(new jsb.Node()); new jsb.Node();"
         "  info.activate(null, new jsb.LightProbes()); new jsb.LightProbes(); })();");
    collect();
    EXPECT_EQ(wrappers("Node"), 2);
    EXPECT_EQ(wrappers("LightProbes"), 1);
    // Set after `activate`, so the values have to reach the remembered resource as well; the
    // native checks below compare both sides.
    eval("info.giScale = 3; info.data = new jsb.LightProbesData(); info.update();");
    auto *info = se::nativeOf<qz::gi::LightProbeInfo>(eval("info").asObject());
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->_resource, nullptr);
    EXPECT_EQ(info->_resource->_giScale, 3.0F);
    EXPECT_EQ(info->_resource->_data.get(), info->_data.get());
    ASSERT_EQ(info->_nodes.size(), 2U);
    // The node being removed is found through the info's list.
    se::Object *first = se::NativePtrToSeObjectMap::findAll(info->_nodes[0].node).first->second;
    // The node has no script variable, so its object is handed over through a global. `first` is
    // set to null right after the removal, or the global itself would keep the node alive.
    engine->globalObject()->writeProperty("first", se::Value(first));
    eval("info.removeNode(first); first = null;");
    collect();
    EXPECT_EQ(wrappers("Node"), 1);
    // The info was the last holder, so the remaining node and the resource must go with it.
    eval("info = null;");
    collect();
    EXPECT_EQ(wrappers("Node"), 0);
    EXPECT_EQ(wrappers("LightProbes"), 0);
    EXPECT_EQ(wrappers("LightProbeInfo"), 0);
}

// A view keeps the script object of what it views, and with it the memory; dropping the view lets both go.
TEST_F(GiUnit, ViewsKeepTheirOwnersAlive) {
    collect();
    // After the return the owners are reachable through the four views alone. `t.sphere.center` is
    // a view of a view: it must hold the sphere's object, and that in turn the tetrahedron.
    eval("var views = (function () {"
         "  var t = new jsb.Tetrahedron(); t.offset = {x: 1, y: 2, z: 3};"
         "  var v = new jsb.Vertex(new jsb.Vec3(4, 5, 6));"
         "  return [t.offset, t.matrix, t.sphere.center, v.position];"
         "})();");
    collect();
    EXPECT_EQ(wrappers("Tetrahedron"), 1);
    EXPECT_EQ(wrappers("CircumSphere"), 1);
    EXPECT_EQ(wrappers("Vertex"), 1);
    // Reading the numbers back shows that the memory behind the views is still the owners', not
    // just that the objects are counted.
    EXPECT_TRUE(truth("Array.prototype.slice.call(new Float32Array(views[0].underlyingData())).join() === '1,2,3' &&"
                      "Array.prototype.slice.call(new Float32Array(views[3].underlyingData())).join() === '4,5,6'"));
    eval("views = null;");
    collect();
    EXPECT_EQ(wrappers("Tetrahedron"), 0);
    EXPECT_EQ(wrappers("CircumSphere"), 0);
    EXPECT_EQ(wrappers("Vertex"), 0);
}

} // namespace
