/*
 * Sets up a render pass from an effect description: it resolves ids, finds the program, builds
 * uniform blocks and a descriptor set, fills in defaults and requests the shader. The uniform
 * blocks share one CPU-side root block and one device buffer, with a buffer view per block.
 * Setters decode a handle into type, binding and offset, write into the root block and widen a
 * dirty byte range, which update() uploads before updating the descriptor set. Programs come from
 * the custom library if there is one, otherwise from the classic one. initPassData has to succeed
 * before the resets and the compile run.
 */
#include "scene/Pass.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "assets/BuiltinResMgr.h"
#include "assets/TextureBase.h"
#include "base/Log.h"
#include "base/RenderPhase.h"
#include "core/platform/Debug.h"
#include "renderer/core/ProgramLibrary.h"
#include "renderer/core/PassUtils.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"
#include "renderer/gfx-device/Hash.h"
#include "renderer/gfx-device/PipelineLayout.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Shader.h"
#include "scene/Root.h"

namespace qz::scene {

namespace {

constexpr int32_t kUpdateWithoutDescriptorSet = 12006;
// The index of the descriptor set that holds the material's own blocks; blocks of other sets in a
// custom library's shader are skipped.
constexpr uint32_t kMaterialSet = 1;

// Rounds up to a multiple of the alignment: 80 with 256 gives 256, 288 gives 512, and 0 stays 0.
// The alignment must not be 0; buildUniformBlocks raises it to at least 1.
uint32_t alignTo(uint32_t size, uint32_t alignment) {
    return static_cast<uint32_t>(std::ceil(static_cast<float>(size) / static_cast<float>(alignment))) * alignment;
}

} // namespace

// ---- hash ------------------------------------------------------------------------------------------------------

uint32_t Pass::hashStep(uint32_t hash, uint32_t value) { return gfx::hashCombine(hash, value); }

// Chains each value into the running hash, target by target in list order. The order of the steps
// is part of the result, so moving one changes the hashes of existing states.
uint32_t Pass::blendStateHash(const gfx::BlendState &state) {
    uint32_t h = hashStep(2, state.isA2C);
    for (const gfx::BlendTarget &t : state.targets) {
        h = hashStep(h, t.blend);
        h = hashStep(h, static_cast<uint32_t>(t.blendEq));
        h = hashStep(h, static_cast<uint32_t>(t.blendAlphaEq));
        h = hashStep(h, static_cast<uint32_t>(t.blendColorMask));
        h = hashStep(h, static_cast<uint32_t>(t.blendSrc));
        h = hashStep(h, static_cast<uint32_t>(t.blendDst));
        h = hashStep(h, static_cast<uint32_t>(t.blendSrcAlpha));
        h = hashStep(h, static_cast<uint32_t>(t.blendDstAlpha));
    }
    return h;
}

namespace {

// Steps one stencil face into the hash: test, function, reference, read mask, fail, depth-fail and pass operations,
// write mask.
uint32_t hashStencilFace(uint32_t h, uint32_t test, gfx::ComparisonFunc func, uint32_t ref, uint32_t readMask,
                         gfx::StencilOp failOp, gfx::StencilOp zFailOp, gfx::StencilOp passOp, uint32_t writeMask) {
    const uint32_t fields[] = {test, static_cast<uint32_t>(func), ref, readMask, static_cast<uint32_t>(failOp),
                               static_cast<uint32_t>(zFailOp), static_cast<uint32_t>(passOp), writeMask};
    for (uint32_t f : fields) h = Pass::hashStep(h, f);
    return h;
}

} // namespace

// The depth fields come first, then the front face, then the back face, so the same stencil
// settings on the other face enter at a different place in the chain.
uint32_t Pass::depthStencilStateHash(const gfx::DepthStencilState &s) {
    uint32_t h = hashStep(hashStep(hashStep(2, s.depthTest), s.depthWrite), static_cast<uint32_t>(s.depthFunc));
    h = hashStencilFace(h, s.stencilTestFront, s.stencilFuncFront, s.stencilRefFront, s.stencilReadMaskFront,
                        s.stencilFailOpFront, s.stencilZFailOpFront, s.stencilPassOpFront, s.stencilWriteMaskFront);
    return hashStencilFace(h, s.stencilTestBack, s.stencilFuncBack, s.stencilRefBack, s.stencilReadMaskBack,
                           s.stencilFailOpBack, s.stencilZFailOpBack, s.stencilPassOpBack, s.stencilWriteMaskBack);
}

uint32_t Pass::rasterizerStateHash(const gfx::RasterizerState &state) {
    uint32_t h = hashStep(2, static_cast<uint32_t>(state.cullMode));
    h = hashStep(h, gfx::hashValueOf(state.depthBias));
    return hashStep(h, state.isFrontFaceCCW);
}

// Combines the fixed-function state with the program key, so passes that differ in state or in the
// defines behind the key normally get different hashes. Without either library the key stays empty
// and the state alone counts.
uint32_t Pass::getPassHash(Pass *pass) {
    uint32_t h = 666;
    h = hashStep(h, static_cast<uint32_t>(pass->_primitive));
    h = hashStep(h, static_cast<uint32_t>(pass->_dynamicStates));
    h = hashStep(h, blendStateHash(pass->_blendState));
    h = hashStep(h, depthStencilStateHash(pass->_depthStencilState));
    h = hashStep(h, rasterizerStateHash(pass->_rasterizerState));
    std::string key;
    if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
        h = hashStep(h, pass->_phaseID);
        key = custom->getKey(pass->_phaseID, pass->_programName, pass->_defines);
    } else if (ProgramLib *classic = ProgramLib::getInstance()) {
        key = classic->getKey(pass->_programName, pass->_defines);
    }
    // The cast through int8_t sign-extends each byte, so the result does not depend on whether
    // char is signed on the platform: byte 0xE9 enters as 0xFFFFFFE9.
    for (const char c : key) h = hashStep(h, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c))));
    return h;
}

// The hash is stored, not computed on demand: a change to states or defines shows in it once this
// runs again, as tryCompile does after a successful compile.
uint32_t Pass::_updatePassHash() {
    _hash = getPassHash(this);
    return _hash;
}

// ---- construction and initialisation ---------------------------------------------------------------------------

Pass::Pass(Root *root) : _root(root) {
    _phase = pipeline::getPhaseID("default");
    // Without a root the device singleton is used. Such a pass can still build its blocks, but
    // tryCompile returns false, as it needs the root's pipeline.
    _device = root != nullptr ? root->getDevice() : gfx::Device::getInstance();
}

Pass::Pass() : Pass(Root::getInstance()) {}

Pass::~Pass() { releaseDeviceObjects(); }

// The order matters: initPassData creates the root block, handle map and descriptor set, the
// resets write defaults into them, and the compile comes last.
void Pass::initialize(const IPassInfoFull &info) {
    if (!initPassData(info)) return;
    resetUBOs();
    resetTextures();
    tryCompile();
}

bool Pass::initPassData(const IPassInfoFull &info) {
    // These two and the phase and primitive below are defaults for fillPipelineInfo to replace;
    // setting them again here stops values of an earlier initialisation from carrying over.
    _priority = 128;
    _stage = 100;
    render::ProgramLibrary *custom = render::getProgramLibrary();
    if (custom != nullptr) {
        // Ids that are already resolved, such as those getPassInfoFull hands out, are taken as
        // they are; otherwise the names are looked up.
        if (info.phaseID != kUnresolvedLayoutId) {
            _passID = info.passID;
            _subpassID = info.subpassID;
            _phaseID = info.phaseID;
        } else {
            render::RenderingModule *module = render::getRenderingModule();
            const std::string passName = info.pass.value_or("default");
            _passID = module != nullptr ? module->getPassID(passName) : kUnresolvedLayoutId;
            _subpassID = kUnresolvedLayoutId;
            if (info.subpass && module != nullptr) _subpassID = module->getSubpassID(_passID, *info.subpass);
            // A phase is looked up under its subpass if one was resolved, and directly under the
            // pass otherwise.
            const uint32_t id = _subpassID != kUnresolvedLayoutId ? _subpassID : _passID;
            _phaseID = module != nullptr ? module->getPhaseID(id, info.phase.value_or("default")) : kUnresolvedLayoutId;
        }
        const char *failure = nullptr;
        if (_passID == kUnresolvedLayoutId) {
            failure = "Invalid pass ID";
        } else if (info.subpass && _subpassID == kUnresolvedLayoutId) {
            failure = "Invalid subpass ID";
        } else if (_phaseID == kUnresolvedLayoutId) {
            failure = "Invalid phase ID";
        }
        if (failure != nullptr) {
            QZ_LOGE_AT_SOURCE("%s", failure);
            return _initialized;
        }
    } else if (info.phaseID != kUnresolvedLayoutId) {
        _passID = info.passID;
    } else if (info.pass && *info.pass != "default") {
        _passID = 0;
    }

    _phaseName = "default";
    _phase = pipeline::getPhaseID(_phaseName);
    _primitive = gfx::PrimitiveMode::TRIANGLE_LIST;
    _passIndex = static_cast<uint32_t>(info.passIndex);
    // Without an index of its own the pass uses its position as the property index.
    _propertyIndex = info.propertyIndex ? static_cast<uint32_t>(*info.propertyIndex) : _passIndex;
    _programName = info.program;
    _defines = info.defines;

    // The custom library throws for a program it does not know; the classic one answers none. Either way the
    // pass stays without blocks, descriptor set and shader rather than half built.
    try {
        if (custom != nullptr) {
            _shaderInfo = custom->getProgramInfo(_phaseID, _programName);
        } else {
            _shaderInfo = ProgramLib::getInstance() ? ProgramLib::getInstance()->getTemplate(_programName) : nullptr;
        }
        // The classic path needs both records: the template lists the blocks, while the template
        // info holds their sizes and the handle map read further down.
        const bool classicWithoutTemplate = custom == nullptr && _shaderInfo != nullptr &&
                                            ProgramLib::getInstance()->getTemplateInfo(_programName) == nullptr;
        if (_shaderInfo == nullptr || classicWithoutTemplate) {
            // Thrown so that a missing program takes the same way out as an exception from the
            // custom library: the catch below logs it and clears the half-built state.
            throw std::invalid_argument("program not found");
        }
        if (info.properties) _properties = *info.properties;

        fillPipelineInfo(this, info);
        // Applied second, so an override wins over the pass's own value, and a field the overrides
        // leave out keeps that value.
        if (info.stateOverrides) fillPipelineInfo(this, IPassInfoFull(*info.stateOverrides));

        gfx::DescriptorSetLayout *layout =
            custom != nullptr ? custom->getDescriptorSetLayout(_device, _phaseID, _programName)
                              : ProgramLib::getInstance()->getDescriptorSetLayout(_device, _programName, false);
        // Has to exist before buildUniformBlocks, which binds the block views into it.
        _descriptorSet = _device->createDescriptorSet(gfx::DescriptorSetInfo{layout});

        std::vector<BlockSpec> blocks;
        const HandleMap *handles = nullptr;
        if (custom != nullptr) {
            const gfx::ShaderInfo &shader = custom->getShaderInfo(_phaseID, _programName);
            const std::vector<uint32_t> &sizes = custom->getBlockSizes(_phaseID, _programName);
            for (size_t i = 0; i < shader.blocks.size(); ++i) {
                if (shader.blocks[i].set != kMaterialSet) continue;
                // `i` counts the blocks of all sets because the size list runs parallel to the
                // full block list. If set 1 begins at index 2, its first size is sizes[2]. A block
                // without a listed size gets 0.
                blocks.push_back({shader.blocks[i].binding, i < sizes.size() ? sizes[i] : 0U});
            }
            handles = &custom->getHandleMap(_phaseID, _programName);
        } else {
            ITemplateInfo *tmpl = ProgramLib::getInstance()->getTemplateInfo(_programName);
            for (size_t i = 0; i < _shaderInfo->blocks.size(); ++i) {
                const uint32_t size = i < tmpl->blockSizes.size() ? tmpl->blockSizes[i] : 0U;
                blocks.push_back({_shaderInfo->blocks[i].binding, size});
            }
            handles = &tmpl->handleMap;
        }
        buildUniformBlocks(blocks, custom != nullptr);
        _handleMap = *handles;
    } catch (const std::exception &e) {
        QZ_LOGE("pass of program '%s' cannot be set up: %s", _programName.c_str(), e.what());
        leaveUnbuilt();
        return false;
    }

    // Aliases are collected apart and added afterwards, so each lookup sees just the library's own
    // names and the result does not depend on the order of the properties. emplace leaves a name
    // that already has a handle unchanged.
    HandleMap aliases;
    for (const auto &[name, property] : _properties) {
        if (!property.handleInfo) continue;
        const auto &[target, offset, type] = *property.handleInfo;
        aliases[name] = getHandle(target, offset, static_cast<uint32_t>(type));
    }
    for (const auto &[name, handle] : aliases) _handleMap.emplace(name, handle);
    // Comes after the handle map is filled, since the plans look up their members' handles by
    // name.
    buildBlockPlans();
    _initialized = true;
    return true;
}

// Leaves a state the other methods recognise: without shader info the resets and plans return
// early, without blocks blockFor answers null, and without a descriptor set update() reports an
// error and stops. The references go together with the root block they point into.
void Pass::leaveUnbuilt() {
    _shaderInfo = nullptr;
    _descriptorSet = nullptr;
    _rootUniformBuffer = nullptr;
    _rootBlock = nullptr;
    _blockViews.clear();
    _blockRefs.clear();
    _blockPlans.clear();
    _handleMap.clear();
    _shader = nullptr;
    _pipelineLayout = nullptr;
    _initialized = false;
}

// Lays the blocks out one after another, each start aligned for the device. With an alignment of
// 256, blocks of 80 and 32 bytes start at 0 and 256; the root block takes 288 bytes and the device
// buffer 512.
void Pass::buildUniformBlocks(const std::vector<BlockSpec> &blocks, bool custom) {
    // The sizes and bindings come from effect descriptions: out-of-range ones are refused before they size the
    // root block, its views or the tables below (and before the sum of the sizes could wrap).
    if (blocks.size() > gfx::MAX_BINDING_NUMBER + 1U) throw std::invalid_argument("more uniform blocks than bindings");
    for (const BlockSpec &block : blocks) {
        if (block.binding > gfx::MAX_BINDING_NUMBER) {
            throw std::invalid_argument("a uniform block's binding " + std::to_string(block.binding) +
                                        " is above the largest binding number");
        }
        if (block.size > gfx::MAX_UNIFORM_BLOCK_SIZE) {
            throw std::invalid_argument("the uniform block at binding " + std::to_string(block.binding) + " holds " +
                                        std::to_string(block.size) + " bytes, above the largest uniform block");
        }
    }
    // A second initialisation lets the earlier blocks go (released, not destroyed): no view or reference of the
    // previous program may outlive the root block it points into.
    _blockViews.clear();
    _blockRefs.clear();
    _rootUniformBuffer = nullptr;
    _rootBlock = nullptr;
    // An alignment of 0 is raised to 1, as alignTo divides by it.
    const uint32_t alignment = std::max(_device->getCapabilities().uboOffsetAlignment, 1U);
    std::vector<uint32_t> starts;
    uint32_t running = 0;
    for (const BlockSpec &block : blocks) {
        starts.push_back(running);
        running += alignTo(block.size, alignment);
    }
    if (blocks.empty()) return;
    // The total ends at the last block's real size. The CPU copy needs no padding at its tail,
    // while the device buffer is rounded up below so that the last view, which is rounded up too,
    // still fits inside it.
    const uint32_t total = starts.back() + blocks.back().size;
    const bool holdsSomething = custom ? blocks.back().size != 0 : total != 0;
    // Without a root block the references stay empty, so blockFor refuses later writes instead of
    // reaching into nothing.
    if (!holdsSomething) return;

    gfx::BufferInfo bufferInfo;
    bufferInfo.usage = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
    bufferInfo.memUsage = gfx::MemoryUsageBit::DEVICE;
    bufferInfo.size = alignTo(total, alignment);
    bufferInfo.stride = 1;
    _rootUniformBuffer = _device->createBuffer(bufferInfo);
    _rootBlock = new ArrayBuffer(total);

    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint32_t binding = blocks[i].binding;
        // Views and references are indexed by binding, not by list position. Blocks at bindings 0
        // and 3 give tables of four entries, and the empty entries 1 and 2 are recognised by their
        // null pointers.
        if (_blockViews.size() <= binding) _blockViews.resize(binding + 1);
        _blockViews[binding] =
            _device->createBuffer(gfx::BufferViewInfo{_rootUniformBuffer.get(), starts[i],
                                                      alignTo(blocks[i].size, alignment)});
        if (_blockRefs.size() <= binding) _blockRefs.resize(binding + 1);
        // Count and offset are in floats, not bytes: the 32-byte block starting at byte 256 gets 8
        // floats at float offset 64. The pointer leads into the root block and is good for as long
        // as that block lives.
        _blockRefs[binding] = {reinterpret_cast<float *>(_rootBlock->getData() + starts[i]), blocks[i].size / 4U,
                               starts[i] / 4U};
        _descriptorSet->bindBuffer(binding, _blockViews[binding].get(), 0);
    }
}

void Pass::buildBlockPlans() {
    _blockPlans.clear();
    if (_shaderInfo == nullptr) return;
    for (const IBlockInfo &block : _shaderInfo->blocks) {
        // Skips a block that received no storage, for instance because the blocks held no bytes.
        if (block.binding >= _blockRefs.size() || _blockRefs[block.binding].data == nullptr) continue;
        std::vector<uint32_t> handles;
        for (const gfx::Uniform &member : block.members) {
            const uint32_t handle = getHandle(member.name);
            // A member without a handle of this block still takes its values: the plan skips them.
            handles.push_back(handle != 0 && getBindingFromHandle(handle) == block.binding
                                  ? handle
                                  : genHandle(gfx::Type::UNKNOWN, block.binding, member.count));
        }
        if (_blockPlans.size() <= block.binding) _blockPlans.resize(block.binding + 1);
        _blockPlans[block.binding] = BlockWritePlan(handles, static_cast<uint32_t>(_blockRefs[block.binding].count));
    }
}

// Copies just the fields that are present, which lets initPassData run it twice, first for the
// pass and then for its overrides. Phase name and phase id are set together so that they stay in
// step.
void Pass::fillPipelineInfo(Pass *pass, const IPassInfoFull &info) {
    if (info.priority) pass->_priority = static_cast<uint32_t>(*info.priority);
    if (info.primitive) pass->_primitive = *info.primitive;
    if (info.stage) pass->_stage = static_cast<uint32_t>(*info.stage);
    if (info.dynamicStates) pass->_dynamicStates = *info.dynamicStates;
    if (info.phase) {
        pass->_phaseName = *info.phase;
        pass->_phase = pipeline::getPhaseID(*info.phase);
    }
    if (info.blendState) info.blendState->assignToGFXBlendState(pass->_blendState);
    if (info.rasterizerState) info.rasterizerState->assignToGFXRasterizerState(pass->_rasterizerState);
    if (info.depthStencilState) info.depthStencilState->assignToGFXDepthStencilState(pass->_depthStencilState);
}

// Describes the current state, not the one first passed in: overrides are already merged into the
// states. The resolved ids go along, so a pass built from the result with a custom library can
// skip the lookup by name.
IPassInfoFull Pass::getPassInfoFull() const {
    IPassInfoFull info;
    info.passIndex = static_cast<int32_t>(_passIndex);
    info.defines = _defines;
    info.program = _programName;
    info.propertyIndex = static_cast<int32_t>(_propertyIndex);
    info.properties = _properties;
    info.priority = static_cast<int32_t>(_priority);
    info.primitive = _primitive;
    info.stage = static_cast<int32_t>(_stage);
    info.dynamicStates = _dynamicStates;
    info.phase = _phaseName;
    info.passID = _passID;
    info.subpassID = _subpassID;
    info.phaseID = _phaseID;
    RasterizerStateInfo rasterizer;
    rasterizer.fromGFXRasterizerState(_rasterizerState);
    info.rasterizerState = rasterizer;
    DepthStencilStateInfo depthStencil;
    depthStencil.fromGFXDepthStencilState(_depthStencilState);
    info.depthStencilState = depthStencil;
    BlendStateInfo blend;
    blend.fromGFXBlendState(_blendState);
    info.blendState = blend;
    return info;
}

void Pass::initFromTarget(Pass *target, const gfx::DepthStencilState &depthStencilState, uint32_t hashFactor) {
    // A pass may be its own target; the copy is then skipped and just the depth-stencil state,
    // layout and hash change.
    if (target != this) static_cast<PassSharedState &>(*this) = static_cast<const PassSharedState &>(*target);
    // Must follow the copy above, which could otherwise put the target's depth-stencil state back.
    _depthStencilState = depthStencilState;
    if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
        try {
            _pipelineLayout = custom->getPipelineLayout(_device, _phaseID, _programName);
        } catch (const std::exception &e) {
            QZ_LOGE("pass of program '%s' has no pipeline layout: %s", _programName.c_str(), e.what());
        }
    } else if (ProgramLib *classic = ProgramLib::getInstance()) {
        ITemplateInfo *tmpl = classic->getTemplateInfo(_programName);
        _pipelineLayout = tmpl != nullptr ? tmpl->pipelineLayout : nullptr;
    }
    // Mixes the factor in by exclusive or, so the changed state is told apart from the target
    // without hashing again. A factor of 0 gives the target's own hash.
    _hash = hashFactor ^ target->_hash;
}

// Destroys the views before the root buffer they look into. Shader, pipeline layout and root block
// are kept here; releaseDeviceObjects drops those as well.
void Pass::destroy() {
    if (!_blockViews.empty() && _shaderInfo != nullptr) {
        for (const IBlockInfo &block : _shaderInfo->blocks) {
            if (block.binding < _blockViews.size() && _blockViews[block.binding]) _blockViews[block.binding]->destroy();
        }
    }
    _blockViews.clear();
    if (_rootUniformBuffer) {
        _rootUniformBuffer->destroy();
        _rootUniformBuffer = nullptr;
    }
    for (auto &[key, buffer] : _instancedBufferMap) buffer->destroy();
    _instancedBufferMap.clear();
    _descriptorSet = nullptr;
}

void Pass::releaseDeviceObjects() {
    destroy();
    _shader = nullptr;
    _pipelineLayout = nullptr;
    _rootBlock = nullptr;
}

// ---- uniforms, textures, upload --------------------------------------------------------------------------------

uint32_t Pass::getHandle(const std::string &name, uint32_t offset, uint32_t targetType) const {
    // A handle carries its type in the top 6 bits, from bit 26, and the position in its low bits.
    // An unknown name gives 0, which callers test for.
    const auto found = _handleMap.find(name);
    if (found == _handleMap.end()) return 0;
    uint32_t handle = found->second;
    if (targetType != 0) {
        // An explicit type replaces the stored one; the mask keeps the lower 26 bits.
        handle = (handle & 0x03FFFFFFU) | (targetType << 26);
    } else if (offset != 0) {
        // Without an explicit type, the type number drops by the offset, as fewer components
        // remain past it. Type number 16 with offset 1 becomes 15, and the position moves on by 1
        // in the return below.
        handle -= offset << 26;
    }
    return handle + offset;
}

int32_t Pass::getBinding(const std::string &name) const {
    const uint32_t handle = getHandle(name);
    // A missing name answers -1 because 0 is a possible binding.
    return handle == 0 ? -1 : static_cast<int32_t>(getBindingFromHandle(handle));
}

// Returns the start of the block, not the address of the value: readers and writers add the offset
// themselves. The offset is passed for the range check alone.
float *Pass::blockFor(uint32_t binding, uint32_t offset, gfx::Type type) const {
    if (binding >= _blockRefs.size() || _blockRefs[binding].data == nullptr) return nullptr;
    // Handles come from scripts too: a value that would reach past its block is not written or read.
    const size_t floats = std::max<size_t>(gfx::getTypeSize(type) / 4U, 1U);
    // In a block of 20 floats, a four-float value at offset 16 ends at 20 and is accepted; at
    // offset 17 it would end at 21 and gets null.
    return offset + floats <= _blockRefs[binding].count ? _blockRefs[binding].data : nullptr;
}

// Marks the whole root block, for writes spread over it such as resetUBOs. Without a root block
// the range stays empty.
void Pass::markRootDirty() {
    _rootBufferDirty = true;
    _dirtyBegin = 0;
    _dirtyEnd = _rootBlock ? _rootBlock->byteLength() : 0;
}

// Widens one byte range that covers the writes since the last upload. Bytes 0 to 16 and then 64 to
// 80 give 0 to 80, so the untouched bytes between are uploaded too.
void Pass::markRootDirty(uint32_t binding, uint32_t offset, uint32_t floats) {
    _rootBufferDirty = true;
    // Callers checked that the floats lie inside the block, so inside the root block.
    const auto begin = static_cast<uint32_t>((_blockRefs[binding].offset + offset) * sizeof(float));
    const auto end = static_cast<uint32_t>(begin + floats * sizeof(float));
    // Equal ends mean that nothing is pending. Without this case the first range would be merged
    // with the empty one at 0 and reach from the start of the block.
    if (_dirtyBegin == _dirtyEnd) {
        _dirtyBegin = begin;
        _dirtyEnd = end;
    } else {
        _dirtyBegin = std::min(_dirtyBegin, begin);
        _dirtyEnd = std::max(_dirtyEnd, end);
    }
}

Pass::UniformTarget Pass::getUniformTarget(uint32_t handle) const {
    const auto type = static_cast<gfx::Type>(getTypeFromHandle(handle));
    const uint32_t offset = getOffsetFromHandle(handle);
    const uint32_t binding = getBindingFromHandle(handle);
    // The block is null for a type without a writer or a value that does not fit its block, so
    // callers need to check just this one pointer.
    float *block = type2writer.contains(type) ? blockFor(binding, offset, type) : nullptr;
    return {block, type, binding, offset};
}

void Pass::markUniformWritten(const UniformTarget &target) {
    if (target.block != nullptr) {
        markRootDirty(target.binding, target.offset, std::max(gfx::getTypeSize(target.type) / 4U, 1U));
    }
    // Set even if nothing was written. The range then stays as it was, and if that is empty,
    // update() clears the flag without an upload.
    _rootBufferDirty = true;
}

// Changes the CPU copy only; the device sees the value after the next update().
void Pass::setUniform(uint32_t handle, const MaterialProperty &value) {
    const UniformTarget target = getUniformTarget(handle);
    if (target.block != nullptr) {
        type2writer.find(target.type)(target.block, value, static_cast<int32_t>(target.offset));
    }
    markUniformWritten(target);
}

void Pass::setUniformArray(uint32_t handle, const MaterialPropertyList &values) {
    const auto type = static_cast<gfx::Type>(getTypeFromHandle(handle));
    const uint32_t binding = getBindingFromHandle(handle);
    // Elements sit a whole value apart, counted in floats: with four-float values from offset 8,
    // element 2 lands at 8 + 2 * 4 = 16.
    const uint32_t stride = gfx::getTypeSize(type) / 4U;
    TypeWriter writer = type2writer.find(type);
    const uint32_t base = getOffsetFromHandle(handle);
    for (size_t i = 0; writer != nullptr && i < values.size(); ++i) {
        // An empty entry leaves the element's current value alone but still takes up its place in
        // the list.
        if (std::holds_alternative<std::monostate>(values[i])) continue;
        const auto offset = static_cast<uint32_t>(base + i * stride);
        // Checked per element, so a list longer than the uniform's block writes the elements that
        // fit and drops those past the block's end.
        if (float *block = blockFor(binding, offset, type)) {
            writer(block, values[i], static_cast<int32_t>(offset));
            markRootDirty(binding, offset, std::max(stride, 1U));
        }
    }
    _rootBufferDirty = true;
}

// Writes a block's members in one go from values given in member order. A binding without a plan
// or storage is ignored, as is a null list.
void Pass::setBlockUniforms(uint32_t binding, const MaterialProperty *values, size_t count) {
    const BlockWritePlan *plan = getBlockWritePlan(binding);
    if (plan == nullptr || values == nullptr) return;
    plan->write(_blockRefs[binding].data, values, count);
    // The dirty range is the plan's full float range, whatever the number of values, so a short
    // list may upload more than it changed.
    const auto [begin, end] = plan->floatRange();
    if (begin < end && count != 0) markRootDirty(binding, begin, end - begin);
}

// The pointer leads into _blockPlans: fetch it again after an initialisation, which rebuilds the
// plans.
const BlockWritePlan *Pass::getBlockWritePlan(uint32_t binding) const {
    if (binding >= _blockPlans.size() || binding >= _blockRefs.size() || _blockRefs[binding].data == nullptr) {
        return nullptr;
    }
    return &_blockPlans[binding];
}

// Reads the CPU copy, so it also returns values not uploaded yet. A handle without a reader, or
// one that does not fit its block, gives a default-constructed value.
MaterialProperty Pass::_getUniform(uint32_t handle) const {
    MaterialProperty value;
    const auto type = static_cast<gfx::Type>(getTypeFromHandle(handle));
    const uint32_t offset = getOffsetFromHandle(handle);
    TypeReader reader = type2reader.find(type);
    if (const float *block = blockFor(getBindingFromHandle(handle), offset, type); reader != nullptr && block) {
        reader(block, value, static_cast<int32_t>(offset));
    }
    return value;
}

// Walks the members in declaration order and places them one after another by size, without going
// through handles. A property's own floats win over the defaults of the member's type.
void Pass::resetUBOs() {
    if (_shaderInfo == nullptr) return;
    for (const IBlockInfo &block : _shaderInfo->blocks) {
        if (block.binding >= _blockRefs.size() || _blockRefs[block.binding].data == nullptr) continue;
        float *data = _blockRefs[block.binding].data;
        const size_t blockFloats = _blockRefs[block.binding].count;
        uint32_t offset = 0;
        for (const gfx::Uniform &member : block.members) {
            const std::vector<float> *defaults = &defaultValuesOfType(member.type);
            if (const auto found = _properties.find(member.name); found != _properties.end() && found->second.value) {
                // A texture name where floats belong is a malformed effect: the member keeps the type's default.
                if (const auto *floats = std::get_if<std::vector<float>>(&*found->second.value)) defaults = floats;
            }
            const uint32_t size = gfx::getTypeSize(member.type) / 4U * member.count;
            const size_t n = defaults->size();
            // A default longer than the whole member is not used; the member then keeps the floats
            // it had.
            if (n > 0 && n <= size) {
                // Repeats the default over the member, array elements included, in whole copies.
                // Two four-float elements with a four-float default are filled at 0 and 4; with a
                // three-float default on four floats just the first three are set.
                for (size_t k = 0; k + n <= size && offset + k + n <= blockFloats; k += n) {
                    std::copy(defaults->begin(), defaults->end(), data + offset + k);
                }
            }
            // Moves on even if nothing was copied, as the next member's place depends on the sizes
            // before it.
            offset += size;
        }
    }
    markRootDirty();
}

// Rewrites a single uniform from its property. A property without a float list leaves the current
// value standing; an unknown name returns without touching the dirty flag.
void Pass::resetUniform(const std::string &name) {
    const uint32_t handle = getHandle(name);
    if (handle == 0) return;
    const auto type = static_cast<gfx::Type>(getTypeFromHandle(handle));
    const uint32_t binding = getBindingFromHandle(handle);
    if (const auto found = _properties.find(name); found != _properties.end() && found->second.value) {
        const auto *floats = std::get_if<std::vector<float>>(&*found->second.value);
        TypeWriter writer = type2writer.find(type);
        const uint32_t offset = getOffsetFromHandle(handle);
        float *block = blockFor(binding, offset, type);
        if (floats != nullptr && !floats->empty() && writer != nullptr && block != nullptr) {
            writer(block, makePropertyValue(type, *floats), static_cast<int32_t>(offset));
            markRootDirty(binding, offset, std::max(gfx::getTypeSize(type) / 4U, 1U));
        }
    }
    _rootBufferDirty = true;
}

// Without a descriptor set, as after destroy(), the call does nothing.
void Pass::bindTexture(uint32_t binding, gfx::Texture *texture, uint32_t index) {
    if (_descriptorSet) _descriptorSet->bindTexture(binding, texture, index);
}

void Pass::bindSampler(uint32_t binding, gfx::Sampler *sampler, uint32_t index) {
    if (_descriptorSet) _descriptorSet->bindSampler(binding, sampler, index);
}

void Pass::resetTexture(const std::string &name, uint32_t index) {
    const uint32_t handle = getHandle(name);
    if (handle == 0) return;
    const auto type = static_cast<gfx::Type>(getTypeFromHandle(handle));
    const uint32_t binding = getBindingFromHandle(handle);
    const IPropertyInfo *property = nullptr;
    if (const auto found = _properties.find(name); found != _properties.end()) property = &found->second;

    const std::string *named =
        property != nullptr && property->value ? std::get_if<std::string>(&*property->value) : nullptr;
    // The property's texture name gets a suffix for the uniform's type; without a name the type's
    // default texture is taken.
    const std::string textureName =
        named != nullptr ? *named + textureSuffixOfType(type) : defaultTextureNameOfType(type);

    BuiltinResMgr *builtins = BuiltinResMgr::getInstance();
    // Yields null for a missing asset and also for one that is not a texture, as dynamic_cast of a
    // null pointer is null.
    auto *texture = dynamic_cast<TextureBase *>(builtins != nullptr ? builtins->getAsset(textureName) : nullptr);
    gfx::Texture *gfxTexture = texture != nullptr ? texture->getGFXTexture() : nullptr;

    gfx::SamplerInfo samplerInfo;
    // The property's sampler hash comes before the texture's own sampler, but counts only beside a
    // property value. With neither hash nor texture nothing is bound, and the earlier binding
    // stays.
    if (property != nullptr && property->value && property->samplerHash) {
        samplerInfo = gfx::Sampler::unpackFromHash(*property->samplerHash);
    } else if (texture != nullptr) {
        samplerInfo = texture->getSamplerInfo();
    } else {
        QZ_LOGW("sampler hash could not be found!");
        return;
    }
    gfx::Sampler *sampler = _device->getSampler(samplerInfo);
    bindSampler(binding, sampler, index);
    bindTexture(binding, gfxTexture, index);
}

const std::vector<ISamplerTextureInfo> *Pass::samplerTextures() const {
    if (_shaderInfo == nullptr) return nullptr;
    if (render::getProgramLibrary() != nullptr) {
        // Set 1 is the material's set here too. The custom library groups textures by set, so a
        // shader with fewer than two sets has no list; the classic template has a single flat one.
        return _shaderInfo->descriptors.size() > 1 ? &_shaderInfo->descriptors[1].samplerTextures : nullptr;
    }
    return &_shaderInfo->samplerTextures;
}

void Pass::resetTextures() {
    const std::vector<ISamplerTextureInfo> *list = samplerTextures();
    if (list == nullptr) return;
    for (const ISamplerTextureInfo &entry : *list) {
        // Each element of a texture array is reset by itself, with the same name and its own
        // index.
        for (uint32_t i = 0; i < entry.count; ++i) resetTexture(entry.name, i);
    }
}

void Pass::update() {
    // Reached when the pass could not be set up or has been destroyed.
    if (!_descriptorSet) {
        debug::printById(debug::KIND_ERROR, debug::makeDetailsHint(debug::KIND_ERROR, kUpdateWithoutDescriptorSet),
                         nullptr, 0);
        return;
    }
    if (_rootBufferDirty && _rootUniformBuffer && _rootBlock) {
        // The device (or its agent, which copies them) is handed the bytes from the first changed to the last only.
        const uint32_t end = std::min(_dirtyEnd, _rootBlock->byteLength());
        if (_dirtyBegin < end) {
            _rootUniformBuffer->update(_rootBlock->getData() + _dirtyBegin, _dirtyBegin, end - _dirtyBegin);
        }
        _rootBufferDirty = false;
        // Empties the range; otherwise the next write would be merged with bytes already uploaded.
        _dirtyBegin = _dirtyEnd = 0;
    }
    // Runs whether or not any uniform changed, since textures and samplers are bound without
    // setting the dirty flag.
    _descriptorSet->update();
}

void Pass::setDynamicState(uint32_t state, float value) {
    PassDynamicsValue &entry = _dynamics[state];
    // Setting the same value again leaves the dirty flag alone. A flag that is already set is not
    // cleared here either.
    if (!(entry.value == value)) {
        entry.value = value;
        entry.dirty = true;
    }
}

pipeline::InstancedBuffer *Pass::getInstancedBuffer(uint32_t extraKey) {
    // Indexing creates an empty entry for a new key, filled on the next line. Later calls with
    // that key return the same buffer until destroy() clears the map, which owns it; the caller
    // gets a plain pointer.
    IntrusivePtr<pipeline::InstancedBuffer> &buffer = _instancedBufferMap[extraKey];
    if (!buffer) buffer = new pipeline::InstancedBuffer(this);
    return buffer.get();
}

// ---- states, variants ------------------------------------------------------------------------------------------

void Pass::overridePipelineStates(const IPassInfoFull & /*original*/, const IPassStates & /*overrides*/) {
    // The base pass changes nothing and only warns.
    QZ_LOGW("base pass cannot override states, please use pass instance instead.");
}

// The overrides are ignored: a base pass compiles with its own defines.
bool Pass::tryCompile(const std::optional<MacroRecord> & /*defineOverrides*/) { return tryCompile(); }

void Pass::updateBatchingScheme() {
    const auto found = _defines.find("USE_INSTANCING");
    if (found == _defines.end()) {
        _batchingScheme = 0;
        return;
    }
    if (_device->hasFeature(gfx::Feature::INSTANCED_ARRAYS) && macroValueAsBool(found->second)) {
        _batchingScheme = 1;
    } else {
        // Instancing was asked for but cannot be used, or is switched off. The define itself is
        // set to false, so the shader is then compiled without it and matches the scheme.
        found->second = false;
        _batchingScheme = 0;
    }
}

bool Pass::tryCompile() {
    // Without a root or pipeline there is nothing to compile for yet, so this fails without a
    // warning.
    if (_root == nullptr || _root->getPipeline() == nullptr) return false;
    // Must come before the shader request and the hash, since both are derived from the defines it
    // may change.
    updateBatchingScheme();
    if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
        try {
            render::ProgramProxy *proxy =
                custom->getProgramVariant(_device, _phaseID, _programName, _defines, nullptr);
            // A null proxy, like an exception, falls through to the warning at the end; the pass
            // then keeps the shader, layout and hash it had.
            if (proxy != nullptr) {
                _shader = proxy->getShader();
                _pipelineLayout = custom->getPipelineLayout(_device, _phaseID, _programName);
                _updatePassHash();
                return true;
            }
        } catch (const std::exception &e) {
            QZ_LOGE("pass of program '%s' cannot be compiled: %s", _programName.c_str(), e.what());
        }
    } else if (ProgramLib *classic = ProgramLib::getInstance()) {
        if (gfx::Shader *shader = classic->getGFXShader(_device, _programName, _defines, _root->getPipeline())) {
            _shader = shader;
            ITemplateInfo *tmpl = classic->getTemplateInfo(_programName);
            _pipelineLayout = tmpl != nullptr ? tmpl->pipelineLayout : nullptr;
            // Comes after the defines have settled, so the hash belongs to the shader just stored.
            _updatePassHash();
            return true;
        }
    }
    QZ_LOGW("create shader %s failed", _programName.c_str());
    return false;
}

gfx::Shader *Pass::getShaderVariant(const std::vector<IMacroPatch> &patches) {
    // Compiles the pass's own shader first if it has none; without that no variant is handed out.
    if (!_shader && !tryCompile()) {
        QZ_LOGW("pass resources incomplete");
        return nullptr;
    }
    // Without patches the variant is the pass's own shader, and the defines are not touched.
    if (patches.empty()) return _shader.get();
    for (const IMacroPatch &patch : patches) _defines[patch.name] = patch.value;
    for (const gfx::BlendTarget &target : _blendState.targets) {
        // One blending target is enough to mark the variant as transparent, so the loop stops at
        // the first.
        if (target.blend != 0) {
            _defines["QZ_IS_TRANSPARENCY_PASS"] = true;
            break;
        }
    }
    gfx::Shader *shader = nullptr;
    if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
        // The patch names must leave the defines whatever the library does.
        try {
            render::ProgramProxy *proxy =
                custom->getProgramVariant(_device, _phaseID, _programName, _defines, nullptr);
            shader = proxy != nullptr ? proxy->getShader() : nullptr;
        } catch (const std::exception &e) {
            QZ_LOGE("pass of program '%s' has no variant: %s", _programName.c_str(), e.what());
        }
    } else if (ProgramLib *classic = ProgramLib::getInstance(); classic != nullptr && _root != nullptr) {
        shader = classic->getGFXShader(_device, _programName, _defines, _root->getPipeline());
    }
    // The patches were put into the pass's own defines for the request above. Left there, they
    // would enter the next compile and the next hash.
    for (const IMacroPatch &patch : patches) _defines.erase(patch.name);
    return shader;
}

// Asks for the layout of the local set, where initPassData asks for the material's; in the classic
// library the last argument tells them apart. A failure in the custom library is logged and gives
// null, as does having no library at all.
gfx::DescriptorSetLayout *Pass::getLocalSetLayout() const {
    if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
        try {
            return custom->getLocalDescriptorSetLayout(_device, _phaseID, _programName);
        } catch (const std::exception &e) {
            QZ_LOGE("pass of program '%s' has no local layout: %s", _programName.c_str(), e.what());
            return nullptr;
        }
    }
    ProgramLib *classic = ProgramLib::getInstance();
    return classic != nullptr ? classic->getDescriptorSetLayout(_device, _programName, true) : nullptr;
}

} // namespace qz::scene
