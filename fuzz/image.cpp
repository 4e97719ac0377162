// Image recognition and decoding on arbitrary bytes: every kind of file, gzip and container wrappings, and mip
// packages whose levels are any kind (a package inside a package must be refused). A decoded image must describe
// exactly the bytes it holds, and the script-side record made from it must read only those.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "image/Image.h"
#include "image/ImageLoading.h"

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    // A few bytes may claim a picture of gigabytes; keep each decode to a size the run can afford.
    qz::Image::setMaxDecodedBytes(uint64_t{64} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    // A block of exactly the input's size, so any read past its end is caught.
    auto *copy = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);

    qz::Image image;
    if (image.initWithImageData(copy, static_cast<uint32_t>(size))) {
        const auto &levels = image.getMipmapLevelDataSize();
        if (!levels.empty() && std::accumulate(levels.begin(), levels.end(), uint64_t{0}) != image.getDataLen()) abort();
        if (image.getDataLen() > 0 && image.getData() == nullptr) abort();
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < image.getDataLen(); i += 61) sink = sink ^ image.getData()[i];
        if (image.getDataLen() > 0) sink = sink ^ image.getData()[image.getDataLen() - 1];
        auto info = qz::makeImageInfo(image);
        if (info->length > 0 && info->data == nullptr) abort();
        if (info->length > 0) sink = sink ^ info->data[info->length - 1];
    }
    free(copy);
    return 0;
}
