/*
 * Stores named values in a BindingData under the ids the layout graph gives those names: uniforms
 * as raw bytes, and buffers, textures and samplers as pointers. The uniform writers turn a value
 * into bytes for store, or for writeElement when it is one element of an array. A name without an
 * id is logged once per kind and nothing is written. Arrays need their resize call first, because
 * an element write refuses to go past the bytes already there.
 */
#include "renderer/pipeline/custom/RenderGraphWrites.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "3d/misc/ArrayBuffer.h"
#include "base/Log.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/Texture.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"
#include "renderer/pipeline/custom/UnitError.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "renderer/pipeline/custom/RenderGraphWrites";

// A layout graph that leaves out uniforms its shaders do not use is common; one line per name is enough.
void reportMissing(std::string_view kind, std::string_view name) {
    // The set lives as long as the process, so a name is reported once across all graphs and
    // frames. The kind is part of the key, so a uniform and a descriptor of the same name each get
    // their line.
    static std::unordered_set<std::string> reported;
    std::string key(kind);
    key.append(":").append(name.data(), name.size());
    if (!reported.insert(key).second) return;
    QZ_UNIT_ERROR("%.*s %.*s is not in the layout graph: not written", static_cast<int>(kind.size()), kind.data(),
                  static_cast<int>(name.size()), name.data());
}

ByteList *constantOf(BindingData &data, const LayoutGraphData &g, std::string_view name) {
    const uint32_t id = findUniformId(g, name);
    if (id == kNullId) {
        reportMissing("uniform", name);
        return nullptr;
    }
    // try_emplace keeps a list that is already there and otherwise adds an empty one. The pointer
    // leads into the map, so use it before another uniform is added.
    return &data.constants.try_emplace(id).first->second;
}

void store(BindingData &data, const LayoutGraphData &g, std::string_view name, const void *bytes, size_t size) {
    ByteList *list = constantOf(data, g, name);
    if (list == nullptr) return;
    // The list takes exactly the new size, so a shorter value leaves no old bytes behind. The copy
    // is skipped for size 0, where bytes may be null.
    list->resize(size);
    if (size > 0) std::memcpy(list->data(), bytes, size);
}

uint32_t descriptorOf(const LayoutGraphData &g, std::string_view name) {
    const uint32_t id = findDescriptorId(g, name);
    if (id == kNullId) reportMissing("descriptor", name);
    return id;
}

void resizeArray(BindingData &data, const LayoutGraphData &g, std::string_view name, uint32_t count, size_t stride) {
    ByteList *list = constantOf(data, g, name);
    // Elements that still fit keep their bytes and added ones start as zeros. For example, 3
    // elements of 16 bytes make a list of 48.
    if (list != nullptr) list->resize(static_cast<size_t>(count) * stride, 0);
}

// An element write finds the array its resize made: it makes no entry of its own.
void writeElement(BindingData &data, const LayoutGraphData &g, std::string_view name, const void *bytes,
                  size_t stride, uint32_t index) {
    const uint32_t id = findUniformId(g, name);
    if (id == kNullId) {
        reportMissing("uniform", name);
        return;
    }
    auto it = data.constants.find(id);
    const size_t size = it == data.constants.end() ? 0 : it->second.size();
    const size_t offset = static_cast<size_t>(index) * stride;
    // With 48 bytes and a stride of 16, index 2 ends at 48 and is written, while index 3 would end
    // at 64 and is refused. An array that was never resized counts as size 0, so this test also
    // keeps the end iterator from being used below.
    if (offset + stride > size) {
        QZ_UNIT_ERROR("element %u of %.*s is past its %u elements: not written", index,
                      static_cast<int>(name.size()), name.data(), static_cast<unsigned>(size / stride));
        return;
    }
    std::memcpy(it->second.data() + offset, bytes, stride);
}

} // namespace

void writeMat4(BindingData &data, const LayoutGraphData &g, std::string_view name, const Mat4 &value) {
    store(data, g, name, value.m, sizeof(value.m));
}

void writeVec4(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec4 &value) {
    writeVec4(data, g, name, value.x, value.y, value.z, value.w);
}

void writeVec4(BindingData &data, const LayoutGraphData &g, std::string_view name, float x, float y, float z, float w) {
    // The components are copied into a plain array so that the stored bytes are four floats in x,
    // y, z, w order, whatever the layout of Vec4.
    const float v[4] = {x, y, z, w};
    store(data, g, name, v, sizeof(v));
}

void writeVec2(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec2 &value) {
    const float v[2] = {value.x, value.y};
    // Just 8 bytes are stored, with no padding to four floats.
    store(data, g, name, v, sizeof(v));
}

void writeFloat(BindingData &data, const LayoutGraphData &g, std::string_view name, float value) {
    store(data, g, name, &value, sizeof(value));
}

void writeArrayBuffer(BindingData &data, const LayoutGraphData &g, std::string_view name, const ArrayBuffer *buffer) {
    if (buffer == nullptr) {
        // A null buffer empties the entry instead of leaving the earlier bytes in place.
        store(data, g, name, nullptr, 0);
        return;
    }
    store(data, g, name, buffer->getData(), buffer->byteLength());
}

void writeBuffer(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Buffer *buffer) {
    const uint32_t id = descriptorOf(g, name);
    // A later write for the same id replaces the earlier buffer, and a null one still leaves an
    // entry for that id.
    if (id != kNullId) data.buffers[id] = buffer;
}

void writeTexture(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Texture *texture) {
    const uint32_t id = descriptorOf(g, name);
    if (id != kNullId) data.textures[id] = texture;
}

void writeSampler(BindingData &data, const LayoutGraphData &g, std::string_view name, gfx::Sampler *sampler) {
    const uint32_t id = descriptorOf(g, name);
    // Samplers are held by plain pointer, unlike buffers and textures, so the entry does not keep
    // the sampler alive.
    if (id != kNullId) data.samplers[id] = sampler;
}

void resizeMat4Array(BindingData &data, const LayoutGraphData &g, std::string_view name, uint32_t count) {
    resizeArray(data, g, name, count, sizeof(Mat4::m));
}

void writeMat4Element(BindingData &data, const LayoutGraphData &g, std::string_view name, const Mat4 &value,
                      uint32_t index) {
    writeElement(data, g, name, value.m, sizeof(value.m), index);
}

void resizeVec4Array(BindingData &data, const LayoutGraphData &g, std::string_view name, uint32_t count) {
    // This stride must match the 16 bytes writeVec4Element passes, or its offsets would not fall
    // on element starts.
    resizeArray(data, g, name, count, 4 * sizeof(float));
}

void writeVec4Element(BindingData &data, const LayoutGraphData &g, std::string_view name, const Vec4 &value,
                      uint32_t index) {
    const float v[4] = {value.x, value.y, value.z, value.w};
    writeElement(data, g, name, v, sizeof(v), index);
}

} // namespace qz::render
