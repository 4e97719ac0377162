#include "bindings/manual/jsb_assets_manual.h"

#include <array>
#include <cstdint>
#include <memory>

#include "assets/ImageAsset.h"
#include "assets/SimpleTexture.h"
#include "assets/TextureBase.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "scene/Material.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Texture.h"

namespace {

constexpr const char *kUnit = "bindings/manual/jsb_assets_manual.cpp";

// ---- asset events to script methods ----------------------------------------------------------------------------

// The script object that subscribed, as a listener remembers it: a plain pointer, neither referenced nor rooted
// (the script object owns the asset, and must still go to its finalizer), with the asset's script-object serial
// at that moment. The asset may outlive it (a texture or a material holding it), and a later script object may
// take its address, so before each call the listener makes sure the asset's script object is still that one, and
// drops the event once it is gone.
struct Subscriber {
    se::Object *object;
    uint32_t serial;

    Subscriber(const qz::QZObject *asset, se::Object *subscriber)
        : object(subscriber), serial(asset->getScriptObjectSerial()) {}
    se::Object *liveFor(const qz::QZObject *asset) const {
        const bool same = asset->getScriptObject() == object && asset->getScriptObjectSerial() == serial;
        return same && object && !object->isEmpty() ? object : nullptr;
    }
};

// Calls `method` with `argc` arguments; the object is held for the call, which may drop the script's last hold of
// it. A method that throws, or a missing one, is reported and the native operation that announced goes on.
void callMethod(se::Object *target, const char *method, uint32_t argc, const se::Value *args) {
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    if (!engine || !target) return;
    se::takeReference(target);
    jsb::kit::callReportingExceptions([&] { return engine->callFunction(target, method, argc, args); });
    se::dropReference(target);
}

// The script form of an event's object: its script object (one of the class its type registered), or null for
// none and for a type no class stands for yet.
template <typename T>
se::Value scriptValueOf(T *native) {
    se::Value value;
    if (!jsb::kit::wrap<T>(native, value)) value.assignNull();
    return value;
}

// A listener to an event of the asset (of class Asset) that calls the subscriber's `method` with the script forms
// of the event's objects, while the subscriber is still the asset's script object.
template <typename Asset, typename... Event>
auto forwardingTo(Subscriber captured, const char *method) {
    return [captured, method](Asset *asset, Event *...event) {
        se::Object *subscriber = captured.liveFor(asset);
        if (!subscriber) return;
        se::ScopedHandleScope scope;
        const std::array<se::Value, sizeof...(Event)> args{scriptValueOf(event)...};
        callMethod(subscriber, method, uint32_t{sizeof...(Event)}, args.empty() ? nullptr : args.data());
    };
}

// The asset of the this-object; without one "Invalid Native Object" and the call fails.
template <typename T>
T *assetOf(se::CallState &s, const char *function, int line) {
    T *asset = s.nativeThis<T>();
    if (!asset) se::reportAtSource(kUnit, line, function, "Invalid Native Object");
    return asset;
}

bool js_assets_SimpleTexture_registerListeners(se::CallState &s) {
    auto *texture = assetOf<qz::SimpleTexture>(s, "js_assets_SimpleTexture_registerListeners", __LINE__);
    if (!texture) return false;
    const Subscriber captured(texture, s.thisObject());
    auto &target = texture->getEventTarget();
    target.addEventListener<qz::SimpleTexture::TextureUpdated>(
        forwardingTo<qz::SimpleTexture, qz::gfx::Texture>(captured, "_onGFXTextureUpdated"));
    target.addEventListener<qz::SimpleTexture::AfterAssignImage>(
        forwardingTo<qz::SimpleTexture, qz::ImageAsset>(captured, "_onAfterAssignImage"));
    return true;
}
SE_BIND_FUNC(js_assets_SimpleTexture_registerListeners);

// A member that has the this-object's asset call the script object's `method` at each `Event` of the event
// target `targetOf(asset)` gives, with the script forms of the event's objects.
template <typename Asset, typename Event, typename... Objects, typename TargetOf>
bool forwardEvent(se::CallState &s, const char *function, const char *method, TargetOf targetOf) {
    auto *asset = assetOf<Asset>(s, function, __LINE__);
    if (!asset) return false;
    targetOf(*asset).template addEventListener<Event>(
        forwardingTo<Asset, Objects...>(Subscriber(asset, s.thisObject()), method));
    return true;
}

bool js_assets_TextureBase_registerGFXSamplerUpdatedListener(se::CallState &s) {
    using qz::TextureBase;
    return forwardEvent<TextureBase, TextureBase::SamplerUpdated, qz::gfx::Sampler>(
        s, "js_assets_TextureBase_registerGFXSamplerUpdatedListener", "_onGFXSamplerUpdated",
        [](TextureBase &texture) -> auto & { return texture.getEventTarget(); });
}
SE_BIND_FUNC(js_assets_TextureBase_registerGFXSamplerUpdatedListener);

bool js_assets_Material_registerPassesUpdatedListener(se::CallState &s) {
    return forwardEvent<qz::Material, qz::Material::PassesUpdated>(
        s, "js_assets_Material_registerPassesUpdatedListener", "_onPassesUpdated",
        [](qz::Material &material) -> auto & { return material.getPassesUpdatedListeners(); });
}
SE_BIND_FUNC(js_assets_Material_registerPassesUpdatedListener);

// ---- pixel memory handed to an image asset ------------------------------------------------------------------------

// The asset points into the script's memory without a copy and holds it counted (the script ArrayBuffer, or the
// data holder's block) for as long as it points there; a value that is not an object clears the pointer.
bool js_assets_ImageAsset_setData(se::CallState &s) {
    auto *image = assetOf<qz::ImageAsset>(s, "js_assets_ImageAsset_setData", __LINE__);
    if (!image) return false;
    if (!jsb::argumentsAre(s, kUnit, 1)) return false;
    jsb::ImageMemory memory;
    if (!jsb::imageMemoryFrom(s.args()[0], memory)) {
        SE_PRECONDITION_FAIL(kUnit, "js_assets_ImageAsset_setData", "Error processing arguments");
        return false;
    }
    if (memory.buffer) {
        image->setData(memory.buffer, memory.byteOffset, memory.byteLength);
    } else {
        image->setData(nullptr, 0);
    }
    return true;
}
SE_BIND_FUNC(js_assets_ImageAsset_setData);

constexpr jsb::kit::HandMember kHandMembers[] = {
    /// Points the image at the pixels given (ArrayBuffer, typed array or data holder) without a copy; else clears them.
    JSB_DECLARE(jsb::kit::handMethod("ImageAsset", "setData", _SE(js_assets_ImageAsset_setData)), void,
                jsb::kit::hand::Say<"ArrayBuffer, typed array or native data holder (any value but an object clears)">),
    /// Has the texture call its script object's _onGFXTextureUpdated and _onAfterAssignImage.
    JSB_DECLARE(jsb::kit::handMethod("SimpleTexture", "_registerListeners",
                                     _SE(js_assets_SimpleTexture_registerListeners)),
                void),
    /// Has the texture call its script object's _onGFXSamplerUpdated with the new sampler.
    JSB_DECLARE(jsb::kit::handMethod("TextureBase", "_registerGFXSamplerUpdatedListener",
                                     _SE(js_assets_TextureBase_registerGFXSamplerUpdatedListener)),
                void),
    /// Has the material call its script object's _onPassesUpdated when its passes change.
    JSB_DECLARE(jsb::kit::handMethod("Material", "_registerPassesUpdatedListener",
                                     _SE(js_assets_Material_registerPassesUpdatedListener)),
                void),
};

} // namespace

bool register_all_assets_manual(se::Object *global) {
    se::dropReference(jsb::namespaceObject(global, "jsb"));
    jsb::assetsUnit().attachWhenMade(kHandMembers);
    return true;
}
