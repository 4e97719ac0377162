#pragma once

// The classic shader-program library, as far as it exists before the classic pipeline: effects register with it
// and precompile through it. It keeps no program templates yet and compiles nothing.

#include <string>

#include "assets/EffectAsset.h"
#include "base/MacroRecord.h"

namespace qz {

namespace gfx {
class Device;
class Shader;
} // namespace gfx

namespace pipeline {
class RenderPipeline;
} // namespace pipeline

// One per engine life.
class ProgramLib {
public:
    ProgramLib() { instance = this; }
    virtual ~ProgramLib() {
        if (instance == this) instance = nullptr;
    }
    ProgramLib(const ProgramLib &) = delete;
    ProgramLib &operator=(const ProgramLib &) = delete;
    static ProgramLib *getInstance() { return instance; }

    // Defines a program template for every shader of the effect (none are kept yet), then resolves the effect's
    // pass properties.
    virtual void registerEffect(EffectAsset *effect) {
        if (effect) effect->resolvePassProperties();
    }

    // The device shader of one variant of a program, compiled on first use and cached; none while nothing is
    // compiled.
    virtual gfx::Shader *getGFXShader(gfx::Device * /*device*/, const std::string & /*name*/,
                                      const MacroRecord & /*defines*/, pipeline::RenderPipeline * /*pipeline*/,
                                      std::string * /*key*/ = nullptr) {
        return nullptr;
    }

private:
    static inline ProgramLib *instance = nullptr;
};

} // namespace qz
