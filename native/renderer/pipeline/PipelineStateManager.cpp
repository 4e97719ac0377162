/*
 * Finds or builds the device pipeline state for a combination of pass states, shader, vertex
 * attributes, render pass and subpass. A lookup hashes the combination to a bucket and compares
 * the entries there; on a miss it creates the state through the current device and appends it. The
 * overload taking a scene pass reads the pass's states first and then follows the same path. The
 * pointers handed out hold until destroyAll, whose count lets a holder notice that its pointer has
 * gone stale.
 */
#include "renderer/pipeline/PipelineStateManager.h"

#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/gfx-device/PipelineState.h"
#include "renderer/gfx-device/RenderPass.h"
#include "renderer/gfx-device/Shader.h"

namespace qz::pipeline {

namespace {

// The key only picks the bucket: every entry under it keeps the identities it was made for, so two combinations
// whose hashes happen to combine to the same key never share a pipeline state.
// The shader is compared by identity as well as by its typed id, which backends that do not number their shaders
// leave at 0.
struct Entry {
    // Stands for all the pass's states: the entry keeps no copy of them, so passes with equal
    // hashes are treated as the same.
    uint32_t passHash;
    const gfx::Shader *shader;
    uint32_t shaderId;
    uint32_t attributesHash;
    uint32_t renderPassHash;
    uint32_t subpass;
    IntrusivePtr<gfx::PipelineState> state;
};

std::unordered_map<uint32_t, std::vector<Entry>> &cache() {
    // Constructed at the first call, so the cache is ready even if it is used while other globals
    // are still being set up.
    static std::unordered_map<uint32_t, std::vector<Entry>> entries;
    return entries;
}

} // namespace

gfx::PipelineState *PipelineStateManager::getOrCreatePipelineState(const PassPipelineStates &pass,
                                                                   gfx::Shader *shader,
                                                                   gfx::InputAssembler *inputAssembler,
                                                                   gfx::RenderPass *renderPass, uint32_t subpass) {
    const uint32_t shaderId = shader->getTypedID();
    const uint32_t attributesHash = inputAssembler->getAttributesHash();
    const uint32_t renderPassHash = renderPass->getHash();
    // Indexing makes an empty bucket for a new key. With hashes 0x10, 0x2, 0x4 and 0x1 the
    // exclusive-or is 0x17, and subpass 1 shifts it to 0x2E. The reference stays valid below
    // because nothing else is inserted into the map before the push_back.
    std::vector<Entry> &bucket = cache()[keyOf(pass.hash, shaderId, attributesHash, renderPassHash, subpass)];
    for (const Entry &entry : bucket) {
        if (entry.passHash == pass.hash && entry.shader == shader && entry.shaderId == shaderId &&
            entry.attributesHash == attributesHash && entry.renderPassHash == renderPassHash &&
            entry.subpass == subpass) {
            return entry.state.get();
        }
    }

    gfx::PipelineStateInfo info;
    info.shader = shader;
    info.pipelineLayout = pass.pipelineLayout;
    info.renderPass = renderPass;
    info.inputState.attributes = inputAssembler->getAttributes();
    // A state the pass does not supply leaves the default already in info.
    if (pass.rasterizerState) info.rasterizerState = *pass.rasterizerState;
    if (pass.depthStencilState) info.depthStencilState = *pass.depthStencilState;
    if (pass.blendState) info.blendState = *pass.blendState;
    info.primitive = pass.primitive;
    info.dynamicStates = pass.dynamicStates;
    info.bindPoint = gfx::PipelineBindPoint::GRAPHICS;
    info.subpass = subpass;
    IntrusivePtr<gfx::PipelineState> state(gfx::Device::getInstance()->createPipelineState(info));
    // The entry takes its own reference, which keeps the state alive after the local one goes at
    // the return.
    bucket.push_back({pass.hash, shader, shaderId, attributesHash, renderPassHash, subpass, state});
    return state.get();
}

PassPipelineStates PipelineStateManager::statesOf(const scene::Pass *pass) {
    return render::pipelineStatesOf(pass);
}

PassRecord PipelineStateManager::recordOf(const scene::Pass *pass) {
    return {statesOf(pass), render::bindingOf(pass).descriptorSet};
}

gfx::PipelineState *PipelineStateManager::getOrCreatePipelineState(const scene::Pass *pass, gfx::Shader *shader,
                                                                   gfx::InputAssembler *inputAssembler,
                                                                   gfx::RenderPass *renderPass, uint32_t subpass) {
    return getOrCreatePipelineState(statesOf(pass), shader, inputAssembler, renderPass, subpass);
}

namespace {
// Only ever goes up, so equal counts at two moments mean that no clearing came between them.
uint64_t clearCount = 0;
} // namespace

uint64_t PipelineStateManager::getClearCount() { return clearCount; }

void PipelineStateManager::destroyAll() {
    ++clearCount;
    for (auto &[key, bucket] : cache()) {
        for (Entry &entry : bucket) {
            // Called outright instead of being left to the reference count, so it happens even
            // while something else still holds a reference.
            if (entry.state) entry.state->destroy();
            entry.state = nullptr;
        }
    }
    cache().clear();
}

} // namespace qz::pipeline
