#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "renderer/gfx-device/InlineFirstArray.h"

namespace qz::gfx {
namespace {

struct Record {
    uint32_t id{7}; // a default other than zero, so that a new element not made by its constructor shows
    const void *object{nullptr};
    bool operator==(const Record &) const = default;
};

// The array as a std::vector of the same records holds them: size, then each element in order.
void expectSame(const InlineFirstArray<Record> &array, const std::vector<Record> &expected, const char *step) {
    ASSERT_EQ(array.size(), expected.size()) << step;
    EXPECT_EQ(array.empty(), expected.empty()) << step;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(array[i], expected[i]) << step << ", element " << i;
        EXPECT_EQ(&array.at(i), &array[i]) << step;
    }
    EXPECT_THROW(array.at(expected.size()), std::out_of_range) << step;
    size_t walked = 0;
    for (const Record &record : array) EXPECT_EQ(record, expected[walked++]) << step;
    EXPECT_EQ(walked, expected.size()) << step;
}

// Resizes through a table of lengths (growing and shrinking, across the one kept in place), marking each element
// after each step, and holds what a std::vector resized the same way holds.
TEST(InlineFirstArray, ResizesAsAVectorDoes) {
    const std::vector<std::vector<size_t>> sequences = {
        {1, 1, 0}, {1, 2, 1}, {3, 1, 4}, {2, 5, 2, 0, 1}, {0, 6, 6, 3}, {4, 0, 2},
    };
    for (const auto &lengths : sequences) {
        InlineFirstArray<Record> array;
        std::vector<Record> expected;
        uint32_t mark = 100;
        for (const size_t length : lengths) {
            array.resize(length);
            expected.resize(length);
            expectSame(array, expected, "after resize");
            // Marks the last element only, so that the others show whether they kept their values.
            if (length > 0) {
                array[length - 1] = {mark, &array};
                expected[length - 1] = {mark, &array};
                ++mark;
            }
        }
        expectSame(array, expected, "at the end");
        array.clear();
        expectSame(array, {}, "cleared");
    }
}

// One element lies in the array itself; more lie outside it.
TEST(InlineFirstArray, KeepsOneElementInPlace) {
    InlineFirstArray<Record> array;
    const auto *begin = reinterpret_cast<const char *>(&array);
    const auto inside = [&](const Record *at) {
        const auto *byte = reinterpret_cast<const char *>(at);
        return byte >= begin && byte < begin + sizeof array;
    };
    array.resize(1);
    EXPECT_TRUE(inside(array.data()));
    array.resize(2);
    EXPECT_FALSE(inside(array.data()));
    array.resize(1);
    EXPECT_TRUE(inside(array.data()));
}

// Copies hold the same records and stay apart from their source; a move takes them and leaves the source empty.
TEST(InlineFirstArray, CopiesAndMovesEveryLength) {
    for (const size_t length : {size_t{0}, size_t{1}, size_t{2}, size_t{5}}) {
        InlineFirstArray<Record> source;
        std::vector<Record> expected(length);
        source.resize(length);
        for (size_t i = 0; i < length; ++i) {
            source[i].id = static_cast<uint32_t>(10 + i);
            expected[i].id = static_cast<uint32_t>(10 + i);
        }
        InlineFirstArray<Record> copied(source);
        expectSame(copied, expected, "copy-constructed");
        InlineFirstArray<Record> assigned;
        assigned.resize(3);
        assigned = source;
        expectSame(assigned, expected, "copy-assigned");
        if (length > 0) {
            copied[0].id = 99;
            EXPECT_EQ(source[0].id, 10U) << "a copy shares its records with its source";
        }
        InlineFirstArray<Record> moved(std::move(assigned));
        expectSame(moved, expected, "move-constructed");
        expectSame(assigned, {}, "moved from"); // NOLINT(bugprone-use-after-move): a move leaves it empty
        InlineFirstArray<Record> moveAssigned;
        moveAssigned.resize(2);
        moveAssigned = std::move(moved);
        expectSame(moveAssigned, expected, "move-assigned");
    }
}

} // namespace
} // namespace qz::gfx
