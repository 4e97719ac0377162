#pragma once

// The native side of the scripts' image loader and saver: where a path points, decoding on a worker pool with
// the pixels widened to RGBA8 for the scripts, and saving RGBA pixels to a file. Answers come back on the main
// thread through the engine's scheduler; no script type appears here, so the script globals wrap these calls.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Data.h"

namespace qz {

class Image;
class ThreadPool;

// A decoded image as the scripts receive it: the pixel block (malloc'ed, owned until taken) and its description.
struct ImageInfo {
    ImageInfo() = default;
    ~ImageInfo() { free(data); }
    ImageInfo(const ImageInfo &) = delete;
    ImageInfo &operator=(const ImageInfo &) = delete;

    // Hands the block to the caller, who frees it with free().
    uint8_t *takeData() {
        uint8_t *block = data;
        data = nullptr;
        return block;
    }

    uint32_t length{0};
    uint32_t width{0};
    uint32_t height{0};
    uint8_t *data{nullptr};
    int32_t format{0}; // a gfx::Format value
    bool compressed{false};
    std::vector<uint32_t> mipmapLevelDataSize;
};

// Moves the image's pixels into a new record. Uncompressed pixels that are not RGBA8 are widened to RGBA8: LA8 to
// (v, v, v, a), L8, R8 and R8I to (v, v, v, 255), A8 to (0, 0, 0, a), RGB8 to (r, g, b, 255); any other format
// leaves the record without pixels (length 0) and logs "E/ unknown image format". Compressed data is unchanged.
// Pixels that cannot be widened (their block would not fit, or memory ran out) give no record, with an error line.
std::unique_ptr<ImageInfo> makeImageInfo(Image &image);

// What a path given to the loader names.
struct ImageSource {
    enum class Kind {
        None,   // the empty path: answered at once with nothing
        Remote, // an "http://" or "https://" URL, for the downloader
        File,   // a file below the search paths; fullPath is empty when it does not exist
        Inline, // a "data:" URL with base64 content; bytes is empty when that does not decode
    };
    Kind kind{Kind::None};
    std::string fullPath;
    Data bytes;
};

// Main thread. A "file://" prefix is dropped before the search; a "data:" path without "base64," is a file name.
ImageSource resolveImageSource(const std::string &path);

// Called on the main thread with the record, or with null when the bytes did not decode.
using ImageDecodedCallback = std::function<void(std::unique_ptr<ImageInfo>)>;

// Decodes a file (fullPath) or a block of encoded bytes (fullPath empty) on a worker of `pool`, then posts `done`
// to the engine's scheduler. When no engine scheduler exists by then the result is dropped unseen, on the worker.
void startImageDecode(ThreadPool &pool, std::string fullPath, Data bytes, ImageDecodedCallback done);

// Called on the main thread with whether the file was written.
using ImageSavedCallback = std::function<void(bool)>;

// Saves width x height RGBA8 pixels to `filePath` (".png" or ".jpg", no conversion to RGB) on a worker of
// `pool`, then posts `done` (which may be empty) to the engine's scheduler. The pixels are read on the worker:
// the caller keeps them alive and unchanged until `done` runs. Fewer than width x height x 4 bytes queue
// nothing and give false.
bool startImageSave(ThreadPool &pool, const uint8_t *pixels, size_t byteLength, int32_t width, int32_t height,
                    std::string filePath, ImageSavedCallback done);

} // namespace qz
