// WebP decoding on libwebp, straight into the image's own block.
#include <webp/decode.h>

#include <cstdlib>

#include "image/Image.h"

namespace qz {

// Checks the header's size before allocating, then decodes the pixels in one call.
bool Image::initWithWebpData(const uint8_t *data, uint32_t length) {
    if (data == nullptr || length == 0) return false;
    WebPDecoderConfig config;
    // Fails when the library's ABI does not match the header compiled against.
    if (WebPInitDecoderConfig(&config) == 0) return false;
    if (WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) return false;
    const auto width = static_cast<uint32_t>(config.input.width);
    const auto height = static_cast<uint32_t>(config.input.height);
    if (width == 0 || height == 0 || !withinMaxDimension(width, height)) return false;

    // Images with alpha come out premultiplied, as the renderer blends them.
    const bool alpha = config.input.has_alpha != 0;
    // Alpha forces four bytes per pixel even when RGBA8 was not asked for; an opaque image gets
    // RGB8 otherwise.
    const bool rgba = alpha || _decodeToRgba8;
    const uint32_t bytesPerPixel = rgba ? 4 : 3;
    uint32_t total = 0;
    if (!decodedSize(width, height, bytesPerPixel, total)) return false;
    auto *pixels = static_cast<uint8_t *>(malloc(total));
    if (pixels == nullptr) return false;

    config.output.colorspace = alpha ? MODE_rgbA : (rgba ? MODE_RGBA : MODE_RGB);
    // libwebp writes into our block and does not own it, so WebPFreeDecBuffer leaves it alone and
    // the failure path must free it. Rows are packed: width 5 in RGB gives a stride of 15.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(width * bytesPerPixel);
    config.output.u.RGBA.size = total;
    const bool decoded = WebPDecode(data, length, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!decoded) {
        free(pixels);
        // A failed decode also resets the image's block; the earlier returns do not reach this.
        adopt(nullptr, 0);
        return false;
    }
    return takePixels(pixels, total, width, height, rgba ? gfx::Format::RGBA8 : gfx::Format::RGB8);
}

} // namespace qz
