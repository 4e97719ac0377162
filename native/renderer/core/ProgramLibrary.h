#pragma once

// The custom pipeline's shader-program library, as far as effects and passes reach it. Its presence switches
// effects and passes from the classic library to it, so callers ask for it at every call. The one library is the
// custom pipeline's NativeProgramLibrary, above the scene; the scene and the assets know it only as this interface.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/Records.h"

namespace qz {
class EffectAsset;
} // namespace qz

namespace qz::gfx {
class DescriptorSetLayout;
class Device;
class PipelineLayout;
class PipelineState;
class Shader;
} // namespace qz::gfx

namespace qz::render {

// One compiled variant of a program.
class ProgramProxy : public RefCounted {
public:
    ~ProgramProxy() override = default;
    virtual const std::string &getName() const = 0;
    virtual gfx::Shader *getShader() const = 0;
};

// Phase ids are layout-graph vertex ids of phases; program names are the names of an effect's shaders. The record
// look-ups of an unknown program raise std::invalid_argument("program not found"), those of an unknown phase
// std::out_of_range: their callers catch them. The defaults below are those of a library that knows no program.
class ProgramLibrary {
public:
    virtual ~ProgramLibrary() = default;
    // Registers the programs of every pass of every technique of the effect with the layout graph.
    virtual void registerEffect(const EffectAsset *effect) = 0;
    // The variant key of the define set; empty (with an error) for an unknown phase or program.
    virtual std::string getKey(uint32_t /*phaseID*/, const std::string & /*programName*/,
                               const MacroRecord & /*defines*/) const {
        return {};
    }
    virtual IntrusivePtr<gfx::PipelineLayout> getPipelineLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                                const std::string & /*programName*/) {
        throw std::invalid_argument("program not found");
    }
    // The program's per-batch (material) set layout.
    virtual gfx::DescriptorSetLayout *getDescriptorSetLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                             const std::string & /*programName*/) {
        throw std::invalid_argument("program not found");
    }
    virtual gfx::DescriptorSetLayout *getLocalDescriptorSetLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                                  const std::string & /*programName*/) {
        throw std::invalid_argument("program not found");
    }
    virtual IProgramInfo *getProgramInfo(uint32_t /*phaseID*/, const std::string & /*programName*/) {
        throw std::invalid_argument("program not found");
    }
    virtual const gfx::ShaderInfo &getShaderInfo(uint32_t /*phaseID*/, const std::string & /*programName*/) const {
        throw std::invalid_argument("program not found");
    }
    // The pipeline's macros are merged into `defines` first; the variant is kept under `key` when given, else
    // under its variant key. None when the variant cannot be made.
    virtual ProgramProxy *getProgramVariant(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                            const std::string & /*programName*/, MacroRecord & /*defines*/,
                                            const std::string * /*key*/) {
        return nullptr;
    }
    virtual const std::vector<uint32_t> &getBlockSizes(uint32_t /*phaseID*/,
                                                       const std::string & /*programName*/) const {
        throw std::invalid_argument("program not found");
    }
    virtual const HandleMap &getHandleMap(uint32_t /*phaseID*/, const std::string & /*programName*/) const {
        throw std::invalid_argument("program not found");
    }
};

namespace detail {
inline ProgramLibrary *programLibrary = nullptr;
} // namespace detail

// The library of the current rendering module; none until the custom pipeline's factory has made one. Loaded
// effects go to it from then on (see EffectAsset's program sink).
inline ProgramLibrary *getProgramLibrary() { return detail::programLibrary; }
void setProgramLibrary(ProgramLibrary *library);

} // namespace qz::render
