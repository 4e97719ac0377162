/*
 * Turns a slot's display, a mesh or a textured quad, into engine vertices, indices, a colour and
 * matrices. _updateFrame builds the arrays, and _updateMesh afterwards moves only the local
 * positions, by bone weights or deform offsets. The local matrix comes from _updateTransform or,
 * for weighted meshes, from _identityTransform, and updateWorldMatrix joins it with those of the
 * slots above. worldVertices hold moved positions only after transformVertices, so appendVertices
 * has to come after it.
 */
#include "editor-support/dragonbones-support/QZSlot.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/armature/Bone.h"
#include "editor-support/dragonbones/model/ArmatureData.h"
#include "editor-support/dragonbones/model/DisplayData.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones-support/QZTextureAtlasData.h"
#include "editor-support/middleware/IOBuffer.h"
#include "editor-support/middleware/SpriteFrame.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Vec3.h"

namespace dragonBones {

namespace {

// The first point added replaces all four sides, provided coordinates stay within plus or minus
// 999999. An Extent without points has the width -999999 - 999999 = -1999998.
constexpr float kBoundsStart = 999999.0F;

// The extent of points added one at a time.
struct Extent {
    float minX{kBoundsStart}, minY{kBoundsStart}, maxX{-kBoundsStart}, maxY{-kBoundsStart};
    void add(float x, float y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

// The header of a mesh's vertices data, checked against the data's arrays: null counts when the header or the
// ranges it names lie outside them (damaged or hostile data), so that no caller reads past the arrays.
struct MeshLayout {
    int vertexCount{0};
    int triangleCount{0};
    std::size_t floatOffset{0};
    std::size_t indexOffset{0};
    bool valid{false};
};

// The header stands at vertices.offset in the int array, with the triangle indices right after it.
// The layout stays invalid until the last check has passed, so each early return refuses the whole
// mesh.
MeshLayout meshLayout(const VerticesData &vertices) {
    MeshLayout layout;
    const DragonBonesData *data = vertices.data;
    if (data == nullptr) return layout;
    const auto &ints = data->intArray;
    const std::size_t offset = vertices.offset;
    if (offset + MESH_VERTEX_INDICES > ints.size()) return layout;
    const int count = ints[offset + MESH_VERTEX_COUNT];
    const int triangles = ints[offset + MESH_TRIANGLE_COUNT];
    int floatOffset = ints[offset + MESH_FLOAT_ARRAY_OFFSET];
    // The offset is stored as a signed 16-bit number, so one above 32767 reads as negative: 40000
    // is held as -25536, and adding 65536 gives 40000 back.
    if (floatOffset < 0) floatOffset += 65536;
    if (count < 0 || triangles < 0) return layout;
    const std::size_t indexEnd = offset + MESH_VERTEX_INDICES + static_cast<std::size_t>(triangles) * 3;
    // Four floats a vertex, two for the position and two for the texture coordinates: from offset
    // 100, 5 vertices end at 120.
    const std::size_t floatEnd = static_cast<std::size_t>(floatOffset) + static_cast<std::size_t>(count) * 4;
    if (indexEnd > ints.size() || floatEnd > data->floatArray.size()) return layout;
    // The indices are compared with the vertex count here because _updateFrame and appendIndices
    // copy them without a further test.
    for (std::size_t i = offset + MESH_VERTEX_INDICES; i < indexEnd; ++i) {
        if (ints[i] < 0 || ints[i] >= count) return layout;
    }
    layout.vertexCount = count;
    layout.triangleCount = triangles;
    layout.floatOffset = static_cast<std::size_t>(floatOffset);
    layout.indexOffset = offset + MESH_VERTEX_INDICES;
    layout.valid = true;
    return layout;
}

} // namespace

QZSlot::QZSlot() = default;

QZSlot::~QZSlot() { QZSlot::_onClear(); }

void QZSlot::freeBuffers() {
    delete[] localVertices;
    delete[] worldVertices;
    delete[] indices;
    localVertices = worldVertices = nullptr;
    indices = nullptr;
    vertexCount = indexCount = 0;
    // The capacities have to fall with the pointers: adjustBuffers allocates only when a count
    // exceeds its capacity, so one left standing would let _updateFrame write through null.
    _vertexCapacity = _indexCapacity = 0;
}

void QZSlot::_onClear() {
    Slot::_onClear();
    freeBuffers();
    localMatrix.setIdentity();
    worldMatrix.setIdentity();
    worldMatrixDirty = true;
    color = {};
    boundsX = boundsY = boundsWidth = boundsHeight = 0;
}

void QZSlot::adjustBuffers(int vertices, int indexTotal) {
    // Both vertex arrays share one capacity and are replaced together, as _updateFrame copies one
    // over the other. After 10 vertices, a request for 6 keeps the arrays of 10 and only sets
    // vertexCount to 6.
    if (vertices > _vertexCapacity) {
        delete[] localVertices;
        delete[] worldVertices;
        localVertices = new Vertex[static_cast<std::size_t>(vertices)];
        worldVertices = new Vertex[static_cast<std::size_t>(vertices)];
        _vertexCapacity = vertices;
    }
    vertexCount = vertices;
    if (indexTotal > _indexCapacity) {
        delete[] indices;
        indices = new uint16_t[static_cast<std::size_t>(indexTotal)]();
        _indexCapacity = indexTotal;
    }
    indexCount = indexTotal;
}

qz::middleware::Texture2D *QZSlot::getTexture() const {
    // The cast relies on the texture data having been made by QZTextureAtlasData::createTexture,
    // which borrows QZTextureData objects.
    const auto *texture = static_cast<const QZTextureData *>(_textureData);
    if (texture == nullptr || !texture->spriteFrame) return nullptr;
    return texture->spriteFrame->getTexture();
}

// The slot draws from its own arrays, so making, disposing, replacing and reordering displays need
// no work here; adding and removing only switch _visible.
void QZSlot::_initDisplay(void * /*value*/, bool /*isRetain*/) {}
void QZSlot::_disposeDisplay(void * /*value*/, bool /*isRelease*/) {}
void QZSlot::_onUpdateDisplay() {}
void QZSlot::_addDisplay() { _visible = true; }
void QZSlot::_replaceDisplay(void * /*value*/, bool /*isArmatureDisplay*/) {}
void QZSlot::_removeDisplay() { _visible = false; }
void QZSlot::_updateZOrder() {}

void QZSlot::_updateFrame() {
    const auto *texture = static_cast<const QZTextureData *>(_textureData);
    if (_displayIndex < 0 || _display == nullptr || texture == nullptr || !texture->spriteFrame) return;
    const qz::middleware::Texture2D *page = texture->spriteFrame->getTexture();
    if (page == nullptr) return;
    const auto pageWidth = static_cast<float>(page->getPixelsWide());
    const auto pageHeight = static_cast<float>(page->getPixelsHigh());
    const Rectangle &region = texture->region;

    const VerticesData *vertices = _deformVertices != nullptr ? _deformVertices->verticesData : nullptr;
    // Without vertices data, or while the display is not the mesh display, the slot is drawn as a
    // quad.
    if (vertices != nullptr && _display == _meshDisplay) {
        const MeshLayout layout = meshLayout(*vertices);
        if (!layout.valid) {
            logError("Mesh of slot '" + getName() + "' lies outside its data's arrays; display skipped.");
            // With both counts at 0 the slot adds nothing to the draw buffers, instead of showing
            // the arrays of an earlier display.
            adjustBuffers(0, 0);
            return;
        }
        const int n = layout.vertexCount;
        adjustBuffers(n, layout.triangleCount * 3);
        const float *floats = vertices->data->floatArray.data() + layout.floatOffset;
        Extent extent;
        for (int i = 0; i < n; ++i) {
            Vertex &vertex = localVertices[i];
            const float x = floats[2 * i];
            const float y = floats[2 * i + 1];
            // The n positions come before the n texture coordinates: with 3 vertices, vertex 1 has
            // its x and y at 2 and 3 and its pair here at 8 and 9.
            const float tu = floats[2 * n + 2 * i];
            const float tv = floats[2 * n + 2 * i + 1];
            vertex.x = x;
            vertex.y = -y;
            vertex.z = 0;
            if (texture->rotated) {
                // In a rotated region the two coordinates trade places and one is turned round: tu
                // 0 and tv 0 give u = (region.width + region.x) / pageWidth and v = region.y /
                // pageHeight.
                vertex.u = ((1.0F - tv) * region.width + region.x) / pageWidth;
                vertex.v = (tu * region.height + region.y) / pageHeight;
            } else {
                vertex.u = (tu * region.width + region.x) / pageWidth;
                vertex.v = (tv * region.height + region.y) / pageHeight;
            }
            vertex.color = {255, 255, 255, 255};
            extent.add(vertex.x, vertex.y);
        }
        boundsX = extent.minX;
        boundsY = extent.minY;
        boundsWidth = extent.maxX - extent.minX;
        boundsHeight = extent.maxY - extent.minY;
        const auto &ints = vertices->data->intArray;
        for (int i = 0; i < indexCount; ++i) indices[i] = static_cast<uint16_t>(ints[layout.indexOffset + static_cast<std::size_t>(i)]);
        // _updateMesh places weighted vertices by the bones' global matrices, so the slot's own
        // transform must not move them a second time.
        if (vertices->weight != nullptr) _identityTransform();
    } else {
        adjustBuffers(4, 6);
        const float l = region.x / pageWidth;
        const float r = (region.x + region.width) / pageWidth;
        const float b = (region.y + region.height) / pageHeight;
        const float t = region.y / pageHeight;
        // Local y runs up from the quad's bottom edge: y 0 takes the region's lower edge b, and y
        // region.height its upper edge t. The negated y axis in _updateTransform turns this into
        // the runtime's direction.
        const float positions[4][4] = {{0, 0, l, b},
                                       {region.width, 0, r, b},
                                       {0, region.height, l, t},
                                       {region.width, region.height, r, t}};
        for (int i = 0; i < 4; ++i) {
            Vertex &vertex = localVertices[i];
            vertex.x = positions[i][0];
            vertex.y = positions[i][1];
            vertex.z = 0;
            vertex.u = positions[i][2];
            vertex.v = positions[i][3];
        }
        static constexpr uint16_t kQuad[6] = {0, 1, 2, 1, 3, 2};
        std::memcpy(indices, kQuad, sizeof(kQuad));
    }

    std::memcpy(worldVertices, localVertices, sizeof(Vertex) * static_cast<std::size_t>(vertexCount));
    // The new display has had no visibility, blend mode or colour applied yet, so all three are
    // marked for another update.
    _visibleDirty = true;
    _blendModeDirty = true;
    _colorDirty = true;
}

// Rewrites x and y of the local vertices and the bounds; texture coordinates, colours and indices
// stay as _updateFrame left them, so _updateFrame has to run first for the same mesh.
void QZSlot::_updateMesh() {
    Extent extent;
    if (_textureData == nullptr || _deformVertices == nullptr || _deformVertices->verticesData == nullptr) return;
    const VerticesData &data = *_deformVertices->verticesData;
    const MeshLayout layout = meshLayout(data);
    if (!layout.valid) return;
    const float scale = _armature != nullptr && _armature->getArmatureData() != nullptr ? _armature->getArmatureData()->scale : 1.0F;
    const std::vector<float> &deform = _deformVertices->vertices;
    const bool hasDeform = !deform.empty();
    const auto &ints = data.data->intArray;
    const auto &floatArray = data.data->floatArray;
    const WeightData *weight = data.weight;

    if (weight != nullptr) {
        // The smaller count keeps the writes inside the arrays that _updateFrame sized.
        const int n = std::min(layout.vertexCount, vertexCount);
        const std::size_t boneTotal = _deformVertices->bones.size();
        std::size_t intAt = weight->offset;
        if (intAt + WEIGHT_BONE_INDICES > ints.size()) return;
        const int weightBones = ints[intAt + WEIGHT_BONE_COUNT];
        int weightFloats = ints[intAt + WEIGHT_FLOAT_OFFSET];
        if (weightFloats < 0) weightFloats += 65536;
        if (weightBones < 0) return;
        // After the weight header and its list of bones come the records of the vertices, each a
        // bone count followed by that many bone indices.
        intAt += WEIGHT_BONE_INDICES + static_cast<std::size_t>(weightBones);
        auto floatAt = static_cast<std::size_t>(weightFloats);
        std::size_t deformAt = 0;
        for (int i = 0; i < n; ++i) {
            if (intAt >= ints.size()) return;
            const int bones = ints[intAt++];
            if (bones < 0 || intAt + static_cast<std::size_t>(bones) > ints.size() ||
                floatAt + static_cast<std::size_t>(bones) * 3 > floatArray.size()) {
                return;
            }
            float x = 0;
            float y = 0;
            // The float and deform positions move on in the loop header, so an influence without a
            // bone is skipped and those after it still read their own values. After a vertex with
            // 2 bones the next one starts 6 floats and 4 deform values further on.
            for (int j = 0; j < bones; ++j, floatAt += 3, deformAt += 2) {
                const int boneIndex = ints[intAt++];
                Bone *bone = boneIndex >= 0 && static_cast<std::size_t>(boneIndex) < boneTotal
                                 ? _deformVertices->bones[static_cast<std::size_t>(boneIndex)]
                                 : nullptr;
                if (bone == nullptr) continue;
                float lx = floatArray[floatAt] * scale;
                float ly = floatArray[floatAt + 1] * scale;
                if (hasDeform && deformAt + 1 < deform.size()) {
                    lx += deform[deformAt];
                    ly += deform[deformAt + 1];
                }
                const float w = floatArray[floatAt + 2];
                const Matrix &m = bone->globalTransformMatrix;
                // Each bone places the point by its own matrix, and the weights mix the results: x
                // 10 from one bone and 20 from another, weighted 0.75 and 0.25, give 12.5.
                x += (m.a * lx + m.c * ly + m.tx) * w;
                y += (m.b * lx + m.d * ly + m.ty) * w;
            }
            localVertices[i].x = x;
            localVertices[i].y = -y;
            extent.add(localVertices[i].x, localVertices[i].y);
        }
        _identityTransform();
    } else if (hasDeform) {
        const int n = layout.vertexCount;
        if (n > vertexCount) return;
        const float *floats = floatArray.data() + layout.floatOffset;
        for (int i = 0; i < n; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * 2;
            // Offsets beyond the end of the list count as 0. The scale applies to the stored
            // position but not to the offset: scale 0.5, x 10 and offset 3 give 8.
            const float dx = at < deform.size() ? deform[at] : 0.0F;
            const float dy = at + 1 < deform.size() ? deform[at + 1] : 0.0F;
            localVertices[i].x = scale * floats[2 * i] + dx;
            localVertices[i].y = -(scale * floats[2 * i + 1] + dy);
            extent.add(localVertices[i].x, localVertices[i].y);
        }
    } else {
        // Nothing moves this mesh, so the vertices from _updateFrame stand, and the size becomes
        // that of an Extent without points.
        boundsWidth = boundsHeight = -2.0F * kBoundsStart;
        return;
    }
    boundsX = extent.minX;
    boundsY = extent.minY;
    boundsWidth = extent.maxX - extent.minX;
    boundsHeight = extent.maxY - extent.minY;
}

void QZSlot::_updateTransform() {
    const Matrix &m = globalTransformMatrix;
    float *l = localMatrix.m;
    l[0] = m.a;
    l[1] = m.b;
    // The y column is negated because mesh vertices hold -y: -c times -y gives back the c * y of
    // the runtime's own transform, and likewise for d.
    l[4] = -m.c;
    l[5] = -m.d;
    if (_childArmature != nullptr) {
        l[12] = m.tx;
        l[13] = m.ty;
    } else {
        // The pivot is taken off along the transformed axes. A 100 x 40 quad with pivot (50, 20)
        // under an identity transform gets the translation (-50, 20), so its corners (0, 0) and
        // (100, 40) land at (-50, 20) and (50, -20), centred on the slot. A child armature gets
        // the bare translation above.
        l[12] = m.tx - (_pivotX * m.a - _pivotY * m.c);
        l[13] = m.ty - (_pivotX * m.b - _pivotY * m.d);
    }
    worldMatrixDirty = true;
}

void QZSlot::_identityTransform() {
    localMatrix.setIdentity();
    // These are the values _updateTransform would make from an identity transform; the -1 turns
    // the negated y of the vertices back.
    localMatrix.m[4] = -0.0F;
    localMatrix.m[5] = -1.0F;
    worldMatrixDirty = true;
}

void QZSlot::_updateVisible() {
    if (_parent != nullptr) _visible = _parent->getVisible();
}

void QZSlot::_updateBlendMode() {
    if (_childArmature == nullptr) return;
    for (Slot *slot : _childArmature->getSlots()) {
        slot->_blendMode = _blendMode;
        // The call carries the blend mode on into armatures nested deeper.
        slot->_updateBlendMode();
    }
}

void QZSlot::_updateColor() {
    const ColorTransform &c = _colorTransform;
    // Fractions are cut off, not rounded: a multiplier of 0.5 gives 127.5, stored as 127.
    color.r = static_cast<uint8_t>(static_cast<int>(c.redMultiplier * 255.0F));
    color.g = static_cast<uint8_t>(static_cast<int>(c.greenMultiplier * 255.0F));
    color.b = static_cast<uint8_t>(static_cast<int>(c.blueMultiplier * 255.0F));
    color.a = static_cast<uint8_t>(static_cast<int>(c.alphaMultiplier * 255.0F));
}

void QZSlot::transformVertices(const qz::Mat4 &transform, qz::middleware::ColorB vertexColor) {
    // Positions are read from the local vertices each time, so the transforms of repeated calls do
    // not add up.
    for (int v = 0; v < vertexCount; ++v) {
        Vertex &local = localVertices[v];
        Vertex &world = worldVertices[v];
        local.z = 0;
        qz::Vec3 position;
        qz::Vec3::transformMat4(qz::Vec3(local.x, local.y, 0.0F), transform, &position);
        world.x = position.x;
        world.y = position.y;
        world.z = position.z;
        world.u = local.u;
        world.v = local.v;
        world.color = vertexColor;
    }
}

void QZSlot::appendVertices(qz::middleware::IOBuffer &vb) const {
    vb.put(worldVertices, static_cast<std::size_t>(vertexCount) * sizeof(Vertex));
}

void QZSlot::appendIndices(qz::middleware::IOBuffer &ib, std::size_t base) const {
    ib.ensureSpace(static_cast<std::size_t>(indexCount) * 2, true);
    for (int i = 0; i < indexCount; ++i) {
        // With base 8 the quad's indices 0 1 2 1 3 2 become 8 9 10 9 11 10. The sum has to fit in
        // 16 bits.
        const auto index = static_cast<uint16_t>(indices[i] + base);
        ib.put(&index, 2);
    }
}

void QZSlot::updateWorldMatrix() {
    if (_armature == nullptr) return;
    QZSlot *parentSlot = cast(_armature->getParent());
    // The slots above go first, and before the dirty test: when the parent slot's matrix changes
    // it sets worldMatrixDirty here, which an earlier test would miss.
    if (parentSlot != nullptr) parentSlot->updateWorldMatrix();
    if (!worldMatrixDirty) return;
    if (parentSlot != nullptr) {
        qz::Mat4::multiply(parentSlot->worldMatrix, localMatrix, &worldMatrix);
    } else {
        worldMatrix = localMatrix;
    }
    worldMatrixDirty = false;
    if (_childArmature != nullptr) {
        for (Slot *slot : _childArmature->getSlots()) {
            // Child slots multiply by this matrix, so theirs are now stale. Deeper levels are
            // marked in turn when the child slots update.
            if (QZSlot *child = cast(slot)) child->worldMatrixDirty = true;
        }
    }
}

} // namespace dragonBones
