/*
 * Turns a stream of little-endian doubles and length-prefixed texts into a filled LayoutGraphData,
 * and offers the step that appends one vertex to it. loadLayoutGraph drives the work: the vertices
 * come first with their sets, programs and parents, then the name tables and effects, and checkIds
 * runs at the end, once the lists the ids point into exist. The small read functions consume
 * fields in archive order, so their statements cannot be reordered without losing the position in
 * the data. Counts are measured against the bytes left before storage is made for them, and
 * failures leave through fail as a LayoutGraphError.
 */
#include "renderer/pipeline/custom/LayoutGraphArchive.h"

#include <cmath>
#include <cstring>
#include <string>

namespace qz::render {

namespace {

// The fewest bytes each record of the format takes: a count the remaining data cannot hold is refused before
// anything is reserved for it.
constexpr uint64_t kNumber = 8;
// Seven numbers are what the shortest vertex, a stage, needs: kind, parent, name length, rate, the
// counts of its two set tables and its visibility count. A phase takes more, so the bound holds
// for both kinds.
constexpr uint64_t kVertexBytes = 7 * kNumber;
constexpr uint64_t kTextBytes = kNumber;
constexpr uint64_t kPairBytes = 2 * kNumber;
// Rate, four capacities and slot fields, the counts of blocks, uniform blocks and bindings in the
// map, and the count of device bindings. An effect's set layout has no device bindings, which is
// why kSetLayoutEntryBytes is one number shorter.
constexpr uint64_t kSetEntryBytes = 9 * kNumber;
constexpr uint64_t kBlockBytes = 8 * kNumber;
constexpr uint64_t kDescriptorBytes = 3 * kNumber;
// The descriptor id in front of the block, then set, binding, name length, member count and count.
constexpr uint64_t kUniformBlockBytes = 6 * kNumber;
constexpr uint64_t kMemberBytes = 3 * kNumber;
constexpr uint64_t kLayoutBindingBytes = 4 * kNumber;
constexpr uint64_t kSetLayoutEntryBytes = 8 * kNumber;

[[noreturn]] void fail(const std::string &why) { throw LayoutGraphError(why); }

// A number where the format asks for an integer: truncated toward zero through a signed 64-bit integer.
int64_t integerOf(double value) {
    // This test has to come before the cast, because converting a NaN, an infinity or a value
    // beyond the signed 64-bit range is undefined in C++. The upper bound is 2^63 itself and
    // excluded, the lower bound -2^63 fits and is allowed.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
        fail("layout graph number out of range");
    }
    return static_cast<int64_t>(value);
}

// Going through int64_t and then uint64_t makes negative numbers well defined: -1 becomes
// 4294967295, whereas a direct cast of a negative double to an unsigned type would be undefined.
uint32_t readU32(InputArchive &ar) { return static_cast<uint32_t>(static_cast<uint64_t>(integerOf(ar.readNumber()))); }
// A byte still takes a full eight-byte number in the archive; the low eight bits of the integer
// are kept.
uint8_t readU8(InputArchive &ar) { return static_cast<uint8_t>(static_cast<uint64_t>(integerOf(ar.readNumber()))); }

// Reads a count and refuses it when even the smallest records would not fit. With 40 bytes left
// and 24-byte descriptors, a count of 1 passes and a count of 2 needs 48 and fails. The product is
// formed in 64 bits so that a large count cannot wrap past the test. Callers may then resize or
// reserve by the result.
uint32_t readCount(InputArchive &ar, uint64_t recordBytes) {
    const uint32_t n = readU32(ar);
    if (static_cast<uint64_t>(n) * recordBytes > ar.bytesLeft()) {
        fail("layout graph count " + std::to_string(n) + " exceeds the data");
    }
    return n;
}

// Copies the text onto `mr`, since the archive's view lasts only until the next read.
PmrString readText(InputArchive &ar, PmrResource *mr) {
    const std::string_view text = ar.readString();
    return PmrString(text.data(), text.size(), mr);
}

// The descriptors' count is read after the block's fixed fields, and the vector is sized once and
// filled in place.
void readBlock(InputArchive &ar, DescriptorBlockData &block) {
    block.type = static_cast<DescriptorTypeOrder>(readU8(ar));
    block.visibility = static_cast<gfx::ShaderStageFlagBit>(readU32(ar));
    block.offset = readU32(ar);
    block.capacity = readU32(ar);
    for (uint32_t &extra : block.extras) extra = readU32(ar);
    const uint32_t n = readCount(ar, kDescriptorBytes);
    block.descriptors.resize(n);
    for (DescriptorData &d : block.descriptors) {
        d.descriptorID = readU32(ar);
        d.type = static_cast<gfx::Type>(readU32(ar));
        d.count = readU32(ar);
    }
}

void readUniformBlock(InputArchive &ar, gfx::UniformBlock &block) {
    block.set = readU32(ar);
    block.binding = readU32(ar);
    // The name must be copied here, before the member count is read and ends the view.
    block.name = std::string(ar.readString());
    const uint32_t members = readCount(ar, kMemberBytes);
    block.members.resize(members);
    for (gfx::Uniform &member : block.members) {
        member.name = std::string(ar.readString());
        member.type = static_cast<gfx::Type>(readU32(ar));
        member.count = readU32(ar);
    }
    // The block's own count follows its members in the archive, unlike its other fixed fields.
    block.count = readU32(ar);
}

void readBindingMap(InputArchive &ar, BindingMap &map) {
    const uint32_t n = readCount(ar, kPairBytes);
    map.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t id = readU32(ar);
        const uint32_t binding = readU32(ar);
        // emplace leaves an existing entry alone, so a repeated id keeps its first binding while
        // both numbers are still consumed.
        map.emplace(id, binding);
    }
}

void readSetLayout(InputArchive &ar, DescriptorSetLayoutData &layout) {
    layout.slot = readU32(ar);
    layout.capacity = readU32(ar);
    layout.uniformBlockCapacity = readU32(ar);
    layout.samplerTextureCapacity = readU32(ar);
    const uint32_t blocks = readCount(ar, kBlockBytes);
    layout.descriptorBlocks.resize(blocks);
    for (DescriptorBlockData &block : layout.descriptorBlocks) readBlock(ar, block);
    const uint32_t uniformBlocks = readCount(ar, kUniformBlockBytes);
    for (uint32_t i = 0; i < uniformBlocks; ++i) {
        const uint32_t id = readU32(ar);
        // The block is read into a local first, so that a repeated id is consumed in full and
        // dropped by emplace without upsetting what follows in the archive.
        gfx::UniformBlock block;
        readUniformBlock(ar, block);
        layout.uniformBlocks.emplace(id, std::move(block));
    }
    readBindingMap(ar, layout.bindingMap);
}

// A table keyed by update rate: a count of entries of at least `entryBytes` each, an entry a rate byte and its value
// (made on `mr`, read by `read`).
template <typename Table, typename Read>
void readRateTable(InputArchive &ar, uint64_t entryBytes, PmrResource *mr, Table &table, Read read) {
    const uint32_t n = readCount(ar, entryBytes);
    for (uint32_t i = 0; i < n; ++i) {
        const auto rate = static_cast<UpdateFrequency>(readU8(ar));
        typename Table::mapped_type value(mr);
        read(ar, value);
        // A repeated rate is read completely and dropped: the first entry of a key wins.
        table.emplace(rate, std::move(value));
    }
}

// Reads the sets of one level. The device layout bindings are stored in the archive next to the
// description and are taken as they stand, not derived from the blocks.
void readSetTable(InputArchive &ar, DescriptorSetMap &table) {
    const auto readSet = [](InputArchive &in, DescriptorSetData &set) {
        readSetLayout(in, set.descriptorSetLayoutData);
        const uint32_t bindings = readCount(in, kLayoutBindingBytes);
        set.descriptorSetLayoutInfo.bindings.resize(bindings);
        for (gfx::DescriptorSetLayoutBinding &b : set.descriptorSetLayoutInfo.bindings) {
            b.binding = readU32(in);
            b.descriptorType = static_cast<gfx::DescriptorType>(readU32(in));
            b.count = readU32(in);
            b.stageFlags = static_cast<gfx::ShaderStageFlagBit>(readU32(in));
        }
    };
    readRateTable(ar, kSetEntryBytes, table.get_allocator().resource(), table, readSet);
}

// Both tables are read with the same format, the primary one first. Vertices and shader programs
// share this function.
void readPipelineLayout(InputArchive &ar, PipelineLayoutData &layout) {
    readSetTable(ar, layout.descriptorSets);
    readSetTable(ar, layout.secondaryDescriptorSets);
}

void readNameTable(InputArchive &ar, NameIndex &table) {
    PmrResource *mr = table.get_allocator().resource();
    const uint32_t n = readCount(ar, kPairBytes);
    table.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        PmrString name = readText(ar, mr);
        const uint32_t value = readU32(ar);
        table.emplace(std::move(name), value);
    }
}

// Reads three nested levels: effects, their techniques and the passes of those. A technique or
// effect is completed as a local and then moved into its table, so a repeated name is read through
// and the first one stays. Sixteen bytes is the least at each level: a name length and a count for
// effects and techniques, two table counts for a pass.
void readEffects(InputArchive &ar, EffectMap &effects) {
    PmrResource *mr = effects.get_allocator().resource();
    const uint32_t n = readCount(ar, kPairBytes);
    for (uint32_t e = 0; e < n; ++e) {
        PmrString effectName = readText(ar, mr);
        EffectData effect(mr);
        const uint32_t techniques = readCount(ar, kPairBytes);
        for (uint32_t t = 0; t < techniques; ++t) {
            PmrString techniqueName = readText(ar, mr);
            TechniqueData technique(mr);
            const uint32_t passes = readCount(ar, kPairBytes);
            technique.passes.resize(passes);
            for (ShaderLayoutData &pass : technique.passes) {
                readRateTable(ar, kSetLayoutEntryBytes, mr, pass.layoutData, readSetLayout);
                readRateTable(ar, kPairBytes, mr, pass.bindingData, readBindingMap);
            }
            effect.techniques.emplace(std::move(techniqueName), std::move(technique));
        }
        effects.emplace(std::move(effectName), std::move(effect));
    }
}

// ---- ids that must name something ------------------------------------------------------------------------------

void checkDescriptor(uint32_t id, size_t names) {
    // Valid ids run from 0 to names - 1, so with no descriptor names at all every id is refused.
    if (id >= names) fail("layout graph descriptor id " + std::to_string(id) + " names no descriptor");
}

// Descriptor ids occur in three places of a description, and the three are checked separately
// because the archive does not tie them together.
void checkSetLayout(const DescriptorSetLayoutData &layout, size_t names) {
    for (const DescriptorBlockData &block : layout.descriptorBlocks) {
        for (const DescriptorData &d : block.descriptors) checkDescriptor(d.descriptorID, names);
    }
    for (const auto &[id, block] : layout.uniformBlocks) checkDescriptor(id, names);
    for (const auto &[id, binding] : layout.bindingMap) checkDescriptor(id, names);
}

void checkSets(const DescriptorSetMap &sets, size_t names) {
    for (const auto &[rate, set] : sets) checkSetLayout(set.descriptorSetLayoutData, names);
}

// The program library indexes with these ids: each must name an entry of the list it points into.
void checkIds(const LayoutGraphData &g) {
    const size_t names = g.descriptorNames.size();
    for (const PipelineLayoutData &layout : g.layouts) {
        checkSets(layout.descriptorSets, names);
        checkSets(layout.secondaryDescriptorSets, names);
    }
    for (const RenderPhaseData &phase : g.phases) {
        for (const ShaderProgramData &program : phase.shaderPrograms) {
            checkSets(program.layout.descriptorSets, names);
            checkSets(program.layout.secondaryDescriptorSets, names);
        }
        // Program numbers are local to their phase, so they are compared with that phase's own
        // list and not with a total over the graph.
        for (const auto &[name, index] : phase.shaderIndex) {
            if (index >= phase.shaderPrograms.size()) {
                fail("layout graph program number " + std::to_string(index) + " names no program");
            }
        }
    }
    for (const auto &[name, id] : g.descriptorIds) checkDescriptor(id, names);
    for (const auto &[name, vertex] : g.shaderLayoutIndex) {
        if (vertex >= g.numVertices()) fail("layout graph vertex " + std::to_string(vertex) + " names no vertex");
    }
}

// Appends one vertex to the parallel lists. vertices, names, updateFrequencies and layouts share
// the vertex id as index and must grow together; the stage or phase data goes to its own list, and
// the handle stores its index there. With three vertices of which one is a phase, a new phase gets
// id 3 and handle value 1. `parent` must be kNullId or an existing vertex.
template <typename Data>
uint32_t addVertexOf(std::string_view name, UpdateFrequency rate, PipelineLayoutData &&layout, Data &&data,
                     LayoutGraphData &g, uint32_t parent) {
    const auto id = static_cast<uint32_t>(g.vertices.size());
    g.vertices.emplace_back();
    g.names.emplace_back(name.data(), name.size());
    g.updateFrequencies.push_back(rate);
    g.layouts.emplace_back(std::move(layout));
    // This reference stays valid to the end because nothing below adds to g.vertices.
    LayoutVertex &vertex = g.vertices.back();
    if constexpr (std::is_same_v<std::remove_cvref_t<Data>, RenderStageData>) {
        vertex.handle = ValueHandle<RenderStageTag>{static_cast<uint32_t>(g.stages.size())};
        g.stages.emplace_back(std::move(data));
    } else {
        vertex.handle = ValueHandle<RenderPhaseTag>{static_cast<uint32_t>(g.phases.size())};
        g.phases.emplace_back(std::move(data));
    }
    if (parent != kNullId) {
        g.vertices[parent].children.push_back(id);
        vertex.parents.push_back(parent);
    }
    // pathOf reads the name and the parent link, so both have to be in place before this call.
    const std::string path = g.pathOf(id);
    // A path already taken keeps its earlier vertex.
    g.pathIndex.emplace(PmrString(path.data(), path.size(), g.pathIndex.get_allocator().resource()), id);
    return id;
}

} // namespace

std::string LayoutGraphData::pathOf(uint32_t v) const {
    std::string path;
    // Walks upward and inserts in front, name first and then its slash: from "queue" under "main"
    // the path grows from "/queue" to "/main/queue". The walk ends because a loaded vertex can
    // only have an earlier one as parent.
    for (uint32_t at = v; at != kNullId; at = parentOf(at)) {
        const PmrString &name = names[at];
        path.insert(0, name.data(), name.size());
        path.insert(0, 1, '/');
    }
    return path;
}

// Finds the size by seeking to the end and back, so the stream must be seekable. If a position
// cannot be told, tellg gives -1 and _left stays 0, which makes the first read of any data fail.
BinaryInputArchive::BinaryInputArchive(std::istream &in, PmrResource *scratch) : _in(in), _text(scratch) {
    const std::istream::pos_type start = _in.tellg();
    _in.seekg(0, std::ios::end);
    const std::istream::pos_type end = _in.tellg();
    _in.seekg(start);
    _left = start >= 0 && end >= start ? static_cast<uint64_t>(end - start) : 0;
}

// Every read of the archive's data passes through here, which keeps _left in step with the stream.
// The gcount test catches a stream that delivers fewer bytes than its size promised.
void BinaryInputArchive::readBytes(char *out, uint64_t n) {
    if (n > _left) fail("layout graph data ends early");
    _in.read(out, static_cast<std::streamsize>(n));
    if (static_cast<uint64_t>(_in.gcount()) != n) fail("layout graph data ends early");
    _left -= n;
}

bool BinaryInputArchive::readBool() {
    char byte = 0;
    readBytes(&byte, 1);
    return byte != 0;
}

double BinaryInputArchive::readNumber() {
    unsigned char bytes[8];
    readBytes(reinterpret_cast<char *>(bytes), sizeof(bytes));
    uint64_t bits = 0;
    // Builds the value from the highest byte down, so the result does not depend on the byte order
    // of the host. The bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which memcpy turns
    // into 1.0.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::string_view BinaryInputArchive::readString() {
    const double length = readNumber();
    // The length is tested before the buffer is resized, so a length beyond the remaining data
    // fails without an allocation of that size.
    if (!std::isfinite(length) || length < 0 || length > static_cast<double>(_left)) {
        fail("layout graph text longer than the data");
    }
    const auto n = static_cast<uint64_t>(length);
    // The scratch buffer is reused for each text, so a later readString overwrites what an earlier
    // view showed.
    _text.resize(n);
    if (n > 0) readBytes(_text.data(), n);
    return {_text.data(), _text.size()};
}

uint32_t addVertex(std::string_view name, UpdateFrequency rate, PipelineLayoutData &&layout, RenderStageData &&stage,
                   LayoutGraphData &g, uint32_t parent) {
    return addVertexOf(name, rate, std::move(layout), std::move(stage), g, parent);
}

uint32_t addVertex(std::string_view name, UpdateFrequency rate, PipelineLayoutData &&layout, RenderPhaseData &&phase,
                   LayoutGraphData &g, uint32_t parent) {
    return addVertexOf(name, rate, std::move(layout), std::move(phase), g, parent);
}

// Fills `g` on the graph's own memory resource. Since parts are added as they are read, a caller
// that catches the error should discard the graph.
void loadLayoutGraph(InputArchive &ar, LayoutGraphData &g) {
    PmrResource *mr = g.vertices.get_allocator().resource();
    // Read with readU32 and not readCount because three more header numbers stand between this
    // count and the vertices; the test against the data follows after them.
    const uint32_t vertexCount = readU32(ar);
    readU32(ar); // read and ignored
    const uint32_t stageCount = readU32(ar);
    const uint32_t phaseCount = readU32(ar);
    // The reservations are hints: never more than the data could hold.
    const uint64_t most = ar.bytesLeft() / kVertexBytes;
    // With 5600 bytes left `most` is 100, so a claimed count of four billion reserves room for 100
    // entries before the load is refused.
    const auto hint = [most](uint32_t n) { return static_cast<size_t>(std::min<uint64_t>(n, most)); };
    g.vertices.reserve(hint(vertexCount));
    g.names.reserve(hint(vertexCount));
    g.updateFrequencies.reserve(hint(vertexCount));
    g.layouts.reserve(hint(vertexCount));
    g.stages.reserve(hint(stageCount));
    g.phases.reserve(hint(phaseCount));
    if (static_cast<uint64_t>(vertexCount) * kVertexBytes > ar.bytesLeft()) {
        fail("layout graph count " + std::to_string(vertexCount) + " exceeds the data");
    }

    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t kind = readU32(ar);
        const uint32_t parent = readU32(ar);
        PmrString name = readText(ar, mr);
        const auto rate = static_cast<UpdateFrequency>(readU8(ar));
        PipelineLayoutData layout(mr);
        readPipelineLayout(ar, layout);
        // Requiring an earlier vertex rules out cycles, on which the upward walks in pathOf and
        // lookupLayoutID depend to end.
        if (parent != kNullId && parent >= g.numVertices()) {
            fail("layout graph parent " + std::to_string(parent) + " names no earlier vertex");
        }
        // The data after the common fields depends on the kind: a stage has a visibility table, a
        // phase has its label, its programs and their name table.
        if (kind == 0) {
            RenderStageData stage(mr);
            const uint32_t n = readCount(ar, kPairBytes);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t id = readU32(ar);
                const auto visibility = static_cast<gfx::ShaderStageFlagBit>(readU32(ar));
                stage.descriptorVisibility.emplace(id, visibility);
            }
            addVertex(viewOf(name), rate, std::move(layout), std::move(stage), g, parent);
        } else if (kind == 1) {
            RenderPhaseData phase(mr);
            phase.rootSignature = readText(ar, mr);
            const uint32_t programs = readCount(ar, kPairBytes);
            phase.shaderPrograms.resize(programs);
            // Programs carry no name of their own here; the name table read next maps names to
            // positions in this list.
            for (ShaderProgramData &program : phase.shaderPrograms) readPipelineLayout(ar, program.layout);
            readNameTable(ar, phase.shaderIndex);
            addVertex(viewOf(name), rate, std::move(layout), std::move(phase), g, parent);
        } else {
            throw LayoutGraphError("load graph failed");
        }
    }

    const uint32_t names = readCount(ar, kTextBytes);
    g.descriptorNames.reserve(names);
    for (uint32_t i = 0; i < names; ++i) g.descriptorNames.emplace_back(readText(ar, mr));
    readNameTable(ar, g.descriptorIds);
    readNameTable(ar, g.uniformIds);
    readNameTable(ar, g.shaderLayoutIndex);
    readEffects(ar, g.effects);
    // Has to be last: the vertices mention descriptor ids long before the list of descriptor names
    // has been read.
    checkIds(g);
}

} // namespace qz::render
