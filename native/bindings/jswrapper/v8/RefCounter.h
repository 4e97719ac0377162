#pragma once

#include <cstdint>

namespace se {

// Native-side reference count of script-facing objects. A new object starts with one reference, owned by
// whoever made it; dropping the last one deletes the object through its virtual destructor.
class RefCounter {
public:
    RefCounter(const RefCounter &) = delete;
    RefCounter &operator=(const RefCounter &) = delete;

    void incRef() { ++_referenceCount; }
    void decRef() {
        if (--_referenceCount == 0) {
            delete this;
        }
    }
    uint32_t getRefCount() const { return _referenceCount; }

protected:
    RefCounter() = default;
    virtual ~RefCounter() = default;

private:
    uint32_t _referenceCount{1};
};

inline void takeReference(RefCounter *object) { object->incRef(); }
inline void dropReference(RefCounter *object) { object->decRef(); }

} // namespace se
