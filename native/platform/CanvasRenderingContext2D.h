#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Data.h"
#include "math/Geometry.h"
#include "platform/interfaces/OSInterface.h"

namespace qz {

class ICanvasGradient {
public:
    virtual ~ICanvasGradient() = default;
    virtual void addColorStop(float offset, const std::string &color) = 0;
};

// Gradients are accepted and ignored: the canvas fills with plain colours only.
class CanvasGradient : public ICanvasGradient {
public:
    void addColorStop(float offset, const std::string &color) override;
};

// Codes the rasteriser gets for the text alignment and baseline names.
enum class CanvasTextAlign : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class CanvasTextBaseline : int32_t { TOP = 0, MIDDLE = 1, BOTTOM = 2, ALPHABETIC = 3 };

// What the canvas takes from a CSS font shorthand: a size in whole pixels followed by a family, and the bold
// and italic words anywhere. "Arial" at 30 pixels when no "<n>px <family>" is found.
struct CanvasFont {
    std::string family{"Arial"};
    float size{30.F};
    bool bold{false};
    bool italic{false};
};
CanvasFont parseCanvasFont(const std::string &shorthand);

// The scripts' 2D canvas: style state kept as the scripts set it, drawing forwarded to a rasteriser that owns the
// pixels. Several operations of the web interface do nothing here (paths are stroked only, no transforms).
class ICanvasRenderingContext2D : public OSInterface {
public:
    using CanvasBufferUpdatedCallback = std::function<void(const Data &)>;

    // The drawing back end: text and simple paths into an RGBA buffer (straight alpha, rows top-down).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void recreateBuffer(float width, float height) = 0;
        virtual void beginPath() = 0;
        virtual void closePath() = 0;
        virtual void moveTo(float x, float y) = 0;
        virtual void lineTo(float x, float y) = 0;
        virtual void stroke() = 0;
        virtual void save() = 0;
        virtual void restore() = 0;
        virtual void clearRect(float x, float y, float width, float height) = 0;
        virtual void setLineJoin(const std::string &lineJoin) = 0;
        virtual void fillRect(float x, float y, float width, float height) = 0;
        virtual void fillText(const std::string &text, float x, float y, float maxWidth) = 0;
        virtual void strokeText(const std::string &text, float x, float y, float maxWidth) = 0;
        virtual Size measureText(const std::string &text) = 0;
        virtual void updateFont(const std::string &fontName, float fontSize, bool bold, bool italic, bool oblique,
                                bool smallCaps) = 0;
        virtual void setTextAlign(CanvasTextAlign align) = 0;
        virtual void setTextBaseline(CanvasTextBaseline baseline) = 0;
        virtual void setFillStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
        virtual void setStrokeStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
        virtual void setLineWidth(float lineWidth) = 0;
        virtual void setShadowBlur(float blur) = 0;
        virtual void setShadowColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
        virtual void setShadowOffsetX(float offsetX) = 0;
        virtual void setShadowOffsetY(float offsetY) = 0;
        virtual const Data &pixelData() = 0;
        virtual void refreshPixelData() = 0;
    };

    virtual void rect(float x, float y, float width, float height) = 0;
    virtual void clearRect(float x, float y, float width, float height) = 0;
    virtual void fillRect(float x, float y, float width, float height) = 0;
    virtual void fillText(const std::string &text, float x, float y, float maxWidth) = 0;
    virtual void strokeText(const std::string &text, float x, float y, float maxWidth) = 0;
    virtual Size measureText(const std::string &text) = 0;
    virtual ICanvasGradient *createLinearGradient(float x0, float y0, float x1, float y1) = 0;
    virtual void save() = 0;
    virtual void beginPath() = 0;
    virtual void closePath() = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void fill() = 0;
    virtual void stroke() = 0;
    virtual void restore() = 0;
    virtual void setCanvasBufferUpdatedCallback(const CanvasBufferUpdatedCallback &callback) = 0;
    // True when the value equals the current one within the relative tolerance 1e-6 (nothing changes).
    virtual bool setWidth(float width) = 0;
    virtual bool setHeight(float height) = 0;
    virtual void setLineWidth(float lineWidth) = 0;
    virtual void setLineJoin(const std::string &lineJoin) = 0;
    virtual void setLineCap(const std::string &lineCap) = 0;
    virtual void setFont(const std::string &font) = 0;
    virtual void setTextAlign(const std::string &textAlign) = 0;
    virtual void setTextBaseline(const std::string &textBaseline) = 0;
    virtual void setFillStyle(const std::string &fillStyle) = 0;
    virtual void setStrokeStyle(const std::string &strokeStyle) = 0;
    virtual void setGlobalCompositeOperation(const std::string &globalCompositeOperation) = 0;
    virtual void setShadowBlur(float blur) = 0;
    virtual void setShadowColor(const std::string &shadowColor) = 0;
    virtual void setShadowOffsetX(float offsetX) = 0;
    virtual void setShadowOffsetY(float offsetY) = 0;
    virtual void fillImageData(const Data &imageData, float imageWidth, float imageHeight, float offsetX,
                               float offsetY) = 0;
    virtual void translate(float x, float y) = 0;
    virtual void scale(float x, float y) = 0;
    virtual void rotate(float angle) = 0;
    virtual void transform(float a, float b, float c, float d, float e, float f) = 0;
    virtual void setTransform(float a, float b, float c, float d, float e, float f) = 0;
    virtual void fetchData() = 0;
    virtual void recreateBufferIfNeeded() = 0;
};

// The platform's rasteriser; null when it cannot start (the canvas then draws nothing).
std::unique_ptr<ICanvasRenderingContext2D::Delegate> createCanvasRasteriser();

class CanvasRenderingContext2D : public ICanvasRenderingContext2D {
public:
    CanvasRenderingContext2D(float width, float height);
    // With a rasteriser of the caller's; a null one makes every drawing operation do nothing.
    CanvasRenderingContext2D(float width, float height, std::unique_ptr<Delegate> rasteriser);
    ~CanvasRenderingContext2D() override;
    CanvasRenderingContext2D(const CanvasRenderingContext2D &) = delete;
    CanvasRenderingContext2D &operator=(const CanvasRenderingContext2D &) = delete;

    void rect(float x, float y, float width, float height) override;
    void clearRect(float x, float y, float width, float height) override;
    void fillRect(float x, float y, float width, float height) override;
    void fillText(const std::string &text, float x, float y, float maxWidth) override;
    void strokeText(const std::string &text, float x, float y, float maxWidth) override;
    Size measureText(const std::string &text) override;
    ICanvasGradient *createLinearGradient(float x0, float y0, float x1, float y1) override;
    void save() override;
    void beginPath() override;
    void closePath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void fill() override;
    void stroke() override;
    void restore() override;
    void setCanvasBufferUpdatedCallback(const CanvasBufferUpdatedCallback &callback) override;
    bool setWidth(float width) override;
    bool setHeight(float height) override;
    void setLineWidth(float lineWidth) override;
    void setLineJoin(const std::string &lineJoin) override;
    void setLineCap(const std::string &lineCap) override;
    void setFont(const std::string &font) override;
    void setTextAlign(const std::string &textAlign) override;
    void setTextBaseline(const std::string &textBaseline) override;
    void setFillStyle(const std::string &fillStyle) override;
    void setStrokeStyle(const std::string &strokeStyle) override;
    void setGlobalCompositeOperation(const std::string &globalCompositeOperation) override;
    void setShadowBlur(float blur) override;
    void setShadowColor(const std::string &shadowColor) override;
    void setShadowOffsetX(float offsetX) override;
    void setShadowOffsetY(float offsetY) override;
    void fillImageData(const Data &imageData, float imageWidth, float imageHeight, float offsetX,
                       float offsetY) override;
    void translate(float x, float y) override;
    void scale(float x, float y) override;
    void rotate(float angle) override;
    void transform(float a, float b, float c, float d, float e, float f) override;
    void setTransform(float a, float b, float c, float d, float e, float f) override;
    void fetchData() override;
    void recreateBufferIfNeeded() override;

    Delegate *rasteriser() const { return _rasteriser.get(); }

    // Script-visible state, read and written directly by the bindings' underscore properties (writing them
    // bypasses the operations: the rasteriser is not told and the buffer is not marked for re-creation).
    float _width{0.F};
    float _height{0.F};
    float _lineWidth{1.F};
    std::string _lineJoin{"miter"};
    std::string _lineCap{"butt"};
    std::string _font{"10px sans-serif"};
    std::string _textAlign{"start"};
    std::string _textBaseline{"alphabetic"};
    std::string _fillStyle{"#000"};
    std::string _strokeStyle{"#000"};
    std::string _globalCompositeOperation{"source-over"};

private:
    std::unique_ptr<Delegate> _rasteriser;
    CanvasBufferUpdatedCallback _bufferUpdatedCallback;
    bool _bufferDirty{true};
};

} // namespace qz
