#pragma once

// What the parts of the scene unit share: the tags, names and adapters every part uses, and the class table's
// entries, each defined by the part that binds its class (the parts compile apart; jsb_scene_auto.cpp lists the
// entries in registration order). Each part includes the engine headers and declares the records of its own
// classes; the records two parts convert are in jsb_scene_records.h.

#include "bindings/auto/jsb_scene_auto.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "scene/DebugView.h"  // the root's part binds its debug view

// Every part names these.
namespace qz {
class Node;
class Root;
struct IDefineRecord;
namespace scene {
class Camera;
class Pass;
class RenderScene;
class RenderWindow;
} // namespace scene
} // namespace qz

namespace jsb::kit {

// An optional unsigned flag shown signed (bit 31 reads negative); undefined while unset.
struct SignedOptional {};
template <>
struct Conv<SignedOptional> : ConvText<false, "integer, undefined or null (none)",
                                       "integer (bit 31 reads negative) or undefined"> {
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

// Element names in messages about lists, shared by every part that converts such a list.
template <>
struct ElementName<qz::IntrusivePtr<qz::scene::Pass>> {
    static const char *get() { return "qz::scene::Pass"; }
};
template <>
struct ElementName<qz::IDefineRecord> {
    static const char *get() { return "qz::IDefineRecord"; }
};

// A value returned by value as an instance of its class over a copy its script object owns (a Vec2 would
// otherwise become a plain object).
struct OwnedInstance {};
template <>
struct Conv<OwnedInstance> {
    template <typename N>
    static void script(ScriptForm &f) {
        f.boundClass(typeid(N));
        f.text(" (a new copy)");
    }
    template <typename T>
    static bool to(const T &value, se::Value &out) {
        return wrap<T>(new T(value), out, Hold::RawOwned);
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

inline se::ScriptClass *qzObjectClass() { return jsb::nerovaUnit().classNamed("QZObject"); }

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
se::ScriptClass *passClass();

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
