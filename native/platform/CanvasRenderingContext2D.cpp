/*
 * Turns the string-based calls of a script canvas into calls on a rasteriser. Size changes only
 * mark the buffer stale; the next operation that needs pixels re-creates it first, so several
 * changes cost one re-creation. Style setters parse their text here, by a hand-written font scan,
 * keyword tables or the CSS colour parser, and pass on plain numbers and codes. fetchData ends the
 * path by refreshing the pixels and handing them to the callback. The rasteriser may be null, so
 * it is tested before each use.
 */
#include "platform/CanvasRenderingContext2D.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "math/MathUtil.h"
#include "platform/CSSColorParser.h"

namespace qz {

void CanvasGradient::addColorStop(float /*offset*/, const std::string & /*color*/) {}

namespace {

// The character classes of the font pattern: \s, \d and \w of the C locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isFamilyChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || isSpace(c);
}

// A family the canvas accepts: a run of word characters, white space and hyphens, bare or in double quotes.
// A list ("serif, monospace") is not one.
bool isPlainFamily(const std::string &family) {
    // Tests the half-open range [from, to). An empty range fails, which is how an empty family is
    // turned down.
    auto allFamilyChars = [&](size_t from, size_t to) {
        if (from >= to) return false;
        for (size_t i = from; i < to; ++i) {
            if (!isFamilyChar(family[i])) return false;
        }
        return true;
    };
    if (allFamilyChars(0, family.size())) return true;
    // At least three characters means at least one between the quotes, so a bare pair of quotes
    // fails. The quotes stay in the family name that is passed on.
    return family.size() >= 3 && family.front() == '"' && family.back() == '"' &&
           allFamilyChars(1, family.size() - 1);
}

} // namespace

// Finds the first "<digits>[.<digits>]px<white space><rest of the line>", as the search for
// \s*((\d+)([.]\d+)?)px\s+([^\r\n]*) would: the size is the whole-number digits, the family the rest of the line.
// Written out by hand because it is linear in the text, where a regular-expression engine recurses per
// character and runs out of stack on long texts.
CanvasFont parseCanvasFont(const std::string &text) {
    // Starts with the family "Arial", which stays unless an acceptable one is found below.
    CanvasFont font;
    std::string sizeText = "30";
    const size_t n = text.size();
    // Each round tries one run of digits. For "bold 12.5px Arial" the run is "12", the unit is
    // found after ".5", and the result is size 12, family "Arial", bold.
    for (size_t start = 0; start < n;) {
        if (!isDigit(text[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < n && isDigit(text[end])) ++end;
        size_t unit = end;
        // A point counts only with a digit after it. The fraction is stepped over to reach the
        // unit, while `end` keeps marking the end of the whole-number digits.
        if (unit + 1 < n && text[unit] == '.' && isDigit(text[unit + 1])) {
            unit += 1;
            while (unit < n && isDigit(text[unit])) ++unit;
        }
        // One white space character must follow "px", so "12px" at the very end of the text does
        // not match and the size stays 30.
        if (unit + 2 < n && text.compare(unit, 2, "px") == 0 && isSpace(text[unit + 2])) {
            // Line breaks are white space too, so the family may begin on a later line; it then
            // runs to the end of that line.
            size_t family = unit + 2;
            while (family < n && isSpace(text[family])) ++family;
            size_t lineEnd = family;
            while (lineEnd < n && text[lineEnd] != '\r' && text[lineEnd] != '\n') ++lineEnd;
            sizeText = text.substr(start, end - start);
            std::string candidate = text.substr(family, lineEnd - family);
            // The size is kept even when the family is refused: "20px serif, monospace" gives
            // "Arial" at 20.
            if (isPlainFamily(candidate)) font.family = std::move(candidate);
            break;
        }
        // Resumes after the whole run, because any start inside it would reach the same `end` and
        // fail in the same way. This keeps the scan linear. A fraction's digits can still be tried
        // as a size of their own.
        start = end;
    }
    font.size = std::strtof(sizeText.c_str(), nullptr);
    // Searches the whole text, family included, so a family name containing "Bold" also sets the
    // flag. Other spellings such as "BOLD" do not count.
    font.bold = text.find("bold") != std::string::npos || text.find("Bold") != std::string::npos;
    font.italic = text.find("italic") != std::string::npos || text.find("Italic") != std::string::npos;
    return font;
}

CanvasRenderingContext2D::CanvasRenderingContext2D(float width, float height)
    : CanvasRenderingContext2D(width, height, createCanvasRasteriser()) {}

// No buffer is made here: `_bufferDirty` starts out true, so the first operation that needs one
// creates it at the size then current.
CanvasRenderingContext2D::CanvasRenderingContext2D(float width, float height, std::unique_ptr<Delegate> rasteriser)
    : _width(width), _height(height), _rasteriser(std::move(rasteriser)) {}

// Releases the rasteriser before the callback. Left to themselves the members would go in the
// opposite order, the reverse of their declaration.
CanvasRenderingContext2D::~CanvasRenderingContext2D() {
    _rasteriser.reset();
    _bufferUpdatedCallback = nullptr;
}

// Has an effect only after a size change or on first use. The flag is cleared even without a
// rasteriser.
void CanvasRenderingContext2D::recreateBufferIfNeeded() {
    if (!_bufferDirty) return;
    _bufferDirty = false;
    if (_rasteriser) _rasteriser->recreateBuffer(_width, _height);
}

// Adds nothing to the path; its one effect is to carry out a pending re-creation.
void CanvasRenderingContext2D::rect(float /*x*/, float /*y*/, float /*width*/, float /*height*/) {
    recreateBufferIfNeeded();
}

void CanvasRenderingContext2D::clearRect(float x, float y, float width, float height) {
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->clearRect(x, y, width, height);
}

void CanvasRenderingContext2D::fillRect(float x, float y, float width, float height) {
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->fillRect(x, y, width, height);
}

void CanvasRenderingContext2D::fillText(const std::string &text, float x, float y, float maxWidth) {
    // Leaves before the buffer check, so empty text does not trigger a pending re-creation.
    if (text.empty()) return;
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->fillText(text, x, y, maxWidth);
}

void CanvasRenderingContext2D::strokeText(const std::string &text, float x, float y, float maxWidth) {
    if (text.empty()) return;
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->strokeText(text, x, y, maxWidth);
}

// Needs no buffer, so a pending size change stays pending. Without a rasteriser the result is a
// default Size.
Size CanvasRenderingContext2D::measureText(const std::string &text) {
    return _rasteriser ? _rasteriser->measureText(text) : Size{};
}

// Gives null whatever the arguments, so callers must test the result before adding colour stops.
ICanvasGradient *CanvasRenderingContext2D::createLinearGradient(float /*x0*/, float /*y0*/, float /*x1*/,
                                                                float /*y1*/) {
    return nullptr;
}

void CanvasRenderingContext2D::save() {
    if (_rasteriser) _rasteriser->save();
}

// Brings the buffer up to date before the path starts; moveTo, lineTo and closePath do not check
// it themselves.
void CanvasRenderingContext2D::beginPath() {
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->beginPath();
}

void CanvasRenderingContext2D::closePath() {
    if (_rasteriser) _rasteriser->closePath();
}

void CanvasRenderingContext2D::moveTo(float x, float y) {
    if (_rasteriser) _rasteriser->moveTo(x, y);
}

void CanvasRenderingContext2D::lineTo(float x, float y) {
    if (_rasteriser) _rasteriser->lineTo(x, y);
}

void CanvasRenderingContext2D::fill() {}

void CanvasRenderingContext2D::stroke() {
    recreateBufferIfNeeded();
    if (_rasteriser) _rasteriser->stroke();
}

void CanvasRenderingContext2D::restore() {
    if (_rasteriser) _rasteriser->restore();
}

// Replaces the earlier callback; an empty function turns the reports of fetchData off.
void CanvasRenderingContext2D::setCanvasBufferUpdatedCallback(const CanvasBufferUpdatedCallback &callback) {
    _bufferUpdatedCallback = callback;
}

// A false result means the width changed and the buffer awaits re-creation. The old buffer remains
// until an operation calls recreateBufferIfNeeded.
bool CanvasRenderingContext2D::setWidth(float width) {
    if (math::approxEqual(width, _width, math::EPSILON)) return true;
    _width = width;
    _bufferDirty = true;
    return false;
}

bool CanvasRenderingContext2D::setHeight(float height) {
    if (math::approxEqual(height, _height, math::EPSILON)) return true;
    _height = height;
    _bufferDirty = true;
    return false;
}

void CanvasRenderingContext2D::setLineWidth(float lineWidth) {
    _lineWidth = lineWidth;
    if (_rasteriser) _rasteriser->setLineWidth(lineWidth);
}

void CanvasRenderingContext2D::setLineJoin(const std::string &lineJoin) {
    if (_rasteriser) _rasteriser->setLineJoin(lineJoin);
}

void CanvasRenderingContext2D::setLineCap(const std::string & /*lineCap*/) {}

// A pending re-creation is done even if the font is unchanged. The comparison is on the raw text,
// so a different spelling of the same font is parsed and sent again. The last two flags, oblique
// and small caps, are always off.
void CanvasRenderingContext2D::setFont(const std::string &font) {
    recreateBufferIfNeeded();
    if (font == _font) return;
    _font = font;
    const CanvasFont parsed = parseCanvasFont(font);
    if (_rasteriser) _rasteriser->updateFont(parsed.family, parsed.size, parsed.bold, parsed.italic, false, false);
}

namespace {

// The keywords the text settings take; any other word leaves the setting as it is.
constexpr std::pair<const char *, CanvasTextAlign> kTextAligns[] = {
    {"left", CanvasTextAlign::LEFT},
    {"center", CanvasTextAlign::CENTER},
    {"middle", CanvasTextAlign::CENTER},
    {"right", CanvasTextAlign::RIGHT},
};
constexpr std::pair<const char *, CanvasTextBaseline> kTextBaselines[] = {
    {"top", CanvasTextBaseline::TOP},
    {"middle", CanvasTextBaseline::MIDDLE},
    {"bottom", CanvasTextBaseline::BOTTOM},
    {"alphabetic", CanvasTextBaseline::ALPHABETIC},
};

// Compares exactly, case included, and gives no value for an unknown word, which lets the callers
// leave the rasteriser's setting alone.
template <typename E, size_t N>
std::optional<E> keywordValue(const std::string &word, const std::pair<const char *, E> (&table)[N]) {
    for (const auto &[keyword, value] : table) {
        if (word == keyword) return value;
    }
    return std::nullopt;
}

} // namespace

// "start" and "end" are not in the table, so they change nothing; "middle" acts as "center".
void CanvasRenderingContext2D::setTextAlign(const std::string &textAlign) {
    const std::optional<CanvasTextAlign> align = keywordValue(textAlign, kTextAligns);
    if (align && _rasteriser) _rasteriser->setTextAlign(*align);
}

void CanvasRenderingContext2D::setTextBaseline(const std::string &textBaseline) {
    const std::optional<CanvasTextBaseline> baseline = keywordValue(textBaseline, kTextBaselines);
    if (baseline && _rasteriser) _rasteriser->setTextBaseline(*baseline);
}

namespace {

// The alpha as a byte, truncated toward zero: 0.5 gives 127.
uint8_t alphaByte(float alpha) { return static_cast<uint8_t>(alpha * 255.F); }

} // namespace

// "rgba(255, 0, 0, 0.5)" reaches the rasteriser as 255, 0, 0, 127. The colour channels are not
// multiplied by the alpha.
void CanvasRenderingContext2D::setFillStyle(const std::string &fillStyle) {
    const CSSColor c = parseCssColor(fillStyle);
    if (_rasteriser) _rasteriser->setFillStyle(c.r, c.g, c.b, alphaByte(c.a));
}

void CanvasRenderingContext2D::setStrokeStyle(const std::string &strokeStyle) {
    const CSSColor c = parseCssColor(strokeStyle);
    if (_rasteriser) _rasteriser->setStrokeStyle(c.r, c.g, c.b, alphaByte(c.a));
}

void CanvasRenderingContext2D::setGlobalCompositeOperation(const std::string & /*globalCompositeOperation*/) {}

void CanvasRenderingContext2D::setShadowBlur(float blur) {
    if (_rasteriser) _rasteriser->setShadowBlur(blur);
}

void CanvasRenderingContext2D::setShadowColor(const std::string &shadowColor) {
    const CSSColor c = parseCssColor(shadowColor);
    if (_rasteriser) _rasteriser->setShadowColor(c.r, c.g, c.b, alphaByte(c.a));
}

void CanvasRenderingContext2D::setShadowOffsetX(float offsetX) {
    if (_rasteriser) _rasteriser->setShadowOffsetX(offsetX);
}

void CanvasRenderingContext2D::setShadowOffsetY(float offsetY) {
    if (_rasteriser) _rasteriser->setShadowOffsetY(offsetY);
}

// Ignores the image and its placement; only a pending re-creation is carried out.
void CanvasRenderingContext2D::fillImageData(const Data & /*imageData*/, float /*imageWidth*/, float /*imageHeight*/,
                                             float /*offsetX*/, float /*offsetY*/) {
    recreateBufferIfNeeded();
}

// The transform operations keep no matrix, so coordinates reach the rasteriser just as the caller
// gave them.
void CanvasRenderingContext2D::translate(float /*x*/, float /*y*/) {}
void CanvasRenderingContext2D::scale(float /*x*/, float /*y*/) {}
void CanvasRenderingContext2D::rotate(float /*angle*/) {}
void CanvasRenderingContext2D::transform(float /*a*/, float /*b*/, float /*c*/, float /*d*/, float /*e*/,
                                         float /*f*/) {}
void CanvasRenderingContext2D::setTransform(float /*a*/, float /*b*/, float /*c*/, float /*d*/, float /*e*/,
                                            float /*f*/) {}

// The order matters: the buffer must have the current size before its pixels are refreshed, and
// the refresh must precede the callback for it to see the latest drawing. Without a rasteriser the
// callback is not called.
void CanvasRenderingContext2D::fetchData() {
    recreateBufferIfNeeded();
    if (!_rasteriser) return;
    _rasteriser->refreshPixelData();
    if (_bufferUpdatedCallback) _bufferUpdatedCallback(_rasteriser->pixelData());
}

} // namespace qz
