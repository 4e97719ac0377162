// The render unit's members that every frame's graph calls with a record: a render target's clear colour and a
// scene's light. Each gets a small script function in front of its native member, which reads the record's
// properties in script (where V8's inline caches make each read about the cost of a field load, against a call
// into V8 for each read from here) and hands them on as arguments to a native function that makes the call. Only
// the shape every frame uses goes that way (the count, texts and numbers where the members take them, an object
// for the record); anything else, and a receiver or argument the native side refuses before any property matters,
// goes to the native member with the arguments as given, which writes the messages.

#include "bindings/auto/jsb_render_classes.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <v8.h>

#include "bindings/auto/RenderCommonJsb.h"
#include "bindings/kit/jsb_kit_callbacks.h"
#include "renderer/pipeline/custom/RenderInterface.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace jsb::kit {
namespace {

using qz::gfx::Color;
using qz::gfx::LoadOp;
using qz::gfx::StoreOp;
using qz::render::BasicRenderPassBuilder;
using qz::render::LightInfo;
using qz::render::RenderQueueBuilder;
namespace sc = qz::scene;

// The script fronts. Each is made from (fast, full): `fast` answers whether it made the call (false before anything
// ran), `full` is the member's native function.
constexpr const char *kRenderTargetFront =
    "(function (fast, full) {"
    "  return function addRenderTarget(name, loadOp, storeOp, color) {"
    "    if (arguments.length === 4 && typeof name === 'string' && typeof loadOp === 'number' &&"
    "        typeof storeOp === 'number' && typeof color === 'object' && color !== null &&"
    "        fast.call(this, name, loadOp, storeOp, color, color.x, color.y, color.z, color.w)) {"
    "      return undefined;"
    "    }"
    "    return full.apply(this, arguments);"
    "  };"
    "})";
// The light's fields in the order lightInfoFromFields takes them.
static_assert(std::string_view("light") == qz::render::kLightInfoFields[0] &&
              std::string_view("probe") == qz::render::kLightInfoFields[1] &&
              std::string_view("level") == qz::render::kLightInfoFields[2] &&
              std::string_view("culledByLight") == qz::render::kLightInfoFields[3]);
constexpr const char *kSceneOfCameraFront =
    "(function (fast, full) {"
    "  return function addSceneOfCamera(camera, light, level) {"
    "    var n = arguments.length;"
    "    if ((n === 2 || (n === 3 && typeof level === 'number')) && typeof light === 'object' && light !== null &&"
    "        fast.call(this, camera, n, n === 3 ? level : 0, light.light, light.probe, light.level,"
    "                  light.culledByLight)) {"
    "      return undefined;"
    "    }"
    "    return full.apply(this, arguments);"
    "  };"
    "})";

// A script object that wraps no native object: the colour's converter reads its properties; a colour of its class
// is copied by the member itself.
bool plainObject(v8::Local<v8::Value> value) {
    return value->IsObject() && se::internal::linkedObjectOf(value.As<v8::Object>()) == nullptr;
}

// A component as Conv<Color> reads it: undefined or null keeps its value, a number is itself, anything else goes
// through the converter (text that is no number fails).
bool colorComponent(const se::CallbackInfo &info, int i, float &out) {
    v8::Local<v8::Value> v = info[i];
    if (v->IsNullOrUndefined()) return true;
    if (v->IsNumber()) {
        out = static_cast<float>(v.As<v8::Number>()->Value());
        return true;
    }
    se::Value value;
    se::internal::collectArgument(info.GetIsolate(), v, value);
    return Conv<float>::from(value, out);
}

// A form's conversion failed after the front called: the lines the member writes when its form of the count
// `given` fails (the fast function's own count is not the member's).
[[gnu::cold]] void reportFormFailed(const Row &member, const Row &form, size_t given) {
    reportArguments(form);
    se::reportArgumentCount(unitPathOf(member), member.line, given);
    reportInvokeFailure(member);
}

// The form the member's overloads would run first for `argc` arguments.
const Row *firstFormOf(const Row &row, int argc) {
    for (uint16_t i = 0; i < row.formCount; ++i) {
        const Row &f = row.forms[i];
        if (f.argc == argc) return &f;
        if (f.argc < 0) return nullptr;
    }
    return nullptr;
}

// fast(name, loadOp, storeOp, color, x, y, z, w) for addRenderTarget(name, loadOp, storeOp, color).
void renderTargetFast(const se::CallbackInfo &info) {
    constexpr int kGiven = 4;
    bool done = false;
    auto *builder = se::nativeOf<BasicRenderPassBuilder>(se::internal::receiverOf(info));
    std::string name;
    LoadOp load{};
    StoreOp store{};
    const Row *form = firstFormOf(*rowOf(info), kGiven);
    if (builder != nullptr && plainObject(info[3]) && fastArgument(info, 0, name) && fastArgument(info, 1, load) &&
        fastArgument(info, 2, store) && form != nullptr && endsTheCall(info, *form)) {
        done = true;
        Color color{};
        bool ok = true;
        ok = colorComponent(info, 4, color.x) && ok;
        ok = colorComponent(info, 5, color.y) && ok;
        ok = colorComponent(info, 6, color.z) && ok;
        ok = colorComponent(info, 7, color.w) && ok;
        if (ok) {
            builder->addRenderTarget(name, load, store, color);
        } else {
            reportFormFailed(*rowOf(info), *form, kGiven);
        }
    }
    se::fast::storeBooleanResult(info, done);
}

// fast(camera, count, level, light, probe, lightLevel, culledByLight) for addSceneOfCamera(camera, light[, level]).
void sceneOfCameraFast(const se::CallbackInfo &info) {
    bool done = false;
    auto *queue = se::nativeOf<RenderQueueBuilder>(se::internal::receiverOf(info));
    double given = 0;
    sc::Camera *camera = nullptr;
    uint32_t level = 0;
    const bool read = queue != nullptr && se::fast::numberArgument(info, 1, &given) &&
                      (info[0]->IsNullOrUndefined() || fastArgument(info, 0, camera)) && fastArgument(info, 2, level);
    const Row *form = read ? firstFormOf(*rowOf(info), static_cast<int>(given)) : nullptr;
    if (form != nullptr && endsTheCall(info, *form)) {
        done = true;
        se::Value values[4];
        uint32_t present = 0;
        for (int i = 0; i < 4; ++i) {
            v8::Local<v8::Value> v = info[3 + i];
            if (v->IsNullOrUndefined()) continue;
            se::internal::collectArgument(info.GetIsolate(), v, values[i]);
            present |= 1U << i;
        }
        LightInfo light;
        qz::render::lightInfoFromFields(values, present, &light);
        queue->addSceneOfCamera(camera, std::move(light), level);
    }
    se::fast::storeBooleanResult(info, done);
}

struct Front {
    const char *cls;
    const char *member;
    const char *source;
    se::NativeCallback fast;
};
constexpr Front kFronts[] = {
    {"BasicRenderPassBuilder", "addRenderTarget", kRenderTargetFront, &renderTargetFast},
    {"RenderQueueBuilder", "addSceneOfCamera", kSceneOfCameraFront, &sceneOfCameraFast},
};

const Row *memberRow(const Unit &unit, const char *cls, const char *member) {
    for (size_t i = 0; i < unit.classCount(); ++i) {
        const ClassDef &def = unit.classAt(i);
        if (std::strcmp(def.script, cls) != 0) continue;
        for (uint16_t m = 0; m < def.rowCount; ++m) {
            if (def.rows[m].name != nullptr && std::strcmp(def.rows[m].name, member) == 0) return &def.rows[m];
        }
    }
    return nullptr;
}

// Puts the front before the member on the class's prototype; the member stays as it was when anything fails.
void installFront(se::ScriptClass * /*cls*/, se::Object *proto, const void *data) {
    const Front &front = *static_cast<const Front *>(data);
    const Row *row = memberRow(renderUnit(), front.cls, front.member);
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    v8::Isolate *isolate = se::Object::isolate();
    if (row == nullptr || engine == nullptr || isolate == nullptr) return;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = engine->context();
    v8::Local<v8::Object> target = proto->handle();
    if (context.IsEmpty() || target.IsEmpty()) return;
    v8::Context::Scope inContext(context);
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::String> key =
        v8::String::NewFromUtf8(isolate, front.member, v8::NewStringType::kInternalized).ToLocalChecked();
    v8::Local<v8::Value> full;
    if (!target->Get(context, key).ToLocal(&full) || !full->IsFunction()) return;
    // The row travels as the fast function's data, as with every bound member, so that it reports as the member.
    v8::Local<v8::Function> fast;
    if (!v8::Function::New(context, front.fast, se::internal::callbackDataValue(isolate, row), 0,
                           v8::ConstructorBehavior::kThrow)
             .ToLocal(&fast)) {
        return;
    }
    v8::Local<v8::String> source = v8::String::NewFromUtf8(isolate, front.source).ToLocalChecked();
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> maker;
    if (!v8::Script::Compile(context, source).ToLocal(&script) || !script->Run(context).ToLocal(&maker) ||
        !maker->IsFunction()) {
        return;
    }
    v8::Local<v8::Value> args[] = {fast, full};
    v8::Local<v8::Value> wrapper;
    if (!maker.As<v8::Function>()->Call(context, v8::Undefined(isolate), 2, args).ToLocal(&wrapper)) return;
    if (target->Set(context, key, wrapper).IsNothing()) return; // the native member stays
}

} // namespace

void readRenderRecordsInScript(const Unit &unit) {
    for (const Front &front : kFronts) unit.whenMade(front.cls, &installFront, &front);
}

} // namespace jsb::kit
