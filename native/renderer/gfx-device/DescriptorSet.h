#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/InlineFirstArray.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Buffer;
class Texture;
class Sampler;
class DescriptorSetLayout;

// The objects bound to one descriptor set, one slot per descriptor of its layout. Bound objects are plain
// pointers; the caller keeps them alive.
//
// Bind operations take binding numbers and indices from scripts: a binding the layout does not use, or an index
// not below that binding's count, is refused with an ERROR line and changes nothing. Backends that override one
// bind overload should add `using DescriptorSet::bindBuffer;` (and the others) to keep the short forms.
class DescriptorSet : public RefCounted, public GFXObject {
public:
    template <typename T>
    struct Slot {
        T *object{nullptr};
        uint32_t id{0};
        AccessFlagBit accessFlags{AccessFlagBit::NONE}; // unused by sampler slots
    };

    DescriptorSet();
    ~DescriptorSet() override;

    void initialize(const DescriptorSetInfo &info);
    void destroy();

    virtual void update() = 0;
    virtual void forceUpdate() = 0;

    virtual void bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index, AccessFlagBit flags);
    virtual void bindSampler(uint32_t binding, Sampler *sampler, uint32_t index);
    virtual void bindTexture(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags);

    void bindBuffer(uint32_t binding, Buffer *buffer, uint32_t index) {
        bindBuffer(binding, buffer, index, AccessFlagBit::NONE);
    }
    void bindTexture(uint32_t binding, Texture *texture, uint32_t index) {
        bindTexture(binding, texture, index, AccessFlagBit::NONE);
    }

    // Script forms: bind, then report the dirty flag.
    bool bindBufferJSB(uint32_t binding, Buffer *buffer, uint32_t index);
    bool bindSamplerJSB(uint32_t binding, Sampler *sampler, uint32_t index);
    bool bindTextureJSB(uint32_t binding, Texture *texture, uint32_t index, AccessFlagBit flags);

    // Null for a binding the layout does not use or an index past the slots.
    Buffer *getBuffer(uint32_t binding, uint32_t index) const;
    Texture *getTexture(uint32_t binding, uint32_t index) const;
    Sampler *getSampler(uint32_t binding, uint32_t index) const;

    DescriptorSetLayout *getLayout() const { return _layout; }
    bool isDirty() const { return _isDirty; }
    // Counts the binds that changed a slot of any set, on any thread. While it stands no set has turned dirty, so
    // a caller that updated its sets at the count it reads now need not update them again until it moves.
    static uint64_t getBindRevision() { return bindRevision.load(std::memory_order_relaxed); }
    // One slot per descriptor of the layout, read-only. Slots never bound read as empty.
    template <typename T>
    class SlotView {
    public:
        template <typename Slots>
        SlotView(const Slots &slots, uint32_t count) : _slots(slots.data()), _stored(slots.size()), _count(count) {}
        size_t size() const { return _count; }
        const Slot<T> &operator[](size_t i) const {
            static const Slot<T> empty{};
            return i < _stored ? _slots[i] : empty;
        }

    private:
        const Slot<T> *_slots;
        size_t _stored;
        uint32_t _count;
    };
    SlotView<Buffer> getBufferSlots() const { return {_buffers, descriptorCount()}; }
    SlotView<Texture> getTextureSlots() const { return {textureSlots(), descriptorCount()}; }
    SlotView<Sampler> getSamplerSlots() const { return {samplerSlots(), descriptorCount()}; }

protected:
    virtual void doInit(const DescriptorSetInfo &info) = 0;
    virtual void doDestroy() = 0;

    // The slot of (binding, index), or false with an ERROR line naming the operation.
    bool resolveSlot(const char *operation, uint32_t binding, uint32_t index, uint32_t &slot) const;
    // The layout's descriptors; 0 without a layout.
    uint32_t descriptorCount() const;
    // The slots of each kind, indexed by descriptor and grown to the last slot bound; read past the end as empty.
    // Buffer slots are kept with the first in the set itself: most sets bind one buffer alone.
    using BufferSlots = InlineFirstArray<Slot<Buffer>>;
    const BufferSlots &bufferSlots() const { return _buffers; }
    const std::vector<Slot<Texture>> &textureSlots() const;
    const std::vector<Slot<Sampler>> &samplerSlots() const;

    // First, in the room the object bases leave after their fields.
    bool _isDirty{false};
    DescriptorSetLayout *_layout{nullptr};

private:
    // Texture and sampler slots, made at the first bind of either: most sets bind a few buffers and nothing else,
    // so the kinds a set never binds take no memory.
    struct ImageSlots {
        std::vector<Slot<Texture>> textures;
        std::vector<Slot<Sampler>> samplers;
    };
    ImageSlots &imageSlots();

    BufferSlots _buffers;
    std::unique_ptr<ImageSlots> _images;

    void markDirty() {
        _isDirty = true;
        bindRevision.fetch_add(1, std::memory_order_relaxed);
    }

    inline static std::atomic<uint64_t> bindRevision{1};
};

} // namespace qz::gfx
