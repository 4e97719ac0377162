#pragma once

// One process-wide cache of device pipeline states: the same pass states, shader variant, vertex layout and render
// pass give the same pipeline state every frame, built on first use only.

#include <cstdint>

#include "renderer/core/PassDraws.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::pipeline {

// What a material pass contributes to a pipeline state (filled by the scene side from a pass's own fields).
using PassPipelineStates = render::PassPipelineStates;

// A material pass as a draw reads it: its pipeline states and its descriptor set.
struct PassRecord {
    PassPipelineStates states;
    gfx::DescriptorSet *descriptorSet{nullptr};
};

class PipelineStateManager {
public:
    PipelineStateManager() = delete;

    // The cached pipeline state of the combination, made through the current device on first use. The cache keeps
    // the reference; callers bind the result and do not release it. Combinations whose hashes collide each get
    // their own pipeline state.
    static gfx::PipelineState *getOrCreatePipelineState(const PassPipelineStates &pass, gfx::Shader *shader,
                                                        gfx::InputAssembler *inputAssembler,
                                                        gfx::RenderPass *renderPass, uint32_t subpass = 0);
    // The same for a scene pass: its hash and its states.
    static gfx::PipelineState *getOrCreatePipelineState(const scene::Pass *pass, gfx::Shader *shader,
                                                        gfx::InputAssembler *inputAssembler,
                                                        gfx::RenderPass *renderPass, uint32_t subpass = 0);
    static PassPipelineStates statesOf(const scene::Pass *pass);
    static PassRecord recordOf(const scene::Pass *pass);
    // Destroys every cached pipeline state and empties the cache.
    static void destroyAll();
    // Counts the clearings by destroyAll: while it stands, every pipeline state the cache gave is alive.
    static uint64_t getClearCount();

    // The cache key: the four hashes combined by exclusive-or, shifted left by the subpass index.
    static uint32_t keyOf(uint32_t passHash, uint32_t shaderId, uint32_t attributesHash, uint32_t renderPassHash,
                          uint32_t subpass) {
        const uint32_t key = passHash ^ shaderId ^ attributesHash ^ renderPassHash;
        return subpass < 32 ? key << subpass : 0;
    }
};

} // namespace qz::pipeline
