#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/event/RingList.h"

namespace {

struct Node {
    char name{};
    Node *next{nullptr};
    Node *prev{nullptr};
};

// The names met walking forwards from the first node, then backwards from the last, so a broken link either
// way shows.
std::string walk(Node *first) {
    std::string out;
    if (first == nullptr) return out;
    for (Node *n = first;;) {
        out += n->name;
        n = n->next;
        if (n == first) break;
    }
    out += '|';
    for (Node *n = first->prev;;) {
        out += n->name;
        if (n == first) break;
        n = n->prev;
    }
    return out;
}

TEST(RingList, AppendKeepsInsertionOrderBothWays) {
    std::array<Node, 3> nodes{{{'a'}, {'b'}, {'c'}}};
    Node *first = nullptr;
    for (Node &n : nodes) qz::event::ringAppend(first, &n);
    EXPECT_EQ(walk(first), "abc|cba");
    EXPECT_EQ(first, &nodes[0]);
}

TEST(RingList, UnlinkClosesTheGapAndClearsTheNode) {
    struct Case {
        int appended;        // nodes a, b, c, ... appended in order
        int removed;         // index of the node taken out
        const char *walk;    // what is left, forwards then backwards
        int firstAfter;      // index of the first node after, -1 for an empty list
    };
    const std::vector<Case> cases{
        {1, 0, "", -1},         // the only node
        {3, 0, "bc|cb", 1},     // the first: its successor becomes first
        {3, 1, "ac|ca", 0},     // a middle one
        {3, 2, "ab|ba", 0},     // the last: the first's prev moves back
        {2, 1, "a|a", 0},       // a pair shrinks to a node linked to itself
    };
    for (const Case &c : cases) {
        std::array<Node, 3> nodes{{{'a'}, {'b'}, {'c'}}};
        Node *first = nullptr;
        for (int i = 0; i < c.appended; ++i) qz::event::ringAppend(first, &nodes[i]);
        qz::event::ringUnlink(first, &nodes[c.removed]);
        SCOPED_TRACE(std::string(1, nodes[c.removed].name) + " out of " + std::to_string(c.appended));
        EXPECT_EQ(walk(first), c.walk);
        EXPECT_EQ(first, c.firstAfter < 0 ? nullptr : &nodes[c.firstAfter]);
        EXPECT_EQ(nodes[c.removed].next, nullptr);
        EXPECT_EQ(nodes[c.removed].prev, nullptr);
    }
}

TEST(RingList, AnUnlinkedNodeCanBeAppendedAgain) {
    std::array<Node, 3> nodes{{{'a'}, {'b'}, {'c'}}};
    Node *first = nullptr;
    for (Node &n : nodes) qz::event::ringAppend(first, &n);
    qz::event::ringUnlink(first, &nodes[0]);
    qz::event::ringAppend(first, &nodes[0]);
    EXPECT_EQ(walk(first), "bca|acb");
}

} // namespace
