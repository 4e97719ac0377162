#pragma once

// The engine's slot of the DragonBones runtime. The runtime poses the bones and calls the display hooks below; the
// slot keeps, in engine terms, the vertices (24-byte vertices of vertex format 6, mesh y negated as the engine's
// 2D space has it), the 16-bit indices, the colour and the matrices that the armature display and the armature
// cache copy into the middleware's buffers. A slot is its own raw and mesh display. Main thread only.

#include <cstddef>
#include <cstdint>

#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Slot.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "math/Mat4.h"

namespace qz::middleware {
class IOBuffer;
class Texture2D;
} // namespace qz::middleware

namespace dragonBones {

class QZSlot : public Slot {
    DRAGONBONES_POOLED_CLASS(QZSlot)

public:
    using Vertex = qz::middleware::SingleColorVertex;

    QZSlot();
    ~QZSlot() override;
    // The slot as an engine slot, or null for another kind of slot.
    static QZSlot *cast(Slot *slot) {
        return slot != nullptr && slot->getClassTypeIndex() == getTypeIndex() ? static_cast<QZSlot *>(slot) : nullptr;
    }
    void _onClear() override;

    // The world matrix from the parent slots' (of child armatures) down; dirty flags of child armatures' slots
    // are set when this slot's matrix changes.
    void updateWorldMatrix();
    // The texture of the slot's texture data's sprite frame, or null.
    qz::middleware::Texture2D *getTexture() const;

    // The world vertices: the local ones (their z set to 0) moved by `transform`, every one of colour `vertexColor`.
    void transformVertices(const qz::Mat4 &transform, qz::middleware::ColorB vertexColor);
    // Appends the world vertices to `vb`, whose room the caller reserved; where they do not fit they are dropped.
    void appendVertices(qz::middleware::IOBuffer &vb) const;
    // Reserves room in `ib` and appends the indices, each moved on by `base`; any that do not fit are dropped.
    void appendIndices(qz::middleware::IOBuffer &ib, std::size_t base) const;

    qz::Mat4 worldMatrix;
    bool worldMatrixDirty{true};
    qz::Mat4 localMatrix;
    Vertex *localVertices{nullptr};
    Vertex *worldVertices{nullptr};
    int vertexCount{0};
    uint16_t *indices{nullptr};
    int indexCount{0};
    qz::middleware::ColorB color{};
    // The local vertices' extent; width and height -1999998 when a mesh has nothing to measure.
    float boundsX{0}, boundsY{0}, boundsWidth{0}, boundsHeight{0};

    void _initDisplay(void *value, bool isRetain) override;
    void _disposeDisplay(void *value, bool isRelease) override;
    void _onUpdateDisplay() override;
    void _addDisplay() override;
    void _replaceDisplay(void *value, bool isArmatureDisplay) override;
    void _removeDisplay() override;
    void _updateZOrder() override;
    void _updateFrame() override;
    void _updateMesh() override;
    void _updateTransform() override;
    void _identityTransform() override;
    void _updateVisible() override;
    void _updateBlendMode() override;
    void _updateColor() override;

private:
    // Grows the arrays to hold the counts (old contents are dropped on growth); the counts are set either way.
    void adjustBuffers(int vertices, int indexTotal);
    void freeBuffers();

    // Capacity of the index array (the vertex arrays' capacity is vertexCount's high mark).
    int _vertexCapacity{0};
    int _indexCapacity{0};
};

// Walks an armature's slots in draw order, as the display and the cache draw them: a slot of another kind ends the
// walk, a hidden one is passed over and a visible one has its world matrix brought up to date; a child armature goes
// to `child` with the opacity it is drawn at (its slot's alpha times `parentOpacity`), a slot with a texture to `draw`.
template <typename Child, typename Draw>
void forEachDrawnSlot(Armature *armature, float parentOpacity, const Child &child, const Draw &draw) {
    for (Slot *runtimeSlot : armature->getSlots()) {
        QZSlot *slot = QZSlot::cast(runtimeSlot);
        if (slot == nullptr) return;
        if (!slot->getVisible()) continue;
        slot->updateWorldMatrix();
        if (Armature *childArmature = slot->getChildArmature()) {
            child(childArmature, static_cast<float>(slot->color.a) * parentOpacity / 255.0F);
            continue;
        }
        if (qz::middleware::Texture2D *texture = slot->getTexture()) draw(slot, texture);
    }
}

} // namespace dragonBones
