/*
 * Builds triangle geometry for box, plane, quad, sphere, torus, cylinder, cone and capsule,
 * centred on the origin. Vertices are laid out as grids, row by row, with seam columns and rows
 * repeated so that each copy carries its own UV, and the grid helpers then turn neighbouring
 * vertices into triangles. The round shapes collect their streams in a RoundStreams and end with
 * finish(), which moves them into the result; the cone is a cylinder with a top radius of zero.
 * Indices are absolute positions in the vertex arrays, so a part's first index has to be read
 * before its vertices are added. makeByType() picks a builder and supplies fixed radii and heights
 * where the options carry none.
 */
#include "3d/misc/Primitive.h"

#include <cmath>

#include "base/StartupTables.h"

namespace qz::primitive {

namespace {

// Converts before dividing, because integer division would give 0 for every i below n: 1 of 4
// gives 0.25, and i == n gives exactly 1. A zero n yields 0 / 0, which is NaN, so segment counts
// passed here must be at least 1.
float ratio(uint32_t i, uint32_t n) { return static_cast<float>(i) / static_cast<float>(n); }

void push(std::vector<float> &out, float x, float y) {
    out.push_back(x);
    out.push_back(y);
}

void push(std::vector<float> &out, float x, float y, float z) {
    out.push_back(x);
    out.push_back(y);
    out.push_back(z);
}

void push(std::vector<float> &out, const Vec3 &v) { push(out, v.x, v.y, v.z); }

// The cells of a grid of (columns + 1) x (rows + 1) vertices stored row by row from `base`. Both triangles of a
// cell are the same in either order; the box starts its second triangle at another corner than the others.
void appendGridCells(std::vector<uint32_t> &indices, uint32_t base, uint32_t columns, uint32_t rows, bool boxOrder) {
    for (uint32_t iy = 0; iy < rows; ++iy) {
        for (uint32_t ix = 0; ix < columns; ++ix) {
            // A row holds columns + 1 vertices, one more than its cells, so b is the vertex one
            // row after a. With base 0 and 2 columns, the cell ix = 1, iy = 1 has a = 4 and b = 7,
            // giving the triangles 4, 5, 7 and 5, 8, 7. Zero columns or rows add no indices.
            const uint32_t a = base + iy * (columns + 1) + ix;
            const uint32_t b = a + columns + 1;
            if (boxOrder) {
                indices.insert(indices.end(), {a, a + 1, b, b, a + 1, b + 1});
            } else {
                indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
            }
        }
    }
}

// Cells between consecutive rows of recorded vertex indices, as the cylinder and capsule sides number them.
void appendRowCells(std::vector<uint32_t> &indices, const std::vector<std::vector<uint32_t>> &rows) {
    // Written as iy + 1 < size() because size() - 1 would wrap around for an empty list. Each row
    // must be at least as long as the one before it, since q is read at the positions of p.
    for (size_t iy = 0; iy + 1 < rows.size(); ++iy) {
        const std::vector<uint32_t> &p = rows[iy];
        const std::vector<uint32_t> &q = rows[iy + 1];
        for (size_t ix = 0; ix + 1 < p.size(); ++ix) {
            indices.insert(indices.end(), {p[ix], p[ix + 1], q[ix], p[ix + 1], q[ix + 1], q[ix]});
        }
    }
}

// The streams of a round shape, filled vertex by vertex.
struct RoundStreams {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;

    // This is also the index that the next added vertex will get, so callers read it just before
    // add() to record a vertex or the start of a part.
    uint32_t vertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    // Keeps the streams in step: each call appends 3 position floats, 3 normal floats and 2 UV
    // floats, and vertexCount() relies on this by counting positions alone.
    void add(const Vec3 &position, const Vec3 &normal, float u, float v) {
        push(positions, position);
        push(normals, normal);
        push(uvs, u, v);
    }
    // Moves the arrays out, so it has to be the last use of the streams: after it, vertexCount()
    // no longer tells how many vertices were built. The primitive mode stays unset, which means a
    // triangle list.
    IGeometry finish(float boundingRadius, const Vec3 &minPos, const Vec3 &maxPos) {
        IGeometry g;
        g.positions = std::move(positions);
        g.normals = std::move(normals);
        g.uvs = std::move(uvs);
        g.indices = std::move(indices);
        g.boundingRadius = boundingRadius;
        g.minPos = minPos;
        g.maxPos = maxPos;
        return g;
    }
};

// A band of (columns + 1) x (rows + 1) vertices on a sphere of `radius` raised by yOffset: the polar angle and
// the uv's v of each row given, the azimuth over the full circle starting at -π/2.
template <typename Theta, typename V>
void addSphereRows(RoundStreams &s, uint32_t columns, uint32_t rows, float radius, float yOffset, Theta theta, V v) {
    for (uint32_t iy = 0; iy <= rows; ++iy) {
        const float t = theta(iy);
        for (uint32_t ix = 0; ix <= columns; ++ix) {
            const float phi = static_cast<float>(ix) * TWO_PI / static_cast<float>(columns) - PI / 2.0F;
            // The polar angle t starts at the bottom: t = 0 gives (0, -1, 0), t = π/2 the equator
            // and t = π the top. Since n has unit length, it serves both as the normal and, scaled
            // by radius, as the position; yOffset moves only the position.
            const Vec3 n(std::sin(phi) * std::sin(t), -std::cos(t), std::cos(phi) * std::sin(t));
            s.add(Vec3(n.x * radius, n.y * radius + yOffset, n.z * radius), n, ratio(ix, columns), v(iy));
        }
    }
}

} // namespace

IGeometry makeBox(const std::optional<BoxOptions> &options) {
    const BoxOptions o = options.value_or(BoxOptions{});
    const float hw = o.width.value_or(1.0F) / 2.0F;
    const float hh = o.height.value_or(1.0F) / 2.0F;
    const float hl = o.length.value_or(1.0F) / 2.0F;
    const uint32_t ws = o.widthSegments.value_or(1);
    const uint32_t hs = o.heightSegments.value_or(1);
    const uint32_t ls = o.lengthSegments.value_or(1);

    // The order matters, because the first number of each entry in the faces table selects a face
    // built from these corners. Corners 0 to 3 lie at +Z and 4 to 7 at -Z.
    const Vec3 corners[8] = {
        {-hw, -hh, hl}, {hw, -hh, hl}, {hw, hh, hl},   {-hw, hh, hl},
        {hw, -hh, -hl}, {-hw, -hh, -hl}, {-hw, hh, -hl}, {hw, hh, -hl},
    };
    // Front, right, back, left, bottom, top, each with its (U, V) segment counts.
    const uint32_t faces[6][3] = {{0, ws, hs}, {4, ls, hs}, {1, ws, hs}, {5, ls, hs}, {3, ws, ls}, {2, ws, ls}};

    primitives::BoxFaceVertices grid;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    for (const auto &[face, u, v] : faces) {
        // Taken before buildBoxFace() appends to the grid, so that the face's indices start at its
        // own first vertex. The UV loop and the cells assume (u + 1) * (v + 1) vertices per face,
        // row by row. When the call returns false, the face gets neither UVs nor indices.
        const auto base = static_cast<uint32_t>(grid.positions.size());
        if (!primitives::buildBoxFace(corners, face, u, v, &grid)) continue;
        for (uint32_t iy = 0; iy <= v; ++iy) {
            for (uint32_t ix = 0; ix <= u; ++ix) push(uvs, ratio(ix, u), ratio(iy, v));
        }
        appendGridCells(indices, base, u, v, true);
    }

    IGeometry g;
    std::vector<float> normals;
    std::vector<float> tangents;
    // Flattens the vectors into float arrays, one entry per vertex in grid order, which is also
    // the order of the UVs. Faces share no vertices, as each has its own normal: with one segment
    // everywhere there are 6 * 4 = 24 vertices and 36 indices.
    for (size_t i = 0; i < grid.positions.size(); ++i) {
        push(g.positions, grid.positions[i]);
        push(normals, grid.normals[i]);
        const Vec4 &t = grid.tangents[i];
        tangents.insert(tangents.end(), {t.x, t.y, t.z, t.w});
    }
    g.normals = std::move(normals);
    g.uvs = std::move(uvs);
    g.tangents = std::move(tangents);
    g.indices = std::move(indices);
    // Half the space diagonal, the distance from the centre to a corner: about 0.866 for a 1 x 1 x
    // 1 box.
    g.boundingRadius = std::sqrt(hw * hw + hh * hh + hl * hl);
    g.minPos = Vec3(-hw, -hh, -hl);
    g.maxPos = Vec3(hw, hh, hl);
    return g;
}

IGeometry makePlane(const std::optional<PlaneOptions> &options) {
    const PlaneOptions o = options.value_or(PlaneOptions{});
    const float hw = o.width / 2.0F;
    const float hl = o.length / 2.0F;
    // Three corners span the plane: p00 is the origin of the UVs, p10 the end of the u direction
    // and p01 the end of the v direction. Since v runs from +Z to -Z, the grid's winding faces +Y,
    // in agreement with the normals below.
    const Vec3 p00(-hw, 0.0F, hl);
    const Vec3 p10(hw, 0.0F, hl);
    const Vec3 p01(-hw, 0.0F, -hl);

    IGeometry g;
    std::vector<float> uvs;
    for (uint32_t iy = 0; iy <= o.lengthSegments; ++iy) {
        const float v = ratio(iy, o.lengthSegments);
        for (uint32_t ix = 0; ix <= o.widthSegments; ++ix) {
            const float u = ratio(ix, o.widthSegments);
            auto along = [&](float a00, float a10, float a01) {
                // Equals a00 + u * (a10 - a00) + v * (a01 - a00), one coordinate at a time. On a
                // 10 x 10 plane, u = 0.5 and v = 1 give z = (2.5 + 2.5) + (0 - 5 - 5) = -5, the
                // far edge.
                return (a00 * (1.0F - u) + a10 * u) + (a00 * (1.0F - v) + a01 * v - a00);
            };
            push(g.positions, along(p00.x, p10.x, p01.x), along(p00.y, p10.y, p01.y), along(p00.z, p10.z, p01.z));
            if (o.includeUV) push(uvs, u, v);
        }
    }
    std::vector<uint32_t> indices;
    appendGridCells(indices, 0, o.widthSegments, o.lengthSegments, false);
    g.indices = std::move(indices);
    if (o.includeUV) g.uvs = std::move(uvs);
    if (o.includeNormal) {
        std::vector<float> normals;
        // The same number of vertices as the position loops produce, with both end columns and
        // rows included.
        const size_t count = static_cast<size_t>(o.widthSegments + 1) * (o.lengthSegments + 1);
        for (size_t i = 0; i < count; ++i) push(normals, 0.0F, 1.0F, 0.0F);
        g.normals = std::move(normals);
    }
    g.boundingRadius = std::sqrt(o.width * o.width + o.length * o.length);
    g.minPos = Vec3(-hw, 0.0F, -hl);
    g.maxPos = Vec3(hw, 0.0F, hl);
    return g;
}

IGeometry makeQuad(const std::optional<IGeometryOptions> &options) {
    const IGeometryOptions o = options.value_or(IGeometryOptions{});
    IGeometry g;
    g.positions = {-0.5F, -0.5F, 0.0F, -0.5F, 0.5F, 0.0F, 0.5F, 0.5F, 0.0F, 0.5F, -0.5F, 0.0F};
    // The corners are listed as bottom left, top left, top right, bottom right, so 0, 3, 1 and 3,
    // 2, 1 both run counterclockwise seen from +Z, the side the normals point to.
    g.indices = std::vector<uint32_t>{0, 3, 1, 3, 2, 1};
    if (o.includeNormal) g.normals = std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    if (o.includeUV) g.uvs = std::vector<float>{0, 0, 0, 1, 1, 1, 1, 0};
    g.boundingRadius = std::sqrt(0.5F);
    g.minPos = Vec3(-0.5F, -0.5F, 0.0F);
    g.maxPos = Vec3(0.5F, 0.5F, 0.0F);
    return g;
}

IGeometry makeSphere(float radius, const std::optional<SphereOptions> &options) {
    const uint32_t n = options.value_or(SphereOptions{}).segments;
    RoundStreams s;
    for (uint32_t iy = 0; iy <= n; ++iy) {
        // Rows climb from the bottom pole to the top one. At a pole all n + 1 vertices of the row
        // fall on practically one point but keep different u values, and one triangle of each cell
        // there collapses to no area.
        const float theta = static_cast<float>(iy) * PI / static_cast<float>(n);
        for (uint32_t ix = 0; ix <= n; ++ix) {
            const float phi = 2.0F * static_cast<float>(ix) * PI / static_cast<float>(n) - PI / 2.0F;
            const Vec3 d(std::sin(phi) * std::sin(theta), -std::cos(theta), std::cos(phi) * std::sin(theta));
            s.add(Vec3(d.x * radius, d.y * radius, d.z * radius), d, ratio(ix, n), ratio(iy, n));
        }
    }
    appendGridCells(s.indices, 0, n, n, false);
    return s.finish(radius, Vec3(-radius, -radius, -radius), Vec3(radius, radius, radius));
}

IGeometry makeTorus(float radius, float tube, const std::optional<TorusOptions> &options) {
    const TorusOptions o = options.value_or(TorusOptions{});
    RoundStreams s;
    for (uint32_t i = 0; i <= o.sectionSegments; ++i) {
        const float alpha = ratio(i, o.sectionSegments) * TWO_PI;
        for (uint32_t j = 0; j <= o.sweepSegments; ++j) {
            const float beta = ratio(j, o.sweepSegments) * o.arc;
            // Distance of the vertex from the Y axis. alpha goes around the tube and beta along
            // the sweep, so for radius 0.4 and tube 0.1 it varies from 0.5 on the outside (alpha =
            // 0) to 0.3 on the inside (alpha = π).
            const float ring = radius + tube * std::cos(alpha);
            s.add(Vec3(ring * std::sin(beta), tube * std::sin(alpha), ring * std::cos(beta)),
                  Vec3(std::sin(beta) * std::cos(alpha), std::sin(alpha), std::cos(beta) * std::cos(alpha)),
                  ratio(j, o.sweepSegments), ratio(i, o.sectionSegments));
        }
    }
    appendGridCells(s.indices, 0, o.sweepSegments, o.sectionSegments, false);
    // The bounds are those of the full ring, whatever the arc is, so a partial torus lies within
    // them without filling them.
    const float outer = radius + tube;
    return s.finish(outer, Vec3(-outer, -tube, -outer), Vec3(outer, tube, outer));
}

IGeometry makeCylinder(float radiusTop, float radiusBottom, float height,
                       const std::optional<CylinderOptions> &options) {
    const CylinderOptions o = options.value_or(CylinderOptions{});
    const uint32_t radial = o.radialSegments;
    const uint32_t rows = o.heightSegments;
    const float halfHeight = height / 2.0F;
    // An end with radius 0 gets no cap, and the same conditions guard the cap() calls below. Keep
    // the two in agreement, or the reserved sizes no longer match what is added.
    const uint32_t caps = o.capped ? (radiusTop > 0.0F ? 1 : 0) + (radiusBottom > 0.0F ? 1 : 0) : 0;

    RoundStreams s;
    // A cap takes one centre vertex per segment and radial + 1 rim vertices. With 8 radial
    // segments, 1 row and 2 caps this gives 9 * 2 + 2 * 17 = 52 vertices, and 48 + 48 = 96
    // indices.
    const size_t vertices = static_cast<size_t>(radial + 1) * (rows + 1) + caps * (2 * static_cast<size_t>(radial) + 1);
    s.positions.reserve(3 * vertices);
    s.normals.reserve(3 * vertices);
    s.uvs.reserve(2 * vertices);
    s.indices.reserve(6 * static_cast<size_t>(radial) * rows + 3 * static_cast<size_t>(radial) * caps);

    // Side, bottom row first. The normal's slope uses the square of the radius difference.
    const float d = radiusTop - radiusBottom;
    // Squaring d loses its sign, so it is put back here: a narrower top makes the normals lean
    // upwards, a wider one downwards, and equal radii leave them horizontal.
    const float sign = d > 0.0F ? 1.0F : (d < 0.0F ? -1.0F : 0.0F);
    const float slope = -(d * d / height) * sign;
    std::vector<std::vector<uint32_t>> ring(rows + 1);
    for (uint32_t iy = 0; iy <= rows; ++iy) {
        const float v = ratio(iy, rows);
        const float ringRadius = v * d + radiusBottom;
        for (uint32_t ix = 0; ix <= radial; ++ix) {
            const float u = ratio(ix, radial);
            const float theta = u * o.arc;
            // Has to come before add(), as it records the index that the vertex is about to
            // receive.
            ring[iy].push_back(s.vertexCount());
            s.add(Vec3(ringRadius * std::sin(theta), v * height - halfHeight, ringRadius * std::cos(theta)),
                  Vec3(std::sin(theta), slope, std::cos(theta)).getNormalized(), std::fmod((1.0F - u) * 2.0F, 1.0F),
                  v);
        }
    }
    appendRowCells(s.indices, ring);

    auto cap = [&](bool top) {
        const float r = top ? radiusTop : radiusBottom;
        const float side = top ? 1.0F : -1.0F;
        const uint32_t c0 = s.vertexCount();
        for (uint32_t x = 0; x < radial; ++x) {
            // The centre is repeated for each triangle, and the rim is added anew instead of
            // reusing the side's vertices, because cap normals point straight up or down.
            s.add(Vec3(0.0F, side * halfHeight, 0.0F), Vec3(0.0F, side, 0.0F), 0.5F, 0.5F);
        }
        const uint32_t c1 = s.vertexCount();
        for (uint32_t x = 0; x <= radial; ++x) {
            const float theta = ratio(x, radial) * o.arc;
            // The side factor mirrors u between the caps: at theta = π/2 the top gets u = 0 and
            // the bottom u = 1.
            s.add(Vec3(r * std::sin(theta), side * halfHeight, r * std::cos(theta)), Vec3(0.0F, side, 0.0F),
                  0.5F - 0.5F * std::sin(theta) * side, 0.5F + 0.5F * std::cos(theta));
        }
        for (uint32_t x = 0; x < radial; ++x) {
            const uint32_t centre = c0 + x;
            const uint32_t rim = c1 + x;
            const uint32_t next = rim + 1;
            // theta turns from +Z towards +X, so centre, rim, next is counterclockwise seen from
            // above. The top uses that cycle and the bottom its reverse, which makes both caps
            // face outwards.
            if (top) {
                s.indices.insert(s.indices.end(), {next, centre, rim});
            } else {
                s.indices.insert(s.indices.end(), {centre, next, rim});
            }
        }
    };
    if (o.capped) {
        if (radiusBottom > 0.0F) cap(false);
        if (radiusTop > 0.0F) cap(true);
    }

    const float maxR = radiusBottom > radiusTop ? radiusBottom : radiusTop;
    return s.finish(std::sqrt(maxR * maxR + halfHeight * halfHeight), Vec3(-maxR, -halfHeight, -maxR),
                    Vec3(maxR, halfHeight, maxR));
}

IGeometry makeCone(float radius, float height, const std::optional<ConeOptions> &options) {
    // With a top radius of 0 the cylinder skips the top cap, and the last side row shrinks to the
    // apex, where each column still has its own vertex and normal.
    return makeCylinder(0.0F, radius, height,
                        options ? std::optional<CylinderOptions>(*options) : std::optional<CylinderOptions>());
}

IGeometry makeCapsule(float radiusTop, float radiusBottom, float height, const std::optional<CapsuleOptions> &options) {
    const CapsuleOptions o = options.value_or(CapsuleOptions{});
    const float rt = radiusTop;
    const float rb = radiusBottom;
    const float segments = static_cast<float>(o.heightSegments);
    // The height includes both round ends, so it must exceed rt + rb: the torso height is a
    // divisor below, and a negative share could not be converted to an unsigned segment count.
    const float torsoHeight = height - rt - rb;
    const float bottomProp = rb / height;
    const float torsoProp = torsoHeight / height;
    const float topProp = rt / height;
    // Height segments are shared out by each part's portion of the height, rounded down. Radii of
    // 0.5, height 2 and 32 segments give 8, 16 and 8.
    const auto bottomSegments = static_cast<uint32_t>(std::floor(bottomProp * segments));
    const auto topSegments = static_cast<uint32_t>(std::floor(topProp * segments));
    const auto torsoSegments = static_cast<uint32_t>(std::floor(torsoProp * segments));
    const float halfHeight = height / 2.0F;
    // Heights of the two sphere centres, which are also the ends of the torso: -0.5 and 0.5 for
    // radii of 0.5 and height 2.
    const float torsoOffset = rb - halfHeight;
    const float topOffset = torsoHeight + rb - halfHeight;

    RoundStreams s;
    // The lower hemisphere: the factor 0.5 limits the polar angle to 0 up to π/2, from the bottom
    // pole to the equator.
    addSphereRows(
        s, o.sides, bottomSegments, rb, torsoOffset,
        [&](uint32_t iy) { return (static_cast<float>(iy) * PI / static_cast<float>(bottomSegments)) * 0.5F; },
        [&](uint32_t iy) { return static_cast<float>(iy) / segments; });
    appendGridCells(s.indices, 0, o.sides, bottomSegments, false);

    const float slope = -(rt - rb) / torsoHeight;
    std::vector<std::vector<uint32_t>> ring(torsoSegments + 1);
    for (uint32_t iy = 0; iy <= torsoSegments; ++iy) {
        const float v = ratio(iy, torsoSegments);
        const float ringRadius = (rt - rb) * v + rb;
        for (uint32_t ix = 0; ix <= o.sides; ++ix) {
            const float u = ratio(ix, o.sides);
            // With a full arc of 2π this starts at -π/2, just as addSphereRows() does, so the
            // torso's columns line up with those of the hemispheres.
            const float theta = o.arc * u - o.arc * 0.25F;
            ring[iy].push_back(s.vertexCount());
            s.add(Vec3(ringRadius * std::sin(theta), v * torsoHeight + torsoOffset, ringRadius * std::cos(theta)),
                  Vec3(std::sin(theta), slope, std::cos(theta)).getNormalized(), u, v * torsoProp + bottomProp);
        }
    }
    appendRowCells(s.indices, ring);

    // Read after the torso and before the upper hemisphere, whose cells are numbered from here.
    const uint32_t topBase = s.vertexCount();
    addSphereRows(
        s, o.sides, topSegments, rt, topOffset,
        [&](uint32_t iy) {
            // Continues from π/2 at the equator to π at the top pole. The v values below continue
            // too: with 8 of 32 segments and a portion of 0.25 they run from 0.75 to 1.
            return (static_cast<float>(iy) * PI / static_cast<float>(topSegments)) * 0.5F + PI / 2.0F;
        },
        [&](uint32_t iy) { return static_cast<float>(iy) / segments + 1.0F - topProp; });
    appendGridCells(s.indices, topBase, o.sides, topSegments, false);

    const float maxR = rt < rb ? rb : rt;
    return s.finish(halfHeight, Vec3(-maxR, -halfHeight, -maxR), Vec3(maxR, halfHeight, maxR));
}

IGeometry makeByType(PrimitiveType type, const std::optional<PrimitiveOptions> &options) {
    // The options of the type's own alternative; std::get throws for another one.
    auto given = [&](auto tag) {
        using T = decltype(tag);
        // The tag only conveys the type. Without options the result is empty and the builder uses
        // its defaults; std::get is reached only when options are present.
        return options ? std::optional<T>(std::get<T>(*options)) : std::optional<T>();
    };
    switch (type) {
        case PrimitiveType::BOX: return makeBox(given(BoxOptions{}));
        case PrimitiveType::SPHERE: return makeSphere(0.5F, given(SphereOptions{}));
        case PrimitiveType::CYLINDER: return makeCylinder(0.5F, 0.5F, 2.0F, given(CylinderOptions{}));
        case PrimitiveType::CONE: return makeCone(0.5F, 1.0F, given(ConeOptions{}));
        case PrimitiveType::CAPSULE: return makeCapsule(0.5F, 0.5F, 2.0F, given(CapsuleOptions{}));
        case PrimitiveType::TORUS: return makeTorus(0.4F, 0.1F, given(TorusOptions{}));
        case PrimitiveType::PLANE:
            // A plane with geometry options keeps the default sizes and takes the flags.
            if (options && std::holds_alternative<IGeometryOptions>(*options)) {
                PlaneOptions plane;
                static_cast<IGeometryOptions &>(plane) = std::get<IGeometryOptions>(*options);
                return makePlane(plane);
            }
            return makePlane(given(PlaneOptions{}));
        case PrimitiveType::QUAD: return makeQuad(given(IGeometryOptions{}));
    }
    // Reached only for a type value that matches no case above; the result is then a default box.
    return makeBox();
}

} // namespace qz::primitive
