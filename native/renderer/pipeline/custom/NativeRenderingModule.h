#pragma once

// The rendering module the factory makes: it keeps the program library (shared with the pipeline made from it) and
// turns pass, subpass and phase names into layout-graph ids.

#include <memory>
#include <string>

#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/custom/RenderCommonTypes.h"

namespace qz::render {

class NativeProgramLibrary;

// Destroys a program library and gives its storage back to the memory resource it came from.
struct PmrDeleter {
    PmrResource *resource{nullptr};
    void operator()(NativeProgramLibrary *library) const;
};

class NativeRenderingModule final : public RenderingModule {
public:
    explicit NativeRenderingModule(std::shared_ptr<NativeProgramLibrary> library);
    ~NativeRenderingModule() override = default;
    // kNullId for a name the layout graph lacks there, and for every name once the module was destroyed.
    uint32_t getPassID(const std::string &name) const override;
    uint32_t getSubpassID(uint32_t passID, const std::string &name) const override;
    uint32_t getPhaseID(uint32_t subpassOrPassID, const std::string &name) const override;

    NativeProgramLibrary *programLibrary{nullptr};
    std::shared_ptr<NativeProgramLibrary> programLibraryHandle;
};

} // namespace qz::render
