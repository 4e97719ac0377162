#include "bindings/auto/jsb_scene_auto.h"

#include "bindings/auto/jsb_scene_unit.h"

#include "bindings/auto/jsb_macro_conversions.h"
#include "bindings/kit/jsb_kit_tables.h"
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
    /// A mask with every bit of the given layers set (the OR of their bits); 0 for an empty list.
    JSB_STATIC(makeMaskInclude, &qz::Layers::makeMaskInclude),
    /// A mask with every bit set except those of the given layers; all bits for an empty list.
    JSB_STATIC(makeMaskExclude, &qz::Layers::makeMaskExclude),
};

constexpr Row kNodeForms[] = {
    JSB_NEW(0, Node),
    JSB_NEW(1, Node, std::string),
};
/// Makes a node named by its optional argument; no name or an empty one gives "New Node".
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
    /// The node's unique id; writing it replaces the id and nothing else.
    JSB_PROPERTY(_id, &Node::getUuid, &Node::setUuid),
    /// The parent link alone: writing it moves no child list and announces nothing (null clears the link).
    JSB_PROPERTY(_parentInternal, &Node::getParent, &Node::modifyParent),
    /// The mobility value stored without announcing MobilityChanged (the value's low 8 bits).
    JSB_PROPERTY(_mobility, &Node::getMobility, &Node::_setMobility), // the byte: a value's low 8 bits
    /// The node's unique id.
    JSB_GETTER(uuid, &Node::getUuid),
    /// The rotation about the z axis in degrees; writing it replaces the rotation with that single turn.
    JSB_PROPERTY(angle, &Node::getAngle, &Node::setAngle),
    /// Replaces the local position, rotation and scale with those taken apart from the given 4x4 matrix.
    JSB_SETTER(matrix, &Node::setMatrix),
    /// Transform bits (position 1, rotation 2, scale 4, skew 8) changed this frame; 0 once the frame's flags reset.
    JSB_PROPERTY(hasChangedFlags, &Node::getChangedFlags, &Node::setChangedFlags),
    /// The change version in which the changed flags were last written.
    JSB_GETTER(flagChangedVersion, &Node::getFlagChangedVersion),
    /// Whether the node is a persist root node, which survives a scene switch.
    JSB_PROPERTY(_persistNode, &Node::isPersistNode, &Node::setPersistNode),
    /// The node's mobility, a small number the renderers read; writing a different value announces MobilityChanged.
    JSB_PROPERTY(mobility, &Node::getMobility, &Node::setMobility),
    /// Whether the scripts' transform update is to skip this node (a flag kept for them).
    JSB_PROPERTY(isSkipTransformUpdate, &Node::isSkipTransformUpdate, &Node::setSkipTransformUpdate),
    /// Called after the node's active state changed, with the new state; does nothing by default.
    JSB_METHOD(onPostActivated, &Node::onPostActivated),
    /// Moves the node under parent (null detaches it) at the end of its children; keepWorld true keeps its world pose.
    JSB_OVERLOADS(setParent, kSetParentForms),
    /// Sets the parent link only, without changing any child list or announcing the change; null clears it.
    JSB_METHOD(modifyParent, &Node::modifyParent),
    /// The scene the node belongs to, or null while it is in none.
    JSB_METHOD(getScene, &Node::getScene),
    /// Visits this node and its subtree depth first: pre before a node's children, optional post after them.
    JSB_OVERLOADS(walk, kWalkForms),
    /// Destroys every child of the node; the destruction completes when the next frame begins.
    JSB_METHOD(destroyAllChildren, &Node::destroyAllChildren),
    /// Renumbers the children 0, 1, ... in list order and announces SiblingOrderChanged.
    JSB_METHOD(_updateSiblingIndex, &Node::_updateSiblingIndex),
    /// Appends child to the node's children, taking it from its old parent; null does nothing.
    JSB_METHOD(addChild, &Node::addChild),
    /// Detaches child from this node when it is one of its children; other nodes are left alone.
    JSB_METHOD(removeChild, &Node::removeChild),
    /// Detaches the node from its parent; a node without parent is left as it is.
    JSB_METHOD(removeFromParent, &Node::removeFromParent),
    /// Detaches every child of the node, last first, leaving the children list empty.
    JSB_METHOD(removeAllChildren, &Node::removeAllChildren),
    /// True when the given node is this node or one of its ancestors.
    JSB_METHOD(isChildOf, &Node::isChildOf),
    /// Sets the node's own active state; the change is announced when the parent is active in the hierarchy.
    JSB_METHOD(setActive, &Node::setActive),
    /// Moves the node to that place among its siblings; a negative index counts from the end, past the end appends.
    JSB_METHOD(setSiblingIndex, &Node::setSiblingIndex),
    /// The node's own active state (not whether its ancestors are active too).
    JSB_METHOD(isActive, &Node::isActive),
    /// The node's parent, or null for a node at the top.
    JSB_METHOD(getParent, &Node::getParent),
    /// The direct child with that unique id, or null when there is none.
    JSB_METHOD(getChildByUuid, &Node::getChildByUuid),
    /// The first direct child with that name, or null when there is none.
    JSB_METHOD(getChildByName, &Node::getChildByName),
    /// The descendant at a "/"-separated path of names, one level per segment; the empty path gives this node.
    JSB_METHOD(getChildByPath, &Node::getChildByPath),
    /// The node's place among its parent's children, from 0.
    JSB_METHOD(getSiblingIndex, &Node::getSiblingIndex),
    /// Adds child under this node at the given sibling index (negative counts from the end); null does nothing.
    JSB_METHOD(insertChild, &Node::insertChild),
    /// Marks the node and its subtree stale with the given transform bits (the children with position too).
    JSB_METHOD(invalidateChildren, &Node::invalidateChildren),
    /// Moves the node by a vector along its own axes (space 0, the default) or the world axes (space 1).
    JSB_OVERLOADS(translate, kTranslateForms),
    /// Turns the node so that its forward axis (-z) points at a world-space target, with up defaulting to +y.
    JSB_OVERLOADS(lookAt, kLookAtForms),
    /// Kept for scripts that pause a node's input events; does nothing here.
    JSB_METHOD(pauseSystemEvents, &Node::pauseSystemEvents),
    /// Kept for scripts that resume a node's input events; does nothing here.
    JSB_METHOD(resumeSystemEvents, &Node::resumeSystemEvents),
    /// The names from below the top node down to this one, joined with "/".
    JSB_METHOD(getPathInHierarchy, &Node::getPathInHierarchy),
    /// Sets the local position from x, y and optional z (z kept when left out); the last argument says scripts made it.
    JSB_OVERLOADS(setPositionInternal, kSetPositionInternalForms),
    /// Stores the local position x, y, z alone; the caller marks and announces the change.
    JSB_METHOD(setPositionForJS, &Node::setPositionForJS),
    /// Sets the local rotation from quaternion parts x, y, z, w; the last argument says scripts made the change.
    JSB_METHOD(setRotationInternal, &Node::setRotationInternal),
    /// Stores the local rotation quaternion x, y, z, w alone; the caller marks and announces the change.
    JSB_METHOD(setRotationForJS, &Node::setRotationForJS),
    /// Sets the local rotation from Euler angles in degrees, given as a vector.
    JSB_METHOD_WITH(setEulerAngles, Default, OneVector, static_cast<void (Node::*)(const qz::Vec3 &)>(&Node::setEulerAngles)),
    /// Stores the local Euler angles x, y, z in degrees alone; the caller keeps them matched with the rotation.
    JSB_METHOD(setRotationFromEulerForJS, &Node::setRotationFromEulerForJS),
    /// Sets the local scale from x, y and optional z (z kept when left out); the last argument says scripts made it.
    JSB_OVERLOADS(setScaleInternal, kSetScaleInternalForms),
    /// Stores the local scale x, y, z alone; the caller marks and announces the change.
    JSB_METHOD(setScaleForJS, &Node::setScaleForJS),
    /// The given world-space point expressed in this node's local space.
    JSB_METHOD_WITH(inverseTransformPoint, Default, OneVector, &Node::inverseTransformPoint),
    /// Moves the node so that its world position is the given vector or x, y, z.
    JSB_OVERLOADS(setWorldPosition, kSetWorldPositionForms),
    /// Turns the node so that its world rotation is the given quaternion or its parts x, y, z, w.
    JSB_OVERLOADS(setWorldRotation, kSetWorldRotationForms),
    /// Scales the node so that its world scale is the given vector or x, y, z.
    JSB_OVERLOADS(setWorldScale, kSetWorldScaleForms),
    /// Turns the node so that its world rotation is that of Euler angles x, y, z in degrees.
    JSB_METHOD(setWorldRotationFromEuler, &Node::setWorldRotationFromEuler),
    /// Brings the node's world transform up to date, from its topmost stale ancestor down.
    JSB_METHOD(updateWorldTransform, &Node::updateWorldTransform),
    /// Turns the node so that its forward axis (-z) points along a world direction; a zero vector gives no rotation.
    JSB_METHOD_WITH(setForward, Default, OneVector, &Node::setForward),
    /// True when the node is marked static, its transform not expected to change.
    JSB_METHOD(isStatic, &Node::isStatic),
    /// Marks the node static or not.
    JSB_METHOD(setStatic, &Node::setStatic),
    /// Sets the node's layer bits and announces LayerChanged.
    JSB_METHOD(setLayer, &Node::setLayer),
    /// The node's layer bits, matched against camera visibility masks.
    JSB_METHOD(getLayer, &Node::getLayer),
    /// Replaces the children list with the given nodes, leaving their parent links alone; null entries are dropped.
    JSB_METHOD(_setChildren, &Node::_setChildren),
    /// The opacity the node sets for itself, from 0 to 1.
    JSB_METHOD(_getLocalOpacity, &Node::_getLocalOpacity),
    /// The opacity after its ancestors' are applied, from 0 to 1.
    JSB_METHOD(_getFinalOpacity, &Node::_getFinalOpacity),
    /// Stores the opacity after its ancestors' are applied, from 0 to 1.
    JSB_METHOD(_setFinalOpacity, &Node::_setFinalOpacity),
    /// True while the node's colour needs to be sent to its renderers again.
    JSB_METHOD(_isColorDirty, &Node::_isColorDirty),
    /// Marks the node's colour as needing to be sent to its renderers again, or not.
    JSB_METHOD(_setColorDirty, &Node::_setColorDirty),
    /// Called before the node is destroyed: detaches it from its parent; true when the parent goes as well.
    JSB_METHOD(_onPreDestroy, &Node::_onPreDestroy),
    /// Detaches the node from a parent that stays, drops its listeners; true when the parent is being destroyed too.
    JSB_METHOD(_onPreDestroyBase, &Node::_onPreDestroyBase),
    /// Prepares a node just copied from a prefab: clears its parent link and announces BatchCreated; null gives null.
    JSB_STATIC(instantiate, &Node::instantiate),
    /// Has the node take its parent's scene and announce it; null does nothing.
    JSB_STATIC(setScene, &Node::setScene),
    /// Starts a new change version, so that every node's changed flags read 0 until written again.
    JSB_STATIC(resetHasChangedFlags, &Node::resetHasChangedFlags),
    /// Kept for scripts that clear the native node list; does nothing here.
    JSB_STATIC(clearNodeArray, &Node::clearNodeArray),
    /// Counts one more skewed node in the scene, so that the transform pass applies skew.
    JSB_STATIC(_incSkewCompCount, &Node::_incSkewCompCount),
    /// Counts one skewed node fewer; with none left the transform pass skips the skew steps.
    JSB_STATIC(_decSkewCompCount, &Node::_decSkewCompCount),
};



} // namespace

namespace scene_classes {
JSB_CLASS_DEF_IN(qz, Layers, nullptr, kLayersRows);
constinit const ClassDef kNodeClassDef = withParent(JSB_CLASS(Node, &kNodeNew, kNodeRows), &qzObjectClass);
constinit const ClassDef kUserDataClassDef = JSB_NESTED_CLASS(Node, UserData, "Node", nullptr);
constinit const ClassDef kOctreeNodeClassDef = inScene(JSB_CLASS_IN(sc, OctreeNode, nullptr));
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
bool macroPatchesFromScript(const se::Value &value, std::vector<qz::scene::IMacroPatch> &out) {
    return kit::Conv<std::vector<qz::scene::IMacroPatch>>::from(value, out);
}
} // namespace jsb

JSB_UNIT_ENTRY(sceneUnit, register_all_scene)
