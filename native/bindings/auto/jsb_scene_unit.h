#pragma once

// What the parts of the scene unit share: the records and tags of the frame, the names and adapters every
// part uses, and the class table's entries, each defined by the part that binds its class (the parts compile
// apart; jsb_scene_auto.cpp lists the entries in registration order).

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

using qz::Root;
using qz::scene::Camera;
using qz::scene::RenderScene;
using qz::scene::RenderWindow;
namespace sc = qz::scene;
using V4 = Lenient<qz::Vec4>;

// A field read from script but written only natively.
constexpr Row readOnly(Row row) {
    row.setBody = nullptr;
    row.setCallback = nullptr;
    return row;
}

// Getters handing out a vector or colour the native object keeps give views of it (the kit's view rows).
#define SCENE_VIEW_PROPERTY(name, Tag, get, set) JSB_VIEW_PROPERTY_AS(name, Tag, get, set)
#define SCENE_VIEW_GETTER(name, get) JSB_VIEW(name, get)
#define SCENE_VIEW_METHOD(name, get) JSB_VIEW_METHOD(name, get)

inline se::Object *qzObjectPrototype() { return jsb::nerovaUnit().protoNamed("QZObject"); }

} // namespace

inline constexpr int kNodeClass = 1;
inline constexpr int kLightClass = 7;
inline constexpr int kModelClass = 25;
inline constexpr int kMorphModelClass = 44;

// Classes whose native types live in the render-scene namespace: their bound names say so.
constexpr ClassDef inScene(ClassDef def) {
    def.nativePath = "qz_scene";
    return def;
}

// The pass class's prototype, registered earlier in the same table.
se::Object *passPrototype();

namespace scene_classes {
extern const ClassDef kLayersClassDef;
extern const ClassDef kNodeClassDef;
extern const ClassDef kUserDataClassDef;
extern const ClassDef kSceneClassDef;
extern const ClassDef kSceneGlobalsClassDef;
extern const ClassDef kRootClassDef;
extern const ClassDef kIMacroPatchClassDef;
extern const ClassDef kLightClassDef;
extern const ClassDef kLODDataClassDef;
extern const ClassDef kLODGroupClassDef;
extern const ClassDef kFogClassDef;
extern const ClassDef kFogInfoClassDef;
extern const ClassDef kShadowsInfoClassDef;
extern const ClassDef kShadowsClassDef;
extern const ClassDef kSkyboxInfoClassDef;
extern const ClassDef kSkyboxClassDef;
extern const ClassDef kSkinInfoClassDef;
extern const ClassDef kSkinClassDef;
extern const ClassDef kPostSettingsInfoClassDef;
extern const ClassDef kPostSettingsClassDef;
extern const ClassDef kDirectionalLightClassDef;
extern const ClassDef kSpotLightClassDef;
extern const ClassDef kSphereLightClassDef;
extern const ClassDef kPointLightClassDef;
extern const ClassDef kRangedDirectionalLightClassDef;
extern const ClassDef kModelClassDef;
extern const ClassDef kIInstancedAttributeBlockClassDef;
extern const ClassDef kSubModelClassDef;
extern const ClassDef kPassDynamicsValueClassDef;
extern const ClassDef kIBlockRefClassDef;
extern const ClassDef kPassClassDef;
extern const ClassDef kIRaycastResultClassDef;
extern const ClassDef kIRenderSceneInfoClassDef;
extern const ClassDef kRenderSceneClassDef;
extern const ClassDef kIRenderWindowInfoClassDef;
extern const ClassDef kRenderWindowClassDef;
extern const ClassDef kICameraInfoClassDef;
extern const ClassDef kCameraClassDef;
extern const ClassDef kAmbientClassDef;
extern const ClassDef kAmbientInfoClassDef;
extern const ClassDef kReflectionProbeClassDef;
extern const ClassDef kPassInstanceClassDef;
extern const ClassDef kIMaterialInstanceInfoClassDef;
extern const ClassDef kMaterialInstanceClassDef;
extern const ClassDef kMorphModelClassDef;
extern const ClassDef kSkinningModelClassDef;
extern const ClassDef kBakedSkinningModelClassDef;
extern const ClassDef kIDefineRecordClassDef;
extern const ClassDef kIMacroInfoClassDef;
extern const ClassDef kIProgramInfoClassDef;
extern const ClassDef kProgramLibClassDef;
extern const ClassDef kOctreeInfoClassDef;
extern const ClassDef kBBoxClassDef;
extern const ClassDef kOctreeNodeClassDef;
extern const ClassDef kOctreeClassDef;
} // namespace scene_classes

} // namespace jsb::kit
