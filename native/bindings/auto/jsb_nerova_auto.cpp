#include "bindings/auto/jsb_nerova_auto.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "bindings/auto/jsb_nerova_records.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "core/QZObject.h"
#include "platform/BasePlatform.h"
#include "platform/CanvasRenderingContext2D.h"
#include "platform/Device.h"
#include "platform/FileUtils.h"
#include "platform/SAXParser.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace jsb::kit {

bool knownWindowHandle(uintptr_t handle) {
    if (handle == 0) return true;
    auto *manager = qz::platformInterface<qz::ISystemWindowManager>();
    if (!manager) return false;
    for (const auto &[id, window] : manager->getWindows()) {
        if (window && window->getWindowHandle() == handle) return true;
    }
    return false;
}

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_nerova_auto.cpp";

using FU = qz::FileUtils;

// ---- members no row carries -------------------------------------------------------------------------------------

// A holder over script memory borrows it (it never frees what script owns) and its script object keeps the
// source alive.
bool holderOverScriptMemory(se::CallState &s, const Row &r) {
    RawBytes bytes;
    if (!Conv<RawBytes>::from(s.args()[0], bytes)) {
        reportArguments(r);
        return false;
    }
    attachNew<qz::JSBNativeDataHolder>(s)->borrow(bytes.data, bytes.length);
    se::Object::tieLifetime(s.thisObject(), s.args()[0].asObject());
    return true;
}

// The entry's size goes into the script's slot; no script class wraps a bare byte block, so the script receives a
// copy in an ArrayBuffer and the block goes.
bool filesZipData(se::CallState &s, const Row &r) {
    if (s.argc() != 3) return countMismatch(s, r, 3);
    bool ok = true;
    auto *files = thisOf<FU>(s, r, Half::Main, &ok);
    if (!files) return ok;
    std::string zip, entry;
    SizeSlot slot;
    if (!Conv<std::string>::from(s.args()[0], zip) || !Conv<std::string>::from(s.args()[1], entry) ||
        !Conv<SizeSlot>::from(s.args()[2], slot)) {
        reportArguments(r);
        return false;
    }
    uint32_t size = 0;
    unsigned char *bytes = files->getFileDataFromZip(zip, entry, &size);
    std::memcpy(slot.get(), &size, sizeof(size)); // the slot may be unaligned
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

// The size given by script never reaches past the text.
bool filesValueMapFromData(se::CallState &s, const Row &r) {
    if (s.argc() != 2) return countMismatch(s, r, 2);
    bool ok = true;
    auto *files = thisOf<FU>(s, r, Half::Main, &ok);
    if (!files) return ok;
    std::string text;
    if (!Conv<std::string>::from(s.args()[0], text)) {
        reportArguments(r);
        return false;
    }
    int32_t size = wrapToInt32(valueToDouble(s.args()[1]));
    if (size < 0) size = 0;
    if (static_cast<size_t>(size) > text.size()) size = static_cast<int32_t>(text.size());
    return storeResult<Default>(s, r, Half::Main, files->getValueMapFromData(text.data(), size));
}

// Native helpers for the constructor forms.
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
void addSearchPathAtEnd(FU *files, const std::string &path) { files->addSearchPath(path); }

// ---- the class table ----------------------------------------------------------------------------------------------

// The math values' constructor forms, in the order they are tried among those of one count.
constexpr Row kVec2Forms[] = {
    JSB_NEW(0, qz::Vec2),
    JSB_NEW(1, qz::Vec2, float, float),
    JSB_NEW(2, qz::Vec2, RawCopy<qz::Vec2>),
    JSB_NEW(4, qz::Vec2, qz::Vec2),
};
constexpr Row kColorForms[] = {
    JSB_NEW(0, qz::Color),
    JSB_NEW(1, qz::Color, uint8_t, uint8_t, uint8_t, uint8_t),
    JSB_NEW(2, qz::Color, RawCopy<qz::Color>),
    JSB_NEW(3, qz::Color, uint32_t),
    JSB_NEW(4, qz::Color, qz::Color, qz::Color),
};
constexpr Row kVec3Forms[] = {
    JSB_NEW(0, qz::Vec3),
    JSB_NEW(1, qz::Vec3, float, float, float),
    JSB_NEW(2, qz::Vec3, RawCopy<qz::Vec3>),
    JSB_NEW(4, qz::Vec3, qz::Vec3),
    JSB_NEW(3, qz::Vec3, qz::Vec3, qz::Vec3),
};
constexpr Row kVec4Forms[] = {
    JSB_NEW(0, qz::Vec4),
    JSB_NEW(1, qz::Vec4, float, float, float, float),
    JSB_NEW(2, qz::Vec4, RawCopy<qz::Vec4>),
    JSB_NEW(4, qz::Vec4, qz::Vec4),
    JSB_NEW(3, qz::Vec4, qz::Vec4, qz::Vec4),
};
constexpr Row kMat3Forms[] = {
    JSB_NEW(0, qz::Mat3),
    JSB_NEW_N(1, qz::Mat3, float, 9),
    JSB_NEW(2, qz::Mat3, RawCopy<qz::Mat3>),
    JSB_NEW(3, qz::Mat3, qz::Mat3),
    JSB_MAKE(4, &mat3FromMat4),
    JSB_MAKE(5, &mat3FromQuat),
};
constexpr Row kMat4Forms[] = {
    JSB_NEW(0, qz::Mat4),
    JSB_NEW_N(1, qz::Mat4, float, 16),
    JSB_NEW(2, qz::Mat4, RawCopy<qz::Mat4>),
    JSB_NEW(3, qz::Mat4, qz::Mat4),
};
constexpr Row kQuatForms[] = {
    JSB_NEW(0, qz::Quaternion),
    JSB_NEW(1, qz::Quaternion, float, float, float, float),
    JSB_NEW(2, qz::Quaternion, RawCopy<qz::Quaternion>),
    JSB_NEW(3, qz::Quaternion, qz::Mat4),
    JSB_NEW(4, qz::Quaternion, qz::Vec3, float),
};
constexpr Row kVec2New = JSB_CONSTRUCTORS(kVec2Forms);
constexpr Row kColorNew = JSB_CONSTRUCTORS(kColorForms);
constexpr Row kVec3New = JSB_CONSTRUCTORS(kVec3Forms);
constexpr Row kVec4New = JSB_CONSTRUCTORS(kVec4Forms);
constexpr Row kMat3New = JSB_CONSTRUCTORS(kMat3Forms);
constexpr Row kMat4New = JSB_CONSTRUCTORS(kMat4Forms);
constexpr Row kQuatNew = JSB_CONSTRUCTORS(kQuatForms);

constexpr Row kQZObjectForms[] = {
    JSB_NEW(0, qz::QZObject),
    JSB_NEW(1, qz::QZObject, std::string),
};
constexpr Row kQZObjectNew = JSB_CONSTRUCTORS(kQZObjectForms);
constexpr Row kQZObjectRows[] = {
    JSB_ACCESSOR_AS(_objFlags, As<int32_t>, &qz::QZObject::_objFlags),
    JSB_ACCESSOR(_name, &qz::QZObject::_name),
    JSB_PROPERTY(name, &qz::QZObject::getName, &qz::QZObject::setName),
    JSB_PROPERTY(hideFlags, &qz::QZObject::getHideFlags, &qz::QZObject::setHideFlags),
    JSB_GETTER(isValid, &qz::QZObject::isValid),
    JSB_METHOD(destruct, &qz::QZObject::destruct),
    JSB_METHOD(_destroy, &qz::QZObject::_destroy),
    JSB_METHOD(_destroyImmediate, &qz::QZObject::_destroyImmediate),
    JSB_METHOD(toString, &qz::QZObject::toString),
    JSB_STATIC(deferredDestroy, &qz::QZObject::deferredDestroy),
};

constexpr Row kHolderForms[] = {
    JSB_NEW(0, qz::JSBNativeDataHolder),
    JSB_CUSTOM_FORM(1, 1, &holderOverScriptMemory),
};
constexpr Row kHolderNew = JSB_CONSTRUCTORS(kHolderForms);
constexpr Row kHolderRows[] = {
    JSB_METHOD(destroy, &qz::JSBNativeDataHolder::destroy),
};

// The canvas: the interfaces carry the drawing members (the context's style setters have no getters; its text
// and rectangle calls are hand-written on the interface's prototype), the concrete classes their constructors
// and the context's state fields, which the underscore accessors read and write without telling the rasteriser.
constexpr Row kGradientRows[] = {
    JSB_METHOD(addColorStop, &qz::ICanvasGradient::addColorStop),
};

using Canvas = qz::ICanvasRenderingContext2D;
constexpr Row kCanvasRows[] = {
    JSB_SETTER(width, &Canvas::setWidth),
    JSB_SETTER(height, &Canvas::setHeight),
    JSB_SETTER(lineWidth, &Canvas::setLineWidth),
    JSB_SETTER(fillStyle, &Canvas::setFillStyle),
    JSB_SETTER(font, &Canvas::setFont),
    JSB_SETTER(globalCompositeOperation, &Canvas::setGlobalCompositeOperation),
    JSB_SETTER(lineCap, &Canvas::setLineCap),
    JSB_SETTER(strokeStyle, &Canvas::setStrokeStyle),
    JSB_SETTER(lineJoin, &Canvas::setLineJoin),
    JSB_SETTER(textAlign, &Canvas::setTextAlign),
    JSB_SETTER(textBaseline, &Canvas::setTextBaseline),
    JSB_METHOD(rect, &Canvas::rect),
    JSB_METHOD(clearRect, &Canvas::clearRect),
    JSB_METHOD(createLinearGradient, &Canvas::createLinearGradient), // wrapped by its dynamic type, never owned
    JSB_METHOD(save, &Canvas::save),
    JSB_METHOD(beginPath, &Canvas::beginPath),
    JSB_METHOD(closePath, &Canvas::closePath),
    JSB_METHOD(moveTo, &Canvas::moveTo),
    JSB_METHOD(lineTo, &Canvas::lineTo),
    JSB_METHOD(fill, &Canvas::fill),
    JSB_METHOD(stroke, &Canvas::stroke),
    JSB_METHOD(restore, &Canvas::restore),
    JSB_METHOD(setShadowBlur, &Canvas::setShadowBlur),
    JSB_METHOD(setShadowColor, &Canvas::setShadowColor),
    JSB_METHOD(setShadowOffsetX, &Canvas::setShadowOffsetX),
    JSB_METHOD(setShadowOffsetY, &Canvas::setShadowOffsetY),
    JSB_METHOD(fillImageData, &Canvas::fillImageData),
    JSB_METHOD(translate, &Canvas::translate),
    JSB_METHOD(scale, &Canvas::scale),
    JSB_METHOD(rotate, &Canvas::rotate),
    JSB_METHOD(transform, &Canvas::transform),
    JSB_METHOD(setTransform, &Canvas::setTransform),
    JSB_METHOD(fetchData, &Canvas::fetchData),
};

constexpr Row kCanvasGradientNew = JSB_NEW_ANY(qz::CanvasGradient);

using Context = qz::CanvasRenderingContext2D;
constexpr Row kContextNew = JSB_NEW_EXACT(Context, float, float);
constexpr Row kContextRows[] = {
    JSB_ACCESSOR(_width, &Context::_width),
    JSB_ACCESSOR(_height, &Context::_height),
    JSB_ACCESSOR(_lineWidth, &Context::_lineWidth),
    JSB_ACCESSOR(_lineJoin, &Context::_lineJoin),
    JSB_ACCESSOR(_lineCap, &Context::_lineCap),
    JSB_ACCESSOR(_font, &Context::_font),
    JSB_ACCESSOR(_textAlign, &Context::_textAlign),
    JSB_ACCESSOR(_textBaseline, &Context::_textBaseline),
    JSB_ACCESSOR(_fillStyle, &Context::_fillStyle),
    JSB_ACCESSOR(_strokeStyle, &Context::_strokeStyle),
    JSB_ACCESSOR(_globalCompositeOperation, &Context::_globalCompositeOperation),
};

constexpr Row kDeviceRows[] = {
    JSB_STATIC(getDPI, &qz::Device::getDPI),
    JSB_STATIC(getDevicePixelRatio, &qz::Device::getDevicePixelRatio),
    JSB_STATIC(setAccelerometerEnabled, &qz::Device::setAccelerometerEnabled),
    JSB_STATIC(setAccelerometerInterval, &qz::Device::setAccelerometerInterval),
    JSB_STATIC(getDeviceOrientation, &qz::Device::getDeviceOrientation),
    JSB_STATIC(getDeviceModel, &qz::Device::getDeviceModel),
    JSB_STATIC(setKeepScreenOn, &qz::Device::setKeepScreenOn),
    JSB_STATIC(vibrate, &qz::Device::vibrate),
    JSB_STATIC(getBatteryLevel, &qz::Device::getBatteryLevel),
    JSB_STATIC(getNetworkType, &qz::Device::getNetworkType),
    JSB_STATIC(getSafeAreaEdge, &qz::Device::getSafeAreaEdge), // a new Vec4 over a copy that dies with it
};

using Window = qz::ISystemWindow;
constexpr Row kWindowCreateForms[] = {
    JSB_FORM(0, static_cast<bool (Window::*)(const char *, int32_t, int32_t, int32_t, int32_t, Window::WindowFlags)>(
                    &Window::createWindow)),
    JSB_FORM(1, static_cast<bool (Window::*)(const char *, int32_t, int32_t, Window::WindowFlags)>(
                    &Window::createWindow)),
};
constexpr Row kWindowRows[] = {
    JSB_OVERLOADS(createWindow, kWindowCreateForms),
    JSB_METHOD(getWindowId, &Window::getWindowId),
    JSB_METHOD(closeWindow, &Window::closeWindow),
    JSB_METHOD(getWindowHandle, &Window::getWindowHandle),
    JSB_METHOD_AS(getViewSize, AsSize, &Window::getViewSize),
    JSB_METHOD(setViewSize, &Window::setViewSize),
    JSB_METHOD(setCursorEnabled, &Window::setCursorEnabled),
};

constexpr Row kWindowInfoNew = JSB_NEW_ANY(qz::ISystemWindowInfo);

using Manager = qz::ISystemWindowManager;
constexpr Row kManagerRows[] = {
    JSB_METHOD(init, &Manager::init),
    JSB_METHOD_AS(processEvent, Ignored, &Manager::processEvent), // its status is not the script's business
    JSB_METHOD(createWindow, &Manager::createWindow),
    JSB_METHOD(getWindow, &Manager::getWindow),
    JSB_METHOD(getWindows, &Manager::getWindows), // windows shared with the manager's map
};

constexpr Row kAddSearchPathForms[] = {
    JSB_FORM(0, &FU::addSearchPath),
    JSB_FORM_ON(1, &addSearchPathAtEnd),
};
constexpr Row kRenameFileForms[] = {
    JSB_FORM(0, static_cast<bool (FU::*)(const std::string &, const std::string &, const std::string &)>(
                    &FU::renameFile)),
    JSB_FORM(1, static_cast<bool (FU::*)(const std::string &, const std::string &)>(&FU::renameFile)),
};
constexpr Row kFileUtilsRows[] = {
    JSB_METHOD(purgeCachedEntries, &FU::purgeCachedEntries),
    JSB_METHOD(getStringFromFile, &FU::getStringFromFile),
    JSB_METHOD(getDataFromFile, &FU::getDataFromFile),
    JSB_CUSTOM(Method, "getFileDataFromZip", &filesZipData),
    JSB_METHOD(fullPathForFilename, &FU::fullPathForFilename),
    JSB_METHOD(fullPathFromRelativeFile, &FU::fullPathFromRelativeFile),
    JSB_METHOD(setSearchPaths, &FU::setSearchPaths),
    JSB_METHOD(getDefaultResourceRootPath, &FU::getDefaultResourceRootPath),
    JSB_METHOD(setDefaultResourceRootPath, &FU::setDefaultResourceRootPath),
    JSB_OVERLOADS(addSearchPath, kAddSearchPathForms),
    JSB_METHOD(getSearchPaths, &FU::getSearchPaths),
    JSB_METHOD(getOriginalSearchPaths, &FU::getOriginalSearchPaths),
    JSB_METHOD(getWritablePath, &FU::getWritablePath),
    JSB_METHOD(setWritablePath, &FU::setWritablePath),
    JSB_METHOD(getValueMapFromFile, &FU::getValueMapFromFile),
    JSB_CUSTOM(Method, "getValueMapFromData", &filesValueMapFromData),
    JSB_METHOD(writeToFile, &FU::writeToFile),
    JSB_METHOD(writeStringToFile, &FU::writeStringToFile),
    JSB_METHOD(writeDataToFile, &FU::writeDataToFile),
    JSB_METHOD(writeValueMapToFile, &FU::writeValueMapToFile),
    JSB_METHOD(writeValueVectorToFile, &FU::writeValueVectorToFile),
    JSB_METHOD(getSuitableFOpen, &FU::getSuitableFOpen),
    JSB_METHOD(getValueVectorFromFile, &FU::getValueVectorFromFile),
    JSB_METHOD(isFileExist, &FU::isFileExist),
    JSB_METHOD(getFileExtension, &FU::getFileExtension),
    JSB_METHOD(isAbsolutePath, &FU::isAbsolutePath),
    JSB_METHOD(isDirectoryExist, &FU::isDirectoryExist),
    JSB_METHOD(listFiles, &FU::listFiles),
    JSB_METHOD(createDirectory, &FU::createDirectory),
    JSB_METHOD(removeDirectory, &FU::removeDirectory),
    JSB_METHOD(removeFile, &FU::removeFile),
    JSB_OVERLOADS(renameFile, kRenameFileForms),
    JSB_METHOD_AS(getFileSize, As<double>, &FU::getFileSize), // whole sizes past 32 bits, as a number
    JSB_METHOD(normalizePath, &FU::normalizePath),
    JSB_METHOD(getFileDir, &FU::getFileDir),
    JSB_STATIC(getInstance, &FU::getInstance),
};

constexpr Row kPlistNew = JSB_NEW_ANY(qz::SAXParser);
constexpr Row kPlistRows[] = {
    JSB_METHOD(init, &qz::SAXParser::init),
    JSB_METHOD(parse, static_cast<bool (qz::SAXParser::*)(const std::string &)>(&qz::SAXParser::parse)),
};

// The canvas classes' parents, by their places in the table below.
constexpr int kParentGradient = 9;
constexpr int kParentCanvas = 10;

constexpr ClassDef kClasses[] = {
    classOf<qz::Vec2>("Vec2", "Vec2", &kVec2New),
    classOf<qz::Color>("Color", "Color", &kColorNew),
    classOf<qz::Vec3>("Vec3", "Vec3", &kVec3New),
    classOf<qz::Vec4>("Vec4", "Vec4", &kVec4New),
    classOf<qz::Mat3>("Mat3", "Mat3", &kMat3New),
    classOf<qz::Mat4>("Mat4", "Mat4", &kMat4New),
    classOf<qz::Quaternion>("Quat", "Quaternion", &kQuatNew),
    classOf<qz::QZObject>("QZObject", "QZObject", &kQZObjectNew, kQZObjectRows),
    classOf<qz::JSBNativeDataHolder>("JSBNativeDataHolder", "JSBNativeDataHolder", &kHolderNew, kHolderRows),
    classOf<qz::ICanvasGradient>("ICanvasGradient", "ICanvasGradient", nullptr, kGradientRows),
    classOf<Canvas>("ICanvasRenderingContext2D", "ICanvasRenderingContext2D", nullptr, kCanvasRows),
    classOf<qz::CanvasGradient>("CanvasGradient", "CanvasGradient", &kCanvasGradientNew, kParentGradient),
    classOf<Context>("CanvasRenderingContext2D", "CanvasRenderingContext2D", &kContextNew, kContextRows,
                     kParentCanvas),
    classOf<qz::Device>("Device", "Device", nullptr, kDeviceRows),
    classOf<qz::ISystemWindow>("ISystemWindow", "ISystemWindow", nullptr, kWindowRows),
    classOf<qz::ISystemWindowInfo>("ISystemWindowInfo", "ISystemWindowInfo", &kWindowInfoNew,
                                   recordRows<qz::ISystemWindowInfo>),
    classOf<qz::ISystemWindowManager>("ISystemWindowManager", "ISystemWindowManager", nullptr, kManagerRows),
    classOf<qz::FileUtils>("FileUtils", "FileUtils", nullptr, kFileUtilsRows),
    classOf<qz::SAXParser>("PlistParser", "SAXParser", &kPlistNew, kPlistRows),
};
static_assert(std::string_view(kClasses[kParentGradient].script) == "ICanvasGradient");
static_assert(std::string_view(kClasses[kParentCanvas].script) == "ICanvasRenderingContext2D");

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &nerovaUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_nerova(se::Object *global) {
    return jsb::nerovaUnit().registerForThisBoot(global);
}
