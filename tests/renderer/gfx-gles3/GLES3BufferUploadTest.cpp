// Updates of uniform buffers send what changed only: the device knows the bytes it gave a buffer, drops an update
// that repeats them and narrows one that changes part of them to that part. What GL holds afterwards is always the
// whole update, also when a view and its source write over each other or the buffer's store was made anew.

#include <array>
#include <numeric>

#include "renderer/gfx-gles3/GLES3TestDevice.h"

namespace qz::gfx {
namespace {

using namespace testing_gles3;

class GLES3BufferUploadTest : public GLES3DeviceTest {
protected:
    Buffer *uniformBuffer(uint32_t size) {
        BufferInfo info;
        info.usage = BufferUsageBit::UNIFORM | BufferUsageBit::TRANSFER_DST;
        info.memUsage = MemoryUsageBit::HOST | MemoryUsageBit::DEVICE;
        info.size = size;
        return keep(device->createBuffer(info));
    }

    // Bytes sent by `update`, and whether it was dropped as unchanged.
    template <typename Update>
    std::pair<uint64_t, bool> sent(const Update &update) {
        const uint64_t bytes = device->counters().bufferBytesUploaded.get();
        const uint64_t unchanged = device->counters().unchangedUpdates.get();
        update();
        return {device->counters().bufferBytesUploaded.get() - bytes,
                device->counters().unchangedUpdates.get() != unchanged};
    }
};

TEST_F(GLES3BufferUploadTest, RepeatedBytesAreDroppedAndAChangeSendsItsRange) {
    Buffer *buffer = uniformBuffer(64);
    std::array<float, 16> values{};
    std::iota(values.begin(), values.end(), 1.0F);
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 64U) << "the first update sends everything";
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }), std::make_pair(uint64_t{0}, true));

    values[5] = 50.0F;
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 4U) << "one float";
    values[2] = 20.0F;
    values[9] = 90.0F;
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 64); }).first, 32U) << "from the first change to the last";
    EXPECT_EQ(as<float>(bufferBytes(buffer)), std::vector<float>(values.begin(), values.end()));
}

TEST_F(GLES3BufferUploadTest, AViewAndItsSourceKnowWhatTheOtherWrote) {
    Buffer *source = uniformBuffer(64);
    std::array<float, 16> values{};
    source->update(values.data(), 64);
    Buffer *view = keep(device->createBuffer(BufferViewInfo{source, 32, 32}));
    const std::array<float, 8> half{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(sent([&] { view->update(half.data(), 32); }).first, 32U);
    EXPECT_EQ(sent([&] { view->update(half.data(), 32); }).second, true) << "the view's repeat is dropped too";

    // The source's first bytes again, and zeros over what the view wrote: those must reach GL.
    EXPECT_EQ(sent([&] { source->update(values.data(), 64); }).first, 32U);
    EXPECT_EQ(as<float>(bufferBytes(source)), std::vector<float>(16, 0.0F));
}

TEST_F(GLES3BufferUploadTest, ANewStoreIsSentWhole) {
    Buffer *buffer = uniformBuffer(64);
    std::array<float, 32> values{};
    std::iota(values.begin(), values.end(), 1.0F);
    buffer->update(values.data(), 64);
    buffer->resize(128);
    EXPECT_EQ(sent([&] { buffer->update(values.data(), 128); }).first, 128U) << "the resized store's bytes are undefined";
    EXPECT_EQ(as<float>(bufferBytes(buffer)), std::vector<float>(values.begin(), values.end()));
}

} // namespace
} // namespace qz::gfx
