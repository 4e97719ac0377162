#include "bindings/auto/jsb_render_native.h"

#include <typeinfo>

#include "bindings/kit/jsb_kit_units.h"
#include "renderer/pipeline/custom/NativePipeline.h"
#include "renderer/pipeline/custom/NativeRenderingModule.h"

namespace jsb::render_native {

std::type_index typeOf(Native native) {
    switch (native) {
#define JSB_RENDER_NATIVE_TYPE_(Name) \
    case Native::Name:                \
        return typeid(qz::render::Native##Name);
        JSB_RENDER_NATIVES(JSB_RENDER_NATIVE_TYPE_)
#undef JSB_RENDER_NATIVE_TYPE_
    }
    return typeid(void);
}

namespace {
// The builder as its setup's record when its dynamic type is B: a type test instead of a cross-cast, which asks
// the run-time type information for every builder a script is handed.
template <typename B>
const qz::render::NativeRenderNode *asBuilder(const qz::render::RenderNode *node, const std::type_info &type) {
    if (type != typeid(B)) return nullptr;
    return static_cast<const B *>(node);
}
} // namespace

bool setupOf(const qz::render::RenderNode *node, const void **pipeline, uint64_t *generation) {
    if (node == nullptr) return false;
    namespace r = qz::render;
    const std::type_info &type = typeid(*node);
    const r::NativeRenderNode *native = nullptr;
    // The most common builders first.
    if (!(native = asBuilder<r::NativeRenderQueueBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeRenderPassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeSceneBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeRenderSubpassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeMultisampleRenderSubpassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeMultisampleRenderPassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeComputePassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeComputeSubpassBuilder>(node, type)) &&
        !(native = asBuilder<r::NativeComputeQueueBuilder>(node, type))) {
        // Another class deriving from a builder (none today) still finds its record.
        native = dynamic_cast<const r::NativeRenderNode *>(node);
        if (native == nullptr) return false;
    }
    *pipeline = native->pipelineRuntime;
    *generation = native->generation;
    return true;
}

void detachViewsOfReleasedPipelines() {
    qz::render::setPipelineReleasedCallback([](void *pipeline) { jsb::kit::detachViews(pipeline); });
}

} // namespace jsb::render_native
