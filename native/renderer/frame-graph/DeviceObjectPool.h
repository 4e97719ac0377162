#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Device.h"

namespace qz::framegraph {

// How a pool keys, makes and matches the objects of one kind. The default keys by the whole description.
template <typename Object, typename Desc>
struct PoolTraits {
    using Key = Desc;
    using KeyHash = gfx::RecordHash;
    static const Key &keyOf(const Desc &desc) { return desc; }
    static bool matches(const Object & /*object*/, const Desc & /*desc*/) { return true; }
    static Object *make(const Desc &desc);
};

template <>
inline gfx::Texture *PoolTraits<gfx::Texture, gfx::TextureInfo>::make(const gfx::TextureInfo &desc) {
    return gfx::Device::getInstance()->createTexture(desc);
}
template <>
inline gfx::Buffer *PoolTraits<gfx::Buffer, gfx::BufferInfo>::make(const gfx::BufferInfo &desc) {
    return gfx::Device::getInstance()->createBuffer(desc);
}
template <>
inline gfx::RenderPass *PoolTraits<gfx::RenderPass, gfx::RenderPassInfo>::make(const gfx::RenderPassInfo &desc) {
    return gfx::Device::getInstance()->createRenderPass(desc);
}

// Framebuffers are listed under the 32-bit hash of their description. Two descriptions may share a hash, so a
// listed framebuffer is handed out only for the render pass and textures it was made with.
template <>
struct PoolTraits<gfx::Framebuffer, gfx::FramebufferInfo> {
    using Key = uint32_t;
    using KeyHash = std::hash<uint32_t>;
    static Key keyOf(const gfx::FramebufferInfo &desc) { return gfx::hashRecord(desc); }
    static bool matches(const gfx::Framebuffer &object, const gfx::FramebufferInfo &desc) {
        return object.getRenderPass() == desc.renderPass && object.getColorTextures() == desc.colorTextures &&
               object.getDepthStencilTexture() == desc.depthStencilTexture &&
               object.getDepthStencilResolveTexture() == desc.depthStencilResolveTexture;
    }
    static gfx::Framebuffer *make(const gfx::FramebufferInfo &desc) {
        return gfx::Device::getInstance()->createFramebuffer(desc);
    }
};

// Device objects made for equal descriptions and reused from one compilation to the next. Each object's age is -1
// while it is in use, otherwise the tick count at which it was released; gc destroys the objects idle for long
// enough. The pool holds one reference on every object it made.
template <typename Object, typename Desc>
class DeviceObjectPool {
public:
    using Traits = PoolTraits<Object, Desc>;

    DeviceObjectPool() = default;
    DeviceObjectPool(const DeviceObjectPool &) = delete;
    DeviceObjectPool &operator=(const DeviceObjectPool &) = delete;
    // The pool's references go with it, also on objects still in use.
    ~DeviceObjectPool() {
        for (auto &[object, age] : _ages) dropReference(object);
    }

    // The first free object listed for the description's key, or a new one.
    Object *request(const Desc &desc) {
        std::vector<Object *> &list = _byKey[Traits::keyOf(desc)];
        for (Object *object : list) {
            int64_t &age = _ages[object];
            if (age >= 0 && Traits::matches(*object, desc)) {
                age = -1;
                return object;
            }
        }
        Object *object = Traits::make(desc);
        list.push_back(object);
        takeReference(object);
        _ages[object] = -1;
        return object;
    }

    void release(Object *object) {
        if (auto found = _ages.find(object); found != _ages.end()) found->second = _ticks;
    }

    void tick() { ++_ticks; }

    // Destroys, in every list, the objects released at least maxIdleTicks ticks ago; objects in use stay.
    void gc(int64_t maxIdleTicks) {
        for (auto &entry : _byKey) {
            // A named reference, not a structured binding: the lambda below captures it.
            auto &list = entry.second;
            const auto n = static_cast<int64_t>(list.size());
            if (n == 0) continue;
            auto retained = [&](int64_t i) {
                const int64_t age = _ages[list[static_cast<size_t>(i)]];
                return age < 0 || _ticks - age < maxIdleTicks;
            };
            // Retained objects to the front, expired ones behind position last.
            int64_t last = n - 1;
            for (int64_t i = 0; i < n; ++i) {
                if (!retained(i)) {
                    bool swapped = false;
                    for (int64_t j = last; j > i; --j) {
                        if (retained(j)) {
                            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
                            last = j - 1;
                            swapped = true;
                            break;
                        }
                    }
                    if (!swapped) last = i - 1;
                }
                if (i >= last) break;
            }
            while (static_cast<int64_t>(list.size()) > last + 1) {
                Object *object = list.back();
                _ages.erase(object);
                list.pop_back();
                dropReference(object);
            }
        }
    }

    int64_t getTicks() const { return _ticks; }
    // Objects the pool holds, in use or not.
    size_t size() const { return _ages.size(); }
    bool contains(const Object *object) const { return _ages.count(const_cast<Object *>(object)) != 0; }
    // Whether the object is listed and in use.
    bool isInUse(const Object *object) const {
        auto found = _ages.find(const_cast<Object *>(object));
        return found != _ages.end() && found->second < 0;
    }

private:
    std::unordered_map<typename Traits::Key, std::vector<Object *>, typename Traits::KeyHash> _byKey;
    std::unordered_map<Object *, int64_t> _ages;
    int64_t _ticks{0};
};

using TexturePool = DeviceObjectPool<gfx::Texture, gfx::TextureInfo>;
using BufferPool = DeviceObjectPool<gfx::Buffer, gfx::BufferInfo>;
using RenderPassPool = DeviceObjectPool<gfx::RenderPass, gfx::RenderPassInfo>;
using FramebufferPool = DeviceObjectPool<gfx::Framebuffer, gfx::FramebufferInfo>;

// The process-wide pools, made at first use. They are never destroyed: the objects they hold belong to a device,
// and the pipeline empties them with gc(0) while that device is alive.
TexturePool &texturePool();
BufferPool &bufferPool();
RenderPassPool &renderPassPool();
FramebufferPool &framebufferPool();

} // namespace qz::framegraph
