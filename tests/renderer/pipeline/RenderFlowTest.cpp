// Flows and stages: the order stages activate and render in, the whole-name look-up, what re-initialising and
// destroying let go, and the base stage's defaults.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/gfx-device/GfxTestSupport.h"
#include "renderer/pipeline/RenderFlow.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/RenderStage.h"

namespace qz::pipeline {
namespace {

// A stage that notes each activation and render in a shared journal, and builds one queue per descriptor on
// activation as the concrete stages do.
class JournalStage final : public RenderStage {
public:
    explicit JournalStage(std::vector<std::string> *journal) : _journal(journal) {}
    void activate(RenderPipeline *pipeline, RenderFlow *flow) override {
        // The base call comes first because it records the pipeline and flow that the first test
        // reads back from each stage through getPipeline and getFlow.
        RenderStage::activate(pipeline, flow);
        for (const auto &desc : _renderQueueDescriptors) {
            _renderQueues.push_back(std::make_unique<RenderQueue>(
                pipeline, RenderQueueCreateInfo{desc->isTransparent, convertPhase(desc->stages),
                                                convertQueueSortFunc(desc->sortMode)}));
        }
        _journal->push_back("activate " + getName());
    }
    // The base initialize takes the name, priority and tag but not the descriptors, as the last
    // test shows, so they are copied here. Without that copy activate would loop over nothing and
    // build no queues.
    bool initialize(const RenderStageInfo &info) override {
        RenderStage::initialize(info);
        _renderQueueDescriptors = info.renderQueues;
        return true;
    }
    void render(scene::Camera * /*camera*/) override { _journal->push_back("render " + getName()); }

private:
    // Not owned: the vector must outlive the stage, which writes to it on each activation and
    // render.
    std::vector<std::string> *_journal;
};

class RenderFlowTest : public testing::Test {
protected:
    // The tag is fixed at 7, which the first test checks on each stage. The stage is initialised
    // but not activated, so nothing reaches the journal until a flow activates it, and the
    // returned pointer holds its one reference.
    IntrusivePtr<RenderStage> stage(const std::string &name, uint32_t priority,
                                    std::vector<IntrusivePtr<RenderQueueDesc>> queues = {}) {
        IntrusivePtr<RenderStage> made(new JournalStage(&journal));
        made->initialize({name, priority, 7, std::move(queues)});
        return made;
    }

    // Shared by the stages made in one test, so that the order between stages shows and not just
    // the calls of each. Declared before the pipeline, it is destroyed after it.
    std::vector<std::string> journal;
    IntrusivePtr<RenderPipeline> pipeline{new RenderPipeline()};
};

TEST_F(RenderFlowTest, StagesActivateAndRenderInAscendingPriorityWithTheirPipelineAndFlow) {
    IntrusivePtr<RenderFlow> flow(new RenderFlow());
    // The priorities 20, 10, 15 are neither ascending nor descending, so keeping the given order
    // or just reversing it would not yield 10, 15, 20.
    ASSERT_TRUE(flow->initialize({"flow", 2, 9, {stage("twenty", 20), stage("ten", 10), stage("fifteen", 15)}}));
    EXPECT_EQ(flow->getName(), "flow");
    EXPECT_EQ(flow->getPriority(), 2U);
    EXPECT_EQ(flow->getTag(), 9U);
    EXPECT_FALSE(flow->isResourceOwner());
    flow->activate(pipeline.get());
    // A null camera will do here, since JournalStage ignores its argument.
    flow->render(nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"activate ten", "activate fifteen", "activate twenty", "render ten",
                                                 "render fifteen", "render twenty"}));
    EXPECT_EQ(flow->getPipeline(), pipeline.get());
    for (const auto &s : flow->getStages()) {
        EXPECT_EQ(s->getFlow(), flow.get());
        EXPECT_EQ(s->getPipeline(), pipeline.get());
        EXPECT_EQ(s->getTag(), 7U);
    }

    // A null found means that the look-up must return no stage.
    struct Lookup {
        const char *name;
        const char *found;
    };
    // The shortened name and the one with a trailing space rule out a match by prefix in either
    // direction.
    for (const Lookup &l : {Lookup{"fifteen", "fifteen"}, Lookup{"fift", nullptr}, Lookup{"fifteen ", nullptr},
                            Lookup{"", nullptr}}) {
        RenderStage *hit = flow->getRenderstageByName(l.name);
        if (l.found == nullptr) {
            EXPECT_EQ(hit, nullptr) << '"' << l.name << '"';
        } else {
            ASSERT_NE(hit, nullptr) << l.name;
            EXPECT_EQ(hit->getName(), l.found);
        }
    }
}

TEST_F(RenderFlowTest, ReinitialisingAndDestroyingLetStagesQueuesAndDescriptorsGo) {
    IntrusivePtr<RenderStage> kept = stage("kept", 1);
    IntrusivePtr<RenderStage> dropped = stage("dropped", 2);
    IntrusivePtr<RenderFlow> flow(new RenderFlow());
    flow->initialize({"flow", 0, 0, {kept, dropped, nullptr}});
    EXPECT_EQ(flow->getStages().size(), 2U) << "an empty entry is not kept";
    // One reference is the test's own pointer and the other the flow's; the temporary info has
    // released its own by now.
    EXPECT_EQ(dropped->getReferenceCount(), 2);
    flow->initialize({"flow", 0, 0, {kept}});
    EXPECT_EQ(dropped->getReferenceCount(), 1) << "the flow let the dropped stage go";
    // Still 2 and not 3: the flow gives up the reference from its first list when it takes the new
    // one.
    EXPECT_EQ(kept->getReferenceCount(), 2);

    IntrusivePtr<RenderQueueDesc> opaque(new RenderQueueDesc(false, 0, {"default"}));
    IntrusivePtr<RenderQueueDesc> transparent(new RenderQueueDesc(true, 1, {"default", "planar-shadow"}));
    IntrusivePtr<RenderStage> queued = stage("queued", 0, {opaque, transparent});
    flow->initialize({"flow", 0, 0, {kept, queued}});
    flow->activate(pipeline.get());
    ASSERT_EQ(queued->getRenderQueues().size(), 2U);
    EXPECT_FALSE(queued->getRenderQueues()[0]->isTransparent());
    EXPECT_EQ(queued->getRenderQueues()[1]->getPhases(), getPhaseID("default") | getPhaseID("planar-shadow"));
    // The local pointer and the stage's descriptor list hold one each. The queue built from the
    // descriptor adds none, because activate passes it only values worked out from the fields.
    EXPECT_EQ(opaque->getReferenceCount(), 2);

    // The test still holds the queued stage, so the empty lists below come from the flow
    // destroying its stages, not from the stage being freed.
    flow->destroy();
    EXPECT_TRUE(flow->getStages().empty());
    EXPECT_TRUE(queued->getRenderQueues().empty());
    EXPECT_TRUE(queued->getRenderQueueDescriptors().empty());
    EXPECT_EQ(opaque->getReferenceCount(), 1);
    EXPECT_EQ(queued->getReferenceCount(), 1);
}

TEST(RenderStageTest, ABaseStageStartsEmptyAndTakesOnlyItsNamePriorityAndTag) {
    gfx::test::RecordingDevice device;
    ASSERT_TRUE(device.initialize({}));
    {
        // The inner scope releases the stage and descriptor before the device is destroyed. The
        // stage is handed no device yet reports this one, so the device has to be set up first.
        IntrusivePtr<RenderStage> stage(new RenderStage());
        EXPECT_EQ(stage->getDevice(), &device);
        EXPECT_EQ(stage->getRenderArea().width, 0U);
        EXPECT_EQ(stage->getInputAssembler(), nullptr);
        for (const gfx::Color &color : stage->getClearColors()) {
            EXPECT_EQ(color.x + color.y + color.z + color.w, 0.0F);
        }
        IntrusivePtr<RenderQueueDesc> desc(new RenderQueueDesc());
        ASSERT_TRUE(stage->initialize({"base", 4, 5, {desc}}));
        EXPECT_EQ(stage->getName(), "base");
        EXPECT_EQ(stage->getPriority(), 4U);
        EXPECT_EQ(stage->getTag(), 5U);
        // The descriptor was passed in but not kept: storing it is left to derived stages, as
        // JournalStage does.
        EXPECT_TRUE(stage->getRenderQueueDescriptors().empty());
        stage->activate(nullptr, nullptr);
        EXPECT_TRUE(stage->getRenderQueues().empty());
        // Nothing is checked afterwards; the base render only has to return when given a null
        // camera.
        stage->render(nullptr);
    }
    device.destroy();
}

} // namespace
} // namespace qz::pipeline
