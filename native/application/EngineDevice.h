#pragma once

namespace qz {

namespace gfx {
class Device;
} // namespace gfx

// The engine's device, chosen in one place: the GLES3 backend behind the device agent (its render thread), or the
// empty device, unwrapped, when the GLES3 device cannot start. Registers the choice with the device manager once
// per process; later calls return the current device.
gfx::Device *createEngineDevice();

} // namespace qz
