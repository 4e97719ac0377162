/*
 * Poses a 2D skeleton: local bone values become world matrices, and IK, transform and path
 * constraints then adjust them. The constructor lays the bones, the slots and the main lists in
 * one block, and updateCache works out the order in which bones and constraints run.
 * updateWorldTransform walks that order, so a change of skin or constraints has to pass through
 * updateCache first. Each bone has local values (_x, _rotation), applied values (_ax, _arotation)
 * and a world matrix. Code that edits the matrix directly marks the applied values stale, and
 * readers rebuild them with updateAppliedTransform.
 */
#include "Skeleton.h"
#include "Attachments.h"
#include "Constraints.h"
#include "PoseChannels.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

namespace spine {

// These type identities let printUpdateCache tell the mixed entries of the update order apart.
SPINE_RTTI_IMPL(Bone, Updatable)
SPINE_RTTI_IMPL(IkConstraint, Updatable)
SPINE_RTTI_IMPL(TransformConstraint, Updatable)
SPINE_RTTI_IMPL(PathConstraint, Updatable)

using detail::wrapDegrees;

// ---- Bone

bool Bone::yDown = false;

// The flag is static, so it holds for every skeleton at once. Matrices already worked out keep
// their direction until the next world update.
void Bone::setYDown(bool inValue) { yDown = inValue; }
bool Bone::isYDown() { return yDown; }

// Only the local values come from the data here. The world matrix stays the identity at the origin
// until the first world update.
Bone::Bone(BoneData &data, Skeleton &skeleton, Bone *parent)
    : _data(data), _skeleton(&skeleton), _parent(parent), _x(0), _y(0), _rotation(0), _scaleX(0), _scaleY(0),
      _shearX(0), _shearY(0), _ax(0), _ay(0), _arotation(0), _ascaleX(0), _ascaleY(0), _ashearX(0), _ashearY(0),
      _a(1), _b(0), _c(0), _d(1), _worldX(0), _worldY(0) {
    setToSetupPose();
}

// The lists are built on demand, so _children read directly is empty until listChildren has run.
// Code that needs children must come through here.
Vector<Bone *> &Bone::getChildren() {
    getSkeleton().listChildren();
    return _children;
}

// Reached when a bone is run as a plain Updatable, as Skeleton::updateWorldTransform does for
// bones outside its block.
void Bone::update() { updateWorldTransform(); }

// The bone's local axes: x turned by rotation + shearX and scaled by scaleX, y turned by rotation + 90 + shearY
// and scaled by scaleY. Equal shears (most bones have none) keep the axes a right angle apart, so that one sine and
// cosine give both: cos(t + 90) = -sin(t), sin(t + 90) = cos(t).
static inline void localAxes(float rotation, float scaleX, float scaleY, float shearX, float shearY, float &la,
                             float &lb, float &lc, float &ld) {
    float sinX, cosX, sinY, cosY;
    ::sincosf((rotation + shearX) * MathUtil::Deg_Rad, &sinX, &cosX);
    // With rotation 30 and no shear, sinX is 0.5 and cosX 0.866, so the y axis gets sinY 0.866 and
    // cosY -0.5, which is the direction at 120 degrees.
    if (shearX == shearY) {
        sinY = cosX;
        cosY = -sinX;
    } else {
        ::sincosf((rotation + 90 + shearY) * MathUtil::Deg_Rad, &sinY, &cosY);
    }
    // The axes are the columns: (la, lc) is the x axis and (lb, ld) the y axis. The world matrix
    // _a, _b, _c, _d has the same layout.
    la = cosX * scaleX;
    lb = cosY * scaleY;
    lc = sinX * scaleX;
    ld = sinY * scaleY;
}

// Poses the bone from given values without touching its local ones, which is how constraints put
// in a mixed result and leave _x, _rotation and the rest alone. The parent's matrix must already
// be up to date.
void Bone::updateWorldTransform(float x, float y, float rotation, float scaleX, float scaleY, float shearX,
                                float shearY) {
    // Has to come before inheritWhole, which takes the position from _ax and _ay and not from the
    // arguments.
    setApplied(x, y, rotation, scaleX, scaleY, shearX, shearY);

    Bone *parent = _parent;
    const Skeleton &skeleton = *_skeleton.get();
    // The skeleton's scale, y turned over when y points down: what the root and the partly inheriting modes apply.
    const auto scale = [&skeleton](float &sx, float &sy) {
        sx = skeleton.getScaleX();
        sy = skeleton.getScaleY() * (yDown ? -1.0f : 1.0f);
    };
    // Left unset on purpose for the common case: only the root and the partly inheriting modes
    // call scale to fill them.
    float sx, sy;
    if (!parent) {
        scale(sx, sy);
        float la, lb, lc, ld;
        localAxes(rotation, scaleX, scaleY, shearX, shearY, la, lb, lc, ld);
        // The skeleton's scale multiplies rows, not columns, so it acts along the world's axes
        // whatever the bone's rotation. With y down and scales of 1, a root turned 90 degrees has
        // lc = 1 and so _c = -1: its x axis points towards negative y.
        _a = la * sx;
        _b = lb * sx;
        _c = lc * sy;
        _d = ld * sy;
        // The skeleton's position enters only at the root. Other bones receive it through their
        // parent's world position.
        _worldX = x * sx + skeleton.getX();
        _worldY = y * sy + skeleton.getY();
        return;
    }

    // Most bones inherit their parent's whole transform; the other modes are worked out apart.
    const TransformMode mode = _data.getTransformMode();
    if (mode != TransformMode_Normal) {
        float pa = parent->_a, pb = parent->_b, pc = parent->_c, pd = parent->_d;
        // In each mode the position goes through the parent's full matrix; the modes differ only
        // in the axes that inheritByMode sets.
        _worldX = pa * x + pb * y + parent->_worldX;
        _worldY = pc * x + pd * y + parent->_worldY;
        scale(sx, sy);
        inheritByMode(mode, rotation, scaleX, scaleY, shearX, shearY, sx, sy);
        return;
    }
    float la, lb, lc, ld;
    localAxes(rotation, scaleX, scaleY, shearX, shearY, la, lb, lc, ld);
    inheritWhole(*parent, la, lb, lc, ld);
}

// The world transform under the parent's whole one, from the applied position and the local axes.
inline void Bone::inheritWhole(const Bone &parent, float la, float lb, float lc, float ld) {
    // The axes are the product of the parent's matrix and the local one. A child at (5, 0) under
    // an unturned parent of scale 2 at world (10, 0) lands at 2 * 5 + 10 = 20.
    const float pa = parent._a, pb = parent._b, pc = parent._c, pd = parent._d;
    _worldX = pa * _ax + pb * _ay + parent._worldX;
    _worldY = pc * _ax + pd * _ay + parent._worldY;
    _a = pa * la + pb * lc;
    _b = pa * lb + pb * ld;
    _c = pc * la + pd * lc;
    _d = pc * lb + pd * ld;
}

// The skeleton's update: the local values become the applied ones. A bone under a parent whose whole transform it
// inherits (most bones) is worked out here from its fields, which leaves the skeleton's scale unread and nothing
// to pass along; the root and the other modes go through the update from given values.
[[gnu::always_inline]] inline void Bone::updateFromLocal() {
    // The parent's matrix is read as it stands, so the parent must have run earlier in the same
    // walk; sortBone sees to that by adding parents first.
    Bone *parent = _parent;
    if (!parent || _data.getTransformMode() != TransformMode_Normal) {
        updateWorldTransform(_x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY);
        return;
    }
    // The steps below read the applied values just stored here, including the position inside
    // inheritWhole.
    setApplied(_x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY);
    float la, lb, lc, ld;
    localAxes(_arotation, _ascaleX, _ascaleY, _ashearX, _ashearY, la, lb, lc, ld);
    inheritWhole(*parent, la, lb, lc, ld);
}

void Bone::updateWorldTransform() { updateFromLocal(); }

// The world axes of a bone that inherits only part of its parent's transform (the world position is set).
void Bone::inheritByMode(TransformMode mode, float rotation, float scaleX, float scaleY, float shearX, float shearY,
                         float sx, float sy) {
    // Copies, because the cases below reshape the parent's axes before using them.
    float pa = _parent->_a, pb = _parent->_b, pc = _parent->_c, pd = _parent->_d;
    switch (mode) {
    // The caller handles this mode through inheritWhole. Returning also skips the scaling after
    // the switch, which a fully inherited matrix already has from the root.
    case TransformMode_Normal:
        return;
    // The parent's axes are not read at all, so the bone's rotation, scale and shear count
    // directly in world directions.
    case TransformMode_OnlyTranslation: {
        float rotationY = rotation + 90 + shearY;
        _a = MathUtil::cosDeg(rotation + shearX) * scaleX;
        _b = MathUtil::cosDeg(rotationY) * scaleY;
        _c = MathUtil::sinDeg(rotation + shearX) * scaleX;
        _d = MathUtil::sinDeg(rotationY) * scaleY;
        break;
    }
    case TransformMode_NoRotationOrReflection: {
        // The squared length of the parent's x axis, tested before it is used as a divisor.
        float s = pa * pa + pc * pc;
        float prx;
        if (s > 0.0001f) {
            // The determinant's size over the squared x length is the ratio of the y extent to the
            // x extent; taking it absolute drops a reflection. Scales 2 and 3 give 6 / 4 = 1.5,
            // and pd becomes 2 * 1.5 = 3. It must be worked out before pa and pc are divided by
            // the skeleton's scale.
            s = MathUtil::abs(pa * pd - pb * pc) / s;
            pa /= sx;
            pc /= sy;
            pb = pc * s;
            pd = pa * s;
            prx = MathUtil::atan2(pc, pa) * MathUtil::Rad_Deg;
        } else {
            // An x axis of nearly no length has no usable angle, so the parent's rotation is taken
            // from its y axis.
            pa = 0;
            pc = 0;
            prx = 90 - MathUtil::atan2(pd, pb) * MathUtil::Rad_Deg;
        }
        // Taking off the parent's angle cancels its rotation while its scale stays. Under a parent
        // turned 90 degrees with scales 2 and 3, a bone of rotation 0 gets rx = -90 and ends with
        // the x axis (3, 0).
        float rx = rotation + shearX - prx;
        float ry = rotation + shearY - prx + 90;
        float la = MathUtil::cosDeg(rx) * scaleX;
        float lb = MathUtil::cosDeg(ry) * scaleY;
        float lc = MathUtil::sinDeg(rx) * scaleX;
        float ld = MathUtil::sinDeg(ry) * scaleY;
        // The minus belongs to the way pb was built: the perpendicular of (pa, pc) is (-pc, pa),
        // but pb holds pc * s without the sign.
        _a = pa * la - pb * lc;
        _b = pa * lb - pb * ld;
        _c = pc * la + pd * lc;
        _d = pc * lb + pd * ld;
        break;
    }
    case TransformMode_NoScale:
    case TransformMode_NoScaleOrReflection: {
        float cos = MathUtil::cosDeg(rotation);
        float sin = MathUtil::sinDeg(rotation);
        // The direction of the bone's x axis under the parent, with the skeleton's scale divided
        // out because it is multiplied back in after the switch.
        float za = (pa * cos + pb * sin) / sx;
        float zc = (pc * cos + pd * sin) / sy;
        float s = MathUtil::sqrt(za * za + zc * zc);
        // Brings the axis to length 1. One of nearly no length is left as it is, which avoids
        // dividing by zero.
        if (s > 0.00001f) s = 1 / s;
        za *= s;
        zc *= s;
        // Measured again after the normalizing: about 1 normally, near 0 for a collapsed axis, so
        // that the y axis built from it collapses as well.
        s = MathUtil::sqrt(za * za + zc * zc);
        // Only NoScale keeps a reflection. A skeleton scale with one negative factor mirrors the
        // parent too, so that case is told apart: with sy = -1 and an otherwise plain parent both
        // sides are true and nothing flips, while a parent of scaleX -1 under scales of 1 flips
        // the y axis.
        if (mode == TransformMode_NoScale && (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0)))
            s = -s;
        // The y axis is put a quarter turn from the x axis, which removes any skew the parent
        // would have added.
        float r = MathUtil::Pi / 2 + MathUtil::atan2(zc, za);
        float zb = MathUtil::cos(r) * s;
        float zd = MathUtil::sin(r) * s;
        // Only the shears and scales are left to apply, since the rotation already went into za
        // and zc.
        float la = MathUtil::cosDeg(shearX) * scaleX;
        float lb = MathUtil::cosDeg(90 + shearY) * scaleY;
        float lc = MathUtil::sinDeg(shearX) * scaleX;
        float ld = MathUtil::sinDeg(90 + shearY) * scaleY;
        _a = za * la + zb * lc;
        _b = za * lb + zb * ld;
        _c = zc * la + zd * lc;
        _d = zc * lb + zd * ld;
        break;
    }
    }
    // Every case that gets here worked without the skeleton's scale or divided it out, so it goes
    // in once for all of them.
    _a *= sx;
    _b *= sx;
    _c *= sy;
    _d *= sy;
}

// Restores the local values only; the applied values and the world matrix follow at the next world
// update.
void Bone::setToSetupPose() {
    _x = _data.getX();
    _y = _data.getY();
    _rotation = _data.getRotation();
    _scaleX = _data.getScaleX();
    _scaleY = _data.getScaleY();
    _shearX = _data.getShearX();
    _shearY = _data.getShearY();
}

// Multiplies by the inverse of the world matrix, so the determinant must not be zero, as it is for
// a bone scaled to nothing. With scale 2 at world (10, 0), the point (14, 6) gives x = 4, y = 6,
// invDet = 0.25 and the local point (2, 3).
void Bone::worldToLocal(float worldX, float worldY, float &outLocalX, float &outLocalY) {
    float a = _a, b = _b, c = _c, d = _d;
    float invDet = 1 / (a * d - b * c);
    float x = worldX - _worldX, y = worldY - _worldY;
    outLocalX = (x * d * invDet - y * b * invDet);
    outLocalY = (y * a * invDet - x * c * invDet);
}

// The reverse of worldToLocal: for the same bone (2, 3) goes back to (14, 6).
void Bone::localToWorld(float localX, float localY, float &outWorldX, float &outWorldY) {
    outWorldX = localX * _a + localY * _b + _worldX;
    outWorldY = localX * _c + localY * _d + _worldY;
}

// Finds the direction's angle within the bone's own axes, then adds the bone's rotation, so that
// the answer is measured like _rotation. For an unscaled root at 30 degrees, a world angle of 50
// gives 20 + 30 = 50.
float Bone::worldToLocalRotation(float worldRotation) {
    float sin = MathUtil::sinDeg(worldRotation), cos = MathUtil::cosDeg(worldRotation);
    return MathUtil::atan2(_a * sin - _c * cos, _d * cos - _b * sin) * MathUtil::Rad_Deg + _rotation - _shearX;
}

// Takes the bone's rotation off first and then sends the remaining direction through the world
// matrix, undoing worldToLocalRotation.
float Bone::localToWorldRotation(float localRotation) {
    localRotation -= _rotation - _shearX;
    float sin = MathUtil::sinDeg(localRotation), cos = MathUtil::cosDeg(localRotation);
    return MathUtil::atan2(cos * _c + sin * _d, cos * _a + sin * _b) * MathUtil::Rad_Deg;
}

// Turns the axes about the bone's own origin and leaves its world position alone. Children already
// worked out do not follow until they are updated again.
void Bone::rotateWorld(float degrees) {
    float a = _a, b = _b, c = _c, d = _d;
    float cos = MathUtil::cosDeg(degrees), sin = MathUtil::sinDeg(degrees);
    _a = cos * a - sin * c;
    _b = cos * b - sin * d;
    _c = sin * a + cos * c;
    _d = sin * b + cos * d;
    // The applied rotation no longer matches the matrix, so the next reader has to rebuild it.
    setAppliedValid(false);
}

// The angle of the world x axis seen from the parent's axes, read from the matrices and so right
// even while the applied values are stale. A root answers its applied rotation.
float Bone::getWorldToLocalRotationX() {
    Bone *parent = _parent;
    if (!parent) return _arotation;
    float pa = parent->_a, pb = parent->_b, pc = parent->_c, pd = parent->_d, a = _a, c = _c;
    return MathUtil::atan2(pa * c - pc * a, pd * a - pb * c) * MathUtil::Rad_Deg;
}

// The y axis itself is measured, so an unturned bone under an unturned parent gives 90. A root
// answers its applied rotation here too.
float Bone::getWorldToLocalRotationY() {
    Bone *parent = _parent;
    if (!parent) return _arotation;
    float pa = parent->_a, pb = parent->_b, pc = parent->_c, pd = parent->_d, b = _b, d = _d;
    return MathUtil::atan2(pa * d - pc * b, pd * b - pb * d) * MathUtil::Rad_Deg;
}

float Bone::getWorldRotationX() { return MathUtil::atan2(_c, _a) * MathUtil::Rad_Deg; }
float Bone::getWorldRotationY() { return MathUtil::atan2(_d, _b) * MathUtil::Rad_Deg; }
// A length is never negative, so mirroring cannot be read from these two scales.
float Bone::getWorldScaleX() { return MathUtil::sqrt(_a * _a + _c * _c); }
float Bone::getWorldScaleY() { return MathUtil::sqrt(_b * _b + _d * _d); }

// Works backwards from the world matrix to applied values that describe it, for use after
// something edited the matrix. Many combinations of rotation and shear give the same matrix, so
// shearX is fixed at 0 and the skew goes to shearY. The values found may therefore differ from
// those last set.
void Bone::updateAppliedTransform() {
    setAppliedValid(true);
    Bone *parent = _parent;
    if (!parent) {
        _ax = _worldX;
        _ay = _worldY;
        _arotation = MathUtil::atan2(_c, _a) * MathUtil::Rad_Deg;
        _ascaleX = MathUtil::sqrt(_a * _a + _c * _c);
        _ascaleY = MathUtil::sqrt(_b * _b + _d * _d);
        _ashearX = 0;
        // The first argument is the dot product of the axes, so a right angle between them gives a
        // shear of 0.
        _ashearY = MathUtil::atan2(_a * _b + _c * _d, _a * _d - _b * _c) * MathUtil::Rad_Deg;
        return;
    }
    float pa = parent->_a, pb = parent->_b, pc = parent->_c, pd = parent->_d;
    // The parent's matrix is inverted, which needs a determinant other than zero.
    float pid = 1 / (pa * pd - pb * pc);
    float dx = _worldX - parent->_worldX, dy = _worldY - parent->_worldY;
    _ax = (dx * pd * pid - dy * pb * pid);
    _ay = (dy * pa * pid - dx * pc * pid);
    float ia = pid * pd;
    float id = pid * pa;
    float ib = pid * pb;
    float ic = pid * pc;
    // The inverse of the parent's matrix times the bone's own leaves the bone's axes in the
    // parent's space: (ra, rc) is x and (rb, rd) is y.
    float ra = ia * _a - ib * _c;
    float rb = ia * _b - ib * _d;
    float rc = id * _c - ic * _a;
    float rd = id * _d - ic * _b;
    _ashearX = 0;
    _ascaleX = MathUtil::sqrt(ra * ra + rc * rc);
    if (_ascaleX > 0.0001f) {
        float det = ra * rd - rb * rc;
        // The determinant over the x length is the signed height of the y axis, so a mirrored bone
        // shows as a negative scaleY while scaleX stays positive.
        _ascaleY = det / _ascaleX;
        _ashearY = MathUtil::atan2(ra * rb + rc * rd, det) * MathUtil::Rad_Deg;
        _arotation = MathUtil::atan2(rc, ra) * MathUtil::Rad_Deg;
    } else {
        // Without a usable x axis, the scale and the rotation come from the y axis alone, and the
        // shear is taken as 0.
        _ascaleX = 0;
        _ascaleY = MathUtil::sqrt(rb * rb + rd * rd);
        _ashearY = 0;
        _arotation = 90 - MathUtil::atan2(rd, rb) * MathUtil::Rad_Deg;
    }
}

// ---- Slot

Slot::Slot(SlotData &data, Bone &bone)
    : _data(data), _bone(&bone), _attachment(nullptr), _color(1, 1, 1, 1), _darkColor(0, 0, 0, 0),
      _attachmentState(0), _attachmentTime(0) {
    // The dark color flag is kept in _bone beside the pointer, so _bone has to be set before it.
    _bone.setFlag(kHasDarkColor, data.hasDarkColor());
    // Reads the attachment and the time from the skeleton, which is still being constructed when
    // it makes its slots. Its data, skin and time must therefore be set by then.
    setToSetupPose();
}

void Slot::setToSetupPose() {
    _color.set(_data.getColor());
    _darkColor.set(_data.getDarkColor());
    const String &attachmentName = _data.getAttachmentName();
    if (attachmentName.isEmpty()) {
        setAttachment(nullptr);
    } else {
        // Shown anew even when it is the one shown: its time and deform start again.
        Attachment *shown = _attachment;
        // Without this, setAttachment would return early for the same attachment and keep its old
        // time and deform.
        _attachment = nullptr;
        setAttachment(getSkeleton().getAttachment(_data.getIndex(), attachmentName));
        // When the lookup finds nothing, setAttachment(nullptr) sees no change and stays silent,
        // so the listener is told here that the attachment went away.
        if (!_attachment && shown && attachmentListener) attachmentListener(*this);
    }
}

// Setting the attachment already shown does nothing: its time, its deform and the listener are
// left alone.
void Slot::setAttachment(Attachment *inValue) {
    if (_attachment == inValue) return;
    _attachment = inValue;
    _attachmentTime = getSkeleton().getTime();
    // The deform belongs to the vertices of the attachment that was shown before.
    _deform.clear();
    // Called last, so that the listener finds the new attachment, time and deform already in
    // place.
    if (attachmentListener) attachmentListener(*this);
}

// Runs on the skeleton's clock, which only moves when Skeleton::update is called.
float Slot::getAttachmentTime() { return getSkeleton().getTime() - _attachmentTime; }

// The starting moment is stored, not the elapsed time. Setting 3 when the clock reads 10 stores 7,
// and at 12 getAttachmentTime answers 5.
void Slot::setAttachmentTime(float inValue) { _attachmentTime = getSkeleton().getTime() - inValue; }

// A constraint's target and bones are the skeleton's of the names the data's have: those the skeleton has.
static Bone *boneNamed(Skeleton &skeleton, BoneData *data) {
    // A constraint without target data simply gets a null target, which the update and sort
    // methods test for.
    return data ? skeleton.findBone(data->getName()) : nullptr;
}

static Slot *slotNamed(Skeleton &skeleton, SlotData *data) {
    return data ? skeleton.findSlot(data->getName()) : nullptr;
}

static void addBonesNamed(Skeleton &skeleton, Vector<BoneData *> &bones, Vector<Bone *> &out) {
    // Names the skeleton lacks are skipped, so the result can be shorter than the data's list and
    // its indices need not match.
    for (size_t i = 0; i < bones.size(); ++i)
        if (Bone *bone = boneNamed(skeleton, bones[i])) out.add(bone);
}

// ---- IkConstraint

IkConstraint::IkConstraint(IkConstraintData &data, Skeleton &skeleton)
    : _data(data), _target(boneNamed(skeleton, data.getTarget())), _bendDirection(data.getBendDirection()),
      _compress(data.getCompress()), _stretch(data.getStretch()), _mix(data.getMix()), _softness(data.getSoftness()),
      _active(false) {
    // Looks bones up by name in the skeleton, so the skeleton must have made its bones before its
    // constraints.
    addBonesNamed(skeleton, data.getBones(), _bones);
}

// Runs the constraint whether or not _active is set; that flag only decides whether the update
// order includes it.
void IkConstraint::apply() { update(); }

void IkConstraint::update() {
    if (!_target) return;
    // The bone count picks the solver. With two bones the first is the parent and the second the
    // child; any other count leaves the bones unchanged.
    switch (_bones.size()) {
    case 1:
        apply(*_bones[0], _target->getWorldX(), _target->getWorldY(), _compress, _stretch, _data.getUniform(), _mix);
        break;
    case 2:
        apply(*_bones[0], *_bones[1], _target->getWorldX(), _target->getWorldY(), _bendDirection, _stretch, _softness,
              _mix);
        break;
    default:
        break;
    }
}

// The solves run in double precision: near a fully stretched chain the bend angle is an arc cosine close to 1,
// where single precision would cost visible accuracy.
static const double RadDeg = 180.0 / 3.14159265358979323846;
// The double counterpart of MathUtil::Pi, so that the solves do not drop to single precision
// halfway.
static const double Pi = 3.14159265358979323846;

// The two bones' angles where the parent scales unevenly: the child's reach is then an ellipse (semi-axes a, b)
// around the elbow. The target on it when it can be reached, else the ellipse's point nearest or farthest from the
// parent, whichever the target's distance is closer to.
static void solveEllipse(double l1, double l2, double psx, double psy, double tx, double ty, double dd, int bendDir,
                         double &a1, double &a2) {
    // Coordinates are relative to the parent bone's joint, with the elbow at (l1, 0). The child's
    // length l2 stretches by psx along x and psy along y, which gives the semi-axes.
    double a = psx * l2, b = psy * l2;
    double aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
    // Seeks the points where the circle of squared radius dd about the joint crosses the ellipse.
    // Putting y² = dd - r² into the ellipse's equation leaves c2 * r² + c1 * r + c = 0, with r the
    // x coordinate of the crossing. The caller comes here only when psx and psy differ, so c2 is
    // not zero for a child with length.
    double c = bb * l1 * l1 + aa * dd - aa * bb;
    double c1 = -2 * bb * l1, c2 = bb - aa;
    double d = c1 * c1 - 4 * c2 * c;
    if (d >= 0) {
        double q = std::sqrt(d);
        // The root gets the sign of c1, so that the sum below adds two like values and loses no
        // digits. The two solutions then come from q / c2 and c / q.
        if (c1 < 0) q = -q;
        q = -(c1 + q) / 2;
        double r0 = q / c2, r1 = c / q;
        double r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
        // The crossing is real only if its x lies within the circle. Otherwise the search below
        // takes over.
        if (r * r <= dd) {
            double y = std::sqrt(dd - r * r) * bendDir;
            // y / psy and (r - l1) / psx undo the uneven scale, so a2 is an angle in the child's
            // own space, while a1 is the target's angle less that of the crossing.
            a1 = ta - std::atan2(y, r);
            a2 = std::atan2(y / psy, (r - l1) / psx);
            return;
        }
    }
    // Starts from the two ends on the x axis: folded back at angle Pi with distance l1 - a, and
    // straight at angle 0 with distance l1 + a.
    double minAngle = Pi, minX = l1 - a, minDist = minX * minX, minY = 0;
    double maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
    // Distance from the joint can have another extreme off the axis, where its derivative
    // vanishes: cos = -a * l1 / (aa - bb). It exists only when this lies between -1 and 1.
    c = -a * l1 / (aa - bb);
    if (c >= -1 && c <= 1) {
        c = std::acos(c);
        double x = a * std::cos(c) + l1;
        double y = b * std::sin(c);
        d = x * x + y * y;
        if (d < minDist) {
            minAngle = c;
            minDist = d;
            minX = x;
            minY = y;
        }
        if (d > maxDist) {
            maxAngle = c;
            maxDist = d;
            maxX = x;
            maxY = y;
        }
    }
    // The squared target distance is held against the middle of the two squared extremes to choose
    // the nearest or the farthest point.
    if (dd <= (minDist + maxDist) / 2) {
        a1 = ta - std::atan2(minY * bendDir, minX);
        a2 = minAngle * bendDir;
    } else {
        a1 = ta - std::atan2(maxY * bendDir, maxX);
        a2 = maxAngle * bendDir;
    }
}

// Turns one bone so that its x axis points at the target, optionally scaling it to reach. The
// result goes through updateWorldTransform with given values, so the local values stay as they
// were. A bone without a parent is not solved.
void IkConstraint::apply(Bone &bone, float targetX, float targetY, bool compress, bool stretch, bool uniform,
                         float alpha) {
    if (!bone.isAppliedValid()) bone.updateAppliedTransform();
    Bone *p = bone._parent;
    if (!p) return;
    double pa = p->_a, pb = p->_b, pc = p->_c, pd = p->_d;
    // Starts with the bone's present angle negated; adding the direction to the target below
    // leaves the turn still needed.
    double rotationIK = -bone._ashearX - bone._arotation, tx, ty;
    switch (bone._data.getTransformMode()) {
    case TransformMode_OnlyTranslation:
        // This mode ignores the parent's axes, so the direction is measured in the world as it is.
        tx = targetX - bone._worldX;
        ty = targetY - bone._worldY;
        break;
    case TransformMode_NoRotationOrReflection: {
        // Rebuilds the parent's axes as inheritByMode does for this mode and adds the parent's
        // angle that was removed there. The default case then uses the changed pb and pd, so the
        // fall through is needed.
        double s = std::fabs(pa * pd - pb * pc) / (pa * pa + pc * pc);
        double sa = pa / bone.getSkeleton().getScaleX();
        double sc = pc / bone.getSkeleton().getScaleY();
        pb = -sc * s * bone.getSkeleton().getScaleX();
        pd = sa * s * bone.getSkeleton().getScaleY();
        rotationIK += std::atan2(sc, sa) * RadDeg;
    }
        // fall through
    default: {
        // Brings the target into the parent's space, where the bone's applied position and
        // rotation are measured.
        double x = targetX - p->_worldX, y = targetY - p->_worldY;
        double d = pa * pd - pb * pc;
        tx = (x * pd - y * pb) / d - bone._ax;
        ty = (y * pa - x * pc) / d - bone._ay;
    }
    }
    rotationIK += std::atan2(ty, tx) * RadDeg;
    // A negative scaleX makes the bone extend backwards, so it needs half a turn more.
    if (bone._ascaleX < 0) rotationIK += 180;
    // Picks the shorter way round, which matters once alpha scales the turn: 200 becomes -160, and
    // half of it turns the bone by -80 and not by 100.
    if (rotationIK > 180)
        rotationIK -= 360;
    else if (rotationIK < -180)
        rotationIK += 360;
    double sx = bone._ascaleX, sy = bone._ascaleY;
    if (compress || stretch) {
        switch (bone._data.getTransformMode()) {
        case TransformMode_NoScale:
        case TransformMode_NoScaleOrReflection:
            // These modes do not take on the parent's scale, so the bone's length has to be
            // compared with a distance in world units.
            tx = targetX - bone._worldX;
            ty = targetY - bone._worldY;
            break;
        default:
            break;
        }
        double b = bone._data.getLength() * sx, dd = std::sqrt(tx * tx + ty * ty);
        // Both cases imply a divisor above zero: compress needs b greater than a distance, and
        // stretch tests b itself.
        if ((compress && dd < b) || (stretch && dd > b && b > 0.0001f)) {
            // Mixed around 1: a bone of length 100 with the target at 150 and alpha 0.5 gets (1.5
            // - 1) * 0.5 + 1 = 1.25.
            double s = (dd / b - 1) * alpha + 1;
            sx *= s;
            if (uniform) sy *= s;
        }
    }
    bone.updateWorldTransform(bone._ax, bone._ay, bone._arotation + rotationIK * alpha, sx, sy, bone._ashearX,
                              bone._ashearY);
}

// Solves parent and child so that the child's tip meets the target. The solve runs in the space of
// the parent's parent with mirroring and half turns taken out, and puts them back at the end.
void IkConstraint::apply(Bone &parent, Bone &child, float targetX, float targetY, int bendDir, bool stretch,
                         float softnessValue, float alpha) {
    double softness = softnessValue;
    if (alpha == 0) {
        // The sort marks the child as done by this constraint and may leave it out of the update
        // order, so even without any effect the child has to be posed here.
        child.updateWorldTransform();
        return;
    }
    if (!parent.isAppliedValid()) parent.updateAppliedTransform();
    if (!child.isAppliedValid()) child.updateAppliedTransform();
    double px = parent._ax, py = parent._ay, psx = parent._ascaleX, sx = psx, psy = parent._ascaleY,
          csx = child._ascaleX;
    // The solver assumes positive scales. os1 and os2 remember half turns in degrees and s2 the
    // bend's sign: psx = -1 gives os1 = 180 and s2 = -1, and a negative psy as well turns s2 back
    // to 1.
    int os1, os2, s2;
    if (psx < 0) {
        psx = -psx;
        os1 = 180;
        s2 = -1;
    } else {
        os1 = 0;
        s2 = 1;
    }
    if (psy < 0) {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0) {
        csx = -csx;
        os2 = 180;
    } else {
        os2 = 0;
    }
    double cx = child._ax, cy, cwx, cwy, a = parent._a, b = parent._b, c = parent._c, d = parent._d;
    bool u = std::fabs(psx - psy) <= 0.0001f;
    if (!u) {
        // With uneven scale the child's y offset is dropped, because solveEllipse takes the elbow
        // to lie on the parent's x axis. The child is posed with this cy at the end.
        cy = 0;
        cwx = a * cx + parent._worldX;
        cwy = c * cx + parent._worldY;
    } else {
        cy = child._ay;
        cwx = a * cx + b * cy + parent._worldX;
        cwy = c * cx + d * cy + parent._worldY;
    }
    Bone *pp = parent._parent;
    if (!pp) return;
    // From here a to d hold the matrix of the parent's parent, the space in which parent's applied
    // values are measured.
    a = pp->_a;
    b = pp->_b;
    c = pp->_c;
    d = pp->_d;
    double id = 1 / (a * d - b * c), x = cwx - pp->_worldX, y = cwy - pp->_worldY;
    // The elbow relative to the parent's joint; its distance l1 is the effective length of the
    // first bone, whatever length the data gives it.
    double dx = (x * d - y * b) * id - px, dy = (y * a - x * c) * id - py;
    double l1 = std::sqrt(dx * dx + dy * dy), l2 = child._data.getLength() * csx, a1, a2;
    // With the child sitting on the parent's joint there is no triangle to solve, so the parent
    // alone is aimed at the target and the child follows with rotation 0.
    if (l1 < 0.0001f) {
        apply(parent, targetX, targetY, false, stretch, false, alpha);
        child.updateWorldTransform(cx, cy, 0, child._ascaleX, child._ascaleY, child._ashearX, child._ashearY);
        return;
    }
    x = targetX - pp->_worldX;
    y = targetY - pp->_worldY;
    // The target relative to the parent's joint, in the same space as dx and dy.
    double tx = (x * d - y * b) * id - px, ty = (y * a - x * c) * id - py;
    double dd = tx * tx + ty * ty;
    if (softness != 0) {
        // Softness is given in the bones' own units and is brought into the space of the solve by
        // the mean of the child's scale and 1, times the parent's.
        softness *= psx * (csx + 1) / 2;
        // sd is how far the target reaches into the soft zone before full extension. With lengths
        // 50 and 50, softness 20 and a target at 90, sd = 10, p = 10 / 40 - 1 = -0.75, and the
        // target is pulled in by 10 - 20 * 0.4375 = 1.25 to 88.75. The chain becomes straight only
        // at distance 120.
        double td = std::sqrt(dd), sd = td - l1 - l2 * psx + softness;
        if (sd > 0) {
            double p = std::min(1.0, sd / (softness * 2)) - 1;
            p = (sd - softness * (1 - p * p)) / td;
            tx -= p * tx;
            ty -= p * ty;
            dd = tx * tx + ty * ty;
        }
    }
    if (u) {
        l2 *= psx;
        // The law of cosines for the bend between the bones. Lengths 3 and 4 with the target at 5
        // give (25 - 9 - 16) / 24 = 0, a right angle.
        double cos = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        // Clamped because acos has no answer outside -1 to 1. Below it the target is too near and
        // the child folds back; above it the chain is straight, and stretch then lengthens the
        // parent to cover the gap.
        if (cos < -1)
            cos = -1;
        else if (cos > 1) {
            cos = 1;
            if (stretch) sx *= (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
        }
        // The sign of bendDir chooses the side to which the elbow goes.
        a2 = std::acos(cos) * bendDir;
        // (a, b) is the chain's tip with the parent lying along x. a1 is then the angle from that
        // tip to the target, found in one atan2.
        a = l1 + l2 * cos;
        b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        solveEllipse(l1, l2, psx, psy, tx, ty, dd, bendDir, a1, a2);
    }
    // The child may sit off the parent's x axis. This is the angle between that axis and the line
    // to the elbow, taken from the parent's rotation and given back to the child's.
    double os = std::atan2(cy, cx) * s2;
    double rotation = parent._arotation;
    a1 = (a1 - os) * RadDeg + os1 - rotation;
    if (a1 > 180)
        a1 -= 360;
    else if (a1 < -180)
        a1 += 360;
    // The parent must be posed before the child, whose world transform reads the parent's new
    // matrix. Its shears are passed as 0 because the solve knows none.
    parent.updateWorldTransform(px, py, rotation + a1 * alpha, sx, parent._ascaleY, 0, 0);
    rotation = child._arotation;
    // The mirror sign and the half turn taken out at the start come back here, and the child's
    // shearX is removed since it already turns the x axis.
    a2 = ((a2 + os) * RadDeg - child._ashearX) * s2 + os2 - rotation;
    if (a2 > 180)
        a2 -= 360;
    else if (a2 < -180)
        a2 += 360;
    child.updateWorldTransform(cx, cy, rotation + a2 * alpha, child._ascaleX, child._ascaleY, child._ashearX,
                               child._ashearY);
}

// ---- TransformConstraint

TransformConstraint::TransformConstraint(TransformConstraintData &data, Skeleton &skeleton)
    : _data(data), _target(boneNamed(skeleton, data.getTarget())), _rotateMix(data.getRotateMix()),
      _translateMix(data.getTranslateMix()), _scaleMix(data.getScaleMix()), _shearMix(data.getShearMix()),
      _active(false) {
    addBonesNamed(skeleton, data.getBones(), _bones);
}

void TransformConstraint::apply() { update(); }

// A target name not found in the skeleton leaves _target null, and the constraint then does
// nothing.
void TransformConstraint::update() {
    if (!_target) return;
    if (_data.isLocal())
        applyLocal(_data.isRelative());
    else
        applyWorld(_data.isRelative());
}

// Adds or takes one full turn at most, enough for inputs up to three half turns from zero: 1.5 Pi
// becomes -0.5 Pi.
static inline float wrapRadians(float r) {
    if (r > MathUtil::Pi)
        r -= MathUtil::Pi_2;
    else if (r < -MathUtil::Pi)
        r += MathUtil::Pi_2;
    return r;
}

// Turns the bone's world axes by r radians.
static void turnWorldAxes(Bone &bone, float r) {
    // All four are read before any is written, since each new value needs the old ones.
    float a = bone.getA(), b = bone.getB(), c = bone.getC(), d = bone.getD();
    float cos = MathUtil::cos(r), sin = MathUtil::sin(r);
    bone.setA(cos * a - sin * c);
    bone.setB(cos * b - sin * d);
    bone.setC(sin * a + cos * c);
    bone.setD(sin * b + cos * d);
}

// The factor scaling a world axis of length s by the target's axis of length ts (the axis's own length with the
// offset, absolute; the target's scale times the offset, relative).
static float scaleFactor(bool relative, float s, float ts, float offset, float scaleMix) {
    // Mixed around a factor of 1: a target scale of 2 with no offset and a mix of 0.5 gives 1.5.
    if (relative) return (ts - 1 + offset) * scaleMix + 1;
    // The new length over the old one: an axis of length 1 mixed halfway to 3 gives 2. The test
    // keeps an axis of nearly no length out of the division.
    if (s > 0.00001f) s = (s + (ts - s + offset) * scaleMix) / s;
    return s;
}

// A bone's local scale mixed towards the target's (absolute, as a factor of the bone's scale) or by it (relative).
static float localScale(bool relative, float scale, float targetScale, float offset, float scaleMix) {
    if (relative) return scale * (((targetScale - 1 + offset) * scaleMix) + 1);
    return (scale + (targetScale - scale + offset) * scaleMix) / scale;
}

// Points the bone's world y axis at r radians, keeping its length.
static void pointWorldYAxis(Bone &bone, float r) {
    // Only the y axis moves; the x axis and the position are left alone.
    float b = bone.getB(), d = bone.getD();
    float s = MathUtil::sqrt(b * b + d * d);
    bone.setB(MathUtil::cos(r) * s);
    bone.setD(MathUtil::sin(r) * s);
}

// Moves the bones' world transforms towards the target's (absolute), or by the target's own (relative).
void TransformConstraint::applyWorld(bool relative) {
    // Edits the world matrices in the order rotation, translation, scale, shear, each step
    // building on the one before. The bones must already have their world transforms for this
    // walk.
    float rotateMix = _rotateMix, translateMix = _translateMix, scaleMix = _scaleMix, shearMix = _shearMix;
    Bone &target = *_target;
    float ta = target._a, tb = target._b, tc = target._c, td = target._d;
    // A mirrored target has a negative determinant and turns the other way round, so the offset
    // angles change sign with it.
    float degRadReflect = ta * td - tb * tc > 0 ? MathUtil::Deg_Rad : -MathUtil::Deg_Rad;
    float offsetRotation = _data.getOffsetRotation() * degRadReflect;
    float offsetShearY = _data.getOffsetShearY() * degRadReflect;
    for (size_t i = 0; i < _bones.size(); ++i) {
        Bone &bone = *_bones[i];
        bool modified = false;
        if (rotateMix != 0) {
            // Absolute takes the difference to the target's angle, relative the target's angle
            // itself as the amount to turn.
            float r = relative ? MathUtil::atan2(tc, ta) + offsetRotation
                               : MathUtil::atan2(tc, ta) - MathUtil::atan2(bone._c, bone._a) + offsetRotation;
            turnWorldAxes(bone, wrapRadians(r) * rotateMix);
            modified = true;
        }
        if (translateMix != 0) {
            float tx, ty;
            // The offset is a point in the target's space, so it turns and scales with the target.
            target.localToWorld(_data.getOffsetX(), _data.getOffsetY(), tx, ty);
            if (relative) {
                bone._worldX += tx * translateMix;
                bone._worldY += ty * translateMix;
            } else {
                bone._worldX += (tx - bone._worldX) * translateMix;
                bone._worldY += (ty - bone._worldY) * translateMix;
            }
            modified = true;
        }
        // Each axis gets a factor of its own, so the target's x and y scales pass over separately.
        // A mix of zero or less skips the step, while rotation and translation also accept
        // negative mixes.
        if (scaleMix > 0) {
            float s = scaleFactor(relative, MathUtil::sqrt(bone._a * bone._a + bone._c * bone._c),
                                  MathUtil::sqrt(ta * ta + tc * tc), _data.getOffsetScaleX(), scaleMix);
            bone._a *= s;
            bone._c *= s;
            s = scaleFactor(relative, MathUtil::sqrt(bone._b * bone._b + bone._d * bone._d),
                            MathUtil::sqrt(tb * tb + td * td), _data.getOffsetScaleY(), scaleMix);
            bone._b *= s;
            bone._d *= s;
            modified = true;
        }
        if (shearMix > 0) {
            // Read after the rotation step, so the angle already includes that turn.
            float by = MathUtil::atan2(bone._d, bone._b);
            if (relative) {
                // The angle between the target's axes; less a quarter turn it is the target's own
                // shear, which is added to the bone.
                float r = wrapRadians(MathUtil::atan2(td, tb) - MathUtil::atan2(tc, ta));
                pointWorldYAxis(bone, by + (r - MathUtil::Pi / 2 + offsetShearY) * shearMix);
            } else {
                // The target's angle between its axes less the bone's, so an equal skew gives no
                // change.
                float r = wrapRadians(MathUtil::atan2(td, tb) - MathUtil::atan2(tc, ta) -
                                      (by - MathUtil::atan2(bone._c, bone._a)));
                pointWorldYAxis(bone, by + (r + offsetShearY) * shearMix);
            }
            modified = true;
        }
        // The matrix was edited directly, so the applied values have to be rebuilt before anyone
        // reads them.
        if (modified) bone.setAppliedValid(false);
    }
}

// Moves the bones' local transforms towards the target's (absolute), or by the target's own (relative).
void TransformConstraint::applyLocal(bool relative) {
    float rotateMix = _rotateMix, translateMix = _translateMix, scaleMix = _scaleMix, shearMix = _shearMix;
    Bone &target = *_target;
    // The values compared below are applied ones, and an earlier constraint may have edited the
    // matrix and left them stale. The same holds for each bone in the loop.
    if (!target.isAppliedValid()) target.updateAppliedTransform();
    for (size_t i = 0; i < _bones.size(); ++i) {
        Bone &bone = *_bones[i];
        if (!bone.isAppliedValid()) bone.updateAppliedTransform();
        float rotation = bone._arotation;
        if (rotateMix != 0) {
            // Only the absolute case is a difference of two angles and needs wrapping to go the
            // short way; the relative one adds the target's angle as it is.
            rotation += relative ? (target._arotation + _data.getOffsetRotation()) * rotateMix
                                 : wrapDegrees(target._arotation - rotation + _data.getOffsetRotation()) * rotateMix;
        }
        float x = bone._ax, y = bone._ay;
        if (translateMix != 0) {
            // Relative counts the bone's own position as 0, so the target's position is added to
            // it and not approached.
            x += (target._ax - (relative ? 0 : x) + _data.getOffsetX()) * translateMix;
            y += (target._ay - (relative ? 0 : y) + _data.getOffsetY()) * translateMix;
        }
        float scaleX = bone._ascaleX, scaleY = bone._ascaleY;
        if (scaleMix != 0) {
            if (scaleX > 0.00001f)
                scaleX = localScale(relative, scaleX, target._ascaleX, _data.getOffsetScaleX(), scaleMix);
            if (scaleY > 0.00001f)
                scaleY = localScale(relative, scaleY, target._ascaleY, _data.getOffsetScaleY(), scaleMix);
        }
        float shearY = bone._ashearY;
        if (shearMix != 0) {
            if (relative)
                shearY += (target._ashearY + _data.getOffsetShearY()) * shearMix;
            else
                bone._shearY += wrapDegrees(target._ashearY - shearY + _data.getOffsetShearY()) * shearMix;
        }
        // Poses the bone again from the mixed values, under its parent's current matrix.
        bone.updateWorldTransform(x, y, rotation, scaleX, scaleY, bone._ashearX, shearY);
    }
}

// ---- PathConstraint

static const float PathEpsilon = 0.00001f;
// Negative, so that they cannot be mistaken for a curve's index. PathNone means that no curve's
// vertices have been loaded yet.
static const int PathNone = -1, PathBefore = -2, PathAfter = -3;

// Every position zero: the answer of a path too short to place anything on.
static Vector<float> &zeroed(Vector<float> &out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = 0;
    return out;
}

// The start position, and the spaces after the first, in world units: those given as parts of the path's length
// are scaled to it.
float PathConstraint::startOnPath(const PathWalk &walk, float pathLength) {
    // Multiplies the stored spaces in place, so it may run only once for each filling of _spaces.
    // A position of 0.5 on a path of length 200 starts at 100.
    if (walk.percentSpacing) {
        for (int i = 1; i < walk.spacesCount; ++i) _spaces[i] *= pathLength;
    }
    return walk.percentPosition ? _position * pathLength : _position;
}

// Where the position p lies on a path of `pathLength`: PathBefore the start or PathAfter the end of an open path,
// p then answered from that end; else 0, with p on the path (wrapped around a closed one, whose curve search then
// starts again at the first curve).
static int placeOnPath(float &p, bool closed, float pathLength, int &curve) {
    // fmod keeps the sign, so a negative rest needs one more length: -30 on a path of 100 becomes
    // 70. Wrapping can move p back to an earlier curve, hence the search from the first one.
    if (closed) {
        p = MathUtil::fmod(p, pathLength);
        if (p < 0) p += pathLength;
        curve = 0;
        return 0;
    }
    if (p < 0) return PathBefore;
    if (p > pathLength) {
        // p becomes the distance past the end, as addAfterPosition expects. Before the start it
        // stays negative for addBeforePosition.
        p -= pathLength;
        return PathAfter;
    }
    return 0;
}

// Finds, from `piece` on, the first piece whose running end reaches p (no further than `last`) and answers how far
// into that piece p lies, from 0 to 1.
static float partOfPiece(const Vector<float> &ends, int last, int &piece, float p) {
    // `piece` is both input and answer, so rising positions continue from the last piece instead
    // of searching again. With running ends 10 and 30, p = 25 stops at piece 1 and gives (25 - 10)
    // / (30 - 10) = 0.75.
    for (;; piece++) {
        float end = ends[piece];
        if (p > end && piece < last) continue;
        if (piece == 0) return p / end;
        float prev = ends[piece - 1];
        return (p - prev) / (end - prev);
    }
}

PathConstraint::PathConstraint(PathConstraintData &data, Skeleton &skeleton)
    : _data(data), _target(slotNamed(skeleton, data.getTarget())), _position(data.getPosition()),
      _spacing(data.getSpacing()), _rotateMix(data.getRotateMix()), _translateMix(data.getTranslateMix()),
      _active(false) {
    addBonesNamed(skeleton, data.getBones(), _bones);
    // measureSegments writes ten running lengths here, so the size is fixed once.
    _segments.setSize(10, 0);
}

void PathConstraint::apply() { update(); }

void PathConstraint::update() {
    if (!_target || _bones.size() == 0) return;
    Attachment *baseAttachment = _target->getAttachment();
    // Only a path attachment can be followed; with anything else in the slot the bones keep their
    // transforms.
    if (!baseAttachment || !baseAttachment->getRTTI().isExactly(PathAttachment::rtti)) return;
    PathAttachment *attachment = static_cast<PathAttachment *>(baseAttachment);
    float rotateMix = _rotateMix, translateMix = _translateMix;
    bool translate = translateMix > 0, rotate = rotateMix > 0;
    if (!translate && !rotate) return;

    PathConstraintData &data = _data;
    bool percentSpacing = data.getSpacingMode() == SpacingMode_Percent;
    RotateMode rotateMode = data.getRotateMode();
    bool tangents = rotateMode == RotateMode_Tangent, scale = rotateMode == RotateMode_ChainScale;
    size_t boneCount = _bones.size();
    // A tangent gives each bone its direction at its own point. The other modes aim a bone at the
    // next point and so need one more than there are bones.
    size_t spacesCount = tangents ? boneCount : boneCount + 1;
    _spaces.setSize(spacesCount, 0);
    if (scale) _lengths.setSize(boneCount, 0);
    float spacing = _spacing;
    // Percent spacing depends on bone lengths only when the bones are scaled to fit, so the plain
    // percent case skips this loop.
    if (scale || !percentSpacing) {
        bool lengthSpacing = data.getSpacingMode() == SpacingMode_Length;
        for (size_t i = 0, n = spacesCount - 1; i < n;) {
            Bone &bone = *_bones[i];
            float setupLength = bone._data.getLength();
            // A bone of nearly no length cannot be divided by, and gets space 0. The zero also
            // asks for a tangent at the next point, from which the rotation is taken below.
            if (setupLength < PathEpsilon) {
                if (scale) _lengths[i] = 0;
                _spaces[++i] = 0;
            } else if (percentSpacing) {
                if (scale) {
                    float x = setupLength * bone._a, y = setupLength * bone._c;
                    _lengths[i] = MathUtil::sqrt(x * x + y * y);
                }
                _spaces[++i] = spacing;
            } else {
                // The world length of the bone: its setup length carried along its world x axis.
                float x = setupLength * bone._a, y = setupLength * bone._c;
                float length = MathUtil::sqrt(x * x + y * y);
                if (scale) _lengths[i] = length;
                // The spacing is scaled as the bone is. With setup length 50, world length 100 and
                // spacing 10, length mode gives 60 * 100 / 50 = 120 and the other gives 20.
                _spaces[++i] = (lengthSpacing ? setupLength + spacing : spacing) * length / setupLength;
            }
        }
    } else {
        for (size_t i = 1; i < spacesCount; ++i) _spaces[i] = spacing;
    }

    // Needs _spaces filled, and answers three floats for each point: x, y and an angle.
    Vector<float> &positions = computeWorldPositions(*attachment, static_cast<int>(spacesCount), tangents,
                                                     data.getPositionMode() == PositionMode_Percent, percentSpacing);
    float boneX = positions[0], boneY = positions[1], offsetRotation = data.getOffsetRotation();
    bool tip;
    // A plain chain starts each bone at the real tip of the one before. An offset rotation turns
    // the bones off the path, so they start at the path's points instead.
    if (offsetRotation == 0) {
        tip = rotateMode == RotateMode_Chain;
    } else {
        tip = false;
        Bone &p = _target->getBone();
        // On a mirrored slot bone the offset turns the other way, so its sign follows the
        // determinant.
        offsetRotation *= p._a * p._d - p._b * p._c > 0 ? MathUtil::Deg_Rad : -MathUtil::Deg_Rad;
    }
    // p points at the point after the bone's own, so positions[p - 1] is the angle at the bone's
    // own point.
    for (size_t i = 0, p = 3; i < boneCount; i++, p += 3) {
        Bone &bone = *_bones[i];
        bone._worldX += (boneX - bone._worldX) * translateMix;
        bone._worldY += (boneY - bone._worldY) * translateMix;
        float x = positions[p], y = positions[p + 1], dx = x - boneX, dy = y - boneY;
        if (scale) {
            float length = _lengths[i];
            if (length != 0) {
                // Stretches the bone to the gap between its points: length 50 over a gap of 75
                // gives 1.5 at full mix.
                float s = (MathUtil::sqrt(dx * dx + dy * dy) / length - 1) * rotateMix + 1;
                bone._a *= s;
                bone._c *= s;
            }
        }
        // The next bone starts at this point unless the tip correction below moves it.
        boneX = x;
        boneY = y;
        if (rotate) {
            float a = bone._a, b = bone._b, c = bone._c, d = bone._d, r, cos, sin;
            // The path's tangent in tangent mode, the tangent at the next point when both points
            // coincide, since their difference has no direction, and otherwise the line from this
            // point to the next.
            if (tangents)
                r = positions[p - 1];
            else if (_spaces[i + 1] == 0)
                r = positions[p + 2];
            else
                r = MathUtil::atan2(dy, dx);
            r -= MathUtil::atan2(c, a);
            if (tip) {
                cos = MathUtil::cos(r);
                sin = MathUtil::sin(r);
                float length = bone._data.getLength();
                // At full mix this cancels dx and leaves the old start plus the turned bone, which
                // is its real tip; at a mix of 0 the path's point stays.
                boneX += (length * (cos * a - sin * c) - dx) * rotateMix;
                boneY += (length * (sin * a + cos * c) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            r = wrapRadians(r) * rotateMix;
            cos = MathUtil::cos(r);
            sin = MathUtil::sin(r);
            bone._a = cos * a - sin * c;
            bone._b = cos * b - sin * d;
            bone._c = sin * a + cos * c;
            bone._d = sin * b + cos * d;
        }
        // Position and axes were written directly, so the applied values are stale even when only
        // the translation was mixed.
        bone.setAppliedValid(false);
    }
}

Vector<float> &PathConstraint::computeWorldPositions(PathAttachment &path, int spacesCount, bool tangents,
                                                     bool percentPosition, bool percentSpacing) {
    // The two floats beyond the triples let update read an x and y after the last point: in
    // tangent mode the last bone's p lies just past its own triple.
    _positions.setSize(static_cast<size_t>(spacesCount) * 3 + 2, 0);
    const int verticesLength = static_cast<int>(path.getWorldVerticesLength());
    const PathWalk walk{path, spacesCount, tangents, percentPosition, percentSpacing, path.isClosed(), verticesLength,
                        verticesLength / 6};
    return path.isConstantSpeed() ? computeConstantSpeedPositions(walk) : computeCurvePositions(walk);
}

// Positions by the exported curve lengths: a position is its curve's parameter at the part of that curve's length.
Vector<float> &PathConstraint::computeCurvePositions(const PathWalk &walk) {
    Vector<float> &out = _positions;
    Vector<float> &world = _world;
    const int verticesLength = walk.verticesLength;
    // Here the index of the last curve, not a count. Each knot has six floats: the handle before
    // it, itself and the handle after it. A closed path has as many curves as knots, and an open
    // one has one less.
    const int curveCount = walk.curveCount - (walk.closed ? 1 : 2);
    Vector<float> &lengths = walk.path.getLengths();
    // The running lengths must reach the last curve. If they do not, all points are answered as
    // zero.
    if (curveCount < 0 || static_cast<size_t>(curveCount) >= lengths.size()) {
        return zeroed(out);
    }
    // The lengths are running totals, so the last curve's entry is the length of the whole path.
    float pathLength = lengths[curveCount];
    float position = startOnPath(walk, pathLength);
    world.setSize(8, 0);
    int prevCurve = PathNone;
    for (int i = 0, o = 0, curve = 0; i < walk.spacesCount; i++, o += 3) {
        const float space = _spaces[i];
        position += space;
        float p = position;
        const int place = placeOnPath(p, walk.closed, pathLength, curve);
        if (place == PathBefore || place == PathAfter) {
            // prevCurve also remembers which end was loaded, so several points beyond the same end
            // compute its vertices once.
            if (prevCurve != place) {
                prevCurve = place;
                // Loads two points: the first knot and the handle after it, or the handle before
                // the last knot and that knot. They give the straight line on which the path is
                // continued.
                walk.path.computeWorldVertices(*_target, place == PathBefore ? 2 : verticesLength - 6, 4, world, 0);
            }
            if (place == PathBefore) {
                addBeforePosition(p, world, 0, out, o);
            } else {
                addAfterPosition(p, world, 0, out, o);
            }
            continue;
        }
        // The curve holding the position.
        p = partOfPiece(lengths, curveCount, curve, p);
        if (curve != prevCurve) {
            prevCurve = curve;
            if (walk.closed && curve == curveCount) {
                // The curve that closes the path runs from the last knot and its handle to the
                // first knot's handle and the first knot, which lie at opposite ends of the
                // vertices.
                walk.path.computeWorldVertices(*_target, verticesLength - 4, 4, world, 0);
                walk.path.computeWorldVertices(*_target, 0, 4, world, 4);
            } else {
                // Skips the first knot's leading handle, so that curve 0 starts at its knot.
                walk.path.computeWorldVertices(*_target, curve * 6 + 2, 8, world, 0);
            }
        }
        // The angle costs extra and is asked for only in tangent mode or where two points
        // coincide.
        addCurvePosition(p, cubicAt(world, 0), out, o, walk.tangents || (i > 0 && space == 0));
    }
    return out;
}

// Positions at even speed along the path: curve lengths measured in the world, and each curve's parameter found
// through the lengths of ten segments of it.
Vector<float> &PathConstraint::computeConstantSpeedPositions(const PathWalk &walk) {
    Vector<float> &out = _positions;
    Vector<float> &world = _world;
    int verticesLength = walk.verticesLength;
    int curveCount = walk.curveCount;

    // World vertices of the whole path.
    if (walk.closed) {
        // Arranged to begin at the first knot: all but the first handle, then that handle, then
        // the first knot again. Curve i then starts at i * 6 without a special case for the
        // closing one.
        verticesLength += 2;
        world.setSize(verticesLength, 0);
        walk.path.computeWorldVertices(*_target, 2, verticesLength - 4, world, 0);
        walk.path.computeWorldVertices(*_target, 0, 2, world, verticesLength - 4);
        world[verticesLength - 2] = world[0];
        world[verticesLength - 1] = world[1];
    } else {
        curveCount--;
        // An open path drops the handles before its first knot and after its last one, which no
        // curve uses.
        verticesLength -= 4;
        if (verticesLength < 2 || curveCount < 1) {
            return zeroed(out);
        }
        world.setSize(verticesLength, 0);
        walk.path.computeWorldVertices(*_target, 2, verticesLength, world, 0);
    }

    // Has to follow the filling of _world, whose curves it measures, and precede the scaling of
    // the percentages.
    float pathLength = measureCurves(curveCount);
    float position = startOnPath(walk, pathLength);

    Vector<float> &segments = _segments;
    Cubic cubic{};
    float curveLength = 0;
    int prevCurve = PathNone;
    for (int i = 0, o = 0, curve = 0, segment = 0; i < walk.spacesCount; i++, o += 3) {
        const float space = _spaces[i];
        position += space;
        float p = position;
        const int place = placeOnPath(p, walk.closed, pathLength, curve);
        if (place == PathBefore) {
            addBeforePosition(p, world, 0, out, o);
            continue;
        }
        if (place == PathAfter) {
            // The last two points of the world list are the final handle and the final knot.
            addAfterPosition(p, world, verticesLength - 4, out, o);
            continue;
        }
        // The curve holding the position.
        p = partOfPiece(_curves, curveCount - 1, curve, p);
        if (curve != prevCurve) {
            // The ten segments are measured only for curves that hold a point, and once for
            // neighbouring points on the same curve. The segment search restarts with them.
            prevCurve = curve;
            cubic = cubicAt(world, curve * 6);
            curveLength = measureSegments(cubic);
            segment = 0;
        }
        // Weighted by segment length.
        p *= curveLength;
        // p is now a length along the curve, and the running segment lengths show which tenth of
        // the curve it falls in.
        const float part = partOfPiece(segments, 9, segment, p);
        p = segment == 0 ? part : static_cast<float>(segment) + part;
        // Ten segments make up the parameter's range, so segment 3 with part 0.5 gives 3.5 * 0.1 =
        // 0.35.
        addCurvePosition(p * 0.1f, cubic, out, o, walk.tangents || (i > 0 && space == 0));
    }
    return out;
}

// Takes four points from index i: the start, its two handles and the end. The list must hold eight
// floats from there.
PathConstraint::Cubic PathConstraint::cubicAt(const Vector<float> &world, int i) {
    return {world[i], world[i + 1], world[i + 2], world[i + 3], world[i + 4], world[i + 5], world[i + 6], world[i + 7]};
}

// Adds to `length` the lengths of `Steps` chords of one curve at even steps h of its parameter, by forward
// differences: `d1`, `d2` and `d3` are 3h, 3h² and 6h³. Each running total goes into `running` when one is given.
template <int Steps>
float PathConstraint::addChordLengths(const Cubic &c, float d1, float d2, float d3, float length, float *running) {
    // The third difference of a cubic is constant, so after this setup each chord costs a few
    // additions instead of a full evaluation. Chords cut corners, so the sum slightly
    // underestimates a bent curve.
    float tmpx = (c.x1 - c.cx1 * 2 + c.cx2) * d2;
    float tmpy = (c.y1 - c.cy1 * 2 + c.cy2) * d2;
    float dddfx = ((c.cx1 - c.cx2) * 3 - c.x1 + c.x2) * d3;
    float dddfy = ((c.cy1 - c.cy2) * 3 - c.y1 + c.y2) * d3;
    float ddfx = tmpx * 2 + dddfx;
    float ddfy = tmpy * 2 + dddfy;
    float dfx = (c.cx1 - c.x1) * d1 + tmpx + dddfx * 0.16666667f;
    float dfy = (c.cy1 - c.y1) * d1 + tmpy + dddfy * 0.16666667f;
    length += MathUtil::sqrt(dfx * dfx + dfy * dfy);
    if (running) running[0] = length;
    // The first chord is done before the loop and the last two after it, so four steps run this
    // loop once.
    for (int step = 1; step < Steps - 2; step++) {
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        length += MathUtil::sqrt(dfx * dfx + dfy * dfy);
        if (running) running[step] = length;
    }
    dfx += ddfx;
    dfy += ddfy;
    length += MathUtil::sqrt(dfx * dfx + dfy * dfy);
    if (running) running[Steps - 2] = length;
    // The second difference was not advanced after the chord before, so its step is added here
    // together with it.
    dfx += ddfx + dddfx;
    dfy += ddfy + dddfy;
    length += MathUtil::sqrt(dfx * dfx + dfy * dfy);
    if (running) running[Steps - 1] = length;
    return length;
}

// The running lengths of the world path's curves into _curves, by four chords each; answers the whole length.
float PathConstraint::measureCurves(int curveCount) {
    // Curve i starts at _world[i * 6], so the list must hold curveCount * 6 + 2 floats.
    _curves.setSize(curveCount, 0);
    float pathLength = 0;
    for (int i = 0; i < curveCount; i++) {
        pathLength = addChordLengths<4>(cubicAt(_world, i * 6), 0.75f, 0.1875f, 0.09375f, pathLength, nullptr);
        _curves[i] = pathLength;
    }
    return pathLength;
}

// The running lengths of ten chords of one curve into _segments; answers the curve's length.
float PathConstraint::measureSegments(const Cubic &curve) {
    // The total so far starts at 0 for each curve, so _segments is measured from the curve's own
    // start.
    return addChordLengths<10>(curve, 0.3f, 0.03f, 0.006f, 0, &_segments[0]);
}

// p is negative here, so the point goes backwards from the start, against the direction to the
// first handle: -10 from (0, 0) with a handle to the right gives (-10, 0).
void PathConstraint::addBeforePosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o) {
    float x1 = temp[i], y1 = temp[i + 1], dx = temp[i + 2] - x1, dy = temp[i + 3] - y1, r = MathUtil::atan2(dy, dx);
    output[o] = x1 + p * MathUtil::cos(r);
    output[o + 1] = y1 + p * MathUtil::sin(r);
    output[o + 2] = r;
}

// The two points are a handle and the end knot, and p is the distance past that knot in the same
// direction.
void PathConstraint::addAfterPosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o) {
    float x1 = temp[i + 2], y1 = temp[i + 3], dx = x1 - temp[i], dy = y1 - temp[i + 1], r = MathUtil::atan2(dy, dx);
    output[o] = x1 + p * MathUtil::cos(r);
    output[o + 1] = y1 + p * MathUtil::sin(r);
    output[o + 2] = r;
}

void PathConstraint::addCurvePosition(float p, const Cubic &curve, Vector<float> &output, int o, bool tangents) {
    const float x1 = curve.x1, y1 = curve.y1, cx1 = curve.cx1, cy1 = curve.cy1, cx2 = curve.cx2, cy2 = curve.cy2;
    const float x2 = curve.x2, y2 = curve.y2;
    // NaN comes from partOfPiece dividing zero by zero on a piece without length. Both cases are
    // answered with the curve's start, and the angle is set even if not asked for.
    if (p == 0 || std::isnan(p)) {
        output[o] = x1;
        output[o + 1] = y1;
        output[o + 2] = MathUtil::atan2(cy1 - y1, cx1 - x1);
        return;
    }
    // The Bernstein weights of a cubic, which add up to 1: at p = 0.5 they are 1/8, 3/8, 3/8 and
    // 1/8.
    float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt, y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    output[o] = x;
    output[o + 1] = y;
    // Without the request the third float is left as it was, so callers may read an angle only
    // where they asked for one.
    if (tangents) {
        // So near the start the two points compared below almost coincide, and the first handle
        // gives a steadier direction. Elsewhere the tangent runs from the quadratic of the first
        // three points to the point itself.
        if (p < 0.001f)
            output[o + 2] = MathUtil::atan2(cy1 - y1, cx1 - x1);
        else
            output[o + 2] = MathUtil::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt),
                                            x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
    }
}

// ---- Skeleton

static_assert(sizeof(Bone) % alignof(Slot) == 0 && sizeof(Slot) % alignof(Bone *) == 0 &&
                  alignof(Bone) <= alignof(Bone *) && alignof(Slot) <= alignof(Bone *) &&
                  alignof(Bone *) <= alignof(std::max_align_t),
              "the lists, the bones and the slots follow each other in a block aligned as the "
              "allocator's");

Skeleton::Skeleton(SkeletonData *skeletonData)
    : _data(skeletonData), _poseBlock(nullptr), _childBlock(nullptr), _poseBones(0), _poseSlots(0), _skin(nullptr),
      _color(1, 1, 1, 1),
      _time(0), _scaleX(1), _scaleY(1), _x(0), _y(0), _poseListBytes(0) {
    Vector<BoneData *> &boneDatas = _data->getBones();
    Vector<SlotData *> &slotDatas = _data->getSlots();
    _poseBones = static_cast<uint32_t>(boneDatas.size());
    _poseSlots = static_cast<uint32_t>(slotDatas.size());
    // Room for each bone and constraint once. Constraints can make bones run again, and the list
    // may then outgrow the block.
    const size_t updateRoom = boneDatas.size() + _data->getIkConstraints().size() +
                              _data->getTransformConstraints().size() + _data->getPathConstraints().size();
    // The slots count twice, for _slots and for _drawOrder.
    const size_t listBytes = (boneDatas.size() + 2 * slotDatas.size()) * sizeof(Bone *) + updateRoom * sizeof(Updatable *);
    _poseListBytes = static_cast<uint32_t>(listBytes);
    const size_t poseBytes = listBytes + _poseBones * sizeof(Bone) + _poseSlots * sizeof(Slot);
    // A skeleton without bones, slots or constraints has no block, and its pointers stay null.
    if (poseBytes > 0) _poseBlock = SpineExtension::alloc<char>(poseBytes, __FILE__, __LINE__);
    char *at = _poseBlock;
    // Hands out the block piece by piece from the front. The order of the calls below is the
    // layout that poseBones and the destructor rely on: the lists, then the bones, then the slots.
    const auto take = [&at](size_t bytes) {
        char *taken = at;
        at += bytes;
        return taken;
    };
    _bones.useStorage(reinterpret_cast<Bone **>(take(boneDatas.size() * sizeof(Bone *))), boneDatas.size());
    _slots.useStorage(reinterpret_cast<Slot **>(take(slotDatas.size() * sizeof(Slot *))), slotDatas.size());
    _updateCache.useStorage(reinterpret_cast<Updatable **>(take(updateRoom * sizeof(Updatable *))), updateRoom);
    _drawOrder.useStorage(reinterpret_cast<Slot **>(take(slotDatas.size() * sizeof(Slot *))), slotDatas.size());
    Bone *bonesMade = reinterpret_cast<Bone *>(take(_poseBones * sizeof(Bone)));
    Slot *slotsMade = reinterpret_cast<Slot *>(take(_poseSlots * sizeof(Slot)));
    for (size_t i = 0; i < boneDatas.size(); ++i) {
        BoneData *data = boneDatas[i];
        // The parent is looked up among the bones made so far, so the data has to list parents
        // before their children.
        Bone *parent = data->getParent() ? _bones[data->getParent()->getIndex()] : nullptr;
        _bones.add(new (bonesMade + i) Bone(*data, *this, parent));
    }
    // Comes after the bones because each slot refers to its bone, and through it to the skeleton.
    // The draw order starts as the slots' order.
    for (size_t i = 0; i < slotDatas.size(); ++i) {
        SlotData *data = slotDatas[i];
        Bone *bone = _bones[data->getBoneData().getIndex()];
        Slot *slot = new (slotsMade + i) Slot(*data, *bone);
        _slots.add(slot);
        _drawOrder.add(slot);
    }
    // Constraints find their targets and bones by name, so all bones and slots have to exist by
    // now.
    for (size_t i = 0; i < _data->getIkConstraints().size(); ++i)
        _ikConstraints.add(new (__FILE__, __LINE__) IkConstraint(*_data->getIkConstraints()[i], *this));
    for (size_t i = 0; i < _data->getTransformConstraints().size(); ++i)
        _transformConstraints.add(
            new (__FILE__, __LINE__) TransformConstraint(*_data->getTransformConstraints()[i], *this));
    for (size_t i = 0; i < _data->getPathConstraints().size(); ++i)
        _pathConstraints.add(new (__FILE__, __LINE__) PathConstraint(*_data->getPathConstraints()[i], *this));
    updateCache();
}

Skeleton::~Skeleton() {
    SpineExtension *extension = SpineExtension::getInstance();
    Bone *bonesMade = poseBones();
    Slot *slotsMade = reinterpret_cast<Slot *>(bonesMade + _poseBones);
    for (uint32_t i = 0; i < _poseBones; ++i) {
        extension->_ended(bonesMade + i, __FILE__, __LINE__);
        // Bones and slots were placed into the block, so their destructors are called by hand and
        // the memory goes back in one piece later.
        bonesMade[i].~Bone();
    }
    for (uint32_t i = 0; i < _poseSlots; ++i) {
        extension->_ended(slotsMade + i, __FILE__, __LINE__);
        slotsMade[i].~Slot();
    }
    // The lists that live in the block let go of it (one that grew past it frees its own buffer).
    _bones.clearAndRelease();
    _slots.clearAndRelease();
    _updateCache.clearAndRelease();
    _drawOrder.clearAndRelease();
    if (_poseBlock) SpineExtension::free(_poseBlock, __FILE__, __LINE__);
    // Freed only after the bones are destroyed, because their children lists use it as storage.
    if (_childBlock) SpineExtension::free(_childBlock, __FILE__, __LINE__);
    deleteAll(_ikConstraints);
    deleteAll(_transformConstraints);
    deleteAll(_pathConstraints);
}

// The bones begin right after the lists, so the size of the lists is all that is needed to find
// them.
Bone *Skeleton::poseBones() const { return reinterpret_cast<Bone *>(_poseBlock + _poseListBytes); }

// The children lists of the bones the skeleton made, each holding its children exactly and in the order of the
// data, in one block made when a list is first needed: only a change of the update order with constraints, or a
// host asking, reads them, so a crowd posed without constraints holds none.
void Skeleton::listChildren() {
    // Built once and then kept, as the bones' parents are set when they are made.
    if (_childBlock || _poseBones == 0) return;
    Bone *made = poseBones();
    Vector<uint32_t> counts;
    counts.setSize(_poseBones, 0);
    size_t total = 0;
    for (uint32_t i = 0; i < _poseBones; ++i) {
        if (!made[i]._parent) continue;
        // The distance from the first bone is the parent's index. With bones 1 and 2 under 0 and
        // bone 3 under 1, the counts are 2, 1, 0, 0 and the total is 3.
        ++counts[static_cast<size_t>(made[i]._parent - made)];
        ++total;
    }
    if (total == 0) return;
    _childBlock = SpineExtension::alloc<Bone *>(total, __FILE__, __LINE__);
    Bone **at = _childBlock;
    for (uint32_t i = 0; i < _poseBones; ++i) {
        // Each bone gets a slice of the block just as long as its count, so the adds in the next
        // loop stay within it.
        made[i]._children.useStorage(at, counts[i]);
        at += counts[i];
    }
    for (uint32_t i = 0; i < _poseBones; ++i)
        if (made[i]._parent) made[i]._parent->_children.add(made + i);
}

// Rebuilds the order from nothing. Each constraint runs after what it reads, and the bones below
// what it changes are added again behind it.
void Skeleton::updateCache() {
    _updateCache.clear();
    _updateCacheReset.clear();
    // Sized for each bone and constraint once, as most skeletons need (constrained bones may come again).
    _updateCache.ensureCapacity(_bones.size() + _ikConstraints.size() + _transformConstraints.size() +
                                _pathConstraints.size());

    for (size_t i = 0; i < _bones.size(); ++i) {
        Bone *bone = _bones[i];
        // Bones that need a skin are marked as sorted already, so that sortBone passes over them;
        // the skin's bones are released below.
        bone->setSorted(bone->_data.isSkinRequired());
        bone->setActive(!bone->sorted());
    }
    if (_skin) {
        Vector<BoneData *> &skinBones = _skin->getBones();
        for (size_t i = 0; i < skinBones.size(); ++i) {
            Bone *bone = _bones[skinBones[i]->getIndex()];
            // The ancestors are switched on too, because a bone cannot be posed without its
            // parent's matrix.
            do {
                bone->setSorted(false);
                bone->setActive(true);
                bone = bone->_parent;
            } while (bone);
        }
    }

    size_t ikCount = _ikConstraints.size(), transformCount = _transformConstraints.size(),
           pathCount = _pathConstraints.size();
    size_t constraintCount = ikCount + transformCount + pathCount;
    // Constraints are taken by their order number, one for each number from 0 up. With two of the
    // same number only the first found is sorted in.
    for (size_t i = 0; i < constraintCount; ++i) {
        bool found = false;
        for (size_t ii = 0; ii < ikCount && !found; ++ii) {
            IkConstraint *constraint = _ikConstraints[ii];
            if (constraint->getData().getOrder() == i) {
                sortIkConstraint(constraint);
                found = true;
            }
        }
        for (size_t ii = 0; ii < transformCount && !found; ++ii) {
            TransformConstraint *constraint = _transformConstraints[ii];
            if (constraint->getData().getOrder() == i) {
                sortTransformConstraint(constraint);
                found = true;
            }
        }
        for (size_t ii = 0; ii < pathCount && !found; ++ii) {
            PathConstraint *constraint = _pathConstraints[ii];
            if (constraint->getData().getOrder() == i) {
                sortPathConstraint(constraint);
                found = true;
            }
        }
    }
    // Adds the bones that no constraint asked for, and those reset because a constraint changes
    // something above them.
    for (size_t i = 0; i < _bones.size(); ++i) sortBone(_bones[i]);
}

void Skeleton::printUpdateCache() {
    for (size_t i = 0; i < _updateCache.size(); i++) {
        Updatable *updatable = _updateCache[i];
        if (updatable->getRTTI().isExactly(Bone::rtti))
            std::printf("bone %s\n", static_cast<Bone *>(updatable)->getData().getName().buffer());
        else if (updatable->getRTTI().isExactly(TransformConstraint::rtti))
            std::printf("transform constraint %s\n",
                        static_cast<TransformConstraint *>(updatable)->getData().getName().buffer());
        else if (updatable->getRTTI().isExactly(IkConstraint::rtti))
            std::printf("ik constraint %s\n", static_cast<IkConstraint *>(updatable)->getData().getName().buffer());
        else if (updatable->getRTTI().isExactly(PathConstraint::rtti))
            std::printf("path constraint %s\n", static_cast<PathConstraint *>(updatable)->getData().getName().buffer());
    }
}

static bool skinHasConstraint(Skin *skin, ConstraintData *data) {
    return skin && skin->getConstraints().contains(data);
}

void Skeleton::sortIkConstraint(IkConstraint *constraint) {
    // An inactive constraint is left out of the update order and so never runs in the walk.
    constraint->_active = constraint->_target && constraint->_bones.size() > 0 && constraint->_target->isActive() &&
                          (!constraint->_data.isSkinRequired() || skinHasConstraint(_skin, &constraint->_data));
    if (!constraint->_active) return;
    Bone *target = constraint->_target;
    sortBone(target);
    Vector<Bone *> &constrained = constraint->_bones;
    Bone *parent = constrained[0];
    sortBone(parent);
    if (constrained.size() > 1) {
        Bone *child = constrained[constrained.size() - 1];
        // The child is not posed as a bone before the constraint runs, so its applied values must
        // be refreshed from the local ones at the start of each walk.
        if (!_updateCache.contains(child)) _updateCacheReset.add(child);
    }
    _updateCache.add(constraint);
    // Everything below the parent has to be worked out after the constraint. For a chain of
    // parent, child and grandchild the order becomes parent, constraint, grandchild.
    sortReset(parent->getChildren());
    // sortReset has just cleared the child as well. It is marked again because the constraint
    // itself poses it.
    constrained[constrained.size() - 1]->setSorted(true);
}

void Skeleton::sortPathConstraint(PathConstraint *constraint) {
    constraint->_active = constraint->_target && constraint->_target->getBone().isActive() &&
                          (!constraint->_data.isSkinRequired() || skinHasConstraint(_skin, &constraint->_data));
    if (!constraint->_active) return;
    Slot *slot = constraint->_target;
    size_t slotIndex = static_cast<size_t>(slot->getData().getIndex());
    Bone &slotBone = slot->getBone();
    // The slot may show any path of the skin later without a new sort, so the bones behind all of
    // its paths are put first.
    if (_skin) sortPathConstraintAttachment(_skin, slotIndex, slotBone);
    if (_data->getDefaultSkin() && _data->getDefaultSkin() != _skin)
        sortPathConstraintAttachment(_data->getDefaultSkin(), slotIndex, slotBone);
    // The attachment shown may come from neither skin, so it is looked at separately.
    Attachment *attachment = slot->getAttachment();
    if (attachment && attachment->getRTTI().instanceOf(PathAttachment::rtti))
        sortPathConstraintAttachment(attachment, slotBone);
    Vector<Bone *> &constrained = constraint->_bones;
    for (size_t i = 0; i < constrained.size(); ++i) sortBone(constrained[i]);
    _updateCache.add(constraint);
    for (size_t i = 0; i < constrained.size(); ++i) sortReset(constrained[i]->getChildren());
    // A loop of its own, because one constrained bone may lie below another and the resets would
    // clear its mark again.
    for (size_t i = 0; i < constrained.size(); ++i) constrained[i]->setSorted(true);
}

void Skeleton::sortTransformConstraint(TransformConstraint *constraint) {
    constraint->_active = constraint->_target && constraint->_target->isActive() &&
                          (!constraint->_data.isSkinRequired() || skinHasConstraint(_skin, &constraint->_data));
    if (!constraint->_active) return;
    sortBone(constraint->_target);
    Vector<Bone *> &constrained = constraint->_bones;
    if (constraint->_data.isLocal()) {
        // The local mode works from applied values and the parent's matrix, so only the parent
        // must run first, and the bone's applied values are refreshed through the reset list.
        for (size_t i = 0; i < constrained.size(); ++i) {
            Bone *child = constrained[i];
            if (child->_parent) sortBone(child->_parent);
            if (!_updateCache.contains(child)) _updateCacheReset.add(child);
        }
    } else {
        // The world mode edits finished matrices, so the bones themselves must have run before the
        // constraint.
        for (size_t i = 0; i < constrained.size(); ++i) sortBone(constrained[i]);
    }
    _updateCache.add(constraint);
    // All the resets come before the marks, so that a constrained bone under another one stays
    // marked.
    for (size_t i = 0; i < constrained.size(); ++i) sortReset(constrained[i]->getChildren());
    for (size_t i = 0; i < constrained.size(); ++i) constrained[i]->setSorted(true);
}

void Skeleton::sortPathConstraintAttachment(Skin *skin, size_t slotIndex, Bone &slotBone) {
    Skin::AttachmentMap::Entries entries = skin->getAttachments();
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        if (entry._slotIndex == slotIndex) sortPathConstraintAttachment(entry._attachment, slotBone);
    }
}

void Skeleton::sortPathConstraintAttachment(Attachment *attachment, Bone &slotBone) {
    if (!attachment || !attachment->getRTTI().instanceOf(PathAttachment::rtti)) return;
    Vector<size_t> &pathBones = static_cast<PathAttachment *>(attachment)->getBones();
    // A path without bone weights moves with the slot's bone alone.
    if (pathBones.size() == 0) {
        sortBone(&slotBone);
    } else {
        for (size_t i = 0, n = pathBones.size(); i < n;) {
            // The list holds a count and then that many bone indices, vertex after vertex: 2, 4,
            // 7, 1, 3 means bones 4 and 7, then bone 3. nn becomes the index just past the group.
            size_t nn = pathBones[i++];
            nn += i;
            while (i < nn) sortBone(_bones[pathBones[i++]]);
        }
    }
}

// Goes up to the nearest sorted ancestor and adds from there down, so a parent comes before its
// children and a marked bone is not added twice.
void Skeleton::sortBone(Bone *bone) {
    if (bone->sorted()) return;
    Bone *parent = bone->_parent;
    if (parent) sortBone(parent);
    bone->setSorted(true);
    _updateCache.add(bone);
}

void Skeleton::sortReset(Vector<Bone *> &bones) {
    for (size_t i = 0, n = bones.size(); i < n; ++i) {
        Bone *bone = bones[i];
        // Inactive bones keep their mark, which is what holds them out of the order.
        if (!bone->isActive()) continue;
        // Goes deeper only below sorted bones: sorting a bone sorts its ancestors too, so there is
        // nothing to clear below an unsorted one.
        if (bone->sorted()) sortReset(bone->getChildren());
        bone->setSorted(false);
    }
}

// Poses the whole skeleton from its local values. It uses the order of the last updateCache, and
// has to run again after any local value changes.
void Skeleton::updateWorldTransform() {
    // These bones are posed by a constraint and not before it, so without this the constraint
    // would start from the last walk's result.
    for (size_t i = 0; i < _updateCacheReset.size(); ++i) {
        Bone &bone = *_updateCacheReset[i];
        bone.setApplied(bone._x, bone._y, bone._rotation, bone._scaleX, bone._scaleY, bone._shearX, bone._shearY);
    }
    // The bones the skeleton made lie in its block: those are updated by a direct call, the rest (constraints,
    // bones made apart) through their update.
    const uintptr_t bones = reinterpret_cast<uintptr_t>(poseBones()),
                    bonesEnd = bones + static_cast<uintptr_t>(_poseBones) * sizeof(Bone);
    for (size_t i = 0, n = _updateCache.size(); i < n; ++i) {
        Updatable *updatable = _updateCache[i];
        // Compared as numbers, since pointers to separate objects have no defined order among
        // themselves.
        const uintptr_t at = reinterpret_cast<uintptr_t>(updatable);
        if (at >= bones && at < bonesEnd)
            static_cast<Bone *>(updatable)->updateFromLocal();
        else
            updatable->update();
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Constraint values are part of the pose too and return to the data's. World matrices change only
// at the next updateWorldTransform.
void Skeleton::setBonesToSetupPose() {
    for (size_t i = 0; i < _bones.size(); ++i) _bones[i]->setToSetupPose();
    for (size_t i = 0; i < _ikConstraints.size(); ++i) {
        IkConstraint *c = _ikConstraints[i];
        IkConstraintData &d = c->getData();
        detail::toSetup(*c, d, detail::kIkMixes);
        // These settings are not mixes, so they are restored one by one beside the shared table.
        c->setBendDirection(d.getBendDirection());
        c->setCompress(d.getCompress());
        c->setStretch(d.getStretch());
    }
    for (size_t i = 0; i < _transformConstraints.size(); ++i)
        detail::toSetup(*_transformConstraints[i], _transformConstraints[i]->getData(), detail::kTransformMixes);
    for (size_t i = 0; i < _pathConstraints.size(); ++i)
        detail::toSetup(*_pathConstraints[i], _pathConstraints[i]->getData(), detail::kPathValues);
}

void Skeleton::setSlotsToSetupPose() {
    // The draw order may have been rearranged, so it is rebuilt from _slots, which keeps the
    // data's order.
    _drawOrder.clear();
    for (size_t i = 0; i < _slots.size(); ++i) _drawOrder.add(_slots[i]);
    for (size_t i = 0; i < _slots.size(); ++i) _slots[i]->setToSetupPose();
}

// Compares names one after another, so the cost grows with the bones; callers that need a bone
// each frame should keep the pointer. With equal names the first is answered.
Bone *Skeleton::findBone(const String &boneName) {
    for (size_t i = 0; i < _bones.size(); ++i)
        if (_bones[i]->_data.getName() == boneName) return _bones[i];
    return nullptr;
}

// Answers -1 where findBone would answer null.
int Skeleton::findBoneIndex(const String &boneName) {
    for (size_t i = 0; i < _bones.size(); ++i)
        if (_bones[i]->_data.getName() == boneName) return static_cast<int>(i);
    return -1;
}

Slot *Skeleton::findSlot(const String &slotName) {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i]->getData().getName() == slotName) return _slots[i];
    return nullptr;
}

int Skeleton::findSlotIndex(const String &slotName) {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i]->getData().getName() == slotName) return static_cast<int>(i);
    return -1;
}

void Skeleton::setSkin(const String &skinName) {
    Skin *foundSkin = _data->findSkin(skinName);
    // An unknown name leaves the present skin in place.
    if (foundSkin) setSkin(foundSkin);
}

// A null skin removes the present one but leaves the attachments shown in their slots. Setting the
// same skin again changes nothing.
void Skeleton::setSkin(Skin *newSkin) {
    if (_skin == newSkin) return;
    if (newSkin) {
        if (_skin) {
            // Needs the old skin, so it has to run before _skin is replaced.
            newSkin->attachAll(*this, *_skin);
        } else {
            // With no skin before, the setup attachments are looked up in the new one. Slots for
            // which it has nothing keep what they show.
            for (size_t i = 0; i < _slots.size(); ++i) {
                Slot *slot = _slots[i];
                const String &name = slot->getData().getAttachmentName();
                if (name.length() > 0) {
                    Attachment *attachment = newSkin->getAttachment(i, name);
                    if (attachment) slot->setAttachment(attachment);
                }
            }
        }
    }
    _skin = newSkin;
    // The skin decides which bones and constraints are active, so the order is rebuilt after _skin
    // has changed.
    updateCache();
}

Attachment *Skeleton::getAttachment(const String &slotName, const String &attachmentName) {
    return getAttachment(_data->findSlotIndex(slotName), attachmentName);
}

// The skin in use goes first and the default skin fills the gaps. A negative index, as for a slot
// name not found, gives null before it is turned into an unsigned one.
Attachment *Skeleton::getAttachment(int slotIndex, const String &attachmentName) {
    if (attachmentName.isEmpty() || slotIndex < 0) return nullptr;
    if (_skin) {
        Attachment *attachment = _skin->getAttachment(static_cast<size_t>(slotIndex), attachmentName);
        if (attachment) return attachment;
    }
    return _data->getDefaultSkin() ? _data->getDefaultSkin()->getAttachment(static_cast<size_t>(slotIndex), attachmentName)
                                   : nullptr;
}

void Skeleton::setAttachment(const String &slotName, const String &attachmentName) {
    for (size_t i = 0; i < _slots.size(); ++i) {
        Slot *slot = _slots[i];
        if (slot->getData().getName() == slotName) {
            if (attachmentName.isEmpty()) {
                slot->setAttachment(nullptr);
            } else {
                Attachment *attachment = getAttachment(static_cast<int>(i), attachmentName);
                // An attachment name not found leaves the slot as it is, while an empty name
                // clears it. An unknown slot name has no effect.
                if (attachment) slot->setAttachment(attachment);
            }
            return;
        }
    }
}

IkConstraint *Skeleton::findIkConstraint(const String &constraintName) {
    for (size_t i = 0; i < _ikConstraints.size(); ++i)
        if (_ikConstraints[i]->getData().getName() == constraintName) return _ikConstraints[i];
    return nullptr;
}

TransformConstraint *Skeleton::findTransformConstraint(const String &constraintName) {
    for (size_t i = 0; i < _transformConstraints.size(); ++i)
        if (_transformConstraints[i]->getData().getName() == constraintName) return _transformConstraints[i];
    return nullptr;
}

PathConstraint *Skeleton::findPathConstraint(const String &constraintName) {
    for (size_t i = 0; i < _pathConstraints.size(); ++i)
        if (_pathConstraints[i]->getData().getName() == constraintName) return _pathConstraints[i];
    return nullptr;
}

// Measures the attachments as they are posed, so the world transforms must be up to date. The
// caller's buffer serves as scratch space and can be kept between calls to save allocations.
void Skeleton::getBounds(float &outX, float &outY, float &outWidth, float &outHeight, Vector<float> &outVertexBuffer) {
    detail::Box box;
    for (size_t i = 0; i < _drawOrder.size(); ++i) {
        Slot *slot = _drawOrder[i];
        if (!slot->getBone().isActive()) continue;
        // Stays 0 for empty slots and other kinds of attachment, which then add no points.
        size_t verticesLength = 0;
        Attachment *attachment = slot->getAttachment();
        if (attachment && attachment->getRTTI().instanceOf(RegionAttachment::rtti)) {
            // Four corners of x and y. The buffer only ever grows here, so the count and not its
            // size tells how much of it is current.
            verticesLength = 8;
            if (outVertexBuffer.size() < 8) outVertexBuffer.setSize(8, 0);
            static_cast<RegionAttachment *>(attachment)->computeWorldVertices(slot->getBone(), outVertexBuffer, 0);
        } else if (attachment && attachment->getRTTI().instanceOf(MeshAttachment::rtti)) {
            MeshAttachment *mesh = static_cast<MeshAttachment *>(attachment);
            verticesLength = mesh->getWorldVerticesLength();
            if (outVertexBuffer.size() < verticesLength) outVertexBuffer.setSize(verticesLength, 0);
            mesh->computeWorldVertices(*slot, 0, verticesLength, outVertexBuffer, 0);
        }
        box.addPoints(outVertexBuffer.buffer(), verticesLength);
    }
    outX = box.minX;
    outY = box.minY;
    outWidth = box.maxX - box.minX;
    outHeight = box.maxY - box.minY;
}

// The lists, then the bones and slots, lie in one block, in the order the timelines, the update order and the
// drawing mostly visit them. A list that grew past its room in the block is brought from its own buffer.
void Skeleton::prefetchPose() const {
    // Several lines a step: the loop's count and compare would otherwise be as many instructions as the prefetches.
    const auto lines = [](const void *start, size_t bytes) {
#pragma GCC unroll 8
        // One prefetch for each 64 bytes; the last argument announces a write, as posing changes
        // these lines.
        for (size_t offset = 0; offset < bytes; offset += 64)
            __builtin_prefetch(static_cast<const char *>(start) + offset, 1);
    };
    const size_t poseBytes = _poseListBytes + _poseBones * sizeof(Bone) + _poseSlots * sizeof(Slot);
    lines(_poseBlock, poseBytes);
    const auto ownBuffer = [this, poseBytes, &lines](const auto &list) {
        const char *at = reinterpret_cast<const char *>(list.buffer());
        // A list still in the block was covered by the first pass, so only one whose buffer lies
        // outside is fetched on its own.
        if (at && (at < _poseBlock || at >= _poseBlock + poseBytes)) lines(at, list.size() * sizeof(list[0]));
    };
    ownBuffer(_bones);
    ownBuffer(_slots);
    ownBuffer(_updateCache);
    ownBuffer(_drawOrder);
}

// The first bone is the root because parents come before their children in the data.
Bone *Skeleton::getRootBone() { return _bones.size() == 0 ? nullptr : _bones[0]; }

// Only moves the clock that attachment times are measured by; posing is left to
// updateWorldTransform.
void Skeleton::update(float delta) { _time += delta; }

} // namespace spine

