#pragma once

// The call wrappers' inline forms and the reads of V8's object layout they rest on. The thin callbacks of
// hand-written natives (HelperMacros.h), the binding kit's callbacks and the wrapper's own generic callbacks expand
// these; the out-of-line wrappers of Class.h serve callers that pass the native as a pointer.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include <v8.h>

#include "bindings/jswrapper/v8/ArgumentVectorPool.h"
#include "bindings/jswrapper/v8/Class.h"
#include "bindings/jswrapper/v8/Object.h"
#include "bindings/jswrapper/v8/Value.h"

namespace se {

namespace internal {

// Receiver maps already seen to give objects with exactly one internal field that V8 reads at the plain
// object offset. A map fixes an object's layout, so a receiver whose map is listed is read without asking V8
// for its field count (an out-of-line call on every bound call). Only a collection moves or frees maps:
// the list is emptied at the start of every collection and with every new isolate.
struct LinkedMapCache {
    static constexpr size_t kSize = 32;
    static inline v8::internal::Address maps[kSize] = {};
    static size_t slotOf(v8::internal::Address map) { return (map >> 5) & (kSize - 1); }
    static void clear() {
        for (v8::internal::Address &m : maps) m = 0;
    }
};

[[gnu::always_inline]] inline v8::internal::Address mapOf(v8::Local<v8::Object> object) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    v8::internal::Address map = I::ReadTaggedPointerField(raw, I::kHeapObjectMapOffset);
#ifdef V8_MAP_PACKING
    map = I::UnpackMapWord(map);
#endif
    return map;
}

// The linked pointer of a receiver whose map is known, read as V8's own inline accessor reads it.
[[gnu::always_inline]] inline void *firstFieldOf(v8::Local<v8::Object> object) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    int offset = I::kJSObjectHeaderSize;
#ifdef V8_SANDBOXED_EXTERNAL_POINTERS
    offset += I::kEmbedderDataSlotRawPayloadOffset;
#endif
    v8::internal::Isolate *isolate = I::GetIsolateForSandbox(raw);
    return reinterpret_cast<void *>(
        I::ReadExternalPointerField(isolate, raw, offset, v8::internal::kEmbedderDataSlotPayloadTag));
}

// Links `value` in the single internal field of an object whose map is known to hold one, as V8's own
// accessor stores it: an aligned pointer reads as a small integer to the collector, so no barrier is due. Builds
// whose embedder fields are sandboxed, compressed or checked go through V8.
[[gnu::always_inline]] inline void setFirstField(v8::Local<v8::Object> object, void *value) {
#if defined(V8_SANDBOXED_EXTERNAL_POINTERS) || defined(V8_COMPRESS_POINTERS) || defined(V8_ENABLE_CHECKS)
    object->SetAlignedPointerInInternalField(0, value);
#else
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    *reinterpret_cast<void **>(raw - v8::internal::kHeapObjectTag + I::kJSObjectHeaderSize) = value;
#endif
}

// The full tests (field count through V8); they enter the map when its objects have one plain internal field.
bool hasOneInternalFieldSlow(v8::Local<v8::Object> object);
Object *linkedObjectSlow(v8::Local<v8::Object> object);

inline bool hasOneInternalField(v8::Local<v8::Object> object) {
    const v8::internal::Address map = mapOf(object);
    return LinkedMapCache::maps[LinkedMapCache::slotOf(map)] == map || hasOneInternalFieldSlow(object);
}

// The se::Object linked in a script object's single internal field, or null.
[[gnu::always_inline]] inline Object *linkedObjectOf(v8::Local<v8::Object> object) {
    if (object.IsEmpty()) return nullptr;
    const v8::internal::Address map = mapOf(object);
    if (LinkedMapCache::maps[LinkedMapCache::slotOf(map)] != map) return linkedObjectSlow(object);
    void *linked = firstFieldOf(object);
    // A field never written holds a tagged value (odd); linked objects are stored as aligned pointers.
    if ((reinterpret_cast<uintptr_t>(linked) & 1U) != 0) return nullptr;
    return static_cast<Object *>(linked);
}

inline Object *thisObjectOf(v8::Isolate * /*isolate*/, v8::Local<v8::Object> receiver) {
    return linkedObjectOf(receiver);
}

void collectArgumentSlow(v8::Isolate *isolate, v8::Local<v8::Value> arg, Value &slot);

// Numbers are the common case: small integers are read from the handle itself, other numbers with one call.
inline void collectArgument(v8::Isolate *isolate, v8::Local<v8::Value> arg, Value &slot) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*arg);
    if (!I::HasHeapObjectTag(raw)) {
        slot.assignDouble(static_cast<double>(I::SmiValue(raw)));
    } else if (arg->IsNumber()) {
        slot.assignDouble(arg.As<v8::Number>()->Value());
    } else {
        collectArgumentSlow(isolate, arg, slot);
    }
}

inline void collectArguments(const v8::FunctionCallbackInfo<v8::Value> &info, ValueArray &out) {
    const int n = info.Length();
    for (int i = 0; i < n; ++i) {
        collectArgument(info.GetIsolate(), info[i], out[static_cast<size_t>(i)]);
    }
}

// The data pointer a function or accessor half was bound with travels as a small integer, its index in this
// table: a heap object there (a v8::External) is young when the calling script is first optimized, and the
// concurrent compiler then leaves the call generic, through V8's slow entry into C++, for the life of that code.
// An integer keeps every bound call on the fast entry. Indices are given once per pointer.
struct CallbackDataTable {
    static std::vector<void *> entries; // index 0: no data
};
v8::Local<v8::Value> callbackDataValue(v8::Isolate *isolate, const void *data);
[[gnu::always_inline]] inline void *callbackDataOf(const CallbackInfo &info) {
    using I = v8::internal::Internals;
    v8::Local<v8::Value> data = info.Data();
    if (data.IsEmpty()) return nullptr;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*data);
    if (I::HasHeapObjectTag(raw)) return nullptr;
    const auto index = static_cast<size_t>(I::SmiValue(raw));
    return index < CallbackDataTable::entries.size() ? CallbackDataTable::entries[index] : nullptr;
}

// The fast paths of hot members read the receiver and number arguments straight from the callback information
// and store their number results as the wrappers do; anything else takes the full wrapper.
[[gnu::always_inline]] inline Object *receiverOf(const CallbackInfo &info) { return linkedObjectOf(info.This()); }
[[gnu::always_inline]] inline int argumentCount(const CallbackInfo &info) { return info.Length(); }
inline void storeResult(const CallbackInfo &info, const Value &value) { storeReturnValue(value, info.GetReturnValue()); }
[[gnu::always_inline]] inline void storeNumberResult(const CallbackInfo &info, double d) { storeNumber(d, info.GetReturnValue()); }
[[gnu::always_inline]] inline void storeBooleanResult(const CallbackInfo &info, bool b) { info.GetReturnValue().Set(b); }

} // namespace internal

// The wrappers' bodies, for any callable taking the CallState: the out-of-line wrappers of Class.h and the
// binding kit's callbacks expand these, so that the body inlines into the callback. A native called through a
// pointer (bound members, the kit's row bodies, the out-of-line wrappers) gets its arguments converted into the
// call's pooled vector first.
template <typename Fn>
[[gnu::always_inline]] inline void callNativeFunctionWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                          const char *name, void *data) {
    // V8 runs every API callback inside a handle scope of its own; the handles made here die with it.
    const int argc = info.Length();
    ArgumentVectorPool::Lease lease(static_cast<uint32_t>(argc));
    if (argc > 0) internal::collectGivenArguments(info, argc, lease.vector());
    CallState state(internal::linkedObjectOf(info.This()), &lease.vector(), data);
    if (!fn(state)) reportInvokeFailure(name);
    internal::storeReturnValue(state.rval(), info.GetReturnValue());
}

// The same for the native of a method's thin callback (SE_BIND_FUNC), which is expanded there and, as the
// callback is flattened, reads its number arguments from V8's call: the arguments are converted into the call's
// pooled vector only when the native first reads them as values. A native that does marks its callback's
// `readsValues`, and its later calls convert their arguments first, as a pooled call does.
template <typename Fn>
[[gnu::always_inline]] inline void callNativeMethodWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                        const char *name, void *data,
                                                        std::atomic<bool> &readsValues) {
    const int argc = info.Length();
    // The call takes its level of the argument pool at once (a call nested in it takes the next one).
    ArgumentVectorPool::Level level(static_cast<uint32_t>(argc));
    ValueArray *collected = nullptr;
    if (readsValues.load(std::memory_order_relaxed)) [[unlikely]] {
        collected = &level.vector();
        if (argc > 0) internal::collectGivenArguments(info, argc, *collected);
    }
    const ScriptCall call{&info, &level, &readsValues};
    CallState state(internal::linkedObjectOf(info.This()), &call, collected, data);
    if (!fn(state)) reportInvokeFailure(name);
    state.rval().storeIn(info.GetReturnValue());
}

template <typename Fn>
[[gnu::always_inline]] inline void callNativeGetterWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                        const char *name, void *data) {
    CallState state(internal::linkedObjectOf(info.This()), nullptr, data);
    if (!fn(state)) reportInvokeFailure(name);
    // Through the result's own store, as a method's callback does: a number written by a native inlined here goes
    // to V8 from its register (read back as a se::Value, it made a round trip through the state on the stack).
    state.rval().storeIn(info.GetReturnValue());
}

template <typename Fn>
[[gnu::always_inline]] inline void callNativeSetterWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                        const char *name, void *data) {
    ArgumentVectorPool::Lease lease(1);
    Value &slot = lease.vector()[0];
    if (info.Length() > 0) {
        internal::collectArgument(info.GetIsolate(), info[0], slot);
    } else {
        slot.assignUndefined();
    }
    CallState state(internal::linkedObjectOf(info.This()), &lease.vector(), data);
    if (!fn(state)) reportInvokeFailure(name);
}

} // namespace se
