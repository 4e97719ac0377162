// The custom pipeline's shadow writers on the recording device: the main light's cascades and single map, one
// cascade or spot light drawn into a shadow map, the shadow values of sphere, spot and point lights, the cascade
// snapshots a setup takes with the frustum shadow-caster culling reads from them, and the camera block. Expected
// values are the entries of matrices and the settings the test sets itself, picked as the shader reads them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/Mat4.h"
#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "renderer/pipeline/custom/CameraOnWindow.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/CustomPipelineOnStandIn.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"
#include "renderer/pipeline/custom/NativeBuiltinUtils.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeProgramLibrary.h"
#include "scene/Ambient.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"
#include "scene/Root.h"
#include "scene/Shadows.h"

namespace qz::render {
namespace {

using Floats = std::vector<float>;

// A matrix whose sixteen entries all differ, so that a wrong pick shows.
Mat4 distinct(float base) {
    // Entry k is base + 0.25 (k + 1), so distinct(10) runs from 10.25 to 14.0. Bases 10 apart
    // therefore give ranges that never overlap, and a value taken from the wrong layer shows as
    // clearly as one taken from the wrong entry. Multiples of a quarter this small are exact in
    // float, which is why the tests can compare them with plain equality.
    Mat4 m;
    for (int k = 0; k < 16; ++k) m.m[k] = base + 0.25F * static_cast<float>(k + 1);
    return m;
}
Floats entries(const Mat4 &m) { return Floats(std::begin(m.m), std::end(m.m)); }
// Storage is column by column, so entries 10 and 14 are the z row's last two columns and 11 and 15
// the w row's. The result reads z scale, z offset, then the two w terms.
Floats depthInfo(const Mat4 &p) { return {p.m[10], p.m[14], p.m[11], p.m[15]}; }
// The x and y scales come first, then their reciprocals. Both scales must be non-zero; the bases
// used here for projections, 100 and up or -20, never produce a zero entry.
Floats projInfo(const Mat4 &p) { return {p.m[0], p.m[5], 1.0F / p.m[0], 1.0F / p.m[5]}; }
void append(Floats &to, const Floats &more) { to.insert(to.end(), more.begin(), more.end()); }

// Fixture shared by all the tests: a forward custom pipeline on a recording device, direct shadows
// set to a shadow map, and one directional light whose settings are all different from each other
// where the expectations tell them apart. Tests change the light and the shadow settings freely,
// since gtest builds a new fixture for each test.
class ShadowConstants : public testing::Test {
protected:
    void SetUp() override {
        device = new gfx::test::RecordingDevice();
        // The limits are set before the pipeline is installed, so that anything installation reads
        // from the device already sees them.
        device->chosenCaps.maxVertexUniformVectors = 1024;
        device->chosenCaps.maxFragmentUniformVectors = 1024;
        device->chosenCaps.uboOffsetAlignment = 256;
        installForwardCustomPipeline(device, module, root, pipeline);
        // A fatal failure inside the helper only returns from the helper, so it has to be checked
        // here before pipeline is dereferenced. gtest then skips the test body but still runs
        // TearDown, which is why that tolerates a null module.
        if (HasFatalFailure()) return;
        data = pipeline->getPipelineSceneData();
        shadows = data->getShadows();
        shadows->setEnabledDirect(true);
        shadows->setTypeDirect(scene::ShadowType::SHADOW_MAP);
        // Width and height differ on purpose: swapped components, or a filter radius divided by
        // the wrong side, would change the expected numbers.
        shadows->setSize(Vec2(2048.0F, 1024.0F));
        shadows->setShadowColor(Color(255, 0, 51, 102));
        // The expected second component of qz_shadowLPNNInfo: 0 when the device can render to the
        // float format, 1 when it cannot. Asking the device keeps the expectations independent of
        // which case applies.
        packing = pipeline::supportsFloatRenderFormat(device) ? 0.0F : 1.0F;

        light = new scene::DirectionalLight();
        lightNode = new Node("sun");
        light->setNode(lightNode.get());
        light->setShadowEnabled(true);
        light->setCSMLevel(4);
        light->setShadowPcf(2);
        light->setShadowDistance(100.0F);
        light->setShadowNormalBias(0.5F);
        // Written inverted: the shaders' constant holds 1 - 0.25 = 0.75 as the last component of
        // qz_shadowNFLSInfo.
        light->setShadowSaturation(0.25F);
        light->setShadowBias(0.125F);
        light->setShadowNear(2.0F);
        light->setShadowFar(40.0F);
    }
    void TearDown() override {
        // Teardown runs from user to provider: the light's reference goes first, then the root,
        // then the module, and the device last, because the earlier ones were set up on top of it.
        light = nullptr;
        root.reset();
        if (module != nullptr) Factory::destroy(module);
        gfx::test::shutDown(device);
    }
    const LayoutGraphData &layoutGraph() const {
        // The cast is unchecked and relies on the installed program library being the native one,
        // so this is usable only between SetUp and TearDown.
        return static_cast<NativeProgramLibrary *>(getProgramLibrary())->layoutGraph;
    }
    // Looks the constant up by the id the layout graph gives its name and reinterprets the stored
    // bytes as floats. A constant that was not written yields an empty vector, which the tests use
    // to prove absence; compared with a non-empty expectation it simply fails.
    Floats floatsOf(const BindingData &out, const char *name) const {
        auto it = out.constants.find(findUniformId(layoutGraph(), name));
        if (it == out.constants.end()) return {};
        Floats values(it->second.size() / sizeof(float));
        std::memcpy(values.data(), it->second.data(), values.size() * sizeof(float));
        return values;
    }
    // The colour set in SetUp, (255, 0, 51, 102), divided by 255: 51 / 255 = 0.2 and 102 / 255 =
    // 0.4.
    Floats colour() const { return {1.0F, 0.0F, 0.2F, 0.4F}; }

    // Layer i: view and projection of distinct entries, splits at 10 i and 10 (i + 1); the special layer likewise.
    void setLiveLayers() {
        // Layer 2, for example, gets view entries from 20.25, projection entries from 120.25,
        // combined entries from 220.25, and splits 20 and 30. The combined matrix is deliberately
        // not the product of the other two, so a writer that multiplied them itself instead of
        // reading the stored one would fail.
        const auto &layers = data->getCSMLayers()->getLayers();
        for (uint32_t i = 0; i < 4; ++i) {
            layers[i]->setMatShadowView(distinct(10.0F * static_cast<float>(i)));
            layers[i]->setMatShadowProj(distinct(100.0F + 10.0F * static_cast<float>(i)));
            layers[i]->setMatShadowViewProj(distinct(200.0F + 10.0F * static_cast<float>(i)));
            layers[i]->setSplitCameraNear(10.0F * static_cast<float>(i));
            layers[i]->setSplitCameraFar(10.0F * static_cast<float>(i + 1));
        }
        pipeline::ShadowTransformInfo &special = data->getCSMLayers()->getSpecialLayer();
        special.setMatShadowView(distinct(-10.0F));
        special.setMatShadowProj(distinct(-20.0F));
        special.setMatShadowViewProj(distinct(-30.0F));
        // Differs from the light's own far distance of 40, so a test can tell which of the two a
        // writer used.
        special.setShadowCameraFar(77.0F);
    }

    // Created in SetUp and handed to shutDown in TearDown; the fixture must not delete it itself.
    gfx::test::RecordingDevice *device = nullptr;
    RenderingModule *module = nullptr;
    std::unique_ptr<Root> root;
    // This pointer and the two below it are borrowed: TearDown never releases them, and they must
    // not be used once root and module are gone.
    NativePipeline *pipeline = nullptr;
    pipeline::PipelineSceneData *data = nullptr;
    scene::Shadows *shadows = nullptr;
    float packing = 0.0F;
    IntrusivePtr<scene::DirectionalLight> light;
    IntrusivePtr<Node> lightNode;
};

TEST_F(ShadowConstants, TheMainLightWritesEveryCascadeOrItsSingleMap) {
    data->setCSMSupported(true);
    setLiveLayers();
    const auto &layers = data->getCSMLayers()->getLayers();

    struct Case {
        int32_t levels;
        bool fixedArea;
    };
    // The last case shows that a fixed area wins over the level count: four levels are requested,
    // yet the single map is expected.
    for (const Case c : {Case{4, false}, Case{2, false}, Case{1, false}, Case{4, true}}) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.fixedArea ? " fixed" : ""));
        light->setCSMLevel(c.levels);
        light->setShadowFixedArea(c.fixedArea);
        // A fresh block for each case. Reusing one would leave the cascade constants of an earlier
        // case in place and spoil the check that they are absent.
        BindingData out;
        applyMainLightConstants(device, layoutGraph(), *data, light.get(), out);
        EXPECT_EQ(floatsOf(out, "qz_shadowWHPBInfo"), Floats({2048.0F, 1024.0F, 2.0F, 0.125F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowColor"), colour());
        if (c.levels == 1 || c.fixedArea) {
            const pipeline::ShadowTransformInfo &special = data->getCSMLayers()->getSpecialLayer();
            EXPECT_EQ(floatsOf(out, "qz_matLightView"), entries(special.getMatShadowView()));
            EXPECT_EQ(floatsOf(out, "qz_matLightViewProj"), entries(special.getMatShadowViewProj()));
            EXPECT_EQ(floatsOf(out, "qz_shadowProjDepthInfo"), depthInfo(special.getMatShadowProj()));
            EXPECT_EQ(floatsOf(out, "qz_shadowProjInfo"), projInfo(special.getMatShadowProj()));
            // Near and far are the light's own 2 and 40 here, even with one level and no fixed
            // area. The caster writer, tested further down, uses other distances for that case.
            EXPECT_EQ(floatsOf(out, "qz_shadowNFLSInfo"), Floats({2.0F, 40.0F, 0.0F, 0.75F}));
            EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({0.0F, packing, 0.5F, 0.0F}));
            // The cascade arrays must be missing altogether, not merely zero.
            EXPECT_TRUE(floatsOf(out, "qz_csmViewDir0").empty());
            continue;
        }
        // Filter radius in shadow-map texels: pcf 2 over half the map's width.
        const float t = 2.0F / 1024.0F;
        Floats dir0, dir1, dir2, viewProj, depth, proj;
        // Each array is packed cascade after cascade with no padding for unused levels. Two levels
        // give 8 floats in each direction array and 32 in the matrix array, and the vector
        // comparison checks that length too.
        for (int32_t i = 0; i < c.levels; ++i) {
            const float *v = layers[i]->getMatShadowView().m;
            // The three vectors are the rows of the view's upper 3x3 part, hence the stride of 4.
            // For layer 1 the first is (10.25, 11.25, 12.25). The spare fourth components carry
            // the filter radius, the split's near distance and its far distance.
            append(dir0, {v[0], v[4], v[8], t});
            append(dir1, {v[1], v[5], v[9], 10.0F * static_cast<float>(i)});
            append(dir2, {v[2], v[6], v[10], 10.0F * static_cast<float>(i + 1)});
            append(viewProj, entries(layers[i]->getMatShadowViewProj()));
            append(depth, depthInfo(layers[i]->getMatShadowProj()));
            append(proj, projInfo(layers[i]->getMatShadowProj()));
        }
        EXPECT_EQ(floatsOf(out, "qz_csmViewDir0"), dir0);
        EXPECT_EQ(floatsOf(out, "qz_csmViewDir1"), dir1);
        EXPECT_EQ(floatsOf(out, "qz_csmViewDir2"), dir2);
        EXPECT_EQ(floatsOf(out, "qz_matCSMViewProj"), viewProj);
        EXPECT_EQ(floatsOf(out, "qz_csmProjDepthInfo"), depth);
        EXPECT_EQ(floatsOf(out, "qz_csmProjInfo"), proj);
        // Only the size is checked, four floats per cascade; the atlas values themselves are not
        // compared.
        EXPECT_EQ(floatsOf(out, "qz_csmAtlas").size(), 4U * static_cast<size_t>(c.levels));
        // Each split's far distance over the shadow distance of 100; levels beyond the count are 0.
        const Floats splits = c.levels == 4 ? Floats{0.1F, 0.2F, 0.3F, 0.4F} : Floats{0.1F, 0.2F, 0.0F, 0.0F};
        // Unlike the arrays above, this always holds four components whatever the level count. The
        // size is asserted first because the loop indexes all four.
        const Floats written = floatsOf(out, "qz_csmSplitsInfo");
        ASSERT_EQ(written.size(), 4U);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(written[k], splits[k]) << k;
        // With cascades the near and far slots stay 0, since each cascade's distances travel in
        // the direction and split constants; only the saturation term is filled.
        EXPECT_EQ(floatsOf(out, "qz_shadowNFLSInfo"), Floats({0.0F, 0.0F, 0.0F, 0.75F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({0.0F, packing, 0.5F, static_cast<float>(c.levels)}));
    }

    // Without cascade support a four-level light uses the single map too.
    data->setCSMSupported(false);
    light->setCSMLevel(4);
    // The last case left the fixed area on. Without this reset the single map would be chosen for
    // that reason, and the missing cascade support would go untested.
    light->setShadowFixedArea(false);
    BindingData out;
    applyMainLightConstants(device, layoutGraph(), *data, light.get(), out);
    EXPECT_TRUE(floatsOf(out, "qz_csmViewDir0").empty());
    EXPECT_EQ(floatsOf(out, "qz_matLightView"), entries(data->getCSMLayers()->getSpecialLayer().getMatShadowView()));
}

// A snapshot made by hand: layer i and the special layer as setLiveLayers makes them live.
CascadeSnapshot handSnapshot() {
    CascadeSnapshot s;
    // The test that uses this never calls setLiveLayers, so a match with these entries shows that
    // the writer read the snapshot and not the live layers.
    for (uint32_t i = 0; i < 4; ++i) {
        s.layers[i].matShadowView = distinct(10.0F * static_cast<float>(i));
        s.layers[i].matShadowProj = distinct(100.0F + 10.0F * static_cast<float>(i));
        s.layers[i].matShadowViewProj = distinct(200.0F + 10.0F * static_cast<float>(i));
        s.layers[i].splitCameraNear = 10.0F * static_cast<float>(i);
        s.layers[i].splitCameraFar = 10.0F * static_cast<float>(i + 1);
    }
    s.specialLayer.matShadowView = distinct(-10.0F);
    s.specialLayer.matShadowProj = distinct(-20.0F);
    s.specialLayer.matShadowViewProj = distinct(-30.0F);
    s.specialLayer.shadowCameraFar = 77.0F;
    return s;
}

TEST_F(ShadowConstants, ACascadeOrASingleMapOfTheSnapshotIsWhatTheCastersAreDrawnWith) {
    const CascadeSnapshot snapshot = handSnapshot();
    struct Case {
        int32_t levels;
        bool fixedArea;
        const ShadowLayerSnapshot *layer;
        Floats nfls;
        float count;
    };
    // The writer is always asked for level 2. Only the cascaded case uses it, with splits 20 and
    // 30. One level takes the special layer with near 0.1 and the layer's far 77, and a count of
    // 1; a fixed area takes the same layer but the light's own 2 and 40, and a count of 0.
    const Case cases[] = {
        {4, false, &snapshot.layers[2], {20.0F, 30.0F, 0.0F, 0.75F}, 4.0F},
        {1, false, &snapshot.specialLayer, {0.1F, 77.0F, 0.0F, 0.75F}, 1.0F},
        {3, true, &snapshot.specialLayer, {2.0F, 40.0F, 0.0F, 0.75F}, 0.0F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.fixedArea ? " fixed" : ""));
        light->setCSMLevel(c.levels);
        light->setShadowFixedArea(c.fixedArea);
        BindingData out;
        applyShadowLightConstants(device, layoutGraph(), *data, &snapshot, light.get(), 2, out);
        EXPECT_EQ(floatsOf(out, "qz_matLightView"), entries(c.layer->matShadowView));
        EXPECT_EQ(floatsOf(out, "qz_matLightViewProj"), entries(c.layer->matShadowViewProj));
        EXPECT_EQ(floatsOf(out, "qz_shadowProjDepthInfo"), depthInfo(c.layer->matShadowProj));
        EXPECT_EQ(floatsOf(out, "qz_shadowProjInfo"), projInfo(c.layer->matShadowProj));
        const Floats nfls = floatsOf(out, "qz_shadowNFLSInfo");
        ASSERT_EQ(nfls.size(), 4U);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(nfls[k], c.nfls[k]) << k;
        EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({0.0F, packing, 0.5F, c.count}));
        EXPECT_EQ(floatsOf(out, "qz_shadowWHPBInfo"), Floats({2048.0F, 1024.0F, 2.0F, 0.125F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowColor"), colour());
    }

    // No snapshot, or shadows off: the shadow colour alone.
    for (bool enabled : {true, false}) {
        shadows->setEnabledDirect(enabled);
        BindingData out;
        // Each pass removes just one condition: first the snapshot is null with shadows on, then
        // shadows are off with a valid snapshot. Either alone must stop everything but the colour.
        applyShadowLightConstants(device, layoutGraph(), *data, enabled ? nullptr : &snapshot, light.get(), 0, out);
        EXPECT_EQ(out.constants.size(), 1U) << enabled;
        EXPECT_EQ(floatsOf(out, "qz_shadowColor"), colour());
    }
}

// The spot light's projection: a square perspective over its full angle, reaching its range, seen from its node.
struct SpotCase {
    IntrusivePtr<scene::SpotLight> light;
    IntrusivePtr<Node> node;
};
SpotCase makeSpot() {
    SpotCase s{new scene::SpotLight(), new Node("spot")};
    // The node is moved but neither rotated nor scaled, so the expected view is a pure
    // translation.
    s.node->setPosition(Vec3(1.0F, 2.0F, 3.0F));
    s.light->setNode(s.node.get());
    // The full cone angle. Half of it is 45 degrees, whose tangent is 1, which makes the expected
    // projection scales exactly 1.
    s.light->setSpotAngle(static_cast<float>(M_PI) / 2.0F);
    s.light->setRange(8.0F);
    s.light->setShadowEnabled(true);
    s.light->setShadowPcf(1.0F);
    s.light->setShadowBias(0.0625F);
    s.light->setShadowNormalBias(0.25F);
    return s;
}

void expectSpotMatrices(const Floats &view, const Floats &viewProj) {
    // An assertion here leaves only this helper, not the calling test; it is needed to keep the
    // indexing below in bounds when the constant is missing.
    ASSERT_EQ(view.size(), 16U);
    // The inverse of a translation by (1, 2, 3).
    EXPECT_FLOAT_EQ(view[12], -1.0F);
    EXPECT_FLOAT_EQ(view[13], -2.0F);
    EXPECT_FLOAT_EQ(view[14], -3.0F);
    ASSERT_EQ(viewProj.size(), 16U);
    // A 90 degree field of view: x and y scale by 1 / tan(45 degrees); w is the distance in front.
    EXPECT_NEAR(viewProj[0], 1.0F, 1e-5F);
    // Either sign of the y scale is accepted. Its size equals the x scale although the map is 2048
    // by 1024, so the projection's aspect does not follow the map's.
    EXPECT_NEAR(std::fabs(viewProj[5]), 1.0F, 1e-5F);
    // w is minus the view-space z. The world origin lies at view z = -3, so its w is 3, the value
    // expected in entry 15.
    EXPECT_FLOAT_EQ(viewProj[11], -1.0F);
    EXPECT_NEAR(viewProj[15], 3.0F, 1e-5F) << "the light sits 3 along z from the origin";
}

TEST_F(ShadowConstants, SpotSphereAndPointLightsWriteTheirOwnShadowValues) {
    SpotCase spot = makeSpot();
    {
        BindingData out;
        // The null snapshot is intentional: a spot light's matrices come from its node, angle and
        // range, so it must be written without one. A directional light would get the colour
        // alone.
        applyShadowLightConstants(device, layoutGraph(), *data, nullptr, spot.light.get(), 0, out);
        expectSpotMatrices(floatsOf(out, "qz_matLightView"), floatsOf(out, "qz_matLightViewProj"));
        EXPECT_EQ(floatsOf(out, "qz_shadowNFLSInfo"), Floats({0.01F, 8.0F, 0.0F, 0.0F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowWHPBInfo"), Floats({2048.0F, 1024.0F, 1.0F, 0.0625F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({2.0F, packing, 0.25F, 0.0F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowColor"), colour());
    }
    {
        BindingData out;
        applyLocalLightShadowConstants(device, layoutGraph(), *data, light.get(), spot.light.get(), out);
        expectSpotMatrices(floatsOf(out, "qz_matLightView"), floatsOf(out, "qz_matLightViewProj"));
        // This writer reports a near distance of 0.1, where the caster writer above reports 0.01;
        // the far distance is the range of 8 in both.
        EXPECT_EQ(floatsOf(out, "qz_shadowNFLSInfo"), Floats({0.1F, 8.0F, 0.0F, 0.0F}));
        EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({2.0F, packing, 0.25F, 0.0F}));
        const Floats depth = floatsOf(out, "qz_shadowProjDepthInfo");
        const Floats inverse = floatsOf(out, "qz_shadowInvProjDepthInfo");
        ASSERT_EQ(depth.size(), 4U);
        ASSERT_EQ(inverse.size(), 4U);
        // z and w of a perspective are [a b; -1 0]; its inverse is [0 -1; 1/b a/b].
        const float a = depth[0];
        const float b = depth[1];
        EXPECT_EQ(depth[2], -1.0F);
        EXPECT_EQ(depth[3], 0.0F);
        EXPECT_NEAR(inverse[0], 0.0F, 1e-6F);
        EXPECT_NEAR(inverse[1], -1.0F, 1e-5F);
        EXPECT_NEAR(inverse[2], 1.0F / b, 1e-5F);
        EXPECT_NEAR(inverse[3], a / b, 1e-4F);
        EXPECT_FALSE(floatsOf(out, "qz_planarNDInfo").empty()) << "a main light was given";
    }
    struct Local {
        IntrusivePtr<scene::Light> light;
        // The light kind expected first in qz_shadowLPNNInfo: 1 for a sphere and 3 for a point
        // light, beside 0 for the directional and 2 for the spot light above.
        float kind;
    };
    for (const Local &l : {Local{new scene::SphereLight(), 1.0F}, Local{new scene::PointLight(), 3.0F}}) {
        BindingData out;
        applyLocalLightShadowConstants(device, layoutGraph(), *data, nullptr, l.light.get(), out);
        EXPECT_EQ(floatsOf(out, "qz_shadowWHPBInfo"), Floats({2048.0F, 1024.0F, 1.0F, 0.0F})) << l.kind;
        EXPECT_EQ(floatsOf(out, "qz_shadowLPNNInfo"), Floats({l.kind, packing, 0.0F, 0.0F}));
        // Exactly the two constants checked above, so these lights write no matrices or projection
        // values either.
        EXPECT_EQ(out.constants.size(), 2U) << "no plane without a main light";
    }
}

TEST_F(ShadowConstants, ASetupKeepsOneSnapshotPerCameraAndLightAndCullsCastersWithIt) {
    scene::RenderScene *scene = root->createScene({"scene"});
    IntrusivePtr<scene::Camera> camera = qz::test::cameraOnWindow(device, *root, 64, 64);
    camera->attachToScene(scene);
    // The layers must be filled before the first request below, because that request is what
    // copies them.
    setLiveLayers();

    pipeline->beginSetup();
    const CascadeSnapshot *first = pipeline->getOrCreateShadowSnapshot(camera.get(), light.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->shadowDistance, 100.0F);
    EXPECT_EQ(entries(first->layers[1].matShadowView), entries(distinct(10.0F)));
    EXPECT_EQ(first->specialLayer.shadowCameraFar, 77.0F);
    // Later changes of the live layers do not reach the snapshot of this setup.
    data->getCSMLayers()->getLayers()[1]->setMatShadowView(distinct(500.0F));
    // The same address proves the second request found the existing entry and did not build
    // another.
    EXPECT_EQ(pipeline->getOrCreateShadowSnapshot(camera.get(), light.get()), first);
    EXPECT_EQ(entries(first->layers[1].matShadowView), entries(distinct(10.0F)));

    // Caster culling: level 2's frustum for a cascaded light, the special one for a single map, none for a pair
    // never asked for, and the camera's own with planar shadows.
    const ShadowSnapshotCache &cache = pipeline->shadowSnapshots;
    // Addresses are compared because culling returns a pointer into the cached snapshot, not a
    // copy. Such a pointer must not be kept past the next beginSetup, which empties the cache.
    EXPECT_EQ(getShadowCullingFrustum(cache, *data, camera.get(), light.get(), 2), &first->layers[2].validFrustum);
    // Changed after the snapshot was taken: the choice between cascade and single map is made from
    // the light at culling time. The snapshot holds both, and the level argument of 2 is then
    // ignored.
    light->setCSMLevel(1);
    EXPECT_EQ(getShadowCullingFrustum(cache, *data, camera.get(), light.get(), 2), &first->specialLayer.validFrustum);
    IntrusivePtr<scene::DirectionalLight> other = new scene::DirectionalLight();
    EXPECT_EQ(getShadowCullingFrustum(cache, *data, camera.get(), other.get(), 0), nullptr);
    shadows->setTypeDirect(scene::ShadowType::PLANAR);
    // The same pair that just gave null now gets the camera's frustum, so planar shadows need no
    // cache entry.
    EXPECT_EQ(getShadowCullingFrustum(cache, *data, camera.get(), other.get(), 0), camera->getFrustum());
    EXPECT_EQ(pipeline->getOrCreateShadowSnapshot(camera.get(), other.get()), nullptr) << "planar: no snapshot";
    // Shadow maps have to be back on before the next check, or its null would come from the planar
    // setting and not from the missing node. The second setup below needs them too.
    shadows->setTypeDirect(scene::ShadowType::SHADOW_MAP);
    EXPECT_EQ(pipeline->getOrCreateShadowSnapshot(camera.get(), other.get()), nullptr) << "a light without a node";

    // The next setup starts without snapshots and copies the layers as they are then.
    pipeline->beginSetup();
    EXPECT_TRUE(pipeline->shadowSnapshots.empty());
    const CascadeSnapshot *next = pipeline->getOrCreateShadowSnapshot(camera.get(), light.get());
    ASSERT_NE(next, nullptr);
    // The light still has one level here, yet layer 1 is expected with its new values: a snapshot
    // copies the layers whatever the light's level count.
    EXPECT_EQ(entries(next->layers[1].matShadowView), entries(distinct(500.0F)));
    pipeline->endSetup();
}

// The camera block from what the test sets on the scene data, the camera and the main light: the fog's distances
// and falloff, the ambient's low-range sky colour with its illuminance in w and its ground albedo, the clip planes,
// and the main light's direction (w: it casts into the shadow map) and colour with its illuminance.
TEST_F(ShadowConstants, TheCameraBlockCarriesFogAmbientClipPlanesAndTheMainLight) {
    // Selects the low-range values. The sky, albedo and illuminance set below are all the LDR
    // ones, so they would not be the ones read in HDR mode.
    data->setHDR(false);
    // The six numbers split in order: 3, 90 and 0.5 go to qz_fogBase, 7, 2.5 and 4 to qz_fogAdd,
    // each padded with a 0.
    pipeline::test::setFogFalloff(data->getFog(), {3.0F, 90.0F, 0.5F, 7.0F, 2.5F, 4.0F});
    scene::Ambient *ambient = data->getAmbient();
    ambient->skyColorLDR = Vec4(0.25F, 0.5F, 0.75F, 0.0F);
    // Ends up in w of qz_ambientSky, replacing the 0 that the sky colour itself has there.
    ambient->skyIllumLDR = 1.5F;
    ambient->groundAlbedoLDR = Vec4(0.125F, 0.375F, 0.625F, 0.0F);
    light->setDirection(Vec3(0.0F, -1.0F, 0.0F));
    light->setColor(Vec3(1.0F, 0.5F, 0.25F));
    light->setIlluminanceLDR(2.0F);

    IntrusivePtr<scene::Camera> camera = qz::test::cameraOnWindow(device, *root, 64, 32);
    camera->setNearClip(0.5F);
    camera->setFarClip(250.0F);

    // Leaves the fourth component out of the comparison. A constant that was never written would
    // be padded to zeros, which still fails against the non-zero values expected below.
    const auto firstThree = [](Floats v) {
        v.resize(3);
        return v;
    };
    BindingData out;
    applyCameraConstants(camera.get(), layoutGraph(), *data, light.get(), out);
    EXPECT_EQ(floatsOf(out, "qz_fogBase"), (Floats{3.0F, 90.0F, 0.5F, 0.0F}));
    EXPECT_EQ(floatsOf(out, "qz_fogAdd"), (Floats{7.0F, 2.5F, 4.0F, 0.0F}));
    EXPECT_EQ(floatsOf(out, "qz_ambientSky"), (Floats{0.25F, 0.5F, 0.75F, 1.5F}));
    EXPECT_EQ(firstThree(floatsOf(out, "qz_ambientGround")), (Floats{0.125F, 0.375F, 0.625F}));
    EXPECT_EQ(firstThree(floatsOf(out, "qz_nearFar")), (Floats{0.5F, 250.0F, camera->getClipSpaceMinz()}));
    // w is 1 because SetUp enabled the light's shadow and chose the shadow-map type.
    EXPECT_EQ(floatsOf(out, "qz_mainLitDir"), (Floats{0.0F, -1.0F, 0.0F, 1.0F}));
    EXPECT_EQ(floatsOf(out, "qz_mainLitColor"), (Floats{1.0F, 0.5F, 0.25F, 2.0F}));

    light->setShadowEnabled(false);
    // The same block is written again on purpose: the new value must replace the 1 left in w by
    // the first call.
    applyCameraConstants(camera.get(), layoutGraph(), *data, light.get(), out);
    EXPECT_EQ(floatsOf(out, "qz_mainLitDir"), (Floats{0.0F, -1.0F, 0.0F, 0.0F})) << "a light casting no shadow";
    applyCameraConstants(camera.get(), layoutGraph(), *data, nullptr, out);
    // A missing light must overwrite the earlier values with defaults, a unit z direction and
    // black, so that nothing of the previous light stays in the block.
    EXPECT_EQ(floatsOf(out, "qz_mainLitDir"), (Floats{0.0F, 0.0F, 1.0F, 0.0F})) << "no main light";
    EXPECT_EQ(floatsOf(out, "qz_mainLitColor"), (Floats{0.0F, 0.0F, 0.0F, 0.0F}));
}

} // namespace
} // namespace qz::render
