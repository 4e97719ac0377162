#pragma once

// The classes the pipelines' queues name in their interfaces: the device objects they record with, the scene
// objects they are handed (by pointer: a queue header reads none of them) and the pipeline that owns them.

#include "renderer/core/SceneDeclarations.h"

namespace qz::gfx {
class CommandBuffer;
class Device;
class RenderPass;
class Shader;
} // namespace qz::gfx

namespace qz::pipeline {
class RenderPipeline;
} // namespace qz::pipeline
