#pragma once

// The runtime form of one pass of an effect: its program and defines, its pipeline states, its uniform data (one
// device uniform buffer with an aligned view per material block, plus a CPU copy, the root block), its texture
// bindings, its descriptor set, the compiled shader variant and the 32-bit hash the pipeline-state cache keys on.
// Programs, layouts and variants come from the custom pipeline's library when it exists, else from the classic
// one; the choice is made at every call. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "assets/EffectRecords.h"
#include "assets/MaterialProperty.h"
#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/HandleMap.h"
#include "renderer/core/PassUtils.h"
#include "scene/UpdateState.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Records.h"
#include "scene/InstancedBuffer.h"
#include "scene/MacroPatch.h"

namespace qz {
class Root;
struct IProgramInfo;
namespace gfx {
class DescriptorSetLayout;
class Device;
class PipelineLayout;
class Sampler;
class Shader;
class Texture;
} // namespace gfx
} // namespace qz

namespace qz::scene {

// A dynamic pipeline-state value; consumers clear `dirty`.
struct PassDynamicsValue {
    bool dirty{false};
    float value{0.0F};
};

// A block's window into the root block.
struct IBlockRef {
    float *data{nullptr};
    size_t count{0};  // floats
    size_t offset{0}; // floats from the root block's start
};

// What a pass made from another for one draw (Pass::initFromTarget) takes from it as it stands: indices, program,
// defines and properties, pipeline states, descriptor set, block references and plans, dynamics and shader. One
// record, so the derived pass is one copy and a member added here is taken along. The derived pass shares the
// target's descriptor set and root block through these; the root block's buffers, the handle map, the phase name
// and the instanced buffers stay its own.
struct PassSharedState {
    IntrusivePtr<gfx::DescriptorSet> _descriptorSet;
    uint32_t _passIndex{0};
    uint32_t _propertyIndex{0};
    std::string _programName;
    std::unordered_map<uint32_t, PassDynamicsValue> _dynamics;
    std::vector<IBlockRef> _blockRefs;
    std::vector<BlockWritePlan> _blockPlans; // by binding, beside _blockRefs
    IProgramInfo *_shaderInfo{nullptr};
    MacroRecord _defines;
    IPropertyInfoMap _properties;
    IntrusivePtr<gfx::Shader> _shader;
    gfx::BlendState _blendState;
    gfx::DepthStencilState _depthStencilState;
    gfx::RasterizerState _rasterizerState;
    uint32_t _priority{128};
    uint32_t _stage{100};
    uint32_t _phase{0};
    uint32_t _passID{kUnresolvedLayoutId};
    uint32_t _subpassID{kUnresolvedLayoutId};
    uint32_t _phaseID{kUnresolvedLayoutId};
    gfx::PrimitiveMode _primitive{gfx::PrimitiveMode::TRIANGLE_LIST};
    uint32_t _batchingScheme{0};
    gfx::DynamicStateFlagBit _dynamicStates{gfx::DynamicStateFlagBit::NONE};
};

class Pass : public RefCounted, protected PassSharedState {
public:
    using DynamicsMap = std::unordered_map<uint32_t, PassDynamicsValue>;

    // The one combine step of the pass hash (multiply, rotate, multiply; xor, rotate, multiply-add).
    static uint32_t hashStep(uint32_t hash, uint32_t value);
    static uint32_t blendStateHash(const gfx::BlendState &state);
    static uint32_t depthStencilStateHash(const gfx::DepthStencilState &state);
    static uint32_t rasterizerStateHash(const gfx::RasterizerState &state);
    static uint32_t getPassHash(Pass *pass);
    // Copies every state member the record sets.
    static void fillPipelineInfo(Pass *pass, const IPassInfoFull &info);

    static uint32_t getTypeFromHandle(uint32_t handle) { return handle >> 26; }
    static uint32_t getBindingFromHandle(uint32_t handle) { return (handle >> 20) & 0x3FU; }
    static uint32_t getCountFromHandle(uint32_t handle) { return (handle >> 12) & 0xFFU; }
    static uint32_t getOffsetFromHandle(uint32_t handle) { return handle & 0xFFFU; }

    explicit Pass(Root *root);
    Pass();
    ~Pass() override;
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

    // ---- virtual operations, in this order ----
    virtual void overridePipelineStates(const IPassInfoFull &original, const IPassStates &overrides);
    virtual bool tryCompile(const std::optional<MacroRecord> &defineOverrides);
    virtual bool tryCompile();
    virtual void beginChangeStatesSilently() {}
    virtual void endChangeStatesSilently() {}
    virtual void updateBatchingScheme();

    // ---- lifecycle ----
    void initialize(const IPassInfoFull &info);
    void destroy();
    void initFromTarget(Pass *target, const gfx::DepthStencilState &depthStencilState, uint32_t hashFactor);
    IPassInfoFull getPassInfoFull() const;

    // ---- uniforms, textures, upload ----
    uint32_t getHandle(const std::string &name, uint32_t offset = 0, uint32_t targetType = 0) const;
    int32_t getBinding(const std::string &name) const;
    void setUniform(uint32_t handle, const MaterialProperty &value);
    // Where setUniform writes a value of the handle's type: the data of the handle's block (null when the pass has
    // no such block, the value would reach past it or its type has no writer), the value's float offset in it and
    // its type. For writers that read the value from elsewhere than a property (the script binding reads it from
    // the script object); they then mark the target as written, as setUniform does.
    struct UniformTarget {
        float *block{nullptr};
        gfx::Type type{gfx::Type::UNKNOWN};
        uint32_t binding{0};
        uint32_t offset{0}; // floats from the block's start
    };
    UniformTarget getUniformTarget(uint32_t handle) const;
    // The target's floats are sent by the next update (nothing for a target without block); the root block is
    // dirty either way. setUniform calls it after its writer, whether the writer took the value or not.
    void markUniformWritten(const UniformTarget &target);
    void setUniformArray(uint32_t handle, const MaterialPropertyList &values);
    // Every member of the block at the binding, from values in the order the block declares its members (one per
    // array element), through the write plan made when the block's layout became known; what the plan writes is
    // sent by the next update. Values of the wrong kind write nothing, as with setUniform.
    void setBlockUniforms(uint32_t binding, const MaterialProperty *values, size_t count);
    // The plan of the block at the binding; null for a binding without a block.
    const BlockWritePlan *getBlockWritePlan(uint32_t binding) const;
    MaterialProperty _getUniform(uint32_t handle) const;
    void resetUBOs();
    void resetUniform(const std::string &name);
    void bindTexture(uint32_t binding, gfx::Texture *texture, uint32_t index = 0);
    void bindSampler(uint32_t binding, gfx::Sampler *sampler, uint32_t index = 0);
    void resetTexture(const std::string &name, uint32_t index = 0);
    void resetTextures();
    // At most one upload of the root block's changed bytes (from the first changed to the last; the whole block after
    // setRootBufferDirty(true) or a reset), then the descriptor set's changed bindings.
    void update();
    void setDynamicState(uint32_t state, float value);
    pipeline::InstancedBuffer *getInstancedBuffer(uint32_t extraKey = 0);

    // ---- variants and hash ----
    gfx::Shader *getShaderVariant(const std::vector<IMacroPatch> &patches);
    gfx::Shader *getShaderVariant() { return getShaderVariant({}); }
    gfx::DescriptorSetLayout *getLocalSetLayout() const;
    uint32_t _updatePassHash();

    // ---- accessors ----
    Root *getRoot() const { return _root; }
    gfx::Device *getDevice() const { return _device; }
    IProgramInfo *getShaderInfo() const { return _shaderInfo; }
    const std::string &getProgram() const { return _programName; }
    const IPropertyInfoMap &getProperties() const { return _properties; }
    const MacroRecord &getDefines() const { return _defines; }
    MacroRecord &getDefines() { return _defines; }
    uint32_t getPassIndex() const { return _passIndex; }
    uint32_t getPropertyIndex() const { return _propertyIndex; }
    const DynamicsMap &getDynamics() const { return _dynamics; }
    DynamicsMap &getDynamics() { return _dynamics; }
    gfx::DynamicStateFlagBit getDynamicStates() const { return _dynamicStates; }
    const gfx::BlendState &getBlendState() const { return _blendState; }
    gfx::BlendState &getBlendState() { return _blendState; }
    const gfx::DepthStencilState &getDepthStencilState() const { return _depthStencilState; }
    gfx::DepthStencilState &getDepthStencilState() { return _depthStencilState; }
    const gfx::RasterizerState &getRasterizerState() const { return _rasterizerState; }
    gfx::RasterizerState &getRasterizerState() { return _rasterizerState; }
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet.get(); }
    gfx::PipelineLayout *getPipelineLayout() const { return _pipelineLayout.get(); }
    gfx::Shader *getShader() const { return _shader.get(); }
    uint32_t getPriority() const { return _priority; }
    void setPriority(uint32_t priority) { _priority = priority; }
    uint32_t getStage() const { return _stage; }
    uint32_t getPhase() const { return _phase; }
    const std::string &getPhaseName() const { return _phaseName; }
    uint32_t getPassID() const { return _passID; }
    uint32_t getSubpassID() const { return _subpassID; }
    uint32_t getPhaseID() const { return _phaseID; }
    uint32_t getSubpassOrPassID() const { return _subpassID == kUnresolvedLayoutId ? _passID : _subpassID; }
    gfx::PrimitiveMode getPrimitive() const { return _primitive; }
    uint32_t getBatchingScheme() const { return _batchingScheme; }
    uint32_t getHash() const { return _hash; }
    bool getRootBufferDirty() const { return _rootBufferDirty; }
    // True: the whole root block is sent by the next update (after writes through the block views); false: nothing.
    void setRootBufferDirty(bool dirty) {
        if (dirty) {
            markRootDirty();
        } else {
            _rootBufferDirty = false;
            _dirtyBegin = _dirtyEnd = 0;
        }
    }
    // The bytes of the root block the next update sends, [begin, end); empty when nothing is to be sent.
    std::pair<uint32_t, uint32_t> getRootDirtyRange() const { return {_dirtyBegin, _dirtyEnd}; }
    ArrayBuffer *getRootBlock() const { return _rootBlock.get(); }
    gfx::Buffer *getRootUniformBuffer() const { return _rootUniformBuffer.get(); }
    const std::vector<IntrusivePtr<gfx::Buffer>> &getBlockViews() const { return _blockViews; }
    const std::vector<IBlockRef> &getBlockRefs() const { return _blockRefs; }
    const HandleMap &getHandleMap() const { return _handleMap; }

protected:
    // False when the pass could not be set up (bad layout ids, unknown program): it is then left without blocks,
    // descriptor set and shader.
    bool initPassData(const IPassInfoFull &info);

    // A block chosen for the uniform storage: its binding and byte size.
    struct BlockSpec {
        uint32_t binding;
        uint32_t size;
    };
    void buildUniformBlocks(const std::vector<BlockSpec> &blocks, bool custom);
    // A write plan per block from its members' handles, once the handle map is known.
    void buildBlockPlans();
    // The data of the block at the binding when a value of the type at the float offset lies inside it, else null.
    float *blockFor(uint32_t binding, uint32_t offset, gfx::Type type) const;
    // The whole root block, or `floats` floats at the float offset of the block at the binding, is to be sent.
    void markRootDirty();
    void markRootDirty(uint32_t binding, uint32_t offset, uint32_t floats);
    // The sampler-texture list initialisation and resetTextures walk.
    const std::vector<ISamplerTextureInfo> *samplerTextures() const;
    // Empties the descriptor set, blocks and shader after a failed initialisation.
    void leaveUnbuilt();
    void releaseDeviceObjects();

    IntrusivePtr<gfx::Buffer> _rootUniformBuffer;
    std::vector<IntrusivePtr<gfx::Buffer>> _blockViews;
    IntrusivePtr<gfx::PipelineLayout> _pipelineLayout;
    HandleMap _handleMap;
    IntrusivePtr<ArrayBuffer> _rootBlock;
    std::string _phaseName{"default"};
    std::map<uint32_t, IntrusivePtr<pipeline::InstancedBuffer>> _instancedBufferMap;
    uint32_t _hash{0};
    Root *_root{nullptr};
    gfx::Device *_device{nullptr};
    UpdateFlag _rootBufferDirty{false};
    uint32_t _dirtyBegin{0}; // bytes of the root block the next update sends
    uint32_t _dirtyEnd{0};
    // Set once initPassData completed: a later failed set-up keeps what the pass had.
    bool _initialized{false};
};

} // namespace qz::scene
