#pragma once

// What the parts of the render unit that bind classes share: the tags, names and adapters every part uses. The
// class table's entries, each defined by the part that binds its classes (the parts compile apart), are declared
// in jsb_render_classes.h; jsb_render_auto.cpp lists them in registration order and keeps the builders' script
// objects. Each part includes the engine headers of its own classes.

#include "bindings/auto/jsb_render_classes.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/auto/jsb_render_native.h"
#include "bindings/auto/RenderCommonJsb.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "renderer/pipeline/custom/RenderInterface.h"

namespace jsb::kit {

// The script forms of the pairs and the light as the pipeline's own readers take them: a property that is
// missing, undefined or null keeps its field.
inline void renderNameForm(ScriptForm &f) { f.text("string (a number as its text)"); }
inline void renderCounterForm(ScriptForm &f) { f.text("integer (its low 32 bits; a boolean as 0 or 1)"); }
// The light's and the probe's (defined where their classes are complete).
void lightInfoLightForm(ScriptForm &f);
void lightInfoProbeForm(ScriptForm &f);
// A pair's fields: its source in the form given, its target's name, then its counters.
template <size_t N>
void renderPairForm(ScriptForm &f, ScriptForm::Writer source, const char *const (&counters)[N]) {
    f.field("source", source);
    f.field("target", &renderNameForm);
    for (const char *name : counters) f.field(name, &renderCounterForm);
}
inline constexpr const char *kRenderTargetCounters[] = {"mipLevels", "numSlices", "targetMostDetailedMip",
                                                        "targetFirstSlice", "targetPlaneSlice"};
inline void copyPairForm(ScriptForm &f) {
    renderPairForm(f, &renderNameForm,
                   {"mipLevels", "numSlices", "sourceMostDetailedMip", "sourceFirstSlice", "sourcePlaneSlice",
                    "targetMostDetailedMip", "targetFirstSlice", "targetPlaneSlice"});
}
inline void movePairForm(ScriptForm &f) { renderPairForm(f, &renderNameForm, kRenderTargetCounters); }
inline void uploadPairForm(ScriptForm &f) {
    renderPairForm(f, &scriptFormOf<std::vector<unsigned char>>, kRenderTargetCounters);
}
inline void resolvePairForm(ScriptForm &f) { renderPairForm(f, &renderNameForm, {"resolveFlags", "mode", "mode1"}); }
inline void lightInfoForm(ScriptForm &f) {
    f.field("light", &lightInfoLightForm);
    f.field("probe", &lightInfoProbeForm);
    f.field("level", &renderCounterForm);
    f.field("culledByLight", [](ScriptForm &g) { g.text("boolean (a number: not 0)"); });
}

// The pairs and the light of the passes (qz::render::T, named T in the reference), read by the pipeline's own
// converters. The light's is here; the pairs', which need the pairs' containers, are in jsb_render_pairs.h, for the
// parts that bind the passes taking them.
#define QZ_RENDER_RECORD_CONV(T, form)                                                                                \
    template <>                                                                                                       \
    struct Conv<qz::render::T> {                                                                                      \
        static constexpr bool fallible = true;                                                                        \
        static constexpr bool kFastRecord = true;                                                                     \
        static void script(ScriptForm &f) { f.record(typeid(qz::render::T), #T, false, &form); }                      \
        static bool from(const se::Value &v, qz::render::T &out) {                                                    \
            return qz::render::sevalue_to_native(v, &out, nullptr);                                                   \
        }                                                                                                             \
    };                                                                                                                \
    template <>                                                                                                       \
    struct ElementName<qz::render::T> {                                                                               \
        static const char *get() { return "qz::render::" #T; }                                                        \
    };
QZ_RENDER_RECORD_CONV(LightInfo, lightInfoForm)

template <>
struct ElementName<qz::scene::Model *> {
    static const char *get() { return "qz::scene::Model"; }
};

namespace {

// A text where one is given, an empty one for anything else: never fails.
struct AnyText {
    std::string text;
};
// An object of the class, or null for anything else (another class included): never fails.
template <typename T>
struct OrNull {};

} // namespace

template <>
struct Conv<AnyText> : ConvText<false, "string (anything else gives the empty string)"> {
    static bool from(const se::Value &v, AnyText &out) {
        out.text = v.isString() ? v.asString() : std::string();
        return true;
    }
};

// The pipeline createPipeline gives: a new script object for it owns it until an installer (the root) claims it,
// and lets the factory delete it when collected unclaimed.
struct ClaimablePipeline {};
template <>
struct Conv<ClaimablePipeline> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(qz::render::Pipeline));
        f.text(" (a new pipeline, deleted when collected before an installer claims it) or null");
    }
    static void release(void *pipeline) {
        qz::render::Factory::releaseUnclaimed(static_cast<qz::render::Pipeline *>(pipeline));
    }
    static bool to(qz::render::Pipeline *pipeline, se::Value &out) {
        if (pipeline == nullptr) {
            out.assignNull();
            return true;
        }
        static constexpr WrapType kType{nullptr, &typeid(qz::render::Pipeline), &release};
        bool reused = false;
        if (!wrapNative(pipeline, lookupClass<qz::render::Pipeline>(pipeline), Hold::Raw, &reused, out, kType)) {
            return false;
        }
        if (!reused && out.isObject()) {
            if (se::PrivateObjectBase *priv = out.asObject()->privateObject()) priv->grantCollectorOwnership();
        }
        return true;
    }
};

// A builder of the setup under way. A builder is good for one setup and each frame builds much the same graph, so
// every (pipeline, class) keeps the script objects it handed out: the n-th builder of a class in a setup gets the
// n-th object of the last setup, whose builder (its setup over, refusing every call) is deleted then. A builder a
// script kept past its setup is thus the one of the same place now, never freed memory; an object the collector
// took is replaced by a new one. Other nodes and retired classes get an owned object of their own.
struct FrameBuilder {};

namespace {
// The class of a builder's dynamic type, remembered for the machine it was found in: the class registry's search
// by dynamic type hashes the type's name, once for every builder a script is handed otherwise. A few builder
// classes are handed out in turn, so a handful of entries holds them all.
struct SeenBuilderClass {
    const std::type_info *type{nullptr};
    se::ScriptClass *cls{nullptr};
    uint32_t generation{0};
};
template <typename T>
se::ScriptClass *builderClassOf(const T *value) {
    static SeenBuilderClass seen[4];
    const std::type_info *type = &typeid(*value);
    const uint32_t generation = se::Object::currentGeneration();
    for (const SeenBuilderClass &entry : seen) {
        if (entry.type == type && entry.generation == generation) return entry.cls;
    }
    se::ScriptClass *cls = lookupClass<T>(value);
    if (cls != nullptr) {
        std::move_backward(std::begin(seen), std::end(seen) - 1, std::end(seen));
        seen[0] = SeenBuilderClass{type, cls, generation};
    }
    return cls;
}
} // namespace

template <>
struct Conv<FrameBuilder> : ClassConvText<true, " (good for the setup under way) or null"> {
    template <typename T>
    static bool to(T *value, se::Value &out) {
        if (value == nullptr) {
            out.assignNull();
            return true;
        }
        using M = std::remove_const_t<T>;
        se::ScriptClass *cls = builderClassOf<T>(value);
        const void *pipeline = nullptr;
        uint64_t generation = 0;
        if (cls == nullptr || cls->retiredReason() != nullptr ||
            !::jsb::render_native::setupOf(value, &pipeline, &generation)) {
            return wrap<T>(value, out, Hold::RawOwned);
        }
        return wrapBuilderInSlot(const_cast<M *>(value), cls, pipeline, generation, kWrapType<M>, out);
    }
};

template <typename T>
struct Conv<OrNull<T *>> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(std::remove_const_t<T>));
        f.text(" (anything else gives null)");
    }
    static bool from(const se::Value &v, T *&out) {
        if (!Conv<T *>::from(v, out)) out = nullptr;
        return true;
    }
};

namespace {

using namespace qz::render; // NOLINT(google-build-using-namespace): every class of the table is one
namespace sc = qz::scene;
using qz::gfx::Color;
using qz::gfx::Format;
using qz::gfx::LoadOp;
using qz::gfx::ResolveMode;
using qz::gfx::ShaderStageFlagBit;
using qz::gfx::StoreOp;
using qz::gfx::Viewport;

// A named value's components: a missing one is reported and left at its start value.
using NamedVec2 = Args<Default, Lenient<qz::Vec2>>;
using NamedVec4 = Args<Default, Lenient<qz::Vec4>>;
using NamedQuaternion = Args<Default, Lenient<qz::Quaternion>>;

// ---- adapters the parts share -----------------------------------------------------------------------------------

// Values the native setter takes as a plain pointer into memory the script keeps.
template <typename S>
void setArrayBufferOn(S *setter, std::string name, qz::IntrusivePtr<qz::ArrayBuffer> buffer) {
    setter->setArrayBuffer(name, buffer.get());
}
template <typename S>
void frustumAtLevel0(S *setter, const sc::Camera *camera, const sc::DirectionalLight *light) {
    setter->setBuiltinDirectionalLightFrustumConstants(camera, light, 0);
}

// The shorter forms of the builders' members, with the defaults the scripts leave out.
template <typename B>
void renderTarget1(B *b, std::string name) {
    b->addRenderTarget(name, LoadOp::CLEAR, StoreOp::STORE, Color{});
}
template <typename B>
void renderTarget2(B *b, std::string name, LoadOp load) {
    b->addRenderTarget(name, load, StoreOp::STORE, Color{});
}
template <typename B>
void renderTarget3(B *b, std::string name, LoadOp load, StoreOp store) {
    b->addRenderTarget(name, load, store, Color{});
}
template <typename B>
void depthStencil1(B *b, std::string name) {
    b->addDepthStencil(name, LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
template <typename B>
void depthStencil2(B *b, std::string name, LoadOp load) {
    b->addDepthStencil(name, load, StoreOp::STORE, 1.0F, 0, 6);
}
template <typename B>
void depthStencil3(B *b, std::string name, LoadOp load, StoreOp store) {
    b->addDepthStencil(name, load, store, 1.0F, 0, 6);
}
template <typename B>
void depthStencil4(B *b, std::string name, LoadOp load, StoreOp store, float depth) {
    b->addDepthStencil(name, load, store, depth, 0, 6);
}
template <typename B>
void depthStencil5(B *b, std::string name, LoadOp load, StoreOp store, float depth, uint8_t stencil) {
    b->addDepthStencil(name, load, store, depth, stencil, 6);
}
template <typename B>
void texture2(B *b, std::string name, std::string slot) {
    b->addTexture(name, slot, nullptr, 0);
}
template <typename B>
void texture3(B *b, std::string name, std::string slot, qz::gfx::Sampler *sampler) {
    b->addTexture(name, slot, sampler, 0);
}
template <typename B>
RenderQueueBuilder *queue0(B *b) {
    return b->addQueue(0, "default", "");
}
template <typename B>
RenderQueueBuilder *queue1(B *b, uint8_t hint) {
    return b->addQueue(hint, "default", "");
}
template <typename B>
RenderQueueBuilder *queue2(B *b, uint8_t hint, std::string phase) {
    return b->addQueue(hint, phase, "");
}
template <typename B>
ComputeQueueBuilder *computeQueue0(B *b) {
    return b->addQueue("default", "");
}
template <typename B>
ComputeQueueBuilder *computeQueue1(B *b, std::string phase) {
    return b->addQueue(phase, "");
}
template <typename B>
void resolveDepthStencil2(B *b, std::string source, std::string target) {
    b->resolveDepthStencil(source, target, ResolveMode::SAMPLE_ZERO, ResolveMode::SAMPLE_ZERO);
}
template <typename B>
void resolveDepthStencil3(B *b, std::string source, std::string target, ResolveMode depth) {
    b->resolveDepthStencil(source, target, depth, ResolveMode::SAMPLE_ZERO);
}

// The setters of a builder (Setter) and of the pipeline (BasicPipeline), one list for both: a builder's values
// are its pass's or queue's, the pipeline's those of the whole graph.
/// setMat4: Writes a 4x4 matrix into the uniform of the name given.
/// setQuaternion: Writes a quaternion's x, y, z, w into the 4-component uniform of the name given.
/// setColor: Writes a colour's x, y, z, w (red, green, blue, alpha) into the uniform of the name given.
/// setVec4: Writes a 4-component vector into the uniform of the name given.
/// setVec2: Writes a 2-component vector into the uniform of the name given.
/// setFloat: Writes a number into the uniform of the name given.
/// setArrayBuffer: Writes the bytes of an ArrayBuffer into the uniform block of the name given.
/// setBuffer: Binds a buffer to the descriptor of the name given.
/// setTexture: Binds a texture to the descriptor of the name given.
/// setSampler: Binds a sampler to the descriptor of the name given.
/// setBuiltinCameraConstants: Writes a camera's built-in constants (its matrices and position, its scene's main light).
/// setBuiltinDirectionalLightConstants: Writes a directional light's constants as the main light's (camera unused).
/// setBuiltinSphereLightConstants: Writes a sphere light's constants, for a camera that belongs to a render scene.
/// setBuiltinSpotLightConstants: Writes a spot light's constants and shadow, for a camera in a render scene.
/// setBuiltinPointLightConstants: Writes a point light's constants, for a camera that belongs to a render scene.
/// setBuiltinRangedDirectionalLightConstants: Takes a ranged directional light and a camera, and writes nothing.
/// setBuiltinSpotLightFrustumConstants: Writes the shadow constants of a spot light's frustum.
#define QZ_SETTER_VALUE_ROWS_(S)                                                                                     \
    JSB_METHOD(setMat4, &S::setMat4), JSB_METHOD_WITH(setQuaternion, Default, NamedQuaternion, &S::setQuaternion), \
        JSB_METHOD(setColor, &S::setColor), JSB_METHOD_WITH(setVec4, Default, NamedVec4, &S::setVec4),      \
        JSB_METHOD_WITH(setVec2, Default, NamedVec2, &S::setVec2), JSB_METHOD(setFloat, &S::setFloat),      \
        JSB_METHOD_ON(setArrayBuffer, &setArrayBufferOn<S>), JSB_METHOD(setBuffer, &S::setBuffer),                 \
        JSB_METHOD(setTexture, &S::setTexture), JSB_METHOD(setSampler, &S::setSampler),                            \
        JSB_METHOD(setBuiltinCameraConstants, &S::setBuiltinCameraConstants),                                       \
        JSB_METHOD(setBuiltinDirectionalLightConstants, &S::setBuiltinDirectionalLightConstants),                   \
        JSB_METHOD(setBuiltinSphereLightConstants, &S::setBuiltinSphereLightConstants),                             \
        JSB_METHOD(setBuiltinSpotLightConstants, &S::setBuiltinSpotLightConstants),                                 \
        JSB_METHOD(setBuiltinPointLightConstants, &S::setBuiltinPointLightConstants),                               \
        JSB_METHOD(setBuiltinRangedDirectionalLightConstants, &S::setBuiltinRangedDirectionalLightConstants),       \
        JSB_METHOD(setBuiltinSpotLightFrustumConstants, &S::setBuiltinSpotLightFrustumConstants)

// A native class behind an interface is shown as that interface's class whichever member first returns it: the
// native classes are entered with their interface's class as the class registers.
using NT = ::jsb::render_native::Native;
template <typename T, NT... Native>
void enterWith(se::ScriptClass *cls) {
    se::ClassRegistry::set<T>(cls);
    (se::ClassRegistry::enter(::jsb::render_native::typeOf(Native), cls), ...);
}

template <typename T, NT... Native, typename Rows>
constexpr ClassDef classWith(const char *script, const Row *ctor, const Rows &rows, int parent = -1) {
    ClassDef def = classOf<T>(script, script, ctor, rows, parent);
    def.enter = &enterWith<T, Native...>;
    return def;
}
template <typename T, NT... Native>
constexpr ClassDef classWith(const char *script, const Row *ctor, std::nullptr_t, int parent = -1) {
    ClassDef def = classOf<T>(script, script, ctor, parent);
    def.enter = &enterWith<T, Native...>;
    return def;
}

} // namespace

} // namespace jsb::kit
