#pragma once

#include <cstdint>

#include "renderer/frame-graph/DeviceObjectPool.h"
#include "renderer/frame-graph/Handle.h"
#include "renderer/frame-graph/NameHandle.h"

namespace qz::framegraph {

struct PassRecord;

// Makes the device object of a resource kind from its description through the current device.
template <typename Object, typename Desc>
struct DeviceResourceCreator {
    Object *operator()(const Desc &desc) const { return PoolTraits<Object, Desc>::make(desc); }
};

// One kind of resource: the device object, its description and how it is made.
template <typename Object, typename Desc, typename Creator>
struct Resource {
    using DeviceObject = Object;
    using Descriptor = Desc;
    using DeviceCreator = Creator;
};

using Texture = Resource<gfx::Texture, gfx::TextureInfo, DeviceResourceCreator<gfx::Texture, gfx::TextureInfo>>;
using Buffer = Resource<gfx::Buffer, gfx::BufferInfo, DeviceResourceCreator<gfx::Buffer, gfx::BufferInfo>>;

// The pool that backs transient resources of a kind.
template <typename R>
DeviceObjectPool<typename R::DeviceObject, typename R::Descriptor> &poolOf();
template <>
inline TexturePool &poolOf<Texture>() { return texturePool(); }
template <>
inline BufferPool &poolOf<Buffer>() { return bufferPool(); }

// A resource of one graph build, owned by the graph that made it.
class VirtualResource {
public:
    VirtualResource(const NameHandle &name, uint16_t id, bool imported) : name(name), id(id), imported(imported) {}
    VirtualResource(const VirtualResource &) = delete;
    VirtualResource &operator=(const VirtualResource &) = delete;
    virtual ~VirtualResource() = default;

    virtual void request() = 0;
    virtual void release() = 0;
    virtual gfx::GFXObject *getDeviceResource() const = 0;

    PassRecord *firstUsePass{nullptr};
    PassRecord *lastUsePass{nullptr};
    NameHandle name;
    int32_t refCount{0};
    uint16_t writerCount{0};
    uint16_t id{0};
    uint8_t version{0};
    bool imported{false};
};

template <typename R>
class ResourceEntry final : public VirtualResource {
public:
    using Object = typename R::DeviceObject;
    using Desc = typename R::Descriptor;

    ResourceEntry(const NameHandle &name, uint16_t id, const Desc &desc)
    : VirtualResource(name, id, false), desc(desc) {}
    // An imported entry: the object comes from outside and is never requested nor released.
    ResourceEntry(const NameHandle &name, uint16_t id, const Desc &desc, Object *object)
    : VirtualResource(name, id, true), desc(desc), deviceObject(object) {}

    void request() override { deviceObject = poolOf<R>().request(desc); }
    void release() override {
        poolOf<R>().release(deviceObject);
        deviceObject = nullptr;
    }
    gfx::GFXObject *getDeviceResource() const override { return deviceObject; }
    Object *getDeviceObject() const { return deviceObject; }

    Desc desc;
    Object *deviceObject{nullptr};
};

// One version of a resource: made by create (no writer) or by a write.
struct ResourceVersion {
    VirtualResource *virtualResource{nullptr};
    PassRecord *writer{nullptr};
    uint32_t readerCount{0};
    uint8_t version{0};
};

} // namespace qz::framegraph
