// The render unit's members that every frame's graph calls with a record: a render target's clear colour and a
// scene's light. Their callbacks read a plain object's properties straight from V8 into the record, where the
// rows' own path wraps the object for the record's converter first; every other call goes through the rows.

#include "bindings/auto/jsb_render_unit.h"

#include <v8.h>

#include "bindings/kit/jsb_kit.h"
#include "renderer/gfx-device/Gfx.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace jsb::kit {
namespace {

// The script strings of the properties read here, made again for every new script machine.
enum Key : uint8_t { kX, kY, kZ, kW, kLight, kProbe, kLevel, kCulledByLight, kKeyCount };
constexpr const char *kKeyNames[kKeyCount] = {"x", "y", "z", "w", "light", "probe", "level", "culledByLight"};
static_assert(std::string_view(kKeyNames[kLight]) == qz::render::kLightInfoFields[0] &&
              std::string_view(kKeyNames[kProbe]) == qz::render::kLightInfoFields[1] &&
              std::string_view(kKeyNames[kLevel]) == qz::render::kLightInfoFields[2] &&
              std::string_view(kKeyNames[kCulledByLight]) == qz::render::kLightInfoFields[3]);

struct Keys {
    uint32_t generation{0};
    v8::Persistent<v8::String> names[kKeyCount]; // not reset by the destructor: those of an earlier machine are forgotten
};
Keys g_keys;

v8::Local<v8::String> keyOf(v8::Isolate *isolate, Key key) {
    const uint32_t generation = se::Object::currentGeneration();
    if (g_keys.generation != generation) {
        for (v8::Persistent<v8::String> &name : g_keys.names) new (&name) v8::Persistent<v8::String>();
        g_keys.generation = generation;
    }
    v8::Persistent<v8::String> &name = g_keys.names[key];
    if (name.IsEmpty()) {
        name.Reset(isolate, v8::String::NewFromUtf8(isolate, kKeyNames[key], v8::NewStringType::kInternalized)
                                .ToLocalChecked());
    }
    return v8::Local<v8::String>::New(isolate, name);
}

// A property of `object` as the record readers take it: absent when the read fails or gives undefined or null.
bool presentProperty(v8::Isolate *isolate, v8::Local<v8::Context> context, v8::Local<v8::Object> object, Key key,
                     v8::Local<v8::Value> *out) {
    return object->Get(context, keyOf(isolate, key)).ToLocal(out) && !(*out)->IsNullOrUndefined();
}

// A script object that wraps no native object: the record readers read its properties.
bool plainObject(v8::Local<v8::Value> value) {
    return value->IsObject() && se::internal::linkedObjectOf(value.As<v8::Object>()) == nullptr;
}

// The colour of a plain object as Conv<Color> reads it: an absent component keeps its value, any other is read
// as a number (text that is no number fails the colour).
bool plainColor(const se::CallbackInfo &info, v8::Local<v8::Object> object, Color &out) {
    v8::Isolate *isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    float *const components[] = {&out.x, &out.y, &out.z, &out.w};
    bool ok = true;
    for (uint8_t i = 0; i < 4; ++i) {
        v8::Local<v8::Value> v;
        if (!presentProperty(isolate, context, object, static_cast<Key>(kX + i), &v)) continue;
        if (v->IsNumber()) {
            *components[i] = static_cast<float>(v.As<v8::Number>()->Value());
            continue;
        }
        se::Value value;
        se::internal::collectArgument(isolate, v, value);
        ok = Conv<float>::from(value, *components[i]) && ok;
    }
    return ok;
}

// The light of any script object as Conv<LightInfo> reads it.
void lightOf(const se::CallbackInfo &info, v8::Local<v8::Object> object, LightInfo &out) {
    v8::Isolate *isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    se::Value values[4];
    uint32_t present = 0;
    for (uint8_t i = 0; i < 4; ++i) {
        v8::Local<v8::Value> v;
        if (!presentProperty(isolate, context, object, static_cast<Key>(kLight + i), &v)) continue;
        se::internal::collectArgument(isolate, v, values[i]);
        present |= 1U << i;
    }
    qz::render::lightInfoFromFields(values, present, &out);
}

// The form the rows' callback would run first for the call's count.
const Row *firstFormOf(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    const int argc = se::internal::argumentCount(info);
    for (uint16_t i = 0; i < row->formCount; ++i) {
        const Row &f = row->forms[i];
        if (f.argc == argc) return &f;
        if (f.argc < 0) return nullptr;
    }
    return nullptr;
}

// addRenderTarget(name, loadOp, storeOp, color) with a plain colour; false before anything ran otherwise.
bool renderTargetWithColor(const se::CallbackInfo &info) {
    if (se::internal::argumentCount(info) != 4) return false;
    auto *builder = se::nativeOf<BasicRenderPassBuilder>(se::internal::receiverOf(info));
    if (builder == nullptr || !plainObject(info[3])) return false;
    std::string name;
    LoadOp load{};
    StoreOp store{};
    if (!fastArgument(info, 0, name) || !fastArgument(info, 1, load) || !fastArgument(info, 2, store)) return false;
    const Row *form = firstFormOf(info);
    if (form == nullptr || !endsTheCall(info, *form)) return false;
    Color color{};
    if (!plainColor(info, info[3].As<v8::Object>(), color)) {
        reportFastCallFailed(info, *form);
        return true;
    }
    builder->addRenderTarget(name, load, store, color);
    return true;
}

// addSceneOfCamera(camera, light[, level]) with the light an object; false before anything ran otherwise.
bool sceneOfCameraWithLight(const se::CallbackInfo &info) {
    const int argc = se::internal::argumentCount(info);
    if (argc != 2 && argc != 3) return false;
    auto *queue = se::nativeOf<RenderQueueBuilder>(se::internal::receiverOf(info));
    if (queue == nullptr || !info[1]->IsObject()) return false;
    sc::Camera *camera = nullptr;
    uint32_t level = 0;
    if (!fastArgument(info, 0, camera) || (argc == 3 && !fastArgument(info, 2, level))) return false;
    const Row *form = firstFormOf(info);
    if (form == nullptr || !endsTheCall(info, *form)) return false;
    LightInfo light;
    lightOf(info, info[1].As<v8::Object>(), light);
    queue->addSceneOfCamera(camera, std::move(light), level);
    return true;
}

} // namespace

void renderTargetCallback(const se::CallbackInfo &info) {
    if (renderTargetWithColor(info)) return;
    overloadsCallback(info);
}

void sceneOfCameraCallback(const se::CallbackInfo &info) {
    if (sceneOfCameraWithLight(info)) return;
    overloadsCallback(info);
}

} // namespace jsb::kit
