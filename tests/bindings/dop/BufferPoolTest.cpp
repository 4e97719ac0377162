/*
 * Drives the native buffer allocator and the chunked buffer pool, mostly through script: a test
 * evaluates a snippet, then unwraps the native object behind the script one and compares its state
 * with what script sees. Refused calls are judged by the log they leave, and ownership by
 * reference counts read before and after a collection. The pool's size and mask arithmetic is also
 * checked on pools built directly in C++, without a script object around them.
 */
#include <gtest/gtest.h>

#include "bindings/dop/BufferPool.h"
#include "bindings/dop/jsb_dop.h"
#include "bindings/jswrapper/EngineFixture.h"

using setest::LogCapture;

namespace {

// Queues the bindings under test, so the snippets can construct the classes on the global "jsb".
class DopTest : public setest::EngineTest {
protected:
    void queueRegistrations() override { engine->queueRegistration(register_all_dop); }
};

} // namespace

// Both calls to alloc use index 3, so the second buffer takes the first one's place and the count
// stays at 1. The first keeps its 16 bytes because the script variable still refers to it.
TEST_F(DopTest, AllocatorHandsOutZeroedBuffersByIndex) {
    se::ScopedHandleScope scope;
    eval("var a = new jsb.NativeBufferAllocator(5); var first = a.alloc(3, 16); var second = a.alloc(3, 32);");
    EXPECT_TRUE(eval("first !== second && first.byteLength === 16 && second.byteLength === 32").asBoolean());
    EXPECT_TRUE(eval("new Uint8Array(second).every(b => b === 0)").asBoolean());

    auto *allocator = se::nativeOf<se::BufferAllocator>(eval("a").asObject());
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(allocator->type(), 0U); // the script argument is counted, not read
    EXPECT_EQ(allocator->bufferCount(), 1U);
    // Hands the native side's buffer back to script, where === can prove that it is the same
    // object and not a copy with equal contents.
    engine->globalObject()->writeProperty("kept", se::Value(allocator->bufferAt(3)));
    EXPECT_TRUE(eval("kept === second").asBoolean()); // only the second is kept

    EXPECT_TRUE(eval("a.free(7) === undefined").asBoolean()); // never allocated: nothing happens
    eval("a.free(3)");
    EXPECT_EQ(allocator->bufferCount(), 0U);
    EXPECT_EQ(number("second.byteLength"), 32); // script still holds it
    EXPECT_EQ(se::ClassRegistry::get<se::BufferAllocator>(), __jsb_BufferAllocator_class);
}

// Covers two kinds of refusal: a wrong argument count, and a method borrowed through call() for a
// receiver of the wrong kind, be it a plain object or an allocator passed to a pool method.
TEST_F(DopTest, ArgumentAndNativeChecks) {
    struct Case {
        const char *script;
        const char *line;
    } cases[] = {
        {"a.alloc(1)", "): wrong number of arguments: 1\n"},
        {"a.alloc(1, 2, 3)", "): wrong number of arguments: 3\n"},
        {"a.free()", "): wrong number of arguments: 0\n"},
        {"new jsb.NativeBufferAllocator()", "): wrong number of arguments: 0\n"},
        {"new jsb.NativeBufferPool(1, 2)", "): jsb_BufferPool_constructor: wrong number of arguments: 2\n"},
        {"jsb.NativeBufferAllocator.prototype.alloc.call({}, 1, 1)", "Function: jsb_BufferAllocator_alloc\n"},
        {"jsb.NativeBufferPool.prototype.allocateNewChunk.call(a)", "Function: jsb_BufferPool_allocateNewChunk\n"},
    };
    eval("var a = new jsb.NativeBufferAllocator('anything');");
    for (const Case &c : cases) {
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy this
        // check.
        LogCapture capture;
        eval(c.script);
        std::string log = capture.take();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.script << "\n" << log;
        EXPECT_NE(log.find("bindings/dop/jsb_dop"), std::string::npos) << c.script;
        EXPECT_NE(log.find("Failed to invoke "), std::string::npos) << c.script;
    }
    // The refused alloc calls must leave nothing behind in the allocator.
    auto *allocator = se::nativeOf<se::BufferAllocator>(eval("a").asObject());
    EXPECT_EQ(allocator->bufferCount(), 0U);
}

// The arguments are type 2, 3 entry bits and 16 bytes per entry: 2^3 = 8 entries of 16 bytes make
// chunks of 128 bytes.
TEST_F(DopTest, PoolAllocatesWholeZeroedChunks) {
    se::ScopedHandleScope scope;
    eval("var p = new jsb.NativeBufferPool(2, 3, 16);"
         "var chunks = [p.allocateNewChunk(), p.allocateNewChunk(), p.allocateNewChunk()];");
    EXPECT_TRUE(eval("chunks.every(c => c.byteLength === 128 && new Uint8Array(c).every(b => b === 0))").asBoolean());
    auto *pool = se::nativeOf<se::BufferPool>(eval("p").asObject());
    ASSERT_EQ(pool->chunks().size(), 3U);
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t *data = nullptr;
        pool->bufferAt(i)->arrayBufferData(&data);
        EXPECT_EQ(pool->chunks()[i], data); // chunk i is index i, and native code sees the script's bytes
    }
    // Writes through a script view and reads through the native pointer, which shows that the two
    // share memory.
    eval("new Uint8Array(chunks[1])[5] = 9;");
    EXPECT_EQ(pool->chunks()[1][5], 9);
    EXPECT_EQ(pool->poolType(), 2U);
}

TEST_F(DopTest, CollectedScriptObjectsReleaseTheirNatives) {
    se::ScopedHandleScope scope;
    se::Object *fromAllocator = nullptr;
    se::Object *fromPool = nullptr;
    {
        // The block ends the C++ values a and p, leaving the script globals of the same names to
        // hold the objects.
        se::Value a = eval("var a = new jsb.NativeBufferAllocator(0); a.alloc(1, 8); a");
        fromAllocator = se::nativeOf<se::BufferAllocator>(a.asObject())->bufferAt(1);
        se::Value p = eval("var p = new jsb.NativeBufferPool(0, 2, 4); p.allocateNewChunk(); p");
        fromPool = se::nativeOf<se::BufferPool>(p.asObject())->bufferAt(0);
    }
    ASSERT_NE(fromAllocator, nullptr);
    ASSERT_NE(fromPool, nullptr);
    // Our own references keep the buffers alive past their owners; without them the counts read
    // after the last collection would come from freed objects.
    fromAllocator->incRef();
    fromPool->incRef();
    EXPECT_EQ(fromAllocator->getRefCount(), 2U); // ours and the allocator's
    gc();
    EXPECT_EQ(fromAllocator->getRefCount(), 2U); // script still holds the allocator and the pool
    eval("a = p = null;");
    gc();
    // The script objects were the only owners: the natives died with them and dropped their buffers.
    EXPECT_EQ(fromAllocator->getRefCount(), 1U);
    EXPECT_EQ(fromPool->getRefCount(), 1U);
    fromAllocator->decRef();
    fromPool->decRef();
}

TEST(BufferPoolFields, MasksAndReferences) {
    se::ScriptEngine engine;
    // Registers nothing, as the pool is created directly and needs no script class.
    engine.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(engine.boot());
    se::ScopedHandleScope scope;
    auto *pool = new se::BufferPool(1, 4, 12);
    EXPECT_EQ(pool->entriesPerChunk(), 16U);
    EXPECT_EQ(pool->bytesPerChunk(), 192U);
    EXPECT_EQ(pool->entryMask(), 15U);
    // With 4 entry bits the low four bits belong to the entry mask, and bit 30 is clear as well:
    // 0xFFFFFFF0 without 0x40000000 is 0xBFFFFFF0.
    EXPECT_EQ(pool->chunkMask(), 0xBFFFFFF0U);
    std::vector<se::Object *> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(pool->allocateNewChunk());
        held.back()->incRef();
    }
    EXPECT_EQ(held[0]->getRefCount(), 2U);
    delete pool; // drops the pool's three references
    for (se::Object *o : held) {
        EXPECT_EQ(o->getRefCount(), 1U);
        o->decRef();
    }
}

// A chunk's byte size must fit 32 bits: 2^20 entries of 8192 bytes need 2^33, and 2^31 entries of
// 2 bytes need 2^32, one more than the largest value.
TEST_F(DopTest, PoolsThatCannotBeAddressedAreRefused) {
    struct Case {
        const char *args;
        const char *reason;
    } cases[] = {
        {"0, 32, 1", "jsb_BufferPool_constructor: entry bits 32 out of range, must be below 32"},
        {"0, 40, 1", "jsb_BufferPool_constructor: entry bits 40 out of range, must be below 32"},
        {"0, 20, 8192", "jsb_BufferPool_constructor: chunk of 1048576 entries of 8192 bytes does not fit 32 bits"},
        {"0, 31, 2", "jsb_BufferPool_constructor: chunk of 2147483648 entries of 2 bytes does not fit 32 bits"},
    };
    for (const Case &c : cases) {
        LogCapture capture;
        // A refused constructor still yields a script object, so the snippet goes on to the method
        // call, which logs its own error and returns undefined.
        se::Value chunk = eval(std::string("var bad = new jsb.NativeBufferPool(") + c.args + "); bad.allocateNewChunk()");
        std::string log = capture.take();
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.args << "\n" << log;
        EXPECT_NE(log.find("Invalid Native Object"), std::string::npos) << c.args; // no pool behind the object
        EXPECT_TRUE(chunk.isUndefined());
    }
    // 2^31 entries of one byte give 0x80000000. Only the computed fields are read; allocating a
    // chunk here would ask for 2 GiB.
    se::BufferPool edge(0, 31, 1); // the widest pool that still fits
    EXPECT_TRUE(edge.isValid());
    EXPECT_EQ(edge.bytesPerChunk(), 0x80000000U);
    se::BufferPool refused(0, 32, 1);
    EXPECT_FALSE(refused.isValid());
    EXPECT_EQ(refused.allocateNewChunk(), nullptr);
}
