#pragma once

// The asset kinds that add one field to the base: a shared buffer and a text.

#include <string>

#include "3d/misc/ArrayBuffer.h"
#include "assets/Asset.h"

namespace qz {

class BufferAsset final : public Asset {
public:
    // A value holding IntrusivePtr<ArrayBuffer> (empty when there is no buffer).
    boost::any getNativeAsset() const override { return _nativeAsset; }
    // Takes a value holding IntrusivePtr<ArrayBuffer>; any other value throws boost::bad_any_cast and leaves the
    // buffer as it was.
    void setNativeAsset(const boost::any &value) override;
    bool validate() const override { return _nativeAsset != nullptr; }

    // The buffer's script object, or null without a buffer or for native memory.
    se::Object *buffer() const { return _nativeAsset ? _nativeAsset->getJSArrayBuffer() : nullptr; }
    ArrayBuffer *getArrayBuffer() const { return _nativeAsset.get(); }

private:
    IntrusivePtr<ArrayBuffer> _nativeAsset;
};

class TextAsset final : public Asset {
public:
    std::string toString() const override { return text; }

    std::string text;
};

} // namespace qz
