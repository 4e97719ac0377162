#pragma once

#include <atomic>
#include <cstdint>

#include "renderer/gfx-device/Enums.h"

namespace qz::gfx {

// Base of every device object: its kind and a process-wide identifier. Counted objects list qz::RefCounted as their
// first base so that the pointer a reference drop deletes is the object's own address.
// Identifiers come from one counter shared by every class, so two live objects never share one (the first object
// made gets 65537).
class GFXObject {
public:
    explicit GFXObject(ObjectType type);
    virtual ~GFXObject() = default;

    GFXObject(const GFXObject &) = delete;
    GFXObject &operator=(const GFXObject &) = delete;

    ObjectType getObjectType() const { return _objectType; }
    uint32_t getObjectID() const { return _objectID; }
    uint32_t getTypedID() const { return _typedID; }

    static uint32_t getObjectID(const GFXObject *object) { return object ? object->_objectID : 0; }

    // The counter's next value, for tests that need to know which identifier comes next.
    static uint32_t peekNextObjectID();

protected:
    // Backends that number their own objects of a kind draw from a counter of their own with the same scheme.
    template <typename T>
    static uint32_t generateTypedID() {
        static std::atomic<uint32_t> counter{65536};
        return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    ObjectType _objectType{ObjectType::UNKNOWN};
    uint32_t _objectID{0};
    uint32_t _typedID{0};
};

} // namespace qz::gfx
