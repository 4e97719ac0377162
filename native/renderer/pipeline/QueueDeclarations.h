#pragma once

// The classes the pipelines' queues name in their interfaces: the device objects they record with, the scene
// objects they are handed (by pointer: a queue header reads none of them) and the pipeline that owns them.

#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"

namespace qz::pipeline {
class RenderPipeline;
} // namespace qz::pipeline
