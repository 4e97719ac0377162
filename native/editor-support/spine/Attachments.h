#pragma once

// What a slot can show: regions, meshes, bounding boxes, clipping polygons, paths and points, and the loaders
// that make them for the readers.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

enum AttachmentType {
    AttachmentType_Region = 0,
    AttachmentType_Boundingbox,
    AttachmentType_Mesh,
    AttachmentType_Linkedmesh,
    AttachmentType_Path,
    AttachmentType_Point,
    AttachmentType_Clipping
};

// Where an attachment's image lies in its atlas page: the texture coordinates of its corners and its turn in the
// page (read by meshes), the part of the original image the packer kept (its offset and size) and the original size.
struct AtlasPlacement {
    float u = 0, v = 0, u2 = 0, v2 = 0;
    bool rotate = false;
    int degrees = 0;
    float offsetX = 0, offsetY = 0, width = 0, height = 0, originalWidth = 0, originalHeight = 0;
};

// The kept part's accessors of a region attachment or mesh.
#define SPINE_REGION_ACCESSORS                                                                                         \
    SPINE_ACCESSORS(float, RegionOffsetX, _region.offsetX)                                                             \
    SPINE_ACCESSORS(float, RegionOffsetY, _region.offsetY)                                                             \
    SPINE_ACCESSORS(float, RegionWidth, _region.width)                                                                 \
    SPINE_ACCESSORS(float, RegionHeight, _region.height)                                                               \
    SPINE_ACCESSORS(float, RegionOriginalWidth, _region.originalWidth)                                                 \
    SPINE_ACCESSORS(float, RegionOriginalHeight, _region.originalHeight)

class Attachment : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    explicit Attachment(const String &name);
    ~Attachment() override;
    const String &getName() const { return _name; }
    virtual Attachment *copy() = 0;
    int getRefCount() const { return _refCount; }
    void reference() { _refCount++; }
    void dereference() { _refCount--; }

private:
    const String _name;
    int _refCount;
};

class VertexAttachment : public Attachment {
    SPINE_RTTI_DECL
public:
    explicit VertexAttachment(const String &name);
    ~VertexAttachment() override;

    void computeWorldVertices(Slot &slot, float *worldVertices);
    void computeWorldVertices(Slot &slot, Vector<float> &worldVertices);
    // Transforms count values (x, y pairs) of the local vertices starting at start into worldVertices, writing x and
    // y at offset and every stride floats after it.
    void computeWorldVertices(Slot &slot, size_t start, size_t count, float *worldVertices, size_t offset,
                              size_t stride = 2);
    void computeWorldVertices(Slot &slot, size_t start, size_t count, Vector<float> &worldVertices, size_t offset,
                              size_t stride = 2);

    int getId() const { return _id; }
    Vector<size_t> &getBones() { return _bones; }
    Vector<float> &getVertices() { return _vertices; }
    size_t getWorldVerticesLength() const { return _worldVerticesLength; }
    void setWorldVerticesLength(size_t inValue) { _worldVerticesLength = inValue; }
    VertexAttachment *getDeformAttachment() { return _deformAttachment; }
    void setDeformAttachment(VertexAttachment *attachment) { _deformAttachment = attachment; }
    void copyTo(VertexAttachment *other);

protected:
    Vector<size_t> _bones;
    Vector<float> _vertices;
    size_t _worldVerticesLength;
    VertexAttachment *_deformAttachment;

private:
    const int _id;
    static int getNextID();
};

class RegionAttachment : public Attachment, public HasRendererObject {
    SPINE_RTTI_DECL
public:
    explicit RegionAttachment(const String &name);
    ~RegionAttachment() override;

    void updateOffset();
    void setUVs(float u, float v, float u2, float v2, bool rotate);
    // Four corners (bottom left, top left, top right, bottom right of the unrotated region), x and y at offset and
    // every stride floats after it.
    void computeWorldVertices(Bone &bone, float *worldVertices, size_t offset, size_t stride = 2);
    void computeWorldVertices(Bone &bone, Vector<float> &worldVertices, size_t offset, size_t stride = 2);

    SPINE_PLACEMENT_ACCESSORS
    SPINE_SCALE_ACCESSORS
    SPINE_SIZE_ACCESSORS
    Color &getColor() { return _color; }
    SPINE_REF_ACCESSORS(String, Path, _path)
    SPINE_REGION_ACCESSORS
    Vector<float> &getOffset() { return _vertexOffset; }
    Vector<float> &getUVs() { return _uvs; }

    Attachment *copy() override;

private:
    float _x, _y, _rotation, _scaleX, _scaleY, _width, _height;
    AtlasPlacement _region;
    Vector<float> _vertexOffset;
    Vector<float> _uvs;
    String _path;
    Color _color;
};

class MeshAttachment : public VertexAttachment, public HasRendererObject {
    SPINE_RTTI_DECL
public:
    explicit MeshAttachment(const String &name);
    ~MeshAttachment() override;

    void updateUVs();

    int getHullLength() const { return _hullLength; }
    void setHullLength(int inValue) { _hullLength = inValue; }
    Vector<float> &getRegionUVs() { return _regionUVs; }
    Vector<float> &getUVs() { return _uvs; }
    Vector<unsigned short> &getTriangles() { return _triangles; }
    Color &getColor() { return _color; }
    SPINE_REF_ACCESSORS(String, Path, _path)
    SPINE_ACCESSORS(float, RegionU, _region.u) SPINE_ACCESSORS(float, RegionV, _region.v)
    SPINE_ACCESSORS(float, RegionU2, _region.u2) SPINE_ACCESSORS(float, RegionV2, _region.v2)
    SPINE_ACCESSORS(bool, RegionRotate, _region.rotate) SPINE_ACCESSORS(int, RegionDegrees, _region.degrees)
    SPINE_REGION_ACCESSORS
    MeshAttachment *getParentMesh() { return _parentMesh; }
    // Links this mesh to a parent whose geometry it shares (copied in); null only clears the link.
    void setParentMesh(MeshAttachment *inValue);
    Vector<unsigned short> &getEdges() { return _edges; }
    SPINE_SIZE_ACCESSORS

    Attachment *copy() override;
    MeshAttachment *newLinkedMesh();

private:
    // The region, path, colour and renderer object a copy or linked copy shares with this mesh.
    void copyRegionTo(MeshAttachment &copy);
    // The texture coordinates, triangles, hull, edges and size a copy or linked mesh takes from this one.
    void copyGeometryTo(MeshAttachment &copy);

    AtlasPlacement _region;
    MeshAttachment *_parentMesh;
    Vector<float> _uvs;
    Vector<float> _regionUVs;
    Vector<unsigned short> _triangles;
    Vector<unsigned short> _edges;
    String _path;
    float _width, _height;
    Color _color;
    int _hullLength;
};

class BoundingBoxAttachment : public VertexAttachment {
    SPINE_RTTI_DECL
public:
    explicit BoundingBoxAttachment(const String &name);
    Color &getColor() { return _color; }
    Attachment *copy() override;

private:
    Color _color;
};

class ClippingAttachment : public VertexAttachment {
    SPINE_RTTI_DECL
public:
    explicit ClippingAttachment(const String &name);
    SlotData *getEndSlot() { return _endSlot; }
    void setEndSlot(SlotData *inValue) { _endSlot = inValue; }
    Color &getColor() { return _color; }
    Attachment *copy() override;

private:
    SlotData *_endSlot;
    Color _color;
};

class PathAttachment : public VertexAttachment {
    SPINE_RTTI_DECL
public:
    explicit PathAttachment(const String &name);
    // Length of each curve from the start of the path, as exported.
    Vector<float> &getLengths() { return _lengths; }
    bool isClosed() const { return _closed; }
    void setClosed(bool inValue) { _closed = inValue; }
    bool isConstantSpeed() const { return _constantSpeed; }
    void setConstantSpeed(bool inValue) { _constantSpeed = inValue; }
    Color &getColor() { return _color; }
    Attachment *copy() override;

private:
    Vector<float> _lengths;
    bool _closed;
    bool _constantSpeed;
    Color _color;
};

class PointAttachment : public Attachment {
    SPINE_RTTI_DECL
public:
    explicit PointAttachment(const String &name);
    void computeWorldPosition(Bone &bone, float &ox, float &oy);
    float computeWorldRotation(Bone &bone);
    SPINE_PLACEMENT_ACCESSORS
    Color &getColor() { return _color; }
    Attachment *copy() override;

private:
    float _x, _y, _rotation;
    Color _color;
};

// Makes the attachments the readers ask for.
class AttachmentLoader : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    AttachmentLoader();
    ~AttachmentLoader() override;
    // Null when no region can back the attachment: the reader then fails.
    virtual RegionAttachment *newRegionAttachment(Skin &skin, const String &name, const String &path) = 0;
    virtual MeshAttachment *newMeshAttachment(Skin &skin, const String &name, const String &path) = 0;
    virtual BoundingBoxAttachment *newBoundingBoxAttachment(Skin &skin, const String &name) = 0;
    virtual PathAttachment *newPathAttachment(Skin &skin, const String &name) = 0;
    virtual PointAttachment *newPointAttachment(Skin &skin, const String &name) = 0;
    virtual ClippingAttachment *newClippingAttachment(Skin &skin, const String &name) = 0;
    virtual void configureAttachment(Attachment *attachment) = 0;
};

// Backs region and mesh attachments with the atlas region named by their path.
class AtlasAttachmentLoader : public AttachmentLoader {
    SPINE_RTTI_DECL
public:
    explicit AtlasAttachmentLoader(Atlas *atlas);
    RegionAttachment *newRegionAttachment(Skin &skin, const String &name, const String &path) override;
    MeshAttachment *newMeshAttachment(Skin &skin, const String &name, const String &path) override;
    BoundingBoxAttachment *newBoundingBoxAttachment(Skin &skin, const String &name) override;
    PathAttachment *newPathAttachment(Skin &skin, const String &name) override;
    PointAttachment *newPointAttachment(Skin &skin, const String &name) override;
    ClippingAttachment *newClippingAttachment(Skin &skin, const String &name) override;
    void configureAttachment(Attachment *attachment) override;
    AtlasRegion *findRegion(const String &name);

private:
    Atlas *_atlas;
};

} // namespace spine
