#pragma once

// The counts of changes that let the render queues keep what they filled: the scene side counts them
// (scene/SubModel.cpp), the queues and the scene's classes read and raise them without each other's headers.

#include <cstdint>

namespace qz::scene {

// A count of the changes to what the render queues read from models and sub-models when they are filled: a
// model's sub-model list and priority, a sub-model's pass list, shaders, input assembler, local set, priority and
// reflection probe type. Queues filled at one count from the same render objects, whose passes are unchanged too,
// would be filled with the same records at that count, so they keep the records they have instead of walking the
// models again.
uint64_t drawStateRevision();
void touchDrawState();
// A count of the changes to sub-models' instance bytes (SubModel::getInstanceRevision takes its numbers from it):
// while it stands, an instanced buffer's merges would copy the bytes they copied before.
uint64_t instanceBytesRevision();

} // namespace qz::scene
