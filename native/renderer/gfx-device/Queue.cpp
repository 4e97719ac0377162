/*
 * Sets the queue type before doInit() and restores the GRAPHICS default after doDestroy() has
 * returned.
 */
#include "renderer/gfx-device/Queue.h"

namespace qz::gfx {

Queue::Queue() : GFXObject(ObjectType::QUEUE) {}

Queue::~Queue() = default;

void Queue::initialize(const QueueInfo &info) {
    _type = info.type;
    doInit(info);
}

void Queue::destroy() {
    doDestroy();
    _type = QueueType::GRAPHICS;
}

} // namespace qz::gfx
