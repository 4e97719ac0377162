#pragma once

// The native classes behind the render unit's interfaces, named only where the unit registers: their definitions
// are heavy to compile, so that only jsb_render_native.cpp includes them.

#include <cstdint>
#include <typeindex>

namespace qz::render {
class RenderNode;
}

namespace jsb::render_native {

enum class Native {
    SceneBuilder,
    RenderQueueBuilder,
    RenderSubpassBuilder,
    MultisampleRenderSubpassBuilder,
    ComputeQueueBuilder,
    ComputeSubpassBuilder,
    RenderPassBuilder,
    MultisampleRenderPassBuilder,
    ComputePassBuilder,
    Pipeline,
    RenderingModule,
};

// The type each native class is known by, to enter it with its interface's script class.
std::type_index typeOf(Native native);

// The pipeline and setup a builder of the custom pipeline was made in; false for any other node.
bool setupOf(const qz::render::RenderNode *node, const void **pipeline, uint64_t *generation);

// From now on a pipeline about to be deleted takes its script objects with it: their members then do nothing.
void detachViewsOfReleasedPipelines();

} // namespace jsb::render_native
