// Font shorthands and font sources on arbitrary text: the shorthand reader alone, then a canvas that takes the
// text as its font and draws with it; and the url('...') reader of font sources.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/CanvasRenderingContext2D.h"
#include "platform/FontFamilyMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 16) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const qz::CanvasFont font = qz::parseCanvasFont(text);
    if (font.family.size() > text.size() + 5 || font.size < 0.F) abort();

    static qz::CanvasRenderingContext2D canvas(64.F, 32.F);
    canvas.setFont(text);
    canvas.setLineWidth(static_cast<float>(size % 7));
    canvas.fillText("Hg", 32.F, 16.F, -1.F);
    canvas.strokeText("Hg", 32.F, 16.F, -1.F);
    if (canvas.measureText("Hg").width < 0.F) abort();

    const std::string url = qz::fontUrlFromSource(text);
    if (url.size() > text.size()) abort();
    return 0;
}
