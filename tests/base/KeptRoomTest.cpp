#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/KeptRoom.h"

namespace qz {
namespace {

// An array of `size` items whose room is `room` items (room >= size), item i holding "item i".
std::vector<std::string> arrayOf(size_t size, size_t room) {
    std::vector<std::string> items;
    items.reserve(room);
    for (size_t i = 0; i < size; ++i) items.push_back("item " + std::to_string(i));
    return items;
}

// An array of `size` items in a room of `room` items, changed by `change`: its room is then `after`, its items the
// same.
template <typename Change>
void expectRoomAfter(const char *what, size_t size, size_t room, const Change &change, size_t after) {
    std::vector<std::string> items = arrayOf(size, room);
    change(items);
    EXPECT_EQ(items.capacity(), after) << what;
    ASSERT_EQ(items.size(), size) << what;
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(items[i], "item " + std::to_string(i)) << what << ", item " << i;
}

TEST(KeptRoom, ARoomIsMadeForACountBeforeAFillAndGivenBackFarBeyondIt) {
    struct Case {
        const char *what;
        size_t size;  // items already in the array
        size_t room;  // its room
        size_t count; // the fill to come
        size_t after; // the room expected: a sixteenth more than the count where it changes
    };
    const Case cases[] = {
        {"an empty array, a first fill of 10,000", 0, 0, 10000, 10625},
        {"room for the count already", 0, 10000, 10000, 10000},
        {"a count grown by one over the room", 0, 10000, 10001, 10626},
        {"twice the room wanted and 64 more is kept", 0, 2 * 10625 + 64, 10000, 2 * 10625 + 64},
        {"one more than that is given back", 0, 2 * 10625 + 65, 10000, 10625},
        {"a room of 16,384 for a count of 10", 0, 16384, 10, 10},
        {"items held are kept, beyond the count", 300, 16384, 100, 300},
    };
    for (const Case &c : cases) {
        const auto fill = [&](std::vector<std::string> &items) { makeRoomFor(items, c.count); };
        expectRoomAfter(c.what, c.size, c.room, fill, c.after);
    }
}

TEST(KeptRoom, AFillThatGrewOrHoldsUnderHalfGivesItsRoomBack) {
    struct Case {
        const char *what;
        size_t before; // the room when the fill began
        size_t size;   // what the fill holds
        size_t room;   // the room it ended with
        size_t after;  // the room expected
    };
    const Case cases[] = {
        {"grown in steps from 1,024 to 16,384 for 10,000", 1024, 10000, 16384, 10625},
        {"grown, within a sixteenth and 64 of what it holds", 1024, 10000, 10625 + 64, 10625 + 64},
        {"not grown, a fill of 9,000 in a room of 16,384", 16384, 9000, 16384, 16384},
        {"not grown, holding under half", 16384, 1000, 16384, 1062},
        {"a small array that grew", 0, 40, 64, 64},
    };
    for (const Case &c : cases) {
        const auto fill = [&](std::vector<std::string> &items) { trimAfterFill(items, c.before); };
        expectRoomAfter(c.what, c.size, c.room, fill, c.after);
    }
}

} // namespace
} // namespace qz
