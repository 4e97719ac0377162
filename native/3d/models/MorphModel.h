#pragma once

// A render-scene model whose sub-models may be driven by a morph rendering instance: the instance adds its shader
// patches before the model's own and binds its displacement textures and QZMorph block into each sub-model's
// local descriptor set after the model's own bindings. Without an instance it is a plain model. The skinned and
// baked-skinned models derive from it.

#include <cstdint>
#include <vector>

#include "assets/Morph.h"
#include "scene/Model.h"

namespace qz {

class MorphModel : public scene::Model {
public:
    MorphModel() = default;
    ~MorphModel() override;

    void destroy() override;
    void initSubModel(int32_t index, RenderingSubMesh *subMesh, Material *material) override;
    std::vector<scene::IMacroPatch> getMacroPatches(int32_t subModelIndex) override;
    void setSubModelMaterial(int32_t index, Material *material) override;
    void _updateLocalDescriptors(int32_t subModelIndex, gfx::DescriptorSet *descriptorSet) override;

    // Keeps the instance (a reference), releasing the one before; nothing is rebound until the sub-models are.
    void setMorphRendering(MorphRenderingInstance *instance);
    MorphRenderingInstance *getMorphRendering() const { return _morphRenderingInstance.get(); }

protected:
    IntrusivePtr<MorphRenderingInstance> _morphRenderingInstance;
};

} // namespace qz
