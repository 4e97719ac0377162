// Updates of uniform buffers send what changed only: the device knows the bytes it gave a buffer, drops an update
// that repeats them and narrows one that changes part of them to that part. What GL holds afterwards is always the
// whole update, also when a view and its source write over each other or the buffer's store was made anew.

#include <array>
#include <numeric>

#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

// Adds a helper that measures single updates through the device's counters. It works with
// differences, so uploads made earlier on the same device do not disturb a result.
class GLES3BufferUploadTest : public GLES3DeviceTest {
protected:
    // Bytes sent by `update`, and whether it was dropped as unchanged.
    template <typename Update>
    std::pair<uint64_t, bool> sent(const Update &update) {
        const uint64_t bytes = device->counters().bufferBytesUploaded.get();
        const uint64_t unchanged = device->counters().unchangedUpdates.get();
        update();
        // The flag is true when the dropped-update counter moved at all during the call; an update
        // that was only narrowed gives its byte count and false.
        return {device->counters().bufferBytesUploaded.get() - bytes,
                device->counters().unchangedUpdates.get() != unchanged};
    }
};

TEST_F(GLES3BufferUploadTest, RepeatedBytesAreDroppedAndAChangeSendsItsRange) {
    Buffer *buffer = uniformBuffer(64);
    std::array<float, 16> values{};
    // Distinct values from 1 to 16, so a range written at the wrong offset would show in the final
    // comparison.
    std::iota(values.begin(), values.end(), 1.0F);
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 64U) << "the first update sends everything";
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }), std::make_pair(uint64_t{0}, true));

    // Float 5 goes from 6 to 50 and occupies bytes 20 to 23. Not all four bytes differ between the
    // two values, yet the whole float is expected to be sent.
    values[5] = 50.0F;
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 4U) << "one float";
    values[2] = 20.0F;
    // Floats 2 and 9 span bytes 8 to 39, which makes one range of 32 bytes; the six unchanged
    // floats between them are sent along.
    values[9] = 90.0F;
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 32U) << "from the first change to the last";
    EXPECT_EQ(as<float>(bufferBytes(buffer)), std::vector<float>(values.begin(), values.end()));
}

TEST_F(GLES3BufferUploadTest, AViewAndItsSourceKnowWhatTheOtherWrote) {
    Buffer *source = uniformBuffer(64);
    std::array<float, 16> values{};
    source->update(values.data(), 64);
    // The view covers bytes 32 to 63 of the source, that is floats 8 to 15.
    Buffer *view = keep(device->createBuffer(BufferViewInfo{source, 32, 32}));
    const std::array<float, 8> half{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(sent([&] { view->update(half.data(), 32); }).first, 32U);
    EXPECT_EQ(sent([&] { view->update(half.data(), 32); }).second, true) << "the view's repeat is dropped too";

    // The source's first bytes again, and zeros over what the view wrote: those must reach GL.
    EXPECT_EQ(sent([&] { source->update(values.data(), 64); }).first, 32U);
    // Had the source been compared only with its own last update, also all zeros, this one would
    // have been dropped and GL would still hold the view's 1 to 8.
    EXPECT_EQ(as<float>(bufferBytes(source)), std::vector<float>(16, 0.0F));
}

TEST_F(GLES3BufferUploadTest, ARangedUpdateSendsItsBytesAtItsOffsetAndARangeOutsideIsRefused) {
    Buffer *source = uniformBuffer(64);
    std::array<float, 16> expected{};
    source->update(expected.data(), 64);
    Buffer *view = keep(device->createBuffer(BufferViewInfo{source, 32, 32}));

    const std::array<float, 2> pair{3, 4};
    // Counts bytes handed to the device before repeats are dropped: 8 + 4 + 4 = 16 for the three
    // updates below, though only 12 of them are sent.
    const uint64_t given = device->counters().bufferBytesGiven.get();
    EXPECT_EQ(sent([&] { EXPECT_TRUE(source->update(pair.data(), 8, 8)); }).first, 8U);
    EXPECT_EQ(sent([&] { EXPECT_TRUE(view->update(pair.data(), 4, 4)); }).first, 4U) << "at the view's place";
    EXPECT_EQ(sent([&] { view->update(pair.data(), 4, 4); }).second, true) << "a repeated range is dropped";
    EXPECT_EQ(device->counters().bufferBytesGiven.get() - given, 16U) << "the device was handed the ranges only";
    expected[2] = 3;
    expected[3] = 4;
    // The view starts at byte 32, so its offset 4 is byte 36 of the source, which is float 9; four
    // bytes carry only the first value of the pair.
    expected[9] = 3;
    EXPECT_EQ(as<float>(bufferBytes(source)), std::vector<float>(expected.begin(), expected.end()));

    // Three ways to lie outside: running over the end (60 + 8 = 68), starting exactly at the end
    // of the view, and an offset whose sum with the size wraps in 32 bits (0xFFFFFFF8 + 16 = 8)
    // and would look as if it fitted.
    const struct {
        Buffer *buffer;
        uint32_t offset;
        uint32_t size;
        const char *line;
    } refused[] = {
        {source, 60, 8, "Buffer::update: the range of 8 bytes at offset 60 lies outside the buffer of 64 bytes."},
        {view, 32, 4, "Buffer::update: the range of 4 bytes at offset 32 lies outside the buffer of 32 bytes."},
        {source, 0xFFFFFFF8U, 16,
         "Buffer::update: the range of 16 bytes at offset 4294967288 lies outside the buffer of 64 bytes."},
    };
    const uint64_t before = device->counters().bufferBytesGiven.get();
    for (const auto &r : refused) {
        testing::internal::CaptureStdout();
        const bool accepted = r.buffer->update(pair.data(), r.offset, r.size);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(accepted) << r.line;
        EXPECT_TRUE(hasLine(log, r.line)) << log;
    }
    EXPECT_EQ(device->counters().bufferBytesGiven.get(), before) << "nothing reached the device";
    EXPECT_EQ(as<float>(bufferBytes(source)), std::vector<float>(expected.begin(), expected.end()));
}

TEST_F(GLES3BufferUploadTest, ANewStoreIsSentWhole) {
    Buffer *buffer = uniformBuffer(64);
    std::array<float, 32> values{};
    std::iota(values.begin(), values.end(), 1.0F);
    buffer->update(values.data(), 64);
    // The first 16 floats of the next update repeat what was sent before. If the known bytes
    // outlived the resize, only the upper 64 would be sent and the lower half of the new store
    // would stay undefined.
    buffer->resize(128);
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 128); }).first, 128U) << "the resized store's bytes are undefined";
    EXPECT_EQ(as<float>(bufferBytes(buffer)), std::vector<float>(values.begin(), values.end()));
}

} // namespace
} // namespace qz::gfx
