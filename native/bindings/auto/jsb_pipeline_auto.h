#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the classic pipeline: its records, queues, flows, stages, scene data, global
// descriptor sets and pipelines under the "nr" object.
bool registerPipelineBindings(se::Object *global);

namespace jsb {
// The pipeline unit's class table and what its registration stored (for tests).
kit::Unit &pipelineUnit();
} // namespace jsb
