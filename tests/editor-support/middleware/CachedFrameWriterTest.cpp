// Baked frames written into a mesh buffer: vertices narrowed to the written format, moved into the node's world,
// recoloured run by run; indices rebased on where their segment's vertices landed; short records dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor-support/middleware/CachedFrameWriter.h"
#include "math/Mat4.h"

namespace qz::middleware {
namespace {

constexpr std::size_t kBakedFloats = 7; // x y z u v light dark, as the caches bake them

// A frame of two segments: two vertices (indices 0 1 1) and one vertex (indices 0 0 0); vertex n sits at
// (n, 10 n) with texture coordinate (0.1 n, 0.2 n). The first colour run covers the first vertex only.
struct TwoSegmentFrame {
    FrameRecord frame;
    TwoSegmentFrame() {
        for (int n = 0; n < 3; ++n) {
            const float vertex[kBakedFloats] = {static_cast<float>(n), 10.0F * n, 0, 0.1F * n, 0.2F * n, 0, 0};
            frame.vb.writeBytes(vertex, sizeof(vertex));
        }
        const uint16_t indices[] = {0, 1, 1, 0, 0, 0};
        frame.ib.writeBytes(indices, sizeof(indices));
        frame.segments.push_back(std::make_unique<SegmentRecord>(SegmentRecord{3, 2 * kBakedFloats, 0, nullptr}));
        frame.segments.push_back(std::make_unique<SegmentRecord>(SegmentRecord{3, 1 * kBakedFloats, 0, nullptr}));
        frame.colors.push_back(std::make_unique<ColorRecord>(ColorRecord{{1, 2, 3, 4}, {5, 6, 7, 8}, kBakedFloats}));
        frame.colors.push_back(
            std::make_unique<ColorRecord>(ColorRecord{{9, 10, 11, 12}, {13, 14, 15, 16}, 3 * kBakedFloats}));
    }
};

ColorB colorAt(const float *vertex, int word) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(vertex + word);
    return ColorB{bytes[0], bytes[1], bytes[2], bytes[3]};
}

TEST(CachedFrameWriterTest, SegmentsLandAfterEachOtherMovedIntoTheWorldAndRecolouredByRun) {
    for (const std::size_t stride : {sizeof(SingleColorVertex), sizeof(TwoColorVertex)}) {
        SCOPED_TRACE(stride);
        TwoSegmentFrame baked;
        Mat4 world; // a move by (100, 200)
        world.m[12] = 100;
        world.m[13] = 200;
        CachedFrameWriter writer(baked.frame, kBakedFloats, stride);
        writer.setWorld(&world);
        writer.setRecolor([](const ColorRecord &record, ColorB *light, ColorB *dark) {
            *light = record.light;
            *dark = record.dark;
        });
        IOBuffer vb(1024);
        IOBuffer ib(1024);

        EXPECT_EQ(writer.writeVertices(*baked.frame.segments[0], vb), 0U);
        EXPECT_EQ(writer.writeIndices(*baked.frame.segments[0], ib, 0), 0U);
        EXPECT_EQ(writer.writeVertices(*baked.frame.segments[1], vb), 2U);
        EXPECT_EQ(writer.writeIndices(*baked.frame.segments[1], ib, 2), 3U);

        ASSERT_EQ(vb.getCurPos(), 3 * stride);
        ASSERT_EQ(ib.getCurPos(), 12U);
        const std::size_t floats = stride / 4;
        const auto *out = reinterpret_cast<const float *>(vb.getBuffer());
        const ColorB lights[] = {{1, 2, 3, 4}, {9, 10, 11, 12}, {9, 10, 11, 12}};
        const ColorB darks[] = {{5, 6, 7, 8}, {13, 14, 15, 16}, {13, 14, 15, 16}};
        for (int n = 0; n < 3; ++n) {
            const float *vertex = out + n * floats;
            EXPECT_FLOAT_EQ(vertex[0], n + 100.0F);
            EXPECT_FLOAT_EQ(vertex[1], 10.0F * n + 200.0F);
            EXPECT_FLOAT_EQ(vertex[3], 0.1F * n);
            EXPECT_FLOAT_EQ(vertex[4], 0.2F * n);
            EXPECT_EQ(colorAt(vertex, 5), lights[n]) << "vertex " << n;
            if (floats > 6) {
                EXPECT_EQ(colorAt(vertex, 6), darks[n]) << "vertex " << n;
            }
        }
        std::vector<uint16_t> indices(6);
        std::memcpy(indices.data(), ib.getBuffer(), 12);
        EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 1, 2, 2, 2}));
    }
}

TEST(CachedFrameWriterTest, WithoutWorldOrRecolourTheBakedVerticesStayAsTheyAre) {
    TwoSegmentFrame baked;
    CachedFrameWriter writer(baked.frame, kBakedFloats, sizeof(TwoColorVertex));
    IOBuffer vb(1024);
    IOBuffer ib(1024);
    writer.writeVertices(*baked.frame.segments[0], vb);
    EXPECT_EQ(std::memcmp(vb.getBuffer(), baked.frame.vb.getBuffer(), 2 * sizeof(TwoColorVertex)), 0);
}

TEST(CachedFrameWriterTest, ASegmentWhoseBakedBytesRunShortIsDroppedAndMarksTheBuffers) {
    TwoSegmentFrame baked;
    baked.frame.segments[1]->vertexFloatCount = 2 * kBakedFloats; // one vertex more than was baked
    baked.frame.segments[1]->indexCount = 6;                       // three indices more than were baked
    CachedFrameWriter writer(baked.frame, kBakedFloats, sizeof(SingleColorVertex));
    IOBuffer vb(1024);
    IOBuffer ib(1024);
    writer.writeVertices(*baked.frame.segments[0], vb);
    writer.writeIndices(*baked.frame.segments[0], ib, 0);
    EXPECT_EQ(writer.writeVertices(*baked.frame.segments[1], vb), 2U);
    writer.writeIndices(*baked.frame.segments[1], ib, 2);
    EXPECT_EQ(vb.getCurPos(), 2 * sizeof(SingleColorVertex));
    EXPECT_EQ(ib.getCurPos(), 6U);
    EXPECT_TRUE(vb.isOutRange());
    EXPECT_TRUE(ib.isOutRange());
}

} // namespace
} // namespace qz::middleware
