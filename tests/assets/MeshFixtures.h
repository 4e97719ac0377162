#pragma once

// Meshes built byte by byte for the mesh tests, and a recording device whose buffers keep what they were given.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Before the log capture: its qz::testing would hide ::testing inside this header.
#include "renderer/gfx-device/GfxTestSupport.h"

#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"

namespace qz::test {

using Bytes = std::vector<uint8_t>;

template <typename T>
void append(Bytes &out, const std::vector<T> &values) {
    const size_t at = out.size();
    out.resize(at + values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(out.data() + at, values.data(), values.size() * sizeof(T));
}

inline Uint8Array dataOf(const Bytes &bytes) {
    return Uint8Array(IntrusivePtr<ArrayBuffer>(new ArrayBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))));
}

inline gfx::Attribute attribute(const char *name, gfx::Format format) { return {name, format, false, 0, false, 0}; }

inline Mesh::IVertexBundle bundle(IMeshBufferView view, std::vector<gfx::Attribute> attributes) {
    Mesh::IVertexBundle b;
    b.view = view;
    b.attributes = std::move(attributes);
    return b;
}

inline Mesh::ISubMesh primitive(std::vector<uint32_t> bundles, std::optional<IMeshBufferView> indexView = std::nullopt) {
    Mesh::ISubMesh p;
    p.vertexBundelIndices = std::move(bundles);
    p.primitiveMode = gfx::PrimitiveMode::TRIANGLE_LIST;
    p.indexView = indexView;
    return p;
}

// A mesh reset from `info`, its structure and data, and not yet initialised.
inline IntrusivePtr<Mesh> resetMesh(Mesh::ICreateInfo info) {
    IntrusivePtr<Mesh> mesh = new Mesh();
    mesh->reset(std::move(info));
    return mesh;
}

inline Bytes contents(const gfx::Buffer *buffer) {
    return static_cast<const gfx::test::RecordingBuffer *>(buffer)->contents;
}

inline const gfx::BufferInfo &infoOf(const gfx::Buffer *buffer) {
    return static_cast<const gfx::test::RecordingBuffer *>(buffer)->info;
}

template <typename T>
std::vector<T> valuesOf(const Bytes &bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// A test with a recording device made current for its duration.
class MeshTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        configure(device);
        ASSERT_TRUE(device.initialize(gfx::DeviceInfo{}));
    }
    void TearDown() override { device.destroy(); }
    virtual void configure(gfx::test::RecordingDevice & /*device*/) {}

    // Runs fn and returns the log lines it wrote.
    template <typename Fn>
    std::string logOf(Fn &&fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }

    gfx::test::RecordingDevice device;
};

} // namespace qz::test
