#pragma once

// The spatial index of a render scene's models: a fixed world box split into nested cubes, each model kept in the
// deepest cube that wholly holds its world bounds, so that culling tests cubes before models. Main thread only,
// except the query over large trees, which searches the root's children on worker threads while nothing changes.

#include <array>
#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "math/Vec3.h"
#include "scene/SettingsAttachment.h"

namespace qz::geometry {
class AABB;
class Frustum;
} // namespace qz::geometry

namespace qz::scene {

class Camera;
class Model;
class Octree;

inline constexpr Vec3 DEFAULT_WORLD_MIN_POS{-1024.0F, -1024.0F, -1024.0F};
inline constexpr Vec3 DEFAULT_WORLD_MAX_POS{1024.0F, 1024.0F, 1024.0F};
inline constexpr uint32_t DEFAULT_OCTREE_DEPTH = 8;
inline constexpr uint32_t OCTREE_CHILDREN_NUM = 8;
// Above this many models the query searches the root's children in parallel.
inline constexpr uint32_t USE_MULTI_THRESHOLD = 1024;

// A box by its two corners.
struct BBox {
    BBox() = default;
    explicit BBox(const geometry::AABB &aabb);
    BBox(const Vec3 &minPos, const Vec3 &maxPos) : min(minPos), max(maxPos) {}

    Vec3 getCenter() const;
    // Bounds included.
    bool contain(const Vec3 &point) const;
    bool contain(const BBox &box) const;
    // Touching faces overlap.
    bool intersect(const BBox &box) const;

    Vec3 min;
    Vec3 max;
};

// The scene's octree settings. Activated on an octree, its setters also store into that octree (nothing is
// rebuilt); the octree may go first, which detaches the record.
class OctreeInfo final : public RefCounted {
public:
    OctreeInfo() = default;
    ~OctreeInfo() override = default;

    // Remembers the octree and initialises it with this record; none detaches the record.
    void activate(Octree *resource);

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value);
    const Vec3 &getMinPos() const { return _minPos; }
    void setMinPos(const Vec3 &value);
    const Vec3 &getMaxPos() const { return _maxPos; }
    void setMaxPos(const Vec3 &value);
    uint32_t getDepth() const { return _depth; }
    void setDepth(uint32_t value);
    Octree *getResource() const { return _resource.get(); }

    // The record's own fields: written directly, they pass nothing on to the octree.
    bool _enabled{false};
    Vec3 _minPos{DEFAULT_WORLD_MIN_POS};
    Vec3 _maxPos{DEFAULT_WORLD_MAX_POS};
    uint32_t _depth{DEFAULT_OCTREE_DEPTH};

private:
    Attachment<Octree> _resource; // owned by the pipeline scene data, or by a script object
};

// One cube of the tree; its parent owns it, the octree owns the root.
class OctreeNode final {
public:
    OctreeNode(Octree *owner, OctreeNode *parent, const BBox &box, uint32_t depth, uint32_t index);
    ~OctreeNode();
    OctreeNode(const OctreeNode &) = delete;
    OctreeNode &operator=(const OctreeNode &) = delete;

    Octree *getOwner() const { return _owner; }
    OctreeNode *getParent() const { return _parent; }
    OctreeNode *getChild(uint32_t index) const { return _children[index]; }
    const std::vector<Model *> &getModels() const { return _models; }
    const BBox &getBox() const { return _box; }
    uint32_t getDepth() const { return _depth; }
    uint32_t getIndex() const { return _index; }

private:
    friend class Octree;
    Octree *_owner{nullptr};
    OctreeNode *_parent{nullptr};
    std::array<OctreeNode *, OCTREE_CHILDREN_NUM> _children{};
    std::vector<Model *> _models;
    BBox _box;
    uint32_t _depth{0};
    uint32_t _index{0};
};

class Octree final : public Attachable<Octree> {
public:
    Octree();
    // Models still in the tree lose their link to it: none is left naming a freed cube.
    ~Octree();
    Octree(const Octree &) = delete;
    Octree &operator=(const Octree &) = delete;

    // Takes the record's bounds, depth and flag and gives the root its cube; models stay where they are.
    void initialize(const OctreeInfo &info);
    // Places a model (or moves one already in the tree); one outside the root cube is refused with a warning.
    void insert(Model *model);
    void update(Model *model) { insert(model); }
    void remove(Model *model);
    // Rebuilds the tree over a new cube and depth, unless both are the current ones.
    void resize(const Vec3 &minPos, const Vec3 &maxPos, uint32_t maxDepth);

    // Appends the models the camera sees through the frustum (only shadow casters for a shadow query): root
    // models first, then each child's subtree in slot order. Above USE_MULTI_THRESHOLD models the parallel form.
    void queryVisibility(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                         std::vector<Model *> &results) const;
    void queryVisibilitySerial(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                               std::vector<Model *> &results) const;
    // One worker task per present child of the root, joined in slot order: the serial result in the serial order.
    void queryVisibilityParallel(const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                                 std::vector<Model *> &results) const;

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool value) { _enabled = value; }
    uint32_t getMaxDepth() const { return _maxDepth; }
    // A depth of 0 is stored as 1: the root is the only cube then.
    void setMaxDepth(uint32_t value);
    const Vec3 &getMinPos() const { return _minPos; }
    void setMinPos(const Vec3 &value) { _minPos = value; }
    const Vec3 &getMaxPos() const { return _maxPos; }
    void setMaxPos(const Vec3 &value) { _maxPos = value; }
    uint32_t getModelCount() const { return _modelCount; }
    const OctreeNode *getRoot() const { return _root; }

private:
    void insertInto(OctreeNode *node, Model *model, const Vec3 &minPos, const Vec3 &maxPos);
    void removeFromNode(OctreeNode *node, Model *model);
    void queryNode(const OctreeNode *node, const Camera *camera, const geometry::Frustum &frustum, bool isShadow,
                   std::vector<Model *> &results) const;

    OctreeNode *_root{nullptr};
    uint32_t _maxDepth{DEFAULT_OCTREE_DEPTH};
    uint32_t _modelCount{0};
    bool _enabled{false};
    Vec3 _minPos;
    Vec3 _maxPos;
};

} // namespace qz::scene
