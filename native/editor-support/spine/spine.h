#pragma once

// The skeletal runtime: data (bones, slots, skins, attachments, constraints, animations), the posed skeleton, the
// readers (JSON, binary, atlas text), the animation state with mixing and events, clipping, vertex effects and
// bounds. Everything lives in namespace spine and allocates through spine::SpineExtension.

#include "SpineCore.h"

#include <cfloat>

namespace spine {

class Atlas;
class AtlasPage;
class AtlasRegion;
class Attachment;
class Bone;
class BoneData;
class ClippingAttachment;
class Event;
class EventData;
class IkConstraint;
class IkConstraintData;
class MeshAttachment;
class PathAttachment;
class PathConstraint;
class PathConstraintData;
class Skeleton;
class SkeletonData;
class Skin;
class Slot;
class SlotData;
class TransformConstraint;
class TransformConstraintData;

// ---------------------------------------------------------------------------------------------------------------
// Atlas

enum Format {
    Format_Alpha = 1,
    Format_Intensity,
    Format_LuminanceAlpha,
    Format_RGB565,
    Format_RGBA4444,
    Format_RGB888,
    Format_RGBA8888
};

enum TextureFilter {
    TextureFilter_Unknown = 0,
    TextureFilter_Nearest,
    TextureFilter_Linear,
    TextureFilter_MipMap,
    TextureFilter_MipMapNearestNearest,
    TextureFilter_MipMapLinearNearest,
    TextureFilter_MipMapNearestLinear,
    TextureFilter_MipMapLinearLinear
};

enum TextureWrap { TextureWrap_MirroredRepeat = 0, TextureWrap_ClampToEdge, TextureWrap_Repeat };

class AtlasPage : public SpineObject, public HasRendererObject {
public:
    explicit AtlasPage(const String &inName)
        : name(inName), format(Format_RGBA8888), minFilter(TextureFilter_Nearest), magFilter(TextureFilter_Nearest),
          uWrap(TextureWrap_ClampToEdge), vWrap(TextureWrap_ClampToEdge), width(0), height(0) {}

    String name;
    String texturePath;
    Format format;
    TextureFilter minFilter;
    TextureFilter magFilter;
    TextureWrap uWrap;
    TextureWrap vWrap;
    int width, height;
};

class AtlasRegion : public SpineObject {
public:
    AtlasRegion()
        : page(nullptr), x(0), y(0), width(0), height(0), u(0), v(0), u2(0), v2(0), offsetX(0), offsetY(0),
          originalWidth(0), originalHeight(0), index(0), rotate(false), degrees(0) {}

    AtlasPage *page;
    String name;
    int x, y, width, height;
    float u, v, u2, v2;
    float offsetX, offsetY;
    int originalWidth, originalHeight;
    int index;
    bool rotate;
    int degrees;
    Vector<int> splits;
    Vector<int> pads;
};

// Supplies and releases the texture of each atlas page.
class TextureLoader : public SpineObject {
public:
    TextureLoader();
    ~TextureLoader() override;
    virtual void load(AtlasPage &page, const String &path) = 0;
    virtual void unload(void *texture) = 0;
};

class Atlas : public SpineObject {
public:
    Atlas(const String &path, TextureLoader *textureLoader, bool createTexture = true);
    Atlas(const char *data, int length, const char *dir, TextureLoader *textureLoader, bool createTexture = true);
    ~Atlas() override;

    void flipV();
    // The first region of that name, in atlas order.
    AtlasRegion *findRegion(const String &name);
    Vector<AtlasPage *> &getPages() { return _pages; }
    Vector<AtlasRegion *> &getRegions() { return _regions; }
    // Why the last load produced nothing; no text after a good load.
    const String &getError() const { return _error; }

private:
    Vector<AtlasPage *> _pages;
    Vector<AtlasRegion *> _regions;
    TextureLoader *_textureLoader;
    String _error;

    void load(const char *begin, int length, const char *dir, bool createTexture);
};

// ---------------------------------------------------------------------------------------------------------------
// Attachments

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

// ---------------------------------------------------------------------------------------------------------------
// Setup data

class BoneData : public SpineObject {
public:
    BoneData(int index, const String &name, BoneData *parent = nullptr);
    int getIndex() const { return _index; }
    const String &getName() const { return _name; }
    BoneData *getParent() { return _parent; }
    float getLength() const { return _length; }
    void setLength(float inValue) { _length = inValue; }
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
    float getShearX() const { return _shearX; }
    void setShearX(float inValue) { _shearX = inValue; }
    float getShearY() const { return _shearY; }
    void setShearY(float inValue) { _shearY = inValue; }
    TransformMode getTransformMode() const { return _transformMode; }
    void setTransformMode(TransformMode inValue) { _transformMode = inValue; }
    bool isSkinRequired() const { return _skinRequired; }
    void setSkinRequired(bool inValue) { _skinRequired = inValue; }
    Color &getColor() { return _color; }

private:
    const int _index;
    const String _name;
    BoneData *_parent;
    float _length, _x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY;
    TransformMode _transformMode;
    bool _skinRequired;
    Color _color;
};

class SlotData : public SpineObject {
public:
    SlotData(int index, const String &name, BoneData &boneData);
    int getIndex() const { return _index; }
    const String &getName() const { return _name; }
    BoneData &getBoneData() { return _boneData; }
    Color &getColor() { return _color; }
    Color &getDarkColor() { return _darkColor; }
    bool hasDarkColor() const { return _hasDarkColor; }
    void setHasDarkColor(bool inValue) { _hasDarkColor = inValue; }
    const String &getAttachmentName() const { return _attachmentName; }
    void setAttachmentName(const String &inValue) { _attachmentName = inValue; }
    BlendMode getBlendMode() const { return _blendMode; }
    void setBlendMode(BlendMode inValue) { _blendMode = inValue; }

private:
    const int _index;
    String _name;
    BoneData &_boneData;
    Color _color;
    Color _darkColor;
    bool _hasDarkColor;
    String _attachmentName;
    BlendMode _blendMode;
};

class EventData : public SpineObject {
public:
    explicit EventData(const String &name);
    const String &getName() const { return _name; }
    int getIntValue() const { return _intValue; }
    void setIntValue(int inValue) { _intValue = inValue; }
    float getFloatValue() const { return _floatValue; }
    void setFloatValue(float inValue) { _floatValue = inValue; }
    const String &getStringValue() const { return _stringValue; }
    void setStringValue(const String &inValue) { _stringValue = inValue; }
    const String &getAudioPath() const { return _audioPath; }
    void setAudioPath(const String &inValue) { _audioPath = inValue; }
    float getVolume() const { return _volume; }
    void setVolume(float inValue) { _volume = inValue; }
    float getBalance() const { return _balance; }
    void setBalance(float inValue) { _balance = inValue; }

private:
    const String _name;
    int _intValue;
    float _floatValue;
    String _stringValue;
    String _audioPath;
    float _volume;
    float _balance;
};

class Event : public SpineObject {
public:
    Event(float time, const EventData &data);
    const EventData &getData() const { return _data; }
    float getTime() const { return _time; }
    int getIntValue() const { return _intValue; }
    void setIntValue(int inValue) { _intValue = inValue; }
    float getFloatValue() const { return _floatValue; }
    void setFloatValue(float inValue) { _floatValue = inValue; }
    const String &getStringValue() const { return _stringValue; }
    void setStringValue(const String &inValue) { _stringValue = inValue; }
    float getVolume() const { return _volume; }
    void setVolume(float inValue) { _volume = inValue; }
    float getBalance() const { return _balance; }
    void setBalance(float inValue) { _balance = inValue; }

private:
    const EventData &_data;
    const float _time;
    int _intValue;
    float _floatValue;
    String _stringValue;
    float _volume;
    float _balance;
};

class ConstraintData : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    explicit ConstraintData(const String &name);
    ~ConstraintData() override;
    const String &getName() const { return _name; }
    size_t getOrder() const { return _order; }
    void setOrder(size_t inValue) { _order = inValue; }
    bool isSkinRequired() const { return _skinRequired; }
    void setSkinRequired(bool inValue) { _skinRequired = inValue; }

private:
    const String _name;
    size_t _order;
    bool _skinRequired;
};

class IkConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit IkConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    BoneData *getTarget() { return _target; }
    void setTarget(BoneData *inValue) { _target = inValue; }
    int getBendDirection() const { return _bendDirection; }
    void setBendDirection(int inValue) { _bendDirection = inValue; }
    bool getCompress() const { return _compress; }
    void setCompress(bool inValue) { _compress = inValue; }
    bool getStretch() const { return _stretch; }
    void setStretch(bool inValue) { _stretch = inValue; }
    bool getUniform() const { return _uniform; }
    void setUniform(bool inValue) { _uniform = inValue; }
    float getMix() const { return _mix; }
    void setMix(float inValue) { _mix = inValue; }
    float getSoftness() const { return _softness; }
    void setSoftness(float inValue) { _softness = inValue; }

private:
    Vector<BoneData *> _bones;
    BoneData *_target;
    int _bendDirection;
    bool _compress, _stretch, _uniform;
    float _mix, _softness;
};

class TransformConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit TransformConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    BoneData *getTarget() { return _target; }
    void setTarget(BoneData *inValue) { _target = inValue; }
    float getRotateMix() const { return _rotateMix; }
    void setRotateMix(float v) { _rotateMix = v; }
    float getTranslateMix() const { return _translateMix; }
    void setTranslateMix(float v) { _translateMix = v; }
    float getScaleMix() const { return _scaleMix; }
    void setScaleMix(float v) { _scaleMix = v; }
    float getShearMix() const { return _shearMix; }
    void setShearMix(float v) { _shearMix = v; }
    float getOffsetRotation() const { return _offsetRotation; }
    void setOffsetRotation(float v) { _offsetRotation = v; }
    float getOffsetX() const { return _offsetX; }
    void setOffsetX(float v) { _offsetX = v; }
    float getOffsetY() const { return _offsetY; }
    void setOffsetY(float v) { _offsetY = v; }
    float getOffsetScaleX() const { return _offsetScaleX; }
    void setOffsetScaleX(float v) { _offsetScaleX = v; }
    float getOffsetScaleY() const { return _offsetScaleY; }
    void setOffsetScaleY(float v) { _offsetScaleY = v; }
    float getOffsetShearY() const { return _offsetShearY; }
    void setOffsetShearY(float v) { _offsetShearY = v; }
    bool isRelative() const { return _relative; }
    void setRelative(bool v) { _relative = v; }
    bool isLocal() const { return _local; }
    void setLocal(bool v) { _local = v; }

private:
    Vector<BoneData *> _bones;
    BoneData *_target;
    float _rotateMix, _translateMix, _scaleMix, _shearMix;
    float _offsetRotation, _offsetX, _offsetY, _offsetScaleX, _offsetScaleY, _offsetShearY;
    bool _relative, _local;
};

class PathConstraintData : public ConstraintData {
    SPINE_RTTI_DECL
public:
    explicit PathConstraintData(const String &name);
    Vector<BoneData *> &getBones() { return _bones; }
    SlotData *getTarget() { return _target; }
    void setTarget(SlotData *inValue) { _target = inValue; }
    PositionMode getPositionMode() const { return _positionMode; }
    void setPositionMode(PositionMode v) { _positionMode = v; }
    SpacingMode getSpacingMode() const { return _spacingMode; }
    void setSpacingMode(SpacingMode v) { _spacingMode = v; }
    RotateMode getRotateMode() const { return _rotateMode; }
    void setRotateMode(RotateMode v) { _rotateMode = v; }
    float getOffsetRotation() const { return _offsetRotation; }
    void setOffsetRotation(float v) { _offsetRotation = v; }
    float getPosition() const { return _position; }
    void setPosition(float v) { _position = v; }
    float getSpacing() const { return _spacing; }
    void setSpacing(float v) { _spacing = v; }
    float getRotateMix() const { return _rotateMix; }
    void setRotateMix(float v) { _rotateMix = v; }
    float getTranslateMix() const { return _translateMix; }
    void setTranslateMix(float v) { _translateMix = v; }

private:
    Vector<BoneData *> _bones;
    SlotData *_target;
    PositionMode _positionMode;
    SpacingMode _spacingMode;
    RotateMode _rotateMode;
    float _offsetRotation, _position, _spacing, _rotateMix, _translateMix;
};

// A skin's attachments keyed by slot index and attachment name; the map holds one reference on each.
class Skin : public SpineObject {
public:
    class AttachmentMap : public SpineObject {
    public:
        class Entry {
        public:
            Entry(size_t slotIndex, const String &name, Attachment *attachment)
                : _slotIndex(slotIndex), _name(name), _attachment(attachment) {}
            size_t _slotIndex;
            String _name;
            Attachment *_attachment;
        };

        // Walks the entries bucket by bucket (slot index order), each bucket in insertion order.
        class Entries {
        public:
            bool hasNext();
            Entry &next();
            explicit Entries(Vector<Vector<Entry>> &buckets) : _buckets(buckets), _slotIndex(0), _bucketIndex(0) {}

        private:
            Vector<Vector<Entry>> &_buckets;
            size_t _slotIndex;
            size_t _bucketIndex;
        };

        AttachmentMap();
        ~AttachmentMap() override;
        void put(size_t slotIndex, const String &attachmentName, Attachment *attachment);
        Attachment *get(size_t slotIndex, const String &attachmentName);
        void remove(size_t slotIndex, const String &attachmentName);
        Entries getEntries();

    private:
        int findInBucket(Vector<Entry> &bucket, const String &attachmentName);
        Vector<Vector<Entry>> _buckets;
    };

    explicit Skin(const String &name);
    ~Skin() override;

    void setAttachment(size_t slotIndex, const String &name, Attachment *attachment);
    Attachment *getAttachment(size_t slotIndex, const String &name);
    void removeAttachment(size_t slotIndex, const String &name);
    void findNamesForSlot(size_t slotIndex, Vector<String> &names);
    void findAttachmentsForSlot(size_t slotIndex, Vector<Attachment *> &attachments);
    const String &getName() const { return _name; }
    AttachmentMap::Entries getAttachments() { return _attachments.getEntries(); }
    // Adds the other skin's attachments (shared), bones and constraints.
    void addSkin(Skin *other);
    // Like addSkin, but with copies of the attachments (meshes as linked meshes).
    void copySkin(Skin *other);
    Vector<BoneData *> &getBones() { return _bones; }
    Vector<ConstraintData *> &getConstraints() { return _constraints; }
    // Attaches this skin's attachments where the skeleton shows the old skin's attachment of the same key.
    void attachAll(Skeleton &skeleton, Skin &oldSkin);

private:
    const String _name;
    AttachmentMap _attachments;
    Vector<BoneData *> _bones;
    Vector<ConstraintData *> _constraints;
};

class Animation;

class SkeletonData : public SpineObject {
public:
    SkeletonData();
    ~SkeletonData() override;

    BoneData *findBone(const String &boneName);
    int findBoneIndex(const String &boneName);
    SlotData *findSlot(const String &slotName);
    int findSlotIndex(const String &slotName);
    Skin *findSkin(const String &skinName);
    EventData *findEvent(const String &eventDataName);
    Animation *findAnimation(const String &animationName);
    IkConstraintData *findIkConstraint(const String &constraintName);
    TransformConstraintData *findTransformConstraint(const String &constraintName);
    PathConstraintData *findPathConstraint(const String &constraintName);
    int findPathConstraintIndex(const String &pathConstraintName);

    const String &getName() const { return _name; }
    void setName(const String &inValue) { _name = inValue; }
    Vector<BoneData *> &getBones() { return _bones; }
    Vector<SlotData *> &getSlots() { return _slots; }
    Vector<Skin *> &getSkins() { return _skins; }
    Skin *getDefaultSkin() { return _defaultSkin; }
    void setDefaultSkin(Skin *inValue) { _defaultSkin = inValue; }
    Vector<EventData *> &getEvents() { return _events; }
    Vector<Animation *> &getAnimations() { return _animations; }
    Vector<IkConstraintData *> &getIkConstraints() { return _ikConstraints; }
    Vector<TransformConstraintData *> &getTransformConstraints() { return _transformConstraints; }
    Vector<PathConstraintData *> &getPathConstraints() { return _pathConstraints; }
    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    float getWidth() const { return _width; }
    void setWidth(float v) { _width = v; }
    float getHeight() const { return _height; }
    void setHeight(float v) { _height = v; }
    const String &getVersion() const { return _version; }
    void setVersion(const String &v) { _version = v; }
    const String &getHash() const { return _hash; }
    void setHash(const String &v) { _hash = v; }
    const String &getImagesPath() const { return _imagesPath; }
    void setImagesPath(const String &v) { _imagesPath = v; }
    const String &getAudioPath() const { return _audioPath; }
    void setAudioPath(const String &v) { _audioPath = v; }
    float getFps() const { return _fps; }
    void setFps(float v) { _fps = v; }

private:
    String _name;
    Vector<BoneData *> _bones;
    Vector<SlotData *> _slots;
    Vector<Skin *> _skins;
    Skin *_defaultSkin;
    Vector<EventData *> _events;
    Vector<Animation *> _animations;
    Vector<IkConstraintData *> _ikConstraints;
    Vector<TransformConstraintData *> _transformConstraints;
    Vector<PathConstraintData *> _pathConstraints;
    float _x, _y, _width, _height;
    String _version;
    String _hash;
    float _fps;
    String _imagesPath;
    String _audioPath;
};

// ---------------------------------------------------------------------------------------------------------------
// Posed skeleton

class Bone : public Updatable {
    SPINE_RTTI_DECL
public:
    static void setYDown(bool inValue);
    static bool isYDown();

    Bone(BoneData &data, Skeleton &skeleton, Bone *parent = nullptr);

    void update() override;
    void updateWorldTransform();
    // Computes the world transform from the given applied values (which it stores) and the parent's world transform.
    void updateWorldTransform(float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY);
    void setToSetupPose();
    void worldToLocal(float worldX, float worldY, float &outLocalX, float &outLocalY);
    void localToWorld(float localX, float localY, float &outWorldX, float &outWorldY);
    float worldToLocalRotation(float worldRotation);
    float localToWorldRotation(float localRotation);
    void rotateWorld(float degrees);
    float getWorldToLocalRotationX();
    float getWorldToLocalRotationY();
    // Recomputes the applied values from the world transform.
    void updateAppliedTransform();

    BoneData &getData() { return _data; }
    Skeleton &getSkeleton() { return _skeleton; }
    Bone *getParent() { return _parent; }
    Vector<Bone *> &getChildren() { return _children; }
    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    float getRotation() const { return _rotation; }
    void setRotation(float v) { _rotation = v; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float v) { _scaleX = v; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float v) { _scaleY = v; }
    float getShearX() const { return _shearX; }
    void setShearX(float v) { _shearX = v; }
    float getShearY() const { return _shearY; }
    void setShearY(float v) { _shearY = v; }
    float getAppliedRotation() const { return _arotation; }
    void setAppliedRotation(float v) { _arotation = v; }
    float getAX() const { return _ax; }
    void setAX(float v) { _ax = v; }
    float getAY() const { return _ay; }
    void setAY(float v) { _ay = v; }
    float getAScaleX() const { return _ascaleX; }
    void setAScaleX(float v) { _ascaleX = v; }
    float getAScaleY() const { return _ascaleY; }
    void setAScaleY(float v) { _ascaleY = v; }
    float getAShearX() const { return _ashearX; }
    void setAShearX(float v) { _ashearX = v; }
    float getAShearY() const { return _ashearY; }
    void setAShearY(float v) { _ashearY = v; }
    bool isAppliedValid() const { return _appliedValid; }
    void setAppliedValid(bool v) { _appliedValid = v; }
    float getA() const { return _a; }
    void setA(float v) { _a = v; }
    float getB() const { return _b; }
    void setB(float v) { _b = v; }
    float getC() const { return _c; }
    void setC(float v) { _c = v; }
    float getD() const { return _d; }
    void setD(float v) { _d = v; }
    float getWorldX() const { return _worldX; }
    void setWorldX(float v) { _worldX = v; }
    float getWorldY() const { return _worldY; }
    void setWorldY(float v) { _worldY = v; }
    float getWorldRotationX();
    float getWorldRotationY();
    float getWorldScaleX();
    float getWorldScaleY();
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    friend class Skeleton;
    friend class IkConstraint;
    friend class TransformConstraint;
    friend class PathConstraint;
    friend class VertexAttachment;
    static bool yDown;

    BoneData &_data;
    Skeleton &_skeleton;
    Bone *_parent;
    Vector<Bone *> _children;
    float _x, _y, _rotation, _scaleX, _scaleY, _shearX, _shearY;
    float _ax, _ay, _arotation, _ascaleX, _ascaleY, _ashearX, _ashearY;
    bool _appliedValid;
    float _a, _b, _worldX;
    float _c, _d, _worldY;
    bool _sorted;
    bool _active;
};

class Slot : public SpineObject {
public:
    Slot(SlotData &data, Bone &bone);
    void setToSetupPose();
    SlotData &getData() { return _data; }
    Bone &getBone() { return _bone; }
    Skeleton &getSkeleton() { return _skeleton; }
    Color &getColor() { return _color; }
    Color &getDarkColor() { return _darkColor; }
    bool hasDarkColor() const { return _hasDarkColor; }
    Attachment *getAttachment() { return _attachment; }
    // Replaces the attachment; a change resets the attachment time and the deform values.
    void setAttachment(Attachment *inValue);
    // Told after any slot's attachment changed, whoever changed it (null: nobody is told). A host that keeps alive
    // what slots show lets go here of what a slot no longer shows.
    using AttachmentListener = void (*)(Slot &slot);
    static void setAttachmentListener(AttachmentListener listener) { attachmentListener = listener; }
    int getAttachmentState() const { return _attachmentState; }
    void setAttachmentState(int v) { _attachmentState = v; }
    float getAttachmentTime();
    void setAttachmentTime(float inValue);
    Vector<float> &getDeform() { return _deform; }

private:
    SlotData &_data;
    Bone &_bone;
    Skeleton &_skeleton;
    Color _color;
    Color _darkColor;
    bool _hasDarkColor;
    Attachment *_attachment;
    int _attachmentState;
    float _attachmentTime;
    Vector<float> _deform;
    static inline AttachmentListener attachmentListener = nullptr;
};

class IkConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    // One-bone solve: turns the bone towards the target.
    static void apply(Bone &bone, float targetX, float targetY, bool compress, bool stretch, bool uniform, float alpha);
    // Two-bone solve: bends parent and child so the child's tip reaches the target.
    static void apply(Bone &parent, Bone &child, float targetX, float targetY, int bendDirection, bool stretch,
                      float softness, float alpha);

    IkConstraint(IkConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    IkConstraintData &getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Bone *getTarget() { return _target; }
    void setTarget(Bone *inValue) { _target = inValue; }
    int getBendDirection() const { return _bendDirection; }
    void setBendDirection(int v) { _bendDirection = v; }
    bool getCompress() const { return _compress; }
    void setCompress(bool v) { _compress = v; }
    bool getStretch() const { return _stretch; }
    void setStretch(bool v) { _stretch = v; }
    float getMix() const { return _mix; }
    void setMix(float v) { _mix = v; }
    float getSoftness() const { return _softness; }
    void setSoftness(float v) { _softness = v; }
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    IkConstraintData &_data;
    Vector<Bone *> _bones;
    Bone *_target;
    int _bendDirection;
    bool _compress, _stretch;
    float _mix, _softness;
    bool _active;
};

class TransformConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    TransformConstraint(TransformConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    TransformConstraintData &getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Bone *getTarget() { return _target; }
    void setTarget(Bone *inValue) { _target = inValue; }
    float getRotateMix() const { return _rotateMix; }
    void setRotateMix(float v) { _rotateMix = v; }
    float getTranslateMix() const { return _translateMix; }
    void setTranslateMix(float v) { _translateMix = v; }
    float getScaleMix() const { return _scaleMix; }
    void setScaleMix(float v) { _scaleMix = v; }
    float getShearMix() const { return _shearMix; }
    void setShearMix(float v) { _shearMix = v; }
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    TransformConstraintData &_data;
    Vector<Bone *> _bones;
    Bone *_target;
    float _rotateMix, _translateMix, _scaleMix, _shearMix;
    bool _active;

    void applyAbsoluteWorld();
    void applyRelativeWorld();
    void applyAbsoluteLocal();
    void applyRelativeLocal();
};

class PathConstraint : public Updatable {
    SPINE_RTTI_DECL
    friend class Skeleton;

public:
    PathConstraint(PathConstraintData &data, Skeleton &skeleton);
    void apply();
    void update() override;
    int getOrder() { return static_cast<int>(_data.getOrder()); }
    PathConstraintData &getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Slot *getTarget() { return _target; }
    void setTarget(Slot *inValue) { _target = inValue; }
    float getPosition() const { return _position; }
    void setPosition(float v) { _position = v; }
    float getSpacing() const { return _spacing; }
    void setSpacing(float v) { _spacing = v; }
    float getRotateMix() const { return _rotateMix; }
    void setRotateMix(float v) { _rotateMix = v; }
    float getTranslateMix() const { return _translateMix; }
    void setTranslateMix(float v) { _translateMix = v; }
    bool isActive() override { return _active; }
    void setActive(bool v) override { _active = v; }

private:
    PathConstraintData &_data;
    Vector<Bone *> _bones;
    Slot *_target;
    float _position, _spacing, _rotateMix, _translateMix;
    Vector<float> _spaces, _positions, _world, _curves, _lengths, _segments;
    bool _active;

    Vector<float> &computeWorldPositions(PathAttachment &path, int spacesCount, bool tangents, bool percentPosition,
                                         bool percentSpacing);
    static void addBeforePosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o);
    static void addAfterPosition(float p, Vector<float> &temp, int i, Vector<float> &output, int o);
    static void addCurvePosition(float p, float x1, float y1, float cx1, float cy1, float cx2, float cy2, float x2,
                                 float y2, Vector<float> &output, int o, bool tangents);
};

class Skeleton : public SpineObject {
public:
    explicit Skeleton(SkeletonData *skeletonData);
    ~Skeleton() override;

    // Rebuilds the order in which bones and constraints update; needed after bones, constraints or the skin change.
    void updateCache();
    void printUpdateCache();
    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    Bone *findBone(const String &boneName);
    int findBoneIndex(const String &boneName);
    Slot *findSlot(const String &slotName);
    int findSlotIndex(const String &slotName);
    void setSkin(const String &skinName);
    // Shows the new skin's attachments where the old skin's were shown; without an old skin, the setup attachments.
    void setSkin(Skin *newSkin);
    Attachment *getAttachment(const String &slotName, const String &attachmentName);
    // The skin's attachment of that name for the slot, else the default skin's.
    Attachment *getAttachment(int slotIndex, const String &attachmentName);
    void setAttachment(const String &slotName, const String &attachmentName);
    IkConstraint *findIkConstraint(const String &constraintName);
    TransformConstraint *findTransformConstraint(const String &constraintName);
    PathConstraint *findPathConstraint(const String &constraintName);
    // The box around every region and mesh attachment's world vertices.
    void getBounds(float &outX, float &outY, float &outWidth, float &outHeight, Vector<float> &outVertexBuffer);
    Bone *getRootBone();
    void update(float delta);

    SkeletonData *getData() { return _data; }
    Vector<Bone *> &getBones() { return _bones; }
    Vector<Updatable *> &getUpdateCacheList() { return _updateCache; }
    Vector<Slot *> &getSlots() { return _slots; }
    Vector<Slot *> &getDrawOrder() { return _drawOrder; }
    Vector<IkConstraint *> &getIkConstraints() { return _ikConstraints; }
    Vector<PathConstraint *> &getPathConstraints() { return _pathConstraints; }
    Vector<TransformConstraint *> &getTransformConstraints() { return _transformConstraints; }
    Skin *getSkin() { return _skin; }
    Color &getColor() { return _color; }
    float getTime() const { return _time; }
    void setTime(float v) { _time = v; }
    void setPosition(float x, float y) { _x = x; _y = y; }
    float getX() const { return _x; }
    void setX(float v) { _x = v; }
    float getY() const { return _y; }
    void setY(float v) { _y = v; }
    float getScaleX() const { return _scaleX; }
    void setScaleX(float v) { _scaleX = v; }
    float getScaleY() const { return _scaleY; }
    void setScaleY(float v) { _scaleY = v; }

private:
    SkeletonData *_data;
    Vector<Bone *> _bones;
    Vector<Slot *> _slots;
    Vector<Slot *> _drawOrder;
    Vector<IkConstraint *> _ikConstraints;
    Vector<TransformConstraint *> _transformConstraints;
    Vector<PathConstraint *> _pathConstraints;
    Vector<Updatable *> _updateCache;
    Vector<Bone *> _updateCacheReset;
    Skin *_skin;
    Color _color;
    float _time;
    float _scaleX, _scaleY;
    float _x, _y;

    void sortIkConstraint(IkConstraint *constraint);
    void sortPathConstraint(PathConstraint *constraint);
    void sortTransformConstraint(TransformConstraint *constraint);
    void sortPathConstraintAttachment(Skin *skin, size_t slotIndex, Bone &slotBone);
    void sortPathConstraintAttachment(Attachment *attachment, Bone &slotBone);
    void sortBone(Bone *bone);
    static void sortReset(Vector<Bone *> &bones);
};

// ---------------------------------------------------------------------------------------------------------------
// Animations

enum TimelineType {
    TimelineType_Rotate = 0,
    TimelineType_Translate,
    TimelineType_Scale,
    TimelineType_Shear,
    TimelineType_Attachment,
    TimelineType_Color,
    TimelineType_Deform,
    TimelineType_Event,
    TimelineType_DrawOrder,
    TimelineType_IkConstraint,
    TimelineType_TransformConstraint,
    TimelineType_PathConstraintPosition,
    TimelineType_PathConstraintSpacing,
    TimelineType_PathConstraintMix,
    TimelineType_TwoColor
};

class Timeline : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    Timeline();
    ~Timeline() override;
    // Poses the skeleton at time; events between lastTime and time are appended to pEvents when it is given.
    virtual void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha,
                       MixBlend blend, MixDirection direction) = 0;
    virtual int getPropertyId() = 0;
};

class CurveTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit CurveTimeline(int frameCount);
    ~CurveTimeline() override;
    size_t getFrameCount();
    void setLinear(size_t frameIndex);
    void setStepped(size_t frameIndex);
    // A bezier from (0, 0) to (1, 1) with the two control points, sampled into the frame's curve table.
    void setCurve(size_t frameIndex, float cx1, float cy1, float cx2, float cy2);
    float getCurvePercent(size_t frameIndex, float percent);
    float getCurveType(size_t frameIndex);

protected:
    static const float LINEAR;
    static const float STEPPED;
    static const float BEZIER;
    static const int BEZIER_SIZE;

private:
    Vector<float> _curves;
};

class RotateTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 2;
    explicit RotateTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float degrees);
    int getBoneIndex() const { return _boneIndex; }
    void setBoneIndex(int v) { _boneIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    friend class AnimationState;
    static const int PREV_TIME = -2;
    static const int PREV_ROTATION = -1;
    static const int ROTATION = 1;
    int _boneIndex;
    Vector<float> _frames;
};

class TranslateTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 3;
    explicit TranslateTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float x, float y);
    int getBoneIndex() const { return _boneIndex; }
    void setBoneIndex(int v) { _boneIndex = v; }
    Vector<float> &getFrames() { return _frames; }

protected:
    static const int PREV_TIME = -3;
    static const int PREV_X = -2;
    static const int PREV_Y = -1;
    static const int X = 1;
    static const int Y = 2;
    // Interpolated x and y at time (time at or after the first frame).
    void valuesAt(float time, float &x, float &y);
    Vector<float> _frames;
    int _boneIndex;
};

class ScaleTimeline : public TranslateTimeline {
    SPINE_RTTI_DECL
public:
    explicit ScaleTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class ShearTimeline : public TranslateTimeline {
    SPINE_RTTI_DECL
public:
    explicit ShearTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class ColorTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 5;
    explicit ColorTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float r, float g, float b, float a);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _slotIndex;
    Vector<float> _frames;
};

class TwoColorTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 8;
    explicit TwoColorTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float r, float g, float b, float a, float r2, float g2, float b2);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _slotIndex;
    Vector<float> _frames;
};

class AttachmentTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit AttachmentTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    // A name without text clears the slot's attachment at that frame.
    void setFrame(int frameIndex, float time, const String &attachmentName);
    size_t getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(size_t v) { _slotIndex = v; }
    const Vector<float> &getFrames() const { return _frames; }
    const Vector<String> &getAttachmentNames() const { return _attachmentNames; }
    size_t getFrameCount() const { return _frames.size(); }

private:
    size_t _slotIndex;
    Vector<float> _frames;
    Vector<String> _attachmentNames;
    void setAttachment(Skeleton &skeleton, Slot &slot, const String *attachmentName);
};

class DeformTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    explicit DeformTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, Vector<float> &vertices);
    int getSlotIndex() const { return _slotIndex; }
    void setSlotIndex(int v) { _slotIndex = v; }
    Vector<float> &getFrames() { return _frames; }
    Vector<Vector<float>> &getVertices() { return _frameVertices; }
    VertexAttachment *getAttachment() { return _attachment; }
    void setAttachment(VertexAttachment *inValue) { _attachment = inValue; }

private:
    int _slotIndex;
    Vector<float> _frames;
    Vector<Vector<float>> _frameVertices;
    VertexAttachment *_attachment;
};

class DrawOrderTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit DrawOrderTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    // drawOrder holds, for each draw position, the index of the slot drawn there; empty means the setup order.
    void setFrame(size_t frameIndex, float time, Vector<int> &drawOrder);
    Vector<float> &getFrames() { return _frames; }
    Vector<Vector<int>> &getDrawOrders() { return _drawOrders; }
    size_t getFrameCount() { return _frames.size(); }

private:
    Vector<float> _frames;
    Vector<Vector<int>> _drawOrders;
};

class EventTimeline : public Timeline {
    SPINE_RTTI_DECL
public:
    explicit EventTimeline(int frameCount);
    ~EventTimeline() override;
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    // The timeline owns the event; the frame's time is the event's.
    void setFrame(size_t frameIndex, Event *event);
    Vector<float> getFrames() { return _frames; }
    Vector<Event *> &getEvents() { return _events; }
    size_t getFrameCount() { return _frames.size(); }

private:
    Vector<float> _frames;
    Vector<Event *> _events;
};

class IkConstraintTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 6;
    explicit IkConstraintTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float mix, float softness, int bendDirection, bool compress, bool stretch);
    int getIkConstraintIndex() const { return _ikConstraintIndex; }
    void setIkConstraintIndex(int v) { _ikConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _ikConstraintIndex;
    Vector<float> _frames;
};

class TransformConstraintTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 5;
    explicit TransformConstraintTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(size_t frameIndex, float time, float rotateMix, float translateMix, float scaleMix, float shearMix);
    int getTransformConstraintIndex() const { return _transformConstraintIndex; }
    void setTransformConstraintIndex(int v) { _transformConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _transformConstraintIndex;
    Vector<float> _frames;
};

class PathConstraintPositionTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 2;
    explicit PathConstraintPositionTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float value);
    int getPathConstraintIndex() const { return _pathConstraintIndex; }
    void setPathConstraintIndex(int v) { _pathConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

protected:
    float valueAt(float time);
    int _pathConstraintIndex;
    Vector<float> _frames;
};

class PathConstraintSpacingTimeline : public PathConstraintPositionTimeline {
    SPINE_RTTI_DECL
public:
    explicit PathConstraintSpacingTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
};

class PathConstraintMixTimeline : public CurveTimeline {
    SPINE_RTTI_DECL
public:
    static const int ENTRIES = 3;
    explicit PathConstraintMixTimeline(int frameCount);
    void apply(Skeleton &skeleton, float lastTime, float time, Vector<Event *> *pEvents, float alpha, MixBlend blend,
               MixDirection direction) override;
    int getPropertyId() override;
    void setFrame(int frameIndex, float time, float rotateMix, float translateMix);
    int getPathConstraintIndex() const { return _pathConstraintIndex; }
    void setPathConstraintIndex(int v) { _pathConstraintIndex = v; }
    Vector<float> &getFrames() { return _frames; }

private:
    int _pathConstraintIndex;
    Vector<float> _frames;
};

class Animation : public SpineObject {
public:
    // Takes ownership of the timelines.
    Animation(const String &name, Vector<Timeline *> &timelines, float duration);
    ~Animation() override;

    bool hasTimeline(int id);
    // Poses the skeleton at time; with loop, both times wrap at the duration.
    void apply(Skeleton &skeleton, float lastTime, float time, bool loop, Vector<Event *> *pEvents, float alpha,
               MixBlend blend, MixDirection direction);
    const String &getName() const { return _name; }
    Vector<Timeline *> &getTimelines() { return _timelines; }
    float getDuration() const { return _duration; }
    void setDuration(float inValue) { _duration = inValue; }

    // Index of the first frame entry whose time is past target (values hold step floats per frame).
    static int binarySearch(Vector<float> &values, float target, int step);
    static int binarySearch(Vector<float> &values, float target);

private:
    Vector<Timeline *> _timelines;
    Vector<int> _timelineIds;
    float _duration;
    String _name;
};

// ---------------------------------------------------------------------------------------------------------------
// Animation state

enum EventType {
    EventType_Start = 0,
    EventType_Interrupt,
    EventType_End,
    EventType_Complete,
    EventType_Dispose,
    EventType_Event
};

class AnimationState;
class TrackEntry;

typedef void (*AnimationStateListener)(AnimationState *state, EventType type, TrackEntry *entry, Event *event);

class AnimationStateListenerObject {
public:
    AnimationStateListenerObject() {}
    virtual ~AnimationStateListenerObject() {}
    virtual void callback(AnimationState *state, EventType type, TrackEntry *entry, Event *event) = 0;
};

class AnimationStateData : public SpineObject {
public:
    explicit AnimationStateData(SkeletonData *skeletonData);
    // Names that the skeleton data does not hold change nothing.
    void setMix(const String &fromName, const String &toName, float duration);
    void setMix(Animation *from, Animation *to, float duration);
    // The pair's duration, else the default.
    float getMix(Animation *from, Animation *to);
    SkeletonData *getSkeletonData() { return _skeletonData; }
    float getDefaultMix() const { return _defaultMix; }
    void setDefaultMix(float inValue) { _defaultMix = inValue; }

private:
    struct MixEntry {
        Animation *from;
        Animation *to;
        float duration;
        bool operator==(const MixEntry &o) const { return from == o.from && to == o.to && duration == o.duration; }
    };
    SkeletonData *_skeletonData;
    float _defaultMix;
    Vector<MixEntry> _mixes;
};

class TrackEntry : public SpineObject, public HasRendererObject {
public:
    TrackEntry();
    ~TrackEntry() override;

    int getTrackIndex() const { return _trackIndex; }
    Animation *getAnimation() { return _animation; }
    bool getLoop() const { return _loop; }
    void setLoop(bool v) { _loop = v; }
    bool getHoldPrevious() const { return _holdPrevious; }
    void setHoldPrevious(bool v) { _holdPrevious = v; }
    float getDelay() const { return _delay; }
    void setDelay(float v) { _delay = v; }
    float getTrackTime() const { return _trackTime; }
    void setTrackTime(float v) { _trackTime = v; }
    float getTrackEnd() const { return _trackEnd; }
    void setTrackEnd(float v) { _trackEnd = v; }
    float getAnimationStart() const { return _animationStart; }
    void setAnimationStart(float v) { _animationStart = v; }
    float getAnimationEnd() const { return _animationEnd; }
    void setAnimationEnd(float v) { _animationEnd = v; }
    float getAnimationLast() const { return _animationLast; }
    void setAnimationLast(float v) {
        _animationLast = v;
        _nextAnimationLast = v;
    }
    float getAnimationTime();
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float v) { _timeScale = v; }
    float getAlpha() const { return _alpha; }
    void setAlpha(float v) { _alpha = v; }
    float getEventThreshold() const { return _eventThreshold; }
    void setEventThreshold(float v) { _eventThreshold = v; }
    float getAttachmentThreshold() const { return _attachmentThreshold; }
    void setAttachmentThreshold(float v) { _attachmentThreshold = v; }
    float getDrawOrderThreshold() const { return _drawOrderThreshold; }
    void setDrawOrderThreshold(float v) { _drawOrderThreshold = v; }
    TrackEntry *getNext() { return _next; }
    bool isComplete();
    float getMixTime() const { return _mixTime; }
    void setMixTime(float v) { _mixTime = v; }
    float getMixDuration() const { return _mixDuration; }
    void setMixDuration(float v) { _mixDuration = v; }
    MixBlend getMixBlend() const { return _mixBlend; }
    void setMixBlend(MixBlend v) { _mixBlend = v; }
    TrackEntry *getMixingFrom() { return _mixingFrom; }
    TrackEntry *getMixingTo() { return _mixingTo; }
    void resetRotationDirections();
    void setListener(AnimationStateListener listener);
    void setListener(AnimationStateListenerObject *listener);

private:
    friend class EventQueue;
    friend class AnimationState;

    Animation *_animation;
    TrackEntry *_next;
    TrackEntry *_mixingFrom;
    TrackEntry *_mixingTo;
    int _trackIndex;
    bool _loop, _holdPrevious;
    float _eventThreshold, _attachmentThreshold, _drawOrderThreshold;
    float _animationStart, _animationEnd, _animationLast, _nextAnimationLast;
    float _delay, _trackTime, _trackLast, _nextTrackLast, _trackEnd, _timeScale;
    float _alpha, _mixTime, _mixDuration, _interruptAlpha, _totalAlpha;
    MixBlend _mixBlend;
    Vector<int> _timelineMode;
    Vector<TrackEntry *> _timelineHoldMix;
    Vector<float> _timelinesRotation;
    AnimationStateListener _listener;
    AnimationStateListenerObject *_listenerObject;
};

class EventQueueEntry : public SpineObject {
public:
    EventQueueEntry(EventType eventType, TrackEntry *trackEntry, Event *event = nullptr)
        : _type(eventType), _entry(trackEntry), _event(event) {}
    EventType _type;
    TrackEntry *_entry;
    Event *_event;
};

// Notifications collected while the state changes and delivered in order by drain().
class EventQueue : public SpineObject {
public:
    explicit EventQueue(AnimationState &state);
    ~EventQueue() override;
    void start(TrackEntry *entry);
    void interrupt(TrackEntry *entry);
    void end(TrackEntry *entry);
    void dispose(TrackEntry *entry);
    void complete(TrackEntry *entry);
    void event(TrackEntry *entry, Event *event);
    void drain();
    bool isDrainDisabled() const { return _drainDisabled; }
    void setDrainDisabled(bool v) { _drainDisabled = v; }

private:
    AnimationState &_state;
    Vector<EventQueueEntry> _eventQueueEntries;
    bool _drainDisabled;
};

class AnimationState : public SpineObject, public HasRendererObject {
public:
    explicit AnimationState(AnimationStateData *data);
    ~AnimationState() override;

    // Advances every track by delta (scaled by the state's and each entry's time scale).
    void update(float delta);
    // Poses the skeleton with every track; false when no track was applied.
    bool apply(Skeleton &skeleton);
    void clearTracks();
    void clearTrack(size_t trackIndex);
    // Null when the skeleton data has no animation of that name.
    TrackEntry *setAnimation(size_t trackIndex, const String &animationName, bool loop);
    TrackEntry *setAnimation(size_t trackIndex, Animation *animation, bool loop);
    TrackEntry *addAnimation(size_t trackIndex, const String &animationName, bool loop, float delay);
    TrackEntry *addAnimation(size_t trackIndex, Animation *animation, bool loop, float delay);
    TrackEntry *setEmptyAnimation(size_t trackIndex, float mixDuration);
    TrackEntry *addEmptyAnimation(size_t trackIndex, float mixDuration, float delay);
    void setEmptyAnimations(float mixDuration);
    TrackEntry *getCurrent(size_t trackIndex);
    AnimationStateData *getData() { return _data; }
    Vector<TrackEntry *> &getTracks() { return _tracks; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float v) { _timeScale = v; }
    void setListener(AnimationStateListener listener);
    void setListener(AnimationStateListenerObject *listener);
    void disableQueue();
    void enableQueue();

private:
    friend class EventQueue;
    static const int Subsequent = 0, First = 1, Hold = 2, HoldMix = 3;

    AnimationStateData *_data;
    Vector<TrackEntry *> _tracks;
    Vector<Event *> _events;
    EventQueue *_queue;
    Vector<int> _propertyIDs;
    bool _animationsChanged;
    AnimationStateListener _listener;
    AnimationStateListenerObject *_listenerObject;
    float _timeScale;
    Vector<TrackEntry *> _disposed;

    static Animation *getEmptyAnimation();
    static void applyRotateTimeline(RotateTimeline *rotateTimeline, Skeleton &skeleton, float time, float alpha,
                                    MixBlend pose, Vector<float> &timelinesRotation, size_t i, bool firstFrame);
    bool updateMixingFrom(TrackEntry *to, float delta);
    float applyMixingFrom(TrackEntry *to, Skeleton &skeleton, MixBlend currentPose);
    void queueEvents(TrackEntry *entry, float animationTime);
    void setCurrent(size_t index, TrackEntry *current, bool interrupt);
    TrackEntry *expandToIndex(size_t index);
    TrackEntry *newTrackEntry(size_t trackIndex, Animation *animation, bool loop, TrackEntry *last);
    void disposeNext(TrackEntry *entry);
    void animationsChanged();
    void computeHold(TrackEntry *entry);
    bool addPropertyID(int id);
    void notify(EventType type, TrackEntry *entry, Event *event);
    void releaseEntry(TrackEntry *entry);
};

// ---------------------------------------------------------------------------------------------------------------
// Readers

class SkeletonJson : public SpineObject {
public:
    // Reads with an atlas loader over the atlas (owned by the reader).
    explicit SkeletonJson(Atlas *atlas);
    // Reads with the given loader (not owned).
    explicit SkeletonJson(AttachmentLoader *attachmentLoader, bool ownsLoader = false);
    ~SkeletonJson() override;

    SkeletonData *readSkeletonDataFile(const String &path);
    // Null on any fault; getError() then holds one line saying why.
    SkeletonData *readSkeletonData(const char *json);
    void setScale(float scale) { _scale = scale; }
    const String &getError() const { return _error; }

private:
    AttachmentLoader *_attachmentLoader;
    float _scale;
    bool _ownsLoader;
    String _error;
};

class SkeletonBinary : public SpineObject {
public:
    static const int BONE_ROTATE = 0, BONE_TRANSLATE = 1, BONE_SCALE = 2, BONE_SHEAR = 3;
    static const int SLOT_ATTACHMENT = 0, SLOT_COLOR = 1, SLOT_TWO_COLOR = 2;
    static const int PATH_POSITION = 0, PATH_SPACING = 1, PATH_MIX = 2;
    static const int CURVE_LINEAR = 0, CURVE_STEPPED = 1, CURVE_BEZIER = 2;

    explicit SkeletonBinary(Atlas *atlas);
    explicit SkeletonBinary(AttachmentLoader *attachmentLoader, bool ownsLoader = false);
    ~SkeletonBinary() override;

    // Null on any fault; getError() then holds one line saying why. Never reads outside the given bytes.
    SkeletonData *readSkeletonData(const unsigned char *binary, int length);
    SkeletonData *readSkeletonDataFile(const String &path);
    void setScale(float scale) { _scale = scale; }
    const String &getError() const { return _error; }

private:
    AttachmentLoader *_attachmentLoader;
    float _scale;
    bool _ownsLoader;
    String _error;
};

// ---------------------------------------------------------------------------------------------------------------
// Clipping, effects, bounds

class Triangulator : public SpineObject {
public:
    ~Triangulator() override;
    // Ear clipping of a simple polygon (x, y pairs); indices into its vertices, three per triangle.
    Vector<int> &triangulate(Vector<float> &vertices);
    // Merges the triangles into convex polygons (each x, y pairs).
    Vector<Vector<float> *> &decompose(Vector<float> &vertices, Vector<int> &triangles);

private:
    Vector<Vector<float> *> _convexPolygons;
    Vector<Vector<int> *> _convexPolygonsIndices;
    Vector<int> _indices;
    Vector<bool> _isConcaveArray;
    Vector<int> _triangles;

    static bool isConcave(int index, int vertexCount, Vector<float> &vertices, Vector<int> &indices);
    static bool positiveArea(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y);
    static int winding(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y);
    void clearPolygons();
};

class SkeletonClipping : public SpineObject {
public:
    SkeletonClipping();
    // Starts clipping by the attachment (ignored while another clip is active); the number of convex parts.
    size_t clipStart(Slot &slot, ClippingAttachment *clip);
    // Ends clipping when the active clip ends at this slot.
    void clipEnd(Slot &slot);
    void clipEnd();
    // Clips the triangles (indices into vertices, x and y of vertex i at i * stride) with texture coordinates read
    // the same way from uvs. The results are the clipped vertices (x, y pairs), uvs and triangles.
    void clipTriangles(float *vertices, unsigned short *triangles, size_t trianglesLength, float *uvs, size_t stride);
    void clipTriangles(Vector<float> &vertices, Vector<unsigned short> &triangles, Vector<float> &uvs, size_t stride);
    bool isClipping() const { return _clipAttachment != nullptr; }
    Vector<float> &getClippedVertices() { return _clippedVertices; }
    Vector<unsigned short> &getClippedTriangles() { return _clippedTriangles; }
    Vector<float> &getClippedUVs() { return _clippedUVs; }

private:
    Triangulator _triangulator;
    Vector<float> _clippingPolygon;
    Vector<float> _clipOutput;
    Vector<float> _clippedVertices;
    Vector<unsigned short> _clippedTriangles;
    Vector<float> _clippedUVs;
    Vector<float> _scratch;
    ClippingAttachment *_clipAttachment;
    Vector<Vector<float> *> *_clippingPolygons;

    bool clip(float x1, float y1, float x2, float y2, float x3, float y3, Vector<float> *clippingArea,
              Vector<float> *output);
    static void makeClockwise(Vector<float> &polygon);
};

class Interpolation : public SpineObject {
public:
    virtual float apply(float a) = 0;
    virtual float interpolate(float start, float end, float a) { return start + (end - start) * apply(a); }
    ~Interpolation() override {}
};

class PowInterpolation : public Interpolation {
public:
    explicit PowInterpolation(int power) : _power(power) {}
    float apply(float a) override;
    int _power;
};

class PowOutInterpolation : public Interpolation {
public:
    explicit PowOutInterpolation(int power) : _power(power) {}
    float apply(float a) override;
    int _power;
};

// Moves vertex positions while a renderer writes them: begin once per skeleton, transform per vertex, then end.
class VertexEffect : public SpineObject {
public:
    virtual void begin(Skeleton &skeleton) = 0;
    virtual void transform(float &x, float &y) = 0;
    virtual void transform(float &x, float &y, float &u, float &v, Color &light, Color &dark) {
        (void)u; (void)v; (void)light; (void)dark;
        transform(x, y);
    }
    virtual void end() = 0;
};

class JitterVertexEffect : public VertexEffect {
public:
    JitterVertexEffect(float jitterX, float jitterY) : _jitterX(jitterX), _jitterY(jitterY) {}
    void begin(Skeleton &skeleton) override;
    using VertexEffect::transform;
    void transform(float &x, float &y) override;
    void end() override;
    void setJitterX(float v) { _jitterX = v; }
    float getJitterX() const { return _jitterX; }
    void setJitterY(float v) { _jitterY = v; }
    float getJitterY() const { return _jitterY; }

protected:
    float _jitterX, _jitterY;
};

class SwirlVertexEffect : public VertexEffect {
public:
    // The interpolation is not owned.
    SwirlVertexEffect(float radius, Interpolation &interpolation)
        : _centerX(0), _centerY(0), _radius(radius), _angle(0), _worldX(0), _worldY(0),
          _interpolation(interpolation) {}
    void begin(Skeleton &skeleton) override;
    using VertexEffect::transform;
    void transform(float &x, float &y) override;
    void end() override;
    void setCenterX(float v) { _centerX = v; }
    float getCenterX() const { return _centerX; }
    void setCenterY(float v) { _centerY = v; }
    float getCenterY() const { return _centerY; }
    void setRadius(float v) { _radius = v; }
    float getRadius() const { return _radius; }
    // In degrees; kept in radians.
    void setAngle(float degrees) { _angle = degrees * MathUtil::Deg_Rad; }
    float getAngle() const { return _angle; }
    void setWorldX(float v) { _worldX = v; }
    float getWorldX() const { return _worldX; }
    void setWorldY(float v) { _worldY = v; }
    float getWorldY() const { return _worldY; }

protected:
    float _centerX, _centerY, _radius, _angle, _worldX, _worldY;
    Interpolation &_interpolation;
};

class Polygon : public SpineObject {
public:
    Polygon() : _count(0) {}
    Vector<float> _vertices;
    int _count;
};

// The bounding-box attachments a skeleton shows, as world polygons, and their box.
class SkeletonBounds : public SpineObject {
public:
    SkeletonBounds();
    ~SkeletonBounds() override;
    void update(Skeleton &skeleton, bool updateAabb);
    bool aabbcontainsPoint(float x, float y);
    bool aabbintersectsSegment(float x1, float y1, float x2, float y2);
    bool aabbIntersectsSkeleton(SkeletonBounds bounds);
    bool containsPoint(Polygon *polygon, float x, float y);
    BoundingBoxAttachment *containsPoint(float x, float y);
    BoundingBoxAttachment *intersectsSegment(float x1, float y1, float x2, float y2);
    bool intersectsSegment(Polygon *polygon, float x1, float y1, float x2, float y2);
    Polygon *getPolygon(BoundingBoxAttachment *attachment);
    Vector<BoundingBoxAttachment *> &getBoundingBoxes() { return _boundingBoxes; }
    Vector<Polygon *> &getPolygons() { return _polygons; }
    float getMinX() const { return _minX; }
    float getMinY() const { return _minY; }
    float getMaxX() const { return _maxX; }
    float getMaxY() const { return _maxY; }
    float getWidth() const { return _maxX - _minX; }
    float getHeight() const { return _maxY - _minY; }
    SkeletonBounds(const SkeletonBounds &other);
    SkeletonBounds &operator=(const SkeletonBounds &other);

private:
    Vector<Polygon *> _polygonPool;
    Vector<BoundingBoxAttachment *> _boundingBoxes;
    Vector<Polygon *> _polygons;
    float _minX, _minY, _maxX, _maxY;
    void aabbCompute();
};

} // namespace spine
