#pragma once

// The layouts of the two descriptor sets whose contents are fixed at start (the global and the local set), and the
// manager that turns the global layout into device objects: the layout, the global set, one derived set per
// shadow-casting light, two shared samplers and a default texture. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/core/SceneDeclarations.h"
#include "renderer/gfx-device/DeviceDeclarations.h"
#include "renderer/gfx-device/Records.h"

namespace qz::pipeline {

// The description of one set's layout: the binding list indexed by binding number, and every block and
// sampler-texture of the set by name (alternatives that share a binding are all there).
struct DescriptorSetLayoutInfos {
    std::vector<gfx::DescriptorSetLayoutBinding> bindings;
    std::unordered_map<std::string, gfx::UniformBlock> blocks;
    std::unordered_map<std::string, gfx::UniformSamplerTexture> samplers;
    std::unordered_map<std::string, gfx::UniformStorageImage> storeImages;
};

extern DescriptorSetLayoutInfos globalSetLayoutInfos;
extern DescriptorSetLayoutInfos localSetLayoutInfos;

class GlobalDSManager {
public:
    static constexpr uint32_t GLOBAL_BINDING_COUNT = 8;
    static constexpr uint32_t LOCAL_BINDING_COUNT = 16;
    static constexpr uint32_t SHADOW_BLOCK_BYTES = 256;

    GlobalDSManager() = default;
    ~GlobalDSManager();
    GlobalDSManager(const GlobalDSManager &) = delete;
    GlobalDSManager &operator=(const GlobalDSManager &) = delete;

    // Fills both layout descriptions from the built-in tables. Repeated calls give the same contents apart from the
    // skinning block's joint count, which follows UBOSkinning's current layout.
    static void setDescriptorSetLayout();

    // Sizes the skinning block for the device, fills the layouts and creates the samplers, the default texture, the
    // global layout and the global set. Nothing is bound yet.
    void activate(gfx::Device *device);

    // Bind at array index 0 of the binding, in the global set and in every per-light set.
    void bindBuffer(uint32_t binding, gfx::Buffer *buffer);
    void bindSampler(uint32_t binding, gfx::Sampler *sampler);
    // A null texture binds the default texture.
    void bindTexture(uint32_t binding, gfx::Texture *texture);
    // Pushes pending bindings of the global set, then of every per-light set.
    void update();

    // The light's own set: a copy of the global set's bindings with a shadow block of the light's own at binding 2.
    // Made on first request and kept until the light goes (or destroy()): an activated manager is told of every
    // light that goes and lets that light's set and shadow block go.
    gfx::DescriptorSet *getOrCreateDescriptorSet(const scene::Light *light);
    // Lets the light's set and its shadow block go; nothing when it has none.
    void eraseDescriptorSet(const scene::Light *light);
    size_t getDescriptorSetCount() const { return _descriptorSetMap.size(); }
    size_t getShadowBufferCount() const { return _shadowUBOs.size(); }

    gfx::DescriptorSetLayout *getDescriptorSetLayout() const { return _descriptorSetLayout.get(); }
    gfx::DescriptorSet *getGlobalDescriptorSet() const { return _globalDescriptorSet.get(); }
    gfx::Sampler *getLinearSampler() const { return _linearSampler; }
    gfx::Sampler *getPointSampler() const { return _pointSampler; }
    gfx::Texture *getDefaultTexture() const { return _defaultTexture.get(); }

    // Releases every device object; the samplers belong to the device's cache and are only forgotten.
    void destroy();

private:
    gfx::Device *_device{nullptr};
    gfx::Sampler *_linearSampler{nullptr};
    gfx::Sampler *_pointSampler{nullptr};
    IntrusivePtr<gfx::Texture> _defaultTexture;
    IntrusivePtr<gfx::DescriptorSetLayout> _descriptorSetLayout;
    IntrusivePtr<gfx::DescriptorSet> _globalDescriptorSet;
    std::vector<IntrusivePtr<gfx::Buffer>> _shadowUBOs;
    std::unordered_map<const scene::Light *, IntrusivePtr<gfx::DescriptorSet>> _descriptorSetMap;
};

} // namespace qz::pipeline
