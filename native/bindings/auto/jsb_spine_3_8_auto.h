#pragma once

#include "bindings/manual/jsb_kit.h"

// Module registration callback of the Spine unit (the boot's "spine" entry).
bool register_all_spine(se::Object *global);

namespace spine {
class Attachment;
class Slot;
} // namespace spine

namespace jsb {
// A slot's attachment set from script. A slot does not own its attachment: one a script object owns (made by
// script and given to no skin) would be freed with that object while the slot still shows it, so the slot keeps
// that script object alive until script sets another attachment on it or the slot goes.
void setSlotAttachment(spine::Slot *slot, spine::Attachment *attachment);
// The runtime frees `memory`: a slot there lets go of the script object it kept.
void forgetSpineSlot(void *memory);

// Registration of the Spine unit: the skeletal runtime's classes and the engine's players under "spine".
bool registerSpineUnit(se::Object *global);
// The Spine unit's class table and what its registration stored.
kit::Unit &spineUnit();
} // namespace jsb
