// The canvas rasteriser's text paths side by side: strokeText with line width 4 against fillText of the same
// 24 px text on a 512 x 128 canvas. The outline widens the coverage only near covered pixels, so it should cost
// a small multiple of the fill.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/linux/CanvasRenderingContext2DDelegate-linux.h"

namespace {

const char *const kText = "Halvorune canvas text 0123";

std::unique_ptr<qz::CanvasRenderingContext2DDelegate> makeCanvas() {
    auto canvas = qz::CanvasRenderingContext2DDelegate::create();
    canvas->recreateBuffer(512.F, 128.F);
    canvas->updateFont("sans-serif", 24.F, false, false, false, false);
    canvas->setTextAlign(qz::CanvasTextAlign::CENTER);
    canvas->setTextBaseline(qz::CanvasTextBaseline::MIDDLE);
    canvas->setFillStyle(255, 255, 255, 255);
    canvas->setStrokeStyle(0, 0, 0, 255);
    canvas->setLineWidth(4.F);
    return canvas;
}

void BM_FillText(benchmark::State &state) {
    auto canvas = makeCanvas();
    for (auto _ : state) {
        canvas->fillText(kText, 256.F, 64.F, -1.F);
        benchmark::DoNotOptimize(canvas->pixelData().getBytes());
    }
}
BENCHMARK(BM_FillText);

void BM_StrokeTextWidth4(benchmark::State &state) {
    auto canvas = makeCanvas();
    for (auto _ : state) {
        canvas->strokeText(kText, 256.F, 64.F, -1.F);
        benchmark::DoNotOptimize(canvas->pixelData().getBytes());
    }
}
BENCHMARK(BM_StrokeTextWidth4);

} // namespace

BENCHMARK_MAIN();
