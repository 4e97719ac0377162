#include <string>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "platform/CanvasRenderingContext2D.h"

namespace jsb {

namespace {

constexpr const char *kUnit = "bindings/manual/jsb_canvas.cpp";

using Canvas = qz::ICanvasRenderingContext2D;

// The context of the this-object, for a call with exactly `count` arguments. Null, after the failure's lines,
// without a context (no native object, or an object of another class) or with another count. The drawing calls
// name in the count line the count of their drawing arguments (`named`), without the attribute set that the
// script adapter appends to every call.
Canvas *canvasOf(const se::CallState &s, const char *function, size_t count, size_t named) {
    Canvas *canvas = s.nativeThis<Canvas>();
    if (!canvas) {
        se::reportAtSource(kUnit, __LINE__, function, "Invalid Native Object");
        return nullptr;
    }
    if (s.argc() != count) {
        se::reportArgumentCount(kUnit, __LINE__, s.argc(), named);
        return nullptr;
    }
    return canvas;
}
Canvas *canvasOf(const se::CallState &s, const char *function, size_t count) {
    return canvasOf(s, function, count, count);
}

// ---- the attribute set of the drawing calls --------------------------------------------------------------------

// The properties of an attribute set, in the order they are applied, with the context operation each drives.
struct Attribute {
    const char *name;
    void (Canvas::*number)(float);
    void (Canvas::*text)(const std::string &);
};
constexpr Attribute kAttributes[] = {
    {"lineWidth", &Canvas::setLineWidth, nullptr},
    {"lineJoin", nullptr, &Canvas::setLineJoin},
    {"fillStyle", nullptr, &Canvas::setFillStyle},
    {"font", nullptr, &Canvas::setFont},
    {"lineCap", nullptr, &Canvas::setLineCap},
    {"textAlign", nullptr, &Canvas::setTextAlign},
    {"textBaseline", nullptr, &Canvas::setTextBaseline},
    {"strokeStyle", nullptr, &Canvas::setStrokeStyle},
    {"globalCompositeOperation", nullptr, &Canvas::setGlobalCompositeOperation},
    {"shadowBlur", &Canvas::setShadowBlur, nullptr},
    {"shadowColor", nullptr, &Canvas::setShadowColor},
    {"shadowOffsetX", &Canvas::setShadowOffsetX, nullptr},
    {"shadowOffsetY", &Canvas::setShadowOffsetY, nullptr},
};

// Absent and undefined properties are skipped. Numbers are read as floats; a text attribute takes strings only
// (a number or an object there is skipped, as a web canvas ignores a style it cannot read).
void applyAttributes(Canvas *canvas, se::Object *attributes) {
    se::Value v;
    for (const Attribute &a : kAttributes) {
        if (!attributes->readProperty(a.name, &v) || v.isUndefined()) continue;
        if (a.number) {
            float number = 0;
            kit::Conv<float>::from(v, number);
            (canvas->*a.number)(number);
        } else if (v.isString()) {
            (canvas->*a.text)(v.asString());
        }
    }
}

// The attribute set, the last argument: an object, else "no attributes set." and the call fails.
se::Object *attributesOf(const se::CallState &s, size_t index, const char *function) {
    const se::Value &v = s.args()[index];
    if (v.isObject()) return v.asObject();
    se::reportAtSource(kUnit, __LINE__, function, "no attributes set.");
    return nullptr;
}

float floatOf(const se::Value &v) {
    float out = 0;
    kit::Conv<float>::from(v, out);
    return out;
}

bool js_engine_CanvasRenderingContext2D_fillRect(se::CallState &s) {
    constexpr const char *kName = "js_engine_CanvasRenderingContext2D_fillRect";
    Canvas *canvas = canvasOf(s, kName, 5, 4);
    if (!canvas) return false;
    const auto &args = s.args();
    const float x = floatOf(args[0]), y = floatOf(args[1]), width = floatOf(args[2]), height = floatOf(args[3]);
    se::Object *attributes = attributesOf(s, 4, kName);
    if (!attributes) return false;
    applyAttributes(canvas, attributes);
    canvas->fillRect(x, y, width, height);
    return true;
}
SE_BIND_FUNC(js_engine_CanvasRenderingContext2D_fillRect);

// fillText and strokeText: the attributes apply even when the text does not convert (the call then fails), and an
// undefined maximum width is none (-1).
bool drawText(se::CallState &s, const char *name, void (Canvas::*draw)(const std::string &, float, float, float)) {
    Canvas *canvas = canvasOf(s, name, 5, 4);
    if (!canvas) return false;
    const auto &args = s.args();
    std::string text;
    const bool textConverted = se::sevalue_to_native(args[0], &text);
    const float x = floatOf(args[1]), y = floatOf(args[2]);
    se::Object *attributes = attributesOf(s, 4, name);
    if (!attributes) return false;
    applyAttributes(canvas, attributes);
    const float maxWidth = args[3].isUndefined() ? -1.F : floatOf(args[3]);
    if (!textConverted) {
        SE_PRECONDITION_FAIL(kUnit, name, "Error processing arguments");
        return false;
    }
    (canvas->*draw)(text, x, y, maxWidth);
    return true;
}

bool js_engine_CanvasRenderingContext2D_fillText(se::CallState &s) {
    return drawText(s, "js_engine_CanvasRenderingContext2D_fillText", &Canvas::fillText);
}
SE_BIND_FUNC(js_engine_CanvasRenderingContext2D_fillText);

bool js_engine_CanvasRenderingContext2D_strokeText(se::CallState &s) {
    return drawText(s, "js_engine_CanvasRenderingContext2D_strokeText", &Canvas::strokeText);
}
SE_BIND_FUNC(js_engine_CanvasRenderingContext2D_strokeText);

bool js_engine_CanvasRenderingContext2D_measureText(se::CallState &s) {
    constexpr const char *kName = "js_engine_CanvasRenderingContext2D_measureText";
    Canvas *canvas = canvasOf(s, kName, 2, 1);
    if (!canvas) return false;
    std::string text;
    if (!se::sevalue_to_native(s.args()[0], &text)) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Error processing arguments");
        return false;
    }
    se::Object *attributes = attributesOf(s, 1, kName);
    if (!attributes) return false;
    applyAttributes(canvas, attributes);
    if (!kit::Conv<qz::Size>::to(canvas->measureText(text), s.rval())) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Error processing arguments");
        return false;
    }
    return true;
}
SE_BIND_FUNC(js_engine_CanvasRenderingContext2D_measureText);

// ---- the pixel callback ----------------------------------------------------------------------------------------

// Hands each fetched image to a script function as a new Uint8Array (null for an empty image), with the canvas as
// this-object. Neither is rooted: the canvas's script object keeps the function alive, and the callback lives in
// the canvas's native object, which dies with that script object; a root (or a reference on the canvas) would
// keep a canvas whose function closes over it alive for ever.
struct PixelCallback {
    se::Value function;
    se::Object *canvas;

    void operator()(const qz::Data &pixels) const {
        se::ScopedHandleScope scope;
        se::ValueArray args(1);
        se::Object *array = pixels.isNull() ? nullptr
                                            : se::Object::createTypedArray(se::Object::TypedArrayType::UINT8,
                                                                           pixels.getBytes(), pixels.getSize());
        if (array) {
            args[0].assignObject(array);
            se::dropReference(array);
        } else {
            args[0].assignNull();
        }
        function.asObject()->invoke(canvas, args, nullptr); // what the function throws is the engine's to report
    }
};

// A function becomes the pixel callback; anything else clears it.
bool js_CanvasRenderingContext2D_setCanvasBufferUpdatedCallback(se::CallState &s) {
    Canvas *canvas = canvasOf(s, "js_CanvasRenderingContext2D_setCanvasBufferUpdatedCallback", 1);
    if (!canvas) return false;
    const se::Value &v = s.args()[0];
    if (v.isObject() && v.asObject()->isCallable()) {
        se::Object::tieLifetime(s.thisObject(), v.asObject());
        canvas->setCanvasBufferUpdatedCallback(PixelCallback{se::Value(v.asObject()), s.thisObject()});
    } else {
        canvas->setCanvasBufferUpdatedCallback(nullptr);
    }
    return true;
}
SE_BIND_FUNC(js_CanvasRenderingContext2D_setCanvasBufferUpdatedCallback);

} // namespace

bool registerCanvasBindings() {
    constexpr const char *kContext = "ICanvasRenderingContext2D";
    namespace hand = kit::hand;
    // The attribute set the script adapter appends to every drawing call.
    using Attributes = hand::Say<"object of drawing attributes (lineWidth, font, fillStyle, textAlign, …)">;
    using MaxWidth = hand::OneOf<float, hand::Say<"undefined (no maximum)">>;
    static constexpr kit::HandMember kMembers[] = {
        /// Sets the function given each drawn image as a Uint8Array (null when empty); else clears it.
        JSB_DECLARE(kit::handMethod(kContext, "_setCanvasBufferUpdatedCallback",
                                    _SE(js_CanvasRenderingContext2D_setCanvasBufferUpdatedCallback)),
                    void, hand::Say<"function (given each image as a Uint8Array, or null); anything else clears">),
        /// Fills the text at x, y within a maximum width (undefined: none), then applies the attribute set given last.
        JSB_DECLARE(kit::handMethod(kContext, "fillText", _SE(js_engine_CanvasRenderingContext2D_fillText)), void,
                    std::string, float, float, MaxWidth, Attributes),
        /// Outlines the text at x, y within a maximum width (undefined: none), with the attribute set given last.
        JSB_DECLARE(kit::handMethod(kContext, "strokeText", _SE(js_engine_CanvasRenderingContext2D_strokeText)), void,
                    std::string, float, float, MaxWidth, Attributes),
        /// Fills the rectangle x, y, width, height with the fill style of the attribute set given last.
        JSB_DECLARE(kit::handMethod(kContext, "fillRect", _SE(js_engine_CanvasRenderingContext2D_fillRect)), void,
                    float, float, float, float, Attributes),
        /// Answers the size ({width, height}) the text takes with the attribute set given second.
        JSB_DECLARE(kit::handMethod(kContext, "measureText", _SE(js_engine_CanvasRenderingContext2D_measureText)),
                    qz::Size, std::string, Attributes),
    };
    nerovaUnit().attachWhenMade(kMembers);
    return true;
}

} // namespace jsb
