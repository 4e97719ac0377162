// The layout graph's archive: the committed fixtures are the test writer's bytes, what the reader makes of the
// format's own cases, the look-up of vertices by relative names, and damaged data, which ends every load with an
// error instead of reading past the end or reserving what the data cannot hold.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "renderer/gfx-device/Enums.h"
#include "renderer/pipeline/custom/LayoutGraphArchive.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/LayoutGraphWriter.h"

namespace qz::render {
namespace {

namespace w = test::layout;

// The test writer keeps its own numbers for these types. Tying them to gfx::Type stops the build
// if the enum is renumbered, where the written bytes would otherwise quietly name other types.
static_assert(w::kFloat4 == static_cast<uint32_t>(gfx::Type::FLOAT4) &&
              w::kMat4 == static_cast<uint32_t>(gfx::Type::MAT4) &&
              w::kSampler2D == static_cast<uint32_t>(gfx::Type::SAMPLER2D) &&
              w::kSamplerCube == static_cast<uint32_t>(gfx::Type::SAMPLER_CUBE));

// Loads the bytes into a fresh graph; the error text of a failed load, empty on success.
std::string load(const std::string &bytes, LayoutGraphData &g) {
    std::istringstream in(bytes);
    BinaryInputArchive archive(in, defaultResource());
    // Only LayoutGraphError becomes text; another exception escapes and fails the calling test. A
    // failed load leaves in the graph what was read before the error, which FormatCases counts, so
    // callers start again from a new graph.
    try {
        loadLayoutGraph(archive, g);
    } catch (const LayoutGraphError &e) {
        return e.what();
    }
    return {};
}

TEST(LayoutGraphFixtures, TheCommittedBytesAreTheWritersOutput) {
    const std::pair<const char *, w::Graph> fixtures[] = {{"minimal", w::minimalGraph()},
                                                          {"forward", w::forwardGraph()}};
    // Only the variable's presence counts, so setting it to 0 rewrites the files too.
    const bool rewrite = std::getenv("QZ_WRITE_LAYOUT_FIXTURES") != nullptr;
    for (const auto &[name, graph] : fixtures) {
        const std::string bytes = w::write(graph);
        if (rewrite) {
            // The stream is a temporary, closed at the end of the statement, so the bytes are on
            // disk before the comparisons below read them back. In a rewriting run those
            // comparisons therefore check the files just written.
            std::ofstream(w::fixturePath(name), std::ios::binary) << bytes;
            std::ofstream(w::seedPath(name), std::ios::binary) << bytes;
        }
        EXPECT_EQ(qz::test::readAll(w::fixturePath(name)), bytes) << name << ": QZ_WRITE_LAYOUT_FIXTURES=1 rewrites it";
        EXPECT_EQ(qz::test::readAll(w::seedPath(name)), bytes) << name << " as a fuzzing seed";
    }
    // Fifteen numbers and one text of seven bytes.
    EXPECT_EQ(w::fixture("minimal").size(), 135U);
}

TEST(LayoutGraphArchive, TheForwardFixtureLoadsWithItsPathsSetsAndNames) {
    LayoutGraphData g;
    ASSERT_EQ(load(w::fixture("forward"), g), "");
    ASSERT_EQ(g.numVertices(), 2U);
    EXPECT_FALSE(g.isPhase(0));
    EXPECT_TRUE(g.isPhase(1));
    EXPECT_EQ(g.parentOf(1), 0U);
    // The path joins the parent's name and the vertex's own. Both are "default" here, so the phase
    // at 1 differs from its parent at 0 only by the second step.
    EXPECT_EQ(g.pathOf(1), "/default/default");
    EXPECT_EQ(g.updateFrequencies[0], UpdateFrequency::PER_PASS);
    const DescriptorSetLayoutData &pass = g.layouts[0].descriptorSets.at(UpdateFrequency::PER_PASS).descriptorSetLayoutData;
    ASSERT_EQ(pass.descriptorBlocks.size(), 2U);
    EXPECT_EQ(pass.descriptorBlocks[1].type, DescriptorTypeOrder::SAMPLER_TEXTURE);
    EXPECT_EQ(pass.descriptorBlocks[1].descriptors[1].type, gfx::Type::SAMPLER_CUBE);
    // The map's key is a descriptor id, not a position in the set. A missing id makes at() throw,
    // which fails the test.
    EXPECT_EQ(pass.uniformBlocks.at(1).members.size(), 19U);
    EXPECT_EQ(g.phase(1).rootSignature, "forward");
    EXPECT_EQ(findDescriptorId(g, "QZForwardLight"), 8U);
    EXPECT_NE(findUniformId(g, "qz_viewPort"), kNullId);
    EXPECT_EQ(g.shaderLayoutIndex.at(PmrString("default")), 1U);
}

TEST(LayoutGraphArchive, FormatCases) {
    // The error is the exact text expected, empty for a load that succeeds. The vertex count is
    // checked after failed loads as well.
    struct Case {
        const char *what;
        w::Graph graph;
        const char *error;
        uint32_t vertices;
    };
    w::Graph empty;
    empty.counts = {0, 12, 1e6, 3e9}; // the reserve hints may be anything
    w::Graph roots;
    // Both -1 and 4294967295, the largest 32-bit unsigned value, mean "no parent", so "a" and "b"
    // are roots. The phase "p" has parent 0 and becomes the only child of "a".
    roots.vertices = {w::Vertex{0, -1, "a", 3, {}, {}, {}, {}, {}, {}},
                      w::Vertex{0, 4294967295.0, "b", 3, {}, {}, {}, {}, {}, {}},
                      w::Vertex{1, 0, "p", 2, {}, {}, {}, "", {}, {}}};
    w::Graph kindTwo = roots;
    // The odd vertex goes in at index 2, ahead of the phase. Two vertices are complete when the
    // load fails on it, hence the 2 expected below.
    kindTwo.vertices.insert(kindTwo.vertices.begin() + 2, w::Vertex{2, 0, "odd", 3, {}, {}, {}, {}, {}, {}});
    const Case cases[] = {
        {"all counts 0", empty, "", 0},
        {"parents -1 and 4294967295", roots, "", 3},
        {"a vertex of kind 2", kindTwo, "load graph failed", 2},
    };
    for (const Case &c : cases) {
        LayoutGraphData g;
        EXPECT_EQ(load(w::write(c.graph), g), c.error) << c.what;
        EXPECT_EQ(g.numVertices(), c.vertices) << c.what;
        // The names must grow in step with the vertices, even when the load stops half way.
        EXPECT_EQ(g.names.size(), c.vertices) << c.what;
    }
    LayoutGraphData g;
    ASSERT_EQ(load(w::write(roots), g), "");
    EXPECT_TRUE(g.vertices[0].parents.empty());
    EXPECT_TRUE(g.vertices[1].parents.empty());
    EXPECT_EQ(g.vertices[0].children, PmrVector<uint32_t>({2}));
    EXPECT_EQ(lookupLayoutID(kNullId, "b", g), 1U);
}

// The second set entry is dropped but its bytes must still be consumed. Otherwise the phase after
// it would be read from the wrong place and "label" and "prog" would not come out right.
TEST(LayoutGraphArchive, ARepeatedRateKeepsTheFirstAndReadingGoesOn) {
    w::Graph graph;
    w::SetLayout first;
    first.capacity = 8;
    w::SetLayout second;
    second.capacity = 1;
    second.blocks = {w::Block{2, 16, 0, 1, {{0, 28}}}};
    // Both entries carry rate 3. They differ in capacity, 8 against 1, and only the second has a
    // block and a binding, so the checks below can tell which one was kept.
    graph.vertices = {w::Vertex{0, -1, "p", 3, {w::SetEntry{3, first, {}}, w::SetEntry{3, second, {{0, 16, 1, 16}}}},
                                {}, {}, {}, {}, {}},
                      w::Vertex{1, 0, "q", 2, {}, {}, {}, "label", {}, {{"prog", 0}}}};
    // The second entry's block refers to descriptor id 0, which needs a name in this list to be
    // valid.
    graph.descriptorNames = {"t"};
    // The phase names a program it does not hold: the program index must fit its list.
    std::string bytes = w::write(graph);
    LayoutGraphData g;
    EXPECT_EQ(load(bytes, g), "layout graph program number 0 names no program");

    // One default program makes index 0 valid; nothing else in the graph changes between the
    // failing load and this one.
    graph.vertices[1].programs.resize(1);
    g = LayoutGraphData();
    ASSERT_EQ(load(w::write(graph), g), "");
    const DescriptorSetMap &sets = g.layouts[0].descriptorSets;
    ASSERT_EQ(sets.size(), 1U);
    EXPECT_EQ(sets.begin()->second.descriptorSetLayoutData.capacity, 8U);
    EXPECT_TRUE(sets.begin()->second.descriptorSetLayoutInfo.bindings.empty());
    EXPECT_EQ(g.phase(1).rootSignature, "label");
    EXPECT_EQ(g.phase(1).shaderIndex.at(PmrString("prog")), 0U);
}

TEST(LayoutGraphArchive, TwoVerticesOfOnePathResolveToTheEarlier) {
    w::Graph graph;
    // The two differ only in their rate, and both stay in the graph; the shared path leads to
    // index 0.
    graph.vertices = {w::Vertex{0, -1, "same", 3, {}, {}, {}, {}, {}, {}},
                      w::Vertex{0, -1, "same", 1, {}, {}, {}, {}, {}, {}}};
    LayoutGraphData g;
    ASSERT_EQ(load(w::write(graph), g), "");
    EXPECT_EQ(g.numVertices(), 2U);
    EXPECT_EQ(lookupLayoutID(kNullId, "same", g), 0U);
}

TEST(LayoutGraphArchive, VerticesAreLookedUpByRelativeNames) {
    w::Graph graph;
    // The vertices are /x at 0, /y at 1 and /x/y at 2. The name "y" thus means 1 from the root but
    // 2 from parent 0, which shows whether a look-up starts at the right place.
    graph.vertices = {w::Vertex{0, -1, "x", 3, {}, {}, {}, {}, {}, {}}, w::Vertex{0, -1, "y", 3, {}, {}, {}, {}, {}, {}},
                      w::Vertex{0, 0, "y", 3, {}, {}, {}, {}, {}, {}}};
    LayoutGraphData g;
    ASSERT_EQ(load(w::write(graph), g), "");
    // For example, "x/../y" enters x, steps back to the root and finds 1, while "x/./y" stays in x
    // and finds 2. Ending at the root itself gives kNullId, since no vertex stands for it, and so
    // does parent 7, which the graph does not have.
    const struct {
        uint32_t parent;
        const char *name;
        uint32_t found;
    } cases[] = {
        {kNullId, "x/./y", 2}, {kNullId, "x/y", 2}, {0, "./y", 2},   {kNullId, "x/../y", 1},
        {kNullId, "..", kNullId}, {kNullId, "x/.", 0}, {0, "..", kNullId}, {kNullId, "z", kNullId},
        {7, "y", kNullId},
        // A step back that, after an earlier one, has no "/" left before it: no such path, and no throw.
        {kNullId, "xy/..c/..", kNullId},
    };
    for (const auto &c : cases) EXPECT_EQ(lookupLayoutID(c.parent, c.name, g), c.found) << c.parent << " " << c.name;
}

TEST(LayoutGraphArchive, TheSameTextTwiceGivesEqualViews) {
    w::Writer out;
    out.text("default");
    out.text("default");
    std::istringstream in(out.bytes);
    BinaryInputArchive archive(in, defaultResource());
    // The first text is copied into a string of its own, so the comparison holds real characters
    // even if the second read were to reuse the archive's storage.
    const std::string first(archive.readString());
    EXPECT_EQ(archive.readString(), first);
    EXPECT_EQ(archive.bytesLeft(), 0U);
    // With no bytes left, a further read must throw and not return a made-up number.
    EXPECT_THROW(archive.readNumber(), LayoutGraphError);
}

// Damaged data ends the load with a line naming what was wrong; nothing is read past the end and no count larger
// than the data is reserved (the sanitizer runs would see either).
TEST(LayoutGraphArchive, DamagedDataEndsTheLoad) {
    const std::string forward = w::fixture("forward");
    // The loop stops one byte short of the full size, because the whole fixture loads. Only the
    // presence of an error is checked, as its wording depends on where the cut falls.
    for (size_t size = 0; size < forward.size(); ++size) {
        LayoutGraphData g;
        EXPECT_NE(load(forward.substr(0, size), g), "") << "cut at " << size;
    }

    // Numbers are eight-byte doubles, so number i starts at byte 8 * i, but only up to the first
    // text, whose characters shift what follows. Index 6, at byte 48, is that text's length and
    // the last one used here. The bytes come in by value, so the fixture itself stays whole for
    // the next case.
    const auto withNumber = [](std::string bytes, size_t numberIndex, double value) {
        std::memcpy(bytes.data() + numberIndex * 8, &value, 8);
        return bytes;
    };
    const std::string minimal = w::fixture("minimal");
    // The vertex count is tried at two sizes: 4e9 still fits 32 bits and is caught by comparing it
    // with the data left, while 1e300 already fails as a number. A length of -1 is reported as too
    // long, not as out of range.
    const struct {
        const char *what;
        std::string bytes;
        const char *error;
    } cases[] = {
        {"four billion vertices", withNumber(minimal, 0, 4e9), "layout graph count 4000000000 exceeds the data"},
        {"a parent after the vertex", withNumber(minimal, 5, 3), "layout graph parent 3 names no earlier vertex"},
        {"a count that is no number", withNumber(minimal, 0, std::numeric_limits<double>::quiet_NaN()),
         "layout graph number out of range"},
        {"a count past the integers", withNumber(minimal, 0, 1e300), "layout graph number out of range"},
        {"a name longer than the data", withNumber(minimal, 6, 1e9), "layout graph text longer than the data"},
        {"a negative name length", withNumber(minimal, 6, -1), "layout graph text longer than the data"},
    };
    for (const auto &c : cases) {
        LayoutGraphData g;
        EXPECT_EQ(load(c.bytes, g), c.error) << c.what;
    }

    // These graphs pass through the writer, so their counts and lengths agree with the data and
    // only a reference is wrong.
    w::Graph graph = w::forwardGraph();
    graph.vertices[0].sets[0].layout.blocks[0].descriptors[0].id = 99;
    LayoutGraphData g;
    EXPECT_EQ(load(w::write(graph), g), "layout graph descriptor id 99 names no descriptor");
    graph = w::forwardGraph();
    // The forward graph has two vertices, 0 and 1, so index 5 points past them.
    graph.layoutIndex = {{"default", 5}};
    g = LayoutGraphData();
    EXPECT_EQ(load(w::write(graph), g), "layout graph vertex 5 names no vertex");
}

} // namespace
} // namespace qz::render
