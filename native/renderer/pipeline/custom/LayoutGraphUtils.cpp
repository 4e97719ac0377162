/*
 * Supplies the operations that work on layout graph records: giving names ids, turning a shader's
 * declared resources into a numbered descriptor set, sizing uniform blocks, and finding a vertex
 * by path. populateDescriptorSetData groups descriptors and assigns bindings, entering new names
 * in the graph as it goes, and makeDescriptorSetLayoutBindings then expands the resulting blocks
 * into device layout bindings. Look-ups answer kNullId when nothing matches, while unexpected enum
 * values and members are reported and given a fallback or passed over.
 */
#include "renderer/pipeline/custom/LayoutGraphUtils.h"

#include <string>
#include <tuple>
#include <unordered_map>

#include "base/Log.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/LayoutGraphUtils";

// The members of the forward light whose count is left 0 by the shaders that declare them.
const std::unordered_map<std::string_view, uint32_t> &builtinUniformCounts() {
    // Built once, on the first call. The string_view keys point at literals, so they stay valid
    // for the life of the program.
    static const std::unordered_map<std::string_view, uint32_t> counts{
        {"qz_lightPos", 1}, {"qz_lightColor", 1}, {"qz_lightSizeRangeAngle", 1}, {"qz_lightDir", 1},
        {"qz_lightBoundingSizeVS", 1}};
    return counts;
}

// Decides which descriptors share a block and in what order blocks receive bindings. Within one
// call of populateDescriptorSetData the first two fields are the same for every key, so descriptor
// type order and then visibility settle the sequence. Changing this order changes the binding
// numbers.
struct BlockKey {
    UpdateFrequency frequency;
    uint8_t parameterType;
    DescriptorTypeOrder order;
    gfx::ShaderStageFlagBit visibility;
    bool operator<(const BlockKey &rhs) const {
        return std::tie(frequency, parameterType, order, visibility) <
               std::tie(rhs.frequency, rhs.parameterType, rhs.order, rhs.visibility);
    }
};

} // namespace

// The counterpart of getGfxDescriptorType; a kind added to one switch needs its case in the other,
// or blocks will not convert back to the type they were made from. A type without a case is
// reported and treated as an input attachment.
DescriptorTypeOrder getDescriptorTypeOrder(gfx::DescriptorType type) {
    using T = gfx::DescriptorType;
    switch (type) {
        case T::UNIFORM_BUFFER: return DescriptorTypeOrder::UNIFORM_BUFFER;
        case T::DYNAMIC_UNIFORM_BUFFER: return DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER;
        case T::SAMPLER_TEXTURE: return DescriptorTypeOrder::SAMPLER_TEXTURE;
        case T::SAMPLER: return DescriptorTypeOrder::SAMPLER;
        case T::TEXTURE: return DescriptorTypeOrder::TEXTURE;
        case T::STORAGE_BUFFER: return DescriptorTypeOrder::STORAGE_BUFFER;
        case T::DYNAMIC_STORAGE_BUFFER: return DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER;
        case T::STORAGE_IMAGE: return DescriptorTypeOrder::STORAGE_IMAGE;
        case T::INPUT_ATTACHMENT: return DescriptorTypeOrder::INPUT_ATTACHMENT;
        default: break;
    }
    QZ_UNIT_ERROR("DescriptorTypeOrder not found");
    return DescriptorTypeOrder::INPUT_ATTACHMENT;
}

gfx::DescriptorType getGfxDescriptorType(DescriptorTypeOrder order) {
    using T = gfx::DescriptorType;
    // There is no default case, which lets compilers warn about an enumerator left out. A value
    // outside the enumerators ends up at the report below.
    switch (order) {
        case DescriptorTypeOrder::UNIFORM_BUFFER: return T::UNIFORM_BUFFER;
        case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER: return T::DYNAMIC_UNIFORM_BUFFER;
        case DescriptorTypeOrder::SAMPLER_TEXTURE: return T::SAMPLER_TEXTURE;
        case DescriptorTypeOrder::SAMPLER: return T::SAMPLER;
        case DescriptorTypeOrder::TEXTURE: return T::TEXTURE;
        case DescriptorTypeOrder::STORAGE_BUFFER: return T::STORAGE_BUFFER;
        case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER: return T::DYNAMIC_STORAGE_BUFFER;
        case DescriptorTypeOrder::STORAGE_IMAGE: return T::STORAGE_IMAGE;
        case DescriptorTypeOrder::INPUT_ATTACHMENT: return T::INPUT_ATTACHMENT;
    }
    QZ_UNIT_ERROR("DescriptorType not found");
    return T::INPUT_ATTACHMENT;
}

// Returns the id of a known name or appends the name. The new id is the list's length before the
// append, so descriptorNames[id] is the name again: with five names present, a new one gets id 5.
// The map and the list must be extended together.
uint32_t getOrCreateDescriptorId(LayoutGraphData &g, std::string_view name) {
    if (auto it = g.descriptorIds.find(name); it != g.descriptorIds.end()) return it->second;
    const auto id = static_cast<uint32_t>(g.descriptorNames.size());
    g.descriptorIds.emplace(PmrString(name.data(), name.size(), g.descriptorIds.get_allocator().resource()), id);
    g.descriptorNames.emplace_back(name.data(), name.size());
    return id;
}

// Unlike getOrCreateDescriptorId this leaves the graph untouched and answers kNullId for an
// unknown name.
uint32_t findDescriptorId(const LayoutGraphData &g, std::string_view name) {
    auto it = g.descriptorIds.find(name);
    return it == g.descriptorIds.end() ? kNullId : it->second;
}

uint32_t findUniformId(const LayoutGraphData &g, std::string_view name) {
    auto it = g.uniformIds.find(name);
    return it == g.uniformIds.end() ? kNullId : it->second;
}

// Works in two passes: first the descriptors are grouped by type and visibility, then the groups
// are walked in key order and numbered. `set` should arrive empty, since numbering starts at 0
// while the capacities are added to what is there. `scratch` holds the temporary groups.
void populateDescriptorSetData(LayoutGraphData &g, UpdateFrequency frequency, uint32_t setIndex,
                               const IDescriptorInfo &info, DescriptorSetLayoutData &set, PmrResource *scratch) {
    PmrMap<BlockKey, DescriptorBlockData> blocks(scratch);
    PmrMap<uint32_t, gfx::UniformBlock> uniformBlocks(scratch);
    // Finds or creates the group for a type and visibility. The map is node based, so the returned
    // reference survives later insertions.
    const auto blockOf = [&](DescriptorTypeOrder order, gfx::ShaderStageFlagBit visibility) -> DescriptorBlockData & {
        const BlockKey key{frequency, 4, order, visibility};
        auto it = blocks.find(key);
        if (it == blocks.end()) {
            it = blocks.emplace(key, DescriptorBlockData(scratch)).first;
            it->second.type = order;
            it->second.visibility = visibility;
        }
        return it->second;
    };
    const auto add = [](DescriptorBlockData &block, uint32_t id, gfx::Type type, uint32_t count) {
        block.descriptors.push_back(DescriptorData{id, type, count});
    };

    for (const IBlockInfo &block : info.blocks) {
        const uint32_t id = getOrCreateDescriptorId(g, block.name);
        add(blockOf(DescriptorTypeOrder::UNIFORM_BUFFER, block.stageFlags), id, gfx::Type::UNKNOWN, 1);
        gfx::UniformBlock layout;
        layout.set = setIndex;
        // The binding is not known until the groups are numbered; the second pass replaces this.
        layout.binding = kNullId;
        layout.name = block.name;
        layout.members = block.members;
        layout.count = 1;
        uniformBlocks.emplace(id, std::move(layout));
    }
    // The order of these loops fixes the ids given to new names and the order inside a group, but
    // not the order of the groups, which comes from BlockKey.
    for (const ISamplerTextureInfo &t : info.samplerTextures) {
        add(blockOf(DescriptorTypeOrder::SAMPLER_TEXTURE, t.stageFlags), getOrCreateDescriptorId(g, t.name), t.type,
            t.count);
    }
    for (const ISamplerInfo &s : info.samplers) {
        add(blockOf(DescriptorTypeOrder::SAMPLER, s.stageFlags), getOrCreateDescriptorId(g, s.name),
            gfx::Type::SAMPLER, s.count);
    }
    for (const ITextureInfo &t : info.textures) {
        add(blockOf(DescriptorTypeOrder::TEXTURE, t.stageFlags), getOrCreateDescriptorId(g, t.name), t.type, t.count);
    }
    for (const IBufferInfo &b : info.buffers) {
        add(blockOf(DescriptorTypeOrder::STORAGE_BUFFER, b.stageFlags), getOrCreateDescriptorId(g, b.name),
            gfx::Type::UNKNOWN, 1);
    }
    for (const IImageInfo &image : info.images) {
        add(blockOf(DescriptorTypeOrder::STORAGE_IMAGE, image.stageFlags), getOrCreateDescriptorId(g, image.name),
            image.type, image.count);
    }
    for (const IInputAttachmentInfo &input : info.subpassInputs) {
        add(blockOf(DescriptorTypeOrder::INPUT_ATTACHMENT, input.stageFlags), getOrCreateDescriptorId(g, input.name),
            gfx::Type::UNKNOWN, input.count);
    }

    // For example, two uniform blocks of one visibility form a group at offset 0 with bindings 0
    // and 1. If a sampler texture of count 4 comes next, its group has offset 2 and binding 2, and
    // a group after it would start at 6.
    uint32_t binding = 0;
    for (auto &[key, block] : blocks) {
        block.offset = binding;
        for (const DescriptorData &d : block.descriptors) {
            if (block.type == DescriptorTypeOrder::UNIFORM_BUFFER) {
                auto found = uniformBlocks.find(d.descriptorID);
                if (found == uniformBlocks.end()) {
                    QZ_UNIT_ERROR("Uniform block not found");
                    continue;
                }
                // Capacity counts the bindings handed out so far in this group, so the number
                // stored in the uniform block is relative to the group, while bindingMap below
                // holds the number within the whole set.
                found->second.binding = block.capacity;
                set.uniformBlocks.emplace(d.descriptorID, found->second);
            }
            // A name may have one binding per set. A repeat is reported, the first binding stays
            // and the capacity does not grow.
            if (set.bindingMap.find(d.descriptorID) == set.bindingMap.end()) {
                set.bindingMap.emplace(d.descriptorID, block.offset + block.capacity);
                block.capacity += d.count;
            } else {
                QZ_UNIT_ERROR("Duplicated descriptor name: %s", g.descriptorNames[d.descriptorID].c_str());
            }
        }
        // Must follow the loop over the descriptors, when capacity has reached the group's total.
        binding += block.capacity;
        set.capacity += block.capacity;
        if (block.type == DescriptorTypeOrder::UNIFORM_BUFFER || block.type == DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER) {
            set.uniformBlockCapacity += block.capacity;
        } else if (block.type == DescriptorTypeOrder::SAMPLER_TEXTURE) {
            set.samplerTextureCapacity += block.capacity;
        }
        set.descriptorBlocks.emplace_back(block);
    }
}

// Appends to `bindings` without clearing it. An array takes as many binding numbers as it has
// elements: in a block at offset 2, descriptors of counts 4 and 1 get bindings 2 and 6.
void makeDescriptorSetLayoutBindings(const DescriptorSetLayoutData &set,
                                     std::vector<gfx::DescriptorSetLayoutBinding> &bindings) {
    for (const DescriptorBlockData &block : set.descriptorBlocks) {
        uint32_t binding = block.offset;
        const gfx::DescriptorType type = getGfxDescriptorType(block.type);
        for (const DescriptorData &d : block.descriptors) {
            gfx::DescriptorSetLayoutBinding b;
            b.binding = binding;
            b.descriptorType = type;
            b.count = d.count;
            b.stageFlags = block.visibility;
            bindings.push_back(std::move(b));
            binding += d.count;
        }
    }
}

// Adds up type size times count without any padding, so the members have to be laid out in a way
// that needs none. A member of 16 bytes with count 3 adds 48.
uint32_t getUniformBlockSize(const std::vector<gfx::Uniform> &members) {
    uint32_t size = 0;
    for (const gfx::Uniform &member : members) {
        uint32_t count = member.count;
        // Zero stands for a length the shader did not state. It is taken from the built-in table
        // or, for the joints, from the first member of the skinning layout, which is read at each
        // call and so follows that layout's current count.
        if (count == 0) {
            const auto &builtins = builtinUniformCounts();
            if (auto it = builtins.find(member.name); it != builtins.end()) {
                count = it->second;
            } else if (member.name == "qz_joints") {
                const gfx::UniformBlock &skinning = pipeline::UBOSkinning::layout;
                count = skinning.members.empty() ? 0 : skinning.members.front().count;
            } else {
                QZ_UNIT_ERROR("Invalid uniform count: %s", member.name.c_str());
                // A member of unknown length adds nothing, so the returned size covers the
                // remaining members.
                continue;
            }
        }
        size += gfx::getTypeSize(member.type) * count;
    }
    return size;
}

// Array and plain types share a dimension, and whatever is neither 1D nor 3D counts as 2.
// getTextureType therefore needs the array size to tell them apart again.
uint8_t getResourceDimension(gfx::TextureType type) {
    switch (type) {
        case gfx::TextureType::TEX1D:
        case gfx::TextureType::TEX1D_ARRAY: return 1;
        case gfx::TextureType::TEX3D: return 3;
        default: return 2;
    }
}

// Array sizes 0 and 1 both give the plain type. A 3D texture ignores the array size, and a
// dimension outside 1 to 3 is treated as 2D.
gfx::TextureType getTextureType(uint8_t dimension, uint32_t arraySize) {
    switch (dimension) {
        case 1: return arraySize < 2 ? gfx::TextureType::TEX1D : gfx::TextureType::TEX1D_ARRAY;
        case 2: return arraySize < 2 ? gfx::TextureType::TEX2D : gfx::TextureType::TEX2D_ARRAY;
        case 3: return gfx::TextureType::TEX3D;
        default: return gfx::TextureType::TEX2D;
    }
}

// Builds the path of `parent`, adds `name`, resolves "." and ".." steps in the text and looks the
// result up in pathIndex. `name` may thus be a relative path of several steps. The path must be
// spelled as pathOf spells it, or the look-up misses.
uint32_t lookupLayoutID(uint32_t parent, std::string_view name, const LayoutGraphData &g) {
    if (parent != kNullId && parent >= g.numVertices()) return kNullId;
    // Every pass, queue and scene of a frame looks its layout up: the path is written into storage the thread keeps
    // from one look-up to the next.
    thread_local std::string path;
    path.clear();
    for (uint32_t at = parent; at != kNullId; at = g.parentOf(at)) {
        path.insert(0, g.names[at].data(), g.names[at].size());
        path.insert(0, 1, '/');
    }
    path += '/';
    path.append(name.data(), name.size());
    // The replacement leaves a slash that may begin another "/./", so the search starts over until
    // none is left: "/main/././queue" becomes "/main/queue".
    for (size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./")) path.replace(at, 3, "/");
    // A "." at the very end has no slash after it and escapes the loop above: "/main/." becomes
    // "/main".
    if (path.size() > 1 && path.compare(path.size() - 2, 2, "/.") == 0) path.resize(path.size() - 2);
    for (size_t at = path.find("/.."); at != std::string::npos; at = path.find("/..")) {
        // Stepping above the root empties the path. Paths entered by addVertex begin with a slash,
        // so an empty one matches none of them and the result is kNullId.
        if (at == 0) {
            path.clear();
            break;
        }
        const size_t start = path.rfind('/', at - 1);
        if (start == std::string::npos) { // nothing above it to step back to: no such path
            path.clear();
            break;
        }
        // Removes the step before ".." together with it. In "/main/sub/../queue" `at` is 9 and
        // `start` is 5, so seven characters go and "/main/queue" remains.
        path.erase(start, at + 3 - start);
    }
    auto it = g.pathIndex.find(std::string_view(path));
    return it == g.pathIndex.end() ? kNullId : it->second;
}

// Replaces the contents of `out`. `device` is dereferenced without a test and must not be null.
void makeDeviceHeader(const gfx::Device *device, std::string &out) {
    out = deviceMacroHeader(*device, std::nullopt);
}

} // namespace qz::render
