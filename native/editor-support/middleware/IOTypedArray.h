#pragma once

// A byte buffer whose storage is a script typed array, so that the scripts read what the players write without a
// copy. The typed array is rooted while the buffer uses it; a growth replaces it with a larger one (the old one
// is let go and keeps its bytes for whoever still holds it), so readers fetch it again after the resize callback.
// Without a running script engine there is no storage and every write is dropped.

#include "bindings/jswrapper/SeApi.h"
#include "editor-support/middleware/IOBuffer.h"

namespace qz::middleware {

class IOTypedArray : public IOBuffer {
public:
    IOTypedArray(se::Object::TypedArrayType arrayType, std::size_t defaultSize);
    ~IOTypedArray() override;

    void resize(std::size_t newSize, bool needCopy) override;

    se::Object *getTypedArray() const { return _typeArray; }
    se::Object::TypedArrayType getArrayType() const { return _arrayType; }

private:
    // A new rooted typed array of `size` bytes (with the first `copy` bytes of `from`), its data taken as ours.
    bool adopt(std::size_t size, const uint8_t *from, std::size_t copy);
    void releaseArray();

    se::Object::TypedArrayType _arrayType;
    se::Object *_typeArray{nullptr};
};

// The typed array of `array`, or null without one.
inline se::Object *typedArrayOf(const IOTypedArray *array) {
    return array != nullptr ? array->getTypedArray() : nullptr;
}

} // namespace qz::middleware
