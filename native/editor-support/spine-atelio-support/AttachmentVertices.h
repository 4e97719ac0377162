#pragma once

// The render-ready copy of one region or mesh attachment: its middleware texture, one vertex record per vertex
// (only the texture coordinates filled; the renderer writes positions and colours every frame) and the 16-bit
// triangle indices, which stay the attachment's (or the one quad table's).

#include <cstdint>

#include "base/RefCounted.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "editor-support/middleware/Texture2D.h"
#include "editor-support/spine/SpineForward.h"

namespace qz {

struct Triangles {
    middleware::SingleColorVertex *verts{nullptr}; // owned
    uint16_t *indices{nullptr};                     // not owned
    int32_t vertCount{0};
    int32_t indexCount{0};
};

class AttachmentVertices {
public:
    AttachmentVertices(middleware::Texture2D *texture, int32_t verticesCount, uint16_t *triangles,
                       int32_t trianglesCount);
    virtual ~AttachmentVertices();
    AttachmentVertices(const AttachmentVertices &) = delete;
    AttachmentVertices &operator=(const AttachmentVertices &) = delete;

    // Fresh records over the same indices, without texture; the caller fills the coordinates.
    AttachmentVertices *copyVertices() const;

    IntrusivePtr<middleware::Texture2D> _texture;
    Triangles *_triangles{nullptr};
};

// The six indices of every region's quad.
extern uint16_t kQuadTriangles[6];

// The vertices of a region or mesh attachment with the texture of its atlas page; null for any other kind.
AttachmentVertices *makeAttachmentVertices(spine::Attachment *attachment);

} // namespace qz
