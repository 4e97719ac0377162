#pragma once

// Clipping against polygons, easing curves, vertex effects and the world bounds of bounding-box attachments.

#include "SpineCore.h"
#include "SpineForward.h"

namespace spine {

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
