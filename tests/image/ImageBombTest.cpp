// Image bombs: files of a few hundred bytes to a few megabytes whose headers declare tens of thousands of pixels a
// side. Each is refused from its header: in a fresh child process (so that nothing else moves its memory), the
// decode takes under 100 ms of processor time and its peak resident memory grows by under 100 MB, where decoding
// them took gigabytes and seconds. A watchdog in the child stops a decode that passes either bound. And a large
// image within the limits, which the loader must hold only once.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Data.h"
#include "base/Scheduler.h"
#include "base/ThreadPool.h"
#include "image/Image.h"
#include "image/ImageFixtures.h"
#include "image/ImageLoading.h"
#include "network/ChildProcess.h"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

constexpr double kMaxSeconds = 0.1;
constexpr long kMaxGrowthKiB = 100 * 1024;

// Appends `count` bits of `value`, lowest first, as deflate packs its header and extra bits.
struct BitWriter {
    Bytes bytes;
    uint32_t pending{0};
    int used{0};
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            pending |= ((value >> i) & 1U) << used;
            if (++used == 8) {
                bytes.push_back(static_cast<uint8_t>(pending));
                pending = 0;
                used = 0;
            }
        }
    }
    // A Huffman code, highest bit first.
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) bits((value >> i) & 1U, 1);
    }
    Bytes finish() {
        if (used > 0) bytes.push_back(static_cast<uint8_t>(pending));
        return std::move(bytes);
    }
};

void putBE32(Bytes &out, size_t at, uint32_t value) {
    putBE16(out, at, value >> 16);
    putBE16(out, at + 2, value & 0xFFFFU);
}

void appendChunk(Bytes &png, const char *type, const Bytes &data) {
    Bytes head(8, 0);
    putBE32(head, 0, static_cast<uint32_t>(data.size()));
    std::memcpy(head.data() + 4, type, 4);
    png.insert(png.end(), head.begin(), head.end());
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size())); // a null block restarts it
    Bytes tail(4, 0);
    putBE32(tail, 0, static_cast<uint32_t>(crc));
    png.insert(png.end(), tail.begin(), tail.end());
}

// A complete, valid 8-bit PNG of black pixels, grey (colour type 0, one sample a pixel) or RGB (colour type 2,
// three): every row is its filter byte 0 and zeros, so the image data is height x (width x samples + 1) zero
// bytes, written as one fixed-code deflate block of 258-byte back references.
Bytes blackPng(uint32_t width, uint32_t height, uint8_t colourType = 0) {
    const uint64_t samples = colourType == 2 ? 3 : 1;
    const uint64_t total = uint64_t{height} * (width * samples + 1);
    BitWriter deflate;
    deflate.bits(1, 1); // the last block
    deflate.bits(1, 2); // fixed codes
    deflate.code(0x30, 8); // literal 0
    const uint64_t matches = (total - 1) / 258;
    for (uint64_t i = 0; i < matches; ++i) {
        deflate.code(0xC5, 8); // length 258 (code 285)
        deflate.code(0, 5);    // distance 1
    }
    for (uint64_t i = 0; i < (total - 1) % 258; ++i) deflate.code(0x30, 8);
    deflate.code(0, 7); // end of block
    Bytes idat = {0x78, 0x01};
    const Bytes body = deflate.finish();
    idat.insert(idat.end(), body.begin(), body.end());
    const uint32_t adler = static_cast<uint32_t>(total % 65521) << 16 | 1U; // the sum of zeros: b = n, a = 1
    for (int shift = 24; shift >= 0; shift -= 8) idat.push_back(static_cast<uint8_t>(adler >> shift));

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr(13, 0);
    putBE32(ihdr, 0, width);
    putBE32(ihdr, 4, height);
    ihdr[8] = 8; // bit depth; deflate, filter 0, no interlace
    ihdr[9] = colourType;
    appendChunk(png, "IHDR", ihdr);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", {});
    return png;
}

// A small grey JPEG whose frame header is made to declare width x height: its scan data runs out at once.
Bytes greyJpegDeclaring(uint32_t width, uint32_t height) {
    JpegSpec spec;
    spec.colorSpace = JCS_GRAYSCALE;
    spec.pixels.assign(64, 128);
    Bytes jpeg = encodeJpeg(spec);
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            putBE16(jpeg, i + 5, height);
            putBE16(jpeg, i + 7, width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

struct Bomb {
    std::string name;
    Bytes bytes;
    uint32_t width, height;
};

const std::vector<Bomb> &bombs() {
    static const uint8_t rgba8888[8] = {'r', 'g', 'b', 'a', 8, 8, 8, 8};
    static const std::vector<Bomb> made = {
        {"jpeg-60000-grey", greyJpegDeclaring(60000, 60000), 60000, 60000},
        {"png-30000-grey", blackPng(30000, 30000), 30000, 30000},
        {"png-20000-by-1", blackPng(20000, 1), 20000, 1},
        {"astc-60000", astc(4, 4, 1, 60000, 60000, payloadOf(16, 1)), 60000, 60000},
        {"pvr3-60000", pvr3(60000, 60000, rgba8888, {}, payloadOf(16, 2)), 60000, 60000},
        {"pkm-60000", pkm("10", 0, 60000, 60000, payloadOf(8, 3)), 60000, 60000},
    };
    return made;
}

long statusKiB(const char *field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + strlen(field), nullptr, 10);
    }
    return -1;
}

double threadSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

TEST(ImageBombs, EachIsRefusedFromItsHeaderInMillisecondsAndMegabytes) {
    char pattern[] = "/tmp/qz-bombs-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    for (const Bomb &bomb : bombs()) {
        std::ofstream(folder / bomb.name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bomb.bytes.data()), static_cast<std::streamsize>(bomb.bytes.size()));
    }
    EXPECT_LT(fs::file_size(folder / "jpeg-60000-grey"), 1000U);

    const qz::test::ChildOutcome child =
        qz::test::runChildTest("ImageBombs.ChildDecodesEachFile", {"QZ_IMAGE_BOMBS=" + folder.string()});
    fs::remove_all(folder);
    const std::string &out = child.output;
    EXPECT_TRUE(child.exitedWith(0)) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    for (const Bomb &bomb : bombs()) {
        EXPECT_NE(out.find("BOMB " + bomb.name + " refused within bounds"), std::string::npos) << bomb.name << "\n"
                                                                                               << out;
        const std::string line = "Image: " + std::to_string(bomb.width) + " x " + std::to_string(bomb.height) +
                                 " pixels exceed the largest image of 16384 x 16384; refused before decoding";
        EXPECT_NE(out.find(line), std::string::npos) << bomb.name << "\n" << out;
    }
}

// Run by the test above, in a process of its own: decodes each file in the folder it names and writes what it
// measured. The watchdog ends the process as soon as the decode passes a bound, before it could take gigabytes.
TEST(ImageBombs, ChildDecodesEachFile) {
    const char *folder = std::getenv("QZ_IMAGE_BOMBS");
    if (folder == nullptr) GTEST_SKIP() << "run by EachIsRefusedFromItsHeaderInMillisecondsAndMegabytes";
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    clockid_t mainClock{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &mainClock), 0);
    std::atomic<long> limitKiB{0};
    std::atomic<double> deadline{0};
    std::atomic<bool> done{false};
    std::atomic<const char *> current{""};
    std::thread watchdog([&] {
        while (!done.load()) {
            const long limit = limitKiB.load();
            if (limit > 0 && (statusKiB("VmRSS:") > limit || threadSeconds(mainClock) > deadline.load())) {
                printf("BOMB %s went beyond %ld KiB or %.0f ms of processor time\n", current.load(), kMaxGrowthKiB,
                       kMaxSeconds * 1000);
                fflush(stdout);
                _exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the next look at the decode's memory
        }
    });

    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = file.filename().string();
        Image image;
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = statusKiB("VmHWM:");
        current = name.c_str();
        const double start = threadSeconds(mainClock);
        deadline = start + kMaxSeconds;
        limitKiB = before + kMaxGrowthKiB;
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        const bool decoded = image.initWithImageData(data, static_cast<uint32_t>(bytes.size()));
        const double seconds = threadSeconds(mainClock) - start;
        limitKiB = 0;
        const long growth = statusKiB("VmHWM:") - before;
        EXPECT_FALSE(decoded) << name;
        EXPECT_LT(seconds, kMaxSeconds) << name;
        EXPECT_LT(growth, kMaxGrowthKiB) << name;
        if (!decoded && seconds < kMaxSeconds && growth < kMaxGrowthKiB) {
            printf("BOMB %s refused within bounds (%.3f ms, %ld KiB)\n", name.c_str(), seconds * 1000, growth);
        }
    }
    done = true;
    watchdog.join();
}

// The largest side itself is accepted, and the limit can be lowered.
TEST(ImageBombs, TheLargestSideDecodesAndTheLimitCanBeLowered) {
    const Bytes edge = blackPng(Image::DEFAULT_MAX_DIMENSION, 2);
    Image image;
    ASSERT_TRUE(image.initWithImageData(edge.data(), static_cast<uint32_t>(edge.size())));
    EXPECT_EQ(image.getWidth(), Image::DEFAULT_MAX_DIMENSION);
    EXPECT_EQ(image.getDataLen(), Image::DEFAULT_MAX_DIMENSION * 2);
    EXPECT_EQ(image.getData()[Image::DEFAULT_MAX_DIMENSION + 5], 0);

    const Bytes small = rgbaPng(16, 8, patternRgba(16, 8));
    Image::setMaxDimension(15);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.initWithImageData(small.data(), static_cast<uint32_t>(small.size())));
    const std::string log = testing::internal::GetCapturedStdout();
    Image::setMaxDimension(Image::DEFAULT_MAX_DIMENSION);
    EXPECT_NE(log.find("[ERROR]: Image: 16 x 8 pixels exceed the largest image of 15 x 15; refused before decoding\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(image.initWithImageData(small.data(), static_cast<uint32_t>(small.size())));
}

// A large image that is no bomb goes to the scripts as RGBA8 from one block: the file is an RGB PNG of 16384 x
// 4096 black pixels (about 1.2 MB), whose RGB pixels alone take three quarters of the RGBA ones. In a process of
// its own, the loader's decode and answer may grow the peak resident memory by little more than the one RGBA block
// it hands over.
TEST(LargeImage, TheLoaderHoldsItsPixelsOnceOnTheWayToTheScripts) {
    const qz::test::ChildOutcome child =
        qz::test::runChildTest("LargeImage.ChildLoadsOneLargeImage", {"QZ_LARGE_IMAGE=1"});
    const std::string &out = child.output;
    EXPECT_TRUE(child.exitedWith(0)) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(LargeImage, ChildLoadsOneLargeImage) {
    if (std::getenv("QZ_LARGE_IMAGE") == nullptr) GTEST_SKIP() << "run by TheLoaderHoldsItsPixelsOnceOnTheWayToTheScripts";
    constexpr uint32_t kWidth = 16384;
    constexpr uint32_t kHeight = 4096;
    constexpr long kRgbaKiB = long{kWidth} * kHeight * 4 / 1024;
    const Bytes file = blackPng(kWidth, kHeight, 2);
    ASSERT_LT(file.size(), 2U << 20);
    Data bytes;
    bytes.copy(file.data(), static_cast<uint32_t>(file.size()));
    auto scheduler = std::make_shared<Scheduler>();
    setEngineSchedulerProvider([scheduler] { return scheduler; });
    std::unique_ptr<ThreadPool> pool{ThreadPool::newFixedPool(1)};
    std::unique_ptr<ImageInfo> record;

    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long before = statusKiB("VmHWM:");
    startImageDecode(*pool, {}, std::move(bytes), [&](std::unique_ptr<ImageInfo> info) { record = std::move(info); });
    pool->stop();
    scheduler->runPostedFunctions();
    const long growth = statusKiB("VmHWM:") - before;
    setEngineSchedulerProvider(nullptr);

    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->format, static_cast<int32_t>(gfx::Format::RGBA8));
    EXPECT_EQ(record->width, kWidth);
    EXPECT_EQ(record->height, kHeight);
    ASSERT_EQ(record->length, uint32_t{kWidth} * kHeight * 4);
    for (size_t i = 0; i < record->length; i += 4 * 4099) {
        ASSERT_EQ(Bytes(record->data + i, record->data + i + 4), (Bytes{0, 0, 0, 255})) << "pixel " << i / 4;
    }
    printf("LARGE IMAGE peak growth %ld KiB for %ld KiB of RGBA pixels\n", growth, kRgbaKiB);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow of every touched page (four times it under ThreadSanitizer) and AddressSanitizer's
    // quarantine of freed blocks count in the resident size: the bound holds for the engine's own memory only.
    (void)growth;
#else
    EXPECT_LT(growth, kRgbaKiB * 13 / 10) << "KiB at the peak beyond the start";
#endif
}

} // namespace
} // namespace qz::test
