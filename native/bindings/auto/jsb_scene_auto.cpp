#include "bindings/auto/jsb_scene_auto.h"

#include <string_view>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/manual/jsb_math_conversions.h"
#include "scene/Layers.h"
#include "scene/Node.h"

namespace jsb::kit {

// No scene class exists yet: no node has a scene, and a scene pointer reads as null. One that is not null would
// be a scene this unit cannot wrap, and the conversion fails.
template <>
struct Conv<qz::Scene *> {
    static constexpr bool fallible = true;
    static bool to(qz::Scene *scene, se::Value &out) {
        out.assignNull();
        return scene == nullptr;
    }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_scene_auto.cpp";

using qz::Node;
using V3 = Lenient<qz::Vec3>;
using Q = Lenient<qz::Quaternion>;
using OneVector = Args<V3>;
using TwoVectors = Args<V3, V3>;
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

constexpr int kNodeClass = 1;

constexpr ClassDef kClasses[] = {
    classOf<qz::Layers>("Layers", "Layers", nullptr, kLayersRows),
    withParent(classOf<Node>("Node", "Node", &kNodeNew, kNodeRows), &qzObjectPrototype),
    nestedIn(classOf<Node::UserData>("UserData", "Node_UserData", nullptr), "Node"),
};
static_assert(std::string_view(kClasses[kNodeClass].script) == "Node");

constinit Unit g_unit{kUnit, "jsb", "qz", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &sceneUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_scene(se::Object *global) {
    return jsb::sceneUnit().registerForThisBoot(global);
}
