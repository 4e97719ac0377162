#pragma once

// The writes by name behind every setter of the custom pipeline: the name is turned into its layout-graph id
// (uniform values through the uniform ids, buffers, textures and samplers through the descriptor ids) and the
// value is stored in a BindingData. A name the layout graph does not declare is not written (its first miss is
// logged), and an array element past the last resize is not written either (logged).

#include <cstdint>
#include <string_view>

#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec4.h"
#include "renderer/pipeline/custom/LayoutGraphTypes.h"
#include "renderer/pipeline/custom/RenderGraphTypes.h"

namespace qz {
class ArrayBuffer;
} // namespace qz

namespace qz::render {

void writeMat4(BindingData &data, const LayoutGraphData &g, std::string_view name, const Mat4 &value);
void writeVec4(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec4 &value);
void writeVec4(BindingData &data, const LayoutGraphData &g, std::string_view name, float x, float y, float z, float w);
void writeVec2(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec2 &value);
void writeFloat(BindingData &data, const LayoutGraphData &g, std::string_view name, float value);
void writeArrayBuffer(BindingData &data, const LayoutGraphData &g, std::string_view name, const ArrayBuffer *buffer);
void writeBuffer(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Buffer *buffer);
void writeTexture(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Texture *texture);
void writeSampler(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Sampler *sampler);

// Uniform arrays: a resize to count elements (new bytes zero), then element writes inside it.
void resizeMat4Array(BindingData &data, const LayoutGraphData &g, std::string_view name, uint32_t count);
void writeMat4Element(BindingData &data, const LayoutGraphData &g, std::string_view name, const Mat4 &value,
                      uint32_t index);
void resizeVec4Array(BindingData &data, const LayoutGraphData &g, std::string_view name, uint32_t count);
void writeVec4Element(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec4 &value,
                      uint32_t index);

} // namespace qz::render
