// The node's transforms: local setters mark the subtree stale, world values are computed when read.
#include <cmath>

#include "base/Log.h"
#include "math/Mat3.h"
#include "math/MathUtil.h"
#include "scene/Node.h"

namespace qz {

namespace {

// Keeps each node's local transform as the source and its world transform as a cache. Local
// setters store the new value, then invalidateChildren sets dirty bits on the node and pushes them
// down the subtree. World getters first call updateWorldTransform, which refreshes dirty ancestors
// before the node and clears the bits. World setters work backwards: they bring the parent up to
// date, derive the local value from its world value, and mark the subtree like a local setter.
// Skew is kept out of the decomposed rotation and scale by a second, unskewed matrix chain.
constexpr uint32_t kPosition = toBits(TransformBit::POSITION);
constexpr uint32_t kRotation = toBits(TransformBit::ROTATION);
constexpr uint32_t kScale = toBits(TransformBit::SCALE);
constexpr uint32_t kSkew = toBits(TransformBit::SKEW);
constexpr uint32_t kRotationScaleSkew = kRotation | kScale | kSkew;
constexpr uint32_t kTRS = toBits(TransformBit::TRS);
// Compared with the absolute determinant of a parent's world matrix, which for pure scaling is the
// product of the three factors. A uniform scale of 0.005 gives 1.25e-7 and counts as singular;
// 0.02 gives 8e-6 and does not.
constexpr float kSingularParent = 1e-6F;

bool near(float a, float b) { return math::approxEqual(a, b, math::TRANSFORM_EPSILON); }
bool near(const Vec3 &v, float x, float y, float z) { return near(v.x, x) && near(v.y, y) && near(v.z, z); }

// The product is formed in double and narrowed once, so only the final result is rounded to float.
float radians(float degrees) { return static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295); }

// The node's 2D skew applied to columns 0 and 1 of m.
void applySkew(const NodeSharedBlock &block, Mat4 *mat) {
    // Zero skew leaves the matrix exactly as it was, whatever the skew type.
    if (block.skewX == 0.0F && block.skewY == 0.0F) return;
    float *m = mat->m;
    // The four inputs are copied first because every result below mixes entries that earlier lines
    // overwrite.
    const float m0 = m[0], m1 = m[1], m4 = m[4], m5 = m[5];
    const float ax = radians(block.skewX);
    const float ay = radians(block.skewY);
    if (block.skewType == NodeSharedBlock::SKEW_ROTATIONAL) {
        const float cx = std::cos(ax), sx = std::sin(ax);
        const float cy = std::cos(ay), sy = std::sin(ay);
        m[0] = m0 * cy + m1 * sx;
        m[1] = m0 * sy + m1 * cx;
        m[4] = m4 * cy + m5 * sx;
        m[5] = m4 * sy + m5 * cx;
    } else {
        // A shear: each axis gains a share of the other. On an identity matrix with skewX 45 and
        // skewY 0, tx is 1 and ty is 0, so column 0 stays (1, 0) and column 1 becomes (1, 1).
        const float tx = std::tan(ax), ty = std::tan(ay);
        m[0] = m0 + m4 * ty;
        m[1] = m1 + m5 * ty;
        m[4] = m4 + m0 * tx;
        m[5] = m5 + m1 * tx;
    }
}

Mat4 localMatrix(const Quaternion &rotation, const Vec3 &position, const Vec3 &scale) {
    Mat4 m;
    Mat4::fromRTS(rotation, position, scale, &m);
    return m;
}

// Stride is the distance between column starts: 4 for a Mat4, 3 for a Mat3. Only the first three
// entries of a column count, so (3, 4, 0) measures 5. Lengths carry no sign: (-2, 0, 0) measures
// 2.
Vec3 columnLengths(const float *m, int stride) {
    auto length = [&](int c) {
        const float *col = m + c * stride;
        return std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    };
    return Vec3(length(0), length(1), length(2));
}

Vec3 rotated(const Vec3 &v, const Quaternion &q) {
    Vec3 out = v;
    out.transformQuat(q);
    return out;
}

// The quaternion methods work in place; this helper and its neighbours copy first so that calls
// can be nested without changing their arguments. Operand order matters, as quaternion products do
// not commute.
Quaternion product(const Quaternion &a, const Quaternion &b) {
    Quaternion out = a;
    out.multiply(b);
    return out;
}

Quaternion inverted(const Quaternion &q) {
    Quaternion out = q;
    out.inverse();
    return out;
}

} // namespace

// ---- marking and updating -----------------------------------------------------------------------------------

void Node::invalidateChildren(TransformBit transformBits) {
    // Both masks must hold the bits for the early exit below. A world read clears dirtyFlag but
    // leaves the changed flags, so a later change in the same version still has to walk the
    // subtree again.
    const uint32_t bits = toBits(transformBits);
    const uint32_t changed = getChangedFlags();
    if (_objFlags & (Destroyed | IsSkipTransformUpdate)) return;
    // Already carrying every bit in this version: so does its subtree.
    if ((changed & _frame.shared.dirtyFlag & bits) == bits) return;
    _frame.shared.dirtyFlag |= bits;
    _frame.flagChangedVersion = globalFlagChangeVersion;
    _frame.hasChangedFlags = changed | bits;
    // Children always receive the position bit too, because a parent's rotation, scale or skew
    // moves them. A child at (1, 0, 0) under a parent turned 90 degrees about Z ends up at (0, 1,
    // 0) from it, though its own local position never changed.
    const TransformBit childBits = TransformBit(bits | kPosition);
    for (const auto &child : _children) child->invalidateChildren(childBits);
}

void Node::updateWorldTransform() {
    uint32_t dirtyBits = 0;
    updateWorldTransformRecursive(dirtyBits);
}

// On return, dirtyBits holds the union of this node's bits and those of the dirty ancestors just
// refreshed, so a change above decides which branch runs here. A clean node returns at once
// without looking at its parent, which relies on invalidateChildren having marked descendants
// along with the ancestor.
void Node::updateWorldTransformRecursive(uint32_t &dirtyBits) {
    uint32_t dirty = _frame.shared.dirtyFlag;
    if (dirty == 0) return;
    ++_frame.worldWrites;
    Node *parent = _parent;
    // The parent must be finished first, since everything below multiplies by its _worldMatrix.
    if (parent != nullptr && parent->_frame.shared.dirtyFlag != 0) parent->updateWorldTransformRecursive(dirtyBits);
    dirty |= dirtyBits;
    dirtyBits = dirty;

    if (parent == nullptr) {
        // A root's world values are its local ones. For a pure move, patching the translation is
        // enough, because skew touches only columns 0 and 1.
        if (dirty & kPosition) {
            _worldPosition = _localPosition;
            _worldMatrix.m[12] = _localPosition.x;
            _worldMatrix.m[13] = _localPosition.y;
            _worldMatrix.m[14] = _localPosition.z;
        }
        if (dirty & kRotationScaleSkew) {
            if (dirty & kRotation) _worldRotation = _localRotation;
            if (dirty & kScale) _worldScale = _localScale;
            Mat4::fromRTS(_worldRotation, _worldPosition, _worldScale, &_worldMatrix);
            // Skew goes into the matrix alone; _worldRotation and _worldScale keep their unskewed
            // values.
            if (_frame.shared.skewType != NodeSharedBlock::SKEW_NONE) applySkew(_frame.shared, &_worldMatrix);
        }
        _frame.shared.dirtyFlag = 0;
        return;
    }

    if (dirty & kRotationScaleSkew) {
        Mat4 local = localMatrix(_localRotation, _localPosition, _localScale);
        Mat4 unskewed;
        // Points at the matrix that rotation and scale are read from. Without skew that is
        // _worldMatrix itself, which is filled in before the decompose call reads it.
        const Mat4 *decomposed = &_worldMatrix;
        bool ancestorSkewed = false;
        if (skewCompCount >= 1) {
            ancestorSkewed = computeUnskewedWorldMatrix(parent, &unskewed);
            if (_frame.shared.skewType != NodeSharedBlock::SKEW_NONE || ancestorSkewed) {
                // The unskewed product has to be taken before applySkew alters local. Afterwards
                // local carries the skew into _worldMatrix, while unskewed stays free of it for
                // decomposition.
                Mat4::multiply(unskewed, local, &unskewed);
                if (_frame.shared.skewType != NodeSharedBlock::SKEW_NONE) applySkew(_frame.shared, &local);
                decomposed = &unskewed;
            }
        }
        Mat4::multiply(parent->_worldMatrix, local, &_worldMatrix);
        // When no rotation bit is set here or in a refreshed ancestor, the stored world rotation
        // is kept instead of being extracted again.
        decomposed->decompose(&_worldScale, (dirty & kRotation) ? &_worldRotation : nullptr, &_worldPosition);
        // Under a skewed ancestor the unskewed chain gives a position the node does not really
        // have, so it is taken again through the parent's real matrix. The node's own skew needs
        // no such step, as it leaves the translation column alone.
        if (skewCompCount > 0 && ancestorSkewed) {
            Vec3::transformMat4(_localPosition, parent->_worldMatrix, &_worldPosition);
        }
    } else if (dirty & kPosition) {
        // No rotation, scale or skew changed here or in the ancestors just refreshed, so the
        // matrix axes still hold and only the translation is rewritten.
        Vec3::transformMat4(_localPosition, parent->_worldMatrix, &_worldPosition);
        _worldMatrix.m[12] = _worldPosition.x;
        _worldMatrix.m[13] = _worldPosition.y;
        _worldMatrix.m[14] = _worldPosition.z;
    }
    _frame.shared.dirtyFlag = 0;
}

namespace {
// out = out * local(n) for every node from top down to n.
void composeLocals(const Node *top, const Node *n, Mat4 *out) {
    // Recursing before multiplying puts the topmost local first. The top node must be n itself or
    // one of its ancestors, otherwise the walk runs past the root.
    if (n != top) composeLocals(top, n->getParent(), out);
    Mat4::multiply(*out, localMatrix(n->getRotation(), n->getPosition(), n->getScale()), out);
}
} // namespace

// Builds the world matrix of node as if no node in its chain were skewed, and returns whether any
// was. It reads stored world matrices, so the chain must be up to date. A null node returns false
// and leaves out untouched.
bool Node::computeUnskewedWorldMatrix(const Node *node, Mat4 *out) {
    if (node == nullptr) return false;
    const Node *topSkewed = nullptr;
    // The walk goes on to the root because the highest skewed node is wanted. With A above B above
    // C above D, and B and D skewed, the result starts from A's world matrix and multiplies in the
    // plain locals of B, C and D.
    for (const Node *n = node; n != nullptr; n = n->_parent) {
        if (n->_frame.shared.skewType != NodeSharedBlock::SKEW_NONE) topSkewed = n;
    }
    if (topSkewed == nullptr) {
        *out = node->_worldMatrix;
        return false;
    }
    // A skewed top node has nothing above it: its chain starts from the identity.
    *out = topSkewed->_parent != nullptr ? topSkewed->_parent->_worldMatrix : Mat4::IDENTITY;
    composeLocals(topSkewed, node, out);
    return true;
}

// Recomputes the local transform so that the node keeps its world transform under its present
// _parent. That pointer must already be the new parent; oldParent serves only to rebuild the
// unskewed world matrix.
void Node::keepWorldUnder(Node *oldParent) {
    Node *parent = _parent;
    if (parent != nullptr) {
        parent->updateWorldTransform();
        // A nearly flat parent has no usable inverse. The local values are then kept and the world
        // ones recomputed from them, so the node may visibly move.
        if (std::fabs(parent->_worldMatrix.determinant()) <= kSingularParent) {
            QZ_LOGW("14300");
            _frame.shared.dirtyFlag |= kTRS;
            updateWorldTransform();
        } else {
            Mat4 parentMatrix = parent->_worldMatrix;
            // Both sides of the division below must be free of skew, or the skew would end up
            // baked into the local rotation and scale. The old world matrix is therefore rebuilt
            // from the old parent's unskewed chain and the new parent's matrix is replaced
            // likewise.
            if (skewCompCount > 0) {
                if (oldParent != nullptr) {
                    Mat4 oldBase;
                    computeUnskewedWorldMatrix(oldParent, &oldBase);
                    Mat4::multiply(oldBase, localMatrix(_localRotation, _localPosition, _localScale), &_worldMatrix);
                    ++_frame.worldWrites;
                }
                computeUnskewedWorldMatrix(parent, &parentMatrix);
            }
            // Local is inverse(parent) * world. A node at world x 14 under an unrotated parent at
            // x 10 with scale 2 gets local x 2.
            Mat4 local = parentMatrix.getInversed();
            Mat4::multiply(local, _worldMatrix, &local);
            local.decompose(&_localScale, &_localRotation, &_localPosition);
        }
    } else {
        _localPosition = _worldPosition;
        _localRotation = _worldRotation;
        _localScale = _worldScale;
    }
    emitLocalRTS();
    _eulerDirty = true;
}

// ---- local setters ------------------------------------------------------------------------------------------

void Node::setPositionInternal(float x, float y, float z, bool calledFromJS) {
    if (near(_localPosition, x, y, z)) return;
    _localPosition = Vec3(x, y, z);
    invalidateChildren(TransformBit::POSITION);
    notifyTransformChanged(TransformBit::POSITION);
    if (!calledFromJS) emit<LocalPositionUpdated>(_localPosition);
}

void Node::setRotationInternal(float x, float y, float z, float w, bool calledFromJS) {
    const Quaternion &r = _localRotation;
    // The comparison is per component, so q and -q count as different although they describe the
    // same rotation.
    if (near(r.x, x) && near(r.y, y) && near(r.z, z) && near(r.w, w)) return;
    _localRotation = Quaternion(x, y, z, w);
    _eulerDirty = true;
    invalidateChildren(TransformBit::ROTATION);
    notifyTransformChanged(TransformBit::ROTATION);
    if (!calledFromJS) emit<LocalRotationUpdated>(_localRotation);
}

void Node::setScaleInternal(float x, float y, float z, bool calledFromJS) {
    if (near(_localScale, x, y, z)) return;
    _localScale = Vec3(x, y, z);
    invalidateChildren(TransformBit::SCALE);
    notifyTransformChanged(TransformBit::SCALE);
    if (!calledFromJS) emit<LocalScaleUpdated>(_localScale);
}

// Keeps the angles exactly as given, so getEulerAngles returns them unchanged: an x of 370 reads
// back as 370. Setters that take a quaternion set _eulerDirty instead, and the angles are derived
// on the next read.
void Node::setEulerAngles(float x, float y, float z) {
    _euler = Vec3(x, y, z);
    Quaternion::fromEuler(x, y, z, &_localRotation);
    _eulerDirty = false;
    invalidateChildren(TransformBit::ROTATION);
    notifyTransformChanged(TransformBit::ROTATION);
    emit<LocalRotationUpdated>(_localRotation);
}

const Vec3 &Node::getEulerAngles() {
    if (_eulerDirty) {
        Quaternion::toEuler(_localRotation, false, &_euler);
        _eulerDirty = false;
    }
    return _euler;
}

void Node::setAngle(float z) {
    if (near(_euler, 0.0F, 0.0F, z)) return;
    _euler = Vec3(0.0F, 0.0F, z);
    Quaternion::fromAngleZ(z, &_localRotation);
    _eulerDirty = false;
    invalidateChildren(TransformBit::ROTATION);
    notifyTransformChanged(TransformBit::ROTATION);
    emit<LocalRotationUpdated>(_localRotation);
}

void Node::setMatrix(const Mat4 &m) {
    m.decompose(&_localScale, &_localRotation, &_localPosition);
    emitLocalRTS();
    invalidateChildren(TransformBit::TRS);
    _eulerDirty = true;
    notifyTransformChanged(TransformBit::TRS);
}

// A null pointer leaves that component alone. The supplied ones are stored without a tolerance
// check and marked in a single walk of the subtree, instead of one walk each.
void Node::setRTS(const Quaternion *rotation, const Vec3 *position, const Vec3 *scale, bool calledFromJS) {
    uint32_t bits = 0;
    if (rotation != nullptr) {
        _localRotation = *rotation;
        _eulerDirty = true;
        bits |= kRotation;
    }
    if (position != nullptr) {
        _localPosition = *position;
        bits |= kPosition;
    }
    if (scale != nullptr) {
        _localScale = *scale;
        bits |= kScale;
    }
    if (!calledFromJS) emitLocalRTS();
    if (bits == 0) return;
    invalidateChildren(TransformBit(bits));
    notifyTransformChanged(TransformBit(bits));
}

void Node::rotate(const Quaternion &rotation, NodeSpace space, bool calledFromJS) {
    // Normalizing a copy keeps a non-unit argument from creeping into the stored rotation.
    Quaternion r = rotation;
    r.normalize();
    if (space == NodeSpace::LOCAL) {
        _localRotation.multiply(r);
    } else if (space == NodeSpace::WORLD) {
        // With W the current world rotation, local becomes local * (inverse(W) * r * W).
        // Multiplied by the parent's rotation this gives r * W, a turn about the world axes. W
        // must be current, hence the update first.
        updateWorldTransform();
        const Quaternion &world = _worldRotation;
        _localRotation.multiply(product(product(inverted(world), r), world));
    }
    _eulerDirty = true;
    invalidateChildren(TransformBit::ROTATION);
    notifyTransformChanged(TransformBit::ROTATION);
    if (!calledFromJS) emit<LocalRotationUpdated>(_localRotation);
}

void Node::translate(const Vec3 &delta, NodeSpace space) {
    if (space == NodeSpace::LOCAL) {
        // The delta is given along the node's own axes and turned into the parent's. With a local
        // rotation of 90 degrees about Z, a delta of (1, 0, 0) adds (0, 1, 0).
        Vec3::add(_localPosition, rotated(delta, _localRotation), &_localPosition);
    } else if (space == NodeSpace::WORLD) {
        if (_parent != nullptr) {
            _parent->updateWorldTransform();
            const Vec3 t = rotated(delta, inverted(_parent->_worldRotation));
            // The node's world scale as last computed, not brought up to date first.
            _localPosition.x += t.x / _worldScale.x;
            _localPosition.y += t.y / _worldScale.y;
            _localPosition.z += t.z / _worldScale.z;
        } else {
            Vec3::add(_localPosition, delta, &_localPosition);
        }
    }
    emit<LocalPositionUpdated>(_localPosition);
    invalidateChildren(TransformBit::POSITION);
    notifyTransformChanged(TransformBit::POSITION);
}

// ---- world values -------------------------------------------------------------------------------------------

const Mat4 &Node::getWorldMatrix() {
    updateWorldTransform();
    return _worldMatrix;
}

const Vec3 &Node::getWorldPosition() {
    updateWorldTransform();
    return _worldPosition;
}

const Quaternion &Node::getWorldRotation() {
    updateWorldTransform();
    return _worldRotation;
}

const Vec3 &Node::getWorldScale() {
    updateWorldTransform();
    return _worldScale;
}

// Copies the full matrix and clears its translation, so scale and skew remain.
Mat4 Node::getWorldRS() {
    updateWorldTransform();
    Mat4 m = _worldMatrix;
    m.m[12] = 0.0F;
    m.m[13] = 0.0F;
    m.m[14] = 0.0F;
    return m;
}

// Rebuilt from the stored rotation and position, so unlike getWorldRS it carries neither scale nor
// skew.
Mat4 Node::getWorldRT() {
    updateWorldTransform();
    Mat4 m;
    Mat4::fromRT(_worldRotation, _worldPosition, &m);
    return m;
}

Vec3 Node::getForward() { return rotated(Vec3::FORWARD, getWorldRotation()); }
Vec3 Node::getUp() { return rotated(Vec3::UNIT_Y, getWorldRotation()); }
Vec3 Node::getRight() { return rotated(Vec3::UNIT_X, getWorldRotation()); }

void Node::setWorldPosition(float x, float y, float z) {
    if (!(_parent != nullptr && (_frame.shared.dirtyFlag & kPosition)) && near(_worldPosition, x, y, z)) return;
    _worldPosition = Vec3(x, y, z);
    ++_frame.worldWrites;
    if (_parent != nullptr) {
        // The parent's matrix is inverted next, so it must be current. The subtree is marked
        // afterwards, this node included, and the next read derives its world values from the new
        // local position.
        _parent->updateWorldTransform();
        Vec3::transformMat4(_worldPosition, _parent->_worldMatrix.getInversed(), &_localPosition);
    } else {
        _localPosition = _worldPosition;
    }
    emit<LocalPositionUpdated>(_localPosition);
    invalidateChildren(TransformBit::POSITION);
    notifyTransformChanged(TransformBit::POSITION);
}

void Node::setWorldRotation(float x, float y, float z, float w) {
    if (!(_parent != nullptr && (_frame.shared.dirtyFlag & kRotation))) {
        const Quaternion &r = _worldRotation;
        if (near(r.x, x) && near(r.y, y) && near(r.z, z) && near(r.w, w)) return;
    }
    _worldRotation = Quaternion(x, y, z, w);
    ++_frame.worldWrites;
    if (_parent != nullptr) {
        _parent->updateWorldTransform();
        Quaternion conjugate;
        // The conjugate equals the inverse only for a unit quaternion. For turns about Z, a parent
        // at 90 degrees and a requested 120 give a local 30.
        Quaternion::conjugate(_parent->_worldRotation, &conjugate);
        _localRotation = product(conjugate, _worldRotation);
    } else {
        _localRotation = _worldRotation;
    }
    _eulerDirty = true;
    emit<LocalRotationUpdated>(_localRotation);
    invalidateChildren(TransformBit::ROTATION);
    notifyTransformChanged(TransformBit::ROTATION);
}

void Node::setWorldRotationFromEuler(float x, float y, float z) {
    Quaternion q;
    Quaternion::fromEuler(x, y, z, &q);
    setWorldRotation(q);
}

void Node::setWorldScale(float x, float y, float z) {
    if (!(_parent != nullptr && (_frame.shared.dirtyFlag & kScale))) {
        if (near(_worldScale, x, y, z)) return;
        if (_parent == nullptr) {
            _worldScale = Vec3(x, y, z);
            ++_frame.worldWrites;
            _localScale = _worldScale;
            emit<LocalScaleUpdated>(_localScale);
            invalidateChildren(TransformBit::SCALE);
            notifyTransformChanged(TransformBit::SCALE);
            return;
        }
    }
    // From here on _parent is not null: a root always enters the block above and leaves by one of
    // its returns.
    updateWorldTransform();
    if (_frame.shared.skewType != NodeSharedBlock::SKEW_NONE) {
        // Rebuilds the matrix without the node's own skew, so that the column lengths measured
        // next are not stretched by it. The marking at the end causes the real matrix to be
        // computed again.
        Mat4::multiply(_parent->_worldMatrix, localMatrix(_localRotation, _localPosition, _localScale), &_worldMatrix);
    }
    Vec3 old = columnLengths(_worldMatrix.m, 4);
    _worldScale = Vec3(x, y, z);
    ++_frame.worldWrites;
    uint32_t extra = 0;
    Mat4 w = _worldMatrix;
    // A zero axis cannot be rescaled: it restarts as a unit axis and the rotation must be recomputed.
    float *axis[3] = {&old.x, &old.y, &old.z};
    const int diagonal[3] = {0, 5, 10};
    for (int i = 0; i < 3; ++i) {
        if (*axis[i] == 0.0F) {
            *axis[i] = 1.0F;
            w.m[diagonal[i]] = 1.0F;
            extra = kRotation;
        }
    }
    // Each axis is scaled by the ratio of wanted to present length: an axis of length 2 asked to
    // be 6 is multiplied by 3.
    w.scale(x / old.x, y / old.y, z / old.z);
    _parent->updateWorldTransform();
    Mat4 relative;
    Mat4::multiply(_parent->_worldMatrix.getInversed(), w, &relative);
    Mat3 r;
    Mat3::fromMat4(relative, &r);
    Quaternion conjugate;
    Quaternion::conjugate(_localRotation, &conjugate);
    Mat3 unrotate;
    Mat3::fromQuat(conjugate, &unrotate);
    // The relative matrix is local rotation times local scale. Multiplying by the conjugate
    // rotation on the left removes the rotation, and the column lengths of what remains are the
    // local scale.
    Mat3::multiply(unrotate, r, &r);
    _localScale = columnLengths(r.m, 3);
    if (_localScale.x == 0.0F || _localScale.y == 0.0F || _localScale.z == 0.0F) extra = kRotation;
    emit<LocalScaleUpdated>(_localScale);
    invalidateChildren(TransformBit(extra | kScale));
    notifyTransformChanged(TransformBit(extra | kScale));
}

// The vector handed to fromViewUp runs from the target to the node. A node at (0, 0, 10) looking
// at the origin passes (0, 0, 1).
void Node::lookAt(const Vec3 &target, const Vec3 &up) {
    updateWorldTransform();
    Vec3 direction;
    Vec3::subtract(_worldPosition, target, &direction);
    direction.normalize();
    Quaternion q;
    Quaternion::fromViewUp(direction, up, &q);
    setWorldRotation(q);
}

void Node::setForward(const Vec3 &direction) {
    const float length = std::sqrt(direction.lengthSquared());
    Vec3 view;
    // Normalizes and reverses in one step: (0, 0, -5) becomes (0, 0, 1). A zero direction skips
    // the division and leaves view as constructed.
    if (length > 0.0F) view = Vec3(direction.x * (-1.0F / length), direction.y * (-1.0F / length), direction.z * (-1.0F / length));
    Quaternion q;
    Quaternion::fromViewUp(view, Vec3::UNIT_Y, &q);
    setWorldRotation(q);
}

namespace {
// Undoes, from the top of the chain down, the local transform of every node that has a parent.
void undoLocals(const Node *n, Vec3 *point) {
    if (n->getParent() == nullptr) return;
    // The parent's transform is undone first, which brings the point into the frame where this
    // node's local values apply.
    undoLocals(n->getParent(), point);
    Vec3::transformByInverseRTS(*point, n->getRotation(), n->getPosition(), n->getScale(), point);
}
} // namespace

// Works from local values alone and leaves the world cache untouched. The root's own transform is
// not undone: with a root at x 5 and an unrotated, unscaled child at x 1, point x 3 becomes 2.
Vec3 Node::inverseTransformPoint(const Vec3 &point) const {
    Vec3 out = point;
    undoLocals(this, &out);
    return out;
}

} // namespace qz
