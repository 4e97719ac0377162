// The walk the shadow-caster, reflection-probe and lighting queues share: which models a view keeps (layers, the
// visibility flags' second chance, the frustum or else the box, casters and baked models only when asked), and a
// sub-model's passes of a phase.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "math/Mat4.h"
#include "renderer/pipeline/PassDrawList.h"
#include "renderer/pipeline/SceneTestSupport.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/SubModel.h"

namespace qz::pipeline {
namespace {

constexpr uint32_t kLayerA = 1U << 0;
constexpr uint32_t kLayerB = 1U << 1;

class ModelWalkTest : public test::SceneWithModels {
protected:
    void TearDown() override {
        held.clear();
        SceneWithModels::TearDown();
    }

    // An enabled model in layer A at `position` with bounds reaching 1 from it on each axis.
    scene::Model *boxAt(const Vec3 &position) {
        held.push_back(qz::test::modelOnNewNode(scene, position, mesh(), material(), true, 1.0F));
        scene::Model *model = held.back().get();
        model->getNode()->setLayer(kLayerA);
        model->updateTransform(1);
        return model;
    }

    std::vector<IntrusivePtr<scene::Model>> held;
};

// The view looks down -z from the origin through a box 10 wide and high, 100 deep; the box filter is the unit cube
// around (20, 0, -10), outside that frustum.
TEST_F(ModelWalkTest, AViewKeepsTheModelsOfItsLayersInsideItsRegion) {
    geometry::Frustum frustum;
    geometry::Frustum::createOrthographic(&frustum, 10.0F, 10.0F, 0.0F, 100.0F, Mat4());
    const geometry::AABB box(20.0F, 0.0F, -10.0F, 1.0F, 1.0F, 1.0F);

    struct Case {
        const char *what;
        Vec3 position;
        uint32_t layer;      // the model's node's layer
        uint32_t visFlags;   // the model's visibility flags
        bool disabled;
        bool caster;
        bool baked;
        ModelFilter filter;  // its frustum and box set below from `inFrustum`
        bool inFrustum;      // the filter's region: the frustum, else the box
        bool kept;
    };
    const Case cases[] = {
        {"in the layer and the frustum", {0, 0, -10}, kLayerA, 0, false, false, false, {kLayerA}, true, true},
        {"outside the frustum", {20, 0, -10}, kLayerA, 0, false, false, false, {kLayerA}, true, false},
        {"touching the frustum's side", {5.5F, 0, -10}, kLayerA, 0, false, false, false, {kLayerA}, true, true},
        {"in the box, with no frustum", {20, 0, -10}, kLayerA, 0, false, false, false, {kLayerA}, false, true},
        {"outside the box", {0, 0, -10}, kLayerA, 0, false, false, false, {kLayerA}, false, false},
        {"one of its layers outside", {0, 0, -10}, kLayerA | kLayerB, 0, false, false, false, {kLayerA}, true,
         false},
        {"its layers inside a wider mask", {0, 0, -10}, kLayerA, 0, false, false, false, {kLayerA | kLayerB}, true,
         true},
        {"other layer, flags not asked", {0, 0, -10}, kLayerB, kLayerA, false, false, false, {kLayerA}, true, false},
        {"other layer, a shared flag", {0, 0, -10}, kLayerB, kLayerA, false, false, false, {kLayerA, true}, true,
         true},
        {"other layer, no shared flag", {0, 0, -10}, kLayerB, kLayerB, false, false, false, {kLayerA, true}, true,
         false},
        {"disabled", {0, 0, -10}, kLayerA, 0, true, true, true, {kLayerA}, true, false},
        {"casters asked, not one", {0, 0, -10}, kLayerA, 0, false, false, true, {kLayerA, false, true}, true,
         false},
        {"casters asked, a caster", {0, 0, -10}, kLayerA, 0, false, true, false, {kLayerA, false, true}, true,
         true},
        {"baked asked, not baked", {0, 0, -10}, kLayerA, 0, false, true, false, {kLayerA, false, false, true},
         true, false},
        {"baked asked, baked", {0, 0, -10}, kLayerA, 0, false, false, true, {kLayerA, false, false, true}, true,
         true},
    };
    for (const Case &c : cases) {
        scene::Model *model = boxAt(c.position);
        model->getNode()->setLayer(c.layer);
        model->setVisFlags(c.visFlags);
        model->setCastShadow(c.caster);
        model->setBakeToReflectionProbe(c.baked);
        if (c.disabled) model->setEnabled(false);
        ModelFilter filter = c.filter;
        filter.frustum = c.inFrustum ? &frustum : nullptr;
        filter.box = c.inFrustum ? nullptr : &box;
        EXPECT_EQ(keepsModel(filter, *model), c.kept) << c.what;
    }

    // Without a region, or without world bounds, none is kept.
    scene::Model *inside = boxAt(Vec3(0.0F, 0.0F, -10.0F));
    EXPECT_FALSE(keepsModel(ModelFilter{kLayerA}, *inside));
    held.push_back(qz::test::modelOnNewNode(scene, Vec3(0.0F, 0.0F, -10.0F), mesh(), material(), true));
    held.back()->getNode()->setLayer(kLayerA);
    ModelFilter withFrustum{kLayerA};
    withFrustum.frustum = &frustum;
    EXPECT_FALSE(keepsModel(withFrustum, *held.back())) << "a model without bounds";
}

// Passes of phases A, B, A on one sub-model: the first of A is the first, of B the second; a phase it lacks gives
// the pass count. The passes of A are the first and the third, with their sub-model's index.
TEST_F(ModelWalkTest, ASubModelsPassesOfAPhaseAreFoundInOrder) {
    const auto passOf = [](const char *phase) {
        IPassInfoFull pass;
        pass.phase = std::string(phase);
        return pass;
    };
    held.push_back(qz::test::modelOnNewNode(scene, Vec3(), mesh(), material({passOf("walk-a"), passOf("walk-b"),
                                                                             passOf("walk-a")}),
                                            true));
    const scene::Model &model = *held.back();
    const scene::SubModel &subModel = *model.getSubModels()[0];
    const uint32_t a = getPhaseID("walk-a");
    const uint32_t b = getPhaseID("walk-b");
    EXPECT_EQ(firstPassOfPhase(subModel, a), 0U);
    EXPECT_EQ(firstPassOfPhase(subModel, b), 1U);
    EXPECT_EQ(firstPassOfPhase(subModel, getPhaseID("walk-none")), 3U);

    std::vector<ModelPassIndex> found{{7, 7}};
    passesOfPhase(model, a, found);
    ASSERT_EQ(found.size(), 2U) << "the list is emptied first";
    EXPECT_EQ(found[0].subModel, 0U);
    EXPECT_EQ(found[0].pass, 0U);
    EXPECT_EQ(found[1].pass, 2U);
    passesOfPhase(model, getPhaseID("walk-none"), found);
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace qz::pipeline
