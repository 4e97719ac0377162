/*
 * Checks the small white textures and the one buffer that DefaultDeviceResources creates on a
 * device. build() sets the device limits, initializes the recording device and then creates the
 * set, while the device logs creations and uploads for the tests to read. The limits decide which
 * textures exist, so each test picks its own. Teardown runs the other way round: the set releases
 * its objects before the device is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "renderer/gfx-device/GfxTestSupport.h"

namespace qz::gfx {
namespace {

class DefaultResourcesTest : public testing::Test {
protected:
    test::RecordingDevice device;

    void build(uint32_t maxTextureSize, uint32_t max3D, uint32_t maxLayers) {
        // Limits go in before initialize(), because RecordingDevice copies chosenCaps into the
        // live capabilities during doInit; set later they would have no effect.
        device.chosenCaps.maxTextureSize = maxTextureSize;
        device.chosenCaps.maxCubeMapTextureSize = 0; // cubes follow the 2D limit, not this one
        device.chosenCaps.max3DTextureSize = max3D;
        device.chosenCaps.maxArrayTextureLayers = maxLayers;
        // A failed ASSERT leaves build() only, not the calling test, so resources would then still
        // be null.
        ASSERT_TRUE(device.initialize(DeviceInfo{}));
        resources = std::make_unique<DefaultDeviceResources>(&device);
    }
    void TearDown() override {
        resources.reset();
        device.destroy();
    }

    std::unique_ptr<DefaultDeviceResources> resources;
};

TEST_F(DefaultResourcesTest, EveryTextureIsOpaqueWhiteAndUploadedInOrder) {
    build(2048, 256, 256);

    // Creation and upload order: 2D and its upload, cube and six faces, 3D, array and its two layers, buffer.
    std::vector<std::string> order;
    // Creation events carry detail 0 whatever their type, so a number is appended for uploads
    // alone, where it is the array layer or cube face.
    for (const auto &e : device.events) order.push_back(e.what + (e.what == "upload" ? std::to_string(e.detail) : ""));
    const std::vector<std::string> expected = {"texture", "upload0", "texture", "upload0", "upload1", "upload2",
                                               "upload3", "upload4", "upload5", "texture", "upload0", "texture",
                                               "upload0",  "upload1", "buffer"};
    EXPECT_EQ(order, expected);

    // One upload for 2D, six for the cube faces, one for 3D and two for the array layers.
    ASSERT_EQ(device.uploads.size(), 10U);
    for (const auto &upload : device.uploads) {
        const TextureInfo &info = upload.texture->getInfo();
        EXPECT_EQ(info.format, Format::RGBA8);
        EXPECT_EQ(info.width, 2U);
        EXPECT_EQ(info.height, 2U);
        EXPECT_EQ(toNumber(info.usage), 0xEU);
        EXPECT_EQ(upload.region.texSubres.layerCount, 1U);
        EXPECT_EQ(upload.region.buffOffset, 0U);
        const uint32_t depth = info.type == TextureType::TEX3D ? 2 : 1;
        EXPECT_EQ(upload.region.texExtent.depth, depth);
        // RGBA8 takes 4 bytes a pixel, so a 2 x 2 slice is 16 bytes and the two-slice 3D texture
        // 32.
        EXPECT_EQ(upload.bytes.size(), 16U * depth);
        EXPECT_TRUE(std::all_of(upload.bytes.begin(), upload.bytes.end(), [](uint8_t b) { return b == 0xFF; }));
    }

    EXPECT_EQ(resources->getTexture(1), resources->texture2D.get());
    EXPECT_EQ(resources->getTexture(2), resources->texture3D.get());
    EXPECT_EQ(resources->getTexture(3), resources->textureCube.get());
    EXPECT_EQ(resources->getTexture(5), resources->texture2DArray.get());
    for (uint32_t type : {0U, 4U, 6U, 0xFFFFFFFFU}) EXPECT_EQ(resources->getTexture(type), nullptr) << type;
    EXPECT_EQ(resources->textureCube->getInfo().layerCount, 6U);
    EXPECT_EQ(resources->texture3D->getInfo().depth, 2U);
    EXPECT_EQ(resources->texture2DArray->getInfo().layerCount, 2U);

    Buffer *buffer = resources->getBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getSize(), 20U);
    EXPECT_EQ(buffer->getCount(), 1U);
    EXPECT_EQ(toNumber(buffer->getUsage()), 0x6BU);
    EXPECT_EQ(toNumber(buffer->getMemUsage()), 3U);
    for (RefCounted *object : {static_cast<RefCounted *>(resources->texture2D.get()),
                               static_cast<RefCounted *>(resources->textureCube.get()),
                               static_cast<RefCounted *>(resources->texture3D.get()),
                               static_cast<RefCounted *>(resources->texture2DArray.get()),
                               static_cast<RefCounted *>(buffer)}) {
        EXPECT_EQ(object->getReferenceCount(), 1); // the set is the only owner
    }
}

TEST_F(DefaultResourcesTest, LimitsDecideWhichTexturesExist) {
    build(1, 2, 2); // too small for 2D and cube, enough for 3D and arrays
    EXPECT_EQ(resources->getTexture(1), nullptr);
    EXPECT_EQ(resources->getTexture(3), nullptr);
    EXPECT_NE(resources->getTexture(2), nullptr);
    EXPECT_NE(resources->getTexture(5), nullptr);
    // One upload for the 3D texture plus one for each of the two array layers.
    EXPECT_EQ(device.uploads.size(), 3U);
}

TEST_F(DefaultResourcesTest, TheEmptyDeviceGetsTheBufferAlone) {
    build(0, 0, 0);
    for (uint32_t type : {1U, 2U, 3U, 5U}) EXPECT_EQ(resources->getTexture(type), nullptr);
    EXPECT_NE(resources->getBuffer(), nullptr);
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(DefaultResourcesTest, ObjectsHeldElsewhereOutliveTheSet) {
    build(2048, 0, 0);
    // The copy raises the count to two, and resetting the set drops it back to one. The pointer
    // goes out of scope at the end of the test body, so the texture is released before TearDown
    // destroys the device.
    IntrusivePtr<Texture> kept = resources->texture2D;
    resources.reset();
    EXPECT_EQ(kept->getReferenceCount(), 1);
    EXPECT_EQ(kept->getWidth(), 2U);
}

} // namespace
} // namespace qz::gfx
