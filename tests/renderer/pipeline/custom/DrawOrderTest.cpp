// The order of a scene queue's draws: opaque draws by hash, then nearer first, then shader; transparent draws by
// priority, hash, then farther first, then shader; a NaN depth after every number on both sides (a comparison
// that answered NaN inconsistently would break the sort itself). A queue filled again with the same keys keeps
// the order it found; another key sorts again.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "renderer/pipeline/custom/NativeExecutor.h"

namespace qz::render {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Draw {
    uint32_t priority;
    uint32_t hash;
    float depth;
    uint32_t shaderID;
};

// Each draw's subModel field carries its position in `draws` (never dereferenced), to read the order back; its
// shader field is an address whose low bits are the shader identity asked for (never dereferenced either).
std::vector<DrawEntry> entriesOf(const std::vector<Draw> &draws) {
    std::vector<DrawEntry> entries;
    for (size_t i = 0; i < draws.size(); ++i) {
        DrawEntry e;
        e.subModel = reinterpret_cast<scene::SubModel *>(static_cast<uintptr_t>(i + 1));
        e.priority = draws[i].priority;
        e.hash = draws[i].hash;
        e.depth = draws[i].depth;
        e.shader = reinterpret_cast<gfx::Shader *>(static_cast<uintptr_t>(draws[i].shaderID));
        entries.push_back(e);
    }
    return entries;
}

std::vector<size_t> orderOf(const std::vector<DrawEntry> &entries) {
    std::vector<size_t> order;
    for (const DrawEntry &e : entries) order.push_back(reinterpret_cast<uintptr_t>(e.subModel) - 1);
    return order;
}

TEST(DrawOrderTest, SortsByTheQueueKindsKeysWithNaNDepthsLast) {
    struct Case {
        const char *name;
        bool transparent;
        std::vector<Draw> draws;
        std::vector<size_t> expected;
    };
    const std::vector<Case> cases = {
        {"opaque: nearer first, NaN last", false,
         {{0, 1, kNaN, 0}, {0, 1, 2.0F, 0}, {0, 1, -1.0F, 0}, {0, 1, kNaN, 1}, {0, 1, 0.5F, 0}}, {2, 4, 1, 0, 3}},
        {"opaque: hash before depth, shader last", false,
         {{9, 2, 0.0F, 0}, {0, 1, 5.0F, 0}, {0, 2, -3.0F, 7}, {0, 2, -3.0F, 4}}, {1, 3, 2, 0}},
        {"transparent: farther first, NaN last", true,
         {{0, 1, kNaN, 0}, {0, 1, 2.0F, 0}, {0, 1, -1.0F, 0}, {0, 1, 0.5F, 0}}, {1, 3, 2, 0}},
        {"transparent: priority before hash before depth", true,
         {{1, 0, 9.0F, 0}, {0, 2, 9.0F, 0}, {0, 1, 1.0F, 0}, {0, 1, 3.0F, 0}}, {3, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        DrawOrder order;
        std::vector<DrawEntry> entries = entriesOf(c.draws);
        order.sort(entries, c.transparent);
        EXPECT_EQ(orderOf(entries), c.expected) << c.name;
    }
}

TEST(DrawOrderTest, AQueueFilledAgainWithTheSameKeysKeepsItsOrderAndAChangedKeySortsAgain) {
    DrawOrder order;
    std::vector<Draw> draws = {{0, 1, 3.0F, 0}, {0, 1, 1.0F, 0}, {0, 1, 2.0F, 0}};
    std::vector<DrawEntry> first = entriesOf(draws);
    order.sort(first, false);
    ASSERT_EQ(orderOf(first), (std::vector<size_t>{1, 2, 0}));

    // The next frame's fill: the same keys in the same order, other sub-models.
    std::vector<DrawEntry> again = entriesOf(draws);
    for (DrawEntry &e : again) e.passIndex = 5;
    order.sort(again, false);
    EXPECT_EQ(orderOf(again), (std::vector<size_t>{1, 2, 0}));
    EXPECT_EQ(again[0].passIndex, 5U); // the entries of this fill, not the last one's

    draws[0].depth = 0.0F; // the first draw came nearest
    std::vector<DrawEntry> moved = entriesOf(draws);
    order.sort(moved, false);
    EXPECT_EQ(orderOf(moved), (std::vector<size_t>{0, 1, 2}));

    draws.pop_back(); // one draw fewer
    std::vector<DrawEntry> fewer = entriesOf(draws);
    order.sort(fewer, false);
    EXPECT_EQ(orderOf(fewer), (std::vector<size_t>{0, 1}));
}

} // namespace
} // namespace qz::render
