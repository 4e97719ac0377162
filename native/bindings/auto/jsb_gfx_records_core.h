#pragma once

// The device records as the scripts see them, declared once for every unit that converts them, in groups: a file
// includes the groups whose records it converts (jsb_gfx_records.h includes them all). Each record's fields in
// declared order (the accessors, the plain-object reading and the copy come from this), and the tags of the
// fields whose script form differs from their C++ type's. This group holds the tags and the records every other
// group's records are made of: sizes, offsets, extents, rectangles, colours, viewports and texture subresources.

#include <cmath>
#include <cstdint>
#include <vector>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_kit_records.h"
#include "renderer/gfx-device/Records.h"

namespace jsb::kit {

// ---- tags of this unit ----------------------------------------------------------------------------------------

// A list converted in place: the list takes the array's length, the elements in front keep their place and each
// element takes only the properties its script object names; an element that fails is logged and the list still
// converts. A value that is no array leaves the list as it was.
struct InPlace {};
// An opaque GL texture name (a number or big integer); in script a null handle is undefined.
struct GLName {};
// A window handle: a number or big integer naming a window the window manager knows.
struct WindowHandle {};
// A new object whose script object owns it (deleted when the script object is collected).
struct Owned {};
// A rectangle handed to script as a new plain object with its four fields (a copy), read by the rectangle's rule.
struct PlainRect {};
// A name the device's format table points to: read-only from script.
struct TableText {};

// A signed 32-bit field (offsets, viewport corners, the vertex offset): the number truncated toward zero; NaN and
// numbers outside the 32-bit range give -2147483648 (no wrapping into some other in-range value).
struct Signed32 {};

template <>
struct Conv<InPlace> {
    static constexpr bool fallible = true;
    template <typename N>
    static void script(ScriptForm &f) {
        if constexpr (std::is_same_v<N, std::vector<uint32_t>>) {
            Conv<Words>::script(f);
        } else {
            scriptFormOf<N>(f);
        }
    }
    // The list reading of every vector (Conv<std::vector<E>>), with one shortcut: a list of 32-bit values takes a
    // typed array's bytes as consecutive values.
    template <typename E>
    static bool from(const se::Value &v, std::vector<E> &out) {
        if constexpr (std::is_same_v<E, uint32_t>) {
            return Conv<Words>::from(v, out);
        } else {
            return Conv<std::vector<E>>::from(v, out);
        }
    }
    template <typename E>
    static bool to(const std::vector<E> &value, se::Value &out) {
        return Conv<std::vector<E>>::to(value, out);
    }
};

template <>
struct Conv<GLName> : ConvText<true, "integer (a number or bigint: a GL texture name)",
                               "bigint, or undefined for none"> {
    static bool from(const se::Value &v, void *&out) {
        if (v.isNumber() || v.isBigInt()) {
            out = reinterpret_cast<void *>(static_cast<uintptr_t>(valueToInt64(v)));
            return true;
        }
        warnHandle();
        return false;
    }
    static bool to(void *handle, se::Value &out) {
        if (!handle) {
            out.assignUndefined();
        } else {
            out.assignInt64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(handle)));
        }
        return true;
    }
};

template <>
struct Conv<Signed32> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) {
        f.text(f.isResult() ? "integer" : "integer (cut toward zero; NaN or outside 32 bits: -2147483648)");
    }
    static bool from(const se::Value &v, int32_t &out) {
        double d = 0;
        if (v.isString() && !numberText(v.asString(), &d)) return false;
        d = valueToDouble(v);
        out = std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(std::trunc(d))
                                                                        : INT32_MIN;
        return true;
    }
    static bool to(int32_t value, se::Value &out) {
        out.assignDouble(value);
        return true;
    }
};

template <>
struct Conv<WindowHandle> : ConvText<true, "integer (a number or bigint naming a known window)",
                                     "bigint, or undefined for none"> {
    static bool from(const se::Value &v, void *&out) {
        if (v.isNumber() || v.isBigInt()) {
            const auto handle = static_cast<uintptr_t>(valueToInt64(v));
            if (knownWindowHandle(handle)) {
                out = reinterpret_cast<void *>(handle);
                return true;
            }
        }
        warnHandle();
        return false;
    }
    static bool to(void *handle, se::Value &out) { return Conv<GLName>::to(handle, out); }
};

template <>
struct Conv<Owned> : ClassConvText<true, " (a new object, owned by its script object) or null"> {
    template <typename T>
    static bool to(T *value, se::Value &out) {
        return wrap<T>(value, out, Hold::RawOwned);
    }
};

template <>
struct Conv<TableText> : ConvText<true, "(cannot be set)", "string"> {
    static bool from(const se::Value &, const char *&) { return false; }
    static bool to(const char *value, se::Value &out) { return Conv<const char *>::to(value, out); }
};

} // namespace jsb::kit

// ---- the records, declared once --------------------------------------------------------------------------------

// Each record's conversions compile once, in jsb_gfx_records.cpp.
#define JSB_GFX_RECORD(T, ...)                                                                                     \
    template <>                                                                                                    \
    struct jsb::kit::Record<qz::gfx::T> : jsb::kit::RecordTraits<qz::gfx::T> {                                     \
        static constexpr auto fields = ::qz::flatTuple(__VA_ARGS__);                                               \
    };                                                                                                             \
    namespace jsb::kit {                                                                                           \
    JSB_RECORD_ONCE(qz::gfx::T);                                                                                   \
    }

#define F JSB_FIELD
#define L(member) JSB_FIELD_AS(member, ::jsb::kit::InPlace)
#define S32(member) JSB_FIELD_AS(member, ::jsb::kit::Signed32)

JSB_GFX_RECORD(Size, F(x), F(y), F(z))
JSB_GFX_RECORD(Offset, S32(x), S32(y), S32(z))
JSB_GFX_RECORD(Extent, F(width), F(height), F(depth))
JSB_GFX_RECORD(TextureSubresLayers, F(mipLevel), F(baseArrayLayer), F(layerCount))
JSB_GFX_RECORD(TextureSubresRange, F(baseMipLevel), F(levelCount), F(baseArrayLayer), F(layerCount))
JSB_GFX_RECORD(Viewport, S32(left), S32(top), F(width), F(height), F(minDepth), F(maxDepth))
JSB_GFX_RECORD(Color, F(x), F(y), F(z), F(w))

// A rectangle read from script reports each missing property and keeps its field (the scissor's rule).
template <>
struct jsb::kit::Record<qz::gfx::Rect> : jsb::kit::RecordTraits<qz::gfx::Rect> {
    static constexpr const char *name = "Rect";
    static constexpr Absent absent = Absent::Report;
    static constexpr auto fields = ::qz::flatTuple(F(x), F(y), F(width), F(height));
};

template <>
struct jsb::kit::Conv<jsb::kit::PlainRect> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.record(typeid(qz::gfx::Rect), Record<qz::gfx::Rect>::name, true, &Conv<qz::gfx::Rect>::fieldForms);
    }
    static bool from(const se::Value &v, qz::gfx::Rect &out) { return Conv<qz::gfx::Rect>::from(v, out); }
    static bool to(const qz::gfx::Rect &rect, se::Value &out) {
        se::Object *object = se::Object::newPlainObject();
        if (!object) return false;
        object->writeProperty("x", se::Value(rect.x));
        object->writeProperty("y", se::Value(rect.y));
        object->writeProperty("width", se::Value(rect.width));
        object->writeProperty("height", se::Value(rect.height));
        out.assignObject(object);
        se::dropReference(object);
        return true;
    }
};

#undef S32
#undef L
#undef F
