#include "renderer/gfx-device/Object.h"

#include <atomic>

namespace qz::gfx {

namespace {
// Shared by every class; the main thread and the render thread both create objects.
std::atomic<uint32_t> objectCounter{65536};
} // namespace

GFXObject::GFXObject(ObjectType type)
: _objectType(type), _objectID(objectCounter.fetch_add(1, std::memory_order_relaxed) + 1) {}

uint32_t GFXObject::peekNextObjectID() { return objectCounter.load(std::memory_order_relaxed) + 1; }

} // namespace qz::gfx
