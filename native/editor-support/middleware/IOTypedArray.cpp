/*
 * Backs the buffer with a script typed array: adopt() makes and roots a new array, copies the old
 * bytes, lets the old array go and points the base's fields at the new storage. The constructor
 * and each growth go through it, and the inherited writes then work on the script's memory
 * directly.
 */
#include "editor-support/middleware/IOTypedArray.h"

#include <algorithm>
#include <cstring>

namespace qz::middleware {

namespace {
std::size_t elementBytes(se::Object::TypedArrayType type) {
    switch (type) {
        case se::Object::TypedArrayType::INT16:
        case se::Object::TypedArrayType::UINT16: return 2;
        case se::Object::TypedArrayType::INT32:
        case se::Object::TypedArrayType::UINT32:
        case se::Object::TypedArrayType::FLOAT32: return 4;
        case se::Object::TypedArrayType::FLOAT64: return 8;
        default: return 1;
    }
}
} // namespace

IOTypedArray::IOTypedArray(se::Object::TypedArrayType arrayType, std::size_t defaultSize) : _arrayType(arrayType) {
    adopt(defaultSize, nullptr, 0);
}

IOTypedArray::~IOTypedArray() {
    releaseArray();
    // The storage was the typed array's: the base must not free it.
    _buffer = nullptr;
    _bufferSize = 0;
}

bool IOTypedArray::adopt(std::size_t size, const uint8_t *from, std::size_t copy) {
    // Whole elements: a typed array cannot hold a partial one, and the storage must be at least what was asked.
    const std::size_t width = elementBytes(_arrayType);
    // Rounds up to the element width: 10 bytes of FLOAT32 become 12.
    size = (size + width - 1) / width * width;
    se::Object *array = se::Object::createTypedArray(_arrayType, nullptr, size);
    if (array == nullptr) return false;
    array->addRoot();
    uint8_t *data = nullptr;
    size_t length = 0;
    array->typedArrayData(&data, &length);
    // Copied before the old array is released, because on a growth `from` points into its storage.
    if (from && copy > 0 && data) std::memcpy(data, from, std::min(copy, length));
    releaseArray();
    _typeArray = array;
    _buffer = data;
    _bufferSize = data ? length : 0;
    return true;
}

void IOTypedArray::releaseArray() {
    if (_typeArray == nullptr) return;
    // Undoes the root taken in adopt(), then gives up the reference held since the array was
    // created.
    _typeArray->removeRoot();
    _typeArray->decRef();
    _typeArray = nullptr;
}

void IOTypedArray::resize(std::size_t newSize, bool needCopy) {
    if (newSize <= _bufferSize) return;
    // On failure the old array and the out-of-range mark both stay.
    if (adopt(newSize, needCopy ? _buffer : nullptr, needCopy ? _bufferSize : 0)) _outRange = false;
}

} // namespace qz::middleware
