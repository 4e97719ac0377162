#pragma once

// The standard morph rendering of a mesh with morph targets. Each morphed sub-mesh is served on the GPU (at most
// 60 targets: every target's displacements stored once in one texture per attribute, shared by all instances, the
// shader summing them with the weights of the QZMorph block) or on the CPU (more targets: each instance keeps the
// already weighted sum in textures of its own, recomputed whenever its weights change). Displacement textures
// hold four-float elements: RGBA32F texels where the device samples them, else RGBA8 texels holding the four raw
// bytes of one float each. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "3d/misc/Buffer.h"
#include "assets/Morph.h"
#include "base/RefCounted.h"
#include "renderer/gfx-device/Enums.h"

namespace qz {

class Mesh;
class Texture2D;
namespace gfx {
class Buffer;
class Device;
class Sampler;
} // namespace gfx

// One morphed sub-mesh's renderer: shared by every model drawing the mesh.
class SubMeshMorphRenderingInstance;
class SubMeshMorphRendering : public RefCounted {
public:
    ~SubMeshMorphRendering() override = default;
    virtual SubMeshMorphRenderingInstance *createInstance() = 0;
};

// One model's state for one morphed sub-mesh.
class SubMeshMorphRenderingInstance : public RefCounted {
public:
    ~SubMeshMorphRenderingInstance() override = default;
    virtual void setWeights(const std::vector<float> &weights) = 0;
    virtual std::vector<scene::IMacroPatch> requiredPatches() = 0;
    virtual void adaptPipelineState(gfx::DescriptorSet *descriptorSet) = 0;
    virtual void destroy() = 0;
};

// A displacement texture: a point-sampled, clamped 2D texture over a float view of its pixels.
class MorphTexture final : public RefCounted {
public:
    MorphTexture(gfx::Device *device, uint32_t width, uint32_t height, uint32_t bytesPerTexel, gfx::Format format);
    ~MorphTexture() override;
    Float32Array &getValueView() { return _valueView; }
    // Uploads the whole pixel buffer as level 0 of layer 0.
    void updatePixels();
    Texture2D *getTexture() const { return _textureAsset.get(); }
    gfx::Sampler *getSampler() const { return _sampler; }
    void destroy();

private:
    IntrusivePtr<Texture2D> _textureAsset;
    gfx::Sampler *_sampler{nullptr};
    IntrusivePtr<ArrayBuffer> _arrayBuffer;
    Float32Array _valueView;
};

// The 256-byte QZMorph block of one instance: up to 60 weights, then the displacement texture's width and height
// and the sub-mesh's vertex count, as floats.
class MorphUniforms final : public RefCounted {
public:
    static constexpr uint32_t kMaxWeights = 60;
    static constexpr uint32_t kSize = 256;

    MorphUniforms(gfx::Device *device, uint32_t targetCount);
    ~MorphUniforms() override;
    void setWeights(const std::vector<float> &weights);
    void setMorphTextureInfo(float width, float height);
    void setVerticesCount(uint32_t count);
    void commit();
    gfx::Buffer *getBuffer() const { return _remoteBuffer.get(); }
    // The block as it will be uploaded.
    const uint8_t *bytes() const { return _localBuffer.data(); }
    void destroy();

private:
    void writeFloat(uint32_t byteOffset, float value);

    uint32_t _targetCount{0};
    Uint8Array _localBuffer;
    IntrusivePtr<gfx::Buffer> _remoteBuffer;
};

// Textures of `width` x `height` texels that hold at least the capacity asked for, in four-float elements: powers
// of two, at least 8 texels, the width the larger side.
struct Vec4TextureFactory {
    uint32_t width{0};
    uint32_t height{0};
    std::function<IntrusivePtr<MorphTexture>()> create;
};
Vec4TextureFactory createVec4TextureFactory(gfx::Device *device, uint32_t vec4Capacity);

// The mesh's morph rendering: one entry per primitive, a GPU or CPU computing for each present sub-mesh morph.
class StdMorphRendering final : public MorphRendering {
public:
    // More targets than this are blended on the CPU.
    static constexpr uint32_t kMaxGpuTargets = 60;

    StdMorphRendering(Mesh *mesh, gfx::Device *device);
    ~StdMorphRendering() override;
    MorphRenderingInstance *createInstance() override;

    Mesh *getMesh() const { return _mesh; }
    const std::vector<IntrusivePtr<SubMeshMorphRendering>> &getSubMeshRenderings() const { return _subMeshRenderings; }

private:
    Mesh *_mesh{nullptr}; // the mesh owns the rendering
    std::vector<IntrusivePtr<SubMeshMorphRendering>> _subMeshRenderings;
};

class StdMorphRenderingInstance final : public MorphRenderingInstance {
public:
    explicit StdMorphRenderingInstance(StdMorphRendering *owner);
    ~StdMorphRenderingInstance() override;
    void setWeights(uint32_t subMeshIndex, const std::vector<float> &weights) override;
    void adaptPipelineState(uint32_t subMeshIndex, gfx::DescriptorSet *descriptorSet) override;
    std::vector<scene::IMacroPatch> requiredPatches(uint32_t subMeshIndex) override;
    void destroy() override;

private:
    SubMeshMorphRenderingInstance *subMeshInstance(uint32_t subMeshIndex) const;

    IntrusivePtr<StdMorphRendering> _owner;
    std::vector<IntrusivePtr<SubMeshMorphRenderingInstance>> _subMeshInstances;
    std::vector<bool> _nanReported; // per sub-mesh: its last weights held a NaN, and that was said
};

// A new standard morph rendering of the mesh.
MorphRendering *createMorphRendering(Mesh *mesh, gfx::Device *device);
// Makes meshes build their morph rendering with createMorphRendering when they initialise.
void installMorphRendering();

} // namespace qz
