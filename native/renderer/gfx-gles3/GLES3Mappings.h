#pragma once

// Fixed look-ups from the device's formats and enumeration values to OpenGL ES values. Pure and stateless.

#include <cstdint>

#include "renderer/gfx-device/Enums.h"
#include "renderer/gfx-device/Formats.h"

namespace qz::gfx {

// Format to GL internal format, pixel format and component type; 0 for formats GL has no name for.
// The sRGB formats map to the sized GL_SRGB8 and GL_SRGB8_ALPHA8: the unsized forms are rejected by
// renderbuffer storage and by immutable texture storage.
uint32_t mapGLInternalFormat(Format format);
uint32_t mapGLFormat(Format format);
uint32_t mapGLType(Format format);

// Number of consecutive attribute locations one vertex input of this GL type takes (2 to 4 for matrices).
uint32_t glComponentCount(uint32_t glType);

// GL uniform type to Type value and back; 0 when the pair is not known.
Type mapType(uint32_t glType);
uint32_t mapGLTypeOfType(Type type);

// GL_READ_ONLY / GL_WRITE_ONLY / GL_READ_WRITE of a MemoryAccessBit set; 0 for NONE.
uint32_t mapGLMemoryAccess(MemoryAccessBit access);

uint32_t mapGLMinFilter(Filter minFilter, Filter mipFilter);
uint32_t mapGLMagFilter(Filter magFilter);
uint32_t mapGLWrap(Address address);
uint32_t mapGLBlitFilter(Filter filter); // 0 for NONE and ANISOTROPIC

uint32_t mapGLComparisonFunc(ComparisonFunc func);
uint32_t mapGLStencilOp(StencilOp op);
uint32_t mapGLBlendOp(BlendOp op);
uint32_t mapGLBlendFactor(BlendFactor factor);
// 0 for the modes GL has no primitive for (and for values beyond the table).
uint32_t mapGLPrimitive(PrimitiveMode mode);

// GL memory-barrier bits that the accesses of `nextAccesses` need, split into the glMemoryBarrier mask and the
// glMemoryBarrierByRegion mask.
struct GLES3BarrierMasks {
    uint32_t glBarriers{0};
    uint32_t glBarriersByRegion{0};
};
GLES3BarrierMasks mapGLBarriers(AccessFlagBit nextAccesses);

} // namespace qz::gfx
