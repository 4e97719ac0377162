#include "renderer/gfx-device/CommandBuffer.h"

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

} // namespace qz::gfx
