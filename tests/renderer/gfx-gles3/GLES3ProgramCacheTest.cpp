// Linked programs kept on disk: a program loaded from its entry draws the picture the compiled one drew, an entry
// that is damaged, cut or written for another driver is not used (a line says why) and the compiled program's
// entry replaces it, and the device keeps its entries in the game's writable folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/linux/FileUtils-linux.h"
#include "renderer/gfx-gles3/GLES3Pictures.h"
#include "renderer/gfx-gles3/GLES3ProgramCache.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;
using namespace drawing;
namespace fs = std::filesystem;

constexpr Rgba kQuadColor = {40, 200, 90, 255};

// The middle half of the target in one colour over the clear colour.
Picture middleQuad() {
    return {"middle quad", kColorFS, {quad(-0.5F, -0.5F, 0.5F, 0.5F, 0.0F, kQuadColor)}, false, false, 0,
            [](uint32_t x, uint32_t y) { return covers(-0.5F, 0.5F, x) && covers(-0.5F, 0.5F, y) ? kQuadColor : kClear; }};
}

class GLES3ProgramCacheTest : public GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        if (formats == 0) GTEST_SKIP() << "the driver gives no program binaries";
        char pattern[] = "/tmp/qz-program-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
        GLES3DeviceTest::TearDown();
    }

    // Draws the quad on the device with a cache for `driver` over the folder, and checks the picture.
    void drawWithCache(const std::string &driver) {
        device->setProgramCache(std::make_unique<GLES3ProgramCache>(folder, driver));
        const Picture picture = middleQuad();
        const std::vector<uint8_t> pixels = draw(device, picture);
        std::string firstOff;
        EXPECT_EQ(pixelsOff(pixels, picture, 5, firstOff), 0U) << "first off " << firstOff;
    }

    // The entries in the folder.
    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(folder)) found.push_back(entry.path());
        return found;
    }

    // The file's identity: a rewritten entry is a new file moved over the old one.
    static ino_t inode(const fs::path &path) {
        struct stat s {};
        return stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
    }

    std::string folder;
};

TEST_F(GLES3ProgramCacheTest, ALoadedProgramDrawsAsTheCompiledOne) {
    testing::internal::CaptureStdout();
    drawWithCache("driver A"); // nothing kept yet: compiled without a word
    const std::string coldLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(coldLog.find("Kept program"), std::string::npos) << coldLog;
    const std::vector<fs::path> written = entries();
    ASSERT_EQ(written.size(), 1U) << "the compiled program's entry";
    const ino_t first = inode(written[0]);

    testing::internal::CaptureStdout();
    drawWithCache("driver A"); // the same texts again: loaded, so the entry is left as it was
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("Kept program"), std::string::npos) << log;
    EXPECT_EQ(entries(), written);
    EXPECT_EQ(inode(written[0]), first);
}

TEST_F(GLES3ProgramCacheTest, AnEntryThatIsNotWholeOrOfAnotherDriverIsReplaced) {
    drawWithCache("driver A");
    ASSERT_EQ(entries().size(), 1U);
    const fs::path entry = entries()[0];
    std::string original;
    {
        std::ifstream in(entry, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(original.size(), 64U);

    struct Damage {
        const char *name;
        std::string content;
        const char *reason; // what the line about the ignored entry says
    };
    std::string flipped = original;
    flipped[flipped.size() - 7] = static_cast<char>(flipped[flipped.size() - 7] ^ 0x5A); // inside the binary
    std::string otherDriver = original;
    const size_t driverAt = otherDriver.find("driver A");
    ASSERT_NE(driverAt, std::string::npos);
    otherDriver[driverAt + 7] = 'B'; // as if the driver had changed since
    const Damage damages[] = {
        {"a flipped byte", flipped, "damaged (its checksum does not hold)"},
        {"cut in its binary", original.substr(0, original.size() - 3), "cut short"},
        {"cut in its header", original.substr(0, 12), "cut short"},
        {"another driver's", otherDriver, "written for another driver or other stage texts"},
        {"empty", std::string(), "cut short"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        {
            std::ofstream out(entry, std::ios::binary | std::ios::trunc);
            out << damage.content;
        }
        const ino_t damaged = inode(entry);
        testing::internal::CaptureStdout();
        drawWithCache("driver A"); // compiled again and its entry written afresh
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Kept program " + entry.string() + " not used: " + damage.reason), std::string::npos)
            << log;
        EXPECT_NE(inode(entry), damaged);
        std::ifstream in(entry, std::ios::binary);
        const std::string rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(rewritten.size(), original.size());
        EXPECT_EQ(entries().size(), 1U) << "no part-written file left behind";
    }
}

TEST_F(GLES3ProgramCacheTest, ProgramsOfAnotherDriverAreKeptApart) {
    drawWithCache("driver A");
    drawWithCache("driver B");
    EXPECT_EQ(entries().size(), 2U);
}

// With the platform's files, the device keeps its entries in a folder of the game's writable folder.
TEST(GLES3ProgramCacheFolder, IsInTheWritableFolder) {
    const std::unique_ptr<FileUtils> files(FileUtils::getInstance() ? nullptr : FileUtilsLinux::createInstance());
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    ASSERT_FALSE(writable.empty());
    DeviceInfo info;
    info.bindingMappingInfo = defaultBindingMappingInfo;
    auto *device = new GLES3Device();
    testing::internal::CaptureStdout();
    const bool ok = device->initialize(info);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << log;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats > 0) {
        ASSERT_NE(device->programCache(), nullptr);
        const std::string entry = device->programCache()->entryPath({{GL_VERTEX_SHADER, "x"}});
        EXPECT_EQ(entry.rfind(writable, 0), 0U) << entry << " outside " << writable;
    } else {
        EXPECT_EQ(device->programCache(), nullptr);
    }
    device->destroy();
    delete device;
}

} // namespace
} // namespace qz::gfx
