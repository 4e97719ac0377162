#pragma once

// The room of arrays that are emptied and filled again frame after frame with about as many items each time: kept
// across fills, so that a fill allocates only when it holds more than ever, yet never far beyond what a fill holds,
// so that an array that grew once in steps, or holds much less than it did, gives its room back.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace qz {

namespace detail {

// The room kept for `count` items: a sixteenth more, so that a count creeping up is not made room for each fill.
constexpr size_t keptRoomFor(size_t count) { return count + count / 16; }

template <typename T>
void moveToRoom(std::vector<T> &items, size_t room) {
    std::vector<T> kept;
    kept.reserve(std::max(room, items.size()));
    kept.insert(kept.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(kept);
}

} // namespace detail

// Before a fill of `count` items: room for them (and a sixteenth more) if there is less, the room given back if
// there is more than twice that.
template <typename T>
void makeRoomFor(std::vector<T> &items, size_t count) {
    const size_t room = items.capacity();
    const size_t wanted = detail::keptRoomFor(count);
    if (room >= count && room <= 2 * wanted + 64) return;
    detail::moveToRoom(items, wanted);
}

// After a fill that found the array with room for `before` items: the room it grew to beyond what it holds (and a
// sixteenth more) given back, and so is the room of an array holding less than half of it.
template <typename T>
void trimAfterFill(std::vector<T> &items, size_t before) {
    const size_t room = items.capacity();
    const size_t wanted = detail::keptRoomFor(items.size());
    if ((room > before && room > wanted + 64) || room > 2 * wanted + 64) detail::moveToRoom(items, wanted);
}

} // namespace qz
