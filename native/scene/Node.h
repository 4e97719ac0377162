#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "core/QZObject.h"
#include "core/event/TargetEvent.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec3.h"

namespace se {
class Object;
}

namespace qz {

class Scene;

// Transform parts whose world values are stale (a node's dirty bits) or changed in the current change version
// (its has-changed flags).
enum class TransformBit : uint32_t {
    NONE = 0,
    POSITION = 1,
    ROTATION = 2,
    SCALE = 4,
    SKEW = 8,
    RS = ROTATION | SCALE,
    TRS = POSITION | ROTATION | SCALE,
};

constexpr uint32_t toBits(TransformBit bit) { return static_cast<uint32_t>(bit); }
constexpr TransformBit operator|(TransformBit a, TransformBit b) { return TransformBit(toBits(a) | toBits(b)); }
constexpr TransformBit operator&(TransformBit a, TransformBit b) { return TransformBit(toBits(a) & toBits(b)); }

// Space of translate and rotate. Other values are passed on unchanged: they move nothing but still mark and
// announce the change.
enum class NodeSpace : int32_t {
    LOCAL = 0,
    WORLD = 1,
};

// The part of a node that scripts read and write in place, through an ArrayBuffer over it: a memory format, so
// every offset is fixed.
struct NodeSharedBlock {
    static constexpr uint32_t TRANSFORM_ON = 1U << 0; // eventMask: the node emits TransformChanged

    static constexpr uint8_t ACTIVE_IN_HIERARCHY = 1U << 0; // activeFlags: kept by the scripts, read here
    static constexpr uint8_t ACTIVE = 1U << 1;
    static constexpr uint8_t STATIC = 1U << 2;
    static constexpr uint8_t COLOR_DIRTY = 1U << 3;

    static constexpr uint8_t SKEW_NONE = 0; // skewType; any other value than these two is a standard skew
    static constexpr uint8_t SKEW_STANDARD = 1;
    static constexpr uint8_t SKEW_ROTATIONAL = 2;

    uint32_t eventMask{0};
    uint32_t layer{1U << 30};
    uint32_t dirtyFlag{15}; // TransformBit values
    int32_t siblingIndex{0};
    uint8_t activeFlags{ACTIVE | COLOR_DIRTY};
    uint8_t skewType{SKEW_NONE};
    uint8_t reserved[2]{};
    float skewX{0.0F}; // degrees
    float skewY{0.0F};
    float localOpacity{1.0F};
    float finalOpacity{1.0F};
};

static_assert(std::is_standard_layout_v<NodeSharedBlock> && std::is_trivially_copyable_v<NodeSharedBlock>);
static_assert(sizeof(NodeSharedBlock) == 36);
static_assert(offsetof(NodeSharedBlock, eventMask) == 0 && offsetof(NodeSharedBlock, layer) == 4 &&
              offsetof(NodeSharedBlock, dirtyFlag) == 8 && offsetof(NodeSharedBlock, siblingIndex) == 12 &&
              offsetof(NodeSharedBlock, activeFlags) == 16 && offsetof(NodeSharedBlock, skewType) == 17 &&
              offsetof(NodeSharedBlock, reserved) == 18 && offsetof(NodeSharedBlock, skewX) == 20 &&
              offsetof(NodeSharedBlock, skewY) == 24 && offsetof(NodeSharedBlock, localOpacity) == 28 &&
              offsetof(NodeSharedBlock, finalOpacity) == 32);

// What the checks made of many nodes each frame read of one: its shared block, how many times its world transform
// was written, and the transform bits it changed in which change version. A node's lives apart from the node, in a
// dense pool handed out in the order the nodes are made, so that a walk over many nodes reads them in sequence, a
// few to a cache line, and not two lines scattered over the heap for each.
struct NodeFrameState {
    NodeSharedBlock shared;
    uint32_t worldWrites{0};
    uint32_t flagChangedVersion{0};
    uint32_t hasChangedFlags{0};
};

static_assert(sizeof(NodeFrameState) == 48);

// A scene-graph node: a named engine object with a parent, ordered children, local and lazily computed world
// transforms, a layer, an active state and typed events. Main thread only.
//
// Ownership: a parent holds a counted reference to each child; the parent and scene links are plain pointers.
class Node : public QZObject {
public:
    // Object-flag bits of QZObject::_objFlags that nodes add.
    static constexpr uint32_t IsPersistNode = 1U << 6;
    static constexpr uint32_t Destroying = 1U << 7;
    static constexpr uint32_t Deactivating = 1U << 8;
    static constexpr uint32_t IsSkipTransformUpdate = 1U << 24;

    // Native data other subsystems attach to a node (the 2D renderer's entity); released with the node.
    class UserData : public RefCounted {
    public:
        ~UserData() override = default;

    protected:
        UserData() = default;
    };

    // Events, by their index in the node's table of event kinds.
    QZ_DECLARE_TARGET_EVENT(TransformChanged, Node, "TransformChanged", 13, TransformBit);
    QZ_DECLARE_TARGET_EVENT(ChildAdded, Node, "ChildAdded", 18, Node *);
    QZ_DECLARE_TARGET_EVENT(ChildRemoved, Node, "ChildRemoved", 19, Node *);
    QZ_DECLARE_TARGET_EVENT(ParentChanged, Node, "ParentChanged", 20, Node *);
    QZ_DECLARE_TARGET_EVENT(MobilityChanged, Node, "MobilityChanged", 21);
    QZ_DECLARE_TARGET_EVENT(LayerChanged, Node, "LayerChanged", 22, uint32_t);
    QZ_DECLARE_TARGET_EVENT(SiblingOrderChanged, Node, "SiblingOrderChanged", 23);
    QZ_DECLARE_TARGET_EVENT(SiblingIndexChanged, Node, "SiblingIndexChanged", 24, int32_t);
    QZ_DECLARE_TARGET_EVENT(Reattach, Node, "Reattach", 26);
    QZ_DECLARE_TARGET_EVENT(RemovePersistRootNode, Node, "RemovePersistRootNode", 27);
    QZ_DECLARE_TARGET_EVENT(ActiveNode, Node, "ActiveNode", 29, bool);
    QZ_DECLARE_TARGET_EVENT(BatchCreated, Node, "BatchCreated", 30, bool);
    QZ_DECLARE_TARGET_EVENT(SceneUpdated, Node, "SceneUpdated", 31, Scene *);
    QZ_DECLARE_TARGET_EVENT(LocalPositionUpdated, Node, "LocalPositionUpdated", 32, Vec3);
    QZ_DECLARE_TARGET_EVENT(LocalRotationUpdated, Node, "LocalRotationUpdated", 33, Quaternion);
    QZ_DECLARE_TARGET_EVENT(LocalScaleUpdated, Node, "LocalScaleUpdated", 34, Vec3);
    QZ_DECLARE_TARGET_EVENT(LocalRTSUpdated, Node, "LocalRTSUpdated", 35, Vec3, Quaternion, Vec3);
    QZ_DECLARE_TARGET_EVENT(LightProbeBakingChanged, Node, "LightProbeBakingChanged", 37);

    using WalkCallback = std::function<void(Node *)>;

    // An empty name becomes "New Node".
    Node();
    explicit Node(const std::string &name);
    ~Node() override;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // ---- engine object --------------------------------------------------------------------------------------
    void destruct() override;
    bool _destroy() override;
    bool _onPreDestroy() override { return _onPreDestroyBase(); }
    virtual void onPostActivated(bool /*active*/) {}
    virtual void onBatchCreated(bool dontChildPrefab);
    // Takes the parent's scene and announces it; a node without parent keeps its scene.
    virtual void updateScene();

    // Detaches from the parent (as ParentChanged with itself and ChildRemoved on the parent) unless the parent
    // is being destroyed too, and drops every listener. True when the parent is being destroyed.
    bool _onPreDestroyBase();

    // ---- hierarchy ------------------------------------------------------------------------------------------
    // Moves the node under parent (null detaches it), at the end of the parent's children. With keepWorld the
    // world transform stays where it was and the local one is recomputed. A node never becomes a child of itself
    // or of one of its descendants.
    void setParent(Node *parent, bool keepWorld = false);
    Node *getParent() const { return _parent; }
    // Sets the parent link only: no list change, no event. A node the parent does not list still loses the link
    // when the parent goes.
    void modifyParent(Node *parent) { setParentLink(parent); }
    Scene *getScene() const { return _scene; }

    void addChild(Node *child);
    void insertChild(Node *child, int32_t index);
    void removeChild(Node *child);
    void removeFromParent();
    void removeAllChildren();
    // Replaces the children list; parent links, indices and events are left alone. Empty entries (a null or an
    // element that was no node) are dropped: every walk over the children takes each entry for a node.
    void _setChildren(std::vector<IntrusivePtr<Node>> children);
    const std::vector<IntrusivePtr<Node>> &getChildren() const { return _children; }

    int32_t getSiblingIndex() const { return _frame.shared.siblingIndex; }
    // A negative index counts from the end; an index past the end appends.
    void setSiblingIndex(int32_t index);
    // Renumbers the children 0, 1, ... in list order and announces SiblingOrderChanged.
    void _updateSiblingIndex();

    // True when `node` is this node or one of its ancestors.
    bool isChildOf(const Node *node) const;
    Node *getChildByName(const std::string &name) const;
    Node *getChildByUuid(const std::string &uuid) const;
    // Descends one level per non-empty segment of a "/"-separated path; the empty path gives this node.
    Node *getChildByPath(const std::string &path) const;
    // The names from below the top node down to this one, joined with "/".
    std::string getPathInHierarchy() const;
    // Depth first from this node: pre before a node's children, post after them. Either may be empty.
    void walk(const WalkCallback &pre, const WalkCallback &post = nullptr);
    void destroyAllChildren();

    // Clears the node's parent link and calls its onBatchCreated; null stays null.
    static Node *instantiate(Node *node, bool isSyncedNode);
    static void setScene(Node *node) {
        if (node != nullptr) node->updateScene();
    }

    // ---- state ----------------------------------------------------------------------------------------------
    const std::string &getUuid() const { return _id; }
    void setUuid(const std::string &id) { _id = id; }

    // The requested state; the effective one (active in hierarchy) belongs to the scripts.
    void setActive(bool active);
    bool isActive() const { return (_frame.shared.activeFlags & NodeSharedBlock::ACTIVE) != 0; }
    bool isActiveInHierarchy() const { return (_frame.shared.activeFlags & NodeSharedBlock::ACTIVE_IN_HIERARCHY) != 0; }
    bool isStatic() const { return (_frame.shared.activeFlags & NodeSharedBlock::STATIC) != 0; }
    void setStatic(bool value) { setActiveFlag(NodeSharedBlock::STATIC, value); }
    bool _isColorDirty() const { return (_frame.shared.activeFlags & NodeSharedBlock::COLOR_DIRTY) != 0; }
    void _setColorDirty(bool value) { setActiveFlag(NodeSharedBlock::COLOR_DIRTY, value); }

    uint32_t getLayer() const { return _frame.shared.layer; }
    void setLayer(uint32_t layer);
    uint8_t getMobility() const { return _mobility; }
    // Announces MobilityChanged when the value changes; the underscore form stores without an event.
    void setMobility(uint8_t mobility);
    void _setMobility(uint8_t mobility) { _mobility = mobility; }

    float _getLocalOpacity() const { return _frame.shared.localOpacity; }
    float _getFinalOpacity() const { return _frame.shared.finalOpacity; }
    void _setFinalOpacity(float opacity) { _frame.shared.finalOpacity = opacity; }

    bool isPersistNode() const { return (_objFlags & IsPersistNode) != 0; }
    void setPersistNode(bool value) { setObjFlag(IsPersistNode, value); }
    bool isSkipTransformUpdate() const { return (_objFlags & IsSkipTransformUpdate) != 0; }
    void setSkipTransformUpdate(bool value) { setObjFlag(IsSkipTransformUpdate, value); }

    // Transform bits changed in the current change version; 0 once resetHasChangedFlags moved the version on.
    uint32_t getChangedFlags() const { return changedFlagsOf(_frame); }
    void setChangedFlags(uint32_t flags) {
        _frame.hasChangedFlags = flags;
        _frame.flagChangedVersion = globalFlagChangeVersion;
    }
    uint32_t getFlagChangedVersion() const { return _frame.flagChangedVersion; }
    // The node's frame state, for walks over many nodes that read only it.
    const NodeFrameState &getFrameState() const { return _frame; }
    static uint32_t changedFlagsOf(const NodeFrameState &state) {
        return state.flagChangedVersion == globalFlagChangeVersion ? state.hasChangedFlags : 0;
    }
    // Whether the node has changed flags or a world transform marked stale (which a script may mark in place).
    static bool isChangedOrStale(const NodeFrameState &state) {
        return changedFlagsOf(state) != 0 || state.shared.dirtyFlag != 0;
    }
    static void resetHasChangedFlags() { ++globalFlagChangeVersion; }
    static uint32_t getGlobalFlagChangeVersion() { return globalFlagChangeVersion; }

    // Nodes with a skew somewhere in the scene; while there is none the skew steps of the update are skipped.
    static void _incSkewCompCount() { ++skewCompCount; }
    static void _decSkewCompCount() { --skewCompCount; }
    static int32_t getSkewCompCount() { return skewCompCount; }
    static void clearNodeArray() {}

    void pauseSystemEvents(bool /*recursive*/) {}
    void resumeSystemEvents(bool /*recursive*/) {}

    UserData *getUserData() const { return _userData.get(); }
    void setUserData(UserData *data) { _userData = data; }

    // The block scripts share, and the script ArrayBuffer over it: made with the node when a script engine runs,
    // otherwise (or after a restart of the engine) on first request; rooted while the node lives.
    NodeSharedBlock &getSharedBlock() { return _frame.shared; }
    const NodeSharedBlock &getSharedBlock() const { return _frame.shared; }
    se::Object *getSharedBufferObject();

    // ---- events ---------------------------------------------------------------------------------------------
    // callback takes the node and E's arguments, e.g. (Node *node, Node *child) for ChildAdded.
    template <typename E, typename F>
    uint32_t addEventListener(F &&callback, bool once = false) {
        return _eventTarget.addEventListener<E>(std::forward<F>(callback), false, once);
    }
    void removeEventListener(uint32_t id) { _eventTarget.removeEventListener(id); }
    template <typename E, typename... A>
    void emit(A &&...args) {
        _eventTarget.dispatch<E>(this, std::forward<A>(args)...);
    }

    // ---- local transform ------------------------------------------------------------------------------------
    // The setters with calledFromJS set do not announce the local change back (the scripts made it).
    const Vec3 &getPosition() const { return _localPosition; }
    const Quaternion &getRotation() const { return _localRotation; }
    const Vec3 &getScale() const { return _localScale; }
    void setPosition(const Vec3 &p) { setPositionInternal(p.x, p.y, p.z, false); }
    void setRotation(const Quaternion &q) { setRotationInternal(q.x, q.y, q.z, q.w, false); }
    void setScale(const Vec3 &s) { setScaleInternal(s.x, s.y, s.z, false); }

    // These skip values within the 1e-5 relative tolerance of the current ones.
    void setPositionInternal(float x, float y, float z, bool calledFromJS);
    void setPositionInternal(float x, float y, bool calledFromJS) { setPositionInternal(x, y, _localPosition.z, calledFromJS); }
    void setRotationInternal(float x, float y, float z, float w, bool calledFromJS);
    void setScaleInternal(float x, float y, float z, bool calledFromJS);
    void setScaleInternal(float x, float y, bool calledFromJS) { setScaleInternal(x, y, _localScale.z, calledFromJS); }

    void setEulerAngles(float x, float y, float z);
    void setEulerAngles(const Vec3 &degrees) { setEulerAngles(degrees.x, degrees.y, degrees.z); }
    // The local Euler angles in degrees, recomputed from the rotation when it changed since.
    const Vec3 &getEulerAngles();
    // Rotation of z degrees about the z axis.
    void setAngle(float z);
    float getAngle() { return getEulerAngles().z; }

    // Replaces the local transform with m's scale, rotation and translation.
    void setMatrix(const Mat4 &m);
    // Any of the three may be null. With calledFromJS set LocalRTSUpdated is not announced.
    void setRTS(const Quaternion *rotation, const Vec3 *position, const Vec3 *scale, bool calledFromJS = false);
    void rotate(const Quaternion &rotation, NodeSpace space = NodeSpace::LOCAL, bool calledFromJS = false);
    void translate(const Vec3 &delta, NodeSpace space = NodeSpace::LOCAL);

    // Store only: the scripts mark and announce the change themselves.
    void setPositionForJS(float x, float y, float z) { _localPosition = Vec3(x, y, z); }
    void setRotationForJS(float x, float y, float z, float w) { _localRotation = Quaternion(x, y, z, w); }
    void setScaleForJS(float x, float y, float z) { _localScale = Vec3(x, y, z); }
    void setRotationFromEulerForJS(float x, float y, float z) { _euler = Vec3(x, y, z); }

    // ---- world transform ------------------------------------------------------------------------------------
    // The getters bring the world transform up to date first, from the topmost stale ancestor down.
    const Mat4 &getWorldMatrix();
    const Vec3 &getWorldPosition();
    const Quaternion &getWorldRotation();
    const Vec3 &getWorldScale();
    // The world matrix without its translation.
    Mat4 getWorldRS();
    // World rotation and position, no scale.
    Mat4 getWorldRT();
    // (0, 0, -1), (0, 1, 0) and (1, 0, 0) turned by the world rotation.
    Vec3 getForward();
    Vec3 getUp();
    Vec3 getRight();

    void setWorldPosition(float x, float y, float z);
    void setWorldPosition(const Vec3 &p) { setWorldPosition(p.x, p.y, p.z); }
    void setWorldRotation(float x, float y, float z, float w);
    void setWorldRotation(const Quaternion &q) { setWorldRotation(q.x, q.y, q.z, q.w); }
    void setWorldRotationFromEuler(float x, float y, float z);
    void setWorldScale(float x, float y, float z);
    void setWorldScale(const Vec3 &s) { setWorldScale(s.x, s.y, s.z); }
    // Turns the node so that its forward axis (-z) points at target.
    void lookAt(const Vec3 &target, const Vec3 &up = Vec3::UNIT_Y);
    // A zero direction gives the identity rotation.
    void setForward(const Vec3 &direction);

    // point in this node's local space, undoing each ancestor's local transform below the top node.
    Vec3 inverseTransformPoint(const Vec3 &point) const;

    void updateWorldTransform();
    // How many times the world transform has been written (brought up to date or set through a world setter):
    // a reader that kept something derived from it knows it still holds while the count and the dirty bits are
    // those it read then, without reading the transform again.
    uint32_t getWorldWrites() const { return _frame.worldWrites; }
    // Marks the node and its subtree stale with bits (children also with POSITION).
    void invalidateChildren(TransformBit bits);

protected:
    // For the scene node class: its own scene pointer, and its active bits cleared without any event.
    void setSceneSelf(Scene *scene) { _scene = scene; }
    void clearActiveBits() {
        setActiveFlag(NodeSharedBlock::ACTIVE_IN_HIERARCHY, false);
        setActiveFlag(NodeSharedBlock::ACTIVE, false);
    }
    void setSiblingIndexSilently(int32_t index) { _frame.shared.siblingIndex = index; }

    // Set by the scene node class; a persist root node leaving for anything else is announced.
    bool _isSceneNode{false};

private:
    void setActiveFlag(uint8_t bit, bool value) {
        _frame.shared.activeFlags = value ? (_frame.shared.activeFlags | bit) : (_frame.shared.activeFlags & ~bit);
    }
    void setObjFlag(uint32_t bit, bool value) { _objFlags = value ? (_objFlags | bit) : (_objFlags & ~bit); }
    void notifyTransformChanged(TransformBit bits) {
        if (_frame.shared.eventMask & NodeSharedBlock::TRANSFORM_ON) emit<TransformChanged>(bits);
    }
    void emitLocalRTS() { emit<LocalRTSUpdated>(_localPosition, _localRotation, _localScale); }
    // The local transform that keeps the world transform under the new parent (a reparent with keepWorld).
    void keepWorldUnder(Node *oldParent);
    void updateWorldTransformRecursive(uint32_t &dirtyBits);
    // The world matrix of node without the skew of any node on its path; false (and node's world matrix) when
    // the path has no skew.
    static bool computeUnskewedWorldMatrix(const Node *node, Mat4 *out);
    int32_t indexInParent() const;
    // Every write of the parent link: the parent keeps the nodes that point at it, so that none keeps pointing at
    // it once it is gone.
    void setParentLink(Node *parent);

    static uint32_t globalFlagChangeVersion;
    static int32_t skewCompCount;

    event::TargetEventListenerSet _eventTarget;
    std::string _id;
    Node *_parent{nullptr};
    std::vector<Node *> _linkedHere; // the nodes whose parent link is this node
    Scene *_scene{nullptr};
    IntrusivePtr<UserData> _userData;
    std::vector<IntrusivePtr<Node>> _children;
    se::Object *_sharedBufferObject{nullptr};

    Vec3 _localPosition;
    Vec3 _localScale{Vec3::ONE};
    Quaternion _localRotation;
    Vec3 _euler;
    Vec3 _worldPosition;
    Vec3 _worldScale{Vec3::ONE};
    Quaternion _worldRotation;
    Mat4 _worldMatrix;

    // The node's place in the pool of frame states, held from its construction to its destruction.
    NodeFrameState &_frame;
    uint8_t _mobility{0};
    bool _eulerDirty{false};
};

} // namespace qz
