#pragma once

// The custom pipeline's shader-program library, as far as effects and passes reach it. Its presence switches
// effects and passes from the classic library to it, so callers ask for it at every call.

#include <cstdint>
#include <stdexcept>
#include <string>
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
class Shader;
} // namespace qz::gfx

namespace qz::render {

// One compiled variant of a program.
class NativeProgramProxy : public RefCounted {
public:
    ~NativeProgramProxy() override = default;
    virtual gfx::Shader *getShader() const = 0;
};

// The look-ups of an unknown program throw std::invalid_argument("program not found"); those of an unknown phase
// std::out_of_range. The defaults below are those of a library that knows no program.
class NativeProgramLibrary {
public:
    virtual ~NativeProgramLibrary() = default;
    // Registers the programs of every pass of every technique of the effect with the layout graph.
    virtual void addEffect(const EffectAsset *effect) = 0;

    // The variant key of the define set; empty (with an error) for an unknown phase or program.
    virtual std::string lookupKey(uint32_t /*phaseID*/, const std::string & /*program*/,
                                  const MacroRecord & /*defines*/) const {
        return {};
    }
    virtual IntrusivePtr<gfx::PipelineLayout> lookupPipelineLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                                   const std::string & /*program*/) {
        throw std::invalid_argument("program not found");
    }
    virtual gfx::DescriptorSetLayout *lookupPassSetLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                          const std::string & /*program*/) {
        throw std::invalid_argument("program not found");
    }
    virtual gfx::DescriptorSetLayout *lookupLocalSetLayout(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                           const std::string & /*program*/) {
        throw std::invalid_argument("program not found");
    }
    virtual IProgramInfo *lookupProgramInfo(uint32_t /*phaseID*/, const std::string & /*program*/) {
        throw std::invalid_argument("program not found");
    }
    virtual const gfx::ShaderInfo &lookupShaderInfo(uint32_t /*phaseID*/, const std::string & /*program*/) const {
        throw std::invalid_argument("program not found");
    }
    virtual const std::vector<uint32_t> &lookupBlockSizes(uint32_t /*phaseID*/, const std::string & /*program*/) const {
        throw std::invalid_argument("program not found");
    }
    virtual const HandleMap &lookupHandleMap(uint32_t /*phaseID*/, const std::string & /*program*/) const {
        throw std::invalid_argument("program not found");
    }
    // None when the variant cannot be made.
    virtual NativeProgramProxy *lookupProgramVariant(gfx::Device * /*device*/, uint32_t /*phaseID*/,
                                                     const std::string & /*program*/, const MacroRecord & /*defines*/,
                                                     std::string * /*key*/) {
        return nullptr;
    }
};

namespace detail {
inline NativeProgramLibrary *programLibrary = nullptr;
} // namespace detail

// The library of the global rendering module; none until the custom pipeline's factory has installed it. Loaded
// effects go to it from then on (see EffectAsset's program sink).
inline NativeProgramLibrary *getProgramLibrary() { return detail::programLibrary; }
void setProgramLibrary(NativeProgramLibrary *library);

} // namespace qz::render
