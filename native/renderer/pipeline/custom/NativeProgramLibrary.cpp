/*
 * Registers effect passes as shader programs per render phase and builds their compiled variants
 * on demand. init creates the device layouts for the layout graph and has to run first, since
 * registerEffect does nothing without a device. registerPass then gives a program its descriptor
 * layout, a shader description with set and binding numbers, and rewritten GLSL where needed.
 * getProgramVariant completes that description with the macros of one variant, creates the shader
 * and caches it under a key. Pipeline layouts and compute pipeline states are also created on
 * first request and kept.
 */
#include "renderer/pipeline/custom/NativeProgramLibrary.h"

#include <stdexcept>
#include <string>

#include "assets/EffectAsset.h"
#include "base/Log.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/NativeProgramLibrary";

// These numbers go into the entries of the shader info and from there into the rewritten GLSL.
// They are not the order used for flattened bindings, which is pass, phase, local, batch.
constexpr uint32_t kPassSet = 0;
constexpr uint32_t kBatchSet = 1;
constexpr uint32_t kLocalSet = 2;
constexpr uint32_t kPhaseSet = 3;

// Tests the low four bits of the enum value, so it holds for a type with at least one of the bits
// 0 to 3 set.
bool isBufferType(gfx::DescriptorType type) {
    return (static_cast<uint32_t>(type) & 0xFU) != 0;
}
// Tests bits 4 to 8 in the same way; a type that has none of them is rejected where a built-in
// sampler is expected.
bool isSamplerType(gfx::DescriptorType type) {
    return (static_cast<uint32_t>(type) & 0x1F0U) != 0;
}

// Null means the layout has no set at that rate, which callers treat as an absent set rather than
// an error. The pointer refers to the map's own element, so it must not outlive the entry.
const DescriptorSetData *setOf(const PipelineLayoutData &layout, UpdateFrequency rate) {
    auto it = layout.descriptorSets.find(rate);
    return it == layout.descriptorSets.end() ? nullptr : &it->second;
}
DescriptorSetData *setOf(PipelineLayoutData &layout, UpdateFrequency rate) {
    auto it = layout.descriptorSets.find(rate);
    return it == layout.descriptorSets.end() ? nullptr : &it->second;
}

// Appends the entries of a set description to the shader info under set number `set`.
void addEntries(const LayoutGraphData &g, const DescriptorSetLayoutData &data, uint32_t set, gfx::ShaderInfo &info,
                std::vector<uint32_t> &blockSizes) {
    for (const DescriptorBlockData &block : data.descriptorBlocks) {
        // Bindings are handed out consecutively from the block's offset, one per descriptor and
        // not one per array element: with offset 4 and three descriptors the entries get 4, 5 and
        // 6.
        uint32_t binding = block.offset;
        switch (block.type) {
            case DescriptorTypeOrder::UNIFORM_BUFFER:
                for (const DescriptorData &d : block.descriptors) {
                    auto found = data.uniformBlocks.find(d.descriptorID);
                    // A descriptor without block data is skipped before anything is pushed, which
                    // keeps blockSizes parallel to info.blocks: element i of one describes element
                    // i of the other. The binding is not advanced for it either.
                    if (found == data.uniformBlocks.end()) {
                        QZ_UNIT_ERROR("Failed to find uniform block in layout");
                        continue;
                    }
                    blockSizes.push_back(getUniformBlockSize(found->second.members));
                    gfx::UniformBlock ub;
                    ub.set = set;
                    ub.binding = binding++;
                    ub.name = std::string(viewOf(g.descriptorNames.at(d.descriptorID)));
                    ub.members = found->second.members;
                    ub.count = 1;
                    info.blocks.push_back(std::move(ub));
                }
                // The descriptors must fill the block's reserved range exactly. Offset 2 with
                // capacity 3 has to end at 5; two usable descriptors end at 4 and are reported,
                // though the entries already added remain.
                if (binding != block.offset + block.capacity) {
                    QZ_UNIT_ERROR("Uniform buffer binding mismatch for set");
                }
                break;
            // Dynamic buffers add no entry to the shader info and use up no binding here.
            case DescriptorTypeOrder::DYNAMIC_UNIFORM_BUFFER:
            case DescriptorTypeOrder::DYNAMIC_STORAGE_BUFFER: break;
            // The remaining kinds share one numbering loop, and the inner switch picks the list an
            // entry goes to. Storage buffers and images are entered as READ_WRITE whatever the
            // shader does with them.
            default: {
                if (static_cast<uint32_t>(block.type) > 8) {
                    QZ_UNIT_ERROR("Unknown descriptor type");
                    break;
                }
                for (const DescriptorData &d : block.descriptors) {
                    const std::string name(viewOf(g.descriptorNames.at(d.descriptorID)));
                    const uint32_t at = binding++;
                    switch (block.type) {
                        case DescriptorTypeOrder::SAMPLER_TEXTURE:
                            info.samplerTextures.push_back({set, at, name, d.type, d.count, 0});
                            break;
                        case DescriptorTypeOrder::SAMPLER: info.samplers.push_back({set, at, name, d.count, 0}); break;
                        case DescriptorTypeOrder::TEXTURE:
                            info.textures.push_back({set, at, name, d.type, d.count, 0});
                            break;
                        case DescriptorTypeOrder::STORAGE_BUFFER:
                            info.buffers.push_back({set, at, name, 1, gfx::MemoryAccessBit::READ_WRITE, 0});
                            break;
                        case DescriptorTypeOrder::STORAGE_IMAGE:
                            info.images.push_back({set, at, name, d.type, d.count, gfx::MemoryAccessBit::READ_WRITE, 0});
                            break;
                        case DescriptorTypeOrder::INPUT_ATTACHMENT:
                            info.subpassInputs.push_back({set, at, name, d.count, 0});
                            break;
                        default: break;
                    }
                }
                break;
            }
        }
    }
}

// Searches by binding number because the position of an element in the list need not equal its
// binding.
const gfx::DescriptorSetLayoutBinding *bindingAt(const pipeline::DescriptorSetLayoutInfos &infos, uint32_t binding) {
    for (const gfx::DescriptorSetLayoutBinding &b : infos.bindings) {
        if (b.binding == binding) return &b;
    }
    return nullptr;
}

// The built-in local blocks and sampler-textures the program's first descriptor rate names, under set 2.
void addLocalEntries(const IDescriptorInfo &locals, gfx::ShaderInfo &info, std::vector<uint32_t> &blockSizes) {
    // Binding numbers come from the engine's local set description; the shader's own data supplies
    // the names, members, types and counts.
    const pipeline::DescriptorSetLayoutInfos &infos = pipeline::localSetLayoutInfos;
    for (const IBlockInfo &block : locals.blocks) {
        auto found = infos.blocks.find(block.name);
        // A block name the local set does not know is skipped silently, whereas an unknown sampler
        // below is reported. The error here is for a known name whose binding is absent or is not
        // a buffer.
        if (found == infos.blocks.end()) continue;
        const gfx::DescriptorSetLayoutBinding *b = bindingAt(infos, found->second.binding);
        if (b == nullptr || !isBufferType(b->descriptorType)) {
            QZ_UNIT_ERROR("builtin UBO not available !");
            continue;
        }
        blockSizes.push_back(getUniformBlockSize(block.members));
        info.blocks.push_back({kLocalSet, found->second.binding, block.name, block.members, 1, 0});
    }
    for (const ISamplerTextureInfo &sampler : locals.samplerTextures) {
        auto found = infos.samplers.find(sampler.name);
        // An unknown name and a missing binding both end as null, so one test covers them. Past
        // that test the iterator is known to point at an element, which makes reading its binding
        // valid.
        const gfx::DescriptorSetLayoutBinding *b =
            found == infos.samplers.end() ? nullptr : bindingAt(infos, found->second.binding);
        if (b == nullptr || !isSamplerType(b->descriptorType)) {
            QZ_UNIT_ERROR("builtin sampler not available !");
            continue;
        }
        info.samplerTextures.push_back(
            {kLocalSet, found->second.binding, sampler.name, sampler.type, sampler.count, 0});
    }
}

// The flattened binding of every entry: uniform buffers count across the sets in the order 0, 3, 2, 1, and the
// other resources likewise with the sets' uniform buffers taken out.
void flattenBindings(gfx::ShaderInfo &info, const DescriptorSetLayoutData *pass, const DescriptorSetLayoutData *phase,
                     const DescriptorSetLayoutData *batch) {
    // An absent set counts as zero, so the sets after it move down. The batch set comes last in
    // the flattened order, so its sampler capacity is not needed by any offset.
    const uint32_t uPass = pass ? pass->uniformBlockCapacity : 0;
    const uint32_t uPhase = phase ? phase->uniformBlockCapacity : 0;
    const uint32_t uBatch = batch ? batch->uniformBlockCapacity : 0;
    const uint32_t sPass = pass ? pass->samplerTextureCapacity : 0;
    const uint32_t sPhase = phase ? phase->samplerTextureCapacity : 0;
    uint32_t uLocal = 0;
    uint32_t sLocal = 0;
    // The local totals cover the whole built-in set, not just what this program names, so the
    // offsets behind it do not depend on which local resources a shader uses. Arrays count with
    // all their elements.
    for (const gfx::DescriptorSetLayoutBinding &b : pipeline::localSetLayoutInfos.bindings) {
        if (b.descriptorType == gfx::DescriptorType::UNIFORM_BUFFER ||
            b.descriptorType == gfx::DescriptorType::DYNAMIC_UNIFORM_BUFFER) {
            uLocal += b.count;
        } else {
            sLocal += b.count;
        }
    }
    // Each offset is the sum of the uniform capacities of the sets before it. With 2 in the pass,
    // 1 in the phase and 3 in the local set, binding 0 of the batch set becomes 2 + 1 + 3 + 0 = 6.
    const auto uniformOffset = [&](uint32_t set) -> uint32_t {
        switch (set) {
            case kPhaseSet: return uPass;
            case kLocalSet: return uPass + uPhase;
            case kBatchSet: return uPass + uPhase + uLocal;
            default: return 0;
        }
    };
    // Within a set the uniform buffers are taken to hold the lowest bindings, so their number is
    // subtracted. With 4 pass samplers and 1 phase uniform buffer, phase binding 3 becomes 4 - 1 +
    // 3 = 6. The offset alone may wrap below zero, which unsigned arithmetic undoes when the
    // binding is added: for 2 pass uniform buffers, pass binding 5 gives (0 - 2) + 5 = 3.
    const auto otherOffset = [&](uint32_t set) -> uint32_t {
        switch (set) {
            case kPhaseSet: return sPass - uPhase;
            case kLocalSet: return sPass + sPhase - uLocal;
            case kBatchSet: return sPass + sPhase + sLocal - uBatch;
            default: return 0 - uPass;
        }
    };
    for (gfx::UniformBlock &b : info.blocks) b.flattened = uniformOffset(b.set) + b.binding;
    for (auto &e : info.samplerTextures) e.flattened = otherOffset(e.set) + e.binding;
    for (auto &e : info.samplers) e.flattened = otherOffset(e.set) + e.binding;
    for (auto &e : info.textures) e.flattened = otherOffset(e.set) + e.binding;
    for (auto &e : info.buffers) e.flattened = otherOffset(e.set) + e.binding;
    for (auto &e : info.images) e.flattened = otherOffset(e.set) + e.binding;
}

struct BindingPair {
    uint32_t set{0};
    uint32_t binding{0};
};

// The first entry of the lists named `name`, the lists searched in the order given; none: set and binding 0.
template <typename... Lists>
BindingPair firstBindingNamed(std::string_view name, const Lists &...lists) {
    BindingPair found;
    const auto in = [&](const auto &list) {
        for (const auto &e : list) {
            if (e.name != name) continue;
            found = {e.set, e.binding};
            return true;
        }
        return false;
    };
    // The fold over || stops at the first list that reports a hit, so later lists cannot overwrite
    // the result. The cast discards the unused boolean.
    static_cast<void>((in(lists) || ...));
    return found;
}

// The argument order decides which entry wins when a name occurs in several lists: uniform blocks
// come first, subpass inputs last.
BindingPair bindingOf(const gfx::ShaderInfo &info, std::string_view name) {
    return firstBindingNamed(name, info.blocks, info.buffers, info.samplerTextures, info.samplers, info.textures,
                             info.images, info.subpassInputs);
}

// Written out instead of calling std::isspace, which depends on the locale and is undefined for
// negative char values such as non-ASCII bytes in shader text.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Gives each declaration containing the keyword a layout qualifier with the set and binding
// recorded in info, editing text in place. If mainTexture has set 1 and binding 4, "; uniform
// sampler2D mainTexture;" becomes ";layout(set = 1, binding = 4) uniform sampler2D mainTexture;".
// An existing qualifier is replaced, keeping only its input_attachment_index part.
void rewriteKeyword(const gfx::ShaderInfo &info, std::string &text, std::string_view keyword, PmrResource *scratch) {
    size_t from = 0;
    for (;;) {
        const size_t k = text.find(keyword, from);
        if (k == std::string::npos) return;
        // The statement starts just after the previous ';' or '}', or at the beginning of the text
        // if there is none.
        const size_t last = text.find_last_of(";}", k);
        const size_t start = last == std::string::npos ? 0 : last + 1;
        // Stopping at '{' as well as ';' makes the last word of an interface block its block name:
        // "uniform Light { vec4 color; }" yields Light, not a member.
        const size_t end = text.find_first_of(";{", k);
        // A declaration that never ends is no declaration: the rest of the text stays as it is.
        if (end == std::string::npos) return;

        // White space before the terminator is trimmed first. Without this, "uniform Light {"
        // would end in a space and the search for the last space would give an empty name.
        size_t nameEnd = end;
        while (nameEnd > start && isSpace(text[nameEnd - 1])) --nameEnd;
        const std::string_view statement(text.data() + start, nameEnd - start);
        const size_t space = statement.rfind(' ');
        const std::string_view name = space == std::string_view::npos ? statement : statement.substr(space + 1);

        size_t oldAt = std::string::npos;
        size_t oldLength = 0;
        const size_t layout = text.rfind("layout", k);
        // A qualifier found before start belongs to an earlier declaration and must be left alone.
        // The closing parenthesis must also lie before the end of this statement, otherwise the
        // declaration is treated as having no qualifier.
        if (layout != std::string::npos && layout >= start) {
            const size_t close = text.find(')', layout);
            if (close != std::string::npos && close < end) {
                oldAt = layout;
                oldLength = close + 1 - layout;
            }
        }

        // The name is a view into text, so the lookup has to happen before the insert or replace
        // below changes the string.
        const BindingPair pair = bindingOf(info, name);
        PmrString qualifier(scratch);
        qualifier += "layout(set = ";
        qualifier += std::to_string(pair.set).c_str();
        qualifier += ", binding = ";
        qualifier += std::to_string(pair.binding).c_str();
        // The text input_attachment_index is itself 22 characters long, so a shorter qualifier
        // cannot contain it and need not be searched.
        if (oldAt != std::string::npos && oldLength >= 22) {
            const std::string_view old(text.data() + oldAt, oldLength);
            const size_t index = old.find("input_attachment_index");
            if (index != std::string_view::npos) {
                // The qualifier ends in ')', so a stop is always found. From
                // "layout(input_attachment_index = 1, binding = 0)" the part kept is
                // "input_attachment_index = 1", which then follows the new set and binding.
                const size_t stop = old.find_first_of(",)", index);
                qualifier += ", ";
                const std::string_view kept = old.substr(index, stop - index);
                qualifier.append(kept.data(), kept.size());
            }
        }
        qualifier += ")";

        // Tracks how far the edit moves the terminator. Replacing a 40-character qualifier by one
        // of 28 makes delta wrap, and end + delta wraps back to end - 12. The next search
        // therefore resumes at the same ';' or '{' and does not visit this declaration twice.
        size_t delta = qualifier.size();
        if (oldAt == std::string::npos) {
            // k is the space in front of the keyword, so inserting there leaves that space between
            // the new qualifier and the keyword.
            text.insert(k, qualifier.data(), qualifier.size());
        } else {
            text.replace(oldAt, oldLength, qualifier.data(), qualifier.size());
            delta -= oldLength;
        }
        from = end + delta;
    }
}

// r must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value; the callers
// use 15 and 13.
uint32_t rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
// One mixing round of 32-bit MurmurHash3, without the final avalanche step. The products and sums
// rely on unsigned wrap-around.
uint32_t mix(uint32_t h, uint32_t k) {
    k *= 0xCC9E2D51U;
    k = rotl(k, 15);
    k *= 0x1B873593U;
    h ^= k;
    h = rotl(h, 13);
    return h * 5 + 0xE6546B64U;
}

} // namespace

// ---- proxies ------------------------------------------------------------------------------------------------------

NativeProgramProxy::NativeProgramProxy(IntrusivePtr<gfx::Shader> shaderIn) : shader(std::move(shaderIn)) {}
NativeProgramProxy::~NativeProgramProxy() = default;
const std::string &NativeProgramProxy::getName() const { return shader->getName(); }

// ---- helpers ------------------------------------------------------------------------------------------------------

void makeLocalDescriptorSetLayoutData(LayoutGraphData &g, const pipeline::DescriptorSetLayoutInfos &infos,
                                      DescriptorSetLayoutData &data) {
    // Nested containers are built on the same memory resource as the set description that will own
    // them.
    PmrResource *mr = data.descriptorBlocks.get_allocator().resource();
    for (const gfx::DescriptorSetLayoutBinding &b : infos.bindings) {
        struct Named {
            std::string_view name;
            gfx::Type type;
            const gfx::UniformBlock *block;
        };
        // Collects the named resources that sit on this binding: blocks, then samplers, then
        // storage images. The views and block pointers refer into infos, which is not changed
        // during the loop.
        std::vector<Named> names;
        for (const auto &[name, block] : infos.blocks) {
            if (block.binding == b.binding) names.push_back({name, gfx::Type::UNKNOWN, &block});
        }
        for (const auto &[name, sampler] : infos.samplers) {
            if (sampler.binding == b.binding) names.push_back({name, sampler.type, nullptr});
        }
        for (const auto &[name, image] : infos.storeImages) {
            if (image.binding == b.binding) names.push_back({name, image.type, nullptr});
        }
        // A binding that holds no named resource adds nothing.
        if (names.empty()) continue;

        DescriptorBlockData block(mr);
        block.type = getDescriptorTypeOrder(b.descriptorType);
        block.visibility = b.stageFlags;
        block.offset = b.binding;
        block.capacity = b.count;
        // Several names may share a binding, but the block gets a single descriptor, made from the
        // first name. Adding one for each name would describe more resources than the binding has.
        block.descriptors.push_back({getOrCreateDescriptorId(g, names.front().name), names.front().type, b.count});
        data.descriptorBlocks.emplace_back(std::move(block));

        // Here every name is entered, so each alias resolves to the same binding. For a name
        // already present, emplace keeps the earlier binding and block data, and the error only
        // reports it.
        for (const Named &named : names) {
            const uint32_t id = getOrCreateDescriptorId(g, named.name);
            if (data.bindingMap.find(id) != data.bindingMap.end()) {
                QZ_UNIT_ERROR("Duplicate descriptor name: %s", std::string(named.name).c_str());
            }
            data.bindingMap.emplace(id, b.binding);
            if (named.block) data.uniformBlocks.emplace(id, *named.block);
        }
    }
}

void rewriteBindings(const gfx::ShaderInfo &shaderInfo, std::string &source, PmrResource *scratch) {
    // The keywords include their surrounding spaces, so longer identifiers such as uniformScale do
    // not match. The buffer pass runs on the text the uniform pass has already changed. shaderInfo
    // must have its bindings by now, since they are what gets written.
    rewriteKeyword(shaderInfo, source, " uniform ", scratch);
    rewriteKeyword(shaderInfo, source, " buffer ", scratch);
}

// Combines the program's hash with the variant's macro text, so variants of one program normally
// differ in hash. A program hash of 0xFFFFFFFF is passed through unchanged and ignores the prefix.
uint32_t variantHash(uint32_t programHash, std::string_view prefix) {
    if (programHash == 0xFFFFFFFFU) return 0xFFFFFFFFU;
    uint32_t t = 0;
    // Each char goes through int8_t so that the sign extension, and with it the hash, is the same
    // whether plain char is signed or not: byte 0xE9 always enters as 0xFFFFFFE9.
    for (const char c : prefix) t = mix(t, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))));
    return mix(programHash, t);
}

// ---- the library --------------------------------------------------------------------------------------------------

NativeProgramLibrary::NativeProgramLibrary(PmrResource *mr)
    : layoutGraph(mr), phases(mr), unsycPool(defaultResource()), localLayoutData(mr) {}

NativeProgramLibrary::~NativeProgramLibrary() = default;

// registerPass passes kNullId as the parent to look up a top-level render pass.
uint32_t NativeProgramLibrary::lookupVertex(uint32_t parent, std::string_view name) const {
    return lookupLayoutID(parent, name, layoutGraph);
}

void NativeProgramLibrary::init(gfx::Device *deviceIn) {
    device = deviceIn;
    emptyDescriptorSetLayout = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{});
    emptyPipelineLayout = device->createPipelineLayout(gfx::PipelineLayoutInfo{});

    // The device limit fixes the joint capacity, the capacity fixes the skinning block, and the
    // local set description is built from that block. The steps must keep this order, and the
    // local layout made further down depends on all of them.
    const uint32_t capacity = pipeline::jointUniformCapacityFor(device->getCapabilities().maxVertexUniformVectors);
    pipeline::SkinningJointCapacity::jointUniformCapacity = capacity;
    pipeline::UBOSkinning::initLayout(capacity);
    // The local layout description follows the skinning block just sized.
    pipeline::GlobalDSManager::setDescriptorSetLayout();

    LayoutGraphData &g = layoutGraph;
    // All set layouts are created before any pipeline layout, because a phase needs its parent's
    // pass layout and the loop makes no assumption about which vertex comes first.
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        for (auto &[rate, set] : g.layouts[v].descriptorSets) {
            if (set.descriptorSetLayout) {
                QZ_LOGW("descriptor set layout already initialized. It will be overwritten");
            }
            makeDescriptorSetLayoutBindings(set.descriptorSetLayoutData, set.descriptorSetLayoutInfo.bindings);
            set.descriptorSetLayout = device->createDescriptorSetLayout(set.descriptorSetLayoutInfo);
            set.descriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{set.descriptorSetLayout.get()});
        }
    }
    for (uint32_t v = 0; v < g.numVertices(); ++v) {
        if (!g.isPhase(v)) continue;
        const uint32_t parent = g.parentOf(v);
        // A missing vertex, set or layout is replaced by the empty layout, so the list keeps four
        // elements and the later ones keep their positions.
        const auto layoutOf = [&](uint32_t vertex, UpdateFrequency rate) -> gfx::DescriptorSetLayout * {
            const DescriptorSetData *set = vertex == kNullId ? nullptr : setOf(g.layouts[vertex], rate);
            return set && set->descriptorSetLayout ? set->descriptorSetLayout.get() : emptyDescriptorSetLayout.get();
        };
        gfx::PipelineLayoutInfo info;
        info.setLayouts = {layoutOf(parent, UpdateFrequency::PER_PASS), layoutOf(v, UpdateFrequency::PER_PHASE),
                           layoutOf(v, UpdateFrequency::PER_BATCH), layoutOf(v, UpdateFrequency::PER_INSTANCE)};
        g.phase(v).pipelineLayout = device->createPipelineLayout(info);
    }

    // This also registers the built-in local names in the graph's descriptor name table. The
    // resulting layout is shared, and getLocalDescriptorSetLayout returns it for whatever phase
    // and program are asked for.
    makeLocalDescriptorSetLayoutData(g, pipeline::localSetLayoutInfos, localLayoutData);
    gfx::DescriptorSetLayoutInfo localInfo;
    makeDescriptorSetLayoutBindings(localLayoutData, localInfo.bindings);
    localDescriptorSetLayout = device->createDescriptorSetLayout(localInfo);

    // The text written to constantMacros opens the source prefix of each variant, so it has to be
    // in place before getProgramVariant is called.
    makeDeviceHeader(device, g.constantMacros);
}

// Does nothing for a null effect or before init. The result of registerPass is ignored, so a pass
// that fails does not keep the remaining ones from being registered.
void NativeProgramLibrary::registerEffect(const EffectAsset *effect) {
    if (effect == nullptr || device == nullptr) return;
    for (const ITechniqueInfo &technique : effect->getTechniques()) {
        for (const IPassInfoFull &pass : technique.passes) registerPass(effect, pass);
    }
}

// Resolves the pass to a phase vertex by name, finds its shader in the effect and stores a
// ProgramRecord for it. Nothing is stored until the checks have passed, so returning false leaves
// the graph and the phases as they were.
bool NativeProgramLibrary::registerPass(const EffectAsset *effect, const IPassInfoFull &pass) {
    // Missing pass and phase names fall back to "default", while a missing subpass leaves out that
    // level. A pass "main" with no subpass and phase "shadow" is looked up as "main", then
    // "shadow" directly below it.
    const uint32_t passID = lookupVertex(kNullId, pass.pass.value_or("default"));
    uint32_t subpassID = kNullId;
    uint32_t phaseID = kNullId;
    bool found = passID != kNullId;
    if (!found) QZ_UNIT_ERROR("Invalid render pass");
    if (found && pass.subpass) {
        subpassID = lookupVertex(passID, *pass.subpass);
        found = subpassID != kNullId;
        if (!found) QZ_UNIT_ERROR("Invalid render subpass");
    }
    if (found) {
        phaseID = lookupVertex(subpassID != kNullId ? subpassID : passID, pass.phase.value_or("default"));
        // A pass or subpass of that name is no phase to register programs in.
        found = phaseID != kNullId && layoutGraph.isPhase(phaseID);
        if (!found) QZ_UNIT_ERROR("Invalid render phase");
    }
    const IShaderInfo *shader = nullptr;
    for (const IShaderInfo &candidate : effect->getShaders()) {
        if (candidate.name == pass.program) {
            shader = &candidate;
            break;
        }
    }
    if (!found || shader == nullptr) {
        QZ_UNIT_ERROR("program not found");
        return false;
    }
    if (shader->descriptors.empty()) {
        QZ_UNIT_ERROR("No descriptors in shaderInfo");
        return false;
    }
    // The material set is described by the second rate: a shader that has only the first cannot be laid out.
    if (shader->descriptors.size() < 2) {
        QZ_UNIT_ERROR("Too few descriptors in shaderInfo: %s", shader->name.c_str());
        return false;
    }

    ProgramGroup &group = phases.try_emplace(phaseID).first->second;
    // The first program registered under a name in a phase stays, and a repeat counts as success.
    // This also keeps makeProgramLayout from adding a second entry for the same name.
    if (group.programs.find(std::string_view(shader->name)) != group.programs.end()) return true;

    ProgramRecord record;
    record.programInfo.copyFrom(*shader);
    record.programInfo.effectName = effect->getName();
    layoutProgramDefines(record.programInfo);

    // The layout must come first: makeShaderInfo finds the batch set through the phase's
    // shaderIndex, which this call fills. The pass-rate set is then read from the subpass if there
    // is one, otherwise from the pass.
    makeProgramLayout(phaseID, *shader);
    makeShaderInfo(subpassID != kNullId ? subpassID : passID, phaseID, *shader, record);

    // Only this language needs set and binding numbers written into its text. The edit is made on
    // the record's sources, which fillVariant reads, and needs the finished shaderInfo for its
    // numbers.
    if (std::string(shaderLanguageOf(device)) == "glsl4") {
        IShaderSource &source = record.programInfo.glsl4;
        rewriteBindings(record.shaderInfo, source.vert, &unsycPool);
        rewriteBindings(record.shaderInfo, source.frag, &unsycPool);
        if (source.compute) rewriteBindings(record.shaderInfo, *source.compute, &unsycPool);
    }
    // Copies the binding chosen for the batch set back to the program's own block list, so that
    // both agree. A block without a match is reported and keeps the binding it had.
    for (IBlockInfo &block : record.programInfo.blocks) {
        bool bound = false;
        for (const gfx::UniformBlock &ub : record.shaderInfo.blocks) {
            if (ub.set == kBatchSet && ub.name == block.name) {
                block.binding = ub.binding;
                bound = true;
                break;
            }
        }
        if (!bound) QZ_UNIT_ERROR("block not found in shaderInfo");
    }
    record.handleMap = buildHandleMap(record.shaderInfo);
    // Keeps the full attribute list in the record; fillVariant selects from it the attributes
    // active under a variant's defines.
    record.attributes.reserve(record.programInfo.attributes.size());
    for (const IAttributeInfo &a : record.programInfo.attributes) {
        record.attributes.push_back({a.name, a.format, a.isNormalized, 0, a.isInstanced, a.location});
    }
    group.programs.emplace(PmrString(shader->name.c_str(), group.programs.get_allocator().resource()),
                           std::move(record));
    return true;
}

void NativeProgramLibrary::makeProgramLayout(uint32_t phaseID, const IShaderInfo &shader) {
    RenderPhaseData &phase = layoutGraph.phase(phaseID);
    PmrResource *mr = phase.shaderPrograms.get_allocator().resource();
    // Taken before the element is appended, so it equals the position the new program will have:
    // with three programs present it is 3. getProgramID returns this index.
    const auto index = static_cast<uint32_t>(phase.shaderPrograms.size());
    phase.shaderIndex.emplace(PmrString(shader.name.c_str(), mr), index);
    phase.shaderPrograms.emplace_back();
    ShaderProgramData &program = phase.shaderPrograms.back();

    DescriptorSetData &batch = program.layout.descriptorSets.try_emplace(UpdateFrequency::PER_BATCH).first->second;
    // Uses the second descriptor rate, which registerPass has checked to exist. Only the bindings
    // are prepared here; the device object is made by programSetLayout when first needed.
    populateDescriptorSetData(layoutGraph, UpdateFrequency::PER_BATCH, kBatchSet, shader.descriptors[1],
                              batch.descriptorSetLayoutData, &unsycPool);
    makeDescriptorSetLayoutBindings(batch.descriptorSetLayoutData, batch.descriptorSetLayoutInfo.bindings);

    DescriptorSetData &local = program.layout.descriptorSets.try_emplace(UpdateFrequency::PER_INSTANCE).first->second;
    makeLocalDescriptorSetLayoutData(layoutGraph, pipeline::localSetLayoutInfos, local.descriptorSetLayoutData);
    makeDescriptorSetLayoutBindings(local.descriptorSetLayoutData, local.descriptorSetLayoutInfo.bindings);
    // The layout derived from the names must match the built-in one element by element, including
    // order. A built-in binding without a named resource adds nothing to the derived list, so the
    // sizes then differ. A mismatch is reported and registration continues.
    const std::vector<gfx::DescriptorSetLayoutBinding> &derived = local.descriptorSetLayoutInfo.bindings;
    const std::vector<gfx::DescriptorSetLayoutBinding> &expected = pipeline::localSetLayoutInfos.bindings;
    if (derived.size() != expected.size()) {
        QZ_UNIT_ERROR("Mismatched local descriptor set layout");
    } else {
        for (size_t i = 0; i < derived.size(); ++i) {
            if (derived[i].binding != expected[i].binding || derived[i].descriptorType != expected[i].descriptorType ||
                derived[i].count != expected[i].count || derived[i].stageFlags != expected[i].stageFlags) {
                QZ_UNIT_ERROR("Mismatched local descriptor set layout");
            }
        }
    }
}

void NativeProgramLibrary::makeShaderInfo(uint32_t passLevelID, uint32_t phaseID, const IShaderInfo &shader,
                                          ProgramRecord &record) {
    // Collects the entries of the four sets, then computes their flattened bindings, which is only
    // possible once all entries are present. Block sizes are appended in the same order as the
    // uniform blocks: pass, phase, batch, local.
    gfx::ShaderInfo &info = record.shaderInfo;
    const LayoutGraphData &g = layoutGraph;
    const DescriptorSetData *pass = setOf(g.layouts[passLevelID], UpdateFrequency::PER_PASS);
    const DescriptorSetData *phase = setOf(g.layouts[phaseID], UpdateFrequency::PER_PHASE);
    if (pass) addEntries(g, pass->descriptorSetLayoutData, kPassSet, info, record.blockSizes);
    if (phase) addEntries(g, phase->descriptorSetLayoutData, kPhaseSet, info, record.blockSizes);

    const RenderPhaseData &phaseData = g.phase(phaseID);
    auto index = phaseData.shaderIndex.find(std::string_view(shader.name));
    const DescriptorSetData *batch =
        index == phaseData.shaderIndex.end() ? nullptr
                                             : setOf(phaseData.shaderPrograms.at(index->second).layout,
                                                     UpdateFrequency::PER_BATCH);
    if (batch) addEntries(g, batch->descriptorSetLayoutData, kBatchSet, info, record.blockSizes);
    addLocalEntries(shader.descriptors[0], info, record.blockSizes);

    flattenBindings(info, pass ? &pass->descriptorSetLayoutData : nullptr,
                    phase ? &phase->descriptorSetLayoutData : nullptr, batch ? &batch->descriptorSetLayoutData : nullptr);
    // Two stages with empty sources are placeholders: fillVariant writes the text for each
    // variant, or puts a single compute stage in their place.
    info.stages = {{gfx::ShaderStageFlagBit::VERTEX, {}}, {gfx::ShaderStageFlagBit::FRAGMENT, {}}};
}

// Throws std::out_of_range for a phase without registered programs and std::invalid_argument for
// an unknown program. The getters built on it pass these on, unlike getKey, which reports an error
// and returns an empty string.
const ProgramRecord &NativeProgramLibrary::recordOf(uint32_t phaseID, const std::string &programName) const {
    const ProgramGroup &group = phases.at(phaseID);
    auto it = group.programs.find(std::string_view(programName));
    if (it == group.programs.end()) throw std::invalid_argument("program not found");
    return it->second;
}

std::string NativeProgramLibrary::getKey(uint32_t phaseID, const std::string &programName,
                                         const MacroRecord &defines) const {
    auto group = phases.find(phaseID);
    if (group == phases.end()) {
        QZ_UNIT_ERROR("phase not found");
        return {};
    }
    auto it = group->second.programs.find(std::string_view(programName));
    if (it == group->second.programs.end()) {
        QZ_UNIT_ERROR("program not found");
        return {};
    }
    // Uses the defines exactly as given. getProgramVariant merges the pipeline's macros into them
    // before it makes its own key.
    return makeVariantKey(it->second.programInfo, defines);
}

// Creates the device layout on first use and keeps it in the set, which holds the reference;
// callers get a borrowed pointer.
gfx::DescriptorSetLayout *NativeProgramLibrary::programSetLayout(DescriptorSetData &set) {
    if (!set.descriptorSetLayout) set.descriptorSetLayout = device->createDescriptorSetLayout(set.descriptorSetLayoutInfo);
    return set.descriptorSetLayout.get();
}

// Returns the program's cached layout or builds it. An unknown program, or a phase without a
// parent, gets the shared empty layout, while an id past the last vertex throws.
IntrusivePtr<gfx::PipelineLayout> NativeProgramLibrary::getPipelineLayout(gfx::Device *deviceIn, uint32_t phaseID,
                                                                         const std::string &programName) {
    if (phaseID >= layoutGraph.numVertices()) throw std::out_of_range("phase id names no vertex");
    RenderPhaseData &phase = layoutGraph.phase(phaseID);
    auto index = phase.shaderIndex.find(std::string_view(programName));
    if (index == phase.shaderIndex.end()) return emptyPipelineLayout;
    ShaderProgramData &program = phase.shaderPrograms.at(index->second);
    if (program.pipelineLayout) return program.pipelineLayout;
    const uint32_t parent = layoutGraph.parentOf(phaseID);
    if (parent == kNullId) return emptyPipelineLayout;

    gfx::PipelineLayoutInfo info;
    // Sets owned by a graph vertex get their layout in init, so here a missing one is reported and
    // left out instead of being created.
    const auto addVertexSet = [&](uint32_t vertex, UpdateFrequency rate) {
        DescriptorSetData *set = setOf(layoutGraph.layouts[vertex], rate);
        if (set == nullptr) return;
        if (!set->descriptorSetLayout) {
            QZ_UNIT_ERROR("descriptor set layout not initialized");
            return;
        }
        info.setLayouts.push_back(set->descriptorSetLayout.get());
    };
    // The sets are pushed in the order of their numbers: pass 0, batch 1, local 2, phase 3.
    addVertexSet(parent, UpdateFrequency::PER_PASS);
    if (DescriptorSetData *batch = setOf(program.layout, UpdateFrequency::PER_BATCH)) {
        info.setLayouts.push_back(programSetLayout(*batch));
    }
    if (DescriptorSetData *local = setOf(program.layout, UpdateFrequency::PER_INSTANCE)) {
        info.setLayouts.push_back(programSetLayout(*local));
    }
    addVertexSet(phaseID, UpdateFrequency::PER_PHASE);
    gfx::Device *on = deviceIn ? deviceIn : device;
    program.pipelineLayout = on->createPipelineLayout(info);
    return program.pipelineLayout;
}

// Returns the layout of the program's batch set, creating it if necessary, or the empty layout
// when the program is unknown.
gfx::DescriptorSetLayout *NativeProgramLibrary::getDescriptorSetLayout(gfx::Device * /*device*/, uint32_t phaseID,
                                                                       const std::string &programName) {
    if (phaseID >= layoutGraph.numVertices()) throw std::out_of_range("phase id names no vertex");
    RenderPhaseData &phase = layoutGraph.phase(phaseID);
    auto index = phase.shaderIndex.find(std::string_view(programName));
    if (index == phase.shaderIndex.end()) return emptyDescriptorSetLayout.get();
    DescriptorSetData *batch = setOf(phase.shaderPrograms.at(index->second).layout, UpdateFrequency::PER_BATCH);
    return batch ? programSetLayout(*batch) : emptyDescriptorSetLayout.get();
}

gfx::DescriptorSetLayout *NativeProgramLibrary::getLocalDescriptorSetLayout(gfx::Device * /*device*/,
                                                                            uint32_t /*phaseID*/,
                                                                            const std::string & /*programName*/) {
    return localDescriptorSetLayout.get();
}

IProgramInfo *NativeProgramLibrary::getProgramInfo(uint32_t phaseID, const std::string &programName) {
    // The shared lookup is const, but the record lives in this object's own map and this method is
    // not const, so casting the qualifier away is well defined.
    return &const_cast<ProgramRecord &>(recordOf(phaseID, programName)).programInfo;
}

const gfx::ShaderInfo &NativeProgramLibrary::getShaderInfo(uint32_t phaseID, const std::string &programName) const {
    return recordOf(phaseID, programName).shaderInfo;
}

const std::vector<uint32_t> &NativeProgramLibrary::getBlockSizes(uint32_t phaseID,
                                                                 const std::string &programName) const {
    return recordOf(phaseID, programName).blockSizes;
}

const HandleMap &NativeProgramLibrary::getHandleMap(uint32_t phaseID, const std::string &programName) const {
    return recordOf(phaseID, programName).handleMap;
}

// Completes record.shaderInfo for one variant: stage sources, active attributes, name and hash.
// All variants of the program share that object and each call overwrites it, so the shader has to
// be created before the next call.
void NativeProgramLibrary::fillVariant(ProgramRecord &record, const std::string &programName,
                                       const MacroRecord &defines) {
    const IProgramInfo &program = record.programInfo;
    const std::vector<IMacroInfo> macros = resolveDefineValues(defines, program.defines);
    // The prefix is the device header, the program's constant macros, a line break and one
    // variant's define lines. It precedes each stage source and also feeds the hash, so a change
    // in any of these parts changes the hash input.
    std::string prefix = layoutGraph.constantMacros;
    prefix += program.constantMacros;
    prefix += '\n';
    prefix += makeDefineLines(macros);

    gfx::ShaderInfo &info = record.shaderInfo;
    const IShaderSource *source = program.getSource(shaderLanguageOf(device));
    if (source != nullptr && source->compute) {
        info.stages = {{gfx::ShaderStageFlagBit::COMPUTE, prefix + *source->compute}};
    } else {
        // The two assignments below index stages 0 and 1, so the list must have exactly the vertex
        // and fragment entries. When there is no source for the device's language, the stages
        // contain the prefix alone.
        if (info.stages.size() != 2) {
            info.stages = {{gfx::ShaderStageFlagBit::VERTEX, {}}, {gfx::ShaderStageFlagBit::FRAGMENT, {}}};
        }
        info.stages[0].source = prefix + (source ? source->vert : std::string());
        info.stages[1].source = prefix + (source ? source->frag : std::string());
    }
    info.attributes = selectActiveAttributes(program, record.attributes, defines);
    info.name = makeInstanceName(programName, macros);
    info.hash = variantHash(program.hash, prefix);
}

// Returns the cached shader for a set of defines or creates it, and null when the phase or program
// is unknown. A key passed in is used as it is, so it must match the defines: on a hit they are
// not looked at again.
ProgramProxy *NativeProgramLibrary::getProgramVariant(gfx::Device *deviceIn, uint32_t phaseID,
                                                      const std::string &programName, MacroRecord &defines,
                                                      const std::string *key) {
    // The pipeline's macros override entries of the same name, and the change is visible in the
    // caller's record. This must happen before the key is made, or variants that differ only in
    // pipeline macros would share one cache entry.
    if (pipeline != nullptr) {
        for (const auto &[name, value] : pipeline->getMacros()) defines[name] = value;
    }
    auto group = phases.find(phaseID);
    if (group == phases.end()) {
        QZ_UNIT_ERROR("phase not found");
        return nullptr;
    }
    auto it = group->second.programs.find(std::string_view(programName));
    if (it == group->second.programs.end()) {
        QZ_UNIT_ERROR("program not found");
        return nullptr;
    }
    ProgramRecord &record = it->second;
    const std::string variantKey = key ? *key : makeVariantKey(record.programInfo, defines);
    ProxyMap &proxies = group->second.programProxies;
    if (auto found = proxies.find(std::string_view(variantKey)); found != proxies.end()) return found->second.get();

    fillVariant(record, programName, defines);
    gfx::Device *on = deviceIn ? deviceIn : device;
    IntrusivePtr<gfx::Shader> shader = on->createShader(record.shaderInfo);
    IntrusivePtr<NativeProgramProxy> proxy = new NativeProgramProxy(std::move(shader));
    // The raw pointer is taken before the proxy is moved into the map. The map keeps the owning
    // reference, so the caller's pointer is valid while the entry exists.
    NativeProgramProxy *result = proxy.get();
    proxies.emplace(PmrString(variantKey.c_str(), proxies.get_allocator().resource()), std::move(proxy));
    return result;
}

gfx::PipelineState *NativeProgramLibrary::getComputePipelineState(gfx::Device *deviceIn, uint32_t phaseID,
                                                                  const std::string &programName,
                                                                  MacroRecord &defines, const std::string *key) {
    // The pipeline state is stored in the variant's proxy, so each variant creates it once and
    // later calls return the same object. The downcast holds because getProgramVariant puts only
    // NativeProgramProxy objects in the map.
    auto *proxy = static_cast<NativeProgramProxy *>(getProgramVariant(deviceIn, phaseID, programName, defines, key));
    if (proxy == nullptr) return nullptr;
    if (!proxy->pipelineState) {
        gfx::PipelineStateInfo info;
        info.shader = proxy->shader.get();
        // Held in a local reference so that the raw pointer in info stays valid until the pipeline
        // state has been created.
        const IntrusivePtr<gfx::PipelineLayout> layout = getPipelineLayout(deviceIn, phaseID, programName);
        info.pipelineLayout = layout.get();
        info.bindPoint = gfx::PipelineBindPoint::COMPUTE;
        gfx::Device *on = deviceIn ? deviceIn : device;
        proxy->pipelineState = on->createPipelineState(info);
    }
    return proxy->pipelineState.get();
}

// The id is the program's index within its phase, so the same number can mean different programs
// in different phases. An unknown name gives kNullId, a phase id past the last vertex throws.
uint32_t NativeProgramLibrary::getProgramID(uint32_t phaseID, std::string_view programName) {
    if (phaseID >= layoutGraph.numVertices()) throw std::out_of_range("phase id names no vertex");
    const RenderPhaseData &phase = layoutGraph.phase(phaseID);
    auto it = phase.shaderIndex.find(programName);
    if (it == phase.shaderIndex.end()) {
        QZ_UNIT_ERROR("program not found");
        return kNullId;
    }
    return it->second;
}

// Finds only names already in the graph's table; it does not add one, and returns kNullId after
// reporting an unknown name.
uint32_t NativeProgramLibrary::getDescriptorNameID(std::string_view name) {
    const uint32_t id = findDescriptorId(layoutGraph, name);
    if (id == kNullId) QZ_UNIT_ERROR("descriptor name not found");
    return id;
}

std::string_view NativeProgramLibrary::getDescriptorName(uint32_t id) const {
    // The lookup is checked and throws for an id outside the table, so kNullId from a failed name
    // search must not be passed on to it. The result is a view and does not own the text.
    return viewOf(layoutGraph.descriptorNames.at(id));
}

} // namespace qz::render
