/*
 * Builds the white fallback textures and the fallback buffer in the constructor and hands the
 * textures out by type. Every texture goes through the same two helpers: whiteTextureInfo
 * describes it, upload fills one layer from a block of 0xFF bytes shared by all uploads. A texture
 * whose device limit is too small is not created, and its pointer stays null for getTexture to
 * return.
 */
#include "renderer/gfx-device/DefaultResources.h"

#include <vector>

#include "renderer/gfx-device/Device.h"

namespace qz::gfx {

namespace {

// The volume takes 2 * 2 * 2 * 4 = 32 bytes and a single 2 x 2 layer 16, so both fit.
constexpr uint32_t UPLOAD_BYTES = 64; // covers the largest upload, a 2 x 2 x 2 volume of RGBA8

TextureInfo whiteTextureInfo(TextureType type, uint32_t layerCount, uint32_t depth) {
    TextureInfo info;
    info.type = type;
    info.usage = TextureUsageBit::TRANSFER_DST | TextureUsageBit::SAMPLED | TextureUsageBit::STORAGE;
    info.format = Format::RGBA8;
    info.width = 2;
    info.height = 2;
    info.flags = TextureFlagBit::NONE;
    info.layerCount = layerCount;
    info.levelCount = 1;
    info.samples = SampleCount::X1;
    info.depth = depth;
    return info;
}

// Fills one layer of mip level 0. A cube or array therefore needs a call per layer, while a volume
// is filled by one call with depth 2.
void upload(Device *device, const uint8_t *const *source, Texture *texture, uint32_t layer, uint32_t depth) {
    BufferTextureCopy region;
    region.texExtent = {2, 2, depth};
    region.texSubres.mipLevel = 0;
    region.texSubres.baseArrayLayer = layer;
    region.texSubres.layerCount = 1;
    device->copyBuffersToTexture(source, texture, &region, 1);
}

} // namespace

DefaultDeviceResources::DefaultDeviceResources(Device *device) {
    // The device reads or copies the bytes before copyBuffersToTexture returns, so the block can go at the end.
    const std::vector<uint8_t> block(UPLOAD_BYTES, 0xFF);
    // One pointer is enough, as each copy passes a single region.
    const uint8_t *source[] = {block.data()};
    const DeviceCaps &caps = device->getCapabilities();

    if (caps.maxTextureSize >= 2) {
        texture2D = device->createTexture(whiteTextureInfo(TextureType::TEX2D, 1, 1));
        upload(device, source, texture2D, 0, 1);
    }
    if (caps.maxTextureSize >= 2) { // cubes follow the 2D limit
        textureCube = device->createTexture(whiteTextureInfo(TextureType::CUBE, 6, 1));
        for (uint32_t face = 0; face < 6; ++face) upload(device, source, textureCube, face, 1);
    }
    if (caps.max3DTextureSize >= 2) {
        texture3D = device->createTexture(whiteTextureInfo(TextureType::TEX3D, 1, 2));
        upload(device, source, texture3D, 0, 2);
    }
    if (caps.maxArrayTextureLayers >= 2) {
        texture2DArray = device->createTexture(whiteTextureInfo(TextureType::TEX2D_ARRAY, 2, 1));
        upload(device, source, texture2DArray, 0, 1);
        upload(device, source, texture2DArray, 1, 1);
    }

    BufferInfo info;
    info.usage = BufferUsageBit::TRANSFER_SRC | BufferUsageBit::TRANSFER_DST | BufferUsageBit::VERTEX |
                 BufferUsageBit::STORAGE | BufferUsageBit::INDIRECT;
    info.memUsage = MemoryUsageBit::DEVICE | MemoryUsageBit::HOST;
    // Size equal to stride makes Buffer::initialize count one element: 20 / 20 = 1.
    info.size = 20;
    info.stride = 20;
    info.flags = BufferFlagBit::NONE;
    buffer = device->createBuffer(info);
}

DefaultDeviceResources::~DefaultDeviceResources() = default; // members release in reverse order, buffer first

// The caller gets a plain pointer that stays valid while this object holds its reference.
Texture *DefaultDeviceResources::getTexture(uint32_t type) const {
    switch (static_cast<TextureType>(type)) {
        case TextureType::TEX2D: return texture2D.get();
        case TextureType::TEX3D: return texture3D.get();
        case TextureType::CUBE: return textureCube.get();
        case TextureType::TEX2D_ARRAY: return texture2DArray.get();
        default: return nullptr;
    }
}

} // namespace qz::gfx
