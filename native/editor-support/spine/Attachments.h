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

    float getX() const { return _x; }
    void setX(float inValue) { _x = inValue; }
    float getY() const { return _y; }
    void setY(float inValue) { _y = inValue; }
    float getRotation() const { return _rotation; }
    void setRotation(float inValue) { _rotation = inValue; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float inValue) { _scaleX = inValue; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float inValue) { _scaleY = inValue; }
    float getWidth() const { return _width; }
    void setWidth(float inValue) { _width = inValue; }
    float getHeight() const { return _height; }
    void setHeight(float inValue) { _height = inValue; }
    Color &getColor() { return _color; }
    const String &getPath() const { return _path; }
    void setPath(const String &inValue) { _path = inValue; }
    float getRegionOffsetX() const { return _regionOffsetX; }
    void setRegionOffsetX(float inValue) { _regionOffsetX = inValue; }
    float getRegionOffsetY() const { return _regionOffsetY; }
    void setRegionOffsetY(float inValue) { _regionOffsetY = inValue; }
    float getRegionWidth() const { return _regionWidth; }
    void setRegionWidth(float inValue) { _regionWidth = inValue; }
    float getRegionHeight() const { return _regionHeight; }
    void setRegionHeight(float inValue) { _regionHeight = inValue; }
    float getRegionOriginalWidth() const { return _regionOriginalWidth; }
    void setRegionOriginalWidth(float inValue) { _regionOriginalWidth = inValue; }
    float getRegionOriginalHeight() const { return _regionOriginalHeight; }
    void setRegionOriginalHeight(float inValue) { _regionOriginalHeight = inValue; }
    Vector<float> &getOffset() { return _vertexOffset; }
    Vector<float> &getUVs() { return _uvs; }

    Attachment *copy() override;

private:
    float _x, _y, _rotation, _scaleX, _scaleY, _width, _height;
    float _regionOffsetX, _regionOffsetY, _regionWidth, _regionHeight, _regionOriginalWidth, _regionOriginalHeight;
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
    const String &getPath() const { return _path; }
    void setPath(const String &inValue) { _path = inValue; }
    float getRegionU() const { return _regionU; }
    void setRegionU(float inValue) { _regionU = inValue; }
    float getRegionV() const { return _regionV; }
    void setRegionV(float inValue) { _regionV = inValue; }
    float getRegionU2() const { return _regionU2; }
    void setRegionU2(float inValue) { _regionU2 = inValue; }
    float getRegionV2() const { return _regionV2; }
    void setRegionV2(float inValue) { _regionV2 = inValue; }
    bool getRegionRotate() const { return _regionRotate; }
    void setRegionRotate(bool inValue) { _regionRotate = inValue; }
    int getRegionDegrees() const { return _regionDegrees; }
    void setRegionDegrees(int inValue) { _regionDegrees = inValue; }
    float getRegionOffsetX() const { return _regionOffsetX; }
    void setRegionOffsetX(float inValue) { _regionOffsetX = inValue; }
    float getRegionOffsetY() const { return _regionOffsetY; }
    void setRegionOffsetY(float inValue) { _regionOffsetY = inValue; }
    float getRegionWidth() const { return _regionWidth; }
    void setRegionWidth(float inValue) { _regionWidth = inValue; }
    float getRegionHeight() const { return _regionHeight; }
    void setRegionHeight(float inValue) { _regionHeight = inValue; }
    float getRegionOriginalWidth() const { return _regionOriginalWidth; }
    void setRegionOriginalWidth(float inValue) { _regionOriginalWidth = inValue; }
    float getRegionOriginalHeight() const { return _regionOriginalHeight; }
    void setRegionOriginalHeight(float inValue) { _regionOriginalHeight = inValue; }
    MeshAttachment *getParentMesh() { return _parentMesh; }
    // Links this mesh to a parent whose geometry it shares (copied in); null only clears the link.
    void setParentMesh(MeshAttachment *inValue);
    Vector<unsigned short> &getEdges() { return _edges; }
    float getWidth() const { return _width; }
    void setWidth(float inValue) { _width = inValue; }
    float getHeight() const { return _height; }
    void setHeight(float inValue) { _height = inValue; }

    Attachment *copy() override;
    MeshAttachment *newLinkedMesh();

private:
    // The region, path, colour and renderer object a copy or linked copy shares with this mesh.
    void copyRegionTo(MeshAttachment &copy);

    float _regionOffsetX, _regionOffsetY, _regionWidth, _regionHeight, _regionOriginalWidth, _regionOriginalHeight;
    MeshAttachment *_parentMesh;
    Vector<float> _uvs;
    Vector<float> _regionUVs;
    Vector<unsigned short> _triangles;
    Vector<unsigned short> _edges;
    String _path;
    float _regionU, _regionV, _regionU2, _regionV2;
    float _width, _height;
    Color _color;
    int _hullLength;
    bool _regionRotate;
    int _regionDegrees;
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
    float getX() const { return _x; }
    void setX(float inValue) { _x = inValue; }
    float getY() const { return _y; }
    void setY(float inValue) { _y = inValue; }
    float getRotation() const { return _rotation; }
    void setRotation(float inValue) { _rotation = inValue; }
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
