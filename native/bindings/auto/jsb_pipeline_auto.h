#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the classic pipeline: its records, queues, flows, stages, scene data, global
// descriptor sets and pipelines under the "nr" object.
bool registerPipelineBindings(se::Object *global);
// The name the module list calls it by.
inline bool register_all_pipeline(se::Object *global) { return registerPipelineBindings(global); }

namespace jsb {
// The pipeline unit's class table and what its registration stored (for tests).
kit::Unit &pipelineUnit();
} // namespace jsb
