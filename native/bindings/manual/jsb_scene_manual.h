#pragma once

namespace se {
class Object;
}

// Module registration callback 20: the hand-written node members on the scene unit's Node prototype (the shared
// block and the registrations that forward node events to script methods, the transform fast paths over the
// shared float array), "_setTempFloatArray" on the Node class, the root's "_registerListeners" (its frame events
// to script methods), the render scenes' "root", the camera's matrix and screen fast paths over the same array and
// the "blocks" accessor of the Pass prototype.
bool register_all_scene_manual(se::Object *global);
