// The native side of the scripts' image loader and saver: paths, widening, and decoding and saving on a worker
// pool with the answers arriving through the engine's scheduler. The concurrent cases also run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "image/Image.h"
#include "image/ImageFixtures.h"
#include "image/ImageLoading.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::test {
namespace {

// Packs three bytes into a 24-bit number and writes it as four 6-bit digits. Bytes missing at the
// end count as zero and their digits become '=', so the single byte 77 gives "TQ==". Empty input
// gives an empty string.
std::string base64(const Bytes &bytes) {
    static const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t{bytes[i]} << 16 | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// These three are one row of two pixels. All their samples differ, so a swapped channel or pixel
// shows in the comparison.
Bytes greyAlphaPng() { return png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {10, 20, 30, 40}); }
Bytes greyPng() { return png(2, 1, PNG_COLOR_TYPE_GRAY, {7, 200}); }
Bytes rgbPng() { return png(2, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}); }

// The record must own the pixels, since `image` is destroyed on return while callers go on reading
// `info->data`.
std::unique_ptr<ImageInfo> infoOf(const Bytes &file) {
    Image image;
    EXPECT_TRUE(image.initWithImageData(file.data(), static_cast<uint32_t>(file.size())));
    auto info = makeImageInfo(image);
    EXPECT_EQ(image.getData(), nullptr) << "the record takes the block over";
    return info;
}

TEST(ImageInfo, UncompressedPixelsAreWidenedToRgba8) {
    struct Case {
        const char *name;
        Bytes file;
        Bytes rgba;
    };
    // Grey is repeated into red, green and blue, and a missing alpha becomes 255: the grey sample
    // 200 turns into 200, 200, 200, 255.
    const Case cases[] = {
        {"LA8", greyAlphaPng(), {10, 10, 10, 20, 30, 30, 30, 40}},
        {"L8", greyPng(), {7, 7, 7, 255, 200, 200, 200, 255}},
        {"RGB8", rgbPng(), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"RGBA8", rgbaPng(2, 1, {9, 8, 7, 6, 5, 4, 3, 2}), {9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = infoOf(c.file);
        EXPECT_EQ(info->format, static_cast<int32_t>(gfx::Format::RGBA8));
        EXPECT_EQ(info->width, 2U);
        EXPECT_EQ(info->height, 1U);
        EXPECT_FALSE(info->compressed);
        // Two pixels of four bytes. A wrong length ends the test here, before the next line reads
        // that many bytes.
        ASSERT_EQ(info->length, 8U);
        EXPECT_EQ(Bytes(info->data, info->data + info->length), c.rgba);
    }
}

TEST(ImageInfo, CompressedDataArrivesUnchangedWithItsLevelSizes) {
    // An 8 x 8 level has four 4 x 4 blocks of 16 bytes, so 64, and the 4 x 4 level has one block,
    // so 16. The expected total of 80 leaves out the package's header and those of the ASTC files.
    const Bytes package = mipPackage({astc(4, 4, 1, 8, 8, payloadOf(64, 1)), astc(4, 4, 1, 4, 4, payloadOf(16, 2))});
    const auto info = infoOf(package);
    EXPECT_EQ(info->format, static_cast<int32_t>(gfx::Format::ASTC_RGBA_4X4));
    EXPECT_TRUE(info->compressed);
    EXPECT_EQ(info->length, 80U);
    EXPECT_EQ(info->mipmapLevelDataSize, (std::vector<uint32_t>{64, 16}));
    EXPECT_EQ(Bytes(info->data, info->data + 64), payloadOf(64, 1));
}

TEST(ImageSource, PathsNameFilesRemoteImagesOrInlineData) {
    FilesFixture files;
    // The content is no image, which does not matter: a file source is expected to carry a path
    // and no bytes.
    writeAll(files.folder / "pics/a.png", "png");
    using Kind = ImageSource::Kind;
    const Bytes bytes = rgbPng();
    struct Case {
        std::string path;
        Kind kind;
        std::string fullPath;
        Bytes bytes;
    };
    const Case cases[] = {
        {"", Kind::None, "", {}},
        {"http://example.test/a.png", Kind::Remote, "", {}},
        {"https://example.test/a.png", Kind::Remote, "", {}},
        {"pics/a.png", Kind::File, files.root + "pics/a.png", {}},
        {"file://pics/a.png", Kind::File, files.root + "pics/a.png", {}},
        {"pics/http://a.png", Kind::File, "", {}},
        {"missing.png", Kind::File, "", {}},
        {"data:image/png,abcd", Kind::File, "", {}},
        {"data:image/png;base64," + base64(bytes), Kind::Inline, "", bytes},
        {"data:image/png;base64,", Kind::Inline, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const ImageSource source = resolveImageSource(c.path);
        EXPECT_EQ(source.kind, c.kind);
        EXPECT_EQ(source.fullPath, c.fullPath);
        EXPECT_EQ(Bytes(source.bytes.getBytes(), source.bytes.getBytes() + source.bytes.getSize()), c.bytes);
    }
}

// A pool of the script-core size and a scheduler standing for the engine's.
class ImageLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider captures the fixture, so TearDown has to remove it before the fixture is
        // gone.
        setEngineSchedulerProvider([this] { return scheduler; });
    }
    void TearDown() override {
        // Stopped first, so no worker is still running when the provider is removed. Tests that
        // stopped the pool themselves stop it a second time here.
        pool->stop();
        setEngineSchedulerProvider(nullptr);
    }
    // Lets every queued task finish, then runs what they posted, as the main thread's next drain would.
    void finishWork() {
        // The order matters: draining the scheduler first would miss answers from tasks still
        // running. The pool is finished afterwards, so a test queues all its work before calling
        // this.
        pool->stop();
        scheduler->runPostedFunctions();
    }

    FilesFixture files;
    std::shared_ptr<Scheduler> scheduler = std::make_shared<Scheduler>();
    // Declared last and therefore destroyed first, while the scheduler and the folder still exist.
    std::unique_ptr<ThreadPool> pool{ThreadPool::newFixedPool(5)};
};

// 100 different images decoded at once, from bytes and from files; each answer arrives on this thread with its own
// pixels, none before the scheduler runs.
TEST_F(ImageLoading, HundredImagesAtOnceEachAnswerOnTheMainThread) {
    constexpr uint32_t kImages = 100;
    // Needs no lock, because the callbacks that fill it are expected to run on this thread only.
    std::map<uint32_t, Bytes> answers;
    const std::thread::id mainThread = std::this_thread::get_id();
    for (uint32_t i = 0; i < kImages; ++i) {
        // Widths cycle through 8 to 12, so neighbouring requests differ in size: image 3 is 11 x 4
        // and must answer with 176 bytes.
        const Bytes file = rgbaPng(8 + i % 5, 4, patternRgba(8 + i % 5, 4));
        auto done = [&answers, i, mainThread](std::unique_ptr<ImageInfo> info) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            // Leaves only this callback when it fails; the missing entry is then caught by the
            // size check below.
            ASSERT_NE(info, nullptr);
            // The pixels are copied because the record is released when the callback returns.
            answers[i] = Bytes(info->data, info->data + info->length);
        };
        if (i % 2 == 0) {
            Data bytes;
            bytes.copy(file.data(), static_cast<uint32_t>(file.size()));
            // An empty path goes with inline bytes, and the file branch below passes a path with
            // empty data.
            startImageDecode(*pool, {}, std::move(bytes), done);
        } else {
            const std::string name = "image" + std::to_string(i) + ".png";
            writeAll(files.folder / name, std::string(file.begin(), file.end()));
            startImageDecode(*pool, files.root + name, Data(), done);
        }
    }
    // Workers may have decoded some images by now, but their answers can only be waiting in the
    // scheduler.
    EXPECT_TRUE(answers.empty());
    finishWork();
    // Stops the test on a missing answer, since answers[i] would otherwise insert an empty entry.
    ASSERT_EQ(answers.size(), kImages);
    for (uint32_t i = 0; i < kImages; ++i) EXPECT_EQ(answers[i], patternRgba(8 + i % 5, 4)) << i;
}

TEST_F(ImageLoading, UndecodableBytesAndMissingFilesAnswerWithNothing) {
    int answers = 0;
    // A failed decode must still answer, exactly once, with a null record; the count of 3 at the
    // end checks that none stays silent.
    auto expectNothing = [&answers](std::unique_ptr<ImageInfo> info) {
        EXPECT_EQ(info, nullptr);
        ++answers;
    };
    Data garbage;
    // 12 is the length of the text without its terminating zero.
    garbage.copy(reinterpret_cast<const unsigned char *>("not an image"), 12);
    startImageDecode(*pool, {}, std::move(garbage), expectNothing);
    startImageDecode(*pool, files.root + "missing.png", Data(), expectNothing);
    // An image larger than the largest side is no record of its size without pixels either.
    const Bytes grey = png(16, 8, PNG_COLOR_TYPE_GRAY, Bytes(16 * 8, 9));
    writeAll(files.folder / "wide.png", std::string(grey.begin(), grey.end()));
    // One less than the width of 16, while the height of 8 still fits, so the width alone causes
    // the refusal.
    Image::setMaxDimension(15);
    // Capturing begins before the task is queued and ends after the pool has stopped, so the
    // worker's message cannot fall outside it.
    testing::internal::CaptureStdout();
    startImageDecode(*pool, files.root + "wide.png", Data(), expectNothing);
    finishWork();
    const std::string log = testing::internal::GetCapturedStdout();
    // The limit belongs to the class and not to one image, so it would carry over into later
    // tests.
    Image::setMaxDimension(Image::DEFAULT_MAX_DIMENSION);
    EXPECT_EQ(answers, 3);
    EXPECT_NE(log.find("Image: 16 x 8 pixels exceed the largest image of 15 x 15"), std::string::npos) << log;
}

// With no engine to answer to (a restart, or shut-down), results are dropped and nothing is called.
TEST_F(ImageLoading, NoSchedulerDropsTheAnswer) {
    // Replaces the provider from SetUp. The fixture's own scheduler still exists, so its count of
    // zero shows that the answer was not posted there either.
    setEngineSchedulerProvider([] { return std::shared_ptr<Scheduler>(); });
    bool called = false;
    Data bytes;
    const Bytes file = rgbPng();
    bytes.copy(file.data(), static_cast<uint32_t>(file.size()));
    startImageDecode(*pool, {}, std::move(bytes), [&called](std::unique_ptr<ImageInfo>) { called = true; });
    finishWork();
    EXPECT_FALSE(called);
    EXPECT_EQ(scheduler->getPostedFunctionCount(), 0U);
}

TEST_F(ImageLoading, SavingWritesOnTheWorkerAndRefusesShortPixelBlocks) {
    const Bytes pixels = patternRgba(4, 3);
    std::map<std::string, bool> results;
    // There are two results: the return value says whether the request was accepted, and the
    // callback says later whether the file was saved.
    auto save = [&](const std::string &name, size_t length, int32_t width) {
        return startImageSave(*pool, pixels.data(), length, width, 3, files.root + name,
                              [&results, name](bool saved) { results[name] = saved; });
    };
    const std::string path = files.root + "saved.png";
    EXPECT_TRUE(save("saved.png", pixels.size(), 4));
    // One byte short of 4 x 3 x 4: refused before anything is queued, so nothing can read past the block.
    EXPECT_FALSE(save("short.png", pixels.size() - 1, 4));
    // Zero width needs 0 x 3 x 4 = 0 bytes, so the length check passes, and the failure arrives
    // through the callback instead.
    EXPECT_TRUE(save("empty.png", pixels.size(), 0));
    EXPECT_TRUE(save("saved.jpeg", pixels.size(), 4));
    // The callback may be null; the file must be written all the same, as the last check confirms.
    EXPECT_TRUE(startImageSave(*pool, pixels.data(), pixels.size(), 4, 3, files.root + "quiet.png", nullptr));
    finishWork();
    // Comparing the whole map also proves that the refused "short.png" never got a callback.
    EXPECT_EQ(results, (std::map<std::string, bool>{{"saved.png", true}, {"empty.png", false}, {"saved.jpeg", false}}));
    const std::string written = readAll(path);
    Image image;
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t *>(written.data()), static_cast<uint32_t>(written.size())));
    // PNG is lossless, so all 48 bytes must come back exactly.
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), pixels);
    EXPECT_FALSE(fs::exists(files.root + "short.png"));
    EXPECT_TRUE(fs::exists(files.root + "quiet.png"));
}

// Stopping the pool with decodes still queued finishes them all first; their answers wait for the main thread.
TEST_F(ImageLoading, StoppingThePoolWithWorkInFlightFinishesIt) {
    int answered = 0;
    const Bytes file = rgbaPng(64, 64, patternRgba(64, 64));
    // Far more tasks than the pool's five threads, so many are likely to be still waiting when it
    // is stopped.
    for (int i = 0; i < 30; ++i) {
        Data bytes;
        bytes.copy(file.data(), static_cast<uint32_t>(file.size()));
        startImageDecode(*pool, {}, std::move(bytes), [&answered](std::unique_ptr<ImageInfo> info) {
            EXPECT_NE(info, nullptr);
            ++answered;
        });
    }
    // Not finishWork, because the state between its two steps is what is checked: 30 answers
    // posted and none delivered.
    pool->stop();
    EXPECT_EQ(scheduler->getPostedFunctionCount(), 30U);
    EXPECT_EQ(answered, 0);
    scheduler->runPostedFunctions();
    EXPECT_EQ(answered, 30);
}

} // namespace
} // namespace qz::test
