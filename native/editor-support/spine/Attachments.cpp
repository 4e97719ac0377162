/*
 * Computes where attachments lie in the world and which part of a texture they show, copies them,
 * and creates them from atlas regions. Kinds with vertices share one routine that moves local
 * points through a single bone, or through several weighted ones, with the slot's deform applied.
 * Region attachments instead cache four corners, so updateOffset() has to run after a change to
 * their placement and before world vertices are computed; meshes likewise need updateUVs() after a
 * change of region. The atlas loader only fills in region data and leaves both of those calls to
 * others.
 */
#include "Attachments.h"
#include "Atlas.h"
#include "Skeleton.h"

namespace spine {

SPINE_RTTI_IMPL_NOPARENT(Attachment)
SPINE_RTTI_IMPL(VertexAttachment, Attachment)
SPINE_RTTI_IMPL(RegionAttachment, Attachment)
SPINE_RTTI_IMPL(MeshAttachment, VertexAttachment)
SPINE_RTTI_IMPL(BoundingBoxAttachment, VertexAttachment)
SPINE_RTTI_IMPL(ClippingAttachment, VertexAttachment)
SPINE_RTTI_IMPL(PathAttachment, VertexAttachment)
SPINE_RTTI_IMPL(PointAttachment, Attachment)
SPINE_RTTI_IMPL_NOPARENT(AttachmentLoader)
SPINE_RTTI_IMPL(AtlasAttachmentLoader, AttachmentLoader)

Attachment::Attachment(const String &name) : _name(name), _refCount(0) {}
Attachment::~Attachment() = default;

// ---- VertexAttachment

VertexAttachment::VertexAttachment(const String &name)
    : Attachment(name), _worldVerticesLength(0), _deformAttachment(this), _id(getNextID()) {}

VertexAttachment::~VertexAttachment() = default;

// Leaves the low 11 bits of every id at zero: the ids run 0, 2048, 4096 and so on. After 65536
// attachments the sequence starts over, so ids are unique only within that many. Copies draw a new
// id too, since they go through the constructor.
int VertexAttachment::getNextID() {
    static int nextID = 0;
    return (nextID++ & 65535) << 11;
}

void VertexAttachment::computeWorldVertices(Slot &slot, float *worldVertices) {
    computeWorldVertices(slot, 0, _worldVerticesLength, worldVertices, 0);
}

// Unlike the region version, this does not grow the vector. The caller sizes it for the whole
// attachment first, and the same holds for the overload below.
void VertexAttachment::computeWorldVertices(Slot &slot, Vector<float> &worldVertices) {
    computeWorldVertices(slot, 0, _worldVerticesLength, worldVertices.buffer(), 0);
}

void VertexAttachment::computeWorldVertices(Slot &slot, size_t start, size_t count, Vector<float> &worldVertices,
                                            size_t offset, size_t stride) {
    computeWorldVertices(slot, start, count, worldVertices.buffer(), offset, stride);
}

// Points in a bone's space (x, y pairs) put in the world: (a x + b y + worldX, c x + d y + worldY), `stride`
// floats from one point's x to the next one's. Packed points go two a vector, each lane taking the products and
// sums of the loop that writes the others.
[[gnu::always_inline]] inline static void boneToWorld(const Bone &bone, const float *local, size_t points, float *world,
                                                     size_t stride) {
    const float x = bone.getWorldX(), y = bone.getWorldY();
    const float a = bone.getA(), b = bone.getB(), c = bone.getC(), d = bone.getD();
    size_t point = 0;
    // Works only on packed output, where two points are four neighbouring floats. An odd last
    // point, or any other stride, is left to the loop below.
    if (stride == 2) {
        using detail::Floats4;
        const Floats4 ac = {a, c, a, c}, bd = {b, d, b, d}, xy = {x, y, x, y};
        for (; point + 2 <= points; point += 2) {
            const Floats4 two = detail::loadFloats4(local + point * 2);
            // From x0, y0, x1, y1 these make x0, x0, x1, x1 and y0, y0, y1, y1, so that lanes 0
            // and 2 compute world x with a and b, and lanes 1 and 3 compute world y with c and d.
            // With a = d = 2, b = c = 0 and the bone at (10, 20), the point (1, 3) lands on (12,
            // 26).
            const Floats4 localX = __builtin_shufflevector(two, two, 0, 0, 2, 2);
            const Floats4 localY = __builtin_shufflevector(two, two, 1, 1, 3, 3);
            detail::storeFloats4(world + point * 2, localX * ac + localY * bd + xy);
        }
    }
    for (; point < points; ++point) {
        const float localX = local[point * 2], localY = local[point * 2 + 1];
        world[point * stride] = localX * a + localY * b + x;
        world[point * stride + 1] = localX * c + localY * d + y;
    }
}

// The world positions of weighted vertices from `w` = offset to count, every stride floats: for each, the sum of
// its local positions (moved by the deform's offsets when Deformed) through each weighting bone, times the weight.
// v indexes the vertex's bone count in `bones`, skip the weighted entries before it.
template <bool Deformed>
static void weightedWorldVertices(Vector<Bone *> &skeletonBones, Vector<size_t> &bones, Vector<float> &vertices,
                                  const float *deform, size_t v, size_t skip, size_t count, float *worldVertices,
                                  size_t offset, size_t stride) {
    // Here count is an end index in the output, not a number of vertices. Each weighted entry
    // takes three floats in vertices (x, y, weight) but only two in deform, hence the two separate
    // cursors b and f.
    for (size_t w = offset, b = skip * 3, f = skip << 1; w < count; w += stride) {
        float wx = 0, wy = 0;
        // The bones list holds, for each vertex, a count followed by that many bone indices. In
        // {2, 0, 3, 1, 4} the first vertex hangs on bones 0 and 3, the second on bone 4. Once v
        // has stepped past the count, n becomes the index where this vertex's bones end: 2 turns
        // into 3, and the next vertex starts there.
        size_t n = bones[v++];
        n += v;
        for (; v < n; v++, b += 3, f += 2) {
            Bone &bone = *skeletonBones[bones[v]];
            float vx = vertices[b], vy = vertices[b + 1], weight = vertices[b + 2];
            // Decided at compile time, so the version without deform never touches the null
            // pointer it is given.
            if constexpr (Deformed) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            // Weights are used as stored and are not normalised, so a vertex keeps its proper
            // place only if its weights add up to 1.
            wx += (vx * bone.getA() + vy * bone.getB() + bone.getWorldX()) * weight;
            wy += (vx * bone.getC() + vy * bone.getD() + bone.getWorldY()) * weight;
        }
        worldVertices[w] = wx;
        worldVertices[w + 1] = wy;
    }
}

// The start and count arguments are in floats of local data, two per vertex, while offset and
// stride describe the output. The caller provides room for every vertex written.
void VertexAttachment::computeWorldVertices(Slot &slot, size_t start, size_t count, float *worldVertices,
                                            size_t offset, size_t stride) {
    // Turns count into the output index at which to stop. A count of 8, an offset of 2 and a
    // stride of 5 give 2 + 4 * 5 = 22, with vertices written at 2, 7, 12 and 17.
    count = offset + (count >> 1) * stride;
    Skeleton &skeleton = slot.getBone().getSkeleton();
    Vector<float> *deformArray = &slot.getDeform();
    Vector<float> *vertices = &_vertices;
    Vector<size_t> &bones = _bones;
    if (bones.size() == 0) {
        // Without weights the deform holds complete positions and replaces the vertices. With
        // weights it holds offsets that are added to them, as further below.
        if (deformArray->size() > 0) vertices = deformArray;
        // The condition keeps an empty range away from the division, which turns the end index
        // back into a number of points.
        if (count > offset)
            boneToWorld(slot.getBone(), vertices->buffer() + start, (count - offset) / stride, worldVertices + offset,
                        stride);
        return;
    }

    // Vertices take up varying space in the bones list, so the first start / 2 of them have to be
    // walked over one by one. With the list {2, 0, 3, 1, 4} and a start of 2, v ends at 3 and skip
    // at 2, the two weighted entries passed over.
    size_t v = 0, skip = 0;
    for (size_t i = 0; i < start; i += 2) {
        size_t n = bones[v];
        v += n + 1;
        skip += n;
    }
    // Tests for a deform once here rather than for every weight inside the loop.
    if (deformArray->size() == 0)
        weightedWorldVertices<false>(skeleton.getBones(), bones, _vertices, nullptr, v, skip, count, worldVertices,
                                     offset, stride);
    else
        weightedWorldVertices<true>(skeleton.getBones(), bones, _vertices, deformArray->buffer(), v, skip, count,
                                    worldVertices, offset, stride);
}

// The name and id are not copied, as the constructor has set them. The deform attachment is: a
// copy refers to the one its source refers to, no longer to itself.
void VertexAttachment::copyTo(VertexAttachment *other) {
    other->_bones.clearAndAddAll(_bones);
    other->_vertices.clearAndAddAll(_vertices);
    other->_worldVerticesLength = _worldVerticesLength;
    other->_deformAttachment = _deformAttachment;
}

// ---- RegionAttachment

RegionAttachment::RegionAttachment(const String &name)
    : Attachment(name), _x(0), _y(0), _rotation(0), _scaleX(1), _scaleY(1), _width(0), _height(0),
      _color(1, 1, 1, 1) {
    // Four corners with an x and a y each, zero until updateOffset() and setUVs() fill them.
    _vertexOffset.setSize(8, 0);
    _uvs.setSize(8, 0);
}

RegionAttachment::~RegionAttachment() = default;

// Caches the four corners in the bone's space, so it must run again after any change to position,
// rotation, scale, size or region. The original sizes must not be zero, as they are divisors. For
// a width of 100 over an original of 50 the scale is 2; with offsetX 5 and a region width of 40,
// the corners span from -50 + 10 = -40 to -40 + 80 = 40.
void RegionAttachment::updateOffset() {
    float regionScaleX = _width / _region.originalWidth * _scaleX;
    float regionScaleY = _height / _region.originalHeight * _scaleY;
    float localX = -_width / 2 * _scaleX + _region.offsetX * regionScaleX;
    float localY = -_height / 2 * _scaleY + _region.offsetY * regionScaleY;
    float localX2 = localX + _region.width * regionScaleX;
    float localY2 = localY + _region.height * regionScaleY;
    float cos = MathUtil::cosDeg(_rotation);
    float sin = MathUtil::sinDeg(_rotation);
    // The position is added to the cosine products only. Each corner sum below uses exactly one of
    // those, so the position enters once.
    float localXCos = localX * cos + _x;
    float localXSin = localX * sin;
    float localYCos = localY * cos + _y;
    float localYSin = localY * sin;
    float localX2Cos = localX2 * cos + _x;
    float localX2Sin = localX2 * sin;
    float localY2Cos = localY2 * cos + _y;
    float localY2Sin = localY2 * sin;
    // Corner order is (localX, localY), (localX, localY2), (localX2, localY2), (localX2, localY).
    // setUVs() lists its coordinates in the same order, and the two must stay in step.
    _vertexOffset[0] = localXCos - localYSin;
    _vertexOffset[1] = localYCos + localXSin;
    _vertexOffset[2] = localXCos - localY2Sin;
    _vertexOffset[3] = localY2Cos + localXSin;
    _vertexOffset[4] = localX2Cos - localY2Sin;
    _vertexOffset[5] = localY2Cos + localX2Sin;
    _vertexOffset[6] = localX2Cos - localYSin;
    _vertexOffset[7] = localYCos + localX2Sin;
}

void RegionAttachment::setUVs(float u, float v, float u2, float v2, bool rotate) {
    // The corners' texture coordinates in corner order; a rotated region gives each corner the previous one's.
    const float corners[8] = {u, v2, u, v, u2, v, u2, v2};
    // Adding 6 modulo 8 steps back by one corner, which is two floats. When rotated, the first
    // corner thus reads corners[6] and corners[7], that is u2 and v2, and the second reads u and
    // v2.
    const size_t shift = rotate ? 6 : 0;
    for (size_t i = 0; i < 8; ++i) _uvs[i] = corners[(i + shift) % 8];
}

void RegionAttachment::computeWorldVertices(Bone &bone, Vector<float> &worldVertices, size_t offset, size_t stride) {
    // The y of the fourth corner sits at offset + 3 * stride + 1, so the vector needs one element
    // more than that: 8 for offset 0 and stride 2, 17 for stride 5. A larger vector is left alone.
    if (worldVertices.size() < offset + 3 * stride + 2) worldVertices.setSize(offset + 3 * stride + 2, 0);
    computeWorldVertices(bone, worldVertices.buffer(), offset, stride);
}

void RegionAttachment::computeWorldVertices(Bone &bone, float *worldVertices, size_t offset, size_t stride) {
    boneToWorld(bone, _vertexOffset.buffer(), 4, worldVertices + offset, stride);
}

// Copies the cached corners and texture coordinates too, so the copy can be drawn without calling
// updateOffset() or setUVs(). It starts with a reference count of 0, and the renderer object is
// shared.
Attachment *RegionAttachment::copy() {
    RegionAttachment *copy = new (__FILE__, __LINE__) RegionAttachment(getName());
    copy->setRendererObject(getRendererObject());
    copy->_region = _region;
    copy->_path = _path;
    copy->_x = _x;
    copy->_y = _y;
    copy->_scaleX = _scaleX;
    copy->_scaleY = _scaleY;
    copy->_rotation = _rotation;
    copy->_width = _width;
    copy->_height = _height;
    copy->_uvs.clearAndAddAll(_uvs);
    copy->_vertexOffset.clearAndAddAll(_vertexOffset);
    copy->_color.set(_color);
    return copy;
}

// ---- MeshAttachment

MeshAttachment::MeshAttachment(const String &name)
    : VertexAttachment(name), _parentMesh(nullptr), _width(0), _height(0), _color(1, 1, 1, 1), _hullLength(0) {}

MeshAttachment::~MeshAttachment() = default;

// Maps _regionUVs, which run from 0 to 1 over the original untrimmed image, to the texture page.
// Every case first recovers the page size in pixels from the region's size and its share of the
// page, then moves the origin out by the trimmed margin. It reads both the region and _regionUVs,
// so call it after either one changes.
void MeshAttachment::updateUVs() {
    if (_uvs.size() != _regionUVs.size()) _uvs.setSize(_regionUVs.size(), 0);
    size_t n = _regionUVs.size();
    float u = _region.u, v = _region.v;
    float width = 0, height = 0;
    float du = _region.u2 - _region.u, dv = _region.v2 - _region.v;
    switch (_region.degrees) {
    // The image lies on its side, so the region's height is measured along u and its width along
    // v. The image's y then gives u, and its x gives v running backwards.
    case 90: {
        float textureWidth = _region.height / du;
        float textureHeight = _region.width / dv;
        u -= (_region.originalHeight - _region.offsetY - _region.height) / textureWidth;
        v -= (_region.originalWidth - _region.offsetX - _region.width) / textureHeight;
        width = _region.originalHeight / textureWidth;
        height = _region.originalWidth / textureHeight;
        for (size_t i = 0; i < n; i += 2) {
            _uvs[i] = u + _regionUVs[i + 1] * width;
            _uvs[i + 1] = v + (1 - _regionUVs[i]) * height;
        }
        return;
    }
    // Upside down: the axes stay the same but both run backwards, and the margins come from the
    // opposite sides.
    case 180: {
        float textureWidth = _region.width / du;
        float textureHeight = _region.height / dv;
        u -= (_region.originalWidth - _region.offsetX - _region.width) / textureWidth;
        v -= _region.offsetY / textureHeight;
        width = _region.originalWidth / textureWidth;
        height = _region.originalHeight / textureHeight;
        for (size_t i = 0; i < n; i += 2) {
            _uvs[i] = u + (1 - _regionUVs[i]) * width;
            _uvs[i + 1] = v + (1 - _regionUVs[i + 1]) * height;
        }
        return;
    }
    // The opposite quarter turn to 90: the image's y gives u backwards and its x gives v forwards.
    case 270: {
        float textureWidth = _region.height / du;
        float textureHeight = _region.width / dv;
        u -= _region.offsetY / textureWidth;
        v -= _region.offsetX / textureHeight;
        width = _region.originalHeight / textureWidth;
        height = _region.originalWidth / textureHeight;
        for (size_t i = 0; i < n; i += 2) {
            _uvs[i] = u + (1 - _regionUVs[i + 1]) * width;
            _uvs[i + 1] = v + _regionUVs[i] * height;
        }
        return;
    }
    default: {
        // Without a usable size the page size cannot be worked out, as that would divide by zero.
        // The coordinates are then simply spread over the region, ignoring any trimming.
        if (du == 0 || dv == 0 || _region.width == 0 || _region.height == 0) {
            width = du;
            height = dv;
        } else {
            float textureWidth = _region.width / du;
            float textureHeight = _region.height / dv;
            // With u = 0.25, u2 = 0.75 and a region width of 50 the page is 100 wide. An original
            // width of 60 with offsetX 5 moves u to 0.20 and makes the width 0.6, so the image
            // runs from 0.20 to 0.80.
            u -= _region.offsetX / textureWidth;
            // offsetY is the margin on the high-v side. The margin on the side where v starts is
            // what remains of the original height.
            v -= (_region.originalHeight - _region.offsetY - _region.height) / textureHeight;
            width = _region.originalWidth / textureWidth;
            height = _region.originalHeight / textureHeight;
        }
        for (size_t i = 0; i < n; i += 2) {
            _uvs[i] = u + _regionUVs[i] * width;
            _uvs[i + 1] = v + _regionUVs[i + 1] * height;
        }
    }
    }
}

// Copies the parent's geometry rather than sharing it, so later changes to the parent do not show
// up here. The deform attachment and _uvs are left alone; call updateUVs() afterwards. Null only
// drops the link, and the geometry stays.
void MeshAttachment::setParentMesh(MeshAttachment *inValue) {
    _parentMesh = inValue;
    if (inValue) {
        _bones.clearAndAddAll(inValue->_bones);
        _vertices.clearAndAddAll(inValue->_vertices);
        _worldVerticesLength = inValue->_worldVerticesLength;
        inValue->copyGeometryTo(*this);
    }
}

// The shape alone, without bones and vertices, which both callers copy separately.
void MeshAttachment::copyGeometryTo(MeshAttachment &copy) {
    copy._regionUVs.clearAndAddAll(_regionUVs);
    copy._triangles.clearAndAddAll(_triangles);
    copy._hullLength = _hullLength;
    copy._edges.clearAndAddAll(_edges);
    copy._width = _width;
    copy._height = _height;
}

// The part in which linked meshes may differ from their parent: texture region, path and colour.
void MeshAttachment::copyRegionTo(MeshAttachment &copy) {
    copy.setRendererObject(getRendererObject());
    copy._region = _region;
    copy._path = _path;
    copy._color.set(_color);
}

Attachment *MeshAttachment::copy() {
    // A linked mesh is copied as another link to the same parent; other meshes get a full copy of
    // their own.
    if (_parentMesh) return newLinkedMesh();
    MeshAttachment *copy = new (__FILE__, __LINE__) MeshAttachment(getName());
    copyRegionTo(*copy);
    copyTo(copy);
    copyGeometryTo(*copy);
    // The region is the same, so the finished coordinates can be copied instead of worked out
    // again.
    copy->_uvs.clearAndAddAll(_uvs);
    return copy;
}

MeshAttachment *MeshAttachment::newLinkedMesh() {
    MeshAttachment *copy = new (__FILE__, __LINE__) MeshAttachment(getName());
    copyRegionTo(*copy);
    copy->_deformAttachment = _deformAttachment;
    // Links to this mesh's own parent if there is one, so linking from a linked mesh does not
    // build a chain.
    copy->setParentMesh(_parentMesh ? _parentMesh : this);
    // Has to be last: it needs the region from copyRegionTo() and the _regionUVs that
    // setParentMesh() brought in.
    copy->updateUVs();
    return copy;
}

// ---- The other kinds

BoundingBoxAttachment::BoundingBoxAttachment(const String &name) : VertexAttachment(name), _color(0, 0, 0, 0) {}

Attachment *BoundingBoxAttachment::copy() {
    BoundingBoxAttachment *copy = new (__FILE__, __LINE__) BoundingBoxAttachment(getName());
    copyTo(copy);
    copy->_color.set(_color);
    return copy;
}

ClippingAttachment::ClippingAttachment(const String &name)
    : VertexAttachment(name), _endSlot(nullptr), _color(0.2275f, 0.2275f, 0.8078f, 1) {}

Attachment *ClippingAttachment::copy() {
    ClippingAttachment *copy = new (__FILE__, __LINE__) ClippingAttachment(getName());
    copyTo(copy);
    // The copy ends clipping at the very same slot data, as only the pointer is taken over.
    copy->_endSlot = _endSlot;
    copy->_color.set(_color);
    return copy;
}

PathAttachment::PathAttachment(const String &name)
    : VertexAttachment(name), _closed(false), _constantSpeed(false), _color(1, 0.5f, 0, 1) {}

Attachment *PathAttachment::copy() {
    PathAttachment *copy = new (__FILE__, __LINE__) PathAttachment(getName());
    copyTo(copy);
    // The lengths are stored data that belongs with the vertices copied above, so both must come
    // from the same source.
    copy->_lengths.clearAndAddAll(_lengths);
    copy->_closed = _closed;
    copy->_constantSpeed = _constantSpeed;
    copy->_color.set(_color);
    return copy;
}

PointAttachment::PointAttachment(const String &name)
    : Attachment(name), _x(0), _y(0), _rotation(0), _color(0.38f, 0.94f, 0, 1) {}

void PointAttachment::computeWorldPosition(Bone &bone, float &ox, float &oy) {
    bone.localToWorld(_x, _y, ox, oy);
}

float PointAttachment::computeWorldRotation(Bone &bone) {
    float cos = MathUtil::cosDeg(_rotation);
    float sin = MathUtil::sinDeg(_rotation);
    // Sends the direction of the rotation through the bone's matrix. The bone's position is left
    // out because a direction has none. With a rotation of 0 and a bone whose a is 0 and c is 1,
    // this gives atan2(1, 0), so 90 degrees.
    float ix = cos * bone.getA() + sin * bone.getB();
    float iy = cos * bone.getC() + sin * bone.getD();
    return MathUtil::atan2(iy, ix) * MathUtil::Rad_Deg;
}

Attachment *PointAttachment::copy() {
    PointAttachment *copy = new (__FILE__, __LINE__) PointAttachment(getName());
    copy->_x = _x;
    copy->_y = _y;
    copy->_rotation = _rotation;
    copy->_color.set(_color);
    return copy;
}

// ---- Loaders

AttachmentLoader::AttachmentLoader() = default;
AttachmentLoader::~AttachmentLoader() = default;

AtlasAttachmentLoader::AtlasAttachmentLoader(Atlas *atlas) : _atlas(atlas) {}

AtlasRegion *AtlasAttachmentLoader::findRegion(const String &name) {
    // Without an atlas every lookup comes back null, and the region and mesh methods below then
    // return null as well.
    return _atlas ? _atlas->findRegion(name) : nullptr;
}

// A new attachment backed by the atlas region: the region as its renderer object, and the part of the original
// image the region kept. Null without a region.
template <typename A>
static A *newOnRegion(AtlasRegion *region, const String &name) {
    if (!region) return nullptr;
    A *attachment = new (__FILE__, __LINE__) A(name);
    // The attachment keeps a bare pointer to a region that the atlas owns, so the atlas must stay
    // alive as long as the attachment uses it.
    attachment->setRendererObject(region);
    attachment->setRegionOffsetX(region->offsetX);
    attachment->setRegionOffsetY(region->offsetY);
    attachment->setRegionWidth(static_cast<float>(region->width));
    attachment->setRegionHeight(static_cast<float>(region->height));
    attachment->setRegionOriginalWidth(static_cast<float>(region->originalWidth));
    attachment->setRegionOriginalHeight(static_cast<float>(region->originalHeight));
    return attachment;
}

// The region is looked up by path, while name only labels the attachment. The corners are not
// computed here: updateOffset() is to be called once size and placement are set.
RegionAttachment *AtlasAttachmentLoader::newRegionAttachment(Skin &, const String &name, const String &path) {
    AtlasRegion *region = findRegion(path);
    RegionAttachment *attachment = newOnRegion<RegionAttachment>(region, name);
    if (attachment) attachment->setUVs(region->u, region->v, region->u2, region->v2, region->rotate);
    return attachment;
}

MeshAttachment *AtlasAttachmentLoader::newMeshAttachment(Skin &, const String &name, const String &path) {
    AtlasRegion *region = findRegion(path);
    MeshAttachment *attachment = newOnRegion<MeshAttachment>(region, name);
    if (!attachment) return nullptr;
    // Only stores the rectangle and the turn. The mesh has no _regionUVs at this point, so
    // updateUVs() has to wait until those are loaded.
    attachment->setRegionU(region->u);
    attachment->setRegionV(region->v);
    attachment->setRegionU2(region->u2);
    attachment->setRegionV2(region->v2);
    attachment->setRegionRotate(region->rotate);
    attachment->setRegionDegrees(region->degrees);
    return attachment;
}

// This kind and the three below show no texture, so they need no region and are created even when
// there is no atlas.
BoundingBoxAttachment *AtlasAttachmentLoader::newBoundingBoxAttachment(Skin &, const String &name) {
    return new (__FILE__, __LINE__) BoundingBoxAttachment(name);
}

PathAttachment *AtlasAttachmentLoader::newPathAttachment(Skin &, const String &name) {
    return new (__FILE__, __LINE__) PathAttachment(name);
}

PointAttachment *AtlasAttachmentLoader::newPointAttachment(Skin &, const String &name) {
    return new (__FILE__, __LINE__) PointAttachment(name);
}

ClippingAttachment *AtlasAttachmentLoader::newClippingAttachment(Skin &, const String &name) {
    return new (__FILE__, __LINE__) ClippingAttachment(name);
}

// Nothing is left to do for atlas attachments, as the methods above have already set the region
// data.
void AtlasAttachmentLoader::configureAttachment(Attachment *) {}

} // namespace spine
