#pragma once

// What the bare V8 callbacks of the call benchmarks share with the call wrappers: small integers are read from
// the handle itself and whole numbers go back as small integers, as the wrappers do, so that a bare callback
// does the same work and the difference measured is the wrappers' own cost.
#include <cmath>
#include <cstdint>

#include <v8.h>

namespace bench {

inline double bareNumber(const v8::FunctionCallbackInfo<v8::Value> &info, int i) {
    using I = v8::internal::Internals;
    v8::Local<v8::Value> arg = info[i];
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*arg);
    if (!I::HasHeapObjectTag(raw)) return static_cast<double>(I::SmiValue(raw));
    if (arg->IsNumber()) return arg.As<v8::Number>()->Value();
    return arg->NumberValue(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
}
inline void bareReturn(const v8::FunctionCallbackInfo<v8::Value> &info, double d) {
    if (d >= -2147483648.0 && d <= 2147483647.0) {
        const auto i = static_cast<int32_t>(d);
        if (static_cast<double>(i) == d && (i != 0 || !std::signbit(d))) {
            info.GetReturnValue().Set(i);
            return;
        }
    }
    info.GetReturnValue().Set(d);
}

} // namespace bench
