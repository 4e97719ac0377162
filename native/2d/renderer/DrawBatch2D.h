#pragma once

// The draw record the 2D batcher emits and the pipelines draw: an input assembler range, a descriptor set, the
// visibility flags and passes copied from a material with the batch's own depth-stencil state.

#include <cstdint>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Records.h"
#include "scene/Pass.h"

namespace qz {
class Material;
namespace gfx {
class DescriptorSet;
class InputAssembler;
class Shader;
} // namespace gfx
} // namespace qz

namespace qz::scene {

class Model;

class DrawBatch2D : public RefCounted {
public:
    static constexpr uint32_t DEFAULT_VISIBILITY = 1U << 23;

    DrawBatch2D() = default;
    ~DrawBatch2D() override = default;

    void setInputAssembler(gfx::InputAssembler *ia);
    // Nothing when the material has no passes; `depthStencilState` null keeps the material's own.
    void fillPass(Material *material, const gfx::DepthStencilState *depthStencilState, uint32_t stateHash,
                  const std::vector<IMacroPatch> *patches = nullptr);
    void clear();

    gfx::InputAssembler *getInputAssembler() const { return _inputAssembler; }
    gfx::DescriptorSet *getDescriptorSet() const { return _descriptorSet; }
    void setDescriptorSet(gfx::DescriptorSet *ds) { _descriptorSet = ds; }
    uint32_t getVisFlags() const { return _visFlags; }
    void setVisFlags(uint32_t flags) { _visFlags = flags; }
    const std::vector<IntrusivePtr<Pass>> &getPasses() const { return _passes; }
    const std::vector<gfx::Shader *> &getShaders() const { return _shaders; }
    Model *getModel() const { return _model; }
    void setModel(Model *model) { _model = model; }
    const gfx::DrawInfo &getDrawInfo() const { return _drawInfo; }
    gfx::DrawInfo &getDrawInfo() { return _drawInfo; }
    void setFirstIndex(uint32_t index) { _drawInfo.firstIndex = index; }
    void setIndexCount(uint32_t count) { _drawInfo.indexCount = count; }

private:
    gfx::InputAssembler *_inputAssembler{nullptr};
    gfx::DescriptorSet *_descriptorSet{nullptr};
    uint32_t _visFlags{0};
    std::vector<IntrusivePtr<Pass>> _passes;
    std::vector<gfx::Shader *> _shaders;
    Model *_model{nullptr};
    gfx::DrawInfo _drawInfo;
};

} // namespace qz::scene
