#pragma once

#include <string>
#include <vector>

#include "assets/EffectAsset.h"
#include "renderer/core/NativeProgramLibrary.h"
#include "renderer/core/ProgramLib.h"

namespace qz::test {

// The classic program library for the life of a test, remembering what it was asked.
class RecordingProgramLib final : public ProgramLib {
public:
    struct ShaderRequest {
        std::string program;
        MacroRecord defines;
    };

    void registerEffect(EffectAsset *effect) override {
        registered.push_back(effect);
        ProgramLib::registerEffect(effect);
    }
    gfx::Shader *getGFXShader(gfx::Device *device, const std::string &name, MacroRecord &defines,
                              render::PipelineRuntime *pipeline, const std::string *key) override {
        requests.push_back({name, defines});
        return ProgramLib::getGFXShader(device, name, defines, pipeline, key);
    }

    std::vector<EffectAsset *> registered;
    std::vector<ShaderRequest> requests;
};

// The custom pipeline's program library, installed for the life of the object.
class RecordingCustomProgramLibrary final : public render::NativeProgramLibrary {
public:
    RecordingCustomProgramLibrary() { render::setProgramLibrary(this); }
    ~RecordingCustomProgramLibrary() override { render::setProgramLibrary(nullptr); }
    RecordingCustomProgramLibrary(const RecordingCustomProgramLibrary &) = delete;
    RecordingCustomProgramLibrary &operator=(const RecordingCustomProgramLibrary &) = delete;

    void addEffect(const EffectAsset *effect) override {
        added.push_back(effect);
        techniquesSeen.push_back(effect->getTechniques());
    }

    std::vector<const EffectAsset *> added;
    std::vector<EffectAsset::TechniqueList> techniquesSeen; // as each effect came
};

} // namespace qz::test
