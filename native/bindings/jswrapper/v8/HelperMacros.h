#pragma once

#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/Class.h"

// Thin V8 callbacks for hand-written natives: each expands the matching call wrapper's inline form (CallWrappers.h)
// around its native function, so that the native is called directly (and, when small, inlined) rather than through
// a pointer from an out-of-line wrapper. A method's callback is flattened: its native, and what the native calls in
// line, are compiled into it even where the native is bound through a pointer as well (a bound member), whose
// pointer then reaches a copy of its own. A getter's callback starts on a cache line (its cost otherwise moved by
// some percent with where the linker placed it). `_SE(fn)` names the callback made for `fn`. Each use ends with a
// semicolon, like the declaration it is: `SE_BIND_FUNC(js_foo);`.
#define _SE(funcName) funcName##Registry

#define SE_DECLARE_FUNC(funcName) void funcName##Registry(const ::se::CallbackInfo &info)

#define SE_BIND_FUNC(funcName)                                                         \
    [[gnu::flatten]] void funcName##Registry(const ::se::CallbackInfo &_v8info) {      \
        static ::std::atomic<bool> _readsValues{false};                                \
        ::se::callNativeMethodWith(_v8info, funcName, #funcName, nullptr, _readsValues); \
    }                                                                                  \
    static_assert(true, "")

#define SE_BIND_PROP_GET(funcName)                                                     \
    [[gnu::aligned(64)]] void funcName##Registry(const ::se::CallbackInfo &_v8info) {                       \
        ::se::callNativeGetterWith(_v8info, funcName, #funcName, nullptr);             \
    }                                                                                  \
    static_assert(true, "")

#define SE_BIND_PROP_SET(funcName)                                                     \
    void funcName##Registry(const ::se::CallbackInfo &_v8info) {                       \
        ::se::callNativeSetterWith(_v8info, funcName, #funcName, nullptr);             \
    }                                                                                  \
    static_assert(true, "")

// `cls` names a ScriptClass pointer read at call time (the class slot filled at registration).
#define SE_BIND_CTOR(funcName, cls, finalizeName)                                      \
    void funcName##Registry(const ::se::CallbackInfo &_v8info) {                       \
        ::se::callNativeConstructor(_v8info, funcName, finalizeName##Registry, cls, #funcName, \
                                    ::se::callbackData(_v8info));                      \
    }                                                                                  \
    static_assert(true, "")

#define SE_BIND_FINALIZE_FUNC(funcName)                                                \
    void funcName##Registry(::se::Object *_object) {                                   \
        if (_object) ::se::callNativeFinalizer(_object, funcName, #funcName);          \
    }                                                                                  \
    static_assert(true, "")

// The same for natives bound with a data pointer (ScriptClass::addMethod(name, callback, data)): the state's
// data() gives it back.
#define SE_BIND_FUNC_WITH_DATA(funcName)                                               \
    [[gnu::flatten]] void funcName##Registry(const ::se::CallbackInfo &_v8info) {      \
        static ::std::atomic<bool> _readsValues{false};                                \
        ::se::callNativeMethodWith(_v8info, funcName, #funcName, ::se::internal::callbackDataOf(_v8info), \
                                   _readsValues);                                      \
    }                                                                                  \
    static_assert(true, "")

// Failure lines of hand-written bindings; `unit` is the binding unit's source path.
#define SE_REPORT_ARG_COUNT(unit, given, expected) ::se::reportArgumentCount(unit, __LINE__, given, expected)
#define SE_PRECONDITION_FAIL(unit, function, reason) ::se::reportAtSource(unit, __LINE__, function, reason)
