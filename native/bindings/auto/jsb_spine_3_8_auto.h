#pragma once

#include "bindings/kit/jsb_kit_fwd.h"

// Module registration callback of the Spine unit (the boot's "spine" entry).
bool register_all_spine(se::Object *global);

namespace spine {
class Attachment;
class Skin;
class Slot;
} // namespace spine

namespace jsb {
// A slot's attachment set from script. A slot does not own its attachment: one a script object owns (made by
// script and given to no skin) would be freed with that object while the slot still shows it, so the slot keeps
// that script object alive until it shows another attachment (set by script or by the runtime) or goes.
void setSlotAttachment(spine::Slot *slot, spine::Attachment *attachment);
// A script view of one of `skin`'s entries was handed out; `bucket` is the first entry of the bucket holding it.
// An entry lives in its bucket's block, which moves when the bucket grows and goes with the skin, and entries
// shift when one is removed: its views are detached when the block is freed or the skin's attachments change
// through script (their members then do nothing) rather than left pointing into freed or reused memory.
void rememberEntryView(spine::Skin *skin, void *bucket, void *entry);
// The runtime frees `memory`: an object there lets go of the script objects it kept (a slot's attachment, a mesh's
// parent, a timeline's attachment), a skin there loses the views of its entries.
void forgetFreedSpineMemory(void *memory);

// Registration of the Spine unit: the skeletal runtime's classes and the engine's players under "spine".
bool registerSpineUnit(se::Object *global);
// The Spine unit's class table and what its registration stored.
kit::Unit &spineUnit();
} // namespace jsb
