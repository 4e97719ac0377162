// The geometry and scene units on a real script engine: class and member totals against the units' tables with
// the hand-written additions, the prototype chains, and node lifetime between script objects, parents and the
// garbage collector.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "scene/Node.h"

namespace {

// A node that counts the live ones; script sees it as a Node.
class CountedNode : public qz::Node {
public:
    static inline int alive = 0;
    explicit CountedNode(const std::string &name) : Node(name) { ++alive; }
    ~CountedNode() override { --alive; }
};

class SceneUnitEngine : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        for (auto *callback : {&register_all_nerova, &register_all_geometry, &register_all_geometry_manual,
                               &register_all_scene, &register_all_scene_manual}) {
            engine->queueRegistration(callback);
        }
        ASSERT_TRUE(engine->boot());
    }
    void TearDown() override { engine.reset(); }
    double number(const std::string &source) {
        se::Value v;
        EXPECT_TRUE(engine->evalString(source.c_str(), source.size(), &v, "scene.js")) << source;
        return v.isNumber() ? v.asDouble() : (v.isBoolean() ? (v.asBoolean() ? 1 : 0) : -1);
    }
    void collect() {
        for (int i = 0; i < 3; ++i) {
            engine->garbageCollect();
            engine->pumpPlatformTasks();
        }
    }
    // Members on the prototype (methods and accessors) and on the constructor, "__isJSB" left out.
    void expectTotals(const std::string &cls, int prototypeMembers, int statics) {
        EXPECT_EQ(number("Object.getOwnPropertyNames(" + cls + ".prototype).filter(function (n) { return n !== "
                         "'constructor'; }).length"),
                  prototypeMembers)
            << cls;
        EXPECT_EQ(number("Object.getOwnPropertyNames(" + cls + ").filter(function (n) { return ['length', 'name', "
                         "'prototype', 'arguments', 'caller', '__isJSB'].indexOf(n) < 0; }).length"),
                  statics)
            << cls;
        EXPECT_EQ(number(cls + ".__isJSB === true && Object.getOwnPropertyDescriptor(" + cls +
                         ", '__isJSB').writable === false"),
                  1)
            << cls;
    }
    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(SceneUnitEngine, ClassAndMemberTotalsMatchTheTablesAndTheHandWrittenAdditions) {
    struct Totals {
        const char *cls;
        int rows;             // the unit's rows: members and statics
        int prototypeMembers; // script-visible, with the hand-written ones
        int statics;
    };
    // underlyingData on seven shapes, and "__nativeFields__" on their constructors.
    const Totals geometry[] = {
        {"ShapeBase", 1, 1, 0}, {"AABB", 2, 3, 1},     {"Line", 2, 3, 1},     {"Plane", 2, 3, 1},
        {"Frustum", 4, 3, 1},   {"Capsule", 7, 8, 1},  {"Sphere", 3, 4, 1},   {"Triangle", 3, 4, 1},
        {"Ray", 2, 3, 1},       {"Spline", 17, 14, 3},
    };
    const jsb::kit::Unit &geometryUnit = jsb::geometryUnit();
    ASSERT_EQ(geometryUnit.classCount(), std::size(geometry));
    int rows = 0;
    for (size_t i = 0; i < std::size(geometry); ++i) {
        EXPECT_STREQ(geometryUnit.classAt(i).script, geometry[i].cls);
        EXPECT_EQ(geometryUnit.classAt(i).rowCount, geometry[i].rows) << geometry[i].cls;
        expectTotals(std::string("ns.") + geometry[i].cls, geometry[i].prototypeMembers, geometry[i].statics);
        rows += geometry[i].rows;
    }
    EXPECT_EQ(static_cast<int>(geometryUnit.memberCount()), rows);
    EXPECT_EQ(rows, 43);

    // Node: 65 members and 6 statics of its own; 7 wrapped and 18 fast hand-written members on the prototype,
    // and "_setTempFloatArray" and the nested UserData class on the constructor.
    // Pass: 58 rows and the hand-written "blocks" accessor on its prototype.
    const Totals scene[] = {{"Layers", 2, 0, 2},          {"Node", 71, 90, 8},         {"UserData", 0, 0, 0},
                            {"IMacroPatch", 3, 2, 1},     {"PassDynamicsValue", 2, 2, 0}, {"IBlockRef", 3, 3, 0},
                            {"Pass", 58, 53, 6},          {"IDefineRecord", 2, 2, 0},  {"IMacroInfo", 3, 3, 0},
                            {"IProgramInfo", 5, 5, 0},    {"ProgramLib", 10, 9, 1}};
    const jsb::kit::Unit &sceneUnit = jsb::sceneUnit();
    ASSERT_EQ(sceneUnit.classCount(), std::size(scene));
    rows = 0;
    for (size_t i = 0; i < std::size(scene); ++i) {
        EXPECT_STREQ(sceneUnit.classAt(i).script, scene[i].cls);
        EXPECT_EQ(sceneUnit.classAt(i).rowCount, scene[i].rows) << scene[i].cls;
        const std::string path = std::string(i == 2 ? "jsb.Node." : "jsb.") + scene[i].cls;
        expectTotals(path, scene[i].prototypeMembers, scene[i].statics);
        rows += scene[i].rows;
    }
    EXPECT_EQ(static_cast<int>(sceneUnit.memberCount()), rows);
    EXPECT_EQ(number("jsb.UserData === undefined"), 1) << "UserData lives on the Node class only";
}

TEST_F(SceneUnitEngine, PrototypeChainsFollowTheClassTables) {
    EXPECT_EQ(number("Object.getPrototypeOf(jsb.Node.prototype) === jsb.QZObject.prototype"), 1);
    for (const char *shape : {"AABB", "Line", "Plane", "Frustum", "Capsule", "Sphere", "Triangle", "Ray", "Spline"}) {
        EXPECT_EQ(number(std::string("Object.getPrototypeOf(ns.") + shape + ".prototype) === ns.ShapeBase.prototype"), 1)
            << shape;
    }
    EXPECT_EQ(number("new jsb.Node('n').name === 'n' && new jsb.Node() instanceof jsb.QZObject"), 1);
}

TEST_F(SceneUnitEngine, ParentsKeepChildrenWhoseScriptObjectsWentAndChildrenNeverKeepParents) {
    const int before = CountedNode::alive;
    qz::IntrusivePtr<qz::Node> parent(new CountedNode("parent"));
    auto *child = new CountedNode("child");
    parent->addChild(child);
    {
        se::ScopedHandleScope scope;
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<qz::Node>(child, wrapped));
        EXPECT_EQ(child->getScriptObject(), wrapped.asObject());
        engine->globalObject()->writeProperty("child", wrapped);
    }
    // Events reach the script object while it lives.
    number("var layers = 0; child._initAndReturnSharedBuffer(); child._registerOnLayerChanged(); "
           "jsb.Node.prototype._onLayerChanged = function () { ++layers; }; 0");
    child->setLayer(2);
    EXPECT_EQ(number("layers"), 1);

    number("child = null; 0");
    collect();
    EXPECT_EQ(CountedNode::alive, before + 2) << "the parent's list keeps the child";
    EXPECT_EQ(child->getScriptObject(), nullptr);
    child->setLayer(4); // no script object: the event is dropped
    EXPECT_EQ(number("layers"), 1);
    EXPECT_EQ(child->getParent(), parent.get());

    // A child held by script alone: its parent goes, and the link with it.
    {
        se::ScopedHandleScope scope;
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<qz::Node>(child, wrapped));
        engine->globalObject()->writeProperty("child", wrapped);
    }
    parent = nullptr;
    EXPECT_EQ(CountedNode::alive, before + 1);
    EXPECT_EQ(number("child.getParent() === null ? 1 : 0"), 1);
    number("child = null; 0");
    collect();
    EXPECT_EQ(CountedNode::alive, before);
}

TEST_F(SceneUnitEngine, EventsOfANodeWithoutScriptObjectAreDroppedWithoutWrappingTheirArguments) {
    qz::IntrusivePtr<qz::Node> parent(new CountedNode("parent"));
    {
        se::ScopedHandleScope scope;
        se::Value wrapped;
        ASSERT_TRUE(jsb::kit::wrap<qz::Node>(parent.get(), wrapped));
        engine->globalObject()->writeProperty("parent", wrapped);
    }
    number("var added = []; jsb.Node.prototype._onChildAdded = function (c) { added.push(c.name); };"
           "parent._initAndReturnSharedBuffer(); 0");
    qz::IntrusivePtr<qz::Node> first(new CountedNode("first"));
    parent->addChild(first);
    EXPECT_EQ(number("added.length"), 1);
    EXPECT_NE(first->getScriptObject(), nullptr) << "the child reached script as an object of its own";

    number("parent = null; 0");
    collect();
    ASSERT_EQ(parent->getScriptObject(), nullptr);
    qz::IntrusivePtr<qz::Node> second(new CountedNode("second"));
    parent->addChild(second);
    EXPECT_EQ(number("added.length"), 1) << "no script object, no call";
    EXPECT_EQ(second->getScriptObject(), nullptr) << "and no script object made for the argument";
    EXPECT_EQ(se::NativePtrToSeObjectMap::findAll(second.get()).first,
              se::NativePtrToSeObjectMap::findAll(second.get()).second);
}

} // namespace
