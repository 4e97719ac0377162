/*
 * Fills a reusable batch for one draw: an index range copied from the input assembler, then passes
 * and shaders derived from a material.
 */
#include "2d/renderer/DrawBatch2D.h"

#include "renderer/gfx-device/InputAssembler.h"
#include "scene/Material.h"
#include "scene/Root.h"

namespace qz::scene {

void DrawBatch2D::setInputAssembler(gfx::InputAssembler *ia) {
    _inputAssembler = ia;
    // A copy, so setFirstIndex and setIndexCount change this batch's range and leave the
    // assembler's alone.
    _drawInfo = ia ? ia->getDrawInfo() : gfx::DrawInfo{};
}

void DrawBatch2D::fillPass(Material *material, const gfx::DepthStencilState *depthStencilState, uint32_t stateHash,
                           const std::vector<IMacroPatch> *patches) {
    const auto &passes = material ? material->getPasses() : nullptr;
    if (!passes || passes->empty()) return;
    // Shaders are rebuilt on each fill but pass objects are kept: a one-pass material after a
    // three-pass one leaves 3 passes and 1 shader.
    _shaders.clear();
    while (_passes.size() < passes->size()) _passes.emplace_back(new Pass(Root::getInstance()));
    const gfx::DepthStencilState *state = depthStencilState;
    for (size_t i = 0; i < passes->size(); ++i) {
        Pass *materialPass = (*passes)[i].get();
        materialPass->update();
        // Set once, so without an override pass 0's state serves the later passes too.
        if (state == nullptr) state = &(*passes)[0]->getDepthStencilState();
        Pass *own = _passes[i].get();
        own->initFromTarget(materialPass, *state, stateHash);
        _shaders.push_back(patches ? own->getShaderVariant(*patches) : own->getShaderVariant());
    }
}

void DrawBatch2D::clear() {
    _visFlags = DEFAULT_VISIBILITY;
    _inputAssembler = nullptr;
    _descriptorSet = nullptr;
    _model = nullptr;
}

} // namespace qz::scene
