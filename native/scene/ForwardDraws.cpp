/*
 * Answers what drawing asks of scene objects: whether planar shadows apply, whether a model casts
 * one into a view, and which pass of each sub-model belongs to a phase. The functions keep no
 * state and hand back pointers to objects the scene holds. Results that come with a false or null
 * answer must be checked before use.
 */
#include "renderer/core/ForwardDraws.h"

#include <cmath>

#include "geometry/AABB.h"
#include "geometry/Frustum.h"
#include "renderer/core/ModelWalk.h"
#include "scene/Material.h"
#include "scene/Model.h"
#include "scene/Node.h"
#include "scene/Pass.h"
#include "scene/Shadows.h"
#include "scene/SubModel.h"

namespace qz::render {

// A normal shorter than 1e-6 gives no plane to project onto, so (0, 0, 0) turns planar shadows off
// even when they are enabled.
bool planarShadowsOn(const scene::Shadows *shadows) {
    if (shadows == nullptr || !shadows->isEnabled() || shadows->getType() != scene::ShadowType::PLANAR) return false;
    const Vec3 &n = shadows->getNormal();
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) >= 1e-6F;
}

// The bounds are tested after projection by the light matrix, because a model outside the view can
// still throw its shadow into it. A null frustum skips that test.
bool castsPlanarShadowInto(const scene::Model &model, const scene::Shadows &shadows, const geometry::Frustum *frustum) {
    const geometry::AABB *bounds = model.getWorldBounds();
    if (!model.isEnabled() || !model.isCastShadow() || model.getNode() == nullptr || bounds == nullptr) return false;
    if (frustum == nullptr) return true;
    geometry::AABB projected;
    bounds->transform(shadows.getMatLight(), &projected);
    return projected.overlapsFrustum(*frustum);
}

PlanarShadowFallback planarShadowFallbackOf(scene::Shadows &shadows, const scene::SubModel &subModel) {
    gfx::Shader *shader = shadows.getPlanarShader(subModel.getPatches());
    const auto &passes = shadows.getMaterial()->getPasses();
    return {passes && !passes->empty() ? passes->front().get() : nullptr, shader};
}

const Vec4 &shadowColorOf(const scene::Shadows &shadows) { return shadows.getShadowColor4f(); }

// On false both outputs keep their old values; on true `bounds` may still be null.
bool layerAndBoundsOf(const scene::Model &model, uint32_t &layer, const geometry::AABB *&bounds) {
    const Node *node = model.getNode();
    if (node == nullptr) return false;
    layer = node->getLayer();
    bounds = model.getWorldBounds();
    return true;
}

void firstPassesOfPhase(const scene::Model &model, uint32_t phase, std::vector<PhasePassDraw> &out) {
    for (const auto &held : model.getSubModels()) {
        scene::SubModel *subModel = held.get();
        if (subModel == nullptr || !subModel->getPasses()) continue;
        const auto &passes = *subModel->getPasses();
        const uint32_t found = pipeline::firstPassOfPhase(*subModel, phase);
        // An index equal to the pass count means that no pass has this phase.
        if (found == passes.size()) continue;
        scene::Pass *pass = passes[found].get();
        // Blending is read from pass 0 even when the phase matched a later one.
        const auto &targets = passes[0]->getBlendState().targets;
        PhasePassDraw &entry = out.emplace_back();
        entry.draw = {pass, subModel->getShader(found), subModel->getInputAssembler(), subModel->getDescriptorSet()};
        entry.subModel = subModel;
        entry.pass = pass;
        entry.passIndex = found;
        entry.batchingScheme = pass->getBatchingScheme();
        entry.firstPassBlends = !targets.empty() && targets[0].blend != 0;
    }
}

} // namespace qz::render
