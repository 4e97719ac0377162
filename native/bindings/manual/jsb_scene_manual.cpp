#include "bindings/manual/jsb_scene_manual.h"

#include <algorithm>
#include <cmath>

#include "3d/misc/ArrayBuffer.h"
#include "bindings/auto/jsb_gfx_records_shader.h"
#include "bindings/auto/jsb_script_buffer.h"
#include "bindings/auto/jsb_scene_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "scene/Camera.h"
#include "scene/MaterialInstance.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/SubModel.h"

namespace jsb {

namespace {

constexpr const char *kUnit = "bindings/manual/jsb_scene_manual.cpp";

using qz::Node;
using qz::Quaternion;
using qz::Vec3;

// ---- node events to script methods ------------------------------------------------------------------------------

// The node's script object: the one it keeps, else the first the native-pointer map holds for it (kept from then
// on); null when script has none, and the event is dropped.
se::Object *scriptObjectOf(Node *node) {
    if (se::Object *own = node->getScriptObject(); own && !own->isEmpty()) return own;
    if (!se::NativePtrToSeObjectMap::isValid()) return nullptr;
    auto range = se::NativePtrToSeObjectMap::findAll(node);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->isEmpty()) continue; // collected, its finalizer not yet run
        node->setScriptObject(it->second);
        return it->second;
    }
    return nullptr;
}

// Calls `method` on the script object with the arguments; the object is held for the call, which may drop the
// script's last hold of it. A method that throws is reported and the native operation that announced goes on.
template <size_t N>
void callMethod(se::Object *target, const char *method, se::Value (&args)[N]) {
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    if (!engine || !target) return;
    se::takeReference(target);
    kit::callReportingExceptions([&] { return engine->callFunction(target, method, N, args); });
    se::dropReference(target);
}
void callMethod(se::Object *target, const char *method) {
    se::ScriptEngine *engine = se::ScriptEngine::instance();
    if (!engine || !target) return;
    se::takeReference(target);
    kit::callReportingExceptions([&] { return engine->callFunction(target, method, 0, nullptr); });
    se::dropReference(target);
}

template <typename... A>
void forward(Node *node, const char *method, const A &...values) {
    se::Object *target = scriptObjectOf(node);
    if (!target) return;
    se::ScopedHandleScope scope;
    if constexpr (sizeof...(A) == 0) {
        callMethod(target, method);
    } else {
        se::Value args[] = {se::Value(values)...};
        callMethod(target, method, args);
    }
}

// An event whose argument is a node (a child, the previous parent): the argument is wrapped only when the
// emitting node has a script object to receive it.
void forwardNode(Node *node, const char *method, Node *argument) {
    se::Object *target = scriptObjectOf(node);
    if (!target) return;
    se::ScopedHandleScope scope;
    se::Value args[1];
    kit::wrap<Node>(argument, args[0]);
    callMethod(target, method, args);
}

void forwardVector(Node *node, const char *method, const Vec3 &v) { forward(node, method, v.x, v.y, v.z); }

void registerDefaultListeners(Node *node) {
    node->addEventListener<Node::ActiveNode>([](Node *n, bool active) { forward(n, "_onActiveNode", active); });
    node->addEventListener<Node::ChildAdded>([](Node *n, Node *child) { forwardNode(n, "_onChildAdded", child); });
    node->addEventListener<Node::ChildRemoved>(
        [](Node *n, Node *child) { forwardNode(n, "_onChildRemoved", child); });
    node->addEventListener<Node::Reattach>([](Node *n) { forward(n, "_onReAttach"); });
    node->addEventListener<Node::RemovePersistRootNode>([](Node *n) { forward(n, "_onRemovePersistRootNode"); });
    node->addEventListener<Node::SiblingIndexChanged>(
        [](Node *n, int32_t index) { forward(n, "_onSiblingIndexChanged", index); });
    node->addEventListener<Node::SceneUpdated>([](Node *n, qz::Scene *scene) {
        se::Object *target = scriptObjectOf(n);
        if (!target) return;
        se::ScopedHandleScope scope;
        se::Value args[1];
        kit::wrap<qz::Scene>(scene, args[0]);
        callMethod(target, "_onSceneUpdated", args);
    });
    node->addEventListener<Node::LocalPositionUpdated>(
        [](Node *n, const Vec3 &p) { forwardVector(n, "_onLocalPositionUpdated", p); });
    node->addEventListener<Node::LocalRotationUpdated>(
        [](Node *n, const Quaternion &q) { forward(n, "_onLocalRotationUpdated", q.x, q.y, q.z, q.w); });
    node->addEventListener<Node::LocalScaleUpdated>(
        [](Node *n, const Vec3 &s) { forwardVector(n, "_onLocalScaleUpdated", s); });
    node->addEventListener<Node::LocalRTSUpdated>([](Node *n, const Vec3 &p, const Quaternion &q, const Vec3 &s) {
        forward(n, "_onLocalPositionRotationScaleUpdated", p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z);
    });
}

// The node of the this-object; without one "Invalid Native Object" and the call fails.
Node *nodeOf(se::CallState &s, const char *function) {
    Node *node = s.nativeThis<Node>();
    if (!node) se::reportAtSource(kUnit, __LINE__, function, "Invalid Native Object");
    return node;
}

bool js_qz_Node_initAndReturnSharedBuffer(se::CallState &s) {
    Node *node = nodeOf(s, "js_qz_Node_initAndReturnSharedBuffer");
    if (!node) return false;
    registerDefaultListeners(node);
    if (se::Object *buffer = node->getSharedBufferObject()) s.rval().assignObject(buffer);
    return true;
}
SE_BIND_FUNC(js_qz_Node_initAndReturnSharedBuffer);

bool js_scene_Node_registerOnTransformChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnTransformChanged");
    if (!node) return false;
    node->addEventListener<Node::TransformChanged>([](Node *n, qz::TransformBit bits) {
        forward(n, "_onTransformChanged", static_cast<int32_t>(qz::toBits(bits)));
    });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnTransformChanged);

bool js_scene_Node_registerOnParentChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnParentChanged");
    if (!node) return false;
    node->addEventListener<Node::ParentChanged>(
        [](Node *n, Node *oldParent) { forwardNode(n, "_onParentChanged", oldParent); });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnParentChanged);

bool js_scene_Node_registerOnMobilityChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnMobilityChanged");
    if (!node) return false;
    node->addEventListener<Node::MobilityChanged>([](Node *n) { forward(n, "_onMobilityChanged"); });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnMobilityChanged);

bool js_scene_Node_registerOnLayerChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnLayerChanged");
    if (!node) return false;
    node->addEventListener<Node::LayerChanged>([](Node *n, uint32_t layer) { forward(n, "_onLayerChanged", layer); });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnLayerChanged);

bool js_scene_Node_registerOnSiblingOrderChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnSiblingOrderChanged");
    if (!node) return false;
    node->addEventListener<Node::SiblingOrderChanged>([](Node *n) { forward(n, "_onSiblingOrderChanged"); });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnSiblingOrderChanged);

// The this-object of the registering call is the one called. The listener holds no reference to it (that would
// keep the node's own script object from its finalizer): before each call it makes sure the object is still one
// of the node's live script objects, and drops the event once it is gone.
bool isLiveWrapperOf(Node *node, se::Object *object) {
    if (!se::NativePtrToSeObjectMap::isValid()) return false;
    auto range = se::NativePtrToSeObjectMap::findAll(node);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == object) return !object->isEmpty();
    }
    return false;
}

bool js_scene_Node_registerOnLightProbeBakingChanged(se::CallState &s) {
    Node *node = nodeOf(s, "js_scene_Node_registerOnLightProbeBakingChanged");
    if (!node) return false;
    node->addEventListener<Node::LightProbeBakingChanged>([captured = s.thisObject()](Node *n) {
        if (!isLiveWrapperOf(n, captured)) return;
        se::ScopedHandleScope scope;
        callMethod(captured, "_onLightProbeBakingChanged");
    });
    return true;
}
SE_BIND_FUNC(js_scene_Node_registerOnLightProbeBakingChanged);

// ---- the transform fast paths ---------------------------------------------------------------------------------

// The float array the fast paths read their inputs from and write their outputs to. The ArrayBuffer is held rooted
// while it is the array, so that script cannot free memory the fast paths still write, and it is let go when the
// script engine tears down.
constexpr size_t kTempFloats = 18;
se::Object *g_tempBuffer = nullptr;
float *g_temp = nullptr;

void releaseTempBuffer() {
    if (g_tempBuffer) {
        g_tempBuffer->removeRoot();
        se::dropReference(g_tempBuffer);
    }
    g_tempBuffer = nullptr;
    g_temp = nullptr;
}

// One ArrayBuffer of at least 18 floats; anything else is refused and the array stays as it was.
bool js_scene_Node_setTempFloatArray(se::CallState &s) {
    if (!argumentsAre(s, kUnit, 1)) return false;
    const se::Value &v = s.args()[0];
    uint8_t *data = nullptr;
    size_t length = 0;
    if (!v.isObject() || !v.asObject()->isArrayBuffer() || !v.asObject()->arrayBufferData(&data, &length) ||
        data == nullptr || length < kTempFloats * sizeof(float) ||
        reinterpret_cast<uintptr_t>(data) % alignof(float) != 0) {
        se::reportAtSource(kUnit, __LINE__, "js_scene_Node_setTempFloatArray", "Error processing arguments");
        return false;
    }
    se::Object *buffer = v.asObject();
    se::takeReference(buffer);
    buffer->addRoot();
    releaseTempBuffer();
    g_tempBuffer = buffer;
    g_temp = reinterpret_cast<float *>(data);
    return true;
}
SE_BIND_FUNC(js_scene_Node_setTempFloatArray);

// The fast paths take no arguments, report nothing and do nothing without a node receiver or a float array.
Node *fastNode(const se::CallbackInfo &info) {
    if (!g_temp) return nullptr;
    return se::nativeOf<Node>(se::internal::receiverOf(info));
}

void writeTemp(const Vec3 &v) {
    g_temp[0] = v.x;
    g_temp[1] = v.y;
    g_temp[2] = v.z;
}
void writeTemp(const Quaternion &q) {
    g_temp[0] = q.x;
    g_temp[1] = q.y;
    g_temp[2] = q.z;
    g_temp[3] = q.w;
}
void writeTemp(const qz::Mat4 &m) {
    for (int i = 0; i < 16; ++i) g_temp[i] = m.m[i];
}
// Counts and flags travel as floats, truncated toward zero.
int32_t slotInt(float f) { return std::isfinite(f) ? static_cast<int32_t>(std::trunc(f)) : 0; }

void fastSetPosition(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    node->setPositionInternal(t[1], t[2], slotInt(t[0]) == 2 ? node->getPosition().z : t[3], true);
}
void fastSetScale(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    node->setScaleInternal(t[1], t[2], slotInt(t[0]) == 2 ? node->getScale().z : t[3], true);
}
void fastSetRotation(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    node->setRotationInternal(t[0], t[1], t[2], t[3], true);
}
void fastSetRotationFromEuler(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    node->setEulerAngles(t[0], t[1], t[2]);
}
void fastRotate(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    const Quaternion q(t[1], t[2], t[3], t[4]);
    int32_t space = 0;
    if (slotInt(t[0]) != 4 && slotInt(t[5]) != 0) space = static_cast<int32_t>(std::round(t[5]));
    node->rotate(q, static_cast<qz::NodeSpace>(space), true);
    if (g_temp) writeTemp(node->getRotation());
}
// A fast getter: the node's vector, quaternion or matrix written into the float array.
template <auto Get>
void fastNodeValue(const se::CallbackInfo &info) {
    if (Node *node = fastNode(info)) writeTemp((node->*Get)());
}
void fastSetRTS(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float *t = g_temp;
    const Quaternion rotation(t[1], t[2], t[3], t[4]);
    const Vec3 position(t[6], t[7], t[8]);
    const Vec3 scale(t[10], t[11], t[12]);
    node->setRTS(slotInt(t[0]) > 0 ? &rotation : nullptr, slotInt(t[5]) > 0 ? &position : nullptr,
                 slotInt(t[9]) > 0 ? &scale : nullptr, true);
}
void fastInverseTransformPoint(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    writeTemp(node->inverseTransformPoint(Vec3(g_temp[0], g_temp[1], g_temp[2])));
}
void fastSet2DTransform(const se::CallbackInfo &info) {
    Node *node = fastNode(info);
    if (!node) return;
    const float x = g_temp[0], y = g_temp[1], angle = g_temp[2];
    node->setWorldPosition(x, y, 0.0F);
    node->setWorldRotationFromEuler(0.0F, 0.0F, angle);
}


// ---- root events to script methods ------------------------------------------------------------------------------

// The root's script object (the one script made, else a new one that does not own the root) is called only when
// the script defined the method: a root without the handlers has nothing to be told.
void forwardRoot(qz::Root *root, const char *method) {
    if (!root || !se::ScriptEngine::instance()) return;
    se::ScopedHandleScope scope;
    se::Value self;
    if (!kit::wrap<qz::Root>(root, self) || !self.isObject()) return;
    se::Value handler;
    if (!self.asObject()->readProperty(method, &handler) || !handler.isObject() || !handler.asObject()->isCallable()) {
        return;
    }
    callMethod(self.asObject(), method);
}

bool js_root_registerListeners(se::CallState &s) {
    auto *root = s.nativeThis<qz::Root>();
    if (!root) {
        se::reportAtSource(kUnit, __LINE__, "js_root_registerListeners", "Invalid Native Object");
        return false;
    }
    using E = qz::Root::Event;
    root->on(E::BeforeCommit, [](qz::Root *r) { forwardRoot(r, "_onDirectorBeforeCommit"); });
    root->on(E::BeforeRender, [](qz::Root *r) { forwardRoot(r, "_onDirectorBeforeRender"); });
    root->on(E::AfterRender, [](qz::Root *r) { forwardRoot(r, "_onDirectorAfterRender"); });
    root->on(E::PipelineChanged, [](qz::Root *r) { forwardRoot(r, "_onDirectorPipelineChanged"); });
    return true;
}
SE_BIND_FUNC(js_root_registerListeners);

// ---- material-instance rebuilds to script ----------------------------------------------------------------------

// The material's script object (its own, a mapped one, or a new one) is told that its owner's pipeline states need
// rebuilding; the sub-model index is not passed on.
void forwardRebuild(int32_t /*subModelIdx*/, qz::Material *material) {
    if (!material || !se::ScriptEngine::instance()) return;
    se::ScopedHandleScope scope;
    se::Value self;
    if (!kit::wrap<qz::Material>(material, self) || !self.isObject()) return;
    callMethod(self.asObject(), "_onRebuildPSO");
}

bool js_assets_MaterialInstance_registerListeners(se::CallState &s) {
    auto *instance = s.nativeThis<qz::MaterialInstance>();
    if (!instance) {
        se::reportAtSource(kUnit, __LINE__, "js_assets_MaterialInstance_registerListeners", "Invalid Native Object");
        return false;
    }
    instance->setRebuildPSOCallback(&forwardRebuild);
    return true;
}
SE_BIND_FUNC(js_assets_MaterialInstance_registerListeners);

// ---- script-implemented models: their hooks to script methods ---------------------------------------------------

using qz::scene::Model;

// The model's script object (the one script made, else a new one), when it has a method of that name; the call
// runs with called-from-script set, so that the method reaching its base runs the engine path.
bool modelMethodOf(Model *model, const char *method, se::Value &self) {
    if (!model || !se::ScriptEngine::instance()) return false;
    if (!kit::wrap<Model>(model, self) || !self.isObject()) return false;
    se::Value handler;
    return self.asObject()->readProperty(method, &handler) && handler.isObject() && handler.asObject()->isCallable();
}

template <size_t N>
void forwardModel(Model *model, const char *method, se::Value (&args)[N], se::Value *result = nullptr) {
    se::Value self;
    model->setCalledFromJS(true);
    if (!modelMethodOf(model, method, self)) return;
    se::Object *target = self.asObject();
    se::takeReference(target);
    kit::callReportingExceptions(
        [&] { return se::ScriptEngine::instance()->callFunction(target, method, N, args, result); });
    se::dropReference(target);
}

// A hook whose arguments are a sub-model index and a descriptor set.
template <typename E>
void forwardDescriptors(Model *model, const char *method) {
    model->getEventTarget().addEventListener<E>(
        [method](Model *m, int32_t index, qz::gfx::DescriptorSet *set) {
            se::ScopedHandleScope scope;
            se::Value args[2];
            args[0].assignInt32(index);
            kit::wrap<qz::gfx::DescriptorSet>(set, args[1]);
            forwardModel(m, method, args);
        });
}

bool js_Model_registerListeners(se::CallState &s) {
    auto *model = s.nativeThis<Model>();
    if (!model) {
        se::reportAtSource(kUnit, __LINE__, "js_Model_registerListeners", "Invalid Native Object");
        return false;
    }
    qz::event::TargetEventListenerSet &events = model->getEventTarget();
    events.addEventListener<Model::GetMacroPatches>(
        [](Model *m, int32_t index, std::vector<qz::scene::IMacroPatch> *out) {
            se::ScopedHandleScope scope;
            se::Value args[1];
            args[0].assignInt32(index);
            se::Value result;
            forwardModel(m, "getMacroPatches", args, &result);
            if (out && !result.isNullOrUndefined()) macroPatchesFromScript(result, *out);
        });
    events.addEventListener<Model::UpdateInstancedAttributes>(
        [](Model *m, const std::vector<qz::gfx::Attribute> &attributes, qz::scene::SubModel *subModel) {
            se::ScopedHandleScope scope;
            se::Value args[2];
            kit::Conv<std::vector<qz::gfx::Attribute>>::to(attributes, args[0]);
            kit::wrap<qz::scene::SubModel>(subModel, args[1]);
            forwardModel(m, "_updateInstancedAttributes", args);
        });
    events.addEventListener<Model::UpdateTransform>([](Model *m, uint32_t stamp) {
        se::ScopedHandleScope scope;
        se::Value args[1];
        args[0].assignUint32(stamp);
        forwardModel(m, "updateTransform", args);
    });
    events.addEventListener<Model::UpdateUBO>([](Model *m, uint32_t stamp) {
        se::ScopedHandleScope scope;
        se::Value args[1];
        args[0].assignUint32(stamp);
        forwardModel(m, "updateUBOs", args);
    });
    forwardDescriptors<Model::UpdateLocalDescriptors>(model, "_updateLocalDescriptors");
    forwardDescriptors<Model::UpdateLocalSHDescriptor>(model, "_updateLocalSHDescriptors");
    forwardDescriptors<Model::UpdateWorldBound>(model, "_updateWorldBoundDescriptors");
    return true;
}
SE_BIND_FUNC(js_Model_registerListeners);

// A name and the values of the sub-models' attribute views of that name: a plain array of numbers, written as
// floats, or a typed array, viewed in its own element type (a Uint8ClampedArray has none: it writes nothing).
bool js_Model_setInstancedAttribute(se::CallState &s) {
    constexpr const char *kName = "js_Model_setInstancedAttribute";
    auto *model = s.nativeThis<Model>();
    if (!model) {
        se::reportAtSource(kUnit, __LINE__, kName, "Invalid Native Object");
        return false;
    }
    if (!argumentsAre(s, kUnit, 2)) return false;
    std::string name;
    if (!kit::Conv<std::string>::from(s.args()[0], name)) {
        se::reportAtSource(kUnit, __LINE__, kName, "Error processing arguments");
        return false;
    }
    const se::Value &values = s.args()[1];
    qz::TypedArray view;
    bool ok = values.isObject();
    if (ok && values.asObject()->isArray()) {
        std::vector<float> numbers;
        ok = kit::Conv<std::vector<float>>::from(values, numbers);
        if (ok) {
            qz::Float32Array array(static_cast<uint32_t>(numbers.size()));
            std::copy(numbers.begin(), numbers.end(), array.data());
            view = std::move(array);
        }
    } else if (ok) {
        ok = values.asObject()->isTypedArray() && kit::Conv<qz::TypedArray>::from(values, view);
    }
    if (!ok) {
        se::reportTagged(kUnit, __LINE__, "js_Model_setInstancedAttribute : Error processing arguments");
        return false;
    }
    model->setInstancedAttribute(name, view);
    return true;
}
SE_BIND_FUNC(js_Model_setInstancedAttribute);

// The process's root from any render scene; null while there is none.
bool js_scene_RenderScene_root_getter(se::CallState &s) {
    return kit::wrap<qz::Root>(qz::Root::getInstance(), s.rval());
}
SE_BIND_PROP_GET(js_scene_RenderScene_root_getter);

// ---- the camera fast paths ------------------------------------------------------------------------------------

// The same float array as the node's; the matrices are those the camera computed last.
qz::scene::Camera *fastCamera(const se::CallbackInfo &info) {
    if (!g_temp) return nullptr;
    return se::nativeOf<qz::scene::Camera>(se::internal::receiverOf(info));
}

void fastScreenPointToRay(const se::CallbackInfo &info) {
    qz::scene::Camera *camera = fastCamera(info);
    if (!camera) return;
    const qz::geometry::Ray ray = camera->screenPointToRay(g_temp[0], g_temp[1]);
    writeTemp(ray.o);
    g_temp[3] = ray.d.x;
    g_temp[4] = ray.d.y;
    g_temp[5] = ray.d.z;
}
void fastScreenToWorld(const se::CallbackInfo &info) {
    qz::scene::Camera *camera = fastCamera(info);
    if (camera) writeTemp(camera->screenToWorld(Vec3(g_temp[0], g_temp[1], g_temp[2])));
}
void fastWorldToScreen(const se::CallbackInfo &info) {
    qz::scene::Camera *camera = fastCamera(info);
    if (camera) writeTemp(camera->worldToScreen(Vec3(g_temp[0], g_temp[1], g_temp[2])));
}
void fastWorldMatrixToScreen(const se::CallbackInfo &info) {
    qz::scene::Camera *camera = fastCamera(info);
    if (!camera) return;
    qz::Mat4 world;
    for (int i = 0; i < 16; ++i) world.m[i] = g_temp[i];
    // A negative size means nothing on screen: it is read as 0.
    const auto side = [](float f) { return static_cast<uint32_t>(std::max(0, slotInt(f))); };
    writeTemp(camera->worldMatrixToScreen(world, side(g_temp[16]), side(g_temp[17])));
}
template <const qz::Mat4 &(qz::scene::Camera::*Get)() const>
void fastCameraMatrix(const se::CallbackInfo &info) {
    if (qz::scene::Camera *camera = fastCamera(info)) writeTemp((camera->*Get)());
}

// ---- a pass's uniform blocks --------------------------------------------------------------------------------------

// One Float32Array per uniform block, each a view of the pass's root block at the block's place: writes through
// them are the pass's uniform data. Made on the first read and kept in "_blocks" with the root block they view;
// a pass initialised again has a new root block, and the next read makes views of that one.
bool js_scene_Pass_blocks_getter(se::CallState &s) {
    auto *pass = s.nativeThis<qz::scene::Pass>();
    if (!pass) {
        se::reportAtSource(kUnit, __LINE__, "js_scene_Pass_blocks_getter", "Invalid Native Object");
        return false;
    }
    se::Object *self = s.thisObject();
    se::Object *buffer = scriptBufferOf(pass->getRootBlock());
    // The views kept are those of this root block while their buffer still covers its memory (a buffer detached
    // with freed memory covers nothing).
    se::Value cached;
    se::Value cachedRoot;
    if (self->readProperty("_blocks", &cached) && cached.isObject() && self->readProperty("_blocksRoot", &cachedRoot)) {
        bool same = !buffer && cachedRoot.isNull();
        uint8_t *data = nullptr;
        size_t length = 0;
        if (buffer && cachedRoot.isObject() && cachedRoot.asObject()->arrayBufferData(&data, &length)) {
            const qz::ArrayBuffer *root = pass->getRootBlock();
            same = data == root->getData() && length == root->byteLength();
        }
        if (same) {
            s.rval() = cached;
            return true;
        }
    }
    const auto &refs = pass->getBlockRefs();
    const uint32_t count = buffer ? static_cast<uint32_t>(refs.size()) : 0U;
    se::Object *array = se::Object::newArray(count);
    if (!array) return false;
    se::Value arrayValue(array, true); // rooted while it is filled: making a view may collect
    se::dropReference(array);
    for (uint32_t i = 0; i < count; ++i) {
        const qz::scene::IBlockRef &ref = refs[i];
        se::Object *view = se::Object::createTypedArrayOverBuffer(se::Object::TypedArrayType::FLOAT32, buffer,
                                                                  ref.offset * sizeof(float), ref.count * sizeof(float));
        if (!view) return false;
        array->setElementAt(i, se::Value(view));
        se::dropReference(view);
    }
    self->writeProperty("_blocks", arrayValue);
    se::Value rootValue;
    if (buffer) {
        rootValue.assignObject(buffer);
    } else {
        rootValue.assignNull();
    }
    self->writeProperty("_blocksRoot", rootValue);
    s.rval() = arrayValue;
    return true;
}
SE_BIND_PROP_GET(js_scene_Pass_blocks_getter);

namespace scene_members {
using C = qz::scene::Camera;
namespace hand = kit::hand;
// The fast paths pass their values through the float array `_setTempFloatArray` set, not as arguments.
using Reads = hand::Say<"none (the values are read from the float array)">;
using Writes = hand::Say<"undefined (the values are written into the float array)">;
// The members written by hand above, attached to their classes when the scene unit has made them.
constexpr kit::HandMember kSceneHandMembers[] = {
    /// Has the root call the script object's frame and pipeline handlers when the script defines them.
    JSB_DECLARE(kit::handMethod("Root", "_registerListeners", _SE(js_root_registerListeners)), void),
    /// Has the material call its script object's _onRebuildPSO when its pipeline states must be rebuilt.
    JSB_DECLARE(kit::handMethod("MaterialInstance", "_registerListeners",
                                _SE(js_assets_MaterialInstance_registerListeners)),
                void),
    /// Sets the instanced attribute of the name given on every sub-model (array of numbers or typed array).
    JSB_DECLARE(kit::handMethod("Model", "_setInstancedAttribute", _SE(js_Model_setInstancedAttribute)), void,
                std::string,
                hand::OneOf<std::vector<float>, hand::Say<"typed array (other than Uint8ClampedArray)">>),
    /// Has the model call its script object's hooks (update, uniforms, descriptor sets) when it defines them.
    JSB_DECLARE(kit::handMethod("Model", "_registerListeners", _SE(js_Model_registerListeners)), void),
    /// The process's root, or null while there is none.
    JSB_DECLARE(kit::handAccessor("RenderScene", "root", _SE(js_scene_RenderScene_root_getter), nullptr),
                qz::Root *),
    /// Reads a screen point from the float array; writes the ray's origin (0-2) and direction (3-5) back.
    JSB_DECLARE(kit::handMethod("Camera", "screenPointToRay", &fastScreenPointToRay), Writes, Reads),
    /// Reads a screen point (x, y, depth) from the float array and writes its world position back.
    JSB_DECLARE(kit::handMethod("Camera", "screenToWorld", &fastScreenToWorld), Writes, Reads),
    /// Reads a world position from the float array and writes its screen point back.
    JSB_DECLARE(kit::handMethod("Camera", "worldToScreen", &fastWorldToScreen), Writes, Reads),
    /// Reads a world matrix, width and height from the float array and writes the screen matrix back.
    JSB_DECLARE(kit::handMethod("Camera", "worldMatrixToScreen", &fastWorldMatrixToScreen), Writes, Reads),
    /// Writes the camera's view matrix into the float array (16 floats).
    JSB_DECLARE(kit::handMethod("Camera", "getMatView", &fastCameraMatrix<&C::getMatView>), Writes),
    /// Writes the camera's projection matrix into the float array (16 floats).
    JSB_DECLARE(kit::handMethod("Camera", "getMatProj", &fastCameraMatrix<&C::getMatProj>), Writes),
    /// Writes the inverse of the camera's projection matrix into the float array (16 floats).
    JSB_DECLARE(kit::handMethod("Camera", "getMatProjInv", &fastCameraMatrix<&C::getMatProjInv>), Writes),
    /// Writes the camera's view-projection matrix into the float array (16 floats).
    JSB_DECLARE(kit::handMethod("Camera", "getMatViewProj", &fastCameraMatrix<&C::getMatViewProj>), Writes),
    /// Writes the inverse of the camera's view-projection matrix into the float array (16 floats).
    JSB_DECLARE(kit::handMethod("Camera", "getMatViewProjInv", &fastCameraMatrix<&C::getMatViewProjInv>), Writes),
    /// The pass's uniform blocks as Float32Arrays over its uniform data; writes through them set uniforms.
    JSB_DECLARE(kit::handAccessor("Pass", "blocks", _SE(js_scene_Pass_blocks_getter), nullptr),
                hand::Say<"array of Float32Array, one per uniform block">),
    /// Sets up the node's default event forwarding and answers the buffer the node shares with script.
    JSB_DECLARE(kit::handMethod("Node", "_initAndReturnSharedBuffer", _SE(js_qz_Node_initAndReturnSharedBuffer)),
                hand::Say<"the node's shared buffer object, or undefined">),
    /// Has the node call its script object's _onTransformChanged with the changed bits.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnTransformChanged",
                                _SE(js_scene_Node_registerOnTransformChanged)),
                void),
    /// Has the node call its script object's _onParentChanged with the old parent.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnParentChanged", _SE(js_scene_Node_registerOnParentChanged)),
                void),
    /// Has the node call its script object's _onMobilityChanged when its mobility changes.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnMobilityChanged", _SE(js_scene_Node_registerOnMobilityChanged)),
                void),
    /// Has the node call its script object's _onLayerChanged with the new layer.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnLayerChanged", _SE(js_scene_Node_registerOnLayerChanged)),
                void),
    /// Has the node call its script object's _onSiblingOrderChanged when its order changes.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnSiblingOrderChanged",
                                _SE(js_scene_Node_registerOnSiblingOrderChanged)),
                void),
    /// Has the node call this script object's _onLightProbeBakingChanged while it lives.
    JSB_DECLARE(kit::handMethod("Node", "_registerOnLightProbeBakingChanged",
                                _SE(js_scene_Node_registerOnLightProbeBakingChanged)),
                void),
    /// Sets the ArrayBuffer (at least 18 floats) through which the transform fast paths pass values.
    JSB_DECLARE(kit::handStatic("Node", "_setTempFloatArray", _SE(js_scene_Node_setTempFloatArray)), void,
                hand::Say<"ArrayBuffer of at least 18 floats">),
    /// Sets the position from the float array: count (2 or 3), then x, y and z.
    JSB_DECLARE(kit::handMethod("Node", "_setPosition", &fastSetPosition), void, Reads),
    /// Sets the scale from the float array: count (2 or 3), then x, y and z.
    JSB_DECLARE(kit::handMethod("Node", "_setScale", &fastSetScale), void, Reads),
    /// Sets the rotation from the float array's quaternion x, y, z, w.
    JSB_DECLARE(kit::handMethod("Node", "_setRotation", &fastSetRotation), void, Reads),
    /// Sets the rotation from the float array's Euler angles x, y, z in degrees.
    JSB_DECLARE(kit::handMethod("Node", "_setRotationFromEuler", &fastSetRotationFromEuler), void, Reads),
    /// Rotates by the float array's quaternion (after its count) in the space given; writes the rotation back.
    JSB_DECLARE(kit::handMethod("Node", "_rotateForJS", &fastRotate), Writes, Reads),
    /// Writes the node's Euler angles in degrees into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getEulerAngles", &fastNodeValue<&Node::getEulerAngles>), Writes),
    /// Writes the node's forward direction in world space into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getForward", &fastNodeValue<&Node::getForward>), Writes),
    /// Writes the node's up direction in world space into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getUp", &fastNodeValue<&Node::getUp>), Writes),
    /// Writes the node's right direction in world space into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getRight", &fastNodeValue<&Node::getRight>), Writes),
    /// Writes the node's world position into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldPosition", &fastNodeValue<&Node::getWorldPosition>), Writes),
    /// Writes the node's world rotation (quaternion x, y, z, w) into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldRotation", &fastNodeValue<&Node::getWorldRotation>), Writes),
    /// Writes the node's world scale into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldScale", &fastNodeValue<&Node::getWorldScale>), Writes),
    /// Writes the node's world matrix (16 floats) into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldMatrix", &fastNodeValue<&Node::getWorldMatrix>), Writes),
    /// Writes the node's world rotation and scale matrix (16 floats) into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldRS", &fastNodeValue<&Node::getWorldRS>), Writes),
    /// Writes the node's world rotation and translation matrix (16 floats) into the float array.
    JSB_DECLARE(kit::handMethod("Node", "_getWorldRT", &fastNodeValue<&Node::getWorldRT>), Writes),
    /// Sets any of rotation, position and scale from the float array, each after a flag saying it is there.
    JSB_DECLARE(kit::handMethod("Node", "_setRTS", &fastSetRTS), void, Reads),
    /// Reads a world point from the float array and writes it back in the node's local space.
    JSB_DECLARE(kit::handMethod("Node", "_inverseTransformPoint", &fastInverseTransformPoint), Writes, Reads),
    /// Sets the world position (x, y, 0) and rotation about z (degrees) from the float array.
    JSB_DECLARE(kit::handMethod("Node", "_set2DTransform", &fastSet2DTransform), void, Reads),
};
} // namespace scene_members

} // namespace

} // namespace jsb


bool register_all_scene_manual(se::Object *global) {
    using namespace jsb; // NOLINT(google-build-using-namespace)
    se::Value ns;
    if (!global->readProperty("ns", &ns)) {
        se::Object *object = se::Object::newPlainObject();
        global->writeProperty("ns", se::Value(object));
        se::dropReference(object);
    }
    sceneUnit().attachWhenMade(scene_members::kSceneHandMembers);
    // The settings objects of a pipeline's scene data that script views go with their pipeline: the views let go.
    qz::scene::setRuntimeReleasedCallback([](void *runtime) { kit::detachViews(runtime); });
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The array belongs to this boot's virtual machine.
        engine->queueBeforeCleanupHook([] { releaseTempBuffer(); });
    }
    return true;
}
