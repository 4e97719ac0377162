/*
 * Works out where an image path points, and runs the decoding or saving of images on a thread
 * pool, with the result handed to a callback on the engine's main thread. A decode task fills an
 * Image that lives only on the worker, and makeImageInfo moves its pixels into an ImageInfo,
 * widened to RGBA8 where the format needs it. The worker posts the result as its last step, once
 * it is done with the pixels. With no engine scheduler the posted function is dropped and the
 * callback does not run.
 */
#include "image/ImageLoading.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Base64.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "image/Image.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

using gfx::Format;

bool startsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// Must name the formats that widenToRgba8 handles: makeImageInfo asks here first and ignores the
// result of the conversion itself.
bool widensToRgba8(Format format) {
    return format == Format::LA8 || format == Format::L8 || format == Format::R8 || format == Format::R8I ||
           format == Format::A8 || format == Format::RGB8;
}

// Writes the RGBA8 form of `count` pixels of `format` from `from` to `to`; false for formats it cannot widen.
bool widenToRgba8(Format format, const uint8_t *from, uint8_t *to, size_t count) {
    switch (format) {
        case Format::LA8:
            for (size_t i = 0; i < count; ++i, from += 2, to += 4) to[0] = to[1] = to[2] = from[0], to[3] = from[1];
            return true;
        case Format::L8:
        case Format::R8:
        case Format::R8I:
            for (size_t i = 0; i < count; ++i, from += 1, to += 4) to[0] = to[1] = to[2] = from[0], to[3] = 255;
            return true;
        case Format::A8:
            // Alpha alone has no colour, so it becomes black: a byte of 128 gives (0, 0, 0, 128).
            for (size_t i = 0; i < count; ++i, from += 1, to += 4) to[0] = to[1] = to[2] = 0, to[3] = from[0];
            return true;
        case Format::RGB8:
            for (size_t i = 0; i < count; ++i, from += 3, to += 4) std::memcpy(to, from, 3), to[3] = 255;
            return true;
        default: return false;
    }
}

// Hands `work` to the main thread, or drops it when there is no engine to run it.
void postToMainThread(std::function<void()> work) {
    if (auto scheduler = getEngineScheduler()) scheduler->postToEngineThread(work);
}

} // namespace

std::unique_ptr<ImageInfo> makeImageInfo(Image &image) {
    auto info = std::make_unique<ImageInfo>();
    info->length = image.getDataLen();
    info->width = image.getWidth();
    info->height = image.getHeight();
    info->format = static_cast<int32_t>(image.getRenderFormat());
    info->compressed = image.isCompressed();
    info->mipmapLevelDataSize = image.getMipmapLevelDataSize();
    // The length is read above because this call sets the image's own to 0. From here on the
    // record has the block, and the image no longer frees it.
    info->data = image.takeData();
    if (info->compressed || image.getRenderFormat() == Format::RGBA8) return info;

    const size_t count = size_t{info->width} * info->height;
    const uint32_t sourceBytes = gfx::getFormatInfo(image.getRenderFormat()).size;
    const uint64_t widened = uint64_t{count} * 4;
    const bool widenable = sourceBytes > 0 && widensToRgba8(image.getRenderFormat());
    uint8_t *rgba = nullptr;
    if (widenable) {
        // Pixels that cannot be widened are no image at all: a record of the size without its pixels would be
        // taken for one.
        const bool fits = info->data != nullptr && widened <= gfx::MAX_IMAGE_BYTES &&
                          uint64_t{count} * sourceBytes <= info->length;
        // For 3 x 2 RGB8 pixels the source must have at least 18 bytes and the new block takes 24.
        // Without the test on the source length the conversion could read past its end.
        if (fits) rgba = static_cast<uint8_t *>(malloc(static_cast<size_t>(widened)));
        if (rgba == nullptr) {
            QZ_LOGE("Image: %u x %u pixels could not be widened to RGBA8", info->width, info->height);
            return nullptr;
        }
        widenToRgba8(image.getRenderFormat(), info->data, rgba, count);
    } else {
        Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E, "unknown image format");
    }
    free(info->data);
    info->data = rgba;
    info->length = rgba != nullptr ? static_cast<uint32_t>(widened) : 0;
    info->format = static_cast<int32_t>(Format::RGBA8);
    return info;
}

ImageSource resolveImageSource(const std::string &path) {
    ImageSource source;
    if (path.empty()) return source;
    if (startsWith(path, "http://") || startsWith(path, "https://")) {
        source.kind = ImageSource::Kind::Remote;
        return source;
    }
    const size_t base64At = path.find("base64,");
    if (!startsWith(path, "data:") || base64At == std::string::npos) {
        source.kind = ImageSource::Kind::File;
        if (auto *files = FileUtils::getInstance()) {
            source.fullPath = files->fullPathForFilename(startsWith(path, "file://") ? path.substr(7) : path);
        }
        return source;
    }
    source.kind = ImageSource::Kind::Inline;
    // In "data:image/png;base64,AAAA" the marker is at 15, so decoding starts at 22.
    const size_t start = base64At + 7;
    unsigned char *decoded = nullptr;
    const uint32_t length = base64DecodeAlloc(reinterpret_cast<const unsigned char *>(path.data()) + start,
                                              static_cast<uint32_t>(path.size() - start), &decoded);
    // On success source.bytes takes over the block; otherwise it is freed here and an Inline
    // source with no bytes is returned.
    if (length > 0 && decoded != nullptr) {
        source.bytes.adoptBuffer(decoded, length);
    } else {
        free(decoded);
    }
    return source;
}

void startImageDecode(ThreadPool &pool, std::string fullPath, Data bytes, ImageDecodedCallback done) {
    // std::function wants copyable captures, hence the shared holders. The worker moves its hold on the callback
    // into the posted function, so the callback is released on the main thread once it has run.
    auto encoded = std::make_shared<Data>(std::move(bytes));
    auto callback = std::make_shared<ImageDecodedCallback>(std::move(done));
    pool.pushTask([path = std::move(fullPath), encoded, callback](int32_t /*worker*/) mutable {
        // Decoded straight into RGBA8 where the codec can: widening afterwards would hold the pixels twice.
        Image image;
        image.setDecodeToRgba8(true);
        const bool ok = path.empty() ? image.initWithImageData(encoded->getBytes(), encoded->getSize())
                                     : image.initWithImageFile(path);
        // The encoded bytes are no longer needed, and letting go of them before makeImageInfo
        // keeps them from being in memory beside a widened copy.
        encoded->clear();
        auto record = std::make_shared<std::unique_ptr<ImageInfo>>(ok ? makeImageInfo(image) : nullptr);
        postToMainThread([record, callback = std::move(callback)]() {
            if (*callback) (*callback)(std::move(*record));
        });
    });
}

bool startImageSave(ThreadPool &pool, const uint8_t *pixels, size_t byteLength, int32_t width, int32_t height,
                    std::string filePath, ImageSavedCallback done) {
    // False here means done will not be called: 10 x 10 pixels need 400 bytes. A width or height
    // of 0 or less passes this test and is reported through the callback as not saved.
    if (width > 0 && height > 0 && byteLength < uint64_t(width) * uint64_t(height) * 4) return false;
    auto callback = std::make_shared<ImageSavedCallback>(std::move(done));
    // Only the pointer is captured, so the pixels must stay alive and unchanged until the worker
    // has copied them.
    pool.pushTask([pixels, byteLength, width, height, path = std::move(filePath), callback](int32_t /*worker*/) mutable {
        bool saved = false;
        if (width > 0 && height > 0) {
            Image image;
            // Clamped because a plain cast would wrap a length of 2^32 + 16 down to 16 and make a
            // large enough buffer look short.
            const auto length = static_cast<uint32_t>(std::min<size_t>(byteLength, UINT32_MAX));
            saved = image.initWithRawData(pixels, length, static_cast<uint32_t>(width),
                                          static_cast<uint32_t>(height)) &&
                    image.saveToFile(path, false);
        }
        postToMainThread([saved, callback = std::move(callback)]() {
            if (*callback) (*callback)(saved);
        });
    });
    return true;
}

} // namespace qz
