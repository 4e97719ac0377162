/*
 * Holds one image's pixel pointer, its length and its layout, and records who keeps the memory
 * alive: the asset itself, a counted ArrayBuffer, or another asset that a view points into. The
 * setters call releaseData() before they install a new source, so nothing of the old one is left
 * behind. The extract functions cut levels out of the same memory without copying it.
 */
#include "assets/ImageAsset.h"

#include <algorithm>
#include <cstdlib>

#include "base/Log.h"
#include "image/Image.h"

namespace qz {

ImageAsset::~ImageAsset() { releaseData(); }

// Resets the flag and both references too, so a second call, or the destructor after it, frees
// nothing twice. Width, height, format and level sizes stay as they were.
void ImageAsset::releaseData() {
    // Memory inside a buffer belongs to the buffer, whatever the need-free flag says.
    if (_needFreeData && !_arrayBuffer) free(_data);
    _data = nullptr;
    _dataLength = 0;
    _needFreeData = false;
    _arrayBuffer = nullptr;
    _viewOf = nullptr;
}

void ImageAsset::setNativeAsset(const boost::any &value) {
    if (value.empty()) return;
    if (const auto *image = boost::any_cast<Image *>(&value)) {
        if (*image == nullptr) return;
        releaseData();
        _dataLength = (*image)->getDataLen();
        // The block passes to the asset here; the flag set next is what makes releaseData() free
        // it.
        _data = (*image)->takeData();
        _needFreeData = true;
        _width = (*image)->getWidth();
        _height = (*image)->getHeight();
        _format = static_cast<uint32_t>((*image)->getRenderFormat());
        _url = (*image)->getFilePath();
        _mipmapLevelDataSize = (*image)->getMipmapLevelDataSize();
        return;
    }
    if (const auto *source = boost::any_cast<IMemoryImageSource>(&value)) {
        // Take the new buffer before the old one goes: they may be the same.
        IntrusivePtr<ArrayBuffer> buffer = source->data;
        releaseData();
        _arrayBuffer = buffer;
        _data = buffer ? buffer->getData() : nullptr;
        _dataLength = buffer ? buffer->byteLength() : 0;
        _width = source->width;
        _height = source->height;
        _format = source->format;
        _mipmapLevelDataSize = source->mipmapLevelDataSize;
        return;
    }
    QZ_LOGW("ImageAsset::setNativeAsset, unknown type!");
}

void ImageAsset::setData(uint8_t *data, uint32_t length) {
    releaseData();
    _data = data;
    _dataLength = data != nullptr ? length : 0;
}

void ImageAsset::setData(const IntrusivePtr<ArrayBuffer> &buffer, uint32_t byteOffset, uint32_t byteLength) {
    // The argument may refer to this asset's own _arrayBuffer, which releaseData() clears, so a
    // counted copy is taken first.
    IntrusivePtr<ArrayBuffer> kept = buffer;
    releaseData();
    // The offset is compared first so that the subtraction cannot wrap. In a 100-byte buffer,
    // offset 40 with length 60 passes and length 61 is refused.
    if (!kept || kept->getData() == nullptr || byteOffset > kept->byteLength() ||
        byteLength > kept->byteLength() - byteOffset) {
        return;
    }
    _arrayBuffer = kept;
    _data = kept->getData() + byteOffset;
    _dataLength = byteLength;
}

IntrusivePtr<ImageAsset> ImageAsset::makeView(uint64_t offset, uint32_t length, uint32_t width,
                                              uint32_t height) const {
    IntrusivePtr<ImageAsset> view = new ImageAsset();
    // A level beyond the memory gets no data rather than a pointer past it.
    if (_data != nullptr && offset <= _dataLength) {
        view->_data = _data + offset;
        // Cuts a level short at the end of the memory: with 100 bytes, offset 80 and length 64
        // give 20 readable bytes.
        view->_dataLength = std::min<uint64_t>(length, _dataLength - offset);
        view->_viewOf = const_cast<ImageAsset *>(this);
    }
    view->_width = width;
    view->_height = height;
    view->_format = _format;
    view->_uuid = _uuid;
    return view;
}

IntrusivePtr<ImageAsset> ImageAsset::extractMipmap0() {
    const uint32_t length = _mipmapLevelDataSize.empty() ? _dataLength : _mipmapLevelDataSize[0];
    return makeView(0, length, _width, _height);
}

std::vector<IntrusivePtr<ImageAsset>> ImageAsset::extractMipmaps() {
    if (_mipmapLevelDataSize.empty()) return {IntrusivePtr<ImageAsset>(this)};
    std::vector<IntrusivePtr<ImageAsset>> levels;
    levels.reserve(_mipmapLevelDataSize.size());
    uint64_t offset = 0;
    uint32_t width = _width;
    uint32_t height = _height;
    for (const uint32_t size : _mipmapLevelDataSize) {
        levels.push_back(makeView(offset, size, width, height));
        offset += size;
        // Halves each side but keeps at least 1: an 8x2 image gives levels of 8x2, 4x1, 2x1 and
        // 1x1.
        width = width < 2 ? 1 : width / 2;
        height = height < 2 ? 1 : height / 2;
    }
    return levels;
}

} // namespace qz
