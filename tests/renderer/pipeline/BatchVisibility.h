#pragma once

// A 2D batch on a camera's layers and one on none of them, for the pipelines' batch tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "2d/renderer/DrawBatch2D.h"
#include "scene/RenderScene.h"

namespace qz::pipeline::test {

// Puts in the scene, alone, a batch of the material's first pass over `ia`: first on the camera's layers `visibility`
// (one draw is due), then on none of them (none is due), and calls `check(draws)` with the batch in place.
template <class Check>
void forBatchOnAndOffTheCamerasLayers(scene::RenderScene *scene, uint32_t visibility, Material *material,
                                      gfx::InputAssembler *ia, Check check) {
    const struct {
        uint32_t visFlags;
        size_t draws;
    } cases[] = {{visibility, 1}, {~visibility, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.visFlags);
        IntrusivePtr<scene::DrawBatch2D> batch(new scene::DrawBatch2D());
        batch->setInputAssembler(ia);
        batch->fillPass(material, nullptr, 0);
        batch->setVisFlags(c.visFlags);
        scene->addBatch(batch.get());
        check(c.draws);
        scene->removeBatches();
    }
}

} // namespace qz::pipeline::test
