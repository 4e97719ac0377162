// The canvas context over a recording rasteriser: what reaches the rasteriser, in which order, for the style
// texts the scripts set; and the font shorthand reader against the pattern it stands for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "platform/CanvasRenderingContext2D.h"

namespace {

using qz::CanvasRenderingContext2D;

// Records every call as one line of text.
class RecordingRasteriser final : public qz::ICanvasRenderingContext2D::Delegate {
public:
    // The log is borrowed, not owned, and has to outlive the rasteriser.
    explicit RecordingRasteriser(std::vector<std::string> *log) : _log(log) {}

    // Besides logging, it fills the pixel data with the two bytes "px", which the callback test
    // later recognises in what the context delivers.
    void recreateBuffer(float w, float h) override {
        add("recreateBuffer " + num(w) + " " + num(h));
        _pixels.copy(reinterpret_cast<const unsigned char *>("px"), 2);
    }
    void beginPath() override { add("beginPath"); }
    void closePath() override { add("closePath"); }
    void moveTo(float x, float y) override { add("moveTo " + num(x) + " " + num(y)); }
    void lineTo(float x, float y) override { add("lineTo " + num(x) + " " + num(y)); }
    void stroke() override { add("stroke"); }
    void save() override { add("save"); }
    void restore() override { add("restore"); }
    void clearRect(float x, float y, float w, float h) override { add("clearRect " + rect(x, y, w, h)); }
    void setLineJoin(const std::string &j) override { add("setLineJoin " + j); }
    void fillRect(float x, float y, float w, float h) override { add("fillRect " + rect(x, y, w, h)); }
    void fillText(const std::string &t, float x, float y, float m) override {
        add("fillText " + t + " " + num(x) + " " + num(y) + " " + num(m));
    }
    void strokeText(const std::string &t, float x, float y, float m) override {
        add("strokeText " + t + " " + num(x) + " " + num(y) + " " + num(m));
    }
    // A made-up but predictable size: 7 for each byte of the text and a fixed height of 12, so
    // "abc" measures 21 by 12.
    qz::Size measureText(const std::string &t) override {
        add("measureText " + t);
        return qz::Size{static_cast<float>(t.size()) * 7.F, 12.F};
    }
    // The four flags are written as digits in the order bold, italic, oblique, small caps; bold
    // italic reads "1100". The brackets around the name make leading or trailing spaces in it
    // visible.
    void updateFont(const std::string &name, float size, bool bold, bool italic, bool oblique,
                    bool smallCaps) override {
        add("updateFont [" + name + "] " + num(size) + " " + flag(bold) + flag(italic) + flag(oblique) +
            flag(smallCaps));
    }
    // Logged as the number behind the enumerator, so the expectations also fix the numeric values
    // of the enum.
    void setTextAlign(qz::CanvasTextAlign a) override { add("setTextAlign " + std::to_string(static_cast<int>(a))); }
    void setTextBaseline(qz::CanvasTextBaseline b) override {
        add("setTextBaseline " + std::to_string(static_cast<int>(b)));
    }
    void setFillStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { add("setFillStyle " + rgba(r, g, b, a)); }
    void setStrokeStyle(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        add("setStrokeStyle " + rgba(r, g, b, a));
    }
    void setLineWidth(float w) override { add("setLineWidth " + num(w)); }
    void setShadowBlur(float b) override { add("setShadowBlur " + num(b)); }
    void setShadowColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
        add("setShadowColor " + rgba(r, g, b, a));
    }
    void setShadowOffsetX(float x) override { add("setShadowOffsetX " + num(x)); }
    void setShadowOffsetY(float y) override { add("setShadowOffsetY " + num(y)); }
    // Logged although it only reads, so a test can tell whether the context asked for the pixels
    // at all.
    const qz::Data &pixelData() override {
        add("pixelData");
        return _pixels;
    }
    void refreshPixelData() override { add("refreshPixelData"); }

private:
    // %g writes 300 as "300" rather than "300.000000", which keeps the expected lines short. It
    // keeps six significant digits, so smaller differences do not show in the log.
    static std::string num(float v) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
        return buffer;
    }
    static std::string rect(float x, float y, float w, float h) {
        return num(x) + " " + num(y) + " " + num(w) + " " + num(h);
    }
    // Takes int rather than uint8_t, so the bytes are widened on the way in and printed as
    // numbers.
    static std::string rgba(int r, int g, int b, int a) {
        return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " " + std::to_string(a);
    }
    static std::string flag(bool b) { return b ? "1" : "0"; }
    void add(const std::string &line) { _log->push_back(line); }

    std::vector<std::string> *_log;
    qz::Data _pixels;
};

// A 300 by 150 context over a recording rasteriser. The context owns the rasteriser, so a test
// sees the rasteriser's work through the shared list of lines.
class CanvasContext : public ::testing::Test {
protected:
    CanvasContext() : context(300.F, 150.F, std::make_unique<RecordingRasteriser>(&calls)) {}
    // Hands over the lines so far and leaves the list empty, so each check sees just the calls
    // made since the previous take().
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    // Declared before the context, which makes it the last of the two to be destroyed; the
    // rasteriser inside the context holds a pointer to it.
    std::vector<std::string> calls;
    CanvasRenderingContext2D context;
};

using Lines = std::vector<std::string>;

// Construction alone must not reach the rasteriser. The buffer is made by the first drawing call,
// ahead of that call, and the second drawing call does not make it again.
TEST_F(CanvasContext, StartsWithTheDocumentedStateAndMakesTheBufferOnTheFirstDrawingCall) {
    EXPECT_EQ(context._width, 300.F);
    EXPECT_EQ(context._height, 150.F);
    EXPECT_EQ(context._lineWidth, 1.F);
    EXPECT_EQ(context._lineJoin, "miter");
    EXPECT_EQ(context._lineCap, "butt");
    EXPECT_EQ(context._font, "10px sans-serif");
    EXPECT_EQ(context._textAlign, "start");
    EXPECT_EQ(context._textBaseline, "alphabetic");
    EXPECT_EQ(context._fillStyle, "#000");
    EXPECT_EQ(context._strokeStyle, "#000");
    EXPECT_EQ(context._globalCompositeOperation, "source-over");
    EXPECT_TRUE(calls.empty());

    context.fillRect(1, 2, 3, 4);
    context.clearRect(0, 0, 5, 5);
    EXPECT_EQ(take(), (Lines{"recreateBuffer 300 150", "fillRect 1 2 3 4", "clearRect 0 0 5 5"}));
}

TEST_F(CanvasContext, SizeChangesOutsideTheToleranceMarkTheBufferOnce) {
    context.rect(0, 0, 1, 1);
    // The lines up to here are thrown away, so the list checked below starts with the size
    // changes.
    take();
    // The setters return false when the size changed and true when it already was that size within
    // the tolerance. So 400.0001 returns true and leaves the width at 400, while 400.01 further
    // down counts as a change.
    EXPECT_FALSE(context.setWidth(400.F));
    EXPECT_TRUE(context.setWidth(400.F));
    EXPECT_TRUE(context.setWidth(400.0001F));
    EXPECT_EQ(context._width, 400.F);
    EXPECT_FALSE(context.setHeight(20.F));
    // The new width and the new height are picked up together by one recreateBuffer. The second
    // fetch finds nothing changed and just refreshes. Without a callback the pixels are not asked
    // for.
    context.fetchData();
    context.fetchData();
    EXPECT_EQ(take(), (Lines{"recreateBuffer 400 20", "refreshPixelData", "refreshPixelData"}));
    EXPECT_FALSE(context.setWidth(400.01F));
}

TEST_F(CanvasContext, FetchDataAfterSetWidthDeliversThePixelsOfTheNewBufferToTheCallback) {
    std::vector<std::string> delivered;
    // The callback writes its own line into the same list, which shows its place after pixelData.
    // The bytes are copied with their length, since they carry no terminating zero.
    context.setCanvasBufferUpdatedCallback([&](const qz::Data &data) {
        delivered.emplace_back(reinterpret_cast<const char *>(data.getBytes()), data.getSize());
        calls.push_back("callback");
    });
    context.fetchData();
    context.setWidth(64.F);
    context.fetchData();
    EXPECT_EQ(take(), (Lines{"recreateBuffer 300 150", "refreshPixelData", "pixelData", "callback",
                             "recreateBuffer 64 150", "refreshPixelData", "pixelData", "callback"}));
    EXPECT_EQ(delivered, (Lines{"px", "px"}));

    // With the callback removed, fetchData still refreshes the image but no longer reads the
    // pixels.
    context.setCanvasBufferUpdatedCallback(nullptr);
    context.fetchData();
    EXPECT_EQ(take(), (Lines{"refreshPixelData"}));
}

TEST_F(CanvasContext, FontShorthandsReachTheRasteriserAsFamilySizeAndFlags) {
    // The size is the whole-number part, so 12.5px gives 12, and "1.5.3px" matches from the 5
    // onwards and gives 5. Without a lower-case px followed by whitespace the result is Arial at
    // 30. A family with a comma falls back to Arial but keeps its size. Quotes and trailing spaces
    // stay in the family, which ends at a line break. Bold and italic are found anywhere, even
    // after that break, while "oblique" sets no flag.
    const struct {
        const char *font;
        const char *call;
    } cases[] = {
        {"bold 12.5px Arial", "updateFont [Arial] 12 1000"},
        {"20px \"Open Sans\"", "updateFont [\"Open Sans\"] 20 0000"},
        {"italic 14px serif, monospace", "updateFont [Arial] 14 0100"},
        {"Bold", "updateFont [Arial] 30 1000"},
        {"Italic bold 9px  my-font 2 ", "updateFont [my-font 2 ] 9 1100"},
        {"12px", "updateFont [Arial] 30 0000"},
        {"x 07px Mono\nbold", "updateFont [Mono] 7 1000"},
        {"1.5.3px Arial", "updateFont [Arial] 5 0000"},
        {"oblique 16px Arial", "updateFont [Arial] 16 0000"},
        {"16PX Arial", "updateFont [Arial] 30 0000"},
    };
    for (const auto &c : cases) {
        context.setFont(c.font);
        EXPECT_EQ(context._font, c.font);
        const Lines got = take();
        // The first setFont also makes the buffer, so the font call is looked for at the end of
        // the list; back() needs that list not to be empty.
        ASSERT_FALSE(got.empty()) << c.font;
        EXPECT_EQ(got.back(), c.call) << c.font;
    }
}

TEST_F(CanvasContext, TheSameFontTwiceAndTheInitialFontDoNotCallTheRasteriser) {
    // Setting the initial font again still makes the buffer, yet sends no updateFont. A repeat of
    // the current font sends nothing at all.
    context.setFont("10px sans-serif");
    EXPECT_EQ(take(), (Lines{"recreateBuffer 300 150"}));
    context.setFont("18px Arial");
    context.setFont("18px Arial");
    EXPECT_EQ(take(), (Lines{"updateFont [Arial] 18 0000"}));
}

// "center" and "middle" both arrive as alignment 1. Names that are unknown, empty or in another
// case are ignored rather than mapped to a default. Setting these does not make the buffer, and
// the context's own text fields keep their initial values.
TEST_F(CanvasContext, AlignmentAndBaselineNamesAreExact) {
    for (const char *name : {"left", "center", "middle", "right", "start", "end", "", "Left", "top"}) {
        context.setTextAlign(name);
    }
    for (const char *name : {"top", "middle", "bottom", "alphabetic", "hanging", "ideographic", "", "Top"}) {
        context.setTextBaseline(name);
    }
    EXPECT_EQ(take(), (Lines{"setTextAlign 0", "setTextAlign 1", "setTextAlign 1", "setTextAlign 2",
                             "setTextBaseline 0", "setTextBaseline 1", "setTextBaseline 2", "setTextBaseline 3"}));
    EXPECT_EQ(context._textAlign, "start");
    EXPECT_EQ(context._textBaseline, "alphabetic");
}

// Alpha is scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.999 gives 254.7 and
// so 254. Text that is no colour sets opaque black instead of keeping the previous style.
TEST_F(CanvasContext, ColourStylesArriveAsBytesWithTheAlphaTruncated) {
    context.setFillStyle("rgba(255,0,0,0.5)");
    context.setFillStyle("no colour at all");
    context.setStrokeStyle("hsla(120,100%,50%,0.999)");
    context.setShadowColor("transparent");
    EXPECT_EQ(take(), (Lines{"setFillStyle 255 0 0 127", "setFillStyle 0 0 0 255", "setStrokeStyle 0 255 0 254",
                             "setShadowColor 0 0 0 0"}));
    EXPECT_EQ(context._fillStyle, "#000");
}

TEST_F(CanvasContext, TextCallsForwardTheirArgumentsAndAnEmptyTextDoesNothingAtAll) {
    context.fillText("", 1, 2, 3);
    context.strokeText("", 1, 2, 3);
    // An empty text returns before the buffer is made, which is why recreateBuffer first shows up
    // with "hi".
    EXPECT_TRUE(take().empty());
    context.fillText("hi", 1, 2, -1);
    context.strokeText("yo", 3, 4, 50);
    EXPECT_EQ(context.measureText("abc"), (qz::Size{21.F, 12.F}));
    EXPECT_EQ(take(), (Lines{"recreateBuffer 300 150", "fillText hi 1 2 -1", "strokeText yo 3 4 50",
                             "measureText abc"}));
}

// The context passes on line width, join, path, save and shadow calls in order. The line cap, the
// composite operation, fill, the transforms and fillImageData leave no line in the log, and
// createLinearGradient returns null.
TEST_F(CanvasContext, PathAndStateCallsAndTheOperationsThatDoNothing) {
    context.setLineWidth(3.F);
    context.setLineJoin("round");
    context.setLineCap("square");
    context.setGlobalCompositeOperation("lighter");
    context.save();
    context.beginPath();
    context.moveTo(1, 2);
    context.lineTo(3, 4);
    context.closePath();
    context.fill();
    context.stroke();
    context.restore();
    context.translate(1, 2);
    context.scale(2, 2);
    context.rotate(1);
    context.transform(1, 0, 0, 1, 0, 0);
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.setShadowBlur(2);
    context.setShadowOffsetX(3);
    context.setShadowOffsetY(4);
    qz::Data image;
    context.fillImageData(image, 1, 1, 0, 0);
    EXPECT_EQ(context.createLinearGradient(0, 0, 1, 1), nullptr);
    // The place of recreateBuffer shows that the setters and save() do not make the buffer;
    // beginPath is the first call here that does.
    EXPECT_EQ(take(), (Lines{"setLineWidth 3", "setLineJoin round", "save", "recreateBuffer 300 150", "beginPath",
                             "moveTo 1 2", "lineTo 3 4", "closePath", "stroke", "restore", "setShadowBlur 2",
                             "setShadowOffsetX 3", "setShadowOffsetY 4"}));
    // The line width is remembered in the context, whereas the line join is forwarded without
    // being stored, so its field still reads "miter".
    EXPECT_EQ(context._lineWidth, 3.F);
    EXPECT_EQ(context._lineJoin, "miter");
    EXPECT_EQ(context._lineCap, "butt");
    EXPECT_EQ(context._globalCompositeOperation, "source-over");
}

// With a null rasteriser each call must return without using it. Text measures as an empty size,
// the callback is not called, and yet the font text is still stored.
TEST(CanvasContextWithoutRasteriser, EveryOperationDoesNothing) {
    CanvasRenderingContext2D context(10.F, 10.F, nullptr);
    int delivered = 0;
    context.setCanvasBufferUpdatedCallback([&](const qz::Data &) { ++delivered; });
    context.setFont("bold 20px Arial");
    context.setFillStyle("red");
    context.setTextAlign("left");
    context.fillRect(0, 0, 5, 5);
    context.fillText("text", 0, 0, -1);
    context.beginPath();
    context.lineTo(3, 3);
    context.stroke();
    context.fetchData();
    EXPECT_EQ(context.measureText("text"), qz::Size{});
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(context._font, "bold 20px Arial");
}

// The reader against the pattern it implements, on random texts made of the pieces that matter to it.
TEST(CanvasFontShorthand, AgreesWithThePatternOnRandomTexts) {
    // Group 2 is the whole-number part of the size and group 4 the rest of the line after px and
    // whitespace. The pattern is searched for, not anchored, so any text may come before it.
    const std::regex shorthand(R"(\s*((\d+)([\.]\d+)?)px\s+([^\r\n]*))");
    // Has to match the whole of group 4: word characters, whitespace and hyphens, either bare or
    // in a pair of double quotes. A comma or an "é" makes it fail.
    const std::regex family(R"(([\w\s-]+|"[\w\s-]+"$))");
    const std::vector<std::string> pieces{"1", "23", "0", ".", ".5", "px", "px ", "p", "x", " ", "\t", "\r",
                                          "\n", "\"", "-", "_", "a", "Bold", "é", ",", "Arial", "PX"};
    // A fixed seed, with the remainder operator instead of a standard distribution, gives the same
    // texts with every standard library, so a failure can be repeated.
    std::mt19937 random(12345);
    int sized = 0;
    int named = 0;
    for (int round = 0; round < 40000; ++round) {
        std::string text;
        // Between 0 and 9 pieces, so the empty text is tried too.
        const size_t length = random() % 10;
        for (size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        std::string expectedFamily = "Arial";
        float expectedSize = 30.F;
        std::smatch m;
        if (std::regex_search(text, m, shorthand)) {
            expectedSize = std::stof(m[2].str());
            const std::string group = m[4].str();
            // A family that does not match leaves "Arial" in place, but the size read above stays.
            if (std::regex_match(group, family)) expectedFamily = group;
            ++sized;
            // Adds one when a family other than the default came out; a text that names Arial
            // itself is not counted.
            named += expectedFamily != "Arial";
        }
        const qz::CanvasFont font = qz::parseCanvasFont(text);
        ASSERT_EQ(font.family, expectedFamily) << "[" << text << "]";
        ASSERT_EQ(font.size, expectedSize) << "[" << text << "]";
    }
    // The texts reach both outcomes often enough to compare them.
    EXPECT_GT(sized, 1000);
    EXPECT_GT(named, 300);
}

// Two runs of 200000 characters around a size. A matcher that recurses once per character, as some
// std::regex implementations do, can run out of stack on such input, so the reader must not work
// that way.
TEST(CanvasFontShorthand, LongTextsAreRead) {
    std::string text(200000, ' ');
    text += "12px ";
    text += std::string(200000, 'a');
    const qz::CanvasFont font = qz::parseCanvasFont(text);
    EXPECT_EQ(font.size, 12.F);
    EXPECT_EQ(font.family.size(), 200000U);
}

} // namespace
