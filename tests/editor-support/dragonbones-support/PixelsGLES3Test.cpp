// One frame on the machine's GL (headless): an armature of two images and a mesh, written by its display into the
// middleware's buffers, batched by the root's 2D batcher and drawn by the forward pipeline into a 64 x 64 render
// window, compared with the image this test computes: each shape's texel colour (blended by its slot's alpha)
// where the shape covers the pixel centre, the camera's clear colour elsewhere (SkeletalPixelsGLES3.h holds the
// frame and the comparison).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor-support/dragonbones-support/DragonBonesAdapterFixtures.h"
#include "editor-support/middleware/SkeletalPixelsGLES3.h"
#include "math/Vec3.h"

namespace qz::test {
namespace {

constexpr int kSize = SkeletalPixelsGLES3Test::kSize;
constexpr auto kClear = SkeletalPixelsGLES3Test::kClear;
constexpr auto kColumns = SkeletalPixelsGLES3Test::kColumns;

// The armature's space in pixels about the window's centre (the node scales it by 1/32 into clip space), y up on
// screen where the data's y axis points down. The red image, centred at data (-16, -8): x -24 to -8, y 0 to 16; the
// green one at half alpha over the clear colour, centred on the arm at data (8, 8): x 0 to 16, y -16 to 0; the blue
// mesh, a diamond about data (16, -16), so (16, 16) on screen, of radius 9.75 (no pixel centre lies on its edges).
std::vector<uint8_t> expectedPicture() {
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    const double alpha = 127.0 / 255.0; // the green slot's alpha byte
    for (int j = 0; j < kSize; ++j) {
        for (int i = 0; i < kSize; ++i) {
            const double x = i + 0.5 - 32, y = j + 0.5 - 32;
            std::array<double, 3> c = {double(kClear[0]), double(kClear[1]), double(kClear[2])};
            if (x > -24 && x < -8 && y > 0 && y < 16) {
                c = {double(kColumns[0][0]), double(kColumns[0][1]), double(kColumns[0][2])};
            } else if (x > 0 && x < 16 && y > -16 && y < 0) {
                for (size_t k = 0; k < 3; ++k) c[k] = kColumns[1][k] * alpha + c[k] * (1 - alpha);
            } else if (std::abs(x - 16) + std::abs(y - 16) < 9.75) {
                c = {double(kColumns[2][0]), double(kColumns[2][1]), double(kColumns[2][2])};
            }
            uint8_t *p = pixels.data() + (static_cast<size_t>(j) * kSize + i) * 4;
            for (size_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k]));
            p[3] = 255;
        }
    }
    return pixels;
}

class DragonBonesPixelsGLES3Test : public SkeletalPixelsGLES3Test {
protected:
    DragonBonesPixelsGLES3Test() : SkeletalPixelsGLES3Test("dragonbones-pixels") {}
    void releaseSkeletal() override {
        if (dragonBones::QZFactory::isInit()) {
            dragonBones::QZFactory::getFactory()->clear(true);
            dragonBones::QZFactory::destroyFactory();
        }
    }
};

TEST_F(DragonBonesPixelsGLES3Test, TwoImagesAndAMeshDrawnThroughTheBatcherMatchTheComputedPicture) {
    dragonBones::QZFactory *factory = dragonBones::QZFactory::getFactory();
    ASSERT_NE(factory->parseDragonBonesData(kDuoJson, "duo"), nullptr);
    ASSERT_NE(factory->parseTextureAtlasData(kDuoAtlas, middlewarePage.get(), "duo"), nullptr);

    makeEntity("armature");
    node->setScale(Vec3(1.0F / 32, 1.0F / 32, 1));
    dragonBones::QZArmatureDisplay *display = factory->buildArmatureDisplay("pic", "duo");
    ASSERT_NE(display, nullptr);
    display->setRenderEntity(entity.get());
    display->setMaterial(material.get());
    factory->add(display->armature());

    drawFrame();
    if (HasFatalFailure()) return;
    expectPicture(expectedPicture());
}

} // namespace
} // namespace qz::test
