#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CanvasRenderingContext2D.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace qz {

// The canvas rasteriser on FreeType and fontconfig. Text and paths are drawn white on black into an 8-bit
// coverage mask of the canvas size, then composited with the fill or stroke colour into the RGBA image data.
// Faces come from the families the game registered (drawn from their file) or else from fontconfig's best match
// for the family, weight and slant; metrics are FreeType's at a pixel size equal to the font size.
class CanvasRenderingContext2DDelegate final : public ICanvasRenderingContext2D::Delegate {
public:
    // The largest buffer: each side and the pixel count (256 MiB of image data).
    static constexpr int32_t kMaxSide = 16384;
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;
    // Font sizes are drawn at most this many pixels high.
    static constexpr int32_t kMaxFontPixels = 4096;
    // The font used until a font is set, and when a font cannot be made.
    static constexpr int32_t kStockFontPixels = 11;

    struct FontMetrics {
        int32_t ascent{0};
        int32_t descent{0};
        int32_t internalLeading{0};
    };

    // Null when FreeType cannot start.
    static std::unique_ptr<CanvasRenderingContext2DDelegate> create();
    ~CanvasRenderingContext2DDelegate() override;
    CanvasRenderingContext2DDelegate(const CanvasRenderingContext2DDelegate &) = delete;
    CanvasRenderingContext2DDelegate &operator=(const CanvasRenderingContext2DDelegate &) = delete;

    void recreateBuffer(float width, float height) override;
    void beginPath() override;
    void closePath() override {}
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void stroke() override;
    void save() override;
    void restore() override;
    void clearRect(float x, float y, float width, float height) override;
    void setLineJoin(const std::string & /*lineJoin*/) override {}
    void fillRect(float x, float y, float width, float height) override;
    void fillText(const std::string &text, float x, float y, float maxWidth) override;
    void strokeText(const std::string &text, float x, float y, float maxWidth) override;
    Size measureText(const std::string &text) override;
    void updateFont(const std::string &fontName, float fontSize, bool bold, bool italic, bool oblique,
                    bool smallCaps) override;
    void setTextAlign(CanvasTextAlign align) override { _textAlign = align; }
    void setTextBaseline(CanvasTextBaseline baseline) override { _textBaseline = baseline; }
    void setFillStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void setStrokeStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void setLineWidth(float lineWidth) override { _lineWidth = lineWidth; }
    void setShadowBlur(float /*blur*/) override {}
    void setShadowColor(uint8_t /*r*/, uint8_t /*g*/, uint8_t /*b*/, uint8_t /*a*/) override {}
    void setShadowOffsetX(float /*offsetX*/) override {}
    void setShadowOffsetY(float /*offsetY*/) override {}
    const Data &pixelData() override { return _imageData; }
    void refreshPixelData() override {}

    // What the current font is: its name (a registered family's file stem, or the name asked for), the file of a
    // registered family (empty otherwise), and its metrics.
    const std::string &fontName() const { return _fontName; }
    const std::string &fontFilePath() const { return _fontFilePath; }
    FontMetrics fontMetrics() const { return _metrics; }
    // The family and style names inside the face file in use; empty without a face.
    std::string faceFamilyName() const;
    std::string faceStyleName() const;
    int32_t bufferWidth() const { return _bufferWidth; }
    int32_t bufferHeight() const { return _bufferHeight; }
    // The coverage mask of the last text or path, one byte per pixel, rows top-down.
    const std::vector<uint8_t> &coverage() const { return _mask; }

private:
    struct Colour {
        float r{0.F};
        float g{0.F};
        float b{0.F};
        float a{1.F};
    };
    // A half-open pixel rectangle.
    struct Box {
        int32_t x0{0};
        int32_t y0{0};
        int32_t x1{0};
        int32_t y1{0};
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        void add(const Box &other);
    };
    struct Glyph {
        int32_t advance{0};
        int32_t left{0};
        int32_t top{0};
        int32_t width{0};
        int32_t rows{0};
        std::vector<uint8_t> bitmap;
    };
    struct PathState {
        int32_t penWidth{0};
        bool penSelected{false};
        int32_t x{0};
        int32_t y{0};
    };

    explicit CanvasRenderingContext2DDelegate(FT_LibraryRec_ *library);

    bool hasBuffer() const { return _bufferWidth >= 1 && _bufferHeight >= 1; }
    void selectStockFont();
    void releaseFont();
    bool openFace(const std::string &path, int32_t index, int32_t pixels, bool bold, bool italic);
    const Glyph *glyph(char32_t codePoint);
    // Where the text's box starts for the current alignment and baseline.
    void textPoint(const std::string &text, float x, float y, int32_t &left, int32_t &top);
    void clearMask();
    void drawText(const std::string &text, int32_t left, int32_t top);
    // A clear mask holding the text where the alignment and baseline put it.
    void maskText(const std::string &text, float x, float y);
    void drawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void compositeFill();
    void compositeStroke();

    FT_LibraryRec_ *_library{nullptr};
    FT_FaceRec_ *_face{nullptr};
    bool _syntheticBold{false};
    bool _syntheticItalic{false};
    std::unordered_map<char32_t, Glyph> _glyphs;

    std::vector<uint8_t> _mask;
    Box _ink;
    Data _imageData;
    std::vector<float> _widening;
    std::vector<float> _wideningKernel;
    std::vector<float> _wideningRow;
    std::vector<float> _wideningRowOut;
    std::vector<uint8_t> _wideningRowsInked;

    FontMetrics _metrics;
    std::string _fontFilePath;
    PathState _path;
    std::optional<PathState> _savedPath;
    float _lineWidth{0.F};
    float _width{0.F};
    float _height{0.F};
    int32_t _bufferWidth{0};
    int32_t _bufferHeight{0};
    std::string _fontName;
    int32_t _fontSize{0};
    CanvasTextAlign _textAlign{CanvasTextAlign::CENTER};
    CanvasTextBaseline _textBaseline{CanvasTextBaseline::TOP};
    Colour _fillColour;
    Colour _strokeColour;
};

} // namespace qz
