/*
 * Turns a Spine region or mesh attachment into vertex records the renderer can fill. The factory
 * finds the texture through the attachment's atlas region and page, sizes the records and copies
 * the texture coordinates. Vertex records are owned; the indices are borrowed and must outlive the
 * object.
 */
#include "editor-support/spine-atelio-support/AttachmentVertices.h"

#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/Attachments.h"

namespace qz {

// Two triangles, 0-1-2 and 2-3-0, share the diagonal. All regions point at this one table, so
// writing to it would change every quad.
uint16_t kQuadTriangles[6] = {0, 1, 2, 2, 3, 0};

AttachmentVertices::AttachmentVertices(middleware::Texture2D *texture, int32_t verticesCount, uint16_t *triangles,
                                       int32_t trianglesCount)
    : _texture(texture), _triangles(new Triangles()) {
    // A negative count becomes an empty array.
    const int32_t count = verticesCount > 0 ? verticesCount : 0;
    _triangles->verts = new middleware::SingleColorVertex[static_cast<size_t>(count)];
    _triangles->vertCount = count;
    _triangles->indices = triangles;
    _triangles->indexCount = trianglesCount;
}

AttachmentVertices::~AttachmentVertices() {
    delete[] _triangles->verts;
    delete _triangles;
}

AttachmentVertices *AttachmentVertices::copyVertices() const {
    return new AttachmentVertices(nullptr, _triangles->vertCount, _triangles->indices, _triangles->indexCount);
}

namespace {
middleware::Texture2D *pageTexture(void *regionObject) {
    auto *region = static_cast<spine::AtlasRegion *>(regionObject);
    // A missing region or page gives vertices without a texture, not a failure.
    if (region == nullptr || region->page == nullptr) return nullptr;
    return static_cast<middleware::Texture2D *>(region->page->getRendererObject());
}
} // namespace

AttachmentVertices *makeAttachmentVertices(spine::Attachment *attachment) {
    if (attachment == nullptr) return nullptr;
    // The type must match exactly, so an attachment of a derived type ends in null.
    if (attachment->getRTTI().isExactly(spine::RegionAttachment::rtti)) {
        auto *region = static_cast<spine::RegionAttachment *>(attachment);
        auto *vertices = new AttachmentVertices(pageTexture(region->getRendererObject()), 4, kQuadTriangles, 6);
        spine::Vector<float> &uvs = region->getUVs();
        for (int32_t i = 0; i < 4 && static_cast<size_t>(i * 2 + 1) < uvs.size(); ++i) {
            vertices->_triangles->verts[i].u = uvs[i * 2];
            vertices->_triangles->verts[i].v = uvs[i * 2 + 1];
        }
        return vertices;
    }
    if (attachment->getRTTI().isExactly(spine::MeshAttachment::rtti)) {
        auto *mesh = static_cast<spine::MeshAttachment *>(attachment);
        // The length counts floats, two per vertex: 8 floats make 4 vertices.
        const auto count = static_cast<int32_t>(mesh->getWorldVerticesLength() / 2);
        spine::Vector<unsigned short> &triangles = mesh->getTriangles();
        auto *vertices = new AttachmentVertices(pageTexture(mesh->getRendererObject()), count, triangles.buffer(),
                                                static_cast<int32_t>(triangles.size()));
        spine::Vector<float> &uvs = mesh->getUVs();
        // Both ends are checked: with 4 vertices and only 6 coordinates, vertex 3 would need index
        // 7, so it keeps 0, 0.
        for (int32_t i = 0; i < count && static_cast<size_t>(i * 2 + 1) < uvs.size(); ++i) {
            vertices->_triangles->verts[i].u = uvs[i * 2];
            vertices->_triangles->verts[i].v = uvs[i * 2 + 1];
        }
        return vertices;
    }
    return nullptr;
}

} // namespace qz
