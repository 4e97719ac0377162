// Reflection probes on a root whose main window is 1280 x 720: the mirrored capture camera, the RGBE clear colour,
// the capture targets, settings given before the camera exists, and the probe's place in the registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "assets/TextureCube.h"
#include "core/QZObject.h"
#include "geometry/AABB.h"
#include "math/Quaternion.h"
#include "scene/Camera.h"
#include "scene/FrameTestSupport.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/ReflectionProbe.h"
#include "scene/ReflectionProbeRegistry.h"
#include "scene/RenderScene.h"
#include "scene/RenderTexture.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Scene.h"
#include "scene/Skybox.h"

namespace qz::scene {
namespace {

void expectNear(const Vec3 &actual, const Vec3 &expected, const char *what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5F) << what;
}

// Takes the vector by value because transformQuat changes it in place, so constants such as UNIT_Y
// can be passed.
Vec3 rotated(Vec3 v, const Quaternion &q) {
    v.transformQuat(q);
    return v;
}

// Each test gets a fresh device, root and pair of nodes, while the probe is made on demand by
// initialized(). The nodes are released with the fixture, which is after TearDown has ended the
// root and the device.
class ReflectionProbeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The main window is made at 320 x 200 and resized to 1280 x 720.
        test::ensureTwoWindows();
    }

    // The resize comes before any probe or camera is made, so both start from the 1280 x 720 that
    // the tests expect. If the assertion fails, the test body is skipped but TearDown still runs.
    void SetUp() override {
        device = test::makeFrameDevice();
        root = std::make_unique<Root>(device);
        root->initialize();
        ASSERT_NE(root->getMainWindow(), nullptr);
        root->getMainWindow()->resize(1280, 720);
        probeNode = new Node("probe");
        cameraNode = new Node("capture camera");
    }
    // Goes from user to used: the probe while its root still exists, then the queued deletions,
    // then the windows and the root, and last the device under them.
    void TearDown() override {
        probe.reset();
        QZObject::deferredDestroy();
        root->destroyWindows();
        root.reset();
        gfx::test::shutDown(device);
    }

    // A second call builds the new probe, destroys the old one and only then initializes the new
    // one on the same two nodes. The returned reference is valid until the next call or TearDown.
    ReflectionProbe &initialized(int32_t id = 1) {
        probe = std::make_unique<ReflectionProbe>(id);
        probe->initialize(probeNode, cameraNode);
        return *probe;
    }

    // A camera of the root's main window on its own node.
    IntrusivePtr<Camera> viewer(const Vec3 &position, const Quaternion &rotation) {
        IntrusivePtr<Node> node(new Node("viewer"));
        node->setWorldPosition(position);
        node->setWorldRotation(rotation);
        IntrusivePtr<Camera> camera(root->createCamera());
        ICameraInfo info;
        info.name = "viewer";
        info.node = node;
        info.projection = Camera::PROJECTION_PERSPECTIVE;
        // The mirror test derives its expected capture priority from this number: 3 - 1 = 2.
        info.priority = 3;
        camera->initialize(info);
        camera->update(true);
        return camera;
    }

    test::FrameDevice *device = nullptr;
    std::unique_ptr<Root> root;
    IntrusivePtr<Node> probeNode;
    IntrusivePtr<Node> cameraNode;
    std::unique_ptr<ReflectionProbe> probe;
};

// The mirror plane passes through the probe's node and has the node's rotated up axis as its
// normal. Position and orientation are checked apart, since a correct position says nothing about
// where the camera looks.
TEST_F(ReflectionProbeTest, CaptureCameraMirrorsTheViewerInThePlaneOfTheProbe) {
    Quaternion tilt;
    Quaternion::fromEuler(-30.0F, 20.0F, 0.0F, &tilt);
    tilt.normalize();
    // A quarter turn about x carries (0, 1, 0) to (0, 0, 1), which turns the floor into a wall
    // facing +z.
    Quaternion quarterX;
    Quaternion::fromEuler(90.0F, 0.0F, 0.0F, &quarterX);
    quarterX.normalize();
    struct Case {
        const char *name;
        Vec3 probeAt;
        Quaternion probeRotation;
        Vec3 viewerAt;
        Quaternion viewerRotation;
        Vec3 mirrored;
    };
    // Along the normal the result is twice the plane's coordinate minus the viewer's: 2 * 2 - 5 =
    // -1 for the floor, 2 * 1 - 3 = -1 for the wall, 2 * 2 + 3 = 7 from below. The other axes
    // stay, so the probe's own x of 4 has no effect on the wall case.
    const Case cases[] = {
        {"floor at y = 2", {0, 2, 0}, Quaternion::IDENTITY, {0, 5, 3}, Quaternion::IDENTITY, {0, -1, 3}},
        {"floor at y = 2, tilted viewer", {0, 2, 0}, Quaternion::IDENTITY, {0, 5, 3}, tilt, {0, -1, 3}},
        {"wall facing +z through z = 1", {4, 0, 1}, quarterX, {1, 2, 3}, tilt, {1, 2, -1}},
        {"viewer below the floor", {0, 2, 0}, Quaternion::IDENTITY, {2, -3, 0}, Quaternion::IDENTITY, {2, 7, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        probeNode->setWorldPosition(c.probeAt);
        probeNode->setWorldRotation(c.probeRotation);
        ReflectionProbe &p = initialized();
        p.setProbeType(static_cast<int32_t>(ReflectionProbe::ProbeType::PLANAR));
        IntrusivePtr<Camera> source = viewer(c.viewerAt, c.viewerRotation);
        p.renderPlanarReflection(source);

        expectNear(p.getCameraWorldPos(), c.mirrored, "the reflected position");
        expectNear(cameraNode->getWorldPosition(), c.mirrored, "the capture camera's node");
        const Vec3 n = rotated(Vec3::UNIT_Y, c.probeRotation);
        const Vec3 look = rotated(Vec3(0, 0, -1), c.viewerRotation);
        const Vec3 up = rotated(Vec3::UNIT_Y, c.viewerRotation);
        // Directions are reflected with offset 0, as only points depend on where the plane lies.
        // Look and up together fix the whole rotation, so a wrong roll would show too.
        expectNear(rotated(Vec3(0, 0, -1), cameraNode->getWorldRotation()), ReflectionProbe::reflect(look, n, 0.0F),
                   "the capture camera looks along the mirrored view");
        expectNear(rotated(Vec3::UNIT_Y, cameraNode->getWorldRotation()), ReflectionProbe::reflect(up, n, 0.0F),
                   "with the mirrored up");
        expectNear(p.getCamera()->getPosition(), c.mirrored, "the camera was updated from its node");
        EXPECT_TRUE(p.needRender());
        EXPECT_EQ(p.getCamera()->getPriority(), 2U) << "one before the viewer";
        EXPECT_EQ(p.getCamera()->getWidth(), 1280U);
    }
}

TEST_F(ReflectionProbeTest, ReflectNormalisesTheNormal) {
    struct Case {
        Vec3 point;
        Vec3 normal;
        float offset;
        Vec3 expected;
    };
    // The normals of length 1 and 7 must agree. With offset 2 the point at y = 5 is 3 above the
    // plane and lands at 5 - 2 * 3 = -1. The diagonal normal has length sqrt(2), and once it is
    // scaled to 1, (3, 0, 0) loses 3 on both x and y and becomes (0, -3, 0).
    const Case cases[] = {
        {{0, 2, 0}, {0, 1, 0}, 0.0F, {0, -2, 0}},
        {{0, 2, 0}, {0, 7, 0}, 0.0F, {0, -2, 0}},
        {{1, 5, 3}, {0, 1, 0}, 2.0F, {1, -1, 3}},
        {{3, 0, 0}, {1, 1, 0}, 0.0F, {0, -3, 0}},
    };
    for (const Case &c : cases) expectNear(ReflectionProbe::reflect(c.point, c.normal, c.offset), c.expected, "");
}

TEST_F(ReflectionProbeTest, BackgroundPacksWithASharedExponentInAlpha) {
    struct Case {
        const char *name;
        gfx::Color background;
        float r, g, b, exponent; // in 1/255 steps
    };
    // The exponent is the smallest whole power of 1.1 that reaches the largest channel: 1.1^7 is
    // about 1.95 and 1.1^8 about 2.14, so 2 needs 8, stored as 128 + 8 = 136. The red channel is
    // then about 237.92.
    const float v2 = 2.0F / std::pow(1.1F, 8.0F) * 255.0F; // the fractions of (2, 1, 0.5) are kept
    // For 0.5 the power is -7, stored as 121; the channels scale to about 248.46, 124.23 and 0,
    // and each moves up to its half step. Without a positive channel the exponent stays at 128.
    // For 1e20 the exponent stops at 255 and the channels at full scale, which ends at 255.5 and
    // so slightly above 1 in the packed colour.
    const Case cases[] = {
        {"black", {0, 0, 0, 1}, 0.5F, 0.5F, 0.5F, 128.0F},
        {"(2, 1, 0.5)", {2, 1, 0.5F, 1}, v2, v2 / 2.0F, v2 / 4.0F, 136.0F},
        {"(0.5, 0.25, 0): all fractions below one half", {0.5F, 0.25F, 0, 1}, 248.5F, 124.5F, 0.5F, 121.0F},
        {"all negative", {-1, -2, -3, 1}, 0.5F, 0.5F, 0.5F, 128.0F},
        {"beyond the largest exponent", {1e20F, 1e20F, 1e20F, 1}, 255.5F, 255.5F, 255.5F, 255.0F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Color packed = ReflectionProbe::packRGBE(c.background);
        // The tolerance is in 1/255 steps and must stay well below 0.04, the gap between the
        // unrounded 248.46 and the expected 248.5.
        EXPECT_NEAR(packed.x * 255.0F, c.r, 2e-3F);
        EXPECT_NEAR(packed.y * 255.0F, c.g, 2e-3F);
        EXPECT_NEAR(packed.z * 255.0F, c.b, 2e-3F);
        EXPECT_NEAR(packed.w * 255.0F, c.exponent, 1e-4F);
    }
    ReflectionProbe &p = initialized();
    p.setBackgroundColor({2, 1, 0.5F, 1});
    p.captureCubemap();
    EXPECT_NEAR(p.getCamera()->getClearColor().w, 136.0F / 255.0F, 1e-6F) << "the capture packs the background";
    EXPECT_FLOAT_EQ(p.getBackgroundColor().x, 2.0F) << "and keeps it unpacked";
}

// Setters called without a camera have to store their values for initialize to apply, and the
// calls that need a camera have to do nothing. The probe is local, so it is gone before TearDown
// ends the root.
TEST_F(ReflectionProbeTest, SettingsGivenBeforeInitializeReachTheCamera) {
    ReflectionProbe early(4);
    early.setClearFlag(7);
    early.setBackgroundColor({0.25F, 0.5F, 0.75F, 1});
    early.setVisibility(0x30);
    early.setSize({1, 2, 3});
    early.updateCameraDir(2);
    early.resetCameraParams();
    early.packBackgroundColor();
    early.renderPlanarReflection(viewer({0, 1, 0}, Quaternion::IDENTITY));
    EXPECT_EQ(early.getCamera(), nullptr);
    EXPECT_FALSE(early.needRender()) << "nothing to render without a camera";
    EXPECT_EQ(early.renderArea(), Vec2(256, 256));

    // Moved before initialize, so the box centre shows that the node's position is read at that
    // time and not when setSize was called.
    probeNode->setWorldPosition({5, 0, 0});
    early.initialize(probeNode, cameraNode);
    Camera *camera = early.getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getClearFlag(), 7U);
    EXPECT_FLOAT_EQ(camera->getClearColor().y, 0.5F);
    EXPECT_EQ(camera->getVisibility(), 0x30U);
    EXPECT_EQ(camera->getName(), "capture camera");
    EXPECT_EQ(camera->getNode(), cameraNode.get());
    EXPECT_EQ(camera->getProjectionType(), Camera::PROJECTION_PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFov(), 1.5707964F);
    EXPECT_EQ(camera->getWindow(), root->getMainWindow()) << "without a temporary window the main one";
    EXPECT_EQ((std::vector<int32_t>{camera->getAperture(), camera->getShutter(), camera->getIso()}),
              (std::vector<int32_t>{19, 7, 0}));
    expectNear(early.getBoundingBox()->center, {5, 0, 0}, "the box sits on the node");
    expectNear(early.getBoundingBox()->halfExtents, {1, 2, 3}, "with the size given before");

    early.setClearFlag(2);
    early.setBackgroundColor({0, 0, 0, 1});
    EXPECT_EQ(camera->getClearFlag(), 2U) << "once the camera exists the setters write through";
    EXPECT_FLOAT_EQ(camera->getClearColor().y, 0.0F);
    probeNode->setWorldPosition({0, 3, 0});
    early.setSize({4, 4, 4});
    expectNear(early.getBoundingBox()->center, {0, 3, 0}, "the size setter recentres the box");
}

TEST_F(ReflectionProbeTest, TargetsAndTheirArea) {
    ReflectionProbe &p = initialized();
    ASSERT_NE(p.getRealtimePlanarTexture(), nullptr);
    p.setProbeType(static_cast<int32_t>(ReflectionProbe::ProbeType::PLANAR));
    EXPECT_EQ(p.renderArea(), Vec2(1280, 720)) << "a planar probe renders at the main window's size";
    p.setProbeType(static_cast<int32_t>(ReflectionProbe::ProbeType::CUBE));
    p.setResolution(128);
    EXPECT_EQ(p.renderArea(), Vec2(128, 128));

    p.initBakedTextures();
    // A copy of the list, so the comparison after the second call is against the old pointers. It
    // also keeps the six textures alive beyond destroy().
    const std::vector<IntrusivePtr<RenderTexture>> first = p.getBakedCubeTextures();
    p.initBakedTextures();
    ASSERT_EQ(p.getBakedCubeTextures().size(), 6U);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), p.getBakedCubeTextures().begin())) << "made once";
    for (const auto &texture : first) {
        EXPECT_EQ(texture->getName(), "capture");
        EXPECT_EQ(texture->getWidth(), 128U);
    }
    // Counted while the six face windows and the planar target's window all exist, which is the
    // base for the minus 7 below.
    const auto windowsBefore = root->getWindows().size();
    p.setResolution(128);
    EXPECT_EQ(first[0]->getWindow()->isRenderWindowResized(), true);
    // Clears the flag first; otherwise it would still be set and could not show whether the
    // repeated call resized anything.
    first[0]->getWindow()->setRenderWindowResizeHandled();
    p.setResolution(128);
    EXPECT_FALSE(first[0]->getWindow()->isRenderWindowResized()) << "the same resolution resizes nothing";
    p.setResolution(64);
    for (const auto &texture : first) EXPECT_EQ(texture->getWindow()->getWidth(), 64U);

    p.captureCubemap();
    EXPECT_EQ(p.getCamera()->getWindow(), first[0]->getWindow()) << "the capture draws into the first face";
    EXPECT_EQ(p.getCamera()->getWidth(), 64U);
    EXPECT_TRUE(p.needRender());

    // The copied list still holds the six face textures here, so the drop in the window count
    // shows that destroy() removes their windows itself and does not wait for the last reference.
    p.destroy();
    EXPECT_EQ(p.getCamera(), nullptr);
    EXPECT_EQ(p.getRealtimePlanarTexture(), nullptr);
    EXPECT_TRUE(p.getBakedCubeTextures().empty());
    EXPECT_FALSE(p.needRender());
    EXPECT_EQ(root->getWindows().size(), windowsBefore - 7) << "the six faces and the planar target went";
    p.initBakedTextures();
    EXPECT_EQ(p.getBakedCubeTextures().size(), 6U) << "new faces after destroy";
}

TEST_F(ReflectionProbeTest, FacesTurnTheCameraNode) {
    ReflectionProbe &p = initialized();
    const Vec3 faces[] = {{0, -90, 0}, {0, 90, 0}, {90, 0, 0}, {-90, 0, 0}, {0, 0, 0}, {0, 180, 0}};
    for (int32_t face = 0; face < 6; ++face) {
        p.updateCameraDir(face);
        Quaternion expected;
        Quaternion::fromEuler(faces[face].x, faces[face].y, faces[face].z, &expected);
        const Quaternion &got = cameraNode->getRotation();
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components.
        EXPECT_NEAR(std::abs(got.x * expected.x + got.y * expected.y + got.z * expected.z + got.w * expected.w),
                    1.0F, 1e-5F)
            << "face " << face;
    }
    const Quaternion last = cameraNode->getRotation();
    p.updateCameraDir(6);
    p.updateCameraDir(-1);
    EXPECT_EQ(cameraNode->getRotation(), last) << "faces outside 0..5 change nothing";
}

TEST_F(ReflectionProbeTest, RegistryListsEnabledProbesUntilTheyGo) {
    ReflectionProbeRegistry *registry = ReflectionProbeRegistry::getInstance();
    // Counts by address rather than by list size, because the registry is shared by the whole
    // process and may hold other probes.
    const auto entriesOf = [registry](const ReflectionProbe *p) {
        return std::count_if(registry->getProbes().begin(), registry->getProbes().end(),
                             [p](const ReflectionProbeRegistry::Entry &e) { return e.probe == p; });
    };
    auto a = std::make_unique<ReflectionProbe>(41);
    ReflectionProbe b(42);
    a->enable();
    a->enable();
    b.enable();
    EXPECT_EQ(entriesOf(a.get()), 2) << "enable does not look for an entry";
    a->disable();
    EXPECT_EQ(entriesOf(a.get()), 1);
    EXPECT_EQ(registry->getProbeById(41), a.get());
    EXPECT_EQ(registry->getProbeById(42), &b);
    // Brings the count back to 2, so the destructor has to remove both entries and not just the
    // first, as disable() does.
    a->enable();
    // Kept only as an address to search for; the object behind it must not be used after the
    // reset.
    const ReflectionProbe *gone = a.get();
    a.reset();
    EXPECT_EQ(entriesOf(gone), 0) << "a probe that goes leaves the registry";
    EXPECT_EQ(registry->getProbeById(41), nullptr);
    b.disable();
    b.disable();
    EXPECT_EQ(entriesOf(&b), 0);
}

TEST_F(ReflectionProbeTest, PlanarTextureGoesToVisibleOverlappingPlanarModels) {
    ReflectionProbe &p = initialized();
    p.setVisibility(0x1);
    p.setSize({1, 1, 1});
    p.resetCameraParams(); // the camera's mask is the one asked
    IntrusivePtr<RenderScene> scene(new RenderScene());
    struct Case {
        const char *name;
        bool enabled;
        uint32_t probeType;
        uint32_t layer;
        uint32_t visFlags;
        Vec3 at;
        bool bound;
    };
    // The probe's box reaches from -1 to 1 and its mask is 0x1. A match of either the node's layer
    // or the model's flags is enough, as the second case shows with layer 0x4 and flags 0x1. That
    // model spans x = 1 to 2, so touching the box counts as overlapping. The last one starts at
    // 4.5 and misses it.
    const Case cases[] = {
        {"planar, in the layer, overlapping", true, 2, 0x1, 0, {0, 0, 0}, true},
        {"planar, seen through its flags", true, 2, 0x4, 0x1, {1.5F, 0, 0}, true},
        {"cube-reflecting", true, 1, 0x1, 0, {0, 0, 0}, false},
        {"disabled", false, 2, 0x1, 0, {0, 0, 0}, false},
        {"outside the probe mask", true, 2, 0x2, 0x2, {0, 0, 0}, false},
        {"beyond the box", true, 2, 0x1, 0, {5, 0, 0}, false},
    };
    std::vector<IntrusivePtr<Model>> models;
    for (const Case &c : cases) {
        IntrusivePtr<Model> model(new Model());
        IntrusivePtr<Node> node(new Node(c.name));
        node->setLayer(c.layer);
        model->setNode(node);
        model->setEnabled(c.enabled);
        model->setReflectionProbeType(c.probeType);
        model->setVisFlags(c.visFlags);
        model->setWorldBounds(new geometry::AABB(c.at.x, c.at.y, c.at.z, 0.5F, 0.5F, 0.5F));
        scene->addModel(model);
        // The flag is how binding is observed. It is cleared after the setup calls, so that
        // whatever is set later comes from updatePlanarTexture.
        model->setLocalDataUpdated(false);
        models.push_back(model);
    }
    p.updatePlanarTexture(nullptr);
    p.updatePlanarTexture(scene);
    for (size_t i = 0; i < models.size(); ++i) {
        EXPECT_EQ(models[i]->isLocalDataUpdated(), cases[i].bound) << cases[i].name;
    }
    scene->removeModels();
}

TEST_F(ReflectionProbeTest, RGBEFollowsTheCubemapThenTheSkyOfTheScene) {
    IntrusivePtr<Scene> world(new Scene("world"));
    // The sky is looked up through the scene of the probe's node, so the node has to belong to a
    // loaded scene first.
    world->addChild(probeNode);
    world->_load();
    ReflectionProbe &p = initialized();
    ASSERT_EQ(probeNode->getScene(), world.get());
    EXPECT_TRUE(p.isRGBE()) << "no cube map, no sky box map";
    EXPECT_FALSE(p.validate());

    IntrusivePtr<SkyboxInfo> sky(new SkyboxInfo());
    world->getSceneGlobals()->setSkyboxInfo(sky);
    EXPECT_TRUE(p.isRGBE()) << "a sky box without a map";
    IntrusivePtr<TextureCube> skyMap(new TextureCube());
    sky->setEnvmap(skyMap);
    EXPECT_FALSE(p.isRGBE()) << "the sky's map is not RGBE";
    skyMap->isRGBE = true;
    EXPECT_TRUE(p.isRGBE());

    // The sky's map is RGBE by now and the new cube map is not, so the false below can only come
    // from the probe's own map.
    IntrusivePtr<TextureCube> cube(new TextureCube());
    p.setCubemap(cube);
    EXPECT_TRUE(p.validate());
    EXPECT_FALSE(p.isRGBE()) << "the probe's own cube map comes first";
    cube->isRGBE = true;
    EXPECT_TRUE(p.isRGBE());
    // The node belongs to the fixture and outlives this scene, so it is taken out before the scene
    // goes.
    world->removeChild(probeNode);
}

TEST_F(ReflectionProbeTest, SwitchingToCubeStopsRenderingAndKeepsTheType) {
    ReflectionProbe &p = initialized();
    p.setProbeType(1);
    IntrusivePtr<Camera> source = viewer({0, 4, 0}, Quaternion::IDENTITY);
    // The argument selects what happens: 1 mirrors the viewer and asks for rendering, 0 stops it.
    // Neither call writes the stored type, which is still 1 afterwards.
    p.switchProbeType(1, source);
    EXPECT_TRUE(p.needRender());
    p.switchProbeType(0, source);
    EXPECT_FALSE(p.needRender());
    EXPECT_EQ(p.getProbeType(), 1);
    // Rendering is already off here, so the check shows that a planar switch without a viewer does
    // not turn it on again.
    p.switchProbeType(1, nullptr);
    EXPECT_FALSE(p.needRender()) << "no viewer, nothing to mirror";
}

} // namespace
} // namespace qz::scene
