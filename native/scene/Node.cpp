/*
 * Implements the tree side of scene nodes: pooled frame states, parent links, child lists,
 * activity and the events that announce changes. Two structures describe the tree and can differ:
 * a parent's counted child list, and the plain parent link, mirrored in the parent's _linkedHere.
 * setParent changes both, in a fixed order of link, scene, transform and lists, while
 * modifyParent, _setChildren and instantiate touch only one. Destruction uses the mirrored links
 * to clear pointers to a node that goes.
 */
#include "scene/Node.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "base/IdGenerator.h"
#include "base/Log.h"
#include "base/StringHelper.h"
#include "bindings/jswrapper/v8/Object.h"
#include "core/platform/Debug.h"

namespace qz {

namespace {
constexpr int32_t kSiblingOrderWhileDeactivating = 3821;
const std::string kDefaultName = "New Node";
} // namespace

namespace {

// The nodes' frame states: chunks that never move or go back to the heap, handed out in sequence; a state given
// back is the next one handed out. Locked, so that a node made or destroyed off the main thread is no hazard.
class FrameStatePool {
public:
    // The state is reset here and not on release, so a reused one starts with the defaults,
    // whatever its last node left in it.
    NodeFrameState &acquire() {
        std::lock_guard<std::mutex> lock(_mutex);
        NodeFrameState *state = nullptr;
        if (!_free.empty()) {
            state = _free.back();
            _free.pop_back();
        } else {
            if (_chunks.empty() || _used == kChunkStates) {
                _chunks.push_back(std::make_unique<Chunk>());
                _used = 0;
            }
            state = &_chunks.back()->states[_used++];
        }
        *state = NodeFrameState{};
        return *state;
    }

    void release(NodeFrameState &state) {
        std::lock_guard<std::mutex> lock(_mutex);
        _free.push_back(&state);
    }

    // Never destroyed: a node that outlives static destruction still gives its state back.
    static FrameStatePool &instance() {
        static auto *pool = new FrameStatePool();
        return *pool;
    }

private:
    static constexpr size_t kChunkStates = 4096;
    // At 48 bytes a state, four states fill exactly three 64-byte lines; the aligned start makes
    // that pattern repeat through the whole chunk.
    struct alignas(64) Chunk {
        NodeFrameState states[kChunkStates];
    };
    std::mutex _mutex;
    std::vector<std::unique_ptr<Chunk>> _chunks;
    size_t _used{0};
    std::vector<NodeFrameState *> _free;
};

} // namespace

// Changed flags count only while a node's stored version equals this one, so raising it drops the
// flags of all nodes at once without visiting them.
uint32_t Node::globalFlagChangeVersion = 0;
int32_t Node::skewCompCount = 0;

Node::Node() : Node(std::string()) {}

Node::Node(const std::string &name)
    : QZObject(name.empty() ? kDefaultName : name), _id(nodeIdGenerator.nextId()),
      _frame(FrameStatePool::instance().acquire()) {
    // The buffer lies directly over the pooled memory, which is why a state must never move. It
    // covers just the 36-byte shared block; the write count and changed flags behind it stay
    // outside.
    se::newRootedExternalArrayBuffer(&_sharedBufferObject, &_frame.shared, sizeof(_frame.shared));
}

Node::~Node() {
    // Every node whose parent link is this one, listed or not (modifyParent, _setChildren), loses the link.
    for (Node *node : _linkedHere) node->_parent = nullptr;
    _linkedHere.clear();
    // Takes this node out of its parent's _linkedHere; otherwise the parent's destructor would
    // later write through a dangling pointer.
    setParentLink(nullptr);
    // The script buffer is let go before the frame state under it returns to the pool, where
    // another node may get it at once.
    se::releaseRootedObject(&_sharedBufferObject);
    _children.clear();
    _userData = nullptr;
    FrameStatePool::instance().release(_frame);
}

se::Object *Node::getSharedBufferObject() {
    if (_sharedBufferObject != nullptr && _sharedBufferObject->isEmpty()) {
        // Made by a script engine that has since been torn down.
        se::releaseRootedObject(&_sharedBufferObject);
    }
    if (_sharedBufferObject == nullptr) {
        se::newRootedExternalArrayBuffer(&_sharedBufferObject, &_frame.shared, sizeof(_frame.shared));
    }
    return _sharedBufferObject;
}

void Node::setParentLink(Node *parent) {
    if (parent == _parent) return;
    if (_parent != nullptr) {
        auto &linked = _parent->_linkedHere;
        // The erase needs the entry to exist: a node with a non-null _parent has exactly one entry
        // in that parent's _linkedHere, which holds as long as every link is made here.
        linked.erase(std::find(linked.begin(), linked.end(), this));
    }
    _parent = parent;
    if (parent != nullptr) parent->_linkedHere.push_back(this);
}

// ---- engine object ------------------------------------------------------------------------------------------

void Node::destruct() {
    QZObject::destruct();
    // The children may outlive this node through other owners: they must not keep pointing at it.
    for (const auto &child : _children) {
        if (child->_parent == this) child->setParentLink(nullptr);
    }
    _children.clear();
    _scene = nullptr;
    _userData = nullptr;
}

bool Node::_destroy() {
    const bool queued = QZObject::_destroy();
    if (queued && isActive()) {
        setActiveFlag(NodeSharedBlock::ACTIVE, false);
        if (_parent != nullptr && _parent->isActiveInHierarchy()) emit<ActiveNode>(false);
    }
    return queued;
}

void Node::onBatchCreated(bool dontChildPrefab) { emit<BatchCreated>(dontChildPrefab); }

void Node::updateScene() {
    if (_parent == nullptr) return;
    _scene = _parent->_scene;
    emit<SceneUpdated>(_scene);
}

bool Node::_onPreDestroyBase() {
    // Set before any event or list change, so that a child torn down later finds its parent
    // Destroying and skips its own detach, and setParent leaves this node's list alone.
    _objFlags |= Destroying;
    Node *parent = _parent;
    const bool destroyedByParent = parent != nullptr && (parent->_objFlags & Destroying) != 0;
    if (_objFlags & IsPersistNode) emit<RemovePersistRootNode>();
    if (!destroyedByParent && parent != nullptr) {
        emit<ParentChanged>(this);
        IntrusivePtr<Node> keepAlive;
        auto &siblings = parent->_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end()) {
            keepAlive = this; // the list's reference may be the last one
            siblings.erase(it);
        }
        _frame.shared.siblingIndex = 0;
        // The parent does not list the node any more and may go before it: no link back.
        setParentLink(nullptr);
        parent->_updateSiblingIndex();
        parent->emit<ChildRemoved>(this);
    }
    _eventTarget.clear();
    return destroyedByParent;
}

// ---- hierarchy ----------------------------------------------------------------------------------------------

void Node::setParent(Node *parent, bool keepWorld) {
    // Has to run while the old parent is still linked: the world transform to be kept is computed
    // along that path.
    if (keepWorld) updateWorldTransform();
    if (parent == _parent) return;
    // isChildOf counts the node itself, so this also rejects a node as its own parent. A cycle
    // would make the walks up the parent links endless.
    if (parent != nullptr && parent->isChildOf(this)) {
        QZ_LOGW("Node %s: a node can not become a child of itself or of its own descendant %s.", _name.c_str(),
                parent->_name.c_str());
        return;
    }
    Node *oldParent = _parent;
    setParentLink(parent);
    _frame.shared.siblingIndex = 0;

    // updateScene copies the parent's scene, so the link must be set by now, and the walk's order
    // of parents before children passes the new scene down. A detached node keeps its old scene.
    if (parent != nullptr && parent->_scene != nullptr && (oldParent == nullptr || oldParent->_scene != parent->_scene)) {
        walk([](Node *node) { node->updateScene(); });
    }
    if (keepWorld) keepWorldUnder(oldParent);
    invalidateChildren(TransformBit::TRS);

    // Sent with the new link in place but before either child list changes: getParent() already
    // gives the new parent while the old one may still list the node.
    emit<ParentChanged>(oldParent);
    IntrusivePtr<Node> keepAlive;
    if (oldParent != nullptr && (oldParent->_objFlags & Destroying) == 0) {
        auto &siblings = oldParent->_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it == siblings.end()) return;
        // The old parent's reference may be the last one: hold the node until the new parent has it.
        keepAlive = this;
        siblings.erase(it);
        oldParent->_updateSiblingIndex();
        oldParent->emit<ChildRemoved>(this);
    }
    if (parent != nullptr) {
        parent->_children.emplace_back(this);
        _frame.shared.siblingIndex = static_cast<int32_t>(parent->_children.size()) - 1;
        parent->emit<ChildAdded>(this);
    }
    emit<Reattach>();
    if ((_objFlags & IsPersistNode) && (parent == nullptr || !parent->_isSceneNode)) emit<RemovePersistRootNode>();
    // Compared with the effective state, not the requested one: a node active in the hierarchy
    // that moves to an inactive parent or to none announces false, but between two active parents
    // it announces nothing.
    const bool shouldBeActive = isActive() && parent != nullptr && parent->isActiveInHierarchy();
    if (shouldBeActive != isActiveInHierarchy()) emit<ActiveNode>(shouldBeActive);
}

void Node::addChild(Node *child) {
    if (child != nullptr) child->setParent(this);
}

void Node::insertChild(Node *child, int32_t index) {
    if (child == nullptr) return;
    child->setParent(this);
    child->setSiblingIndex(index);
}

void Node::removeChild(Node *child) {
    if (child == nullptr) return;
    if (std::find(_children.begin(), _children.end(), child) != _children.end()) child->setParent(nullptr);
}

void Node::removeFromParent() {
    if (_parent != nullptr) _parent->removeChild(this);
}

void Node::removeAllChildren() {
    // A copy: each detach edits the list, and listeners may edit it too.
    const std::vector<IntrusivePtr<Node>> children = _children;
    // From the last child to the first, so that a removal at the end shifts no sibling and the
    // remaining indices stay valid.
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->setParent(nullptr);
    // Drops entries the detach left in place, such as a listed node whose parent link was already
    // null.
    _children.clear();
}

// Needs a parent. Searches the list and does not rely on the stored siblingIndex, which scripts
// can write and modifyParent leaves unchanged; -1 means the parent does not list the node.
int32_t Node::indexInParent() const {
    const auto &siblings = _parent->_children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int32_t>(it - siblings.begin());
}

void Node::setSiblingIndex(int32_t index) {
    if (_parent == nullptr) return;
    if (_parent->_objFlags & Deactivating) {
        debug::printById(debug::KIND_ERROR, debug::makeDetailsHint(debug::KIND_ERROR, kSiblingOrderWhileDeactivating),
                         nullptr, 0);
        return;
    }
    auto &siblings = _parent->_children;
    // Widened to 64 bits so that adding the list size cannot overflow. With four children, -1
    // becomes 3 and -4 becomes 0; -9 gives -5, which is clamped to 0 below.
    int64_t wanted = index;
    if (wanted < 0) wanted += static_cast<int64_t>(siblings.size());
    const int32_t current = indexInParent();
    wanted = std::max<int64_t>(wanted, 0);
    if (wanted == current) return;
    // Moved, not copied: the node's count never drops on the way.
    IntrusivePtr<Node> self;
    if (current >= 0) {
        self = std::move(siblings[static_cast<size_t>(current)]);
        siblings.erase(siblings.begin() + current);
    } else {
        self = this;
    }
    // The node is already out of the list, so wanted is its final place: moving A to 2 in A, B, C,
    // D leaves B, C, D and gives B, C, A, D. For 3 the shortened list has no such slot, and A is
    // appended.
    if (wanted < static_cast<int64_t>(siblings.size())) {
        siblings.insert(siblings.begin() + wanted, std::move(self));
    } else {
        siblings.push_back(std::move(self));
    }
    _parent->_updateSiblingIndex();
    emit<SiblingIndexChanged>(static_cast<int32_t>(wanted));
}

void Node::_updateSiblingIndex() {
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_frame.shared.siblingIndex = static_cast<int32_t>(i);
    emit<SiblingOrderChanged>();
}

bool Node::isChildOf(const Node *node) const {
    if (node == nullptr) return false;
    for (const Node *n = this; n != nullptr; n = n->_parent) {
        if (n == node) return true;
    }
    return false;
}

namespace {
// The first child whose key (read by `keyOf`) equals `key`; an empty key is logged as invalid.
template <typename KeyOf>
Node *firstChildWith(const std::vector<IntrusivePtr<Node>> &children, const std::string &key, const char *invalid,
                     KeyOf keyOf) {
    if (key.empty()) {
        QZ_LOGI("%s", invalid);
        return nullptr;
    }
    for (const auto &child : children) {
        if (keyOf(*child) == key) return child.get();
    }
    return nullptr;
}
} // namespace

Node *Node::getChildByName(const std::string &name) const {
    return firstChildWith(_children, name, "Invalid name", [](const Node &n) -> const std::string & { return n._name; });
}

Node *Node::getChildByUuid(const std::string &uuid) const {
    return firstChildWith(_children, uuid, "Invalid uuid", [](const Node &n) -> const std::string & { return n._id; });
}

Node *Node::getChildByPath(const std::string &path) const {
    const Node *node = this;
    for (const std::string &segment : StringHelper::split(path, "/")) {
        const Node *next = nullptr;
        for (const auto &child : node->_children) {
            // The first child of that name is taken for good: if only a second child named "a" has
            // a child "b", the path "a/b" finds nothing.
            if (child->_name == segment) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) return nullptr;
        node = next;
    }
    return const_cast<Node *>(node);
}

std::string Node::getPathInHierarchy() const {
    std::string path = _name;
    // Stops before the node without a parent, so its name is left out: with B under A under Root,
    // the path of B is "A/B". A node with no parent gives its own name.
    for (const Node *n = _parent; n != nullptr && n->_parent != nullptr; n = n->_parent) path = n->_name + "/" + path;
    return path;
}

void Node::walk(const WalkCallback &pre, const WalkCallback &post) {
    if (pre) pre(this);
    // Callbacks are not meant to edit the children of the node being walked; if one does, the walk stays inside
    // the list and every visited child alive.
    for (size_t i = 0; i < _children.size(); ++i) {
        IntrusivePtr<Node> child = _children[i];
        child->walk(pre, post);
    }
    if (post) post(this);
}

void Node::_setChildren(std::vector<IntrusivePtr<Node>> children) {
    std::erase_if(children, [](const IntrusivePtr<Node> &child) { return child.get() == nullptr; });
    _children = std::move(children);
}

void Node::destroyAllChildren() {
    // The size is read again on each turn, since _destroy can emit an event whose listener edits
    // the list.
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->_destroy();
}

Node *Node::instantiate(Node *node, bool isSyncedNode) {
    if (node == nullptr) return nullptr;
    node->setParentLink(nullptr);
    node->onBatchCreated(isSyncedNode);
    return node;
}

// ---- state --------------------------------------------------------------------------------------------------

void Node::setActive(bool active) {
    if (isActive() == active) return;
    setActiveFlag(NodeSharedBlock::ACTIVE, active);
    // Under an inactive or missing parent the flag is just stored; setParent takes it into account
    // when the node later moves under an active one.
    if (_parent != nullptr && _parent->isActiveInHierarchy()) emit<ActiveNode>(active);
}

void Node::setLayer(uint32_t layer) {
    if (_frame.shared.layer == layer) return;
    _frame.shared.layer = layer;
    emit<LayerChanged>(layer);
}

void Node::setMobility(uint8_t mobility) {
    if (_mobility == mobility) return;
    _mobility = mobility;
    emit<MobilityChanged>();
}

} // namespace qz
