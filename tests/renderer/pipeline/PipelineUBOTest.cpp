// The per-frame blocks read back as floats at their member offsets: camera slots at the device's alignment, the
// camera block with and without a main light, the global block's probe and debug-view values, and the shadow and
// cascade blocks for single maps, cascades, planar shadows and small devices.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "renderer/gfx-device/Buffer.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/DebugView.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Shadows.h"

namespace qz::pipeline {
namespace {

using Float4 = std::array<float, 4>;

// Reads four neighbouring floats as one value that compares exactly. The offset counts floats, not
// bytes, and three more floats must follow it in the block.
Float4 at(const float *block, uint32_t offset) {
    return {block[offset], block[offset + 1], block[offset + 2], block[offset + 3]};
}

class PipelineUBOTest : public test::RootWithPipeline {
protected:
    // The capabilities are chosen in the constructor because SetUp() initialises the device with
    // them; a choice made in a test body would come too late.
    explicit PipelineUBOTest(uint32_t alignment = 256, uint32_t fragmentVectors = 1024) {
        device.chosenCaps.uboOffsetAlignment = alignment;
        device.chosenCaps.maxFragmentUniformVectors = fragmentVectors;
    }
    // The pipeline is prepared before the blocks are activated, since activation binds them in the
    // global descriptor set that prepare() provides. The 800 by 600 window supplies the sizes that
    // the viewport and screen size checks expect.
    void SetUp() override {
        RootWithPipeline::SetUp();
        pipeline->prepare(&device);
        ubo.activate(&device, pipeline);
        renderScene = root->createScene({"main"});
        scene::IRenderWindowInfo info;
        info.title = "target";
        info.width = 800;
        info.height = 600;
        info.renderPassInfo.colorAttachments = {{gfx::Format::RGBA8}};
        window = root->createWindow(info);
    }
    // Undoes SetUp() from the end: cameras first, then the blocks, then the pipeline's descriptor
    // sets, and finally the root and the device in the base class.
    void TearDown() override {
        cameras.clear();
        ubo.destroy();
        pipeline->releaseDeviceObjects();
        RootWithPipeline::TearDown();
    }

    // Makes a camera in the test's scene and window. The near plane doubles as a mark by which
    // tests recognise the camera's block. The fixture's list owns the camera, so the returned
    // pointer holds until TearDown().
    scene::Camera *addCamera(float nearClip) {
        IntrusivePtr<scene::Camera> cam(root->createCamera());
        scene::ICameraInfo info;
        info.name = "cam";
        info.node = new Node("eye");
        info.window = window;
        info.projection = 1;
        cam->initialize(info);
        cam->attachToScene(renderScene);
        cam->setNearClip(nearClip);
        cameras.push_back(cam);
        return cam;
    }
    // Keeps the order in which cameras were added, which is also the order of their slots in the
    // camera buffer.
    std::vector<scene::Camera *> cameraList() const {
        std::vector<scene::Camera *> list;
        for (const auto &c : cameras) list.push_back(c.get());
        return list;
    }
    PipelineSceneData *data() const { return pipeline->getPipelineSceneData(); }
    // The slot size is in bytes and the storage in floats, hence the division by 4: with slots of
    // 768 bytes, camera 1 starts at float 192.
    const float *cameraBlock(uint32_t index) const {
        return ubo.getCameraBlocks().data() + index * ubo.getCameraSlotBytes() / 4;
    }
    // The local reference ends with this function, so the returned pointer relies on the scene
    // holding the light. A second call adds another light and makes that one the main light.
    scene::DirectionalLight *addMainLight() {
        IntrusivePtr<scene::DirectionalLight> light(new scene::DirectionalLight());
        light->setNode(new Node("sun"));
        renderScene->addDirectionalLight(light);
        renderScene->setMainLight(light);
        return light;
    }

    PipelineUBO ubo;
    scene::RenderScene *renderScene = nullptr;
    scene::RenderWindow *window = nullptr;
    std::vector<IntrusivePtr<scene::Camera>> cameras;
};

// 592 is a multiple of 16, so alignments 1 and 16 leave it as it is. 64 rounds it up to 10 * 64 =
// 640 and 256 to 3 * 256 = 768.
TEST(PipelineUBOSlotTest, CameraSlotIsTheBlockRoundedUpToTheAlignment) {
    const struct {
        uint32_t alignment, bytes;
    } cases[] = {{1, 592}, {16, 592}, {256, 768}, {64, 640}};
    for (const auto &c : cases) EXPECT_EQ(PipelineUBO::cameraSlotBytesFor(c.alignment), c.bytes) << c.alignment;
}

TEST_F(PipelineUBOTest, ActivationBindsTheFourBlocksInTheGlobalSet) {
    gfx::DescriptorSet *set = pipeline->getDescriptorSet();
    const gfx::MemoryUsageBit hostVisible = gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST;
    // The camera binding is a view as large as one block, not one slot: a dynamic offset moves it
    // from camera to camera, while the buffer beneath it is sized in whole slots.
    const struct {
        uint32_t binding, size;
        gfx::MemoryUsageBit memory;
        bool view;
    } cases[] = {
        {UBOGlobal::BINDING, 80, hostVisible, false},
        {UBOCamera::BINDING, 592, hostVisible, true},
        {UBOShadow::BINDING, 256, gfx::MemoryUsageBit::DEVICE, false},
        {UBOCSM::BINDING, 656, gfx::MemoryUsageBit::DEVICE, false},
    };
    for (const auto &c : cases) {
        gfx::Buffer *buffer = set->getBuffer(c.binding, 0);
        ASSERT_NE(buffer, nullptr) << c.binding;
        EXPECT_EQ(buffer->getSize(), c.size) << c.binding;
        EXPECT_EQ(buffer->isBufferView(), c.view) << c.binding;
        // Usage and memory are compared for the plain buffers only; the camera's binding is a view
        // over a larger buffer.
        if (!c.view) {
            EXPECT_EQ(buffer->getUsage(), gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST);
            EXPECT_EQ(buffer->getMemUsage(), c.memory) << c.binding;
        }
    }
    EXPECT_EQ(ubo.getCameraBuffer()->getSize(), 768U) << "one slot to start with";
}

TEST_F(PipelineUBOTest, ThreeCamerasAtAlignment256FillOneSlotEach) {
    // Distinct near planes show which camera's data ended up in which slot.
    const float nears[] = {0.5F, 1.5F, 2.5F};
    for (float n : nears) addCamera(n);
    ubo.updateCameraBlocks(&pipeline->manager, cameraList());

    gfx::Buffer *buffer = ubo.getCameraBuffer();
    // Three slots of 768 bytes.
    EXPECT_EQ(buffer->getSize(), 2304U);
    const auto *recorded = static_cast<gfx::test::RecordingBuffer *>(buffer);
    EXPECT_EQ(recorded->contents.size(), 2304U) << "the whole buffer is uploaded";
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cameraBlock(i)[UBOCamera::NEAR_FAR_OFFSET], nears[i]) << i;
        float uploaded = 0.0F;
        // The recorded contents are raw bytes, so the slot start is in bytes and the float offset
        // is multiplied by 4. Copying the value out avoids reading a float through a byte pointer.
        std::memcpy(&uploaded, recorded->contents.data() + i * 768 + UBOCamera::NEAR_FAR_OFFSET * 4, 4);
        EXPECT_EQ(uploaded, nears[i]) << i;
    }
    // The current slot starts at 0, so two steps reach camera 2 at 2 * 768 = 1536.
    ubo.nextCameraSlot();
    ubo.nextCameraSlot();
    EXPECT_EQ(ubo.currentCameraOffset(), 1536U) << "camera 2's dynamic offset";

    // The view over the first block was replaced and bound in the global set.
    gfx::Buffer *view = pipeline->manager.getGlobalDescriptorSet()->getBuffer(UBOCamera::BINDING, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isBufferView());
    EXPECT_EQ(view->getSize(), 592U);

    // A frame with fewer cameras keeps the larger buffer and uploads all of it.
    cameras.pop_back();
    // Two cameras would need only 1536 bytes, but the buffer does not shrink. The update also puts
    // the current slot back to 0, which the last check relies on after the two steps above.
    ubo.updateCameraBlocks(&pipeline->manager, cameraList());
    EXPECT_EQ(buffer->getSize(), 2304U);
    EXPECT_EQ(recorded->contents.size(), 2304U);
    EXPECT_EQ(ubo.currentCameraOffset(), 0U);
}

TEST_F(PipelineUBOTest, CameraBlockWithoutAndWithAMainLight) {
    scene::Camera *cam = addCamera(1.0F);
    data()->getFog()->setFogColor(Color(51, 102, 204, 255));
    data()->setShadingScale(0.5F);
    ubo.updateCameraBlocks(&pipeline->manager, cameraList());
    const float *block = cameraBlock(0);
    EXPECT_EQ(at(block, UBOCamera::MAIN_LIT_DIR_OFFSET), (Float4{0.0F, 0.0F, 1.0F, 0.0F}));
    EXPECT_EQ(at(block, UBOCamera::MAIN_LIT_COLOR_OFFSET), (Float4{0.0F, 0.0F, 0.0F, 0.0F}));
    const Vec4 &fog = data()->getFog()->getColorArray();
    // Blue and alpha must differ here, otherwise the check below could not tell a repeated blue
    // from the colour's own alpha.
    ASSERT_NE(fog.z, fog.w);
    EXPECT_EQ(at(block, UBOCamera::GLOBAL_FOG_COLOR_OFFSET), (Float4{fog.x, fog.y, fog.z, fog.z})) << "(r, g, b, b)";
    // The scale comes first and its reciprocal after it: 0.5 and 1 / 0.5 = 2. The viewport below
    // shrinks with it, from 800 by 600 to 400 by 300.
    EXPECT_EQ(at(block, UBOCamera::SCREEN_SCALE_OFFSET), (Float4{0.5F, 0.5F, 2.0F, 2.0F}));
    EXPECT_EQ(at(block, UBOCamera::VIEW_PORT_OFFSET), (Float4{0.0F, 0.0F, 400.0F, 300.0F}));
    EXPECT_EQ(block[UBOCamera::CAMERA_POS_OFFSET + 3], 3.0F) << "both signs +1";
    const float e = cam->getExposure();
    EXPECT_EQ(at(block, UBOCamera::EXPOSURE_OFFSET), (Float4{e, 1.0F / e, 1.0F, 38400.0F}));

    scene::DirectionalLight *light = addMainLight();
    light->setColor(Vec3(1.0F, 0.5F, 0.25F));
    light->setIlluminanceHDR(1000.0F);
    light->setShadowEnabled(true);
    data()->getShadows()->setTypeDirect(scene::ShadowType::SHADOW_MAP);
    // The block pointer taken earlier is read again after this call, so the test counts on the
    // storage staying in place while the number of cameras is unchanged.
    ubo.updateCameraBlocks(&pipeline->manager, cameraList());
    const Vec3 &dir = light->getDirection();
    // The last component tells whether the main light casts shadow maps: 0 without a light, 1 now
    // that the light casts and the type is SHADOW_MAP.
    EXPECT_EQ(at(block, UBOCamera::MAIN_LIT_DIR_OFFSET), (Float4{dir.x, dir.y, dir.z, 1.0F}));
    EXPECT_EQ(at(block, UBOCamera::MAIN_LIT_COLOR_OFFSET), (Float4{1.0F, 0.5F, 0.25F, e * 1000.0F}));
}

// The HDR flag picks the light's and the ambient's value sets; the ambient keeps the sky w written for the frame.
TEST_F(PipelineUBOTest, CameraBlockFollowsTheHDRChoice) {
    scene::Camera *cam = addCamera(1.0F);
    scene::DirectionalLight *light = addMainLight();
    light->setIlluminanceHDR(1000.0F);
    light->setIlluminanceLDR(0.75F);
    scene::Ambient *ambient = data()->getAmbient();
    ambient->skyIllumHDR = 20000.0F;
    ambient->skyIllumLDR = 0.5F;
    ambient->groundAlbedoLDR = Vec4(0.1F, 0.2F, 0.3F, 1.0F);
    ambient->setMipmapCount(5);
    const float e = cam->getExposure();
    // HDR illuminances are multiplied by the camera's exposure before they are written, while the
    // LDR ones go in unchanged: 1000 becomes e * 1000, but 0.75 stays 0.75. The third exposure
    // component carries the choice itself as 1 or 0.
    const struct {
        bool hdr;
        float lightW, skyW, exposureZ;
        Vec4 ground;
    } cases[] = {
        {true, e * 1000.0F, e * 20000.0F, 1.0F, ambient->groundAlbedoHDR},
        {false, 0.75F, 0.5F, 0.0F, ambient->groundAlbedoLDR},
    };
    for (const auto &c : cases) {
        data()->setHDR(c.hdr);
        ubo.updateCameraBlocks(&pipeline->manager, cameraList());
        const float *block = cameraBlock(0);
        EXPECT_EQ(block[UBOCamera::MAIN_LIT_COLOR_OFFSET + 3], c.lightW) << c.hdr;
        EXPECT_EQ(block[UBOCamera::AMBIENT_SKY_OFFSET + 3], c.skyW) << c.hdr;
        EXPECT_EQ((c.hdr ? ambient->skyColorHDR : ambient->skyColorLDR).w, c.skyW) << c.hdr << ": stored back";
        EXPECT_EQ(block[UBOCamera::EXPOSURE_OFFSET + 2], c.exposureZ) << c.hdr;
        // The ground colour's own fourth component is replaced by the ambient's mipmap count, here
        // 5.
        EXPECT_EQ(at(block, UBOCamera::AMBIENT_GROUND_OFFSET), (Float4{c.ground.x, c.ground.y, c.ground.z, 5.0F}));
    }
}

// The camera block's other members at their offsets: a camera whose node stands at (1, 2, 3) unrotated sees the
// world moved by (-1, -2, -3), and its inverse view is that translation; the fog, clip planes, usage and sky colour
// are written as set (the device's clip space starts at z = -1).
TEST_F(PipelineUBOTest, CameraBlockCarriesPlacementFogClipPlanesAndSky) {
    scene::Camera *cam = addCamera(1.0F);
    cam->getNode()->setPosition(Vec3(1.0F, 2.0F, 3.0F));
    cam->setFarClip(500.0F);
    cam->setCameraUsage(2);
    // Has to follow the move of the node and the new far plane, so that the camera's matrices are
    // up to date when the block is filled from them.
    cam->update(true);
    test::setFogFalloff(data()->getFog(), {2.0F, 50.0F, 0.5F, 4.0F, 6.0F, 8.0F});
    // With HDR off the sky illuminance is written without the exposure factor, so the expected 0.5
    // is exact.
    data()->setHDR(false);
    // The zero in the last component must not reach the block; the illuminance set on the next
    // line takes its place.
    data()->getAmbient()->skyColorLDR = Vec4(0.1F, 0.2F, 0.3F, 0.0F);
    data()->getAmbient()->skyIllumLDR = 0.5F;
    ubo.updateCameraBlocks(&pipeline->manager, cameraList());
    const float *block = cameraBlock(0);
    const struct {
        const char *what;
        uint32_t offset;
        Float4 expected;
    } cases[] = {
        {"view, translation column", UBOCamera::MAT_VIEW_OFFSET + 12, {-1.0F, -2.0F, -3.0F, 1.0F}},
        {"view, first column", UBOCamera::MAT_VIEW_OFFSET, {1.0F, 0.0F, 0.0F, 0.0F}},
        {"inverse view, translation column", UBOCamera::MAT_VIEW_INV_OFFSET + 12, {1.0F, 2.0F, 3.0F, 1.0F}},
        {"inverse view, third column", UBOCamera::MAT_VIEW_INV_OFFSET + 8, {0.0F, 0.0F, 1.0F, 0.0F}},
        {"position and signs", UBOCamera::CAMERA_POS_OFFSET, {1.0F, 2.0F, 3.0F, 3.0F}},
        {"surface transform, usage, sky rotation", UBOCamera::SURFACE_TRANSFORM_OFFSET, {0.0F, 2.0F, 1.0F, 0.0F}},
        {"sky colour with its illuminance", UBOCamera::AMBIENT_SKY_OFFSET, {0.1F, 0.2F, 0.3F, 0.5F}},
        {"near, far, clip-space z", UBOCamera::NEAR_FAR_OFFSET, {1.0F, 500.0F, -1.0F, 0.0F}},
    };
    // Matrices lie in the block column by column, four floats each, so offset 12 is the fourth
    // column with the translation and offset 8 the third.
    for (const auto &c : cases) EXPECT_EQ(at(block, c.offset), c.expected) << c.what;
    // The fog entries are compared by their first three components only, so they are copied out by
    // hand and do not go through at().
    const float base[] = {block[UBOCamera::GLOBAL_FOG_BASE_OFFSET], block[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 1],
                          block[UBOCamera::GLOBAL_FOG_BASE_OFFSET + 2]};
    const float add[] = {block[UBOCamera::GLOBAL_FOG_ADD_OFFSET], block[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 1],
                         block[UBOCamera::GLOBAL_FOG_ADD_OFFSET + 2]};
    EXPECT_EQ(std::vector<float>(base, base + 3), (std::vector<float>{2.0F, 50.0F, 0.5F})) << "start, end, density";
    EXPECT_EQ(std::vector<float>(add, add + 3), (std::vector<float>{4.0F, 6.0F, 8.0F})) << "top, range, attenuation";
}

TEST_F(PipelineUBOTest, GlobalBlockCarriesProbesFramesAndDebugView) {
    scene::Camera *cam = addCamera(1.0F);
    // A fixed frame count makes the third time component predictable. The provider is set through
    // a free function and not on the fixture, so the test takes it back after the loop.
    setTotalFramesProvider([]() { return 77U; });
    auto *registry = scene::ReflectionProbeRegistry::getInstance();
    // A made-up address that serves only to identify the probe in the registry; nothing may
    // dereference it.
    auto *probe = reinterpret_cast<scene::ReflectionProbe *>(0x10);
    DebugView *view = root->getDebugView();
    // The probe value is the highest registered id plus one, or 0 without probes: ids 3, 1 and 2
    // give 4, with the highest first so that the last one registered would not do. Composite modes
    // become decimal digits, modes 0 to 7 in the low number and 8 to 15 in the high one: mode 9
    // adds 10 to the power 9 - 8, which is 10.
    const struct {
        const char *what;
        std::vector<int32_t> probeIds;
        std::vector<int32_t> compositeModes; // the only ones on
        float probeInfo;
        float low, high;
    } cases[] = {
        {"no probe, all composite modes", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0.0F,
         11111111.0F, 11111111.0F},
        {"modes 0 and 9 alone", {3, 1, 2}, {0, 9}, 4.0F, 1.0F, 10.0F},
        {"one probe of id 6, mode 15", {6}, {15}, 7.0F, 0.0F, 10000000.0F},
    };
    for (const auto &c : cases) {
        for (int32_t id : c.probeIds) registry->registerProbe(probe, id);
        // All modes are cleared first, so that just the listed ones are on and nothing carries
        // over from the previous row.
        view->enableAllCompositeMode(false);
        for (int32_t mode : c.compositeModes) view->enableCompositeMode(mode, true);
        ubo.updateGlobalBlock(cam);
        const float *block = ubo.getGlobalBlock().data();
        EXPECT_EQ(block[UBOGlobal::PROBE_INFO_OFFSET], c.probeInfo) << c.what;
        EXPECT_EQ(block[UBOGlobal::DEBUG_VIEW_MODE_OFFSET + 1], c.low) << c.what;
        EXPECT_EQ(block[UBOGlobal::DEBUG_VIEW_MODE_OFFSET + 2], c.high) << c.what;
        EXPECT_EQ(block[UBOGlobal::DEBUG_VIEW_MODE_OFFSET + 3], 1.0e6F) << c.what << ": lighting with albedo";
        EXPECT_EQ(block[UBOGlobal::TIME_OFFSET + 2], 77.0F) << c.what;
        EXPECT_EQ(at(block, UBOGlobal::SCREEN_SIZE_OFFSET), (Float4{800.0F, 600.0F, 1.0F / 800.0F, 1.0F / 600.0F}));
        // The same pointer was registered once for each id, so it is removed as many times; the
        // registry is shared, and leftovers would raise the next row's highest id.
        for (size_t i = 0; i < c.probeIds.size(); ++i) registry->unregisterProbe(probe);
    }
    setTotalFramesProvider(nullptr);
    const auto *globals =
        static_cast<gfx::test::RecordingBuffer *>(pipeline->manager.getGlobalDescriptorSet()->getBuffer(0, 0));
    ASSERT_NE(globals, nullptr);
    // The block is uploaded whole, not only the members that changed.
    EXPECT_EQ(globals->contents.size(), UBOGlobal::SIZE);
}

// Adds to the block fixture a camera and enabled shadow maps of 2048 texels. Tests pick a light
// with castingLight() and then call update(), which prepares the cascades and fills the blocks.
class ShadowBlocksTest : public PipelineUBOTest {
protected:
    void SetUp() override {
        PipelineUBOTest::SetUp();
        cam = addCamera(1.0F);
        data()->getShadows()->setEnabled(true);
        data()->getShadows()->setType(scene::ShadowType::SHADOW_MAP);
        data()->getShadows()->setShadowMapSize(2048.0F);
    }
    // Lambda 0.5 and distance 100 are fixed so that the split positions can be worked out by hand;
    // only the cascade count and the filter setting vary between tests.
    scene::DirectionalLight *castingLight(int32_t levels, int32_t pcf) {
        scene::DirectionalLight *light = addMainLight();
        light->setShadowEnabled(true);
        light->setCSMLevel(levels);
        light->setShadowPcf(pcf);
        light->setCSMLayerLambda(0.5F);
        light->setShadowDistance(100.0F);
        return light;
    }
    // The layers must be updated first, since the shadow blocks take their splits and matrices
    // from them.
    void update() {
        data()->getCSMLayers()->update(data(), cam);
        ubo.updateShadowBlocks(cam);
    }
    const float *shadow() const { return ubo.getShadowBlock().data(); }
    const float *csm() const { return ubo.getCSMBlock().data(); }

    scene::Camera *cam = nullptr;
};

TEST_F(ShadowBlocksTest, CascadesWriteSplitsAtlasAndTexelFactor) {
    // The texel factor is the filter setting times the size of one texel, but only for settings 2
    // and 3. Four cascades share the 2048 map two by two, so each has 1024 texels a side: setting
    // 3 gives 3 / 1024.
    const struct {
        int32_t pcf;
        float t;
    } cases[] = {{0, 0.0F}, {2, 2.0F / 1024.0F}, {3, 3.0F / 1024.0F}, {4, 0.0F}};
    for (const auto &c : cases) {
        castingLight(4, c.pcf);
        update();
        // Each split is the mean of a logarithmic and an even division between 0.1 and 100. For
        // the second cascade that is 0.1 * 1000^0.25 = 0.5623 and 0.1 + 99.9 / 4 = 25.075, with
        // mean 12.8187. The camera's near plane of 1 plays no part.
        const float nears[] = {0.1F, 12.8187F, 26.6061F, 46.4039F};
        // Every cascade is scaled to half size and moved to the centre of its quarter of the map:
        // cascades 0 and 1 share the row at y = 0.5, cascades 2 and 3 the row at y = -0.5.
        const float atlasX[] = {-0.5F, 0.5F, -0.5F, 0.5F};
        const float atlasY[] = {0.5F, 0.5F, -0.5F, -0.5F};
        for (uint32_t i = 0; i < 4; ++i) {
            // The three direction arrays take four floats per cascade and use the spare fourth one
            // for other data: the texel factor in the first array, the split's near distance in
            // the second and its far distance in the third.
            EXPECT_FLOAT_EQ(csm()[UBOCSM::CSM_VIEW_DIR_0_OFFSET + 4 * i + 3], c.t) << c.pcf << " level " << i;
            EXPECT_NEAR(csm()[UBOCSM::CSM_VIEW_DIR_1_OFFSET + 4 * i + 3], nears[i], 1e-3F) << i;
            EXPECT_EQ(at(csm(), UBOCSM::CSM_ATLAS_OFFSET + 4 * i), (Float4{0.5F, 0.5F, atlasX[i], atlasY[i]})) << i;
        }
        // The last cascade ends at the light's shadow distance.
        EXPECT_FLOAT_EQ(csm()[UBOCSM::CSM_VIEW_DIR_2_OFFSET + 4 * 3 + 3], 100.0F);
        EXPECT_EQ(shadow()[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET + 3], 4.0F);
        EXPECT_EQ(at(shadow(), UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET)[2], static_cast<float>(c.pcf));
        EXPECT_EQ(shadow()[UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET + 1], 100.0F);
    }
}

// A cascade count beyond the four layers fills four cascades and stops at the arrays' end.
TEST_F(ShadowBlocksTest, CascadeCountBeyondFourFillsFour) {
    castingLight(9, 0)->setCSMTransitionRange(0.25F);
    update();
    // Nine cascades were asked for, but the count written for the shader is the four that were
    // filled.
    EXPECT_EQ(shadow()[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET + 3], 4.0F);
    EXPECT_EQ(at(csm(), UBOCSM::CSM_SPLITS_INFO_OFFSET), (Float4{0.25F, 0.0F, 0.0F, 0.0F}));
    EXPECT_FLOAT_EQ(csm()[UBOCSM::CSM_VIEW_DIR_2_OFFSET + 4 * 3 + 3], 100.0F);
}

TEST_F(ShadowBlocksTest, NoMainLightLeavesBothBlocksAndDisabledShadowsUploadOnce) {
    // Shadows are enabled but the scene has no main light, so the contents of both blocks stay
    // zero.
    ubo.updateShadowBlocks(cam);
    for (float v : ubo.getShadowBlock()) ASSERT_EQ(v, 0.0F);
    for (float v : ubo.getCSMBlock()) ASSERT_EQ(v, 0.0F);

    data()->getShadows()->setEnabled(false);
    // Drops what the call above recorded, so that the count below covers only the two calls made
    // with shadows disabled.
    pipeline->commands->updates.clear();
    ubo.updateShadowBlocks(cam);
    ubo.updateShadowBlocks(cam);
    EXPECT_EQ(pipeline->commands->updates.size(), 0U) << "written once already, while enabled";

    // A second object has not uploaded anything yet, so its first call with shadows disabled can
    // be observed. Its two calls record two updates in all, one for each block, both from the
    // first call.
    PipelineUBO fresh;
    fresh.activate(&device, pipeline);
    fresh.updateShadowBlocks(cam);
    fresh.updateShadowBlocks(cam);
    ASSERT_EQ(pipeline->commands->updates.size(), 2U) << "disabled shadows still upload on the first call";
    EXPECT_EQ(pipeline->commands->updates[0].size, UBOShadow::SIZE);
    EXPECT_EQ(pipeline->commands->updates[1].size, UBOCSM::SIZE);
    // The fixture destroys only its own blocks, so the test has to release these while the device
    // is still there.
    fresh.destroy();
}

TEST_F(ShadowBlocksTest, MainLightShadowMapIsBoundFromItsFramebuffer) {
    scene::DirectionalLight *light = castingLight(1, 0);
    gfx::RenderPassInfo passInfo;
    passInfo.colorAttachments.push_back(gfx::ColorAttachment{gfx::Format::R32F});
    IntrusivePtr<gfx::RenderPass> renderPass(device.createRenderPass(passInfo));
    IntrusivePtr<gfx::Texture> map(device.createTexture(gfx::TextureInfo{
        gfx::TextureType::TEX2D, gfx::TextureUsageBit::COLOR_ATTACHMENT, gfx::Format::R32F, 16, 16}));
    IntrusivePtr<gfx::Framebuffer> framebuffer(device.createFramebuffer({renderPass, {map}}));
    // The light is the key: update() finds the main light's framebuffer under it and binds its
    // colour texture in the global set.
    data()->setShadowFramebuffer(light, framebuffer);
    update();
    EXPECT_EQ(pipeline->getDescriptorSet()->getTexture(SHADOWMAP::BINDING, 0), map.get());
    // Makes the scene data let go of the framebuffer here, so that it does not hold it beyond the
    // test's own references.
    data()->destroy();
}

// The light's own set gets one cascade of the main light: that layer's splits, and the cascade count in the last
// component; a cascade index past the four layers reads the last one.
TEST_F(ShadowBlocksTest, LightShadowBlockOfOneCascadeGoesToTheLightsSet) {
    scene::DirectionalLight *light = castingLight(4, 0);
    // The layers are computed directly because this test fills the light's block itself and does
    // not go through update().
    data()->getCSMLayers()->update(data(), cam);
    gfx::DescriptorSet *set = pipeline->manager.getOrCreateDescriptorSet(light);
    ASSERT_NE(set, nullptr);
    const CSMLayers &layers = *data()->getCSMLayers();
    // Level 6 lies past the last of the four layers and must read layer 3.
    const struct {
        uint32_t level, layer;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {6, 3}};
    for (const auto &c : cases) {
        pipeline->commands->updates.clear();
        ubo.updateLightShadowBlock(set, light, c.level);
        const CSMLayerInfo &layer = *layers.getLayers()[c.layer];
        // The last component is one minus the light's shadow saturation, which this test leaves at
        // its default.
        EXPECT_EQ(at(shadow(), UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET),
                  (Float4{layer.getSplitCameraNear(), layer.getSplitCameraFar(), 0.0F, 0.25F}))
            << c.level;
        EXPECT_EQ(shadow()[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET + 3], 4.0F) << c.level;
        EXPECT_EQ(shadow()[UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET + 5], layer.getMatShadowViewProj().m[5]) << c.level;
        ASSERT_EQ(pipeline->commands->updates.size(), 1U);
        // The upload goes to the buffer in the light's own set; the global set keeps a separate
        // one, as the check after the loop confirms.
        EXPECT_EQ(pipeline->commands->updates[0].buffer, set->getBuffer(UBOShadow::BINDING, 0));
        EXPECT_EQ(pipeline->commands->updates[0].size, UBOShadow::SIZE);
    }
    EXPECT_NE(set->getBuffer(UBOShadow::BINDING, 0), pipeline->getDescriptorSet()->getBuffer(UBOShadow::BINDING, 0))
        << "the light's own shadow block";
}

// A light whose shadow covers a fixed area draws one map over its own near and far planes, marked by a 0 in the
// last component, in the main light's block and in its own set's block alike.
TEST_F(ShadowBlocksTest, FixedAreaShadowUsesTheLightsOwnPlanes) {
    scene::DirectionalLight *light = castingLight(4, 0);
    light->setShadowFixedArea(true);
    light->setShadowNear(2.0F);
    light->setShadowFar(40.0F);
    light->setShadowSaturation(0.25F);
    light->setShadowNormalBias(0.125F);
    update();
    std::array<float, UBOShadow::COUNT> own{};
    // Cascade 2 is asked for on purpose: with a fixed area the level has no effect, and the block
    // must match the main light's one.
    PipelineUBO::fillLightShadowBlock(pipeline, own.data(), light, 2);
    const struct {
        const char *what;
        const float *block;
    } cases[] = {{"main light's block", shadow()}, {"light's own block", own.data()}};
    for (const auto &c : cases) {
        // The planes are the light's own 2 and 40, not a split range, and the saturation of 0.25
        // is written as 1 - 0.25 = 0.75.
        EXPECT_EQ(at(c.block, UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET),
                  (Float4{2.0F, 40.0F, 0.0F, 0.75F}))
            << c.what;
        EXPECT_EQ(at(c.block, UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET),
                  (Float4{0.0F, 0.0F, 0.125F, 0.0F}))
            << c.what << ": R32F renders, so depth is not packed";
        EXPECT_EQ(at(c.block, UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET),
                  (Float4{2048.0F, 2048.0F, 0.0F, 0.0F}))
            << c.what;
    }
    for (float v : ubo.getCSMBlock()) ASSERT_EQ(v, 0.0F) << "no cascades for a fixed area";
}

TEST_F(ShadowBlocksTest, PlanarShadowsWriteThePlane) {
    castingLight(1, 0);
    scene::Shadows *shadows = data()->getShadows();
    shadows->setType(scene::ShadowType::PLANAR);
    shadows->setNormal(Vec3(0.0F, 2.0F, 0.0F));
    shadows->setDistance(3.0F);
    shadows->setPlaneBias(0.5F);
    update();
    // The normal set with length 2 arrives normalised, and the distance of 3 is written negated.
    EXPECT_EQ(at(shadow(), UBOShadow::PLANAR_NORMAL_DISTANCE_INFO_OFFSET), (Float4{0.0F, 1.0F, 0.0F, -3.0F}));
    // Planar shadows write no map size or filter setting, and the last component carries the plane
    // bias.
    EXPECT_EQ(at(shadow(), UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET), (Float4{0.0F, 0.0F, 0.0F, 0.5F}));
    EXPECT_FLOAT_EQ(shadow()[UBOShadow::SHADOW_COLOR_OFFSET + 3], 76.0F / 255.0F);
}

// A device with 98 fragment vectors has no cascades (the shadow flow clears the support flag): the single map
// comes from the extra layer and the cascade block stays as it was. It cannot render to R32F either.
class SmallDeviceShadowTest : public ShadowBlocksTest {
protected:
    // The base constructors have already chosen capabilities, so these assignments replace them,
    // still before SetUp() initialises the device. R32F is left usable for sampling only, which
    // forces depth to be packed into another format.
    SmallDeviceShadowTest() : ShadowBlocksTest() {
        device.chosenCaps.maxFragmentUniformVectors = 98;
        device.chosenCaps.uboOffsetAlignment = 256;
        device.chosenFormatFeatures = {{gfx::Format::R32F, gfx::FormatFeatureBit::SAMPLED_TEXTURE}};
    }
};

TEST_F(SmallDeviceShadowTest, SingleMapWithoutCascadeSupport) {
    // Takes the place of the shadow flow, which does not run in this test: 98 is below 99, so
    // cascade support is switched off before the layers are updated.
    data()->setCSMSupported(device.getCapabilities().maxFragmentUniformVectors >= 99);
    ASSERT_FALSE(data()->getCSMSupported());
    castingLight(4, 0);
    update();
    EXPECT_EQ(ubo.getCameraSlotBytes(), 768U);
    // The light asks for four cascades, but without support only one level is kept.
    EXPECT_EQ(data()->getCSMLayers()->getLevelCount(), 1U);
    const ShadowTransformInfo &special = data()->getCSMLayers()->getSpecialLayer();
    // A count of 1 separates this single map from the 4 of full cascades and from the 0 of a fixed
    // area.
    EXPECT_EQ(shadow()[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET + 3], 1.0F);
    EXPECT_EQ(shadow()[UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET + 1], special.getShadowCameraFar());
    EXPECT_EQ(shadow()[UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET], special.getMatShadowViewProj().m[0]);
    EXPECT_EQ(shadow()[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET + 1], 1.0F)
        << "no R32F render target: depth is packed";
    for (float v : ubo.getCSMBlock()) ASSERT_EQ(v, 0.0F);
}

TEST_F(ShadowBlocksTest, LightShadowBlockForASpotLight) {
    IntrusivePtr<scene::SpotLight> spot(new scene::SpotLight());
    spot->setNode(new Node("spot"));
    spot->getNode()->setPosition(Vec3(0.0F, 0.0F, 5.0F));
    spot->setShadowEnabled(true);
    spot->setRange(20.0F);
    spot->setShadowBias(0.01F);
    spot->setShadowPcf(2.0F);
    std::array<float, UBOShadow::COUNT> block{};
    // The block is filled into a plain array through a static function, so neither a descriptor
    // set nor an upload is involved.
    PipelineUBO::fillLightShadowBlock(pipeline, block.data(), spot, 0);
    // The far plane is the spot light's range. The near plane of 0.01 is not set by the test and
    // only happens to equal the shadow bias chosen above.
    EXPECT_EQ(at(block.data(), UBOShadow::SHADOW_NEAR_FAR_LINEAR_SATURATION_INFO_OFFSET),
              (Float4{0.01F, 20.0F, 0.0F, 0.0F}));
    EXPECT_EQ(at(block.data(), UBOShadow::SHADOW_WIDTH_HEIGHT_PCF_BIAS_INFO_OFFSET),
              (Float4{2048.0F, 2048.0F, 2.0F, 0.01F}));
    // A spot light writes 2 in this component, where the directional light of the fixed-area test
    // writes 0.
    EXPECT_EQ(block[UBOShadow::SHADOW_LIGHT_PACKING_NBIAS_NULL_INFO_OFFSET], 2.0F);
    EXPECT_FLOAT_EQ(block[UBOShadow::SHADOW_COLOR_OFFSET + 3], 76.0F / 255.0F);
    // The light's view undoes its node's move to z = 5; a perspective projection puts the negated view depth in w,
    // so the origin (at view depth -5) gets w = 5.
    EXPECT_EQ(at(block.data(), UBOShadow::MAT_LIGHT_VIEW_OFFSET + 12), (Float4{0.0F, 0.0F, -5.0F, 1.0F}));
    // Counting by columns, float 11 is the w row of the third column, the factor applied to view
    // depth; float 15 is the w row of the translation column, -1 * -5 = 5.
    EXPECT_EQ(block[UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET + 11], -1.0F);
    EXPECT_FLOAT_EQ(block[UBOShadow::MAT_LIGHT_VIEW_PROJ_OFFSET + 15], 5.0F);
}

} // namespace
} // namespace qz::pipeline
