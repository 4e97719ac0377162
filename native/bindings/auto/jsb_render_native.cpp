#include "bindings/auto/jsb_render_native.h"

#include <typeinfo>

#include "bindings/manual/jsb_kit.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeRenderingModule.h"

namespace jsb::render_native {

std::type_index typeOf(Native native) {
    switch (native) {
        case Native::SceneBuilder:
            return typeid(qz::render::NativeSceneBuilder);
        case Native::RenderQueueBuilder:
            return typeid(qz::render::NativeRenderQueueBuilder);
        case Native::RenderSubpassBuilder:
            return typeid(qz::render::NativeRenderSubpassBuilder);
        case Native::MultisampleRenderSubpassBuilder:
            return typeid(qz::render::NativeMultisampleRenderSubpassBuilder);
        case Native::ComputeQueueBuilder:
            return typeid(qz::render::NativeComputeQueueBuilder);
        case Native::ComputeSubpassBuilder:
            return typeid(qz::render::NativeComputeSubpassBuilder);
        case Native::RenderPassBuilder:
            return typeid(qz::render::NativeRenderPassBuilder);
        case Native::MultisampleRenderPassBuilder:
            return typeid(qz::render::NativeMultisampleRenderPassBuilder);
        case Native::ComputePassBuilder:
            return typeid(qz::render::NativeComputePassBuilder);
        case Native::Pipeline:
            return typeid(qz::render::NativePipeline);
        case Native::RenderingModule:
            return typeid(qz::render::NativeRenderingModule);
    }
    return typeid(void);
}

bool setupOf(const qz::render::RenderNode *node, const void **pipeline, uint64_t *generation) {
    const auto *native = dynamic_cast<const qz::render::NativeRenderNode *>(node);
    if (native == nullptr) return false;
    *pipeline = native->pipelineRuntime;
    *generation = native->generation;
    return true;
}

void detachViewsOfReleasedPipelines() {
    qz::render::setPipelineReleasedCallback([](void *pipeline) { jsb::kit::detachViews(pipeline); });
}

} // namespace jsb::render_native
