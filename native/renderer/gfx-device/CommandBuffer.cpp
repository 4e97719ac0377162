/*
 * Holds the shared setup and teardown of command buffers and the building of draw runs.
 * DrawRun::add stores a draw as a target plus only those states, materials and draw infos that
 * differ from the previous draw; drawRun later hands the run a command buffer to replay itself
 * into.
 */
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

void CommandBuffer::drawRun(const DrawRun &run) { run.recordInto(this); }

void DrawRun::recordInto(CommandBuffer *cmd) const {
    replayInto(cmd, [](size_t /*index*/) {});
}

namespace {

bool sameDrawInfo(const DrawInfo &a, const DrawInfo &b) {
    return a.vertexCount == b.vertexCount && a.firstVertex == b.firstVertex && a.indexCount == b.indexCount &&
           a.firstIndex == b.firstIndex && a.vertexOffset == b.vertexOffset && a.instanceCount == b.instanceCount &&
           a.firstInstance == b.firstInstance;
}

} // namespace

void DrawRun::add(PipelineState *state, DescriptorSet *material, DescriptorSet *local, InputAssembler *inputAssembler,
                  const DrawInfo &drawInfo) {
    // The first draw has nothing to compare with, so it sets each bit; that also fills every
    // array, which makes the back() calls below valid for later draws.
    uint8_t binds = kBindState | kBindMaterial | kBindLocal | kBindInputAssembler | kNewDrawInfo;
    if (!_targets.empty()) {
        const Target &last = _targets.back();
        binds = (state != _states.back() ? kBindState : 0) |
                (material != _materials.back() ? kBindMaterial : 0) |
                (local != last.local ? kBindLocal : 0) |
                (inputAssembler != last.inputAssembler ? kBindInputAssembler : 0) |
                (!sameDrawInfo(drawInfo, _drawInfos.back()) ? kNewDrawInfo : 0);
    }
    // The bits have to be complete before this push, as last refers into _targets. A draw that
    // differs only in its local set adds a target with kBindLocal and nothing to the other arrays.
    _targets.push_back({local, inputAssembler, binds});
    if ((binds & kBindState) != 0) _states.push_back(state);
    if ((binds & kBindMaterial) != 0) _materials.push_back(material);
    if ((binds & kNewDrawInfo) != 0) _drawInfos.push_back(drawInfo);
}

} // namespace qz::gfx
