#pragma once

// A queue's draws handed to a command buffer as one run of draws (gfx::DrawRun), kept over frames and made again
// exactly when something it was made from changes. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {

// One draw of a queue: the sort keys of its record (the shader's identity is that of its shader), its sub-model and
// pass index, and the pass, shader, input assembler and local set it draws with, read of the sub-model when the
// queue was filled. Plain pointers: whoever fills the queue says how long what was read holds.
struct QueuedDraw {
    uint32_t priority{0};
    uint32_t hash{0};
    float depth{0.0F};
    uint32_t passIndex{0};
    scene::SubModel *subModel{nullptr};
    const scene::Pass *pass{nullptr};
    gfx::Shader *shader{nullptr};
    gfx::InputAssembler *inputAssembler{nullptr};
    gfx::DescriptorSet *localSet{nullptr};
};

// The run of one queue's draws. Each draw binds the pipeline state the pipeline-state cache gives its pass, shader
// and input assembler in the render pass and subpass, its pass's material set, its local set and its input assembler,
// and draws with the assembler's draw info; a draw missing its pass, shader or input assembler is passed over. The
// run is handed again, unchanged, while it was made from what the draws read when filled and the draws (counted by
// the queue's revision), the render pass and subpass, every draw info, the pipeline-state cache, the local sets'
// dynamic offset and each pass's hash and material set stand.
class KeptDrawRun {
public:
    enum class Making {
        // A run that does not stand is made anew and handed as a run.
        EVERY_RECORDING,
        // A run is made only of draws that stood since the recording before; until then the draws are recorded call
        // by call (binding only what differs from the draw before), so that draws that change each frame cost no
        // more than the calls themselves.
        ONCE_STILL,
    };

    explicit KeptDrawRun(Making making);
    ~KeptDrawRun();
    KeptDrawRun(KeptDrawRun &&) noexcept;
    KeptDrawRun &operator=(KeptDrawRun &&) noexcept;

    // Records the draws into the command buffer. `fresh`: what the draws read when filled still holds; otherwise
    // each draw reads its sub-model again and what is recorded holds for this recording only. `localOffset` is the
    // dynamic offset the local sets bind with (gfx::DrawRun::kNoOffset for none).
    void record(gfx::CommandBuffer *cmd, const std::vector<QueuedDraw> &draws, uint64_t revision, bool fresh,
                gfx::RenderPass *renderPass, uint32_t subpass, uint32_t localOffset);

private:
    // What a run was made from, besides the passes' hashes and sets.
    struct Source {
        uint64_t revision{0};
        uint64_t drawInfos{0};
        uint64_t stateClears{0};
        const gfx::RenderPass *renderPass{nullptr};
        uint32_t subpass{0};
        uint32_t localOffset{0};
        bool operator==(const Source &) const = default;
    };
    struct RunPass {
        const scene::Pass *pass;
        uint32_t hash;
        const gfx::DescriptorSet *set;
    };
    bool stands(const Source &source) const;
    void make(const std::vector<QueuedDraw> &draws, bool fresh, gfx::RenderPass *renderPass, uint32_t subpass,
              uint32_t localOffset);

    Making _making;
    // The last run made, whether it may be handed again and what it or the last recording was made from; the
    // distinct passes its draws bind, with the hash and material set each had.
    std::unique_ptr<gfx::DrawRun> _run;
    bool _kept{false};
    Source _source;
    std::vector<RunPass> _passes;
};

} // namespace qz::pipeline
