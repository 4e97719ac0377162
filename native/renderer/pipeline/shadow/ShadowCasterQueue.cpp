#include "renderer/pipeline/shadow/ShadowCasterQueue.h"

#include <algorithm>

#include "base/RenderPhase.h"
#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/gfx-device/CommandBuffer.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/pipeline/CSMLayers.h"
#include "renderer/pipeline/PipelineSceneData.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/RenderPipeline.h"
#include "renderer/pipeline/RenderQueue.h"
#include "renderer/pipeline/SceneCulling.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::pipeline {

ShadowCasterQueue::ShadowCasterQueue(RenderPipeline *pipeline)
: _pipeline(pipeline), _phaseID(getPhaseID("shadow-caster")) {}

ShadowCasterQueue::~ShadowCasterQueue() { clear(); }

void ShadowCasterQueue::clear() { _draws.clear(); }

void ShadowCasterQueue::gatherLightPasses(const scene::Camera *camera, const scene::Light *light,
                                          gfx::CommandBuffer *cmdBuffer, uint32_t level) {
    clear();
    PipelineSceneData *data = _pipeline ? _pipeline->getPipelineSceneData() : nullptr;
    if (light == nullptr || data == nullptr) return;
    const scene::Shadows *shadows = data->getShadows();
    if (!shadows->isEnabled() || shadows->getType() != scene::ShadowType::SHADOW_MAP) return;
    CSMLayers *layers = data->getCSMLayers();

    if (light->getType() == scene::LightType::DIRECTIONAL) {
        const auto *dir = static_cast<const scene::DirectionalLight *>(light);
        if (dir->isShadowEnabled() && layers != nullptr) {
            ShadowTransformInfo *layer = dir->isShadowFixedArea()
                                             ? &layers->getSpecialLayer()
                                             : layers->getLayers()[std::min(level, CSMLayers::MAX_LEVELS - 1)].get();
            if (camera != nullptr && camera->isCullingEnabled()) shadowCulling(_pipeline, camera, layer);
            for (const RenderObject &object : layer->getShadowObjects()) add(object.model.get());
        }
    } else if (light->getType() == scene::LightType::SPOT) {
        const auto *spot = static_cast<const scene::SpotLight *>(light);
        const geometry::Frustum *frustum = spot->getFrustum();
        if (spot->isShadowEnabled() && layers != nullptr && frustum != nullptr) {
            for (const RenderObject &object : layers->getCastShadowObjects()) {
                const scene::Model *model = object.model.get();
                if (model == nullptr || model->getNode() == nullptr) continue;
                const uint32_t layerBits = model->getNode()->getLayer();
                if ((layerBits & spot->getVisibility()) != layerBits) continue;
                if (!model->isEnabled() || !model->isCastShadow() || model->getWorldBounds() == nullptr) continue;
                if (!model->getWorldBounds()->overlapsFrustum(*frustum)) continue;
                add(model);
            }
        }
    }
    _draws.uploadBuffers(cmdBuffer);
}

void ShadowCasterQueue::add(const scene::Model *model) {
    if (model == nullptr) return;
    for (const auto &held : model->getSubModels()) {
        scene::SubModel *subModel = held.get();
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const auto &passes = *subModel->getPasses();
        const auto count = static_cast<uint32_t>(passes.size());
        uint32_t found = count;
        for (uint32_t j = 0; j < count; ++j) {
            if (passes[j] && passes[j]->getPhase() == _phaseID) {
                found = j;
                break;
            }
        }
        if (found != count) _draws.add(subModel, found);
    }
}

void ShadowCasterQueue::recordCommandBuffer(gfx::Device *device, gfx::RenderPass *renderPass,
                                            gfx::CommandBuffer *cmdBuffer) const {
    _draws.recordCommandBuffer(device, renderPass, cmdBuffer);
}

} // namespace qz::pipeline
