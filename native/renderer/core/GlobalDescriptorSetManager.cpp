/*
 * Fills two shared layout descriptions from the built-in tables, then makes the device layout and
 * the descriptor sets from the global one. One set holds the common bindings, and a light's set
 * starts as a copy of it with a shadow buffer of its own. Later binds and updates go to the common
 * set and to the light sets already made. Activation must come before a light's set is requested;
 * it also registers the listener that drops a set when its light goes.
 */
#include "renderer/core/GlobalDescriptorSetManager.h"

#include <algorithm>

#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/LightLifetime.h"
#include "renderer/gfx-device/Device.h"

namespace qz::pipeline {

DescriptorSetLayoutInfos globalSetLayoutInfos;
DescriptorSetLayoutInfos localSetLayoutInfos;

namespace {

template <typename Block>
void enterBlock(DescriptorSetLayoutInfos &infos, const gfx::UniformBlock &layout) {
    // Blocks that share a binding each keep their entry by name, while the binding list keeps the
    // last one written. The index is not checked here, so the list must already be resized.
    infos.blocks[Block::NAME] = layout;
    infos.bindings[Block::BINDING] = Block::DESCRIPTOR;
}

// A sampler-texture past the layout's last binding stays out of it.
template <typename Sampler>
void enterSampler(DescriptorSetLayoutInfos &infos) {
    // With the local set's 16 bindings, a sampler-texture at 15 is entered and one at 16 is
    // skipped, by name as well.
    if (Sampler::BINDING >= infos.bindings.size()) return;
    infos.samplers[Sampler::NAME] = Sampler::LAYOUT;
    infos.bindings[Sampler::BINDING] = Sampler::DESCRIPTOR;
}

// The layout the built-ins of a set go into; the tables name the global and the local set only.
DescriptorSetLayoutInfos &layoutOfSet(uint32_t set) {
    return set == localSet ? localSetLayoutInfos : globalSetLayoutInfos;
}

} // namespace

GlobalDSManager::~GlobalDSManager() { destroy(); }

void GlobalDSManager::setDescriptorSetLayout() {
    // Must precede the table entries below: blocks index straight into these lists, and with an
    // empty list the bounds test would drop every sampler-texture.
    globalSetLayoutInfos.bindings.resize(GLOBAL_BINDING_COUNT);
    localSetLayoutInfos.bindings.resize(LOCAL_BINDING_COUNT);
    // Every built-in goes into the layout of its set, in the tables' order. Where alternatives share a binding, the
    // last one written holds the binding: QZWorldBound at 0, QZSkinning (declared apart from the table, entered after
    // it) at 3 and qz_realtimeJoint at 7.
#define QZ_ENTER_BLOCK_(Record, ...) enterBlock<Record>(layoutOfSet(Record::SET), Record::LAYOUT);
#define QZ_ENTER_SAMPLER_(Record, ...) enterSampler<Record>(layoutOfSet(Record::SET));
    QZ_PIPELINE_FIXED_BLOCKS(QZ_ENTER_BLOCK_)
    enterBlock<UBOSkinning>(localSetLayoutInfos, UBOSkinning::layout);
    QZ_PIPELINE_SAMPLER_TEXTURES(QZ_ENTER_SAMPLER_)
#undef QZ_ENTER_SAMPLER_
#undef QZ_ENTER_BLOCK_
}

void GlobalDSManager::activate(gfx::Device *device) {
    _device = device;
    // The manager's address is the owner key, so activating again replaces the listener instead of
    // adding a second. The lambda captures this, so destroy() has to remove it before the object
    // goes.
    scene::addLightGoneListener(this, [this](const scene::Light *light) { eraseDescriptorSet(light); });

    gfx::SamplerInfo linear;
    linear.minFilter = gfx::Filter::LINEAR;
    linear.magFilter = gfx::Filter::LINEAR;
    linear.mipFilter = gfx::Filter::NONE;
    linear.addressU = linear.addressV = linear.addressW = gfx::Address::CLAMP;
    linear.maxAnisotropy = 0;
    linear.cmpFunc = gfx::ComparisonFunc::ALWAYS;
    _linearSampler = device->getSampler(linear);

    // Starts as a copy, so clamping and the absent mip filter carry over and only the min and mag
    // filters differ.
    gfx::SamplerInfo point = linear;
    point.minFilter = gfx::Filter::POINT;
    point.magFilter = gfx::Filter::POINT;
    _pointSampler = device->getSampler(point);

    const uint32_t capacity = jointUniformCapacityFor(device->getCapabilities().maxVertexUniformVectors);
    SkinningJointCapacity::jointUniformCapacity = capacity;
    // Has to run before setDescriptorSetLayout(), which copies the skinning layout into the local
    // description; the other way round, that copy would keep the earlier joint count.
    UBOSkinning::initLayout(capacity);

    gfx::TextureInfo textureInfo;
    textureInfo.type = gfx::TextureType::TEX2D;
    textureInfo.usage = gfx::TextureUsageBit::SAMPLED;
    textureInfo.format = gfx::Format::RGBA8;
    textureInfo.width = 2;
    textureInfo.height = 2;
    _defaultTexture = device->createTexture(textureInfo);

    setDescriptorSetLayout();

    // The per-light sets are made from this same layout, so bindings can be copied between sets
    // number by number.
    _descriptorSetLayout = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{globalSetLayoutInfos.bindings});
    _globalDescriptorSet = device->createDescriptorSet(gfx::DescriptorSetInfo{_descriptorSetLayout.get()});
}

void GlobalDSManager::bindBuffer(uint32_t binding, gfx::Buffer *buffer) {
    // Before activate() and after destroy() there is no global set; the bind is then dropped, not
    // kept for later.
    if (_globalDescriptorSet) _globalDescriptorSet->bindBuffer(binding, buffer, 0);
    for (auto &[light, set] : _descriptorSetMap) {
        if (set) set->bindBuffer(binding, buffer, 0);
    }
}

void GlobalDSManager::bindSampler(uint32_t binding, gfx::Sampler *sampler) {
    if (_globalDescriptorSet) _globalDescriptorSet->bindSampler(binding, sampler, 0);
    for (auto &[light, set] : _descriptorSetMap) {
        if (set) set->bindSampler(binding, sampler, 0);
    }
}

void GlobalDSManager::bindTexture(uint32_t binding, gfx::Texture *texture) {
    // Resolved once, so the global set and the light sets all get the same fallback.
    gfx::Texture *bound = texture != nullptr ? texture : _defaultTexture.get();
    if (_globalDescriptorSet) _globalDescriptorSet->bindTexture(binding, bound, 0);
    for (auto &[light, set] : _descriptorSetMap) {
        if (set) set->bindTexture(binding, bound, 0);
    }
}

void GlobalDSManager::update() {
    if (_globalDescriptorSet) _globalDescriptorSet->update();
    for (auto &[light, set] : _descriptorSetMap) {
        if (set) set->update();
    }
}

gfx::DescriptorSet *GlobalDSManager::getOrCreateDescriptorSet(const scene::Light *light) {
    // A reference into the map: a first request inserts a null entry here, and assigning to it
    // below stores the new set.
    IntrusivePtr<gfx::DescriptorSet> &entry = _descriptorSetMap[light];
    if (entry) return entry.get();

    entry = _device->createDescriptorSet(gfx::DescriptorSetInfo{_descriptorSetLayout.get()});
    gfx::DescriptorSet *set = entry.get();
    // Only bindings that hold something in the global set are copied. Those made after this moment
    // arrive through the bind methods, which also walk the map.
    for (uint32_t binding = 0; binding < GLOBAL_BINDING_COUNT; ++binding) {
        if (gfx::Buffer *buffer = _globalDescriptorSet->getBuffer(binding, 0)) set->bindBuffer(binding, buffer, 0);
        if (gfx::Sampler *sampler = _globalDescriptorSet->getSampler(binding, 0)) set->bindSampler(binding, sampler, 0);
        if (gfx::Texture *texture = _globalDescriptorSet->getTexture(binding, 0)) set->bindTexture(binding, texture, 0);
    }

    gfx::BufferInfo shadowInfo;
    shadowInfo.usage = gfx::BufferUsageBit::UNIFORM | gfx::BufferUsageBit::TRANSFER_DST;
    shadowInfo.memUsage = gfx::MemoryUsageBit::DEVICE | gfx::MemoryUsageBit::HOST;
    shadowInfo.size = SHADOW_BLOCK_BYTES;
    shadowInfo.stride = SHADOW_BLOCK_BYTES;
    IntrusivePtr<gfx::Buffer> shadowUBO = _device->createBuffer(shadowInfo);
    _shadowUBOs.push_back(shadowUBO);
    // Comes after the copy loop, so that it replaces any shadow buffer taken over from the global
    // set.
    set->bindBuffer(UBOShadow::BINDING, shadowUBO.get(), 0);

    // Pushes the copied bindings now, so the caller need not wait for the manager's next update().
    set->update();
    return set;
}

void GlobalDSManager::eraseDescriptorSet(const scene::Light *light) {
    auto it = _descriptorSetMap.find(light);
    if (it == _descriptorSetMap.end()) return;
    if (it->second) {
        // The set is the only link from a light to its shadow buffer, so the buffer is looked up
        // before the map entry is erased. The pointer serves only for comparison.
        const gfx::Buffer *own = it->second->getBuffer(UBOShadow::BINDING, 0);
        auto buffer = std::find_if(_shadowUBOs.begin(), _shadowUBOs.end(),
                                   [own](const IntrusivePtr<gfx::Buffer> &b) { return b.get() == own; });
        if (buffer != _shadowUBOs.end()) _shadowUBOs.erase(buffer);
    }
    _descriptorSetMap.erase(it);
}

void GlobalDSManager::destroy() {
    // Removing an absent listener does nothing and the rest clears or nulls, so the destructor may
    // run this again after an explicit call.
    scene::removeLightGoneListener(this);
    _shadowUBOs.clear();
    _descriptorSetMap.clear();
    _globalDescriptorSet = nullptr;
    _descriptorSetLayout = nullptr;
    _linearSampler = nullptr;
    _pointSampler = nullptr;
    _defaultTexture = nullptr;
}

} // namespace qz::pipeline
