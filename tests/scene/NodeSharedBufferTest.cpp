// The script ArrayBuffer over a node's shared block, on a real script engine.
#include <gtest/gtest.h>

#include "bindings/jswrapper/EngineFixture.h"
#include "scene/Node.h"

namespace qz {
namespace {

using setest::EngineTest;

void boot(se::ScriptEngine &engine) {
    engine.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(engine.boot());
}

TEST_F(EngineTest, NodeBlockIsSharedWithScriptForTheNodesLife) {
    se::ScopedHandleScope scope;
    auto *node = new Node("n");
    node->addRef();
    se::Object *buffer = node->getSharedBufferObject();
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->isRooted());
    EXPECT_EQ(node->getSharedBufferObject(), buffer);
    engine->globalObject()->writeProperty("block", se::Value(buffer));

    eval("var u32 = new Uint32Array(block, 0, 4), u8 = new Uint8Array(block), f32 = new Float32Array(block);");
    EXPECT_EQ(number("block.byteLength"), 36);
    EXPECT_EQ(number("u32[1]"), 0x40000000);
    EXPECT_EQ(number("u32[2]"), 15);
    EXPECT_EQ(number("u8[16]"), 0x0A);
    EXPECT_EQ(number("f32[7]"), 1.0);
    EXPECT_EQ(number("f32[8]"), 1.0);

    // Script writes are the native state: the layer, the active-in-hierarchy bit, the event mask.
    eval("u32[1] = 8; u8[16] |= 1; u32[0] = 1;");
    EXPECT_EQ(node->getLayer(), 8U);
    EXPECT_TRUE(node->isActiveInHierarchy());
    int changes = 0;
    node->addEventListener<Node::TransformChanged>([&](Node *, TransformBit) { ++changes; });
    node->setPosition({1, 0, 0});
    EXPECT_EQ(changes, 1);
    node->setLayer(9);
    EXPECT_EQ(number("u32[1]"), 9);

    eval("__jsb_gc__(); __jsb_gc__();");
    EXPECT_EQ(number("u32[1]"), 9); // rooted by the node

    node->release();
    // The node is gone: script keeps its buffer but no longer reaches the freed memory.
    EXPECT_EQ(number("block.byteLength"), 0);
}

TEST(NodeSharedBuffer, MadeOnRequestWhenTheNodeCameBeforeTheEngine) {
    IntrusivePtr<Node> early(new Node("early"));
    EXPECT_EQ(early->getSharedBufferObject(), nullptr); // no engine yet
    {
        se::ScriptEngine engine;
        boot(engine);
        se::ScopedHandleScope scope;
        se::Object *buffer = early->getSharedBufferObject();
        ASSERT_NE(buffer, nullptr);
        uint8_t *data = nullptr;
        size_t length = 0;
        ASSERT_TRUE(buffer->arrayBufferData(&data, &length));
        EXPECT_EQ(data, reinterpret_cast<uint8_t *>(&early->getSharedBlock()));
        EXPECT_EQ(length, 36U);
    }
    // The engine went first: the node's buffer belongs to no live engine and is made again by the next one.
    se::ScriptEngine engine;
    boot(engine);
    se::ScopedHandleScope scope;
    se::Object *again = early->getSharedBufferObject();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEmpty());
    early = nullptr;
}

} // namespace
} // namespace qz
