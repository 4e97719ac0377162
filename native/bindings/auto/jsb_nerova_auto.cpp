#include "bindings/auto/jsb_nerova_auto.h"

#include <cstring>
#include <memory>

#include "core/QZObject.h"
#include "math/Color.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "platform/BasePlatform.h"
#include "platform/FileUtils.h"
#include "platform/SAXParser.h"
#include "platform/interfaces/modules/IAccelerometer.h"
#include "platform/interfaces/modules/IBattery.h"
#include "platform/interfaces/modules/INetwork.h"
#include "platform/interfaces/modules/IScreen.h"
#include "platform/interfaces/modules/ISystem.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"
#include "platform/interfaces/modules/IVibrator.h"

// ---- device services ----------------------------------------------------------------------------------------

namespace qz {
namespace {
template <typename I>
I *platformInterface() {
    BasePlatform *platform = BasePlatform::getInstance();
    return platform ? platform->getInterface<I>() : nullptr;
}
} // namespace

int32_t Device::getDPI() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDPI() : 0;
}
float Device::getDevicePixelRatio() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDevicePixelRatio() : 1.F;
}
void Device::setAccelerometerEnabled(bool enabled) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerEnabled(enabled);
}
void Device::setAccelerometerInterval(float interval) {
    if (auto *a = platformInterface<IAccelerometer>()) a->setAccelerometerInterval(interval);
}
int32_t Device::getDeviceOrientation() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getDeviceOrientation() : 0;
}
std::string Device::getDeviceModel() {
    auto *system = platformInterface<ISystem>();
    return system ? system->getDeviceModel() : std::string();
}
void Device::setKeepScreenOn(bool keepScreenOn) {
    if (auto *screen = platformInterface<IScreen>()) screen->setKeepScreenOn(keepScreenOn);
}
void Device::vibrate(float duration) {
    if (auto *v = platformInterface<IVibrator>()) v->vibrate(duration);
}
float Device::getBatteryLevel() {
    auto *battery = platformInterface<IBattery>();
    return battery ? battery->getBatteryLevel() : 1.F;
}
int32_t Device::getNetworkType() {
    auto *network = platformInterface<INetwork>();
    return network ? network->getNetworkType() : 0;
}
Vec4 Device::getSafeAreaEdge() {
    auto *screen = platformInterface<IScreen>();
    return screen ? screen->getSafeAreaEdge() : Vec4();
}
} // namespace qz

namespace jsb::kit {

// ---- records of this unit ---------------------------------------------------------------------------------

namespace {
constexpr const char *kUnit = "bindings/auto/jsb_nerova_auto.cpp";

// "Property '%s' is not set" then "Convert parameter to <T> failed!" for a plain object lacking a field.
bool readFloats(se::Object *object, const char *const *names, float *out, int count, const char *typeName) {
    se::Value v;
    for (int i = 0; i < count; ++i) {
        if (!readField(object, names[i], v)) {
            QZ_LOGE("Property '%s' is not set", names[i]);
            QZ_LOGE("Convert parameter to %s failed!", typeName);
            return false;
        }
        out[i] = static_cast<float>(valueToDouble(v));
    }
    return true;
}

qz::ISystemWindowManager *windowManager() {
    qz::BasePlatform *platform = qz::BasePlatform::getInstance();
    return platform ? platform->getInterface<qz::ISystemWindowManager>() : nullptr;
}

// Only handles of windows the window manager knows become native window handles: any other integer would
// reach the window system as a window to adopt.
bool knownWindowHandle(uintptr_t handle) {
    if (handle == 0) return true;
    qz::ISystemWindowManager *manager = windowManager();
    if (!manager) return false;
    for (const auto &[id, window] : manager->getWindows()) {
        if (window && window->getWindowHandle() == handle) return true;
    }
    return false;
}

void warnHandle() { qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to void *\n"); }

// A window handle from script: a number or big integer naming a known window, or a wrapped window.
bool handleFrom(const se::Value &v, uintptr_t &out) {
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
        bool mismatch = false;
        auto *window = nativeOf<qz::ISystemWindow>(v.asObject(), &mismatch);
        if (window && !mismatch) {
            out = window->getWindowHandle();
            return true;
        }
    }
    warnHandle();
    return false;
}
} // namespace

#define JSB_VECTOR_RECORD(T, N, ...)                                                                      \
    template <>                                                                                            \
    struct RecordFields<T> {                                                                               \
        static bool read(se::Object *object, T &out) {                                                     \
            static const char *const names[] = {__VA_ARGS__};                                              \
            float v[N];                                                                                    \
            if (!readFloats(object, names, v, N, #T)) return false;                                        \
            std::memcpy(&out, v, sizeof(v));                                                               \
            return true;                                                                                   \
        }                                                                                                  \
    };
JSB_VECTOR_RECORD(qz::Vec2, 2, "x", "y")
JSB_VECTOR_RECORD(qz::Vec3, 3, "x", "y", "z")
JSB_VECTOR_RECORD(qz::Vec4, 4, "x", "y", "z", "w")
JSB_VECTOR_RECORD(qz::Quaternion, 4, "x", "y", "z", "w")
JSB_VECTOR_RECORD(qz::Mat3, 9, "m00", "m01", "m02", "m03", "m04", "m05", "m06", "m07", "m08")
JSB_VECTOR_RECORD(qz::Mat4, 16, "m00", "m01", "m02", "m03", "m04", "m05", "m06", "m07", "m08", "m09", "m10", "m11",
                  "m12", "m13", "m14", "m15")
#undef JSB_VECTOR_RECORD

template <>
struct RecordFields<qz::Color> {
    static bool read(se::Object *object, qz::Color &out) {
        static const char *const names[] = {"r", "g", "b", "a"};
        float v[4];
        if (!readFloats(object, names, v, 4, "qz::Color")) return false;
        out = qz::Color(static_cast<uint8_t>(wrapToUint32(v[0])), static_cast<uint8_t>(wrapToUint32(v[1])),
                        static_cast<uint8_t>(wrapToUint32(v[2])), static_cast<uint8_t>(wrapToUint32(v[3])));
        return true;
    }
};

// Window-info record: every field is read; a bad title or handle fails the conversion.
template <>
struct RecordFields<qz::ISystemWindowInfo> {
    static bool read(se::Object *object, qz::ISystemWindowInfo &out) {
        bool ok = true;
        se::Value v;
        if (readField(object, "title", v)) ok = Conv<std::string>::from(v, out.title);
        int32_t *numbers[] = {&out.x, &out.y, &out.width, &out.height, &out.flags};
        const char *names[] = {"x", "y", "width", "height", "flags"};
        for (int i = 0; i < 5; ++i) {
            if (readField(object, names[i], v)) *numbers[i] = wrapToInt32(valueToDouble(v));
        }
        if (readField(object, "externalHandle", v)) ok = handleFrom(v, out.externalHandle) && ok;
        return ok;
    }
};

namespace {

// Size results: a plain object {width, height, type: 6}.
bool sizeTo(const qz::Vec2 &size, se::Value &out) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    object->writeProperty("width", se::Value(size.x));
    object->writeProperty("height", se::Value(size.y));
    object->writeProperty("type", se::Value(6));
    out.assignObject(object);
    se::dropReference(object);
    return true;
}

// ---- special members ------------------------------------------------------------------------------------------

// Each special body receives its own description; count checks are the body's unless a dispatcher chose it.
#define JSB_BODY(name) bool name(se::CallState &s, const Desc &d)

template <typename C>
C *self(se::CallState &s, const Desc &d, bool *done, bool *ok) {
    C *native = thisOf<C>(s, d, ok);
    *done = native == nullptr;
    return native;
}
#define JSB_THIS(C)                          \
    bool ok_ = true, done_ = false;          \
    C *native = self<C>(s, d, &done_, &ok_); \
    if (done_) return ok_

// QZObject
JSB_BODY(qzObjectFlagsGet) {
    JSB_THIS(qz::QZObject);
    s.rval().assignDouble(static_cast<int32_t>(native->_objFlags));
    return true;
}
JSB_BODY(qzObjectFlagsSet) {
    JSB_THIS(qz::QZObject);
    native->_objFlags = wrapToUint32(valueToDouble(s.args()[0]));
    return true;
}
JSB_BODY(qzObjectRawNameSet) {
    JSB_THIS(qz::QZObject);
    if (!Conv<std::string>::from(s.args()[0], native->_name)) {
        reportArguments(d);
        return false;
    }
    return true;
}
JSB_BODY(qzObjectNameSet) {
    JSB_THIS(qz::QZObject);
    std::string name;
    if (!Conv<std::string>::from(s.args()[0], name)) {
        reportArguments(d);
        return false;
    }
    native->_name = std::move(name);
    return true;
}
JSB_BODY(qzObjectNameGet) {
    JSB_THIS(qz::QZObject);
    s.rval().assignString(native->_name);
    return true;
}
JSB_BODY(qzObjectHideFlagsGet) {
    JSB_THIS(qz::QZObject);
    s.rval().assignDouble(native->getHideFlags());
    return true;
}
JSB_BODY(qzObjectHideFlagsSet) {
    JSB_THIS(qz::QZObject);
    native->setHideFlags(wrapToUint32(valueToDouble(s.args()[0])));
    return true;
}
JSB_BODY(qzObjectIsValidGet) {
    JSB_THIS(qz::QZObject);
    s.rval().assignBoolean(native->isValid());
    return true;
}
void attachQZObject(se::CallState &s, qz::QZObject *object) {
    s.thisObject()->attachPrivateObject(se::intrusive_private_object(object));
    object->setScriptObject(s.thisObject());
}
JSB_BODY(qzObjectNew0) {
    (void)d;
    attachQZObject(s, new qz::QZObject());
    return true;
}
JSB_BODY(qzObjectNew1) {
    std::string name;
    if (!Conv<std::string>::from(s.args()[0], name)) {
        reportArguments(d);
        return false;
    }
    attachQZObject(s, new qz::QZObject(std::move(name)));
    return true;
}

// JSBNativeDataHolder
JSB_BODY(holderNew0) {
    (void)d;
    attachShared(s, new qz::JSBNativeDataHolder());
    return true;
}
// Over script memory: the holder borrows it, and its script object keeps the source alive.
JSB_BODY(holderNew1) {
    RawBytes bytes;
    if (!Conv<RawBytes>::from(s.args()[0], bytes)) {
        reportArguments(d);
        return false;
    }
    auto *holder = new qz::JSBNativeDataHolder();
    holder->borrow(bytes.data, bytes.length);
    attachShared(s, holder);
    keepScriptAlive(s.thisObject(), s.args()[0].asObject());
    return true;
}

// Math values. Raw forms copy from the start of the given memory, and only when it is long enough.
template <typename T>
JSB_BODY(rawForm) {
    RawBytes bytes;
    if (!Conv<RawBytes>::from(s.args()[0], bytes) || bytes.data == nullptr || bytes.length < sizeof(T)) {
        reportArguments(d);
        return false;
    }
    std::memcpy(static_cast<void *>(attachNew<T>(s)), bytes.data, sizeof(T));
    return true;
}
template <typename T>
JSB_BODY(defaultForm) {
    (void)d;
    attachNew<T>(s);
    return true;
}
template <typename T, size_t N>
JSB_BODY(numbersForm) {
    (void)d;
    float v[N];
    for (size_t i = 0; i < N; ++i) v[i] = static_cast<float>(valueToDouble(s.args()[i]));
    static_assert(sizeof(T) == sizeof(v));
    std::memcpy(static_cast<void *>(attachNew<T>(s)), v, sizeof(v));
    return true;
}
// From one value of class A, through `make`.
template <typename A, typename T, T (*Make)(const A &)>
JSB_BODY(fromValueForm) {
    A a;
    if (!Conv<A>::from(s.args()[0], a)) {
        reportArguments(d);
        return false;
    }
    attachNew<T>(s, Make(a));
    return true;
}
template <typename T>
T copyOf(const T &v) {
    return v;
}
template <typename T>
JSB_BODY(differenceForm) {
    T a, b;
    if (!Conv<T>::from(s.args()[0], a) || !Conv<T>::from(s.args()[1], b)) {
        reportArguments(d);
        return false;
    }
    auto *value = new T(b);
    float *out = reinterpret_cast<float *>(value);
    const float *start = reinterpret_cast<const float *>(&a);
    for (size_t i = 0; i < sizeof(T) / sizeof(float); ++i) out[i] -= start[i];
    attachShared(s, value);
    return true;
}
qz::Mat3 mat3FromMat4(const qz::Mat4 &m) {
    qz::Mat3 out;
    qz::Mat3::fromMat4(m, &out);
    return out;
}
qz::Mat3 mat3FromQuat(const qz::Quaternion &q) {
    qz::Mat3 out;
    qz::Mat3::fromQuat(q, &out);
    return out;
}
qz::Quaternion quatFromMat4(const qz::Mat4 &m) { return qz::Quaternion(m); }

JSB_BODY(colorNumbers) {
    (void)d;
    uint8_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = static_cast<uint8_t>(wrapToUint32(valueToDouble(s.args()[i])));
    attachShared(s, new qz::Color(c[0], c[1], c[2], c[3]));
    return true;
}
JSB_BODY(colorPacked) {
    (void)d;
    attachShared(s, new qz::Color(wrapToUint32(valueToDouble(s.args()[0]))));
    return true;
}
JSB_BODY(colorDifference) {
    qz::Color a, b;
    if (!Conv<qz::Color>::from(s.args()[0], a) || !Conv<qz::Color>::from(s.args()[1], b)) {
        reportArguments(d);
        return false;
    }
    attachShared(s, new qz::Color(static_cast<uint8_t>(b.r - a.r), static_cast<uint8_t>(b.g - a.g),
                                  static_cast<uint8_t>(b.b - a.b), static_cast<uint8_t>(b.a - a.a)));
    return true;
}
JSB_BODY(quatAxisAngle) {
    qz::Vec3 axis;
    if (!Conv<qz::Vec3>::from(s.args()[0], axis)) {
        reportArguments(d);
        return false;
    }
    const float angle = static_cast<float>(valueToDouble(s.args()[1]));
    attachShared(s, new qz::Quaternion(axis, angle));
    return true;
}

// Device.getSafeAreaEdge: a new Vec4 over a heap copy that dies with its script object.
JSB_BODY(deviceSafeAreaEdge) {
    if (!checkCount(s, d, 0)) return false;
    if (!wrap(new qz::Vec4(qz::Device::getSafeAreaEdge()), s.rval(), Hold::RawOwned)) {
        reportArguments(d);
        return false;
    }
    return true;
}

// ISystemWindowInfo
JSB_BODY(windowInfoNew) {
    (void)d;
    attachShared(s, new qz::ISystemWindowInfo());
    return true;
}
JSB_BODY(windowInfoHandleGet) {
    JSB_THIS(qz::ISystemWindowInfo);
    if (native->externalHandle != 0) {
        s.rval().assignInt64(static_cast<int64_t>(native->externalHandle));
    }
    return true;
}
JSB_BODY(windowInfoHandleSet) {
    JSB_THIS(qz::ISystemWindowInfo);
    uintptr_t handle = native->externalHandle;
    if (!handleFrom(s.args()[0], handle)) {
        reportArguments(d);
        return false;
    }
    native->externalHandle = handle;
    return true;
}

// ISystemWindow
// createWindow(title, then N - 1 integers): the two native forms differ only in how many integers they take.
template <int N>
JSB_BODY(windowCreate) {
    JSB_THIS(qz::ISystemWindow);
    std::string title;
    if (!Conv<std::string>::from(s.args()[0], title)) {
        reportArguments(d);
        return false;
    }
    int32_t v[N - 1];
    for (int i = 0; i < N - 1; ++i) v[i] = wrapToInt32(valueToDouble(s.args()[i + 1]));
    if constexpr (N == 6) {
        s.rval().assignBoolean(native->createWindow(title.c_str(), v[0], v[1], v[2], v[3], v[4]));
    } else {
        s.rval().assignBoolean(native->createWindow(title.c_str(), v[0], v[1], v[2]));
    }
    return true;
}
JSB_BODY(windowHandle) {
    if (!checkCount(s, d, 0)) return false;
    JSB_THIS(qz::ISystemWindow);
    s.rval().assignInt64(static_cast<int64_t>(native->getWindowHandle()));
    return true;
}
JSB_BODY(windowViewSize) {
    if (!checkCount(s, d, 0)) return false;
    JSB_THIS(qz::ISystemWindow);
    if (!sizeTo(native->getViewSize(), s.rval())) {
        reportArguments(d);
        return false;
    }
    return true;
}

// ISystemWindowManager
// Pumps the window system's events; its status is not the script's business.
JSB_BODY(managerProcessEvent) {
    if (!checkCount(s, d, 0)) return false;
    JSB_THIS(qz::ISystemWindowManager);
    native->processEvent();
    return true;
}
JSB_BODY(managerCreateWindow) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::ISystemWindowManager);
    qz::ISystemWindowInfo info;
    if (!Conv<qz::ISystemWindowInfo>::from(s.args()[0], info)) {
        reportArguments(d);
        return false;
    }
    return wrap(native->createWindow(info), s.rval());
}
JSB_BODY(managerGetWindow) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::ISystemWindowManager);
    return wrap(native->getWindow(wrapToUint32(valueToDouble(s.args()[0]))), s.rval());
}
JSB_BODY(managerGetWindows) {
    if (!checkCount(s, d, 0)) return false;
    JSB_THIS(qz::ISystemWindowManager);
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true);
    se::dropReference(object);
    se::Value item;
    for (const auto &[id, window] : native->getWindows()) {
        if (!wrapShared(window, item)) item.assignNull();
        object->writeProperty(std::to_string(id).c_str(), item);
    }
    s.rval().assignObject(object);
    return true;
}

// FileUtils
JSB_BODY(filesZipData) {
    if (!checkCount(s, d, 3)) return false;
    JSB_THIS(qz::FileUtils);
    std::string zip, entry;
    SizeSlot slot;
    if (!Conv<std::string>::from(s.args()[0], zip) || !Conv<std::string>::from(s.args()[1], entry) ||
        !Conv<SizeSlot>::from(s.args()[2], slot)) {
        reportArguments(d);
        return false;
    }
    uint32_t size = 0;
    unsigned char *bytes = native->getFileDataFromZip(zip, entry, &size);
    std::memcpy(slot.get(), &size, sizeof(size)); // the slot may be unaligned
    // No script class wraps a bare byte block: the script receives a copy in an ArrayBuffer, and the block goes.
    if (!bytes) {
        s.rval().assignNull();
        return true;
    }
    se::Object *buffer = se::Object::newArrayBuffer(bytes, size);
    free(bytes);
    if (!buffer) return false;
    s.rval().assignObject(buffer);
    se::dropReference(buffer);
    return true;
}
JSB_BODY(filesValueMapFromData) {
    if (!checkCount(s, d, 2)) return false;
    JSB_THIS(qz::FileUtils);
    std::string text;
    if (!Conv<std::string>::from(s.args()[0], text)) {
        reportArguments(d);
        return false;
    }
    // The size given by script never reaches past the text.
    int32_t size = wrapToInt32(valueToDouble(s.args()[1]));
    if (size < 0) size = 0;
    if (static_cast<size_t>(size) > text.size()) size = static_cast<int32_t>(text.size());
    return storeResult(s, d, native->getValueMapFromData(text.data(), size));
}
JSB_BODY(filesFileSize) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::FileUtils);
    std::string path;
    if (!Conv<std::string>::from(s.args()[0], path)) {
        reportArguments(d);
        return false;
    }
    s.rval().assignDouble(static_cast<double>(static_cast<int32_t>(native->getFileSize(path))));
    return true;
}
JSB_BODY(filesGetInstance) {
    if (!checkCount(s, d, 0)) return false;
    return wrap(qz::FileUtils::getInstance(), s.rval());
}
JSB_BODY(filesRootGet) {
    if (!checkCount(s, d, 0)) return false;
    JSB_THIS(qz::FileUtils);
    s.rval().assignString(native->getDefaultResourceRootPath());
    return true;
}
JSB_BODY(filesRootSet) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::FileUtils);
    std::string path;
    if (!Conv<std::string>::from(s.args()[0], path)) {
        reportArguments(d);
        return false;
    }
    native->setDefaultResourceRootPath(path);
    return true;
}
template <bool Front>
JSB_BODY(filesAddSearchPath) {
    JSB_THIS(qz::FileUtils);
    std::string path;
    if (!Conv<std::string>::from(s.args()[0], path)) {
        reportArguments(d);
        return false;
    }
    bool front = false;
    if constexpr (Front) Conv<bool>::from(s.args()[1], front);
    native->addSearchPath(path, front);
    return true;
}

// PlistParser
JSB_BODY(plistNew) {
    (void)d;
    attachShared(s, new qz::SAXParser());
    return true;
}
JSB_BODY(plistInit) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::SAXParser);
    std::string encoding;
    if (!Conv<std::string>::from(s.args()[0], encoding)) {
        reportArguments(d);
        return false;
    }
    s.rval().assignBoolean(native->init(encoding.c_str()));
    return true;
}
// Without a delegator the parse only checks that the file reads and is well-formed.
JSB_BODY(plistParse) {
    if (!checkCount(s, d, 1)) return false;
    JSB_THIS(qz::SAXParser);
    std::string file;
    if (!Conv<std::string>::from(s.args()[0], file)) {
        reportArguments(d);
        return false;
    }
    s.rval().assignBoolean(native->parse(file));
    return true;
}

#undef JSB_THIS
#undef JSB_BODY

// ---- the table ------------------------------------------------------------------------------------------------

#define U kUnit
#define SPECIAL(kind, script, bound, body) \
    Row { RowKind::kind, script, custom(bound, U, __LINE__, body), {} }
#define SPECIAL_FIXED(kind, script, bound, body, n) \
    Row { RowKind::kind, script, describe(bound, U, __LINE__, body, nullptr, n), {} }
#define ACCESSOR(script, getBound, getBody, setBound, setBody) \
    Row { RowKind::Accessor, script, custom(getBound, U, __LINE__, getBody), custom(setBound, U, __LINE__, setBody, 1) }
#define FORM(bound, body, n) describe(bound, U, __LINE__, body, nullptr, n)

using FU = qz::FileUtils;
using Strings = std::vector<std::string>;

// Overload and constructor forms, in declaration order.
const Desc kVec2Forms[] = {
    FORM("js_new_qz_Vec2__SWIG_0", &defaultForm<qz::Vec2>, 0),
    FORM("js_new_qz_Vec2__SWIG_1", (&numbersForm<qz::Vec2, 2>), 2),
    FORM("js_new_qz_Vec2__SWIG_2", &rawForm<qz::Vec2>, 1),
    FORM("js_new_qz_Vec2__SWIG_4", (&fromValueForm<qz::Vec2, qz::Vec2, &copyOf<qz::Vec2>>), 1),
};
const Desc kColorForms[] = {
    FORM("js_new_qz_Color__SWIG_0", &defaultForm<qz::Color>, 0),
    FORM("js_new_qz_Color__SWIG_1", &colorNumbers, 4),
    FORM("js_new_qz_Color__SWIG_2", &rawForm<qz::Color>, 1),
    FORM("js_new_qz_Color__SWIG_3", &colorPacked, 1),
    FORM("js_new_qz_Color__SWIG_4", &colorDifference, 2),
};
const Desc kVec3Forms[] = {
    FORM("js_new_qz_Vec3__SWIG_0", &defaultForm<qz::Vec3>, 0),
    FORM("js_new_qz_Vec3__SWIG_1", (&numbersForm<qz::Vec3, 3>), 3),
    FORM("js_new_qz_Vec3__SWIG_2", &rawForm<qz::Vec3>, 1),
    FORM("js_new_qz_Vec3__SWIG_4", (&fromValueForm<qz::Vec3, qz::Vec3, &copyOf<qz::Vec3>>), 1),
    FORM("js_new_qz_Vec3__SWIG_3", &differenceForm<qz::Vec3>, 2),
};
const Desc kVec4Forms[] = {
    FORM("js_new_qz_Vec4__SWIG_0", &defaultForm<qz::Vec4>, 0),
    FORM("js_new_qz_Vec4__SWIG_1", (&numbersForm<qz::Vec4, 4>), 4),
    FORM("js_new_qz_Vec4__SWIG_2", &rawForm<qz::Vec4>, 1),
    FORM("js_new_qz_Vec4__SWIG_4", (&fromValueForm<qz::Vec4, qz::Vec4, &copyOf<qz::Vec4>>), 1),
    FORM("js_new_qz_Vec4__SWIG_3", &differenceForm<qz::Vec4>, 2),
};
const Desc kMat3Forms[] = {
    FORM("js_new_qz_Mat3__SWIG_0", &defaultForm<qz::Mat3>, 0),
    FORM("js_new_qz_Mat3__SWIG_1", (&numbersForm<qz::Mat3, 9>), 9),
    FORM("js_new_qz_Mat3__SWIG_2", &rawForm<qz::Mat3>, 1),
    FORM("js_new_qz_Mat3__SWIG_3", (&fromValueForm<qz::Mat3, qz::Mat3, &copyOf<qz::Mat3>>), 1),
    FORM("js_new_qz_Mat3__SWIG_4", (&fromValueForm<qz::Mat4, qz::Mat3, &mat3FromMat4>), 1),
    FORM("js_new_qz_Mat3__SWIG_5", (&fromValueForm<qz::Quaternion, qz::Mat3, &mat3FromQuat>), 1),
};
const Desc kMat4Forms[] = {
    FORM("js_new_qz_Mat4__SWIG_0", &defaultForm<qz::Mat4>, 0),
    FORM("js_new_qz_Mat4__SWIG_1", (&numbersForm<qz::Mat4, 16>), 16),
    FORM("js_new_qz_Mat4__SWIG_2", &rawForm<qz::Mat4>, 1),
    FORM("js_new_qz_Mat4__SWIG_3", (&fromValueForm<qz::Mat4, qz::Mat4, &copyOf<qz::Mat4>>), 1),
};
const Desc kQuatForms[] = {
    FORM("js_new_qz_Quaternion__SWIG_0", &defaultForm<qz::Quaternion>, 0),
    FORM("js_new_qz_Quaternion__SWIG_1", (&numbersForm<qz::Quaternion, 4>), 4),
    FORM("js_new_qz_Quaternion__SWIG_2", &rawForm<qz::Quaternion>, 1),
    FORM("js_new_qz_Quaternion__SWIG_3", (&fromValueForm<qz::Mat4, qz::Quaternion, &quatFromMat4>), 1),
    FORM("js_new_qz_Quaternion__SWIG_4", &quatAxisAngle, 2),
};
const Desc kQZObjectForms[] = {
    FORM("js_new_qz_QZObject__SWIG_0", &qzObjectNew0, 0),
    FORM("js_new_qz_QZObject__SWIG_1", &qzObjectNew1, 1),
};
const Desc kHolderForms[] = {
    FORM("js_new_qz_JSBNativeDataHolder__SWIG_0", &holderNew0, 0),
    FORM("js_new_qz_JSBNativeDataHolder__SWIG_1", &holderNew1, 1),
};
const Desc kAddSearchPathForms[] = {
    FORM("js_qz_FileUtils_addSearchPath__SWIG_0", &filesAddSearchPath<true>, 2),
    FORM("js_qz_FileUtils_addSearchPath__SWIG_1", &filesAddSearchPath<false>, 1),
};
const Desc kRenameFileForms[] = {
    describe("js_qz_FileUtils_renameFile__SWIG_0", U, __LINE__,
             &methodBody<static_cast<bool (FU::*)(const std::string &, const std::string &, const std::string &)>(
                             &FU::renameFile),
                         false>,
             nullptr, 3),
    describe("js_qz_FileUtils_renameFile__SWIG_1", U, __LINE__,
             &methodBody<static_cast<bool (FU::*)(const std::string &, const std::string &)>(&FU::renameFile), false>,
             nullptr, 2),
};
const Desc kWindowCreateForms[] = {
    FORM("js_qz_ISystemWindow_createWindow__SWIG_0", &windowCreate<6>, 6),
    FORM("js_qz_ISystemWindow_createWindow__SWIG_1", &windowCreate<4>, 4),
};

template <size_t N>
constexpr int countOf(const Desc (&)[N]) {
    return static_cast<int>(N);
}

#define CTORS(Native, Script, forms)                                                                          \
    constructors("js_new_qz_" #Native, U, __LINE__, forms, countOf(forms),                                   \
                 "Illegal arguments for construction of " #Script)
#define NO_CTOR Desc {}

ClassDef mathClass(const char *script, Desc ctor, void (*enter)(se::ScriptClass *)) {
    return ClassDef{script, -1, true, ctor, {}, enter};
}

Unit makeUnit() {
    Unit unit;
    unit.path = kUnit;
    unit.nameSpace = "jsb";
    auto &c = unit.classes;
    c.push_back(mathClass("Vec2", CTORS(Vec2, Vec2, kVec2Forms), &enterClass<qz::Vec2>));
    c.push_back(mathClass("Color", CTORS(Color, Color, kColorForms), &enterClass<qz::Color>));
    c.push_back(mathClass("Vec3", CTORS(Vec3, Vec3, kVec3Forms), &enterClass<qz::Vec3>));
    c.push_back(mathClass("Vec4", CTORS(Vec4, Vec4, kVec4Forms), &enterClass<qz::Vec4>));
    c.push_back(mathClass("Mat3", CTORS(Mat3, Mat3, kMat3Forms), &enterClass<qz::Mat3>));
    c.push_back(mathClass("Mat4", CTORS(Mat4, Mat4, kMat4Forms), &enterClass<qz::Mat4>));
    c.push_back(mathClass("Quat", CTORS(Quaternion, Quat, kQuatForms), &enterClass<qz::Quaternion>));

    c.push_back(ClassDef{"QZObject", -1, true, CTORS(QZObject, QZObject, kQZObjectForms),
                         {
                             ACCESSOR("_objFlags", "js_qz_QZObject__objFlags_get", &qzObjectFlagsGet,
                                      "js_qz_QZObject__objFlags_set", &qzObjectFlagsSet),
                             ACCESSOR("_name", "js_qz_QZObject__name_get", &qzObjectNameGet,
                                      "js_qz_QZObject__name_set", &qzObjectRawNameSet),
                             ACCESSOR("name", "js_qz_QZObject_name_get", &qzObjectNameGet, "js_qz_QZObject_name_set",
                                      &qzObjectNameSet),
                             ACCESSOR("hideFlags", "js_qz_QZObject_hideFlags_get", &qzObjectHideFlagsGet,
                                      "js_qz_QZObject_hideFlags_set", &qzObjectHideFlagsSet),
                             Row{RowKind::Accessor, "isValid", custom("js_qz_QZObject_isValid_get", U, __LINE__,
                                                                      &qzObjectIsValidGet),
                                 {}},
                             JSB_METHOD(U, QZObject, destruct, &qz::QZObject::destruct),
                             JSB_METHOD(U, QZObject, _destroy, &qz::QZObject::_destroy),
                             JSB_METHOD(U, QZObject, _destroyImmediate, &qz::QZObject::_destroyImmediate),
                             JSB_METHOD(U, QZObject, toString, &qz::QZObject::toString),
                             JSB_STATIC(U, QZObject, deferredDestroy, &qz::QZObject::deferredDestroy),
                         },
                         &enterClass<qz::QZObject>});

    c.push_back(ClassDef{"JSBNativeDataHolder", -1, true,
                         CTORS(JSBNativeDataHolder, JSBNativeDataHolder, kHolderForms),
                         {JSB_METHOD(U, JSBNativeDataHolder, destroy, &qz::JSBNativeDataHolder::destroy)},
                         &enterClass<qz::JSBNativeDataHolder>});

    // The canvas classes (gradient, context and their interfaces) take their rows here once the canvas exists.

    c.push_back(ClassDef{"Device", -1, false, NO_CTOR,
                         {
                             JSB_STATIC(U, Device, getDPI, &qz::Device::getDPI),
                             JSB_STATIC(U, Device, getDevicePixelRatio, &qz::Device::getDevicePixelRatio),
                             JSB_STATIC(U, Device, setAccelerometerEnabled, &qz::Device::setAccelerometerEnabled),
                             JSB_STATIC(U, Device, setAccelerometerInterval, &qz::Device::setAccelerometerInterval),
                             JSB_STATIC(U, Device, getDeviceOrientation, &qz::Device::getDeviceOrientation),
                             JSB_STATIC(U, Device, getDeviceModel, &qz::Device::getDeviceModel),
                             JSB_STATIC(U, Device, setKeepScreenOn, &qz::Device::setKeepScreenOn),
                             JSB_STATIC(U, Device, vibrate, &qz::Device::vibrate),
                             JSB_STATIC(U, Device, getBatteryLevel, &qz::Device::getBatteryLevel),
                             JSB_STATIC(U, Device, getNetworkType, &qz::Device::getNetworkType),
                             SPECIAL(Static, "getSafeAreaEdge", "js_qz_Device_getSafeAreaEdge_static",
                                     &deviceSafeAreaEdge),
                         },
                         nullptr});

    c.push_back(ClassDef{"ISystemWindow", -1, false, NO_CTOR,
                         {
                             Row{RowKind::Method, "createWindow",
                                 overloads("js_qz_ISystemWindow_createWindow", U, __LINE__, kWindowCreateForms,
                                           countOf(kWindowCreateForms)),
                                 {}},
                             JSB_METHOD(U, ISystemWindow, getWindowId, &qz::ISystemWindow::getWindowId),
                             JSB_METHOD(U, ISystemWindow, closeWindow, &qz::ISystemWindow::closeWindow),
                             SPECIAL(Method, "getWindowHandle", "js_qz_ISystemWindow_getWindowHandle", &windowHandle),
                             SPECIAL(Method, "getViewSize", "js_qz_ISystemWindow_getViewSize", &windowViewSize),
                             JSB_METHOD(U, ISystemWindow, setViewSize, &qz::ISystemWindow::setViewSize),
                             JSB_METHOD(U, ISystemWindow, setCursorEnabled, &qz::ISystemWindow::setCursorEnabled),
                         },
                         &enterClass<qz::ISystemWindow>});

    c.push_back(ClassDef{"ISystemWindowInfo", -1, true,
                         FORM("js_new_qz_ISystemWindowInfo", &windowInfoNew, -1),
                         {
                             JSB_FIELD(U, ISystemWindowInfo, title, &qz::ISystemWindowInfo::title),
                             JSB_FIELD(U, ISystemWindowInfo, x, &qz::ISystemWindowInfo::x),
                             JSB_FIELD(U, ISystemWindowInfo, y, &qz::ISystemWindowInfo::y),
                             JSB_FIELD(U, ISystemWindowInfo, width, &qz::ISystemWindowInfo::width),
                             JSB_FIELD(U, ISystemWindowInfo, height, &qz::ISystemWindowInfo::height),
                             JSB_FIELD(U, ISystemWindowInfo, flags, &qz::ISystemWindowInfo::flags),
                             ACCESSOR("externalHandle", "js_qz_ISystemWindowInfo_externalHandle_get",
                                      &windowInfoHandleGet, "js_qz_ISystemWindowInfo_externalHandle_set",
                                      &windowInfoHandleSet),
                         },
                         &enterClass<qz::ISystemWindowInfo>});

    c.push_back(ClassDef{"ISystemWindowManager", -1, false, NO_CTOR,
                         {
                             JSB_METHOD(U, ISystemWindowManager, init, &qz::ISystemWindowManager::init),
                             SPECIAL(Method, "processEvent", "js_qz_ISystemWindowManager_processEvent",
                                     &managerProcessEvent),
                             SPECIAL(Method, "createWindow", "js_qz_ISystemWindowManager_createWindow",
                                     &managerCreateWindow),
                             SPECIAL(Method, "getWindow", "js_qz_ISystemWindowManager_getWindow", &managerGetWindow),
                             SPECIAL(Method, "getWindows", "js_qz_ISystemWindowManager_getWindows", &managerGetWindows),
                         },
                         &enterClass<qz::ISystemWindowManager>});

    c.push_back(ClassDef{
        "FileUtils", -1, false, NO_CTOR,
        {
            JSB_METHOD(U, FileUtils, purgeCachedEntries, &FU::purgeCachedEntries),
            JSB_METHOD(U, FileUtils, getStringFromFile, &FU::getStringFromFile),
            JSB_METHOD(U, FileUtils, getDataFromFile, &FU::getDataFromFile),
            SPECIAL(Method, "getFileDataFromZip", "js_qz_FileUtils_getFileDataFromZip", &filesZipData),
            JSB_METHOD(U, FileUtils, fullPathForFilename, &FU::fullPathForFilename),
            JSB_METHOD(U, FileUtils, fullPathFromRelativeFile, &FU::fullPathFromRelativeFile),
            JSB_METHOD(U, FileUtils, setSearchPaths, &FU::setSearchPaths),
            SPECIAL(Method, "getDefaultResourceRootPath", "js_qz_FileUtils_getDefaultResourceRootPath", &filesRootGet),
            SPECIAL(Method, "setDefaultResourceRootPath", "js_qz_FileUtils_setDefaultResourceRootPath", &filesRootSet),
            Row{RowKind::Method, "addSearchPath",
                overloads("js_qz_FileUtils_addSearchPath", U, __LINE__, kAddSearchPathForms,
                          countOf(kAddSearchPathForms)),
                {}},
            JSB_METHOD(U, FileUtils, getSearchPaths, &FU::getSearchPaths),
            JSB_METHOD(U, FileUtils, getOriginalSearchPaths, &FU::getOriginalSearchPaths),
            JSB_METHOD(U, FileUtils, getWritablePath, &FU::getWritablePath),
            JSB_METHOD(U, FileUtils, setWritablePath, &FU::setWritablePath),
            JSB_METHOD(U, FileUtils, getValueMapFromFile, &FU::getValueMapFromFile),
            SPECIAL(Method, "getValueMapFromData", "js_qz_FileUtils_getValueMapFromData", &filesValueMapFromData),
            JSB_METHOD(U, FileUtils, writeToFile, &FU::writeToFile),
            JSB_METHOD(U, FileUtils, writeStringToFile, &FU::writeStringToFile),
            JSB_METHOD(U, FileUtils, writeDataToFile, &FU::writeDataToFile),
            JSB_METHOD(U, FileUtils, writeValueMapToFile, &FU::writeValueMapToFile),
            JSB_METHOD(U, FileUtils, writeValueVectorToFile, &FU::writeValueVectorToFile),
            JSB_METHOD(U, FileUtils, getSuitableFOpen, &FU::getSuitableFOpen),
            JSB_METHOD(U, FileUtils, getValueVectorFromFile, &FU::getValueVectorFromFile),
            JSB_METHOD(U, FileUtils, isFileExist, &FU::isFileExist),
            JSB_METHOD(U, FileUtils, getFileExtension, &FU::getFileExtension),
            JSB_METHOD(U, FileUtils, isAbsolutePath, &FU::isAbsolutePath),
            JSB_METHOD(U, FileUtils, isDirectoryExist, &FU::isDirectoryExist),
            JSB_METHOD(U, FileUtils, listFiles, &FU::listFiles),
            JSB_METHOD(U, FileUtils, createDirectory, &FU::createDirectory),
            JSB_METHOD(U, FileUtils, removeDirectory, &FU::removeDirectory),
            JSB_METHOD(U, FileUtils, removeFile, &FU::removeFile),
            Row{RowKind::Method, "renameFile",
                overloads("js_qz_FileUtils_renameFile", U, __LINE__, kRenameFileForms, countOf(kRenameFileForms)),
                {}},
            SPECIAL(Method, "getFileSize", "js_qz_FileUtils_getFileSize", &filesFileSize),
            JSB_METHOD(U, FileUtils, normalizePath, &FU::normalizePath),
            JSB_METHOD(U, FileUtils, getFileDir, &FU::getFileDir),
            SPECIAL(Static, "getInstance", "js_qz_FileUtils_getInstance_static", &filesGetInstance),
        },
        &enterClass<qz::FileUtils>});

    c.push_back(ClassDef{"PlistParser", -1, true, FORM("js_new_qz_SAXParser", &plistNew, -1),
                         {
                             SPECIAL(Method, "init", "js_qz_PlistParser_init", &plistInit),
                             SPECIAL(Method, "parse", "js_qz_PlistParser_parse", &plistParse),
                         },
                         &enterClass<qz::SAXParser>});
    return unit;
}

#undef CTORS
#undef NO_CTOR
#undef FORM
#undef ACCESSOR
#undef SPECIAL_FIXED
#undef SPECIAL
#undef U

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &nerovaUnit() {
    static kit::Unit unit = kit::makeUnit();
    return unit;
}
} // namespace jsb

bool register_all_nerova(se::Object *global) {
    jsb::kit::Unit &unit = jsb::nerovaUnit();
    unit.registerAll(global);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The classes die with the virtual machine: nothing may find them afterwards.
        engine->queueAfterCleanupHook([] {
            jsb::nerovaUnit().clearStored();
            se::ClassRegistry::clear();
        });
    }
    return true;
}
