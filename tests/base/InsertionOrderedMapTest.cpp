/*
 * Checks that the map iterates in insertion order and that lookups stay right when an erase shifts
 * the later entries. One map is taken through filling, erasing, adding again and copying, so each
 * step builds on the last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/InsertionOrderedMap.h"

namespace qz {
namespace {

using Map = InsertionOrderedMap<std::string, int>;

std::vector<std::string> keys(const Map &map) {
    std::vector<std::string> out;
    for (const auto &entry : map) out.push_back(entry.first);
    return out;
}

TEST(InsertionOrderedMap, KeepsInsertionOrderAndFindsEveryKeyAfterErasing) {
    Map map;
    // Since C++17 the right side of an assignment is evaluated first, so each value is the size
    // before its key is added: delta 0, alpha 1, up to charlie 4.
    for (const char *key : {"delta", "alpha", "echo", "bravo", "charlie"}) map[key] = static_cast<int>(map.size());
    EXPECT_FALSE(map.insert("alpha", 99)) << "a present key keeps its value";
    EXPECT_EQ(*map.find("alpha"), 1);

    EXPECT_TRUE(map.erase("alpha"));
    EXPECT_FALSE(map.erase("alpha"));
    EXPECT_EQ(keys(map), (std::vector<std::string>{"delta", "echo", "bravo", "charlie"}));
    // Every entry after the erased one is still found, with its own value.
    const std::vector<std::pair<std::string, int>> expected{{"delta", 0}, {"echo", 2}, {"bravo", 3}, {"charlie", 4}};
    for (const auto &[key, value] : expected) {
        ASSERT_NE(map.find(key), nullptr) << key;
        EXPECT_EQ(*map.find(key), value) << key;
    }
    EXPECT_EQ(map.find("alpha"), nullptr);

    EXPECT_TRUE(map.insert("alpha", 7));
    EXPECT_EQ(keys(map).back(), "alpha") << "a key added again goes to the end";
    const Map copy = map;
    map.erase("delta");
    EXPECT_EQ(*copy.find("delta"), 0);
    EXPECT_EQ(*copy.find("alpha"), 7);
    EXPECT_EQ(copy.size(), 5U);
}

} // namespace
} // namespace qz
