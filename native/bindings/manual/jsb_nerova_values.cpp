#include "bindings/manual/jsb_nerova_values.h"

#include <cstring>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "math/Color.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/IAccelerometer.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace jsb {

namespace {
constexpr const char *kUnit = "bindings/manual/jsb_nerova_values.cpp";

bool invalidNative(const char *function) {
    se::reportAtSource(kUnit, __LINE__, function, "Invalid Native Object");
    return false;
}

#define JSB_UNDERLYING(T, bound)                                                            \
    bool bound(se::CallState &s) { return underlyingData<T>(s); }                           \
    SE_BIND_FUNC(bound);
JSB_UNDERLYING(qz::Vec2, js_qz_Vec2_underlyingData)
JSB_UNDERLYING(qz::Vec3, js_qz_Vec3_underlyingData)
JSB_UNDERLYING(qz::Vec4, js_qz_Vec4_underlyingData)
JSB_UNDERLYING(qz::Quaternion, js_qz_Quaternion_underlyingData)
JSB_UNDERLYING(qz::Mat3, js_qz_Mat3_underlyingData)
JSB_UNDERLYING(qz::Mat4, js_qz_Mat4_underlyingData)
#undef JSB_UNDERLYING

qz::Color *colorOf(se::CallState &s) { return s.nativeThis<qz::Color>(); }

bool js_engine_Color_get_data(se::CallState &s) {
    qz::Color *color = colorOf(s);
    if (!color) return invalidNative("js_engine_Color_get_data");
    const uint8_t bytes[4] = {color->r, color->g, color->b, color->a};
    se::Object *array = se::Object::createTypedArray(se::Object::TypedArrayType::UINT8_CLAMPED, bytes, 4);
    if (!array) {
        se::reportAtSource(kUnit, __LINE__, "js_engine_Color_get_data", "Can not create Uint8ClampedTypedArray");
        return false;
    }
    s.rval().assignObject(array);
    se::dropReference(array);
    return true;
}
SE_BIND_PROP_GET(js_engine_Color_get_data);

bool js_engine_Color_set_data(se::CallState &s) {
    qz::Color *color = colorOf(s);
    if (!color) return invalidNative("js_engine_Color_set_data");
    const se::Value &v = s.args()[0];
    uint8_t *bytes = nullptr;
    size_t length = 0;
    if (!v.isObject() || !v.asObject()->typedArrayData(&bytes, &length)) {
        se::reportAtSource(kUnit, __LINE__, "js_engine_Color_set_data", "It is not a TypeArray");
        return false;
    }
    if (length != 4) {
        se::reportAtSource(kUnit, __LINE__, "js_engine_Color_set_data", "Invalid TypedArray size");
        return false;
    }
    color->r = bytes[0];
    color->g = bytes[1];
    color->b = bytes[2];
    color->a = bytes[3];
    return true;
}
SE_BIND_PROP_SET(js_engine_Color_set_data);

se::Object *g_motionArray = nullptr;

bool JSB_getDeviceMotionValue(se::CallState &s) {
    if (!g_motionArray) {
        g_motionArray = se::Object::newArray(9);
        if (!g_motionArray) return false;
        g_motionArray->addRoot();
    }
    qz::IAccelerometer::MotionValue motion{};
    if (auto *accelerometer = qz::platformInterface<qz::IAccelerometer>()) {
        motion = accelerometer->getDeviceMotionValue();
    }
    const float *values = &motion.accelerationIncludingGravityX;
    static_assert(sizeof(qz::IAccelerometer::MotionValue) == 9 * sizeof(float));
    for (uint32_t i = 0; i < 9; ++i) g_motionArray->setElementAt(i, se::Value(values[i]));
    s.rval().assignObject(g_motionArray);
    return true;
}
SE_BIND_FUNC(JSB_getDeviceMotionValue);

se::Object *g_errorFunction = nullptr;
bool g_errorFunctionRooted = false;

void dropErrorFunction() {
    if (!g_errorFunction) return;
    if (g_errorFunctionRooted) g_errorFunction->removeRoot();
    se::dropReference(g_errorFunction);
    g_errorFunction = nullptr;
    g_errorFunctionRooted = false;
}

bool js_se_setExceptionCallback(se::CallState &s) {
    if (s.argc() != 1 || !s.args()[0].isObject() || !s.args()[0].asObject()->isCallable()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR,
                             " (%s, %d): expect 1 arguments of Function type, %d provided", kUnit, __LINE__,
                             static_cast<int>(s.argc()));
        return false;
    }
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    if (!engine) return false;
    dropErrorFunction();
    se::Object *function = s.args()[0].asObject();
    se::takeReference(function);
    g_errorFunction = function;
    if (!s.thisObject() || !se::Object::tieLifetime(s.thisObject(), function)) {
        function->addRoot();
        g_errorFunctionRooted = true;
    }
    engine->setScriptExceptionCallback([function](const char *location, const char *message, const char *stack) {
        if (g_errorFunction != function) return;
        se::ValueArray args(3);
        const char *texts[] = {location, message, stack};
        for (int i = 0; i < 3; ++i) {
            if (texts[i]) args[static_cast<size_t>(i)].assignText(texts[i]);
            else args[static_cast<size_t>(i)].assignNull();
        }
        function->invoke(nullptr, args, nullptr);
    });
    engine->queueBeforeCleanupHook([] { dropErrorFunction(); });
    return true;
}
SE_BIND_FUNC(js_se_setExceptionCallback);

bool js_qz_ISystemWindowManager_getInstance_static(se::CallState &s) {
    return kit::wrap(qz::platformInterface<qz::ISystemWindowManager>(), s.rval());
}
SE_BIND_FUNC(js_qz_ISystemWindowManager_getInstance_static);

} // namespace

bool registerValueBindings(se::Object *jsbObject) {
    namespace hand = kit::hand;
    using OwnMemory = hand::Say<"ArrayBuffer over the value's own memory (32-bit floats)">;
    static constexpr kit::HandMember kMembers[] = {
        /// Answers an ArrayBuffer over the vector's own memory (x, y as 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Vec2", "underlyingData", _SE(js_qz_Vec2_underlyingData)), OwnMemory),
        /// Answers an ArrayBuffer over the vector's own memory (x, y, z as 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Vec3", "underlyingData", _SE(js_qz_Vec3_underlyingData)), OwnMemory),
        /// Answers an ArrayBuffer over the vector's own memory (x, y, z, w as 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Vec4", "underlyingData", _SE(js_qz_Vec4_underlyingData)), OwnMemory),
        /// Answers an ArrayBuffer over the matrix's own memory (nine 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Mat3", "underlyingData", _SE(js_qz_Mat3_underlyingData)), OwnMemory),
        /// Answers an ArrayBuffer over the matrix's own memory (sixteen 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Mat4", "underlyingData", _SE(js_qz_Mat4_underlyingData)), OwnMemory),
        /// Answers an ArrayBuffer over the quaternion's memory (x, y, z, w as 32-bit floats); writes change it.
        JSB_DECLARE(kit::handMethod("Quat", "underlyingData", _SE(js_qz_Quaternion_underlyingData)), OwnMemory),
        /// The colour as a Uint8ClampedArray of r, g, b, a; set it from a typed array of exactly four bytes.
        JSB_DECLARE(kit::handAccessor("Color", "_data", _SE(js_engine_Color_get_data), _SE(js_engine_Color_set_data)),
                    hand::Say<"Uint8ClampedArray of r, g, b, a (a new copy)">,
                    hand::Say<"typed array of exactly 4 bytes">),
        /// Answers the device's motion as nine numbers: acceleration with gravity, acceleration, rotation rate.
        JSB_DECLARE(kit::handStatic("Device", "getDeviceMotionValue", _SE(JSB_getDeviceMotionValue)),
                    hand::Say<"array of 9 numbers (the same array each call)">),
        /// Answers the window manager, through which the game's windows are found.
        JSB_DECLARE(kit::handStatic("ISystemWindowManager", "getInstance",
                                    _SE(js_qz_ISystemWindowManager_getInstance_static)),
                    qz::ISystemWindowManager *),
    };
    nerovaUnit().attachWhenMade(kMembers);
    static constexpr kit::HandFunction kJsbFunctions[] = {
        /// Sets the function called with (location, message, stack) for each exception a script throws.
        JSB_DECLARE(kit::handFunction("onError", _SE(js_se_setExceptionCallback)), void,
                    hand::Say<"function, called with (location, message, stack): strings, each null when unknown">),
    };
    if (jsbObject) kit::attachAll(jsbObject, kJsbFunctions);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        engine->queueBeforeCleanupHook([] {
            if (g_motionArray) {
                g_motionArray->removeRoot();
                se::dropReference(g_motionArray);
                g_motionArray = nullptr;
            }
        });
    }
    return true;
}

} // namespace jsb
