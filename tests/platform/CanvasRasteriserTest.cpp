// The FreeType canvas rasteriser: buffer sizes and limits, rectangles, text placed where the alignment and
// baseline put its box, compositing by the fill and stroke rules, paths, fonts from registered files and from
// fontconfig, and pictures compared with reviewed fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/LogCapture.h"
#include "platform/FontFamilyMapping.h"
#include "platform/linux/CanvasRenderingContext2DDelegate-linux.h"
#include "platform/PngImage.h"

namespace {

namespace fs = std::filesystem;
using qz::CanvasRenderingContext2DDelegate;
using qz::CanvasTextAlign;
using qz::CanvasTextBaseline;

// The file copied for the registered family. The tests also expect fontconfig to settle on this
// same family for the names they ask for, so other installed fonts can change their results.
const char *const kSystemFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Half-open: x1 and y1 lie one past the last pixel, so the width is x1 - x0.
struct Box {
    int x0{0}, y0{0}, x1{0}, y1{0};
    bool operator==(const Box &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Box &b) {
    return out << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << ")";
}

// The bounding box of the non-zero coverage.
Box inkBox(const std::vector<uint8_t> &mask, int width, int height) {
    // Starts inside out, so the first covered pixel sets all four sides. A blank mask keeps
    // {width, height, 0, 0}, which tests can recognise by x0 being larger than x1.
    Box box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (mask[static_cast<size_t>(y) * width + x] == 0) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    }
    return box;
}

// Copies the pixels, so the returned image stays as it is while the canvas is drawn on further.
// Several tests rely on that to compare before and after.
qz::test::RgbaImage imageOf(CanvasRenderingContext2DDelegate &canvas) {
    const qz::Data &data = canvas.pixelData();
    return qz::test::RgbaImage{canvas.bufferWidth(), canvas.bufferHeight(),
                               std::vector<uint8_t>(data.getBytes(), data.getBytes() + data.getSize())};
}

// A family registered by file: the system's DejaVu Sans copied under a name of the test's own.
class CanvasRasteriser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/qz-canvas-XXXXXX";
        folder = mkdtemp(pattern);
        fontFile = (folder / "fonts" / "title.ttf").string();
        fs::create_directories(folder / "fonts");
        fs::copy_file(kSystemFace, fontFile);
        qz::registerFontFamily("Title", fontFile);
    }
    static void TearDownTestSuite() {
        // Passing an error code keeps remove_all from throwing when the folder cannot be removed.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Every test gets a canvas of its own, so styles, fonts and masks do not carry over from one
    // test to the next. A failed ASSERT here also keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kSystemFace)) << "fonts-dejavu-core is not installed";
        canvas = CanvasRenderingContext2DDelegate::create();
        ASSERT_NE(canvas, nullptr);
    }

    // Gives the canvas a buffer and the registered font at the given pixel size. Alignment and
    // baseline are left to the test.
    void make(int width, int height, int fontSize = 20) {
        canvas->recreateBuffer(static_cast<float>(width), static_cast<float>(height));
        canvas->updateFont("Title", static_cast<float>(fontSize), false, false, false, false);
    }
    // The box of what the latest text or path left in the coverage mask, not of everything in the
    // image.
    Box ink() const { return inkBox(canvas->coverage(), canvas->bufferWidth(), canvas->bufferHeight()); }

    static inline fs::path folder;
    static inline std::string fontFile;
    std::unique_ptr<CanvasRenderingContext2DDelegate> canvas;
};

TEST_F(CanvasRasteriser, RedRectangleSetsExactlyItsPixels) {
    canvas->recreateBuffer(100.F, 20.F);
    canvas->setFillStyle(255, 0, 0, 255);
    canvas->fillRect(0.F, 0.F, 10.F, 10.F);
    const qz::Data &data = canvas->pixelData();
    ASSERT_EQ(data.getSize(), 100U * 20U * 4U);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Rows run from the top with four bytes a pixel in the order r, g, b, a. Pixel (3, 2)
            // starts at (2 * 100 + 3) * 4 = 812.
            const unsigned char *p = data.getBytes() + (y * 100 + x) * 4;
            const bool inside = x < 10 && y < 10;
            const std::vector<int> expected = inside ? std::vector<int>{255, 0, 0, 255} : std::vector<int>{0, 0, 0, 0};
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), expected) << x << "," << y;
        }
    }
}

TEST_F(CanvasRasteriser, RectanglesReachingOutOfTheBufferAreCutToIt) {
    canvas->recreateBuffer(8.F, 4.F);
    canvas->setFillStyle(1, 2, 3, 4);
    canvas->fillRect(-100.F, -100.F, 1e9F, 1e9F);
    qz::test::RgbaImage all = imageOf(*canvas);
    // The four channels were given different values, so counting bytes equal to 4 counts the
    // pixels by their alpha: all 32 of them.
    EXPECT_EQ(std::count(all.pixels.begin(), all.pixels.end(), 4), 8 * 4);

    // Recreating the buffer wipes the image but keeps the fill style, so the alpha is still 4
    // below.
    canvas->recreateBuffer(8.F, 4.F);
    // The start 6.5 is cut to column 6 and the far side to the buffer, leaving columns 6 and 7 of
    // rows 2 and 3. The next one, from -3 with width 5, leaves columns 0 and 1 of row 0. The
    // remaining four draw nothing: one lies wholly outside, one has a negative width and two
    // contain a NaN.
    canvas->fillRect(6.5F, 2.F, 10.F, 10.F);
    canvas->fillRect(-3.F, 0.F, 5.F, 1.F);
    canvas->fillRect(-3.F, 3.F, 2.F, 1.F);
    canvas->fillRect(2.F, 1.F, -1.F, 1.F);
    canvas->fillRect(NAN, 1.F, 3.F, 1.F);
    canvas->fillRect(3.F, 1.F, 3.F, NAN);
    const qz::test::RgbaImage image = imageOf(*canvas);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool filled = (x >= 6 && y >= 2) || (y == 0 && x < 2);
            EXPECT_EQ(image.pixels[(y * 8 + x) * 4 + 3], filled ? 4 : 0) << x << "," << y;
        }
    }
}

TEST_F(CanvasRasteriser, SizesAreWholePixelsWithinALimitAndBelowOnePixelNothingIsDrawn) {
    // Fractions are cut, not rounded: 10.9 by 3.5 makes a 10 by 3 buffer.
    canvas->recreateBuffer(10.9F, 3.5F);
    EXPECT_EQ(canvas->bufferWidth(), 10);
    EXPECT_EQ(canvas->bufferHeight(), 3);
    EXPECT_EQ(canvas->pixelData().getSize(), 10U * 3U * 4U);

    canvas->setFillStyle(9, 9, 9, 9);
    canvas->recreateBuffer(0.5F, 3.F);
    canvas->fillRect(0.F, 0.F, 5.F, 5.F);
    // Below one pixel the old image is kept as it was and nothing draws into it.
    EXPECT_EQ(canvas->pixelData().getSize(), 10U * 3U * 4U);
    const qz::test::RgbaImage kept = imageOf(*canvas);
    EXPECT_TRUE(std::all_of(kept.pixels.begin(), kept.pixels.end(), [](uint8_t v) { return v == 0; }));

    // Each size breaks the limit in its own way: 16385 is one past the longest side, and 8193 x
    // 8192 = 67117056 has allowed sides but too many pixels. The infinite width must be caught as
    // well.
    for (const auto &[w, h] : {std::pair{100000.F, 100000.F}, std::pair{16385.F, 1.F}, std::pair{8193.F, 8192.F},
                               std::pair{INFINITY, 2.F}}) {
        const std::string out = qz::testing::captureStdout([&] { canvas->recreateBuffer(w, h); });
        const auto lines = qz::testing::parseLog(out);
        ASSERT_EQ(lines.size(), 1U) << out;
        EXPECT_EQ(lines[0].level, "ERROR");
        EXPECT_NE(lines[0].message.find("larger than the 16384 x 16384, 67108864-pixel limit"), std::string::npos)
            << lines[0].message;
        // A refused size drops the image altogether, unlike a size below one pixel, which keeps
        // it. The drawing calls that follow have to cope with having nothing to draw into.
        EXPECT_TRUE(canvas->pixelData().isNull());
        canvas->fillRect(0.F, 0.F, 5.F, 5.F);
        canvas->fillText("x", 1.F, 1.F, -1.F);
    }
    // Exactly the longest side is still accepted, and the canvas works again after the refusals.
    canvas->recreateBuffer(16384.F, 1.F);
    EXPECT_EQ(canvas->pixelData().getSize(), 16384U * 4U);
}

TEST_F(CanvasRasteriser, ClearRectStartsAZeroedBufferOfTheRectanglesSize) {
    canvas->recreateBuffer(100.F, 100.F);
    canvas->setFillStyle(255, 255, 255, 255);
    canvas->fillRect(0.F, 0.F, 100.F, 100.F);
    // The whole image is replaced by an empty 50 by 50 one; the rest of the 100 by 100 buffer is
    // gone rather than left white.
    canvas->clearRect(0.F, 0.F, 50.F, 50.F);
    const qz::test::RgbaImage image = imageOf(*canvas);
    EXPECT_EQ(image.width, 50);
    EXPECT_EQ(image.height, 50);
    ASSERT_EQ(image.pixels.size(), 50U * 50U * 4U);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(CanvasRasteriser, MetricsAreFreeTypesAtThePixelSize) {
    make(10, 10, 20);
    // DejaVu Sans: ascender 1901, descender -483 in 2048 units per em.
    EXPECT_EQ(canvas->fontMetrics().ascent, 19);
    EXPECT_EQ(canvas->fontMetrics().descent, 5);
    // At 20 pixels the ascender is 1901 * 20 / 2048 = 18.56 and the descender 4.72, taken up to 19
    // and 5. What their sum has beyond the font size is the leading: 19 + 5 - 20 = 4.
    EXPECT_EQ(canvas->fontMetrics().internalLeading, 4);
    EXPECT_EQ(canvas->measureText(""), (qz::Size{0.F, 0.F}));
    const qz::Size one = canvas->measureText("Hg");
    EXPECT_EQ(one.height, 24.F);
    EXPECT_GT(one.width, 20.F);
    EXPECT_LT(one.width, 32.F);
    // The width is that of the widest line and the height is 24 for each line.
    EXPECT_EQ(canvas->measureText("Hg\nHgHg"), (qz::Size{2 * one.width, 48.F}));
    // A "\r\n" pair is one line break and a lone "\r" is another, so this text has three lines: 3
    // * 24 = 72.
    EXPECT_EQ(canvas->measureText("Hg\r\nx\ry").height, 72.F);
}

// Every alignment and baseline moves the same picture by the offset that places its box.
TEST_F(CanvasRasteriser, AlignmentAndBaselinePutTheTextBoxWhereTheyPlaceIt) {
    make(200, 80);
    const std::string text = "Hgj";
    const qz::Size size = canvas->measureText(text);
    const auto metrics = canvas->fontMetrics();
    canvas->setTextAlign(CanvasTextAlign::LEFT);
    canvas->setTextBaseline(CanvasTextBaseline::TOP);
    canvas->fillText(text, 60.F, 30.F, -1.F);
    // At the top baseline the box starts one internal leading above the point.
    const Box reference = ink();
    // A copy is needed, because each fillText below puts a new mask in its place.
    const std::vector<uint8_t> referenceMask = canvas->coverage();
    // Without this, a text that drew nothing could pass as an empty box moved about.
    ASSERT_LT(reference.x0, reference.x1);
    EXPECT_GE(reference.x0, 60);
    EXPECT_LE(reference.x1, 60 + static_cast<int>(size.width) + 1);
    EXPECT_GE(reference.y0, 30 - metrics.internalLeading);
    EXPECT_LE(reference.y1, 30 - metrics.internalLeading + static_cast<int>(size.height));

    // How far the left edge of the box lies from the given x: nothing, half the width or the full
    // width.
    const struct {
        CanvasTextAlign align;
        double dx;
    } aligns[] = {{CanvasTextAlign::LEFT, 0.0},
                  {CanvasTextAlign::CENTER, -size.width / 2.0},
                  {CanvasTextAlign::RIGHT, -size.width}};
    const struct {
        CanvasTextBaseline baseline;
        double dy;
    } baselines[] = {{CanvasTextBaseline::TOP, -static_cast<double>(metrics.internalLeading)},
                     {CanvasTextBaseline::MIDDLE, -size.height / 2.0},
                     {CanvasTextBaseline::BOTTOM, -size.height},
                     {CanvasTextBaseline::ALPHABETIC, -static_cast<double>(metrics.ascent)}};
    for (const auto &a : aligns) {
        for (const auto &b : baselines) {
            canvas->setTextAlign(a.align);
            canvas->setTextBaseline(b.baseline);
            canvas->fillText(text, 100.F, 50.F, -1.F);
            // The offset is added first and the sum is then cut to a whole pixel, so a box that
            // would start at 84.5 starts at 84. Rounding the offset on its own could move the text
            // by one pixel.
            const int left = static_cast<int>(100.0 + a.dx);
            const int top = static_cast<int>(50.0 + b.dy);
            const int shiftX = left - 60;
            // The reference was drawn with its box at column 60 and row 30 - 4 = 26. On the
            // alphabetic baseline the top is 50 - 19 = 31, which makes a shift of 5 rows.
            const int shiftY = top - (30 - metrics.internalLeading);
            const Box got = ink();
            EXPECT_EQ(got, (Box{reference.x0 + shiftX, reference.y0 + shiftY, reference.x1 + shiftX,
                                reference.y1 + shiftY}))
                << "align " << static_cast<int>(a.align) << " baseline " << static_cast<int>(b.baseline);
            // The box alone could agree for a different picture, so the coverage is compared pixel
            // by pixel as well. The 200 is the width of the buffer.
            for (int y = reference.y0; y < reference.y1; ++y) {
                for (int x = reference.x0; x < reference.x1; ++x) {
                    ASSERT_EQ(canvas->coverage()[(y + shiftY) * 200 + x + shiftX], referenceMask[y * 200 + x]);
                }
            }
            if (a.align == CanvasTextAlign::RIGHT) {
                EXPECT_LE(got.x1, 100);
            }
            if (b.baseline == CanvasTextBaseline::BOTTOM) {
                EXPECT_LE(got.y1, 50);
            }
        }
    }
}

// The mask holds the latest text, but the image has to collect both; drawing the second must not
// wipe the first.
TEST_F(CanvasRasteriser, TwoTextsBothStayInTheImage) {
    make(120, 30);
    canvas->setFillStyle(0, 0, 0, 255);
    canvas->setTextAlign(CanvasTextAlign::LEFT);
    canvas->fillText("A", 5.F, 5.F, -1.F);
    canvas->fillText("B", 70.F, 5.F, -1.F);
    const qz::test::RgbaImage image = imageOf(*canvas);
    auto alphaIn = [&](int x0, int x1) {
        int sum = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = x0; x < x1; ++x) sum += image.pixels[(y * 120 + x) * 4 + 3];
        }
        return sum;
    };
    // Asks for as much alpha as 20 fully opaque pixels in each half, so a few stray pixels would
    // not do.
    EXPECT_GT(alphaIn(0, 60), 255 * 20);
    EXPECT_GT(alphaIn(60, 120), 255 * 20);
}

// The per-pixel rules, computed here the slow way from the coverage the text left in the mask.
TEST_F(CanvasRasteriser, FillAndStrokeCompositeByTheirRules) {
    const int w = 90;
    const int h = 40;
    make(w, h, 24);
    canvas->setTextAlign(CanvasTextAlign::LEFT);
    // A half-transparent background, so the old alpha counts.
    canvas->setFillStyle(10, 200, 30, 128);
    // Covers the left half of the buffer. The other half stays fully transparent, so the formula
    // can also meet an old alpha of 0.
    canvas->fillRect(0.F, 0.F, 45.F, 40.F);
    const qz::test::RgbaImage before = imageOf(*canvas);

    canvas->setFillStyle(200, 100, 50, 204);
    canvas->fillText("Wo", 10.F, 5.F, -1.F);
    const std::vector<uint8_t> fillMask = canvas->coverage();
    const qz::test::RgbaImage filled = imageOf(*canvas);
    auto round = [](float v) { return static_cast<int>(std::round(v)); };
    for (int i = 0; i < w * h; ++i) {
        const uint8_t c = fillMask[i];
        const uint8_t *o = &before.pixels[i * 4];
        const uint8_t *p = &filled.pixels[i * 4];
        // Uncovered pixels must keep their exact bytes.
        if (c == 0) {
            ASSERT_TRUE(std::equal(o, o + 4, p)) << i;
            continue;
        }
        // u is the new colour's share. At full coverage it is 204 / 255 = 0.8, and over the
        // background alpha of 0.502 the result is 0.2 * 0.502 + 0.8 = 0.900, stored as 230.
        const float u = c / 255.F * (204 / 255.F);
        const float v = 1.F - u;
        const float old = o[3] / 255.F;
        const float a = v * old + u;
        const float fill[3] = {200.F, 100.F, 50.F};
        // Colours are stored without alpha multiplied in, so the old one is weighted by its alpha
        // and the sum divided by the new alpha. At full coverage over the background, red is (10 *
        // 0.502 * 0.2 + 200 * 0.8) / 0.900, which rounds to 179.
        for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], round((o[k] * old * v + fill[k] * u) / a)) << i;
        ASSERT_EQ(p[3], round(a * 255.F)) << i;
    }

    // Strokes of several widths over what is there, each against the rule evaluated at every pixel.
    canvas->setStrokeStyle(0, 0, 255, 230);
    qz::test::RgbaImage base = filled;
    for (const float lineWidth : {4.F, 1.F, 9.5F, 0.4F}) {
        canvas->setLineWidth(lineWidth);
        canvas->strokeText("Wo", 10.F, 5.F, -1.F);
        const std::vector<uint8_t> strokeMask = canvas->coverage();
        // Stroking leaves the plain glyph coverage in the mask, the same as filling did. The
        // widening by the line width happens while compositing and shows in the image alone.
        ASSERT_EQ(strokeMask, fillMask);
        const qz::test::RgbaImage stroked = imageOf(*canvas);
        // Width 4 gives a radius of 2.5 and a reach of 3 pixels; width 0.4 gives 0.7 and a reach
        // of 1. The extra half pixel makes room for the soft edge.
        const float radius = lineWidth * 0.5F + 0.5F;
        const int reach = static_cast<int>(std::ceil(radius));
        int outlinePixels = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float widened = 0.F;
                for (int dy = -reach; dy <= reach; ++dy) {
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int sx = x + dx;
                        const int sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                        // Full weight up to one pixel inside the radius, then a straight fall to
                        // zero at the radius. For width 4 a neighbour at distance 1 counts fully,
                        // at distance 2 by half and at distance 3 not at all.
                        const float weight =
                            std::clamp(radius - std::sqrt(static_cast<float>(dy * dy + dx * dx)), 0.F, 1.F);
                        // The strongest neighbour decides, not the sum, so the widened coverage
                        // cannot exceed 1.
                        widened = std::max(widened, strokeMask[sy * w + sx] / 255.F * weight);
                    }
                }
                const int i = y * w + x;
                const uint8_t *o = &base.pixels[i * 4];
                const uint8_t *p = &stroked.pixels[i * 4];
                const float hCov = widened * (230 / 255.F);
                if (!(hCov > 0.F)) {
                    ASSERT_TRUE(std::equal(o, o + 4, p)) << x << "," << y;
                    continue;
                }
                ++outlinePixels;
                const float old = o[3] / 255.F;
                const float a = (1.F - hCov) * old + hCov;
                const float stroke[3] = {0.F, 0.F, 255.F};
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(p[k], round((o[k] * old * (1.F - hCov) + stroke[k] * hCov) / a))
                        << "width " << lineWidth << " at " << x << "," << y;
                }
                ASSERT_EQ(p[3], round(a * 255.F)) << "width " << lineWidth << " at " << x << "," << y;
            }
        }
        EXPECT_GT(outlinePixels, 150) << lineWidth;
        // The widths are drawn one over another without clearing, so each result is the background
        // for the next.
        base = stroked;
    }
}

TEST_F(CanvasRasteriser, StrokedTextNeedsALineWidthAndAStrokeAlpha) {
    make(60, 30);
    // Zero, negative and NaN widths with an opaque stroke colour, then a usable width with a fully
    // transparent one. The canvas is not cleared in between, so anything drawn would remain and
    // fail the later rounds too.
    for (const auto &[width, alpha] : {std::pair{0.F, uint8_t{255}}, std::pair{-2.F, uint8_t{255}},
                                       std::pair{NAN, uint8_t{255}}, std::pair{3.F, uint8_t{0}}}) {
        canvas->setLineWidth(width);
        canvas->setStrokeStyle(255, 0, 0, alpha);
        canvas->strokeText("Hi", 5.F, 5.F, -1.F);
        EXPECT_TRUE(canvas->pixelData().getBytes()[0] == 0 && imageOf(*canvas).pixels ==
                    std::vector<uint8_t>(60 * 30 * 4, 0));
    }
}

TEST_F(CanvasRasteriser, StrokedPathsTakeTheFillColourWithYUpShiftedByTheFontSizeAndLeaveTheLastTextAlone) {
    const int w = 40;
    const int h = 30;
    make(w, h, 10);
    canvas->setTextAlign(CanvasTextAlign::LEFT);
    canvas->setFillStyle(255, 0, 0, 255);
    // Drawn in red before the fill colour changes. If stroking a path composited the text again,
    // the letter would turn green and the comparison with this image would fail.
    canvas->fillText("I", 2.F, 2.F, -1.F);
    const qz::test::RgbaImage withText = imageOf(*canvas);

    canvas->setFillStyle(0, 255, 0, 255);
    canvas->setLineWidth(1.F);
    canvas->beginPath();
    // y = 15 is row 30 + 10 - 15 = 25.
    canvas->moveTo(5.F, 15.F);
    canvas->lineTo(35.F, 15.F);
    canvas->stroke();
    const qz::test::RgbaImage image = imageOf(*canvas);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &image.pixels[(y * w + x) * 4];
            const uint8_t *old = &withText.pixels[(y * w + x) * 4];
            // The line is one row high and runs from column 5 up to, but not including, column 35.
            // It is green from the fill style, as no stroke style was set.
            if (y == 25 && x >= 5 && x < 35) {
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 255, 0, 255})) << x;
            } else {
                ASSERT_TRUE(std::equal(old, old + 4, p)) << x << "," << y;
            }
        }
    }

    // A wider pen covers the pixels within half its width of the line, with round ends.
    canvas->setLineWidth(4.9F);
    canvas->beginPath();
    canvas->moveTo(10.F, 30.F);
    // A segment of no length, which must neither break the distance calculation nor add more than
    // a dot at the start of the line.
    canvas->lineTo(10.F, 30.F);
    canvas->lineTo(20.F, 30.F);
    // No stroke() has been called: lineTo itself writes the coverage, and stroke() then brings it
    // into the image.
    const Box line = ink();
    // The line lies at 30 + 10 - 30 = 10. Half the width is 2.45, so pixel centres from 8.5 to
    // 11.5 down and from 8.5 to 21.5 across are covered, which gives 8 to 12 and 8 to 22.
    EXPECT_EQ(line, (Box{8, 8, 22, 12}));
    // Before any path has begun, lines leave no coverage.
    auto fresh = CanvasRenderingContext2DDelegate::create();
    fresh->recreateBuffer(10.F, 10.F);
    fresh->moveTo(0.F, 5.F);
    fresh->lineTo(9.F, 5.F);
    // This is the box inkBox gives for a blank mask.
    EXPECT_EQ(inkBox(fresh->coverage(), 10, 10), (Box{10, 10, 0, 0}));
    // Far-away end points are cut to the buffer.
    canvas->setLineWidth(1.F);
    canvas->beginPath();
    canvas->moveTo(-1e9F, 20.F);
    canvas->lineTo(1e9F, 20.F);
    EXPECT_EQ(ink(), (Box{0, 20, w, 21}));
}

TEST_F(CanvasRasteriser, FontsComeFromRegisteredFilesOrFromFontconfig) {
    canvas->updateFont("Title", 16.F, false, false, false, false);
    // The name reads "title" although the family was registered as "Title".
    EXPECT_EQ(canvas->fontName(), "title");
    EXPECT_EQ(canvas->fontFilePath(), fontFile);
    EXPECT_EQ(canvas->faceFamilyName(), "DejaVu Sans");

    // Quotes around the name, which the font shorthand reader leaves in place, do not hinder
    // finding the registered file.
    canvas->updateFont("\"Title\"", 16.F, false, false, false, false);
    EXPECT_EQ(canvas->fontFilePath(), fontFile);

    // Names that are not registered keep their spelling and have no file path; the face comes from
    // fontconfig.
    for (const char *name : {"Arial", "sans-serif"}) {
        canvas->updateFont(name, 16.F, false, false, false, false);
        EXPECT_EQ(canvas->fontName(), name);
        EXPECT_EQ(canvas->fontFilePath(), "");
        EXPECT_EQ(canvas->faceFamilyName(), "DejaVu Sans") << name;
        EXPECT_EQ(canvas->faceStyleName(), "Book") << name;
    }
    // Here a real bold face is picked, as its style name shows.
    canvas->updateFont("Arial", 16.F, true, false, false, false);
    EXPECT_EQ(canvas->faceStyleName(), "Bold");

    // What follows the last slash counts as the name. After a trailing slash nothing is left, and
    // a face is still found.
    canvas->updateFont("some/folder/Arial", 16.F, false, false, false, false);
    EXPECT_EQ(canvas->fontName(), "Arial");
    canvas->updateFont("trailing/", 16.F, false, false, false, false);
    EXPECT_EQ(canvas->fontName(), "");
    EXPECT_EQ(canvas->faceFamilyName(), "DejaVu Sans");
}

// The family has a single upright file, so the rasteriser has to slant and thicken the glyphs
// itself. The letter l, a plain stem, shows both as a wider ink box.
TEST_F(CanvasRasteriser, SlantAndWeightAreMadeForARegisteredFaceThatHasNeither) {
    make(60, 30);
    canvas->setTextAlign(CanvasTextAlign::LEFT);
    canvas->fillText("l", 10.F, 2.F, -1.F);
    const Box upright = ink();
    canvas->updateFont("Title", 20.F, false, true, false, false);
    canvas->fillText("l", 10.F, 2.F, -1.F);
    const Box slanted = ink();
    // The slant moves pixels sideways and must not change the height of the top.
    EXPECT_EQ(slanted.y0, upright.y0);
    EXPECT_GT(slanted.x1 - slanted.x0, upright.x1 - upright.x0 + 2);
    canvas->updateFont("Title", 20.F, true, false, false, false);
    canvas->fillText("l", 10.F, 2.F, -1.F);
    const Box bold = ink();
    EXPECT_GT(bold.x1 - bold.x0, upright.x1 - upright.x0);
}

TEST_F(CanvasRasteriser, AFontThatCannotBeMadeIsReportedAndTheStockFontDraws) {
    // Registering accepts a path with no file behind it; the failure shows when the font is asked
    // for.
    qz::registerFontFamily("Gone", (folder / "fonts" / "gone.ttf").string());
    make(60, 30);
    const std::string out =
        qz::testing::captureStdout([&] { canvas->updateFont("Gone", 20.F, false, false, false, false); });
    EXPECT_NE(out.find(
                  "[ERROR]: E/ Failed to create custom font(font name: gone, font size: 20.000000), use default font.\n"),
              std::string::npos)
        << out;
    // An empty path shows that the font in use no longer comes from a registered file.
    EXPECT_EQ(canvas->fontFilePath(), "");
    // The stock font: DejaVu Sans at 11 pixels.
    EXPECT_EQ(canvas->measureText("Hg").height, 14.F);
    canvas->fillText("Hg", 30.F, 5.F, -1.F);
    EXPECT_LT(ink().x0, ink().x1);
    // Huge sizes are drawn at the largest font size.
    canvas->updateFont("Title", 1e30F, false, false, false, false);
    // The ascent is about 0.93 of the font size, so these bounds put the largest size roughly
    // between 3200 and 5400 pixels. The requested 1e30 must be brought down to it.
    EXPECT_GT(canvas->fontMetrics().ascent, 3000);
    EXPECT_LT(canvas->fontMetrics().ascent, 5000);
}

// Pictures of one line in each alignment on each baseline, filled and stroked, against fixtures this test wrote
// and a person reviewed. QZ_WRITE_FIXTURES=1 writes them anew.
TEST_F(CanvasRasteriser, TextPicturesMatchTheReviewedFixtures) {
    const fs::path fixtures = fs::path(QZ_SOURCE_DIR) / "tests" / "platform" / "fixtures" / "canvas";
    // The presence of the variable is what counts; its value is not read, so setting it to 0 also
    // writes the fixtures.
    const bool write = getenv("QZ_WRITE_FIXTURES") != nullptr;
    for (const bool stroked : {false, true}) {
        // A new buffer for each round keeps the filled texts out of the stroked picture.
        make(180, 160, 20);
        canvas->setFillStyle(20, 120, 220, 204);
        canvas->setStrokeStyle(200, 40, 40, 255);
        canvas->setLineWidth(3.F);
        // The boxes are 24 pixels high and must not run into each other. Their tops lie at 10 - 4
        // = 6, 60 - 12 = 48, 110 - 24 = 86 and 140 - 19 = 121, so the last ends at 145 of the 160
        // rows.
        const struct {
            CanvasTextBaseline baseline;
            float y;
        } rows[] = {{CanvasTextBaseline::TOP, 10.F},
                    {CanvasTextBaseline::MIDDLE, 60.F},
                    {CanvasTextBaseline::BOTTOM, 110.F},
                    {CanvasTextBaseline::ALPHABETIC, 140.F}};
        for (const auto &row : rows) {
            canvas->setTextBaseline(row.baseline);
            // The left and right columns keep 8 pixels from the edges of the 180-pixel buffer, and
            // 90 is its middle.
            const std::pair<CanvasTextAlign, float> columns[] = {
                {CanvasTextAlign::LEFT, 8.F}, {CanvasTextAlign::CENTER, 90.F}, {CanvasTextAlign::RIGHT, 172.F}};
            for (const auto &[align, x] : columns) {
                canvas->setTextAlign(align);
                if (stroked) {
                    canvas->strokeText("Hgj", x, row.y, -1.F);
                } else {
                    canvas->fillText("Hgj", x, row.y, -1.F);
                }
            }
        }
        const fs::path path = fixtures / (stroked ? "stroke-text.png" : "fill-text.png");
        const qz::test::RgbaImage image = imageOf(*canvas);
        if (write) {
            ASSERT_TRUE(qz::test::writePng(path.string(), image));
            // A run that writes the fixtures compares nothing, so it must be followed by a normal
            // run.
            continue;
        }
        qz::test::RgbaImage expected;
        ASSERT_TRUE(qz::test::readPng(path.string(), expected)) << path;
        const int64_t off = qz::test::pixelsOff(image, expected, 5);
        // At most one pixel in a thousand may be off. Of 180 * 160 = 28800 pixels that allows 28;
        // multiplying instead of dividing keeps the check in whole numbers.
        EXPECT_LE(off * 1000, int64_t{image.width} * image.height) << off << " pixels off in " << path;
    }
}

} // namespace
