#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {

class Device;

// Fallback resources for descriptor bindings whose own resource is missing: opaque-white 2 x 2 textures of each
// texture type the device's limits allow (every byte 0xFF in every layer, face and slice) and one 20-byte buffer.
class DefaultDeviceResources {
public:
    explicit DefaultDeviceResources(Device *device);
    ~DefaultDeviceResources();

    DefaultDeviceResources(const DefaultDeviceResources &) = delete;
    DefaultDeviceResources &operator=(const DefaultDeviceResources &) = delete;

    // By TextureType value: 1 2D, 2 3D, 3 cube, 5 2D array; null for other types and for textures not created.
    Texture *getTexture(uint32_t type) const;
    Buffer *getBuffer() const { return buffer.get(); }

    IntrusivePtr<Texture> texture2D;
    IntrusivePtr<Texture> texture2DArray;
    IntrusivePtr<Texture> textureCube;
    IntrusivePtr<Texture> texture3D;
    IntrusivePtr<Buffer> buffer;
};

} // namespace qz::gfx
