/*
 * Exercises se::Object against a live V8 machine: typed arrays and buffers, rooting, properties
 * and calls, JSON, buffers over native memory, identity, proxies and accessors. The fixture tests
 * publish wrappers on the global object and let script inspect them, or evaluate script and
 * inspect the result natively. Two tests build engines of their own in an inner block, so that a
 * slot outlives the engine that filled it. Raw pointers from the create, new and parse calls carry
 * a reference that the test drops with decRef, whereas slots are emptied by releaseRootedObject.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bindings/jswrapper/EngineFixture.h"

using setest::EngineTest;
using setest::LogCapture;
using TA = se::Object::TypedArrayType;

// The byte count need not be a multiple of the element size: the view covers the whole elements
// and its buffer keeps every byte. Ten bytes of FLOAT32 give 10 / 4 = 2 elements over a 10-byte
// buffer, and three bytes of INT32 give an empty view over 3 bytes.
TEST_F(EngineTest, TypedArraysCountWholeElements) {
    se::ScopedHandleScope scope;
    struct Case {
        TA type;
        size_t bytes;
        double elements;
        const char *constructor;
    } cases[] = {
        {TA::FLOAT32, 10, 2, "Float32Array"}, {TA::INT8, 3, 3, "Int8Array"},
        {TA::UINT16, 7, 3, "Uint16Array"},    {TA::FLOAT64, 16, 2, "Float64Array"},
        {TA::UINT8_CLAMPED, 5, 5, "Uint8ClampedArray"}, {TA::INT32, 3, 0, "Int32Array"},
    };
    for (const Case &c : cases) {
        se::Object *array = se::Object::createTypedArray(c.type, nullptr, c.bytes);
        ASSERT_NE(array, nullptr);
        engine->globalObject()->writeProperty("probe", se::Value(array));
        EXPECT_EQ(number("probe.length"), c.elements) << c.constructor;
        EXPECT_EQ(number("probe.buffer.byteLength"), static_cast<double>(c.bytes)) << c.constructor;
        EXPECT_TRUE(eval(std::string("probe instanceof ") + c.constructor).asBoolean());
        EXPECT_EQ(array->typedArrayType(), c.type);
        array->decRef();
    }
    // A script array whose element type has no counterpart in the enumeration reports NONE rather
    // than a near match.
    se::Value big = eval("new BigInt64Array(2)");
    EXPECT_EQ(big.asObject()->typedArrayType(), TA::NONE);

    LogCapture capture;
    // NONE is an answer of typedArrayType, not a valid request: creation logs an error and returns
    // null, so callers have to check the pointer.
    EXPECT_EQ(se::Object::createTypedArray(TA::NONE, nullptr, 4), nullptr);
    EXPECT_NE(capture.take().find("E/ Don't pass se::Object::TypedArrayType::NONE to createTypedArray API!"),
              std::string::npos);
}

TEST_F(EngineTest, TypedArrayViewsShareTheBuffer) {
    se::ScopedHandleScope scope;
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    se::Object *buffer = se::Object::newArrayBuffer(bytes, sizeof(bytes));
    // Offset and length are both in bytes: 2 and 4 select the values 3, 4, 5, 6, which make two
    // UINT16 elements.
    se::Object *view = se::Object::createTypedArrayOverBuffer(TA::UINT16, buffer, 2, 4);
    uint8_t *data = nullptr;
    size_t length = 0;
    ASSERT_TRUE(view->typedArrayData(&data, &length));
    EXPECT_EQ(length, 4U);
    EXPECT_EQ(data[0], 3);
    // Index 0 of the view is index 2 of the buffer, so the write has to show up at base[2].
    data[0] = 42;
    uint8_t *base = nullptr;
    ASSERT_TRUE(buffer->arrayBufferData(&base));
    EXPECT_EQ(base[2], 42);
    view->decRef();
    buffer->decRef();
}

TEST_F(EngineTest, RootingKeepsObjectsAgainstTheCollector) {
    se::ScopedHandleScope scope;
    se::Object *unrooted = se::Object::newPlainObject();
    se::Object *rooted = se::Object::newPlainObject();
    // Roots are counted: two added and one removed leave one, which must carry the object through
    // the collection below.
    rooted->addRoot();
    rooted->addRoot();
    rooted->removeRoot(); // still one root
    se::Object *never = se::Object::newPlainObject();
    never->removeRoot(); // never rooted: nothing happens
    // A removal without a root must not take the count below zero.
    EXPECT_EQ(never->rootCount(), 0U);
    rooted->writeProperty("x", se::Value(1));
    unrooted->writeProperty("x", se::Value(1));

    // The native reference held through each pointer keeps the wrapper usable but not its script
    // object; a root is what the collector respects. After this call the unrooted wrapper is
    // therefore still valid to ask, but empty.
    eval("__jsb_gc__()");

    // Starts as 7 to show that a failed read resets the out value to undefined instead of leaving
    // it alone.
    se::Value out(7);
    EXPECT_FALSE(unrooted->readProperty("x", &out));
    EXPECT_TRUE(out.isUndefined());
    EXPECT_TRUE(unrooted->isEmpty());
    EXPECT_TRUE(rooted->readProperty("x", &out));
    EXPECT_EQ(out.asInt32(), 1);
    rooted->removeRoot();
    for (se::Object *o : {unrooted, rooted, never}) o->decRef();
}

TEST_F(EngineTest, PropertiesElementsAndCalls) {
    se::ScopedHandleScope scope;
    se::Value array = eval("['a', 'b', 'c']");
    // Array indices come back as text, and the array's length property is not among the names.
    std::vector<std::string> names;
    ASSERT_TRUE(array.asObject()->ownPropertyNames(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
    uint32_t length = 0;
    EXPECT_TRUE(array.asObject()->arrayLength(&length));
    EXPECT_EQ(length, 3U);
    EXPECT_TRUE(array.asObject()->setElementAt(1, se::Value("B")));
    se::Value element;
    EXPECT_TRUE(array.asObject()->elementAt(1, &element));
    EXPECT_EQ(element.asString(), "B");

    // Strict mode passes the receiver through unchanged. In sloppy mode a missing receiver would
    // become the global object, and the 1000 would be added in both calls.
    se::Value sum = eval("(function() { 'use strict'; let s = 0; for (const a of arguments) s += a; return s + (this ? 1000 : 0); })");
    se::ValueArray ten, eleven;
    for (int i = 1; i <= 10; ++i) ten.emplace_back(i);
    eleven = ten;
    eleven.emplace_back(11);
    se::Value out;
    ASSERT_TRUE(sum.asObject()->invoke(nullptr, ten, &out));
    EXPECT_EQ(out.asDouble(), 55);
    // 1 to 11 add up to 66, and the receiver given here adds 1000. The call before had no receiver
    // and ten arguments, hence plain 55.
    ASSERT_TRUE(sum.asObject()->invoke(engine->globalObject(), eleven, &out));
    EXPECT_EQ(out.asDouble(), 1066);

    se::Object *json = se::Object::parseJson("{\"a\": [1, 2]}");
    ASSERT_NE(json, nullptr);
    EXPECT_TRUE(json->readProperty("a", &out));
    EXPECT_TRUE(out.asObject()->isArray());
    json->decRef();
    // Malformed JSON yields null, not an empty object, so there is nothing to release.
    EXPECT_EQ(se::Object::parseJson("{broken"), nullptr);
    se::Object *utf16 = se::Object::parseJsonUtf16(u"{\"k\": \"v\u00e9\"}");
    ASSERT_NE(utf16, nullptr);
    EXPECT_TRUE(utf16->readProperty("k", &out));
    // The single UTF-16 unit 00E9 arrives as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(out.asString(), "v\xc3\xa9");
    utf16->decRef();

    LogCapture capture;
    se::Value thrower = eval("(function() { throw new Error('no'); })");
    // An exception thrown by the callee does not propagate to the native caller: invoke returns
    // false and the error goes to the log.
    EXPECT_FALSE(thrower.asObject()->invoke(nullptr, {}, &out));
    EXPECT_NE(capture.take().find("[SE_ERROR]  (bindings/jswrapper/v8/Object, "), std::string::npos);
}

TEST_F(EngineTest, NativeMemoryBufferSharesTheOwnersBytesAndDetachesOnRelease) {
    se::ScopedHandleScope scope;
    struct Owner {
        uint8_t block[12] = {};
        se::Object *slot = nullptr;
    };
    // Lives on the heap so that the block can really be freed while script still holds the buffer.
    auto *owner = new Owner();
    se::newRootedExternalArrayBuffer(&owner->slot, owner->block, sizeof(owner->block));
    ASSERT_NE(owner->slot, nullptr);
    engine->globalObject()->writeProperty("shared", se::Value(owner->slot));
    eval("var view = new Uint8Array(shared); view[0] = 7;");
    EXPECT_EQ(owner->block[0], 7);
    owner->block[1] = 9;
    EXPECT_EQ(number("view[1]"), 9);
    EXPECT_EQ(number("shared.byteLength"), 12);

    eval("__jsb_gc__(); __jsb_gc__();");
    EXPECT_EQ(number("view[0]"), 7); // the slot keeps the buffer alive

    // Has to precede the delete: the release detaches the buffer, which cuts script off from the
    // block before its memory goes away.
    se::releaseRootedObject(&owner->slot);
    se::releaseRootedObject(&owner->slot); // a second release does nothing
    EXPECT_EQ(owner->slot, nullptr);
    delete owner;
    // Script still holds the buffer, but it no longer reaches the freed block.
    EXPECT_EQ(number("shared.byteLength"), 0);
    // On a detached buffer the view has no elements, so the write is dropped and the read gives
    // undefined.
    EXPECT_TRUE(eval("view[0] = 1; view[0] === undefined").asBoolean());
}

// One script object reached twice (each read of a property gives a wrapper of its own) is the same object with one
// identity hash; another object with equal contents is not the same.
TEST_F(EngineTest, WrappersOfOneScriptObjectShareItsIdentity) {
    se::ScopedHandleScope scope;
    eval("var shared = { a: 1 }; var holder = { first: shared, second: shared, other: { a: 1 } };");
    se::Value holder = eval("holder");
    se::Value first, second, other;
    ASSERT_TRUE(holder.asObject()->readProperty("first", &first));
    ASSERT_TRUE(holder.asObject()->readProperty("second", &second));
    ASSERT_TRUE(holder.asObject()->readProperty("other", &other));
    EXPECT_TRUE(first.asObject()->isSameScriptObject(second.asObject()));
    EXPECT_TRUE(second.asObject()->isSameScriptObject(first.asObject()));
    EXPECT_EQ(first.asObject()->identityHash(), second.asObject()->identityHash());
    EXPECT_FALSE(first.asObject()->isSameScriptObject(other.asObject()));
    // Null is a permitted argument and simply not the same object.
    EXPECT_FALSE(first.asObject()->isSameScriptObject(nullptr));
}

// The engine is destroyed at the end of the inner block while the slot is still filled. The later
// release may only clear the slot and must leave the native bytes as they were.
TEST(NativeMemoryBuffer, ReleaseAfterTearDownTouchesNoIsolate) {
    uint8_t block[4] = {1, 2, 3, 4};
    se::Object *slot = nullptr;
    {
        se::ScriptEngine engine;
        // Boot fails on an empty registration list, so a callback that does nothing is queued.
        engine.queueRegistration([](se::Object *) { return true; });
        ASSERT_TRUE(engine.boot());
        // Declared after the engine so that it closes before the engine is destroyed.
        se::ScopedHandleScope scope;
        se::newRootedExternalArrayBuffer(&slot, block, sizeof(block));
        ASSERT_NE(slot, nullptr);
    }
    se::releaseRootedObject(&slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(block[3], 4);
    se::newRootedExternalArrayBuffer(&slot, block, sizeof(block)); // no engine: stays empty
    EXPECT_EQ(slot, nullptr);
}

TEST(NativeMemoryBuffer, AnObjectOfAnEngineThatIsGoneIsEmptyForTheNextEngine) {
    uint8_t block[4] = {};
    se::Object *slot = nullptr;
    {
        se::ScriptEngine first;
        first.queueRegistration([](se::Object *) { return true; });
        ASSERT_TRUE(first.boot());
        se::ScopedHandleScope scope;
        se::newRootedExternalArrayBuffer(&slot, block, sizeof(block));
        ASSERT_NE(slot, nullptr);
    }
    se::ScriptEngine second; // a new engine object, not a restart of the first
    second.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(second.boot());
    // The slot's pointer is still set, yet the object must count as empty although another engine
    // is now running.
    EXPECT_TRUE(slot->isEmpty());
    se::releaseRootedObject(&slot); // must not hand the dead isolate's handle to the live one
    EXPECT_EQ(slot, nullptr);
}

TEST_F(EngineTest, ProxyTargetsAndKeepAliveThroughScript) {
    se::ScopedHandleScope scope;
    se::Value proxy = eval("var target = {t: 1}; new Proxy(target, {})");
    ASSERT_TRUE(proxy.asObject()->isProxy());
    // The caller receives the target itself with a reference of its own, dropped by the decRef
    // below.
    se::Object *target = se::Object::proxyTarget(proxy.asObject());
    ASSERT_NE(target, nullptr);
    engine->globalObject()->writeProperty("unwrapped", se::Value(target));
    EXPECT_TRUE(eval("unwrapped === target").asBoolean());
    target->decRef();

    se::Value owner = eval("({})");
    se::Value kept = eval("({})");
    EXPECT_FALSE(se::Object::keepAliveWith(owner.asObject(), kept.asObject())); // no jsb.registerNativeRef yet
    // keepAliveWith works by calling this script function with owner and target. The stub stores
    // each pair, so refs[0][1] is the second argument.
    eval("var jsb = {refs: [], registerNativeRef(o, t) { jsb.refs.push([o, t]); }}");
    EXPECT_TRUE(se::Object::keepAliveWith(owner.asObject(), kept.asObject()));
    engine->globalObject()->writeProperty("kept", kept);
    EXPECT_TRUE(eval("jsb.refs.length === 1 && jsb.refs[0][1] === kept").asBoolean());
}

// Accessors attached to an existing object: a setter alone reads as undefined and still receives assignments.
namespace {
double g_lastAssigned = 0;
// Falls back to -1 when the assigned value cannot be converted to a number.
void recordAssignment(const se::CallbackInfo &info) { g_lastAssigned = info[0]->NumberValue(info.GetIsolate()->GetCurrentContext()).FromMaybe(-1); }
void answerSeven(const se::CallbackInfo &info) { info.GetReturnValue().Set(7); }
} // namespace

TEST_F(EngineTest, AttachedAccessorsWithAndWithoutGetter) {
    se::ScopedHandleScope scope;
    se::Object *target = se::Object::newPlainObject();
    engine->globalObject()->writeProperty("target", se::Value(target));
    ASSERT_TRUE(target->attachAccessor("onlySet", nullptr, recordAssignment));
    ASSERT_TRUE(target->attachAccessor("both", answerSeven, recordAssignment));
    EXPECT_TRUE(eval("target.onlySet === undefined && 'onlySet' in target").asBoolean());
    // An assignment expression evaluates to its right-hand side whatever the setter does, so the
    // proof is the recorded value, not the result of number().
    number("target.onlySet = 42");
    EXPECT_EQ(g_lastAssigned, 42);
    EXPECT_EQ(number("target.both"), 7);
    number("target.both = 3");
    EXPECT_EQ(g_lastAssigned, 3);
    target->decRef();
}
