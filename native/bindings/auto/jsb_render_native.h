#pragma once

// The native classes behind the render unit's interfaces, named only where the unit registers: their definitions
// are heavy to compile, so that only jsb_render_native.cpp includes them.

#include <cstdint>
#include <typeindex>

namespace qz::render {
class RenderNode;
}

namespace jsb::render_native {

// The native classes, each qz::render::Native<Name> behind the interface <Name>, in one list for the enumeration
// and for the types it stands for.
#define JSB_RENDER_NATIVES(X)                                                                                  \
    X(SceneBuilder) X(RenderQueueBuilder) X(RenderSubpassBuilder) X(MultisampleRenderSubpassBuilder)           \
    X(ComputeQueueBuilder) X(ComputeSubpassBuilder) X(RenderPassBuilder) X(MultisampleRenderPassBuilder)       \
    X(ComputePassBuilder) X(Pipeline) X(RenderingModule)

enum class Native {
#define JSB_RENDER_NATIVE_ENTRY_(Name) Name,
    JSB_RENDER_NATIVES(JSB_RENDER_NATIVE_ENTRY_)
#undef JSB_RENDER_NATIVE_ENTRY_
};

// The type each native class is known by, to enter it with its interface's script class.
std::type_index typeOf(Native native);

// The pipeline and setup a builder of the custom pipeline was made in; false for any other node.
bool setupOf(const qz::render::RenderNode *node, const void **pipeline, uint64_t *generation);

// From now on a pipeline about to be deleted takes its script objects with it: their members then do nothing.
void detachViewsOfReleasedPipelines();

} // namespace jsb::render_native
