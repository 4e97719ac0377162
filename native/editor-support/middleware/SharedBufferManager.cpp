/*
 * Owns a growable typed array and relays each growth to the resize callback set at that time, if
 * there is one.
 */
#include "editor-support/middleware/SharedBufferManager.h"

namespace qz::middleware {

SharedBufferManager::SharedBufferManager(se::Object::TypedArrayType arrayType)
    : _buffer(std::make_unique<IOTypedArray>(arrayType, kInitialBytes)) {
    _buffer->setResizeCallback([this]() {
        if (_resizeCallback) _resizeCallback();
    });
}

SharedBufferManager::~SharedBufferManager() {
    _buffer.reset();
    _resizeCallback = nullptr;
}

} // namespace qz::middleware
