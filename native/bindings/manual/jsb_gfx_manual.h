#pragma once

namespace se {
class Object;
}

// Module registration callback 6: the hand-written device members on the prototypes of the device unit's classes.
bool register_all_gfx_manual(se::Object *global);
