// Decoding a 1024 x 1024 RGBA PNG through qz::Image against libpng's own simplified reader on the same bytes: what
// recognition, the image's settings and its block cost over the library alone. Both take a new pixel block per
// decode and free it. Run with --benchmark_enable_random_interleaving=true so the two share the machine's noise.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/Image.h"

namespace {

constexpr uint32_t kSide = 1024;

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Smooth gradients with a little noise, so the file compresses like a picture rather than like a flat colour.
const std::vector<uint8_t> &pngFile() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> pixels(size_t{kSide} * kSide * 4);
        uint32_t noise = 12345;
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                noise = noise * 1103515245U + 12345U;
                uint8_t *p = &pixels[(size_t{y} * kSide + x) * 4];
                p[0] = static_cast<uint8_t>(x / 4 + (noise >> 28));
                p[1] = static_cast<uint8_t>(y / 4 + (noise >> 29));
                p[2] = static_cast<uint8_t>((x + y) / 8);
                p[3] = static_cast<uint8_t>(255 - (noise >> 30));
            }
        }
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, appendBytes, nullptr);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (uint32_t y = 0; y < kSide; ++y) png_write_row(png, &pixels[size_t{y} * kSide * 4]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return file;
}

void BM_ImageInitWithImageData(benchmark::State &state) {
    const std::vector<uint8_t> &file = pngFile();
    for (auto _ : state) {
        qz::Image image;
        if (!image.initWithImageData(file.data(), static_cast<uint32_t>(file.size()))) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_ImageInitWithImageData)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LibpngSimplifiedRead(benchmark::State &state) {
    const std::vector<uint8_t> &file = pngFile();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) state.SkipWithError("begin failed");
        image.format = PNG_FORMAT_RGBA;
        auto *pixels = static_cast<uint8_t *>(malloc(PNG_IMAGE_SIZE(image)));
        if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr) == 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixels);
        free(pixels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_LibpngSimplifiedRead)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
