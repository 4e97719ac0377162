#include "bindings/auto/jsb_nerova_auto.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "bindings/auto/jsb_nerova_records.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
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
// A file that cannot be found still reads as empty, and the log says where it was looked for.
std::string stringFromFile(FU *files, const std::string &name) {
    if (!name.empty() && files->fullPathForFilename(name).empty()) files->reportNotFound("getStringFromFile", name);
    return files->getStringFromFile(name);
}
qz::Data dataFromFile(FU *files, const std::string &name) {
    if (!name.empty() && files->fullPathForFilename(name).empty()) files->reportNotFound("getDataFromFile", name);
    return files->getDataFromFile(name);
}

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
/// Makes a 2D vector: zero, from x and y, copied from script memory, or copied from another vector.
constexpr Row kVec2New = JSB_CONSTRUCTORS(kVec2Forms);
/// Makes a colour of 0-255 channels: all 0, from r, g, b, a, from memory, from a packed number, or a difference.
constexpr Row kColorNew = JSB_CONSTRUCTORS(kColorForms);
/// Makes a 3D vector: zero, from x, y, z, copied from script memory or another vector, or from one vector to another.
constexpr Row kVec3New = JSB_CONSTRUCTORS(kVec3Forms);
/// Makes a 4D vector: zero, from x, y, z, w, copied from script memory or another vector, or the difference of two.
constexpr Row kVec4New = JSB_CONSTRUCTORS(kVec4Forms);
/// Makes a 3x3 matrix: identity, from nine numbers, from memory, copied, from a 4x4 matrix, or from a quaternion.
constexpr Row kMat3New = JSB_CONSTRUCTORS(kMat3Forms);
/// Makes a 4x4 matrix: identity, from sixteen numbers, copied from script memory, or copied from another matrix.
constexpr Row kMat4New = JSB_CONSTRUCTORS(kMat4Forms);
/// Makes a quaternion: identity, from x, y, z, w, from memory, the rotation of a 4x4 matrix, or an axis and angle.
constexpr Row kQuatNew = JSB_CONSTRUCTORS(kQuatForms);

constexpr Row kQZObjectForms[] = {
    JSB_NEW(0, qz::QZObject),
    JSB_NEW(1, qz::QZObject, std::string),
};
/// Makes an engine object with the given name (empty if left out).
constexpr Row kQZObjectNew = JSB_CONSTRUCTORS(kQZObjectForms);
constexpr Row kQZObjectRows[] = {
    /// The object's flag bits: destroyed, to be destroyed and hide flags among them.
    JSB_ACCESSOR_AS(_objFlags, As<int32_t>, &qz::QZObject::_objFlags),
    /// The object's name, as stored.
    JSB_ACCESSOR(_name, &qz::QZObject::_name),
    /// The object's name.
    JSB_PROPERTY(name, &qz::QZObject::getName, &qz::QZObject::setName),
    /// The object's hide flags, the part of its flag bits that controls how editors show it.
    JSB_PROPERTY(hideFlags, &qz::QZObject::getHideFlags, &qz::QZObject::setHideFlags),
    /// Whether the object has not been destroyed.
    JSB_GETTER(isValid, &qz::QZObject::isValid),
    /// Clears what the object holds; its name is emptied.
    JSB_METHOD(destruct, &qz::QZObject::destruct),
    /// Queues the object for destruction at the next deferred pass; false when it was destroyed already.
    JSB_METHOD(_destroy, &qz::QZObject::_destroy),
    /// Destroys the object at once, running its pre-destroy step; an error line if it was destroyed already.
    JSB_METHOD(_destroyImmediate, &qz::QZObject::_destroyImmediate),
    /// A text describing the object; empty for a plain object.
    JSB_METHOD(toString, &qz::QZObject::toString),
    /// Destroys every object queued for destruction since the last pass.
    JSB_STATIC(deferredDestroy, &qz::QZObject::deferredDestroy),
};

constexpr Row kHolderForms[] = {
    JSB_NEW(0, qz::JSBNativeDataHolder),
    JSB_DECLARE(JSB_CUSTOM_FORM(1, 1, &holderOverScriptMemory), void, RawBytes),
};
/// Makes an empty data holder, or one over script memory (an ArrayBuffer or typed array) that it keeps alive.
constexpr Row kHolderNew = JSB_CONSTRUCTORS(kHolderForms);
constexpr Row kHolderRows[] = {
    /// Lets go of the held data; memory the holder only borrows is never freed by it.
    JSB_METHOD(destroy, &qz::JSBNativeDataHolder::destroy),
};

// The canvas: the interfaces carry the drawing members (the context's style setters have no getters; its text
// and rectangle calls are hand-written on the interface's prototype), the concrete classes their constructors
// and the context's state fields, which the underscore accessors read and write without telling the rasteriser.
constexpr Row kGradientRows[] = {
    /// Takes a colour stop (an offset from 0 to 1 and a CSS colour text); the gradient keeps no stops.
    JSB_METHOD(addColorStop, &qz::ICanvasGradient::addColorStop),
};

using Canvas = qz::ICanvasRenderingContext2D;
constexpr Row kCanvasRows[] = {
    /// Sets the canvas width in pixels.
    JSB_SETTER(width, &Canvas::setWidth),
    /// Sets the canvas height in pixels.
    JSB_SETTER(height, &Canvas::setHeight),
    /// Sets the width of stroked lines in pixels.
    JSB_SETTER(lineWidth, &Canvas::setLineWidth),
    /// Sets the fill colour, as a CSS colour text.
    JSB_SETTER(fillStyle, &Canvas::setFillStyle),
    /// Sets the font from a CSS font text: a "<n>px <family>" size and family, and the words bold and italic.
    JSB_SETTER(font, &Canvas::setFont),
    /// Takes a composite operation name; drawing always paints over what the canvas holds.
    JSB_SETTER(globalCompositeOperation, &Canvas::setGlobalCompositeOperation),
    /// Takes a line cap name; stroked line ends are drawn the same whatever it is.
    JSB_SETTER(lineCap, &Canvas::setLineCap),
    /// Sets the stroke colour, as a CSS colour text.
    JSB_SETTER(strokeStyle, &Canvas::setStrokeStyle),
    /// Sets how stroked lines join: "miter", "round" or "bevel".
    JSB_SETTER(lineJoin, &Canvas::setLineJoin),
    /// Sets the horizontal alignment of later text: "left", "center" (or "middle") or "right"; others are ignored.
    JSB_SETTER(textAlign, &Canvas::setTextAlign),
    /// Sets the vertical alignment of text drawn later: "top", "middle", "bottom" or "alphabetic"; others are ignored.
    JSB_SETTER(textBaseline, &Canvas::setTextBaseline),
    /// Adds a rectangle of a position, width and height to the current path.
    JSB_METHOD(rect, &Canvas::rect),
    /// Clears a rectangle of a position, width and height to transparent.
    JSB_METHOD(clearRect, &Canvas::clearRect),
    /// Makes a linear gradient from the point (x0, y0) to the point (x1, y1).
    JSB_METHOD(createLinearGradient, &Canvas::createLinearGradient), // wrapped by its dynamic type, never owned
    /// Saves the drawing state on a stack.
    JSB_METHOD(save, &Canvas::save),
    /// Starts a new, empty path.
    JSB_METHOD(beginPath, &Canvas::beginPath),
    /// Closes the current path with a line back to its start.
    JSB_METHOD(closePath, &Canvas::closePath),
    /// Starts a new sub-path at a point.
    JSB_METHOD(moveTo, &Canvas::moveTo),
    /// Adds a straight line from the current point to a point.
    JSB_METHOD(lineTo, &Canvas::lineTo),
    /// Fills the current path with the fill style.
    JSB_METHOD(fill, &Canvas::fill),
    /// Strokes the current path with the stroke style and line width.
    JSB_METHOD(stroke, &Canvas::stroke),
    /// Restores the drawing state saved last.
    JSB_METHOD(restore, &Canvas::restore),
    /// Sets the blur of shadows, in pixels.
    JSB_METHOD(setShadowBlur, &Canvas::setShadowBlur),
    /// Sets the colour of shadows, as a CSS colour text.
    JSB_METHOD(setShadowColor, &Canvas::setShadowColor),
    /// Sets the horizontal offset of shadows, in pixels.
    JSB_METHOD(setShadowOffsetX, &Canvas::setShadowOffsetX),
    /// Sets the vertical offset of shadows, in pixels.
    JSB_METHOD(setShadowOffsetY, &Canvas::setShadowOffsetY),
    /// Takes image data, a size and an offset; it draws nothing into the canvas.
    JSB_METHOD(fillImageData, &Canvas::fillImageData),
    /// Takes a translation; later drawing is not transformed.
    JSB_METHOD(translate, &Canvas::translate),
    /// Takes a scale; later drawing is not transformed.
    JSB_METHOD(scale, &Canvas::scale),
    /// Takes a rotation angle; later drawing is not transformed.
    JSB_METHOD(rotate, &Canvas::rotate),
    /// Takes a transform matrix (a, b, c, d, e, f); later drawing is not transformed.
    JSB_METHOD(transform, &Canvas::transform),
    /// Takes a transform matrix (a, b, c, d, e, f); later drawing is not transformed.
    JSB_METHOD(setTransform, &Canvas::setTransform),
    /// Brings the canvas's pixels up to date and hands them to the buffer-updated callback.
    JSB_METHOD(fetchData, &Canvas::fetchData),
};

/// Makes a gradient with no colour stops; any arguments are ignored.
constexpr Row kCanvasGradientNew = JSB_NEW_ANY(qz::CanvasGradient);

using Context = qz::CanvasRenderingContext2D;
/// Makes a drawing context for a canvas of a width and height in pixels.
constexpr Row kContextNew = JSB_NEW_EXACT(Context, float, float);
constexpr Row kContextRows[] = {
    /// The canvas width in pixels, written without telling the rasteriser.
    JSB_ACCESSOR(_width, &Context::_width),
    /// The canvas height in pixels, written without telling the rasteriser.
    JSB_ACCESSOR(_height, &Context::_height),
    /// The line width, written without telling the rasteriser.
    JSB_ACCESSOR(_lineWidth, &Context::_lineWidth),
    /// The line join style text, written without telling the rasteriser.
    JSB_ACCESSOR(_lineJoin, &Context::_lineJoin),
    /// The line cap style text, written without telling the rasteriser.
    JSB_ACCESSOR(_lineCap, &Context::_lineCap),
    /// The font text, written without telling the rasteriser.
    JSB_ACCESSOR(_font, &Context::_font),
    /// The text alignment text, written without telling the rasteriser.
    JSB_ACCESSOR(_textAlign, &Context::_textAlign),
    /// The text baseline text, written without telling the rasteriser.
    JSB_ACCESSOR(_textBaseline, &Context::_textBaseline),
    /// The fill style text, written without telling the rasteriser.
    JSB_ACCESSOR(_fillStyle, &Context::_fillStyle),
    /// The stroke style text, written without telling the rasteriser.
    JSB_ACCESSOR(_strokeStyle, &Context::_strokeStyle),
    /// The composite operation name, written without telling the rasteriser.
    JSB_ACCESSOR(_globalCompositeOperation, &Context::_globalCompositeOperation),
};

constexpr Row kDeviceRows[] = {
    /// The screen's density in dots per inch; 0 where the platform does not tell.
    JSB_STATIC(getDPI, &qz::Device::getDPI),
    /// The ratio of physical pixels to logical pixels on the screen; 1 where the platform does not tell.
    JSB_STATIC(getDevicePixelRatio, &qz::Device::getDevicePixelRatio),
    /// Turns the accelerometer's events on or off.
    JSB_STATIC(setAccelerometerEnabled, &qz::Device::setAccelerometerEnabled),
    /// Sets the interval between accelerometer events.
    JSB_STATIC(setAccelerometerInterval, &qz::Device::setAccelerometerInterval),
    /// The device's current orientation; 0 where the platform does not tell.
    JSB_STATIC(getDeviceOrientation, &qz::Device::getDeviceOrientation),
    /// The device's model name; empty where the platform does not tell.
    JSB_STATIC(getDeviceModel, &qz::Device::getDeviceModel),
    /// Keeps the screen from dimming and locking while true.
    JSB_STATIC(setKeepScreenOn, &qz::Device::setKeepScreenOn),
    /// Vibrates the device for the given duration.
    JSB_STATIC(vibrate, &qz::Device::vibrate),
    /// The battery's charge from 0 to 1; 1 where the platform does not tell.
    JSB_STATIC(getBatteryLevel, &qz::Device::getBatteryLevel),
    /// The kind of network the device is connected by; 0 where the platform does not tell.
    JSB_STATIC(getNetworkType, &qz::Device::getNetworkType),
    /// The insets of the screen's safe area from its edges, as a new vector; zero where the platform does not tell.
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
    /// Creates the window with a title, an optional position, a size in pixels and window flags; false if it failed.
    JSB_OVERLOADS(createWindow, kWindowCreateForms),
    /// The window's identifier.
    JSB_METHOD(getWindowId, &Window::getWindowId),
    /// Closes the window.
    JSB_METHOD(closeWindow, &Window::closeWindow),
    /// The platform's handle of the window, or 0 when it has none.
    JSB_METHOD(getWindowHandle, &Window::getWindowHandle),
    /// The size of the window's drawing area in pixels, as a size.
    JSB_METHOD_AS(getViewSize, AsSize, &Window::getViewSize),
    /// Sets the size of the window's drawing area, in pixels.
    JSB_METHOD(setViewSize, &Window::setViewSize),
    /// Shows (true) or hides (false) the mouse cursor over the window.
    JSB_METHOD(setCursorEnabled, &Window::setCursorEnabled),
};

/// Makes a window description with no title, position and size -1, and no external window; arguments are ignored.
constexpr Row kWindowInfoNew = JSB_NEW_ANY(qz::ISystemWindowInfo);

using Manager = qz::ISystemWindowManager;
constexpr Row kManagerRows[] = {
    /// Starts the window manager; answers a status number.
    JSB_METHOD(init, &Manager::init),
    /// Handles the pending window and input events.
    JSB_METHOD_AS(processEvent, Ignored, &Manager::processEvent), // its status is not the script's business
    /// Creates a window from a window description; null if it failed.
    JSB_METHOD(createWindow, &Manager::createWindow),
    /// The window with the given identifier, or null.
    JSB_METHOD(getWindow, &Manager::getWindow),
    /// Every window by its identifier.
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
    /// Forgets every full path remembered for a file name, so that names are resolved again.
    JSB_METHOD(purgeCachedEntries, &FU::purgeCachedEntries),
    /// The text of a file found through the search paths; empty, with an error line, when it is not found.
    JSB_METHOD_ON(getStringFromFile, &stringFromFile),
    /// The bytes of a file found through the search paths; empty, with an error line, when it is not found.
    JSB_METHOD_ON(getDataFromFile, &dataFromFile),
    /// A copy of a zip archive member's bytes as an ArrayBuffer, its size written to the size slot; null on failure.
    JSB_DECLARE(JSB_CUSTOM(Method, "getFileDataFromZip", &filesZipData),
                hand::OrNull<hand::Say<"ArrayBuffer (a copy of the entry)">>, std::string, std::string,
                SizeSlot),
    /// The full path of a file name resolved through the search paths; empty when it is not found.
    JSB_METHOD(fullPathForFilename, &FU::fullPathForFilename),
    /// The file name placed in the folder of another file (the name alone when that file has no folder).
    JSB_METHOD(fullPathFromRelativeFile, &FU::fullPathFromRelativeFile),
    /// Replaces the search paths; each not absolute is taken below the resource root.
    JSB_METHOD(setSearchPaths, &FU::setSearchPaths),
    /// The folder that search paths not absolute are taken below.
    JSB_METHOD(getDefaultResourceRootPath, &FU::getDefaultResourceRootPath),
    /// Sets the folder that search paths not absolute are taken below.
    JSB_METHOD(setDefaultResourceRootPath, &FU::setDefaultResourceRootPath),
    /// Adds a search path, at the end or, with true, at the front.
    JSB_OVERLOADS(addSearchPath, kAddSearchPathForms),
    /// The search paths as resolved, each ending in '/'.
    JSB_METHOD(getSearchPaths, &FU::getSearchPaths),
    /// The search paths as they were given.
    JSB_METHOD(getOriginalSearchPaths, &FU::getOriginalSearchPaths),
    /// The folder the game may write to, ending in '/'.
    JSB_METHOD(getWritablePath, &FU::getWritablePath),
    /// Sets the folder the game may write to.
    JSB_METHOD(setWritablePath, &FU::setWritablePath),
    /// The dictionary read from a property-list file; empty when it cannot be read.
    JSB_METHOD(getValueMapFromFile, &FU::getValueMapFromFile),
    /// The dictionary read from property-list text, of which at most the given number of bytes is read.
    JSB_DECLARE(JSB_CUSTOM(Method, "getValueMapFromData", &filesValueMapFromData), qz::ValueMap, std::string,
                hand::Say<"integer (the text's length at most)">),
    /// Writes a dictionary as a property-list file at a full path; answers whether it succeeded.
    JSB_METHOD(writeToFile, &FU::writeToFile),
    /// Writes a text into a file at a full path; answers whether it succeeded.
    JSB_METHOD(writeStringToFile, &FU::writeStringToFile),
    /// Writes bytes into a file at a full path; answers whether it succeeded.
    JSB_METHOD(writeDataToFile, &FU::writeDataToFile),
    /// Writes a dictionary as a property-list file at a full path; answers whether it succeeded.
    JSB_METHOD(writeValueMapToFile, &FU::writeValueMapToFile),
    /// Writes a list as a property-list file at a full path; answers whether it succeeded.
    JSB_METHOD(writeValueVectorToFile, &FU::writeValueVectorToFile),
    /// The path to hand to the platform's file-open call for a UTF-8 path: the path itself here.
    JSB_METHOD(getSuitableFOpen, &FU::getSuitableFOpen),
    /// The list read from a property-list file; empty when it cannot be read.
    JSB_METHOD(getValueVectorFromFile, &FU::getValueVectorFromFile),
    /// Whether a file exists, found through the search paths.
    JSB_METHOD(isFileExist, &FU::isFileExist),
    /// The extension of a path from its last dot, in lower case; empty for none.
    JSB_METHOD(getFileExtension, &FU::getFileExtension),
    /// Whether a path is absolute.
    JSB_METHOD(isAbsolutePath, &FU::isAbsolutePath),
    /// Whether a folder exists.
    JSB_METHOD(isDirectoryExist, &FU::isDirectoryExist),
    /// The full paths of the entries of a folder found through the search paths; folders end in '/'.
    JSB_METHOD(listFiles, &FU::listFiles),
    /// Creates a folder and any missing folders above it; answers whether it exists afterwards.
    JSB_METHOD(createDirectory, &FU::createDirectory),
    /// Removes a folder and everything in it (a link is removed itself); answers whether it succeeded.
    JSB_METHOD(removeDirectory, &FU::removeDirectory),
    /// Removes a file; answers whether it succeeded.
    JSB_METHOD(removeFile, &FU::removeFile),
    /// Renames a file: from one path to another, or by old and new name in a folder; answers whether it succeeded.
    JSB_OVERLOADS(renameFile, kRenameFileForms),
    /// The size of a file in bytes, as a number; 0 when it cannot be read.
    JSB_METHOD_AS(getFileSize, As<double>, &FU::getFileSize), // whole sizes past 32 bits, as a number
    /// The path with its "/./" parts and "folder/.." steps resolved.
    JSB_METHOD(normalizePath, &FU::normalizePath),
    /// The folder part of a path, without its last separator; empty for a path without one.
    JSB_METHOD(getFileDir, &FU::getFileDir),
    /// The file service; null before the platform has made it.
    JSB_STATIC(getInstance, &FU::getInstance),
};

/// Makes a property-list parser; any arguments are ignored.
constexpr Row kPlistNew = JSB_NEW_ANY(qz::SAXParser);
constexpr Row kPlistRows[] = {
    /// Takes the name of the text encoding; documents are read as they are, and the answer is always true.
    JSB_METHOD(init, &qz::SAXParser::init),
    /// Parses a property-list file found through the search paths; false when it cannot be read or is malformed.
    JSB_METHOD(parse, static_cast<bool (qz::SAXParser::*)(const std::string &)>(&qz::SAXParser::parse)),
};

// The canvas classes' parents, by their places in the table below.
constexpr int kParentGradient = 9;
constexpr int kParentCanvas = 10;

constexpr ClassDef kClasses[] = {
    JSB_CLASS_IN(qz, Vec2, &kVec2New),
    JSB_CLASS_IN(qz, Color, &kColorNew),
    JSB_CLASS_IN(qz, Vec3, &kVec3New),
    JSB_CLASS_IN(qz, Vec4, &kVec4New),
    JSB_CLASS_IN(qz, Mat3, &kMat3New),
    JSB_CLASS_IN(qz, Mat4, &kMat4New),
    classOf<qz::Quaternion>("Quat", "Quaternion", &kQuatNew),
    JSB_CLASS_IN(qz, QZObject, &kQZObjectNew, kQZObjectRows),
    JSB_CLASS_IN(qz, JSBNativeDataHolder, &kHolderNew, kHolderRows),
    JSB_CLASS_IN(qz, ICanvasGradient, nullptr, kGradientRows),
    classOf<Canvas>("ICanvasRenderingContext2D", "ICanvasRenderingContext2D", nullptr, kCanvasRows),
    JSB_CLASS_IN(qz, CanvasGradient, &kCanvasGradientNew, kParentGradient),
    classOf<Context>("CanvasRenderingContext2D", "CanvasRenderingContext2D", &kContextNew, kContextRows,
                     kParentCanvas),
    JSB_CLASS_IN(qz, Device, nullptr, kDeviceRows),
    JSB_CLASS_IN(qz, ISystemWindow, nullptr, kWindowRows),
    JSB_RECORD_CLASS_IN(qz, ISystemWindowInfo, &kWindowInfoNew),
    JSB_CLASS_IN(qz, ISystemWindowManager, nullptr, kManagerRows),
    JSB_CLASS_IN(qz, FileUtils, nullptr, kFileUtilsRows),
    classOf<qz::SAXParser>("PlistParser", "SAXParser", &kPlistNew, kPlistRows),
};
static_assert(std::string_view(kClasses[kParentGradient].script) == "ICanvasGradient");
static_assert(std::string_view(kClasses[kParentCanvas].script) == "ICanvasRenderingContext2D");

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(nerovaUnit, register_all_nerova)
