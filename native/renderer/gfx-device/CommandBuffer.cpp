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
    run.forEachDraw([&](const RunDraw &d) {
        if ((d.binds & RunDraw::kBindState) != 0) bindPipelineState(d.state);
        if ((d.binds & RunDraw::kBindMaterial) != 0) bindDescriptorSet(run.getMaterialSet(), d.material, 0, nullptr);
        if ((d.binds & RunDraw::kBindLocal) != 0) {
            bindDescriptorSet(run.getLocalSet(), d.local, offsets, offsets != 0 ? &offset : nullptr);
        }
        if ((d.binds & RunDraw::kBindInputAssembler) != 0) bindInputAssembler(d.inputAssembler);
        draw(*d.drawInfo);
    });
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
    uint8_t binds = kBindsMask | kNewDrawInfo;
    if (!_binds.empty()) {
        const Target &last = _targets.back();
        binds = (state != _states.back() ? RunDraw::kBindState : 0) |
                (material != _materials.back() ? RunDraw::kBindMaterial : 0) |
                (local != last.local ? RunDraw::kBindLocal : 0) |
                (inputAssembler != last.inputAssembler ? RunDraw::kBindInputAssembler : 0) |
                (!sameDrawInfo(drawInfo, _drawInfos.back()) ? kNewDrawInfo : 0);
    }
    _binds.push_back(binds);
    _targets.push_back({local, inputAssembler});
    if ((binds & RunDraw::kBindState) != 0) _states.push_back(state);
    if ((binds & RunDraw::kBindMaterial) != 0) _materials.push_back(material);
    if ((binds & kNewDrawInfo) != 0) _drawInfos.push_back(drawInfo);
}

} // namespace qz::gfx
