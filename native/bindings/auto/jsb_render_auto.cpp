#include "bindings/auto/jsb_render_auto.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "bindings/auto/jsb_gfx_records_resources.h"
#include "bindings/auto/jsb_render_native.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_macro_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "renderer/gfx-device/Gfx.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/custom/RenderCommonJsb.h"
#include "renderer/pipeline/custom/RenderInterface.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"

// The capability record: one field, shown signed.
template <>
struct jsb::kit::Record<qz::render::PipelineCapabilities> : jsb::kit::RecordTraits<qz::render::PipelineCapabilities> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD_AS(subpass, ::jsb::kit::As<int32_t>));
};

namespace jsb::kit {

// The pairs and the light of the passes, read by the pipeline's own converters.
#define QZ_RENDER_RECORD_CONV_(T, name)                                                                               \
    template <>                                                                                                       \
    struct Conv<T> {                                                                                                  \
        static constexpr bool fallible = true;                                                                        \
        static bool from(const se::Value &v, T &out) { return qz::render::sevalue_to_native(v, &out, nullptr); }      \
    };                                                                                                                \
    template <>                                                                                                       \
    struct ElementName<T> {                                                                                           \
        static const char *get() { return name; }                                                                     \
    };
QZ_RENDER_RECORD_CONV_(qz::render::CopyPair, "qz::render::CopyPair")
QZ_RENDER_RECORD_CONV_(qz::render::MovePair, "qz::render::MovePair")
QZ_RENDER_RECORD_CONV_(qz::render::ResolvePair, "qz::render::ResolvePair")
QZ_RENDER_RECORD_CONV_(qz::render::UploadPair, "qz::render::UploadPair")
QZ_RENDER_RECORD_CONV_(qz::render::LightInfo, "qz::render::LightInfo")
#undef QZ_RENDER_RECORD_CONV_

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
struct Conv<AnyText> {
    static constexpr bool fallible = false;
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
struct BuilderSlots {
    uint64_t generation{0};
    size_t next{0};
    std::vector<se::Object *> objects; // one reference each: a collected object stays to be seen and replaced
};
using SlotKey = std::pair<const void *, const se::ScriptClass *>;
std::map<SlotKey, BuilderSlots> &builderSlots() {
    static auto *slots = new std::map<SlotKey, BuilderSlots>(); // outlives engines torn down at exit
    return *slots;
}
// Before the engine finalizes what is left: the objects are then the collector's alone.
void releaseBuilderSlots() {
    for (auto &entry : builderSlots()) {
        for (se::Object *object : entry.second.objects) object->decRef();
    }
    builderSlots().clear();
}

// A collected builder object goes with its builder at once; the empty object stays in its slot until the slot's next use.
void dropCollectedBuilder(se::Object *object) {
    se::PrivateObjectBase *priv = object->privateObject();
    object->attachPrivateObject(nullptr);
    delete priv;
}

bool wrapInSlot(void *native, se::ScriptClass *cls, const void *pipeline, uint64_t generation, const WrapType &type,
                se::Value &out) {
    BuilderSlots &slots = builderSlots()[SlotKey{pipeline, cls}];
    if (slots.generation != generation) {
        slots.generation = generation;
        slots.next = 0;
    }
    const size_t at = slots.next++;
    if (at < slots.objects.size()) {
        se::Object *object = slots.objects[at];
        if (se::PrivateObjectBase *old = object->isEmpty() ? nullptr : object->privateObject()) {
            se::NativePtrToSeObjectMap::eraseEntry(old->rawPointer(), object);
            auto *priv = new se::RawRefPrivateObject(native, *type.info, type.destroy);
            priv->grantCollectorOwnership();
            object->attachPrivateObject(priv);
            delete old; // the last setup's builder
            out.assignObject(object);
            return true;
        }
        object->decRef(); // collected, or its native object taken away
    }
    if (at < slots.objects.size()) slots.objects.erase(slots.objects.begin() + static_cast<std::ptrdiff_t>(at));
    --slots.next;
    if (!wrapNative(native, cls, Hold::RawOwned, nullptr, out, type)) return false;
    if (out.isObject()) {
        out.asObject()->incRef();
        out.asObject()->setFinalizeCallback(&dropCollectedBuilder);
        slots.objects.insert(slots.objects.begin() + static_cast<std::ptrdiff_t>(slots.next++), out.asObject());
    }
    return true;
}
} // namespace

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
struct Conv<FrameBuilder> {
    static constexpr bool fallible = true;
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
        return wrapInSlot(const_cast<M *>(value), cls, pipeline, generation, kWrapType<M>, out);
    }
};

template <typename T>
struct Conv<OrNull<T *>> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, T *&out) {
        if (!Conv<T *>::from(v, out)) out = nullptr;
        return true;
    }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_render_auto.cpp";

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

// ---- adapters where no native member has the script member's shape ----------------------------------------------

qz::scene::Model *profilerOf(PipelineRuntime *pipeline) {
    return dynamic_cast<qz::scene::Model *>(pipeline->getProfiler());
}
void setProfilerOf(PipelineRuntime *pipeline, qz::scene::Model *model) { pipeline->setProfiler(model); }
// The pipeline draws no geometry renderer: reading it calls nothing and gives undefined.
bool noGeometryRenderer(se::CallState & /*s*/, const Row & /*r*/) { return true; }

// Values the native setter takes as a plain pointer into memory the script keeps.
template <typename S>
void setArrayBufferOn(S *setter, std::string name, qz::IntrusivePtr<qz::ArrayBuffer> buffer) {
    setter->setArrayBuffer(name, buffer.get());
}
template <typename S>
void frustumAtLevel0(S *setter, const sc::Camera *camera, const sc::DirectionalLight *light) {
    setter->setBuiltinDirectionalLightFrustumConstants(camera, light, 0);
}

// The shorter forms of the basic pipeline's members.
uint32_t addRenderWindowNoDS(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height,
                             sc::RenderWindow *window) {
    return p->addRenderWindow(name, format, width, height, window, "");
}
void updateRenderWindowNoDS(BasicPipeline *p, std::string name, sc::RenderWindow *window) {
    p->updateRenderWindow(name, window, "");
}
uint32_t addRenderTargetManaged(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addRenderTarget(name, format, width, height, 0);
}
uint32_t addDepthStencilManaged(BasicPipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addDepthStencil(name, format, width, height, 0);
}
void updateRenderTargetKeep(BasicPipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateRenderTarget(name, width, height, Format::UNKNOWN);
}
void updateDepthStencilKeep(BasicPipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateDepthStencil(name, width, height, Format::UNKNOWN);
}
BasicRenderPassBuilder *addDefaultRenderPass(BasicPipeline *p, uint32_t width, uint32_t height) {
    return p->addRenderPass(width, height, "default");
}
BasicMultisampleRenderPassBuilder *addDefaultMultisampleRenderPass(BasicPipeline *p, uint32_t width, uint32_t height,
                                                                   uint32_t count, uint32_t quality) {
    return p->addMultisampleRenderPass(width, height, count, quality, "default");
}
uint32_t addStorageBufferManaged(Pipeline *p, std::string name, Format format, uint32_t size) {
    return p->addStorageBuffer(name, format, size, 0);
}
uint32_t addStorageTextureManaged(Pipeline *p, std::string name, Format format, uint32_t width, uint32_t height) {
    return p->addStorageTexture(name, format, width, height, 0);
}
uint32_t addShadingRateTextureManaged(Pipeline *p, std::string name, uint32_t width, uint32_t height) {
    return p->addShadingRateTexture(name, width, height, 0);
}
void updateStorageBufferKeep(Pipeline *p, std::string name, uint32_t size) {
    p->updateStorageBuffer(name, size, Format::UNKNOWN);
}
void updateStorageTextureKeep(Pipeline *p, std::string name, uint32_t width, uint32_t height) {
    p->updateStorageTexture(name, width, height, Format::UNKNOWN);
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
void materialTextureRaster(RenderPassBuilder *b, std::string name) {
    b->addMaterialTexture(name, ShaderStageFlagBit::VERTEX | ShaderStageFlagBit::FRAGMENT);
}
void materialTextureCompute(ComputePassBuilder *b, std::string name) {
    b->addMaterialTexture(name, ShaderStageFlagBit::COMPUTE);
}
ComputeSubpassBuilder *computeSubpass0(RenderPassBuilder *b) { return b->addComputeSubpass(""); }
void subpassTarget2(RenderSubpassBuilder *b, std::string name, uint8_t access) {
    b->addRenderTarget(name, access, "", LoadOp::CLEAR, StoreOp::STORE, Color{});
}
void subpassTarget3(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot) {
    b->addRenderTarget(name, access, slot, LoadOp::CLEAR, StoreOp::STORE, Color{});
}
void subpassTarget4(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot, LoadOp load) {
    b->addRenderTarget(name, access, slot, load, StoreOp::STORE, Color{});
}
void subpassTarget5(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string slot, LoadOp load,
                    StoreOp store) {
    b->addRenderTarget(name, access, slot, load, store, Color{});
}
void subpassDS2(RenderSubpassBuilder *b, std::string name, uint8_t access) {
    b->addDepthStencil(name, access, "", "", LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS3(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth) {
    b->addDepthStencil(name, access, depth, "", LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS4(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil) {
    b->addDepthStencil(name, access, depth, stencil, LoadOp::CLEAR, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS5(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load) {
    b->addDepthStencil(name, access, depth, stencil, load, StoreOp::STORE, 1.0F, 0, 6);
}
void subpassDS6(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store) {
    b->addDepthStencil(name, access, depth, stencil, load, store, 1.0F, 0, 6);
}
void subpassDS7(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store, float clearDepth) {
    b->addDepthStencil(name, access, depth, stencil, load, store, clearDepth, 0, 6);
}
void subpassDS8(RenderSubpassBuilder *b, std::string name, uint8_t access, std::string depth, std::string stencil,
                LoadOp load, StoreOp store, float clearDepth, uint8_t clearStencil) {
    b->addDepthStencil(name, access, depth, stencil, load, store, clearDepth, clearStencil, 6);
}
void dispatch3(ComputeQueueBuilder *q, uint32_t x, uint32_t y, uint32_t z) { q->addDispatch(x, y, z, nullptr, 0); }
void dispatch4(ComputeQueueBuilder *q, uint32_t x, uint32_t y, uint32_t z, qz::Material *material) {
    q->addDispatch(x, y, z, material, 0);
}
void sceneOfCamera2(RenderQueueBuilder *q, sc::Camera *camera, LightInfo light) {
    q->addSceneOfCamera(camera, std::move(light), 0);
}
SceneBuilder *scene2(RenderQueueBuilder *q, const sc::Camera *camera, uint32_t flags) {
    return q->addScene(camera, flags, nullptr, nullptr);
}
SceneBuilder *scene3(RenderQueueBuilder *q, const sc::Camera *camera, uint32_t flags, sc::Light *light) {
    return q->addScene(camera, flags, light, nullptr);
}
void fullscreenQuad2(RenderQueueBuilder *q, qz::Material *material, uint32_t pass) {
    q->addFullscreenQuad(material, pass, 0);
}
void cameraQuad3(RenderQueueBuilder *q, sc::Camera *camera, qz::Material *material, uint32_t pass) {
    q->addCameraQuad(camera, material, pass, 0);
}
void draw3D2(RenderQueueBuilder *q, sc::Camera *camera, std::vector<sc::Model *> models) {
    q->addDraw3D(camera, models, kSceneNoBuiltins);
}
void clear1(RenderQueueBuilder *q, std::string name) { q->clearRenderTarget(name, Color{}); }
void customCommand(RenderQueueBuilder *q, AnyText text) { q->addCustomCommand(text.text); }
void lightFrustum1(SceneBuilder *s, qz::IntrusivePtr<sc::Light> light) { s->useLightFrustum(light, 0, nullptr); }
void lightFrustum2(SceneBuilder *s, qz::IntrusivePtr<sc::Light> light, uint32_t level) {
    s->useLightFrustum(light, level, nullptr);
}

// ---- the class table --------------------------------------------------------------------------------------------
// Rows follow the namespace's registration order; accessors come first in each class.

constexpr Row kRuntimeRows[] = {
    JSB_GETTER(device, &PipelineRuntime::getDevice),
    JSB_GETTER(macros, &PipelineRuntime::getMacros),
    JSB_GETTER(globalDSManager, &PipelineRuntime::getGlobalDSManager),
    JSB_GETTER(descriptorSetLayout, &PipelineRuntime::getDescriptorSetLayout),
    JSB_GETTER(descriptorSet, &PipelineRuntime::getDescriptorSet),
    JSB_GETTER(commandBuffers, &PipelineRuntime::getCommandBuffers),
    JSB_GETTER(pipelineSceneData, &PipelineRuntime::getPipelineSceneData),
    JSB_GETTER(constantMacros, &PipelineRuntime::getConstantMacros),
    JSB_PROPERTY_ON(profiler, &profilerOf, &setProfilerOf),
    JSB_CUSTOM_ACCESSOR("geometryRenderer", &noGeometryRenderer, nullptr),
    JSB_PROPERTY(shadingScale, &PipelineRuntime::getShadingScale, &PipelineRuntime::setShadingScale),
    JSB_METHOD(activate, &PipelineRuntime::activate),
    JSB_METHOD(destroy, &PipelineRuntime::destroy),
    JSB_METHOD(render, &PipelineRuntime::render),
    // A macro held with another kind raises: the call fails with that error's line.
    JSB_METHOD_GUARDED(getMacroString, &PipelineRuntime::getMacroString),
    JSB_METHOD_GUARDED(getMacroInt, &PipelineRuntime::getMacroInt),
    JSB_METHOD_GUARDED(getMacroBool, &PipelineRuntime::getMacroBool),
    JSB_METHOD(setMacroString, &PipelineRuntime::setMacroString),
    JSB_METHOD(setMacroInt, &PipelineRuntime::setMacroInt),
    JSB_METHOD(setMacroBool, &PipelineRuntime::setMacroBool),
    JSB_METHOD(onGlobalPipelineStateChanged, &PipelineRuntime::onGlobalPipelineStateChanged),
};

constexpr Row kCapabilitiesNew = JSB_NEW_ANY(PipelineCapabilities);

constexpr Row kRenderNodeRows[] = {
    JSB_PROPERTY(name, &RenderNode::getName, &RenderNode::setName),
    JSB_METHOD(setCustomBehavior, &RenderNode::setCustomBehavior),
};

// The setters of a builder (Setter) and of the pipeline (BasicPipeline), one list for both.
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

constexpr Row kSetterFrustumForms[] = {
    JSB_FORM(0, &Setter::setBuiltinDirectionalLightFrustumConstants),
    JSB_FORM_ON(1, &frustumAtLevel0<Setter>),
};
constexpr Row kSetterRows[] = {
    QZ_SETTER_VALUE_ROWS_(Setter),
    JSB_OVERLOADS(setBuiltinDirectionalLightFrustumConstants, kSetterFrustumForms),
};

constexpr Row kLightFrustumForms[] = {
    JSB_FORM(0, &SceneBuilder::useLightFrustum),
    JSB_FORM_ON(1, &lightFrustum1),
    JSB_FORM_ON(2, &lightFrustum2),
};
constexpr Row kSceneBuilderRows[] = {JSB_OVERLOADS(useLightFrustum, kLightFrustumForms)};

constexpr Row kSceneOfCameraForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addSceneOfCamera),
    JSB_FORM_ON(1, &sceneOfCamera2),
};
constexpr Row kSceneForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RenderQueueBuilder::addScene),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &scene2),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &scene3),
};
constexpr Row kFullscreenQuadForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addFullscreenQuad),
    JSB_FORM_ON(1, &fullscreenQuad2),
};
constexpr Row kCameraQuadForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addCameraQuad),
    JSB_FORM_ON(1, &cameraQuad3),
};
constexpr Row kDraw3DForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::addDraw3D),
    JSB_FORM_ON(1, &draw3D2),
};
constexpr Row kClearForms[] = {
    JSB_FORM(0, &RenderQueueBuilder::clearRenderTarget),
    JSB_FORM_ON(1, &clear1),
};
constexpr Row kQueueBuilderRows[] = {
    JSB_METHOD(addDraw2D, &RenderQueueBuilder::addDraw2D),
    JSB_METHOD(addProfiler, &RenderQueueBuilder::addProfiler),
    JSB_METHOD(setViewport, &RenderQueueBuilder::setViewport),
    JSB_METHOD_ON(addCustomCommand, &customCommand),
    JSB_OVERLOADS(addSceneOfCamera, kSceneOfCameraForms),
    JSB_OVERLOADS(addScene, kSceneForms),
    JSB_OVERLOADS(addFullscreenQuad, kFullscreenQuadForms),
    JSB_OVERLOADS(addCameraQuad, kCameraQuadForms),
    JSB_OVERLOADS(addDraw3D, kDraw3DForms),
    JSB_OVERLOADS(clearRenderTarget, kClearForms),
};

using BRP = BasicRenderPassBuilder;
constexpr Row kPassTargetForms[] = {
    JSB_FORM(0, &BRP::addRenderTarget),
    JSB_FORM_ON(1, &renderTarget1<BRP>),
    JSB_FORM_ON(2, &renderTarget2<BRP>),
    JSB_FORM_ON(3, &renderTarget3<BRP>),
};
constexpr Row kPassDepthStencilForms[] = {
    JSB_FORM(0, &BRP::addDepthStencil),
    JSB_FORM_ON(1, &depthStencil1<BRP>),
    JSB_FORM_ON(2, &depthStencil2<BRP>),
    JSB_FORM_ON(3, &depthStencil3<BRP>),
    JSB_FORM_ON(4, &depthStencil4<BRP>),
    JSB_FORM_ON(5, &depthStencil5<BRP>),
};
constexpr Row kPassTextureForms[] = {
    JSB_FORM(0, &BRP::addTexture),
    JSB_FORM_ON(1, &texture2<BRP>),
    JSB_FORM_ON(2, &texture3<BRP>),
};
constexpr Row kPassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BRP::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &queue0<BRP>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &queue1<BRP>),
    JSB_FORM_ON_WITH(3, FrameBuilder, Args<>, &queue2<BRP>),
};
constexpr Row kBasicPassRows[] = {
    JSB_PROPERTY(showStatistics, &BRP::getShowStatistics, &BRP::setShowStatistics),
    JSB_METHOD(setViewport, &BRP::setViewport),
    JSB_METHOD(setVersion, &BRP::setVersion),
    JSB_OVERLOADS(addRenderTarget, kPassTargetForms),
    JSB_OVERLOADS(addDepthStencil, kPassDepthStencilForms),
    JSB_OVERLOADS(addTexture, kPassTextureForms),
    JSB_OVERLOADS(addQueue, kPassQueueForms),
};

using BMP = BasicMultisampleRenderPassBuilder;
constexpr Row kPassResolveForms[] = {
    JSB_FORM(0, &BMP::resolveDepthStencil),
    JSB_FORM_ON(1, &resolveDepthStencil2<BMP>),
    JSB_FORM_ON(2, &resolveDepthStencil3<BMP>),
};
constexpr Row kBasicMultisamplePassRows[] = {
    JSB_METHOD(resolveRenderTarget, &BMP::resolveRenderTarget),
    JSB_OVERLOADS(resolveDepthStencil, kPassResolveForms),
};

using BP = BasicPipeline;
using LayoutByName = qz::gfx::DescriptorSetLayout *(BP::*)(const std::string &, UpdateFrequency);
constexpr Row kWindowForms[] = {
    JSB_FORM(0, &BP::addRenderWindow),
    JSB_FORM_ON(1, &addRenderWindowNoDS),
};
constexpr Row kUpdateWindowForms[] = {
    JSB_FORM(0, &BP::updateRenderWindow),
    JSB_FORM_ON(1, &updateRenderWindowNoDS),
};
constexpr Row kTargetForms[] = {
    JSB_FORM(0, &BP::addRenderTarget),
    JSB_FORM_ON(1, &addRenderTargetManaged),
};
constexpr Row kDepthStencilForms[] = {
    JSB_FORM(0, &BP::addDepthStencil),
    JSB_FORM_ON(1, &addDepthStencilManaged),
};
constexpr Row kUpdateTargetForms[] = {
    JSB_FORM(0, &BP::updateRenderTarget),
    JSB_FORM_ON(1, &updateRenderTargetKeep),
};
constexpr Row kUpdateDepthStencilForms[] = {
    JSB_FORM(0, &BP::updateDepthStencil),
    JSB_FORM_ON(1, &updateDepthStencilKeep),
};
constexpr Row kRenderPassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BP::addRenderPass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &addDefaultRenderPass),
};
constexpr Row kMultisamplePassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &BP::addMultisampleRenderPass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &addDefaultMultisampleRenderPass),
};
constexpr Row kPipelineFrustumForms[] = {
    JSB_FORM(0, &BP::setBuiltinDirectionalLightFrustumConstants),
    JSB_FORM_ON(1, &frustumAtLevel0<BP>),
};
constexpr Row kBasicPipelineRows[] = {
    JSB_GETTER(type, &BP::getType),
    JSB_GETTER(capabilities, &BP::getCapabilities),
    JSB_PROPERTY(enableCpuLightCulling, &BP::getEnableCpuLightCulling, &BP::setEnableCpuLightCulling),
    JSB_METHOD(beginSetup, &BP::beginSetup),
    JSB_METHOD(endSetup, &BP::endSetup),
    JSB_METHOD(containsResource, &BP::containsResource),
    JSB_METHOD(addBuffer, &BP::addBuffer),
    JSB_METHOD(updateBuffer, &BP::updateBuffer),
    JSB_METHOD(addExternalTexture, &BP::addExternalTexture),
    JSB_METHOD(updateExternalTexture, &BP::updateExternalTexture),
    JSB_METHOD(addTexture, &BP::addTexture),
    JSB_METHOD(updateTexture, &BP::updateTexture),
    JSB_METHOD(addResource, &BP::addResource),
    JSB_METHOD(updateResource, &BP::updateResource),
    JSB_METHOD(beginFrame, &BP::beginFrame),
    JSB_METHOD(update, &BP::update),
    JSB_METHOD(endFrame, &BP::endFrame),
    JSB_METHOD(addResolvePass, &BP::addResolvePass),
    JSB_METHOD(addCopyPass, &BP::addCopyPass),
    JSB_METHOD(addBuiltinReflectionProbePass, &BP::addBuiltinReflectionProbePass),
    JSB_METHOD(getDescriptorSetLayout, static_cast<LayoutByName>(&BP::getDescriptorSetLayout)),
    QZ_SETTER_VALUE_ROWS_(BP),
    JSB_OVERLOADS(addRenderWindow, kWindowForms),
    JSB_OVERLOADS(updateRenderWindow, kUpdateWindowForms),
    JSB_OVERLOADS(addRenderTarget, kTargetForms),
    JSB_OVERLOADS(addDepthStencil, kDepthStencilForms),
    JSB_OVERLOADS(updateRenderTarget, kUpdateTargetForms),
    JSB_OVERLOADS(updateDepthStencil, kUpdateDepthStencilForms),
    JSB_OVERLOADS(addRenderPass, kRenderPassForms),
    JSB_OVERLOADS(addMultisampleRenderPass, kMultisamplePassForms),
    JSB_OVERLOADS(setBuiltinDirectionalLightFrustumConstants, kPipelineFrustumForms),
};
#undef QZ_SETTER_VALUE_ROWS_

using RSB = RenderSubpassBuilder;
constexpr Row kSubpassTargetForms[] = {
    JSB_FORM(0, &RSB::addRenderTarget),
    JSB_FORM_ON(1, &subpassTarget2),
    JSB_FORM_ON(2, &subpassTarget3),
    JSB_FORM_ON(3, &subpassTarget4),
    JSB_FORM_ON(4, &subpassTarget5),
};
constexpr Row kSubpassDepthStencilForms[] = {
    JSB_FORM(0, &RSB::addDepthStencil), JSB_FORM_ON(1, &subpassDS2), JSB_FORM_ON(2, &subpassDS3),
    JSB_FORM_ON(3, &subpassDS4),        JSB_FORM_ON(4, &subpassDS5), JSB_FORM_ON(5, &subpassDS6),
    JSB_FORM_ON(6, &subpassDS7),        JSB_FORM_ON(7, &subpassDS8),
};
constexpr Row kSubpassTextureForms[] = {
    JSB_FORM(0, &RSB::addTexture),
    JSB_FORM_ON(1, &texture2<RSB>),
    JSB_FORM_ON(2, &texture3<RSB>),
};
constexpr Row kSubpassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RSB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &queue0<RSB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &queue1<RSB>),
    JSB_FORM_ON_WITH(3, FrameBuilder, Args<>, &queue2<RSB>),
};
constexpr Row kSubpassRows[] = {
    JSB_PROPERTY(showStatistics, &RSB::getShowStatistics, &RSB::setShowStatistics),
    JSB_METHOD(addStorageBuffer, &RSB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &RSB::addStorageImage),
    JSB_METHOD(setViewport, &RSB::setViewport),
    JSB_METHOD(setCustomShaderStages, &RSB::setCustomShaderStages),
    JSB_OVERLOADS(addRenderTarget, kSubpassTargetForms),
    JSB_OVERLOADS(addDepthStencil, kSubpassDepthStencilForms),
    JSB_OVERLOADS(addTexture, kSubpassTextureForms),
    JSB_OVERLOADS(addQueue, kSubpassQueueForms),
};

using MSB = MultisampleRenderSubpassBuilder;
constexpr Row kSubpassResolveForms[] = {
    JSB_FORM(0, &MSB::resolveDepthStencil),
    JSB_FORM_ON(1, &resolveDepthStencil2<MSB>),
    JSB_FORM_ON(2, &resolveDepthStencil3<MSB>),
};
constexpr Row kMultisampleSubpassRows[] = {
    JSB_METHOD(resolveRenderTarget, &MSB::resolveRenderTarget),
    JSB_OVERLOADS(resolveDepthStencil, kSubpassResolveForms),
};

constexpr Row kDispatchForms[] = {
    JSB_FORM(0, &ComputeQueueBuilder::addDispatch),
    JSB_FORM_ON(1, &dispatch3),
    JSB_FORM_ON(2, &dispatch4),
};
constexpr Row kComputeQueueRows[] = {JSB_OVERLOADS(addDispatch, kDispatchForms)};

using CSB = ComputeSubpassBuilder;
constexpr Row kComputeSubpassTextureForms[] = {
    JSB_FORM(0, &CSB::addTexture),
    JSB_FORM_ON(1, &texture2<CSB>),
    JSB_FORM_ON(2, &texture3<CSB>),
};
constexpr Row kComputeSubpassQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &CSB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeQueue0<CSB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &computeQueue1<CSB>),
};
constexpr Row kComputeSubpassRows[] = {
    JSB_METHOD(addRenderTarget, &CSB::addRenderTarget),
    JSB_METHOD(addStorageBuffer, &CSB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &CSB::addStorageImage),
    JSB_METHOD(setCustomShaderStages, &CSB::setCustomShaderStages),
    JSB_OVERLOADS(addTexture, kComputeSubpassTextureForms),
    JSB_OVERLOADS(addQueue, kComputeSubpassQueueForms),
};

using RPB = RenderPassBuilder;
constexpr Row kMaterialTextureForms[] = {
    JSB_FORM(0, &RPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureRaster),
};
constexpr Row kComputeSubpassForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &RPB::addComputeSubpass),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeSubpass0),
};
constexpr Row kRenderPassRows[] = {
    JSB_METHOD(addStorageBuffer, &RPB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &RPB::addStorageImage),
    JSB_METHOD_AS(addRenderSubpass, FrameBuilder, &RPB::addRenderSubpass),
    JSB_METHOD_AS(addMultisampleRenderSubpass, FrameBuilder, &RPB::addMultisampleRenderSubpass),
    JSB_METHOD(setCustomShaderStages, &RPB::setCustomShaderStages),
    JSB_OVERLOADS(addMaterialTexture, kMaterialTextureForms),
    JSB_OVERLOADS(addComputeSubpass, kComputeSubpassForms),
};

constexpr Row kMultisamplePassRows[] = {
    JSB_METHOD(addStorageBuffer, &MultisampleRenderPassBuilder::addStorageBuffer),
    JSB_METHOD(addStorageImage, &MultisampleRenderPassBuilder::addStorageImage),
};

using CPB = ComputePassBuilder;
constexpr Row kComputeTextureForms[] = {
    JSB_FORM(0, &CPB::addTexture),
    JSB_FORM_ON(1, &texture2<CPB>),
    JSB_FORM_ON(2, &texture3<CPB>),
};
constexpr Row kComputeMaterialForms[] = {
    JSB_FORM(0, &CPB::addMaterialTexture),
    JSB_FORM_ON(1, &materialTextureCompute),
};
constexpr Row kComputeQueueForms[] = {
    JSB_FORM_WITH(0, FrameBuilder, Args<>, &CPB::addQueue),
    JSB_FORM_ON_WITH(1, FrameBuilder, Args<>, &computeQueue0<CPB>),
    JSB_FORM_ON_WITH(2, FrameBuilder, Args<>, &computeQueue1<CPB>),
};
constexpr Row kComputePassRows[] = {
    JSB_METHOD(addStorageBuffer, &CPB::addStorageBuffer),
    JSB_METHOD(addStorageImage, &CPB::addStorageImage),
    JSB_METHOD(setCustomShaderStages, &CPB::setCustomShaderStages),
    JSB_OVERLOADS(addTexture, kComputeTextureForms),
    JSB_OVERLOADS(addMaterialTexture, kComputeMaterialForms),
    JSB_OVERLOADS(addQueue, kComputeQueueForms),
};

constexpr Row kStorageBufferForms[] = {
    JSB_FORM(0, &Pipeline::addStorageBuffer),
    JSB_FORM_ON(1, &addStorageBufferManaged),
};
constexpr Row kStorageTextureForms[] = {
    JSB_FORM(0, &Pipeline::addStorageTexture),
    JSB_FORM_ON(1, &addStorageTextureManaged),
};
constexpr Row kShadingRateForms[] = {
    JSB_FORM(0, &Pipeline::addShadingRateTexture),
    JSB_FORM_ON(1, &addShadingRateTextureManaged),
};
constexpr Row kUpdateStorageBufferForms[] = {
    JSB_FORM(0, &Pipeline::updateStorageBuffer),
    JSB_FORM_ON(1, &updateStorageBufferKeep),
};
constexpr Row kUpdateStorageTextureForms[] = {
    JSB_FORM(0, &Pipeline::updateStorageTexture),
    JSB_FORM_ON(1, &updateStorageTextureKeep),
};
constexpr Row kPipelineRows[] = {
    JSB_METHOD(updateShadingRateTexture, &Pipeline::updateShadingRateTexture),
    // These shadow the basic pipeline's forms: only the full argument lists, and the full builders.
    JSB_METHOD_AS(addRenderPass, FrameBuilder, &Pipeline::addRenderPass),
    JSB_METHOD_AS(addMultisampleRenderPass, FrameBuilder, &Pipeline::addMultisampleRenderPass),
    JSB_METHOD_AS(addComputePass, FrameBuilder, &Pipeline::addComputePass),
    JSB_METHOD(addUploadPass, &Pipeline::addUploadPass),
    JSB_METHOD(addMovePass, &Pipeline::addMovePass),
    JSB_METHOD(addCustomBuffer, &Pipeline::addCustomBuffer),
    JSB_METHOD(addCustomTexture, &Pipeline::addCustomTexture),
    JSB_OVERLOADS(addStorageBuffer, kStorageBufferForms),
    JSB_OVERLOADS(addStorageTexture, kStorageTextureForms),
    JSB_OVERLOADS(addShadingRateTexture, kShadingRateForms),
    JSB_OVERLOADS(updateStorageBuffer, kUpdateStorageBufferForms),
    JSB_OVERLOADS(updateStorageTexture, kUpdateStorageTextureForms),
};

constexpr Row kPassBuilderRows[] = {
    JSB_METHOD(getConfigOrder, &PipelinePassBuilder::getConfigOrder),
    JSB_METHOD(getRenderOrder, &PipelinePassBuilder::getRenderOrder),
};

constexpr Row kPipelineBuilderRows[] = {
    JSB_METHOD(windowResize, &PipelineBuilder::windowResize),
    JSB_METHOD(setup, &PipelineBuilder::setup),
    JSB_METHOD(onGlobalPipelineStateChanged, &PipelineBuilder::onGlobalPipelineStateChanged),
};

constexpr Row kModuleRows[] = {
    JSB_METHOD(getPassID, &RenderingModule::getPassID),
    JSB_METHOD(getSubpassID, &RenderingModule::getSubpassID),
    JSB_METHOD(getPhaseID, &RenderingModule::getPhaseID),
};

constexpr Row kFactoryNew = JSB_NEW_ANY(Factory);
constexpr Row kFactoryRows[] = {
    JSB_STATIC(init, &Factory::init),
    ::jsb::kit::staticMethod<Default, Args<OrNull<RenderingModule *>>>("destroy", __LINE__,
                                                                       &::jsb::kit::constant<&Factory::destroy>),
    JSB_STATIC_AS(createPipeline, ClaimablePipeline, &Factory::createPipeline),
};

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

constexpr ClassDef kClasses[] = {
    classWith<PipelineRuntime>("PipelineRuntime", nullptr, kRuntimeRows),
    classOf<PipelineCapabilities>("PipelineCapabilities", "PipelineCapabilities", &kCapabilitiesNew,
                                  recordRows<PipelineCapabilities>),
    classWith<RenderNode>("RenderNode", nullptr, kRenderNodeRows),
    classWith<Setter>("Setter", nullptr, kSetterRows, 2),
    classWith<SceneBuilder, NT::SceneBuilder>("SceneBuilder", nullptr, kSceneBuilderRows, 3),
    classWith<RenderQueueBuilder, NT::RenderQueueBuilder>("RenderQueueBuilder", nullptr, kQueueBuilderRows, 3),
    classWith<BasicRenderPassBuilder>("BasicRenderPassBuilder", nullptr, kBasicPassRows, 3),
    classWith<BasicMultisampleRenderPassBuilder>("BasicMultisampleRenderPassBuilder", nullptr,
                                                 kBasicMultisamplePassRows, 6),
    classWith<BasicPipeline>("BasicPipeline", nullptr, kBasicPipelineRows, 0),
    classWith<RenderSubpassBuilder, NT::RenderSubpassBuilder>("RenderSubpassBuilder", nullptr, kSubpassRows, 3),
    classWith<MultisampleRenderSubpassBuilder, NT::MultisampleRenderSubpassBuilder>(
        "MultisampleRenderSubpassBuilder", nullptr, kMultisampleSubpassRows, 9),
    classWith<ComputeQueueBuilder, NT::ComputeQueueBuilder>("ComputeQueueBuilder", nullptr, kComputeQueueRows, 3),
    classWith<ComputeSubpassBuilder, NT::ComputeSubpassBuilder>("ComputeSubpassBuilder", nullptr,
                                                                  kComputeSubpassRows, 3),
    classWith<RenderPassBuilder, NT::RenderPassBuilder>("RenderPassBuilder", nullptr, kRenderPassRows, 6),
    classWith<MultisampleRenderPassBuilder, NT::MultisampleRenderPassBuilder>("MultisampleRenderPassBuilder",
                                                                                nullptr, kMultisamplePassRows, 7),
    classWith<ComputePassBuilder, NT::ComputePassBuilder>("ComputePassBuilder", nullptr, kComputePassRows, 3),
    classWith<Pipeline, NT::Pipeline>("Pipeline", nullptr, kPipelineRows, 8),
    classWith<PipelinePassBuilder>("PipelinePassBuilder", nullptr, kPassBuilderRows),
    classWith<PipelineBuilder>("PipelineBuilder", nullptr, kPipelineBuilderRows),
    classWith<RenderingModule, NT::RenderingModule>("RenderingModule", nullptr, kModuleRows),
    classOf<Factory>("Factory", "Factory", &kFactoryNew, kFactoryRows),
};

constinit Unit g_unit{kUnit, "render", "qz_render", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &renderUnit() { return kit::g_unit; }
} // namespace jsb

bool registerRenderBindings(se::Object *global) {
    // A pipeline about to be deleted takes its script objects with it: their members then do nothing.
    jsb::render_native::detachViewsOfReleasedPipelines();
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) engine->queueBeforeCleanupHook(&jsb::kit::releaseBuilderSlots);
    return jsb::renderUnit().registerForThisBoot(global);
}
