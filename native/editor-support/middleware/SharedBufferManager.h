#pragma once

// A growable typed array shared with the scripts (the middleware's render-info and attach-info buffers). The
// scripts read it where it is; when it grows it is a new typed array, and the resize callback tells the scripts
// to fetch it again.

#include <functional>
#include <memory>

#include "editor-support/middleware/IOTypedArray.h"

namespace qz::middleware {

class SharedBufferManager {
public:
    using ResizeCallback = std::function<void()>;
    static constexpr std::size_t kInitialBytes = 1024000;

    explicit SharedBufferManager(se::Object::TypedArrayType arrayType);
    virtual ~SharedBufferManager();
    SharedBufferManager(const SharedBufferManager &) = delete;
    SharedBufferManager &operator=(const SharedBufferManager &) = delete;

    se::Object *getSharedBuffer() const { return _buffer->getTypedArray(); }
    void setResizeCallback(ResizeCallback callback) { _resizeCallback = std::move(callback); }
    IOTypedArray *getBuffer() const { return _buffer.get(); }

private:
    std::unique_ptr<IOTypedArray> _buffer;
    ResizeCallback _resizeCallback;
};

} // namespace qz::middleware
