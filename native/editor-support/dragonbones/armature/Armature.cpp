/*
 * Runs one armature from its setup through its per-step update to its return to the pool. Each
 * advanceTime plays the queued actions, advances the animation, sorts the slots if needed, poses
 * the bones, applies the constraints, updates the slots with their child armatures, and finally
 * tells the proxy; each stage builds on the one before. _lockUpdate guards that sequence against
 * re-entry and also keeps a disposed armature from being advanced or drawn. Setters such as
 * setFlipX only mark bones, and the change shows after the next advance.
 */
#include "editor-support/dragonbones/armature/Armature.h"

#include <algorithm>
#include <cmath>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/armature/IArmatureProxy.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/dragonbones/core/DragonBones.h"
#include "editor-support/dragonbones/event/EventObject.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/TextureAtlasData.h"
#include "editor-support/dragonbones/model/UserData.h"

namespace dragonBones {

namespace {

// The first of the objects with the name, or null.
template <class T>
T* findNamed(const std::vector<T*>& objects, const std::string& name) {
    // A linear search, repeated on each lookup; among objects with equal names the one added or
    // sorted first wins.
    const auto it = std::find_if(objects.begin(), objects.end(), [&name](const T* o) { return o->getName() == name; });
    return it != objects.end() ? *it : nullptr;
}

}  // namespace

// The destructor runs this as well, so it must also work on an object that is already cleared:
// owned pointers are nulled and lists emptied once their contents have gone back to their pools.
void Armature::_onClear() {
    if (_dragonBones != nullptr) {
        _dragonBones->_forgetEventsOf(this);
    }
    if (_clock != nullptr) {
        WorldClock* clock = _clock;
        // The pointer is emptied before the clock lets go, so that a call back to
        // setClock(nullptr) finds nothing left to change.
        _clock = nullptr;
        clock->remove(this);
    }
    for (Bone* bone : _bones) {
        bone->returnToPool();
    }
    for (Slot* slot : _slots) {
        slot->returnToPool();
    }
    for (EventObject* action : _actions) {
        action->returnToPool();
    }
    if (_animation != nullptr) {
        _animation->returnToPool();
    }
    if (_proxy != nullptr) {
        IArmatureProxy* proxy = _proxy;
        // Detached first, so that anything dbClear calls back on this armature no longer finds a
        // proxy.
        _proxy = nullptr;
        proxy->dbClear();
    }
    // The armature owns the replacement atlas data it holds, and so returns it to the pool here.
    if (_replaceTextureAtlasData != nullptr) {
        _replaceTextureAtlasData->returnToPool();
    }
    inheritAnimation = true;
    userData = nullptr;
    _cacheFrameIndex = -1;
    _lockUpdate = false;
    _slotsDirty = false;
    _zOrderDirty = false;
    _flipX = false;
    _flipY = false;
    _armatureData = nullptr;
    _parent = nullptr;
    _replaceTextureAtlasData = nullptr;
    _replacedTexture = nullptr;
    _dragonBones = nullptr;
    _bones.clear();
    _slots.clear();
    _actions.clear();
    _animation = nullptr;
    _display = nullptr;
}

void Armature::init(const ArmatureData* armatureData, IArmatureProxy* proxy, void* display, DragonBones* dragonBones) {
    // An armature is set up once per life; a further call is ignored until _onClear has emptied
    // _armatureData.
    if (_armatureData != nullptr) {
        return;
    }
    _armatureData = armatureData;
    _animation = BaseObject::borrowObject<Animation>();
    _proxy = proxy;
    _display = display;
    _dragonBones = dragonBones;
    // The proxy is told once the data, display, core and animation pointers are in place, so it
    // can read them. The animation has not been initialised or given its animations at that point.
    if (_proxy != nullptr) {
        _proxy->dbInit(this);
    }
    _animation->init(this);
    _animation->setAnimations(armatureData->animations);
    // The data's default actions are only queued here, in their order, and start playing on the
    // first advanceTime.
    for (const ActionData* action : armatureData->defaultActions) {
        EventObject* event = BaseObject::borrowObject<EventObject>();
        EventObject::actionDataToInstance(action, event, this);
        _bufferAction(event, true);
    }
}

// Bones keep the order in which they are added and are not sorted later, so a parent has to be
// added before its children; the constraint pass depends on that.
void Armature::_addBone(Bone* value) {
    if (std::find(_bones.begin(), _bones.end(), value) == _bones.end()) {
        _bones.push_back(value);
    }
}

void Armature::_addSlot(Slot* value) {
    if (std::find(_slots.begin(), _slots.end(), value) == _slots.end()) {
        _slots.push_back(value);
        // The slot goes to the end for now and reaches its place by _zOrder when the next advance
        // sorts the list.
        _slotsDirty = true;
    }
}

// The queue takes over the event and returns it to the pool after it has run, or in _onClear. A
// duplicate is refused because it would be returned twice. Without append the action goes ahead of
// those already waiting.
void Armature::_bufferAction(EventObject* action, bool append) {
    if (action == nullptr || std::find(_actions.begin(), _actions.end(), action) != _actions.end()) {
        return;
    }
    if (append) {
        _actions.push_back(action);
    } else {
        _actions.insert(_actions.begin(), action);
    }
}

void Armature::dispose() {
    if (_armatureData == nullptr) {
        return;
    }
    // The lock keeps advanceTime and render from working on an armature that is waiting for its
    // pool. With no core to queue it on, it goes back at once, so callers must not use it after
    // this call.
    _lockUpdate = true;
    if (_dragonBones != nullptr) {
        _dragonBones->bufferObject(this);
    } else {
        returnToPool();
    }
}

void Armature::advanceTime(float passedTime) {
    if (_lockUpdate) {
        return;
    }
    if (_armatureData == nullptr) {
        logError("The armature has been disposed.");
        return;
    }
    // These early exits come before the lock is taken, so a refused step does not leave the
    // armature locked.
    if (_armatureData->parent == nullptr) {
        logError("The armature data has been disposed.");
        return;
    }
    _lockUpdate = true;

    if (!_actions.empty()) {
        std::vector<EventObject*> actions;
        // The queue is swapped out because play may lead to new actions being buffered. Those land
        // in the emptied list and wait for the next step instead of disturbing this loop.
        actions.swap(_actions);
        for (EventObject* action : actions) {
            const ActionData* actionData = action->actionData;
            // Only Play actions have an effect here; others are just returned to the pool. An
            // action that names a slot plays on that slot's child armature, and is dropped if the
            // slot or the child is missing.
            if (actionData != nullptr && actionData->type == ActionType::Play) {
                if (actionData->slot != nullptr) {
                    Slot* slot = getSlot(actionData->slot->name);
                    if (slot != nullptr && slot->getChildArmature() != nullptr) {
                        slot->getChildArmature()->getAnimation()->play(actionData->name);
                    }
                } else {
                    _animation->play(actionData->name);
                }
            }
            action->returnToPool();
        }
    }

    // Comes after the actions, so an animation they start already gets this step's time, and
    // before the sort, so a slot order marked dirty by now takes effect in the same step.
    _animation->advanceTime(passedTime);
    if (_slotsDirty) {
        _sortSlots();
    }
    if (!_armatureData->constraints.empty()) {
        // Constraints turn the posed matrices: every bone is posed afresh before they apply again.
        for (Bone* bone : _bones) {
            bone->invalidUpdate();
        }
    }
    for (Bone* bone : _bones) {
        bone->update(-1);
    }
    if (!_armatureData->constraints.empty()) {
        _updateConstraints();
    }
    // Slots follow the constraints so that they see the final bone matrices. A child that inherits
    // the animation is advanced by the same passed time, after its own slot; any other child is
    // not advanced from here.
    for (Slot* slot : _slots) {
        slot->update(-1);
        Armature* child = slot->getChildArmature();
        if (child != nullptr && child->inheritAnimation) {
            child->advanceTime(passedTime);
        }
    }
    // The lock is released before the proxy is told, since render draws nothing while it is held.
    _lockUpdate = false;
    if (_proxy != nullptr) {
        _proxy->dbUpdate();
    }
}

namespace {

// Turns a global matrix's axes by angle about its origin.
void rotate(Matrix& m, float angle) {
    // The results go through temporaries because each new value needs both old ones. The
    // translation is left alone, so the bone turns in place: a quarter turn takes the x axis (1,
    // 0) to (0, 1).
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    const float a = cos * m.a - sin * m.b;
    const float b = sin * m.a + cos * m.b;
    const float c = cos * m.c - sin * m.d;
    const float d = sin * m.c + cos * m.d;
    m.a = a;
    m.b = b;
    m.c = c;
    m.d = d;
}

// Turns the bone so that its x axis points at (x, y), by the weight's share of the turn.
void aim(Bone* bone, float x, float y, float weight) {
    Matrix& m = bone->globalTransformMatrix;
    // A target on the bone's own origin gives no direction, and atan2(0, 0) would swing the bone
    // to angle 0.
    if (x == m.tx && y == m.ty) {
        return;
    }
    const float wanted = std::atan2(y - m.ty, x - m.tx);
    // Normalizing comes before weighting so that the bone takes the short way round. From 170
    // degrees to -170 the raw difference is -340, which becomes 20, and a weight of 0.5 turns it
    // by 10.
    rotate(m, Transform::normalizeRadian(wanted - std::atan2(m.b, m.a)) * weight);
}

}  // namespace

// Constraints apply in the data's order, each one on the matrices the earlier ones left. Where the
// bone is a direct child of the root, the root is turned first to place the joint; in every case
// the bone is then aimed at the target, and the descendants are placed again before the next
// constraint.
void Armature::_updateConstraints() {
    // Bones whose matrices a constraint changed; their descendants are placed on them again.
    std::vector<Bone*> moved;
    // One pass is enough because parents come before their children in the list: a bone that is
    // placed again joins moved before its own children are reached. Bones already in moved are
    // skipped, as recomputing them would wipe out the turn the constraint gave them.
    auto follow = [this, &moved]() {
        for (Bone* bone : _bones) {
            if (std::find(moved.begin(), moved.end(), bone) == moved.end() && bone->getParent() != nullptr &&
                std::find(moved.begin(), moved.end(), bone->getParent()) != moved.end()) {
                bone->_updateGlobalTransformMatrix();
                bone->_childrenTransformDirty = true;
                moved.push_back(bone);
            }
        }
    };
    const Matrix frame = _rootTransform();
    // The product is negative when just one axis is mirrored. Mirroring both is a half turn, which
    // keeps the sense of rotation, so the bend is left as it is.
    const bool mirrored = frame.a * frame.d < 0.0f;
    for (const ConstraintData* constraint : _armatureData->constraints) {
        moved.clear();
        Bone* bone = getBone(constraint->bone->name);
        Bone* root = getBone(constraint->root->name);
        Bone* target = getBone(constraint->target->name);
        // A constraint whose bones are not all found, or whose weight is zero or less, changes
        // nothing.
        if (bone == nullptr || root == nullptr || target == nullptr || constraint->weight <= 0.0f) {
            continue;
        }
        // Copied as numbers, so the goal stays fixed even if the target hangs below a bone that
        // this constraint turns.
        const float tx = target->globalTransformMatrix.tx;
        const float ty = target->globalTransformMatrix.ty;
        bone->_hasConstraint = true;
        root->_hasConstraint = true;
        if (root != bone && bone->getParent() == root) {
            // Two bones: the law of cosines places the joint, within reach of the target.
            Matrix& r = root->globalTransformMatrix;
            const Matrix& b = bone->globalTransformMatrix;
            const float firstX = b.tx - r.tx;
            const float firstY = b.ty - r.ty;
            const float first = std::sqrt(firstX * firstX + firstY * firstY);
            // The data's length is multiplied by the bone's global x scale, to measure it in the
            // same space as the distance to the target.
            const float second = bone->getBoneData()->length * std::sqrt(b.a * b.a + b.b * b.b);
            const float toX = tx - r.tx;
            const float toY = ty - r.ty;
            float distance = std::sqrt(toX * toX + toY * toY);
            if (first > 0.0f && distance > 0.0f) {
                distance = std::clamp(distance, std::fabs(first - second) + 1e-4f, first + second);
                // With lengths 30 and 40 and a distance of 50, the cosine is (900 + 2500 - 1600) /
                // 3000 = 0.6 and the root opens about 53 degrees off the line to the target. A
                // target 100 away is pulled in to 70, the cosine becomes 1 and the two bones lie
                // straight. The clamp keeps rounding from pushing acos out of its range.
                const float cosine =
                    std::clamp((first * first + distance * distance - second * second) / (2.0f * first * distance), -1.0f, 1.0f);
                const float opening = std::acos(cosine);
                const float towards = std::atan2(toY, toX);
                // The bend's sense is the data's: a frame that mirrors the data's turns it the other way.
                const bool positive = constraint->bendPositive != mirrored;
                // The joint can lie on either side of the line to the target; the sign picks one
                // of the two mirrored solutions.
                const float wanted = positive ? towards - opening : towards + opening;
                rotate(r, Transform::normalizeRadian(wanted - std::atan2(firstY, firstX)) * constraint->weight);
                root->_childrenTransformDirty = true;
                moved.push_back(root);
                // The bone has to be placed on the turned root before it is aimed, since aim
                // measures from the bone's current origin.
                bone->_updateGlobalTransformMatrix();
            }
        }
        aim(bone, tx, ty, constraint->weight);
        bone->_childrenTransformDirty = true;
        if (std::find(moved.begin(), moved.end(), bone) == moved.end()) {
            moved.push_back(bone);
        }
        follow();
    }
}

void Armature::render() {
    // A disposed armature waiting for its pool stays locked and is not drawn any more.
    if (_armatureData != nullptr && _proxy != nullptr && !_lockUpdate) {
        _proxy->dbRender();
    }
}

void Armature::_sortSlots() {
    _slotsDirty = false;
    // A stable sort keeps slots of equal _zOrder in their present order, so they do not swap
    // places from one sort to the next.
    std::stable_sort(_slots.begin(), _slots.end(), [](const Slot* a, const Slot* b) { return a->_zOrder < b->_zOrder; });
}

void Armature::invalidUpdate(const std::string& boneName, bool updateSlot) {
    if (!boneName.empty()) {
        Bone* bone = getBone(boneName);
        if (bone != nullptr) {
            bone->invalidUpdate();
            if (updateSlot) {
                for (Slot* slot : _slots) {
                    // Only slots attached directly to the named bone are marked, not those on its
                    // descendants. An unknown name marks nothing.
                    if (slot->getParent() == bone) {
                        slot->invalidUpdate();
                    }
                }
            }
        }
        return;
    }
    for (Bone* bone : _bones) {
        bone->invalidUpdate();
    }
    if (updateSlot) {
        for (Slot* slot : _slots) {
            slot->invalidUpdate();
        }
    }
}

Slot* Armature::containsPoint(float x, float y) const {
    // Slots are tried from the lowest in draw order, so where several overlap the rearmost one is
    // returned.
    for (Slot* slot : _slots) {
        if (slot->containsPoint(x, y)) {
            return slot;
        }
    }
    return nullptr;
}

Bone* Armature::getBone(const std::string& name) const { return findNamed(_bones, name); }

Bone* Armature::getBoneByDisplay(void* display) const {
    Slot* slot = getSlotByDisplay(display);
    return slot != nullptr ? slot->getParent() : nullptr;
}

Slot* Armature::getSlot(const std::string& name) const { return findNamed(_slots, name); }

Slot* Armature::getSlotByDisplay(void* display) const {
    // Without this test, null could match a slot that shows nothing.
    if (display == nullptr) {
        return nullptr;
    }
    for (Slot* slot : _slots) {
        if (slot->getDisplay() == display) {
            return slot;
        }
    }
    return nullptr;
}

void Armature::setFlipX(bool value) {
    if (_flipX != value) {
        _flipX = value;
        invalidUpdate();
    }
}

void Armature::setFlipY(bool value) {
    if (_flipY != value) {
        _flipY = value;
        invalidUpdate();
    }
}

Matrix Armature::_rootTransform() const {
    // The y axis is mirrored when flip and engine direction agree. With y up and no flip it is -1,
    // because the data's y points down; a flip then makes it 1. With y down only a flip mirrors
    // it.
    const bool mirrorY = _flipY == DragonBones::yDown;
    return Matrix(_flipX ? -1.0f : 1.0f, 0.0f, 0.0f, mirrorY ? -1.0f : 1.0f, 0.0f, 0.0f);
}

unsigned Armature::getCacheFrameRate() const { return _armatureData != nullptr ? _armatureData->cacheFrameRate : 0; }

void Armature::setCacheFrameRate(unsigned value) {
    if (_armatureData == nullptr || _armatureData->cacheFrameRate == value) {
        return;
    }
    // The rate belongs to the armature data, so the change reaches every armature built on the
    // same data, not just this one.
    const_cast<ArmatureData*>(_armatureData)->cacheFrames(value);
    for (Slot* slot : _slots) {
        if (slot->getChildArmature() != nullptr) {
            slot->getChildArmature()->setCacheFrameRate(value);
        }
    }
}

const std::string& Armature::getName() const {
    // A static string, so the returned reference stays valid when there is no data.
    static const std::string empty;
    return _armatureData != nullptr ? _armatureData->name : empty;
}

IEventDispatcher* Armature::getEventDispatcher() const { return _proxy; }

void Armature::setReplacedTexture(void* value) {
    if (_replacedTexture == value) {
        return;
    }
    // A new texture discards the replacement atlas data held so far. The slots below are then
    // updated at once instead of waiting for the next advance.
    if (_replaceTextureAtlasData != nullptr) {
        _replaceTextureAtlasData->returnToPool();
        _replaceTextureAtlasData = nullptr;
    }
    _replacedTexture = value;
    for (Slot* slot : _slots) {
        slot->invalidUpdate();
        slot->update(-1);
    }
}

void Armature::setReplaceTextureAtlasData(TextureAtlasData* value) {
    if (_replaceTextureAtlasData == value) {
        return;
    }
    _replaceTextureAtlasData = value;
    for (Slot* slot : _slots) {
        slot->invalidUpdate();
        slot->update(-1);
    }
}

void Armature::setClock(WorldClock* value) {
    if (!WorldClock::switchClock(this, _clock, value)) {
        return;
    }
    // The children are handed the clock only after a real change, and receive the value now held
    // in _clock.
    for (Slot* slot : _slots) {
        Armature* child = slot->getChildArmature();
        if (child != nullptr) {
            child->_setChildClock(_clock);
        }
    }
}

// The pointer is set without adding the child to the clock's list; if it were listed, the clock
// and the parent would both advance it in one step. A child listed on another clock is taken off
// that one first, with its pointer emptied beforehand so that the call back finds nothing to do.
void Armature::_setChildClock(WorldClock* value) {
    if (_clock != nullptr && _clock != value) {
        WorldClock* previous = _clock;
        _clock = nullptr;
        previous->remove(this);
    }
    _clock = value;
    // Passes the clock on through every level of nested armatures.
    for (Slot* slot : _slots) {
        Armature* child = slot->getChildArmature();
        if (child != nullptr) {
            child->_setChildClock(value);
        }
    }
}

}  // namespace dragonBones
