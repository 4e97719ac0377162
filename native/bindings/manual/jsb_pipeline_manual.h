#pragma once

namespace se {
class Object;
}

// Module registration callback 15: the pipeline-state cache as the plain object "PipelineStateManager" on "nr".
bool register_all_pipeline_manual(se::Object *global);
