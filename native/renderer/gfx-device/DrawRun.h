#pragma once

// A run of draws made once and handed to a command buffer whole, frame after frame, for as long as what it draws
// stands: each draw binds the pipeline state, material set, local set and input assembler that differ from the
// draw before it (the first binds all four) and draws with the draw info taken when the run was made; the local
// sets bind with the run's one dynamic offset, when it has one. A command buffer records a run as the same calls one
// by one; the device agent posts it as one message. The run names its
// objects without holding them: whoever makes it keeps them alive while it is handed out.
//
// A draw keeps its local set and input assembler, and a byte saying what it binds, in one record, read in one pass;
// the pipeline states, material sets and draw infos, which few draws change, are kept once for each draw that
// changes them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/KeptRoom.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class DescriptorSet;
class InputAssembler;
class PipelineState;

class CommandBuffer;

class DrawRun {
public:
    static constexpr uint32_t kNoOffset = 0xFFFFFFFFU;

    DrawRun(uint32_t materialSet, uint32_t localSet, uint32_t localOffset = kNoOffset)
    : _materialSet(materialSet), _localSet(localSet), _localOffset(localOffset) {}

    // Appends a draw, binding what differs from the draw before.
    void add(PipelineState *state, DescriptorSet *material, DescriptorSet *local, InputAssembler *inputAssembler,
             const DrawInfo &drawInfo);
    // The same run over other objects (a backend's, say), draw for draw: `map` gives each object's counterpart.
    template <typename Map>
    std::shared_ptr<const DrawRun> mapped(const Map &map) const {
        auto out = std::make_shared<DrawRun>(_materialSet, _localSet, _localOffset);
        out->_drawInfos = _drawInfos;
        out->_targets.reserve(_targets.size());
        for (const Target &t : _targets) out->_targets.push_back({map(t.local), map(t.inputAssembler), t.binds});
        out->_states.reserve(_states.size());
        for (PipelineState *state : _states) out->_states.push_back(map(state));
        out->_materials.reserve(_materials.size());
        for (DescriptorSet *material : _materials) out->_materials.push_back(map(material));
        return out;
    }

    // Records the run's binds and draws into the command buffer, call by call.
    void recordInto(CommandBuffer *cmd) const;
    // The same into a backend's command buffer of a final class, whose calls then resolve at compile time,
    // calling `ahead(index)` before the calls of each draw: a backend may read ahead of its replay there
    // (localAt, inputAssemblerAt).
    template <typename Cmd, typename Ahead>
    void replayInto(Cmd *cmd, Ahead &&ahead) const;
    // A draw's local set and input assembler (i < size()).
    DescriptorSet *localAt(size_t i) const { return _targets[i].local; }
    InputAssembler *inputAssemblerAt(size_t i) const { return _targets[i].inputAssembler; }
    // Starts fetching the record of draw i (i < size()).
    void prefetchAt(size_t i) const { __builtin_prefetch(&_targets[i]); }

    size_t size() const { return _targets.size(); }
    bool empty() const { return _targets.empty(); }
    uint32_t getMaterialSet() const { return _materialSet; }
    uint32_t getLocalSet() const { return _localSet; }
    // The dynamic offset every local set binds with, or kNoOffset.
    uint32_t getLocalOffset() const { return _localOffset; }
    // Empties the run, its storage kept, for draws whose local sets bind with `localOffset`; a form kept of it goes.
    void clear(uint32_t localOffset = kNoOffset) {
        _targets.clear();
        _states.clear();
        _materials.clear();
        _drawInfos.clear();
        _localOffset = localOffset;
        _keptOwner = 0;
        _kept.reset();
    }

    // Room for about `count` draws, before they are added (see makeRoomFor).
    void reserve(size_t count) {
        makeRoomFor(_targets, count);
    }

    // A form of the run that one command buffer made for itself, kept with the run under that buffer's object
    // identifier (never reused within the process); null for any other.
    std::shared_ptr<const DrawRun> getKeptForm(uint32_t ownerID) const {
        return ownerID == _keptOwner ? _kept : nullptr;
    }
    void keepForm(uint32_t ownerID, std::shared_ptr<const DrawRun> form) const {
        _keptOwner = ownerID;
        _kept = std::move(form);
    }

private:
    // What a draw binds, and whether its draw info is the next one kept (it differs from the draw before).
    static constexpr uint8_t kBindState = 1U << 0;
    static constexpr uint8_t kBindMaterial = 1U << 1;
    static constexpr uint8_t kBindLocal = 1U << 2;
    static constexpr uint8_t kBindInputAssembler = 1U << 3;
    static constexpr uint8_t kNewDrawInfo = 1U << 4;

    struct Target {
        DescriptorSet *local;
        InputAssembler *inputAssembler;
        uint8_t binds;
    };

    uint32_t _materialSet;
    uint32_t _localSet;
    uint32_t _localOffset;
    // Per draw: its local set and input assembler, and what it binds.
    std::vector<Target> _targets;
    // One for each draw binding a pipeline state, a material set, or drawing with another draw info than the draw
    // before, in the draws' order.
    std::vector<PipelineState *> _states;
    std::vector<DescriptorSet *> _materials;
    std::vector<DrawInfo> _drawInfos;
    mutable uint32_t _keptOwner{0};
    mutable std::shared_ptr<const DrawRun> _kept;
};

template <typename Cmd, typename Ahead>
void DrawRun::replayInto(Cmd *cmd, Ahead &&ahead) const {
    // What the loop reads, taken out of the run first: the calls it makes could, as far as the compiler knows,
    // change the run's members.
    const uint32_t materialSet = _materialSet;
    const uint32_t localSet = _localSet;
    const uint32_t localOffset = _localOffset;
    const uint32_t offsets = localOffset != kNoOffset ? 1 : 0;
    const uint32_t *offset = offsets != 0 ? &localOffset : nullptr;
    const Target *target = _targets.data();
    const size_t count = _targets.size();
    PipelineState *const *state = _states.data();
    DescriptorSet *const *material = _materials.data();
    const DrawInfo *drawInfo = _drawInfos.data();
    for (size_t i = 0; i < count; ++i, ++target) {
        ahead(i);
        const uint8_t b = target->binds;
        if ((b & kBindState) != 0) cmd->bindPipelineState(*state++);
        if ((b & kBindMaterial) != 0) cmd->bindDescriptorSet(materialSet, *material++, 0, nullptr);
        if ((b & kBindLocal) != 0) cmd->bindDescriptorSet(localSet, target->local, offsets, offset);
        if ((b & kBindInputAssembler) != 0) cmd->bindInputAssembler(target->inputAssembler);
        if ((b & kNewDrawInfo) != 0) ++drawInfo;
        cmd->draw(drawInfo[-1]);
    }
}

} // namespace qz::gfx
