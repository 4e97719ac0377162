#include "platform/linux/CanvasRenderingContext2DDelegate-linux.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "base/Log.h"
#include "base/UTF.h"
#include "platform/FontFamilyMapping.h"

namespace qz {

std::unique_ptr<ICanvasRenderingContext2D::Delegate> createCanvasRasteriser() {
    return CanvasRenderingContext2DDelegate::create();
}

namespace {

// Float to integer toward zero, NaN as 0 and out-of-range values saturated, so no script value is undefined
// behaviour.
int32_t truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Rounds half away from zero and keeps the result in a byte. The composited values are never negative, where
// this is roundf without the library call.
uint8_t roundToByte(float value) {
    if (!(value > 0.F)) return 0;
    if (value >= 255.F) return 255;
    const auto whole = static_cast<int32_t>(value);
    return static_cast<uint8_t>(whole + (value - static_cast<float>(whole) >= 0.5F ? 1 : 0));
}

// The next code point of UTF-8 text; a malformed sequence gives U+FFFD and moves on by one byte.
char32_t nextCodePoint(const std::string &text, size_t &i) {
    const auto *at = reinterpret_cast<const unsigned char *>(text.data()) + i;
    char32_t cp = 0;
    const size_t length = decodeUtf8(at, reinterpret_cast<const unsigned char *>(text.data()) + text.size(), cp);
    i += length == 0 ? 1 : length;
    return length == 0 ? char32_t{0xFFFD} : cp;
}

// CSS lets a family be written in double quotes; the family map and fontconfig know it without them.
std::string unquoted(const std::string &family) {
    if (family.size() >= 2 && family.front() == '"' && family.back() == '"') {
        return family.substr(1, family.size() - 2);
    }
    return family;
}

// The file name of a path without its extension.
std::string fileStem(const std::string &path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

struct FontFile {
    std::string path;
    int32_t index{0};
};

// fontconfig's best face for a family, weight and slant. Matches are remembered for the process: a game asks
// for the same few fonts over and over, and a match costs far more than drawing a label.
bool matchSystemFont(const std::string &family, bool bold, bool italic, FontFile &out) {
    static std::mutex lock;
    static std::map<std::tuple<std::string, bool, bool>, FontFile> matches;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_tuple(family, bold, italic);
    if (auto it = matches.find(key); it != matches.end()) {
        out = it->second;
        return true;
    }
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8 *file = nullptr;
    int index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        out = FontFile{reinterpret_cast<const char *>(file), index};
        // Scripts that make up family names without end do not make the list grow without end.
        if (matches.size() >= 64) matches.clear();
        matches.emplace(key, out);
    }
    FcPatternDestroy(match);
    return found;
}

// Rounds 26.6 fixed point up to whole pixels.
int32_t ceilPixels(FT_Pos value) { return static_cast<int32_t>((value + 63) >> 6); }

} // namespace

void CanvasRenderingContext2DDelegate::Box::add(const Box &other) {
    if (other.empty()) return;
    if (empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    y0 = std::min(y0, other.y0);
    x1 = std::max(x1, other.x1);
    y1 = std::max(y1, other.y1);
}

std::unique_ptr<CanvasRenderingContext2DDelegate> CanvasRenderingContext2DDelegate::create() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        QZ_LOGE("Canvas: FreeType could not start, the canvas draws nothing");
        return nullptr;
    }
    return std::unique_ptr<CanvasRenderingContext2DDelegate>(new CanvasRenderingContext2DDelegate(library));
}

CanvasRenderingContext2DDelegate::CanvasRenderingContext2DDelegate(FT_LibraryRec_ *library) : _library(library) {
    selectStockFont();
}

CanvasRenderingContext2DDelegate::~CanvasRenderingContext2DDelegate() {
    releaseFont();
    FT_Done_FreeType(_library);
}

// ---- Fonts ----

void CanvasRenderingContext2DDelegate::releaseFont() {
    if (_face) FT_Done_Face(_face);
    _face = nullptr;
    _glyphs.clear();
    _metrics = FontMetrics{};
    _fontFilePath.clear();
}

bool CanvasRenderingContext2DDelegate::openFace(const std::string &path, int32_t index, int32_t pixels, bool bold,
                                                bool italic) {
    FT_Face face = nullptr;
    if (FT_New_Face(_library, path.c_str(), index, &face) != 0) return false;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        FT_Done_Face(face);
        return false;
    }
    _face = face;
    // A face without the asked-for weight or slant is made bold or slanted from its outlines.
    _syntheticBold = bold && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    _syntheticItalic = italic && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    _metrics.ascent = ceilPixels(face->size->metrics.ascender);
    _metrics.descent = ceilPixels(-face->size->metrics.descender);
    _metrics.internalLeading = _metrics.ascent + _metrics.descent - pixels;
    return true;
}

void CanvasRenderingContext2DDelegate::selectStockFont() {
    releaseFont();
    FontFile file;
    if (matchSystemFont("sans-serif", false, false, file)) {
        openFace(file.path, file.index, kStockFontPixels, false, false);
    }
}

void CanvasRenderingContext2DDelegate::updateFont(const std::string &fontName, float fontSize, bool bold, bool italic,
                                                  bool /*oblique*/, bool /*smallCaps*/) {
    _fontName = fontName;
    _fontSize = truncToInt(fontSize);
    std::string registeredFile;
    if (!_fontName.empty()) {
        const auto &families = getFontFamilyNameMapping();
        auto it = families.find(_fontName);
        if (it == families.end()) it = families.find(unquoted(_fontName));
        if (it != families.end()) {
            registeredFile = it->second;
            _fontName = fileStem(registeredFile);
        } else if (const size_t slash = _fontName.rfind('/'); slash != std::string::npos) {
            _fontName = _fontName.substr(slash + 1);
        }
    }
    // Size 0 leaves the choice to the font system, as a zero height does.
    const int64_t magnitude = std::llabs(int64_t{_fontSize});
    const auto pixels = static_cast<int32_t>(
        magnitude == 0 ? kStockFontPixels : std::min<int64_t>(magnitude, kMaxFontPixels));

    releaseFont();
    bool created = false;
    if (!registeredFile.empty()) {
        created = openFace(registeredFile, 0, pixels, bold, italic);
        if (created) _fontFilePath = registeredFile;
    } else {
        FontFile file;
        created = matchSystemFont(unquoted(_fontName), bold, italic, file) &&
                  openFace(file.path, file.index, pixels, bold, italic);
    }
    if (!created) {
        Log::writeTagged(LogLevel::LEVEL_ERROR, QZ_TAG_E,
                         "Failed to create custom font(font name: %s, font size: %f), use default font.\n",
                         _fontName.c_str(), static_cast<double>(fontSize));
        selectStockFont();
    }
}

std::string CanvasRenderingContext2DDelegate::faceFamilyName() const {
    return _face && _face->family_name ? _face->family_name : "";
}

std::string CanvasRenderingContext2DDelegate::faceStyleName() const {
    return _face && _face->style_name ? _face->style_name : "";
}

const CanvasRenderingContext2DDelegate::Glyph *CanvasRenderingContext2DDelegate::glyph(char32_t codePoint) {
    if (auto it = _glyphs.find(codePoint); it != _glyphs.end()) return &it->second;
    if (!_face) return nullptr;
    // Texts are short and use few characters; a text that runs through a large part of a script starts over.
    if (_glyphs.size() >= 1024) _glyphs.clear();
    Glyph &g = _glyphs[codePoint];
    const FT_UInt index = FT_Get_Char_Index(_face, codePoint);
    if (FT_Load_Glyph(_face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return &g;
    FT_GlyphSlot slot = _face->glyph;
    if (_syntheticBold) FT_GlyphSlot_Embolden(slot);
    if (_syntheticItalic) FT_GlyphSlot_Oblique(slot);
    g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return &g;
    const FT_Bitmap &bitmap = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int32_t>(bitmap.width);
    g.rows = static_cast<int32_t>(bitmap.rows);
    g.bitmap.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
    for (int32_t row = 0; row < g.rows; ++row) {
        const unsigned char *src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::memcpy(g.bitmap.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width), src,
                    static_cast<size_t>(g.width));
    }
    return &g;
}

// ---- Buffer ----

void CanvasRenderingContext2DDelegate::recreateBuffer(float width, float height) {
    _width = width;
    _height = height;
    if (!(width >= 1.F) || !(height >= 1.F)) {
        // The image data keeps what it holds; there is nothing to draw into.
        _mask.clear();
        _mask.shrink_to_fit();
        _ink = Box{};
        _bufferWidth = 0;
        _bufferHeight = 0;
        return;
    }
    const int32_t w = truncToInt(width);
    const int32_t h = truncToInt(height);
    _bufferWidth = 0;
    _bufferHeight = 0;
    _mask.clear();
    _ink = Box{};
    _imageData.clear();
    const int64_t pixels = int64_t{w} * int64_t{h};
    if (w > kMaxSide || h > kMaxSide || pixels > kMaxPixels) {
        QZ_LOGE("Canvas: %d x %d pixels is larger than the %d x %d, %lld-pixel limit; the canvas stays empty", w, h,
                kMaxSide, kMaxSide, static_cast<long long>(kMaxPixels));
        return;
    }
    const auto bytes = static_cast<size_t>(pixels) * 4;
    auto *block = static_cast<unsigned char *>(std::calloc(bytes, 1));
    if (!block) {
        QZ_LOGE("Canvas: %zu bytes for %d x %d pixels could not be allocated; the canvas stays empty", bytes, w, h);
        return;
    }
    _imageData.adoptBuffer(block, static_cast<uint32_t>(bytes));
    _mask.assign(static_cast<size_t>(pixels), 0);
    _bufferWidth = w;
    _bufferHeight = h;
}

void CanvasRenderingContext2DDelegate::clearRect(float /*x*/, float /*y*/, float width, float height) {
    // Clearing starts a new, zeroed buffer of the rectangle's size.
    if (hasBuffer() && !_imageData.isNull()) recreateBuffer(width, height);
}

void CanvasRenderingContext2DDelegate::fillRect(float x, float y, float width, float height) {
    if (!hasBuffer() || _imageData.isNull()) return;
    if (std::isnan(x) || std::isnan(y) || std::isnan(width) || std::isnan(height)) return;
    // Inclusive bounds, each truncated, then kept inside the buffer.
    const int64_t left = std::max<int64_t>(truncToInt(x), 0);
    const int64_t top = std::max<int64_t>(truncToInt(y), 0);
    const int64_t right = std::min<int64_t>(truncToInt(double{x} + double{width} - 1.0), _bufferWidth - 1);
    const int64_t bottom = std::min<int64_t>(truncToInt(double{y} + double{height} - 1.0), _bufferHeight - 1);
    if (left > right || top > bottom) return;
    const uint8_t colour[4] = {static_cast<uint8_t>(_fillColour.r * 255.F), static_cast<uint8_t>(_fillColour.g * 255.F),
                               static_cast<uint8_t>(_fillColour.b * 255.F), static_cast<uint8_t>(_fillColour.a * 255.F)};
    unsigned char *pixels = _imageData.getBytes();
    for (int64_t row = top; row <= bottom; ++row) {
        unsigned char *p = pixels + (row * _bufferWidth + left) * 4;
        for (int64_t col = left; col <= right; ++col, p += 4) std::memcpy(p, colour, 4);
    }
}

void CanvasRenderingContext2DDelegate::setFillStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    _fillColour = Colour{r / 255.F, g / 255.F, b / 255.F, a / 255.F};
}

void CanvasRenderingContext2DDelegate::setStrokeStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    _strokeColour = Colour{r / 255.F, g / 255.F, b / 255.F, a / 255.F};
}

void CanvasRenderingContext2DDelegate::clearMask() {
    for (int32_t row = _ink.y0; row < _ink.y1; ++row) {
        std::memset(_mask.data() + static_cast<size_t>(row) * _bufferWidth + _ink.x0, 0,
                    static_cast<size_t>(_ink.x1 - _ink.x0));
    }
    _ink = Box{};
}

// ---- Paths ----

void CanvasRenderingContext2DDelegate::beginPath() {
    _path.penWidth = truncToInt(_lineWidth);
    _path.penSelected = true;
    // A path starts on a clear mask, so stroking it composites the path alone and not the last text again.
    if (hasBuffer()) clearMask();
}

void CanvasRenderingContext2DDelegate::moveTo(float x, float y) {
    // Paths run with y up from the buffer's bottom, shifted by the font size; text runs top-down.
    _path.x = truncToInt(x);
    _path.y = truncToInt(double{_height} + _fontSize - y);
}

void CanvasRenderingContext2DDelegate::lineTo(float x, float y) {
    const int32_t toX = truncToInt(x);
    const int32_t toY = truncToInt(double{_height} + _fontSize - y);
    // Until a path has begun, lines are drawn in black, which leaves no coverage.
    if (_path.penSelected && hasBuffer()) drawSegment(_path.x, _path.y, toX, toY);
    _path.x = toX;
    _path.y = toY;
}

void CanvasRenderingContext2DDelegate::drawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t w = _bufferWidth;
    const int32_t h = _bufferHeight;
    Box drawn;
    auto plot = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        _mask[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = 255;
        drawn.add(Box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + 1),
                      static_cast<int32_t>(y + 1)});
    };
    if (_path.penWidth <= 1) {
        // One-pixel pen: the pixels of the line from its start up to, not including, its end. The line is first
        // cut to the buffer (with a pixel of margin), so far-away end points cost nothing.
        double ax = x0, ay = y0, bx = x1, by = y1;
        double t0 = 0.0, t1 = 1.0;
        const double dx = bx - ax, dy = by - ay;
        auto clip = [&](double p, double q) {
            if (p == 0.0) return q >= 0.0;
            const double r = q / p;
            if (p < 0.0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        if (!clip(-dx, ax + 1.0) || !clip(dx, w - ax) || !clip(-dy, ay + 1.0) || !clip(dy, h - ay)) return;
        const bool endInside = t1 >= 1.0;
        const auto sx = static_cast<int64_t>(std::lround(ax + t0 * dx));
        const auto sy = static_cast<int64_t>(std::lround(ay + t0 * dy));
        const auto ex = static_cast<int64_t>(std::lround(ax + t1 * dx));
        const auto ey = static_cast<int64_t>(std::lround(ay + t1 * dy));
        const int64_t steps = std::max(std::llabs(ex - sx), std::llabs(ey - sy));
        const int64_t last = endInside ? steps - 1 : steps;
        for (int64_t i = 0; i <= last; ++i) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / static_cast<double>(steps);
            plot(sx + std::lround(t * static_cast<double>(ex - sx)), sy + std::lround(t * static_cast<double>(ey - sy)));
        }
    } else {
        // Wider pens have round ends: every pixel whose centre lies within half the width of the segment.
        const double half = _path.penWidth / 2.0;
        const double ax = x0, ay = y0, bx = x1, by = y1;
        const double dx = bx - ax, dy = by - ay;
        const double lengthSquared = dx * dx + dy * dy;
        const auto left = static_cast<int64_t>(std::max(0.0, std::floor(std::min(ax, bx) - half)));
        const auto right = static_cast<int64_t>(std::min<double>(w - 1, std::ceil(std::max(ax, bx) + half)));
        const auto top = static_cast<int64_t>(std::max(0.0, std::floor(std::min(ay, by) - half)));
        const auto bottom = static_cast<int64_t>(std::min<double>(h - 1, std::ceil(std::max(ay, by) + half)));
        for (int64_t y = top; y <= bottom; ++y) {
            for (int64_t x = left; x <= right; ++x) {
                const double px = static_cast<double>(x) + 0.5 - ax;
                const double py = static_cast<double>(y) + 0.5 - ay;
                const double t = lengthSquared > 0.0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
                const double ox = px - t * dx;
                const double oy = py - t * dy;
                if (ox * ox + oy * oy <= half * half) plot(x, y);
            }
        }
    }
    _ink.add(drawn);
}

void CanvasRenderingContext2DDelegate::stroke() {
    // Stroked paths take the fill colour.
    if (hasBuffer()) compositeFill();
}

void CanvasRenderingContext2DDelegate::save() { _savedPath = _path; }

void CanvasRenderingContext2DDelegate::restore() {
    if (!_savedPath) return;
    _path = *_savedPath;
    _savedPath.reset();
}

// ---- Text ----

Size CanvasRenderingContext2DDelegate::measureText(const std::string &text) {
    if (text.empty() || !_face) return Size{};
    int64_t widest = 0;
    int64_t line = 0;
    int64_t lines = 1;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp == '\r' || cp == '\n') {
            if (cp == '\r' && i < text.size() && text[i] == '\n') ++i;
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        if (const Glyph *g = glyph(cp)) line += g->advance;
    }
    widest = std::max(widest, line);
    const int64_t lineHeight = _metrics.ascent + _metrics.descent;
    return Size{static_cast<float>(widest), static_cast<float>(lines * lineHeight)};
}

void CanvasRenderingContext2DDelegate::textPoint(const std::string &text, float x, float y, int32_t &left,
                                                 int32_t &top) {
    const Size size = measureText(text);
    double px = x;
    double py = y;
    switch (_textAlign) {
        case CanvasTextAlign::CENTER: px -= size.width / 2.0; break;
        case CanvasTextAlign::RIGHT: px -= size.width; break;
        default: break;
    }
    switch (_textBaseline) {
        case CanvasTextBaseline::TOP: py -= _metrics.internalLeading; break;
        case CanvasTextBaseline::MIDDLE: py -= size.height / 2.0; break;
        case CanvasTextBaseline::BOTTOM: py -= size.height; break;
        case CanvasTextBaseline::ALPHABETIC: py -= _metrics.ascent; break;
        default: break;
    }
    left = truncToInt(px);
    top = truncToInt(py);
}

void CanvasRenderingContext2DDelegate::drawText(const std::string &text, int32_t left, int32_t top) {
    const int64_t w = _bufferWidth;
    const int64_t h = _bufferHeight;
    const int64_t baseline = int64_t{top} + _metrics.ascent;
    int64_t pen = left;
    // One line: line breaks take no room.
    for (size_t i = 0; i < text.size() && pen < w;) {
        const char32_t cp = nextCodePoint(text, i);
        if (cp == '\r' || cp == '\n') continue;
        const Glyph *g = glyph(cp);
        if (!g) continue;
        const int64_t gx = pen + g->left;
        const int64_t gy = baseline - g->top;
        pen += g->advance;
        const int64_t x0 = std::max<int64_t>(gx, 0);
        const int64_t y0 = std::max<int64_t>(gy, 0);
        const int64_t x1 = std::min<int64_t>(gx + g->width, w);
        const int64_t y1 = std::min<int64_t>(gy + g->rows, h);
        if (x0 >= x1 || y0 >= y1) continue;
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t *src = g->bitmap.data() + (y - gy) * g->width + (x0 - gx);
            uint8_t *dst = _mask.data() + y * w + x0;
            for (int64_t x = x0; x < x1; ++x, ++src, ++dst) {
                if (*src == 0) continue;
                // White over what is there, for the pixels where two glyphs meet.
                *dst = static_cast<uint8_t>(*dst + ((255 - *dst) * *src + 127) / 255);
            }
        }
        _ink.add(Box{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                     static_cast<int32_t>(y1)});
    }
}

void CanvasRenderingContext2DDelegate::fillText(const std::string &text, float x, float y, float /*maxWidth*/) {
    if (text.empty() || !hasBuffer()) return;
    maskText(text, x, y);
    compositeFill();
}

void CanvasRenderingContext2DDelegate::maskText(const std::string &text, float x, float y) {
    int32_t left = 0;
    int32_t top = 0;
    textPoint(text, x, y, left, top);
    clearMask();
    drawText(text, left, top);
}

void CanvasRenderingContext2DDelegate::compositeFill() {
    if (_imageData.isNull()) return;
    const float fill[3] = {std::round(_fillColour.r * 255.F), std::round(_fillColour.g * 255.F),
                           std::round(_fillColour.b * 255.F)};
    // The fill's share of a pixel for each coverage value, and the alpha it leaves on a transparent pixel.
    float share[256];
    uint8_t alphaOnClear[256];
    for (int c = 0; c < 256; ++c) {
        share[c] = static_cast<float>(c) / 255.F * _fillColour.a;
        alphaOnClear[c] = roundToByte(share[c] * 255.F);
    }
    const uint8_t fillBytes[3] = {static_cast<uint8_t>(fill[0]), static_cast<uint8_t>(fill[1]),
                                  static_cast<uint8_t>(fill[2])};
    unsigned char *pixels = _imageData.getBytes();
    for (int32_t row = _ink.y0; row < _ink.y1; ++row) {
        const size_t offset = static_cast<size_t>(row) * _bufferWidth;
        for (int32_t col = _ink.x0; col < _ink.x1; ++col) {
            const uint8_t c = _mask[offset + col];
            if (c == 0) continue;
            unsigned char *p = pixels + (offset + col) * 4;
            const float u = share[c];
            if (p[3] == 0) {
                // Over a transparent pixel the old colour has no weight: the fill colour as it is.
                p[0] = fillBytes[0];
                p[1] = fillBytes[1];
                p[2] = fillBytes[2];
                p[3] = alphaOnClear[c];
                continue;
            }
            const float v = 1.F - u;
            if (p[3] == 255) {
                // Over an opaque pixel the new alpha is exactly 1: no division.
                for (int k = 0; k < 3; ++k) p[k] = roundToByte(p[k] * v + fill[k] * u);
                continue;
            }
            const float w = p[3] / 255.F;
            const float a = v * w + u;
            const float d = a > 0.F ? a : 1.F;
            for (int k = 0; k < 3; ++k) p[k] = roundToByte((p[k] * w * v + fill[k] * u) / d);
            p[3] = roundToByte(a * 255.F);
        }
    }
}

void CanvasRenderingContext2DDelegate::strokeText(const std::string &text, float x, float y, float /*maxWidth*/) {
    if (text.empty() || !hasBuffer() || !(_lineWidth > 0.F) || !(_strokeColour.a > 0.F)) return;
    maskText(text, x, y);
    compositeStroke();
}

// The outline is the coverage widened by half the line width: each pixel takes the largest coverage around it,
// each weighted by how far inside the pen's radius it lies. Only the area within the pen's reach of coverage can
// get any. The pen is taken row by row: for each row of covered pixels and each vertical distance, the row is
// widened sideways with that distance's weights in long straight passes, and the result reaches the rows above
// and below at that distance.
void CanvasRenderingContext2DDelegate::compositeStroke() {
    if (_imageData.isNull() || _ink.empty()) return;
    const float radius = _lineWidth * 0.5F + 0.5F;
    // No two pixels of the buffer lie farther apart than its larger side.
    const int32_t reach = static_cast<int32_t>(
        std::min<double>(std::ceil(static_cast<double>(radius)), std::max(_bufferWidth, _bufferHeight)));
    const Box area{std::max(_ink.x0 - reach, 0), std::max(_ink.y0 - reach, 0),
                   std::min(_ink.x1 + reach, _bufferWidth), std::min(_ink.y1 + reach, _bufferHeight)};
    const int32_t areaWidth = area.x1 - area.x0;
    _widening.assign(static_cast<size_t>(areaWidth) * static_cast<size_t>(area.y1 - area.y0), 0.F);
    std::vector<float> &weights = _wideningKernel;
    std::vector<float> &coverage = _wideningRow;
    std::vector<float> &widened = _wideningRowOut;
    float fraction[256];
    for (int c = 0; c < 256; ++c) fraction[c] = static_cast<float>(c) / 255.F;
    std::vector<uint8_t> &inked = _wideningRowsInked;
    inked.assign(static_cast<size_t>(_ink.y1 - _ink.y0), 0);
    for (int32_t sy = _ink.y0; sy < _ink.y1; ++sy) {
        const uint8_t *maskRow = _mask.data() + static_cast<size_t>(sy) * _bufferWidth;
        inked[sy - _ink.y0] = std::any_of(maskRow + _ink.x0, maskRow + _ink.x1, [](uint8_t c) { return c != 0; });
    }

    for (int32_t dy = 0; dy <= reach; ++dy) {
        // This distance's weights, from dx = -extent; beyond the radius they are 0.
        int32_t extent = -1;
        weights.assign(static_cast<size_t>(reach) * 2 + 1, 0.F);
        for (int32_t dx = -reach; dx <= reach; ++dx) {
            const float distance = std::sqrt(static_cast<float>(dy * dy + dx * dx));
            const float weight = std::clamp(radius - distance, 0.F, 1.F);
            weights[static_cast<size_t>(dx + reach)] = weight;
            if (weight > 0.F) extent = std::max(extent, std::abs(dx));
        }
        if (extent < 0) break;
        const float *kernel = weights.data() + (reach - extent);
        const int32_t taps = extent * 2 + 1;
        // Coverage of a source row as fractions, for the columns area.x0 - extent .. area.x1 + extent.
        coverage.assign(static_cast<size_t>(areaWidth) + static_cast<size_t>(extent) * 2, 0.F);
        widened.resize(static_cast<size_t>(areaWidth));
        for (int32_t sy = _ink.y0; sy < _ink.y1; ++sy) {
            if (!inked[sy - _ink.y0]) continue;
            const uint8_t *maskRow = _mask.data() + static_cast<size_t>(sy) * _bufferWidth;
            float *into = coverage.data() + (_ink.x0 - area.x0 + extent);
            for (int32_t x = _ink.x0; x < _ink.x1; ++x) into[x - _ink.x0] = fraction[maskRow[x]];
            std::fill(widened.begin(), widened.end(), 0.F);
            for (int32_t k = 0; k < taps; ++k) {
                const float weight = kernel[k];
                if (!(weight > 0.F)) continue;
                const float *from = coverage.data() + k;
                float *out = widened.data();
                for (int32_t x = 0; x < areaWidth; ++x) out[x] = std::max(out[x], from[x] * weight);
            }
            auto reachRow = [&](int32_t ty) {
                if (ty < area.y0 || ty >= area.y1) return;
                float *target = _widening.data() + static_cast<size_t>(ty - area.y0) * areaWidth;
                for (int32_t x = 0; x < areaWidth; ++x) target[x] = std::max(target[x], widened[x]);
            };
            reachRow(sy - dy);
            if (dy != 0) reachRow(sy + dy);
        }
    }

    const float stroke[3] = {_strokeColour.r * 255.F, _strokeColour.g * 255.F, _strokeColour.b * 255.F};
    const float sa = _strokeColour.a;
    const int32_t w = _bufferWidth;
    unsigned char *pixels = _imageData.getBytes();
    for (int32_t row = area.y0; row < area.y1; ++row) {
        const float *widened = _widening.data() + static_cast<size_t>(row - area.y0) * areaWidth;
        for (int32_t col = area.x0; col < area.x1; ++col) {
            const float h = widened[col - area.x0] * sa;
            if (!(h > 0.F)) continue;
            unsigned char *p = pixels + (static_cast<size_t>(row) * w + col) * 4;
            if (p[3] == 255) {
                // Over an opaque pixel the new alpha is exactly 1: no division.
                for (int k = 0; k < 3; ++k) p[k] = roundToByte(p[k] * (1.F - h) + stroke[k] * h);
                continue;
            }
            if (p[3] == 0) {
                // Over a transparent pixel only the stroke colour counts.
                for (int k = 0; k < 3; ++k) p[k] = roundToByte(stroke[k]);
                p[3] = roundToByte(h * 255.F);
                continue;
            }
            const float old = p[3] / 255.F;
            const float a = (1.F - h) * old + h;
            for (int k = 0; k < 3; ++k) p[k] = roundToByte((p[k] * old * (1.F - h) + stroke[k] * h) / a);
            p[3] = roundToByte(a * 255.F);
        }
    }
}

} // namespace qz
