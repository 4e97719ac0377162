#pragma once

// The custom pipeline's program library: it owns the layout graph and turns it, with the shaders effects register,
// into device objects: descriptor-set layouts and sets for every level of the graph, per-phase pipeline layouts,
// one record per program and phase, and one compiled shader per variant. Main thread only.

#include <boost/container/pmr/unsynchronized_pool_resource.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/core/ProgramLibrary.h"

namespace qz::pipeline {
struct DescriptorSetLayoutInfos;
} // namespace qz::pipeline

namespace qz::render {

class PipelineRuntime;

class NativeProgramProxy final : public ProgramProxy {
public:
    explicit NativeProgramProxy(IntrusivePtr<gfx::Shader> shader);
    ~NativeProgramProxy() override;
    const std::string &getName() const override;
    gfx::Shader *getShader() const override { return shader.get(); }

    IntrusivePtr<gfx::Shader> shader;
    IntrusivePtr<gfx::PipelineState> pipelineState;
};

// One program in one phase: the effect's description with its defines laid out, the device shader description its
// variants start from, its vertex attributes, the byte size of each of its blocks and its handle map.
struct ProgramRecord {
    IProgramInfo programInfo;
    gfx::ShaderInfo shaderInfo;
    std::vector<gfx::Attribute> attributes;
    std::vector<uint32_t> blockSizes;
    HandleMap handleMap;
};

using ProgramMap = PmrMap<PmrString, ProgramRecord>;
using ProxyMap = PmrFlatMap<PmrString, IntrusivePtr<NativeProgramProxy>>;

// The programs of one phase and their compiled variants by variant key.
struct ProgramGroup : detail::RecordBase<ProgramGroup> {
#define QZ_PROGRAM_GROUP_FIELDS(X) \
    X(ProgramMap, programs)        \
    X(ProxyMap, programProxies)
    QZ_PMR_RECORD(ProgramGroup, QZ_PROGRAM_GROUP_FIELDS)
};

class NativeProgramLibrary final : public ProgramLibrary {
public:
    explicit NativeProgramLibrary(PmrResource *mr);
    ~NativeProgramLibrary() override;
    NativeProgramLibrary(const NativeProgramLibrary &) = delete;
    NativeProgramLibrary &operator=(const NativeProgramLibrary &) = delete;

    // Once, after the layout graph is loaded: the device layouts and sets of every level, the phases' pipeline
    // layouts, the local layout, the joint capacity and the device header.
    void init(gfx::Device *device);
    void setPipeline(PipelineRuntime *pipeline) { this->pipeline = pipeline; }
    PipelineRuntime *getPipeline() const { return pipeline; }
    gfx::Device *getDevice() const { return device; }

    void registerEffect(const EffectAsset *effect) override;
    std::string getKey(uint32_t phaseID, const std::string &programName, const MacroRecord &defines) const override;
    IntrusivePtr<gfx::PipelineLayout> getPipelineLayout(gfx::Device *device, uint32_t phaseID,
                                                        const std::string &programName) override;
    gfx::DescriptorSetLayout *getDescriptorSetLayout(gfx::Device *device, uint32_t phaseID,
                                                     const std::string &programName) override;
    gfx::DescriptorSetLayout *getLocalDescriptorSetLayout(gfx::Device *device, uint32_t phaseID,
                                                          const std::string &programName) override;
    IProgramInfo *getProgramInfo(uint32_t phaseID, const std::string &programName) override;
    const gfx::ShaderInfo &getShaderInfo(uint32_t phaseID, const std::string &programName) const override;
    ProgramProxy *getProgramVariant(gfx::Device *device, uint32_t phaseID, const std::string &programName,
                                    MacroRecord &defines, const std::string *key) override;
    const std::vector<uint32_t> &getBlockSizes(uint32_t phaseID, const std::string &programName) const override;
    const HandleMap &getHandleMap(uint32_t phaseID, const std::string &programName) const override;

    // Null when no variant can be made.
    gfx::PipelineState *getComputePipelineState(gfx::Device *device, uint32_t phaseID, const std::string &programName,
                                                MacroRecord &defines, const std::string *key);
    // The program's index in the phase's shader programs, or kNullId (with an error).
    uint32_t getProgramID(uint32_t phaseID, std::string_view programName);
    uint32_t getDescriptorNameID(std::string_view name);
    // Raises std::out_of_range for an id outside the names.
    std::string_view getDescriptorName(uint32_t id) const;

    // The vertex called `name` under `parent` (kNullId for the root level), or kNullId.
    uint32_t lookupVertex(uint32_t parent, std::string_view name) const;

    LayoutGraphData layoutGraph;
    PmrFlatMap<uint32_t, ProgramGroup> phases;
    boost::container::pmr::unsynchronized_pool_resource unsycPool;
    DescriptorSetLayoutData localLayoutData;
    IntrusivePtr<gfx::DescriptorSetLayout> localDescriptorSetLayout;
    IntrusivePtr<gfx::DescriptorSetLayout> emptyDescriptorSetLayout;
    IntrusivePtr<gfx::PipelineLayout> emptyPipelineLayout;
    PipelineRuntime *pipeline{nullptr};
    gfx::Device *device{nullptr};

private:
    const ProgramRecord &recordOf(uint32_t phaseID, const std::string &programName) const;
    bool registerPass(const EffectAsset *effect, const IPassInfoFull &pass);
    void makeProgramLayout(uint32_t phaseID, const IShaderInfo &shader);
    void makeShaderInfo(uint32_t passLevelID, uint32_t phaseID, const IShaderInfo &shader, ProgramRecord &record);
    gfx::DescriptorSetLayout *programSetLayout(DescriptorSetData &set);
    void fillVariant(ProgramRecord &record, const std::string &programName, const MacroRecord &defines);
};

// The description of a built-in set from its layout description: one block per binding, with the descriptor ids
// of the names placed at that binding.
void makeLocalDescriptorSetLayoutData(LayoutGraphData &g, const pipeline::DescriptorSetLayoutInfos &infos,
                                      DescriptorSetLayoutData &data);

// The binding numbers of a shader info written into the declarations of a source: every statement with " uniform "
// or " buffer " gets "layout(set = S, binding = B)" in place of its old qualifier (of which only an input
// attachment index survives). Qualifier texts come from `scratch`.
void rewriteBindings(const gfx::ShaderInfo &shaderInfo, std::string &source, PmrResource *scratch);

// The hash of a variant: the program's hash mixed with the bytes of the variant's prefix text.
uint32_t variantHash(uint32_t programHash, std::string_view prefix);

} // namespace qz::render
