#include "renderer/pipeline/KeptDrawRun.h"

#include <algorithm>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/PassDraws.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/InputAssembler.h"
#include "renderer/pipeline/PipelineStateManager.h"

namespace qz::pipeline {

namespace {

// The first cache lines of a device object a draw hands to the command buffer, which reads them as it records.
// Draws name objects scattered over the heap: warming those of a draw a few places ahead lets their misses overlap
// instead of stalling one after another.
constexpr size_t kWarmAhead = 8;
constexpr size_t kWarmBytes = 192;

void warm(const void *object) {
    if (object == nullptr) return;
    const char *bytes = static_cast<const char *>(object);
    for (size_t at = 0; at < kWarmBytes; at += 64) __builtin_prefetch(bytes + at);
}

} // namespace

KeptDrawRun::KeptDrawRun(Making making) : _making(making) {}
KeptDrawRun::~KeptDrawRun() = default;
KeptDrawRun::KeptDrawRun(KeptDrawRun &&) noexcept = default;
KeptDrawRun &KeptDrawRun::operator=(KeptDrawRun &&) noexcept = default;

bool KeptDrawRun::stands(const Source &source) const {
    if (!_kept || !_run || !(source == _source)) return false;
    for (const RunPass &p : _passes) {
        const render::PassBinding binding = render::bindingOf(p.pass);
        if (binding.hash != p.hash || binding.descriptorSet != p.set) return false;
    }
    return true;
}

void KeptDrawRun::make(const std::vector<QueuedDraw> &draws, bool fresh, gfx::RenderPass *renderPass,
                       uint32_t subpass, uint32_t localOffset) {
    // Emptied in place: a form the device agent made of the last run goes with it, while the messages that carry
    // that form hold it themselves.
    if (!_run) _run = std::make_unique<gfx::DrawRun>(materialSet, localSet);
    _run->clear(localOffset);
    _run->reserve(draws.size());
    _passes.clear();
    // Sorted draws mostly follow one another with the same pass states, shader and vertex layout: those are all
    // the cache looks at besides the render pass and subpass, so the state found for one draw is the one the cache
    // would give the next.
    gfx::PipelineState *state = nullptr;
    uint32_t statePassHash = 0;
    const gfx::Shader *stateShader = nullptr;
    uint32_t stateAttributesHash = 0;
    // The hash and material set of the pass of the draw before, read once per run of draws sharing a pass.
    const scene::Pass *lastPass = nullptr;
    render::PassBinding lastBinding;
    const size_t count = draws.size();
    for (size_t i = 0; i < count; ++i) {
        const QueuedDraw &draw = draws[i];
        if (fresh && i + kWarmAhead < count) {
            const QueuedDraw &ahead = draws[i + kWarmAhead];
            warm(ahead.inputAssembler);
            warm(ahead.localSet);
        }
        render::SubModelPassDraw read{draw.pass, draw.shader, draw.inputAssembler, draw.localSet};
        if (!fresh) read = render::passDrawOf(draw.subModel, draw.passIndex);
        gfx::InputAssembler *inputAssembler = read.inputAssembler;
        const scene::Pass *pass = read.pass;
        gfx::Shader *shader = read.shader;
        if (inputAssembler == nullptr || pass == nullptr || shader == nullptr) continue;
        if (pass != lastPass) {
            lastPass = pass;
            lastBinding = render::bindingOf(pass);
            const bool known = std::any_of(_passes.begin(), _passes.end(),
                                           [pass](const RunPass &p) { return p.pass == pass; });
            if (!known) _passes.push_back({pass, lastBinding.hash, lastBinding.descriptorSet});
        }
        if (state == nullptr || lastBinding.hash != statePassHash || shader != stateShader ||
            inputAssembler->getAttributesHash() != stateAttributesHash) {
            state = PipelineStateManager::getOrCreatePipelineState(render::pipelineStatesOf(pass), shader,
                                                                   inputAssembler, renderPass, subpass);
            statePassHash = lastBinding.hash;
            stateShader = shader;
            stateAttributesHash = inputAssembler->getAttributesHash();
        }
        _run->add(state, lastBinding.descriptorSet, read.localSet, inputAssembler, inputAssembler->getDrawInfo());
    }
}

void KeptDrawRun::record(gfx::CommandBuffer *cmd, const std::vector<QueuedDraw> &draws, uint64_t revision,
                         bool fresh, gfx::RenderPass *renderPass, uint32_t subpass, uint32_t localOffset) {
    const Source source{revision,   gfx::InputAssembler::getDrawInfoRevision(), PipelineStateManager::getClearCount(),
                        renderPass, subpass,                                    localOffset};
    if (fresh && stands(source)) {
        if (!_run->empty()) cmd->drawRun(*_run);
        return;
    }
    const bool asRun = _making == Making::EVERY_RECORDING || (fresh && source == _source);
    make(draws, fresh, renderPass, subpass, localOffset);
    // A run read from the sub-models again holds for this recording only; so does one recorded call by call.
    _kept = fresh && asRun;
    _source = source;
    if (_run->empty()) return;
    if (asRun) {
        cmd->drawRun(*_run);
    } else {
        cmd->gfx::CommandBuffer::drawRun(*_run);
    }
}

} // namespace qz::pipeline
