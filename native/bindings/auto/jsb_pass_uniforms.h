#pragma once

// pass.setUniform(handle, value) from script without the property value in between: the numbers of the script
// value go straight into the pass's block at the handle's offset.

#include "bindings/jswrapper/v8/Class.h"

namespace jsb {

// The whole call when the receiver is a pass, the handle a number and the value a number, undefined, null, or a
// plain object of one of the shapes Conv<qz::MaterialProperty> reads as a colour, vector, quaternion or matrix
// (every matrix element a number): the block then holds what Pass::setUniform writes for the converted value, and
// the same range is marked for the next update. False, with the pass untouched, for anything else (wrong counts,
// other receivers, strings, arrays, typed arrays, proxies, objects of bound classes, the texture shapes, a property
// read that throws): the member's body then converts the value and writes the messages as it always did. Each
// property the conversion tests is read once here, not twice.
bool setUniformFast(const se::CallbackInfo &info);

} // namespace jsb
