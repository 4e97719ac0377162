#include "renderer/gfx-device/CommandBuffer.h"

#include "renderer/gfx-device/DrawRun.h"
#include "renderer/gfx-device/InputAssembler.h"

namespace qz::gfx {

CommandBuffer::CommandBuffer() : GFXObject(ObjectType::COMMAND_BUFFER) {}

CommandBuffer::~CommandBuffer() = default;

void CommandBuffer::initialize(const CommandBufferInfo &info) {
    _type = info.type;
    _queue = info.queue;
    doInit(info);
}

void CommandBuffer::destroy() {
    doDestroy();
    _type = CommandBufferType::PRIMARY;
    _queue = nullptr;
}

void CommandBuffer::draw(InputAssembler *ia) { draw(ia->getDrawInfo()); }

void CommandBuffer::drawRun(const DrawRun &run) {
    const uint32_t offset = run.getLocalOffset();
    const uint32_t offsets = offset != DrawRun::kNoOffset ? 1 : 0;
    for (const RunDraw &d : run.getDraws()) {
        if ((d.binds & RunDraw::kBindState) != 0) bindPipelineState(d.state);
        if ((d.binds & RunDraw::kBindMaterial) != 0) bindDescriptorSet(run.getMaterialSet(), d.material, 0, nullptr);
        if ((d.binds & RunDraw::kBindLocal) != 0) {
            bindDescriptorSet(run.getLocalSet(), d.local, offsets, offsets != 0 ? &offset : nullptr);
        }
        if ((d.binds & RunDraw::kBindInputAssembler) != 0) bindInputAssembler(d.inputAssembler);
        draw(d.drawInfo);
    }
}

void DrawRun::add(PipelineState *state, DescriptorSet *material, DescriptorSet *local, InputAssembler *inputAssembler,
                  const DrawInfo &drawInfo) {
    uint8_t binds = RunDraw::kBindState | RunDraw::kBindMaterial | RunDraw::kBindLocal | RunDraw::kBindInputAssembler;
    if (!_draws.empty()) {
        const RunDraw &last = _draws.back();
        binds = (state != last.state ? RunDraw::kBindState : 0) | (material != last.material ? RunDraw::kBindMaterial : 0) |
                (local != last.local ? RunDraw::kBindLocal : 0) |
                (inputAssembler != last.inputAssembler ? RunDraw::kBindInputAssembler : 0);
    }
    _draws.push_back({state, material, local, inputAssembler, drawInfo, binds});
}

} // namespace qz::gfx
