#pragma once

// A writer of layout-graph archives for the tests, written from the format's description and sharing nothing
// with the reader: numbers are little-endian doubles, texts a length and their bytes. The fixtures it writes are
// committed (tests/renderer/pipeline/custom/layouts and the fuzzer's seeds); a test checks they are still its
// output.

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileUtilsTestSupport.h"

namespace qz::test::layout {

class Writer {
public:
    void number(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFU));
    }
    template <typename... Numbers>
    void numbers(Numbers... values) {
        (number(static_cast<double>(values)), ...);
    }
    void text(const std::string &value) {
        number(static_cast<double>(value.size()));
        bytes += value;
    }
    std::string bytes;
};

struct Member {
    std::string name;
    uint32_t type;
    uint32_t count;
};
struct UniformBlock {
    uint32_t id;
    uint32_t set;
    uint32_t binding;
    std::string name;
    std::vector<Member> members;
    uint32_t count{1};
};
struct Descriptor {
    uint32_t id;
    uint32_t type;
    uint32_t count{1};
};
struct Block {
    uint32_t order;
    uint32_t visibility;
    uint32_t offset;
    uint32_t capacity;
    std::vector<Descriptor> descriptors;
    std::array<uint32_t, 4> extras{1, 0, 0, 0};
};
struct SetLayout {
    uint32_t slot{0xFFFFFFFFU};
    uint32_t capacity{0};
    uint32_t uniformCapacity{0};
    uint32_t samplerCapacity{0};
    std::vector<Block> blocks;
    std::vector<UniformBlock> uniformBlocks;
    std::vector<std::pair<uint32_t, uint32_t>> bindingMap;
};
struct SetEntry {
    uint32_t rate;
    SetLayout layout;
    std::vector<std::array<uint32_t, 4>> bindings; // binding, descriptor type, count, stage flags
};
struct Program {
    std::vector<SetEntry> sets;
    std::vector<SetEntry> secondSets;
};
struct Vertex {
    uint32_t kind;   // 0 pass, 1 phase; anything else is what a broken archive holds
    double parent;   // written as given: -1 and 4294967295 both mean none
    std::string name;
    uint32_t rate;
    std::vector<SetEntry> sets;
    std::vector<SetEntry> secondSets;
    std::vector<std::pair<uint32_t, uint32_t>> visibility; // pass vertices
    std::string label;                                     // phase vertices
    std::vector<Program> programs;
    std::vector<std::pair<std::string, uint32_t>> programIndex;
};
struct Graph {
    std::array<double, 4> counts{0, 0, 0, 0}; // vertex count (and its three reserve hints), written first
    bool countVertices{true};                 // the vertex count written is the list's own
    std::vector<Vertex> vertices;
    std::vector<std::string> descriptorNames;
    std::vector<std::pair<std::string, uint32_t>> descriptorIndex;
    std::vector<std::pair<std::string, uint32_t>> uniformIndex;
    std::vector<std::pair<std::string, uint32_t>> layoutIndex;
};

// A list: its length, then each entry as `entry` writes it.
template <typename List, typename Entry>
void writeList(Writer &w, const List &list, Entry entry) {
    w.number(static_cast<double>(list.size()));
    for (const auto &item : list) entry(item);
}

// Pairs of numbers: a pass's visibility by descriptor, a layout's binding by descriptor.
inline void writePairs(Writer &w, const std::vector<std::pair<uint32_t, uint32_t>> &pairs) {
    writeList(w, pairs, [&](const std::pair<uint32_t, uint32_t> &entry) { w.numbers(entry.first, entry.second); });
}

inline void writeSetLayout(Writer &w, const SetLayout &layout) {
    w.numbers(layout.slot, layout.capacity, layout.uniformCapacity, layout.samplerCapacity);
    writeList(w, layout.blocks, [&](const Block &block) {
        w.numbers(block.order, block.visibility, block.offset, block.capacity);
        for (uint32_t extra : block.extras) w.number(extra);
        writeList(w, block.descriptors, [&](const Descriptor &d) { w.numbers(d.id, d.type, d.count); });
    });
    writeList(w, layout.uniformBlocks, [&](const UniformBlock &ub) {
        w.numbers(ub.id, ub.set, ub.binding);
        w.text(ub.name);
        writeList(w, ub.members, [&](const Member &m) {
            w.text(m.name);
            w.numbers(m.type, m.count);
        });
        w.number(ub.count);
    });
    writePairs(w, layout.bindingMap);
}

inline void writeSets(Writer &w, const std::vector<SetEntry> &sets) {
    writeList(w, sets, [&](const SetEntry &set) {
        w.number(set.rate);
        writeSetLayout(w, set.layout);
        writeList(w, set.bindings, [&](const std::array<uint32_t, 4> &b) {
            for (uint32_t value : b) w.number(value);
        });
    });
}

inline void writeNameTable(Writer &w, const std::vector<std::pair<std::string, uint32_t>> &table) {
    writeList(w, table, [&](const std::pair<std::string, uint32_t> &entry) {
        w.text(entry.first);
        w.number(entry.second);
    });
}

inline std::string write(const Graph &g) {
    Writer w;
    w.number(g.countVertices ? static_cast<double>(g.vertices.size()) : g.counts[0]);
    for (int i = 1; i < 4; ++i) w.number(g.counts[i]);
    for (const Vertex &v : g.vertices) {
        w.number(v.kind);
        w.number(v.parent);
        w.text(v.name);
        w.number(v.rate);
        writeSets(w, v.sets);
        writeSets(w, v.secondSets);
        if (v.kind == 0) {
            writePairs(w, v.visibility);
        } else if (v.kind == 1) {
            w.text(v.label);
            writeList(w, v.programs, [&](const Program &p) {
                writeSets(w, p.sets);
                writeSets(w, p.secondSets);
            });
            writeNameTable(w, v.programIndex);
        }
    }
    writeList(w, g.descriptorNames, [&](const std::string &name) { w.text(name); });
    writeNameTable(w, g.descriptorIndex);
    writeNameTable(w, g.uniformIndex);
    writeNameTable(w, g.layoutIndex);
    w.number(0); // no effects
    return w.bytes;
}

// ---- the fixtures -----------------------------------------------------------------------------------------------

// Type codes of the device interface: four floats, 4 x 4 matrix, 2D and cube sampler.
inline constexpr uint32_t kFloat4 = 16;
inline constexpr uint32_t kMat4 = 25;
inline constexpr uint32_t kSampler2D = 28;
inline constexpr uint32_t kSamplerCube = 31;
inline constexpr uint32_t kVertexFragment = 0x11;
inline constexpr uint32_t kFragment = 0x10;

// One root pass "default" of rate 3 without sets: the smallest useful archive.
inline Graph minimalGraph() {
    Graph g;
    g.counts = {1, 0, 1, 0};
    g.vertices.push_back(Vertex{0, 4294967295.0, "default", 3, {}, {}, {}, {}, {}, {}});
    return g;
}

inline std::vector<Member> vec4s(std::initializer_list<const char *> names, uint32_t count = 1) {
    std::vector<Member> members;
    for (const char *name : names) members.push_back({name, kFloat4, count});
    return members;
}
inline std::vector<Member> mat4s(std::initializer_list<const char *> names, uint32_t count = 1) {
    std::vector<Member> members;
    for (const char *name : names) members.push_back({name, kMat4, count});
    return members;
}
template <typename... L>
std::vector<Member> join(L... lists) {
    std::vector<Member> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

// A forward pass: pass "default" with the built-in global set (four blocks, four sampler-textures) at rate 3, and
// under it phase "default" with the forward light's block at rate 2. Every uniform the built-in writers write is
// named, and two more for the tests: "testFloat" and "testVec".
inline Graph forwardGraph() {
    Graph g;
    g.counts = {2, 0, 1, 1};
    g.descriptorNames = {"QZGlobal",     "QZCamera",        "QZShadow",         "QZCSM",          "qz_shadowMap",
                         "qz_environment", "qz_spotShadowMap", "qz_diffuseMap", "QZForwardLight"};
    for (uint32_t i = 0; i < g.descriptorNames.size(); ++i) g.descriptorIndex.emplace_back(g.descriptorNames[i], i);

    const std::vector<Member> globals =
        vec4s({"qz_time", "qz_screenSize", "qz_nativeSize", "qz_probeInfo", "qz_debug_view_mode"});
    const std::vector<Member> camera = join(
        mat4s({"qz_matView", "qz_matViewInv", "qz_matProj", "qz_matProjInv", "qz_matViewProj", "qz_matViewProjInv"}),
        vec4s({"qz_cameraPos", "qz_surfaceTransform", "qz_screenScale", "qz_exposure", "qz_mainLitDir",
               "qz_mainLitColor", "qz_ambientSky", "qz_ambientGround", "qz_fogColor", "qz_fogBase", "qz_fogAdd",
               "qz_nearFar", "qz_viewPort"}));
    const std::vector<Member> shadow = join(
        mat4s({"qz_matLightView", "qz_matLightViewProj"}),
        vec4s({"qz_shadowInvProjDepthInfo", "qz_shadowProjDepthInfo", "qz_shadowProjInfo", "qz_shadowNFLSInfo",
               "qz_shadowWHPBInfo", "qz_shadowLPNNInfo", "qz_shadowColor", "qz_planarNDInfo"}));
    const std::vector<Member> csm =
        join(vec4s({"qz_csmViewDir0", "qz_csmViewDir1", "qz_csmViewDir2", "qz_csmAtlas"}, 4),
             mat4s({"qz_matCSMViewProj"}, 4), vec4s({"qz_csmProjDepthInfo", "qz_csmProjInfo"}, 4),
             vec4s({"qz_csmSplitsInfo"}));
    const std::vector<Member> light =
        vec4s({"qz_lightPos", "qz_lightColor", "qz_lightSizeRangeAngle", "qz_lightDir", "qz_lightBoundingSizeVS"});

    SetLayout pass;
    pass.capacity = 8;
    pass.uniformCapacity = 4;
    pass.samplerCapacity = 4;
    pass.blocks = {Block{0, kVertexFragment, 0, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
                   Block{2, kFragment, 4, 4, {{4, kSampler2D}, {5, kSamplerCube}, {6, kSampler2D}, {7, kSamplerCube}}}};
    pass.uniformBlocks = {UniformBlock{0, 0, 0, "QZGlobal", globals}, UniformBlock{1, 0, 1, "QZCamera", camera},
                          UniformBlock{2, 0, 2, "QZShadow", shadow}, UniformBlock{3, 0, 3, "QZCSM", csm}};
    for (uint32_t i = 0; i < 8; ++i) pass.bindingMap.emplace_back(i, i);

    SetLayout phase;
    phase.capacity = 1;
    phase.uniformCapacity = 1;
    phase.blocks = {Block{0, kFragment, 0, 1, {{8, 0}}}};
    phase.uniformBlocks = {UniformBlock{8, 3, 0, "QZForwardLight", light}};
    phase.bindingMap = {{8, 0}};

    g.vertices.push_back(Vertex{0, 4294967295.0, "default", 3, {SetEntry{3, pass, {}}}, {}, {}, {}, {}, {}});
    g.vertices.push_back(Vertex{1, 0, "default", 2, {SetEntry{2, phase, {}}}, {}, {}, "forward", {}, {}});

    uint32_t id = 0;
    for (const std::vector<Member> *block : {&globals, &camera, &shadow, &csm, &light}) {
        for (const Member &m : *block) g.uniformIndex.emplace_back(m.name, id++);
    }
    g.uniformIndex.emplace_back("testFloat", id++);
    g.uniformIndex.emplace_back("testVec", id++);
    g.layoutIndex = {{"default", 1}};
    return g;
}

// ---- committed bytes ---------------------------------------------------------------------------------------------

inline std::string fixturePath(const std::string &name) {
    return std::string(QZ_SOURCE_DIR) + "/tests/renderer/pipeline/custom/layouts/" + name + ".layout";
}
inline std::string seedPath(const std::string &name) {
    return std::string(QZ_SOURCE_DIR) + "/fuzz/corpus/layout_graph/" + name + ".layout";
}

inline std::string fixture(const std::string &name) { return readAll(fixturePath(name)); }

// The bytes of `text`, as the rendering module's factory reads a layout.
inline std::vector<uint8_t> bytesOf(const std::string &text) { return {text.begin(), text.end()}; }
// The committed layout `name` as the factory reads it.
inline std::vector<uint8_t> fixtureBytes(const std::string &name) { return bytesOf(fixture(name)); }

} // namespace qz::test::layout
