#include "bindings/auto/jsb_scene_auto.h"

#include "bindings/auto/jsb_scene_unit.h"

#include "bindings/manual/jsb_macro_conversions.h"
#include "scene/Layers.h"
#include "scene/Node.h"
#include "scene/Octree.h"
#include "scene/Scene.h"

// The scene unit: its nodes and layers, and the class table of all its parts (jsb_scene_auto_frame.cpp,
// jsb_scene_auto_root.cpp, jsb_scene_auto_lights.cpp, jsb_scene_auto_settings.cpp, jsb_scene_auto_models.cpp,
// jsb_scene_auto_cameras.cpp and jsb_scene_auto_passes.cpp define the entries of the classes they bind).

namespace jsb::kit {
namespace {

// ---- adapters over native members that no member pointer reaches as it is -----------------------------------------

void setParentKeepingLocal(Node *node, Node *parent) { node->setParent(parent, false); }
void walkBefore(Node *node, const Node::WalkCallback &pre) { node->walk(pre, nullptr); }
void translateLocal(Node *node, const qz::Vec3 &delta) { node->translate(delta, qz::NodeSpace::LOCAL); }
void lookAtUp(Node *node, const qz::Vec3 &target) { node->lookAt(target, qz::Vec3::UNIT_Y); }


// ---- layers and nodes -------------------------------------------------------------------------------------------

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



} // namespace

namespace scene_classes {
constinit const ClassDef kLayersClassDef = classOf<qz::Layers>("Layers", "Layers", nullptr, kLayersRows);
constinit const ClassDef kNodeClassDef =
    withParent(classOf<Node>("Node", "Node", &kNodeNew, kNodeRows), &qzObjectClass);
constinit const ClassDef kUserDataClassDef =
    nestedIn(classOf<Node::UserData>("UserData", "Node_UserData", nullptr), "Node");
constinit const ClassDef kOctreeNodeClassDef = inScene(classOf<sc::OctreeNode>("OctreeNode", "OctreeNode", nullptr));
} // namespace scene_classes

namespace {

// The entries are copied from the parts when the program starts (they are constant data there); the classes
// that others name as parents (kNodeClass, kLightClass, kModelClass, kMorphModelClass) keep their places.
const ClassDef kClasses[] = {
    scene_classes::kLayersClassDef,
    scene_classes::kNodeClassDef,
    scene_classes::kUserDataClassDef,
    scene_classes::kSceneClassDef,
    scene_classes::kSceneGlobalsClassDef,
    scene_classes::kRootClassDef,
    scene_classes::kIMacroPatchClassDef,
    scene_classes::kLightClassDef,
    scene_classes::kLODDataClassDef,
    scene_classes::kLODGroupClassDef,
    scene_classes::kFogClassDef,
    scene_classes::kFogInfoClassDef,
    scene_classes::kShadowsInfoClassDef,
    scene_classes::kShadowsClassDef,
    scene_classes::kSkyboxInfoClassDef,
    scene_classes::kSkyboxClassDef,
    scene_classes::kSkinInfoClassDef,
    scene_classes::kSkinClassDef,
    scene_classes::kPostSettingsInfoClassDef,
    scene_classes::kPostSettingsClassDef,
    scene_classes::kDirectionalLightClassDef,
    scene_classes::kSpotLightClassDef,
    scene_classes::kSphereLightClassDef,
    scene_classes::kPointLightClassDef,
    scene_classes::kRangedDirectionalLightClassDef,
    scene_classes::kModelClassDef,
    scene_classes::kIInstancedAttributeBlockClassDef,
    scene_classes::kSubModelClassDef,
    scene_classes::kPassDynamicsValueClassDef,
    scene_classes::kIBlockRefClassDef,
    scene_classes::kPassClassDef,
    scene_classes::kIRaycastResultClassDef,
    scene_classes::kIRenderSceneInfoClassDef,
    scene_classes::kRenderSceneClassDef,
    scene_classes::kIRenderWindowInfoClassDef,
    scene_classes::kRenderWindowClassDef,
    scene_classes::kICameraInfoClassDef,
    scene_classes::kCameraClassDef,
    scene_classes::kAmbientClassDef,
    scene_classes::kAmbientInfoClassDef,
    scene_classes::kReflectionProbeClassDef,
    scene_classes::kPassInstanceClassDef,
    scene_classes::kIMaterialInstanceInfoClassDef,
    scene_classes::kMaterialInstanceClassDef,
    scene_classes::kMorphModelClassDef,
    scene_classes::kSkinningModelClassDef,
    scene_classes::kBakedSkinningModelClassDef,
    scene_classes::kIDefineRecordClassDef,
    scene_classes::kIMacroInfoClassDef,
    scene_classes::kIProgramInfoClassDef,
    scene_classes::kProgramLibClassDef,
    scene_classes::kOctreeInfoClassDef,
    scene_classes::kBBoxClassDef,
    scene_classes::kOctreeNodeClassDef,
    scene_classes::kOctreeClassDef,
};

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace

// Registered earlier in the same table, when the unit has it.
se::ScriptClass *passClass() { return g_unit.classNamed("Pass"); }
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
