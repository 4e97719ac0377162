// The mesh classes on a real script engine over the machine's own GL (headless): a quad made in script reaches
// the device buffers, which GL reads back; typed arrays from script take the view alternative of their element
// type and share their memory with native code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/UnitEngineFixtures.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace {

using qz::gfx::testing_gles3::as;
using qz::gfx::testing_gles3::bufferBytes;

class MeshesInScript : public qztest::AssetsUnitsTest {
protected:
    void SetUp() override {
        device = new qz::gfx::GLES3Device();
        testing::internal::CaptureStdout();
        const bool ok = device->initialize(qz::gfx::DeviceInfo{});
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok) << log;
        AssetsUnitsTest::SetUp();
    }
    void TearDown() override {
        AssetsUnitsTest::TearDown();
        device->destroy();
        delete device;
    }

    qz::gfx::GLES3Device *device{nullptr};
};

TEST_F(MeshesInScript, AQuadMadeInScriptIsWhatTheDeviceBuffersHold) {
    eval("var quad = { positions: [-0.5, -0.5, 0, -0.5, 0.5, 0, 0.5, 0.5, 0, 0.5, -0.5, 0],"
         "             uvs: [0, 0, 0, 1, 1, 1, 1, 0], indices: [0, 3, 1, 3, 2, 1] };"
         "var mesh = jsb.MeshUtils.createMesh(quad);");
    EXPECT_EQ(number("mesh.renderingSubMeshes.length"), 1);
    se::Value v = eval("mesh");
    ASSERT_TRUE(v.isObject());
    qz::Mesh *mesh = se::nativeOf<qz::Mesh>(v.asObject());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getSubMeshCount(), 1U);
    const qz::RenderingSubMesh &subMesh = *mesh->getRenderingSubMeshes()[0];
    ASSERT_EQ(subMesh.getVertexBuffers().size(), 1U);
    ASSERT_NE(subMesh.getIndexBuffer(), nullptr);
    const std::vector<float> interleaved = {-0.5F, -0.5F, 0, 0, 0, -0.5F, 0.5F, 0, 0, 1,
                                            0.5F,  0.5F,  0, 1, 1, 0.5F,  -0.5F, 0, 1, 0};
    EXPECT_EQ(as<float>(bufferBytes(subMesh.getVertexBuffers()[0])), interleaved);
    EXPECT_EQ(as<uint16_t>(bufferBytes(subMesh.getIndexBuffer())), (std::vector<uint16_t>{0, 3, 1, 3, 2, 1}));

    // The mesh data is script memory: the typed array script reads is the bytes the device buffers came from.
    EXPECT_TRUE(eval("mesh.data.buffer === mesh.readIndices(0).buffer").asBoolean());
    eval("mesh.readIndices(0)[1] = 2;");
    EXPECT_EQ(mesh->readIndices(0).index(), 2U) << "16-bit indices";
    EXPECT_EQ(std::get<qz::Uint16Array>(mesh->readIndices(0))[1], 2U);
}

// Typed arrays read into the view variants: the alternative comes from the element type when none is held, a
// held one keeps its type, and what cannot be viewed as it is refused.
TEST_F(MeshesInScript, TypedArraysTakeTheAlternativeOfTheirElementType) {
    struct Case {
        const char *script;
        size_t held;       // the alternative held before the call
        bool converts;
        size_t alternative; // after the call
        uint32_t length;    // elements viewed
    };
    const Case cases[] = {
        {"new Float64Array(3)", 0, true, 8, 3},
        {"new Int8Array(5)", 0, true, 1, 5},
        {"new Uint8ClampedArray(4)", 0, true, 0, 0},
        {"({ buffer: new ArrayBuffer(8), byteOffset: 0, byteLength: 8 })", 0, true, 0, 0},
        {"new Uint16Array(4)", 7, true, 7, 2},                        // a held Float32 view reads the bytes as floats
        {"new Uint8Array(new ArrayBuffer(16), 1, 8)", 7, false, 7, 0}, // misaligned for floats
        {"new Uint8Array(6)", 7, false, 7, 0},                         // not whole floats
        {"7", 7, false, 7, 0},
    };
    for (const Case &c : cases) {
        qz::TypedArray value;
        if (c.held == 7) value.emplace<qz::Float32Array>();
        setest::LogCapture log;
        EXPECT_EQ(jsb::kit::Conv<qz::TypedArray>::from(eval(c.script), value), c.converts) << c.script;
        log.take();
        EXPECT_EQ(value.index(), c.alternative) << c.script;
        EXPECT_EQ(qz::typedArrayLength(value), c.length) << c.script;
    }

    const struct {
        const char *script;
        size_t alternative;
    } indexCases[] = {{"new Uint32Array(2)", 3}, {"new Uint8Array(2)", 1}, {"new Float32Array(2)", 0}};
    for (const auto &c : indexCases) {
        qz::IndexArray value;
        EXPECT_TRUE(jsb::kit::Conv<qz::IndexArray>::from(eval(c.script), value)) << c.script;
        EXPECT_EQ(value.index(), c.alternative) << c.script;
    }
}

TEST_F(MeshesInScript, ABoundViewSharesItsScriptMemoryAndKeepsItAlive) {
    qz::Float32Array view;
    eval("var shared = new Float32Array(new ArrayBuffer(32), 8, 4); shared[1] = 2.5;");
    ASSERT_TRUE(jsb::kit::Conv<qz::Float32Array>::from(eval("shared"), view));
    EXPECT_EQ(view.byteOffset(), 8U);
    EXPECT_EQ(view.length(), 4U);
    EXPECT_EQ(view[1], 2.5F);
    view[2] = 7;
    EXPECT_EQ(number("shared[2]"), 7);
    se::Value back;
    ASSERT_TRUE(jsb::kit::Conv<qz::Float32Array>::to(view, back));
    engine->globalObject()->writeProperty("back", back);
    EXPECT_TRUE(eval("back === shared").asBoolean()) << "the very typed array";

    eval("shared = null; back = null;");
    for (int i = 0; i < 3; ++i) gc();
    EXPECT_EQ(view[1], 2.5F) << "the view keeps its typed array and memory alive";
    ASSERT_TRUE(jsb::kit::Conv<qz::Float32Array>::from(se::Value(), view));
    EXPECT_TRUE(view.empty());
}

// A mesh made while one virtual machine ran and kept natively across a restart: its data (memory native code
// made) keeps its bytes and reaches the next machine as a typed array of them, never as an object of the machine
// that is gone.
TEST_F(MeshesInScript, DataKeptAcrossARestartReachesTheNextMachine) {
    eval("var mesh = jsb.MeshUtils.createMesh({ positions: [1, 2, 3, 4, 5, 6, 7, 8, 9], indices: [0, 1, 2] });"
         "mesh.initialize();");
    se::Value v = eval("mesh");
    ASSERT_TRUE(v.isObject());
    qz::IntrusivePtr<qz::Mesh> mesh = se::nativeOf<qz::Mesh>(v.asObject());
    ASSERT_TRUE(mesh);
    const std::vector<uint8_t> before(mesh->getData().data(), mesh->getData().data() + mesh->getData().byteLength());

    engine.reset();
    engine = std::make_unique<se::ScriptEngine>();
    queueRegistrations();
    ASSERT_TRUE(engine->boot());
    se::Value data;
    ASSERT_TRUE(jsb::kit::Conv<qz::Uint8Array>::to(mesh->getData(), data));
    engine->globalObject()->writeProperty("kept", data);
    EXPECT_TRUE(eval("kept instanceof Uint8Array").asBoolean());
    ASSERT_EQ(number("kept.length"), static_cast<double>(before.size()));
    for (size_t i = 0; i < before.size(); i += 7) {
        EXPECT_EQ(number("kept[" + std::to_string(i) + "]"), before[i]) << i;
    }
    se::Value positions;
    ASSERT_TRUE(jsb::kit::Conv<qz::TypedArray>::to(mesh->readAttribute(0, "a_position"), positions));
    engine->globalObject()->writeProperty("positions", positions);
    EXPECT_EQ(number("positions[8]"), 9);
    const qz::TypedArray read = mesh->readAttribute(0, "a_position");
    ASSERT_EQ(qz::typedArrayLength(read), 9U);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(qz::typedArrayElementAsFloat(read, i), static_cast<float>(i + 1)) << i;
}

} // namespace
