// One frame on the machine's GL (headless): a skeleton of two regions and a mesh clipped by a square, written by
// its renderer into the middleware's buffers, batched by the root's 2D batcher and drawn by the forward pipeline
// into a 64 x 64 render window, compared with the image this test computes: each shape's texel colour times its
// slot colour where the shape covers the pixel centre, the camera's clear colour elsewhere (SkeletalPixelsGLES3.h
// holds the frame and the comparison).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor-support/middleware/SkeletalPixelsGLES3.h"
#include "editor-support/spine-atelio-support/AdapterFixtures.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"

namespace qz::test {
namespace {

constexpr int kSize = SkeletalPixelsGLES3Test::kSize;
constexpr auto kClear = SkeletalPixelsGLES3Test::kClear;
constexpr auto kColumns = SkeletalPixelsGLES3Test::kColumns;

// Skeleton space is clip space. The red region, x -0.875 to -0.375, y -0.5 to 0.5; the green one, half grey,
// x -0.25 to 0.125, y 0.25 to 0.75; the blue mesh, a diamond about (0.5, 0) of radius 0.315625 (no pixel centre
// lies on its edges), clipped by the square x 0.25 to 1, y -0.125 to 1.
constexpr float kDiamond = 0.315625F;
std::string pictureJson() {
    const std::string diamond = R"("m":{"type":"mesh","path":"blue","uvs":[0,0.5,0.5,0,1,0.5,0.5,1],"vertices":[)" +
                                std::to_string(0.5F - kDiamond) + ",0,0.5," + std::to_string(-kDiamond) + "," +
                                std::to_string(0.5F + kDiamond) + ",0,0.5," + std::to_string(kDiamond) +
                                R"(],"triangles":[0,1,2,2,3,0],"hull":4,"width":16,"height":16})";
    const std::string clip = R"("clip":{"type":"clipping","end":"mesh","vertexCount":4,"vertices":[0.25,-0.125,1,-0.125,1,1,0.25,1]})";
    return skeletonJson("",
                        slotJson("red", "a") + "," + R"({"name":"green","bone":"root","attachment":"b","color":"808080ff"})" +
                            "," + slotJson("clip", "clip") + "," + slotJson("mesh", "m"),
                        R"("red":{)" + regionJson("a", "red", -0.625F, 0, 0.5F, 1) + R"(},"green":{)" +
                            regionJson("b", "green", -0.0625F, 0.5F, 0.375F, 0.5F) + R"(},"clip":{)" + clip +
                            R"(},"mesh":{)" + diamond + "}");
}

// The picture as the test expects it, RGBA rows from the bottom (as GL reads them back).
std::vector<uint8_t> expectedPicture() {
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            const double x = (i + 0.5) / 32.0 - 1.0, y = (j + 0.5) / 32.0 - 1.0;
            std::array<int, 3> c = kClear;
            if (x > -0.875 && x < -0.375 && y > -0.5 && y < 0.5) {
                c = kColumns[0];
            } else if (x > -0.25 && x < 0.125 && y > 0.25 && y < 0.75) {
                const int grey = 128; // the slot's 0x80 as the vertex colour byte
                c = {kColumns[1][0] * grey / 255, kColumns[1][1] * grey / 255, kColumns[1][2] * grey / 255};
            } else if (std::abs(x - 0.5) + std::abs(y) < kDiamond && x > 0.25 && y > -0.125) {
                c = kColumns[2];
            }
            uint8_t *p = pixels.data() + (static_cast<size_t>(j) * kSize + i) * 4;
            p[0] = static_cast<uint8_t>(c[0]);
            p[1] = static_cast<uint8_t>(c[1]);
            p[2] = static_cast<uint8_t>(c[2]);
            p[3] = 255;
        }
    }
    return pixels;
}

class PixelsGLES3Test : public SkeletalPixelsGLES3Test {
protected:
    PixelsGLES3Test() : SkeletalPixelsGLES3Test("spine-pixels") {}
    void releaseSkeletal() override { renderer = nullptr; }
    void releaseSkeletalData() override { SkeletonDataMgr::destroyInstance(); }

    IntrusivePtr<SkeletonRenderer> renderer;
};


TEST_F(PixelsGLES3Test, TwoRegionsAndAClippedMeshDrawnThroughTheBatcherMatchTheComputedPicture) {
    const SkeletonRead read = readSkeleton(pictureJson(), middlewarePage.get());
    ASSERT_NE(read.data, nullptr);
    SkeletonDataMgr::getInstance()->setSkeletonData("pixels", read.data, read.atlas, read.loader, {0});

    makeEntity("skeleton");
    renderer = new SkeletonRenderer();
    renderer->initWithUUID("pixels");
    renderer->setRenderEntity(entity.get());
    renderer->setMaterial(material.get());
    renderer->setBatchEnabled(true);
    renderer->beginSchedule();

    drawFrame();
    if (HasFatalFailure()) return;
    expectPicture(expectedPicture());
}

} // namespace
} // namespace qz::test
