/*
 * Cuts triangles to a clipping polygon, moves vertices for jitter and swirl effects, and hit-tests
 * bounding boxes in world space. Clipping runs in a fixed order: clipStart turns the clip
 * attachment into convex clockwise pieces, clipTriangles cuts triangles against these pieces and
 * interpolates their texture coordinates, and clipEnd drops both pieces and results. The pieces
 * belong to the triangulator, and the clipper holds only a pointer to them between start and end.
 * The bounds work separately: update rebuilds one polygon for each active bounding box, and the
 * queries then read those polygons or the box around them.
 */
#include "Clipping.h"
#include "Attachments.h"
#include "Skeleton.h"

#include <cfloat>

namespace spine {

// ---- Triangulator

Triangulator::~Triangulator() { clearPolygons(); }

// The two vectors run in parallel and own their elements, so they are emptied together. References
// handed out by an earlier decompose are dead after this.
void Triangulator::clearPolygons() {
    deleteAll(_convexPolygons);
    deleteAll(_convexPolygonsIndices);
}

// True when the three points turn clockwise with y pointing up, or lie on one line. For (0,0),
// (0,1), (1,0) the sum is 1, so true; swapping the last two points gives -1, so false.
bool Triangulator::positiveArea(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y) {
    return p1x * (p3y - p2y) + p2x * (p1y - p3y) + p3x * (p2y - p1y) >= 0;
}

// Gives the turn direction as a sign that decompose can compare: 1 for clockwise with y up, -1 for
// counterclockwise. Points on one line count as 1.
int Triangulator::winding(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y) {
    float px = p2x - p1x, py = p2y - p1y;
    return p3x * py - p3y * px + px * p1y - p1x * py >= 0 ? 1 : -1;
}

// Expects a clockwise polygon, where a counterclockwise turn at a corner means that the corner
// points inwards. The modulo wraps the neighbours around the ends, and the shift turns a vertex
// number into the offset of its x, since vertices holds x, y pairs.
bool Triangulator::isConcave(int index, int vertexCount, Vector<float> &vertices, Vector<int> &indices) {
    int previous = indices[(vertexCount + index - 1) % vertexCount] << 1;
    int current = indices[index] << 1;
    int next = indices[(index + 1) % vertexCount] << 1;
    return !positiveArea(vertices[previous], vertices[previous + 1], vertices[current], vertices[current + 1],
                         vertices[next], vertices[next + 1]);
}

// Cuts the polygon into triangles by removing one ear at a time. The vertices must be in clockwise
// order, as the concavity tests depend on it. The result holds vertex numbers, three per triangle,
// in a member vector that the next call overwrites; fewer than three vertices give an empty
// result.
Vector<int> &Triangulator::triangulate(Vector<float> &vertices) {
    int vertexCount = static_cast<int>(vertices.size() >> 1);
    Vector<int> &indices = _indices;
    indices.clear();
    for (int i = 0; i < vertexCount; i++) indices.add(i);
    Vector<bool> &isConcaveArray = _isConcaveArray;
    isConcaveArray.clear();
    for (int i = 0; i < vertexCount; ++i) isConcaveArray.add(isConcave(i, vertexCount, vertices, indices));
    Vector<int> &triangles = _triangles;
    triangles.clear();

    while (vertexCount > 3) {
        // The next ear tip.
        int previous = vertexCount - 1, i = 0, next = 1;
        while (true) {
            if (!isConcaveArray[i]) {
                int p1 = indices[previous] << 1, p2 = indices[i] << 1, p3 = indices[next] << 1;
                float p1x = vertices[p1], p1y = vertices[p1 + 1];
                float p2x = vertices[p2], p2y = vertices[p2 + 1];
                float p3x = vertices[p3], p3y = vertices[p3 + 1];
                bool isEar = true;
                // Walks the vertices outside the candidate triangle. Testing the concave ones is
                // enough, because in a simple polygon a convex vertex cannot lie in the ear unless
                // a concave one does too. Points on the triangle's border count as inside and
                // block the ear.
                for (int ii = (next + 1) % vertexCount; ii != previous; ii = (ii + 1) % vertexCount) {
                    if (!isConcaveArray[ii]) continue;
                    int v = indices[ii] << 1;
                    float vx = vertices[v], vy = vertices[v + 1];
                    if (positiveArea(p3x, p3y, p1x, p1y, vx, vy) && positiveArea(p1x, p1y, p2x, p2y, vx, vy) &&
                        positiveArea(p2x, p2y, p3x, p3y, vx, vy)) {
                        isEar = false;
                        break;
                    }
                }
                if (isEar) break;
            }
            // The search has gone once round without finding an ear, as can happen with
            // self-crossing or degenerate outlines. It then settles for the last vertex that is
            // not concave, or vertex 0 if there is none, so each outer pass still removes one
            // vertex and the loop ends.
            if (next == 0) {
                do {
                    if (!isConcaveArray[i]) break;
                    i--;
                } while (i > 0);
                break;
            }
            previous = i;
            i = next;
            next = (next + 1) % vertexCount;
        }

        // Cuts the ear tip.
        triangles.add(indices[(vertexCount + i - 1) % vertexCount]);
        triangles.add(indices[i]);
        triangles.add(indices[(i + 1) % vertexCount]);
        // Both lists shrink together so that position i keeps meaning the same vertex in each.
        indices.removeAt(static_cast<size_t>(i));
        isConcaveArray.removeAt(static_cast<size_t>(i));
        vertexCount--;
        int previousIndex = (vertexCount + i - 1) % vertexCount;
        // Removing the tip changes the angle at its two neighbours only, so just these are tested
        // again. Cutting position 4 of 5 leaves 4 vertices: the previous neighbour is (4 + 4 - 1)
        // % 4 = 3 and the next wraps to 0.
        int nextIndex = i == vertexCount ? 0 : i;
        isConcaveArray[previousIndex] = isConcave(previousIndex, vertexCount, vertices, indices);
        isConcaveArray[nextIndex] = isConcave(nextIndex, vertexCount, vertices, indices);
    }

    if (vertexCount == 3) {
        // The last triangle also starts with its previous vertex, like the ears. A clockwise
        // square gives 3,0,1 and then 3,1,2, which share their first vertex and so can be merged
        // into a fan by decompose.
        triangles.add(indices[2]);
        triangles.add(indices[0]);
        triangles.add(indices[1]);
    }
    return triangles;
}

// Joins the triangles into larger convex polygons, so that clipping has fewer pieces to go
// through. It first grows fans from consecutive triangles with the same first vertex, then
// attaches leftover single triangles along a fan's closing edge. The returned polygons stay owned
// by this object and last until the next decompose or the destructor.
Vector<Vector<float> *> &Triangulator::decompose(Vector<float> &vertices, Vector<int> &triangles) {
    clearPolygons();
    Vector<Vector<float> *> &convexPolygons = _convexPolygons;
    Vector<Vector<int> *> &convexPolygonsIndices = _convexPolygonsIndices;
    Vector<int> *polygonIndices = new (__FILE__, __LINE__) Vector<int>();
    Vector<float> *polygon = new (__FILE__, __LINE__) Vector<float>();
    // Keeps the fan built so far, or drops it when it is empty.
    auto keepPolygon = [&] {
        // The polygon allocated before the loop is still empty when the first triangle arrives, so
        // it is deleted here instead of being stored. Stored ones pass to the member vectors.
        if (polygon->size() > 0) {
            convexPolygons.add(polygon);
            convexPolygonsIndices.add(polygonIndices);
        } else {
            delete polygon;
            delete polygonIndices;
        }
    };

    // Merges consecutive triangles that form a convex fan.
    int fanBaseIndex = -1, lastWinding = 0;
    for (size_t i = 0, n = triangles.size(); i < n; i += 3) {
        int t1 = triangles[i] << 1, t2 = triangles[i + 1] << 1, t3 = triangles[i + 2] << 1;
        float x1 = vertices[t1], y1 = vertices[t1 + 1];
        float x2 = vertices[t2], y2 = vertices[t2 + 1];
        float x3 = vertices[t3], y3 = vertices[t3 + 1];
        bool merged = false;
        if (fanBaseIndex == t1) {
            size_t o = polygon->size() - 4;
            Vector<float> &p = *polygon;
            // The new point keeps the fan convex only if the turn at the old last point and the
            // turn at the first point both match the fan's direction. For the square's 3,0,1 and
            // 3,1,2 both do, giving one polygon 3,0,1,2.
            int winding1 = winding(p[o], p[o + 1], p[o + 2], p[o + 3], x3, y3);
            int winding2 = winding(x3, y3, p[0], p[1], p[2], p[3]);
            if (winding1 == lastWinding && winding2 == lastWinding) {
                polygon->add(x3);
                polygon->add(y3);
                polygonIndices->add(t3);
                merged = true;
            }
        }
        if (!merged) {
            keepPolygon();
            polygon = new (__FILE__, __LINE__) Vector<float>();
            polygon->add(x1);
            polygon->add(y1);
            polygon->add(x2);
            polygon->add(y2);
            polygon->add(x3);
            polygon->add(y3);
            polygonIndices = new (__FILE__, __LINE__) Vector<int>();
            // The index lists hold x offsets, already doubled, not vertex numbers. Only their
            // equality matters in the merge below.
            polygonIndices->add(t1);
            polygonIndices->add(t2);
            polygonIndices->add(t3);
            lastWinding = winding(x1, y1, x2, y2, x3, y3);
            fanBaseIndex = t1;
        }
    }
    keepPolygon();

    // Merges the remaining triangles into the fans found.
    for (size_t i = 0, n = convexPolygons.size(); i < n; ++i) {
        polygonIndices = convexPolygonsIndices[i];
        // This polygon was already absorbed by an earlier one.
        if (polygonIndices->size() == 0) continue;
        int firstIndex = (*polygonIndices)[0];
        int lastIndex = (*polygonIndices)[polygonIndices->size() - 1];
        polygon = convexPolygons[i];
        size_t o = polygon->size() - 4;
        Vector<float> &p = *polygon;
        float prevPrevX = p[o], prevPrevY = p[o + 1];
        float prevX = p[o + 2], prevY = p[o + 3];
        float firstX = p[0], firstY = p[1];
        float secondX = p[2], secondY = p[3];
        int windingValue = winding(prevPrevX, prevPrevY, prevX, prevY, firstX, firstY);
        for (size_t ii = 0; ii < n; ++ii) {
            if (ii == i) continue;
            Vector<int> *otherIndicesP = convexPolygonsIndices[ii];
            Vector<int> &otherIndices = *otherIndicesP;
            // Only polygons that are still a single triangle can be absorbed, because just one
            // point is added for each merge.
            if (otherIndices.size() != 3) continue;
            int otherFirstIndex = otherIndices[0];
            int otherSecondIndex = otherIndices[1];
            int otherLastIndex = otherIndices[2];
            Vector<float> &otherPoly = *convexPolygons[ii];
            float x3 = otherPoly[otherPoly.size() - 2], y3 = otherPoly[otherPoly.size() - 1];
            // The triangle must share the edge between this polygon's first and last vertex; its
            // third vertex then becomes the new last one.
            if (otherFirstIndex != firstIndex || otherSecondIndex != lastIndex) continue;
            int winding1 = winding(prevPrevX, prevPrevY, prevX, prevY, x3, y3);
            int winding2 = winding(x3, y3, firstX, firstY, secondX, secondY);
            if (winding1 == windingValue && winding2 == windingValue) {
                // Emptied in place rather than removed, since both loops rely on positions and on
                // the count n staying fixed. The closing loop deletes the empty ones.
                otherPoly.clear();
                otherIndices.clear();
                polygon->add(x3);
                polygon->add(y3);
                polygonIndices->add(otherLastIndex);
                lastIndex = otherLastIndex;
                prevPrevX = prevX;
                prevPrevY = prevY;
                prevX = x3;
                prevY = y3;
                ii = 0;
            }
        }
    }

    // Drops the polygons emptied by merging.
    for (int i = static_cast<int>(convexPolygons.size()) - 1; i >= 0; --i) {
        if (convexPolygons[i]->size() == 0) {
            delete convexPolygons[i];
            convexPolygons.removeAt(static_cast<size_t>(i));
            delete convexPolygonsIndices[i];
            convexPolygonsIndices.removeAt(static_cast<size_t>(i));
        }
    }
    return convexPolygons;
}

// ---- SkeletonClipping

SkeletonClipping::SkeletonClipping() : _clipAttachment(nullptr), _clippingPolygons(nullptr) {}

// Begins clipping and returns the number of convex pieces. It returns 0 and changes nothing when a
// clip is already active, so clips do not nest, or when clip is null or has fewer than three
// vertices (6 floats).
size_t SkeletonClipping::clipStart(Slot &slot, ClippingAttachment *clip) {
    if (_clipAttachment || !clip) return 0;
    size_t n = clip->getWorldVerticesLength();
    if (n < 6) return 0;
    _clipAttachment = clip;
    _clippingPolygon.setSize(n, 0);
    clip->computeWorldVertices(slot, 0, n, _clippingPolygon, 0, 2);
    // The triangulation and the inside test in clip both depend on clockwise order, so this has to
    // come before decompose.
    makeClockwise(_clippingPolygon);
    _clippingPolygons = &_triangulator.decompose(_clippingPolygon, _triangulator.triangulate(_clippingPolygon));
    for (size_t i = 0; i < _clippingPolygons->size(); ++i) {
        Vector<float> *polygonP = (*_clippingPolygons)[i];
        Vector<float> &polygon = *polygonP;
        makeClockwise(polygon);
        // Repeats the first point at the end, so that clip can read each edge, including the
        // closing one, as two successive points. A square becomes 5 points, or 10 floats.
        polygon.add(polygon[0]);
        polygon.add(polygon[1]);
    }
    return _clippingPolygons->size();
}

// Meant to be called for the slots in turn: the clip ends only at the slot whose data is the
// attachment's end slot, and other slots leave it running.
void SkeletonClipping::clipEnd(Slot &slot) {
    if (_clipAttachment && _clipAttachment->getEndSlot() == &slot.getData()) clipEnd();
}

// Also clears the clipped results, so a caller must use them before ending the clip. A second call
// does nothing.
void SkeletonClipping::clipEnd() {
    if (!_clipAttachment) return;
    _clipAttachment = nullptr;
    _clippingPolygons = nullptr;
    _clippedVertices.clear();
    _clippedUVs.clear();
    _clippedTriangles.clear();
    _clippingPolygon.clear();
}

void SkeletonClipping::clipTriangles(Vector<float> &vertices, Vector<unsigned short> &triangles, Vector<float> &uvs,
                                     size_t stride) {
    clipTriangles(vertices.buffer(), triangles.buffer(), triangles.size(), uvs.buffer(), stride);
}

// Replaces the clipped vertices, texture coordinates and triangles with the result of this call.
// The stride applies to vertices and uvs alike, both indexed by the same offset, while the output
// is packed as plain x, y and u, v pairs. Without an active clip the output is left empty.
void SkeletonClipping::clipTriangles(float *vertices, unsigned short *triangles, size_t trianglesLength, float *uvs,
                                     size_t stride) {
    Vector<float> &clipOutput = _clipOutput;
    Vector<float> &clippedVertices = _clippedVertices;
    Vector<unsigned short> &clippedTriangles = _clippedTriangles;
    Vector<float> &clippedUVs = _clippedUVs;
    clippedVertices.clear();
    clippedUVs.clear();
    clippedTriangles.clear();
    if (!_clippingPolygons) return;
    Vector<Vector<float> *> &polygons = *_clippingPolygons;
    size_t polygonsCount = polygons.size();
    // Number of output vertices written so far, which is the base for the next piece's indices.
    // Indices are 16 bits wide, so one call can address at most 65536 output vertices.
    size_t index = 0;

    for (size_t i = 0; i + 2 < trianglesLength; i += 3) {
        size_t vertexOffset = triangles[i] * stride;
        float x1 = vertices[vertexOffset], y1 = vertices[vertexOffset + 1];
        float u1 = uvs[vertexOffset], v1 = uvs[vertexOffset + 1];
        vertexOffset = triangles[i + 1] * stride;
        float x2 = vertices[vertexOffset], y2 = vertices[vertexOffset + 1];
        float u2 = uvs[vertexOffset], v2 = uvs[vertexOffset + 1];
        vertexOffset = triangles[i + 2] * stride;
        float x3 = vertices[vertexOffset], y3 = vertices[vertexOffset + 1];
        float u3 = uvs[vertexOffset], v3 = uvs[vertexOffset + 1];

        for (size_t p = 0; p < polygonsCount; p++) {
            size_t s = clippedVertices.size();
            if (clip(x1, y1, x2, y2, x3, y3, polygons[p], &clipOutput)) {
                size_t clipOutputLength = clipOutput.size();
                // Clipped away completely by this piece; another piece may still cover part of the
                // triangle.
                if (clipOutputLength == 0) continue;
                // Sets up barycentric weights, so that new corners get texture coordinates blended
                // from the original three. For (0,0), (4,0), (0,4) the divisor is 16, and the
                // point (1,1) gets a = 0.5, b = 0.25 and c = 0.25.
                float d0 = y2 - y3, d1 = x3 - x2, d2 = x1 - x3, d4 = y3 - y1;
                float d = 1 / (d0 * d2 + d1 * (y1 - y3));
                size_t clipOutputCount = clipOutputLength >> 1;
                clippedVertices.setSize(s + clipOutputCount * 2, 0);
                clippedUVs.setSize(s + clipOutputCount * 2, 0);
                for (size_t ii = 0; ii < clipOutputLength; ii += 2) {
                    float x = clipOutput[ii], y = clipOutput[ii + 1];
                    clippedVertices[s] = x;
                    clippedVertices[s + 1] = y;
                    float c0 = x - x3, c1 = y - y3;
                    float a = (d0 * c0 + d1 * c1) * d;
                    float b = (d4 * c0 + d2 * c1) * d;
                    float c = 1 - a - b;
                    clippedUVs[s] = u1 * a + u2 * b + u3 * c;
                    clippedUVs[s + 1] = v1 * a + v2 * b + v3 * c;
                    s += 2;
                }
                s = clippedTriangles.size();
                // A convex polygon of n corners makes a fan of n - 2 triangles around its first
                // corner. Five corners give 0,1,2, then 0,2,3, then 0,3,4, each raised by index.
                clippedTriangles.setSize(s + 3 * (clipOutputCount - 2), 0);
                clipOutputCount--;
                for (size_t ii = 1; ii < clipOutputCount; ii++) {
                    clippedTriangles[s] = static_cast<unsigned short>(index);
                    clippedTriangles[s + 1] = static_cast<unsigned short>(index + ii);
                    clippedTriangles[s + 2] = static_cast<unsigned short>(index + ii + 1);
                    s += 3;
                }
                // The count was lowered by one for the fan loop, so the one is added back here.
                index += clipOutputCount + 1;
            } else {
                clippedVertices.setSize(s + 3 * 2, 0);
                clippedUVs.setSize(s + 3 * 2, 0);
                // Not clipped: the triangle as it is.
                const float corners[6] = {x1, y1, x2, y2, x3, y3}, cornerUVs[6] = {u1, v1, u2, v2, u3, v3};
                for (size_t k = 0; k < 6; ++k) {
                    clippedVertices[s + k] = corners[k];
                    clippedUVs[s + k] = cornerUVs[k];
                }
                s = clippedTriangles.size();
                clippedTriangles.setSize(s + 3, 0);
                clippedTriangles[s] = static_cast<unsigned short>(index);
                clippedTriangles[s + 1] = static_cast<unsigned short>(index + 1);
                clippedTriangles[s + 2] = static_cast<unsigned short>(index + 2);
                index += 3;
                // The triangle lies wholly inside this convex piece, so the remaining pieces are
                // not tried and it is not emitted again.
                break;
            }
        }
    }
}

// Adds where the input segment crosses the clipping edge's line, or the edge's start when the two are parallel.
static void addCrossing(Vector<float> &output, float inputX, float inputY, float inputX2, float inputY2, float edgeX,
                        float edgeY, float edgeX2, float edgeY2) {
    float c0 = inputY2 - inputY, c2 = inputX2 - inputX;
    float s = c0 * (edgeX2 - edgeX) - c2 * (edgeY2 - edgeY);
    if (MathUtil::abs(s) > 0.000001f) {
        // The position is measured along the clipping edge, not along the input segment. For the
        // segment (0,0) to (4,0) and the edge (2,-1) to (2,1), s is -8 and ua is 0.5, giving
        // (2,0).
        float ua = (c2 * (edgeY - inputY) - c0 * (edgeX - inputX)) / s;
        output.add(edgeX + (edgeX2 - edgeX) * ua);
        output.add(edgeY + (edgeY2 - edgeY) * ua);
    } else {
        output.add(edgeX);
        output.add(edgeY);
    }
}

// Cuts the triangle by one clipping edge after another (Sutherland-Hodgman), each pass reading the
// previous pass's result. The clipping area must be convex, clockwise and closed by its repeated
// first point. False means that nothing was cut and the caller should use its own triangle; true
// with an empty output means that nothing remained.
bool SkeletonClipping::clip(float x1, float y1, float x2, float y2, float x3, float y3, Vector<float> *clippingArea,
                            Vector<float> *output) {
    Vector<float> *originalOutput = output;
    bool clipped = false;

    // Chooses the buffers so that the last pass writes into output.
    Vector<float> *input;
    // The buffers swap after each pass but the last. A closed square has 10 floats, 10 % 4 = 2,
    // and its four passes must start by writing to the scratch buffer; a closed triangle has 8,
    // and its three passes start with output.
    if (clippingArea->size() % 4 >= 2) {
        input = output;
        output = &_scratch;
    } else {
        input = &_scratch;
    }
    input->clear();
    input->add(x1);
    input->add(y1);
    input->add(x2);
    input->add(y2);
    input->add(x3);
    input->add(y3);
    // The ring is closed like the clipping area, so the loop below sees the third side too.
    input->add(x1);
    input->add(y1);
    output->clear();

    Vector<float> &clippingVertices = *clippingArea;
    // Offset of the last edge's start: the final four floats are its two points.
    size_t clippingVerticesLast = clippingArea->size() - 4;
    for (size_t i = 0;; i += 2) {
        float edgeX = clippingVertices[i], edgeY = clippingVertices[i + 1];
        float edgeX2 = clippingVertices[i + 2], edgeY2 = clippingVertices[i + 3];
        float deltaX = edgeX - edgeX2, deltaY = edgeY - edgeY2;

        Vector<float> &inputVertices = *input;
        size_t inputVerticesLength = input->size() - 2, outputStart = output->size();
        for (size_t ii = 0; ii < inputVerticesLength; ii += 2) {
            float inputX = inputVertices[ii], inputY = inputVertices[ii + 1];
            float inputX2 = inputVertices[ii + 2], inputY2 = inputVertices[ii + 3];
            // Positive means to the right of the edge, which is the inside of a clockwise polygon.
            // For the edge (0,0) to (0,4) the value is 4 times x. A point exactly on the edge
            // gives 0 and counts as outside.
            bool side2 = deltaX * (inputY2 - edgeY2) - deltaY * (inputX2 - edgeX2) > 0;
            if (deltaX * (inputY - edgeY2) - deltaY * (inputX - edgeX2) > 0) {
                if (side2) {
                    // Both inside.
                    output->add(inputX2);
                    output->add(inputY2);
                    continue;
                }
                // First inside, second outside.
                addCrossing(*output, inputX, inputY, inputX2, inputY2, edgeX, edgeY, edgeX2, edgeY2);
            } else if (side2) {
                // First outside, second inside.
                addCrossing(*output, inputX, inputY, inputX2, inputY2, edgeX, edgeY, edgeX2, edgeY2);
                output->add(inputX2);
                output->add(inputY2);
            }
            // Reached in each case except both points inside, so even a triangle that only touches
            // an edge is reported as clipped.
            clipped = true;
        }

        if (outputStart == output->size()) {
            // Everything outside.
            originalOutput->clear();
            return true;
        }

        // Closes the ring again for the next pass, or for the trimming after the last one.
        output->add((*output)[0]);
        output->add((*output)[1]);

        if (i == clippingVerticesLast) break;
        Vector<float> *temp = output;
        output = input;
        // The buffer just read becomes the next target, and its old points must go first because
        // passes append.
        output->clear();
        input = temp;
    }

    if (originalOutput != output) {
        originalOutput->clear();
        for (size_t i = 0, n = output->size() - 2; i < n; ++i) originalOutput->add((*output)[i]);
    } else {
        // Drops the repeated closing point, so the caller gets each corner once.
        originalOutput->setSize(originalOutput->size() - 2, 0);
    }
    return clipped;
}

// Sums the cross products of successive points, starting with the closing edge. A negative sum
// means clockwise with y up, and the polygon is left alone; otherwise its points are reversed in
// place. The points (0,0), (1,0), (0,1) sum to 1 and are reversed.
void SkeletonClipping::makeClockwise(Vector<float> &polygon) {
    size_t verticeslength = polygon.size();
    float area = polygon[verticeslength - 2] * polygon[1] - polygon[0] * polygon[verticeslength - 1];
    for (size_t i = 0, n = verticeslength - 3; i < n; i += 2) {
        float p1x = polygon[i], p1y = polygon[i + 1], p2x = polygon[i + 2], p2y = polygon[i + 3];
        area += p1x * p2y - p2x * p1y;
    }
    if (area < 0) return;
    // Swaps whole x, y pairs from both ends towards the middle. With an odd number of points the
    // middle one is swapped with itself.
    for (size_t i = 0, lastX = verticeslength - 2, n = verticeslength >> 1; i < n; i += 2) {
        float x = polygon[i], y = polygon[i + 1];
        size_t other = lastX - i;
        polygon[i] = polygon[other];
        polygon[i + 1] = polygon[other + 1];
        polygon[other] = x;
        polygon[other + 1] = y;
    }
}

// ---- Interpolations and vertex effects

float PowInterpolation::apply(float a) {
    if (a <= 0.5f) return MathUtil::pow(a * 2, static_cast<float>(_power)) / 2;
    // The base is negative in this half, and an even power loses that sign, so the divisor
    // restores it. With power 2, 0.75 gives 0.25 / -2 + 1 = 0.875; with power 3 it gives -0.125 /
    // 2 + 1 = 0.9375.
    return MathUtil::pow((a - 1) * 2, static_cast<float>(_power)) / (_power % 2 == 0 ? -2 : 2) + 1;
}

float PowOutInterpolation::apply(float a) {
    // The sign is restored for even powers in the same way: with power 2, 0.25 gives 0.5625 * -1 +
    // 1 = 0.4375.
    return MathUtil::pow(a - 1, static_cast<float>(_power)) * (_power % 2 == 0 ? -1 : 1) + 1;
}

void JitterVertexEffect::begin(Skeleton &) {}

// Draws the two offsets independently and afresh for each call, so the same vertex moves
// differently each time it is passed in.
void JitterVertexEffect::transform(float &x, float &y) {
    x += MathUtil::randomTriangular(-_jitterX, _jitterX);
    y += MathUtil::randomTriangular(-_jitterY, _jitterY);
}

void JitterVertexEffect::end() {}

// Must run before transform, which measures distances from the centre stored here. The centre is
// given relative to the skeleton's position, so it has to be worked out again when the skeleton
// moves.
void SwirlVertexEffect::begin(Skeleton &skeleton) {
    _worldX = skeleton.getX() + _centerX;
    _worldY = skeleton.getY() + _centerY;
}

void SwirlVertexEffect::transform(float &positionX, float &positionY) {
    float x = positionX - _worldX;
    float y = positionY - _worldY;
    float dist = MathUtil::sqrt(x * x + y * y);
    if (dist < _radius) {
        // The share of the angle grows from 0 at the rim to 1 at the centre, so there is no jump
        // where the effect stops: radius 10 and distance 4 give 0.6. A radius of 0 never gets
        // here, as no distance is below it.
        float theta = _interpolation.interpolate(0, _angle, (_radius - dist) / _radius);
        float cos = MathUtil::cos(theta), sin = MathUtil::sin(theta);
        positionX = cos * x - sin * y + _worldX;
        positionY = sin * x + cos * y + _worldY;
    }
}

void SwirlVertexEffect::end() {}

// ---- SkeletonBounds

SkeletonBounds::SkeletonBounds() : _minX(0), _minY(0), _maxX(0), _maxY(0) {}

// Pooled and current polygons are both owned here. The bounding boxes are only pointers to
// attachments and are not deleted.
SkeletonBounds::~SkeletonBounds() {
    deleteAll(_polygonPool);
    deleteAll(_polygons);
}

// Copies the polygons deeply, since each object deletes its own, but shares the attachment
// pointers. The pool is left out because it holds only spare polygons.
SkeletonBounds::SkeletonBounds(const SkeletonBounds &other)
    : SpineObject(), _minX(other._minX), _minY(other._minY), _maxX(other._maxX), _maxY(other._maxY) {
    _boundingBoxes.clearAndAddAll(other._boundingBoxes);
    for (size_t i = 0; i < other._polygons.size(); ++i) {
        Polygon *p = new (__FILE__, __LINE__) Polygon();
        p->_vertices.clearAndAddAll(other._polygons[i]->_vertices);
        p->_count = other._polygons[i]->_count;
        _polygons.add(p);
    }
}

SkeletonBounds &SkeletonBounds::operator=(const SkeletonBounds &other) {
    if (this == &other) return *this;
    // The full copy is made before the old polygons are deleted. Its polygons are then taken over,
    // and its list is cleared so that its destructor does not delete them as well.
    SkeletonBounds copy(other);
    std::swap(_minX, copy._minX);
    std::swap(_minY, copy._minY);
    std::swap(_maxX, copy._maxX);
    std::swap(_maxY, copy._maxY);
    _boundingBoxes.clearAndAddAll(copy._boundingBoxes);
    deleteAll(_polygons);
    _polygons.clearAndAddAll(copy._polygons);
    copy._polygons.clear();
    return *this;
}

// Rebuilds the polygons from the skeleton's current pose, so it must run again after the pose
// changes and before any query. Entry i of the boxes and entry i of the polygons describe the same
// slot, and the queries rely on that pairing.
void SkeletonBounds::update(Skeleton &skeleton, bool updateAabb) {
    Vector<Slot *> &slots = skeleton.getSlots();
    _boundingBoxes.clear();
    // Old polygons go to the pool for reuse, which spares new allocations on repeated updates.
    // Polygon pointers obtained earlier may therefore be refilled with another box's points.
    for (size_t i = 0; i < _polygons.size(); ++i) _polygonPool.add(_polygons[i]);
    _polygons.clear();
    for (size_t i = 0; i < slots.size(); i++) {
        Slot *slot = slots[i];
        if (!slot->getBone().isActive()) continue;
        Attachment *attachment = slot->getAttachment();
        if (!attachment || !attachment->getRTTI().instanceOf(BoundingBoxAttachment::rtti)) continue;
        BoundingBoxAttachment *boundingBox = static_cast<BoundingBoxAttachment *>(attachment);
        _boundingBoxes.add(boundingBox);
        Polygon *polygonP;
        if (_polygonPool.size() > 0) {
            polygonP = _polygonPool[_polygonPool.size() - 1];
            _polygonPool.removeAt(_polygonPool.size() - 1);
        } else {
            polygonP = new (__FILE__, __LINE__) Polygon();
        }
        _polygons.add(polygonP);
        size_t count = boundingBox->getWorldVerticesLength();
        // Counts floats, not vertices: a box with four corners has a count of 8.
        polygonP->_count = static_cast<int>(count);
        polygonP->_vertices.setSize(count, 0);
        boundingBox->computeWorldVertices(*slot, polygonP->_vertices);
    }
    if (updateAabb) {
        aabbCompute();
    } else {
        // An inverted box, with minimum above maximum, makes the box queries answer false for
        // ordinary coordinates when the caller skipped computing it.
        _minX = FLT_MAX;
        _minY = FLT_MAX;
        _maxX = -FLT_MAX;
        _maxY = -FLT_MAX;
    }
}

bool SkeletonBounds::aabbcontainsPoint(float x, float y) {
    return x >= _minX && x <= _maxX && y >= _minY && y <= _maxY;
}

// Rejects segments that lie wholly on or beyond one side, then checks whether the segment's line
// passes through the box by finding where it meets the four sides. A segment entirely inside the
// box therefore counts as intersecting.
bool SkeletonBounds::aabbintersectsSegment(float x1, float y1, float x2, float y2) {
    float minX = _minX, minY = _minY, maxX = _maxX, maxY = _maxY;
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return false;
    // Infinite for a vertical segment, which still works: with a box from 0 to 4 and x = 2, the
    // first two checks give infinities and fail, while the third gives x = 2 and succeeds.
    float m = (y2 - y1) / (x2 - x1);
    float y = m * (minX - x1) + y1;
    if (y > minY && y < maxY) return true;
    y = m * (maxX - x1) + y1;
    if (y > minY && y < maxY) return true;
    float x = (minY - y1) / m + x1;
    if (x > minX && x < maxX) return true;
    x = (maxY - y1) / m + x1;
    if (x > minX && x < maxX) return true;
    return false;
}

bool SkeletonBounds::aabbIntersectsSkeleton(SkeletonBounds bounds) {
    // The comparisons are strict, so boxes that merely share an edge do not intersect.
    return _minX < bounds._maxX && _maxX > bounds._minX && _minY < bounds._maxY && _maxY > bounds._minY;
}

bool SkeletonBounds::containsPoint(Polygon *polygon, float x, float y) {
    if (!polygon) return false;
    Vector<float> &vertices = polygon->_vertices;
    // Uses the smaller of the stated and the stored length, rounded down to whole x, y pairs, so
    // the loop stays within the vector.
    int nn = MathUtil::min(polygon->_count, static_cast<int>(vertices.size())) & ~1;
    if (nn < 2) return false;
    int prevIndex = nn - 2;
    bool inside = false;
    for (int ii = 0; ii < nn; ii += 2) {
        float vertexY = vertices[ii + 1];
        float prevY = vertices[prevIndex + 1];
        // Counts the edges crossed to the left of the point; an odd number means inside. One end
        // is compared strictly and the other not, so a vertex exactly at height y is not counted
        // twice. Horizontal edges never pass, which also keeps the division below from being by
        // zero.
        if ((vertexY < y && prevY >= y) || (prevY < y && vertexY >= y)) {
            float vertexX = vertices[ii];
            if (vertexX + (y - vertexY) / (prevY - vertexY) * (vertices[prevIndex] - vertexX) < x) inside = !inside;
        }
        prevIndex = ii;
    }
    return inside;
}

// Returns the first match in the skeleton's slot order. It tests each polygon without trying the
// enclosing box first, so callers with many polygons can call aabbcontainsPoint beforehand.
BoundingBoxAttachment *SkeletonBounds::containsPoint(float x, float y) {
    for (size_t i = 0; i < _polygons.size(); ++i)
        if (containsPoint(_polygons[i], x, y)) return _boundingBoxes[i];
    return nullptr;
}

BoundingBoxAttachment *SkeletonBounds::intersectsSegment(float x1, float y1, float x2, float y2) {
    for (size_t i = 0; i < _polygons.size(); ++i)
        if (intersectsSegment(_polygons[i], x1, y1, x2, y2)) return _boundingBoxes[i];
    return nullptr;
}

// Looks for a crossing with each polygon edge, so a segment lying entirely inside the polygon
// gives false.
bool SkeletonBounds::intersectsSegment(Polygon *polygon, float x1, float y1, float x2, float y2) {
    if (!polygon) return false;
    Vector<float> &vertices = polygon->_vertices;
    int nn = MathUtil::min(polygon->_count, static_cast<int>(vertices.size())) & ~1;
    if (nn < 2) return false;
    float width12 = x1 - x2, height12 = y1 - y2;
    float det1 = x1 * y2 - y1 * x2;
    // Starting from the last vertex makes the closing edge the first one tested.
    float x3 = vertices[nn - 2], y3 = vertices[nn - 1];
    for (int ii = 0; ii < nn; ii += 2) {
        float x4 = vertices[ii], y4 = vertices[ii + 1];
        float det2 = x3 * y4 - y3 * x4;
        float width34 = x3 - x4, height34 = y3 - y4;
        float det3 = width12 * height34 - height12 * width34;
        // Intersects the two infinite lines, then requires the point to lie within both segments.
        // For (0,2) to (8,2) and the edge (4,0) to (4,4), det3 is 32, x is 4 and y is 2. Parallel
        // lines make det3 zero, and the resulting infinity or NaN fails the range checks.
        float x = (det1 * width34 - width12 * det2) / det3;
        if (((x >= x3 && x <= x4) || (x >= x4 && x <= x3)) && ((x >= x1 && x <= x2) || (x >= x2 && x <= x1))) {
            float y = (det1 * height34 - height12 * det2) / det3;
            if (((y >= y3 && y <= y4) || (y >= y4 && y <= y3)) && ((y >= y1 && y <= y2) || (y >= y2 && y <= y1)))
                return true;
        }
        x3 = x4;
        y3 = y4;
    }
    return false;
}

// Null when the attachment was not found by the last update. The polygon remains owned by this
// object and should not be kept across the next update.
Polygon *SkeletonBounds::getPolygon(BoundingBoxAttachment *attachment) {
    int index = _boundingBoxes.indexOf(attachment);
    return index == -1 ? nullptr : _polygons[index];
}

void SkeletonBounds::aabbCompute() {
    detail::Box box;
    for (size_t i = 0; i < _polygons.size(); ++i) {
        Polygon *polygon = _polygons[i];
        // The count is signed, so a negative one is turned into 0 before the conversion to an
        // unsigned size, where it would become huge.
        box.addPoints(polygon->_vertices.buffer(), polygon->_count > 0 ? static_cast<size_t>(polygon->_count) : 0);
    }
    _minX = box.minX;
    _minY = box.minY;
    _maxX = box.maxX;
    _maxY = box.maxY;
}

} // namespace spine
