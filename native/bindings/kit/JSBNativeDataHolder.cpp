/*
 * Puts a malloc block under shared ownership, with free as its deleter.
 */
#include "bindings/kit/JSBNativeDataHolder.h"

#include <cstdlib>

namespace qz {

// A null block still reads as owned; free(nullptr) does nothing.
JSBNativeDataHolder::JSBNativeDataHolder(uint8_t *data, size_t length)
    : _block(data, [](uint8_t *p) { free(p); }), _data(data), _length(length), _owned(true) {}

} // namespace qz
