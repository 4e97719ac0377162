/*
 * Keeps the buffers, textures and samplers bound to a set in flat slot arrays ordered by the set's
 * layout. Each bind call turns binding and index into a slot with resolveSlot, stores the object
 * with storeSlot and marks the set dirty if the slot changed; the getters find the same slot
 * through slotObject. The arrays grow on demand, and those for textures and samplers are allocated
 * at the first such bind, so a short or absent array means nothing is bound there.
 */
#include "renderer/gfx-device/DescriptorSet.h"

#include "base/Log.h"
#include "renderer/gfx-device/Buffer.h"
#include "renderer/gfx-device/DescriptorSetLayout.h"
#include "renderer/gfx-device/Sampler.h"
#include "renderer/gfx-device/Texture.h"

namespace qz::gfx {

namespace {

// Stores the object unless the slot already holds the same identifier; returns whether it changed.
template <typename Slots, typename T>
bool storeSlot(Slots &slots, uint32_t at, T *object, AccessFlagBit flags) {
    // The comparison goes by identifier, not by address; a new object with its own identifier
    // counts as a change even at the address of a released one.
    const uint32_t id = GFXObject::getObjectID(object);
    if (at >= slots.size()) {
        if (id == 0) return false; // none into a slot never bound: it already holds none
        slots.resize(at + 1);
    }
    DescriptorSet::Slot<T> &slot = slots[at];
    if (slot.id == id) return false;
    slot.object = object;
    slot.id = id;
    slot.accessFlags = flags;
    return true;
}

template <typename Slots>
auto *slotObject(const DescriptorSetLayout *layout, const Slots &slots, uint32_t binding, uint32_t index) {
    using Object = decltype(slots[0].object);
    if (layout == nullptr) return Object{nullptr};
    const IndexList &indices = layout->getDescriptorIndices();
    if (binding >= indices.size() || indices[binding] == INVALID_BINDING) return Object{nullptr};
    // Added in 64 bits so that a huge index cannot wrap round to a valid slot: 2 + 0xFFFFFFFF
    // would be 1 in 32 bits.
    const uint64_t slot = uint64_t{indices[binding]} + index;
    return slot < slots.size() ? slots[slot].object : Object{nullptr};
}

} // namespace

DescriptorSet::DescriptorSet() : GFXObject(ObjectType::DESCRIPTOR_SET) {}

DescriptorSet::~DescriptorSet() = default;

void DescriptorSet::initialize(const DescriptorSetInfo &info) {
    _layout = info.layout;
    _buffers.clear();
    _images.reset();
    doInit(info);
}

void DescriptorSet::destroy() {
    // The hook runs while layout and slots are still in place.
    doDestroy();
    _layout = nullptr;
    _buffers.clear();
    _images.reset();
}

uint32_t DescriptorSet::descriptorCount() const { return _layout ? _layout->getDescriptorCount() : 0; }

const std::vector<DescriptorSet::Slot<Texture>> &DescriptorSet::textureSlots() const {
    // Static so that the returned reference outlives the call; all sets without image slots share
    // it.
    static const std::vector<Slot<Texture>> none;
    return _images ? _images->textures : none;
}

const std::vector<DescriptorSet::Slot<Sampler>> &DescriptorSet::samplerSlots() const {
    static const std::vector<Slot<Sampler>> none;
    return _images ? _images->samplers : none;
}

DescriptorSet::ImageSlots &DescriptorSet::imageSlots() {
    if (!_images) _images = std::make_unique<ImageSlots>();
    return *_images;
}

// getDescriptorIndices gives a binding's first slot, getBindingIndices the position of its entry,
// which holds the count. slot is written only on success; a failure is logged.
bool DescriptorSet::resolveSlot(const char *operation, uint32_t binding, uint32_t index, uint32_t &slot) const {
    if (_layout != nullptr) {
        const IndexList &descriptors = _layout->getDescriptorIndices();
        const IndexList &positions = _layout->getBindingIndices();
        if (binding < descriptors.size() && descriptors[binding] != INVALID_BINDING) {
            const DescriptorSetLayoutBinding &entry = _layout->getBindings()[positions[binding]];
            const uint64_t candidate = uint64_t{descriptors[binding]} + index;
            // The count check keeps an index inside its own binding: with first slot 3 and count
            // 2, index 1 gives slot 4, while index 2 is refused even if slot 5 belongs to the next
            // binding.
            if (index < entry.count && candidate < descriptorCount()) {
                slot = static_cast<uint32_t>(candidate);
                return true;
            }
        }
    }
    QZ_LOGE("DescriptorSet::%s: binding %u, index %u is not in the set's layout.", operation, binding, index);
    return false;
}

void DescriptorSet::bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index, AccessFlagBit flags) {
    uint32_t slot = 0;
    if (!resolveSlot("bindBuffer", binding, index, slot)) return;
    if (storeSlot(_buffers, slot, buffer, flags)) markDirty();
}

void DescriptorSet::bindSampler(uint32_t binding, Sampler *sampler, uint32_t index) {
    uint32_t slot = 0;
    if (!resolveSlot("bindSampler", binding, index, slot)) return;
    // None into a kind never bound changes nothing and makes no slots.
    if (sampler == nullptr && !_images) return;
    // imageSlots() allocates on first use, hence the null test has to come before it.
    if (storeSlot(imageSlots().samplers, slot, sampler, AccessFlagBit::NONE)) markDirty();
}

void DescriptorSet::bindTexture(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags) {
    uint32_t slot = 0;
    if (!resolveSlot("bindTexture", binding, index, slot)) return;
    if (texture == nullptr && !_images) return;
    if (storeSlot(imageSlots().textures, slot, texture, flags)) markDirty();
}

// The result is the dirty state of the whole set, so it is also true when an earlier change has
// left the set dirty.
bool DescriptorSet::bindBufferJSB(uint32_t binding, Buffer *buffer, uint32_t index) {
    bindBuffer(binding, buffer, index, AccessFlagBit::NONE);
    return _isDirty;
}

bool DescriptorSet::bindSamplerJSB(uint32_t binding, Sampler *sampler, uint32_t index) {
    bindSampler(binding, sampler, index);
    return _isDirty;
}

bool DescriptorSet::bindTextureJSB(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags) {
    bindTexture(binding, texture, index, flags);
    return _isDirty;
}

Buffer *DescriptorSet::getBuffer(uint32_t binding, uint32_t index) const {
    return slotObject(_layout, _buffers, binding, index);
}

Texture *DescriptorSet::getTexture(uint32_t binding, uint32_t index) const {
    return slotObject(_layout, textureSlots(), binding, index);
}

Sampler *DescriptorSet::getSampler(uint32_t binding, uint32_t index) const {
    return slotObject(_layout, samplerSlots(), binding, index);
}

} // namespace qz::gfx
