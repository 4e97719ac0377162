#pragma once

namespace se {
class Object;
}

// Registration callback 4: the platform's own script functions on the `jsb` object ("loadFont", which registers
// a font file under a family name for the canvas).
bool register_platform_bindings(se::Object *global);
