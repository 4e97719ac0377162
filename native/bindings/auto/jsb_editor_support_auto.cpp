#include "bindings/auto/jsb_editor_support_auto.h"

#include <cstdint>

#include "assets/TextureBase.h"
#include "base/Log.h"
#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_held_object.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/SharedBufferManager.h"
#include "editor-support/middleware/SpriteFrame.h"
#include "editor-support/middleware/Texture2D.h"

namespace jsb::kit {

// A script object native code holds (a typed array the middleware writes into): the very object, or null.
struct ScriptObjectResult {};
template <>
struct Conv<ScriptObjectResult> : HeldObjectConv, ConvText<false, "object (the one native code holds) or null"> {
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_editor_support_auto.cpp";

using qz::middleware::MiddlewareManager;
using qz::middleware::SharedBufferManager;
using qz::middleware::SpriteFrame;
using qz::middleware::Texture2D;

// ---- texture ------------------------------------------------------------------------------------------------

// An engine texture crosses into script as its address, a number.
bool realTextureGet(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *self = thisOf<Texture2D>(s, r, Half::Main, &ok);
    if (!self) return ok;
    if (qz::TextureBase *texture = self->getRealTexture()) {
        s.rval().assignDouble(static_cast<double>(reinterpret_cast<uintptr_t>(texture)));
    }
    return true;
}

// Back from script: an engine texture's script object, or the address of a texture a middleware texture holds
// now (any other number names no texture and is refused).
bool realTextureOf(const se::Value &v, qz::TextureBase *&out) {
    out = nullptr;
    if (v.isNumber() || v.isBigInt()) {
        const auto address = static_cast<uintptr_t>(v.isBigInt() ? static_cast<uint64_t>(v.asInt64()) : wrapToUint64(v.asDouble()));
        auto *texture = reinterpret_cast<qz::TextureBase *>(address);
        if (!Texture2D::isHeldTexture(texture)) return false;
        out = texture;
        return true;
    }
    if (v.isObject()) {
        bool foreign = false;
        out = se::nativeOf<qz::TextureBase>(v.asObject(), &foreign);
        return !foreign && out != nullptr;
    }
    return false;
}

bool realTextureSet(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    auto *self = thisOf<Texture2D>(s, r, Half::Main, &ok);
    if (!self) return ok;
    qz::TextureBase *texture = nullptr;
    if (!realTextureOf(s.args()[0], texture)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to void *\n");
        reportArguments(r);
        return false;
    }
    self->setRealTexture(texture);
    return true;
}

/// Makes an empty middleware texture: size 0 by 0, texture index 0 and no engine texture; arguments are ignored.
constexpr Row kTextureNew = JSB_NEW_ANY(Texture2D);
constexpr Row kTextureRows[] = {
    /// The texture's width in pixels.
    JSB_METHOD(getPixelsWide, &Texture2D::getPixelsWide),
    /// The texture's height in pixels.
    JSB_METHOD(getPixelsHigh, &Texture2D::getPixelsHigh),
    /// The index by which script knows the engine texture behind this texture.
    JSB_METHOD(getRealTextureIndex, &Texture2D::getRealTextureIndex),
    /// Sets the texture's width in pixels.
    JSB_METHOD(setPixelsWide, &Texture2D::setPixelsWide),
    /// Sets the texture's height in pixels.
    JSB_METHOD(setPixelsHigh, &Texture2D::setPixelsHigh),
    /// Sets the index by which script knows the engine texture behind this texture.
    JSB_METHOD(setRealTextureIndex, &Texture2D::setRealTextureIndex),
    /// Sets the function called with (texture index, min filter, mag filter, wrap S, wrap T) when parameters change.
    JSB_METHOD(setTexParamCallback, &Texture2D::setTexParamCallback),
    /// Puts an engine texture behind this one, held while it is: a texture object or a held texture's address.
    JSB_DECLARE(JSB_CUSTOM(Method, "setRealTexture", &realTextureSet), void,
                hand::OneOf<hand::Object<qz::TextureBase>, hand::Say<"number or big integer (an address getRealTexture gave)">>),
    /// The address (a number) of the engine texture behind this texture, or undefined when there is none.
    JSB_DECLARE(JSB_CUSTOM(Method, "getRealTexture", &realTextureGet),
                hand::Say<"number (the engine texture's address) or undefined">),
};

// ---- sprite frame ---------------------------------------------------------------------------------------------

using ShortCreate = SpriteFrame *(*)(Texture2D *, const qz::Rect &);
using LongCreate = SpriteFrame *(*)(Texture2D *, const qz::Rect &, bool, const qz::Vec2 &, const qz::Size &);
using ShortInit = bool (SpriteFrame::*)(Texture2D *, const qz::Rect &);
using LongInit = bool (SpriteFrame::*)(Texture2D *, const qz::Rect &, bool, const qz::Vec2 &, const qz::Size &);

constexpr Row kCreateForms[] = {
    JSB_FORM(0, static_cast<ShortCreate>(&SpriteFrame::createWithTexture)),
    JSB_FORM(1, static_cast<LongCreate>(&SpriteFrame::createWithTexture)),
};
constexpr Row kInitForms[] = {
    JSB_FORM(0, static_cast<ShortInit>(&SpriteFrame::initWithTexture)),
    JSB_FORM(1, static_cast<LongInit>(&SpriteFrame::initWithTexture)),
};

/// Makes an empty sprite frame with no texture; arguments are ignored.
constexpr Row kFrameNew = JSB_NEW_ANY(SpriteFrame);
constexpr Row kFrameRows[] = {
    /// Sets texture and rect, with (rotated, offset, originalSize) or none: unrotated, no offset, the rect's size.
    JSB_OVERLOADS(initWithTexture, kInitForms),
    /// The middleware texture the frame is a piece of, or null.
    JSB_METHOD(getTexture, &SpriteFrame::getTexture),
    /// Replaces the middleware texture the frame is a piece of; null lets the old one go.
    JSB_METHOD(setTexture, &SpriteFrame::setTexture),
    /// A new frame over a texture and rect, optionally rotated, offset and with its original size, as initWithTexture.
    JSB_STATIC_OVERLOADS(createWithTexture, kCreateForms),
};

// ---- shared buffers -------------------------------------------------------------------------------------------

// Kinds outside the script engine's list are no kind: the engine refuses them and the buffer has no storage.
SharedBufferManager *makeSharedBuffer(int32_t arrayType) {
    const bool known = arrayType >= static_cast<int32_t>(se::Object::TypedArrayType::INT8) &&
                       arrayType <= static_cast<int32_t>(se::Object::TypedArrayType::FLOAT64);
    return new SharedBufferManager(known ? static_cast<se::Object::TypedArrayType>(arrayType)
                                         : se::Object::TypedArrayType::NONE);
}

/// Makes a growable shared typed array of the given typed-array kind; an unknown kind gives one with no storage.
constexpr Row kSharedNew = JSB_MAKE_EXACT(&makeSharedBuffer);
constexpr Row kSharedRows[] = {
    /// Sets the function called, with no arguments, when the buffer grows and script must fetch it again.
    JSB_METHOD(setResizeCallback, &SharedBufferManager::setResizeCallback),
    /// The typed array the buffer is now stored in, or null; a new one after each growth.
    JSB_METHOD_AS(getSharedBuffer, ScriptObjectResult, &SharedBufferManager::getSharedBuffer),
};

// ---- manager --------------------------------------------------------------------------------------------------

/// Makes a middleware manager of its own, with empty render-info and attach-info buffers; arguments are ignored.
constexpr Row kManagerNew = JSB_NEW_ANY(MiddlewareManager);
constexpr Row kManagerRows[] = {
    /// Advances every registered animation player by dt seconds, after applying pending joins and leaves.
    JSB_METHOD(update, &MiddlewareManager::update),
    /// Has every registered player write its pose into the shared mesh buffers, then uploads them for drawing.
    JSB_METHOD(render, &MiddlewareManager::render),
    /// The vertex typed array of segment index of the vertex format's mesh buffer, or null when there is none.
    JSB_METHOD_AS(getVBTypedArray, ScriptObjectResult, &MiddlewareManager::getVBTypedArray),
    /// The index typed array of segment index of the vertex format's mesh buffer, or null when there is none.
    JSB_METHOD_AS(getIBTypedArray, ScriptObjectResult, &MiddlewareManager::getIBTypedArray),
    /// How many buffer segments the vertex format's mesh buffer has; makes the buffer when it has none yet.
    JSB_METHOD(getBufferCount, &MiddlewareManager::getBufferCount),
    /// How many bytes of segment index of the format's vertex buffer were written, or 0 when there is none.
    JSB_METHOD_AS(getVBTypedArrayLength, As<uint32_t>, &MiddlewareManager::getVBTypedArrayLength),
    /// How many bytes of segment index of the format's index buffer were written, or 0 when there is none.
    JSB_METHOD_AS(getIBTypedArrayLength, As<uint32_t>, &MiddlewareManager::getIBTypedArrayLength),
    /// The shared buffer through which players report their draws to script.
    JSB_METHOD(getRenderInfoMgr, &MiddlewareManager::getRenderInfoMgr),
    /// The shared buffer through which players publish bone matrices for nodes attached to bones.
    JSB_METHOD(getAttachInfoMgr, &MiddlewareManager::getAttachInfoMgr),
    /// The global manager, made at the first call.
    JSB_STATIC(getInstance, &MiddlewareManager::getInstance),
    /// Destroys the global manager, when there is one; views of it then reach nothing and the next call makes another.
    JSB_STATIC(destroyInstance, &MiddlewareManager::destroyInstance),
    /// A new module id: 1 at the first call of the process, then 2 up to 255, then 0, 1 and so on.
    JSB_STATIC(generateModuleID, &MiddlewareManager::generateModuleID),
};

constexpr ClassDef kClasses[] = {
    JSB_CLASS(Texture2D, &kTextureNew, kTextureRows),
    JSB_CLASS(SpriteFrame, &kFrameNew, kFrameRows),
    JSB_CLASS(SharedBufferManager, &kSharedNew, kSharedRows),
    JSB_CLASS(MiddlewareManager, &kManagerNew, kManagerRows),
};

constinit Unit g_unit{kUnit, "middleware", "qz_middleware", kClasses};

} // namespace
} // namespace jsb::kit

static bool registerEditorSupportClasses(se::Object *global);
JSB_UNIT_ENTRY(editorSupportUnit, registerEditorSupportClasses)

bool register_all_editor_support(se::Object *global) {
    // Native code deleting the global manager (or any manager's shared buffers) takes the scripts' views of
    // them off their native objects first: such a view owns nothing and would point at freed memory.
    qz::middleware::MiddlewareManager::setForgetCallback(&jsb::kit::detachViews);
    return registerEditorSupportClasses(global);
}
