#pragma once

// Records of the core unit that other units read from script too: the window-info record and its window handle.
#include <cstdint>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_kit_records.h"
#include "platform/interfaces/modules/ISystemWindow.h"

namespace jsb::kit {

// ---- the window handle of a window-info record ----------------------------------------------------------------

// A number or big integer naming a known window, or a wrapped window; anything else (undefined and null too)
// warns and fails. In script a null handle is undefined.
struct SystemWindowHandle {};

template <>
struct Conv<SystemWindowHandle> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        if (f.isResult()) {
            f.text("bigint, or undefined for none");
            return;
        }
        f.text("integer (a number or bigint naming a known window) or ");
        f.boundClass(typeid(qz::ISystemWindow));
    }
    static bool from(const se::Value &v, uintptr_t &out) {
        if (v.isNumber() || v.isBigInt()) {
            const auto handle = static_cast<uintptr_t>(valueToInt64(v));
            if (!knownWindowHandle(handle)) {
                warnHandle();
                return false;
            }
            out = handle;
            return true;
        }
        if (v.isObject()) {
            if (auto *window = se::nativeOf<qz::ISystemWindow>(v.asObject())) {
                out = window->getWindowHandle();
                return true;
            }
        }
        warnHandle();
        return false;
    }
    static bool to(uintptr_t handle, se::Value &out) {
        if (handle == 0) {
            out.assignUndefined();
        } else {
            out.assignInt64(static_cast<int64_t>(handle));
        }
        return true;
    }
};

} // namespace jsb::kit

// The window-info record: every field is read from a plain object, properties that are missing, undefined or null
// keep the record's defaults; a bad title or handle fails the conversion.
template <>
struct jsb::kit::Record<qz::ISystemWindowInfo> : jsb::kit::RecordTraits<qz::ISystemWindowInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(title), JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(width),
                                                   JSB_FIELD(height), JSB_FIELD(flags),
                                                   JSB_FIELD_AS(externalHandle, SystemWindowHandle));
};

