#pragma once

// Writing vectors and matrices into a uniform block held as floats, at a member's offset in floats.

#include <cstdint>
#include <cstring>

#include "math/Mat4.h"
#include "math/Vec4.h"

namespace qz::render {

inline void write4(float *out, uint32_t offset, float x, float y, float z, float w) {
    out[offset] = x;
    out[offset + 1] = y;
    out[offset + 2] = z;
    out[offset + 3] = w;
}
inline void write4(float *out, uint32_t offset, const Vec4 &v) { write4(out, offset, v.x, v.y, v.z, v.w); }
inline void writeMat4(float *out, uint32_t offset, const Mat4 &m) { std::memcpy(out + offset, m.m, sizeof(m.m)); }

} // namespace qz::render
