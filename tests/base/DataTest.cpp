/*
 * Checks how the byte buffer owns its memory: copying in, adopting a heap block, giving it back
 * and moving it between objects. The later tests drive the resizing adapters, one over this buffer
 * and one over a string, and look at the adapted object directly to see each change. Block
 * addresses are compared as well as contents, which tells a transfer from a copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Data.h"

namespace {

// The block comes from malloc, matching the free with which the first test releases the block it
// takes back.
unsigned char *heapBytes(const char *text, size_t size) {
    auto *block = static_cast<unsigned char *>(malloc(size));
    memcpy(block, text, size);
    return block;
}

TEST(DataTest, CopyAdoptTakeAndEmptyStates) {
    qz::Data data;
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), nullptr);

    const unsigned char source[] = {1, 2, 3};
    data.copy(source, 3);
    ASSERT_EQ(data.getSize(), 3U);
    EXPECT_NE(data.getBytes(), source);
    EXPECT_EQ(memcmp(data.getBytes(), source, 3), 0);

    // Size 0 with a real source empties the buffer.
    data.copy(source, 0);
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0U);

    // An adopted block of size 0 counts as null although the address is kept.
    unsigned char *block = heapBytes("x", 1);
    data.adoptBuffer(block, 0);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(data.getBytes(), block);

    // The block goes back to the caller unfreed; the buffer is empty afterwards.
    uint32_t size = 99;
    unsigned char *taken = data.takeBuffer(&size);
    EXPECT_EQ(taken, block);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(data.getBytes(), nullptr);
    free(taken);

    // Set to 99 again so that the 0 below must have been written by this call, even with no block
    // to hand over.
    size = 99;
    EXPECT_EQ(data.takeBuffer(&size), nullptr);
    EXPECT_EQ(size, 0U);
}

TEST(DataTest, AdoptingItsOwnBlockKeepsIt) {
    qz::Data data;
    unsigned char *block = heapBytes("abcd", 4);
    data.adoptBuffer(block, 4);
    data.adoptBuffer(block, 2); // must not free the block it keeps
    EXPECT_EQ(data.getBytes(), block);
    EXPECT_EQ(data.getSize(), 2U);
    EXPECT_EQ(memcmp(data.getBytes(), "ab", 2), 0);
}

TEST(DataTest, MoveTransfersOwnershipAndSelfMoveEmpties) {
    qz::Data a;
    a.adoptBuffer(heapBytes("hello", 5), 5);
    unsigned char *block = a.getBytes();

    qz::Data b(std::move(a));
    EXPECT_TRUE(a.isNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(b.getBytes(), block);

    qz::Data c;
    // The target holds a block of its own first, so the assignment has something to replace;
    // afterwards it has the very block that a adopted.
    c.copy(reinterpret_cast<const unsigned char *>("old"), 3);
    c = std::move(b);
    EXPECT_EQ(c.getBytes(), block);
    EXPECT_EQ(c.getSize(), 5U);
    EXPECT_TRUE(b.isNull()); // NOLINT(bugprone-use-after-move)

    // The reference makes the next line a self-move without naming c on both sides, which
    // compilers warn about. The outcome expected is an empty buffer, not an unchanged one.
    qz::Data &alias = c;
    c = std::move(alias);
    EXPECT_EQ(c.getBytes(), nullptr);
    EXPECT_EQ(c.getSize(), 0U);
}

TEST(DataTest, DataAdapterResizesInPlaceKeepingContent) {
    qz::Data data;
    qz::ResizableBufferAdapter<qz::Data> adapter(&data);
    qz::ResizableBuffer &sink = adapter;
    EXPECT_EQ(sink.buffer(), nullptr);

    sink.resize(4);
    ASSERT_EQ(data.getSize(), 4U);
    memcpy(sink.buffer(), "wxyz", 4);

    void *before = sink.buffer();
    sink.resize(4); // the same size keeps the same block
    EXPECT_EQ(sink.buffer(), before);

    // Growing may move the block, so the content is read through data again and no earlier pointer
    // is used. Only the four bytes written before are compared.
    sink.resize(1 << 20);
    ASSERT_EQ(data.getSize(), 1U << 20);
    EXPECT_EQ(memcmp(data.getBytes(), "wxyz", 4), 0);
    sink.resize(2);
    ASSERT_EQ(data.getSize(), 2U);
    EXPECT_EQ(memcmp(data.getBytes(), "wx", 2), 0);

    sink.resize(0);
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0U);

    // A size past the 32-bit limit cannot be held and empties the buffer rather than wrapping.
    sink.resize(8);
    sink.resize(uint64_t{1} << 32);
    EXPECT_EQ(data.getBytes(), nullptr);
    EXPECT_EQ(data.getSize(), 0U);
}

TEST(DataTest, StringAdapterZeroFillsAndHasNoBufferWhenEmpty) {
    std::string text;
    text.reserve(64);
    qz::ResizableBufferAdapter<std::string> adapter(&text);
    // The data() of an empty std::string is never null, so the null must come from the adapter
    // looking at the size.
    EXPECT_EQ(adapter.buffer(), nullptr);

    adapter.resize(3);
    EXPECT_EQ(text, std::string(3, '\0'));
    EXPECT_EQ(adapter.buffer(), text.data());
    memcpy(adapter.buffer(), "abc", 3);
    adapter.resize(5);
    // The explicit length of 5 keeps the two zero bytes, which a plain literal conversion would
    // cut off after "abc".
    EXPECT_EQ(text, std::string("abc\0\0", 5));
    adapter.resize(0);
    EXPECT_EQ(adapter.buffer(), nullptr);
}

} // namespace
