#pragma once

// The native classes behind the render unit's interfaces, named only where the unit registers: their definitions
// are heavy to compile, so that only jsb_render_native.cpp includes them.

#include <typeindex>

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

// From now on a pipeline about to be deleted takes its script objects with it: their members then do nothing.
void detachViewsOfReleasedPipelines();

} // namespace jsb::render_native
