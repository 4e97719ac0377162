/*
 * Keeps a scene's models sorted into nested cubes and collects the ones a camera sees by testing
 * cubes before models. An insert walks from the root to the deepest cube that holds the model's
 * bounds, creating cubes on the way, and the model keeps a link to its cube. The link, the cube's
 * list and the model count have to change together. Cubes left with neither models nor children
 * are deleted upwards, so a cube pointer may not survive a move or a removal. Queries read the
 * lists without a lock, so the tree must not change while one runs.
 */
#include "scene/Octree.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include "base/Log.h"
#include "base/ThreadPool.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "scene/Camera.h"
#include "scene/Model.h"
#include "scene/Node.h"

namespace qz::scene {

namespace {

// The root's minimum lies this much below the world minimum; the maximum is not widened.
constexpr float kRootMargin = 10.0F;

// With the default world of -1024 to 1024 the root runs from -1034 to 1024 on each axis, so its
// middle is -5 and not 0.
BBox rootCube(const Vec3 &minPos, const Vec3 &maxPos) {
    return {Vec3(minPos.x - kRootMargin, minPos.y - kRootMargin, minPos.z - kRootMargin), maxPos};
}

// Keeps `_maxDepth - 1` in insertInto from wrapping: with a stored 0 the unsigned limit would
// become the largest uint32_t, and the descent would lose its bound.
uint32_t storedDepth(uint32_t depth) { return depth == 0 ? 1 : depth; }

geometry::AABB boxOf(const BBox &box) {
    geometry::AABB aabb;
    geometry::AABB::fromPoints(box.min, box.max, &aabb);
    return aabb;
}

// The half of `box` that slot `index` names: bit 1 the upper half in x, 2 in y, 4 in z.
BBox childBox(const BBox &box, uint32_t index) {
    // The same midpoint as BBox::getCenter, which insertInto uses to pick the slot, so slot and
    // box agree. For the default root, slot 5 (1 + 4) gives x and z from -5 to 1024 and y from
    // -1034 to -5.
    const Vec3 mid((box.min.x + box.max.x) * 0.5F, (box.min.y + box.max.y) * 0.5F, (box.min.z + box.max.z) * 0.5F);
    BBox child;
    child.min.x = (index & 1U) ? mid.x : box.min.x;
    child.max.x = (index & 1U) ? box.max.x : mid.x;
    child.min.y = (index & 2U) ? mid.y : box.min.y;
    child.max.y = (index & 2U) ? box.max.y : mid.y;
    child.min.z = (index & 4U) ? mid.z : box.min.z;
    child.max.z = (index & 4U) ? box.max.z : mid.z;
    return child;
}

// Two corners are enough because both boxes are axis-aligned: if the minimum and maximum lie
// inside, so does everything between them.
bool holds(const BBox &box, const Vec3 &minPos, const Vec3 &maxPos) {
    return box.contain(minPos) && box.contain(maxPos);
}

// The workers of the parallel query: at most one task per child of the root runs at a time.
ThreadPool &queryPool() {
    static const std::unique_ptr<ThreadPool> pool([] {
        // hardware_concurrency may answer 0 when the count is unknown, so the lower bound of 1
        // keeps a worker in the pool. 0 cores give 1 worker, 4 give 4 and 16 give 8.
        const auto cores = static_cast<int32_t>(std::thread::hardware_concurrency());
        return ThreadPool::newFixedPool(std::clamp(cores, 1, static_cast<int32_t>(OCTREE_CHILDREN_NUM)));
    }());
    return *pool;
}

// The models of one list the camera sees, appended in list order.
void selectModels(const std::vector<Model *> &models, const Camera *camera, const geometry::Frustum &frustum,
                  bool isShadow, std::vector<Model *> &results) {
    const uint32_t visibility = camera->getVisibility();
    for (Model *model : models) {
        if (!model->isEnabled()) continue;
        bool visible = false;
        if (const Node *node = model->getNode()) {
            const uint32_t layer = node->getLayer();
            // The node passes when the camera has all of its layer bits. Layer 6 against
            // visibility 2 gives 2, not 6, and fails; the model can still pass below if its own
            // flags share a single bit with the camera.
            visible = (layer & visibility) == layer;
        }
        if (!visible && (model->getVisFlags() & visibility) == 0) continue;
        const geometry::AABB *bounds = model->getWorldBounds();
        if (bounds == nullptr) continue;
        if (isShadow && !model->isCastShadow()) continue;
        // The frustum test comes last, after the cheaper flag checks have dropped what they can.
        if (bounds->overlapsFrustum(frustum)) results.push_back(model);
    }
}

} // namespace

// ---- BBox ---------------------------------------------------------------------------------------------------------

BBox::BBox(const geometry::AABB &aabb)
: min(aabb.center.x - aabb.halfExtents.x, aabb.center.y - aabb.halfExtents.y, aabb.center.z - aabb.halfExtents.z),
  max(aabb.center.x + aabb.halfExtents.x, aabb.center.y + aabb.halfExtents.y, aabb.center.z + aabb.halfExtents.z) {}

Vec3 BBox::getCenter() const { return {(min.x + max.x) * 0.5F, (min.y + max.y) * 0.5F, (min.z + max.z) * 0.5F}; }

bool BBox::contain(const Vec3 &point) const {
    return !(point.x > max.x || point.x < min.x || point.y > max.y || point.y < min.y || point.z > max.z ||
             point.z < min.z);
}

bool BBox::contain(const BBox &box) const { return contain(box.min) && contain(box.max); }

bool BBox::intersect(const BBox &box) const {
    return !(min.x > box.max.x || box.min.x > max.x || min.y > box.max.y || box.min.y > max.y ||
             min.z > box.max.z || box.min.z > max.z);
}

// ---- OctreeInfo ---------------------------------------------------------------------------------------------------

void OctreeInfo::activate(Octree *resource) { _resource.activate(resource, *this); }

void OctreeInfo::setEnabled(bool value) { _resource.writeChanged(_enabled, value, &Octree::setEnabled); }

// Storing a corner does not move the root cube: that is derived from the corners in
// Octree::initialize, or from the arguments of Octree::resize.
void OctreeInfo::setMinPos(const Vec3 &value) {
    _resource.write(_minPos, value, &Octree::setMinPos);
}

void OctreeInfo::setMaxPos(const Vec3 &value) {
    _resource.write(_maxPos, value, &Octree::setMaxPos);
}

void OctreeInfo::setDepth(uint32_t value) {
    _resource.write(_depth, value, &Octree::setMaxDepth);
}

// ---- OctreeNode ---------------------------------------------------------------------------------------------------

OctreeNode::OctreeNode(Octree *owner, OctreeNode *parent, const BBox &box, uint32_t depth, uint32_t index)
: _owner(owner), _parent(parent), _box(box), _depth(depth), _index(index) {}

// Frees the whole subtree by recursion. The parent's slot is not cleared from here, so whoever
// deletes a single cube has to clear that slot first, as removeFromNode does.
OctreeNode::~OctreeNode() {
    for (OctreeNode *&child : _children) {
        delete child;
        child = nullptr;
    }
}

// ---- Octree -------------------------------------------------------------------------------------------------------

Octree::Octree() : _root(new OctreeNode(this, nullptr, BBox(), 0, 0)) {}

Octree::~Octree() {
    // Models outlive the tree; their links would name freed cubes.
    std::vector<const OctreeNode *> pending{_root};
    while (!pending.empty()) {
        const OctreeNode *node = pending.back();
        pending.pop_back();
        for (Model *model : node->_models) model->setOctreeNode(nullptr);
        for (const OctreeNode *child : node->_children) {
            if (child) pending.push_back(child);
        }
    }
    delete _root;
}

void Octree::initialize(const OctreeInfo &info) {
    _minPos = info.getMinPos();
    _maxPos = info.getMaxPos();
    _enabled = info.isEnabled();
    _maxDepth = storedDepth(info.getDepth());
    _root->_box = rootCube(_minPos, _maxPos);
    _root->_depth = 0;
    _root->_index = 0;
}

// Takes effect at the next insert, which reads the depth anew. Models already placed stay in their
// cubes, even deeper ones, until they are inserted again or the tree is resized.
void Octree::setMaxDepth(uint32_t value) { _maxDepth = storedDepth(value); }

void Octree::insert(Model *model) {
    if (model == nullptr) return;
    const geometry::AABB *bounds = model->getWorldBounds();
    if (bounds == nullptr) return;
    Vec3 minPos;
    Vec3 maxPos;
    bounds->getBoundary(&minPos, &maxPos);
    const BBox &root = _root->_box;
    // Refuses a model that lies wholly outside on some axis. One that merely sticks out of the
    // root passes and stays in the root's own list, since no child can hold it.
    if (root.min.x > maxPos.x || minPos.x > root.max.x || root.min.y > maxPos.y || minPos.y > root.max.y ||
        root.min.z > maxPos.z || minPos.z > root.max.z) {
        QZ_LOGW("Octree insert: model is outside of the scene bounding box, please modify DEFAULT_WORLD_MIN_POS and "
                "DEFAULT_WORLD_MAX_POS.");
        return;
    }
    if (OctreeNode *current = model->getOctreeNode(); current && current->_owner != this) {
        // A model lives in one tree at a time: the other one lets it go first, keeping its count and cubes right.
        current->_owner->remove(model);
    }
    // A model without a link is new to this tree, including one just released by another tree; a
    // model that moves within the tree is already counted.
    if (model->getOctreeNode() == nullptr) ++_modelCount;
    insertInto(_root, model, minPos, maxPos);
}

void Octree::insertInto(OctreeNode *node, Model *model, const Vec3 &minPos, const Vec3 &maxPos) {
    const Vec3 &center = model->getWorldBounds()->center;
    // The root has depth 0, so a maximum of 8 allows cubes down to depth 7, eight levels in all.
    while (node->_depth < _maxDepth - 1) {
        const Vec3 mid = node->_box.getCenter();
        // A centre exactly on the middle plane belongs to the upper half. A centre above in x and
        // z but below in y gives 1 + 0 + 4 = 5.
        const uint32_t index = (center.x >= mid.x ? 1U : 0U) + (center.y >= mid.y ? 2U : 0U) +
                               (center.z >= mid.z ? 4U : 0U);
        const BBox box = childBox(node->_box, index);
        // The centre picks the one child worth trying; if the bounds cross its faces, the model
        // stays in the current cube. This is checked before the child is created, so no empty cube
        // is left behind.
        if (!holds(box, minPos, maxPos)) break;
        OctreeNode *&child = node->_children[index];
        if (child == nullptr) child = new OctreeNode(this, node, box, node->_depth + 1, index);
        node = child;
    }
    OctreeNode *old = model->getOctreeNode();
    if (old == node) return;
    // The new entry goes in before the old one is taken out. When a model moves up from a child to
    // its empty parent, removing first would delete the child and then the parent, and `node`
    // would be a freed cube.
    node->_models.push_back(model);
    model->setOctreeNode(node);
    if (old) removeFromNode(old, model);
}

void Octree::remove(Model *model) {
    if (model == nullptr) return;
    OctreeNode *node = model->getOctreeNode();
    // A model linked to another tree is left alone, so this tree's count does not drop for a model
    // it does not hold.
    if (node == nullptr || node->_owner != this) return;
    removeFromNode(node, model);
    model->setOctreeNode(nullptr);
    --_modelCount;
}

// Takes the model's first entry out of the node's list, then deletes the node and each parent in turn while it
// has neither models nor children; the root stays.
void Octree::removeFromNode(OctreeNode *node, Model *model) {
    auto it = std::find(node->_models.begin(), node->_models.end(), model);
    if (it != node->_models.end()) node->_models.erase(it);
    while (node->_parent && node->_models.empty() &&
           std::all_of(node->_children.begin(), node->_children.end(), [](const OctreeNode *c) { return !c; })) {
        OctreeNode *parent = node->_parent;
        parent->_children[node->_index] = nullptr;
        delete node;
        node = parent;
    }
}

void Octree::resize(const Vec3 &minPos, const Vec3 &maxPos, uint32_t maxDepth) {
    const BBox cube = rootCube(minPos, maxPos);
    const BBox &root = _root->_box;
    if (cube.min.x == root.min.x && cube.min.y == root.min.y && cube.min.z == root.min.z && cube.max.x == root.max.x &&
        cube.max.y == root.max.y && cube.max.z == root.max.z && maxDepth == _maxDepth) {
        return;
    }
    // The root's models first, then each child's list followed by its children, depth first.
    std::vector<Model *> models;
    models.reserve(_modelCount);
    std::vector<const OctreeNode *> pending{_root};
    while (!pending.empty()) {
        const OctreeNode *node = pending.back();
        pending.pop_back();
        models.insert(models.end(), node->_models.begin(), node->_models.end());
        // Children are pushed from the last slot to the first because the stack hands them back
        // reversed, so slot 0 is visited first. Reinserting in that order keeps the models'
        // relative order within a cube stable.
        for (auto child = node->_children.rbegin(); child != node->_children.rend(); ++child) {
            if (*child) pending.push_back(*child);
        }
    }
    // The links must go before the cubes are freed: insert would otherwise take these models for
    // ones already placed, leave them uncounted and reach into deleted cubes. A model outside the
    // new cube ends up without a link and uncounted.
    for (Model *model : models) model->setOctreeNode(nullptr);
    delete _root;
    _root = new OctreeNode(this, nullptr, cube, 0, 0);
    _maxDepth = storedDepth(maxDepth);
    _modelCount = 0;
    for (Model *model : models) insert(model);
}

void Octree::queryVisibility(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                             std::vector<Model *> &results) const {
    // Exactly 1024 models still take the serial path; 1025 is the first parallel case.
    if (_modelCount > USE_MULTI_THRESHOLD) {
        queryVisibilityParallel(camera, frustum, isShadow, results);
    } else {
        queryVisibilitySerial(camera, frustum, isShadow, results);
    }
}

void Octree::queryVisibilitySerial(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                                   std::vector<Model *> &results) const {
    if (camera == nullptr) return;
    queryNode(_root, camera, frustum, isShadow, results);
}

void Octree::queryNode(const OctreeNode *node, const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                       std::vector<Model *> &results) const {
    // Children lie inside their parent's cube, so a cube outside the frustum rules out its whole
    // subtree with one test.
    if (!boxOf(node->_box).overlapsFrustum(frustum)) return;
    selectModels(node->_models, camera, frustum, isShadow, results);
    for (const OctreeNode *child : node->_children) {
        if (child) queryNode(child, camera, frustum, isShadow, results);
    }
}

void Octree::queryVisibilityParallel(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                                     std::vector<Model *> &results) const {
    if (camera == nullptr || !boxOf(_root->_box).overlapsFrustum(frustum)) return;
    using Parts = std::array<std::future<std::vector<Model *>>, OCTREE_CHILDREN_NUM>;
    Parts parts;
    // Every task reads the caller's frustum and camera: all of them end before anything leaves this call, a
    // failure included.
    struct JoinAll {
        // Futures of a packaged_task do not wait when destroyed, so this guard does it. It is
        // declared after `parts` and therefore destroyed before it, and it skips futures already
        // emptied by get().
        Parts &parts;
        ~JoinAll() {
            for (auto &part : parts) {
                if (part.valid()) part.wait();
            }
        }
    } joinAll{parts};
    ThreadPool &pool = queryPool();
    for (uint32_t i = 0; i < OCTREE_CHILDREN_NUM; ++i) {
        const OctreeNode *child = _root->_children[i];
        if (child == nullptr) continue;
        // A packaged_task can be moved but not copied; the shared_ptr makes the queued lambda
        // copyable and keeps the task alive until a worker has run it. Each task fills its own
        // vector, so the workers share no output.
        auto task = std::make_shared<std::packaged_task<std::vector<Model *>()>>([=, this, &frustum] {
            std::vector<Model *> found;
            queryNode(child, camera, frustum, isShadow, found);
            return found;
        });
        parts[i] = task->get_future();
        pool.pushTask([task](int32_t /*worker*/) { (*task)(); });
    }
    // The calling thread handles the root's own models while the workers search, and appends them
    // before the joined parts, which keeps the serial order.
    selectModels(_root->_models, camera, frustum, isShadow, results);
    for (auto &part : parts) {
        if (!part.valid()) continue;
        // get() waits for the task and rethrows here whatever it threw; `results` may then already
        // hold the earlier parts.
        const std::vector<Model *> found = part.get();
        results.insert(results.end(), found.begin(), found.end());
    }
}

} // namespace qz::scene
