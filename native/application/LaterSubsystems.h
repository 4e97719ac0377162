#pragma once

// Minimal stand-ins for the services of subsystems that are not built yet (the
// render pipelines). Each does the least the engine relies on under its real name;
// the subsystem's own implementation replaces the matching block here when it lands.

#include "assets/BuiltinResMgr.h"
#include "core/QZObject.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/pipeline/RenderPipeline.h"

