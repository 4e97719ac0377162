#include "bindings/auto/jsb_scene_auto.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "2d/renderer/Batcher2d.h"
#include "assets/TextureCube.h"
#include "bindings/auto/jsb_assets_auto.h"
#include "bindings/auto/jsb_gfx_records.h"
#include "bindings/auto/jsb_nerova_records.h"
#include "bindings/manual/jsb_assets_conversions.h"
#include "bindings/manual/jsb_geometry_conversions.h"
#include "bindings/manual/jsb_material_conversions.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "bindings/manual/jsb_scene_manual.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Texture2D.h"
#include "assets/TextureCube.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/PipelineLayout.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Shader.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Fog.h"
#include "scene/LODGroup.h"
#include "scene/Layers.h"
#include "scene/Light.h"
#include "scene/MaterialInstance.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/PassInstance.h"
#include "scene/Pass.h"
#include "scene/PostSettings.h"
#include "scene/ReflectionProbe.h"
#include "scene/RenderScene.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/Shadows.h"
#include "scene/Skybox.h"
#include "scene/SubModel.h"

namespace jsb::kit {

// The records of the frame: a wrapped record is copied whole; a plain object is read property by property, a
// missing, undefined or null one leaving its field as it was (the record's defaults in a fresh record).

// An optional unsigned flag shown signed (bit 31 reads negative); undefined while unset.
struct SignedOptional {};
template <>
struct Conv<SignedOptional> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, std::optional<uint32_t> &out) {
        return Conv<std::optional<uint32_t>>::from(v, out);
    }
    static bool to(const std::optional<uint32_t> &value, se::Value &out) {
        if (value) {
            out.assignDouble(static_cast<double>(static_cast<int32_t>(*value)));
        } else {
            out.assignUndefined();
        }
        return true;
    }
};

// A list of int32: undefined and null give an empty list, an array its elements (each as int32), a typed array its
// bytes read as consecutive int32 values (a length that is no whole number of them is refused); anything else
// warns and fails.
struct Int32List {};
template <>
struct Conv<Int32List> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<int32_t> &out) {
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
            if (length % sizeof(int32_t) != 0) {
                qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
                return false;
            }
            out.resize(length / sizeof(int32_t));
            if (length != 0) std::memcpy(out.data(), bytes, length);
            return true;
        }
        return Conv<std::vector<int32_t>>::from(v, out);
    }
};

template <>
struct Record<qz::scene::IRenderSceneInfo> : RecordTraits<qz::scene::IRenderSceneInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(name));
};

template <>
struct Record<qz::scene::IRaycastResult> : RecordTraits<qz::scene::IRaycastResult> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(node), JSB_FIELD(distance));
};

template <>
struct Record<qz::scene::IRenderWindowInfo> : RecordTraits<qz::scene::IRenderWindowInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(title), JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(renderPassInfo),
                        JSB_FIELD(swapchain), JSB_FIELD(externalResLow), JSB_FIELD(externalResHigh),
                        JSB_FIELD_AS(externalFlag, SignedOptional));
};

template <>
struct Record<qz::scene::ICameraInfo> : RecordTraits<qz::scene::ICameraInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(name), JSB_FIELD(node), JSB_FIELD(projection), JSB_FIELD(targetDisplay),
                        JSB_FIELD(window), JSB_FIELD(priority), JSB_FIELD(pipeline), JSB_FIELD(cameraType),
                        JSB_FIELD(trackingType), JSB_FIELD(usage));
};

// A material held by plain pointer in a record script keeps: the record's script object keeps the material's
// alive, so that the pointer never outlives it. A plain object read for a constructor is not kept.
struct KeptMaterial {};
template <>
struct Conv<KeptMaterial> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::Material *&out) { return Conv<qz::Material *>::from(v, out); }
    static bool from(const se::Value &v, qz::Material *&out, se::Object *owner) {
        qz::Material *before = out;
        if (!Conv<qz::Material *>::from(v, out)) return false;
        if (owner && before != out && before) {
            if (se::Object *old = before->getScriptObject()) se::Object::releaseKept(owner, old);
        }
        if (owner && out) se::Object::keepAlive(owner, v.asObject());
        return true;
    }
    static bool to(qz::Material *value, se::Value &out) { return Conv<qz::Material *>::to(value, out); }
};

template <>
struct Record<qz::IMaterialInstanceInfo> : RecordTraits<qz::IMaterialInstanceInfo> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD_AS(parent, KeptMaterial), JSB_FIELD(subModelIdx));
};

// ---- the records of passes and programs ---------------------------------------------------------------------------

template <>
struct Record<qz::scene::IMacroPatch> : RecordTraits<qz::scene::IMacroPatch> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(name), JSB_FIELD(value));
};
template <>
struct ElementName<qz::scene::IMacroPatch> {
    static const char *get() { return "qz::scene::IMacroPatch"; }
};

template <>
struct Record<qz::scene::PassDynamicsValue> : RecordTraits<qz::scene::PassDynamicsValue> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(dirty), JSB_FIELD(value));
};

template <>
struct Record<qz::IMacroInfo> : RecordTraits<qz::IMacroInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(name), JSB_FIELD(value), JSB_FIELD(isDefault));
};

// A define record as its own class adds only its offset (its value mapping is a native callable, written by a
// member of its own); the define-info part is its parent's.
template <>
struct Record<qz::IDefineRecord> : RecordTraits<qz::IDefineRecord> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(offset));
};
template <>
struct ElementName<qz::IDefineRecord> {
    static const char *get() { return "qz::IDefineRecord"; }
};

// A program adds its effect name, laid-out defines (read as new arrays of copies), constant macros and uber flag
// to the shader record of its parent.
template <>
struct Record<qz::IProgramInfo> : RecordTraits<qz::IProgramInfo> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(effectName), JSB_FIELD(defines),
                                                   JSB_FIELD(constantMacros), JSB_FIELD(uber));
};

// The window of a block's data: the pointer has no script form (undefined; null for none) and script memory given
// to it stays alive with the record's script object. Counts and offsets are plain numbers.
struct BlockData {};
template <>
struct Conv<BlockData> {
    static constexpr bool fallible = true;
    // Without the record's script object to hold the memory, only none is taken.
    static bool from(const se::Value &v, float *&out) {
        if (!v.isNullOrUndefined()) return false;
        out = nullptr;
        return true;
    }
    static bool from(const se::Value &v, float *&out, se::Object *owner) {
        if (v.isNullOrUndefined()) {
            out = nullptr;
            return true;
        }
        RawBytes bytes;
        if (!v.isObject() || !Conv<RawBytes>::from(v, bytes)) return false;
        out = reinterpret_cast<float *>(bytes.data);
        if (owner) se::Object::tieLifetime(owner, v.asObject());
        return true;
    }
    static bool to(const float *data, se::Value &out) {
        if (data) {
            out.assignUndefined();
        } else {
            out.assignNull();
        }
        return true;
    }
};

// A box by its corners: a wrapped box is copied whole; a plain object's missing "min" or "max" stays zero.
template <>
struct Record<qz::scene::BBox> : RecordTraits<qz::scene::BBox> {
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD_AS(min, Lenient<qz::Vec3>), JSB_FIELD_AS(max, Lenient<qz::Vec3>));
};

// A list of models from an array: undefined and null give none; an element that is no model gives null.
struct ModelList {
    std::vector<qz::scene::Model *> models;
};
template <>
struct Conv<ModelList> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, ModelList &out) {
        out.models.clear();
        if (v.isNullOrUndefined()) return true;
        uint32_t length = 0;
        if (!v.isObject() || !readArrayLength(v.asObject(), &length)) {
            qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
            return false;
        }
        out.models.resize(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            v.asObject()->elementAt(i, &element);
            out.models[i] = element.isObject() ? se::nativeOf<qz::scene::Model>(element.asObject()) : nullptr;
        }
        return true;
    }
};

template <>
struct Record<qz::scene::IBlockRef> : RecordTraits<qz::scene::IBlockRef> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD_AS(data, BlockData), JSB_FIELD_AS(count, As<double>),
                                                   JSB_FIELD_AS(offset, As<double>));
};

// A value returned by value as an instance of its class over a copy its script object owns (a Vec2 would
// otherwise become a plain object).
struct OwnedInstance {};
template <>
struct Conv<OwnedInstance> {
    template <typename T>
    static bool to(const T &value, se::Value &out) {
        return wrap<T>(new T(value), out, Hold::RawOwned);
    }
};

// ---- the records and lists of models ------------------------------------------------------------------------------

// A sub-model's per-instance block: its byte view, the views of its attributes and those attributes.
template <>
struct Record<qz::scene::IInstancedAttributeBlock> : RecordTraits<qz::scene::IInstancedAttributeBlock> {
    static constexpr auto fields = std::make_tuple(JSB_FIELD(buffer), JSB_FIELD(views), JSB_FIELD(attributes));
};

template <>
struct ElementName<qz::IntrusivePtr<qz::scene::Pass>> {
    static const char *get() { return "qz::scene::Pass"; }
};

// A sub-model's shared pass list: to script a new array of its passes (empty without a list); from script
// undefined and null give no list, an array a new list of its passes, and anything else fails.
struct SharedPasses {};
template <>
struct Conv<SharedPasses> {
    static constexpr bool fallible = true;
    using List = qz::scene::SubModel::PassList;
    static bool from(const se::Value &v, std::shared_ptr<List> &out) {
        if (v.isNullOrUndefined()) {
            out.reset();
            return true;
        }
        List passes;
        if (!Conv<List>::from(v, passes)) return false;
        out = std::make_shared<List>(std::move(passes));
        return true;
    }
    static bool to(const std::shared_ptr<List> &value, se::Value &out) {
        static const List none;
        return Conv<List>::to(value ? *value : none, out);
    }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_scene_auto.cpp";

using qz::Node;
using V3 = Lenient<qz::Vec3>;
using Q = Lenient<qz::Quaternion>;
using OneVector = Args<V3>;
using TwoVectors = Args<V3, V3>;
using TwoVectorsAndDepth = Args<V3, V3, Default>;
using OneQuaternion = Args<Q>;

// ---- adapters over native members that no member pointer reaches as it is -----------------------------------------

void setParentKeepingLocal(Node *node, Node *parent) { node->setParent(parent, false); }
void walkBefore(Node *node, const Node::WalkCallback &pre) { node->walk(pre, nullptr); }
void translateLocal(Node *node, const qz::Vec3 &delta) { node->translate(delta, qz::NodeSpace::LOCAL); }
void lookAtUp(Node *node, const qz::Vec3 &target) { node->lookAt(target, qz::Vec3::UNIT_Y); }

se::Object *qzObjectPrototype() { return jsb::nerovaUnit().protoNamed("QZObject"); }

// ---- the class table ---------------------------------------------------------------------------------------------

constexpr Row kLayersRows[] = {
    JSB_STATIC(makeMaskInclude, &qz::Layers::makeMaskInclude),
    JSB_STATIC(makeMaskExclude, &qz::Layers::makeMaskExclude),
};

constexpr Row kNodeForms[] = {
    JSB_NEW(0, Node),
    JSB_NEW(1, Node, std::string),
};
constexpr Row kNodeNew = JSB_CONSTRUCTORS(kNodeForms);

constexpr Row kSetParentForms[] = {
    JSB_FORM_ON(0, &setParentKeepingLocal),
    JSB_FORM(1, &Node::setParent),
};
constexpr Row kWalkForms[] = {
    JSB_FORM_ON(0, &walkBefore),
    JSB_FORM(1, &Node::walk),
};
constexpr Row kTranslateForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, &Node::translate),
    JSB_FORM_ON_WITH(1, Default, OneVector, &translateLocal),
};
constexpr Row kLookAtForms[] = {
    JSB_FORM_WITH(0, Default, TwoVectors, &Node::lookAt),
    JSB_FORM_ON_WITH(1, Default, OneVector, &lookAtUp),
};
constexpr Row kSetPositionInternalForms[] = {
    JSB_FORM(0, static_cast<void (Node::*)(float, float, bool)>(&Node::setPositionInternal)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, bool)>(&Node::setPositionInternal)),
};
constexpr Row kSetScaleInternalForms[] = {
    JSB_FORM(0, static_cast<void (Node::*)(float, float, bool)>(&Node::setScaleInternal)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, bool)>(&Node::setScaleInternal)),
};
constexpr Row kSetWorldPositionForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setWorldPosition)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float)>(&Node::setWorldPosition)),
};
constexpr Row kSetWorldRotationForms[] = {
    JSB_FORM_WITH(0, Default, OneQuaternion,
                  static_cast<void (Node::*)(const qz::Quaternion &)>(&Node::setWorldRotation)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float, float)>(&Node::setWorldRotation)),
};
constexpr Row kSetWorldScaleForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setWorldScale)),
    JSB_FORM(1, static_cast<void (Node::*)(float, float, float)>(&Node::setWorldScale)),
};

constexpr Row kNodeRows[] = {
    JSB_PROPERTY(_id, &Node::getUuid, &Node::setUuid),
    JSB_PROPERTY(_parentInternal, &Node::getParent, &Node::modifyParent),
    JSB_PROPERTY(_mobility, &Node::getMobility, &Node::_setMobility), // the byte: a value's low 8 bits
    JSB_GETTER(uuid, &Node::getUuid),
    JSB_PROPERTY(angle, &Node::getAngle, &Node::setAngle),
    JSB_SETTER(matrix, &Node::setMatrix),
    JSB_PROPERTY(hasChangedFlags, &Node::getChangedFlags, &Node::setChangedFlags),
    JSB_GETTER(flagChangedVersion, &Node::getFlagChangedVersion),
    JSB_PROPERTY(_persistNode, &Node::isPersistNode, &Node::setPersistNode),
    JSB_PROPERTY(mobility, &Node::getMobility, &Node::setMobility),
    JSB_PROPERTY(isSkipTransformUpdate, &Node::isSkipTransformUpdate, &Node::setSkipTransformUpdate),
    JSB_METHOD(onPostActivated, &Node::onPostActivated),
    JSB_OVERLOADS(setParent, kSetParentForms),
    JSB_METHOD(modifyParent, &Node::modifyParent),
    JSB_METHOD(getScene, &Node::getScene),
    JSB_OVERLOADS(walk, kWalkForms),
    JSB_METHOD(destroyAllChildren, &Node::destroyAllChildren),
    JSB_METHOD(_updateSiblingIndex, &Node::_updateSiblingIndex),
    JSB_METHOD(addChild, &Node::addChild),
    JSB_METHOD(removeChild, &Node::removeChild),
    JSB_METHOD(removeFromParent, &Node::removeFromParent),
    JSB_METHOD(removeAllChildren, &Node::removeAllChildren),
    JSB_METHOD(isChildOf, &Node::isChildOf),
    JSB_METHOD(setActive, &Node::setActive),
    JSB_METHOD(setSiblingIndex, &Node::setSiblingIndex),
    JSB_METHOD(isActive, &Node::isActive),
    JSB_METHOD(getParent, &Node::getParent),
    JSB_METHOD(getChildByUuid, &Node::getChildByUuid),
    JSB_METHOD(getChildByName, &Node::getChildByName),
    JSB_METHOD(getChildByPath, &Node::getChildByPath),
    JSB_METHOD(getSiblingIndex, &Node::getSiblingIndex),
    JSB_METHOD(insertChild, &Node::insertChild),
    JSB_METHOD(invalidateChildren, &Node::invalidateChildren),
    JSB_OVERLOADS(translate, kTranslateForms),
    JSB_OVERLOADS(lookAt, kLookAtForms),
    JSB_METHOD(pauseSystemEvents, &Node::pauseSystemEvents),
    JSB_METHOD(resumeSystemEvents, &Node::resumeSystemEvents),
    JSB_METHOD(getPathInHierarchy, &Node::getPathInHierarchy),
    JSB_OVERLOADS(setPositionInternal, kSetPositionInternalForms),
    JSB_METHOD(setPositionForJS, &Node::setPositionForJS),
    JSB_METHOD(setRotationInternal, &Node::setRotationInternal),
    JSB_METHOD(setRotationForJS, &Node::setRotationForJS),
    JSB_METHOD_WITH(setEulerAngles, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setEulerAngles)),
    JSB_METHOD(setRotationFromEulerForJS, &Node::setRotationFromEulerForJS),
    JSB_OVERLOADS(setScaleInternal, kSetScaleInternalForms),
    JSB_METHOD(setScaleForJS, &Node::setScaleForJS),
    JSB_METHOD_WITH(inverseTransformPoint, Default, OneVector, &Node::inverseTransformPoint),
    JSB_OVERLOADS(setWorldPosition, kSetWorldPositionForms),
    JSB_OVERLOADS(setWorldRotation, kSetWorldRotationForms),
    JSB_OVERLOADS(setWorldScale, kSetWorldScaleForms),
    JSB_METHOD(setWorldRotationFromEuler, &Node::setWorldRotationFromEuler),
    JSB_METHOD(updateWorldTransform, &Node::updateWorldTransform),
    JSB_METHOD_WITH(setForward, Default, OneVector, &Node::setForward),
    JSB_METHOD(isStatic, &Node::isStatic),
    JSB_METHOD(setStatic, &Node::setStatic),
    JSB_METHOD(setLayer, &Node::setLayer),
    JSB_METHOD(getLayer, &Node::getLayer),
    JSB_METHOD(_setChildren, &Node::_setChildren),
    JSB_METHOD(_getLocalOpacity, &Node::_getLocalOpacity),
    JSB_METHOD(_getFinalOpacity, &Node::_getFinalOpacity),
    JSB_METHOD(_setFinalOpacity, &Node::_setFinalOpacity),
    JSB_METHOD(_isColorDirty, &Node::_isColorDirty),
    JSB_METHOD(_setColorDirty, &Node::_setColorDirty),
    JSB_METHOD(_onPreDestroy, &Node::_onPreDestroy),
    JSB_METHOD(_onPreDestroyBase, &Node::_onPreDestroyBase),
    JSB_STATIC(instantiate, &Node::instantiate),
    JSB_STATIC(setScene, &Node::setScene),
    JSB_STATIC(resetHasChangedFlags, &Node::resetHasChangedFlags),
    JSB_STATIC(clearNodeArray, &Node::clearNodeArray),
    JSB_STATIC(_incSkewCompCount, &Node::_incSkewCompCount),
    JSB_STATIC(_decSkewCompCount, &Node::_decSkewCompCount),
};


// ---- members of the frame that no plain row carries --------------------------------------------------------------

using qz::Root;
using qz::scene::Camera;
using qz::scene::RenderScene;
using qz::scene::RenderWindow;
namespace sc = qz::scene;
using V4 = Lenient<qz::Vec4>;

// A getter handing out a vector or colour the native object keeps: a view of it (changes made through it reach the
// native object, and the view keeps its owner's script object, so the memory it views, alive). As a method the
// count is checked first.
template <typename G, bool Counted>
bool viewBody(se::CallState &s, const Row &r) {
    using S = Sig<G>;
    using T = std::remove_cvref_t<typename S::Ret>;
    if constexpr (Counted) {
        if (s.argc() != 0) return countMismatch(s, r, 0);
    }
    bool ok = true;
    auto *self = thisOf<typename S::Class>(s, r, Half::Main, &ok);
    if (!self) return ok;
    const G fn = *static_cast<const G *>(r.target);
    const T &value = (self->*fn)();
    if (!wrap<T>(const_cast<T *>(&value), s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}
template <typename G>
constexpr Row viewGetter(Row row) {
    row.body = &viewBody<G, false>;
    return row;
}
template <typename G>
constexpr Row viewMethod(Row row) {
    row.body = &viewBody<G, true>;
    row.callback = nullptr;
    return row;
}
// A field read from script but written only natively.
constexpr Row readOnly(Row row) {
    row.setBody = nullptr;
    row.setCallback = nullptr;
    return row;
}

#define SCENE_VIEW_PROPERTY(name, Tag, get, set) \
    viewGetter<decltype(get)>(::jsb::kit::property<Tag>(#name, __LINE__, &constant<get>, &constant<set>))
#define SCENE_VIEW_GETTER(name, get) viewGetter<decltype(get)>(JSB_GETTER(name, get))
#define SCENE_VIEW_METHOD(name, get) viewMethod<decltype(get)>(JSB_METHOD(name, get))

// A vector field written through a zeroed temporary: what the script object leaves out reads 0.
template <auto Member>
bool zeroedVectorSet(se::CallState &s, const Row &r) {
    using F = FieldOf<decltype(Member)>;
    bool ok = true;
    auto *self = thisOf<typename F::Class>(s, r, Half::Setter, &ok);
    if (!self) return ok;
    typename F::Type value{0.0F, 0.0F, 0.0F, 0.0F};
    if (!Conv<Lenient<typename F::Type>>::from(s.args()[0], value)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    self->*Member = value;
    return true;
}
template <auto Member>
constexpr Row zeroedVectorAccessor(Row row) {
    row.setBody = &zeroedVectorSet<Member>;
    row.setCallback = nullptr;
    return row;
}

// Scene adapters.
void activateScene(qz::Scene *scene) { scene->_activate(true); }

// Root adapters and members.
bool installCustomPipeline(Root *root) { return root->setRenderPipeline(nullptr); }

// An object gives the render window of that system window; any other value is read as a system-window id.
bool rootWindowFromSystemWindow(se::CallState &s, const Row &r) {
    if (s.argc() != 1) {
        se::reportArgumentCount(unitPathOf(r), r.line, s.argc());
        return false;
    }
    bool ok = true;
    Root *root = thisOf<Root>(s, r, Half::Main, &ok);
    if (!root) return ok;
    const se::Value &v = s.args()[0];
    sc::RenderWindow *window = nullptr;
    if (v.isObject()) {
        qz::ISystemWindow *system = nullptr;
        if (!Conv<qz::ISystemWindow *>::from(v, system)) {
            reportArguments(r);
            return false;
        }
        window = system ? root->createRenderWindowFromSystemWindow(system) : nullptr;
    } else {
        uint32_t id = 0;
        Conv<uint32_t>::from(v, id);
        window = root->createRenderWindowFromSystemWindow(id);
    }
    return wrap<sc::RenderWindow>(window, s.rval());
}

// Camera adapters and members.
void updateUnforced(Camera *camera) { camera->update(false); }
void setViewportInOrientedRect(Camera *camera, const qz::Rect &rect) {
    camera->setViewportInOrientedSpace(qz::Vec4(rect.x, rect.y, rect.width, rect.height));
}
void syncCameraEditorOf(Camera *camera, Camera *other) { camera->syncCameraEditor(other); }

bool cameraViewportGet(se::CallState &s, const Row &r) {
    bool ok = true;
    Camera *camera = thisOf<Camera>(s, r, Half::Main, &ok);
    if (!camera) return ok;
    const qz::Vec4 &v = camera->getViewport();
    return Conv<qz::Rect>::to(qz::Rect(v.x, v.y, v.z, v.w), s.rval());
}
bool cameraViewportSet(se::CallState &s, const Row &r) {
    bool ok = true;
    Camera *camera = thisOf<Camera>(s, r, Half::Setter, &ok);
    if (!camera) return ok;
    qz::Rect rect;
    if (!Conv<qz::Rect>::from(s.args()[0], rect)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    camera->setViewport(qz::Vec4(rect.x, rect.y, rect.width, rect.height));
    return true;
}

// Lights: the box of a sphere or point light lies inside the light, so scripts get a copy of their own rather
// than a counted hold on memory the light owns.
template <typename L>
bool lightBox(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *light = thisOf<L>(s, r, Half::Main, &ok);
    if (!light) return ok;
    return wrap<qz::geometry::AABB>(new qz::geometry::AABB(light->getAABB()), s.rval());
}

// Settings: the runtime objects are initialised from a record object.
void initAmbient(sc::Ambient *ambient, sc::AmbientInfo *info) {
    if (info) ambient->initialize(*info);
}
void initSkin(sc::Skin *skin, sc::SkinInfo *info) {
    if (info) skin->initialize(*info);
}
void initPostSettings(sc::PostSettings *post, sc::PostSettingsInfo *info) {
    if (info) post->initialize(*info);
}

// `initialize(info)` of a runtime settings object: the info read into a new record, refused with the member's
// argument lines when it does not convert.
template <typename Runtime, typename Info, bool (*readInfo)(const se::Value &, Info &)>
bool initializeFromInfo(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    auto *runtime = thisOf<Runtime>(s, r, Half::Main, &ok);
    if (!runtime) return ok;
    qz::IntrusivePtr<Info> info(new Info());
    if (!readInfo(s.args()[0], *info)) {
        reportArguments(r);
        return false;
    }
    runtime->initialize(*info);
    return true;
}
// A FogInfo object is used as it is; a plain object fills a fresh record with its properties "type",
// "fogColor", "enabled", "fogDensity", "fogStart", "fogEnd", "fogAtten", "fogTop", "fogRange" and "accurate".
bool readFogInfo(const se::Value &v, sc::FogInfo &info) {
    if (!v.isObject()) {
        reportRejection("FogInfo");
        return false;
    }
    se::Object *object = v.asObject();
    if (object->nativePointer()) {
        sc::FogInfo *wrapped = se::nativeOf<sc::FogInfo>(object);
        if (!wrapped) return false;
        info.storeType(wrapped->getType());
        info.storeFogColor(wrapped->getFogColor());
        info.storeEnabled(wrapped->isEnabled());
        info.storeAccurate(wrapped->isAccurate());
#define QZ_FOG_COPY_(Name, field, initial) info.store##Name(wrapped->get##Name());
        QZ_FOG_FLOATS(QZ_FOG_COPY_)
#undef QZ_FOG_COPY_
        return true;
    }
    bool ok = true;
    se::Value item;
    auto read = [&](const char *name, auto &&store, auto value) {
        if (!readRecordProperty(object, name, item)) return;
        if (Conv<decltype(value)>::from(item, value)) {
            store(value);
        } else {
            ok = false;
        }
    };
    read("type", [&](int32_t t) { info.storeType(t); }, int32_t{0});
    read("fogColor", [&](const qz::Color &c) { info.storeFogColor(c); }, info.getFogColor());
    read("enabled", [&](bool b) { info.storeEnabled(b); }, false);
#define QZ_FOG_READ_(Name, field, initial) read(#field, [&](float f) { info.store##Name(f); }, 0.0F);
    QZ_FOG_FLOATS(QZ_FOG_READ_)
#undef QZ_FOG_READ_
    read("accurate", [&](bool b) { info.storeAccurate(b); }, false);
    return ok;
}

// Reads one property of a plain object into a record through its setter: `apply` gets the value converted to the
// type of `value`; a missing property or one that does not convert is reported and skipped.
struct SetterReader {
    explicit SetterReader(se::Object *from) : object(from) {}
    se::Object *object;
    se::Value item;
    template <typename Apply, typename T>
    void operator()(const char *name, Apply &&apply, T value) {
        if (!readRecordProperty(object, name, item)) {
            reportPropertyNotSet(name);
        } else if (Conv<T>::from(item, value)) {
            apply(value);
        } else {
            reportPropertyFailed(name);
        }
    }
};

// A plain object fills a fresh shadows record through its setters, in this order: "type", "enabled",
// "planeDirection", "planeHeight", "shadowColor", "maxReceived" and "size" (the shadow map's width). A missing
// property or one that does not convert is reported and skipped; the reading still succeeds.
bool readShadowsInfo(const se::Value &v, sc::ShadowsInfo &info) {
    if (!v.isObject()) {
        reportRejection("ShadowInfo");
        return false;
    }
    SetterReader read(v.asObject());
    read("type", [&](int32_t t) { info.setType(static_cast<sc::ShadowType>(t)); }, int32_t{0});
    read("enabled", [&](bool b) { info.setEnabled(b); }, false);
    read("planeDirection", [&](const qz::Vec3 &n) { info.setPlaneDirection(n); }, qz::Vec3(0.0F, 0.0F, 0.0F));
    read("planeHeight", [&](float f) { info.setPlaneHeight(f); }, 0.0F);
    read("shadowColor", [&](const qz::Color &c) { info.setShadowColor(c); }, qz::Color(0, 0, 0, 0));
    read("maxReceived", [&](double d) { info.setMaxReceived(static_cast<uint32_t>(static_cast<int64_t>(d))); }, 0.0);
    read("size", [&](float f) { info.setShadowMapSize(f); }, 0.0F);
    return true;
}
bool shadowColor4f(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *shadows = thisOf<sc::Shadows>(s, r, Half::Main, &ok);
    if (!shadows) return ok;
    const qz::Vec4 &c = shadows->getShadowColor4f();
    const float values[4] = {c.x, c.y, c.z, c.w};
    se::Object *array = se::Object::createTypedArray(se::Object::TypedArrayType::FLOAT32, values, sizeof(values));
    if (!array) return false;
    s.rval().assignObject(array);
    se::dropReference(array);
    return true;
}

// The sky-box maps are filed under the HDR mode in force when their setters run, so "envmap" and "diffuseMap"
// come before "useHDR": "envmap", "diffuseMap", "enabled", "useIBL", "useHDR", "applyDiffuseMap".
bool readSkyboxInfo(const se::Value &v, sc::SkyboxInfo &info) {
    if (!v.isObject()) {
        reportRejection("SkyboxInfo");
        return false;
    }
    SetterReader read(v.asObject());
    read("envmap", [&](qz::TextureCube *t) { info.setEnvmap(t); }, static_cast<qz::TextureCube *>(nullptr));
    read("diffuseMap", [&](qz::TextureCube *t) { info.setDiffuseMap(t); }, static_cast<qz::TextureCube *>(nullptr));
    read("enabled", [&](bool b) { info.setEnabled(b); }, false);
    read("useIBL", [&](bool b) { info.setUseIBL(b); }, false);
    read("useHDR", [&](bool b) { info.setUseHDR(b); }, false);
    read("applyDiffuseMap", [&](bool b) { info.setApplyDiffuseMap(b); }, false);
    return true;
}

// The map and material fields of a sky-box record: undefined and null leave the stored one.
#define QZ_SKYBOX_KEEP_UNLESS_NULL_(Name, field)                                                  \
    qz::TextureCube *stored##Name(sc::SkyboxInfo *info) { return info->get##Name(); }           \
    void keep##Name(sc::SkyboxInfo *info, qz::TextureCube *map) {                                 \
        if (map) info->store##Name(map);                                                          \
    }
QZ_SKYBOX_MAPS(QZ_SKYBOX_KEEP_UNLESS_NULL_)
#undef QZ_SKYBOX_KEEP_UNLESS_NULL_
qz::Material *storedEditableMaterial(sc::SkyboxInfo *info) { return info->getEditableMaterial(); }
void keepEditableMaterial(sc::SkyboxInfo *info, qz::Material *material) {
    if (material) info->storeEditableMaterial(material);
}
void setMaterialPropertyAllPasses(sc::SkyboxInfo *info, const std::string &name,
                                  const qz::MaterialPropertyVariant &value) {
    info->setMaterialProperty(name, value, -1);
}

// ---- the frame's classes ----------------------------------------------------------------------------------------

constexpr Row kSceneForms[] = {
    JSB_NEW(0, qz::Scene),
    JSB_NEW(1, qz::Scene, std::string),
};
constexpr Row kSceneNew = JSB_CONSTRUCTORS(kSceneForms);
constexpr Row kSceneActivateForms[] = {
    JSB_FORM_ON(0, &activateScene),
    JSB_FORM(1, &qz::Scene::_activate),
};
constexpr Row kSceneRows[] = {
    JSB_ACCESSOR(autoReleaseAssets, &qz::Scene::autoReleaseAssets),
    JSB_METHOD(getRenderScene, &qz::Scene::getRenderScene),
    JSB_METHOD(getSceneGlobals, &qz::Scene::getSceneGlobals),
    JSB_METHOD(setSceneGlobals, &qz::Scene::setSceneGlobals),
    JSB_METHOD(_load, &qz::Scene::_load),
    JSB_OVERLOADS(_activate, kSceneActivateForms),
    JSB_METHOD(onBatchCreated, &qz::Scene::onBatchCreated),
};

// The octree record joins with its kind.
using qz::SceneGlobals;
constexpr Row kSceneGlobalsNew = JSB_NEW_ANY(SceneGlobals);
constexpr Row kSceneGlobalsRows[] = {
    JSB_ACCESSOR(bakedWithStationaryMainLight, &SceneGlobals::bakedWithStationaryMainLight),
    JSB_ACCESSOR(bakedWithHighpLightmap, &SceneGlobals::bakedWithHighpLightmap),
    JSB_METHOD(activate, &SceneGlobals::activate),
    JSB_METHOD(getAmbientInfo, &SceneGlobals::getAmbientInfo),
    JSB_METHOD(getShadowsInfo, &SceneGlobals::getShadowsInfo),
    JSB_METHOD(getSkyboxInfo, &SceneGlobals::getSkyboxInfo),
    JSB_METHOD(getFogInfo, &SceneGlobals::getFogInfo),
    JSB_METHOD(getOctreeInfo, &SceneGlobals::getOctreeInfo),
    JSB_METHOD(getLightProbeInfo, &SceneGlobals::getLightProbeInfo),
    JSB_METHOD(getSkinInfo, &SceneGlobals::getSkinInfo),
    JSB_METHOD(getPostSettingsInfo, &SceneGlobals::getPostSettingsInfo),
    JSB_METHOD(setAmbientInfo, &SceneGlobals::setAmbientInfo),
    JSB_METHOD(setShadowsInfo, &SceneGlobals::setShadowsInfo),
    JSB_METHOD(setSkyboxInfo, &SceneGlobals::setSkyboxInfo),
    JSB_METHOD(setFogInfo, &SceneGlobals::setFogInfo),
    JSB_METHOD(setOctreeInfo, &SceneGlobals::setOctreeInfo),
    JSB_METHOD(setLightProbeInfo, &SceneGlobals::setLightProbeInfo),
    JSB_METHOD(setSkinInfo, &SceneGlobals::setSkinInfo),
    JSB_METHOD(setPostSettingsInfo, &SceneGlobals::setPostSettingsInfo),
};

// The pipeline, the custom pipeline, the debug view and the 2D batcher join when their classes exist.
constexpr Row kRootNew = JSB_NEW_EXACT(Root, qz::gfx::Device *);
constexpr Row kSetRenderPipelineForms[] = {
    JSB_FORM_ON(0, &installCustomPipeline),
    JSB_FORM(1, &Root::setRenderPipeline),
};
constexpr Row kRootRows[] = {
    JSB_PROPERTY(device, &Root::getDevice, &Root::setDevice),
    JSB_PROPERTY(_device, &Root::getDevice, &Root::setDevice),
    JSB_GETTER(mainWindow, &Root::getMainWindow),
    JSB_PROPERTY(curWindow, &Root::getCurWindow, &Root::setCurWindow),
    JSB_PROPERTY(tempWindow, &Root::getTempWindow, &Root::setTempWindow),
    JSB_GETTER(windows, &Root::getWindows),
    JSB_GETTER(scenes, &Root::getScenes),
    JSB_GETTER(cumulativeTime, &Root::getCumulativeTime),
    JSB_GETTER(frameTime, &Root::getFrameTime),
    JSB_GETTER(frameCount, &Root::getFrameCount),
    JSB_GETTER(fps, &Root::getFps),
    JSB_PROPERTY(fixedFPS, &Root::getFixedFPS, &Root::setFixedFPS),
    JSB_GETTER(useDeferredPipeline, &Root::isUsingDeferredPipeline),
    JSB_GETTER(usesCustomPipeline, &Root::getUsesCustomPipeline),
    JSB_GETTER(cameraList, &Root::getCameraList),
    JSB_GETTER(debugView, &Root::getDebugView),
    JSB_METHOD(_initialize, &Root::initialize),
    JSB_METHOD(destroy, &Root::destroy),
    JSB_METHOD(resize, &Root::resize),
    JSB_OVERLOADS(setRenderPipeline, kSetRenderPipelineForms),
    JSB_METHOD(onGlobalPipelineStateChanged, &Root::onGlobalPipelineStateChanged),
    JSB_METHOD(activeWindow, &Root::activeWindow),
    JSB_METHOD(resetCumulativeTime, &Root::resetCumulativeTime),
    JSB_METHOD(frameMove, &Root::frameMove),
    JSB_METHOD(createWindow, &Root::createWindow),
    JSB_METHOD(destroyWindow, &Root::destroyWindow),
    JSB_METHOD(destroyWindows, &Root::destroyWindows),
    JSB_METHOD(createScene, &Root::createScene),
    JSB_METHOD(destroyScene, &Root::destroyScene),
    JSB_METHOD(destroyScenes, &Root::destroyScenes),
    JSB_METHOD(destroyModel, &Root::destroyModel),
    JSB_METHOD(destroyLight, &Root::destroyLight),
    JSB_METHOD(createCamera, &Root::createCamera),
    JSB_METHOD(getBatcher2D, &Root::getBatcher2D),
    JSB_CUSTOM(Method, "createRenderWindowFromSystemWindow", &rootWindowFromSystemWindow),
    JSB_STATIC(getInstance, &Root::getInstance),
    JSB_STATIC(createSystemWindow, &Root::createSystemWindow),
};

using sc::Light;
constexpr Row kLightNew = JSB_NEW_ANY(Light);
constexpr Row kLightRows[] = {
    JSB_PROPERTY(baked, &Light::isBaked, &Light::setBaked),
    SCENE_VIEW_PROPERTY(color, V3, &Light::getColor, &Light::setColor),
    JSB_PROPERTY(useColorTemperature, &Light::isUseColorTemperature, &Light::setUseColorTemperature),
    JSB_PROPERTY(colorTemperature, &Light::getColorTemperature, &Light::setColorTemperature),
    JSB_PROPERTY(node, &Light::getNode, &Light::setNode),
    JSB_PROPERTY(type, &Light::getType, &Light::setType),
    JSB_PROPERTY(name, &Light::getName, &Light::setName),
    JSB_GETTER(scene, &Light::getScene),
    JSB_PROPERTY(visibility, &Light::getVisibility, &Light::setVisibility),
    SCENE_VIEW_PROPERTY(colorTemperatureRGB, V3, &Light::getColorTemperatureRGB, &Light::setColorTemperatureRGB),
    JSB_METHOD(attachToScene, &Light::attachToScene),
    JSB_METHOD(detachFromScene, &Light::detachFromScene),
    JSB_METHOD(destroy, &Light::destroy),
    JSB_METHOD(initialize, &Light::initialize),
    JSB_METHOD(update, &Light::update),
    JSB_STATIC(nt2lm, &Light::nt2lm),
    JSB_STATIC(colorTemperatureToRGB, &Light::colorTemperatureToRGB),
};

using sc::LODData;
using sc::LODGroup;

constexpr Row kLODDataNew = JSB_NEW_ANY(LODData);
constexpr Row kLODDataRows[] = {
    JSB_PROPERTY(screenUsagePercentage, &LODData::getScreenUsagePercentage, &LODData::setScreenUsagePercentage),
    JSB_GETTER(models, &LODData::getModels),
    JSB_METHOD(addModel, &LODData::addModel),
    JSB_METHOD(clearModels, &LODData::clearModels),
    JSB_METHOD(eraseModel, &LODData::eraseModel),
};

constexpr Row kLODGroupNew = JSB_NEW_ANY(LODGroup);
constexpr Row kLODGroupRows[] = {
    JSB_GETTER(lodCount, &LODGroup::getLodCount),
    JSB_PROPERTY(enabled, &LODGroup::isEnabled, &LODGroup::setEnabled),
    SCENE_VIEW_PROPERTY(localBoundaryCenter, V3, &LODGroup::getLocalBoundaryCenter, &LODGroup::setLocalBoundaryCenter),
    JSB_PROPERTY(objectSize, &LODGroup::getObjectSize, &LODGroup::setObjectSize),
    JSB_PROPERTY(node, &LODGroup::getNode, &LODGroup::setNode),
    JSB_GETTER(lodDataArray, &LODGroup::getLodDataArray),
    JSB_GETTER(scene, &LODGroup::getScene),
    JSB_METHOD(attachToScene, &LODGroup::attachToScene),
    JSB_METHOD(detachFromScene, &LODGroup::detachFromScene),
    JSB_METHOD(getVisibleLODLevel, &LODGroup::getVisibleLODLevel),
    JSB_METHOD(getLockedLODLevels, &LODGroup::getLockedLODLevels),
    JSB_METHOD_WITH(lockLODLevels, Default, Args<Int32List>, &LODGroup::lockLODLevels),
    JSB_METHOD(isLockLevelChanged, &LODGroup::isLockLevelChanged),
    JSB_METHOD(resetLockChangeFlag, &LODGroup::resetLockChangeFlag),
    JSB_METHOD(clearLODs, &LODGroup::clearLODs),
    JSB_METHOD(insertLOD, &LODGroup::insertLOD),
    JSB_METHOD(updateLOD, &LODGroup::updateLOD),
    JSB_METHOD(eraseLOD, &LODGroup::eraseLOD),
};

// A settings record writes through to the runtime object it was activated into; that object may be a script
// object's, and when it is collected the record is detached (it never writes into freed memory).
using sc::Fog;
using sc::FogInfo;
constexpr Row kFogNew = JSB_NEW_ANY(Fog);
constexpr Row kFogRows[] = {
    JSB_PROPERTY(enabled, &Fog::isEnabled, &Fog::setEnabled),
    JSB_PROPERTY(accurate, &Fog::isAccurate, &Fog::setAccurate),
    SCENE_VIEW_PROPERTY(fogColor, Default, &Fog::getFogColor, &Fog::setFogColor),
    JSB_PROPERTY(type, &Fog::getType, &Fog::setType),
    JSB_ACCESSOR(fogDensity, &Fog::fogDensity),
    JSB_ACCESSOR(fogStart, &Fog::fogStart),
    JSB_ACCESSOR(fogEnd, &Fog::fogEnd),
    JSB_ACCESSOR(fogAtten, &Fog::fogAtten),
    JSB_ACCESSOR(fogTop, &Fog::fogTop),
    JSB_ACCESSOR(fogRange, &Fog::fogRange),
    SCENE_VIEW_GETTER(colorArray, &Fog::getColorArray),
    JSB_CUSTOM(Method, "initialize", (&initializeFromInfo<sc::Fog, sc::FogInfo, &readFogInfo>)),
    JSB_METHOD(activate, &Fog::activate),
};

constexpr Row kFogInfoNew = JSB_NEW_ANY(FogInfo);
constexpr Row kFogInfoRows[] = {
    JSB_PROPERTY(_type, &FogInfo::getType, &FogInfo::storeType),
    SCENE_VIEW_PROPERTY(_fogColor, Default, &FogInfo::getFogColor, &FogInfo::storeFogColor),
    JSB_PROPERTY(_enabled, &FogInfo::isEnabled, &FogInfo::storeEnabled),
    JSB_PROPERTY(_fogDensity, &FogInfo::getFogDensity, &FogInfo::storeFogDensity),
    JSB_PROPERTY(_fogStart, &FogInfo::getFogStart, &FogInfo::storeFogStart),
    JSB_PROPERTY(_fogEnd, &FogInfo::getFogEnd, &FogInfo::storeFogEnd),
    JSB_PROPERTY(_fogAtten, &FogInfo::getFogAtten, &FogInfo::storeFogAtten),
    JSB_PROPERTY(_fogTop, &FogInfo::getFogTop, &FogInfo::storeFogTop),
    JSB_PROPERTY(_fogRange, &FogInfo::getFogRange, &FogInfo::storeFogRange),
    JSB_PROPERTY(_accurate, &FogInfo::isAccurate, &FogInfo::storeAccurate),
    JSB_PROPERTY(_resource, &FogInfo::getResource, &FogInfo::setResource),
    JSB_PROPERTY(type, &FogInfo::getType, &FogInfo::setType),
    SCENE_VIEW_PROPERTY(fogColor, Default, &FogInfo::getFogColor, &FogInfo::setFogColor),
    JSB_PROPERTY(enabled, &FogInfo::isEnabled, &FogInfo::setEnabled),
    JSB_PROPERTY(accurate, &FogInfo::isAccurate, &FogInfo::setAccurate),
    JSB_PROPERTY(fogDensity, &FogInfo::getFogDensity, &FogInfo::setFogDensity),
    JSB_PROPERTY(fogStart, &FogInfo::getFogStart, &FogInfo::setFogStart),
    JSB_PROPERTY(fogEnd, &FogInfo::getFogEnd, &FogInfo::setFogEnd),
    JSB_PROPERTY(fogAtten, &FogInfo::getFogAtten, &FogInfo::setFogAtten),
    JSB_PROPERTY(fogTop, &FogInfo::getFogTop, &FogInfo::setFogTop),
    JSB_PROPERTY(fogRange, &FogInfo::getFogRange, &FogInfo::setFogRange),
    JSB_METHOD(activate, &FogInfo::activate),
};

using sc::Shadows;
using sc::ShadowsInfo;
constexpr Row kShadowsInfoNew = JSB_NEW_ANY(ShadowsInfo);
constexpr Row kShadowsInfoRows[] = {
    JSB_PROPERTY(_enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::storeEnabled),
    JSB_PROPERTY(_type, &ShadowsInfo::getType, &ShadowsInfo::storeType),
    JSB_PROPERTY(_resource, &ShadowsInfo::getResource, &ShadowsInfo::setResource),
    JSB_PROPERTY(_maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::storeMaxReceived),
    JSB_PROPERTY(_distance, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::storeDistance),
    JSB_PROPERTY(_planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::storePlaneBias),
    SCENE_VIEW_PROPERTY(_size, Default, &ShadowsInfo::getSize, &ShadowsInfo::storeSize),
    SCENE_VIEW_PROPERTY(_normal, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::storeNormal),
    SCENE_VIEW_PROPERTY(_shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::storeShadowColor),
    JSB_PROPERTY(enabled, &ShadowsInfo::isEnabled, &ShadowsInfo::setEnabled),
    JSB_PROPERTY(type, &ShadowsInfo::getType, &ShadowsInfo::setType),
    SCENE_VIEW_PROPERTY(shadowColor, Default, &ShadowsInfo::getShadowColor, &ShadowsInfo::setShadowColor),
    SCENE_VIEW_PROPERTY(planeDirection, Default, &ShadowsInfo::getPlaneDirection, &ShadowsInfo::setPlaneDirection),
    JSB_PROPERTY(planeHeight, &ShadowsInfo::getPlaneHeight, &ShadowsInfo::setPlaneHeight),
    JSB_PROPERTY(planeBias, &ShadowsInfo::getPlaneBias, &ShadowsInfo::setPlaneBias),
    JSB_PROPERTY(maxReceived, &ShadowsInfo::getMaxReceived, &ShadowsInfo::setMaxReceived),
    JSB_PROPERTY(shadowMapSize, &ShadowsInfo::getShadowMapSize, &ShadowsInfo::setShadowMapSize),
    JSB_METHOD(setPlaneFromNode, &ShadowsInfo::setPlaneFromNode),
    JSB_METHOD(activate, &ShadowsInfo::activate),
};
constexpr Row kShadowsNew = JSB_NEW_ANY(Shadows);
constexpr Row kShadowsRows[] = {
    JSB_PROPERTY(enabled, &Shadows::isEnabled, &Shadows::setEnabled),
    JSB_PROPERTY(type, &Shadows::getType, &Shadows::setType),
    SCENE_VIEW_PROPERTY(normal, Default, &Shadows::getNormal, &Shadows::setNormal),
    JSB_PROPERTY(distance, &Shadows::getDistance, &Shadows::setDistance),
    JSB_PROPERTY(planeBias, &Shadows::getPlaneBias, &Shadows::setPlaneBias),
    SCENE_VIEW_PROPERTY(shadowColor, Default, &Shadows::getShadowColor, &Shadows::setShadowColor),
    JSB_PROPERTY(maxReceived, &Shadows::getMaxReceived, &Shadows::setMaxReceived),
    SCENE_VIEW_PROPERTY(size, Default, &Shadows::getSize, &Shadows::setSize),
    JSB_PROPERTY(shadowMapDirty, &Shadows::isShadowMapDirty, &Shadows::setShadowMapDirty),
    SCENE_VIEW_GETTER(matLight, &Shadows::getMatLight),
    JSB_GETTER(material, &Shadows::getMaterial),
    JSB_GETTER(instancingMaterial, &Shadows::getInstancingMaterial),
    JSB_CUSTOM(Method, "initialize", (&initializeFromInfo<sc::Shadows, sc::ShadowsInfo, &readShadowsInfo>)),
    JSB_METHOD(destroy, &Shadows::destroy),
    JSB_METHOD(getPlanarShader, &Shadows::getPlanarShader),
    JSB_METHOD(getPlanarInstanceShader, &Shadows::getPlanarInstanceShader),
    JSB_METHOD(activate, &Shadows::activate),
    JSB_CUSTOM(Method, "getShadowColor4f", &shadowColor4f),
    JSB_METHOD(setShadowMapSize, &Shadows::setShadowMapSize),
    JSB_METHOD(getShadowMapSize, &Shadows::getShadowMapSize),
};

using sc::Skybox;
using sc::SkyboxInfo;
constexpr Row kSkyboxInfoNew = JSB_NEW_ANY(SkyboxInfo);
constexpr Row kSetMaterialPropertyForms[] = {
    JSB_FORM(3, &SkyboxInfo::setMaterialProperty),
    JSB_FORM_ON(2, &setMaterialPropertyAllPasses),
};
constexpr Row kSkyboxInfoRows[] = {
    JSB_PROPERTY_ON(_envmapHDR, &storedEnvmapHDR, &keepEnvmapHDR),
    JSB_PROPERTY_ON(_envmapLDR, &storedEnvmapLDR, &keepEnvmapLDR),
    JSB_PROPERTY_ON(_diffuseMapHDR, &storedDiffuseMapHDR, &keepDiffuseMapHDR),
    JSB_PROPERTY_ON(_diffuseMapLDR, &storedDiffuseMapLDR, &keepDiffuseMapLDR),
    JSB_PROPERTY_ON(_reflectionHDR, &storedReflectionHDR, &keepReflectionHDR),
    JSB_PROPERTY_ON(_reflectionLDR, &storedReflectionLDR, &keepReflectionLDR),
    JSB_PROPERTY(_enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::storeEnabled),
    JSB_PROPERTY(_useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::storeUseHDR),
    JSB_PROPERTY(_envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::storeEnvLightingType),
    JSB_PROPERTY_ON(_editableMaterial, &storedEditableMaterial, &keepEditableMaterial),
    JSB_PROPERTY(_rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::storeRotationAngle),
    JSB_PROPERTY(_resource, &SkyboxInfo::getResource, &SkyboxInfo::setResource),
    JSB_PROPERTY(_envmap, &SkyboxInfo::getEnvmapHDR, &SkyboxInfo::storeEnvmapHDR),
    JSB_PROPERTY(applyDiffuseMap, &SkyboxInfo::isApplyDiffuseMap, &SkyboxInfo::setApplyDiffuseMap),
    JSB_PROPERTY(enabled, &SkyboxInfo::isEnabled, &SkyboxInfo::setEnabled),
    JSB_PROPERTY(useIBL, &SkyboxInfo::isUseIBL, &SkyboxInfo::setUseIBL),
    JSB_PROPERTY(useHDR, &SkyboxInfo::getUseHDR, &SkyboxInfo::setUseHDR),
    JSB_PROPERTY(envmap, &SkyboxInfo::getEnvmap, &SkyboxInfo::setEnvmap),
    JSB_PROPERTY(diffuseMap, &SkyboxInfo::getDiffuseMap, &SkyboxInfo::setDiffuseMap),
    JSB_PROPERTY(reflectionMap, &SkyboxInfo::getReflectionMap, &SkyboxInfo::setReflectionMap),
    JSB_PROPERTY(skyboxMaterial, &SkyboxInfo::getSkyboxMaterial, &SkyboxInfo::setSkyboxMaterial),
    JSB_PROPERTY(rotationAngle, &SkyboxInfo::getRotationAngle, &SkyboxInfo::setRotationAngle),
    JSB_PROPERTY(envLightingType, &SkyboxInfo::getEnvLightingType, &SkyboxInfo::setEnvLightingType),
    JSB_OVERLOADS(setMaterialProperty, kSetMaterialPropertyForms),
    JSB_METHOD(updateEnvMap, &SkyboxInfo::updateEnvMap),
    JSB_METHOD(activate, &SkyboxInfo::activate),
};
constexpr Row kSkyboxNew = JSB_NEW_ANY(Skybox);
constexpr Row kSkyboxRows[] = {
    JSB_GETTER(model, &Skybox::getModel),
    JSB_PROPERTY(enabled, &Skybox::isEnabled, &Skybox::setEnabled),
    JSB_PROPERTY(useHDR, &Skybox::isUseHDR, &Skybox::setUseHDR),
    JSB_PROPERTY(useIBL, &Skybox::isUseIBL, &Skybox::setUseIBL),
    JSB_PROPERTY(useDiffuseMap, &Skybox::isUseDiffuseMap, &Skybox::setUseDiffuseMap),
    JSB_GETTER(isRGBE, &Skybox::isRGBE),
    JSB_PROPERTY(envmap, &Skybox::getEnvmap, &Skybox::setEnvmap),
    JSB_PROPERTY(diffuseMap, &Skybox::getDiffuseMap, &Skybox::setDiffuseMap),
    JSB_CUSTOM(Method, "initialize", (&initializeFromInfo<sc::Skybox, sc::SkyboxInfo, &readSkyboxInfo>)),
    JSB_METHOD(setEnvMaps, &Skybox::setEnvMaps),
    JSB_METHOD(setDiffuseMaps, &Skybox::setDiffuseMaps),
    JSB_METHOD(setReflectionMaps, &Skybox::setReflectionMaps),
    JSB_METHOD(activate, &Skybox::activate),
    JSB_METHOD(isUsingConvolutionMap, &Skybox::isUsingConvolutionMap),
    JSB_METHOD(setSkyboxMaterial, &Skybox::setSkyboxMaterial),
    JSB_METHOD(getSkyboxMaterial, &Skybox::getSkyboxMaterial),
    JSB_METHOD(setRotationAngle, &Skybox::setRotationAngle),
    JSB_METHOD(getRotationAngle, &Skybox::getRotationAngle),
    JSB_METHOD(getReflectionMap, &Skybox::getReflectionMap),
};

using sc::SkinInfo;
constexpr Row kSkinInfoNew = JSB_NEW_ANY(SkinInfo);
constexpr Row kSkinInfoRows[] = {
    JSB_PROPERTY(_enabled, &SkinInfo::isEnabled, &SkinInfo::storeEnabled),
    JSB_PROPERTY(_resource, &SkinInfo::getResource, &SkinInfo::setResource),
    JSB_PROPERTY(_blurRadius, &SkinInfo::getBlurRadius, &SkinInfo::storeBlurRadius),
    JSB_PROPERTY(_sssIntensity, &SkinInfo::getSSSIntensity, &SkinInfo::storeSSSIntensity),
    JSB_METHOD(setEnabled, &SkinInfo::setEnabled),
    JSB_METHOD(isEnabled, &SkinInfo::isEnabled),
    JSB_METHOD(setBlurRadius, &SkinInfo::setBlurRadius),
    JSB_METHOD(getBlurRadius, &SkinInfo::getBlurRadius),
    JSB_METHOD(setSSSIntensity, &SkinInfo::setSSSIntensity),
    JSB_METHOD(getSSSIntensity, &SkinInfo::getSSSIntensity),
    JSB_METHOD(activate, &SkinInfo::activate),
};
constexpr Row kSkinNew = JSB_NEW_ANY(sc::Skin);
constexpr Row kSkinRows[] = {
    JSB_ACCESSOR(enabled, &sc::Skin::enabled),
    JSB_ACCESSOR(blurRadius, &sc::Skin::blurRadius),
    JSB_ACCESSOR(sssIntensity, &sc::Skin::sssIntensity),
    JSB_METHOD_ON(initialize, &initSkin),
};

using sc::PostSettingsInfo;
constexpr Row kPostSettingsInfoNew = JSB_NEW_ANY(PostSettingsInfo);
constexpr Row kPostSettingsInfoRows[] = {
    JSB_PROPERTY(_resource, &PostSettingsInfo::getResource, &PostSettingsInfo::setResource),
    JSB_PROPERTY(_toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::storeToneMappingType),
    JSB_PROPERTY(toneMappingType, &PostSettingsInfo::getToneMappingType, &PostSettingsInfo::setToneMappingType),
    JSB_METHOD(activate, &PostSettingsInfo::activate),
};
constexpr Row kPostSettingsNew = JSB_NEW_ANY(sc::PostSettings);
constexpr Row kPostSettingsRows[] = {
    JSB_PROPERTY(toneMappingType, &sc::PostSettings::getToneMappingType, &sc::PostSettings::setToneMappingType),
    JSB_METHOD(activate, &sc::PostSettings::activate),
    JSB_METHOD_ON(initialize, &initPostSettings),
};

using sc::DirectionalLight;
constexpr Row kDirectionalLightNew = JSB_NEW_ANY(DirectionalLight);
constexpr Row kDirectionalLightRows[] = {
    SCENE_VIEW_PROPERTY(direction, V3, &DirectionalLight::getDirection, &DirectionalLight::setDirection),
    JSB_PROPERTY(illuminance, &DirectionalLight::getIlluminance, &DirectionalLight::setIlluminance),
    JSB_PROPERTY(illuminanceHDR, &DirectionalLight::getIlluminanceHDR, &DirectionalLight::setIlluminanceHDR),
    JSB_PROPERTY(illuminanceLDR, &DirectionalLight::getIlluminanceLDR, &DirectionalLight::setIlluminanceLDR),
    JSB_PROPERTY(shadowEnabled, &DirectionalLight::isShadowEnabled, &DirectionalLight::setShadowEnabled),
    JSB_PROPERTY(shadowPcf, &DirectionalLight::getShadowPcf, &DirectionalLight::setShadowPcf),
    JSB_PROPERTY(shadowBias, &DirectionalLight::getShadowBias, &DirectionalLight::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &DirectionalLight::getShadowNormalBias, &DirectionalLight::setShadowNormalBias),
    JSB_PROPERTY(shadowSaturation, &DirectionalLight::getShadowSaturation, &DirectionalLight::setShadowSaturation),
    JSB_PROPERTY(shadowDistance, &DirectionalLight::getShadowDistance, &DirectionalLight::setShadowDistance),
    JSB_PROPERTY(shadowInvisibleOcclusionRange, &DirectionalLight::getShadowInvisibleOcclusionRange,
                 &DirectionalLight::setShadowInvisibleOcclusionRange),
    JSB_PROPERTY(shadowFixedArea, &DirectionalLight::isShadowFixedArea, &DirectionalLight::setShadowFixedArea),
    JSB_PROPERTY(shadowNear, &DirectionalLight::getShadowNear, &DirectionalLight::setShadowNear),
    JSB_PROPERTY(shadowFar, &DirectionalLight::getShadowFar, &DirectionalLight::setShadowFar),
    JSB_PROPERTY(shadowOrthoSize, &DirectionalLight::getShadowOrthoSize, &DirectionalLight::setShadowOrthoSize),
    JSB_PROPERTY(csmLevel, &DirectionalLight::getCSMLevel, &DirectionalLight::setCSMLevel),
    JSB_PROPERTY(csmNeedUpdate, &DirectionalLight::getCSMNeedUpdate, &DirectionalLight::setCSMNeedUpdate),
    JSB_PROPERTY(csmLayerLambda, &DirectionalLight::getCSMLayerLambda, &DirectionalLight::setCSMLayerLambda),
    JSB_PROPERTY(csmOptimizationMode, &DirectionalLight::getCSMOptimizationMode,
                 &DirectionalLight::setCSMOptimizationMode),
    JSB_PROPERTY(csmLayersTransition, &DirectionalLight::getCSMLayersTransition,
                 &DirectionalLight::setCSMLayersTransition),
    JSB_PROPERTY(csmTransitionRange, &DirectionalLight::getCSMTransitionRange,
                 &DirectionalLight::setCSMTransitionRange),
    JSB_METHOD(activate, &DirectionalLight::activate),
};

using sc::SpotLight;
constexpr Row kSpotLightNew = JSB_NEW_ANY(SpotLight);
constexpr Row kSpotLightRows[] = {
    SCENE_VIEW_GETTER(position, &SpotLight::getPosition),
    JSB_PROPERTY(range, &SpotLight::getRange, &SpotLight::setRange),
    JSB_PROPERTY(luminance, &SpotLight::getLuminance, &SpotLight::setLuminance),
    JSB_PROPERTY(luminanceHDR, &SpotLight::getLuminanceHDR, &SpotLight::setLuminanceHDR),
    JSB_PROPERTY(luminanceLDR, &SpotLight::getLuminanceLDR, &SpotLight::setLuminanceLDR),
    SCENE_VIEW_GETTER(direction, &SpotLight::getDirection),
    JSB_PROPERTY(spotAngle, &SpotLight::getSpotAngle, &SpotLight::setSpotAngle),
    JSB_GETTER(angle, &SpotLight::getAngle),
    JSB_GETTER(aabb, &SpotLight::getAABB),
    JSB_PROPERTY(frustum, &SpotLight::getFrustum, &SpotLight::setFrustum),
    JSB_PROPERTY(shadowEnabled, &SpotLight::isShadowEnabled, &SpotLight::setShadowEnabled),
    JSB_PROPERTY(shadowPcf, &SpotLight::getShadowPcf, &SpotLight::setShadowPcf),
    JSB_PROPERTY(shadowBias, &SpotLight::getShadowBias, &SpotLight::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &SpotLight::getShadowNormalBias, &SpotLight::setShadowNormalBias),
    JSB_PROPERTY(size, &SpotLight::getSize, &SpotLight::setSize),
    JSB_PROPERTY(angleAttenuationStrength, &SpotLight::getAngleAttenuationStrength,
                 &SpotLight::setAngleAttenuationStrength),
};

using sc::PointLight;
using sc::SphereLight;
// The sphere light is a point light natively but not in script: the point light's members, bound on it.
template <auto Get, typename Tag>
bool sphereGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *self = thisOf<SphereLight>(s, r, Half::Main, &ok);
    if (!self) return ok;
    return storeResult<Tag>(s, r, Half::Main, (static_cast<PointLight *>(self)->*Get)());
}
template <auto Set, typename Tag>
bool sphereSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *self = thisOf<SphereLight>(s, r, Half::Setter, &ok);
    if (!self) return ok;
    using P = std::remove_cvref_t<typename Sig<decltype(Set)>::template Params<std::tuple>>;
    std::remove_cvref_t<std::tuple_element_t<0, P>> value{};
    if (!convertOne<ConvOf<Tag, decltype(value)>>(s, s.args()[0], value)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    (static_cast<PointLight *>(self)->*Set)(value);
    return true;
}
template <auto Get, auto Set, typename Tag = Default>
constexpr Row sphereProperty(const char *name, int line) {
    return Row{.kind = RowKind::Accessor,
               .name = name,
               .line = line,
               .body = &sphereGet<Get, Tag>,
               .setBody = &sphereSet<Set, Tag>};
}
bool spherePositionView(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *self = thisOf<SphereLight>(s, r, Half::Main, &ok);
    if (!self) return ok;
    if (!wrap<qz::Vec3>(const_cast<qz::Vec3 *>(&self->getPosition()), s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}
constexpr Row sphereViewPosition(Row row) {
    row.body = &spherePositionView;
    return row;
}

constexpr Row kSphereLightNew = JSB_NEW_ANY(SphereLight);
constexpr Row kSphereLightRows[] = {
    sphereViewPosition(sphereProperty<&PointLight::getPosition, &PointLight::setPosition, V3>("position", __LINE__)),
    JSB_PROPERTY(size, &SphereLight::getSize, &SphereLight::setSize),
    sphereProperty<&PointLight::getRange, &PointLight::setRange>("range", __LINE__),
    sphereProperty<&PointLight::getLuminance, &PointLight::setLuminance>("luminance", __LINE__),
    sphereProperty<&PointLight::getLuminanceHDR, &PointLight::setLuminanceHDR>("luminanceHDR", __LINE__),
    sphereProperty<&PointLight::getLuminanceLDR, &PointLight::setLuminanceLDR>("luminanceLDR", __LINE__),
    JSB_CUSTOM_ACCESSOR("aabb", &lightBox<SphereLight>, nullptr),
};

constexpr Row kPointLightNew = JSB_NEW_ANY(PointLight);
constexpr Row kPointLightRows[] = {
    SCENE_VIEW_PROPERTY(position, V3, &PointLight::getPosition, &PointLight::setPosition),
    JSB_PROPERTY(range, &PointLight::getRange, &PointLight::setRange),
    JSB_PROPERTY(luminance, &PointLight::getLuminance, &PointLight::setLuminance),
    JSB_PROPERTY(luminanceHDR, &PointLight::getLuminanceHDR, &PointLight::setLuminanceHDR),
    JSB_PROPERTY(luminanceLDR, &PointLight::getLuminanceLDR, &PointLight::setLuminanceLDR),
    JSB_CUSTOM_ACCESSOR("aabb", &lightBox<PointLight>, nullptr),
};

using sc::RangedDirectionalLight;
constexpr Row kRangedDirectionalLightNew = JSB_NEW_ANY(RangedDirectionalLight);
constexpr Row kRangedDirectionalLightRows[] = {
    JSB_PROPERTY(illuminance, &RangedDirectionalLight::getIlluminance, &RangedDirectionalLight::setIlluminance),
    JSB_PROPERTY(illuminanceHDR, &RangedDirectionalLight::getIlluminanceHDR,
                 &RangedDirectionalLight::setIlluminanceHDR),
    JSB_PROPERTY(illuminanceLDR, &RangedDirectionalLight::getIlluminanceLDR,
                 &RangedDirectionalLight::setIlluminanceLDR),
    SCENE_VIEW_METHOD(getDirection, &RangedDirectionalLight::getDirection),
    SCENE_VIEW_METHOD(getPosition, &RangedDirectionalLight::getPosition),
    SCENE_VIEW_METHOD(getScale, &RangedDirectionalLight::getScale),
    SCENE_VIEW_METHOD(getRight, &RangedDirectionalLight::getRight),
};

// ---- models and sub-models ---------------------------------------------------------------------------------------

using sc::Model;
using sc::SubModel;

// An accessor whose setter converts under a tag of its own (a pointer the native object keeps without a reference,
// whose script object the this-object then keeps alive).
template <typename SetTag, typename G, typename P>
constexpr Row propertySettingAs(const char *name, int line, const G *get, const P *set) {
    Row row = getter(name, line, get);
    row.setBody = &propertySetBody<P, SetTag>;
    row.setTarget = set;
    return row;
}
#define SCENE_PROPERTY_SETTING_AS(name, SetTag, get, set) \
    propertySettingAs<SetTag>(#name, __LINE__, &constant<get>, &constant<set>)
#define SCENE_SIGNED_PROPERTY(name, get, set) \
    ::jsb::kit::property<As<int32_t>>(#name, __LINE__, &constant<get>, &constant<set>)

using KeptScene = Remembered<RenderScene *>;
using KeptOwner = Remembered<Model *>;
using PassesSecond = Args<Default, SharedPasses>;

constexpr Row kModelNew = JSB_NEW_ANY(Model);
constexpr Row kModelRows[] = {
    SCENE_PROPERTY_SETTING_AS(scene, KeptScene, &Model::getScene, &Model::setScene),
    JSB_GETTER(_subModels, &Model::getSubModels),
    JSB_GETTER(subModels, &Model::getSubModels),
    JSB_GETTER(inited, &Model::isInited),
    JSB_PROPERTY(_localDataUpdated, &Model::isLocalDataUpdated, &Model::setLocalDataUpdated),
    JSB_PROPERTY(_worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    JSB_PROPERTY(worldBounds, &Model::getWorldBounds, &Model::setWorldBounds),
    JSB_PROPERTY(_modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    JSB_PROPERTY(modelBounds, &Model::getModelBounds, &Model::setModelBounds),
    JSB_PROPERTY(worldBoundBuffer, &Model::getWorldBoundBuffer, &Model::setWorldBoundBuffer),
    JSB_PROPERTY(localBuffer, &Model::getLocalBuffer, &Model::setLocalBuffer),
    JSB_GETTER(updateStamp, &Model::getUpdateStamp),
    JSB_PROPERTY(receiveShadow, &Model::isReceiveShadow, &Model::setReceiveShadow),
    JSB_PROPERTY(castShadow, &Model::isCastShadow, &Model::setCastShadow),
    JSB_PROPERTY(shadowBias, &Model::getShadowBias, &Model::setShadowBias),
    JSB_PROPERTY(shadowNormalBias, &Model::getShadowNormalBias, &Model::setShadowNormalBias),
    JSB_PROPERTY(node, &Model::getNode, &Model::setNode),
    JSB_PROPERTY(transform, &Model::getTransform, &Model::setTransform),
    SCENE_SIGNED_PROPERTY(visFlags, &Model::getVisFlags, &Model::setVisFlags),
    JSB_PROPERTY(enabled, &Model::isEnabled, &Model::setEnabled),
    SCENE_SIGNED_PROPERTY(type, &Model::getType, &Model::setType),
    JSB_PROPERTY(isDynamicBatching, &Model::isDynamicBatching, &Model::setDynamicBatching),
    JSB_PROPERTY(priority, &Model::getPriority, &Model::setPriority),
    JSB_PROPERTY(tetrahedronIndex, &Model::getTetrahedronIndex, &Model::setTetrahedronIndex),
    JSB_PROPERTY(useLightProbe, &Model::isUseLightProbe, &Model::setUseLightProbe),
    JSB_PROPERTY(bakeToReflectionProbe, &Model::isBakeToReflectionProbe, &Model::setBakeToReflectionProbe),
    SCENE_SIGNED_PROPERTY(reflectionProbeType, &Model::getReflectionProbeType, &Model::setReflectionProbeType),
    JSB_PROPERTY(receiveDirLight, &Model::isReceiveDirLight, &Model::setReceiveDirLight),
    JSB_PROPERTY(reflectionProbeId, &Model::getReflectionProbeId, &Model::setReflectionProbeId),
    JSB_PROPERTY(reflectionProbeBlendId, &Model::getReflectionProbeBlendId, &Model::setReflectionProbeBlendId),
    JSB_PROPERTY(reflectionProbeBlendWeight, &Model::getReflectionProbeBlendWeight,
                 &Model::setReflectionProbeBlendWeight),
    JSB_METHOD(destroy, &Model::destroy),
    JSB_METHOD(initSubModel, &Model::initSubModel),
    JSB_METHOD(getMacroPatches, &Model::getMacroPatches),
    JSB_METHOD(setSubModelMaterial, &Model::setSubModelMaterial),
    JSB_METHOD(_updateInstancedAttributes, &Model::_updateInstancedAttributes),
    JSB_METHOD(updateTransform, &Model::updateTransform),
    JSB_METHOD(updateUBOs, &Model::updateUBOs),
    JSB_METHOD(_updateLocalDescriptors, &Model::_updateLocalDescriptors),
    JSB_METHOD(_updateLocalSHDescriptors, &Model::_updateLocalSHDescriptors),
    JSB_METHOD(_updateWorldBoundDescriptors, &Model::_updateWorldBoundDescriptors),
    JSB_METHOD(createBoundingShape, &Model::createBoundingShape),
    JSB_METHOD(initialize, &Model::initialize),
    JSB_METHOD(initLightingmap, &Model::initLightingmap),
    JSB_METHOD(_initLocalDescriptors, &Model::_initLocalDescriptors),
    JSB_METHOD(_initLocalSHDescriptors, &Model::_initLocalSHDescriptors),
    JSB_METHOD(initWorldBoundDescriptors, &Model::initWorldBoundDescriptors),
    JSB_METHOD(onGlobalPipelineStateChanged, &Model::onGlobalPipelineStateChanged),
    JSB_METHOD(onMacroPatchesStateChanged, &Model::onMacroPatchesStateChanged),
    JSB_METHOD(onGeometryChanged, &Model::onGeometryChanged),
    JSB_METHOD(setSubModelMesh, &Model::setSubModelMesh),
    JSB_METHOD(setInstancedAttribute, &Model::setInstancedAttribute),
    JSB_METHOD(updateWorldBound, &Model::updateWorldBound),
    JSB_METHOD(updateWorldBoundsForJSSkinningModel, &Model::updateWorldBoundsForJSSkinningModel),
    JSB_METHOD(updateWorldBoundsForJSBakedSkinningModel, &Model::updateWorldBoundsForJSBakedSkinningModel),
    JSB_METHOD(updateLightingmap, &Model::updateLightingmap),
    JSB_METHOD(clearSHUBOs, &Model::clearSHUBOs),
    JSB_METHOD(updateSHUBOs, &Model::updateSHUBOs),
    JSB_METHOD(updateWorldBoundUBOs, &Model::updateWorldBoundUBOs),
    JSB_METHOD(updateLocalShadowBias, &Model::updateLocalShadowBias),
    JSB_METHOD(updateReflectionProbeCubemap, &Model::updateReflectionProbeCubemap),
    JSB_METHOD(updateReflectionProbePlanarMap, &Model::updateReflectionProbePlanarMap),
    JSB_METHOD(updateReflectionProbeId, &Model::updateReflectionProbeId),
    JSB_METHOD(updateReflectionProbeDataMap, &Model::updateReflectionProbeDataMap),
    JSB_METHOD(updateReflectionProbeBlendCubemap, &Model::updateReflectionProbeBlendCubemap),
    JSB_METHOD_WITH(attachToScene, Default, Args<KeptScene>, &Model::attachToScene),
    JSB_METHOD(detachFromScene, &Model::detachFromScene),
    JSB_METHOD(setLocalSHBuffer, &Model::setLocalSHBuffer),
    JSB_METHOD(setBounds, &Model::setBounds),
    JSB_METHOD(showTetrahedron, &Model::showTetrahedron),
    JSB_METHOD(getLocalSHBuffer, &Model::getLocalSHBuffer),
    JSB_METHOD(getLocalSHData, &Model::getLocalSHData),
    JSB_METHOD(invalidateLocalData, &Model::invalidateLocalData),
    JSB_METHOD(setCalledFromJS, &Model::setCalledFromJS),
    JSB_METHOD(isModelImplementedInJS, &Model::isModelImplementedInJS),
};

constexpr Row kInstancedAttributeBlockNew = JSB_NEW_ANY(sc::IInstancedAttributeBlock);

// The owner is kept by plain pointer: the sub-model's script object keeps the owner's alive.
constexpr Row kSubModelNew = JSB_NEW_ANY(SubModel);
constexpr Row kSubModelRows[] = {
    ::jsb::kit::property<SharedPasses>("passes", __LINE__, &constant<&SubModel::getPasses>,
                                       &constant<&SubModel::setPasses>),
    JSB_PROPERTY(shaders, &SubModel::getShaders, &SubModel::setShaders),
    JSB_PROPERTY(subMesh, &SubModel::getSubMesh, &SubModel::setSubMesh),
    SCENE_SIGNED_PROPERTY(priority, &SubModel::getPriority, &SubModel::setPriority),
    JSB_PROPERTY(inputAssembler, &SubModel::getInputAssembler, &SubModel::setInputAssembler),
    JSB_PROPERTY(descriptorSet, &SubModel::getDescriptorSet, &SubModel::setDescriptorSet),
    JSB_GETTER(patches, &SubModel::getPatches),
    JSB_METHOD(update, &SubModel::update),
    JSB_METHOD(getShader, &SubModel::getShader),
    JSB_METHOD(getPass, &SubModel::getPass),
    JSB_METHOD(setWorldBoundDescriptorSet, &SubModel::setWorldBoundDescriptorSet),
    JSB_METHOD_WITH(setOwner, Default, Args<KeptOwner>, &SubModel::setOwner),
    JSB_METHOD(setInstancedAttribute, &SubModel::setInstancedAttribute),
    JSB_METHOD(getWorldBoundDescriptorSet, &SubModel::getWorldBoundDescriptorSet),
    JSB_METHOD(getOwner, &SubModel::getOwner),
    JSB_METHOD_AS(getId, As<uint32_t>, &SubModel::getId),
    JSB_METHOD_WITH(initialize, Default, PassesSecond, &SubModel::initialize),
    JSB_METHOD(destroy, &SubModel::destroy),
    JSB_METHOD(onPipelineStateChanged, &SubModel::onPipelineStateChanged),
    JSB_METHOD(onMacroPatchesStateChanged, &SubModel::onMacroPatchesStateChanged),
    JSB_METHOD(onGeometryChanged, &SubModel::onGeometryChanged),
    JSB_METHOD_AS(getReflectionProbeType, As<int32_t>, &SubModel::getReflectionProbeType),
    JSB_METHOD(setReflectionProbeType, &SubModel::setReflectionProbeType),
};

#undef SCENE_PROPERTY_SETTING_AS
#undef SCENE_SIGNED_PROPERTY

constexpr Row kRaycastResultNew = JSB_NEW_ANY(sc::IRaycastResult);
constexpr Row kRenderSceneInfoNew = JSB_NEW_ANY(sc::IRenderSceneInfo);

// The models and the octree join with their kinds.
constexpr Row kRenderSceneNew = JSB_NEW_ANY(RenderScene);
constexpr Row kRenderSceneRows[] = {
    JSB_GETTER(name, &RenderScene::getName),
    JSB_GETTER(cameras, &RenderScene::getCameras),
    JSB_GETTER(sphereLights, &RenderScene::getSphereLights),
    JSB_GETTER(spotLights, &RenderScene::getSpotLights),
    JSB_GETTER(pointLights, &RenderScene::getPointLights),
    JSB_GETTER(rangedDirLights, &RenderScene::getRangedDirLights),
    JSB_GETTER(lodGroups, &RenderScene::getLODGroups),
    JSB_GETTER(models, &RenderScene::getModels),
    JSB_METHOD(initialize, &RenderScene::initialize),
    JSB_METHOD(update, &RenderScene::update),
    JSB_METHOD(destroy, &RenderScene::destroy),
    JSB_METHOD(activate, &RenderScene::activate),
    JSB_METHOD(addCamera, &RenderScene::addCamera),
    JSB_METHOD(removeCamera, &RenderScene::removeCamera),
    JSB_METHOD(removeCameras, &RenderScene::removeCameras),
    JSB_METHOD(addLODGroup, &RenderScene::addLODGroup),
    JSB_METHOD(removeLODGroup, &RenderScene::removeLODGroup),
    JSB_METHOD(isCulledByLod, &RenderScene::isCulledByLod),
    JSB_METHOD(unsetMainLight, &RenderScene::unsetMainLight),
    JSB_METHOD(addDirectionalLight, &RenderScene::addDirectionalLight),
    JSB_METHOD(removeDirectionalLight, &RenderScene::removeDirectionalLight),
    JSB_METHOD(addSphereLight, &RenderScene::addSphereLight),
    JSB_METHOD(removeSphereLight, &RenderScene::removeSphereLight),
    JSB_METHOD(removeSphereLights, &RenderScene::removeSphereLights),
    JSB_METHOD(addSpotLight, &RenderScene::addSpotLight),
    JSB_METHOD(removeSpotLight, &RenderScene::removeSpotLight),
    JSB_METHOD(removeSpotLights, &RenderScene::removeSpotLights),
    JSB_METHOD(addPointLight, &RenderScene::addPointLight),
    JSB_METHOD(removePointLight, &RenderScene::removePointLight),
    JSB_METHOD(removePointLights, &RenderScene::removePointLights),
    JSB_METHOD(addRangedDirLight, &RenderScene::addRangedDirLight),
    JSB_METHOD(removeRangedDirLight, &RenderScene::removeRangedDirLight),
    JSB_METHOD(removeRangedDirLights, &RenderScene::removeRangedDirLights),
    JSB_METHOD(addModel, &RenderScene::addModel),
    JSB_METHOD(removeModel, &RenderScene::removeModel),
    JSB_METHOD(removeModels, &RenderScene::removeModels),
    JSB_METHOD(onGlobalPipelineStateChanged, &RenderScene::onGlobalPipelineStateChanged),
    JSB_METHOD(getMainLight, &RenderScene::getMainLight),
    JSB_METHOD(setMainLight, &RenderScene::setMainLight),
    JSB_METHOD(generateModelId, &RenderScene::generateModelId),
    JSB_METHOD(getOctree, &RenderScene::getOctree),
    JSB_METHOD(updateOctree, &RenderScene::updateOctree),
};

constexpr Row kRenderWindowInfoNew = JSB_NEW_ANY(sc::IRenderWindowInfo);

constexpr Row kRenderWindowNew = JSB_NEW_ANY(RenderWindow);
constexpr Row kRenderWindowRows[] = {
    JSB_GETTER(width, &RenderWindow::getWidth),
    JSB_GETTER(height, &RenderWindow::getHeight),
    JSB_GETTER(framebuffer, &RenderWindow::getFramebuffer),
    JSB_GETTER(cameras, &RenderWindow::getCameras),
    JSB_GETTER(swapchain, &RenderWindow::getSwapchain),
    JSB_GETTER(renderWindowId, &RenderWindow::getRenderWindowId),
    JSB_GETTER(colorName, &RenderWindow::getColorName),
    JSB_GETTER(depthStencilName, &RenderWindow::getDepthStencilName),
    JSB_METHOD(initialize, &RenderWindow::initialize),
    JSB_METHOD(destroy, &RenderWindow::destroy),
    JSB_METHOD(resize, &RenderWindow::resize),
    JSB_METHOD(extractRenderCameras, &RenderWindow::extractRenderCameras),
    JSB_METHOD(attachCamera, &RenderWindow::attachCamera),
    JSB_METHOD(detachCamera, &RenderWindow::detachCamera),
    JSB_METHOD(clearCameras, &RenderWindow::clearCameras),
    JSB_METHOD(sortCameras, &RenderWindow::sortCameras),
    JSB_METHOD(isRenderWindowResized, &RenderWindow::isRenderWindowResized),
    JSB_METHOD(setRenderWindowResizeHandled, &RenderWindow::setRenderWindowResizeHandled),
};

constexpr Row kCameraInfoNew = JSB_NEW_ANY(sc::ICameraInfo);

// A camera has no geometry renderer of its own: "geometryRenderer" reads undefined. The matrices and the screen
// conversions are the fast paths of the hand-written unit.
bool noGeometryRenderer(Camera * /*camera*/) { return false; }
constexpr Row kCameraNew = JSB_NEW_EXACT(Camera, qz::gfx::Device *);
constexpr Row kCameraUpdateForms[] = {
    JSB_FORM_ON(0, &updateUnforced),
    JSB_FORM(1, &Camera::update),
};
constexpr Row kCameraRows[] = {
    JSB_PROPERTY(iso, &Camera::getIso, &Camera::setIso),
    JSB_GETTER(isoValue, &Camera::getIsoValue),
    JSB_PROPERTY(ec, &Camera::getEc, &Camera::setEc),
    JSB_GETTER(exposure, &Camera::getExposure),
    JSB_PROPERTY(shutter, &Camera::getShutter, &Camera::setShutter),
    JSB_GETTER(shutterValue, &Camera::getShutterValue),
    JSB_GETTER(apertureValue, &Camera::getApertureValue),
    JSB_GETTER(width, &Camera::getWidth),
    JSB_GETTER(height, &Camera::getHeight),
    JSB_GETTER(aspect, &Camera::getAspect),
    JSB_GETTER(scene, &Camera::getScene),
    JSB_GETTER(name, &Camera::getName),
    JSB_PROPERTY(window, &Camera::getWindow, &Camera::setWindow),
    SCENE_VIEW_PROPERTY(forward, V3, &Camera::getForward, &Camera::setForward),
    JSB_PROPERTY(aperture, &Camera::getAperture, &Camera::setAperture),
    SCENE_VIEW_PROPERTY(position, V3, &Camera::getPosition, &Camera::setPosition),
    JSB_PROPERTY(projectionType, &Camera::getProjectionType, &Camera::setProjectionType),
    JSB_PROPERTY(fovAxis, &Camera::getFovAxis, &Camera::setFovAxis),
    JSB_PROPERTY(fov, &Camera::getFov, &Camera::setFov),
    JSB_PROPERTY(nearClip, &Camera::getNearClip, &Camera::setNearClip),
    JSB_PROPERTY(farClip, &Camera::getFarClip, &Camera::setFarClip),
    JSB_CUSTOM_ACCESSOR("viewport", &cameraViewportGet, &cameraViewportSet),
    JSB_PROPERTY(orthoHeight, &Camera::getOrthoHeight, &Camera::setOrthoHeight),
    SCENE_VIEW_PROPERTY(clearColor, Default, &Camera::getClearColor, &Camera::setClearColor),
    JSB_PROPERTY(clearDepth, &Camera::getClearDepth, &Camera::setClearDepth),
    JSB_PROPERTY(clearFlag, &Camera::getClearFlag, &Camera::setClearFlag),
    JSB_PROPERTY(clearStencil, &Camera::getClearStencil, &Camera::setClearStencil),
    JSB_PROPERTY(enabled, &Camera::isEnabled, &Camera::setEnabled),
    JSB_PROPERTY(frustum, &Camera::getFrustum, &Camera::setFrustum),
    JSB_PROPERTY(isWindowSize, &Camera::isWindowSize, &Camera::setWindowSize),
    JSB_PROPERTY(priority, &Camera::getPriority, &Camera::setPriority),
    JSB_PROPERTY(screenScale, &Camera::getScreenScale, &Camera::setScreenScale),
    JSB_PROPERTY(visibility, &Camera::getVisibility, &Camera::setVisibility),
    JSB_PROPERTY(node, &Camera::getNode, &Camera::setNode),
    JSB_GETTER(surfaceTransform, &Camera::getSurfaceTransform),
    ::jsb::kit::getterOn<Ignored>("geometryRenderer", __LINE__, &constant<&noGeometryRenderer>),
    JSB_GETTER(systemWindowId, &Camera::getSystemWindowId),
    JSB_PROPERTY(cameraUsage, &Camera::getCameraUsage, &Camera::setCameraUsage),
    JSB_PROPERTY(trackingType, &Camera::getTrackingType, &Camera::setTrackingType),
    JSB_PROPERTY(cameraType, &Camera::getCameraType, &Camera::setCameraType),
    JSB_GETTER(cameraId, &Camera::getCameraId),
    JSB_METHOD(initialize, &Camera::initialize),
    JSB_METHOD(destroy, &Camera::destroy),
    JSB_METHOD(attachToScene, &Camera::attachToScene),
    JSB_METHOD(detachFromScene, &Camera::detachFromScene),
    JSB_METHOD(resize, &Camera::resize),
    JSB_METHOD(setFixedSize, &Camera::setFixedSize),
    JSB_METHOD_ON(syncCameraEditor, &syncCameraEditorOf),
    JSB_OVERLOADS(update, kCameraUpdateForms),
    JSB_METHOD(changeTargetWindow, &Camera::changeTargetWindow),
    JSB_METHOD_ON(setViewportInOrientedSpace, &setViewportInOrientedRect),
    JSB_METHOD(initGeometryRenderer, &Camera::initGeometryRenderer),
    JSB_METHOD(detachCamera, &Camera::detachCamera),
    JSB_METHOD(isCullingEnabled, &Camera::isCullingEnabled),
    JSB_METHOD(setCullingEnable, &Camera::setCullingEnable),
    JSB_METHOD_WITH(calculateObliqueMat, Default, Args<V4>, &Camera::calculateObliqueMat),
    JSB_METHOD(getClipSpaceMinz, &Camera::getClipSpaceMinz),
    JSB_STATIC(getStandardExposureValue, &Camera::getStandardExposureValue),
    JSB_STATIC(getStandardLightMeterScale, &Camera::getStandardLightMeterScale),
};

using sc::Ambient;
using sc::AmbientInfo;
constexpr Row kAmbientNew = JSB_NEW_ANY(Ambient);
constexpr Row kAmbientRows[] = {
    SCENE_VIEW_PROPERTY(skyColor, V4, &Ambient::getSkyColor, &Ambient::setSkyColor),
    JSB_PROPERTY(skyIllum, &Ambient::getSkyIllum, &Ambient::setSkyIllum),
    SCENE_VIEW_PROPERTY(groundAlbedo, V4, &Ambient::getGroundAlbedo, &Ambient::setGroundAlbedo),
    JSB_PROPERTY(enabled, &Ambient::isEnabled, &Ambient::setEnabled),
    JSB_PROPERTY(mipmapCount, &Ambient::getMipmapCount, &Ambient::setMipmapCount),
    JSB_METHOD_ON(initialize, &initAmbient),
};

constexpr Row kAmbientInfoNew = JSB_NEW_ANY(AmbientInfo);
constexpr Row kAmbientInfoRows[] = {
    JSB_ACCESSOR_AS(_skyColorHDR, V4, &AmbientInfo::skyColorHDR),
    JSB_ACCESSOR(_skyIllumHDR, &AmbientInfo::skyIllumHDR),
    JSB_ACCESSOR_AS(_groundAlbedoHDR, V4, &AmbientInfo::groundAlbedoHDR),
    JSB_ACCESSOR_AS(_skyColorLDR, V4, &AmbientInfo::skyColorLDR),
    JSB_ACCESSOR(_skyIllumLDR, &AmbientInfo::skyIllumLDR),
    JSB_ACCESSOR_AS(_groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR),
    ::jsb::kit::setter<V4>("skyColor", __LINE__, &constant<&AmbientInfo::setSkyColor>),
    JSB_PROPERTY(skyIllum, &AmbientInfo::getSkyIllum, &AmbientInfo::setSkyIllum),
    ::jsb::kit::setter<V4>("groundAlbedo", __LINE__, &constant<&AmbientInfo::setGroundAlbedo>),
    zeroedVectorAccessor<&AmbientInfo::skyColorHDR>(JSB_ACCESSOR_AS(_skyColor, V4, &AmbientInfo::skyColorHDR)),
    JSB_ACCESSOR(_skyIllum, &AmbientInfo::skyIllumHDR),
    zeroedVectorAccessor<&AmbientInfo::groundAlbedoHDR>(
        JSB_ACCESSOR_AS(_groundAlbedo, V4, &AmbientInfo::groundAlbedoHDR)),
    readOnly(JSB_ACCESSOR_AS(skyColorLDR, V4, &AmbientInfo::skyColorLDR)),
    readOnly(JSB_ACCESSOR_AS(groundAlbedoLDR, V4, &AmbientInfo::groundAlbedoLDR)),
    readOnly(JSB_ACCESSOR(skyIllumLDR, &AmbientInfo::skyIllumLDR)),
    JSB_PROPERTY(skyLightingColor, &AmbientInfo::getSkyLightingColor, &AmbientInfo::setSkyLightingColor),
    JSB_PROPERTY(groundLightingColor, &AmbientInfo::getGroundLightingColor, &AmbientInfo::setGroundLightingColor),
    JSB_METHOD(activate, &AmbientInfo::activate),
};

// Reflection probes. The vectors and the colour are views of the probe's fields; the settings given before
// `initialize` are kept for the camera it makes.
using sc::ReflectionProbe;
constexpr Row kReflectionProbeNew = JSB_NEW_EXACT(ReflectionProbe, int32_t);
constexpr Row kReflectionProbeRows[] = {
    JSB_PROPERTY(probeType, &ReflectionProbe::getProbeType, &ReflectionProbe::setProbeType),
    JSB_PROPERTY(resolution, &ReflectionProbe::getResolution, &ReflectionProbe::setResolution),
    JSB_PROPERTY(clearFlag, &ReflectionProbe::getClearFlag, &ReflectionProbe::setClearFlag),
    SCENE_VIEW_PROPERTY(backgroundColor, Default, &ReflectionProbe::getBackgroundColor,
                        &ReflectionProbe::setBackgroundColor),
    JSB_PROPERTY(visibility, &ReflectionProbe::getVisibility, &ReflectionProbe::setVisibility),
    SCENE_VIEW_PROPERTY(size, V3, &ReflectionProbe::getSize, &ReflectionProbe::setSize),
    JSB_GETTER(boundingBox, &ReflectionProbe::getBoundingBox),
    JSB_PROPERTY(previewSphere, &ReflectionProbe::getPreviewSphere, &ReflectionProbe::setPreviewSphere),
    JSB_PROPERTY(previewPlane, &ReflectionProbe::getPreviewPlane, &ReflectionProbe::setPreviewPlane),
    JSB_GETTER(bakedCubeTextures, &ReflectionProbe::getBakedCubeTextures),
    JSB_PROPERTY(cubemap, &ReflectionProbe::getCubemap, &ReflectionProbe::setCubemap),
    JSB_GETTER(node, &ReflectionProbe::getNode),
    JSB_GETTER(realtimePlanarTexture, &ReflectionProbe::getRealtimePlanarTexture),
    JSB_GETTER(camera, &ReflectionProbe::getCamera),
    JSB_METHOD(initialize, &ReflectionProbe::initialize),
    JSB_METHOD(getProbeId, &ReflectionProbe::getProbeId),
    JSB_METHOD(needRender, &ReflectionProbe::needRender),
    JSB_METHOD(setNeedRender, &ReflectionProbe::setNeedRender),
    JSB_METHOD(setCameraNode, &ReflectionProbe::setCameraNode),
    JSB_METHOD(getCameraNode, &ReflectionProbe::getCameraNode),
    JSB_METHOD(updateBoundingBox, &ReflectionProbe::updateBoundingBox),
    JSB_METHOD(syncCameraParams, &ReflectionProbe::syncCameraParams),
    JSB_METHOD(transformReflectionCamera, &ReflectionProbe::transformReflectionCamera),
    JSB_METHOD(renderPlanarReflection, &ReflectionProbe::renderPlanarReflection),
    JSB_METHOD(switchProbeType, &ReflectionProbe::switchProbeType),
    JSB_METHOD(updatePlanarTexture, &ReflectionProbe::updatePlanarTexture),
    JSB_METHOD(destroy, &ReflectionProbe::destroy),
    JSB_METHOD(enable, &ReflectionProbe::enable),
    JSB_METHOD(disable, &ReflectionProbe::disable),
    JSB_METHOD(validate, &ReflectionProbe::validate),
    JSB_METHOD(initBakedTextures, &ReflectionProbe::initBakedTextures),
    JSB_METHOD(captureCubemap, &ReflectionProbe::captureCubemap),
    JSB_METHOD(resetCameraParams, &ReflectionProbe::resetCameraParams),
    JSB_METHOD(updateCameraDir, &ReflectionProbe::updateCameraDir),
    JSB_METHOD_AS(renderArea, OwnedInstance, &ReflectionProbe::renderArea),
    JSB_METHOD(packBackgroundColor, &ReflectionProbe::packBackgroundColor),
    JSB_METHOD(isRGBE, &ReflectionProbe::isRGBE),
    ::jsb::kit::staticMethod<Default, Args<V3, V3>>("reflect", __LINE__, &constant<&ReflectionProbe::reflect>),
};

// ---- material instances ------------------------------------------------------------------------------------------

using qz::MaterialInstance;
using qz::PassInstance;

// The parents of these classes come from the asset unit (Material) and from this unit's pass rows (Pass); either
// is none while it is not registered.
se::Object *materialPrototype() { return jsb::assetsUnit().protoNamed("Material"); }
se::Object *passPrototype();

constexpr Row kMaterialInstanceInfoNew = JSB_NEW_ANY(qz::IMaterialInstanceInfo);
constexpr Row kMaterialInstanceNew = JSB_NEW_EXACT(MaterialInstance, const qz::IMaterialInstanceInfo &);
constexpr Row kRecompileShadersForms[] = {
    JSB_FORM(0, static_cast<void (MaterialInstance::*)(const qz::MacroRecord &)>(&MaterialInstance::recompileShaders)),
    JSB_FORM(1, static_cast<void (MaterialInstance::*)(const qz::MacroRecord &, uint32_t)>(
                    &MaterialInstance::recompileShaders)),
};
constexpr Row kOverridePipelineStatesForms[] = {
    JSB_FORM(0, static_cast<void (MaterialInstance::*)(const qz::IPassStates &)>(
                    &MaterialInstance::overridePipelineStates)),
    JSB_FORM(1, static_cast<void (MaterialInstance::*)(const qz::IPassStates &, uint32_t)>(
                    &MaterialInstance::overridePipelineStates)),
};
constexpr Row kMaterialInstanceRows[] = {
    JSB_OVERLOADS(recompileShaders, kRecompileShadersForms),
    JSB_OVERLOADS(overridePipelineStates, kOverridePipelineStatesForms),
    JSB_METHOD(onPassStateChange, &MaterialInstance::onPassStateChange),
    JSB_METHOD(setRebuildPSOCallback, &MaterialInstance::setRebuildPSOCallback),
};

// A pass instance is made over its parent pass's root: without a parent there is nothing to make it from, and the
// script object is left without native object.
bool newPassInstance(se::CallState &s, const Row &r) {
    if (s.argc() != 2) return countMismatch(s, r, 2);
    sc::Pass *parent = nullptr;
    MaterialInstance *owner = nullptr;
    if (!Conv<sc::Pass *>::from(s.args()[0], parent) || !Conv<MaterialInstance *>::from(s.args()[1], owner) ||
        parent == nullptr) {
        reportArguments(r);
        return false;
    }
    attachMade(s, new PassInstance(parent, owner));
    return true;
}
constexpr Row kPassInstanceNew = JSB_CUSTOM(Constructor, nullptr, &newPassInstance);
constexpr Row kPassInstanceRows[] = {
    JSB_GETTER(parent, &PassInstance::getParent),
};

// ---- the octree ---------------------------------------------------------------------------------------------

// The record's underscore accessors write its own fields; the others also store into the octree it was activated
// on. The octree of the pipeline scene data reaches script as a view (it goes with its pipeline, and its script
// objects lose it then); one made by script is owned by its script object.
using sc::BBox;
using sc::Octree;
using sc::OctreeInfo;
constexpr Row kOctreeInfoNew = JSB_NEW_ANY(OctreeInfo);
constexpr Row kOctreeInfoRows[] = {
    JSB_ACCESSOR(_enabled, &OctreeInfo::_enabled),
    JSB_ACCESSOR_AS(_minPos, V3, &OctreeInfo::_minPos),
    JSB_ACCESSOR_AS(_maxPos, V3, &OctreeInfo::_maxPos),
    JSB_ACCESSOR(_depth, &OctreeInfo::_depth),
    JSB_PROPERTY(enabled, &OctreeInfo::isEnabled, &OctreeInfo::setEnabled),
    SCENE_VIEW_PROPERTY(minPos, V3, &OctreeInfo::getMinPos, &OctreeInfo::setMinPos),
    SCENE_VIEW_PROPERTY(maxPos, V3, &OctreeInfo::getMaxPos, &OctreeInfo::setMaxPos),
    JSB_PROPERTY(depth, &OctreeInfo::getDepth, &OctreeInfo::setDepth),
    JSB_METHOD(activate, &OctreeInfo::activate),
};

BBox boxBetween(const qz::Vec3 &minPos, const qz::Vec3 &maxPos) { return {minPos, maxPos}; }
BBox boxAround(const qz::geometry::AABB &aabb) { return BBox(aabb); }
constexpr Row kBBoxForms[] = {
    JSB_NEW(0, BBox),
    JSB_MAKE(1, &boxAround),
    JSB_MAKE(2, &boxBetween),
};
constexpr Row kBBoxNew = JSB_CONSTRUCTORS(kBBoxForms);
// A point first; what no point conversion takes is tried as a box.
constexpr Row kBBoxContainForms[] = {
    JSB_FORM_WITH(0, Default, OneVector, static_cast<bool (BBox::*)(const qz::Vec3 &) const>(&BBox::contain)),
    JSB_FORM(1, static_cast<bool (BBox::*)(const BBox &) const>(&BBox::contain)),
};
// A box argument is tested as a box at once: the point form would take a wrapped box for a vector and fail.
bool bboxContain(se::CallState &s, const Row &r) {
    if (s.argc() == 1 && s.args()[0].isObject() && se::nativeOf<BBox>(s.args()[0].asObject())) {
        return kBBoxContainForms[1].body(s, kBBoxContainForms[1]);
    }
    return overloadBody(s, r);
}
constexpr Row boxesFirst(Row row) {
    row.body = &bboxContain;
    row.callback = nullptr;
    return row;
}
constexpr Row kBBoxMembers[] = {
    JSB_METHOD(getCenter, &BBox::getCenter),
    boxesFirst(JSB_OVERLOADS(contain, kBBoxContainForms)),
    JSB_METHOD(intersect, &BBox::intersect),
};
constexpr auto kBBoxRows = joinRows(recordRows<BBox>, kBBoxMembers);

// A copy of the record's settings; none initialises nothing.
void initializeOctree(Octree *octree, OctreeInfo *info) {
    if (info) octree->initialize(*info);
}
// The found models go into a list of the member's own, dropped when it ends: the script's array is left as it was.
void queryOctree(Octree *octree, Camera *camera, const qz::geometry::Frustum &frustum, bool isShadow,
                 ModelList models) {
    octree->queryVisibility(camera, frustum, isShadow, models.models);
}
constexpr Row kOctreeNew = JSB_NEW_ANY(Octree);
constexpr Row kOctreeRows[] = {
    JSB_METHOD_ON(initialize, &initializeOctree),
    JSB_METHOD(setEnabled, &Octree::setEnabled),
    JSB_METHOD(isEnabled, &Octree::isEnabled),
    JSB_METHOD_WITH(setMinPos, Default, OneVector, &Octree::setMinPos),
    SCENE_VIEW_METHOD(getMinPos, &Octree::getMinPos),
    JSB_METHOD_WITH(setMaxPos, Default, OneVector, &Octree::setMaxPos),
    SCENE_VIEW_METHOD(getMaxPos, &Octree::getMaxPos),
    JSB_METHOD_WITH(resize, Default, TwoVectorsAndDepth, &Octree::resize),
    JSB_METHOD(insert, &Octree::insert),
    JSB_METHOD(remove, &Octree::remove),
    JSB_METHOD(update, &Octree::update),
    JSB_METHOD(setMaxDepth, &Octree::setMaxDepth),
    JSB_METHOD(getMaxDepth, &Octree::getMaxDepth),
    JSB_METHOD_ON(queryVisibility, &queryOctree),
};

#undef SCENE_VIEW_PROPERTY
#undef SCENE_VIEW_GETTER
#undef SCENE_VIEW_METHOD

// ---- passes ----------------------------------------------------------------------------------------------------

using qz::scene::Pass;

Pass *passOverTheRoot() { return new Pass(qz::Root::getInstance()); }

uint32_t handleAt(Pass *pass, const std::string &name, uint32_t offset) { return pass->getHandle(name, offset); }
uint32_t handleOf(Pass *pass, const std::string &name) { return pass->getHandle(name); }
// No uniform of the name: all bits set.
uint32_t bindingOf(Pass *pass, const std::string &name) { return static_cast<uint32_t>(pass->getBinding(name)); }
void bindTextureAtZero(Pass *pass, uint32_t binding, qz::gfx::Texture *texture) { pass->bindTexture(binding, texture); }
void bindSamplerAtZero(Pass *pass, uint32_t binding, qz::gfx::Sampler *sampler) { pass->bindSampler(binding, sampler); }
void resetTextureAtZero(Pass *pass, const std::string &name) { pass->resetTexture(name); }
qz::pipeline::InstancedBuffer *instancedBufferOf(Pass *pass) { return pass->getInstancedBuffer(); }
bool compileAsIs(Pass *pass) { return pass->tryCompile(); }
qz::gfx::Shader *variantAsIs(Pass *pass) { return pass->getShaderVariant(); }
// The root block as its script ArrayBuffer (the one the block views share); a pass without one fails.
bool rootBlockGet(se::CallState &s, const Row &r) {
    if (s.argc() != 0) return countMismatch(s, r, 0);
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    se::Object *buffer = jsb::scriptBufferOf(pass->getRootBlock());
    if (!buffer) {
        reportArguments(r);
        return false;
    }
    s.rval().assignObject(buffer);
    return true;
}
int32_t typeFromHandle(uint32_t handle) { return static_cast<int32_t>(Pass::getTypeFromHandle(handle)); }
// None as the pass: nothing to fill, hash 0.
void fillPipelineInfoOf(Pass *pass, const qz::IPassInfoFull &info) {
    if (pass) Pass::fillPipelineInfo(pass, info);
}
uint32_t passHashOf(Pass *pass) { return pass ? Pass::getPassHash(pass) : 0U; }

// A record the pass holds, as a view of the pass's own record: writes through it change the pass, and the view
// keeps the pass's script object (so the pass) alive.
template <typename T, T *(*Of)(Pass *)>
bool passRecordGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    if (!wrap<T>(Of(pass), s.rval())) {
        reportArguments(r);
        return false;
    }
    if (s.rval().isObject()) se::Object::tieLifetime(s.rval().asObject(), s.thisObject());
    return true;
}
qz::gfx::RasterizerState *rasterizerOf(Pass *pass) { return &pass->getRasterizerState(); }
qz::gfx::DepthStencilState *depthStencilOf(Pass *pass) { return &pass->getDepthStencilState(); }
qz::gfx::BlendState *blendOf(Pass *pass) { return &pass->getBlendState(); }
qz::IProgramInfo *programInfoOf(Pass *pass) { return pass->getShaderInfo(); }

// A table of the pass as a new plain object whose entries are views of the pass's entries (named by their keys,
// numbers in decimal), each keeping the pass alive.
template <typename M, M &(*Of)(Pass *)>
bool passTableGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *pass = thisOf<Pass>(s, r, Half::Main, &ok);
    if (!pass) return ok;
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true); // rooted while it is filled: making a view may collect
    se::dropReference(object);
    se::Value view;
    for (auto &[key, entry] : Of(pass)) {
        if (!wrap(&entry, view)) {
            reportArguments(r);
            return false;
        }
        if (view.isObject()) se::Object::tieLifetime(view.asObject(), s.thisObject());
        if constexpr (std::is_same_v<std::decay_t<decltype(key)>, std::string>) {
            object->writeProperty(key, view);
        } else {
            object->writeProperty(std::to_string(key), view);
        }
    }
    s.rval().assignObject(object);
    return true;
}
// The properties are read-only to script apart from their views.
qz::IPropertyInfoMap &propertiesOf(Pass *pass) { return const_cast<qz::IPropertyInfoMap &>(pass->getProperties()); }
Pass::DynamicsMap &dynamicsOf(Pass *pass) { return pass->getDynamics(); }

constexpr Row kPassForms[] = {
    JSB_MAKE(0, &passOverTheRoot),
    JSB_NEW(1, Pass, qz::Root *),
};
constexpr Row kPassNew = JSB_CONSTRUCTORS(kPassForms);
constexpr Row kGetHandleForms[] = {
    JSB_FORM(0, &Pass::getHandle),
    JSB_FORM_ON(1, &handleAt),
    JSB_FORM_ON(2, &handleOf),
};
constexpr Row kBindTextureForms[] = {
    JSB_FORM(0, &Pass::bindTexture),
    JSB_FORM_ON(1, &bindTextureAtZero),
};
constexpr Row kBindSamplerForms[] = {
    JSB_FORM(0, &Pass::bindSampler),
    JSB_FORM_ON(1, &bindSamplerAtZero),
};
constexpr Row kGetInstancedBufferForms[] = {
    JSB_FORM(0, &Pass::getInstancedBuffer),
    JSB_FORM_ON(1, &instancedBufferOf),
};
constexpr Row kResetTextureForms[] = {
    JSB_FORM_ON(0, &resetTextureAtZero),
    JSB_FORM(1, &Pass::resetTexture),
};
constexpr Row kTryCompileForms[] = {
    JSB_FORM_ON(0, &compileAsIs),
    JSB_FORM(1, static_cast<bool (Pass::*)(const std::optional<qz::MacroRecord> &)>(&Pass::tryCompile)),
};
constexpr Row kGetShaderVariantForms[] = {
    JSB_FORM_ON(0, &variantAsIs),
    JSB_FORM(1, static_cast<qz::gfx::Shader *(Pass::*)(const std::vector<qz::scene::IMacroPatch> &)>(
                    &Pass::getShaderVariant)),
};
constexpr Row kPassRows[] = {
    JSB_GETTER(root, &Pass::getRoot),
    JSB_GETTER(device, &Pass::getDevice),
    JSB_CUSTOM_ACCESSOR("shaderInfo", (&passRecordGet<qz::IProgramInfo, &programInfoOf>), nullptr),
    JSB_GETTER(localSetLayout, &Pass::getLocalSetLayout),
    JSB_GETTER(program, &Pass::getProgram),
    JSB_CUSTOM_ACCESSOR("properties", (&passTableGet<qz::IPropertyInfoMap, &propertiesOf>), nullptr),
    JSB_GETTER(defines, static_cast<const qz::MacroRecord &(Pass::*)() const>(&Pass::getDefines)),
    ::jsb::kit::getter<As<int32_t>>("passIndex", __LINE__, &constant<&Pass::getPassIndex>),
    ::jsb::kit::getter<As<int32_t>>("propertyIndex", __LINE__, &constant<&Pass::getPropertyIndex>),
    JSB_CUSTOM_ACCESSOR("dynamics", (&passTableGet<Pass::DynamicsMap, &dynamicsOf>), nullptr),
    JSB_GETTER(rootBufferDirty, &Pass::getRootBufferDirty),
    ::jsb::kit::getter<As<int32_t>>("priority", __LINE__, &constant<&Pass::getPriority>),
    ::jsb::kit::getter<As<int32_t>>("primitive", __LINE__, &constant<&Pass::getPrimitive>),
    ::jsb::kit::getter<As<int32_t>>("stage", __LINE__, &constant<&Pass::getStage>),
    JSB_GETTER(phase, &Pass::getPhase),
    JSB_GETTER(phaseID, &Pass::getPhaseID),
    JSB_CUSTOM_ACCESSOR("rasterizerState", (&passRecordGet<qz::gfx::RasterizerState, &rasterizerOf>), nullptr),
    JSB_CUSTOM_ACCESSOR("depthStencilState", (&passRecordGet<qz::gfx::DepthStencilState, &depthStencilOf>), nullptr),
    JSB_CUSTOM_ACCESSOR("blendState", (&passRecordGet<qz::gfx::BlendState, &blendOf>), nullptr),
    ::jsb::kit::getter<As<int32_t>>("dynamicStates", __LINE__, &constant<&Pass::getDynamicStates>),
    ::jsb::kit::getter<As<int32_t>>("batchingScheme", __LINE__, &constant<&Pass::getBatchingScheme>),
    JSB_GETTER(descriptorSet, &Pass::getDescriptorSet),
    JSB_GETTER(hash, &Pass::getHash),
    JSB_GETTER(pipelineLayout, &Pass::getPipelineLayout),
    JSB_METHOD(initialize, &Pass::initialize),
    JSB_OVERLOADS(getHandle, kGetHandleForms),
    JSB_METHOD_ON(getBinding, &bindingOf),
    JSB_METHOD(setUniform, &Pass::setUniform),
    JSB_METHOD_AS(_getUniform, ValueCopy, &Pass::_getUniform),
    JSB_METHOD(setUniformArray, &Pass::setUniformArray),
    JSB_OVERLOADS(bindTexture, kBindTextureForms),
    JSB_OVERLOADS(bindSampler, kBindSamplerForms),
    JSB_METHOD(setDynamicState, &Pass::setDynamicState),
    JSB_METHOD(overridePipelineStates, &Pass::overridePipelineStates),
    JSB_METHOD(update, &Pass::update),
    JSB_OVERLOADS(getInstancedBuffer, kGetInstancedBufferForms),
    JSB_METHOD(destroy, &Pass::destroy),
    JSB_METHOD(resetUniform, &Pass::resetUniform),
    JSB_OVERLOADS(resetTexture, kResetTextureForms),
    JSB_METHOD(resetUBOs, &Pass::resetUBOs),
    JSB_METHOD(resetTextures, &Pass::resetTextures),
    JSB_OVERLOADS(tryCompile, kTryCompileForms),
    JSB_OVERLOADS(getShaderVariant, kGetShaderVariantForms),
    JSB_METHOD(getPassInfoFull, &Pass::getPassInfoFull),
    JSB_CUSTOM(Method, "getRootBlock", &rootBlockGet),
    JSB_METHOD(setRootBufferDirty, &Pass::setRootBufferDirty),
    JSB_METHOD(setPriority, &Pass::setPriority),
    JSB_METHOD(getPassID, &Pass::getPassID),
    JSB_METHOD(getSubpassOrPassID, &Pass::getSubpassOrPassID),
    JSB_METHOD(_updatePassHash, &Pass::_updatePassHash),
    JSB_METHOD(beginChangeStatesSilently, &Pass::beginChangeStatesSilently),
    JSB_METHOD(endChangeStatesSilently, &Pass::endChangeStatesSilently),
    JSB_STATIC(getTypeFromHandle, &typeFromHandle),
    JSB_STATIC(getBindingFromHandle, &Pass::getBindingFromHandle),
    JSB_STATIC(getCountFromHandle, &Pass::getCountFromHandle),
    JSB_STATIC(getOffsetFromHandle, &Pass::getOffsetFromHandle),
    JSB_STATIC(fillPipelineInfo, &fillPipelineInfoOf),
    JSB_STATIC(getPassHash, &passHashOf),
};

constexpr Row kDynamicsValueNew = JSB_NEW_ANY(qz::scene::PassDynamicsValue);
constexpr Row kBlockRefNew = JSB_NEW_ANY(qz::scene::IBlockRef);

qz::scene::IMacroPatch patchOf(std::string name, qz::MacroValue value) { return {std::move(name), std::move(value)}; }
// Bytewise over the common length, then the shorter first.
bool patchBefore(const qz::scene::IMacroPatch &a, const qz::scene::IMacroPatch &b) { return a.name < b.name; }
constexpr Row kMacroPatchForms[] = {
    JSB_NEW(0, qz::scene::IMacroPatch),
    JSB_MAKE(1, &patchOf),
};
constexpr Row kMacroPatchNew = JSB_CONSTRUCTORS(kMacroPatchForms);
constexpr Row kMacroPatchMembers[] = {
    JSB_STATIC(compare, &patchBefore),
};
constexpr auto kMacroPatchRows = joinRows(recordRows<qz::scene::IMacroPatch>, kMacroPatchMembers);

// ---- the program library ------------------------------------------------------------------------------------------

using qz::ProgramLib;

se::Object *shaderInfoPrototype() { return jsb::assetsUnit().protoNamed("IShaderInfo"); }
se::Object *defineInfoPrototype() { return jsb::assetsUnit().protoNamed("IDefineInfo"); }

// A template info has no script form: null for none, undefined otherwise.
struct Opaque {};

} // namespace

template <>
struct Conv<Opaque> {
    template <typename T>
    static bool to(const T *value, se::Value &out) {
        if (value) {
            out.assignUndefined();
        } else {
            out.assignNull();
        }
        return true;
    }
};

namespace {

// None as the effect registers nothing; none as the device gives no layout and no shader.
void registerEffectOf(ProgramLib *lib, qz::EffectAsset *effect) {
    if (effect) lib->registerEffect(effect);
}
qz::gfx::DescriptorSetLayout *setLayoutOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name,
                                          bool isLocal) {
    return device ? lib->getDescriptorSetLayout(device, name, isLocal) : nullptr;
}
qz::gfx::DescriptorSetLayout *materialSetLayoutOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name) {
    return setLayoutOf(lib, device, name, false);
}
qz::gfx::Shader *shaderOf(ProgramLib *lib, qz::gfx::Device *device, const std::string &name, qz::MacroRecord defines,
                          qz::render::PipelineRuntime *pipeline) {
    return device ? lib->getGFXShader(device, name, defines, pipeline) : nullptr;
}
// The fifth argument (a precomputed key) is never passed on.
qz::gfx::Shader *shaderIgnoringKey(ProgramLib *lib, qz::gfx::Device *device, const std::string &name,
                                   qz::MacroRecord defines, qz::render::PipelineRuntime *pipeline, bool /*key*/) {
    return shaderOf(lib, device, name, std::move(defines), pipeline);
}

constexpr Row kProgramLibNew = JSB_NEW_ANY(ProgramLib);
constexpr Row kSetLayoutForms[] = {
    JSB_FORM_ON(0, &setLayoutOf),
    JSB_FORM_ON(1, &materialSetLayoutOf),
};
constexpr Row kGetGFXShaderForms[] = {
    JSB_FORM_ON(0, &shaderIgnoringKey),
    JSB_FORM_ON(1, &shaderOf),
};
constexpr Row kProgramLibRows[] = {
    JSB_METHOD_ON(register, &registerEffectOf),
    JSB_METHOD(define, &ProgramLib::define),
    JSB_METHOD(getTemplate, &ProgramLib::getTemplate),
    JSB_METHOD_AS(getTemplateInfo, Opaque, &ProgramLib::getTemplateInfo),
    JSB_OVERLOADS(getDescriptorSetLayout, kSetLayoutForms),
    JSB_METHOD(hasProgram, &ProgramLib::hasProgram),
    JSB_METHOD(getKey, &ProgramLib::getKey),
    JSB_METHOD(destroyShaderByDefines, &ProgramLib::destroyShaderByDefines),
    JSB_OVERLOADS(getGFXShader, kGetGFXShaderForms),
    JSB_STATIC(getInstance, &ProgramLib::getInstance),
};

constexpr Row kProgramInfoNew = JSB_NEW_ANY(qz::IProgramInfo);
constexpr Row kProgramInfoMembers[] = {
    JSB_METHOD(copyFrom, &qz::IProgramInfo::copyFrom),
};
constexpr auto kProgramInfoRows = joinRows(recordRows<qz::IProgramInfo>, kProgramInfoMembers);

constexpr Row kDefineRecordNew = JSB_NEW_ANY(qz::IDefineRecord);
constexpr Row kDefineRecordRows[] = {
    JSB_ACCESSOR_AS(map, CallbackSlot, &qz::IDefineRecord::map),
    JSB_ACCESSOR(offset, &qz::IDefineRecord::offset),
};

constexpr Row kMacroInfoNew = JSB_NEW_ANY(qz::IMacroInfo);

constexpr int kNodeClass = 1;

constexpr int kLightClass = 7;

// Classes whose native types live in the render-scene namespace: their bound names say so.
constexpr ClassDef inScene(ClassDef def) {
    def.nativePath = "qz_scene";
    return def;
}

constexpr ClassDef kClasses[] = {
    classOf<qz::Layers>("Layers", "Layers", nullptr, kLayersRows),
    withParent(classOf<Node>("Node", "Node", &kNodeNew, kNodeRows), &qzObjectPrototype),
    nestedIn(classOf<Node::UserData>("UserData", "Node_UserData", nullptr), "Node"),
    classOf<qz::Scene>("Scene", "Scene", &kSceneNew, kSceneRows, kNodeClass),
    classOf<SceneGlobals>("SceneGlobals", "SceneGlobals", &kSceneGlobalsNew, kSceneGlobalsRows),
    classOf<Root>("Root", "Root", &kRootNew, kRootRows),
    inScene(
        classOf<qz::scene::IMacroPatch>("IMacroPatch", "IMacroPatch", &kMacroPatchNew, kMacroPatchRows)),
    inScene(classOf<Light>("Light", "Light", &kLightNew, kLightRows)),
    inScene(classOf<LODData>("LODData", "LODData", &kLODDataNew, kLODDataRows)),
    inScene(classOf<LODGroup>("LODGroup", "LODGroup", &kLODGroupNew, kLODGroupRows)),
    inScene(classOf<Fog>("Fog", "Fog", &kFogNew, kFogRows)),
    inScene(classOf<FogInfo>("FogInfo", "FogInfo", &kFogInfoNew, kFogInfoRows)),
    inScene(classOf<ShadowsInfo>("ShadowsInfo", "ShadowsInfo", &kShadowsInfoNew, kShadowsInfoRows)),
    inScene(classOf<Shadows>("Shadows", "Shadows", &kShadowsNew, kShadowsRows)),
    inScene(classOf<SkyboxInfo>("SkyboxInfo", "SkyboxInfo", &kSkyboxInfoNew, kSkyboxInfoRows)),
    inScene(classOf<Skybox>("Skybox", "Skybox", &kSkyboxNew, kSkyboxRows)),
    inScene(classOf<SkinInfo>("SkinInfo", "SkinInfo", &kSkinInfoNew, kSkinInfoRows)),
    inScene(classOf<sc::Skin>("Skin", "Skin", &kSkinNew, kSkinRows)),
    inScene(classOf<PostSettingsInfo>("PostSettingsInfo", "PostSettingsInfo", &kPostSettingsInfoNew,
                                      kPostSettingsInfoRows)),
    inScene(classOf<sc::PostSettings>("PostSettings", "PostSettings", &kPostSettingsNew, kPostSettingsRows)),
    inScene(classOf<DirectionalLight>("DirectionalLight", "DirectionalLight", &kDirectionalLightNew,
                                      kDirectionalLightRows, kLightClass)),
    inScene(classOf<SpotLight>("SpotLight", "SpotLight", &kSpotLightNew, kSpotLightRows, kLightClass)),
    inScene(classOf<SphereLight>("SphereLight", "SphereLight", &kSphereLightNew, kSphereLightRows, kLightClass)),
    inScene(classOf<PointLight>("PointLight", "PointLight", &kPointLightNew, kPointLightRows, kLightClass)),
    inScene(classOf<RangedDirectionalLight>("RangedDirectionalLight", "RangedDirectionalLight",
                                            &kRangedDirectionalLightNew, kRangedDirectionalLightRows, kLightClass)),
    inScene(classOf<Model>("Model", "Model", &kModelNew, kModelRows)),
    inScene(classOf<sc::IInstancedAttributeBlock>("IInstancedAttributeBlock", "InstancedAttributeBlock",
                                                  &kInstancedAttributeBlockNew,
                                                  recordRows<sc::IInstancedAttributeBlock>)),
    inScene(classOf<SubModel>("SubModel", "SubModel", &kSubModelNew, kSubModelRows)),
    inScene(classOf<qz::scene::PassDynamicsValue>("PassDynamicsValue", "PassDynamicsValue",
                                                           &kDynamicsValueNew,
                                                           recordRows<qz::scene::PassDynamicsValue>)),
    inScene(
        classOf<qz::scene::IBlockRef>("IBlockRef", "IBlockRef", &kBlockRefNew, recordRows<qz::scene::IBlockRef>)),
    inScene(classOf<Pass>("Pass", "Pass", &kPassNew, kPassRows)),
    inScene(classOf<sc::IRaycastResult>("IRaycastResult", "IRaycastResult", &kRaycastResultNew,
                                        recordRows<sc::IRaycastResult>)),
    inScene(classOf<sc::IRenderSceneInfo>("IRenderSceneInfo", "IRenderSceneInfo", &kRenderSceneInfoNew,
                                          recordRows<sc::IRenderSceneInfo>)),
    inScene(classOf<RenderScene>("RenderScene", "RenderScene", &kRenderSceneNew, kRenderSceneRows)),
    inScene(classOf<sc::IRenderWindowInfo>("IRenderWindowInfo", "IRenderWindowInfo", &kRenderWindowInfoNew,
                                           recordRows<sc::IRenderWindowInfo>)),
    inScene(classOf<RenderWindow>("RenderWindow", "RenderWindow", &kRenderWindowNew, kRenderWindowRows)),
    inScene(classOf<sc::ICameraInfo>("ICameraInfo", "ICameraInfo", &kCameraInfoNew, recordRows<sc::ICameraInfo>)),
    inScene(classOf<Camera>("Camera", "Camera", &kCameraNew, kCameraRows)),
    inScene(classOf<Ambient>("Ambient", "Ambient", &kAmbientNew, kAmbientRows)),
    inScene(classOf<AmbientInfo>("AmbientInfo", "AmbientInfo", &kAmbientInfoNew, kAmbientInfoRows)),
    inScene(classOf<ReflectionProbe>("ReflectionProbe", "ReflectionProbe", &kReflectionProbeNew,
                                     kReflectionProbeRows)),
    withParent(classOf<PassInstance>("PassInstance", "PassInstance", &kPassInstanceNew, kPassInstanceRows),
               &passPrototype),
    classOf<qz::IMaterialInstanceInfo>("IMaterialInstanceInfo", "IMaterialInstanceInfo", &kMaterialInstanceInfoNew,
                                       recordRows<qz::IMaterialInstanceInfo>),
    withParent(classOf<MaterialInstance>("MaterialInstance", "MaterialInstance", &kMaterialInstanceNew,
                                         kMaterialInstanceRows),
               &materialPrototype),
    withParent(classOf<qz::IDefineRecord>("IDefineRecord", "IDefineRecord", &kDefineRecordNew, kDefineRecordRows),
               &defineInfoPrototype),
    classOf<qz::IMacroInfo>("IMacroInfo", "IMacroInfo", &kMacroInfoNew, recordRows<qz::IMacroInfo>),
    withParent(classOf<qz::IProgramInfo>("IProgramInfo", "IProgramInfo", &kProgramInfoNew, kProgramInfoRows),
               &shaderInfoPrototype),
    classOf<ProgramLib>("ProgramLib", "ProgramLib", &kProgramLibNew, kProgramLibRows),
    inScene(classOf<OctreeInfo>("OctreeInfo", "OctreeInfo", &kOctreeInfoNew, kOctreeInfoRows)),
    inScene(classOf<BBox>("BBox", "BBox", &kBBoxNew, kBBoxRows)),
    inScene(classOf<sc::OctreeNode>("OctreeNode", "OctreeNode", nullptr)),
    inScene(classOf<Octree>("Octree", "Octree", &kOctreeNew, kOctreeRows)),
};
static_assert(std::string_view(kClasses[kNodeClass].script) == "Node");
static_assert(std::string_view(kClasses[kLightClass].script) == "Light");

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

// Registered earlier in the same table, when the unit has it.
se::Object *passPrototype() { return g_unit.protoNamed("Pass"); }

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &sceneUnit() { return kit::g_unit; }
bool macroPatchesFromScript(const se::Value &value, std::vector<qz::scene::IMacroPatch> &out) {
    return kit::Conv<std::vector<qz::scene::IMacroPatch>>::from(value, out);
}
} // namespace jsb

bool register_all_scene(se::Object *global) {
    return jsb::sceneUnit().registerForThisBoot(global);
}
