#pragma once

// What a stage that keeps its queues while nothing changed must show with two boxes of different programs, the
// nearer one drawn first: a still frame keeps the records without a walk, and each change beside the render objects
// (priorities, blending changed in place, another shader, another input assembler), made and undone, reaches the
// draws of the next frame, after which a still frame keeps again. Shared by the forward and G-buffer stages' tests.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "base/RefCounted.h"
#include "renderer/gfx-agent/StandInDevice.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/Shader.h"
#include "renderer/pipeline/RenderQueue.h"
#include "scene/Model.h"
#include "scene/Pass.h"
#include "scene/SubModel.h"

namespace qz::pipeline::test {

// One frame's local sets of the two boxes in drawing order, and the pipeline state and input assembler bound for the
// other box.
struct DrawnBoxes {
    std::vector<std::string> sets;
    std::string otherState;
    std::string otherAssembler;
};

struct KeptQueuesScene {
    gfx::Device *device{nullptr};
    Mesh *mesh{nullptr};
    scene::SubModel *boxSub{nullptr};
    scene::SubModel *otherSub{nullptr};
    std::string boxSet;
    std::string otherSet;
    const char *blendingGoes{""}; // where the box goes once it blends
};

// The check's scene from the two boxes: their first sub-models and the journal lines binding their local sets.
inline KeptQueuesScene keptQueuesScene(gfx::Device *device, Mesh *mesh, scene::Model *box, scene::Model *other,
                                       const char *blendingGoes) {
    KeptQueuesScene s{device, mesh, box->getSubModels()[0].get(), other->getSubModels()[0].get(), {}, {}, blendingGoes};
    s.boxSet = "bindDescriptorSet 2 " + gfx::test::id(s.boxSub->getDescriptorSet());
    s.otherSet = "bindDescriptorSet 2 " + gfx::test::id(s.otherSub->getDescriptorSet());
    return s;
}

inline void expectKeptQueuesFollowChanges(const std::function<DrawnBoxes()> &frame, const RenderQueueFill &fill,
                                          const KeptQueuesScene &s) {
    scene::SubModel *boxSub = s.boxSub;
    scene::SubModel *otherSub = s.otherSub;
    scene::Pass *boxPass = boxSub->getPass(0);
    scene::Pass *otherPass = otherSub->getPass(0);
    ASSERT_FALSE(boxPass->getBlendState().targets.empty());
    const std::vector<std::string> nearerFirst{s.boxSet, s.otherSet};
    const std::vector<std::string> otherFirst{s.otherSet, s.boxSet};

    const DrawnBoxes first = frame();
    ASSERT_EQ(first.sets, nearerFirst);
    ASSERT_FALSE(first.otherState.empty());
    ASSERT_FALSE(first.otherAssembler.empty());
    const uint32_t walks = fill.getWalkCount();
    const uint32_t kept = fill.getKeptCount();
    EXPECT_EQ(frame().sets, nearerFirst);
    EXPECT_EQ(fill.getKeptCount(), kept + 1) << "a still frame keeps the records";
    EXPECT_EQ(fill.getWalkCount(), walks) << "a still frame walks no model";

    const std::vector<IntrusivePtr<gfx::Shader>> otherShaders = otherSub->getShaders();
    IntrusivePtr<gfx::InputAssembler> assembler =
        s.device->createInputAssembler(s.mesh->getRenderingSubMeshes()[0]->getIaInfo());
    IntrusivePtr<gfx::InputAssembler> otherAssembler(otherSub->getInputAssembler());
    const uint32_t passPriority = otherPass->getPriority();
    const uint32_t subModelPriority = otherSub->getPriority();
    const auto blend = boxPass->getBlendState().targets[0].blend;
    IntrusivePtr<gfx::Shader> variant(boxSub->getShader(0));
    ASSERT_NE(variant, nullptr);
    ASSERT_NE(variant.get(), otherShaders[0].get());
    const std::string blending = std::string("a pass's blending in place, into ") + s.blendingGoes;
    const struct {
        std::string what;
        std::function<void()> change;
        std::function<void()> undo;
        std::vector<std::string> sets;
        bool newState;
        bool newAssembler;
    } cases[] = {
        {"a sub-model's priority", [&] { otherSub->setPriority(0); },
         [&] { otherSub->setPriority(subModelPriority); }, otherFirst, false, false},
        {"a pass's priority in place", [&] { otherPass->setPriority(0); },
         [&] { otherPass->setPriority(passPriority); }, otherFirst, false, false},
        {blending, [&] { boxPass->getBlendState().targets[0].blend = 1; },
         [&] { boxPass->getBlendState().targets[0].blend = blend; }, otherFirst, false, false},
        {"another shader", [&] { otherSub->setShaders({variant}); }, [&] { otherSub->setShaders(otherShaders); },
         nearerFirst, true, false},
        {"another input assembler", [&] { otherSub->setInputAssembler(assembler.get()); },
         [&] { otherSub->setInputAssembler(otherAssembler.get()); }, nearerFirst, false, true},
    };
    for (const auto &c : cases) {
        c.change();
        const DrawnBoxes changed = frame();
        EXPECT_EQ(changed.sets, c.sets) << c.what;
        EXPECT_EQ(changed.otherState != first.otherState, c.newState) << c.what;
        EXPECT_EQ(changed.otherAssembler != first.otherAssembler, c.newAssembler) << c.what;
        c.undo();
        const DrawnBoxes back = frame();
        EXPECT_EQ(back.sets, nearerFirst) << c.what << ", undone";
        EXPECT_EQ(back.otherState, first.otherState) << c.what << ", undone";
        EXPECT_EQ(back.otherAssembler, first.otherAssembler) << c.what << ", undone";
        EXPECT_EQ(frame().sets, nearerFirst) << c.what << ", still again";
    }
    EXPECT_GE(fill.getKeptCount(), kept + 1 + std::size(cases)) << "each still frame after a change keeps again";
    assembler->destroy();
}

} // namespace qz::pipeline::test
