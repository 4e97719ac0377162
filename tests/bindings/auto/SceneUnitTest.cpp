// The geometry and scene units on a real script engine: class and member totals against the units' tables with
// the hand-written additions, the prototype chains, node lifetime between script objects, parents and the
// garbage collector, and the root's frame events reaching the script handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_geometry_manual.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/FrameTestSupport.h"
#include "scene/Node.h"
#include "scene/Root.h"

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
        EXPECT_EQ(number(setest::prototypeMembersOf(cls)), prototypeMembers) << cls;
        EXPECT_EQ(number(setest::staticMembersOf(cls)), statics) << cls;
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
    // and "_setTempFloatArray" and the nested UserData class on the constructor. The root adds its hand-written
    // "_registerListeners", the render scene "root" and the camera its nine fast paths; Pass: 58 rows and the
    // hand-written "blocks" accessor on its prototype.
    // The root's "pipeline" and "customPipeline" come with the custom pipeline's objects.
    const Totals scene[] = {
        {"Layers", 2, 0, 2},           {"Node", 71, 90, 8},           {"UserData", 0, 0, 0},
        {"Scene", 7, 7, 0},            {"SceneGlobals", 19, 19, 0},   {"Root", 39, 38, 2},
        {"IMacroPatch", 3, 2, 1},
        {"Light", 17, 15, 2},          {"LODData", 5, 5, 0},          {"LODGroup", 18, 18, 0},
        {"Fog", 13, 13, 0},            {"FogInfo", 22, 22, 0},
        {"ShadowsInfo", 19, 19, 0},    {"Shadows", 20, 20, 0},        {"SkyboxInfo", 26, 26, 0},
        {"Skybox", 19, 19, 0},         {"SkinInfo", 11, 11, 0},       {"Skin", 4, 4, 0},             {"PostSettingsInfo", 4, 4, 0},
        {"PostSettings", 3, 3, 0},     {"DirectionalLight", 22, 22, 0}, {"SpotLight", 16, 16, 0},
        {"SphereLight", 7, 7, 0},      {"PointLight", 6, 6, 0},       {"RangedDirectionalLight", 7, 7, 0},
        // The model gets its hand-written "_setInstancedAttribute" and "_registerListeners".
        {"Model", 75, 77, 0},          {"IInstancedAttributeBlock", 3, 3, 0}, {"SubModel", 23, 23, 0},
        {"PassDynamicsValue", 2, 2, 0}, {"IBlockRef", 3, 3, 0},       {"Pass", 58, 53, 6},
        {"IRaycastResult", 2, 2, 0},
        {"IRenderSceneInfo", 1, 1, 0}, {"RenderScene", 42, 43, 0},    {"IRenderWindowInfo", 8, 8, 0},
        {"RenderWindow", 18, 18, 0},   {"ICameraInfo", 10, 10, 0},    {"Camera", 59, 66, 2},
        {"Ambient", 6, 6, 0},          {"AmbientInfo", 18, 18, 0},
        {"ReflectionProbe", 38, 37, 1},
        // The material instance gets its hand-written "_registerListeners".
        {"PassInstance", 1, 1, 0},     {"IMaterialInstanceInfo", 2, 2, 0}, {"MaterialInstance", 4, 5, 0},
        {"MorphModel", 1, 1, 0},       {"SkinningModel", 1, 1, 0},    {"BakedSkinningModel", 6, 6, 0},
        {"IDefineRecord", 2, 2, 0},    {"IMacroInfo", 3, 3, 0},       {"IProgramInfo", 5, 5, 0},
        {"ProgramLib", 10, 9, 1},
        {"OctreeInfo", 9, 9, 0},       {"BBox", 5, 5, 0},             {"OctreeNode", 0, 0, 0},
        {"Octree", 14, 14, 0},
    };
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
    EXPECT_EQ(number("Object.getPrototypeOf(jsb.Scene.prototype) === jsb.Node.prototype"), 1);
    for (const char *light : {"DirectionalLight", "SpotLight", "SphereLight", "PointLight", "RangedDirectionalLight"}) {
        EXPECT_EQ(number(std::string("Object.getPrototypeOf(jsb.") + light + ".prototype) === jsb.Light.prototype"), 1)
            << light;
    }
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

// A classic pipeline that renders nothing: with it and an enabled camera, each frame raises the root's events.
class SilentPipeline final : public qz::pipeline::RenderPipeline {};

// The root's frame events reach the methods the script defined on the root's script object, once per
// registration, and no other: an event whose handler the script left out calls nothing and writes nothing.
TEST_F(SceneUnitEngine, RootEventsReachTheHandlersTheScriptDefined) {
    qz::test::FrameDevice *device = qz::test::makeFrameDevice();
    {
        auto root = std::make_unique<qz::Root>(device);
        qz::scene::IRenderWindowInfo windowInfo;
        windowInfo.width = 16;
        windowInfo.height = 16;
        qz::scene::RenderWindow *window = root->createWindow(windowInfo);
        qz::IntrusivePtr<qz::scene::Camera> camera(root->createCamera());
        qz::IntrusivePtr<qz::Node> node(new qz::Node("eye"));
        qz::scene::ICameraInfo cameraInfo;
        cameraInfo.node = node;
        cameraInfo.window = window;
        camera->initialize(cameraInfo);
        camera->setEnabled(true);

        EXPECT_EQ(number("var seen = []; var root = jsb.Root.getInstance();"
                         "root._onDirectorBeforeCommit = function () { seen.push('commit'); };"
                         "root._onDirectorAfterRender = function () { seen.push('after'); };"
                         "root._onDirectorBeforeRender = 5;" // not a function: not called
                         "root._registerListeners(); seen.length"),
                  0);
        root->frameMove(0.016F, 1); // no pipeline yet: no events
        EXPECT_EQ(number("seen.length"), 0);
        ASSERT_TRUE(root->setRenderPipeline(new SilentPipeline()));
        root->frameMove(0.016F, 2);
        EXPECT_EQ(number("seen.join(',') === 'commit,after'"), 1);
        EXPECT_EQ(number("root._registerListeners(); seen = []; 0"), 0);
        root->frameMove(0.016F, 3);
        EXPECT_EQ(number("seen.join(',') === 'commit,commit,after,after'"), 1);
        EXPECT_EQ(number("new jsb.RenderScene().root === root"), 1);
        root->destroy();
    }
    EXPECT_EQ(number("jsb.Root.getInstance() === null && new jsb.RenderScene().root === null"), 1);
    qz::gfx::test::shutDown(device);
}

// A record's attached runtime object in the pipeline's scene data, viewed from script, goes with its pipeline:
// the view lets go of it (its members then do nothing) and the record reads no attachment.
TEST_F(SceneUnitEngine, ViewsOfAPipelinesSettingsLetGoWhenThePipelineGoes) {
    qz::test::FrameDevice *device = qz::test::makeFrameDevice();
    {
        auto root = std::make_unique<qz::Root>(device);
        qz::IntrusivePtr<SilentPipeline> pipeline(new SilentPipeline());
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        qz::IntrusivePtr<qz::scene::FogInfo> info(new qz::scene::FogInfo());
        info->activate(pipeline->getPipelineSceneData()->getFog());
        se::Value value;
        ASSERT_TRUE(jsb::kit::wrap<qz::scene::FogInfo>(info.get(), value));
        engine->globalObject()->writeProperty("info", value);
        EXPECT_EQ(number("var view = info._resource; Math.round(view.fogDensity * 10)"), 3);
        pipeline = nullptr;
        ASSERT_TRUE(root->setRenderPipeline(new SilentPipeline())); // the first pipeline and its scene data go
        EXPECT_EQ(number("view.fogDensity === undefined && info._resource === null"), 1);
        EXPECT_EQ(number("view.fogDensity = 2; info.fogDensity = 0.5; Math.round(info.fogDensity * 10)"), 5);
        root->destroy();
    }
    qz::gfx::test::shutDown(device);
}

// A root made by script is the process's root while its script object lives, handed out as that same object; the
// root goes with its script object, and with it the process's root.
TEST_F(SceneUnitEngine, AScriptRootIsTheInstanceForTheLifeOfItsScriptObject) {
    EXPECT_EQ(number("jsb.Root.getInstance() === null"), 1);
    EXPECT_EQ(number("(function () { var r = new jsb.Root(null); return jsb.Root.getInstance() === r; })()"), 1);
    EXPECT_NE(qz::Root::getInstance(), nullptr);
    collect();
    EXPECT_EQ(qz::Root::getInstance(), nullptr);
    EXPECT_EQ(number("jsb.Root.getInstance() === null"), 1);
}

} // namespace
