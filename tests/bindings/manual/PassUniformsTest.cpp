// pass.setUniform from script on a real engine: over every kind of value and every type of handle, the block, the
// range the next update sends and the lines written are those of the member's body (which converts the value to a
// property and calls Pass::setUniform); the common shapes are read once each, straight into the block; and on the
// machine's GL one changed Vec4 hands the device its 16 bytes, an unchanged one uploads nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "scene/FrameTestSupport.h"
#include "scene/Pass.h"
#include "scene/PassFixtures.h"
#include "scene/Root.h"

namespace {

using qz::gfx::Type;
using qz::scene::Pass;

// One member of every type with a writer, two without, and an array.
qz::IShaderInfo everyTypeProgram(const std::string &name) {
    qz::IShaderInfo shader = qz::test::programWithBlocks(
        name, {qz::IBlockInfo{0,
                              "Constants",
                              {{"f", Type::FLOAT, 1},
                               {"i", Type::INT, 1},
                               {"f2", Type::FLOAT2, 1},
                               {"i2", Type::INT2, 1},
                               {"f3", Type::FLOAT3, 1},
                               {"i3", Type::INT3, 1},
                               {"f4", Type::FLOAT4, 1},
                               {"i4", Type::INT4, 1},
                               {"m3", Type::MAT3, 1},
                               {"m4", Type::MAT4, 1},
                               {"u4", Type::UINT4, 1},
                               {"b", Type::BOOL, 1},
                               {"rows", Type::FLOAT4, 3}},
                              qz::gfx::ShaderStageFlagBit::FRAGMENT,
                              {}}});
    shader.glsl3 = {"void main() { gl_Position = vec4(0.0); }", "void main() {}", {}};
    return shader;
}

// The log without the time each line starts with.
std::string untimed(const std::string &log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') line.erase(0, 9);
        // The script's place of the call follows a script call's lines only; the bodies' lines are compared.
        if (line.rfind("[ERROR]:     at ", 0) != 0) out += line + "\n";
        start = end + 1;
    }
    return out;
}

// An engine with the scene unit, a root over a device and passes of a program, each pass a script global.
template <typename Device>
class ScriptPasses : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration(register_all_scene);
        engine->queueRegistration([](se::Object *global) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return register_all_scene_manual(global);
        });
    }
    void SetUp() override {
        device = makeDevice();
        ASSERT_NE(device, nullptr);
        builtins.initBuiltinRes();
        root = std::make_unique<qz::Root>(device);
        pipeline = new qz::test::LayoutPipeline(device);
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        setest::EngineTest::SetUp();
    }
    void TearDown() override {
        setest::EngineTest::TearDown();
        passes.clear();
        root->setRenderPipeline(nullptr);
        pipeline = nullptr;
        root.reset();
        destroyDevice();
    }
    virtual Device *makeDevice() = 0;
    virtual void destroyDevice() = 0;

    Pass *addPass(const qz::IShaderInfo &shader, const char *global) {
        library.define(shader);
        qz::IPassInfoFull info;
        info.program = shader.name;
        passes.emplace_back(new Pass(root.get()));
        Pass *pass = passes.back().get();
        pass->initialize(info);
        se::Value wrapped;
        EXPECT_TRUE(jsb::kit::wrap<Pass>(pass, wrapped));
        se::ScriptEngine::instance()->globalObject()->writeProperty(global, wrapped);
        return pass;
    }

    Device *device{nullptr};
    qz::BuiltinResMgr builtins;
    qz::ProgramLib library;
    std::unique_ptr<qz::Root> root;
    qz::IntrusivePtr<qz::test::LayoutPipeline> pipeline;
    std::vector<qz::IntrusivePtr<Pass>> passes;
};

class PassUniformsUnit : public ScriptPasses<qz::test::FrameDevice> {
protected:
    qz::test::FrameDevice *makeDevice() override {
        auto *made = new qz::test::FrameDevice();
        made->initialize(qz::gfx::DeviceInfo{});
        return made;
    }
    void destroyDevice() override { qz::gfx::test::shutDown(device); }

    void SetUp() override {
        ScriptPasses::SetUp();
        if (HasFatalFailure()) return;
        direct = addPass(everyTypeProgram("direct-uniforms"), "direct");
        converted = addPass(everyTypeProgram("converted-uniforms"), "converted");
        ASSERT_NE(direct->getRootBlock(), nullptr);
        const jsb::kit::Unit &unit = jsb::sceneUnit();
        for (size_t i = 0; i < unit.classCount() && setUniform == nullptr; ++i) {
            const jsb::kit::ClassDef &def = unit.classAt(i);
            if (std::string(def.script) != "Pass") continue;
            for (size_t j = 0; j < def.rowCount; ++j) {
                if (def.rows[j].name && std::string(def.rows[j].name) == "setUniform") setUniform = &def.rows[j];
            }
        }
        ASSERT_NE(setUniform, nullptr);
        eval("function mat(n, bad) { var m = {}; for (var k = 0; k < n; ++k) {"
             " m['m' + (k < 10 ? '0' : '') + k] = k === bad ? 'x' : k * 1.5 - 3; } return m; }");
    }

    // Both blocks hold the same numbers, other than any value a case writes, and neither pass has bytes to send.
    void fill() {
        for (Pass *pass : {direct, converted}) {
            auto *floats = reinterpret_cast<float *>(pass->getRootBlock()->getData());
            for (uint32_t k = 0; k < pass->getRootBlock()->byteLength() / 4; ++k) floats[k] = 1000.0F + static_cast<float>(k);
            pass->setRootBufferDirty(false);
        }
    }

    // What the member's body does with the arguments on the converted pass, as the member's callback runs it when
    // no faster path takes the call: the lines it writes.
    std::string throughTheBody(const std::string &arguments) {
        se::Value list = eval("[" + arguments + "]");
        uint32_t length = 0;
        EXPECT_TRUE(list.isObject() && list.asObject()->arrayLength(&length));
        se::ValueArray args(length);
        for (uint32_t k = 0; k < length; ++k) list.asObject()->elementAt(k, &args[k]);
        se::Value self = eval("converted");
        setest::LogCapture capture;
        {
            se::CallState state(self.asObject(), &args);
            if (!setUniform->body(state, *setUniform)) jsb::kit::reportInvokeFailure(*setUniform);
        }
        return untimed(capture.take());
    }
    std::string throughScript(const std::string &arguments) {
        setest::LogCapture capture;
        eval("direct.setUniform(" + arguments + ")");
        return untimed(capture.take());
    }

    // The script call and the body leave the same block, range and lines.
    void expectSameAsTheBody(const std::string &arguments, const std::string &what) {
        fill();
        const std::string scripted = throughScript(arguments);
        const std::string converting = throughTheBody(arguments);
        const uint32_t bytes = direct->getRootBlock()->byteLength();
        EXPECT_EQ(std::memcmp(direct->getRootBlock()->getData(), converted->getRootBlock()->getData(), bytes), 0)
            << what << ": " << arguments;
        EXPECT_EQ(direct->getRootDirtyRange(), converted->getRootDirtyRange()) << what << ": " << arguments;
        EXPECT_EQ(direct->getRootBufferDirty(), converted->getRootBufferDirty()) << what << ": " << arguments;
        EXPECT_EQ(scripted, converting) << what << ": " << arguments;
    }

    Pass *direct{nullptr};
    Pass *converted{nullptr};
    const jsb::kit::Row *setUniform{nullptr};
};

TEST_F(PassUniformsUnit, EveryValueOnEveryHandleWritesWhatTheConvertedPropertyWrites) {
    const char *values[] = {
        // numbers: integers, fractions, and those whose integer form wraps
        "0", "3", "-7", "2.5", "-0.125", "-0", "NaN", "Infinity", "-Infinity", "4294967301", "2147483648", "1e40",
        // other primitives; the last three are refused
        "undefined", "null", "'red'", "true", "10n",
        // vectors, quaternions (own and inherited getEulerAngles), and components that are no numbers or absent
        "({ x: 1, y: 2 })", "({ x: 1, y: 2, z: 3 })", "({ x: 1.5, y: -2, z: 3, w: 4 })",
        "({ x: 1, y: 2, z: 3, w: 4, getEulerAngles: function () {} })",
        "Object.assign(Object.create({ getEulerAngles: function () {} }), { x: 5, y: 6, z: 7, w: 8 })",
        "({ x: '1', y: true, z: null, w: {} })", "({ x: 1, y: undefined, z: 3, w: 4 })",
        "({ x: 1, y: 2, z: undefined, w: 4 })", "({ get x() { return 3; }, y: 4, z: 5, w: 6 })",
        "new (class { constructor() { this.x = 9; this.y = 8; this.z = 7; this.w = 6; } })()",
        // packed colours, which win over the vector fields
        "({ _val: 0x11223344 })", "({ _val: -1 })", "({ _val: 1e12 })", "({ _val: 2.75 })", "({ _val: null })",
        "({ _val: 'a', x: 1, y: 2, z: 3, w: 4 })",
        // matrices: whole, 3 x 3, an element of another kind (its message), one missing (the identity), and the
        // vector fields that come first
        "mat(16)", "mat(9)", "mat(16, 5)", "mat(9, 2)", "(function () { var m = mat(16); delete m.m05; return m; })()",
        "Object.assign(mat(16), { x: 1 })", "Object.assign(mat(16), { x: 1, y: 2 })",
        // the texture shapes and what is read otherwise: plain objects, arrays, typed arrays, proxies, functions,
        // objects of bound classes (refused)
        "({})", "({ _id: 'tex' })", "[]", "[1, 2, 3, 4]", "new Float32Array(16)", "new Float32Array([1, 2, 3, 4])",
        "new Proxy({ x: 1, y: 2, z: 3, w: 4 }, {})", "(function () {})", "new Number(5)", "new jsb.Vec4(1, 2, 3, 4)",
        "new jsb.Node()",
    };
    std::vector<std::pair<std::string, uint32_t>> handles;
    for (const char *name : {"f", "i", "f2", "i2", "f3", "i3", "f4", "i4", "m3", "m4", "u4", "b", "rows"}) {
        handles.emplace_back(name, direct->getHandle(name));
        ASSERT_NE(handles.back().second, 0U) << name;
    }
    handles.emplace_back("rows[2]", direct->getHandle("rows", 2));
    const uint32_t blockFloats = direct->getBlockRefs()[0].count;
    handles.emplace_back("a vector past the block", qz::genHandle(Type::FLOAT4, 0, 1, blockFloats - 2));
    handles.emplace_back("a matrix past the block", qz::genHandle(Type::MAT4, 0, 1, blockFloats - 8));
    handles.emplace_back("the unknown type", qz::genHandle(Type::UNKNOWN, 0, 1, 4));
    handles.emplace_back("a binding without block", qz::genHandle(Type::FLOAT4, 5, 1, 0));
    handles.emplace_back("0", 0U);
    handles.emplace_back("all bits", 0xFFFFFFFFU);
    for (const auto &[name, handle] : handles) {
        for (const char *value : values) {
            expectSameAsTheBody(std::to_string(handle) + ", " + value, name);
        }
    }

    // The table writes what its values say, where they say.
    fill();
    eval("direct.setUniform(" + std::to_string(handles[6].second) + ", { x: 1.5, y: -2, z: 3, w: 4 })");
    const float *f4 = direct->getBlockRefs()[0].data + Pass::getOffsetFromHandle(handles[6].second);
    EXPECT_EQ(std::vector<float>(f4, f4 + 4), (std::vector<float>{1.5F, -2, 3, 4}));
    const uint32_t begin = (direct->getBlockRefs()[0].offset + Pass::getOffsetFromHandle(handles[6].second)) * 4;
    EXPECT_EQ(direct->getRootDirtyRange(), std::make_pair(begin, begin + 16));
    eval("direct.setUniform(" + std::to_string(handles[9].second) + ", mat(16))");
    const float *m4 = direct->getBlockRefs()[0].data + Pass::getOffsetFromHandle(handles[9].second);
    EXPECT_FLOAT_EQ(m4[0], -3.0F);
    EXPECT_FLOAT_EQ(m4[15], 19.5F);
}

// A property the shape tests read that throws, at each step of the tests (the packed colour, the vector fields, a
// matrix's elements, the last of which tells a 4 x 4 matrix from a 3 x 3 one): the call is left to the body, so the script sees the getter's own exception and the block
// is left as the body leaves it.
TEST_F(PassUniformsUnit, ATestedPropertyWhoseReadThrowsLeavesTheCallToTheBody) {
    const struct {
        const char *value;
        const char *thrown; // the getter's exception as script shows it
    } cases[] = {
        {"({ get _val() { throw 1; }, x: 1, y: 2 })", "1"},
        {"({ get x() { throw new Error('x'); }, y: 2 })", "Error: x"},
        {"({ x: 1, get y() { throw 2; }, z: 3 })", "2"},
        {"(function () { var m = mat(16); Object.defineProperty(m, 'm08', { get: function () { throw 3; } });"
         " return m; })()",
         "3"},
        {"(function () { var m = mat(16); Object.defineProperty(m, 'm15', { get: function () { throw 4; } });"
         " return m; })()",
         "4"},
    };
    for (const char *name : {"f2", "f4", "i4", "m3", "m4"}) {
        const std::string handle = std::to_string(direct->getHandle(name));
        for (const auto &c : cases) {
            const std::string arguments = handle + ", " + c.value;
            fill();
            EXPECT_EQ(eval("(function () { try { direct.setUniform(" + arguments + "); return 'nothing'; }"
                           " catch (e) { return String(e); } })()")
                          .asString(),
                      c.thrown)
                << name << ": " << c.value;
            throughTheBody(arguments);
            const uint32_t bytes = direct->getRootBlock()->byteLength();
            EXPECT_EQ(std::memcmp(direct->getRootBlock()->getData(), converted->getRootBlock()->getData(), bytes), 0)
                << name << ": " << c.value;
            EXPECT_EQ(direct->getRootDirtyRange(), converted->getRootDirtyRange()) << name << ": " << c.value;
            EXPECT_EQ(direct->getRootBufferDirty(), converted->getRootBufferDirty()) << name << ": " << c.value;
        }
    }
}

TEST_F(PassUniformsUnit, WrongCountsHandlesAndReceiversWriteTheBodysLines) {
    const uint32_t f4 = direct->getHandle("f4");
    const std::string h = std::to_string(f4);
    const std::vector<std::string> argumentLists = {
        "", h, h + ", { x: 1, y: 2, z: 3, w: 4 }, 1", "'" + h + "', { x: 1, y: 2, z: 3, w: 4 }",
        "'handle', { x: 1, y: 2, z: 3, w: 4 }", "null, 2.5", "{}, 1", "-1, { x: 1, y: 2, z: 3, w: 4 }",
        "4294967296 + " + h + ", { x: 1, y: 2, z: 3, w: 4 }", h + ".5, 3"};
    for (const std::string &arguments : argumentLists) expectSameAsTheBody(arguments, "arguments");
    // A receiver without a pass does nothing and writes nothing, as the body does.
    fill();
    setest::LogCapture capture;
    EXPECT_TRUE(truth("jsb.Pass.prototype.setUniform.call(Object.create(jsb.Pass.prototype), " + h +
                      ", { x: 1, y: 2, z: 3, w: 4 }) === undefined"));
    EXPECT_EQ(capture.take(), "");
    EXPECT_FALSE(direct->getRootBufferDirty());
}

// The shapes the direct path takes: each property the conversion tests is read once (converting the value to a
// property reads every present one twice).
TEST_F(PassUniformsUnit, TheCommonShapesReadEachTestedPropertyOnce) {
    eval("var reads = {}; function counted(fields) { var o = {}; Object.keys(fields).forEach(function (k) {"
         " Object.defineProperty(o, k, { get: function () { reads[k] = (reads[k] || 0) + 1; return fields[k]; } });"
         " }); return o; }");
    const struct {
        const char *handle;
        const char *fields;
        const char *reads; // JSON of the reads, in the order the names were first read
    } cases[] = {
        {"f4", "{ x: 1, y: 2, z: 3, w: 4 }", R"({"x":1,"y":1,"z":1,"w":1})"},
        {"i4", "{ x: 1, y: 2, z: 3, w: 4, getEulerAngles: 0 }", R"({"x":1,"y":1,"z":1,"w":1,"getEulerAngles":1})"},
        {"f2", "{ x: 1, y: 2 }", R"({"x":1,"y":1})"},
        {"f4", "{ _val: 7, x: 1 }", R"({"_val":1})"},
    };
    for (const auto &c : cases) {
        eval("reads = {}");
        eval("direct.setUniform(direct.getHandle('" + std::string(c.handle) + "'), counted(" + c.fields + "))");
        EXPECT_EQ(eval("JSON.stringify(reads)").asString(), c.reads) << c.fields;
    }
}

// What the device's counters saw between two moments: bytes handed to buffer updates, bytes uploaded and uploads.
struct Sent {
    uint64_t given, uploaded, uploads;
    bool operator==(const Sent &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Sent &s) {
    return out << "given " << s.given << ", uploaded " << s.uploaded << " in " << s.uploads;
}

// The GLES3 device on the machine's GL, whose counters say what reached the buffer.
class PassUniformsGLES3 : public ScriptPasses<qz::gfx::GLES3Device> {
protected:
    qz::gfx::GLES3Device *makeDevice() override {
        auto *made = new qz::gfx::GLES3Device();
        qz::gfx::DeviceInfo info;
        info.bindingMappingInfo = qz::gfx::defaultBindingMappingInfo;
        if (!made->initialize(info)) {
            delete made;
            return nullptr;
        }
        return made;
    }
    void destroyDevice() override {
        if (device == nullptr) return;
        device->destroy();
        delete device;
    }
};

TEST_F(PassUniformsGLES3, OneChangedVec4FromScriptSendsItsSixteenBytes) {
    std::vector<qz::gfx::Uniform> members;
    for (int k = 0; k < 16; ++k) members.push_back({"v" + std::to_string(k), Type::FLOAT4, 1});
    for (int k = 0; k < 4; ++k) members.push_back({"m" + std::to_string(k), Type::MAT4, 1});
    qz::IShaderInfo shader = qz::test::programWithBlocks(
        "script-uniforms", {qz::IBlockInfo{0, "Constants", members, qz::gfx::ShaderStageFlagBit::FRAGMENT, {}}});
    shader.glsl3 = {"void main() { gl_Position = vec4(0.0); }", "void main() {}", {}};
    Pass *pass = addPass(shader, "pass");
    ASSERT_EQ(pass->getRootBlock()->byteLength(), 512U);
    pass->update();

    const qz::gfx::GLES3GPUCounters &counters = device->counters();
    const auto sent = [&](const std::string &source) {
        const Sent before{counters.bufferBytesGiven.get(), counters.bufferBytesUploaded.get(),
                          counters.bufferUploads.get()};
        eval(source);
        return Sent{counters.bufferBytesGiven.get() - before.given,
                    counters.bufferBytesUploaded.get() - before.uploaded, counters.bufferUploads.get() - before.uploads};
    };
    eval("var v5 = pass.getHandle('v5'), m2 = pass.getHandle('m2');");
    EXPECT_EQ(sent("pass.setUniform(v5, { x: 1, y: 2, z: 3, w: 4 }); pass.update()"), (Sent{16, 16, 1}));
    EXPECT_EQ(sent("pass.setUniform(v5, { x: 1, y: 2, z: 3, w: 4 }); pass.update()"), (Sent{16, 0, 0}))
        << "the same value again: handed over, found unchanged";
    EXPECT_EQ(sent("pass.setUniform(v5, { x: 1, y: 2, z: 3, w: 5 }); pass.update()"), (Sent{16, 4, 1}))
        << "one changed float of the Vec4";
    EXPECT_EQ(sent("pass.setUniform(v5, 2.5); pass.update()"), (Sent{16, 0, 0})) << "a number is no Vec4";
    eval("var m = {}; for (var k = 0; k < 16; ++k) m['m' + (k < 10 ? '0' : '') + k] = k + 2;");
    EXPECT_EQ(sent("pass.setUniform(m2, m); pass.update()"), (Sent{64, 64, 1}));
    EXPECT_EQ(sent("pass.update()"), (Sent{0, 0, 0})) << "nothing changed since";
}

} // namespace
