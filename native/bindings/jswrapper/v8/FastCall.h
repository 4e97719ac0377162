#pragma once

// What a bound member's own callback reads of a call before it decides to take the full wrapper: the data it was
// bound with, the receiver's native link, the count and the arguments that read without a conversion, and the
// result stored as the wrappers store it. All inline, over the same reads of V8's object layout as the wrappers'
// inline forms, so that binding code above the wrapper makes its fast paths without naming V8 itself.

#include <string>

#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/HotReads.h"

namespace se::fast {

// The pointer the function or accessor half was bound with (null for none).
[[gnu::always_inline]] inline void *dataOf(const CallbackInfo &info) { return internal::callbackDataOf(info); }
// The script object linked to the receiver, null when it links none.
[[gnu::always_inline]] inline Object *receiverOf(const CallbackInfo &info) { return internal::receiverOf(info); }
// The number of arguments the call was given.
[[gnu::always_inline]] inline int argumentCount(const CallbackInfo &info) { return internal::argumentCount(info); }

// Argument i when it is a number (small integers read from the handle itself); false for any other kind.
[[gnu::always_inline]] inline bool numberArgument(const CallbackInfo &info, int i, double *out) {
    return internal::numberArgument(info, i, out);
}

// Argument i when it is true or false itself, told from the handle without a call; false for any other value.
[[gnu::always_inline]] inline bool flagArgument(const CallbackInfo &info, int i, bool *out) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*info[i]);
    v8::Isolate *isolate = info.GetIsolate();
    if (raw == *reinterpret_cast<const v8::internal::Address *>(I::GetRoot(isolate, I::kTrueValueRootIndex))) {
        *out = true;
        return true;
    }
    if (raw == *reinterpret_cast<const v8::internal::Address *>(I::GetRoot(isolate, I::kFalseValueRootIndex))) {
        *out = false;
        return true;
    }
    return false;
}

// Argument i when it is a string, its UTF-8 text read as internal::textOf reads it; false for any other kind.
[[gnu::always_inline]] inline bool textArgument(const CallbackInfo &info, int i, std::string *out) {
    v8::Local<v8::Value> arg = info[i];
    if (!arg->IsString()) return false;
    internal::textOf(info.GetIsolate(), arg.As<v8::String>(), out);
    return true;
}

// Argument i when it is an object: the script object linked to it, null when it links none; false for any
// other kind.
[[gnu::always_inline]] inline bool objectArgument(const CallbackInfo &info, int i, Object **out) {
    v8::Local<v8::Value> arg = info[i];
    if (!arg->IsObject()) return false;
    *out = internal::linkedObjectOf(arg.As<v8::Object>());
    return true;
}

// Argument i as a value, collected as the full wrapper collects its arguments.
[[gnu::always_inline]] inline void collectArgument(const CallbackInfo &info, int i, Value &slot) {
    internal::collectArgument(info.GetIsolate(), info[i], slot);
}

// The call's result, stored as the wrappers store a value, a number or a flag.
inline void storeResult(const CallbackInfo &info, const Value &value) { internal::storeResult(info, value); }
[[gnu::always_inline]] inline void storeNumberResult(const CallbackInfo &info, double d) {
    internal::storeNumberResult(info, d);
}
[[gnu::always_inline]] inline void storeBooleanResult(const CallbackInfo &info, bool b) {
    internal::storeBooleanResult(info, b);
}

} // namespace se::fast
