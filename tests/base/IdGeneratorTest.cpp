/*
 * Checks the generators that number ids behind a category prefix, from the random start through
 * counting to the wrap at 32 bits. Most tests feed scripted draws in place of the random source,
 * which makes the start and the number of draws exact. The last test uses the process-wide
 * generators, whose numbers are unknown, and so compares two ids with each other.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/IdGenerator.h"

namespace {

using qz::PrefixedIdGenerator;

// Replays fixed draws and counts how many were taken.
struct ScriptedSource {
    std::vector<uint32_t> draws;
    size_t taken = 0;
    // The returned function keeps a pointer to this object, which must outlive it. Functions from
    // one script share its position, and at() throws if more draws are asked for than were listed.
    PrefixedIdGenerator::RandomSource source() {
        return [this] { return draws.at(taken++); };
    }
};

TEST(PrefixedIdGeneratorTest, IdsAreCategoryPointAndConsecutiveNumbers) {
    ScriptedSource s{{41}};
    PrefixedIdGenerator tex("Tex", s.source());
    EXPECT_EQ(tex.getPrefix(), "Tex.");
    EXPECT_EQ(tex.nextId(), "Tex.42");
    EXPECT_EQ(tex.nextId(), "Tex.43");
    EXPECT_EQ(tex.getCounter(), 43U);
}

TEST(PrefixedIdGeneratorTest, StartIsUnbiasedOverZeroTo998) {
    // (2^32 - 1) / 999 = 4299266, so draws from 999 * 4299266 = 4294966734 up to 2^32 - 1 are redrawn.
    struct Case {
        const char *name;
        std::vector<uint32_t> draws;
        uint32_t expectedStart;
        size_t expectedTaken;
    };
    // The accepted draws fill whole runs of 999, so each remainder is equally likely: 4294966733
    // gives 998. Without the redraw, the 562 values above it would favour the starts 0 to 561.
    const Case cases[] = {
        {"zero", {0}, 0, 1},
        {"plain modulo", {1000}, 1, 1},
        {"largest accepted draw", {4294966733U}, 998, 1},
        {"first rejected draw", {4294966734U, 7}, 7, 2},
        {"largest draw rejected twice", {4294967295U, 4294967000U, 998}, 998, 3},
    };
    for (const Case &c : cases) {
        ScriptedSource s{c.draws};
        EXPECT_EQ(PrefixedIdGenerator::drawStart(s.source()), c.expectedStart) << c.name;
        EXPECT_EQ(s.taken, c.expectedTaken) << c.name;
    }
}

TEST(PrefixedIdGeneratorTest, FirstNumberIsBetween1And999) {
    for (const uint32_t start : {0U, 998U}) {
        ScriptedSource s{{start}};
        PrefixedIdGenerator g("Node", s.source());
        EXPECT_EQ(g.nextId(), "Node." + std::to_string(start + 1));
    }
}

TEST(PrefixedIdGeneratorTest, CounterWrapsToZeroWithoutLeadingZeros) {
    PrefixedIdGenerator g("global");
    // Two below 2^32, and the counter is raised before it is used, so the first id has the largest
    // 32-bit number and the second wraps.
    g.setCounter(4294967294U);
    EXPECT_EQ(g.nextId(), "global.4294967295");
    EXPECT_EQ(g.nextId(), "global.0");
    EXPECT_EQ(g.nextId(), "global.1");
}

TEST(PrefixedIdGeneratorTest, EachGeneratorDrawsItsOwnStart) {
    ScriptedSource s{{5, 600}};
    PrefixedIdGenerator a("Node", s.source());
    PrefixedIdGenerator b("Node", s.source());
    EXPECT_EQ(a.getCounter(), 5U);
    EXPECT_EQ(b.getCounter(), 600U);

    // From the process twister: forty generators of one category cannot all share a start unless the draws
    // are not independent (chance 999^-39).
    std::set<uint32_t> starts;
    for (int i = 0; i < 40; ++i) {
        const PrefixedIdGenerator g("Node");
        EXPECT_LT(g.getCounter(), 999U);
        starts.insert(g.getCounter());
    }
    EXPECT_GT(starts.size(), 1U);
}

TEST(PrefixedIdGeneratorTest, ProcessWideGeneratorsAreReadyBeforeMain) {
    EXPECT_EQ(qz::textureIdGenerator.getPrefix(), "Tex.");
    EXPECT_EQ(qz::nodeIdGenerator.getPrefix(), "Node.");
    EXPECT_EQ(qz::globalIdGenerator.getPrefix(), "global.");

    // Two nodes made one after the other get consecutive numbers.
    const std::string first = qz::nodeIdGenerator.nextId();
    const std::string second = qz::nodeIdGenerator.nextId();
    ASSERT_EQ(first.rfind("Node.", 0), 0U);
    ASSERT_EQ(second.rfind("Node.", 0), 0U);
    // Skips the five characters of "Node.". The modulo covers the wrap, where 4294967295 is
    // followed by 0.
    EXPECT_EQ(std::stoul(second.substr(5)), (std::stoul(first.substr(5)) + 1) % 4294967296UL);
}

} // namespace
