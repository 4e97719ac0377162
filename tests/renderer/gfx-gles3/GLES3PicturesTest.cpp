// Pictures drawn off-screen on the headless GLES3 device and read back: a textured quad and a depth-tested pair,
// each compared with the image the test computes, and each the same byte for byte whether the device is used
// directly or through the device agent on its render thread.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-agent/DeviceAgent.h"
#include "renderer/gfx-device/DeviceManager.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3Pictures.h"

namespace qz::gfx {
namespace {

using namespace drawing;

constexpr Rgba kNear = {255, 0, 0, 255};
constexpr Rgba kFar = {0, 255, 0, 255};

// The near quad is drawn first and the far one over it, so only the depth test keeps the near one in the overlap.
Rgba depthPair(uint32_t x, uint32_t y, bool tested) {
    const bool near = covers(-0.75F, 0.25F, x) && covers(-0.75F, 0.25F, y);
    const bool far = covers(-0.25F, 0.75F, x) && covers(-0.25F, 0.75F, y);
    if (near && (tested || !far)) return kNear;
    return far ? kFar : kClear;
}

std::vector<Picture> pictures() {
    const std::vector<std::vector<Vertex>> pair = {quad(-0.75F, -0.75F, 0.25F, 0.25F, -0.5F, kNear),
                                                   quad(-0.25F, -0.25F, 0.75F, 0.75F, 0.5F, kFar)};
    return {
        // An 8 x 8 texture magnified twice over the middle 16 x 16 pixels with point sampling.
        {"textured quad", kTexturedFS, {quad(-0.5F, -0.5F, 0.5F, 0.5F, 0.0F, Rgba{255, 255, 255, 255})}, true, false, 0,
         [](uint32_t x, uint32_t y) {
             if (!covers(-0.5F, 0.5F, x) || !covers(-0.5F, 0.5F, y)) return kClear;
             return texel((x - kSize / 4) / 2, (y - kSize / 4) / 2);
         }},
        {"depth-tested pair", kColorFS, pair, false, true, 1, [](uint32_t x, uint32_t y) { return depthPair(x, y, true); }},
        // The same pair with the test off: the later, far quad wins, which shows the order above matters.
        {"untested pair", kColorFS, pair, false, true, 0, [](uint32_t x, uint32_t y) { return depthPair(x, y, false); }},
    };
}

// Starts a device (the backend alone or behind the agent), draws the picture and shuts the device down again.
std::vector<uint8_t> drawOnNewDevice(bool throughAgent, const Picture &picture) {
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    Device *device = throughAgent ? static_cast<Device *>(new DeviceAgent(new GLES3Device())) : new GLES3Device();
    testing::internal::CaptureStdout();
    const bool ok = device->initialize(info);
    std::vector<uint8_t> pixels = ok ? draw(device, picture) : std::vector<uint8_t>{};
    device->destroy();
    delete device;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok) << log;
    return pixels;
}

// Each picture matches its computed image within 5/255 per channel on all but at most 0.1 % of the pixels, and the
// agent's render thread draws it byte for byte the same as the backend on the calling thread.
TEST(GLES3Pictures, MatchTheComputedImageDirectlyAndThroughTheAgent) {
    for (const Picture &picture : pictures()) {
        SCOPED_TRACE(picture.name);
        const std::vector<uint8_t> direct = drawOnNewDevice(false, picture);
        ASSERT_EQ(direct.size(), size_t{kSize} * kSize * 4);
        std::string firstOff;
        const uint32_t off = pixelsOff(direct, picture, 5, firstOff);
        EXPECT_LE(off * 1000, kSize * kSize) << off << " pixels off, first " << firstOff;

        const std::vector<uint8_t> viaAgent = drawOnNewDevice(true, picture);
        ASSERT_EQ(viaAgent.size(), direct.size());
        EXPECT_EQ(bytesDiffering(viaAgent, direct), 0U);
    }
}

} // namespace
} // namespace qz::gfx
