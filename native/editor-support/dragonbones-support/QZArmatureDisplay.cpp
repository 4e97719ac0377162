/*
 * Draws an armature's slots through a render entity and passes the armature's events to one
 * callback. dbInit hands over the armature; dbRender resets the pass state and calls
 * traverseArmature, which fills the shared vertex and index buffers and calls itself for child
 * armatures, so parent and child slots go through the same open draw. A draw gets its index count
 * only when the next one opens or the pass ends. Displays that hold an armature without being its
 * proxy are listed in a process-wide map, so that forgetArmature can clear their pointers.
 */
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"

#include <cstring>
#include <unordered_map>
#include <utility>

#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/TextureBase.h"
#include "base/Log.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "scene/MaterialInstance.h"
#include "scene/Node.h"

namespace dragonBones {

using qz::middleware::IOBuffer;
using qz::middleware::IOTypedArray;
using qz::middleware::MeshBuffer;
using qz::middleware::MiddlewareManager;

// With a = 1, b = 0, c = 0, d = 1, tx = 10 and ty = 20, m[0] is 1, m[5] is -1 and the translation
// is (10, 20), so the local point (0, 1) lands at (10, 19).
qz::Mat4 dragonBonesBoneMatrix(const Matrix &global) {
    qz::Mat4 matrix;
    matrix.m[0] = global.a;
    matrix.m[1] = global.b;
    matrix.m[4] = -global.c;
    matrix.m[5] = -global.d;
    matrix.m[12] = global.tx;
    matrix.m[13] = global.ty;
    return matrix;
}

void dragonBonesBlendFactors(int blendMode, bool premultipliedAlpha, qz::gfx::BlendFactor *source,
                             qz::gfx::BlendFactor *destination) {
    using qz::gfx::BlendFactor;
    // With premultiplied alpha, traverseArmature has already scaled the colour by alpha, and
    // SRC_ALPHA would apply it a second time. Only add and the default use this factor; multiply
    // and screen ignore the flag.
    const BlendFactor alphaSource = premultipliedAlpha ? BlendFactor::ONE : BlendFactor::SRC_ALPHA;
    switch (static_cast<BlendMode>(blendMode)) {
        case BlendMode::Add:
            *source = alphaSource;
            *destination = BlendFactor::ONE;
            break;
        case BlendMode::Multiply:
            *source = BlendFactor::DST_COLOR;
            *destination = BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
        case BlendMode::Screen:
            *source = BlendFactor::ONE;
            *destination = BlendFactor::ONE_MINUS_SRC_COLOR;
            break;
        default:
            *source = alphaSource;
            *destination = BlendFactor::ONE_MINUS_SRC_ALPHA;
            break;
    }
}

QZArmatureDisplay::QZArmatureDisplay()
    : _sharedBufferOffset(new IOTypedArray(se::Object::TypedArrayType::UINT32, 8)) {}

QZArmatureDisplay::~QZArmatureDisplay() {
    dispose();
    delete _debugBuffer;
    _debugBuffer = nullptr;
    delete _sharedBufferOffset;
    _sharedBufferOffset = nullptr;
    // The entity may still list this display's draw infos: they go with it.
    _drawInfos.release(_entity);
    // After a dbClear this is a second false in a row, so a listener has to accept being told
    // false when it already let go.
    if (_heldListener) _heldListener(false);
    _heldListener = nullptr;
    _dbEventCallback = nullptr;
    _listenerIDMap.clear();
}

namespace {

// The displays dbInit handed an armature without making them its proxy, by armature.
std::unordered_multimap<const BaseObject *, QZArmatureDisplay *> &borrowers() {
    // Allocated once and never deleted, so a display destroyed during static destruction can still
    // look itself up. It is a multimap because several displays may borrow one armature.
    static auto *map = new std::unordered_multimap<const BaseObject *, QZArmatureDisplay *>();
    return *map;
}

} // namespace

// Has to run before _armature changes, because the old pointer is the key the entry is found by.
// Does nothing for a display that is its armature's proxy.
void QZArmatureDisplay::returnBorrowed() {
    if (!_borrowed) return;
    _borrowed = false;
    auto range = borrowers().equal_range(_armature);
    for (auto it = range.first; it != range.second; ++it) {
        // Other displays may be listed under the same armature, so the entry is matched by
        // display. There is at most one, as dbInit gives back the previous entry before it adds
        // another; the break is needed because erase invalidates the iterator.
        if (it->second == this) {
            borrowers().erase(it);
            break;
        }
    }
}

// The pointer serves only as a key and is not dereferenced. The fields are cleared here directly,
// since returnBorrowed would erase entries from the range being walked. Held listeners are not
// called, as dbInit does not report a borrowed armature to them.
void QZArmatureDisplay::forgetArmature(const BaseObject *armature) {
    auto &map = borrowers();
    if (map.empty()) return;
    auto range = map.equal_range(armature);
    for (auto it = range.first; it != range.second; ++it) {
        it->second->_armature = nullptr;
        it->second->_borrowed = false;
    }
    map.erase(range.first, range.second);
}

void QZArmatureDisplay::setHeldListener(std::function<void(bool)> listener) {
    _heldListener = std::move(listener);
    // A borrowed armature does not count as held. The listener that was set before is dropped
    // without a call.
    if (_heldListener && _armature != nullptr && !_borrowed) _heldListener(true);
}

bool QZArmatureDisplay::hasDBEventListener(const std::string &type) const { return _listenerIDMap.count(type) != 0; }

void QZArmatureDisplay::dispatchDBEvent(const std::string &type, EventObject *value) {
    // The type only filters: the callback receives the event object alone. What counts is that the
    // key is present; the stored bool is not read.
    if (_listenerIDMap.count(type) == 0 || !_dbEventCallback) return;
    _dbEventCallback(value);
}

// Records the type and ignores the listener, so registrations are not counted: after two adds of
// one type, a single remove ends its delivery.
void QZArmatureDisplay::addDBEventListener(const std::string &type, const EventListener & /*listener*/) {
    _listenerIDMap[type] = true;
}

void QZArmatureDisplay::removeDBEventListener(const std::string &type, const EventListener & /*listener*/) {
    _listenerIDMap.erase(type);
}

void QZArmatureDisplay::dbInit(Armature *armature) {
    returnBorrowed();
    _armature = armature;
    // The runtime makes a display the proxy before it hands it the armature, and tells the proxy when the
    // armature goes; any other display must hear of that too, or it keeps a pointer into the pool.
    if (armature != nullptr && armature->getProxy() != this) {
        borrowers().emplace(armature, this);
        _borrowed = true;
    } else if (armature != nullptr && _heldListener) {
        _heldListener(true);
    }
}

// The order matters: returnBorrowed needs the old pointer, and release() gives up the reference
// taken in QZFactory::_buildArmature and may delete this display, so no member may be touched
// after it. With _armature already null, a destructor run from there does not dispose of the
// armature again.
void QZArmatureDisplay::dbClear() {
    returnBorrowed();
    _armature = nullptr;
    if (_heldListener) _heldListener(false);
    release();
}

void QZArmatureDisplay::dispose() {
    if (_armature == nullptr) return;
    returnBorrowed();
    Armature *armature = _armature;
    // Cleared before the call, so that a dispose() that comes back here while the armature is
    // being disposed of stops at the null check.
    _armature = nullptr;
    armature->dispose();
}

Animation *QZArmatureDisplay::getAnimation() const { return _armature != nullptr ? _armature->getAnimation() : nullptr; }

void QZArmatureDisplay::setColor(float r, float g, float b, float a) {
    qz::middleware::setNodeColor(_nodeColor, r, g, b, a);
}

void QZArmatureDisplay::setBatchEnabled(bool enabled) { qz::middleware::setDefineSwitch(_batch, enabled, _materials); }

void QZArmatureDisplay::setRenderEntity(qz::RenderEntity *entity) { _entity = entity; }

se::Object *QZArmatureDisplay::getSharedBufferOffset() const {
    return qz::middleware::typedArrayOf(_sharedBufferOffset);
}

se::Object *QZArmatureDisplay::getDebugData() const {
    return qz::middleware::typedArrayOf(_debugBuffer);
}

// Returns a reference to a member that the next call overwrites, so copy the result to keep it.
// Without a parent slot the point comes back unchanged. With a slot matrix that only translates by
// (100, 50), the point (3, 4) becomes (103, 54).
const qz::Vec2 &QZArmatureDisplay::convertToRootSpace(float x, float y) {
    _rootSpace = qz::Vec2(x, y);
    QZSlot *slot = _armature != nullptr ? QZSlot::cast(_armature->getParent()) : nullptr;
    if (slot == nullptr) return _rootSpace;
    // Brings the slot's matrix up to date first; otherwise the point could be converted with an
    // older pose.
    slot->updateWorldMatrix();
    const float *m = slot->worldMatrix.m;
    _rootSpace = qz::Vec2(m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]);
    return _rootSpace;
}

// Climbs from each armature through its parent slot to the armature that owns the slot, until
// there is no parent. Falls back to this display when it has no armature or the top one's proxy is
// of another class.
QZArmatureDisplay *QZArmatureDisplay::getRootDisplay() {
    if (_armature == nullptr) return this;
    Armature *top = _armature;
    while (top->getParent() != nullptr && top->getParent()->getArmature() != nullptr) {
        top = top->getParent()->getArmature();
    }
    // IArmatureProxy is a virtual base, from which static_cast cannot go down to the derived
    // class.
    auto *display = dynamic_cast<QZArmatureDisplay *>(top->getProxy());
    return display != nullptr ? display : this;
}

void QZArmatureDisplay::dbRender() {
    // Done ahead of the early returns, so a display that draws nothing this time does not keep the
    // offset of an earlier pass.
    if (_sharedBufferOffset != nullptr) _sharedBufferOffset->clear();
    // A child armature stops here because the pass of its top armature draws it through
    // traverseArmature; going on would draw its slots twice.
    if (_armature == nullptr || _armature->getParent() != nullptr || !_entity || _entity->getNode() == nullptr) return;
    // The draws are listed anew in each pass. If markAttachStart then gives no buffer, the entity
    // is left without draws from this display.
    _entity->clearDynamicRenderDrawInfos();
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    IOTypedArray *attachInfo = manager->markAttachStart(_sharedBufferOffset);
    if (attachInfo == nullptr) return;

    // The null _preTexture differs from the first drawn slot's texture, so that slot always opens
    // a draw.
    _preBlendMode = -1;
    _preTexture = nullptr;
    _curTexture = nullptr;
    _curDrawInfo = nullptr;
    _curIndexCount = 0;
    _drawCount = 0;
    traverseArmature(_armature, 1.0F);
    // The last draw has no successor to close it. For three slots of 6 indices, the first two
    // sharing a texture and blend mode, the third closes the first draw at 12 and this line writes
    // 6 to the second.
    if (_curDrawInfo != nullptr) _curDrawInfo->setIbCount(_curIndexCount);

    if (!_useAttach && !_debugDraw) return;
    const std::vector<Bone *> &bones = _armature->getBones();
    if (_debugDraw) {
        if (_debugBuffer == nullptr) _debugBuffer = new IOTypedArray(se::Object::TypedArrayType::FLOAT32, kMaxDebugBufferBytes);
        _debugBuffer->reset();
        // The first float is the number of floats that follow, four for each bone: 3 bones give
        // 12.
        _debugBuffer->writeFloat(static_cast<float>(bones.size() * 4));
    }
    for (Bone *bone : bones) {
        const Matrix &m = bone->globalTransformMatrix;
        const qz::Mat4 matrix = dragonBonesBoneMatrix(m);
        // Matrices go out in the order of getBones(), so bone i lies i * sizeof(matrix.m) past the
        // start. Only the top armature's own bones are written, not those of child armatures.
        attachInfo->writeBytes(matrix.m, sizeof(matrix.m));
        if (_debugDraw) {
            float length = bone->getBoneData() != nullptr ? bone->getBoneData()->length : 0.0F;
            // Keeps bones of little or no length visible. A bone of length 0 at (10, 20) with a =
            // 1 and b = 0 gives a line to (15, 20).
            if (length < 5.0F) length = 5.0F;
            _debugBuffer->writeFloat(m.tx);
            _debugBuffer->writeFloat(m.ty);
            _debugBuffer->writeFloat(m.tx + length * m.a);
            _debugBuffer->writeFloat(m.ty + length * m.b);
        }
    }
    // When the lines did not fit, the leading count is set to 0, so the buffer announces no lines
    // instead of more than it holds. The capacity check covers the one float being written.
    if (_debugDraw && _debugBuffer->isOutRange()) {
        if (_debugBuffer->getCapacity() >= sizeof(float)) {
            const float none = 0.0F;
            std::memcpy(_debugBuffer->getBuffer(), &none, sizeof(none));
        }
        QZ_LOGI("Dragonbones debug data is too large,debug buffer has no space to put in it!!!!!!!!!!");
        QZ_LOGI("You can adjust MAX_DEBUG_BUFFER_SIZE in MiddlewareMacro");
    }
}

void QZArmatureDisplay::traverseArmature(Armature *armature, float parentOpacity) {
    const qz::Mat4 &nodeWorld = _entity->getNode()->getWorldMatrix();
    MiddlewareManager *manager = MiddlewareManager::getInstance();
    MeshBuffer *meshBuffer = manager->getMeshBuffer(qz::middleware::kVertexFormatSingleColor);
    IOBuffer &vb = meshBuffer->getVB();
    IOBuffer &ib = meshBuffer->getIB();
    const float nodeAlpha = _nodeColor[3];
    constexpr std::size_t kStride = sizeof(QZSlot::Vertex);

    forEachDrawnSlot(
        armature, parentOpacity, [this](Armature *child, float opacity) { traverseArmature(child, opacity); },
        [&](QZSlot *slot, qz::middleware::Texture2D *texture) {
            _curTexture = texture;

            const std::size_t vertexBytes = static_cast<std::size_t>(slot->vertexCount) * kStride;
            // Comes before any buffer position is read. When it reports true, a new draw is opened
            // even for the same texture and blend mode, and takes its mesh buffer and index offset
            // afresh.
            const bool isFull = vb.ensureSpace(vertexBytes, true);
            const int blendMode = static_cast<int>(slot->getBlendMode());
            if (_curTexture != _preTexture || blendMode != _preBlendMode || isFull) {
                if (_curDrawInfo != nullptr) _curDrawInfo->setIbCount(_curIndexCount);
                _curDrawInfo = _drawInfos.addTo(
                    *_entity, _drawCount,
                    _materials.request(dragonBonesBlendFactors, blendMode, _premultipliedAlpha, {false, std::nullopt}));
                qz::TextureBase *real = _curTexture->getRealTexture();
                _curDrawInfo->setTexture(real != nullptr ? real->getGFXTexture() : nullptr);
                _curDrawInfo->setSampler(real != nullptr ? real->getGFXSampler() : nullptr);
                _curDrawInfo->setMeshBuffer(meshBuffer->getUIMeshBuffer());
                // The offset counts 16-bit indices, not bytes: at byte position 48 the draw starts
                // at index 24.
                _curDrawInfo->setIndexOffset(static_cast<uint32_t>(ib.getCurPos() / 2));
                _preBlendMode = blendMode;
                _preTexture = _curTexture;
                _curIndexCount = 0;
                ++_drawCount;
            }

            const float slotAlpha = static_cast<float>(slot->color.a) * nodeAlpha * parentOpacity;
            // Alpha is truncated first and the colour is scaled by the truncated value, so the two
            // agree. Slot alpha 200 with node alpha 0.5 and opacity 1 gives 100; premultiplied, a
            // red of 200 becomes 200 * 100 / 255, stored as 78. The casts do not clamp, so the
            // factors have to stay within 0 to 1.
            const auto alpha = static_cast<uint8_t>(static_cast<int>(slotAlpha));
            const float multiplier = _premultipliedAlpha ? static_cast<float>(alpha) / 255.0F : 1.0F;
            auto channel = [multiplier](uint8_t value, float node) {
                return static_cast<uint8_t>(static_cast<int>(static_cast<float>(value) * node * multiplier));
            };
            const qz::middleware::ColorB color{channel(slot->color.r, _nodeColor[0]),
                                               channel(slot->color.g, _nodeColor[1]),
                                               channel(slot->color.b, _nodeColor[2]), alpha};

            qz::Mat4 transform;
            // The slot's matrix applies first, then the node's, so the vertices are written in
            // world space and slots with different matrices can share a draw.
            qz::Mat4::multiply(nodeWorld, slot->worldMatrix, &transform);
            slot->transformVertices(transform, color);
            // Read before appendVertices moves the position. At 10 * kStride bytes the slot's
            // vertex 0 is vertex 10 of the buffer, which its indices have to refer to.
            const std::size_t vertexBase = vb.getCurPos() / kStride;
            slot->appendVertices(vb);
            slot->appendIndices(ib, vertexBase);
            _curIndexCount += static_cast<uint32_t>(slot->indexCount);
        });
}

} // namespace dragonBones
