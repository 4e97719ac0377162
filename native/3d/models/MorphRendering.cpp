/*
 * Turns a mesh's morph targets into displacement textures and a uniform block for the shader.
 * StdMorphRendering picks a computing per primitive: with few targets, all displacements go once
 * into textures that instances share, and setWeights changes just the uniform block; with more,
 * each instance sums the weighted displacements on the CPU into textures of its own. Data passes
 * from the mesh into a computing at construction, then setWeights updates an instance and
 * adaptPipelineState binds its results. The patches from requiredPatches tell the shader which of
 * the two layouts is bound, so both must come from the same instance.
 */
#include "3d/models/MorphRendering.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

#include "assets/ImageAsset.h"
#include "assets/Mesh.h"
#include "assets/RenderingSubMesh.h"
#include "assets/Texture2D.h"
#include "base/Log.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSet.h"
#include "renderer/gfx-device/Device.h"
#include "scene/Pass.h"

namespace qz {

namespace {

// Below this size a weight counts as zero in the CPU sum, which saves a pass over all vertices of
// its target.
constexpr float kWeightEpsilon = 1.1920929e-7F;
// Byte offsets in the morph block, whose weights start at byte 0: texture width at 240, height at
// 244, vertex count at 248. They must match the shader's block.
constexpr uint32_t kTextureInfoOffset = 240;
constexpr uint32_t kVertexCountOffset = 248;

bool samplesFloatTextures(const gfx::Device *device) {
    // No device counts as no float support, which leads createVec4TextureFactory to the RGBA8
    // layout.
    if (device == nullptr) return false;
    const auto features = static_cast<uint32_t>(device->getFormatFeatures(gfx::Format::RGBA32F));
    return (features & static_cast<uint32_t>(gfx::FormatFeatureBit::SAMPLED_TEXTURE)) != 0;
}

// The local descriptor-set binding of an attribute's displacement texture, or none.
std::optional<uint32_t> displacementBinding(const std::string &attribute) {
    if (attribute == "a_position") return pipeline::POSITIONMORPH::BINDING;
    if (attribute == "a_normal") return pipeline::NORMALMORPH::BINDING;
    if (attribute == "a_tangent") return pipeline::TANGENTMORPH::BINDING;
    return std::nullopt;
}

// The rendering sub-mesh the mesh built for primitive i (primitives it could not draw have none).
RenderingSubMesh *renderingSubMeshOf(Mesh &mesh, uint32_t primitive) {
    // The list can be shorter than the primitives, so a position in it is not a primitive index:
    // if primitive 1 has no entry, primitive 2 sits at position 1. Hence the search by
    // getSubMeshIdx().
    for (const IntrusivePtr<RenderingSubMesh> &subMesh : mesh.getRenderingSubMeshes()) {
        if (subMesh && subMesh->getSubMeshIdx() == primitive) return subMesh.get();
    }
    return nullptr;
}

// A float view of a displacement inside the mesh's data; views count from the first byte of the data's backing
// buffer, as every view of the mesh does. A view outside the buffer is refused (logged) and left empty.
Float32Array displacementView(const Mesh &mesh, const IMeshBufferView &view) {
    ArrayBuffer *buffer = mesh.getData().buffer();
    if (buffer == nullptr) return {};
    // The count is in floats, three per vertex: 300 floats displace 100 vertices. The view takes a
    // reference to the buffer, so CpuComputing can keep its views for later sums.
    return Float32Array(IntrusivePtr<ArrayBuffer>(buffer), view.offset, view.count);
}

struct MorphAttribute {
    std::string name;
    IntrusivePtr<MorphTexture> texture;
};

void bindAttributes(const std::vector<MorphAttribute> &attributes, const MorphUniforms &uniforms,
                    gfx::DescriptorSet *descriptorSet) {
    if (descriptorSet == nullptr) return;
    for (const MorphAttribute &attribute : attributes) {
        const std::optional<uint32_t> binding = displacementBinding(attribute.name);
        if (!binding) {
            QZ_LOGW("Unexpected attribute!");
            continue;
        }
        Texture2D *texture = attribute.texture ? attribute.texture->getTexture() : nullptr;
        gfx::Texture *gfxTexture = texture != nullptr ? texture->getGFXTexture() : nullptr;
        // An attribute whose texture could not be created leaves its binding untouched, while the
        // others and the uniform block are still bound.
        if (gfxTexture == nullptr) continue;
        descriptorSet->bindSampler(*binding, attribute.texture->getSampler(), 0);
        descriptorSet->bindTexture(*binding, gfxTexture, 0);
    }
    descriptorSet->bindBuffer(pipeline::UBOMorph::BINDING, uniforms.getBuffer(), 0);
    // Runs once, after all bindings have been recorded, so that they take effect together.
    descriptorSet->update();
}

// What every computing knows of its sub-mesh morph, kept so that nothing reads the mesh after construction.
class Computing : public SubMeshMorphRendering {
public:
    uint32_t targetCount() const { return _targetCount; }
    const std::vector<std::string> &attributeNames() const { return _attributeNames; }

protected:
    explicit Computing(const SubMeshMorph &morph)
    : _targetCount(static_cast<uint32_t>(morph.targets.size())), _attributeNames(morph.attributes) {}

    uint32_t _targetCount;
    std::vector<std::string> _attributeNames;
};

// ---- GPU computing: every target's displacements in one texture per attribute ------------------------------

class GpuComputing final : public Computing {
public:
    GpuComputing(Mesh &mesh, uint32_t primitive, const SubMeshMorph &morph, gfx::Device *device);
    SubMeshMorphRenderingInstance *createInstance() override;

    gfx::Device *device() const { return _device; }
    uint32_t textureWidth() const { return _textureWidth; }
    uint32_t textureHeight() const { return _textureHeight; }
    uint32_t vertexCount() const { return _vertexCount; }
    const std::vector<MorphAttribute> &attributes() const { return _attributes; }

private:
    // Not owned. The device must outlive the computing, because instances made later create their
    // uniform buffer on it.
    gfx::Device *_device;
    uint32_t _textureWidth{0};
    uint32_t _textureHeight{0};
    std::vector<MorphAttribute> _attributes;
    uint32_t _vertexCount{0};
};

class GpuComputingRenderingInstance final : public SubMeshMorphRenderingInstance {
public:
    explicit GpuComputingRenderingInstance(GpuComputing *owner)
    : _owner(owner), _uniforms(new MorphUniforms(owner->device(), owner->targetCount())) {
        _uniforms->setMorphTextureInfo(static_cast<float>(owner->textureWidth()),
                                       static_cast<float>(owner->textureHeight()));
        // The targets lie one after another in the texture, so finding a vertex of target t takes
        // the vertex count as well as the texture size. Neither changes during the instance's
        // life, so they are set once here.
        _uniforms->setVerticesCount(owner->vertexCount());
        _uniforms->commit();
    }
    // New weights touch no texture: the shared displacements stay as they are and the shader does
    // the weighting.
    void setWeights(const std::vector<float> &weights) override {
        _uniforms->setWeights(weights);
        _uniforms->commit();
    }
    std::vector<scene::IMacroPatch> requiredPatches() override { return {{"QZ_MORPH_TARGET_USE_TEXTURE", true}}; }
    void adaptPipelineState(gfx::DescriptorSet *descriptorSet) override {
        bindAttributes(_owner->attributes(), *_uniforms, descriptorSet);
    }
    // The textures belong to the computing, shared by every instance.
    void destroy() override {}

private:
    // Keeps the shared textures alive while an instance can still bind them.
    IntrusivePtr<GpuComputing> _owner;
    IntrusivePtr<MorphUniforms> _uniforms;
};

GpuComputing::GpuComputing(Mesh &mesh, uint32_t primitive, const SubMeshMorph &morph, gfx::Device *device)
: Computing(morph), _device(device) {
    // Must come before the rendering sub-meshes are searched and before a reference to the
    // structure is taken.
    mesh.initialize();
    // The displacements are fetched from a texture by vertex number, so the sub-mesh has to supply
    // that number to the shader.
    if (RenderingSubMesh *subMesh = renderingSubMeshOf(mesh, primitive)) subMesh->enableVertexIdChannel(device);
    const Mesh::IStruct &structure = mesh.getStruct();
    const Mesh::ISubMesh &subMesh = structure.primitives[primitive];
    if (!subMesh.vertexBundelIndices.empty() && subMesh.vertexBundelIndices[0] < structure.vertexBundles.size()) {
        // A bundle's view counts vertices, unlike a displacement view, which counts floats.
        // Without a valid first bundle the count stays 0 and the loops below copy nothing.
        _vertexCount = structure.vertexBundles[subMesh.vertexBundelIndices[0]].view.count;
    }
    // One vec4 per vertex and target: 100 vertices with 3 targets ask for 300.
    const Vec4TextureFactory factory = createVec4TextureFactory(device, _vertexCount * _targetCount);
    _textureWidth = factory.width;
    _textureHeight = factory.height;
    for (size_t a = 0; a < morph.attributes.size(); ++a) {
        IntrusivePtr<MorphTexture> texture = factory.create();
        Float32Array &values = texture->getValueView();
        for (uint32_t t = 0; t < _targetCount; ++t) {
            const std::vector<IMeshBufferView> &displacements = morph.targets[t].displacements;
            if (a >= displacements.size()) continue;
            const Float32Array source = displacementView(mesh, displacements[a]);
            // A short view fills just its leading vertices, and a long one is cut so that it
            // cannot run into the texels of the next target.
            const uint32_t vertices = std::min(_vertexCount, source.length() / 3);
            for (uint32_t v = 0; v < vertices; ++v) {
                // With 100 vertices, vertex 5 of target 2 is vec4 number 205, so its floats go to
                // 820, 821 and 822. The fourth, 823, is not written.
                const uint32_t at = 4 * (t * _vertexCount + v);
                values[at] = source[3 * v];
                values[at + 1] = source[3 * v + 1];
                values[at + 2] = source[3 * v + 2];
            }
        }
        texture->updatePixels();
        _attributes.push_back({morph.attributes[a], std::move(texture)});
    }
}

// The new instance is returned as a bare pointer; the caller has to put it into an IntrusivePtr,
// as StdMorphRenderingInstance does.
SubMeshMorphRenderingInstance *GpuComputing::createInstance() { return new GpuComputingRenderingInstance(this); }

// ---- CPU computing: the weighted sum per instance -----------------------------------------------------------

struct CpuMorphAttribute {
    std::string name;
    std::vector<Float32Array> displacements; // one per target
};

class CpuComputing final : public Computing {
public:
    CpuComputing(Mesh &mesh, uint32_t primitive, const SubMeshMorph &morph, gfx::Device *device);
    SubMeshMorphRenderingInstance *createInstance() override;

    gfx::Device *device() const { return _device; }
    const std::vector<CpuMorphAttribute> &attributes() const { return _attributes; }

private:
    std::vector<CpuMorphAttribute> _attributes;
    gfx::Device *_device;
};

class CpuComputingRenderingInstance final : public SubMeshMorphRenderingInstance {
public:
    CpuComputingRenderingInstance(CpuComputing *owner, uint32_t vertexCount)
    : _owner(owner), _uniforms(new MorphUniforms(owner->device(), 0)) {
        const Vec4TextureFactory factory = createVec4TextureFactory(owner->device(), vertexCount);
        // All textures of the instance come from this one factory, so a single width and height
        // describe every attribute.
        _uniforms->setMorphTextureInfo(static_cast<float>(factory.width), static_cast<float>(factory.height));
        _uniforms->commit();
        for (const CpuMorphAttribute &attribute : owner->attributes()) {
            _attributes.push_back({attribute.name, factory.create()});
        }
    }
    void setWeights(const std::vector<float> &weights) override;
    std::vector<scene::IMacroPatch> requiredPatches() override {
        // The second patch tells the shader that the texture already holds the finished sum, one
        // vec4 per vertex, so it has no targets left to weight.
        return {{"QZ_MORPH_TARGET_USE_TEXTURE", true}, {"QZ_MORPH_PRECOMPUTED", true}};
    }
    void adaptPipelineState(gfx::DescriptorSet *descriptorSet) override {
        bindAttributes(_attributes, *_uniforms, descriptorSet);
    }
    // Unlike the GPU kind, this instance made its own textures, so it destroys them along with its
    // uniform buffer. The computing and its views stay usable for other instances.
    void destroy() override {
        _uniforms->destroy();
        for (MorphAttribute &attribute : _attributes) {
            if (attribute.texture) attribute.texture->destroy();
        }
    }

private:
    std::vector<MorphAttribute> _attributes;
    IntrusivePtr<CpuComputing> _owner;
    IntrusivePtr<MorphUniforms> _uniforms;
};

// Rebuilds the sum from the targets at each call. With displacements 2 and 4 and weights 0.5 and
// 0.25, the first target writes 1 and the second adds 1, giving 2.
void CpuComputingRenderingInstance::setWeights(const std::vector<float> &weights) {
    const std::vector<CpuMorphAttribute> &sources = _owner->attributes();
    for (size_t a = 0; a < _attributes.size() && a < sources.size(); ++a) {
        Float32Array &values = _attributes[a].texture->getValueView();
        // Counted in vec4s, the unit of one vertex, since the view is made of single floats.
        const uint32_t capacity = values.length() / 4;
        const std::vector<Float32Array> &targets = sources[a].displacements;
        for (size_t t = 0; t < targets.size(); ++t) {
            // A target without a weight counts as 0. A NaN weight is not skipped below, because a
            // comparison with NaN is false, so it reaches the sum.
            const float w = t < weights.size() ? weights[t] : 0.0F;
            // The first target resets the sum whatever its weight; the others add only a weight that counts.
            if (t != 0 && std::fabs(w) < kWeightEpsilon) continue;
            const Float32Array &d = targets[t];
            // Twelve bytes are three floats, one vertex. The texture was sized from the first
            // attribute's first target, so a longer view is cut to what fits.
            const uint32_t vertices = std::min(d.byteLength() / 12, capacity);
            for (uint32_t v = 0; v < vertices; ++v) {
                for (uint32_t l = 0; l < 3; ++l) {
                    const float moved = w * d[3 * v + l];
                    if (t == 0) {
                        values[4 * v + l] = moved;
                    } else {
                        values[4 * v + l] += moved;
                    }
                }
            }
        }
        // Uploads once per attribute, after all its targets are in, so no partial sum reaches the
        // texture.
        _attributes[a].texture->updatePixels();
    }
}

CpuComputing::CpuComputing(Mesh &mesh, uint32_t primitive, const SubMeshMorph &morph, gfx::Device *device)
: Computing(morph), _device(device) {
    mesh.initialize();
    if (RenderingSubMesh *subMesh = renderingSubMeshOf(mesh, primitive)) subMesh->enableVertexIdChannel(device);
    for (size_t a = 0; a < morph.attributes.size(); ++a) {
        CpuMorphAttribute attribute{morph.attributes[a], {}};
        for (const MorphTarget &target : morph.targets) {
            // A target that lacks this attribute still gets an empty view, so position t in the
            // list stays the index of weight t.
            attribute.displacements.push_back(a < target.displacements.size()
                                                  ? displacementView(mesh, target.displacements[a])
                                                  : Float32Array());
        }
        _attributes.push_back(std::move(attribute));
    }
}

SubMeshMorphRenderingInstance *CpuComputing::createInstance() {
    // Stays 0 when there is no attribute or no target; the factory then still makes a small valid
    // texture.
    uint32_t vertexCount = 0;
    if (!_attributes.empty() && !_attributes[0].displacements.empty()) {
        vertexCount = _attributes[0].displacements[0].byteLength() / 12;
    }
    return new CpuComputingRenderingInstance(this, vertexCount);
}

} // namespace

// ---- textures and uniforms ------------------------------------------------------------------------------------

MorphTexture::MorphTexture(gfx::Device *device, uint32_t width, uint32_t height, uint32_t bytesPerTexel,
                           gfx::Format format)
: _arrayBuffer(new ArrayBuffer(width * height * bytesPerTexel)) {
    // The view covers the same memory that updatePixels uploads, so values written through
    // getValueView() need no copy. They reach the texture at the next updatePixels.
    _valueView = Float32Array(_arrayBuffer, 0, _arrayBuffer->byteLength() / 4);
    auto *image = new ImageAsset();
    IMemoryImageSource source;
    source.data = _arrayBuffer;
    source.compressed = false;
    source.width = width;
    source.height = height;
    source.format = static_cast<uint32_t>(format);
    image->setNativeAsset(source);

    _textureAsset = new Texture2D();
    // A texel holds data of one vertex, or the raw bytes of one float in the RGBA8 layout, so
    // mixing neighbours would give meaningless numbers. The filters and wrap mode are set before
    // getSamplerInfo() is read below.
    _textureAsset->setFilters(gfx::Filter::POINT, gfx::Filter::POINT);
    _textureAsset->setMipFilter(gfx::Filter::NONE);
    const auto clamp = static_cast<uint32_t>(gfx::Address::CLAMP);
    _textureAsset->setWrapMode(clamp, clamp, clamp);
    _textureAsset->setImage(image);
    // A failure is logged and construction goes on; bindAttributes later skips a texture that has
    // no device texture.
    if (_textureAsset->getGFXTexture() == nullptr) QZ_LOGW("Unexpected: failed to create morph texture?");
    if (device != nullptr) _sampler = device->getSampler(_textureAsset->getSamplerInfo());
}

MorphTexture::~MorphTexture() = default;

void MorphTexture::updatePixels() {
    // Sends the whole buffer, unused texels at the end included, however little has changed.
    _textureAsset->uploadData(std::span<const uint8_t>(_arrayBuffer->getData(), _arrayBuffer->byteLength()), 0, 0);
}

void MorphTexture::destroy() { _textureAsset->_destroy(); }

MorphUniforms::MorphUniforms(gfx::Device *device, uint32_t targetCount)
: _targetCount(targetCount), _localBuffer(kSize) {
    static_assert(kSize == pipeline::UBOMorph::SIZE, "the QZMorph block is 256 bytes");
    // Without a device the block lives in local memory alone, and commit and destroy do nothing.
    if (device != nullptr) {
        _remoteBuffer = device->createBuffer(gfx::BufferInfo{
            gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST,
            gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST, kSize, kSize, gfx::BufferFlagBit::NONE});
    }
}

MorphUniforms::~MorphUniforms() = default;

// Does not check the range: callers must keep byteOffset + 4 within kSize. The copy by bytes
// avoids treating byte storage as floats.
void MorphUniforms::writeFloat(uint32_t byteOffset, float value) {
    std::memcpy(_localBuffer.data() + byteOffset, &value, sizeof(value));
}

void MorphUniforms::setWeights(const std::vector<float> &weights) {
    // Weights past kMaxWeights are dropped, so they cannot overwrite the texture info behind them.
    // Slots past a shorter list keep their earlier values.
    const size_t count = std::min<size_t>(weights.size(), kMaxWeights);
    for (size_t k = 0; k < count; ++k) writeFloat(static_cast<uint32_t>(4 * k), weights[k]);
}

void MorphUniforms::setMorphTextureInfo(float width, float height) {
    writeFloat(kTextureInfoOffset, width);
    writeFloat(kTextureInfoOffset + 4, height);
}

// Stored as a float like the rest of the block, which is exact up to 16,777,216 vertices.
void MorphUniforms::setVerticesCount(uint32_t count) { writeFloat(kVertexCountOffset, static_cast<float>(count)); }

// The setters change the local copy; the shader sees nothing of them until this uploads the whole
// block.
void MorphUniforms::commit() {
    if (_remoteBuffer) _remoteBuffer->update(_localBuffer.data(), kSize);
}

void MorphUniforms::destroy() {
    if (_remoteBuffer) _remoteBuffer->destroy();
}

Vec4TextureFactory createVec4TextureFactory(gfx::Device *device, uint32_t vec4Capacity) {
    const bool floats = samplesFloatTextures(device);
    // A float texel holds a full vec4, while an RGBA8 texel holds the four bytes of one float, so
    // a vec4 takes four. The 64-bit product keeps a large capacity from wrapping around.
    const uint64_t pixels = floats ? uint64_t{vec4Capacity} : uint64_t{4} * vec4Capacity;
    // Rounds up to a power of two, at least 8. For 300 float texels n is 512 and log2 is 9, giving
    // 32 by 16; in RGBA8 the same 300 need 1200 texels, so n is 2048 and the size is 64 by 32.
    // Both take 8192 bytes, so float indices work alike in either layout.
    const uint64_t n = std::bit_ceil(std::max<uint64_t>(pixels, 5));
    const auto log2 = static_cast<uint32_t>(std::countr_zero(n));
    Vec4TextureFactory factory;
    // An odd power gives its extra factor of two to the width, so the texture is square or twice
    // as wide as high.
    factory.width = 1U << ((log2 + 1) / 2);
    factory.height = 1U << (log2 / 2);
    const uint32_t width = factory.width;
    const uint32_t height = factory.height;
    const uint32_t bytesPerTexel = floats ? 16 : 4;
    const gfx::Format format = floats ? gfx::Format::RGBA32F : gfx::Format::RGBA8;
    // Captures by value, since the function outlives this call. The device is captured as a bare
    // pointer and has to outlive the factory.
    factory.create = [device, width, height, bytesPerTexel, format] {
        return IntrusivePtr<MorphTexture>(new MorphTexture(device, width, height, bytesPerTexel, format));
    };
    return factory;
}

// ---- the mesh's rendering and a model's instance ------------------------------------------------------------

StdMorphRendering::StdMorphRendering(Mesh *mesh, gfx::Device *device) : _mesh(mesh) {
    // Leaves the list empty, so an instance made from it has no sub-mesh instances and its calls
    // do nothing.
    if (mesh == nullptr || !mesh->getStruct().morph) return;
    // Copied: building a computing initialises the mesh, which may replace its structure's lists.
    const Morph morph = *mesh->getStruct().morph;
    const size_t primitives = mesh->getStruct().primitives.size();
    // One entry per primitive, null where there is no morph, so that a sub-mesh index can be used
    // directly.
    _subMeshRenderings.resize(primitives);
    for (uint32_t i = 0; i < primitives && i < morph.subMeshMorphs.size(); ++i) {
        const std::optional<SubMeshMorph> &subMeshMorph = morph.subMeshMorphs[i];
        if (!subMeshMorph) continue;
        // The GPU kind stores all targets but makes a weight change cheap. The CPU kind pays a
        // pass over the vertices per weighted target in setWeights, while its textures do not grow
        // with the number of targets.
        if (subMeshMorph->targets.size() <= kMaxGpuTargets) {
            _subMeshRenderings[i] = new GpuComputing(*mesh, i, *subMeshMorph, device);
        } else {
            _subMeshRenderings[i] = new CpuComputing(*mesh, i, *subMeshMorph, device);
        }
    }
}

StdMorphRendering::~StdMorphRendering() = default;

MorphRenderingInstance *StdMorphRendering::createInstance() { return new StdMorphRenderingInstance(this); }

StdMorphRenderingInstance::StdMorphRenderingInstance(StdMorphRendering *owner) : _owner(owner) {
    for (const IntrusivePtr<SubMeshMorphRendering> &rendering : owner->getSubMeshRenderings()) {
        // A null entry is kept for a primitive without morph, otherwise the indices after it would
        // shift.
        _subMeshInstances.emplace_back(rendering ? rendering->createInstance() : nullptr);
    }
    // Has the same length as the instances, so an index accepted by subMeshInstance() is valid
    // here too.
    _nanReported.assign(_subMeshInstances.size(), false);
}

StdMorphRenderingInstance::~StdMorphRenderingInstance() = default;

SubMeshMorphRenderingInstance *StdMorphRenderingInstance::subMeshInstance(uint32_t subMeshIndex) const {
    // Indices come from scripts and from models drawing other meshes: one past the list is no sub-mesh.
    return subMeshIndex < _subMeshInstances.size() ? _subMeshInstances[subMeshIndex].get() : nullptr;
}

void StdMorphRenderingInstance::setWeights(uint32_t subMeshIndex, const std::vector<float> &weights) {
    SubMeshMorphRenderingInstance *instance = subMeshInstance(subMeshIndex);
    if (instance == nullptr) return;
    // A NaN weight moves every vertex of the sub-mesh to NaN, so it vanishes: said once until the weights are
    // sound again, as they are set every frame.
    const auto nan = std::find_if(weights.begin(), weights.end(), [](float w) { return std::isnan(w); });
    const bool bad = nan != weights.end();
    if (bad && !_nanReported[subMeshIndex]) {
        const Mesh *mesh = _owner->getMesh();
        QZ_LOGE("morph of mesh '%s', sub-mesh %u: weight %u of %u is NaN; the sub-mesh is drawn with it",
                mesh != nullptr ? mesh->getName().c_str() : "", subMeshIndex,
                static_cast<uint32_t>(nan - weights.begin()), static_cast<uint32_t>(weights.size()));
    }
    // Storing the state at each call rearms the message: NaN, NaN, sound, NaN logs at the first
    // and the fourth call.
    _nanReported[subMeshIndex] = bad;
    instance->setWeights(weights);
}

void StdMorphRenderingInstance::adaptPipelineState(uint32_t subMeshIndex, gfx::DescriptorSet *descriptorSet) {
    if (SubMeshMorphRenderingInstance *instance = subMeshInstance(subMeshIndex)) {
        instance->adaptPipelineState(descriptorSet);
    }
}

std::vector<scene::IMacroPatch> StdMorphRenderingInstance::requiredPatches(uint32_t subMeshIndex) {
    SubMeshMorphRenderingInstance *instance = subMeshInstance(subMeshIndex);
    // The unchecked cast holds because the constructor of StdMorphRendering fills the list with
    // GpuComputing and CpuComputing, both derived from Computing. Another kind of rendering in
    // that list would have to derive from it too.
    const auto *computing = instance != nullptr
                                ? static_cast<const Computing *>(_owner->getSubMeshRenderings()[subMeshIndex].get())
                                : nullptr;
    if (computing == nullptr) return {};
    const std::vector<std::string> &names = computing->attributeNames();
    auto has = [&names](const char *name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    std::vector<scene::IMacroPatch> patches;
    patches.push_back({"QZ_USE_MORPH", true});
    // The count is part of the shader's macros, so sub-meshes with different numbers of targets
    // ask for different shader variants.
    patches.push_back({"QZ_MORPH_TARGET_COUNT", static_cast<int32_t>(computing->targetCount())});
    // These three names are the ones displacementBinding knows; a new attribute needs an entry in
    // both places.
    if (has("a_position")) patches.push_back({"QZ_MORPH_TARGET_HAS_POSITION", true});
    if (has("a_normal")) patches.push_back({"QZ_MORPH_TARGET_HAS_NORMAL", true});
    if (has("a_tangent")) patches.push_back({"QZ_MORPH_TARGET_HAS_TANGENT", true});
    // The returned list lives until the loop ends, so its patches can be moved out.
    for (scene::IMacroPatch &patch : instance->requiredPatches()) patches.push_back(std::move(patch));
    return patches;
}

// Reaches the instances alone. The computings in the owner are left, as instances of other models
// may share them.
void StdMorphRenderingInstance::destroy() {
    for (const IntrusivePtr<SubMeshMorphRenderingInstance> &instance : _subMeshInstances) {
        if (instance) instance->destroy();
    }
}

MorphRendering *createMorphRendering(Mesh *mesh, gfx::Device *device) { return new StdMorphRendering(mesh, device); }

void installMorphRendering() {
    // The bare pointer becomes an IntrusivePtr on return, which takes the first reference to the
    // new rendering.
    Mesh::setMorphRenderingMaker([](Mesh &mesh, gfx::Device &device) -> IntrusivePtr<MorphRendering> {
        return createMorphRendering(&mesh, &device);
    });
}

} // namespace qz
