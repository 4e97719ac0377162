/*
 * Checks how probe groups, an info and the renderer's settings stay in step. Groups hand local
 * positions to the info, an update turns them into world positions and tetrahedra through the
 * scene hooks, and the result is shared by pointer with the settings the info was activated into.
 * The fixture registers a recording scene as the hooks, so the tests can assert which
 * notifications went out and in what order. Setters and bake callbacks are then checked for what
 * they mirror, keep or clear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "base/LogCapture.h"
#include "gi/LightProbe.h"
#include "gi/ProbeFixtures.h"

namespace {

using namespace qz;
using namespace qz::gi;
using namespace qz::gi::testing;

// The scene graph seen through the hooks: nodes are opaque handles with world positions; calls are recorded.
class FakeScene : public LightProbeSceneHooks {
public:
    // A node without an entry reads as a default Vec3, which is why tests that never place their
    // group still get its probes at their own offsets.
    std::map<const Node *, Vec3> world;
    std::vector<std::string> calls;

    Vec3 getWorldPosition(const Node *node) override { return world[node]; }
    void resetModelTetrahedra(Scene *) override { calls.emplace_back("reset"); }
    void clearModelSH(Scene *) override { calls.emplace_back("clearSH"); }
    void emitProbeBakeChanged(Scene *) override { calls.emplace_back("bakeChanged"); }
};

class LightProbeInfoTest : public ::testing::Test {
protected:
    // The hooks are a global pointer into this fixture, so TearDown must unset them before the
    // fixture dies. The Absent test below also relies on finding them null.
    void SetUp() override { setLightProbeSceneHooks(&scene); }
    void TearDown() override { setLightProbeSceneHooks(nullptr); }

    // Only the addresses count: they serve as distinct map keys and are never dereferenced here.
    // Slot 7 belongs to the scene, so node indices must stay in 0 to 6.
    static Node *node(int i) { return reinterpret_cast<Node *>(&handles[i]); }
    static Scene *sceneHandle() { return reinterpret_cast<Scene *>(&handles[7]); }

    static inline char handles[8];
    FakeScene scene;
    IntrusivePtr<LightProbeInfo> info{new LightProbeInfo()};
    // Declared after info and therefore destroyed before it, so a test that leaves the two linked
    // ends with the settings going first.
    LightProbes resource;
};

TEST_F(LightProbeInfoTest, NewSettings) {
    const LightProbes fresh;
    EXPECT_EQ(info->_giScale, 1.0F);
    EXPECT_EQ(info->_lightProbeSphereVolume, 1.0F);
    EXPECT_EQ(fresh._giScale, 1.0F);
    EXPECT_EQ(info->_giSamples, 1024U);
    EXPECT_EQ(fresh._bounces, 2U);
    EXPECT_EQ(info->_reduceRinging, 0.0F);
    EXPECT_TRUE(fresh._showProbe && fresh._showWireframe && !fresh._showConvex);
    EXPECT_TRUE(fresh.empty());
    EXPECT_FALSE(info->_data);
}

TEST_F(LightProbeInfoTest, UpdatePlacesProbeGroupsByWorldPosition) {
    info->activate(sceneHandle(), &resource);
    ASSERT_TRUE(info->addNode(node(0)));
    ASSERT_TRUE(info->addNode(node(1)));
    scene.world[node(0)] = Vec3(10, 0, 0);
    scene.world[node(1)] = Vec3(0, 20, 0);
    info->syncData(node(0), {{0, 0, 0}, {1, 0, 0}});
    // Offsets are local to the group: (0, -20, 1) plus the group's (0, 20, 0) gives the expected
    // (0, 0, 1).
    info->syncData(node(1), {{0, -20, 1}, {0, -19, 0}});
    info->syncData(node(2), {{5, 5, 5}}); // not a group: nothing

    info->update();
    ASSERT_TRUE(info->_data);
    // The same object, not an equal copy, so later updates of the info's data are seen by the
    // resource as well.
    EXPECT_EQ(resource._data.get(), info->_data.get());
    const std::vector<Vec3> expected = {{10, 0, 0}, {11, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    ASSERT_EQ(info->_data->_probes.size(), 4U);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(info->_data->_probes[i].position, expected[i]) << i;
    // Four probes that span a volume give one inner tetrahedron and four outer cells.
    EXPECT_EQ(info->_data->_tetrahedrons.size(), 5U);
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"reset"}));

    // Moved, without a tetrahedron rebuild: new probes, old tetrahedra, models keep their indices.
    scene.world[node(0)] = Vec3(12, 0, 0);
    const auto tetrahedra = info->_data->_tetrahedrons.size();
    info->update(false);
    EXPECT_EQ(info->_data->_probes[0].position, Vec3(12, 0, 0));
    EXPECT_EQ(info->_data->_tetrahedrons.size(), tetrahedra);
    // The calls were not cleared, so a size of 1 means that the second update sent no reset.
    EXPECT_EQ(scene.calls.size(), 1U);
}

TEST_F(LightProbeInfoTest, UnusableProbeSetsClearTheData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char *name;
        std::vector<Vec3> probes;
        // nullptr: the set is dropped without a log line.
        const char *warning;
    } cases[] = {
        {"three probes", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr},
        {"none", {}, nullptr},
        {"a plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, "span no volume"},
        {"a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, "span no volume"},
        {"NaN", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 1}}, "not finite"},
    };
    info->activate(sceneHandle(), &resource);
    info->addNode(node(0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A good set is built first in each round, so that the empty lists below show old data
        // being removed rather than never having existed.
        info->syncData(node(0), cornerTetrahedron());
        info->update();
        ASSERT_FALSE(info->_data->empty());
        // Drops the reset of the good build; the one expected below then comes from the unusable
        // set alone.
        scene.calls.clear();

        info->syncData(node(0), c.probes);
        const std::string log = qz::testing::captureStdout([&] { info->update(); });
        EXPECT_TRUE(info->_data->_probes.empty() && info->_data->_tetrahedrons.empty());
        EXPECT_TRUE(resource.empty());
        EXPECT_EQ(scene.calls, (std::vector<std::string>{"reset"}));
        const auto lines = qz::testing::parseLog(log);
        ASSERT_EQ(lines.size(), c.warning ? 1U : 0U);
        if (c.warning) {
            EXPECT_NE(lines[0].message.find(c.warning), std::string::npos) << lines[0].message;
        }
    }
}

TEST_F(LightProbeInfoTest, SettersMirrorOnlyChanges) {
    info->activate(sceneHandle(), &resource);
    info->setGIScale(2.5F);
    EXPECT_EQ(resource._giScale, 2.5F);
    info->_giScale = 3.0F; // the underscore form stays with the info
    EXPECT_EQ(resource._giScale, 2.5F);
    EXPECT_EQ(info->getGIScale(), 3.0F);

    // Setting the current value does nothing, even where the resource differs.
    resource._bounces = 7;
    // 2 is already the info's value, so the 7 written straight into the resource survives.
    info->setBounces(2);
    EXPECT_EQ(resource._bounces, 7U);
    info->setBounces(3);
    EXPECT_EQ(resource._bounces, 3U);

    // NaN never equals the stored value, so it is written and mirrored every time.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    info->setReduceRinging(nan);
    // Overwrites the mirrored NaN; the resource can only be NaN again if the second call writes it
    // too.
    resource._reduceRinging = 0.5F;
    info->setReduceRinging(nan);
    EXPECT_TRUE(std::isnan(resource._reduceRinging));

    // These three values differ from the defaults (false, 1024 and 1), otherwise the setters would
    // skip the mirroring.
    info->setShowConvex(true);
    info->setGISamples(64);
    info->setLightProbeSphereVolume(0.25F);
    EXPECT_TRUE(resource._showConvex);
    EXPECT_EQ(resource._giSamples, 64U);
    EXPECT_EQ(resource._lightProbeSphereVolume, 0.25F);

    // Inactive: only the info changes.
    IntrusivePtr<LightProbeInfo> alone(new LightProbeInfo());
    alone->setGIScale(9.0F);
    EXPECT_EQ(alone->_giScale, 9.0F);
}

TEST_F(LightProbeInfoTest, ActivationAndDataSharing) {
    info->_giScale = 4.0F;
    info->_showProbe = false;
    info->_bounces = 9;
    IntrusivePtr<LightProbesData> data(new LightProbesData());
    info->setData(data);
    info->activate(sceneHandle(), &resource);
    EXPECT_EQ(resource._giScale, 4.0F);
    EXPECT_FALSE(resource._showProbe);
    EXPECT_EQ(resource._bounces, 9U);
    EXPECT_EQ(resource._data.get(), data.get());
    // Held by the local pointer, the info and the resource. Setting null below releases the last
    // two together, which leaves 1.
    EXPECT_EQ(data->getReferenceCount(), 3);

    info->setData(nullptr);
    EXPECT_FALSE(resource._data);
    EXPECT_EQ(data->getReferenceCount(), 1);

    LightProbes copy;
    info->setData(data);
    copy.initialize(info.get());
    EXPECT_EQ(copy._giScale, 4.0F);
    EXPECT_EQ(copy.getData(), data.get());
    copy.initialize(nullptr); // nothing to copy from
    EXPECT_EQ(copy._giScale, 4.0F);
    // Activating without a resource detaches the info from the one it had.
    info->activate(sceneHandle(), nullptr);
    EXPECT_EQ(info->_resource, nullptr);
}

// The renderer's settings may go before the infos activated into them (a pipeline replaced) and the other way
// round: neither side is left pointing at the other.
TEST_F(LightProbeInfoTest, SettingsAndInfosMayGoInEitherOrder) {
    IntrusivePtr<LightProbeInfo> other(new LightProbeInfo());
    auto renderer = std::make_unique<LightProbes>();
    info->activate(sceneHandle(), renderer.get());
    other->activate(sceneHandle(), renderer.get());
    {
        // The copy dies at the end of this block. Had it taken over the list of infos, its
        // destruction would unlink them from the renderer, which the next check rules out.
        const LightProbes copied(*renderer); // its settings, none of the infos
        EXPECT_EQ(copied._giScale, renderer->_giScale);
    }
    EXPECT_EQ(info->_resource, renderer.get());
    renderer.reset();
    EXPECT_EQ(info->_resource, nullptr);
    EXPECT_EQ(other->_resource, nullptr);
    info->setGIScale(3.0F); // writes only its own field
    EXPECT_EQ(info->getGIScale(), 3.0F);

    auto second = std::make_unique<LightProbes>();
    {
        IntrusivePtr<LightProbeInfo> shortLived(new LightProbeInfo());
        shortLived->activate(sceneHandle(), second.get());
        // A second entry could outlive the info's removal from the list and be written through
        // when the settings go.
        shortLived->activate(sceneHandle(), second.get()); // listed once
        info->activate(sceneHandle(), second.get());
    }
    second.reset(); // the gone info is not touched
    EXPECT_EQ(info->_resource, nullptr);
}

TEST_F(LightProbeInfoTest, Groups) {
    // True for exactly one group: false with none, true after the first, false again with three.
    EXPECT_FALSE(info->isUniqueNode());
    EXPECT_FALSE(info->addNode(nullptr));
    EXPECT_TRUE(info->addNode(node(0)));
    EXPECT_TRUE(info->isUniqueNode());
    EXPECT_FALSE(info->addNode(node(0)));
    EXPECT_TRUE(info->addNode(node(1)));
    EXPECT_TRUE(info->addNode(node(2)));
    EXPECT_FALSE(info->isUniqueNode());
    EXPECT_TRUE(info->removeNode(node(1)));
    EXPECT_FALSE(info->removeNode(node(1)));
    EXPECT_FALSE(info->removeNode(nullptr));
    ASSERT_EQ(info->_nodes.size(), 2U);
    EXPECT_EQ(info->_nodes[0].node, node(0));
    // Removal keeps the order of the rest. That order matters because update() lists the probes
    // group by group.
    EXPECT_EQ(info->_nodes[1].node, node(2));
}

TEST_F(LightProbeInfoTest, BakeNotifications) {
    info->clearSHCoefficients(); // no data: nothing, not even the models
    info->activate(sceneHandle(), &resource);
    // Now there is a scene to notify but still no data, so the call stays silent.
    info->clearSHCoefficients();
    EXPECT_TRUE(scene.calls.empty());

    info->addNode(node(0));
    info->syncData(node(0), cornerTetrahedron());
    info->update();
    // Fills in what a bake would leave, nine coefficients per probe, so that finishing can be seen
    // to keep them and clearing to drop them.
    for (Vertex &v : info->_data->_probes) v.coefficients.assign(9, Vec3(1, 1, 1));
    scene.calls.clear();

    info->onProbeBakeFinished();
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"bakeChanged"}));
    EXPECT_TRUE(info->_data->hasCoefficients());
    scene.calls.clear();

    info->onProbeBakeCleared();
    // The models' coefficients are cleared before the change is announced, so the comparison is
    // ordered on purpose.
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"clearSH", "bakeChanged"}));
    for (const Vertex &v : info->_data->_probes) EXPECT_TRUE(v.coefficients.empty());
}

// A plain TEST, because the fixture would install hooks. Updating and clearing must work without
// them.
TEST(LightProbeSceneHooks, Absent) {
    ASSERT_EQ(getLightProbeSceneHooks(), nullptr);
    IntrusivePtr<LightProbeInfo> info(new LightProbeInfo());
    char handle = 0;
    info->addNode(reinterpret_cast<Node *>(&handle));
    info->syncData(reinterpret_cast<Node *>(&handle), cornerTetrahedron());
    info->activate(reinterpret_cast<Scene *>(&handle), nullptr);
    info->update();
    // Groups sit at their offsets from the origin.
    EXPECT_EQ(info->_data->_probes[1].position, Vec3(1, 0, 0));
    info->onProbeBakeCleared();
}

} // namespace
