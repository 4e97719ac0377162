#pragma once

// What the program libraries ask of the active render pipeline, whichever kind it is: the custom pipeline object
// implements it, and the root wraps a classic pipeline in a bridge that does.

#include <string>

#include "base/MacroRecord.h"

namespace qz::gfx {
class DescriptorSetLayout;
} // namespace qz::gfx

namespace qz::render {

class PipelineRuntime {
public:
    virtual ~PipelineRuntime() = default;

    // The pipeline's define set.
    virtual const MacroRecord &getMacros() const = 0;
    // The device layout of the global descriptor set.
    virtual gfx::DescriptorSetLayout *getDescriptorSetLayout() const = 0;
    // The device-dependent constant "#define" text.
    virtual const std::string &getConstantMacros() const = 0;
};

} // namespace qz::render
