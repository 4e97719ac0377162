/*
 * Checks the tuple twice over: the static assertions test a constant table while compiling, so a
 * wrong type, order or size stops the build, and the one runtime test writes to a store and moves
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "base/FlatTuple.h"

namespace qz {
namespace {

// A table made at compile time keeps its elements' types and order, including two of one type.
constexpr auto kTable = flatTuple(1, 2.5f, 'c', 7);
static_assert(decltype(kTable)::size == 4 && flatSize<decltype(kTable)> == 4);
static_assert(std::is_same_v<FlatElement<1, decltype(kTable)>, float>);
static_assert(std::is_same_v<FlatElement<3, decltype(kTable)>, int>);
static_assert(flatGet<0>(kTable) == 1 && flatGet<1>(kTable) == 2.5f && flatGet<2>(kTable) == 'c' &&
              flatGet<3>(kTable) == 7);
static_assert(FlatTuple<>::size == 0);

TEST(FlatTupleTest, AStoreStartsValueInitialisedAndHoldsWhatIsWrittenIntoIt) {
    FlatTuple<int, double, std::string, std::unique_ptr<int>> store{};
    EXPECT_EQ(flatGet<0>(store), 0);
    EXPECT_EQ(flatGet<1>(store), 0.0);
    EXPECT_TRUE(flatGet<2>(store).empty());
    EXPECT_EQ(flatGet<3>(store), nullptr);

    flatGet<0>(store) = -4;
    flatGet<2>(store) = "text";
    flatGet<3>(store) = std::make_unique<int>(9);
    // A unique_ptr cannot be copied, so this compiles only if the tuple moves its elements; the 9
    // must arrive with its ownership.
    FlatTuple<int, double, std::string, std::unique_ptr<int>> moved = std::move(store);
    EXPECT_EQ(flatGet<0>(moved), -4);
    EXPECT_EQ(flatGet<2>(moved), "text");
    ASSERT_NE(flatGet<3>(moved), nullptr);
    EXPECT_EQ(*flatGet<3>(moved), 9);
}

} // namespace
} // namespace qz
